/*
 * Answers the main window's questions by passing most of them to free functions of the namespace.
 * The shell notification, the program folder and the year are worked out here through Windows
 * calls. The object has no fields; only the looked-up shell function outlives a call.
 */
#include <windows.h>

#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "app/system_queries.h"
#include "association/viewer_presence_win.h"
#include "system/system_win.h"
#include "win/late_bound.h"
#include "win/wide_text.h"

namespace lumaret {

std::u16string Win32SystemQueries::GetWindowsEdition() {
    // The qualifier matters: the bare name would find this method and recurse without end.
    return lumaret::GetWindowsEdition();
}

bool Win32SystemQueries::IsAdministrator() {
    return lumaret::IsAdministrator();
}

bool Win32SystemQueries::DetectWow64() {
    return lumaret::DetectWow64();
}

bool Win32SystemQueries::DisableFsRedirection(void*& state) {
    return lumaret::DisableFsRedirection(state);
}

bool Win32SystemQueries::RevertFsRedirection(void* state) {
    return lumaret::RevertFsRedirection(state);
}

ViewerLookup Win32SystemQueries::FindViewer() {
    return FindInstalledViewer();
}

void Win32SystemQueries::NotifyAssociationsChanged() {
    // Looked up on the first call and kept, even when null; the notification is then skipped
    // silently.
    static const auto changeNotify = win::LateBound<decltype(&SHChangeNotify)>(L"shell32.dll", "SHChangeNotify");
    if (changeNotify)
        changeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

OsVersion Win32SystemQueries::QueryVersionRecord() {
    return lumaret::QueryVersionRecord();
}

bool Win32SystemQueries::GetNtProductInfo() {
    return lumaret::GetNtProductInfo();
}

std::u16string Win32SystemQueries::ProgramDirectory() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A truncated path returns the full buffer size, so only a smaller length proves it
        // complete; 260 grows to 520, then 1040.
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    std::u16string folder = win::FromWide(path.data());
    const size_t separator = folder.find_last_of(u"\\/");
    // "C:\Apps\x.exe" gives "C:\Apps"; without a separator the result is empty.
    folder.erase(separator == std::u16string::npos ? 0 : separator);
    return folder;
}

int Win32SystemQueries::CurrentYear() {
    wchar_t forced[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"LUMARET_YEAR", forced, 16);
    // Zero means unset or empty; 16 or more means the value did not fit.
    if (length > 0 && length < 16) {
        const long year = std::wcstol(forced, nullptr, 10);
        if (year >= 1601 && year <= 30827)
            return static_cast<int>(year);
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now.wYear;
}

}  // namespace lumaret

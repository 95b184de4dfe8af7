#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "system/system_win.h"
#include "win/com_entry_points.h"
#include "win/late_bound.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

std::u16string KnownFolder(REFKNOWNFOLDERID id, DWORD flags) {
    static const auto knownFolderPath =
        win::LateBound<decltype(&SHGetKnownFolderPath)>(L"shell32.dll", "SHGetKnownFolderPath");
    if (!knownFolderPath)
        return {};
    PWSTR path = nullptr;
    std::u16string folder;
    if (SUCCEEDED(knownFolderPath(id, flags, nullptr, &path)) && path)
        folder = win::FromWide(path);
    win::com::TaskMemFree(path);
    return folder;
}

}  // namespace

// GetSystemDirectoryW names "C:\Windows\system32" in a 32-bit process under
// WOW64 as well; only the file system redirects it, and the callers switch
// that off where they need the 64-bit folder.
std::u16string SystemFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const UINT length = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
        buffer.resize(length);
    }
}

// The 64-bit known folder exists only for 64-bit processes; a 32-bit one
// takes the plain program folder only where it is the one (32-bit Windows).
std::u16string KnownProgramFolder() {
    std::u16string folder = KnownFolder(FOLDERID_ProgramFilesX64, KF_FLAG_DONT_VERIFY);
    if (folder.empty() && !DetectWow64())
        folder = KnownFolder(FOLDERID_ProgramFiles, KF_FLAG_DONT_VERIFY);
    return folder;
}

std::u16string ProgramDataFolder() {
    return KnownFolder(FOLDERID_ProgramData, 0);
}

std::u16string LocalAppDataFolder() {
    return KnownFolder(FOLDERID_LocalAppData, 0);
}

}  // namespace lumaret

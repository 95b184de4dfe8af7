/*
 * Answers the command-line program's questions about the running Windows system and carries out
 * its shell, file and console work. The system checks and the viewer lookup are forwarded to free
 * functions, and no result is kept here between calls. A failed file write comes back as false
 * with the system's error text in the caller's reason, while a line that cannot reach its stream
 * is dropped without a report.
 */
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "association/default_apps_win.h"
#include "association/viewer_presence_win.h"
#include "cli/cli_platform_win.h"
#include "registry/registry.h"
#include "system/system_win.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

// The system's text for an error code, without its line end.
std::u16string SystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text = length > 0 ? win::FromWide(buffer) : std::u16string();
    // FormatMessageW allocated this text itself, so it has to go back through LocalFree once it is
    // copied.
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
        text.pop_back();
    // A code without a system text still gives a readable reason: 1234567 becomes "error 1234567".
    if (text.empty())
        text = u"error " + FromUtf8(std::to_string(code));
    return text;
}

void WriteLine(DWORD stream, const std::u16string& line) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    const std::u16string text = line + u"\r\n";
    DWORD mode = 0;
    DWORD written = 0;
    // The call fails for a file or a pipe, and that failure is what selects the UTF-8 branch
    // below.
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, win::Wide(text), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = ToUtf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

std::u16string Win32CliPlatform::GetWindowsEdition() {
    // The qualifier is needed: the bare name would find this member first and call itself without
    // end.
    return lumaret::GetWindowsEdition();
}

bool Win32CliPlatform::IsAdministrator() {
    return lumaret::IsAdministrator();
}

bool Win32CliPlatform::DetectWow64() {
    return lumaret::DetectWow64();
}

ViewerLookup Win32CliPlatform::FindViewer() {
    return FindInstalledViewer();
}

void Win32CliPlatform::NotifyAssociationsChanged() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

// The window's hand-off, without an owner window: the console companion has
// none.
bool Win32CliPlatform::OpenDefaultAppsScreen(const std::u16string& editionName, bool wow64) {
    DefaultAppsHooks hooks;
    hooks.disableFsRedirection = [](void*& state) { return DisableFsRedirection(state); };
    hooks.revertFsRedirection = [](void* state) { return RevertFsRedirection(state); };
    hooks.start = [](const std::u16string& path) {
        const auto result =
            reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", win::Wide(path), nullptr, nullptr, SW_SHOW));
        // ShellExecuteW reports success as a value above 32; 2, for instance, means the file was
        // not found.
        return result > 32;
    };
    return lumaret::OpenDefaultAppsScreen(editionName, wow64, hooks);
}

bool Win32CliPlatform::WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) {
    const HANDLE created =
        CreateFileW(win::Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    win::UniqueKernelHandle file(created);
    DWORD written = 0;
    const BOOL ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Read before the file is closed or deleted, as either call may replace the thread's last
    // error.
    const DWORD error = GetLastError();
    // The file was opened without sharing, so DeleteFileW would fail while this handle is open.
    file.Reset();
    // A short write can succeed without setting an error, so ERROR_WRITE_FAULT supplies the reason
    // then.
    if (!ok || written != bytes.size()) {
        DeleteFileW(win::Wide(path));
        *reason = SystemMessage(ok ? ERROR_WRITE_FAULT : error);
        return false;
    }
    return true;
}

void Win32CliOutput::Out(const std::u16string& line) {
    WriteLine(STD_OUTPUT_HANDLE, line);
}

void Win32CliOutput::Err(const std::u16string& line) {
    WriteLine(STD_ERROR_HANDLE, line);
}

}  // namespace lumaret

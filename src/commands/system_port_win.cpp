#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "commands/default_apps_win.h"
#include "commands/system_port_win.h"
#include "commands/viewer_presence_win.h"
#include "status/default_choice_watch_win.h"
#include "system/system_win.h"
#include "win/late_bound.h"
#include "win/system_message.h"
#include "win/token_user.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"
#include "win/win32_shell_start.h"

namespace lumaret {

std::u16string Win32SystemPort::GetWindowsEdition() {
    return lumaret::GetWindowsEdition();
}

bool Win32SystemPort::IsAdministrator() {
    return lumaret::IsAdministrator();
}

bool Win32SystemPort::DetectWow64() {
    return lumaret::DetectWow64();
}

ViewerLookup Win32SystemPort::FindViewer() {
    return FindInstalledViewer();
}

// The shell is loaded at its first use, not at the program's start.
void Win32SystemPort::NotifyAssociationsChanged() {
    static const auto changeNotify = win::LateBound<decltype(&SHChangeNotify)>(L"shell32.dll", "SHChangeNotify");
    if (changeNotify)
        changeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

namespace {

// The shell's "open" in this process, shown normally. Without an owner window
// (the console) the shell shows no error box of its own: a failure is only
// returned.
bool ShellOpen(const std::u16string& file, NativeWindow owner) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = owner ? 0 : SEE_MASK_FLAG_NO_UI;
    info.hwnd = static_cast<HWND>(owner);
    info.lpVerb = L"open";
    info.lpFile = win::Wide(file);
    info.nShow = SW_SHOW;
    static const auto shellExecuteEx = win::LateBound<decltype(&ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
    return shellExecuteEx && shellExecuteEx(&info) != FALSE;
}

}  // namespace

// The shell's "open" of the program in the folder the system names as its
// own, with the redirection of this thread switched by the system's own
// calls.
DefaultAppsStart Win32SystemPort::OpenDefaultAppsScreen(const std::u16string& editionName,
                                                        bool wow64,
                                                        NativeWindow owner) {
    DefaultAppsHooks hooks;
    hooks.systemFolder = [] { return lumaret::SystemFolder(); };
    hooks.disableFsRedirection = [](void*& state) { return lumaret::DisableFsRedirection(state); };
    hooks.revertFsRedirection = [](void* state) { return lumaret::RevertFsRedirection(state); };
    hooks.start = [owner](const std::u16string& path) { return ShellOpen(path, owner); };
    return lumaret::OpenDefaultAppsScreen(editionName, wow64, hooks);
}

// As web pages are opened: an elevated process asks the desktop shell's
// process, so that Settings opens for the signed-in user, and never opens the
// page itself (without a shell, or when the shell does not take it, the
// caller falls back to the Default-apps program). An unelevated process, the
// signed-in user's own, opens it itself.
bool Win32SystemPort::OpenSettingsPage(const std::u16string& address, NativeWindow owner) {
    win::Win32ShellStart shell;
    if (shell.IsElevated())
        return shell.OpenThroughDesktopShell(address, SW_SHOW);
    return ShellOpen(address, owner);
}

OsVersion Win32SystemPort::UncheckedVersionRecord() {
    return lumaret::UncheckedVersionRecord();
}

bool Win32SystemPort::IsServerEdition() {
    return lumaret::IsServerEdition();
}

std::u16string Win32SystemPort::ProgramDirectory() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            break;
        path.resize(path.size() * 2);
    }
    std::u16string folder = win::FromWide(path.data());
    const size_t separator = folder.find_last_of(u"\\/");
    folder.erase(separator == std::u16string::npos ? 0 : separator);
    return folder;
}

int Win32SystemPort::CurrentYear() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now.wYear;
}

std::u16string Win32SystemPort::UtcTimeText() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    wchar_t text[32] = {};
    swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u UTC", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    return win::FromWide(text);
}

std::u16string Win32SystemPort::ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length))
        return u"an unnamed computer";
    return win::FromWide(name);
}

namespace {

// The process's own user stands in when the desktop's user is not known; the
// reason says why.
DesktopUser OwnUserBecause(const std::u16string& ownSid, const std::u16string& reason) {
    DesktopUser user;
    user.kind = DesktopUser::Kind::Unknown;
    user.sid = ownSid;
    user.reason = reason;
    return user;
}

// The desktop belongs to the user whose shell draws it: the owner of the
// shell window's process. An elevation with the user's own account keeps
// their SID; an administrator's name and password typed in for a standard
// user gives this process another one. Every answer carries the SID of the
// user whose hive is used; the account name is left to the caller.
DesktopUser FindDesktopUser() {
    const std::u16string ownSid = win::ProcessUserSid();
    const HWND shell = GetShellWindow();
    DWORD processId = 0;
    if (!shell || GetWindowThreadProcessId(shell, &processId) == 0 || processId == 0)
        return OwnUserBecause(ownSid, u"there is no desktop shell");
    const win::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE rawToken = nullptr;
    if (!process || !OpenProcessToken(process.Get(), TOKEN_QUERY, &rawToken)) {
        return OwnUserBecause(ownSid,
                              u"the desktop shell's process cannot be read: " + win::SystemMessage(GetLastError()));
    }
    const win::UniqueKernelHandle token(rawToken);
    DWORD error = 0;
    const std::u16string shellSid = win::TokenUserSid(token.Get(), &error);
    if (!IsSidText(shellSid) || !IsSidText(ownSid)) {
        return OwnUserBecause(ownSid, u"the desktop shell's user cannot be read: " +
                                          win::SystemMessage(error != 0 ? error : ERROR_INVALID_SID));
    }
    DesktopUser user;
    user.kind = shellSid == ownSid ? DesktopUser::Kind::ProcessUser : DesktopUser::Kind::OtherUser;
    user.sid = shellSid;
    return user;
}

}  // namespace

DesktopUser Win32SystemPort::SignedInDesktopUser() {
    DesktopUser user = FindDesktopUser();
    user.name = user.sid.empty() ? u"this process's user" : win::AccountNameOf(user.sid);
    // Only another user's SID names a hive; the others use HKEY_CURRENT_USER.
    if (user.kind != DesktopUser::Kind::OtherUser)
        user.sid.clear();
    return user;
}

// Without the account name: looking it up is a good part of the query's cost.
UserHive Win32SystemPort::SignedInUserHive() {
    const DesktopUser user = FindDesktopUser();
    return user.kind == DesktopUser::Kind::OtherUser ? HiveOf(user) : UserHive();
}

std::u16string Win32SystemPort::ProcessUserSid() {
    return win::ProcessUserSid();
}

std::unique_ptr<DefaultChoiceWait> Win32SystemPort::WaitOnDefaultChoices(const UserHive& hive, int seconds) {
    return StartDefaultChoiceWait(hive, seconds);
}

std::unique_ptr<DefaultChoiceWatch> Win32SystemPort::PostDefaultChoiceChanges(const UserHive& hive,
                                                                              NativeWindow window,
                                                                              unsigned message) {
    return StartDefaultChoiceWatch(hive, window, message);
}

}  // namespace lumaret

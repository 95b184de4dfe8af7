// The desktop shell as a test needs it, whatever the Wine: one Wine runs a
// shell on the default desktop (its desktop process's window), another none.
// The program asks the shell window's process who is signed in to the
// desktop, so a test makes the shell it needs: none (a desktop of its own),
// or one of its own user.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "win/late_bound.h"
#include "win/token_user.h"
#include "win/unique_handle.h"

namespace lumaret::test {

// A window of the test process made the desktop's shell window while it
// lives.
class TestShellWindow {
public:
    TestShellWindow() {
        using SetShellWindowFn = BOOL(WINAPI*)(HWND);
        const auto setShellWindow = win::LookUp<SetShellWindowFn>(GetModuleHandleW(L"user32.dll"), "SetShellWindow");
        window_ = CreateWindowExW(0, L"STATIC", L"desktop", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        set_ = setShellWindow && window_ && setShellWindow(window_);
    }
    ~TestShellWindow() {
        if (window_)
            DestroyWindow(window_);
    }
    TestShellWindow(const TestShellWindow&) = delete;
    TestShellWindow& operator=(const TestShellWindow&) = delete;

    // Whether the window is the shell window now.
    bool Set() const { return set_ && GetShellWindow() == window_; }

private:
    HWND window_ = nullptr;
    bool set_ = false;
};

// The SID text of the user of the process that owns `window`; empty when it
// cannot be read.
inline std::u16string UserOfWindowsProcess(HWND window) {
    DWORD processId = 0;
    if (!window || GetWindowThreadProcessId(window, &processId) == 0)
        return {};
    const win::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE token = nullptr;
    if (!process || !OpenProcessToken(process.Get(), TOKEN_QUERY, &token))
        return {};
    const win::UniqueKernelHandle owned(token);
    return win::TokenUserSid(owned.Get());
}

// The desktop's shell window belongs to a process of the test's own user
// while this lives: the shell that runs there already when it is one of this
// user's, else a test window made the shell window.
class ShellOfTheProcessUser {
public:
    ShellOfTheProcessUser() {
        if (!GetShellWindow())
            made_.emplace();
    }

    // Whether the shell window is there and its process runs as this
    // process's user.
    bool Ready() const {
        const std::u16string own = win::ProcessUserSid();
        return !own.empty() && UserOfWindowsProcess(GetShellWindow()) == own;
    }

private:
    std::optional<TestShellWindow> made_;
};

// A desktop of the test's own, on which no shell runs: work runs on a thread
// attached to it, and a program started with its name runs on it.
class DesktopWithoutShell {
public:
    DesktopWithoutShell() {
        wchar_t station[256] = {};
        if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_NAME, station, sizeof(station), nullptr))
            return;
        name_ = L"lumaret-no-shell-" + std::to_wstring(GetCurrentProcessId());
        desktop_ = CreateDesktopW(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (desktop_)
            startupName_ = std::wstring(station) + L"\\" + name_;
    }
    ~DesktopWithoutShell() {
        if (desktop_)
            CloseDesktop(desktop_);
    }
    DesktopWithoutShell(const DesktopWithoutShell&) = delete;
    DesktopWithoutShell& operator=(const DesktopWithoutShell&) = delete;

    // Whether the desktop was made and no shell window is on it.
    bool Ready() const {
        HWND shell = nullptr;
        return Run([&shell] { shell = GetShellWindow(); }) && shell == nullptr;
    }

    // "Station\name", for a program to start on it; empty when not made.
    const std::wstring& StartupName() const { return startupName_; }

    // Runs `work` on a thread of this desktop; false, without running it,
    // when the thread could not be attached to the desktop. Each thread gets
    // a handle of its own: Wine closes a thread's desktop handle when the
    // thread ends.
    bool Run(const std::function<void()>& work) const {
        bool attached = false;
        std::thread thread([&] {
            const HDESK own = desktop_ ? OpenDesktopW(name_.c_str(), 0, FALSE, GENERIC_ALL) : nullptr;
            attached = own && SetThreadDesktop(own);
            if (attached)
                work();
        });
        thread.join();
        return attached;
    }

private:
    std::wstring name_;
    HDESK desktop_ = nullptr;
    std::wstring startupName_;
};

}  // namespace lumaret::test

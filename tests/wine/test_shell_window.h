// A window of the test process made the desktop's shell window while it
// lives: Wine runs no desktop shell, and the program asks the shell window's
// process who is signed in to the desktop.
#pragma once

#include <windows.h>

#include "win/late_bound.h"

namespace lumaret::test {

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

}  // namespace lumaret::test

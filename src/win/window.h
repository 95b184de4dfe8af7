// The base of every window class of the program: one static window procedure
// that finds the C++ object of a window and forwards to its OnMessage, and the
// single place where an exception that a handler let through is stopped
// before it can cross into the system.
#pragma once

#include <windows.h>

#include <exception>

namespace lumaret::win {

class Window {
public:
    Window() = default;
    // Destroys the window if it still exists; it is detached first, so no
    // message reaches a half-destroyed object.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return hwnd_; }

    // The module whose classes this base registers.
    static HINSTANCE Instance();

protected:
    // Registers `windowClass` (name, style, brush, icon, cursor) with this
    // base's procedure, once per process; later calls with the same name do
    // nothing.
    static void RegisterClassOnce(WNDCLASSEXW windowClass);

    // CreateWindowExW with `this` as the creation parameter; the object
    // receives messages from WM_NCCREATE on. nullptr on failure.
    HWND CreateNative(DWORD exStyle,
                      const wchar_t* className,
                      const wchar_t* title,
                      DWORD style,
                      int x,
                      int y,
                      int width,
                      int height,
                      HWND parent,
                      HMENU menuOrId);

    // Handles one message; the default passes it to DefWindowProcW.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Called when a handler lets an exception through; the message then
    // returns 0. The default does nothing more.
    virtual void OnUnhandledException(const std::exception* error);

    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
};

}  // namespace lumaret::win

/*
 * Ties a native window to the C++ object behind it and routes its messages to that object's
 * virtual OnMessage. CreateNative passes `this` to the system, WindowProc stores it in the
 * window's user data at WM_NCCREATE, and later messages find it there and go through Dispatch. The
 * link has two halves, hwnd_ and GWLP_USERDATA, which are set together and cleared together,
 * whether the window or the object goes first.
 */
#include "win/window.h"

namespace lumaret::win {

Window::~Window() {
    if (hwnd_) {
        // DestroyWindow sends its messages before it returns; with the user data at 0 they end in
        // DefWindowProcW.
        HWND window = hwnd_;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        DestroyWindow(window);
    }
}

HINSTANCE Window::Instance() {
    // The module that holds this code: the program itself, or a test program
    // that links the same library.
    HMODULE module = nullptr;
    // Looks the module up by an address inside it and leaves its reference count alone, so no
    // FreeLibrary is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Window::WindowProc), &module);
    return module;
}

void Window::RegisterClassOnce(WNDCLASSEXW windowClass) {
    windowClass.cbSize = sizeof(windowClass);
    windowClass.hInstance = Instance();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(windowClass.hInstance, windowClass.lpszClassName, &existing))
        return;
    // Replaces any procedure the caller filled in; without it the class would bypass the object
    // lookup.
    windowClass.lpfnWndProc = &Window::WindowProc;
    RegisterClassExW(&windowClass);
}

HWND Window::CreateNative(DWORD exStyle,
                          const wchar_t* className,
                          const wchar_t* title,
                          DWORD style,
                          int x,
                          int y,
                          int width,
                          int height,
                          HWND parent,
                          HMENU menuOrId) {
    return CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menuOrId, Instance(), this);
}

LRESULT Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(message, wParam, lParam);
}

void Window::OnUnhandledException(const std::exception*) {}

LRESULT Window::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // Reporting the error may fail as well (no memory for its text); the outer
    // guard keeps even that from leaving the window procedure.
    try {
        try {
            return OnMessage(message, wParam, lParam);
        } catch (const std::exception& error) {
            OnUnhandledException(&error);
        } catch (...) {
            OnUnhandledException(nullptr);
        }
    } catch (...) {
    }
    // For WM_NCCREATE this 0 makes window creation fail, while for WM_CREATE it lets creation go
    // on.
    return 0;
}

LRESULT CALLBACK Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Window*>(create->lpCreateParams);
        if (self) {
            self->hwnd_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find 0 here and get the
    // default handling.
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        const LRESULT result = self->Dispatch(message, wParam, lParam);
        // Unlinked after the handler, which still needs hwnd_ for DefaultProc. The object is used
        // again here, so a handler must not delete it during WM_NCDESTROY.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return result;
    }
    return self->Dispatch(message, wParam, lParam);
}

}  // namespace lumaret::win

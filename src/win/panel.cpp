/*
 * Creates two kinds of child window: a panel that holds controls and passes their messages to the
 * top-level window, and a bevel that is a plain filled area. Each creation function registers its
 * window class first, which does nothing after the first time.
 */
#include "win/panel.h"

#include "win/window.h"

namespace lumaret::win {

namespace {

// Goes straight to the root, so nested panels add no extra hops. The root's result is returned
// because the sender uses it, such as the brush answering a WM_CTLCOLOR message.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR: {
            HWND root = GetAncestor(window, GA_ROOT);
            // Sending to itself would recurse without end.
            if (root && root != window)
                return SendMessageW(root, message, wParam, lParam);
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The name alone decides: a later call with another procedure or colour keeps the first
// registration.
void RegisterOnce(const wchar_t* className, WNDPROC procedure, int backgroundColour) {
    HINSTANCE instance = Window::Instance();
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(instance, className, &existing))
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour serves as a class brush when given as its index plus one, since index 0
    // would otherwise read as no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(backgroundColour + 1));
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
}

// WS_EX_CONTROLPARENT lets Tab navigation reach the controls inside. For a child window the menu
// argument carries the control id.
HWND CreatePanel(HWND parent, int id, DWORD style, int x, int y, int width, int height) {
    RegisterOnce(kPanelClass, &PanelProc, COLOR_BTNFACE);
    // No WS_CLIPCHILDREN: a group box paints only its frame and caption, and
    // the panel's own background has to show through it.
    return CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", style | WS_CHILD, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Window::Instance(), nullptr);
}

// The default procedure is enough, as it erases the window with the class brush.
HWND CreateBevel(HWND parent, int id, DWORD style, int x, int y, int width, int height) {
    RegisterOnce(kBevelClass, &DefWindowProcW, COLOR_BTNHIGHLIGHT);
    return CreateWindowExW(0, kBevelClass, L"", style | WS_CHILD, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Window::Instance(), nullptr);
}

}  // namespace lumaret::win

// Plain container and decoration windows of the forms. A panel has the
// button-face background and passes its children's notifications (commands,
// notify messages, scroll bars, owner-draw and colour requests) on to the
// top-level window, so one window procedure handles every control of a form
// however deeply the controls are nested.
#pragma once

#include <windows.h>

namespace lumaret::win {

constexpr const wchar_t* kPanelClass = L"TPanel";
constexpr const wchar_t* kBevelClass = L"TBevel";

// Registers a window class of `procedure` with the background `backgroundColour`
// (a COLOR_ index), once per process; later calls with the same name do nothing.
void RegisterOnce(const wchar_t* className, WNDPROC procedure, int backgroundColour);

// A child panel; keyboard navigation enters it (WS_EX_CONTROLPARENT).
HWND CreatePanel(HWND parent, int id, DWORD style, int x, int y, int width, int height);

// A raised single left line: the window is a one-pixel-wide strip in the
// highlight colour.
HWND CreateBevel(HWND parent, int id, DWORD style, int x, int y, int width, int height);

}  // namespace lumaret::win

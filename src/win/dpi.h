// DPI of windows and the scaling of layouts drawn at 96 DPI. The per-monitor
// functions are looked up at run time (Windows 8 lacks them); without them the
// screen DC's LOGPIXELSY is the DPI.
#pragma once

#include <windows.h>

#include "win/unique_handle.h"

namespace lumaret::win {

constexpr int kDesignDpi = 96;

// The system DPI (GetDpiForSystem, else LOGPIXELSY of the screen DC).
int SystemDpi();

// The DPI of the monitor the window is on (GetDpiForWindow when the process
// is per-monitor aware, else the system DPI).
int WindowDpi(HWND window);

// `value` given at 96 DPI, at `dpi` (MulDiv: rounded to nearest).
inline int Scale(int value, int dpi) {
    return MulDiv(value, dpi, kDesignDpi);
}

// Grows `rect` from a client rectangle to the window rectangle for a window
// of `style`/`exStyle` (no menu) at `dpi`.
void AdjustWindowRectForDpi(RECT* rect, DWORD style, DWORD exStyle, int dpi);

// A font of `face` whose characters are `pixelHeight` pixels high at 96 DPI
// (a negative lfHeight: character height, not cell height), scaled to `dpi`.
UniqueFont CreateScaledFont(const wchar_t* face, int pixelHeight, int dpi);

}  // namespace lumaret::win

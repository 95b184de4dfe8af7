/*
 * Finds the DPI of a window or the system and sizes window frames and fonts by it, with newer
 * user32 functions where they exist and older calls otherwise. Each answer falls through a chain:
 * the window's DPI, the system's, the screen DC's, then 96, so a DPI returned here is above zero.
 */
#include "win/dpi.h"

#include <cwchar>

#include "win/late_bound.h"
#include "win/unique_handle.h"

namespace lumaret::win {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// user32 stays loaded for the life of the process, so the entry points found
// once stay valid.
struct DpiEntryPoints {
    GetDpiForWindowFn getDpiForWindow = nullptr;
    GetDpiForSystemFn getDpiForSystem = nullptr;
    AdjustWindowRectExForDpiFn adjustWindowRectExForDpi = nullptr;

    DpiEntryPoints() {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (!user32)
            return;
        getDpiForWindow = LookUp<GetDpiForWindowFn>(user32, "GetDpiForWindow");
        getDpiForSystem = LookUp<GetDpiForSystemFn>(user32, "GetDpiForSystem");
        adjustWindowRectExForDpi = LookUp<AdjustWindowRectExForDpiFn>(user32, "AdjustWindowRectExForDpi");
    }
};

// Looked up at the first call and kept, so a function missing then stays null and callers test the
// pointer each time.
const DpiEntryPoints& EntryPoints() {
    static const DpiEntryPoints entryPoints;
    return entryPoints;
}

int ScreenDcDpi() {
    const UniqueWindowDc screen = GetWindowDc(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : kDesignDpi;
    return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

int SystemDpi() {
    if (EntryPoints().getDpiForSystem) {
        const UINT dpi = EntryPoints().getDpiForSystem();
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return ScreenDcDpi();
}

int WindowDpi(HWND window) {
    if (window && EntryPoints().getDpiForWindow) {
        const UINT dpi = EntryPoints().getDpiForWindow(window);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

// Changes `rect` in place. The fallback, used when the newer call is missing or fails, takes no
// DPI, so `dpi` has no effect there.
void AdjustWindowRectForDpi(RECT* rect, DWORD style, DWORD exStyle, int dpi) {
    if (EntryPoints().adjustWindowRectExForDpi &&
        EntryPoints().adjustWindowRectExForDpi(rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        return;
    AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

UniqueFont CreateScaledFont(const wchar_t* face, int pixelHeight, int dpi) {
    LOGFONTW font{};
    // For example, 12 pixels at 144 DPI give 12 * 144 / 96 = 18, stored as -18.
    font.lfHeight = -Scale(pixelHeight, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // The structure starts zeroed and at most 31 characters are copied, so the name stays
    // null-terminated.
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return UniqueFont(CreateFontIndirectW(&font));
}

}  // namespace lumaret::win

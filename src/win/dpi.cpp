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

const DpiEntryPoints& EntryPoints() {
    static const DpiEntryPoints entryPoints;
    return entryPoints;
}

int ReadForcedDpi() {
    wchar_t buffer[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"LUMARET_DPI", buffer, 16);
    if (length == 0 || length >= 16)
        return 0;
    const long value = std::wcstol(buffer, nullptr, 10);
    return (value >= 48 && value <= 960) ? static_cast<int>(value) : 0;
}

int ScreenDcDpi() {
    const UniqueWindowDc screen = GetWindowDc(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : kDesignDpi;
    return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

int ForcedDpi() {
    static const int forced = ReadForcedDpi();
    return forced;
}

int SystemDpi() {
    if (const int forced = ForcedDpi())
        return forced;
    if (EntryPoints().getDpiForSystem) {
        const UINT dpi = EntryPoints().getDpiForSystem();
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return ScreenDcDpi();
}

int WindowDpi(HWND window) {
    if (const int forced = ForcedDpi())
        return forced;
    if (window && EntryPoints().getDpiForWindow) {
        const UINT dpi = EntryPoints().getDpiForWindow(window);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

void AdjustWindowRectForDpi(RECT* rect, DWORD style, DWORD exStyle, int dpi) {
    if (EntryPoints().adjustWindowRectExForDpi &&
        EntryPoints().adjustWindowRectExForDpi(rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        return;
    AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

UniqueFont CreateScaledFont(const wchar_t* face, int pixelHeight, int dpi) {
    LOGFONTW font{};
    font.lfHeight = -Scale(pixelHeight, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return UniqueFont(CreateFontIndirectW(&font));
}

}  // namespace lumaret::win

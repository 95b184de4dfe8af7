// Text at the Win32 boundary. The core keeps UTF-16 as std::u16string; on
// Windows wchar_t is the same 16-bit code unit, so the conversions are copies
// (or a reinterpretation for a call that only reads).
#pragma once

#include <windows.h>

#include <string>

namespace lumaret::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

// A pointer that Win32 calls can read for as long as `text` lives unchanged.
inline const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::wstring ToWide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(const wchar_t* text) {
    if (!text)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

inline std::u16string FromWide(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// Exception messages are UTF-8; bytes that are not valid UTF-8 are read in
// the ANSI code page instead, so no message is lost.
std::u16string FromMessageBytes(const std::string& bytes);

// The window's text (WM_GETTEXT), any length.
std::u16string GetWindowTextOf(HWND window);
void SetWindowTextOf(HWND window, const std::u16string& text);

}  // namespace lumaret::win

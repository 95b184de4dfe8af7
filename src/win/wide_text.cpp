/*
 * Decodes message bytes to UTF-16 and reads and writes window titles, asking for the length first
 * and then filling a buffer of that size.
 */
#include "win/wide_text.h"

#include <vector>

namespace lumaret::win {

namespace {

std::u16string Decode(UINT codePage, DWORD flags, const std::string& bytes) {
    const int length = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return FromWide(wide);
}

}  // namespace

std::u16string FromMessageBytes(const std::string& bytes) {
    if (bytes.empty())
        return {};
    // The strict flag makes invalid UTF-8 fail, which Decode returns as empty. A lone byte E9, for
    // example, fails here and is read in the ANSI code page.
    std::u16string text = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, bytes);
    return text.empty() ? Decode(CP_ACP, 0, bytes) : text;
}

std::u16string GetWindowTextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int copied = GetWindowTextW(window, buffer.data(), length + 1);
    // The length asked for can be more than the text, so the count actually copied decides.
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<size_t>(copied));
}

void SetWindowTextOf(HWND window, const std::u16string& text) {
    SetWindowTextW(window, Wide(text));
}

}  // namespace lumaret::win

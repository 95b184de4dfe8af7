/*
 * Looks up a system error code with FormatMessageW, copies the text out of the buffer the system
 * allocated, frees that buffer and trims the end.
 */
#include "win/system_message.h"

#include <windows.h>

#include <string>

#include "win/wide_text.h"

namespace lumaret::win {

std::u16string SystemErrorMessage(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    // No insert arguments are passed, so FORMAT_MESSAGE_IGNORE_INSERTS is needed: a placeholder
    // such as %1 stays in the text as it is.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text = length && buffer ? FromWide(std::wstring(buffer, length)) : std::u16string();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && text.back() <= u' ')
        text.pop_back();
    return text;
}

std::u16string SystemMessage(std::uint32_t code) {
    const std::u16string text = SystemErrorMessage(code);
    return text.empty() ? u"error " + FromWide(std::to_wstring(code)) : text;
}

}  // namespace lumaret::win

/*
 * Reads decimal digits into a number, checking the limit before each step so the arithmetic cannot
 * wrap.
 */
#include "base/decimal.h"

namespace lumaret {

std::optional<std::uint64_t> ParseDecimal(const std::u16string& text, std::uint64_t most) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char16_t c : text) {
        if (!IsAsciiDigit(c))
            return std::nullopt;
        // With `most` 255, "256" is refused at the 6: value 25 exceeds (255 - 6) / 10 = 24.
        const auto digit = static_cast<std::uint64_t>(c - u'0');
        // value * 10 + digit > most, asked without computing it.
        if (digit > most || value > (most - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace lumaret

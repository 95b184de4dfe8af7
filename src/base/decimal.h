// Whole numbers as decimal digits, written and read without a locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace lumaret {

inline bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The digits of `number`, a minus sign first when it is negative.
template <typename Integer>
std::u16string DecimalText(Integer number) {
    static_assert(std::is_integral_v<Integer>, "a whole number");
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

// The value of `text` when it is one or more decimal digits (no sign, no
// blank) and at most `most`; nullopt otherwise. Any number of digits is read
// without overflow: a value past `most` is refused, however long.
std::optional<std::uint64_t> ParseDecimal(const std::u16string& text, std::uint64_t most);

}  // namespace lumaret

/*
 * Folds and compares UTF-16 text one code unit at a time through FoldAscii, so no result depends
 * on a locale.
 */
#include "base/ascii_case.h"

#include <algorithm>
#include <cstddef>

namespace lumaret {

namespace {

char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

std::u16string AsciiLower(std::u16string text) {
    for (char16_t& c : text)
        c = FoldAscii(c);
    return text;
}

bool EndsWithIgnoringAsciiCase(const std::u16string& text, const std::u16string& suffix) {
    if (text.size() < suffix.size())
        return false;
    const std::size_t offset = text.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (FoldAscii(text[offset + i]) != FoldAscii(suffix[i]))
            return false;
    }
    return true;
}

bool LessIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ca = FoldAscii(a[i]);
        const char16_t cb = FoldAscii(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    // One text is a folded prefix of the other here, and the shorter sorts first.
    if (a.size() != b.size())
        return a.size() < b.size();
    // Equal when folded, so the code units decide: "ABC" comes before "abc", and a sorted set
    // keeps both.
    return a < b;
}

}  // namespace lumaret

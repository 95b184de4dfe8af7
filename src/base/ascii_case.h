// Case without regard to a locale: only the letters A-Z and a-z are folded,
// as the system folds the ASCII names the program compares (registry paths,
// file extensions, command-line words). Every other character is left as it
// is.
#pragma once

#include <string>

namespace lumaret {

// ASCII letters turned to lower case; everything else unchanged.
std::u16string AsciiLower(std::u16string text);

// Whether `text` ends with `suffix`, an ASCII letter matching either case.
bool EndsWithIgnoringAsciiCase(const std::u16string& text, const std::u16string& suffix);

// A strict order that sorts ASCII letters without regard to case; names that
// differ only in case keep a fixed order between them (by their code units).
bool LessIgnoringAsciiCase(const std::u16string& a, const std::u16string& b);

}  // namespace lumaret

// UTF-16 <-> UTF-8. Registry and window text is UTF-16; messages, files of
// the console and the tests' expectations are UTF-8.
#pragma once

#include <string>

namespace lumaret {

// An unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);
// Whether every surrogate of `text` is one half of a pair, so that ToUtf8
// gives its characters and no U+FFFD of its own.
bool IsWellFormedUtf16(const std::u16string& text);
// Each byte that does not start a well-formed sequence (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, a value past
// U+10FFFF) becomes one U+FFFD, and the reading goes on at the next byte.
std::u16string FromUtf8(const std::string& text);

}  // namespace lumaret

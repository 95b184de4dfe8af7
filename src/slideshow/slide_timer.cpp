#include "slideshow/slide_timer.h"

#include <cstdio>

namespace lumaret {

namespace {

std::u16string FromAscii(const char* text) {
    std::u16string out;
    for (; *text != '\0'; ++text) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    }
    return out;
}

}  // namespace

std::u16string DisplayIntervalLabel(int intervalMs) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "[ %.1f Seconds ]", intervalMs / 1000.0);
    return FromAscii(buffer);
}

std::u16string StyleNumberLabel(int style) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[ #%d ]", style);
    return FromAscii(buffer);
}

}  // namespace lumaret

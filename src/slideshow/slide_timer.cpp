/*
 * Builds the bracketed label texts as UTF-8 in fixed buffers, then converts them.
 */
#include "slideshow/slide_timer.h"

#include <cstdio>

#include "base/utf.h"

namespace lumaret {

std::u16string DisplayIntervalLabel(int intervalMs) {
    char buffer[64];
    // Dividing by 1000.0 keeps the fraction: 1500 gives 1.5.
    std::snprintf(buffer, sizeof buffer, "[ %.1f Seconds ]", intervalMs / 1000.0);
    return FromUtf8(buffer);
}

std::u16string StyleNumberLabel(int style) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "[ #%d ]", style);
    return FromUtf8(buffer);
}

}  // namespace lumaret

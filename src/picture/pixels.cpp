/*
 * Resize sets both sides and the storage together, so the row-major index stays within data for
 * coordinates inside the picture.
 */
#include "picture/pixels.h"

#include <algorithm>

namespace lumaret {

Pixels::Pixels(int w, int h, Argb fill) {
    Resize(w, h);
    Fill(fill);
}

void Pixels::Resize(int w, int h) {
    if (w <= 0 || h <= 0) {
        w = 0;
        h = 0;
    }
    width = w;
    height = h;
    // Widened before multiplying: 65536 x 65536 would overflow int.
    data.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
}

void Pixels::Fill(Argb color) {
    std::fill(data.begin(), data.end(), color);
}

bool operator==(const Pixels& a, const Pixels& b) {
    return a.width == b.width && a.height == b.height && a.data == b.data;
}

}  // namespace lumaret

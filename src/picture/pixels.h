#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumaret {

// One pixel as 0x00RRGGBB: the layout of a pixel of a 32-bit BI_RGB DIB, so a frame is blitted without conversion.
using Argb = std::uint32_t;

// A picture in memory: `width` x `height` pixels, row-major and top-down, rows without padding.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<Argb> data;

    Pixels() = default;
    // A picture of w x h pixels, all `fill`; a negative or zero size gives an empty picture.
    Pixels(int w, int h, Argb fill = 0);

    Argb& At(int x, int y) { return data[Index(x, y)]; }
    const Argb& At(int x, int y) const { return data[Index(x, y)]; }
    Argb* Row(int y) { return data.data() + Index(0, y); }
    const Argb* Row(int y) const { return data.data() + Index(0, y); }

    // True when the picture holds no pixel.
    bool Empty() const { return width <= 0 || height <= 0; }

    // Makes the picture w x h (empty for a non-positive size). The contents are unspecified afterwards; the storage
    // is kept, so resizing to a size that was held before does not allocate.
    void Resize(int w, int h);
    void Fill(Argb color);

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

bool operator==(const Pixels& a, const Pixels& b);
inline bool operator!=(const Pixels& a, const Pixels& b) {
    return !(a == b);
}

}  // namespace lumaret

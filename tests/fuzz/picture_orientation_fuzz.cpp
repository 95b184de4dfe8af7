// The EXIF orientation transform over any small picture, any tag value and
// any part of the picture: the upright picture holds the same pixels with the
// axes swapped where the tag says so, and the part the loader decodes from
// the stored picture (StoredRect), made upright, is exactly that part of the
// upright picture.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/picture_orientation.h"

namespace {

lumaret::Pixels Crop(const lumaret::Pixels& from, const lumaret::PixelRect& r) {
    lumaret::Pixels out(r.width, r.height);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x)
            out.At(x, y) = from.At(r.left + x, r.top + y);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumaret;
    FuzzedDataProvider in(data, size);
    const int tag = in.ConsumeIntegral<int>();
    const int width = in.ConsumeIntegralInRange(1, 24);
    const int height = in.ConsumeIntegralInRange(1, 24);
    const int orientation = NormalOrientation(tag);
    FUZZ_CHECK(orientation >= 1 && orientation <= 8);
    FUZZ_CHECK(orientation == tag || orientation == 1);

    Pixels stored(width, height);
    for (Argb& pixel : stored.data)
        pixel = in.ConsumeIntegral<Argb>();
    const Pixels upright = UprightPixels(stored, orientation);
    FUZZ_CHECK(upright.width == (SwapsAxes(orientation) ? height : width));
    FUZZ_CHECK(upright.height == (SwapsAxes(orientation) ? width : height));
    std::vector<Argb> before = stored.data;
    std::vector<Argb> after = upright.data;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    FUZZ_CHECK(before == after);

    PixelRect part;
    part.left = in.ConsumeIntegralInRange(0, upright.width - 1);
    part.top = in.ConsumeIntegralInRange(0, upright.height - 1);
    part.width = in.ConsumeIntegralInRange(1, upright.width - part.left);
    part.height = in.ConsumeIntegralInRange(1, upright.height - part.top);
    const PixelRect storedPart = StoredRect(part, orientation, width, height);
    FUZZ_CHECK(storedPart.left >= 0 && storedPart.top >= 0 && storedPart.width > 0 && storedPart.height > 0);
    FUZZ_CHECK(storedPart.left + storedPart.width <= width && storedPart.top + storedPart.height <= height);
    FUZZ_CHECK(UprightPixels(Crop(stored, storedPart), orientation).data == Crop(upright, part).data);
    return 0;
}

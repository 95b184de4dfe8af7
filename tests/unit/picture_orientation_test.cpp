/*
 * Checks that stored pixels are turned upright by their EXIF orientation tag, and that a rectangle
 * of the upright picture can be traced back to the stored one. The second test relies on
 * UprightPixels, which the first compares with grids written out by hand.
 */
#include "picture/picture_orientation.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumaret {
namespace {

// The values go row by row and replace the pixel data, so there must be exactly width x height of
// them.
Pixels Grid(int width, int height, std::vector<Argb> values) {
    Pixels p(width, height);
    p.data = std::move(values);
    return p;
}

Pixels Crop(const Pixels& p, const PixelRect& r) {
    Pixels out(r.width, r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            out.At(x, y) = p.At(r.left + x, r.top + y);
    return out;
}

// The stored picture   a b c   shown upright for each tag, as the EXIF definition of each tag describes it
//                      d e f   (for instance 6: stored row 0 is the right side, stored column 0 the top).
TEST(PictureOrientation, EachTagShowsTheStoredPictureUpright) {
    // Counting from 1 keeps a pixel left at zero from passing as one of the six.
    enum : Argb { a = 1, b, c, d, e, f };
    const Pixels stored = Grid(3, 2, {a, b, c, d, e, f});
    const struct {
        int tag;
        Pixels upright;
    } cases[] = {
        {1, Grid(3, 2, {a, b, c, d, e, f})},
        {2, Grid(3, 2, {c, b, a, f, e, d})},
        {3, Grid(3, 2, {f, e, d, c, b, a})},
        {4, Grid(3, 2, {d, e, f, a, b, c})},
        {5, Grid(2, 3, {a, d, b, e, c, f})},
        {6, Grid(2, 3, {d, a, e, b, f, c})},
        {7, Grid(2, 3, {f, c, e, b, d, a})},
        {8, Grid(2, 3, {c, f, b, e, a, d})},
        {0, stored},
        {9, stored},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.tag);
        EXPECT_EQ(UprightPixels(stored, t.tag), t.upright);
        // Tags 5 to 8 turn 3 x 2 into 2 x 3. The width reveals the swap only because the stored
        // picture is not square; 0 and 9 must count as unturned.
        EXPECT_EQ(SwapsAxes(NormalOrientation(t.tag)), t.upright.width != stored.width);
    }
}

TEST(PictureOrientation, StoredRectIsThePartThatShowsAsTheUprightRect) {
    Pixels stored(7, 4);
    for (size_t i = 0; i < stored.data.size(); ++i)
        stored.data[i] = static_cast<Argb>(i);
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const Pixels upright = UprightPixels(stored, tag);
        for (const PixelRect r : {PixelRect{0, 0, upright.width, upright.height}, PixelRect{1, 2, 2, 1},
                                  PixelRect{0, 1, upright.width, 2}, PixelRect{upright.width - 1, 0, 1, 3}}) {
            const PixelRect part = StoredRect(r, tag, stored.width, stored.height);
            // Turning the cropped part must equal cropping the turned whole. For tag 6, the
            // upright rectangle at (1, 2), 2 wide and 1 high, comes from the stored one at (2, 1),
            // 1 wide and 2 high.
            EXPECT_EQ(UprightPixels(Crop(stored, part), tag), Crop(upright, r));
        }
    }
}

}  // namespace
}  // namespace lumaret

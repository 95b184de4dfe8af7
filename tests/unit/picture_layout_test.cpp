/*
 * Checks where a picture lands in a scene, how the scene is painted around it and how pictures are
 * resampled. PlacePicture only computes a rectangle; RenderScene paints the plain colour, the
 * background, the frame and the picture into a buffer that it sizes itself. The rendering tests
 * use tiny pictures with known pixel values, so that an expected pixel can be worked out by hand.
 * Several of them reuse one output buffer, which also shows that nothing of an earlier rendering
 * stays behind.
 */
#include "picture/picture_layout.h"

#include <gtest/gtest.h>

#include "scene_settings.h"

namespace lumaret {
namespace {

// The frame width is taken off every side first, and the picture is placed in what remains. A 40 x
// 10 picture stretched in shape grows by the smaller of 200 / 40 = 5 and 100 / 10 = 10, giving 200
// x 50 with its top at (100 - 50) / 2 = 25. Without stretch, a picture that is too large still
// shrinks if it keeps its shape; otherwise it keeps its size and, centred, starts at a negative
// position: (200 - 400) / 2 = -100. A frame of 60 leaves 100 - 120 rows, hence the empty
// rectangle.
TEST(PlacePicture, SizeAndPositionPerSettings) {
    struct Case {
        const char* what;
        int picW;
        int picH;
        SceneSettings s;
        PixelRect expected;
    };
    // Scene 200 x 100 throughout.
    const Case cases[] = {
        {"small, centred", 40, 20, test::Scene(true, false, true, 0), {80, 40, 40, 20}},
        {"small, top left", 40, 20, test::Scene(false, false, true, 0), {0, 0, 40, 20}},
        {"small, stretched keeping shape", 40, 10, test::Scene(true, true, true, 0), {0, 25, 200, 50}},
        {"small, stretched to fill", 40, 10, test::Scene(false, true, false, 0), {0, 0, 200, 100}},
        {"large, shrunk keeping shape", 800, 800, test::Scene(true, false, true, 0), {50, 0, 100, 100}},
        {"large, shrunk with stretch", 800, 200, test::Scene(true, true, true, 0), {0, 25, 200, 50}},
        {"large, own size and cut off", 400, 300, test::Scene(true, false, false, 0), {-100, -100, 400, 300}},
        {"large, own size from the corner", 400, 300, test::Scene(false, false, false, 0), {0, 0, 400, 300}},
        {"frame keeps a margin", 40, 20, test::Scene(false, false, true, 3), {3, 3, 40, 20}},
        {"frame margin when stretched", 40, 10, test::Scene(true, true, false, 5), {5, 5, 190, 90}},
        {"empty picture", 0, 20, test::Scene(true, false, true, 0), {0, 0, 0, 0}},
        {"frame wider than the scene", 40, 20, test::Scene(true, true, true, 60), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PixelRect r = PlacePicture(c.picW, c.picH, c.s, 200, 100);
        EXPECT_EQ(c.expected.left, r.left) << c.what;
        EXPECT_EQ(c.expected.top, r.top) << c.what;
        EXPECT_EQ(c.expected.width, r.width) << c.what;
        EXPECT_EQ(c.expected.height, r.height) << c.what;
    }
}

// A 4 x 2 picture of distinct pixels.
Pixels Tile() {
    Pixels p(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The column goes into the red byte and the row into the blue one: (3, 1) becomes
            // 0x400020. No two pixels are equal, so a shifted or mirrored copy shows.
            p.At(x, y) = 0x100000u * static_cast<Argb>(x + 1) + 0x10u * static_cast<Argb>(y + 1);
        }
    }
    return p;
}

TEST(RenderScene, BackgroundModes) {
    const Pixels tile = Tile();
    SceneSettings s;
    s.color = 0x123456;
    Pixels out;

    s.bgMode = BgMode::Tiled;
    RenderScene(nullptr, &tile, s, 10, 5, out);
    ASSERT_EQ(10, out.width);
    ASSERT_EQ(5, out.height);
    // Tiling starts at the top left corner: 9 mod 4 = 1 and 4 mod 2 = 0, so this is tile pixel (1,
    // 0).
    EXPECT_EQ(tile.At(1, 0), out.At(9, 4));  // the third tile across and down, cut off at the edges
    EXPECT_EQ(tile.At(3, 1), out.At(7, 3));

    s.bgMode = BgMode::Centered;
    RenderScene(nullptr, &tile, s, 10, 5, out);
    // The left edge is (10 - 4) / 2 = 3 and the top (5 - 2) / 2 = 1, rounded down. The tile covers
    // columns 3 to 6 and rows 1 to 2; the last two checks look just outside it.
    EXPECT_EQ(tile.At(0, 0), out.At(3, 1));
    EXPECT_EQ(tile.At(3, 1), out.At(6, 2));
    EXPECT_EQ(0x123456u, out.At(2, 1));
    EXPECT_EQ(0x123456u, out.At(3, 3));

    s.bgMode = BgMode::None;
    // The background is passed but must be ignored in this mode.
    RenderScene(nullptr, &tile, s, 10, 5, out);
    EXPECT_EQ(Pixels(10, 5, 0x123456), out);

    // Stretched: a background of four plain quarters keeps each quarter's colour inside the quarter.
    Pixels quarters(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            quarters.At(x, y) = x < 2 ? (y < 2 ? 0xFF0000u : 0x00FF00u) : (y < 2 ? 0x0000FFu : 0xFFFFFFu);
        }
    }
    s.bgMode = BgMode::Stretched;
    RenderScene(nullptr, &quarters, s, 40, 20, out);
    // The quarters meet at column 20 and row 10. The checked pixels lie near the corners, away
    // from the seams, where resampling may mix colours.
    EXPECT_EQ(0xFF0000u, out.At(2, 2));
    EXPECT_EQ(0x0000FFu, out.At(37, 2));
    EXPECT_EQ(0x00FF00u, out.At(2, 17));
    EXPECT_EQ(0xFFFFFFu, out.At(37, 17));
}

TEST(RenderScene, PictureWithFrameOverBackground) {
    const Pixels picture = Tile();
    const Pixels background(2, 2, 0x0000AAu);
    SceneSettings s = test::Scene(true, false, true, 2);
    s.frameColor = 0x808080;
    s.bgMode = BgMode::Tiled;
    Pixels out;
    RenderScene(&picture, &background, s, 20, 10, out);
    const PixelRect r = PlacePicture(4, 2, s, 20, 10);
    // The frame leaves 16 x 6, so left is 2 + (16 - 4) / 2 = 8 and top is 2 + (6 - 2) / 2 = 4. The
    // pixel checks below build on these two values.
    ASSERT_EQ(8, r.left);
    ASSERT_EQ(4, r.top);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(picture.At(x, y), out.At(r.left + x, r.top + y));
        }
    }
    // The frame: two pixels wide on all sides, corners included; the background beyond it.
    for (int x = r.left - 2; x < r.left + 6; ++x) {
        // The outermost frame rows: the picture fills rows 4 and 5, the frame rows 2, 3, 6 and 7.
        EXPECT_EQ(0x808080u, out.At(x, r.top - 2)) << x;
        EXPECT_EQ(0x808080u, out.At(x, r.top + 3)) << x;
    }
    EXPECT_EQ(0x808080u, out.At(r.left - 1, r.top + 1));
    EXPECT_EQ(0x808080u, out.At(r.left + 5, r.top));
    EXPECT_EQ(0x0000AAu, out.At(r.left - 3, r.top));
    EXPECT_EQ(0x0000AAu, out.At(r.left, r.top - 3));
    EXPECT_EQ(0x0000AAu, out.At(r.left + 6, r.top + 1));

    s.frameWidth = 0;
    RenderScene(&picture, &background, s, 20, 10, out);
    // The picture still starts at column 8, so column 7, part of the frame before, now shows the
    // background.
    EXPECT_EQ(0x0000AAu, out.At(7, 4));
}

TEST(RenderScene, ScaledPictureKeepsPlainColoursAndFillsItsRectangle) {
    const Pixels picture(30, 10, 0x336699u);
    SceneSettings s = test::Scene(false, true, true, 1);
    s.frameColor = 0xFFFFFF;
    s.bgMode = BgMode::None;
    Pixels out;
    RenderScene(&picture, nullptr, s, 62, 40, out);
    // Fitted into 60 x 38: 60 x 20 at (1, 1), framed, the colour below.
    EXPECT_EQ(0x336699u, out.At(1, 1));
    // The last pixel of the picture, since 1 + 60 - 1 = 60 and 1 + 20 - 1 = 20. Scaling a plain
    // colour must return exactly that colour, up to the edges.
    EXPECT_EQ(0x336699u, out.At(60, 20));
    EXPECT_EQ(0xFFFFFFu, out.At(61, 10));
    EXPECT_EQ(0xFFFFFFu, out.At(30, 21));
    EXPECT_EQ(0x000000u, out.At(30, 22));
}

TEST(RenderScene, NothingToDrawAndEmptyScenes) {
    SceneSettings s;
    s.color = 0x010203;
    // Starts with another size and another colour, so the comparison below fails unless the buffer
    // is both resized and repainted.
    Pixels out(3, 3, 7);
    const Pixels empty;
    RenderScene(&empty, &empty, s, 4, 2, out);
    EXPECT_EQ(Pixels(4, 2, 0x010203), out);
    RenderScene(nullptr, nullptr, s, 0, 5, out);
    EXPECT_TRUE(out.Empty());
    // A negative size has to end as an empty picture too, not as a buffer of a converted negative
    // size.
    RenderScene(nullptr, nullptr, s, -4, 5, out);
    EXPECT_TRUE(out.Empty());
}

TEST(ResamplePicture, ShrinkingAveragesAndEnlargingInterpolates) {
    Pixels stripes(4, 1);
    stripes.At(0, 0) = 0x000000;
    stripes.At(1, 0) = 0x0000FF;
    stripes.At(2, 0) = 0x000000;
    stripes.At(3, 0) = 0x0000FF;
    Pixels out;
    ResamplePicture(stripes, 2, 1, out);
    // Halving averages each pair (with a little of the neighbours), never picks one stripe.
    EXPECT_GT(out.At(0, 0) & 0xFF, 0x40u);
    EXPECT_LT(out.At(0, 0) & 0xFF, 0xC0u);

    Pixels ramp(2, 1);
    ramp.At(0, 0) = 0x000000;
    ramp.At(1, 0) = 0x0000FF;
    ResamplePicture(ramp, 8, 1, out);
    for (int x = 1; x < 8; ++x) {
        // Only the blue byte differs from zero, so whole pixel values can be compared as
        // brightness. The check after the loop rules out a flat result, which would pass here.
        EXPECT_GE(out.At(x, 0), out.At(x - 1, 0)) << x;
    }
    EXPECT_LT(out.At(0, 0), out.At(7, 0));
}

}  // namespace
}  // namespace lumaret

/*
 * Checks how much of a picture is decoded for a banner, and which claimed picture sizes are
 * believed at all. Fixed cases pin the size and the part that PlanDecode asks for. A sweep over
 * many sizes and settings then compares the scene made from the decoded picture with the scene
 * made from the whole one. The last test covers PlausiblePictureSize, which judges width, height
 * and file length alone.
 */
#include "picture/decode_request.h"

#include <gtest/gtest.h>

#include "scene_settings.h"

namespace lumaret {
namespace {

bool operator==(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The banner of 731 x 280 throughout.
TEST(PlanDecode, AsksForThePicturesPlaceInTheBanner) {
    // With a frame of 1 the room is 729 x 278. The camera photo fills the height, so its width is
    // 278 * 6000 / 4000 = 417; the portrait gives 208.5, rounded to 209. An axis that would grow
    // keeps its own size, as 400 does beside 300 shrunk to 278. Centred at its own size, a picture
    // is cut to the full banner from (2000 - 731) / 2 = 634 and (1000 - 280) / 2 = 360. From the
    // corner it starts inside the frame, which leaves 730 x 279.
    const struct {
        const char* what;
        int picW;
        int picH;
        SceneSettings s;
        int width;  // expected
        int height;
        PixelRect part;
    } cases[] = {
        {"camera photo in shape", 6000, 4000, test::Scene(true, false, true, 1), 417, 278, {0, 0, 6000, 4000}},
        {"portrait photo stretched in shape",
         3000,
         4000,
         test::Scene(true, true, true, 1),
         209,
         278,
         {0, 0, 3000, 4000}},
        {"small picture the scene enlarges", 300, 200, test::Scene(true, true, true, 1), 300, 200, {0, 0, 300, 200}},
        {"stretched: one axis shrinks", 400, 300, test::Scene(false, true, false, 1), 400, 278, {0, 0, 400, 300}},
        {"own size, centred, cut", 2000, 1000, test::Scene(true, false, false, 1), 731, 280, {634, 360, 731, 280}},
        {"own size from the corner, cut", 2000, 1000, test::Scene(false, false, false, 1), 730, 279, {0, 0, 730, 279}},
        {"own size, only wider", 2000, 100, test::Scene(true, false, false, 1), 731, 100, {634, 0, 731, 100}},
        {"own size, smaller", 100, 50, test::Scene(true, false, false, 1), 100, 50, {0, 0, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeRequest r = PlanDecode(c.picW, c.picH, c.s, 731, 280);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_TRUE(r.part == c.part) << r.part.left << "," << r.part.top << " " << r.part.width << "x"
                                      << r.part.height;
    }
    // A banner without room still asks for a single pixel, so the decoder is not handed an empty
    // size.
    const DecodeRequest noRoom = PlanDecode(6000, 4000, test::Scene(true, false, true, 1), 0, 0);
    EXPECT_EQ(noRoom.width * noRoom.height, 1);
}

// The scene drawn from the decoded picture is the scene drawn from the whole one: a part lands exactly where it
// showed, and a scaled picture gets the same place.
TEST(PlanDecode, TheSceneLooksTheSameFromTheDecodedPicture) {
    const int width = 61;
    const int height = 23;
    for (int frame : {0, 1, 2}) {
        for (int mode = 0; mode < 8; ++mode) {
            // The three low bits of mode become the three switches, so 0 to 7 runs through every
            // combination. The sizes below lie close around 61 and 23, where a picture starts to
            // be cut or scaled, with some far off on both sides.
            const SceneSettings s = test::Scene(mode & 1, mode & 2, mode & 4, frame);
            for (int picW : {5, 58, 60, 61, 62, 63, 64, 90, 91, 200}) {
                for (int picH : {3, 20, 22, 23, 24, 25, 70}) {
                    SCOPED_TRACE(testing::Message()
                                 << "mode " << mode << " frame " << frame << " " << picW << "x" << picH);
                    Pixels picture(picW, picH);
                    // The multiplier is odd, so the low 24 bits differ for every pixel of pictures
                    // this small (14,000 at most). A part taken one pixel off would show in the
                    // comparison.
                    for (size_t i = 0; i < picture.data.size(); ++i)
                        picture.data[i] = static_cast<Argb>(i * 2654435761u) & 0xFFFFFF;
                    const DecodeRequest r = PlanDecode(picW, picH, s, width, height);
                    ASSERT_LE(r.width, picW);
                    ASSERT_LE(r.height, picH);
                    // Equal sizes mean that the request only cuts, so the part is copied out by
                    // hand and both scenes must match pixel for pixel. A scaled picture has other
                    // pixels by nature, and there only its place in the scene can be compared.
                    if (r.width == r.part.width && r.height == r.part.height) {
                        Pixels part(r.width, r.height);
                        for (int y = 0; y < r.height; ++y)
                            for (int x = 0; x < r.width; ++x)
                                part.At(x, y) = picture.At(r.part.left + x, r.part.top + y);
                        Pixels whole;
                        Pixels decoded;
                        RenderScene(&picture, nullptr, s, width, height, whole);
                        RenderScene(&part, nullptr, s, width, height, decoded);
                        EXPECT_EQ(decoded, whole);
                    } else {
                        EXPECT_TRUE(PlacePicture(r.width, r.height, s, width, height) ==
                                    PlacePicture(picW, picH, s, width, height));
                    }
                }
            }
        }
    }
}

TEST(PlausiblePictureSize, RefusesClaimsTheFileCannotHold) {
    // The flat picture has 1,200 pixels to a byte and is still believed. 20000 x 20000 is refused
    // although the file holds three bytes for each pixel, so the pixel count has a limit of its
    // own. For sides of 2^40 the product is 2^80, which does not fit a long long and would wrap to
    // 0, so the limit has to hold without trusting a plain multiplication.
    const struct {
        long long width;
        long long height;
        long long bytes;
        bool plausible;
    } cases[] = {
        {6000, 4000, 5'700'000, true},         // a camera photo
        {6000, 4000, 20'000, true},            // a flat picture that compresses well
        {25000, 25000, 118, false},            // a bitmap header that lies
        {12000, 9000, 30'000'000, true},       // the largest phone photos
        {20000, 20000, 1'200'000'000, false},  // more pixels than the loader decodes
        {0, 100, 1000, false},
        {100, -1, 1000, false},
        {1LL << 40, 1LL << 40, 1LL << 40, false},
        {1, 1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlausiblePictureSize(c.width, c.height, c.bytes), c.plausible) << c.width << "x" << c.height;
}

}  // namespace
}  // namespace lumaret

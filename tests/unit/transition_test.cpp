/*
 * Composes frames between an old and a new picture, given a style number and a progress in
 * percent, and compares the pixels exactly. Synthetic pictures go in through a
 * TransitionCompositor that is kept over many frames, or through the single call
 * ComposeTransitionFrame. The results are held against the two source pictures, against frames
 * made another way, or against pixels worked out by hand. Loops over style numbers cover the whole
 * list, while tests of a particular effect find its number by name.
 */
#include "transitions/transition_styles.h"

#include "transitions/transition_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/compose_transition_frame.h"

namespace lumaret {
namespace {

// Two pictures that differ at every pixel and have no symmetry, so that moved, mirrored or scaled content shows.
Pixels OldPicture(int w, int h) {
    // Red grows with x and green with y, while blue stays 0x20. At width 64, column 32 gets red 32
    // * 255 / 64 = 127. Integer division keeps each channel below 256, so no channel spills into
    // the next and the top byte stays 0.
    Pixels p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.At(x, y) = (static_cast<Argb>(x * 255 / w) << 16) | (static_cast<Argb>(y * 255 / h) << 8) | 0x20u;
        }
    }
    return p;
}

// Blue runs from 0x80 to 0xFF here and is 0x20 throughout OldPicture, which alone makes the two
// differ at each pixel. Red falls with y and green grows with x, the axes swapped against the old
// picture.
Pixels NewPicture(int w, int h) {
    Pixels p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.At(x, y) = (static_cast<Argb>(255 - y * 255 / h) << 16) | (static_cast<Argb>(x * 255 / w) << 8) |
                         (0x80u + static_cast<Argb>((x + 2 * y) % 128));
        }
    }
    return p;
}

int StyleNamed(const std::string& name) {
    // The search starts at 1, so "Custom" is not found by name. An unknown name records a failure
    // but does not stop the caller, which goes on with style 0.
    for (int style = 1; style <= kTransitionStyleCount; ++style) {
        if (name == TransitionStyleName(style)) {
            return style;
        }
    }
    ADD_FAILURE() << "no style named " << name;
    return 0;
}

// An FNV-1a style hash that takes a whole pixel per step, so the order of pixels counts; the
// unsigned multiplication may wrap. Width and height are not mixed in, and equal values do not
// prove equal frames.
std::uint64_t Fingerprint(const Pixels& p) {
    std::uint64_t h = 1469598103934665603ULL;
    for (Argb v : p.data) {
        h = (h ^ v) * 1099511628211ULL;
    }
    return h;
}

TEST(TransitionStyleNames, CustomThenDistinctNamesInListOrder) {
    EXPECT_STREQ("Custom", TransitionStyleName(0));
    // Numbers just outside the list on either side give an empty string, not a null pointer, which
    // EXPECT_STREQ would tell apart.
    EXPECT_STREQ("", TransitionStyleName(-1));
    EXPECT_STREQ("", TransitionStyleName(kTransitionStyleCount + 1));

    // The entry already present must survive, since ListStyleNames appends. It also takes up index
    // 0, so list[style] lines up with the style number; "Custom" itself is not listed.
    std::vector<std::string> list = {"kept"};
    ListStyleNames(list);
    ASSERT_EQ(1u + kTransitionStyleCount, list.size());
    EXPECT_EQ("kept", list[0]);
    // Starting with "Custom" in the set makes a numbered style that reuses that name fail as a
    // repeat.
    std::set<std::string> seen = {"Custom"};
    for (int style = 1; style <= kTransitionStyleCount; ++style) {
        const std::string name = TransitionStyleName(style);
        EXPECT_FALSE(name.empty()) << style;
        EXPECT_EQ(name, list[static_cast<std::size_t>(style)]) << style;
        EXPECT_TRUE(seen.insert(name).second) << "repeated name " << name;
    }
}

TEST(TransitionFrames, EndsAreTheTwoPicturesForEveryStyle) {
    const Pixels from = OldPicture(64, 48);
    const Pixels to = NewPicture(64, 48);
    TransitionCompositor compositor;
    Pixels out;
    for (int style = 0; style <= kTransitionStyleCount; ++style) {
        // Progress outside 0 to 100 counts as the nearer end: -5 gives the old picture and 250 the
        // new one, for style 0 as well.
        for (int progress : {-5, 0}) {
            compositor.Compose(from, to, style, progress, out);
            EXPECT_EQ(from, out) << TransitionStyleName(style) << " at " << progress;
        }
        for (int progress : {100, 250}) {
            compositor.Compose(from, to, style, progress, out);
            EXPECT_EQ(to, out) << TransitionStyleName(style) << " at " << progress;
        }
    }
}

TEST(TransitionFrames, CustomStyleDrawsNothingOfItsOwn) {
    const Pixels from = OldPicture(20, 10);
    const Pixels to = NewPicture(20, 10);
    Pixels out;
    // Style 0 and numbers that name no style keep the old picture even at 99. Together with the
    // test above, this means style 0 switches to the new picture in one jump at 100.
    for (int style : {0, 256, -3}) {
        ComposeTransitionFrame(from, to, style, 99, out);
        EXPECT_EQ(from, out) << style;
    }
}

// Every pixel of a frame is written: a frame composed into a buffer that holds an older frame equals one composed
// into a fresh buffer, and a compositor that made other frames before (with its tables cached or evicted) agrees
// with a new one.
TEST(TransitionFrames, DeterministicAndIndependentOfReusedBuffers) {
    const Pixels from = OldPicture(70, 45);
    const Pixels to = NewPicture(70, 45);
    TransitionCompositor reused;
    // The buffer already has the right size and a fill colour, so a pixel left unwritten shows up
    // as a difference. From the second frame on it holds the frame before.
    Pixels dirty(70, 45, 0xABCDEFu);
    for (int style = 1; style <= kTransitionStyleCount; ++style) {
        for (int progress : {1, 33, 50, 99}) {
            // Built anew for each frame, so nothing remembered from another style or progress can
            // reach the expected result.
            TransitionCompositor fresh;
            Pixels expected;
            fresh.Compose(from, to, style, progress, expected);
            reused.Compose(from, to, style, progress, dirty);
            ASSERT_TRUE(expected == dirty) << TransitionStyleName(style) << " at " << progress;
        }
    }
}

// The widest kernels (chosen on this machine) and the portable ones (what other builds may run) agree on every
// style; the size is odd so that the vector loops have tails.
TEST(TransitionFrames, PortableKernelsGiveTheSameFrames) {
    const Pixels from = OldPicture(101, 37);
    const Pixels to = NewPicture(101, 37);
    TransitionCompositor compositor;
    Pixels wide;
    Pixels portable;
    for (int style = 1; style <= kTransitionStyleCount; ++style) {
        for (int progress : {17, 50, 83}) {
            compositor.Compose(from, to, style, progress, wide);
            transition_detail::UsePortableKernelsOnly(true);
            compositor.Compose(from, to, style, progress, portable);
            // The switch is not part of the compositor and would outlast this test. It is set back
            // before the ASSERT, which leaves the function on failure and would otherwise keep
            // later tests on the portable kernels.
            transition_detail::UsePortableKernelsOnly(false);
            ASSERT_TRUE(wide == portable) << TransitionStyleName(style) << " at " << progress;
        }
    }
}

TEST(TransitionFrames, NoTwoStylesGiveTheSameFrameHalfway) {
    const Pixels from = OldPicture(64, 48);
    const Pixels to = NewPicture(64, 48);
    TransitionCompositor compositor;
    std::map<std::uint64_t, int> byFingerprint;
    // Indexed by style number, with slot 0 unused. The frames are kept so that an earlier one can
    // still be compared when a fingerprint comes up again.
    std::vector<Pixels> frames(kTransitionStyleCount + 1);
    for (int style = 1; style <= kTransitionStyleCount; ++style) {
        compositor.Compose(from, to, style, 50, frames[static_cast<std::size_t>(style)]);
        // emplace leaves an existing entry alone and returns it, so on a repeat inserted.first
        // gives the earlier style. The pixels then decide, as two different frames may share a
        // fingerprint.
        const auto inserted = byFingerprint.emplace(Fingerprint(frames[static_cast<std::size_t>(style)]), style);
        if (!inserted.second) {
            const int other = inserted.first->second;
            EXPECT_TRUE(frames[static_cast<std::size_t>(other)] != frames[static_cast<std::size_t>(style)])
                << TransitionStyleName(other) << " and " << TransitionStyleName(style);
        }
    }
}

TEST(TransitionFrames, EveryStyleMixesBothPicturesOnTheWay) {
    const Pixels from = OldPicture(64, 48);
    const Pixels to = NewPicture(64, 48);
    TransitionCompositor compositor;
    Pixels out;
    for (int style = 1; style <= kTransitionStyleCount; ++style) {
        bool mixed = false;
        for (int progress = 10; progress <= 90 && !mixed; progress += 10) {
            compositor.Compose(from, to, style, progress, out);
            // One step that equals neither picture is enough, and the loop ends there. A style may
            // still show a pure picture at other steps.
            mixed = out != from && out != to;
        }
        EXPECT_TRUE(mixed) << TransitionStyleName(style);
    }
}

// Frames of odd and tiny sizes stay inside their buffers (the sanitizers watch) and have the pictures' size.
TEST(TransitionFrames, OddAndTinySizes) {
    TransitionCompositor compositor;
    // The same buffer is carried from one size to the next, so Compose has to resize it both up
    // and down.
    Pixels out;
    for (const auto& size : {std::make_pair(1, 1), std::make_pair(1, 7), std::make_pair(9, 1), std::make_pair(3, 2),
                             std::make_pair(131, 67)}) {
        const Pixels from = OldPicture(size.first, size.second);
        const Pixels to = NewPicture(size.first, size.second);
        for (int style = 1; style <= kTransitionStyleCount; ++style) {
            for (int progress : {1, 50, 99}) {
                compositor.Compose(from, to, style, progress, out);
                ASSERT_EQ(size.first, out.width) << TransitionStyleName(style);
                ASSERT_EQ(size.second, out.height) << TransitionStyleName(style);
            }
        }
    }
}

TEST(TransitionFrames, MismatchedEmptyAndAliasedInputs) {
    const Pixels from = OldPicture(30, 20);
    const Pixels to = NewPicture(40, 20);
    Pixels out(5, 5, 1);
    // The widths differ, 30 against 40, so no blend is possible: the result is the new picture
    // whole, and the 5 by 5 buffer takes its size.
    ComposeTransitionFrame(from, to, 1, 50, out);
    EXPECT_EQ(to, out);

    ComposeTransitionFrame(Pixels(), Pixels(), 1, 50, out);
    EXPECT_TRUE(out.Empty());

    const Pixels same = OldPicture(30, 20);
    const Pixels next = NewPicture(30, 20);
    Pixels expected;
    ComposeTransitionFrame(same, next, StyleNamed("Push from Left"), 40, expected);
    // The old picture is also the output. A push at 40 percent of 30 columns moves it by 12, so
    // column 24 needs old column 12, which a left-to-right write in place would already have
    // overwritten.
    Pixels inPlace = same;
    ComposeTransitionFrame(inPlace, next, StyleNamed("Push from Left"), 40, inPlace);
    EXPECT_EQ(expected, inPlace);
}

// Where a few styles put which picture, so that names and directions agree.
TEST(TransitionFrames, StylesGoWhereTheirNamesSay) {
    const int w = 64;
    const int h = 48;
    const Pixels from = OldPicture(w, h);
    const Pixels to = NewPicture(w, h);
    // Pixel (x, y) of the frame must equal pixel (sx, sy) of source. Equal coordinates mean the
    // picture stays put; others show a shift or a scale. At 64 by 48 no two pixels of one picture
    // share a colour, so being off by one pixel fails.
    struct Case {
        const char* style;
        int progress;
        int x;
        int y;
        const Pixels* source;
        int sx;
        int sy;
    };
    // At 50 percent of 64 columns the edge lies at 32: a wipe shows new column 31 and old column
    // 32, and a slide from the left shows new column 32 at x = 0. A push from the top at 25
    // percent covers 12 of 48 rows, so row 0 shows new row 36 and row 12 old row 0. Halved
    // pictures are sampled at pixel centres: (0 + 0.5) * 2 gives source pixel 1. A clock at 30
    // percent has swept 108 degrees, past the top right but not the top left.
    const Case cases[] = {
        {"Wipe from Left", 50, 31, 10, &to, 31, 10},
        {"Wipe from Left", 50, 32, 10, &from, 32, 10},
        {"Wipe from Bottom", 25, 5, 40, &to, 5, 40},
        {"Wipe from Bottom", 25, 5, 30, &from, 5, 30},
        {"Wipe from Top Left Corner", 50, 2, 2, &to, 2, 2},
        {"Wipe from Top Left Corner", 50, 60, 44, &from, 60, 44},
        {"Slide In from Left", 50, 0, 3, &to, 32, 3},
        {"Slide In from Left", 50, 40, 3, &from, 40, 3},
        {"Uncover to Left", 50, 0, 3, &from, 32, 3},
        {"Uncover to Left", 50, 40, 3, &to, 40, 3},
        {"Push from Right", 50, 0, 3, &from, 32, 3},
        {"Push from Right", 50, 40, 3, &to, 8, 3},
        {"Push from Top", 25, 7, 0, &to, 7, 36},
        {"Push from Top", 25, 7, 12, &from, 7, 0},
        {"Split Open Horizontally", 50, 32, 5, &to, 32, 5},
        {"Split Open Horizontally", 50, 2, 5, &from, 2, 5},
        {"Blinds Horizontal 4", 50, 3, 0, &to, 3, 0},
        {"Blinds Horizontal 4", 50, 3, 11, &from, 3, 11},
        {"Circle Expand from Centre", 50, 32, 24, &to, 32, 24},
        {"Circle Expand from Centre", 50, 0, 0, &from, 0, 0},
        {"Circle Contract to Centre", 50, 32, 24, &from, 32, 24},
        {"Circle Contract to Centre", 50, 0, 0, &to, 0, 0},
        {"Rectangle Expand from Top Left Corner", 40, 1, 1, &to, 1, 1},
        {"Rectangle Expand from Top Left Corner", 40, 40, 1, &from, 40, 1},
        {"Clock Clockwise from 12 o'clock", 30, 40, 2, &to, 40, 2},
        {"Clock Clockwise from 12 o'clock", 30, 24, 2, &from, 24, 2},
        {"Clock Counter-clockwise from 12 o'clock", 30, 24, 2, &to, 24, 2},
        {"Clock Counter-clockwise from 12 o'clock", 30, 40, 2, &from, 40, 2},
        {"Fan Clockwise from Top Left Corner", 30, 60, 1, &to, 60, 1},
        {"Fan Clockwise from Top Left Corner", 30, 1, 40, &from, 1, 40},
        {"Grow New from Top Left Corner", 50, 0, 0, &to, 1, 1},
        {"Grow New from Top Left Corner", 50, 63, 47, &from, 63, 47},
        {"Shrink Old to Centre", 50, 0, 0, &to, 0, 0},
        {"Shrink Old to Centre", 50, 32, 24, &from, 33, 25},
        {"Stretch New from Right", 50, 63, 9, &to, 63, 9},
        {"Stretch New from Right", 50, 10, 9, &from, 10, 9},
        {"Squeeze Old to Left", 50, 0, 9, &from, 1, 9},
        {"Squeeze Old to Left", 50, 60, 9, &to, 60, 9},
    };
    Pixels out;
    for (const Case& c : cases) {
        ComposeTransitionFrame(from, to, StyleNamed(c.style), c.progress, out);
        EXPECT_EQ(c.source->At(c.sx, c.sy), out.At(c.x, c.y))
            << c.style << " at " << c.progress << ", pixel " << c.x << "," << c.y;
    }
}

TEST(TransitionFrames, BlendsAndFades) {
    // Flat colours give the whole frame one expected value, whatever the position.
    const Pixels from(8, 4, 0x00204080u);
    const Pixels to(8, 4, 0x00A0C0E0u);
    Pixels out;
    // Halfway is the mean of each channel: 0x20 and 0xA0 give 0x60, 0x40 and 0xC0 give 0x80, 0x80
    // and 0xE0 give 0xB0.
    ComposeTransitionFrame(from, to, StyleNamed("Cross-fade"), 50, out);
    EXPECT_EQ(Pixels(8, 4, 0x006080B0u), out);
    ComposeTransitionFrame(from, to, StyleNamed("Fade through Black"), 50, out);
    EXPECT_EQ(Pixels(8, 4, 0u), out);
    ComposeTransitionFrame(from, to, StyleNamed("Fade through White"), 50, out);
    EXPECT_EQ(Pixels(8, 4, 0x00FFFFFFu), out);
    // The fade reaches pure black at 50, so 75 is halfway from black to the new picture: 0xA0,
    // 0xC0 and 0xE0 are halved to 0x50, 0x60 and 0x70.
    ComposeTransitionFrame(from, to, StyleNamed("Fade through Black"), 75, out);
    EXPECT_EQ(Pixels(8, 4, 0x00506070u), out);
}

}  // namespace
}  // namespace lumaret

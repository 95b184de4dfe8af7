/*
 * Checks the slideshow's folder logic without touching a disk: which names count as pictures, how
 * a listing is filtered and ordered, how the next picture is drawn, and the texts built from
 * folders, names and settings. Tests that depend on particular draws pass a scripted random source
 * in place of the runtime generator, so each redraw can be counted. The remaining tests compare
 * plain function results with literal values, and no state passes from one test to another.
 */
#include "slideshow/image_folder.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "slideshow/random_source.h"
#include "slideshow/slide_timer.h"

namespace lumaret {
namespace {

// Replays a fixed list of draws in order. A draw beyond the script fails the test inside Below,
// while unused draws show only through Left, so a test that needs an exact count must check that
// too.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<int> draws) : draws_(std::move(draws)) {}
    int Below(int n) override {
        EXPECT_FALSE(draws_.empty()) << "more draws than scripted";
        // EXPECT_FALSE records the failure but does not stop the call, and front() on an empty
        // deque is undefined, hence the early return.
        if (draws_.empty()) {
            return 0;
        }
        const int draw = draws_.front();
        draws_.pop_front();
        // Catches a script that does not fit the list: with two pictures n should be 2, so only 0
        // and 1 pass.
        EXPECT_LT(draw, n);
        return draw;
    }
    std::size_t Left() const { return draws_.size(); }

private:
    std::deque<int> draws_;
};

TEST(PictureFileMask, ListsTheLoaderFormatsWithTheClassicOnesFirst) {
    EXPECT_EQ(PictureFileMask(), u"*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.png;*.gif;*.tif;*.tiff");
}

TEST(PictureFileMask, MatchesByExtensionIgnoringCase) {
    // The edge rows fix the rule: the name must end in a dot plus a listed extension. An empty
    // stem passes (".jpg"), but a missing dot ("jpg") or a longer extension ("a.jpgx") does not.
    const struct {
        std::u16string name;
        bool matches;
    } cases[] = {
        {u"beach.jpg", true}, {u"BEACH.JPG", true}, {u"a.Jpeg", true},     {u"x.bmp", true}, {u"icon.ico", true},
        {u"m.emf", true},     {u"m.WMF", true},     {u"p.png", true},      {u"g.gif", true}, {u"t.tif", true},
        {u"t.tiff", true},    {u".jpg", true},      {u"a.jpg.txt", false}, {u"jpg", false},  {u"a.pjpg", false},
        {u"a.jpgx", false},   {u"a.wdp", false},    {u"notes.txt", false}, {u"", false},     {u"a.jp", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesPictureFileMask(c.name), c.matches) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(FilterPictureNames, KeepsVisiblePictureFilesOnceSortedByName) {
    std::vector<DirEntry> entries = {
        {u"zebra.jpg", false, false, false},
        {u"Album.jpg", true, false, false},   // a folder named like a picture
        {u"secret.jpg", false, true, false},  // hidden
        {u"thumbs.bmp", false, false, true},  // system
        {u"readme.txt", false, false, false},
        {u"apple.PNG", false, false, false},
        {u"Mango.jpeg", false, false, false},
        {u"zebra.jpg", false, false, false},            // listed twice by the platform
        {u"elsewhere.jpg", false, false, false, true},  // a link to another file
    };
    // The order ignores case: by plain code units "Mango.jpeg" would come before "apple.PNG",
    // since capitals sort first.
    EXPECT_EQ(FilterPictureNames(entries), (std::vector<std::u16string>{u"apple.PNG", u"Mango.jpeg", u"zebra.jpg"}));
    EXPECT_TRUE(FilterPictureNames({}).empty());
}

TEST(ImageFolderText, TrailingBackslashAndPaths) {
    EXPECT_EQ(WithoutTrailingBackslash(u"C:\\"), u"C:");
    EXPECT_EQ(WithoutTrailingBackslash(u"C:\\Pics\\"), u"C:\\Pics");
    // Just one backslash is removed, so a doubled one leaves a single one behind.
    EXPECT_EQ(WithoutTrailingBackslash(u"C:\\Pics\\\\"), u"C:\\Pics\\");
    EXPECT_EQ(WithoutTrailingBackslash(u"C:\\Pics"), u"C:\\Pics");
    EXPECT_EQ(WithoutTrailingBackslash(u""), u"");
    EXPECT_EQ(PicturePath(u"C:", u"a.jpg"), u"C:\\a.jpg");
}

TEST(ImageFolderText, StatusAndWarningTexts) {
    EXPECT_EQ(ShowingStatusText(u"a.jpg"), u"Showing: a.jpg");
    EXPECT_EQ(NextStatusText(u"b.jpg"), u"Next: b.jpg");
    EXPECT_EQ(NextStatusText(u""), u"Next: ");
    EXPECT_EQ(ImageCountStatusText(0), u"0 Image(s)");
    EXPECT_EQ(ImageCountStatusText(12), u"12 Image(s)");
    EXPECT_EQ(FolderStatusText(u"C:\\"), u"Folder: C:\\");
    EXPECT_EQ(EmptyFolderWarningText(u"C:\\Empty\\"),
              u"C:\\Empty\\\r\nThe specified folder does not contain any supported image file.");
}

TEST(DrawNextIndex, RedrawsWhileTheCurrentPictureComesUp) {
    const std::vector<std::u16string> two = {u"a.jpg", u"b.jpg"};
    // Index 0 is the current picture, so the three zeros are rejected and the 1 is taken.
    ScriptedRandom random({0, 0, 0, 1});
    EXPECT_EQ(DrawNextIndex(two, u"a.jpg", random), 1u);
    EXPECT_EQ(random.Left(), 0u);

    // After a change of folder the current picture is not in the list: the first draw stands.
    ScriptedRandom first({0});
    EXPECT_EQ(DrawNextIndex(two, u"other.jpg", first), 0u);

    // The comparison is exact: a name differing in case is another picture.
    ScriptedRandom exact({0});
    EXPECT_EQ(DrawNextIndex(two, u"A.JPG", exact), 0u);
}

TEST(DrawNextIndex, ASinglePictureIsChosenEvenWhenCurrent) {
    // Redrawing here could never end, as 0 is the sole index; one draw is used and accepted.
    ScriptedRandom random({0});
    EXPECT_EQ(DrawNextIndex({u"only.jpg"}, u"only.jpg", random), 0u);
    EXPECT_EQ(random.Left(), 0u);
}

TEST(RandomBelow, NegativeDrawsAreNegatedThenReduced) {
    const struct {
        long long draw;
        int n;
        int expected;
    } cases[] = {{7, 5, 2}, {-7, 5, 2}, {0, 1, 0}, {254, 255, 254}, {255, 255, 0}, {-32767, 255, 127}};
    // For -32767 and 255: negated to 32767, less 128 * 255 = 32640, leaves 127. Negating first
    // matters because % on a negative number gives a negative or zero result in C++.
    for (const auto& c : cases) {
        EXPECT_EQ(ReduceDraw(c.draw, c.n), c.expected) << c.draw << " % " << c.n;
    }
}

TEST(RandomBelow, RuntimeGeneratorStaysInRange) {
    RuntimeRandom random;
    RuntimeRandom::SeedFromClock();
    for (int i = 0; i < 2000; ++i) {
        // Runs through each bound from 1 to 255 repeatedly; a bound of 1 leaves 0 as the one valid
        // result.
        const int n = 1 + i % 255;
        const int value = random.Below(n);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, n);
    }
}

TEST(SlideTimerRule, RunsOnlyWhenIdleAutomaticAndPicturesExist) {
    // The three bits cover all eight combinations. Only 6 (binary 110) means not running,
    // automatic and three pictures.
    for (int bits = 0; bits < 8; ++bits) {
        const bool running = bits & 1;
        const bool automatic = bits & 2;
        const std::size_t count = (bits & 4) ? 3 : 0;
        EXPECT_EQ(SlideTimerShouldRun(running, automatic, count), bits == 6) << bits;
    }
}

TEST(SettingsLabels, DisplayIntervalAndStyleNumber) {
    // The interval is given in milliseconds and shown in seconds with one decimal, so 9500 reads
    // 9.5.
    EXPECT_EQ(DisplayIntervalLabel(1000), u"[ 1.0 Seconds ]");
    EXPECT_EQ(DisplayIntervalLabel(500), u"[ 0.5 Seconds ]");
    EXPECT_EQ(DisplayIntervalLabel(9500), u"[ 9.5 Seconds ]");
    EXPECT_EQ(StyleNumberLabel(0), u"[ #0 ]");
    EXPECT_EQ(StyleNumberLabel(255), u"[ #255 ]");
}

}  // namespace
}  // namespace lumaret

#include "slideshow/slideshow_driver.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace lumaret {
namespace {

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// A fixed sequence of draws repeated forever, so long runs stay reproducible.
class CyclingRandom : public RandomSource {
public:
    explicit CyclingRandom(std::vector<int> draws) : draws_(std::move(draws)) {}
    int Below(int n) override { return draws_[next_++ % draws_.size()] % n; }

private:
    std::vector<int> draws_;
    std::size_t next_ = 0;
};

// A listed folder as the platform would hold it: the number of its listing.
struct FakeListedFolder : ListedFolder {
    explicit FakeListedFolder(int number) : listing(number) {}
    int listing;
};

// The file system: folders with their entries, and paths that fail to load.
class FakePictures : public PictureSource {
public:
    bool FolderExists(const std::u16string& folder) override { return folders.count(folder) != 0; }
    FolderListing ListFolder(const std::u16string& folder) override {
        ++listings;
        auto it = folders.find(folder);
        if (it == folders.end())
            return {};
        return {it->second, std::make_shared<FakeListedFolder>(listings)};
    }
    void RequestPicture(const PictureRequest& request) override {
        requests.push_back(Narrow(request.path));
        const auto* listed = dynamic_cast<const FakeListedFolder*>(request.folder.get());
        requestListings.push_back(listed ? listed->listing : 0);
        EXPECT_EQ(PicturePath(driver->ImageFolder(), request.name), request.path);
        pending = request.path;
    }
    void CancelPicture() override {
        requests.push_back("cancel");
        pending.reset();
    }

    // The worker finishes the decode asked for last, as the window's message
    // loop would hand it over.
    bool DeliverOne() {
        if (!pending) {
            return false;
        }
        const std::u16string path = *std::exchange(pending, std::nullopt);
        const bool readable = unreadable.count(path) == 0;
        if (readable) {
            picture = Narrow(path);
        }
        driver->PictureDecoded(path, readable);
        return true;
    }
    // Until no decode is asked for any more (an unreadable one asks for another).
    void DeliverAll() {
        while (DeliverOne()) {
        }
    }

    void AddFolder(const std::u16string& folder, const std::vector<std::u16string>& names) {
        auto& entries = folders[folder];
        for (const auto& name : names) {
            entries.push_back({name, false, false, false});
        }
    }

    std::map<std::u16string, std::vector<DirEntry>> folders;
    std::set<std::u16string> unreadable;
    std::vector<std::string> requests;  // decodes asked for in the background, and cancellations
    std::vector<int> requestListings;   // the listing each decode was asked from (0: none)
    std::optional<std::u16string> pending;
    std::string picture;  // what the component's Picture holds
    int listings = 0;
    SlideshowDriver* driver = nullptr;
};

// The window and a transition component that runs threaded (OnStart only,
// the end comes later) or unthreaded (the whole transition inside the call).
class FakeView : public SlideshowView {
public:
    void SetStatusText(int panel, const std::u16string& text) override { status[panel] = Narrow(text); }
    void ShowEmptyFolderWarning(const std::u16string& text) override { warnings.push_back(Narrow(text)); }
    void SetSlideTimer(bool on) override {
        timerOn = on;
        events.push_back(on ? "timer on" : "timer off");
    }
    void SetComponentEnabled(bool enabled) override { events.push_back(enabled ? "enable" : "disable"); }
    bool ProgressAutomatic() const override { return automatic; }
    bool TransitionRunning() const override { return running; }
    void StopTransition() override {
        events.push_back("stop");
        running = false;
        driver->PicShowStop();
    }
    void StartTransition() override {
        if (picture->empty() || running) {
            return;
        }
        events.push_back("start " + *picture);
        running = true;
        shown = *picture;
        driver->PicShowStart();
        if (!threaded) {
            running = false;
            driver->PicShowStop();
        }
    }
    int StyleCount() const override { return styleCount; }
    void SelectStyle(int item) override { styles.push_back(item + 1); }

    // The timing thread's end of a threaded transition.
    void FinishTransition() {
        running = false;
        driver->PicShowStop();
    }

    SlideshowDriver* driver = nullptr;
    const std::string* picture = nullptr;
    int styleCount = 255;
    bool automatic = true;
    bool threaded = true;
    bool running = false;
    bool timerOn = false;
    std::string shown;
    std::map<int, std::string> status;
    std::vector<std::string> warnings;
    std::vector<std::string> events;
    std::vector<int> styles;
};

class SlideshowDriverTest : public ::testing::Test {
protected:
    SlideshowDriverTest() : random_({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), driver_(view_, pictures_, random_) {
        view_.driver = &driver_;
        view_.picture = &pictures_.picture;
        pictures_.driver = &driver_;
    }

    FakeView view_;
    // The set-up, and the decode of its first picture.
    void SetUpAndDecode(const std::u16string& folder) {
        driver_.SetUp(folder);
        pictures_.DeliverAll();
        pictures_.requests.clear();
    }

    FakePictures pictures_;
    CyclingRandom random_;
    SlideshowDriver driver_;
};

TEST_F(SlideshowDriverTest, SetUpListsPhotosAndStartsTheTimer) {
    pictures_.AddFolder(u"C:\\App\\Photos", {u"c.jpg", u"a.jpg", u"notes.txt", u"b.bmp"});
    driver_.SetUp(u"C:\\App\\Photos");

    EXPECT_EQ(driver_.ImageFiles(), (std::vector<std::u16string>{u"a.jpg", u"b.bmp", u"c.jpg"}));
    EXPECT_EQ(driver_.ImageFolder(), u"C:\\App\\Photos");
    EXPECT_EQ(driver_.NextImage(), u"a.jpg");  // first draw 0
    EXPECT_EQ(view_.status[kStatusNext], "Next: a.jpg");
    EXPECT_EQ(view_.status[kStatusCount], "3 Image(s)");
    EXPECT_EQ(view_.status[kStatusFolder], "Folder: C:\\App\\Photos");
    EXPECT_EQ(view_.status.count(kStatusShowing), 0u);
    EXPECT_TRUE(view_.warnings.empty());
    EXPECT_EQ(view_.events, (std::vector<std::string>{"enable", "timer on"}));
    EXPECT_TRUE(driver_.IsSetUp());
    // The window does not wait for the first picture either: it comes from the worker.
    EXPECT_EQ(pictures_.requests, std::vector<std::string>{"C:\\App\\Photos\\a.jpg"});
    EXPECT_TRUE(driver_.Decoding());
    EXPECT_EQ(pictures_.picture, "");
    pictures_.DeliverAll();
    EXPECT_EQ(pictures_.picture, "C:\\App\\Photos\\a.jpg");
    EXPECT_FALSE(driver_.Decoding());
}

TEST_F(SlideshowDriverTest, EmptyPhotosWarnsAndTheTimerNeverRuns) {
    // Formats the loader cannot read and hidden pictures make no listing.
    pictures_.folders[u"C:\\App\\Photos"] = {{u"a.wdp", false, false, false}, {u"b.jpg", false, true, false}};
    driver_.SetUp(u"C:\\App\\Photos");

    EXPECT_EQ(view_.warnings,
              (std::vector<std::string>{
                  "C:\\App\\Photos\r\nThe specified folder does not contain any supported image file."}));
    EXPECT_TRUE(driver_.ImageFiles().empty());
    EXPECT_EQ(driver_.ImageFolder(), u"");
    EXPECT_TRUE(view_.status.empty());
    EXPECT_FALSE(view_.timerOn);

    driver_.ShowNextSlide();  // a stray tick starts nothing
    EXPECT_EQ(view_.events, (std::vector<std::string>{"enable"}));
}

TEST_F(SlideshowDriverTest, SameFolderIsNotListedAgainUnlessForced) {
    pictures_.AddFolder(u"D:\\Pics", {u"a.jpg"});
    driver_.SetUp(u"D:\\Pics");
    pictures_.AddFolder(u"D:\\Pics", {u"new.jpg"});
    const int listings = pictures_.listings;

    driver_.LoadImageFolder(u"D:\\Pics");
    EXPECT_EQ(pictures_.listings, listings);
    EXPECT_EQ(driver_.ImageFiles().size(), 1u);

    // Another spelling is another folder text, so it is listed.
    driver_.LoadImageFolder(u"D:\\Pics\\");
    EXPECT_EQ(pictures_.listings, listings + 1);

    driver_.LoadImageFolder(u"D:\\Pics", SlideshowDriver::Listing::Always);
    EXPECT_EQ(driver_.ImageFiles(), (std::vector<std::u16string>{u"a.jpg", u"new.jpg"}));
}

TEST_F(SlideshowDriverTest, TrailingBackslashIsDroppedFromImageFolderOnly) {
    pictures_.AddFolder(u"E:\\", {u"root.jpg"});
    driver_.SetUp(u"E:\\");
    EXPECT_EQ(driver_.ImageFolder(), u"E:");
    EXPECT_EQ(view_.status[kStatusFolder], "Folder: E:\\");
    EXPECT_EQ(pictures_.requests, std::vector<std::string>{"E:\\root.jpg"});
}

TEST_F(SlideshowDriverTest, AnEmptyFolderKeepsTheRunningShow) {
    pictures_.AddFolder(u"C:\\A", {u"a.jpg", u"b.jpg"});
    pictures_.AddFolder(u"C:\\Empty", {u"x.txt"});
    driver_.SetUp(u"C:\\A");
    const auto status = view_.status;

    driver_.LoadImageFolder(u"C:\\Empty");
    EXPECT_EQ(view_.warnings.size(), 1u);
    EXPECT_EQ(driver_.ImageFiles().size(), 2u);
    EXPECT_EQ(driver_.ImageFolder(), u"C:\\A");
    EXPECT_EQ(driver_.NextImage(), u"a.jpg");
    EXPECT_EQ(view_.status, status);
    EXPECT_TRUE(view_.timerOn);

    // The same folder listed again without pictures: the show goes on with the pictures of the folder first listed.
    pictures_.folders[u"C:\\A"] = {};
    driver_.LoadImageFolder(u"C:\\A", SlideshowDriver::Listing::Always);
    EXPECT_EQ(view_.warnings.size(), 2u);
    driver_.DecodeNextAgain();
    EXPECT_EQ(pictures_.requestListings, (std::vector<int>{1, 1}));
}

TEST_F(SlideshowDriverTest, EachPictureIsAskedForFromTheListingItCameFrom) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg"});
    pictures_.AddFolder(u"Q", {u"q.jpg"});
    SetUpAndDecode(u"P");
    driver_.LoadImageFolder(u"Q");
    pictures_.DeliverAll();
    driver_.LoadImageFolder(u"P");
    // The first picture of P, Q's picture, then P's from its second listing.
    EXPECT_EQ(pictures_.requestListings, (std::vector<int>{1, 2, 3}));
}

TEST_F(SlideshowDriverTest, ACycleStartsTheTransitionAndPreparesTheNextPicture) {
    for (bool threaded : {true, false}) {
        SCOPED_TRACE(threaded ? "threaded" : "unthreaded");
        FakeView view;
        FakePictures pictures;
        CyclingRandom random({8, 1, 0});
        SlideshowDriver driver(view, pictures, random);
        view.driver = &driver;
        view.picture = &pictures.picture;
        pictures.driver = &driver;
        view.threaded = threaded;
        pictures.AddFolder(u"P", {u"a.jpg", u"b.jpg", u"c.jpg"});

        driver.SetUp(u"P");  // draw 8 % 3 -> c.jpg
        pictures.DeliverAll();
        ASSERT_EQ(driver.NextImage(), u"c.jpg");
        view.events.clear();
        pictures.requests.clear();

        driver.ShowNextSlide();  // style draw 1 -> style 2; then 0 -> a.jpg
        EXPECT_EQ(view.styles, std::vector<int>{2});
        EXPECT_EQ(driver.CurrentImage(), u"c.jpg");
        EXPECT_EQ(view.status[kStatusShowing], "Showing: c.jpg");
        EXPECT_EQ(view.shown, "P\\c.jpg");
        EXPECT_EQ(driver.NextImage(), u"a.jpg");
        EXPECT_EQ(view.status[kStatusNext], "Next: a.jpg");
        // Its picture is decoded in the background, not before the transition runs.
        EXPECT_EQ(pictures.requests, std::vector<std::string>{"P\\a.jpg"});
        EXPECT_EQ(pictures.picture, "P\\c.jpg");
        pictures.DeliverAll();
        EXPECT_EQ(pictures.picture, "P\\a.jpg");
        if (threaded) {
            EXPECT_EQ(view.events, (std::vector<std::string>{"timer off", "start P\\c.jpg"}));
            view.FinishTransition();
        }
        EXPECT_EQ(view.events, (std::vector<std::string>{"timer off", "start P\\c.jpg", "timer on"}));
    }
}

TEST_F(SlideshowDriverTest, WithoutStylesTheSlideStartsWithoutAStyleDraw) {
    view_.styleCount = 0;
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg", u"c.jpg"});
    SetUpAndDecode(u"P");  // draw 0 -> a.jpg
    driver_.ShowNextSlide();
    EXPECT_TRUE(view_.styles.empty());
    EXPECT_EQ(view_.shown, "P\\a.jpg");
    // The next draw (1) goes to the picture, not to a style.
    EXPECT_EQ(driver_.NextImage(), u"b.jpg");
}

TEST_F(SlideshowDriverTest, NeverShowsTheSamePictureTwiceInARowWithTwoOrMore) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg"});
    view_.threaded = false;
    SetUpAndDecode(u"P");
    std::vector<std::u16string> shown;
    for (int i = 0; i < 12; ++i) {
        driver_.ShowNextSlide();
        pictures_.DeliverAll();
        shown.push_back(driver_.CurrentImage());
    }
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_NE(shown[i], shown[i - 1]) << i;  // two pictures alternate strictly
    }

    FakePictures single;
    single.AddFolder(u"S", {u"one.jpg"});
    FakeView view;
    SlideshowDriver driver(view, single, random_);
    view.driver = &driver;
    view.picture = &single.picture;
    single.driver = &driver;
    view.threaded = false;
    driver.SetUp(u"S");
    single.DeliverAll();
    for (int i = 0; i < 3; ++i) {
        driver.ShowNextSlide();
        single.DeliverAll();
        EXPECT_EQ(driver.CurrentImage(), u"one.jpg");
        EXPECT_EQ(driver.NextImage(), u"one.jpg");
    }
    EXPECT_TRUE(view.timerOn);
}

TEST_F(SlideshowDriverTest, ATickDuringATransitionStopsItFirst) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg"});
    SetUpAndDecode(u"P");
    view_.running = true;  // for instance a manual transition left running
    view_.events.clear();
    driver_.ShowNextSlide();
    ASSERT_GE(view_.events.size(), 3u);
    EXPECT_EQ(view_.events[0], "timer off");
    EXPECT_EQ(view_.events[1], "stop");
    EXPECT_TRUE(view_.running);  // the new transition runs
}

TEST_F(SlideshowDriverTest, ManualProgressKeepsTheTimerOff) {
    pictures_.AddFolder(u"P", {u"a.jpg"});
    view_.automatic = false;
    driver_.SetUp(u"P");
    EXPECT_FALSE(view_.timerOn);
    view_.automatic = true;
    driver_.UpdateSlideTimer();
    EXPECT_TRUE(view_.timerOn);
    view_.events.clear();
    driver_.UpdateSlideTimer();  // already on: the running wait is kept
    EXPECT_TRUE(view_.events.empty());
}

TEST_F(SlideshowDriverTest, UnreadablePicturesAreDroppedAndTheShowGoesOn) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"bad.jpg", u"c.jpg"});
    pictures_.unreadable = {u"P\\a.jpg"};
    SetUpAndDecode(u"P");  // draw 0 -> a.jpg fails; draw 1 -> c.jpg
    EXPECT_EQ(driver_.ImageFiles(), (std::vector<std::u16string>{u"bad.jpg", u"c.jpg"}));
    EXPECT_EQ(driver_.NextImage(), u"c.jpg");
    EXPECT_EQ(view_.status[kStatusNext], "Next: c.jpg");
    EXPECT_EQ(view_.status[kStatusCount], "2 Image(s)");
    EXPECT_TRUE(view_.warnings.empty());
    EXPECT_TRUE(view_.timerOn);

    // A file that turns bad later is dropped when it is drawn.
    pictures_.unreadable.insert(u"P\\bad.jpg");
    view_.threaded = false;
    driver_.ShowNextSlide();
    pictures_.DeliverAll();
    EXPECT_EQ(driver_.CurrentImage(), u"c.jpg");
    EXPECT_EQ(driver_.ImageFiles(), std::vector<std::u16string>{u"c.jpg"});
    EXPECT_EQ(driver_.NextImage(), u"c.jpg");
    EXPECT_TRUE(view_.timerOn);
}

TEST_F(SlideshowDriverTest, PicturesFoundUnreadableInTheBackgroundLeaveTheShow) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg", u"c.jpg"});
    SetUpAndDecode(u"P");  // a.jpg
    pictures_.unreadable = {u"P\\b.jpg", u"P\\c.jpg"};
    driver_.ShowNextSlide();  // shows a.jpg; draws c.jpg
    ASSERT_EQ(pictures_.requests, std::vector<std::string>{"P\\c.jpg"});

    ASSERT_TRUE(pictures_.DeliverOne());  // c.jpg dropped, b.jpg asked for
    EXPECT_EQ(view_.status[kStatusCount], "2 Image(s)");
    EXPECT_EQ(pictures_.requests, (std::vector<std::string>{"P\\c.jpg", "P\\b.jpg"}));
    ASSERT_TRUE(pictures_.DeliverOne());  // b.jpg dropped, a.jpg (the one shown) asked for again
    EXPECT_EQ(driver_.ImageFiles(), std::vector<std::u16string>{u"a.jpg"});
    pictures_.unreadable.insert(u"P\\a.jpg");
    pictures_.DeliverAll();
    EXPECT_TRUE(driver_.ImageFiles().empty());
    EXPECT_EQ(driver_.NextImage(), u"");
    EXPECT_EQ(view_.status[kStatusNext], "Next: ");
    EXPECT_EQ(view_.status[kStatusCount], "0 Image(s)");
    EXPECT_FALSE(driver_.Decoding());
    view_.FinishTransition();
    EXPECT_FALSE(view_.timerOn);
    EXPECT_TRUE(view_.warnings.empty());
}

TEST_F(SlideshowDriverTest, ATickDuringADecodeBringsThePictureInWhenItHasCome) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg", u"c.jpg"});
    SetUpAndDecode(u"P");
    driver_.ShowNextSlide();  // shows a.jpg; draws c.jpg
    view_.FinishTransition();
    ASSERT_TRUE(view_.timerOn);
    ASSERT_TRUE(driver_.Decoding());
    view_.events.clear();

    driver_.ShowNextSlide();  // the decode of c.jpg is slow: no transition yet, and no wait
    EXPECT_EQ(view_.events, std::vector<std::string>{"timer off"});
    EXPECT_EQ(driver_.CurrentImage(), u"a.jpg");
    EXPECT_EQ(view_.status[kStatusShowing], "Showing: a.jpg");

    pictures_.DeliverOne();
    EXPECT_EQ(driver_.CurrentImage(), u"c.jpg");
    EXPECT_EQ(view_.status[kStatusShowing], "Showing: c.jpg");
    EXPECT_EQ(view_.shown, "P\\c.jpg");
    EXPECT_EQ(view_.events, (std::vector<std::string>{"timer off", "start P\\c.jpg"}));
    EXPECT_TRUE(driver_.Decoding());  // the one after it

    // Manual progress chosen while a due slide waited: the picture comes, the slide does not.
    view_.FinishTransition();
    driver_.ShowNextSlide();
    view_.automatic = false;
    view_.events.clear();
    pictures_.DeliverOne();
    EXPECT_TRUE(view_.events.empty());
    EXPECT_EQ(driver_.CurrentImage(), u"c.jpg");
    EXPECT_FALSE(driver_.NextImage().empty());
}

TEST_F(SlideshowDriverTest, ANewFolderOrAReloadDropsTheDecodeInFlight) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg"});
    pictures_.AddFolder(u"Q", {u"q.jpg"});
    pictures_.AddFolder(u"Images", {u"i.jpg"});
    SetUpAndDecode(u"P");
    driver_.ShowNextSlide();
    const std::u16string late = *pictures_.pending;  // the old folder's picture, still being decoded
    driver_.ShowNextSlide();                         // and a slide waiting for it

    driver_.LoadImageFolder(u"Q");
    EXPECT_EQ(pictures_.requests, (std::vector<std::string>{Narrow(late), "cancel", "Q\\q.jpg"}));
    driver_.PictureDecoded(late, true);  // what the worker finished too late is not taken
    EXPECT_EQ(driver_.NextImage(), u"q.jpg");
    EXPECT_TRUE(driver_.Decoding());
    pictures_.DeliverAll();
    EXPECT_EQ(driver_.NextImage(), u"q.jpg");
    EXPECT_EQ(view_.status[kStatusShowing], "Showing: a.jpg");  // the due slide went with the old folder

    view_.FinishTransition();
    driver_.ShowNextSlide();
    pictures_.requests.clear();
    driver_.ReloadAfterRestore(u"Images");
    EXPECT_EQ(pictures_.requests, (std::vector<std::string>{"cancel", "Images\\i.jpg"}));
    pictures_.DeliverAll();
    EXPECT_EQ(driver_.NextImage(), u"i.jpg");
    driver_.ReloadAfterRestore(u"Missing");  // nothing in flight: nothing to cancel
    EXPECT_EQ(pictures_.requests, (std::vector<std::string>{"cancel", "Images\\i.jpg"}));
}

TEST_F(SlideshowDriverTest, ANewSizeDecodesTheNextPictureAgain) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg"});
    driver_.DecodeNextAgain();  // nothing prepared yet
    EXPECT_TRUE(pictures_.requests.empty());
    SetUpAndDecode(u"P");

    driver_.DecodeNextAgain();
    EXPECT_EQ(pictures_.requests, std::vector<std::string>{"P\\a.jpg"});
    EXPECT_EQ(driver_.NextImage(), u"a.jpg");  // the same picture, decoded anew
    driver_.DecodeNextAgain();                 // changed again while decoding: asked again
    EXPECT_EQ(pictures_.requests, (std::vector<std::string>{"P\\a.jpg", "P\\a.jpg"}));
    pictures_.DeliverAll();
    EXPECT_EQ(driver_.NextImage(), u"a.jpg");
    EXPECT_EQ(driver_.ImageFiles().size(), 2u);

    // Unreadable now: dropped like any other.
    pictures_.unreadable = {u"P\\a.jpg"};
    driver_.DecodeNextAgain();
    pictures_.DeliverAll();
    EXPECT_EQ(driver_.ImageFiles(), std::vector<std::u16string>{u"b.jpg"});
    EXPECT_EQ(driver_.NextImage(), u"b.jpg");
}

TEST_F(SlideshowDriverTest, WhenNoPictureCanBeReadTheShowStops) {
    pictures_.AddFolder(u"P", {u"a.jpg", u"b.jpg"});
    pictures_.unreadable = {u"P\\a.jpg", u"P\\b.jpg"};
    SetUpAndDecode(u"P");
    EXPECT_TRUE(driver_.ImageFiles().empty());
    EXPECT_EQ(driver_.NextImage(), u"");
    EXPECT_EQ(view_.status[kStatusNext], "Next: ");
    EXPECT_EQ(view_.status[kStatusCount], "0 Image(s)");
    EXPECT_TRUE(view_.warnings.empty());
    EXPECT_FALSE(view_.timerOn);
    EXPECT_EQ(pictures_.picture, "");
}

TEST_F(SlideshowDriverTest, ReloadAfterRestoreListsImagesEvenWhenItIsTheCurrentFolder) {
    pictures_.AddFolder(u"App\\Photos", {u"a.jpg", u"b.jpg"});
    pictures_.AddFolder(u"App\\Images", {u"x.jpg", u"y.jpg", u"z.jpg"});
    driver_.SetUp(u"App\\Photos");
    view_.events.clear();

    driver_.ReloadAfterRestore(u"App\\Images");
    EXPECT_EQ(driver_.ImageFiles().size(), 3u);
    EXPECT_EQ(driver_.ImageFolder(), u"App\\Images");
    EXPECT_EQ(view_.status[kStatusCount], "3 Image(s)");
    EXPECT_EQ(view_.events, (std::vector<std::string>{"timer off", "disable", "enable", "timer on"}));

    // A second restore lists "Images" again.
    pictures_.AddFolder(u"App\\Images", {u"w.jpg"});
    driver_.ReloadAfterRestore(u"App\\Images");
    EXPECT_EQ(driver_.ImageFiles().size(), 4u);
    EXPECT_TRUE(view_.timerOn);
}

TEST_F(SlideshowDriverTest, ReloadWithoutUsableImagesStopsTheShow) {
    pictures_.AddFolder(u"Photos", {u"a.jpg"});
    driver_.SetUp(u"Photos");

    driver_.ReloadAfterRestore(u"Images");  // missing: nothing listed, no warning
    EXPECT_TRUE(driver_.ImageFiles().empty());
    EXPECT_TRUE(view_.warnings.empty());
    EXPECT_FALSE(view_.timerOn);

    pictures_.AddFolder(u"Images", {});
    driver_.ReloadAfterRestore(u"Images");  // empty: the warning, and the show stays stopped
    EXPECT_EQ(view_.warnings.size(), 1u);
    EXPECT_TRUE(driver_.ImageFiles().empty());
    EXPECT_FALSE(view_.timerOn);
    driver_.ShowNextSlide();
    EXPECT_FALSE(view_.running);
}

TEST_F(SlideshowDriverTest, ReloadBeforeSetUpDoesNothing) {
    pictures_.AddFolder(u"Images", {u"a.jpg"});
    driver_.ReloadAfterRestore(u"Images");
    EXPECT_TRUE(view_.events.empty());
    EXPECT_EQ(pictures_.listings, 0);
}

}  // namespace
}  // namespace lumaret

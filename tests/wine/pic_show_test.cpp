/*
 * Runs the TPicShow transition component in a real window and checks the events it raises, the
 * progress values it reports and the frame it ends on. The fixture records events, progress and
 * thread ids through the component's callbacks, and the tests compare those lists and the current
 * frame with exact expectations. A test sets the mode and a picture, then starts the transition.
 * An unthreaded transition finishes inside that call, a manual one moves only when its progress is
 * set, and a threaded one needs the test to pump messages on the window's thread.
 */
#include "slideshow/pic_show_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/pic_show_test_api.h"

namespace lumaret {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

// The default size is the component's own, so a finished transition can be compared with the whole
// picture. The over-draw test passes half the size to get a picture that doesn't match.
win::PictureRef Solid(Argb colour, int width = kWidth, int height = kHeight) {
    return std::make_shared<const Pixels>(width, height, colour);
}

// A component on a hidden parent, at the size of its pictures, drawing no
// background and no frame: each idle screen is exactly one picture.
class PicShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent_ =
            CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
        show_ = std::make_unique<win::TPicShow>();
        ASSERT_TRUE(show_->Create(parent_, 102, 0, 0, kWidth, kHeight));
        show_->SetBgMode(BgMode::None);
        show_->SetFrameWidth(0);
        // The over-draw test counts on this black: it expects 0x000000 where a transition starts
        // from the background.
        show_->SetColor(RGB(0, 0, 0));
        show_->SetStyle(1);
        show_->SetDelay(1);
        // With exact timing off no step is skipped, which lets tests compare progress_ with the
        // full list from Expected.
        show_->SetExactTiming(false);
        show_->OnStart = [this] { events_.push_back("start"); };
        show_->OnStop = [this] { events_.push_back("stop"); };
        show_->OnProgress = [this] {
            progress_.push_back(show_->TransitionProgress());
            threads_.push_back(GetCurrentThreadId());
        };
    }
    void TearDown() override {
        // The component goes before its parent, because DestroyWindow on the parent also destroys
        // the child windows. The callbacks use the fixture's vectors, which outlive it.
        show_.reset();
        DestroyWindow(parent_);
    }

    // Pumps messages until the transition has ended (or a generous bound).
    void PumpUntilStopped() {
        // 2000 waits of at most 5 ms bound the waiting to about 10 seconds. At the bound the loop
        // simply returns, so callers check TransitionRunning themselves.
        for (int i = 0; i < 2000 && show_->TransitionRunning(); ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // Waits on no handles, only for new messages; the 5 ms timeout lets the loop look at
            // the transition again when none arrive.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }

    // The frame the component shows.
    const Pixels& Screen() { return PicShowTestApi(*show_).Screen(); }

    // The progress values a full run reports: `from` is left out and `to` always comes last, even
    // when the step doesn't divide the distance. Expected(0, 100, 10) gives 10 to 90 from the
    // loop, whose strict comparison keeps 100 from appearing twice. The step must be positive, or
    // the loop never reaches its end.
    static std::vector<int> Expected(int from, int to, int step) {
        std::vector<int> values;
        for (int p = from + (to > from ? step : -step); to > from ? p < to : p > to; p += to > from ? step : -step)
            values.push_back(p);
        values.push_back(to);
        return values;
    }

    HWND parent_ = nullptr;
    std::unique_ptr<win::TPicShow> show_;
    std::vector<std::string> events_;
    std::vector<int> progress_;
    std::vector<DWORD> threads_;
};

TEST_F(PicShowTest, StylesAreNamedAndZeroIsCustom) {
    std::vector<std::u16string> names;
    win::TPicShow::ListStyleNames(names);
    ASSERT_EQ(names.size(), 255u);
    show_->SetStyle(0);
    EXPECT_EQ(show_->StyleName(), u"Custom");
    show_->SetStyle(255);
    // Style numbers count from 1 and the list from 0, so style n is names[n - 1]; 0 has no entry
    // in the list.
    EXPECT_EQ(show_->StyleName(), names[254]);
    show_->SetStyle(7);
    EXPECT_EQ(show_->StyleName(), names[6]);
}

TEST_F(PicShowTest, WithoutAPictureNothingStarts) {
    EXPECT_TRUE(show_->PictureEmpty());
    show_->StartTransition();
    EXPECT_FALSE(show_->TransitionRunning());
    EXPECT_TRUE(events_.empty());
    // A picture object without pixels counts as no picture, just like none set.
    show_->SetPicture(std::make_shared<const Pixels>());
    EXPECT_TRUE(show_->PictureEmpty());
    show_->StartTransition();
    EXPECT_TRUE(events_.empty());
}

TEST_F(PicShowTest, UnthreadedTransitionRunsToTheEndInsideTheCall) {
    show_->SetThreaded(false);
    show_->SetStep(6);
    show_->SetPicture(Solid(0xFF0000));
    show_->StartTransition();
    EXPECT_FALSE(show_->TransitionRunning());
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(progress_, Expected(0, 100, 6));  // 6, 12, ... 96, 100
    EXPECT_EQ(show_->TransitionProgress(), 100);
    EXPECT_EQ(Screen(), *Solid(0xFF0000));
}

TEST_F(PicShowTest, ReverseSwitchedOnAtTheEndTurnsTheTransitionBack) {
    // What the splash does: at 100 it switches Reverse on from OnProgress.
    show_->SetThreaded(false);
    show_->SetStep(6);
    show_->SetPicture(Solid(0x00FF00));
    // A copy, so the end is compared with the frame from before the start.
    const Pixels before = Screen();
    show_->OnProgress = [this] {
        progress_.push_back(show_->TransitionProgress());
        // The Reverse check makes the switch happen once. The turning point 100 is reported once,
        // and the way back begins at 94.
        if (show_->TransitionProgress() == 100 && !show_->Reverse()) {
            show_->SetStyle(200);
            show_->SetReverse(true);
        }
    };
    show_->StartTransition();
    std::vector<int> expected = Expected(0, 100, 6);
    const std::vector<int> back = Expected(100, 0, 6);  // 94, 88, ... 4, 0
    expected.insert(expected.end(), back.begin(), back.end());
    EXPECT_EQ(progress_, expected);
    // Both directions belong to one transition, with a single start and a single stop.
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(Screen(), before);  // only the background again
}

TEST_F(PicShowTest, ThreadedTransitionDeliversEventsOnTheWindowThread) {
    show_->SetThreaded(true);
    show_->SetStep(10);
    show_->SetPicture(Solid(0x0000FF));
    show_->StartTransition();
    EXPECT_TRUE(show_->TransitionRunning());
    // OnStart has already run inside StartTransition, before any message is pumped.
    EXPECT_EQ(events_, std::vector<std::string>{"start"});
    PumpUntilStopped();
    EXPECT_FALSE(show_->TransitionRunning());
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(progress_, Expected(0, 100, 10));
    for (DWORD thread : threads_)
        EXPECT_EQ(thread, GetCurrentThreadId());
    EXPECT_EQ(Screen(), *Solid(0x0000FF));
}

TEST_F(PicShowTest, ExactTimingCatchesUpWithTheClock) {
    // A long delay per step, pumped late: the advance follows the time that
    // passed, so there are fewer events than 100 / Step.
    show_->SetThreaded(true);
    show_->SetExactTiming(true);
    show_->SetStep(1);
    show_->SetDelay(5);
    show_->SetPicture(Solid(0x123456));
    show_->StartTransition();
    // Nothing is pumped for 200 ms, in which about 40 steps of 5 ms fall due. Catching up on them
    // in larger advances keeps the count below 100.
    Sleep(200);
    PumpUntilStopped();
    EXPECT_FALSE(show_->TransitionRunning());
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.back(), 100);
    EXPECT_LT(progress_.size(), 100u);
}

TEST_F(PicShowTest, StopTransitionKeepsTheFrameReached) {
    show_->SetManual(true);
    show_->SetPicture(Solid(0xFFFFFF));
    show_->StartTransition();
    show_->SetTransitionProgress(50);
    // Copied before the stop, to show that stopping neither completes the picture nor takes it
    // back.
    const Pixels halfway = Screen();
    show_->StopTransition();
    EXPECT_FALSE(show_->TransitionRunning());
    EXPECT_EQ(Screen(), halfway);
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "stop"}));
    show_->StopTransition();  // nothing runs: no second OnStop
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(PicShowTest, ManualTransitionsFollowTheProgressSetting) {
    show_->SetManual(true);
    show_->SetPicture(Solid(0xABCDEF));
    show_->SetTransitionProgress(30);  // no transition: no effect
    EXPECT_TRUE(progress_.empty());
    show_->StartTransition();
    EXPECT_TRUE(show_->TransitionRunning());
    EXPECT_EQ(show_->TransitionProgress(), 0);
    show_->SetTransitionProgress(40);
    show_->SetTransitionProgress(40);   // unchanged: no event
    show_->SetTransitionProgress(250);  // counts as 100
    EXPECT_EQ(progress_, (std::vector<int>{40, 100}));
    EXPECT_EQ(Screen(), *Solid(0xABCDEF));
    EXPECT_TRUE(show_->TransitionRunning());  // manual: only a stop ends it

    // Progress may also be set backwards, from 100 to 20, and that raises an event. The automatic
    // advance then continues from 20 in steps of 20, giving 40, 60, 80 and 100.
    show_->SetTransitionProgress(20);
    show_->SetThreaded(true);
    show_->SetStep(20);
    show_->SetManual(false);  // advances by itself from here
    PumpUntilStopped();
    EXPECT_FALSE(show_->TransitionRunning());
    EXPECT_EQ(progress_, (std::vector<int>{40, 100, 20, 40, 60, 80, 100}));
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(PicShowTest, SwitchingManualOnHaltsARunningTransition) {
    show_->SetThreaded(true);
    show_->SetStep(1);
    show_->SetDelay(1);
    show_->SetPicture(Solid(0x777777));
    show_->OnProgress = [this] {
        progress_.push_back(show_->TransitionProgress());
        if (show_->TransitionProgress() == 5)
            show_->SetManual(true);
    };
    show_->StartTransition();
    // PumpUntilStopped would run to its bound here, since the halted transition stays running.
    // These 100 rounds of 2 ms leave time for many more 1 ms steps, so a transition that hadn't
    // halted would be past 5.
    for (int i = 0; i < 100; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(2);
    }
    EXPECT_TRUE(show_->TransitionRunning());
    EXPECT_EQ(show_->TransitionProgress(), 5);
}

TEST_F(PicShowTest, OverDrawStartsFromThePictureShownWhenSizesMatch) {
    show_->SetManual(true);
    show_->SetStyle(0);  // the custom style shows the old screen until 100
    show_->SetPicture(Solid(0xFF0000));
    show_->StartTransition();
    show_->SetTransitionProgress(100);
    show_->StopTransition();
    ASSERT_EQ(Screen(), *Solid(0xFF0000));

    const struct {
        bool overDraw;
        win::PictureRef next;
        Argb startsFrom;
    } cases[] = {
        {true, Solid(0x00FF00), 0xFF0000},                           // same size: from the picture shown
        {false, Solid(0x00FF00), 0x000000},                          // off: from the background
        {true, Solid(0x00FF00, kWidth / 2, kHeight / 2), 0x000000},  // other size: from the background
    };
    for (const auto& c : cases) {
        show_->SetOverDraw(c.overDraw);
        show_->SetPicture(c.next);
        show_->StartTransition();
        // At progress 0 the custom style still shows the old screen, so one pixel tells what the
        // transition started from.
        EXPECT_EQ(Screen().At(0, 0), c.startsFrom) << c.overDraw;
        show_->StopTransition();
        // Back to the red picture for the next case.
        show_->SetPicture(Solid(0xFF0000));
        // Run to 100, so that red fills the screen whatever the case left there; otherwise the
        // next case would start from this one's result.
        show_->StartTransition();
        show_->SetTransitionProgress(100);
        show_->StopTransition();
    }
}

TEST_F(PicShowTest, DestroyingDuringAThreadedTransitionIsSafe) {
    show_->SetThreaded(true);
    show_->SetPicture(Solid(0x101010));
    show_->StartTransition();
    ASSERT_TRUE(show_->TransitionRunning());
    show_.reset();
    // Gives a step still under way time to post, and the loop below dispatches what is left in the
    // queue. The single "start" shows that destruction raises no OnStop.
    Sleep(50);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(events_, std::vector<std::string>{"start"});
}

TEST_F(PicShowTest, DoubleClickFiresOnDblClick) {
    int clicks = 0;
    show_->OnDblClick = [&clicks] { ++clicks; };
    // SendMessageW returns only after the window has handled the message, so the count can be
    // checked without pumping.
    SendMessageW(show_->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace lumaret

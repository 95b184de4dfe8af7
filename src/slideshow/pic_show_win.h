// TPicShow: the slideshow component of the banner and the splash. A child
// window that shows a picture over a background and plays animated
// transitions from what it shows to its next Picture, in 255 styles. Frames
// are composed by the portable compositor into one DIB section per window
// size and blitted on WM_PAINT, so nothing flickers.
//
// Automatic transitions advance by Step every Delay milliseconds. Unthreaded,
// StartTransition runs the whole transition, processing window messages
// between steps. Threaded, a timing thread of the component's own posts a
// message to the window at each step, so the step, OnProgress and OnStop
// all run on the window's thread and the program needs no locks.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/picture_layout.h"
#include "picture/pixels.h"
#include "transitions/transition_styles.h"
#include "win/unique_handle.h"
#include "win/window.h"

namespace lumaret {
class PicShowTestApi;
}

namespace lumaret::win {

using PictureRef = std::shared_ptr<const Pixels>;

class TPicShow : public Window {
public:
    using Event = std::function<void()>;

    TPicShow();
    ~TPicShow() override;

    // Creates the child window (class "TPicShow") with control id `id`.
    bool Create(HWND parent, int id, int x, int y, int width, int height);

    // Style 0 is the custom style "Custom"; 1 to 255 the transition effects.
    int Style() const { return style_; }
    void SetStyle(int style);
    std::u16string StyleName() const;
    static void ListStyleNames(std::vector<std::u16string>& list);

    // Does nothing when Picture is empty or a transition runs; otherwise
    // starts one, fires OnStart, and (not Manual) advances it. Unthreaded, it
    // returns when the transition has ended or has been halted.
    void StartTransition();
    // Ends a running transition at once on the frame it had reached; fires OnStop.
    void StopTransition();
    bool TransitionRunning() const { return running_; }
    int TransitionProgress() const { return progress_; }
    // While a transition runs and the value differs: draws that frame at
    // once and fires OnProgress. Above 100 counts as 100, below 0 as 0.
    void SetTransitionProgress(int progress);

    bool PictureEmpty() const { return !picture_ || picture_->Empty(); }
    const PictureRef& Picture() const { return picture_; }
    // The picture of the next transition; what is shown does not change.
    void SetPicture(PictureRef picture);
    const PictureRef& BgPicture() const { return bgPicture_; }
    void SetBgPicture(PictureRef picture);

    bool Manual() const { return manual_; }
    void SetManual(bool manual);
    int Step() const { return step_; }
    void SetStep(int step);
    int Delay() const { return delay_; }
    void SetDelay(int delayMs);
    bool ExactTiming() const { return exactTiming_; }
    void SetExactTiming(bool exact) { exactTiming_ = exact; }
    // Read when a transition starts to advance.
    bool Threaded() const { return threaded_; }
    void SetThreaded(bool threaded) { threaded_ = threaded; }
    bool OverDraw() const { return overDraw_; }
    void SetOverDraw(bool overDraw) { overDraw_ = overDraw; }
    // Progress moves down by Step and the transition ends at 0. Switched on
    // during a transition it takes effect at the next step.
    bool Reverse() const { return reverse_; }
    void SetReverse(bool reverse) { reverse_ = reverse; }

    // Where and how the picture is placed, with the window's client size.
    const SceneSettings& Scene() const { return scene_; }
    int Width() const { return dibWidth_; }
    int Height() const { return dibHeight_; }

    bool Center() const { return scene_.center; }
    void SetCenter(bool center);
    bool Stretch() const { return scene_.stretch; }
    void SetStretch(bool stretch);
    bool Proportional() const { return scene_.proportional; }
    void SetProportional(bool proportional);
    BgMode BackgroundMode() const { return scene_.bgMode; }
    void SetBgMode(BgMode mode);
    int FrameWidth() const { return scene_.frameWidth; }
    void SetFrameWidth(int width);
    COLORREF FrameColor() const;
    void SetFrameColor(COLORREF color);
    COLORREF Color() const;
    void SetColor(COLORREF color);

    Event OnStart;
    Event OnStop;
    Event OnProgress;
    Event OnDblClick;
    // The window's size changed.
    Event OnResize;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Reads the frame on screen.
    friend class lumaret::PicShowTestApi;

    void Resize(int width, int height);
    void RenderIdle();
    void RenderStaleIdle();
    bool CopyToDib();
    void RenderTarget();
    void ComposeFrame();
    void Present();
    void Paint();
    void SettingsChanged();

    // One step of an automatic transition; returns false when it has ended.
    bool Advance();
    void BeginAdvancing();
    void RunUnthreaded();
    void StartTimingThread();
    void StopTimingThread();
    struct TimingContext {
        HWND window;
        HANDLE stop;
        WPARAM generation;
        std::atomic<bool>* pending;
        std::atomic<int>* delay;
    };
    static DWORD WINAPI TimingThread(void* context);
    void FinishTransition();

    int style_ = 0;
    int step_ = 1;
    int delay_ = 25;
    bool exactTiming_ = false;
    bool threaded_ = false;
    bool overDraw_ = false;
    bool manual_ = false;
    bool reverse_ = false;
    SceneSettings scene_;

    PictureRef picture_;
    PictureRef bgPicture_;
    PictureRef shownPicture_;       // the picture the idle window shows
    PictureRef transitionPicture_;  // the copy of Picture a transition brings in
    PictureRef fromPicture_;        // the picture the transition starts from, if any

    bool running_ = false;
    bool idleStale_ = false;  // the idle frame awaits rendering (hidden window)
    int progress_ = 0;
    double exactProgress_ = 0;
    ULONGLONG lastStepTick_ = 0;
    unsigned generation_ = 0;      // counts transitions, so a nested loop knows its own
    unsigned loopGeneration_ = 0;  // the transition an unthreaded loop now advances, 0 for none

    Pixels from_;
    Pixels to_;
    Pixels screen_;
    TransitionCompositor compositor_;

    UniqueBitmap dib_;
    UniqueMemoryDc memoryDc_;
    UniqueSelection dibSelection_;
    void* dibBits_ = nullptr;
    int dibWidth_ = 0;
    int dibHeight_ = 0;

    UniqueKernelHandle timer_;
    UniqueKernelHandle timerStop_;
    std::atomic<bool> stepPending_{false};
    std::atomic<int> timerDelay_{25};

    // Outlives the object for a nested message loop that the object's
    // destruction interrupts.
    std::shared_ptr<bool> alive_;
};

}  // namespace lumaret::win

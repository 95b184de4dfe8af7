/*
 * Renders picture transitions into a 32-bit DIB and paints a child window from it. A transition
 * mixes from_ (its start scene) and to_ (its target scene) into screen_ by progress_, and Present
 * copies screen_ to the DIB and paints it at once. Automatic steps go through Advance, called
 * either by the nested message loop in RunUnthreaded or for the messages a timing thread posts.
 * Both paths compare generation_, so a step left over from an earlier transition does nothing.
 * Event handlers may destroy the object, so code that goes on after one tests a copy of alive_
 * first.
 */
#include "slideshow/pic_show_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/utf.h"
#include "win/window_messages.h"

namespace lumaret::win {

namespace {

constexpr wchar_t kClassName[] = L"TPicShow";

// COLORREF keeps red in its low byte and Argb in bits 16 to 23, so RGB(255, 128, 0), which is
// 0x000080FF, becomes 0x00FF8000. The top byte stays 0.
Argb ToArgb(COLORREF color) {
    return (static_cast<Argb>(GetRValue(color)) << 16) | (static_cast<Argb>(GetGValue(color)) << 8) | GetBValue(color);
}

COLORREF ToColorRef(Argb color) {
    return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

}  // namespace

TPicShow::TPicShow() : alive_(std::make_shared<bool>(true)) {
    scene_.center = true;
    scene_.stretch = false;
    scene_.proportional = true;
    scene_.bgMode = BgMode::None;
    scene_.frameWidth = 0;
    scene_.frameColor = 0x808080;
    scene_.color = 0x000000;
}

TPicShow::~TPicShow() {
    *alive_ = false;
    // Joins the thread while stepPending_ and timerDelay_, which it reaches through pointers,
    // still exist.
    StopTimingThread();
}

bool TPicShow::Create(HWND parent, int id, int x, int y, int width, int height) {
    WNDCLASSEXW windowClass{};
    // No CS_HREDRAW/CS_VREDRAW: a resize repaints what the new frame needs, not the whole window.
    windowClass.style = CS_DBLCLKS;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassOnce(windowClass);
    HWND window = CreateNative(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width, height, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    if (!window)
        return false;
    // Returns early if a WM_SIZE during creation has already built the DIB for this size.
    Resize(width, height);
    return true;
}

void TPicShow::SetStyle(int style) {
    style_ = std::clamp(style, 0, kTransitionStyleCount);
}

std::u16string TPicShow::StyleName() const {
    return FromUtf8(TransitionStyleName(style_));
}

void TPicShow::ListStyleNames(std::vector<std::u16string>& list) {
    std::vector<std::string> names;
    lumaret::ListStyleNames(names);
    for (const auto& name : names)
        list.push_back(FromUtf8(name));
}

void TPicShow::StartTransition() {
    if (PictureEmpty() || running_)
        return;
    // Must come first: screen_ may be out of date while the window is hidden, and both its pixels
    // and its size are used below.
    RenderStaleIdle();
    ++generation_;
    // A reference of its own, so that SetPicture during the transition only affects the next one.
    transitionPicture_ = picture_;
    // Between two pictures of one size the new one grows over the old;
    // otherwise the transition starts from the bare background.
    const bool overDrawn = overDraw_ && shownPicture_ && shownPicture_->width == picture_->width &&
                           shownPicture_->height == picture_->height;
    // Kept so that Resize and SettingsChanged can render the start scene again; null stands for
    // the bare background.
    fromPicture_ = overDrawn ? shownPicture_ : nullptr;
    if (overDrawn)
        from_ = screen_;
    else
        RenderScene(nullptr, bgPicture_.get(), scene_, screen_.width, screen_.height, from_);
    RenderTarget();
    running_ = true;
    // In reverse the frames run from the new picture back to the start scene.
    progress_ = reverse_ ? 100 : 0;
    exactProgress_ = progress_;
    ComposeFrame();
    Present();
    lastStepTick_ = GetTickCount64();

    const unsigned generation = generation_;
    const std::shared_ptr<bool> alive = alive_;
    if (OnStart)
        OnStart();
    // OnStart may have destroyed the object, stopped this transition, started another or switched
    // to manual.
    if (!*alive || !running_ || generation_ != generation || manual_)
        return;
    BeginAdvancing();
}

void TPicShow::StopTransition() {
    if (!running_)
        return;
    StopTimingThread();
    running_ = false;
    // The incoming picture counts as shown whatever the progress. The partly drawn frame stays on
    // screen until the next idle rendering.
    shownPicture_ = transitionPicture_;
    if (OnStop)
        OnStop();
}

void TPicShow::SetTransitionProgress(int progress) {
    progress = std::clamp(progress, 0, 100);
    // Tested after clamping, so 150 at progress 100 draws nothing and fires no event.
    if (!running_ || progress == progress_)
        return;
    progress_ = progress;
    // Automatic steps go on from the value set here. Reaching 100 does not end the transition by
    // itself; that takes StopTransition or the next Advance.
    exactProgress_ = progress;
    ComposeFrame();
    Present();
    if (OnProgress)
        OnProgress();
}

void TPicShow::SetPicture(PictureRef picture) {
    picture_ = std::move(picture);
}

void TPicShow::SetBgPicture(PictureRef picture) {
    bgPicture_ = std::move(picture);
    SettingsChanged();
}

void TPicShow::SetManual(bool manual) {
    if (manual == manual_)
        return;
    manual_ = manual;
    if (!running_)
        return;
    if (manual) {
        // Halts the advance; an unthreaded loop sees the flag and returns.
        StopTimingThread();
    } else {
        // Restarts the clock, so that exact timing does not count the time spent in manual mode as
        // one large step.
        lastStepTick_ = GetTickCount64();
        BeginAdvancing();
    }
}

void TPicShow::SetStep(int step) {
    step_ = std::clamp(step, 1, 100);
}

void TPicShow::SetDelay(int delayMs) {
    delay_ = std::max(delayMs, 1);
    // The atomic copy is what the timing thread reads before each wait; a wait already begun keeps
    // the old delay.
    timerDelay_ = delay_;
}

void TPicShow::SetCenter(bool center) {
    scene_.center = center;
    SettingsChanged();
}

void TPicShow::SetStretch(bool stretch) {
    scene_.stretch = stretch;
    SettingsChanged();
}

void TPicShow::SetProportional(bool proportional) {
    scene_.proportional = proportional;
    SettingsChanged();
}

void TPicShow::SetBgMode(BgMode mode) {
    scene_.bgMode = mode;
    SettingsChanged();
}

void TPicShow::SetFrameWidth(int width) {
    scene_.frameWidth = std::max(width, 0);
    SettingsChanged();
}

COLORREF TPicShow::FrameColor() const {
    return ToColorRef(scene_.frameColor);
}

void TPicShow::SetFrameColor(COLORREF color) {
    scene_.frameColor = ToArgb(color);
    SettingsChanged();
}

COLORREF TPicShow::Color() const {
    return ToColorRef(scene_.color);
}

void TPicShow::SetColor(COLORREF color) {
    scene_.color = ToArgb(color);
    SettingsChanged();
}

LRESULT TPicShow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Resize(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT:
            Paint();
            return 0;
        case WM_LBUTTONDBLCLK:
            if (OnDblClick)
                OnDblClick();
            return 0;
        case kMsgTransitionStep:
            // Cleared even when the step is ignored, since the thread posts no further message
            // while it is set. The tests below drop a message that was still queued when its
            // transition ended or its thread was stopped.
            stepPending_ = false;
            if (running_ && !manual_ && static_cast<unsigned>(wParam) == generation_ && timer_)
                Advance();
            return 0;
        case WM_DESTROY:
            // The thread must be gone before the window handle it posts to becomes invalid.
            StopTimingThread();
            break;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

void TPicShow::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A call with the same size still goes on when an earlier attempt left no DIB.
    if (width == dibWidth_ && height == dibHeight_ && (dib_ || width == 0 || height == 0))
        return;
    // The selection goes first, because GDI does not delete a bitmap that is still selected into a
    // DC.
    dibSelection_.Reset();
    memoryDc_.Reset();
    dib_.Reset();
    dibBits_ = nullptr;
    dibWidth_ = width;
    dibHeight_ = height;
    if (width > 0 && height > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down, as the compositor writes rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        UniqueWindowDc windowDc = GetWindowDc(Handle());
        dib_.Reset(CreateDIBSection(windowDc.Get(), &info, DIB_RGB_COLORS, &dibBits_, nullptr, 0));
        memoryDc_ = CreateMemoryDc(windowDc.Get());
        if (dib_ && memoryDc_ && dibBits_) {
            dibSelection_ = SelectInto(memoryDc_.Get(), dib_.Get());
        } else {
            // All or nothing: without bits CopyToDib refuses to copy, and without a memory DC
            // Paint fills with the plain color.
            dib_.Reset();
            memoryDc_.Reset();
            dibBits_ = nullptr;
        }
    }
    if (running_) {
        // Both ends are rendered from their pictures at the new size, and the transition goes on
        // at the same progress.
        RenderScene(fromPicture_.get(), bgPicture_.get(), scene_, width, height, from_);
        RenderTarget();
        ComposeFrame();
        Present();
    } else {
        RenderIdle();
    }
    if (OnResize)
        OnResize();
}

// A hidden window's idle frame waits until it is needed: its first paint or a
// transition that starts from it. Settings made before the window shows then
// cost one frame, not one each.
void TPicShow::RenderIdle() {
    if (Handle() && !IsWindowVisible(Handle())) {
        idleStale_ = true;
        return;
    }
    idleStale_ = false;
    RenderScene(shownPicture_.get(), bgPicture_.get(), scene_, dibWidth_, dibHeight_, screen_);
    Present();
}

void TPicShow::RenderStaleIdle() {
    if (!idleStale_ || running_)
        return;
    idleStale_ = false;
    RenderScene(shownPicture_.get(), bgPicture_.get(), scene_, dibWidth_, dibHeight_, screen_);
    // Copies without Present, since Paint calls this and Present would ask for another paint.
    CopyToDib();
}

void TPicShow::RenderTarget() {
    RenderScene(transitionPicture_.get(), bgPicture_.get(), scene_, dibWidth_, dibHeight_, to_);
}

void TPicShow::ComposeFrame() {
    compositor_.Compose(from_, to_, style_, progress_, screen_);
}

void TPicShow::SettingsChanged() {
    if (running_) {
        // The settings apply to both ends of the transition, so both are rendered again before the
        // current frame is composed.
        RenderScene(fromPicture_.get(), bgPicture_.get(), scene_, dibWidth_, dibHeight_, from_);
        RenderTarget();
        ComposeFrame();
        Present();
    } else {
        RenderIdle();
    }
}

bool TPicShow::CopyToDib() {
    // The sizes must agree because the copy below takes all of screen_ in one block. Rows of
    // 32-bit pixels need no padding: 5 by 3 pixels are 60 bytes on both sides.
    if (!dibBits_ || screen_.width != dibWidth_ || screen_.height != dibHeight_)
        return false;
    // GDI may batch its calls, so drawing that still uses the DIB has to finish before its bits
    // are written directly.
    GdiFlush();
    std::memcpy(dibBits_, screen_.data.data(), screen_.data.size() * sizeof(Argb));
    return true;
}

void TPicShow::Present() {
    if (!CopyToDib())
        return;
    // A hidden window is painted from the DIB when it shows.
    if (Handle() && IsWindowVisible(Handle())) {
        InvalidateRect(Handle(), nullptr, FALSE);
        // Sends WM_PAINT right away instead of leaving the frame until the message queue is idle.
        UpdateWindow(Handle());
        // A window system that composes windows off screen shows the frame
        // when the thread next looks at its queue; look now, since a caller
        // may block next (the splash holds its picture with Sleep).
        MSG pending;
        PeekMessageW(&pending, Handle(), 0, 0, PM_NOREMOVE | PM_NOYIELD);
    }
}

void TPicShow::Paint() {
    // Brings the DIB up to date before the blit, for a window that was hidden when its settings
    // changed.
    RenderStaleIdle();
    UniquePaintDc dc = BeginPaintDc(Handle());
    const RECT& area = dc.GetTraits().paint.rcPaint;
    if (memoryDc_) {
        BitBlt(dc.Get(), area.left, area.top, area.right - area.left, area.bottom - area.top, memoryDc_.Get(),
               area.left, area.top, SRCCOPY);
    } else {
        UniqueBrush brush(CreateSolidBrush(Color()));
        FillRect(dc.Get(), &area, brush.Get());
    }
}

void TPicShow::BeginAdvancing() {
    if (threaded_)
        StartTimingThread();
    else if (loopGeneration_ != generation_)
        RunUnthreaded();
}

bool TPicShow::Advance() {
    const ULONGLONG now = GetTickCount64();
    double delta = step_;
    if (exactTiming_) {
        // Late steps catch up: the advance follows the time that really passed.
        delta = step_ * static_cast<double>(now - lastStepTick_) / std::max(delay_, 1);
    }
    lastStepTick_ = now;
    exactProgress_ = std::clamp(reverse_ ? exactProgress_ - delta : exactProgress_ + delta, 0.0, 100.0);
    // Rounds towards the starting side, so an end value appears only once it is really reached:
    // 14.8 gives 14 going up, 85.2 gives 86 going down.
    const int progress = static_cast<int>(reverse_ ? std::ceil(exactProgress_) : std::floor(exactProgress_));

    const unsigned generation = generation_;
    const std::shared_ptr<bool> alive = alive_;
    // A step of less than one percent may leave the whole number unchanged; nothing is drawn then,
    // and the fraction adds up in exactProgress_.
    if (progress != progress_) {
        progress_ = progress;
        ComposeFrame();
        Present();
        if (OnProgress)
            OnProgress();
        if (!*alive || !running_ || generation_ != generation)
            return false;
    }
    // Read after OnProgress: a handler may turn the direction at the end.
    if ((!reverse_ && progress_ >= 100) || (reverse_ && progress_ <= 0)) {
        FinishTransition();
        return false;
    }
    return true;
}

void TPicShow::FinishTransition() {
    StopTimingThread();
    running_ = false;
    // A reverse run that ends at 0 is back at its start, so the shown picture is the old one, or
    // null for the bare background.
    shownPicture_ = progress_ >= 100 ? transitionPicture_ : fromPicture_;
    // Comes last, since the handler may start another transition or destroy the object.
    if (OnStop)
        OnStop();
}

void TPicShow::RunUnthreaded() {
    const unsigned generation = generation_;
    const std::shared_ptr<bool> alive = alive_;
    // A handler may stop this transition and start another, whose loop then runs nested in this
    // one. With transitions 4 and 5, loopGeneration_ goes 4, 5, back to 4, and then to 0 when the
    // outer loop sees that generation_ has moved on.
    const unsigned outerLoop = loopGeneration_;
    loopGeneration_ = generation;
    // *alive is tested first, because the other operands are members of an object that may be
    // gone.
    auto stillOurs = [&] { return *alive && running_ && generation_ == generation && !manual_; };
    for (;;) {
        // Worked out anew for each step, so a changed delay counts from the next step on.
        const ULONGLONG due = lastStepTick_ + static_cast<ULONGLONG>(delay_);
        bool quit = false;
        int quitCode = 0;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quit = true;
                    quitCode = static_cast<int>(msg.wParam);
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                // The message just dispatched may have destroyed the object; not even
                // loopGeneration_ may be touched then.
                if (!*alive)
                    return;
            }
            if (quit || !stillOurs())
                break;
            const ULONGLONG now = GetTickCount64();
            if (now >= due)
                break;
            // Sleeps until the step is due or a message arrives. The difference is positive, since
            // now >= due has just been ruled out.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(due - now), QS_ALLINPUT);
        }
        if (quit) {
            // The program is ending: the loop that owns the quit gets it back.
            PostQuitMessage(quitCode);
            // Restored before StopTransition, whose OnStop handler may destroy the object.
            loopGeneration_ = outerLoop;
            StopTransition();
            return;
        }
        if (!stillOurs() || !Advance()) {
            // Advance may have fired OnProgress or OnStop, and either handler may have destroyed
            // the object.
            if (*alive)
                loopGeneration_ = outerLoop;
            return;
        }
    }
}

void TPicShow::StartTimingThread() {
    StopTimingThread();
    timerStop_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!timerStop_)
        return;
    stepPending_ = false;
    timerDelay_ = delay_;
    // The thread touches nothing but its own copy of this record, the stop
    // event and two atomics, all of which live until it has been joined.
    auto* context = new TimingContext{Handle(), timerStop_.Get(), generation_, &stepPending_, &timerDelay_};
    timer_.Reset(CreateThread(nullptr, 0, &TPicShow::TimingThread, context, 0, nullptr));
    if (!timer_) {
        // The thread frees the record when it runs; if it was never created, the record is still
        // owned here.
        delete context;
        timerStop_.Reset();
    }
}

DWORD WINAPI TPicShow::TimingThread(void* parameter) {
    std::unique_ptr<TimingContext> context(static_cast<TimingContext*>(parameter));
    // One wait serves as both the delay and the stop signal: a timeout means a step is due, and
    // the set event ends the loop.
    while (WaitForSingleObject(context->stop, static_cast<DWORD>(context->delay->load())) == WAIT_TIMEOUT) {
        // At most one step message waits at a time. If the window's thread is slow, steps are
        // skipped rather than piled up, and exact timing makes up for them.
        if (!context->pending->exchange(true))
            PostMessageW(context->window, kMsgTransitionStep, context->generation, 0);
    }
    return 0;
}

void TPicShow::StopTimingThread() {
    if (timer_) {
        SetEvent(timerStop_.Get());
        // Cannot deadlock on the window's thread, because the timing thread posts its messages and
        // never waits for them to be handled.
        WaitForSingleObject(timer_.Get(), INFINITE);
        timer_.Reset();
    }
    timerStop_.Reset();
    stepPending_ = false;
}

}  // namespace lumaret::win

// The slideshow banner through the real program: the set-up from "Photos"
// (status texts, the slide timer cycling), an empty "Photos" (the warning and
// its single Cancel button), damaged and hostile pictures (left out without a
// box, the window answering), the reload from "Images" after a restore, the
// settings panel driven through its controls, and a screenshot of the banner
// in the middle of a transition.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "e2e/driver.h"
#include "e2e/e2e_helpers.h"
#include "e2e/registry_probe.h"
#include "registry/registry.h"
#include "wine/scratch_files.h"

namespace lumaret::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Milliseconds kCycleTimeout{20000};

// A status bar panel of another process: the text is written into memory
// of that process and read back from there.
std::wstring StatusText(const RunningApp& app, int panel) {
    HWND bar = app.Control(ids::kStatusBar);
    if (!bar)
        return L"<no status bar>";
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(bar, SB_GETTEXTLENGTHW, panel, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return L"<no answer>";
    const size_t bytes = (LOWORD(length) + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(app.Process(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
    if (!remote)
        return L"<no memory>";
    std::wstring text(LOWORD(length) + 1, L'\0');
    DWORD_PTR ignored = 0;
    SIZE_T read = 0;
    if (SendMessageTimeoutW(bar, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                            &ignored))
        ReadProcessMemory(app.Process(), remote, text.data(), bytes, &read);
    VirtualFreeEx(app.Process(), remote, 0, MEM_RELEASE);
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// Polls until `condition` holds; false on timeout.
template <typename Condition>
bool WaitFor(Condition condition, Milliseconds timeout = kCycleTimeout) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(Milliseconds(50));
    }
    return condition();
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool WriteDamagedPicture(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const char text[] = "not a picture at all";
    DWORD written = 0;
    const bool ok = WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
    return ok;
}

class BannerE2eTest : public ::testing::Test {
protected:
    void Launch(const FolderSetup& setup, bool waitForWindow = true) {
        folder_ = std::make_unique<ProgramFolder>(CurrentTestName(), setup);
        ASSERT_TRUE(folder_->Ok()) << Narrow(folder_->Error());
        before_launch_();
        app_ = std::make_unique<RunningApp>(folder_->Exe());
        ASSERT_TRUE(app_->Started()) << Narrow(app_->Error());
        if (waitForWindow) {
            ASSERT_NE(app_->WaitForMainWindow(), nullptr) << "the main window did not appear";
        }
    }

    void TearDown() override {
        CloseThroughExit(app_.get());
        app_.reset();
        folder_.reset();
    }

    std::wstring Photos() const { return folder_->Folder() + L"\\Photos"; }

    // The program makes its hidden settings panel once its window shows; the
    // control with this id, after waiting for it.
    HWND PanelControl(int id) {
        HWND control = nullptr;
        WaitFor([&] { return (control = app_->Control(id)) != nullptr; });
        return control;
    }

    // Sends what a control sends its parent when the user changes it.
    void NotifyParent(int id, UINT message, WPARAM wParam) {
        HWND control = app_->Control(id);
        ASSERT_NE(control, nullptr) << id;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(GetParent(control), message, wParam, reinterpret_cast<LPARAM>(control), SMTO_ABORTIFHUNG,
                            5000, &ignored);
    }

    std::function<void()> before_launch_ = [] {};
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<RunningApp> app_;
};

TEST_F(BannerE2eTest, PhotosFillTheStatusAndTheTimerCyclesThroughThem) {
    Launch(FolderSetup{true, false, 3});
    EXPECT_EQ(StatusText(*app_, 2), L"\t3 Image(s)");
    EXPECT_EQ(Narrow(StatusText(*app_, 3)), Narrow(L"Folder: " + Photos()));
    // The slide timer runs from the window's creation: on a slow machine the
    // first slide may already have come when the window shows.
    const std::wstring showing = StatusText(*app_, 0);
    const std::wstring next = StatusText(*app_, 1);
    EXPECT_TRUE(StartsWith(next, L"Next: picture")) << Narrow(next);

    // The slide timer fires after one second: the picture that was next comes in.
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 0) != showing; })) << "the slide timer never fired";
    EXPECT_EQ(Narrow(StatusText(*app_, 0)), Narrow(L"Showing: " + next.substr(6)));
    // Another cycle brings another picture.
    const std::wstring first = StatusText(*app_, 0);
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 0) != first; })) << "no second slide";
    EXPECT_TRUE(app_->Boxes().empty());
}

TEST_F(BannerE2eTest, ScreenshotOfATransitionHalfWay) {
    // Pictures of the banner's size, so the transition fills it.
    before_launch_ = [this] {
        const COLORREF colours[] = {RGB(230, 120, 30), RGB(40, 120, 220)};
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(WriteTinyBitmap(Photos() + L"\\wide" + std::to_wstring(i) + L".bmp", 511, 261, colours[i]));
    };
    Launch(FolderSetup{true, false, 0});
    SetCursorPos(0, 0);  // no hint over the banner
    // The settings panel's progress bar follows the transition.
    HWND progress = PanelControl(ids::kTbProgress);
    ASSERT_NE(progress, nullptr);
    auto position = [&] {
        DWORD_PTR value = 0;
        SendMessageTimeoutW(progress, TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &value);
        return static_cast<int>(value);
    };
    // The second transition goes from one picture to the other.
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 0) != L""; }));
    const std::wstring first = StatusText(*app_, 0);
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 0) != first; }));
    ASSERT_TRUE(WaitFor([&] { return position() >= 40 && position() < 100; }, Milliseconds(10000)));
    EXPECT_FALSE(SaveScreenshot(app_->MainWindow(), L"banner_mid_transition", ScreenshotArea::Client).empty());
}

TEST_F(BannerE2eTest, AnEmptyPhotosFolderWarnsWithASingleCancelButton) {
    Launch(FolderSetup{true, false, 0}, /*waitForWindow=*/false);
    std::optional<Box> box = app_->WaitForBox();
    ASSERT_TRUE(box.has_value()) << "no warning";
    EXPECT_TRUE(BoxShows(*box, {L"Warning",
                                Photos() + L"\r\nThe specified folder does not contain any supported image file.",
                                {IDCANCEL},
                                true}));
    ASSERT_EQ(box->buttons.size(), 1u);
    EXPECT_EQ(Narrow(box->buttons[0].caption), "Cancel");
    ASSERT_TRUE(app_->Answer(*box, IDCANCEL));

    ASSERT_NE(app_->WaitForMainWindow(), nullptr);
    EXPECT_TRUE(app_->IsVisible(ids::kPicShow));
    std::this_thread::sleep_for(Milliseconds(2500));  // more than a display interval
    EXPECT_EQ(StatusText(*app_, 0), L"") << "the slide timer ran without pictures";
    EXPECT_EQ(StatusText(*app_, 2), L"");
}

TEST_F(BannerE2eTest, DamagedAndHostilePicturesLeaveTheShowWithoutABox) {
    FolderSetup setup{true, false, 1};
    before_launch_ = [this] {
        for (const wchar_t* name : {L"\\broken.jpg", L"\\empty.png"})
            ASSERT_TRUE(WriteDamagedPicture(Photos() + name));
        // A bitmap that claims 25000 x 25000 pixels in 118 bytes, and sparse junk of a gigabyte.
        ASSERT_TRUE(testing_files::WriteBytes(Photos() + L"\\liar.bmp", testing_files::LyingBitmap(25000, 25000)));
        ASSERT_TRUE(testing_files::MakeLongFile(Photos() + L"\\gigabyte.jpg", "not a picture", 1LL << 30));
    };
    Launch(setup);
    // Whenever the good picture is current, the next draw must take an
    // unreadable one, which is dropped: after the first slide only the good
    // one is left.
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 0) == L"Showing: picture1.bmp"; }));
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 2) == L"\t1 Image(s)"; }));
    EXPECT_EQ(StatusText(*app_, 1), L"Next: picture1.bmp");
    DWORD_PTR ignored = 0;
    EXPECT_NE(SendMessageTimeoutW(app_->MainWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored), 0)
        << "the window does not answer";
    EXPECT_TRUE(app_->Boxes().empty()) << Narrow(app_->Boxes()[0].text);
}

TEST_F(BannerE2eTest, ARestoreReloadsTheBannerFromImages) {
    ResetViewerRegistry();
    DefaultAppsStandIn standIn(u"Microsoft Windows 10");
    ASSERT_TRUE(standIn.Ok()) << Narrow(standIn.Error());
    Launch(FolderSetup{true, true, 3});
    ASSERT_EQ(Narrow(StatusText(*app_, 3)), Narrow(L"Folder: " + Photos()));

    ASSERT_TRUE(app_->Click(ids::kBtnLumaret));
    std::optional<Box> box = app_->WaitForBox();
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(app_->Answer(*box, IDOK));
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 3) == L"Folder: " + folder_->Folder() + L"\\Images"; }))
        << Narrow(StatusText(*app_, 3));
    EXPECT_EQ(StatusText(*app_, 2), L"\t3 Image(s)");
    EXPECT_TRUE(standIn.WaitUntilStarted());
    // The slideshow goes on with the new pictures.
    const std::wstring showing = StatusText(*app_, 0);
    ASSERT_TRUE(WaitFor([&] { return StatusText(*app_, 0) != showing; }));
    ResetViewerRegistry();
}

TEST_F(BannerE2eTest, SettingsPanelControlsDriveTheBanner) {
    Launch(FolderSetup{true, false, 2});
    // A style picked in the list shows its number.
    HWND styles = PanelControl(ids::kCbStyle);
    ASSERT_NE(styles, nullptr);
    DWORD_PTR count = 0;
    WaitFor([&] {
        SendMessageTimeoutW(styles, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
        return count != 0;
    });
    EXPECT_EQ(count, 255u);
    DWORD_PTR ignored = 0;
    // The slideshow draws a style of its own for each new picture, which can
    // come between the pick and the read: the pick is made again, a few
    // times at most, until its number is read.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        SendMessageTimeoutW(styles, CB_SETCURSEL, 199, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        NotifyParent(ids::kCbStyle, WM_COMMAND, MAKEWPARAM(ids::kCbStyle, CBN_SELCHANGE));
        shown = app_->ControlText(ids::kLblStyleNo) == L"[ #200 ]";
    }
    EXPECT_TRUE(shown) << Narrow(app_->ControlText(ids::kLblStyleNo));

    // The display interval track bar at its end: 9.5 seconds.
    HWND interval = PanelControl(ids::kTbDisplayInterval);
    ASSERT_NE(interval, nullptr);
    SendMessageTimeoutW(interval, TBM_SETPOS, TRUE, 9500, SMTO_ABORTIFHUNG, 5000, &ignored);
    NotifyParent(ids::kTbDisplayInterval, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0));
    EXPECT_EQ(app_->ControlText(ids::kLblDisplayIntervalValue), L"[ 9.5 Seconds ]");
    EXPECT_FALSE(app_->IsVisible(ids::kPageControl));
}

}  // namespace
}  // namespace lumaret::e2e

// The main window as the user first sees it, at 96 DPI: every control at its
// place, the captions, the initial states, the window shorter without the
// "Photos" folder, the year on the bottom label and the rights notice in full
// (also at 120 and 144 DPI), and a screenshot kept as an artifact.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "e2e/driver.h"
#include "e2e/e2e_helpers.h"
#include "main_form_design.h"
#include "registry/registry.h"
#include "scoped_registry_value.h"
#include "win/late_bound.h"
#include "win/unique_handle.h"

namespace lumaret::e2e {
namespace {

using test::DesignedPlace;
using test::kDesignedBannerHeight;
using test::kDesignedClientHeight;
using test::kDesignedClientWidth;

// The designed place of a control in the client area; `shift` moves Panel1
// and everything in it up when the banner is hidden.
RECT ExpectedRect(const DesignedPlace& place, int shift) {
    const test::DesignedRect designed = test::DesignedRectOf(place);
    const int top = designed.top - shift;
    return RECT{designed.left, top, designed.left + designed.width, top + designed.height};
}

std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right - r.left) +
           " x " + std::to_string(r.bottom - r.top) + ")";
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Lets the program finish painting before a screenshot, with the pointer
// out of the way so no tool tip covers the window.
void SettlePainting(HWND window) {
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// The rights notice shows in full: its label is at least as wide as the text
// in the window's font, Tahoma 11 pixels high at 96 DPI, made for `dpi`.
void ExpectRightsNoticeFits(const RunningApp& app, int dpi) {
    const std::wstring notice = app.ControlText(ids::kLblBottom);
    const RECT label = app.ControlRect(ids::kLblBottom);
    SIZE extent = {};
    {
        const win::UniqueWindowDc screen = win::GetWindowDc(nullptr);
        const win::UniqueFont font(CreateFontW(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                               DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma"));
        const win::UniqueSelection selection = win::SelectInto(screen.Get(), font.Get());
        GetTextExtentPoint32W(screen.Get(), notice.c_str(), static_cast<int>(notice.size()), &extent);
    }
    EXPECT_GE(label.right - label.left, extent.cx) << dpi << " DPI: '" << Narrow(notice) << "' is cut off";
    EXPECT_GE(label.bottom - label.top, extent.cy) << dpi << " DPI: '" << Narrow(notice) << "' is cut off";
}

// The display's DPI for the programs started while this lives, set where the
// Wine in use reads it; the settings come back at the end. Both Wines take
// the system's DPI from the user's LogPixels setting when a program starts.
// Wine 10 also keeps a DPI for each monitor, as the "Dpi" value of each
// display source under the current hardware profile's Control\\Video key,
// which the session's desktop process writes from LogPixels when the session
// starts and each program reads when it starts; windows are mapped between
// the two. Wine 8 has no such value.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi) : dpi_(dpi) {
        settings_.push_back(std::make_unique<test::ScopedRegistryValue>(HKEY_CURRENT_USER, L"Control Panel\\Desktop",
                                                                        L"LogPixels", REG_DWORD, &dpi_, sizeof dpi_));
        for (const std::wstring& source : DisplaySources()) {
            settings_.push_back(std::make_unique<test::ScopedRegistryValue>(HKEY_LOCAL_MACHINE, source.c_str(), L"Dpi",
                                                                            REG_DWORD, &dpi_, sizeof dpi_));
        }
    }

    bool Ok() const {
        return std::all_of(settings_.begin(), settings_.end(), [](const auto& setting) { return setting->Ok(); });
    }

private:
    static constexpr const wchar_t* kVideo =
        L"System\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Control\\Video";

    // The keys of the display sources that hold a DWORD "Dpi":
    // Video\\<adapter>\\Sources\\<source>.
    static std::vector<std::wstring> DisplaySources() {
        std::vector<std::wstring> sources;
        for (const std::wstring& adapter : Subkeys(kVideo)) {
            const std::wstring list = std::wstring(kVideo) + L"\\" + adapter + L"\\Sources";
            for (const std::wstring& source : Subkeys(list)) {
                const std::wstring key = list + L"\\" + source;
                DWORD type = REG_NONE;
                if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Dpi", RRF_RT_ANY, &type, nullptr, nullptr) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD) {
                    sources.push_back(key);
                }
            }
        }
        return sources;
    }

    static std::vector<std::wstring> Subkeys(const std::wstring& path) {
        std::vector<std::wstring> names;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = static_cast<DWORD>(std::size(name));
            if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        RegCloseKey(key);
        return names;
    }

    DWORD dpi_;
    std::vector<std::unique_ptr<test::ScopedRegistryValue>> settings_;
};

// The test's thread sees the window in the window's own pixels while this
// lives. A thread that is not DPI-aware is given another program's
// per-monitor-aware window scaled to 96 DPI (Wine 10 does so, as Windows
// does; Wine 8 does not), which would hide the very scaling under test.
class ScopedPerMonitorAwareThread {
public:
    ScopedPerMonitorAwareThread() {
        set_ = win::LookUp<SetContextFn>(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext");
        if (set_)
            previous_ = set_(kPerMonitorAwareV2);
        if (set_ && !previous_)
            previous_ = set_(kPerMonitorAware);
    }
    ~ScopedPerMonitorAwareThread() {
        if (previous_)
            set_(previous_);
    }
    ScopedPerMonitorAwareThread(const ScopedPerMonitorAwareThread&) = delete;
    ScopedPerMonitorAwareThread& operator=(const ScopedPerMonitorAwareThread&) = delete;

    // Whether the thread is per-monitor aware now.
    bool Ok() const { return previous_ != nullptr; }

private:
    using SetContextFn = HANDLE(WINAPI*)(HANDLE);
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and its older form, which
    // older headers and Wine 8 lack.
    inline static const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
    inline static const HANDLE kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));

    SetContextFn set_ = nullptr;
    HANDLE previous_ = nullptr;
};

// Starts the program in its own folder, with or without "Photos", and closes
// it through Exit at the end.
class MainWindowTest : public ::testing::Test {
protected:
    void Start(bool withPhotos, const LaunchOptions& options = {}) {
        FolderSetup setup;
        setup.photos = withPhotos;
        folder_ = std::make_unique<ProgramFolder>(CurrentTestName(), setup);
        ASSERT_TRUE(folder_->Ok()) << Narrow(folder_->Error());
        app_ = std::make_unique<RunningApp>(folder_->Exe(), options);
        ASSERT_TRUE(app_->Started()) << Narrow(app_->Error());
        ASSERT_NE(app_->WaitForMainWindow(), nullptr) << "the main window did not appear";
    }

    void Close() {
        CloseThroughExit(app_.get());
        app_.reset();
        folder_.reset();
    }

    void TearDown() override { Close(); }

    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<RunningApp> app_;
};

class LayoutTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LayoutTest, MatchesTheLayoutTableAt96Dpi) {
    ASSERT_EQ(ScreenDpi(), 96) << "the layout table holds at 96 DPI";
    const bool withPhotos = GetParam();
    Start(withPhotos);
    ASSERT_FALSE(HasFatalFailure());
    HWND main = app_->MainWindow();
    const int shift = withPhotos ? 0 : kDesignedBannerHeight;

    EXPECT_EQ(Narrow(TextOf(main)), "Lumaret 1.23");
    RECT client = {};
    GetClientRect(main, &client);
    EXPECT_EQ(client.right - client.left, kDesignedClientWidth);
    EXPECT_EQ(client.bottom - client.top, kDesignedClientHeight - shift);

    // Centred on the screen at its final size.
    RECT window = {};
    GetWindowRect(main, &window);
    EXPECT_NEAR((window.left + window.right) / 2.0, GetSystemMetrics(SM_CXSCREEN) / 2.0, 1.0);
    EXPECT_NEAR((window.top + window.bottom) / 2.0, GetSystemMetrics(SM_CYSCREEN) / 2.0, 1.0);

    for (const DesignedPlace& place : test::kDesignedPlaces) {
        SCOPED_TRACE(place.name);
        HWND control = app_->Control(place.id);
        ASSERT_NE(control, nullptr) << "no control with id " << place.id;
        EXPECT_EQ(IsWindowVisible(control) != FALSE, place.shownAtStart);
        EXPECT_EQ(Show(app_->ControlRect(place.id)), Show(ExpectedRect(place, shift)));
        if (place.text != nullptr) {
            EXPECT_EQ(Narrow(TextOf(control)), ToUtf8(place.text));
        }
    }

    for (int id : {ids::kCbJpeg, ids::kCbBmp, ids::kCbPng, ids::kCbTiff, ids::kCbWdp, ids::kCbGif}) {
        EXPECT_TRUE(app_->IsChecked(id)) << "check box " << id;
    }
    EXPECT_TRUE(app_->IsChecked(ids::kRbAllUsers));
    EXPECT_FALSE(app_->IsChecked(ids::kRbCurrentUser));

    // The settings panel and the status bar are part of the window but never
    // shown. The settings panel's tab control comes right after the first
    // show.
    for (int waited = 0; !app_->Control(ids::kPageControl) && waited < 10000; waited += 50)
        Sleep(50);
    for (int id : {ids::kPageControl, ids::kStatusBar}) {
        EXPECT_NE(app_->Control(id), nullptr) << "control " << id;
        EXPECT_FALSE(app_->IsVisible(id)) << "control " << id;
    }
    // The banner fills the area above Panel1, or is hidden with the window
    // shortened.
    EXPECT_EQ(app_->IsVisible(ids::kPicShow), withPhotos);
    if (withPhotos) {
        const RECT banner = app_->ControlRect(ids::kPicShow);
        EXPECT_EQ(banner.top, 0);
        EXPECT_EQ(banner.bottom, kDesignedBannerHeight);
        EXPECT_EQ(banner.right, kDesignedClientWidth);
    }

    if (withPhotos) {
        // Give the banner a display interval to show its first picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    ExpectRightsNoticeFits(*app_, 96);
    SettlePainting(main);
    EXPECT_FALSE(
        SaveScreenshot(main, withPhotos ? L"main_window" : L"main_window_no_banner", ScreenshotArea::Client).empty());
}

INSTANTIATE_TEST_SUITE_P(Banner, LayoutTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
    return std::string(param.param ? "WithPhotos" : "WithoutPhotos");
});

// Tab walks Panel1 in screen order: the six check boxes left to right, the
// selected scope radio button, then the three buttons, and round again.
TEST_F(MainWindowTest, TabOrderFollowsTheScreen) {
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<int> cycle = {ids::kCbJpeg,       ids::kCbBmp,  ids::kCbPng,      ids::kCbTiff,
                                    ids::kCbWdp,        ids::kCbGif,  ids::kRbAllUsers, ids::kBtnLumaret,
                                    ids::kBtnPhotosApp, ids::kBtnExit};
    ASSERT_TRUE(app_->Activate());
    HWND focus = app_->WaitForFocusChange(nullptr);
    ASSERT_NE(focus, nullptr) << "no control has the focus";
    std::vector<int> visited = {GetDlgCtrlID(focus)};
    for (std::size_t step = 0; step < cycle.size(); ++step) {
        ASSERT_TRUE(app_->PressKey(VK_TAB));
        focus = app_->WaitForFocusChange(focus);
        visited.push_back(GetDlgCtrlID(focus));
    }
    // Wherever the focus starts, the walk is the cycle from there.
    const auto start = std::find(cycle.begin(), cycle.end(), visited.front());
    ASSERT_NE(start, cycle.end()) << "the focus starts on control " << visited.front();
    std::vector<int> expected(start, cycle.end());
    expected.insert(expected.end(), cycle.begin(), start + 1);
    EXPECT_EQ(visited, expected);
}

// At another DPI of the display the window, its controls and their
// places grow with it; a pixel of rounding is allowed.
TEST_F(MainWindowTest, ScalesTheLayoutWithTheDpi) {
    const ScopedPerMonitorAwareThread awareness;
    ASSERT_TRUE(awareness.Ok()) << "the test's thread cannot be made per-monitor DPI-aware";
    for (int dpi : {120, 144}) {
        SCOPED_TRACE(dpi);
        const ScopedLogPixels display(static_cast<DWORD>(dpi));
        ASSERT_TRUE(display.Ok()) << "the display's DPI could not be set";
        Start(true);
        if (HasFatalFailure()) {
            return;
        }
        auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
        RECT client = {};
        GetClientRect(app_->MainWindow(), &client);
        EXPECT_NEAR(client.right, scaled(kDesignedClientWidth), 1);
        EXPECT_NEAR(client.bottom, scaled(kDesignedClientHeight), 1);
        for (const DesignedPlace& place : test::kDesignedPlaces) {
            SCOPED_TRACE(place.name);
            const RECT expected = ExpectedRect(place, 0);
            const RECT actual = app_->ControlRect(place.id);
            EXPECT_NEAR(actual.left, scaled(expected.left), 1);
            EXPECT_NEAR(actual.top, scaled(expected.top), 1);
            EXPECT_NEAR(actual.right - actual.left, scaled(expected.right - expected.left), 1);
            EXPECT_NEAR(actual.bottom - actual.top, scaled(expected.bottom - expected.top), 1);
        }
        ExpectRightsNoticeFits(*app_, dpi);
        SettlePainting(app_->MainWindow());
        SaveScreenshot(app_->MainWindow(), L"main_window_" + std::to_wstring(dpi) + L"dpi", ScreenshotArea::Client);
        Close();
    }
}

TEST_F(MainWindowTest, BottomLabelShowsTheCurrentYear) {
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    const std::wstring caption = app_->ControlText(ids::kLblBottom);
    if (today.wYear > 2021) {
        EXPECT_NE(caption.find(std::to_wstring(today.wYear)), std::wstring::npos) << Narrow(caption);
        EXPECT_EQ(caption.find(L"2021"), std::wstring::npos) << Narrow(caption);
    } else {
        EXPECT_NE(caption.find(L"2021"), std::wstring::npos) << Narrow(caption);
    }
}

}  // namespace
}  // namespace lumaret::e2e

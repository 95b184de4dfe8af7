/*
 * Drives a real Banner in a hidden top-level window and checks its pictures, status texts, timer
 * and settings controls. The fixture builds scratch folders of one-coloured bitmaps, acts as the
 * user by sending control messages, and pumps the message queue until a transition or a decode is
 * over. Dialogs and random draws are scripted, so outcomes are predictable. Derived fixtures set
 * the decoder, the panel timing or the picture hold in their constructors, because the base SetUp
 * hands these to the banner. Their decoders share state with the test thread through events,
 * atomics and a lock.
 */
#include "app/banner.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/control_ids.h"
#include "app/main_form_layout.h"
#include "picture/picture_loader_win.h"
#include "promotions/promotion_settings.h"
#include "scratch_files.h"
#include "win/panel.h"
#include "win/wide_text.h"
#include "win/window.h"

namespace lumaret {
namespace {

using namespace testing_files;

// Records what the banner shows and starts, and gives scripted answers.
class FakeDialogs : public DialogPort {
public:
    // Notes caption and text as one string, in the same form as the message dialog below, and
    // answers OK at once so no test waits on a modal box.
    int ShowMessageBox(NativeWindow, const std::u16string& text, const std::u16string& caption, unsigned) override {
        boxes.push_back(caption + u": " + text);
        return mb::kIdOk;
    }
    void MessageDialog(const std::u16string& text) override { boxes.push_back(u"Lumaret: " + text); }
    void WarningDialog(const std::u16string& text) override { warnings.push_back(text); }
    void ShellOpen(NativeWindow, const std::u16string& file, int showCommand) override {
        opened.push_back(file);
        openedShow = showCommand;
    }
    std::optional<std::u16string> BrowseForFolder(const std::u16string& instruction,
                                                  const std::u16string& proposed) override {
        browseInstruction = instruction;
        browseProposed = proposed;
        return folderAnswer;
    }
    std::optional<std::u16string> OpenPictureFile(NativeWindow,
                                                  const std::u16string& title,
                                                  const std::u16string&) override {
        openTitle = title;
        return fileAnswer;
    }
    std::optional<std::uint32_t> PickColour(NativeWindow, std::uint32_t initial) override {
        colourAsked = initial;
        return colourAnswer;
    }

    // Takes message boxes and message dialogs alike; warnings go to their own list, so a test can
    // ask that neither kind appeared.
    std::vector<std::u16string> boxes;
    std::vector<std::u16string> warnings;
    std::vector<std::u16string> opened;
    int openedShow = -1;
    std::u16string browseInstruction;
    std::u16string browseProposed;
    // Left empty, an answer stands for a cancelled dialog; a test sets it before the click,
    // because the dialog is answered during the click.
    std::optional<std::u16string> folderAnswer;
    std::u16string openTitle;
    std::optional<std::u16string> fileAnswer;
    std::optional<std::uint32_t> colourAsked;
    std::optional<std::uint32_t> colourAnswer;
};

class ScriptedRandom : public RandomSource {
public:
    // One counter serves all draws of a test, whatever their ranges, so a draw depends on how many
    // came before: ranges 3, 3 and 2 in a row give 0, 1 and 0. The range n must be above zero,
    // since the remainder by zero is undefined.
    int Below(int n) override { return next_++ % n; }

private:
    int next_ = 0;
};

// The banner's area of the main window: above Panel1, the whole width.
constexpr RECT kBannerArea{0, 0, main_form_layout::kClientWidth,
                           main_form_layout::kClientHeight - main_form_layout::kPanelHeight};

// The main window's part: a top-level window whose pages pass the settings
// controls' notifications up to it, and which hands them to the banner.
class Host : public win::Window {
public:
    bool Create() {
        WNDCLASSEXW windowClass{};
        windowClass.lpszClassName = L"LumaretBannerTestHost";
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClassOnce(windowClass);
        // The window stays hidden, as WS_POPUP comes without WS_VISIBLE. kBannerArea starts at 0,
        // 0, so its right and bottom serve as width and height.
        return CreateNative(0, L"LumaretBannerTestHost", L"", WS_POPUP, 0, 0, kBannerArea.right, kBannerArea.bottom,
                            nullptr, nullptr) != nullptr;
    }
    // Not owned. Must be null whenever the banner is not alive, since OnMessage calls through it
    // for every message the window gets.
    Banner* banner = nullptr;
    int decodedMessages = 0;  // the picture worker's messages that reached the window

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Counted before the banner is asked, so the count also covers messages that arrive when
        // there is no banner left.
        if (message == kMsgPictureDecoded)
            ++decodedMessages;
        LRESULT result = 0;
        // A message the banner does not take goes on to the default handling, as do those that
        // arrive while the pointer is still null, such as the ones sent during window creation.
        if (banner && banner->OnMessage(message, wParam, lParam, &result))
            return result;
        return DefaultProc(message, wParam, lParam);
    }
};

class BannerTest : public ::testing::Test {
protected:
    // The order matters: COM and the common controls must be ready before pictures are encoded and
    // controls made, the window before its pages, and the pages before the placement that names
    // them.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        folder_ = MakeScratchFolder(L"banner");
        ASSERT_TRUE(host_.Create());
        for (int i = 0; i < 3; ++i)
            pages_[i] = win::CreatePanel(host_.Handle(), ids::kTabSheet1 + i, 0, 0, 0, 212, 233);
        // The banner reports status texts by panel number, and each report overwrites that panel's
        // last text in status_.
        banner_ = std::make_unique<Banner>(
            dialogs_, random_, [this](int panel, const std::u16string& text) { status_[panel] = text; }, decoder_);
        // Joined before Create, so that messages the window gets while the banner builds its
        // controls already reach it.
        host_.banner = banner_.get();
        BannerPlacement placement;
        placement.mainWindow = host_.Handle();
        placement.picShow = kBannerArea;
        placement.transitionPage = pages_[0];
        placement.layoutPage = pages_[1];
        placement.imagesPage = pages_[2];
        // Read only here, so a derived fixture must change these members before SetUp, in its
        // constructor.
        placement.settingsPanel = panelTiming_;
        placement.holdPictures = holdPictures_;
        ASSERT_TRUE(banner_->Create(placement));
    }
    void TearDown() override {
        // Unhooked first, so that messages sent while the banner goes down do not reach an object
        // being destroyed. The scratch folder goes after the banner that reads from it, and COM
        // last. gtest runs this even when SetUp failed, and banner_ may then be null, which reset
        // accepts.
        host_.banner = nullptr;
        banner_.reset();
        RemoveScratchFolder(folder_);
        CoUninitialize();
    }

    // Returns the full path. A folder that already exists is no error: the new files join the old
    // ones, which the reload test uses to add a third picture to two.
    std::u16string MakeFolder(const wchar_t* name,
                              const std::vector<std::wstring>& pictures,
                              const std::vector<std::wstring>& damaged = {}) {
        const std::wstring folder = folder_ + L"\\" + name;
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const auto& picture : pictures) {
            // Goes on across calls: the first picture gets 0x204080 + 0x302010 = 0x506090, the
            // second 0x8080A0. Tests tell pictures apart by one pixel, so files with the same name
            // in two folders still differ.
            colour_ += 0x302010;  // every picture of a test in its own colour
            EXPECT_TRUE(Encode(folder + L"\\" + picture, GUID_ContainerFormatBmp, Pixels(64, 32, colour_)));
        }
        for (const auto& picture : damaged)
            EXPECT_TRUE(WriteBytes(folder + L"\\" + picture, "damaged"));
        return win::FromWide(folder);
    }

    // Looks through the pages in turn and gives null when no page has the control, as is the case
    // until the settings panel is made.
    HWND Control(int id) const {
        for (HWND page : pages_) {
            if (HWND control = GetDlgItem(page, id))
                return control;
        }
        return nullptr;
    }
    std::u16string Text(int id) const { return win::GetWindowTextOf(Control(id)); }
    // A control that does not exist reads as unchecked, because a message to a null window returns
    // 0.
    bool Checked(int id) const { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

    // What a user's action sends: the control changes, then its page
    // passes the notification up to the window.
    void Notify(int id, int code) {
        // Sent to the page, the control's parent, as the system does it. SendMessageW returns
        // after the window has dealt with it, so a test can check the result on the next line.
        HWND control = Control(id);
        SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }
    // The button changes its state and notifies its parent by itself on BM_CLICK, so no Notify
    // follows.
    void Click(int id) { SendMessageW(Control(id), BM_CLICK, 0, 0); }
    // CB_SETCURSEL does not send CBN_SELCHANGE, which combo boxes send for a user's choice only,
    // so the notification is sent by hand.
    void SelectItem(int id, int item) {
        SendMessageW(Control(id), CB_SETCURSEL, item, 0);
        Notify(id, CBN_SELCHANGE);
    }
    // A position set by message raises no scroll message either. The WM_HSCROLL sent here carries
    // no position, so the receiver has to read it from the track bar.
    void Slide(int id, int position) {
        HWND control = Control(id);
        SendMessageW(control, TBM_SETPOS, TRUE, position);
        SendMessageW(GetParent(control), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(control));
    }
    void SetUpDown(int upDown, int position) {
        // Setting the position rewrites the buddy edit, which reports EN_CHANGE.
        SendMessageW(Control(upDown), UDM_SETPOS32, 0, position);
    }
    // Calls the timer's handler directly, whether or not the timer runs, so tests need not wait
    // for a slide's interval.
    void Tick() { SendMessageW(host_.Handle(), WM_TIMER, kSlideTimerId, 0); }
    void PumpUntilIdle() {
        // At most 3000 waits of 5 ms, about 15 seconds on a quiet queue. Running out is not
        // reported, so a test that depends on the end has to check TransitionRunning itself.
        for (int i = 0; i < 3000 && banner_->PicShow().TransitionRunning(); ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }

    // The set-up, and the first picture's decode on the picture worker.
    void SetUpAndDecode(const std::u16string& folder) {
        banner_->SetUp(folder);
        EXPECT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    }

    template <typename Condition>
    bool PumpUntil(Condition done) {
        // The condition is asked once per round and once more at the end, for at most 2000 rounds
        // with waits of up to 5 ms, about 10 seconds. The return value tells whether it came true,
        // so a timeout fails the caller's check.
        for (int i = 0; i < 2000 && !done(); ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        return done();
    }

    PanelTiming panelTiming_ = PanelTiming::kWithComponent;
    bool holdPictures_ = false;
    // Empty unless a derived fixture sets it; the decoder tests replace it to watch or hold the
    // decodes.
    win::PictureDecoder decoder_;
    Argb colour_ = 0x204080;
    std::wstring folder_;
    Host host_;
    HWND pages_[3] = {};
    FakeDialogs dialogs_;
    ScriptedRandom random_;
    // Reading with [] adds an empty text for a missing panel, so a test for no status at all must
    // ask empty() first.
    std::map<int, std::u16string> status_;
    // Declared last and so destroyed first, before the window, dialogs and random source it uses.
    std::unique_ptr<Banner> banner_;
};

TEST_F(BannerTest, TheComponentAndPanelStartAsDesigned) {
    win::TPicShow& show = banner_->PicShow();
    EXPECT_FALSE(banner_->Enabled());
    EXPECT_EQ(GetDlgCtrlID(show.Handle()), ids::kPicShow);
    EXPECT_EQ(show.Style(), 0);
    EXPECT_EQ(show.Step(), 1);
    EXPECT_EQ(show.Delay(), 25);
    EXPECT_TRUE(show.ExactTiming());
    EXPECT_TRUE(show.Threaded());
    EXPECT_TRUE(show.OverDraw());
    EXPECT_FALSE(show.Manual());
    EXPECT_TRUE(show.Center());
    EXPECT_FALSE(show.Stretch());
    EXPECT_TRUE(show.Proportional());
    EXPECT_EQ(show.BackgroundMode(), BgMode::Tiled);
    EXPECT_EQ(show.FrameWidth(), 1);
    EXPECT_EQ(show.FrameColor(), RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(show.Color(), RGB(0, 0, 0));

    const struct {
        int id;
        const char16_t* text;
    } texts[] = {
        {ids::kLblStyleNo, u"[ #0 ]"},
        {ids::kRbProgressAuto, u"Automatic"},
        {ids::kRbProgressManual, u"Manual"},
        {ids::kLblProgressStep, u"Step (%):"},
        {ids::kLblProgressDelay, u"Interval (ms):"},
        {ids::kCkExactTiming, u"Preserve Exact Timing"},
        {ids::kCkThreaded, u"Use Separate Thread"},
        {ids::kCkCenter, u"Center"},
        {ids::kCkStretch, u"Stretch / Shrink"},
        {ids::kCkProportional, u"Preserve Aspect Ratio"},
        {ids::kBtnChangeBackground, u"Change Background..."},
        {ids::kBtnChangeFrameColor, u"Change Color..."},
        {ids::kBtnChangePath, u"Select Images Folder..."},
        {ids::kCkOverDraw, u"Over Draw Images (same size only)"},
        {ids::kLblDisplayIntervalValue, u"[ 1.0 Seconds ]"},
        {ids::kEdtProgressStep, u"1"},
        {ids::kEdtProgressDelay, u"25"},
        {ids::kEdtFrameWidth, u"1"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(Text(t.id), t.text) << t.id;

    const struct {
        int id;
        int low, high;
    } ranges[] = {{ids::kUdProgressStep, 1, 25}, {ids::kUdProgressDelay, 5, 1000}, {ids::kUdFrameWidth, 0, 10}};
    for (const auto& r : ranges) {
        int low = -1, high = -1;
        SendMessageW(Control(r.id), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, r.low) << r.id;
        EXPECT_EQ(high, r.high) << r.id;
    }
    UDACCEL accel{};
    // Asks for the first acceleration entry only: the arrows start by moving the delay 5 ms at a
    // time.
    SendMessageW(Control(ids::kUdProgressDelay), UDM_GETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    EXPECT_EQ(accel.nInc, 5u);
    HWND interval = Control(ids::kTbDisplayInterval);
    // The track bar counts in milliseconds, so 500 to 9500 are half a second to nine and a half,
    // and 1000 matches the label [ 1.0 Seconds ] above.
    EXPECT_EQ(SendMessageW(interval, TBM_GETRANGEMIN, 0, 0), 500);
    EXPECT_EQ(SendMessageW(interval, TBM_GETRANGEMAX, 0, 0), 9500);
    EXPECT_EQ(SendMessageW(interval, TBM_GETPAGESIZE, 0, 0), 500);
    EXPECT_EQ(SendMessageW(interval, TBM_GETLINESIZE, 0, 0), 500);
    EXPECT_EQ(SendMessageW(interval, TBM_GETPOS, 0, 0), 1000);
    HWND modes = Control(ids::kCbBackgroundMode);
    ASSERT_EQ(SendMessageW(modes, CB_GETCOUNT, 0, 0), 4);
    const char16_t* modeNames[] = {u"None", u"Tile", u"Stretch", u"Center"};
    for (int i = 0; i < 4; ++i) {
        wchar_t item[32] = {};
        SendMessageW(modes, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(win::FromWide(item), modeNames[i]);
    }
    EXPECT_EQ(SendMessageW(modes, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(BannerTest, SetUpListsPhotosFillsThePanelAndStartsTheTimer) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a.bmp", L"b.bmp", L"c.bmp"}, {});
    SetUpAndDecode(photos);
    EXPECT_TRUE(banner_->Enabled());
    // The list has no item for style 0, so item i stands for style i + 1 and 255 items cover
    // styles 1 to 255.
    EXPECT_EQ(SendMessageW(Control(ids::kCbStyle), CB_GETCOUNT, 0, 0), 255);
    EXPECT_EQ(SendMessageW(Control(ids::kCbStyle), CB_GETCURSEL, 0, 0), CB_ERR);  // style 0: no selection
    EXPECT_TRUE(Checked(ids::kRbProgressAuto));
    EXPECT_TRUE(Checked(ids::kCkThreaded));
    EXPECT_TRUE(Checked(ids::kCkOverDraw));
    EXPECT_FALSE(IsWindowEnabled(Control(ids::kTbProgress)));
    EXPECT_EQ(banner_->ImageFiles().size(), 3u);
    EXPECT_EQ(banner_->ImageFolder(), photos);
    // The panels are 0 for the picture showing, 1 for the next, 2 for the count and 3 for the
    // folder.
    EXPECT_EQ(status_[1], u"Next: " + banner_->NextImage());
    EXPECT_EQ(status_[2], u"3 Image(s)");
    EXPECT_EQ(status_[3], u"Folder: " + photos);
    EXPECT_TRUE(banner_->SlideTimerOn());
    EXPECT_FALSE(banner_->PicShow().PictureEmpty());
    EXPECT_TRUE(dialogs_.warnings.empty());
}

TEST_F(BannerTest, AnEmptyFolderWarnsWithTheFolderAndKeepsTheTimerOff) {
    const std::u16string photos = MakeFolder(L"Empty", {}, {});
    SetUpAndDecode(photos);
    ASSERT_EQ(dialogs_.warnings.size(), 1u);
    EXPECT_EQ(dialogs_.warnings[0], photos + u"\r\nThe specified folder does not contain any supported image file.");
    EXPECT_FALSE(banner_->SlideTimerOn());
    EXPECT_TRUE(banner_->PicShow().PictureEmpty());
    EXPECT_TRUE(status_.empty());
}

TEST_F(BannerTest, DamagedPicturesAreSkippedWithoutABox) {
    const std::u16string photos = MakeFolder(L"Mixed", {L"good.bmp"}, {L"bad1.jpg", L"bad2.png"});
    SetUpAndDecode(photos);
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_TRUE(dialogs_.warnings.empty());
    EXPECT_EQ(banner_->NextImage(), u"good.bmp");
    EXPECT_TRUE(banner_->SlideTimerOn());
    // The show goes on: a tick brings the good picture in and loads it again.
    Tick();
    PumpUntilIdle();
    EXPECT_EQ(banner_->CurrentImage(), u"good.bmp");
    EXPECT_EQ(status_[0], u"Showing: good.bmp");
    EXPECT_EQ(banner_->ImageFiles(), std::vector<std::u16string>{u"good.bmp"});
    EXPECT_TRUE(banner_->SlideTimerOn());
    EXPECT_TRUE(dialogs_.boxes.empty());
}

TEST_F(BannerTest, ATickPlaysATransitionToTheNextPicture) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp", L"b.bmp"}));
    const std::u16string next = banner_->NextImage();
    Tick();
    EXPECT_FALSE(banner_->SlideTimerOn());  // off while the transition runs
    EXPECT_TRUE(banner_->PicShow().TransitionRunning());
    EXPECT_EQ(banner_->CurrentImage(), next);
    EXPECT_EQ(status_[0], u"Showing: " + next);
    EXPECT_NE(banner_->NextImage(), next);
    const int style = banner_->PicShow().Style();
    EXPECT_GE(style, 1);
    EXPECT_EQ(SendMessageW(Control(ids::kCbStyle), CB_GETCURSEL, 0, 0), style - 1);
    PumpUntilIdle();
    EXPECT_FALSE(banner_->PicShow().TransitionRunning());
    EXPECT_TRUE(banner_->SlideTimerOn());
    // The track bar follows the transition and stays at its end, 100 percent.
    EXPECT_EQ(SendMessageW(Control(ids::kTbProgress), TBM_GETPOS, 0, 0), 100);
}

TEST_F(BannerTest, ReloadAfterRestoreListsImagesAgain) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a.bmp"});
    SetUpAndDecode(photos);
    const std::u16string images = MakeFolder(L"Images", {L"x.bmp", L"y.bmp"});
    banner_->ReloadAfterRestore(images);
    EXPECT_EQ(banner_->ImageFolder(), images);
    EXPECT_EQ(status_[2], u"2 Image(s)");
    EXPECT_TRUE(banner_->SlideTimerOn());
    EXPECT_TRUE(banner_->Enabled());
    // Once more, although it is the folder in use: listed again.
    MakeFolder(L"Images", {L"z.bmp"});
    banner_->ReloadAfterRestore(images);
    EXPECT_EQ(status_[2], u"3 Image(s)");
    // A missing folder leaves the list empty and the timer off, without a box.
    banner_->ReloadAfterRestore(images + u"\\gone");
    EXPECT_TRUE(banner_->ImageFiles().empty());
    EXPECT_FALSE(banner_->SlideTimerOn());
    EXPECT_TRUE(dialogs_.warnings.empty());
}

TEST_F(BannerTest, StyleListChangesTheStyleAndItsLabel) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp"}));
    SelectItem(ids::kCbStyle, 41);
    EXPECT_EQ(banner_->PicShow().Style(), 42);
    EXPECT_EQ(Text(ids::kLblStyleNo), u"[ #42 ]");
    // The style already set: nothing happens, not even to the label.
    SetWindowTextW(Control(ids::kLblStyleNo), L"marker");
    SelectItem(ids::kCbStyle, 41);
    EXPECT_EQ(Text(ids::kLblStyleNo), u"marker");
}

TEST_F(BannerTest, DisplayIntervalTrackBarSetsTheTimerAndLabel) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp"}));
    Slide(ids::kTbDisplayInterval, 9500);
    EXPECT_EQ(banner_->SlideTimerInterval(), 9500);
    EXPECT_EQ(Text(ids::kLblDisplayIntervalValue), u"[ 9.5 Seconds ]");
    Slide(ids::kTbDisplayInterval, 500);
    EXPECT_EQ(Text(ids::kLblDisplayIntervalValue), u"[ 0.5 Seconds ]");
}

TEST_F(BannerTest, ManualProgressIsDrivenByTheProgressTrackBar) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp", L"b.bmp"}));
    win::TPicShow& show = banner_->PicShow();
    // Going manual stops the timer and sets up a transition at once, and the track bar is what
    // moves it.
    Click(ids::kRbProgressManual);
    EXPECT_TRUE(show.Manual());
    EXPECT_FALSE(banner_->SlideTimerOn());
    EXPECT_TRUE(show.TransitionRunning());  // set up, waiting for the track bar
    EXPECT_TRUE(IsWindowEnabled(Control(ids::kTbProgress)));
    // The settings of a transition that runs by itself; they are disabled as long as the track bar
    // drives it.
    for (int id : {ids::kEdtProgressStep, ids::kUdProgressStep, ids::kLblProgressStep, ids::kEdtProgressDelay,
                   ids::kUdProgressDelay, ids::kLblProgressDelay, ids::kCkExactTiming, ids::kCkThreaded})
        EXPECT_FALSE(IsWindowEnabled(Control(id))) << id;
    // Short of 100, so the transition stays open for the automatic mode to finish.
    Slide(ids::kTbProgress, 60);
    EXPECT_EQ(show.TransitionProgress(), 60);
    EXPECT_TRUE(show.TransitionRunning());

    Click(ids::kRbProgressAuto);  // the transition goes on by itself and the show resumes
    EXPECT_FALSE(show.Manual());
    EXPECT_TRUE(IsWindowEnabled(Control(ids::kCkThreaded)));
    EXPECT_FALSE(IsWindowEnabled(Control(ids::kTbProgress)));
    PumpUntilIdle();
    EXPECT_FALSE(show.TransitionRunning());
    EXPECT_TRUE(banner_->SlideTimerOn());
}

TEST_F(BannerTest, PanelControlsWriteTheComponentSettings) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp"}));
    win::TPicShow& show = banner_->PicShow();
    SetUpDown(ids::kUdProgressStep, 7);
    EXPECT_EQ(show.Step(), 7);
    SetUpDown(ids::kUdProgressDelay, 120);
    EXPECT_EQ(show.Delay(), 120);
    SetUpDown(ids::kUdFrameWidth, 4);
    EXPECT_EQ(show.FrameWidth(), 4);

    // Pairs each check box with the getter it must flip, so one loop can test the box and the
    // component together, from whatever state they start in.
    const struct {
        int id;
        bool (win::TPicShow::*read)() const;
    } boxes[] = {
        {ids::kCkExactTiming, &win::TPicShow::ExactTiming}, {ids::kCkThreaded, &win::TPicShow::Threaded},
        {ids::kCkOverDraw, &win::TPicShow::OverDraw},       {ids::kCkCenter, &win::TPicShow::Center},
        {ids::kCkStretch, &win::TPicShow::Stretch},         {ids::kCkProportional, &win::TPicShow::Proportional},
    };
    for (const auto& box : boxes) {
        const bool before = (show.*box.read)();
        Click(box.id);
        EXPECT_EQ((show.*box.read)(), !before) << box.id;
        EXPECT_EQ(Checked(box.id), !before) << box.id;
    }
    SelectItem(ids::kCbBackgroundMode, 3);
    EXPECT_EQ(show.BackgroundMode(), BgMode::Centered);
    SelectItem(ids::kCbBackgroundMode, 0);
    EXPECT_EQ(show.BackgroundMode(), BgMode::None);
}

TEST_F(BannerTest, DialogButtonsUseTheirDialogs) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a.bmp"});
    SetUpAndDecode(photos);
    win::TPicShow& show = banner_->PicShow();

    // The folder chooser proposes the folder in use and lists the one chosen.
    const std::u16string other = MakeFolder(L"Other", {L"p.bmp", L"q.bmp"});
    dialogs_.folderAnswer = other;
    Click(ids::kBtnChangePath);
    EXPECT_EQ(dialogs_.browseInstruction, u"Select folder of images for slide show:");
    EXPECT_EQ(dialogs_.browseProposed, photos);
    EXPECT_EQ(banner_->ImageFolder(), other);
    EXPECT_EQ(status_[2], u"2 Image(s)");

    // The background: a damaged file keeps the old one and says why.
    const win::PictureRef tile = show.BgPicture();
    dialogs_.fileAnswer = MakeFolder(L"Bad", {}, {L"bad.jpg"}) + u"\\bad.jpg";
    Click(ids::kBtnChangeBackground);
    EXPECT_EQ(dialogs_.openTitle, u"Select Background Image");
    EXPECT_EQ(show.BgPicture(), tile);
    // Only the damaged background file raises a box; a damaged picture in the folder is skipped
    // without one.
    EXPECT_EQ(dialogs_.boxes.size(), 1u);
    dialogs_.fileAnswer = other + u"\\p.bmp";
    Click(ids::kBtnChangeBackground);
    ASSERT_TRUE(show.BgPicture());
    EXPECT_EQ(show.BgPicture()->width, 64);

    // The frame colour dialog opens on the frame colour.
    dialogs_.colourAnswer = RGB(1, 2, 3);
    Click(ids::kBtnChangeFrameColor);
    EXPECT_EQ(dialogs_.colourAsked, std::optional<std::uint32_t>(RGB(0x80, 0x80, 0x80)));
    EXPECT_EQ(show.FrameColor(), RGB(1, 2, 3));
    dialogs_.colourAnswer.reset();
    Click(ids::kBtnChangeFrameColor);  // cancelled: unchanged
    EXPECT_EQ(show.FrameColor(), RGB(1, 2, 3));
}

TEST_F(BannerTest, DoubleClickOpensTheSlideshowPage) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp"}));
    SendMessageW(banner_->PicShow().Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(dialogs_.opened, std::vector<std::u16string>{SlideshowPageAddress()});
    EXPECT_EQ(dialogs_.openedShow, SW_SHOW);
}

// The main window makes the settings panel only after it shows.
class BannerWithLaterPanelTest : public BannerTest {
protected:
    BannerWithLaterPanelTest() { panelTiming_ = PanelTiming::kLater; }
};

TEST_F(BannerWithLaterPanelTest, TheShowRunsWithoutThePanelWhichThenTakesItsState) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp", L"b.bmp"}));
    EXPECT_EQ(Control(ids::kCbStyle), nullptr);
    EXPECT_TRUE(banner_->SlideTimerOn());
    Tick();
    const int style = banner_->PicShow().Style();
    EXPECT_GE(style, 1);
    PumpUntilIdle();
    EXPECT_TRUE(banner_->SlideTimerOn());

    banner_->CreateSettingsPanel(96, nullptr);
    HWND styles = Control(ids::kCbStyle);
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(SendMessageW(styles, CB_GETCOUNT, 0, 0), 255);
    EXPECT_EQ(SendMessageW(styles, CB_GETCURSEL, 0, 0), style - 1);
    const std::string number = std::to_string(style);
    EXPECT_EQ(Text(ids::kLblStyleNo), u"[ #" + std::u16string(number.begin(), number.end()) + u" ]");
    EXPECT_TRUE(Checked(ids::kRbProgressAuto));
    EXPECT_TRUE(Checked(ids::kCkThreaded));
    EXPECT_EQ(Text(ids::kEdtProgressDelay), u"25");
    EXPECT_EQ(Text(ids::kLblDisplayIntervalValue), u"[ 1.0 Seconds ]");
    EXPECT_FALSE(IsWindowEnabled(Control(ids::kTbProgress)));
    EXPECT_EQ(SendMessageW(Control(ids::kTbProgress), TBM_GETPOS, 0, 0), 100);
    // Filling the edits may raise change notifications; the component's step and delay must come
    // out of it unchanged.
    EXPECT_EQ(banner_->PicShow().Step(), 1);
    EXPECT_EQ(banner_->PicShow().Delay(), 25);
    EXPECT_TRUE(banner_->SlideTimerOn());

    // From now on the panel's controls drive the banner.
    const int another = style % 255;  // the item of the next style
    SelectItem(ids::kCbStyle, another);
    EXPECT_EQ(banner_->PicShow().Style(), another + 1);
    Slide(ids::kTbDisplayInterval, 2500);
    EXPECT_EQ(banner_->SlideTimerInterval(), 2500);
}

// The program's decoder behind a gate: decodes on the picture worker wait
// until the test releases them, and a file whose name holds "throws" throws
// as an allocation of a hostile size would.
class DecodeGate {
public:
    // Started and finished reset themselves when a wait takes them, and signals with no wait
    // between them count as one. Release is a manual event that starts set, so the gate is open
    // until Hold and, once released, lets every waiting decode through.
    DecodeGate()
        : windowThread_(GetCurrentThreadId()),
          started_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          release_(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
          finished_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    // Runs when the last owner of the gate is gone. The decoder is one of them, so the events are
    // not closed under a worker that still waits on them.
    ~DecodeGate() {
        CloseHandle(started_);
        CloseHandle(release_);
        CloseHandle(finished_);
    }
    DecodeGate(const DecodeGate&) = delete;
    DecodeGate& operator=(const DecodeGate&) = delete;

    // The decoder keeps the gate alive: the worker may outlive the test's banner.
    static win::PictureDecoder Decoder(const std::shared_ptr<DecodeGate>& gate) {
        return [gate](const win::PictureJob& job) -> std::optional<Pixels> {
            // Thrown before the events are touched, so a throwing decode neither waits at the gate
            // nor counts as finished.
            if (job.path.find(L"throws") != std::wstring::npos)
                throw std::bad_alloc();
            // Only other threads wait. The window's thread would be waiting for a Release that the
            // test makes on that same thread.
            if (GetCurrentThreadId() != gate->windowThread_) {
                SetEvent(gate->started_);
                // Gives up after 20 seconds, so a test that ends without Release does not hold the
                // worker for good.
                WaitForSingleObject(gate->release_, 20000);
            }
            std::optional<Pixels> pixels = win::DecodeForBanner(job);
            // Raised before the event is set, so whoever is woken by finished_ already sees the
            // new count. Failed decodes that return nothing count too.
            ++gate->finished;
            SetEvent(gate->finished_);
            return pixels;
        };
    }

    // Stops only the decodes that have yet to reach the gate; one already past it goes on.
    void Hold() { ResetEvent(release_); }
    void Release() { SetEvent(release_); }
    // False after 10 seconds, so a missing decode fails the test and does not hang it.
    bool WaitStarted() { return WaitForSingleObject(started_, 10000) == WAIT_OBJECT_0; }
    bool WaitFinished() { return WaitForSingleObject(finished_, 10000) == WAIT_OBJECT_0; }

    std::atomic<int> finished{0};

private:
    // Taken from the thread that builds the gate, so the gate must be made on the thread that runs
    // the window.
    DWORD windowThread_;
    HANDLE started_;
    HANDLE release_;
    HANDLE finished_;
};

class BannerWorkerTest : public BannerTest {
protected:
    BannerWorkerTest() { decoder_ = DecodeGate::Decoder(gate_); }
    void SetUp() override {
        BannerTest::SetUp();
        // Only the test's own ticks: the slide timer waits longer than any test step.
        Slide(ids::kTbDisplayInterval, 9500);
    }

    // The colour of a picture file as the banner would show it.
    static Argb ColourOf(const std::u16string& folder, const wchar_t* name) {
        // Decodes the file outside the banner. One pixel is enough, as the bitmaps have one
        // colour; a file that cannot be read gives 0xFFFFFFFF.
        auto pixels = win::LoadPictureFile(win::ToWide(folder) + L"\\" + name);
        return pixels ? pixels->At(0, 0) : 0xFFFFFFFF;
    }

    std::shared_ptr<DecodeGate> gate_ = std::make_shared<DecodeGate>();
};

TEST_F(BannerWorkerTest, TheWindowGoesOnWhileTheNextPictureDecodesAndTakesItWhenItComes) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a.bmp", L"b.bmp"});
    gate_->Hold();
    banner_->SetUp(photos);  // not even the first picture is decoded on the window's thread
    ASSERT_TRUE(gate_->WaitStarted());
    EXPECT_EQ(banner_->NextImage(), u"a.bmp");
    EXPECT_EQ(status_[1], u"Next: a.bmp");
    EXPECT_TRUE(banner_->SlideTimerOn());
    EXPECT_TRUE(banner_->PicShow().PictureEmpty());
    gate_->Release();
    ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    EXPECT_FALSE(banner_->PicShow().PictureEmpty());

    // Closed again before the tick, because the tick asks for b.bmp at once; otherwise it could be
    // done before the checks.
    gate_->Hold();
    Tick();
    ASSERT_TRUE(gate_->WaitStarted());
    EXPECT_TRUE(banner_->Decoding());
    // The transition runs to its end and the window answers while the decode is held.
    PumpUntilIdle();
    EXPECT_FALSE(banner_->PicShow().TransitionRunning());
    EXPECT_TRUE(banner_->SlideTimerOn());
    EXPECT_EQ(gate_->finished, 1);  // the set-up's only
    EXPECT_EQ(banner_->NextImage(), u"b.bmp");

    // The next slide is due before its picture has come: it follows the picture.
    Tick();
    EXPECT_FALSE(banner_->PicShow().TransitionRunning());
    EXPECT_FALSE(banner_->SlideTimerOn());
    EXPECT_EQ(banner_->CurrentImage(), u"a.bmp");
    gate_->Hold();
    gate_->Release();
    ASSERT_TRUE(PumpUntil([&] { return banner_->CurrentImage() == u"b.bmp"; }));
    EXPECT_EQ(status_[0], u"Showing: b.bmp");
    EXPECT_TRUE(banner_->PicShow().TransitionRunning());
    ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    EXPECT_EQ(banner_->NextImage(), u"a.bmp");
    EXPECT_EQ(status_[1], u"Next: a.bmp");
    // Picture() is the one loaded for the next slide, not the one moving in: b.bmp is showing
    // while a.bmp is held ready.
    EXPECT_EQ(banner_->PicShow().Picture()->At(0, 0), ColourOf(photos, L"a.bmp"));
    // a.bmp's second turn takes the picture decoded for its first.
    EXPECT_EQ(host_.decodedMessages, 2);
    EXPECT_EQ(gate_->finished, 2);
}

// The program's start holds the banner's decoding back until its window has
// shown: the first picture is asked for at once and decoded only then.
class BannerHeldPicturesTest : public BannerWorkerTest {
protected:
    BannerHeldPicturesTest() { holdPictures_ = true; }
};

TEST_F(BannerHeldPicturesTest, TheFirstPictureWaitsForTheReleaseThenComes) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a.bmp", L"b.bmp"});
    banner_->SetUp(photos);
    EXPECT_EQ(banner_->NextImage(), u"a.bmp");
    // Long enough for a decode of a small bitmap to be done many times over.
    const DWORD until = GetTickCount() + 300;
    // Ends either on a decode that came too early or after 300 ms; the result is not used because
    // the next lines tell the two apart.
    PumpUntil([&] { return !banner_->Decoding() || GetTickCount() > until; });
    EXPECT_TRUE(banner_->Decoding());
    EXPECT_EQ(gate_->finished, 0);
    EXPECT_TRUE(banner_->PicShow().PictureEmpty());

    banner_->ReleasePictures();
    ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    EXPECT_EQ(gate_->finished, 1);
    EXPECT_FALSE(banner_->PicShow().PictureEmpty());
    EXPECT_EQ(banner_->PicShow().Picture()->At(0, 0), ColourOf(photos, L"a.bmp"));
}

TEST_F(BannerWorkerTest, ClosingWhileADecodeRunsNeitherWaitsForItNorReceivesItsPicture) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp", L"b.bmp"}));
    host_.decodedMessages = 0;
    gate_->Hold();
    Tick();
    ASSERT_TRUE(gate_->WaitStarted());

    host_.banner = nullptr;
    banner_.reset();
    EXPECT_EQ(gate_->finished, 1);  // gone without waiting for the decode

    gate_->Release();
    ASSERT_TRUE(gate_->WaitFinished());
    // Whatever the worker could have posted by now would be in the queue.
    Sleep(100);
    int rounds = 0;
    // Twenty rounds without a real condition, just to dispatch whatever is queued. The host window
    // still exists, so a late message would be counted.
    PumpUntil([&] { return ++rounds > 20; });
    EXPECT_EQ(host_.decodedMessages, 0);
}

TEST_F(BannerWorkerTest, ARestoreOrANewFolderDuringADecodeTakesOnlyTheNewFoldersPicture) {
    SetUpAndDecode(MakeFolder(L"Photos", {L"a.bmp", L"b.bmp"}));
    host_.decodedMessages = 0;
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "reload after a restore" : "folder chooser");
        const std::u16string folder = MakeFolder(restore ? L"Images" : L"Chosen", {L"x.bmp"});
        gate_->Hold();
        Tick();
        ASSERT_TRUE(gate_->WaitStarted());
        if (restore) {
            banner_->ReloadAfterRestore(folder);
        } else {
            dialogs_.folderAnswer = folder;
            Click(ids::kBtnChangePath);
        }
        EXPECT_EQ(banner_->ImageFolder(), folder);
        gate_->Release();
        // The tick started a transition too, so both it and the decode have to be over before the
        // picture is compared.
        ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding() && !banner_->PicShow().TransitionRunning(); }));
        EXPECT_EQ(banner_->NextImage(), u"x.bmp");
        EXPECT_EQ(status_[1], u"Next: x.bmp");
        EXPECT_EQ(banner_->PicShow().Picture()->At(0, 0), ColourOf(folder, L"x.bmp"));
        // The count runs through both rounds: 1 after the first, 2 after the second. A message for
        // the abandoned picture would make it larger.
        EXPECT_EQ(host_.decodedMessages, restore ? 1 : 2);  // only the new picture's message was posted
    }
}

TEST_F(BannerWorkerTest, AThrowingDecodeDropsThePictureWithoutABox) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a-throws.bmp", L"b.bmp"});
    SetUpAndDecode(photos);  // draws a-throws.bmp first
    EXPECT_EQ(banner_->ImageFiles(), std::vector<std::u16string>{u"b.bmp"});
    EXPECT_EQ(banner_->NextImage(), u"b.bmp");
    EXPECT_EQ(status_[2], u"1 Image(s)");

    // On the worker: the same.
    dialogs_.folderAnswer = MakeFolder(L"Other", {L"c.bmp", L"d.bmp", L"e-throws.bmp"});
    // The counter stands at 2 after the two draws of the set-up: 2 % 3 picks e-throws.bmp, and of
    // the two files left 3 % 2 picks d.bmp.
    Click(ids::kBtnChangePath);  // draws e-throws.bmp, then d.bmp
    ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    EXPECT_EQ(banner_->ImageFiles(), (std::vector<std::u16string>{u"c.bmp", u"d.bmp"}));
    EXPECT_EQ(banner_->NextImage(), u"d.bmp");
    EXPECT_EQ(status_[2], u"2 Image(s)");
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_TRUE(banner_->SlideTimerOn());
}

TEST_F(BannerWorkerTest, ANewPlacementDecodesTheNextPictureAgainForIt) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a.bmp"});
    SetUpAndDecode(photos);
    // Both decodes come from the same file, so colour cannot tell them apart; only the picture
    // object itself shows that it was made anew.
    const win::PictureRef before = banner_->PicShow().Picture();
    Click(ids::kCkStretch);  // the picture's place changes
    EXPECT_TRUE(banner_->Decoding());
    ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    EXPECT_NE(banner_->PicShow().Picture(), before);
    EXPECT_EQ(banner_->NextImage(), u"a.bmp");

    const win::PictureRef stretched = banner_->PicShow().Picture();
    SetWindowPos(banner_->PicShow().Handle(), nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    EXPECT_NE(banner_->PicShow().Picture(), stretched);
    Click(ids::kBtnChangeFrameColor);  // not a placement: nothing decoded
    EXPECT_FALSE(banner_->Decoding());
}

// While the first picture waits for the worker, the listed folder is renamed away and another folder with a picture of
// the same name put at its path: the banner shows the listed folder's picture, never the one that took its place.
TEST_F(BannerWorkerTest, ThePictureComesFromTheListedFolderAfterAnotherTakesItsPath) {
    const std::u16string photos = MakeFolder(L"Photos", {L"a.bmp"});
    const Argb listed = ColourOf(photos, L"a.bmp");
    gate_->Hold();
    banner_->SetUp(photos);
    ASSERT_TRUE(gate_->WaitStarted());
    ASSERT_TRUE(MoveFileW(win::Wide(photos), (win::ToWide(photos) + L"-moved").c_str()));
    // The path is free again, so this makes a new folder whose a.bmp takes the next colour.
    MakeFolder(L"Photos", {L"a.bmp"});
    // Guards the test itself: with equal colours the comparison below could not tell the two files
    // apart.
    ASSERT_NE(ColourOf(photos, L"a.bmp"), listed);
    gate_->Release();
    ASSERT_TRUE(PumpUntil([&] { return !banner_->Decoding(); }));
    ASSERT_FALSE(banner_->PicShow().PictureEmpty());
    EXPECT_EQ(banner_->PicShow().Picture()->At(0, 0), listed);
    EXPECT_EQ(banner_->ImageFiles(), std::vector<std::u16string>{u"a.bmp"});
}

// The program's decoder, which first asks the main window for an answer from
// the thread it decodes on: a window that waits for a decode cannot answer.
// Each decode is noted with its file name and whether the window answered.
class AnswerProbe {
public:
    using Decode = std::pair<std::wstring, bool>;

    // The decoder keeps the probe alive: the worker may outlive the test's banner.
    static win::PictureDecoder Decoder(const std::shared_ptr<AnswerProbe>& probe) {
        return [probe](const win::PictureJob& job) {
            // On the window's own thread the message would be a plain call: that is no answer.
            DWORD_PTR result = 0;
            // WM_NULL does nothing, but from another thread it is answered only when the window's
            // thread handles messages. A nonzero return means an answer within 10 seconds; what
            // the call stores in result is not looked at.
            const bool answered = GetCurrentThreadId() != probe->windowThread_ &&
                                  SendMessageTimeoutW(probe->window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
            {
                // Taken after the message and let go before the decode. Held across the message,
                // it could block a window thread inside Decodes(), which then could not answer.
                std::lock_guard<std::mutex> guard(probe->lock_);
                // Keeps the file name alone. A path without a backslash is kept whole, as npos + 1
                // wraps to 0.
                probe->decodes_.emplace_back(job.path.substr(job.path.find_last_of(L'\\') + 1), answered);
            }
            return win::DecodeForBanner(job);
        };
    }

    std::vector<Decode> Decodes() {
        std::lock_guard<std::mutex> guard(lock_);
        return decodes_;
    }

    std::atomic<HWND> window{nullptr};

private:
    const DWORD windowThread_ = GetCurrentThreadId();
    std::mutex lock_;
    std::vector<Decode> decodes_;
};

class BannerHostileFilesTest : public BannerTest {
protected:
    BannerHostileFilesTest() { decoder_ = AnswerProbe::Decoder(probe_); }
    void SetUp() override {
        BannerTest::SetUp();
        // The window exists only after the base SetUp, and no folder is listed before the test's
        // own call, so it is known before the first decode.
        probe_->window = host_.Handle();
        // Only the test's own ticks: the slide timer waits longer than any test step.
        Slide(ids::kTbDisplayInterval, 9500);
    }

    std::shared_ptr<AnswerProbe> probe_ = std::make_shared<AnswerProbe>();
};

TEST_F(BannerHostileFilesTest, HostilePicturesLeaveTheShowWithoutABoxWhileTheWindowAnswers) {
    const std::u16string photos = MakeFolder(L"Hostile", {L"photo.bmp"});
    const Argb good = colour_;
    const std::wstring folder = win::ToWide(photos);
    ASSERT_TRUE(WriteBytes(folder + L"\\liar.bmp", LyingBitmap(25000, 25000)));
    // Junk too large to be a picture, and junk that is read and handed to the codecs.
    ASSERT_TRUE(MakeLongFile(folder + L"\\gigabyte.jpg", "not a picture", 1LL << 30));
    ASSERT_TRUE(MakeLongFile(folder + L"\\junk.jpg", "not a picture", 400LL << 20));

    SetUpAndDecode(photos);  // the scripted draws take every hostile file before the photo
    // In name order the list is gigabyte.jpg, junk.jpg, liar.bmp, photo.bmp. The draws are 0 % 4 =
    // 0 for gigabyte.jpg, 1 % 3 = 1 for liar.bmp among the three left, 2 % 2 = 0 for junk.jpg,
    // then photo.bmp. The true in each pair says the window answered during that decode.
    EXPECT_EQ(probe_->Decodes(),
              (std::vector<AnswerProbe::Decode>{
                  {L"gigabyte.jpg", true}, {L"liar.bmp", true}, {L"junk.jpg", true}, {L"photo.bmp", true}}));
    EXPECT_EQ(banner_->ImageFiles(), std::vector<std::u16string>{u"photo.bmp"});
    EXPECT_EQ(status_[kStatusCount], u"1 Image(s)");
    EXPECT_EQ(status_[kStatusNext], u"Next: photo.bmp");
    EXPECT_TRUE(banner_->SlideTimerOn());

    // The show goes on with the good picture.
    Tick();
    PumpUntilIdle();
    EXPECT_EQ(banner_->CurrentImage(), u"photo.bmp");
    EXPECT_EQ(status_[kStatusShowing], u"Showing: photo.bmp");
    ASSERT_TRUE(banner_->PicShow().Picture());
    EXPECT_EQ(banner_->PicShow().Picture()->At(0, 0), good);
    EXPECT_TRUE(banner_->SlideTimerOn());
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_TRUE(dialogs_.warnings.empty());
}

// A metafile that names a colour profile on a share, and a link to a picture elsewhere: the link is not listed, the
// metafile is decoded and dropped without playing the record, and the show goes on with the photo. (Under Wine 8,
// which makes no symbolic links, only the metafile is there to skip.)
TEST_F(BannerHostileFilesTest, PicturesThatReachOutAreSkippedAndTheShowGoesOn) {
    const std::u16string photos = MakeFolder(L"Reaching", {L"photo.bmp"});
    const Argb good = colour_;
    const std::wstring folder = win::ToWide(photos);
    const std::wstring elsewhere = folder_ + L"\\Elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(Encode(elsewhere + L"\\other.bmp", GUID_ContainerFormatBmp, Pixels(64, 32, 0x0000FF)));
    ASSERT_TRUE(MakeSymbolicLink(folder + L"\\linked.bmp", elsewhere + L"\\other.bmp", false));
    // Drawn outside the listed folder, so that only the copy with the added record is there to be
    // decoded.
    ASSERT_TRUE(DrawMetafile(elsewhere + L"\\plain.emf", RGB(255, 0, 0)));
    ASSERT_TRUE(WriteBytes(folder + L"\\colour-profile.emf",
                           WithMetafileRecord(ReadBytes(elsewhere + L"\\plain.emf"), 113,  // EMR_SETICMPROFILEW
                                              ProfileRecordBody(L"\\\\127.0.0.1\\lumaret\\profile.icm"))));

    SetUpAndDecode(photos);
    // 0 % 2 draws colour-profile.emf first, and then the photo is alone. linked.bmp must be in
    // neither this record nor the list below.
    EXPECT_EQ(probe_->Decodes(),
              (std::vector<AnswerProbe::Decode>{{L"colour-profile.emf", true}, {L"photo.bmp", true}}));
    EXPECT_EQ(banner_->ImageFiles(), std::vector<std::u16string>{u"photo.bmp"});
    EXPECT_TRUE(banner_->SlideTimerOn());

    Tick();
    PumpUntilIdle();
    EXPECT_EQ(banner_->CurrentImage(), u"photo.bmp");
    ASSERT_TRUE(banner_->PicShow().Picture());
    EXPECT_EQ(banner_->PicShow().Picture()->At(0, 0), good);
    EXPECT_TRUE(banner_->SlideTimerOn());
    EXPECT_TRUE(dialogs_.boxes.empty());
    EXPECT_TRUE(dialogs_.warnings.empty());
}

}  // namespace
}  // namespace lumaret

#include "app/banner.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/control_ids.h"
#include "promotions/promotion_settings.h"
#include "slideshow/image_folder.h"
#include "slideshow/picture_loader_win.h"
#include "slideshow/slide_timer.h"
#include "win/dpi.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

using namespace ids;

// Labels and group boxes of the settings panel that no handler touches.
enum PanelDecorationId : int {
    kLblStyle = 240,
    kGbProgressControl = 241,
    kGbImagePlacement = 242,
    kGbBackground = 243,
    kLblBackgroundMode = 244,
    kGbFrame = 245,
    kLblFrameWidth = 246,
    kLblDisplayInterval = 247,
};

enum Page { kTransitionPage = 0, kLayoutPage = 1, kImagesPage = 2 };

constexpr wchar_t kPicShowHint[] = L"Double click for photo slideshow software";
constexpr COLORREF kClGray = RGB(0x80, 0x80, 0x80);

// The settings panel at 96 DPI, in the client coordinates of its page.
struct PanelControl {
    int id;
    Page page;
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    int x, y, width, height;
};

constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kNumber = ES_NUMBER | ES_LEFT | WS_TABSTOP;
constexpr DWORD kUpDown = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kTrack = TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP;

const PanelControl kPanelControls[] = {
    {kLblStyle, kTransitionPage, L"STATIC", L"Style:", kLabel, 8, 10, 60, 13},
    {kCbStyle, kTransitionPage, L"COMBOBOX", L"", kList, 8, 26, 196, 300},
    {kLblStyleNo, kTransitionPage, L"STATIC", L"[ #0 ]", kLabel, 8, 52, 120, 13},
    {kGbProgressControl, kTransitionPage, L"BUTTON", L" Progress Control ", kGroup, 8, 70, 196, 160},
    {kRbProgressAuto, kTransitionPage, L"BUTTON", L"Automatic", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 18, 88, 84,
     17},
    {kRbProgressManual, kTransitionPage, L"BUTTON", L"Manual", BS_AUTORADIOBUTTON, 110, 88, 84, 17},
    {kLblProgressStep, kTransitionPage, L"STATIC", L"Step (%):", kLabel, 18, 114, 88, 13},
    {kEdtProgressStep, kTransitionPage, L"EDIT", L"", kNumber, 110, 111, 60, 21},
    {kUdProgressStep, kTransitionPage, UPDOWN_CLASSW, L"", kUpDown, 170, 111, 17, 21},
    {kLblProgressDelay, kTransitionPage, L"STATIC", L"Interval (ms):", kLabel, 18, 140, 88, 13},
    {kEdtProgressDelay, kTransitionPage, L"EDIT", L"", kNumber, 110, 137, 60, 21},
    {kUdProgressDelay, kTransitionPage, UPDOWN_CLASSW, L"", kUpDown, 170, 137, 17, 21},
    {kCkExactTiming, kTransitionPage, L"BUTTON", L"Preserve Exact Timing", kCheck, 18, 164, 180, 17},
    {kCkThreaded, kTransitionPage, L"BUTTON", L"Use Separate Thread", kCheck, 18, 184, 180, 17},
    {kTbProgress, kTransitionPage, TRACKBAR_CLASSW, L"", kTrack, 12, 202, 188, 26},

    {kGbImagePlacement, kLayoutPage, L"BUTTON", L" Image Placement ", kGroup, 8, 8, 196, 86},
    {kCkCenter, kLayoutPage, L"BUTTON", L"Center", kCheck, 18, 26, 176, 17},
    {kCkStretch, kLayoutPage, L"BUTTON", L"Stretch / Shrink", kCheck, 18, 46, 176, 17},
    {kCkProportional, kLayoutPage, L"BUTTON", L"Preserve Aspect Ratio", kCheck, 18, 66, 176, 17},
    {kGbBackground, kLayoutPage, L"BUTTON", L" Background ", kGroup, 8, 100, 196, 78},
    {kLblBackgroundMode, kLayoutPage, L"STATIC", L"Mode:", kLabel, 18, 122, 40, 13},
    {kCbBackgroundMode, kLayoutPage, L"COMBOBOX", L"", kList, 62, 118, 132, 120},
    {kBtnChangeBackground, kLayoutPage, L"BUTTON", L"Change Background...", kPush, 18, 146, 176, 23},
    {kGbFrame, kLayoutPage, L"BUTTON", L" Frame ", kGroup, 8, 184, 196, 50},
    {kLblFrameWidth, kLayoutPage, L"STATIC", L"Width:", kLabel, 18, 206, 40, 13},
    {kEdtFrameWidth, kLayoutPage, L"EDIT", L"", kNumber, 62, 202, 40, 21},
    {kUdFrameWidth, kLayoutPage, UPDOWN_CLASSW, L"", kUpDown, 102, 202, 17, 21},
    {kBtnChangeFrameColor, kLayoutPage, L"BUTTON", L"Change Color...", kPush, 112, 201, 84, 23},

    {kBtnChangePath, kImagesPage, L"BUTTON", L"Select Images Folder...", kPush, 8, 10, 196, 25},
    {kCkOverDraw, kImagesPage, L"BUTTON", L"Over Draw Images (same size only)", kCheck, 8, 44, 196, 17},
    {kLblDisplayInterval, kImagesPage, L"STATIC", L"Display Interval:", kLabel, 8, 74, 100, 13},
    {kLblDisplayIntervalValue, kImagesPage, L"STATIC", L"[ 1.0 Seconds ]", kLabel, 110, 74, 94, 13},
    {kTbDisplayInterval, kImagesPage, TRACKBAR_CLASSW, L"", kTrack, 4, 92, 204, 30},
};

// The up-downs and the edits they drive.
const struct {
    int upDown;
    int buddy;
    int low;
    int high;
    int increment;
} kUpDowns[] = {
    {kUdProgressStep, kEdtProgressStep, 1, 25, 1},
    {kUdProgressDelay, kEdtProgressDelay, 5, 1000, 5},
    {kUdFrameWidth, kEdtFrameWidth, 0, 10, 1},
};

// The controls that manual progress disables.
const int kAutomaticOnlyControls[] = {kLblProgressStep,  kEdtProgressStep, kUdProgressStep, kLblProgressDelay,
                                      kEdtProgressDelay, kUdProgressDelay, kCkExactTiming,  kCkThreaded};

const wchar_t* const kBackgroundModeNames[] = {L"None", L"Tile", L"Stretch", L"Center"};

// Room for some ten pictures of the banner's size.
constexpr std::size_t kDecodedPictureBudget = 8u << 20;

// Resource names of the pictures stored with the program.
constexpr wchar_t kBackgroundResource[] = L"BANNER_BACKGROUND";

bool IsChecked(HWND control) {
    return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND control, bool checked) {
    SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int UpDownPosition(HWND upDown) {
    return static_cast<int>(SendMessageW(upDown, UDM_GETPOS32, 0, 0));
}

std::u16string PictureFilter() {
    // "All (*.jpg;...)|*.jpg;...|" then one entry per format.
    const std::u16string mask = PictureFileMask();
    std::u16string filter = u"All (" + mask + u")|" + mask;
    for (const auto& extension : PictureExtensions())
        filter += u"|*." + extension + u"|*." + extension;
    return filter;
}

}  // namespace

Banner::Banner(DialogPort& dialogs, RandomSource& random, StatusWriter writeStatus, win::PictureDecoder decode)
    : dialogs_(dialogs),
      writeStatus_(std::move(writeStatus)),
      decode_(decode ? std::move(decode) : win::PictureDecoder(win::DecodeForBanner)),
      driver_(*this, *this, random),
      decoded_(kDecodedPictureBudget) {}

Banner::~Banner() {
    // A decode still running ends on its own; its picture reaches nobody.
    worker_.reset();
    picShow_.OnResize = nullptr;
    if (mainWindow_)
        KillTimer(mainWindow_, kSlideTimerId);
    picShow_.OnStart = nullptr;
    picShow_.OnStop = nullptr;
    picShow_.OnProgress = nullptr;
    picShow_.OnDblClick = nullptr;
    picShow_.StopTransition();
    if (tooltip_)
        DestroyWindow(tooltip_);
}

bool Banner::Create(const BannerPlacement& placement) {
    mainWindow_ = placement.mainWindow;
    pages_[kTransitionPage] = placement.transitionPage;
    pages_[kLayoutPage] = placement.layoutPage;
    pages_[kImagesPage] = placement.imagesPage;

    const int dpi = placement.dpi;
    const RECT& r = placement.picShow;
    if (!picShow_.Create(mainWindow_, kPicShow, win::Scale(r.left, dpi), win::Scale(r.top, dpi),
                         win::Scale(r.right - r.left, dpi), win::Scale(r.bottom - r.top, dpi)))
        return false;
    // The component as the window is designed.
    if (auto tile = win::LoadPictureResource(GetModuleHandleW(nullptr), kBackgroundResource))
        picShow_.SetBgPicture(std::make_shared<const Pixels>(std::move(*tile)));
    picShow_.SetColor(RGB(0, 0, 0));
    picShow_.SetBgMode(BgMode::Tiled);
    picShow_.SetCenter(true);
    picShow_.SetStretch(false);
    picShow_.SetProportional(true);
    picShow_.SetFrameWidth(1);
    picShow_.SetFrameColor(kClGray);
    picShow_.SetStyle(0);
    picShow_.SetStep(1);
    picShow_.SetDelay(25);
    picShow_.SetExactTiming(true);
    picShow_.SetThreaded(true);
    picShow_.SetOverDraw(true);
    picShow_.SetManual(false);
    picShow_.SetReverse(false);
    picShow_.OnStart = [this] { PicShowStart(); };
    picShow_.OnStop = [this] { PicShowStop(); };
    picShow_.OnProgress = [this] { PicShowProgress(); };
    picShow_.OnDblClick = [this] { PicShowDblClick(); };
    picShow_.OnResize = [this] { PlacementChanged(); };
    EnableWindow(picShow_.Handle(), FALSE);
    worker_ = std::make_unique<win::PictureWorker>(mainWindow_, kMsgPictureDecoded, decode_);

    if (placement.settingsPanel == PanelTiming::kWithComponent)
        CreateSettingsPanel(dpi, placement.font);
    ready_ = true;
    return true;
}

void Banner::CreateSettingsPanel(int dpi, HFONT font) {
    if (panelMade_ || !picShow_.Handle())
        return;
    // The first values of the controls are not changes.
    const bool wasReady = ready_;
    ready_ = false;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow_, nullptr,
                               win::Window::Instance(), nullptr);
    AddTooltip(picShow_.Handle(), win::FromWide(kPicShowHint));
    MakePanelControls();
    panelMade_ = true;
    LayOut(dpi, font);
    // The banner may have been set up before the panel existed.
    if (stylesWanted_)
        ListStyles();
    SyncSettingsPanel();
    // A style the slideshow chose meanwhile shows as cbStyleChange shows it.
    if (picShow_.Style() > 0)
        ShowStyle();
    ready_ = wasReady;
}

void Banner::MakePanelControls() {
    for (const auto& control : kPanelControls) {
        HWND page = pages_[control.page];
        if (!page)
            continue;
        AddControl(page, control.id, control.className, control.text, control.style,
                   std::wstring(control.className) == L"EDIT" ? WS_EX_CLIENTEDGE : 0);
    }
    for (const auto& upDown : kUpDowns) {
        HWND control = Control(upDown.upDown);
        if (!control)
            continue;
        SendMessageW(control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Control(upDown.buddy)), 0);
        SendMessageW(control, UDM_SETRANGE32, upDown.low, upDown.high);
        UDACCEL accel{0, static_cast<UINT>(upDown.increment)};
        SendMessageW(control, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    }
    if (HWND mode = Control(kCbBackgroundMode)) {
        for (const wchar_t* name : kBackgroundModeNames)
            SendMessageW(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    if (HWND interval = Control(kTbDisplayInterval)) {
        SendMessageW(interval, TBM_SETRANGEMIN, FALSE, kMinDisplayIntervalMs);
        SendMessageW(interval, TBM_SETRANGEMAX, FALSE, kMaxDisplayIntervalMs);
        SendMessageW(interval, TBM_SETLINESIZE, 0, kDisplayIntervalStepMs);
        SendMessageW(interval, TBM_SETPAGESIZE, 0, kDisplayIntervalStepMs);
        SendMessageW(interval, TBM_SETTICFREQ, kDisplayIntervalStepMs, 0);
        SendMessageW(interval, TBM_SETPOS, TRUE, timerInterval_);
    }
    if (HWND progress = Control(kTbProgress)) {
        SendMessageW(progress, TBM_SETRANGEMIN, FALSE, 0);
        SendMessageW(progress, TBM_SETRANGEMAX, FALSE, 100);
        SendMessageW(progress, TBM_SETPAGESIZE, 0, 5);
        SendMessageW(progress, TBM_SETTICFREQ, 10, 0);
    }
    AddTooltip(Control(kCbStyle), u"");
}

HWND Banner::AddControl(HWND page, int id, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle) {
    HWND control = CreateWindowExW(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), win::Window::Instance(), nullptr);
    if (control)
        controls_.push_back(control);
    return control;
}

HWND Banner::Control(int id) const {
    for (HWND control : controls_) {
        if (GetDlgCtrlID(control) == id)
            return control;
    }
    return nullptr;
}

void Banner::LayOut(int dpi, HFONT font) {
    // The controls are placed in their pages' coordinates: a new size of the
    // window leaves them where they are.
    if (!panelMade_ || (!font && dpi == laidOutDpi_))
        return;
    laidOutDpi_ = dpi;
    for (const auto& control : kPanelControls) {
        HWND window = Control(control.id);
        if (!window)
            continue;
        // A combo box's height is that of its open list.
        SetWindowPos(window, nullptr, win::Scale(control.x, dpi), win::Scale(control.y, dpi),
                     win::Scale(control.width, dpi), win::Scale(control.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        if (font)
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Up-downs follow their edits.
    for (const auto& upDown : kUpDowns) {
        if (HWND control = Control(upDown.upDown))
            SendMessageW(control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Control(upDown.buddy)), 0);
    }
}

void Banner::SyncSettingsPanel() {
    SendMessageW(Control(kCbStyle), CB_SETCURSEL, picShow_.Style() > 0 ? picShow_.Style() - 1 : -1, 0);
    SetChecked(Control(kRbProgressAuto), !picShow_.Manual());
    SetChecked(Control(kRbProgressManual), picShow_.Manual());
    SendMessageW(Control(kUdProgressStep), UDM_SETPOS32, 0, picShow_.Step());
    SendMessageW(Control(kUdProgressDelay), UDM_SETPOS32, 0, picShow_.Delay());
    SetChecked(Control(kCkExactTiming), picShow_.ExactTiming());
    SetChecked(Control(kCkThreaded), picShow_.Threaded());
    SendMessageW(Control(kTbProgress), TBM_SETPOS, TRUE, picShow_.TransitionProgress());
    SetChecked(Control(kCkOverDraw), picShow_.OverDraw());
    SetChecked(Control(kCkCenter), picShow_.Center());
    SetChecked(Control(kCkStretch), picShow_.Stretch());
    SetChecked(Control(kCkProportional), picShow_.Proportional());
    SendMessageW(Control(kCbBackgroundMode), CB_SETCURSEL, static_cast<int>(picShow_.BackgroundMode()), 0);
    SendMessageW(Control(kUdFrameWidth), UDM_SETPOS32, 0, picShow_.FrameWidth());
    SendMessageW(Control(kTbDisplayInterval), TBM_SETPOS, TRUE, timerInterval_);
    SetProgressControlsEnabled(!picShow_.Manual());
}

void Banner::SetUp(const std::u16string& photosFolder) {
    EnableWindow(picShow_.Handle(), TRUE);
    stylesWanted_ = true;
    if (panelMade_) {
        ListStyles();
        SyncSettingsPanel();
        SetProgressRange();
    }
    driver_.SetUp(photosFolder);
    StateChanged();
}

void Banner::ListStyles() {
    HWND styles = Control(kCbStyle);
    if (!styles)
        return;
    std::vector<std::u16string> names;
    win::TPicShow::ListStyleNames(names);
    SendMessageW(styles, WM_SETREDRAW, FALSE, 0);
    SendMessageW(styles, CB_RESETCONTENT, 0, 0);
    SendMessageW(styles, CB_INITSTORAGE, names.size(), names.size() * 32);
    for (const auto& name : names)
        SendMessageW(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::Wide(name)));
    SendMessageW(styles, WM_SETREDRAW, TRUE, 0);
}

void Banner::SetProgressRange() {
    if (HWND progress = Control(kTbProgress)) {
        SendMessageW(progress, TBM_SETRANGEMIN, FALSE, 0);
        SendMessageW(progress, TBM_SETRANGEMAX, TRUE, 100);
        SendMessageW(progress, TBM_SETTICFREQ, 10, 0);
    }
}

void Banner::ReloadAfterRestore(const std::u16string& imagesFolder) {
    if (!Enabled())
        return;
    driver_.ReloadAfterRestore(imagesFolder);
    StateChanged();
}

bool Banner::Enabled() const {
    return picShow_.Handle() && IsWindowEnabled(picShow_.Handle());
}

bool Banner::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == kMsgPictureDecoded) {
        TakeDecodedPicture(wParam);
        *result = 0;
        return true;
    }
    if (!ready_)
        return false;
    switch (message) {
        case WM_TIMER:
            if (wParam != kSlideTimerId)
                return false;
            TimerTimer();
            *result = 0;
            return true;
        case WM_COMMAND: {
            HWND control = reinterpret_cast<HWND>(lParam);
            if (!control || std::find(controls_.begin(), controls_.end(), control) == controls_.end())
                return false;
            *result = 0;
            return OnCommand(LOWORD(wParam), HIWORD(wParam));
        }
        case WM_HSCROLL: {
            HWND control = reinterpret_cast<HWND>(lParam);
            if (!control || std::find(controls_.begin(), controls_.end(), control) == controls_.end())
                return false;
            *result = 0;
            return OnScroll(control);
        }
        default:
            return false;
    }
}

bool Banner::OnCommand(int id, int code) {
    switch (id) {
        case kCbStyle:
            if (code == CBN_SELCHANGE)
                cbStyleChange();
            return true;
        case kCbBackgroundMode:
            if (code == CBN_SELCHANGE)
                cbBackgroundModeChange();
            return true;
        case kEdtProgressStep:
            if (code == EN_CHANGE)
                edtProgressStepChange();
            return true;
        case kEdtProgressDelay:
            if (code == EN_CHANGE)
                edtProgressDelayChange();
            return true;
        case kEdtFrameWidth:
            if (code == EN_CHANGE)
                edtFrameWidthChange();
            return true;
        default:
            break;
    }
    if (code != BN_CLICKED)
        return true;
    switch (id) {
        case kRbProgressAuto:
            // A radio button's click counts when it becomes checked.
            if (picShow_.Manual())
                rbProgressAutoClick();
            break;
        case kRbProgressManual:
            if (!picShow_.Manual())
                rbProgressManualClick();
            break;
        case kCkExactTiming:
            ckExactTimingClick();
            break;
        case kCkThreaded:
            ckThreadedClick();
            break;
        case kCkOverDraw:
            ckOverDrawClick();
            break;
        case kCkCenter:
            ckCenterClick();
            break;
        case kCkStretch:
            ckStretchClick();
            break;
        case kCkProportional:
            ckProportionalClick();
            break;
        case kBtnChangeBackground:
            btnChangeBackgroundClick();
            break;
        case kBtnChangeFrameColor:
            btnChangeFrameColorClick();
            break;
        case kBtnChangePath:
            btnChangePathClick();
            break;
        default:
            break;
    }
    return true;
}

bool Banner::OnScroll(HWND control) {
    switch (GetDlgCtrlID(control)) {
        case kTbProgress:
            tbProgressChange();
            return true;
        case kTbDisplayInterval:
            tbDisplayIntervalChange();
            return true;
        default:
            return false;
    }
}

void Banner::TimerTimer() {
    driver_.ShowNextSlide();
    StateChanged();
}

void Banner::PicShowStart() {
    driver_.PicShowStart();
    StateChanged();
}

void Banner::PicShowStop() {
    driver_.PicShowStop();
}

void Banner::PicShowProgress() {
    if (panelMade_)
        SendMessageW(Control(kTbProgress), TBM_SETPOS, TRUE, picShow_.TransitionProgress());
}

void Banner::PicShowDblClick() {
    dialogs_.ShellOpen(mainWindow_, SlideshowPageAddress(), SW_SHOW);
}

void Banner::btnChangePathClick() {
    const std::u16string proposed = driver_.ImageFolder();
    if (auto chosen = dialogs_.BrowseForFolder(kFolderChooserInstruction, proposed)) {
        driver_.LoadImageFolder(*chosen);
        StateChanged();
    }
}

void Banner::StateChanged() {
    if (OnStateChanged)
        OnStateChanged();
}

void Banner::cbStyleChange() {
    const int item = static_cast<int>(SendMessageW(Control(kCbStyle), CB_GETCURSEL, 0, 0));
    if (item < 0 || item + 1 == picShow_.Style())
        return;
    picShow_.SetStyle(item + 1);
    ShowStyle();
    // A hint on show under the pointer goes, so the new one shows at the next pause.
    HWND combo = Control(kCbStyle);
    POINT cursor{};
    RECT area{};
    if (tooltip_ && GetCursorPos(&cursor) && GetWindowRect(combo, &area) && PtInRect(&area, cursor))
        SendMessageW(tooltip_, TTM_POP, 0, 0);
}

// The style's number in lblStyleNo, repainted at once, and its name as the
// hint of cbStyle.
void Banner::ShowStyle() {
    HWND label = Control(kLblStyleNo);
    win::SetWindowTextOf(label, StyleNumberLabel(picShow_.Style()));
    UpdateWindow(label);
    SetTooltip(Control(kCbStyle), picShow_.StyleName());
}

void Banner::rbProgressAutoClick() {
    picShow_.SetManual(false);
    SetProgressControlsEnabled(true);
    driver_.UpdateSlideTimer();
}

void Banner::rbProgressManualClick() {
    picShow_.SetManual(true);
    SetProgressControlsEnabled(false);
    HWND progress = Control(kTbProgress);
    SendMessageW(progress, TBM_SETPAGESIZE, 0, picShow_.Step());
    SendMessageW(progress, TBM_SETPOS, TRUE, picShow_.TransitionProgress());
    driver_.UpdateSlideTimer();
    if (!picShow_.TransitionRunning() && !picShow_.PictureEmpty()) {
        UpdateWindow(mainWindow_);
        picShow_.StartTransition();
    }
}

void Banner::SetProgressControlsEnabled(bool automatic) {
    for (int id : kAutomaticOnlyControls)
        EnableWindow(Control(id), automatic);
    EnableWindow(Control(kTbProgress), !automatic);
}

void Banner::edtProgressStepChange() {
    picShow_.SetStep(UpDownPosition(Control(kUdProgressStep)));
}

void Banner::edtProgressDelayChange() {
    picShow_.SetDelay(UpDownPosition(Control(kUdProgressDelay)));
}

void Banner::ckExactTimingClick() {
    picShow_.SetExactTiming(IsChecked(Control(kCkExactTiming)));
}

void Banner::ckThreadedClick() {
    picShow_.SetThreaded(IsChecked(Control(kCkThreaded)));
}

void Banner::tbProgressChange() {
    if (picShow_.Manual())
        picShow_.SetTransitionProgress(static_cast<int>(SendMessageW(Control(kTbProgress), TBM_GETPOS, 0, 0)));
}

void Banner::ckOverDrawClick() {
    picShow_.SetOverDraw(IsChecked(Control(kCkOverDraw)));
}

void Banner::ckCenterClick() {
    picShow_.SetCenter(IsChecked(Control(kCkCenter)));
    PlacementChanged();
}

void Banner::ckStretchClick() {
    picShow_.SetStretch(IsChecked(Control(kCkStretch)));
    PlacementChanged();
}

void Banner::ckProportionalClick() {
    picShow_.SetProportional(IsChecked(Control(kCkProportional)));
    PlacementChanged();
}

void Banner::cbBackgroundModeChange() {
    const int item = static_cast<int>(SendMessageW(Control(kCbBackgroundMode), CB_GETCURSEL, 0, 0));
    if (item >= 0 && item <= static_cast<int>(BgMode::Centered))
        picShow_.SetBgMode(static_cast<BgMode>(item));
}

void Banner::btnChangeBackgroundClick() {
    const auto file = dialogs_.OpenPictureFile(mainWindow_, u"Select Background Image", PictureFilter());
    if (!file)
        return;
    auto picture = win::LoadPictureFile(win::ToWide(*file));
    if (!picture) {
        // The background keeps its picture; the user learns why nothing changed.
        dialogs_.ShowMessageBox(mainWindow_, *file + u"\r\nThe file cannot be read as a picture.", kApplicationTitle,
                                mb::kOk | mb::kIconError);
        return;
    }
    picShow_.SetBgPicture(std::make_shared<const Pixels>(std::move(*picture)));
}

void Banner::edtFrameWidthChange() {
    picShow_.SetFrameWidth(UpDownPosition(Control(kUdFrameWidth)));
    PlacementChanged();
}

void Banner::btnChangeFrameColorClick() {
    if (auto colour = dialogs_.PickColour(mainWindow_, picShow_.FrameColor()))
        picShow_.SetFrameColor(static_cast<COLORREF>(*colour));
}

void Banner::tbDisplayIntervalChange() {
    timerInterval_ = static_cast<int>(SendMessageW(Control(kTbDisplayInterval), TBM_GETPOS, 0, 0));
    // A running timer starts its wait anew with the new interval.
    if (driver_.SlideTimerOn())
        SetTimer(mainWindow_, kSlideTimerId, static_cast<UINT>(timerInterval_), nullptr);
    HWND label = Control(kLblDisplayIntervalValue);
    win::SetWindowTextOf(label, DisplayIntervalLabel(timerInterval_));
}

void Banner::SetStatusText(int panel, const std::u16string& text) {
    if (writeStatus_)
        writeStatus_(panel, text);
}

void Banner::ShowEmptyFolderWarning(const std::u16string& text) {
    dialogs_.WarningDialog(text);
}

void Banner::SetSlideTimer(bool on) {
    if (!mainWindow_)
        return;
    if (on)
        SetTimer(mainWindow_, kSlideTimerId, static_cast<UINT>(timerInterval_), nullptr);
    else
        KillTimer(mainWindow_, kSlideTimerId);
}

void Banner::SetComponentEnabled(bool enabled) {
    EnableWindow(picShow_.Handle(), enabled);
}

bool Banner::ProgressAutomatic() const {
    // Before the panel exists its radio buttons would show the component's mode.
    if (!panelMade_)
        return !picShow_.Manual();
    return IsChecked(Control(kRbProgressAuto));
}

bool Banner::TransitionRunning() const {
    return picShow_.TransitionRunning();
}

void Banner::StopTransition() {
    picShow_.StopTransition();
}

void Banner::StartTransition() {
    picShow_.StartTransition();
}

int Banner::StyleCount() const {
    // Before the panel exists: the number of names it will list.
    if (!panelMade_)
        return stylesWanted_ ? kTransitionStyleCount : 0;
    return static_cast<int>(SendMessageW(Control(kCbStyle), CB_GETCOUNT, 0, 0));
}

void Banner::SelectStyle(int item) {
    if (!panelMade_) {
        // As cbStyleChange would; the panel shows the style when it is made.
        if (item >= 0 && item + 1 != picShow_.Style())
            picShow_.SetStyle(item + 1);
        return;
    }
    SendMessageW(Control(kCbStyle), CB_SETCURSEL, item, 0);
    cbStyleChange();
}

bool Banner::FolderExists(const std::u16string& folder) {
    return win::FolderExists(win::ToWide(folder));
}

std::vector<DirEntry> Banner::ListFolder(const std::u16string& folder) {
    return win::ListFolderEntries(win::ToWide(folder));
}

bool Banner::DecodeHere(const std::u16string& path) {
    DecodedPictureKey key = KeyFor(path);
    std::optional<Pixels> picture;
    try {
        picture = decode_(win::PictureJob{win::ToWide(path), key.place.scene, key.place.width, key.place.height});
    } catch (...) {
        // Unreadable, as on the worker: no box, the picture leaves the show.
        picture.reset();
    }
    if (!picture)
        return false;
    auto shared = std::make_shared<const Pixels>(std::move(*picture));
    decoded_.Put(key, shared);
    decodedFor_ = std::move(key);
    picShow_.SetPicture(std::move(shared));
    return true;
}

void Banner::RequestPicture(const std::u16string& path) {
    decodedFor_ = KeyFor(path);
    if (auto kept = decoded_.Find(decodedFor_)) {
        picShow_.SetPicture(std::move(kept));
        driver_.PictureDecoded(path, true);
        return;
    }
    const PicturePlace& place = decodedFor_.place;
    if (!worker_ || !worker_->Request(win::PictureJob{win::ToWide(path), place.scene, place.width, place.height}))
        driver_.PictureDecoded(path, DecodeHere(path));
}

void Banner::CancelPicture() {
    if (worker_)
        worker_->Cancel();
}

PicturePlace Banner::Place() const {
    return PicturePlace{picShow_.Scene(), picShow_.Width(), picShow_.Height()};
}

DecodedPictureKey Banner::KeyFor(const std::u16string& path) const {
    DecodedPictureKey key;
    key.path = path;
    key.place = Place();
    // A file replaced or changed since it was decoded is decoded anew.
    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (GetFileAttributesExW(win::Wide(path), GetFileExInfoStandard, &file)) {
        key.fileSize = (std::uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow;
        key.fileTime = (std::uint64_t{file.ftLastWriteTime.dwHighDateTime} << 32) | file.ftLastWriteTime.dwLowDateTime;
    }
    return key;
}

void Banner::TakeDecodedPicture(WPARAM ticket) {
    if (!worker_)
        return;
    std::optional<win::DecodedPicture> decoded = worker_->Take(ticket);
    if (!decoded)
        return;
    const std::u16string path = win::FromWide(decoded->path);
    const bool readable = decoded->pixels.has_value();
    if (readable) {
        auto picture = std::make_shared<const Pixels>(std::move(*decoded->pixels));
        if (path == decodedFor_.path)
            decoded_.Put(decodedFor_, picture);
        picShow_.SetPicture(std::move(picture));
    }
    driver_.PictureDecoded(path, readable);
    StateChanged();
}

void Banner::PlacementChanged() {
    if (!driver_.IsSetUp() || SamePlace(Place(), decodedFor_.place))
        return;
    driver_.DecodeNextAgain();
    StateChanged();
}

void Banner::AddTooltip(HWND tool, const std::u16string& text) {
    if (!tooltip_ || !tool)
        return;
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    std::wstring wide = win::ToWide(text);
    info.lpszText = wide.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Banner::SetTooltip(HWND tool, const std::u16string& text) {
    if (!tooltip_ || !tool)
        return;
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    std::wstring wide = win::ToWide(text);
    info.lpszText = wide.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace lumaret

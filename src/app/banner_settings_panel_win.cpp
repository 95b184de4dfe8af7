/*
 * Builds the settings controls on three pages and keeps them in step with the slideshow component.
 * Place stores the pages, and Create then makes the controls from one table, sizes them for the
 * DPI, fills them from the component and only then starts listening. From there a control's
 * message goes through OnMessage to OnCommand or OnScroll and on to a small handler, which reads
 * the control, sets the component and, where the slideshow itself is concerned, tells the host.
 * The other way, Sync, SelectStyle and ShowProgress write to the controls. Until the controls
 * exist, the queries are answered from the component and the stylesWanted_ flag.
 */
#include "app/banner_settings_panel.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/control_ids.h"
#include "picture/picture_loader_win.h"
#include "slideshow/image_folder.h"
#include "slideshow/slide_timer.h"
#include "transitions/transition_styles.h"
#include "win/dpi.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

using namespace ids;

// Labels and group boxes of the settings panel that no handler touches.
enum PanelDecorationId : int {
    // Control finds a window by id and takes the first match, so these numbers must stay distinct
    // from the ids of the controls that have handlers.
    kLblStyle = 240,
    kGbProgressControl = 241,
    kGbImagePlacement = 242,
    kGbBackground = 243,
    kLblBackgroundMode = 244,
    kGbFrame = 245,
    kLblFrameWidth = 246,
    kLblDisplayInterval = 247,
};

// The values index pages_, so they must run from 0 to 2 in step with that array's size.
enum Page { kTransitionPage = 0, kLayoutPage = 1, kImagesPage = 2 };

constexpr wchar_t kPicShowHint[] = L"Double click for photo slideshow software";

// The settings panel at 96 DPI, in the client coordinates of its page.
struct PanelControl {
    // Given to CreateWindowExW in place of a menu handle; Control and OnCommand know the control
    // by it later.
    int id;
    Page page;
    const wchar_t* className;
    const wchar_t* text;
    // Only what is particular to the control: AddControl adds WS_CHILD and WS_VISIBLE to each.
    DWORD style;
    int x, y, width, height;
};

constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kNumber = ES_NUMBER | ES_LEFT | WS_TABSTOP;
// UDS_SETBUDDYINT makes the up-down write its position into the edit as text and read it back from
// there. UDS_NOTHOUSANDS keeps the largest delay as "1000" instead of a text with a digit
// separator. There is no UDS_AUTOBUDDY, because kUpDowns names the pairs explicitly.
constexpr DWORD kUpDown = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kTrack = TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP;

// Controls are created in the order of the rows, and that order is also their tab order within a
// page. The two radio buttons must stay next to each other, with WS_GROUP on the first, to act as
// one group.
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
    // Range and increment are in the setting's own unit. The delay runs from 5 to 1000 in steps of
    // 5, so one arrow click takes 20 to 25.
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

// The item's index is used directly as the BgMode value, in Sync and in cbBackgroundModeChange, so
// the order here must follow that enum.
const wchar_t* const kBackgroundModeNames[] = {L"None", L"Tile", L"Stretch", L"Center"};

bool IsChecked(HWND control) {
    return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND control, bool checked) {
    SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Asks the up-down, not the edit: it reads its buddy's text itself and applies the range set in
// MakeControls, so the handlers need no parsing of their own.
int UpDownPosition(HWND upDown) {
    return static_cast<int>(SendMessageW(upDown, UDM_GETPOS32, 0, 0));
}

// The result is a run of label and pattern pairs separated by "|". With the extensions jpg and png
// and the mask "*.jpg;*.png" it reads "All (*.jpg;*.png)|*.jpg;*.png|*.jpg|*.jpg|*.png|*.png".
std::u16string PictureFilter() {
    // "All (*.jpg;...)|*.jpg;...|" then one entry per format.
    const std::u16string mask = PictureFileMask();
    std::u16string filter = u"All (" + mask + u")|" + mask;
    for (const auto& extension : PictureExtensions())
        filter += u"|*." + extension + u"|*." + extension;
    return filter;
}

}  // namespace

BannerSettingsPanel::BannerSettingsPanel(win::TPicShow& picShow, DialogPort& dialogs, BannerSettingsHost& host)
    : picShow_(picShow), dialogs_(dialogs), host_(host) {}

// The controls are children of their pages and are destroyed with them. The tooltip is a popup
// without a parent page, so the panel destroys it itself.
BannerSettingsPanel::~BannerSettingsPanel() {
    if (tooltip_)
        DestroyWindow(tooltip_);
}

// Only stores the handles. It has to come before Create, which makes nothing while one of the
// three pages is null.
void BannerSettingsPanel::Place(HWND mainWindow, const SettingsPages& pages) {
    mainWindow_ = mainWindow;
    pages_[kTransitionPage] = pages.transition;
    pages_[kLayoutPage] = pages.layout;
    pages_[kImagesPage] = pages.images;
}

// An early return leaves made_ false, so a later call can still make the panel once the
// component's window and the pages exist. The steps below depend on their order: controls, layout,
// style list, values, and listening last.
void BannerSettingsPanel::Create(int dpi, HFONT font) {
    // Without its pages the controls would have no parent to go on.
    if (made_ || !picShow_.Handle() || !pages_[kTransitionPage] || !pages_[kLayoutPage] || !pages_[kImagesPage])
        return;
    // Edits send EN_CHANGE for text set by the program too. If the handlers ran while the up-downs
    // are being set up, they would write unfinished values back into the component.
    listening_ = false;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow_, nullptr,
                               win::Window::Instance(), nullptr);
    AddTooltip(picShow_.Handle(), win::FromWide(kPicShowHint));
    MakeControls();
    // Set before LayOut, which returns at once while the panel is not made; the controls would
    // otherwise keep the zero size they are created with.
    made_ = true;
    LayOut(dpi, font);
    // The banner may have been set up before the panel existed.
    if (stylesWanted_)
        ListStyles();
    // Runs after ListStyles, because a style can be selected in cbStyle only once its item is in
    // the list.
    Sync();
    // A style the slideshow chose meanwhile shows as cbStyleChange shows it.
    if (picShow_.Style() > 0)
        ShowStyle();
    listening_ = true;
}

void BannerSettingsPanel::MakeControls() {
    for (const auto& control : kPanelControls) {
        HWND page = pages_[control.page];
        if (!page)
            continue;
        AddControl(page, control.id, control.className, control.text, control.style,
                   std::wstring(control.className) == L"EDIT" ? WS_EX_CLIENTEDGE : 0);
    }
    // A second pass over the finished controls, so that both the up-down and its edit can be found
    // by id, whatever the order of the table.
    for (const auto& upDown : kUpDowns) {
        HWND control = Control(upDown.upDown);
        if (!control)
            continue;
        SendMessageW(control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Control(upDown.buddy)), 0);
        SendMessageW(control, UDM_SETRANGE32, upDown.low, upDown.high);
        // A single entry that applies from second 0: holding an arrow down repeats the same
        // increment and never speeds it up.
        UDACCEL accel{0, static_cast<UINT>(upDown.increment)};
        SendMessageW(control, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    }
    if (HWND mode = Control(kCbBackgroundMode)) {
        for (const wchar_t* name : kBackgroundModeNames)
            SendMessageW(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // The range goes in before the position, because a track bar limits a position to the range it
    // has at that moment. Line and page size are equal, so an arrow key and a click beside the
    // thumb move by the same step.
    if (HWND interval = Control(kTbDisplayInterval)) {
        SendMessageW(interval, TBM_SETRANGEMIN, FALSE, kMinDisplayIntervalMs);
        SendMessageW(interval, TBM_SETRANGEMAX, FALSE, kMaxDisplayIntervalMs);
        SendMessageW(interval, TBM_SETLINESIZE, 0, kDisplayIntervalStepMs);
        SendMessageW(interval, TBM_SETPAGESIZE, 0, kDisplayIntervalStepMs);
        SendMessageW(interval, TBM_SETTICFREQ, kDisplayIntervalStepMs, 0);
        SendMessageW(interval, TBM_SETPOS, TRUE, host_.DisplayInterval());
    }
    // The bar counts in percent. The page size of 5 is a starting value: rbProgressManualClick
    // replaces it with the component's step.
    if (HWND progress = Control(kTbProgress)) {
        SendMessageW(progress, TBM_SETRANGEMIN, FALSE, 0);
        SendMessageW(progress, TBM_SETRANGEMAX, FALSE, 100);
        SendMessageW(progress, TBM_SETPAGESIZE, 0, 5);
        SendMessageW(progress, TBM_SETTICFREQ, 10, 0);
    }
    // Registers cbStyle as a tool of the tooltip now, since the update that ShowStyle sends later
    // only changes tools already added.
    AddTooltip(Control(kCbStyle), u"");
}

HWND BannerSettingsPanel::AddControl(HWND page,
                                     int id,
                                     const wchar_t* className,
                                     const wchar_t* text,
                                     DWORD style,
                                     DWORD exStyle) {
    HWND control = CreateWindowExW(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), win::Window::Instance(), nullptr);
    // A window that could not be made is left out, so controls_ holds no null handle and Control
    // returns null for its id.
    if (control)
        controls_.push_back(control);
    return control;
}

HWND BannerSettingsPanel::Control(int id) const {
    for (HWND control : controls_) {
        if (GetDlgCtrlID(control) == id)
            return control;
    }
    return nullptr;
}

// Passing a font forces a new layout even at the same DPI. laidOutDpi_ starts at 0, so the first
// call from Create places the controls with or without a font.
void BannerSettingsPanel::LayOut(int dpi, HFONT font) {
    // The controls are placed in their pages' coordinates: a new size of the
    // window leaves them where they are.
    if (!made_ || (!font && dpi == laidOutDpi_))
        return;
    laidOutDpi_ = dpi;
    for (const auto& control : kPanelControls) {
        HWND window = Control(control.id);
        if (!window)
            continue;
        // A combo box's height is that of its open list.
        SetWindowPos(window, nullptr, win::Scale(control.x, dpi), win::Scale(control.y, dpi),
                     win::Scale(control.width, dpi), win::Scale(control.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        // WM_SETFONT passes on the handle alone, without a copy of the font, so the font must live
        // as long as the controls use it.
        if (font)
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Up-downs follow their edits.
    for (const auto& upDown : kUpDowns) {
        // Sending the buddy again makes UDS_ALIGNRIGHT fit the up-down to the right edge of its
        // edit, taking the room from the edit's width. It must therefore come after the loop that
        // gives the edits their new size; the up-down's own place in the table does not last.
        if (HWND control = Control(upDown.upDown))
            SendMessageW(control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Control(upDown.buddy)), 0);
    }
}

// Copies the component's settings, and the host's display interval, into the controls. The check,
// selection and track bar messages used here send no notification back; only the up-downs do,
// through the text of their edits.
void BannerSettingsPanel::Sync() {
    // Styles count from 1 and list items from 0: style 3 selects item 2. Style 0 gives -1, which
    // clears the selection.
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
    SendMessageW(Control(kTbDisplayInterval), TBM_SETPOS, TRUE, host_.DisplayInterval());
    SetProgressControlsEnabled(!picShow_.Manual());
}

// The null test matters because a menu or accelerator WM_COMMAND, and a WM_HSCROLL from a window's
// own scroll bar, carry no control handle in lParam.
bool BannerSettingsPanel::Owns(HWND control) const {
    return control && std::find(controls_.begin(), controls_.end(), control) != controls_.end();
}

// Before the panel exists this only sets the flag, which StyleCount answers from and Create acts
// on. Afterwards the list is filled at once, and Sync follows because refilling it drops the
// selection.
void BannerSettingsPanel::ListStylesWhenMade() {
    stylesWanted_ = true;
    if (made_) {
        ListStyles();
        Sync();
        SetProgressRange();
    }
}

void BannerSettingsPanel::ListStyles() {
    HWND styles = Control(kCbStyle);
    if (!styles)
        return;
    std::vector<std::u16string> names;
    win::TPicShow::ListStyleNames(names);
    // Redrawing is off while the list is emptied and refilled, so the combo box does not repaint
    // for each name. CB_INITSTORAGE reserves the memory up front; its sizes are an estimate and
    // set no limit.
    SendMessageW(styles, WM_SETREDRAW, FALSE, 0);
    SendMessageW(styles, CB_RESETCONTENT, 0, 0);
    SendMessageW(styles, CB_INITSTORAGE, names.size(), names.size() * 32);
    for (const auto& name : names)
        SendMessageW(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win::Wide(name)));
    SendMessageW(styles, WM_SETREDRAW, TRUE, 0);
}

void BannerSettingsPanel::SetProgressRange() {
    if (HWND progress = Control(kTbProgress)) {
        SendMessageW(progress, TBM_SETRANGEMIN, FALSE, 0);
        SendMessageW(progress, TBM_SETRANGEMAX, TRUE, 100);
        SendMessageW(progress, TBM_SETTICFREQ, 10, 0);
    }
}

bool BannerSettingsPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!listening_ || (message != WM_COMMAND && message != WM_HSCROLL))
        return false;
    HWND control = reinterpret_cast<HWND>(lParam);
    if (!Owns(control))
        return false;
    if (message == WM_COMMAND)
        OnCommand(LOWORD(wParam), HIWORD(wParam));
    else
        OnScroll(control);
    // True for every message of an owned control, including notification codes that OnCommand
    // ignores, so the caller can treat them as dealt with.
    return true;
}

// Works in two stages, as codes have a meaning only per kind of control. Combo boxes and edits are
// settled first and always return, so the BN_CLICKED test after them applies to the remaining ids,
// the buttons.
void BannerSettingsPanel::OnCommand(int id, int code) {
    switch (id) {
        case kCbStyle:
            if (code == CBN_SELCHANGE)
                cbStyleChange();
            return;
        case kCbBackgroundMode:
            if (code == CBN_SELCHANGE)
                cbBackgroundModeChange();
            return;
        case kEdtProgressStep:
            if (code == EN_CHANGE)
                edtProgressStepChange();
            return;
        case kEdtProgressDelay:
            if (code == EN_CHANGE)
                edtProgressDelayChange();
            return;
        case kEdtFrameWidth:
            if (code == EN_CHANGE)
                edtFrameWidthChange();
            return;
        default:
            break;
    }
    if (code != BN_CLICKED)
        return;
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
}

// The scroll code is not looked at: the handlers ask the track bar for its position, so dragging,
// keys and clicks all take the same path.
void BannerSettingsPanel::OnScroll(HWND control) {
    switch (GetDlgCtrlID(control)) {
        case kTbProgress:
            tbProgressChange();
            return;
        case kTbDisplayInterval:
            tbDisplayIntervalChange();
            return;
        default:
            return;
    }
}

bool BannerSettingsPanel::ProgressAutomatic() const {
    // Before the panel exists its radio buttons would show the component's mode.
    if (!made_)
        return !picShow_.Manual();
    // An auto radio button changes its check before it sends BN_CLICKED, so a host that asks from
    // within ProgressModeChanged already gets the new mode.
    return IsChecked(Control(kRbProgressAuto));
}

int BannerSettingsPanel::StyleCount() const {
    // Before the panel exists: the number of names it will list.
    if (!made_)
        return stylesWanted_ ? kTransitionStyleCount : 0;
    return static_cast<int>(SendMessageW(Control(kCbStyle), CB_GETCOUNT, 0, 0));
}

// Items count from 0, so item 4 sets style 5 on both paths. A negative item, or the style already
// set, changes nothing before the panel exists, just as in cbStyleChange.
void BannerSettingsPanel::SelectStyle(int item) {
    if (!made_) {
        // As cbStyleChange would; the panel shows the style when it is made.
        if (item >= 0 && item + 1 != picShow_.Style())
            picShow_.SetStyle(item + 1);
        return;
    }
    SendMessageW(Control(kCbStyle), CB_SETCURSEL, item, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler has to be called directly for the
    // component to learn of the style.
    cbStyleChange();
}

// TBM_SETPOS sends no WM_HSCROLL, so showing the progress does not come back through
// tbProgressChange as a request to change it.
void BannerSettingsPanel::ShowProgress() {
    if (made_)
        SendMessageW(Control(kTbProgress), TBM_SETPOS, TRUE, picShow_.TransitionProgress());
}

void BannerSettingsPanel::btnChangePathClick() {
    // Without a chosen folder the host is not called, and the slideshow keeps the folder it has.
    if (auto chosen = dialogs_.BrowseForFolder(kFolderChooserInstruction, host_.ImagesFolder()))
        host_.ImagesFolderChosen(*chosen);
}

void BannerSettingsPanel::cbStyleChange() {
    const int item = static_cast<int>(SendMessageW(Control(kCbStyle), CB_GETCURSEL, 0, 0));
    // Choosing the current style again ends here, so SetStyle is not repeated and the hint stays
    // on show. With style 5 set, that is item 4.
    if (item < 0 || item + 1 == picShow_.Style())
        return;
    picShow_.SetStyle(item + 1);
    ShowStyle();
    // A hint on show under the pointer goes, so the new one shows at the next pause.
    HWND combo = Control(kCbStyle);
    // The cursor and the window rectangle are both in screen coordinates, so they can be compared
    // without conversion.
    POINT cursor{};
    RECT area{};
    if (tooltip_ && GetCursorPos(&cursor) && GetWindowRect(combo, &area) && PtInRect(&area, cursor))
        SendMessageW(tooltip_, TTM_POP, 0, 0);
}

// The style's number in lblStyleNo, repainted at once, and its name as the
// hint of cbStyle.
void BannerSettingsPanel::ShowStyle() {
    HWND label = Control(kLblStyleNo);
    win::SetWindowTextOf(label, StyleNumberLabel(picShow_.Style()));
    UpdateWindow(label);
    SetTooltip(Control(kCbStyle), picShow_.StyleName());
}

// The component changes first and the host is told last, so that it finds the new mode in place
// when it reacts.
void BannerSettingsPanel::rbProgressAutoClick() {
    picShow_.SetManual(false);
    SetProgressControlsEnabled(true);
    host_.ProgressModeChanged();
}

// Besides switching the mode, this gives the track bar something to control: the bar takes the
// component's step and present progress, and a transition is started when none is running and
// there is a picture to show.
void BannerSettingsPanel::rbProgressManualClick() {
    picShow_.SetManual(true);
    SetProgressControlsEnabled(false);
    HWND progress = Control(kTbProgress);
    SendMessageW(progress, TBM_SETPAGESIZE, 0, picShow_.Step());
    SendMessageW(progress, TBM_SETPOS, TRUE, picShow_.TransitionProgress());
    host_.ProgressModeChanged();
    if (!picShow_.TransitionRunning() && !picShow_.PictureEmpty()) {
        // Pending painting of the main window is finished before the transition starts.
        UpdateWindow(mainWindow_);
        picShow_.StartTransition();
    }
}

// The track bar is the mirror image of the other controls: it can be moved only in manual mode,
// while step, delay, timing and thread apply only to automatic progress.
void BannerSettingsPanel::SetProgressControlsEnabled(bool automatic) {
    for (int id : kAutomaticOnlyControls)
        EnableWindow(Control(id), automatic);
    EnableWindow(Control(kTbProgress), !automatic);
}

void BannerSettingsPanel::edtProgressStepChange() {
    picShow_.SetStep(UpDownPosition(Control(kUdProgressStep)));
}

void BannerSettingsPanel::edtProgressDelayChange() {
    picShow_.SetDelay(UpDownPosition(Control(kUdProgressDelay)));
}

void BannerSettingsPanel::ckExactTimingClick() {
    picShow_.SetExactTiming(IsChecked(Control(kCkExactTiming)));
}

void BannerSettingsPanel::ckThreadedClick() {
    picShow_.SetThreaded(IsChecked(Control(kCkThreaded)));
}

void BannerSettingsPanel::tbProgressChange() {
    // In automatic mode the component drives the bar through ShowProgress, so a position is taken
    // from it only when progress is manual.
    if (picShow_.Manual())
        picShow_.SetTransitionProgress(static_cast<int>(SendMessageW(Control(kTbProgress), TBM_GETPOS, 0, 0)));
}

void BannerSettingsPanel::ckOverDrawClick() {
    picShow_.SetOverDraw(IsChecked(Control(kCkOverDraw)));
}

void BannerSettingsPanel::ckCenterClick() {
    // An auto check box has already toggled when its click arrives, so its state is the new
    // setting. The component gets it before the host is told, because the host compares the next
    // picture's decode with the placement now in force.
    picShow_.SetCenter(IsChecked(Control(kCkCenter)));
    host_.PicturePlacementChanged();
}

void BannerSettingsPanel::ckStretchClick() {
    picShow_.SetStretch(IsChecked(Control(kCkStretch)));
    host_.PicturePlacementChanged();
}

void BannerSettingsPanel::ckProportionalClick() {
    picShow_.SetProportional(IsChecked(Control(kCkProportional)));
    host_.PicturePlacementChanged();
}

void BannerSettingsPanel::cbBackgroundModeChange() {
    const int item = static_cast<int>(SendMessageW(Control(kCbBackgroundMode), CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected. The bounds keep that, and anything past the
    // last mode, out of the cast.
    if (item >= 0 && item <= static_cast<int>(BgMode::Centered))
        picShow_.SetBgMode(static_cast<BgMode>(item));
}

void BannerSettingsPanel::btnChangeBackgroundClick() {
    const auto file = dialogs_.OpenPictureFile(mainWindow_, u"Select Background Image", PictureFilter());
    if (!file)
        return;
    // The file is read before the component is touched, so a failed load leaves the present
    // background as it was.
    auto picture = win::LoadPictureFile(win::ToWide(*file));
    if (!picture) {
        // The background keeps its picture; the user learns why nothing changed.
        dialogs_.ShowMessageBox(mainWindow_, *file + u"\r\nThe file cannot be read as a picture.", kApplicationTitle,
                                mb::kOk | mb::kIconError);
        return;
    }
    // The pixels are moved, not copied, into a shared read-only object, which stays alive for as
    // long as someone holds it.
    picShow_.SetBgPicture(std::make_shared<const Pixels>(std::move(*picture)));
}

void BannerSettingsPanel::edtFrameWidthChange() {
    // The frame's width affects the picture's place in the component, so the host is told here as
    // for the check boxes of the layout page.
    picShow_.SetFrameWidth(UpDownPosition(Control(kUdFrameWidth)));
    host_.PicturePlacementChanged();
}

void BannerSettingsPanel::btnChangeFrameColorClick() {
    // The test asks whether a colour was chosen, not what its value is, so black, which is 0, is
    // accepted too.
    if (auto colour = dialogs_.PickColour(mainWindow_, picShow_.FrameColor()))
        picShow_.SetFrameColor(static_cast<COLORREF>(*colour));
}

void BannerSettingsPanel::tbDisplayIntervalChange() {
    const int interval = static_cast<int>(SendMessageW(Control(kTbDisplayInterval), TBM_GETPOS, 0, 0));
    host_.DisplayIntervalChanged(interval);
    win::SetWindowTextOf(Control(kLblDisplayIntervalValue), DisplayIntervalLabel(interval));
}

// Does nothing without a tooltip window or a tool, so the panel also works when the tooltip could
// not be made.
void BannerSettingsPanel::AddTooltip(HWND tool, const std::u16string& text) {
    if (!tooltip_ || !tool)
        return;
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    // TTF_IDISHWND says that uId is the tool's window handle, and TTF_SUBCLASS lets the tooltip
    // watch the tool's mouse messages itself, so nobody has to relay them.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    std::wstring wide = win::ToWide(text);
    // lpszText is a plain pointer: the named string keeps the text alive until SendMessageW has
    // returned.
    info.lpszText = wide.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void BannerSettingsPanel::SetTooltip(HWND tool, const std::u16string& text) {
    if (!tooltip_ || !tool)
        return;
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    // The tooltip finds a tool by hwnd and uId together, so both must be built exactly as in
    // AddTooltip, or the new text reaches no tool.
    info.hwnd = GetParent(tool);
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    std::wstring wide = win::ToWide(text);
    info.lpszText = wide.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace lumaret

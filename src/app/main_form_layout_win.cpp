// TMainForm: the controls of the window and where they go. Places are in
// pixels at 96 DPI and scaled with the window's DPI. The controls of the two
// group boxes are given in the group box's coordinates, as designed, and are
// made siblings of the group box inside Panel1.
#include "app/main_form.h"

#include <commctrl.h>

#include "app/choice_list.h"
#include "app/control_ids.h"
#include "win/dpi.h"
#include "win/panel.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

constexpr int kClientWidth = 732;
constexpr int kClientHeight = 540;
constexpr int kPanelHeight = 260;  // Panel1, aligned to the bottom
constexpr int kPageControlWidth = 220;
constexpr int kBevelWidth = 1;
constexpr int kStatusBarHeight = 19;
// Right edges of the status bar's four panels (150, 150, 100 and 50 wide).
constexpr int kStatusPanelEdges[] = {150, 300, 400, 450};
constexpr int kCentredStatusPanel = 2;

constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

}  // namespace

// The control table. A friend of the window, so its rows can name the
// window's fields.
struct MainFormLayout {
    enum class Within { Panel1, GroupBox1, GroupBox2 };
    struct ControlPlace {
        HWND TMainForm::*field;
        int id;
        const wchar_t* className;
        const char16_t* text;
        DWORD style;
        Within within;
        int x, y, width, height;
    };
    static const ControlPlace kPanelControls[];
};

// Panel1's controls in tab order. Each WS_GROUP starts a group of the arrow
// keys: the six check boxes, the status line, the two radio buttons, the
// three buttons.
const MainFormLayout::ControlPlace MainFormLayout::kPanelControls[] = {
    {&TMainForm::GroupBox1, ids::kGroupBox1, WC_BUTTONW, u"Photo && Picture File Type", BS_GROUPBOX, Within::Panel1, 14,
     8, 707, 89},
    {&TMainForm::cbJPEG, ids::kCbJpeg, WC_BUTTONW, u"JPEG/JPG/JPE/JFIF", kCheckBox | WS_GROUP, Within::GroupBox1, 26,
     40, 119, 17},
    {&TMainForm::cbBMP, ids::kCbBmp, WC_BUTTONW, u"BMP/DIB/ICO", kCheckBox, Within::GroupBox1, 168, 40, 97, 17},
    {&TMainForm::cbPNG, ids::kCbPng, WC_BUTTONW, u"PNG", kCheckBox, Within::GroupBox1, 287, 40, 66, 17},
    {&TMainForm::cbTIFF, ids::kCbTiff, WC_BUTTONW, u"TIFF/TIF", kCheckBox, Within::GroupBox1, 382, 40, 97, 17},
    {&TMainForm::cbWDP, ids::kCbWdp, WC_BUTTONW, u"WDP/JXR", kCheckBox, Within::GroupBox1, 512, 40, 97, 17},
    {&TMainForm::cbGIF, ids::kCbGif, WC_BUTTONW, u"GIF", kCheckBox, Within::GroupBox1, 623, 40, 66, 17},
    // The status line below the check boxes; its own group, so the arrow keys
    // stay among the check boxes.
    {&TMainForm::lblState, ids::kLblState, WC_STATICW, u"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_GROUP,
     Within::GroupBox1, 26, 64, 660, 13},
    // The list of the restored types, in the status line's place; hidden
    // until a restore has handed off to Settings.
    {&TMainForm::lstChoices, ids::kLstChoices, kChoiceListClass, u"", 0, Within::GroupBox1, 26, 64, 660, 13},
    {&TMainForm::GroupBox2, ids::kGroupBox2, WC_BUTTONW, u"Apply to Users", BS_GROUPBOX, Within::Panel1, 14, 103, 707,
     66},
    {&TMainForm::rbCurrentUser, ids::kRbCurrentUser, WC_BUTTONW, u"Just me", kRadio | WS_GROUP, Within::GroupBox2, 25,
     32, 113, 17},
    {&TMainForm::rbAllUsers, ids::kRbAllUsers, WC_BUTTONW, u"All users on this computer", kRadio, Within::GroupBox2,
     382, 32, 187, 17},
    {&TMainForm::btnLumaret, ids::kBtnLumaret, WC_BUTTONW, u"Lumaret", kButton | WS_GROUP, Within::Panel1, 39, 190, 196,
     26},
    {&TMainForm::btnPhotosApp, ids::kBtnPhotosApp, WC_BUTTONW, u"Keep using Photos App", kButton, Within::Panel1, 290,
     190, 196, 26},
    {&TMainForm::btnExit, ids::kBtnExit, WC_BUTTONW, u"Exit", kButton, Within::Panel1, 536, 190, 167, 26},
    // The rights notice fits its label with room to spare at every DPI (about
    // 88% of its width in Tahoma), centred under the buttons.
    {&TMainForm::lblBottom, ids::kLblBottom, WC_STATICW, u"\u00A9 2016-2021 Morvane Software. All rights reserved.",
     SS_CENTER | SS_NOPREFIX | WS_GROUP, Within::Panel1, 194, 238, 339, 13},
};

namespace {

using ControlPlace = MainFormLayout::ControlPlace;
using Within = MainFormLayout::Within;
constexpr const auto& kPanelControls = MainFormLayout::kPanelControls;

const char16_t* const kTabSheetCaptions[] = {u"Transition", u"Layout", u"Images"};

// A control's place in Panel1's coordinates at 96 DPI.
RECT PanelPlace(const ControlPlace& control) {
    int x = control.x;
    int y = control.y;
    for (const ControlPlace& box : kPanelControls) {
        if ((control.within == Within::GroupBox1 && box.id == ids::kGroupBox1) ||
            (control.within == Within::GroupBox2 && box.id == ids::kGroupBox2)) {
            x += box.x;
            y += box.y;
        }
    }
    return RECT{x, y, x + control.width, y + control.height};
}

HMENU IdOf(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

void Move(HWND control, int x, int y, int width, int height) {
    if (control)
        SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

struct FontChange {
    HFONT font;
    BOOL redraw;
};

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM change) {
    const auto* fontChange = reinterpret_cast<const FontChange*>(change);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontChange->font), fontChange->redraw);
    return TRUE;
}

}  // namespace

int TMainForm::DesignClientWidth() const {
    return Scaled(kClientWidth);
}

int TMainForm::DesignClientHeight() const {
    return bannerShown_ ? Scaled(kClientHeight) : Scaled(kPanelHeight);
}

// Creates the controls in the order of the layout, which is also the z-order
// and the tab order. Panel1's controls are made at their places; LayOut
// places the aligned ones. The banner's settings panel (PageControl) is never
// shown: its sheets are made here, hidden, for the banner to know its pages,
// and the tab control that holds them right after the first show
// (CreatePageControl).
void TMainForm::CreateControls() {
    HINSTANCE instance = Instance();
    RegisterChoiceListClass();

    // The hidden settings panel's tab control and its three sheets are made
    // once the window shows. Posted before the banner posts its own request,
    // so the sheets are in the tab control before the banner puts its
    // controls on them.
    PostMessageW(Handle(), kMsgCreatePageControl, 0, 0);

    Bevel1 = win::CreateBevel(Handle(), ids::kBevel1, WS_VISIBLE, 0, 0, 0, 0);
    CreateBanner();
    StatusBar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE, 0, 0, 0, 0,
                                Handle(), IdOf(ids::kStatusBar), instance, nullptr);
    Panel1 = win::CreatePanel(Handle(), ids::kPanel1, WS_VISIBLE, 0, 0, 0, 0);

    for (const ControlPlace& control : kPanelControls) {
        const RECT place = PanelPlace(control);
        this->*control.field =
            CreateWindowExW(0, control.className, win::Wide(control.text), control.style | WS_CHILD | WS_VISIBLE,
                            Scaled(place.left), Scaled(place.top), Scaled(control.width), Scaled(control.height),
                            Panel1, IdOf(control.id), instance, nullptr);
    }
    panelControlsDpi_ = dpi_;
    ShowWindow(lstChoices, SW_HIDE);
    for (HWND box : {cbJPEG, cbBMP, cbPNG, cbTIFF, cbWDP, cbGIF})
        SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(rbAllUsers, BM_SETCHECK, BST_CHECKED, 0);
    UpdateRadioTabStops();
}

// The tab control of the settings panel, first in the z-order as designed,
// with its three sheets, which the banner's settings panel then fills.
void TMainForm::CreatePageControl() {
    if (PageControl)
        return;
    HWND* made[] = {&TabSheet1, &TabSheet2, &TabSheet3};
    const int sheetIds[] = {ids::kTabSheet1, ids::kTabSheet2, ids::kTabSheet3};
    for (int i = 0; i < 3; ++i) {
        if (!*made[i])
            *made[i] = win::CreatePanel(Handle(), sheetIds[i], 0, 0, 0, 0, 0);
    }
    PlaceBannerSettingsPages();
    PageControl = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, 0, 0, Handle(),
                                  IdOf(ids::kPageControl), Instance(), nullptr);
    if (!PageControl)
        return;
    SetWindowPos(PageControl, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageW(PageControl, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    HWND sheets[] = {TabSheet1, TabSheet2, TabSheet3};
    for (int i = 0; i < 3; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        std::wstring caption = win::ToWide(kTabSheetCaptions[i]);
        item.pszText = caption.data();
        SendMessageW(PageControl, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        SetParent(sheets[i], PageControl);
    }
    ShowWindow(TabSheet1, SW_SHOWNA);
    laidOut_ = false;
    LayOut();
}

// Aligned controls follow the client size as the form's alignment rules
// place them: Panel1 at the bottom, the status bar above it, the settings
// panel and the bevel at the left, the banner in the rest. Hidden aligned
// controls take no room.
void TMainForm::LayOut() {
    if (!Panel1)
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    const bool statusShown = IsWindowVisible(StatusBar) != FALSE;
    const bool pageShown = IsWindowVisible(PageControl) != FALSE;
    // The places follow from these alone; a pass with the same ones is
    // skipped.
    if (laidOut_ && client.right == laidOutClient_.right && client.bottom == laidOutClient_.bottom &&
        dpi_ == laidOutDpi_ && statusShown == laidOutStatus_ && pageShown == laidOutPage_)
        return;
    laidOut_ = true;
    laidOutClient_ = client;
    laidOutDpi_ = dpi_;
    laidOutStatus_ = statusShown;
    laidOutPage_ = pageShown;

    const int width = client.right;
    const int panelHeight = Scaled(kPanelHeight);
    int bottom = client.bottom - panelHeight;
    Move(Panel1, 0, bottom, width, panelHeight);

    const int statusHeight = Scaled(kStatusBarHeight);
    Move(StatusBar, 0, bottom - statusHeight, width, statusHeight);
    if (statusShown)
        bottom -= statusHeight;
    if (bottom < 0)
        bottom = 0;

    int left = 0;
    Move(PageControl, 0, 0, Scaled(kPageControlWidth), bottom);
    if (pageShown)
        left += Scaled(kPageControlWidth);
    Move(Bevel1, left, 0, Scaled(kBevelWidth), bottom);
    left += Scaled(kBevelWidth);
    Move(PicShow, left, 0, width - left, bottom);

    if (PageControl) {
        RECT page{0, 0, Scaled(kPageControlWidth), bottom};
        SendMessageW(PageControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
        for (HWND sheet : {TabSheet1, TabSheet2, TabSheet3})
            Move(sheet, page.left, page.top, page.right - page.left, page.bottom - page.top);
    }

    // Panel1's controls move only with the DPI.
    if (panelControlsDpi_ != dpi_) {
        for (const ControlPlace& control : kPanelControls) {
            const RECT place = PanelPlace(control);
            Move(this->*control.field, Scaled(place.left), Scaled(place.top), Scaled(control.width),
                 Scaled(control.height));
        }
        panelControlsDpi_ = dpi_;
    }
    UpdateStatusBarParts();
}

void TMainForm::ApplyFont() {
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    // Redrawn only when seen: at creation the window is still hidden.
    FontChange change{font_.Get(), IsWindowVisible(Handle())};
    EnumChildWindows(Handle(), &SetFontOfChild, reinterpret_cast<LPARAM>(&change));
}

void TMainForm::UpdateStatusBarParts() {
    int edges[4];
    for (int i = 0; i < 4; ++i)
        edges[i] = Scaled(kStatusPanelEdges[i]);
    SendMessageW(StatusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
}

void TMainForm::SetStatusText(int panel, const std::u16string& text) {
    // A leading tab centres a status bar panel's text.
    const std::u16string shown = panel == kCentredStatusPanel ? u"\t" + text : text;
    SendMessageW(StatusBar, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(win::Wide(shown)));
}

// Tab enters the radio group at the selected button, so only that one is a
// tab stop.
void TMainForm::UpdateRadioTabStops() {
    for (HWND radio : {rbCurrentUser, rbAllUsers}) {
        const LONG_PTR style = GetWindowLongPtrW(radio, GWL_STYLE);
        const bool checked = SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SetWindowLongPtrW(radio, GWL_STYLE, checked ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP}));
    }
}

}  // namespace lumaret

// TMainForm: the controls of the window made from the layout table and placed
// at the window's DPI.
#include "app/main_form_layout.h"

#include <commctrl.h>

#include <cstddef>
#include <iterator>

#include "app/choice_list.h"
#include "app/control_ids.h"
#include "app/main_form.h"
#include "win/dpi.h"
#include "win/panel.h"
#include "win/wide_text.h"

namespace lumaret {

namespace layout = main_form_layout;

// The window's field of each of Panel1's controls, in the layout table's
// order. A friend of the window, so its rows can name the window's fields.
struct MainFormLayout {
    struct Field {
        int id;
        HWND TMainForm::*field;
    };
    static constexpr Field kFields[] = {
        {ids::kGroupBox1, &TMainForm::GroupBox1},
        {ids::kCbJpeg, &TMainForm::cbJPEG},
        {ids::kCbBmp, &TMainForm::cbBMP},
        {ids::kCbPng, &TMainForm::cbPNG},
        {ids::kCbTiff, &TMainForm::cbTIFF},
        {ids::kCbWdp, &TMainForm::cbWDP},
        {ids::kCbGif, &TMainForm::cbGIF},
        {ids::kLblState, &TMainForm::lblState},
        {ids::kLstChoices, &TMainForm::lstChoices},
        {ids::kGroupBox2, &TMainForm::GroupBox2},
        {ids::kRbCurrentUser, &TMainForm::rbCurrentUser},
        {ids::kRbAllUsers, &TMainForm::rbAllUsers},
        {ids::kBtnLumaret, &TMainForm::btnLumaret},
        {ids::kBtnPhotosApp, &TMainForm::btnPhotosApp},
        {ids::kBtnExit, &TMainForm::btnExit},
        {ids::kLblBottom, &TMainForm::lblBottom},
    };
};

namespace {

using ControlPlace = layout::ControlPlace;
using Within = layout::Within;
constexpr const auto& kPanelControls = layout::kPanelControls;
constexpr const auto& kFields = MainFormLayout::kFields;

constexpr bool FieldsFollowTheLayout() {
    if (std::size(kFields) != std::size(kPanelControls))
        return false;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        if (kFields[i].id != kPanelControls[i].id)
            return false;
    }
    return true;
}
static_assert(FieldsFollowTheLayout(), "every control of the layout table has its field, in the table's order");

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
    return Scaled(layout::kClientWidth);
}

int TMainForm::DesignClientHeight() const {
    return bannerShown_ ? Scaled(layout::kClientHeight) : Scaled(layout::kPanelHeight);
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

    for (std::size_t i = 0; i < std::size(kPanelControls); ++i) {
        const ControlPlace& control = kPanelControls[i];
        const RECT place = PanelPlace(control);
        this->*kFields[i].field =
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
        std::wstring caption = win::ToWide(layout::kTabSheetCaptions[i]);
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
    const int panelHeight = Scaled(layout::kPanelHeight);
    int bottom = client.bottom - panelHeight;
    Move(Panel1, 0, bottom, width, panelHeight);

    const int statusHeight = Scaled(layout::kStatusBarHeight);
    Move(StatusBar, 0, bottom - statusHeight, width, statusHeight);
    if (statusShown)
        bottom -= statusHeight;
    if (bottom < 0)
        bottom = 0;

    int left = 0;
    Move(PageControl, 0, 0, Scaled(layout::kPageControlWidth), bottom);
    if (pageShown)
        left += Scaled(layout::kPageControlWidth);
    Move(Bevel1, left, 0, Scaled(layout::kBevelWidth), bottom);
    left += Scaled(layout::kBevelWidth);
    Move(PicShow, left, 0, width - left, bottom);

    if (PageControl) {
        RECT page{0, 0, Scaled(layout::kPageControlWidth), bottom};
        SendMessageW(PageControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
        for (HWND sheet : {TabSheet1, TabSheet2, TabSheet3})
            Move(sheet, page.left, page.top, page.right - page.left, page.bottom - page.top);
    }

    // Panel1's controls move only with the DPI.
    if (panelControlsDpi_ != dpi_) {
        for (std::size_t i = 0; i < std::size(kPanelControls); ++i) {
            const ControlPlace& control = kPanelControls[i];
            const RECT place = PanelPlace(control);
            Move(this->*kFields[i].field, Scaled(place.left), Scaled(place.top), Scaled(control.width),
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
        edges[i] = Scaled(layout::kStatusPanelEdges[i]);
    SendMessageW(StatusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
}

void TMainForm::SetStatusText(int panel, const std::u16string& text) {
    // A leading tab centres a status bar panel's text.
    const std::u16string shown = panel == layout::kCentredStatusPanel ? u"\t" + text : text;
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

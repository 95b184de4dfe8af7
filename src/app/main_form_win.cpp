// TMainForm: creation, the window's messages, keyboard focus, DPI changes,
// closing and destruction.
#include "app/main_form.h"

#include <commctrl.h>

#include <exception>
#include <string>

#include "app/banner.h"
#include "app/control_ids.h"
#include "app/resource_ids.h"
#include "base/decimal.h"
#include "commands/system_port.h"
#include "promotions/promotion_facts.h"
#include "promotions/rotation.h"
#include "slideshow/random_source.h"
#include "system/program_file_folder.h"
#include "win/dialog_port.h"
#include "win/dpi.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

// A fixed frame: the layout is designed for one size and does not stretch.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

constexpr wchar_t kFontFace[] = L"Tahoma";
constexpr int kFontPoints = 11;

std::u16string ReplaceAll(std::u16string text, const std::u16string& what, const std::u16string& with) {
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The top-left corner of a window of this size centred on the primary
// monitor.
POINT CentredOrigin(int width, int height) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& screen = monitor.rcMonitor;
    return POINT{screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2};
}

struct ControlSearch {
    int id;
    HWND found;
};

// Ends the walk over the window's descendants at the first with the id.
BOOL CALLBACK FindControl(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<ControlSearch*>(data);
    if (GetDlgCtrlID(child) != search->id)
        return TRUE;
    search->found = child;
    return FALSE;
}

}  // namespace

TMainForm::TMainForm(RegistryBackend& registry,
                     DialogPort& dialogs,
                     SystemPort& system,
                     UndoFolders& undoFolders,
                     PromotionFacts& promotionFacts,
                     DefaultChoiceWatches& choiceWatches,
                     ProgramFileFolder& programFolder)
    : registry_(registry),
      dialogs_(dialogs),
      system_(system),
      undoFolders_(undoFolders),
      promotionFacts_(promotionFacts),
      choiceWatches_(choiceWatches),
      programFolder_(programFolder) {}

TMainForm::~TMainForm() {
    // Destroy while this object is whole, so WM_DESTROY reaches FormDestroy.
    if (Handle())
        DestroyWindow(Handle());
}

HWND TMainForm::Control(int controlId) const {
    ControlSearch search{controlId, nullptr};
    EnumChildWindows(Handle(), &FindControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int TMainForm::Scaled(int value) const {
    return win::Scale(value, dpi_);
}

bool TMainForm::Create() {
    INITCOMMONCONTROLSEX controls{sizeof(controls),
                                  ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(IDI_LUMARET));
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_LUMARET), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = ids::kMainWindowClass;
    RegisterClassOnce(windowClass);

    // The monitor is known only once the window exists; WM_CREATE corrects
    // the size when its DPI differs from the system's.
    dpi_ = win::SystemDpi();
    RECT frame{0, 0, DesignClientWidth(), DesignClientHeight()};
    win::AdjustWindowRectForDpi(&frame, kFormStyle, kFormExStyle, dpi_);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const POINT origin = CentredOrigin(width, height);
    if (!CreateNative(kFormExStyle, ids::kMainWindowClass, win::Wide(kMainFormCaption), kFormStyle, origin.x, origin.y,
                      width, height, nullptr, nullptr))
        return false;

    try {
        FormCreate();
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
    return true;
}

void TMainForm::Show(int showCommand) {
    RECT window{};
    GetWindowRect(Handle(), &window);
    const POINT origin = CentredOrigin(window.right - window.left, window.bottom - window.top);
    // Made centred at its designed size, the window usually is there already.
    if (origin.x != window.left || origin.y != window.top)
        SetWindowPos(Handle(), nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Handle(), showCommand);
    UpdateWindow(Handle());
    if (banner_)
        banner_->ReleasePictures();
}

bool TMainForm::OnCreate() {
    dpi_ = win::WindowDpi(Handle());
    font_ = win::CreateScaledFont(kFontFace, kFontPoints, dpi_);
    CreateControls();
    ApplyFont();
    ResizeToClient(DesignClientWidth(), DesignClientHeight());
    LayOut();
    return true;
}

void TMainForm::FormCreate() {
    RuntimeRandom::SeedFromClock();
    isWow64_ = system_.DetectWow64();
    LoadRotationCounter();

    const std::u16string photos = programFolder_.ProgramDirectory() + u"\\Photos";
    const DWORD attributes = GetFileAttributesW(win::Wide(photos));
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        HideBanner();
    else
        SetUpBanner(photos);

    ApplyYearRule();
    // The status line last, after the required steps; it reads in the view
    // the window's WOW64 answer selects and never throws.
    RefreshStateLabel();
}

// Without "Photos" the banner goes, and the window loses its height, so only
// Panel1 shows. Decided once: nothing brings the banner back.
void TMainForm::HideBanner() {
    EnableWindow(PicShow, FALSE);
    RECT banner{};
    GetWindowRect(PicShow, &banner);
    ShowWindow(PicShow, SW_HIDE);
    bannerShown_ = false;

    RECT window{};
    GetWindowRect(Handle(), &window);
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left,
                 (window.bottom - window.top) - (banner.bottom - banner.top),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The rights notice ends its year range in the year it was written; in a
// later year every occurrence of that year reads the current one.
void TMainForm::ApplyYearRule() {
    const int year = promotionFacts_.CurrentYear();
    if (year <= kReleaseYear)
        return;
    win::SetWindowTextOf(lblBottom,
                         ReplaceAll(win::GetWindowTextOf(lblBottom), DecimalText(kReleaseYear), DecimalText(year)));
}

void TMainForm::FormDestroy() {
    StopChoiceList();
    DestroyBanner();
}

void TMainForm::btnExitClick() {
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

// Exit and the close box both arrive here. The close always goes ahead, also
// when the close-time steps fail.
void TMainForm::OnClose() {
    try {
        FormCloseQuery();
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
    DestroyWindow(Handle());
}

void TMainForm::ShowException(const std::exception* error) {
    const std::u16string text =
        error ? win::FromMessageBytes(error->what()) : std::u16string(u"An unexpected error occurred.");
    HWND owner = (Handle() && IsWindowVisible(Handle())) ? Handle() : nullptr;
    dialogs_.ShowMessageBox(owner, text, kApplicationTitle, mb::kOk | mb::kIconError);
}

void TMainForm::OnUnhandledException(const std::exception* error) {
    ShowException(error);
}

LRESULT TMainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgCreatePageControl) {
        CreatePageControl();
        return 0;
    }
    if (message == kMsgDefaultChoicesChanged) {
        RefreshChoiceList();
        return 0;
    }
    LRESULT bannerResult = 0;
    if (message != WM_CREATE && OnBannerMessage(message, wParam, lParam, &bannerResult))
        return bannerResult;

    switch (message) {
        case WM_CREATE:
            return OnCreate() ? 0 : -1;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_SIZE:
            LayOut();
            return 0;
        case WM_ACTIVATE:
            if (!HIWORD(wParam))  // not while minimised
                OnActivate(LOWORD(wParam) != WA_INACTIVE);
            // Back from Settings: the user may have picked there.
            if (LOWORD(wParam) != WA_INACTIVE)
                RefreshChoiceList();
            return 0;
        case DM_GETDEFID:
            return DefaultButtonId();
        case WM_NEXTDLGCTL: {
            // Keyboard navigation of IsDialogMessage on a window that is not a
            // dialog: lParam set means wParam is the control itself.
            HWND target =
                LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(Handle(), GetFocus(), wParam != 0);
            if (target)
                SetFocus(target);
            return 0;
        }
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_DESTROY:
            FormDestroy();
            if (endsProgram_)
                PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

void TMainForm::OnCommand(int id, int code) {
    if (code != BN_CLICKED)
        return;
    switch (id) {
        case ids::kBtnLumaret:
            btnLumaretClick();
            break;
        case ids::kBtnPhotosApp:
            btnPhotosAppClick();
            break;
        case ids::kBtnExit:
            btnExitClick();
            break;
        case ids::kRbCurrentUser:
        case ids::kRbAllUsers:
            UpdateRadioTabStops();
            break;
        case ids::kCbJpeg:
        case ids::kCbBmp:
        case ids::kCbPng:
        case ids::kCbTiff:
        case ids::kCbWdp:
        case ids::kCbGif:
            // The status line counts the ticked types that open in the viewer.
            RefreshStateLabel();
            break;
        default:
            break;
    }
}

// The focused control is kept while another window is active and given back
// on return; the first time, the first check box takes it.
void TMainForm::OnActivate(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus))
            lastFocus_ = focus;
        return;
    }
    if (!lastFocus_ || !IsWindow(lastFocus_) || !IsChild(Handle(), lastFocus_))
        lastFocus_ = cbJPEG;
    SetFocus(lastFocus_);
}

// Enter on a focused push button clicks it, as in a dialog: IsDialogMessage
// asks the window for its default button and clicks the one it names.
LRESULT TMainForm::DefaultButtonId() const {
    HWND focus = GetFocus();
    if (focus && IsChild(Handle(), focus) &&
        (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    return 0;
}

// A move to a monitor of another DPI: a font made for that DPI, the window
// at its designed client size there, placed where the system suggests.
void TMainForm::OnDpiChanged(int dpi, const RECT& suggested) {
    if (dpi <= 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    win::UniqueFont previous = std::move(font_);
    font_ = win::CreateScaledFont(kFontFace, kFontPoints, dpi_);
    ApplyFont();
    // The suggested place first, so the frame takes its size for the new DPI.
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ResizeToClient(DesignClientWidth(), DesignClientHeight());
    LayOut();
}

// The frame is measured on the window as it is, so the client size comes out
// exact whatever DPI the system draws the frame at.
void TMainForm::ResizeToClient(int clientWidth, int clientHeight) {
    RECT window{};
    RECT client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    if (client.right == clientWidth && client.bottom == clientHeight)
        return;
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    SetWindowPos(Handle(), nullptr, 0, 0, clientWidth + frameWidth, clientHeight + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace lumaret

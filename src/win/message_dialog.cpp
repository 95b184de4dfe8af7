#include "win/message_dialog.h"

#include <algorithm>
#include <vector>

#include "win/dpi.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

namespace {

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

// Builds an in-memory dialog template. The controls are laid out in pixels
// when the dialog starts, so the template gives them no size.
class DialogTemplate {
public:
    DialogTemplate(DWORD style, const std::u16string& title, WORD pointSize, const wchar_t* face) {
        AddDword(style);
        AddDword(0);  // extended style
        countIndex_ = words_.size();
        words_.push_back(0);                      // number of controls
        words_.insert(words_.end(), 4, WORD{0});  // x, y, cx, cy
        words_.push_back(0);                      // no menu
        words_.push_back(0);                      // the standard dialog class
        AddString(title);
        words_.push_back(pointSize);
        AddString(FromWide(face));
    }

    void AddControl(DWORD style, WORD id, WORD classAtom, const std::u16string& text) {
        if (words_.size() % 2)
            words_.push_back(0);  // each control starts on a DWORD boundary
        AddDword(style | WS_CHILD | WS_VISIBLE);
        AddDword(0);
        words_.insert(words_.end(), 4, WORD{0});
        words_.push_back(id);
        words_.push_back(0xFFFF);
        words_.push_back(classAtom);
        AddString(text);
        words_.push_back(0);  // no creation data
        ++words_[countIndex_];
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void AddDword(DWORD value) {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void AddString(const std::u16string& text) {
        words_.insert(words_.end(), text.begin(), text.end());
        words_.push_back(0);
    }

    // WORD elements keep the template WORD-aligned; vector storage is aligned
    // for DWORDs, so the DWORD boundaries above are real ones.
    std::vector<WORD> words_;
    size_t countIndex_ = 0;
};

const wchar_t* SystemIconName(DialogIcon icon) {
    switch (icon) {
        case DialogIcon::Warning:
            return IDI_WARNING;
        case DialogIcon::Error:
            return IDI_ERROR;
        case DialogIcon::Information:
            return IDI_INFORMATION;
        case DialogIcon::None:
            break;
    }
    return nullptr;
}

// Sizes the text to at most half the monitor's width, puts the icon left of
// it and the button centred below, then centres the dialog on the monitor.
void LayOut(HWND dialog, const MessageDialogContent& content) {
    const int dpi = WindowDpi(dialog);
    const int margin = Scale(12, dpi);
    const int buttonWidth = Scale(75, dpi);
    const int buttonHeight = Scale(23, dpi);

    HMONITOR monitor =
        MonitorFromWindow(GetWindow(dialog, GW_OWNER) ? GetWindow(dialog, GW_OWNER) : dialog, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO monitorInfo{};
    monitorInfo.cbSize = sizeof(monitorInfo);
    GetMonitorInfoW(monitor, &monitorInfo);
    const RECT screen = monitorInfo.rcMonitor;

    HWND textControl = GetDlgItem(dialog, kMessageDialogTextId);
    RECT textRect{0, 0, std::max<int>((screen.right - screen.left) / 2, Scale(200, dpi)), 0};
    int averageCharWidth = 0;
    {
        UniqueWindowDc dc = GetWindowDc(textControl);
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(textControl, WM_GETFONT, 0, 0));
        UniqueSelection selection =
            SelectInto(dc.Get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(dc.Get(), Wide(content.text), -1, &textRect,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc.Get(), &metrics);
        averageCharWidth = metrics.tmAveCharWidth;
    }
    // Drawn text can come out a few pixels wider than measured (the glyph
    // advances are rounded differently); slack keeps the last characters of
    // a line visible. A wider control never wraps into more lines.
    const int measuredWidth = textRect.right - textRect.left;
    const int textWidth = measuredWidth + measuredWidth / 40 + averageCharWidth;
    const int textHeight = textRect.bottom - textRect.top;

    int iconSize = 0;
    if (HWND iconControl = GetDlgItem(dialog, kMessageDialogIconId)) {
        iconSize = GetSystemMetrics(SM_CXICON);
        SetWindowPos(iconControl, nullptr, margin, margin, iconSize, iconSize, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const int textLeft = margin + (iconSize ? iconSize + margin : 0);
    const int contentHeight = std::max(textHeight, iconSize);
    const int textTop = margin + (contentHeight - textHeight) / 2;
    SetWindowPos(textControl, nullptr, textLeft, textTop, textWidth, textHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    const int clientWidth = std::max(textLeft + textWidth + margin, buttonWidth + 2 * margin);
    const int buttonTop = margin + contentHeight + margin;
    SetWindowPos(GetDlgItem(dialog, content.buttonId), nullptr, (clientWidth - buttonWidth) / 2, buttonTop, buttonWidth,
                 buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    // The frame is measured on the dialog as made, so the client area comes
    // out exactly as laid out.
    RECT window{};
    RECT client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    const int width = clientWidth + (window.right - window.left) - client.right;
    const int height = buttonTop + buttonHeight + margin + (window.bottom - window.top) - client.bottom;
    SetWindowPos(dialog, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK MessageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* content = reinterpret_cast<const MessageDialogContent*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            if (const wchar_t* iconName = SystemIconName(content->icon))
                SendDlgItemMessageW(dialog, kMessageDialogIconId, STM_SETICON,
                                    reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconName)), 0);
            LayOut(dialog, *content);
            return TRUE;  // the focus goes to the button, the only tab stop
        }
        case WM_COMMAND: {
            const WORD id = LOWORD(wParam);
            // Enter, Escape and the close box end the dialog like its button.
            if (id == IDOK || id == IDCANCEL) {
                auto* content = reinterpret_cast<const MessageDialogContent*>(GetWindowLongPtrW(dialog, DWLP_USER));
                EndDialog(dialog, content ? content->buttonId : id);
                return TRUE;
            }
            break;
        }
        default:
            break;
    }
    return FALSE;
}

}  // namespace

int ShowMessageDialog(HWND owner, const MessageDialogContent& content) {
    DialogTemplate dialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, content.caption, 8,
                                  L"MS Shell Dlg 2");
    if (content.icon != DialogIcon::None)
        dialogTemplate.AddControl(SS_ICON, kMessageDialogIconId, kStaticClass, u"");
    dialogTemplate.AddControl(SS_LEFT | SS_NOPREFIX, static_cast<WORD>(kMessageDialogTextId), kStaticClass,
                              content.text);
    dialogTemplate.AddControl(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, static_cast<WORD>(content.buttonId),
                              kButtonClass, content.buttonText);
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate.Get(), owner,
                                                   &MessageDialogProc, reinterpret_cast<LPARAM>(&content));
    return result == -1 ? -1 : static_cast<int>(result);
}

}  // namespace lumaret::win

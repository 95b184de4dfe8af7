/*
 * Implements a window that draws one line of marked texts. SetChoiceListRuns sends the runs to the
 * window procedure, which copies them into a ListState attached to the window and asks for a
 * repaint. Paint then measures the runs in the current font, lets FitChoiceListRuns pick those
 * that fit, and draws them from left to right. The class must be registered before a list is
 * created.
 */
#include "app/choice_list.h"

#include <algorithm>
#include <string>

#include "win/panel.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"
#include "win/window_messages.h"

namespace lumaret {

namespace {

// A green that keeps a contrast above 4.5:1 on the button face.
constexpr COLORREF kOpensInViewerColour = RGB(0, 112, 0);

// Owned by the window, from WM_NCCREATE to WM_NCDESTROY. The font is only borrowed from the sender
// of WM_SETFONT and is not deleted here; while it is null, Paint uses the default GUI font.
struct ListState {
    std::vector<ChoiceListRun> runs;
    HFONT font = nullptr;
};

// Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, so the window
// procedure checks it before use.
ListState* StateOf(HWND list) {
    return reinterpret_cast<ListState*>(GetWindowLongPtrW(list, GWLP_USERDATA));
}

// With high contrast every mark and word takes the scheme's text colour: the
// shapes and the words then tell the types apart.
bool HighContrast() {
    HIGHCONTRASTW contrast{};
    // The system call needs the structure's size filled in. If the call fails, high contrast
    // counts as off.
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// The mark in a square of `size` at `left`, `top`: a check for a type that
// opens in the viewer, an open circle for one that does not yet.
void DrawMark(HDC dc, ChoiceListRun::Mark mark, int left, int top, int size, COLORREF colour) {
    // A size of 14 gives a stroke of 2 pixels; below 7 the division gives 0, and the minimum keeps
    // it at 1.
    const int stroke = std::max(1, size / 7);
    const win::UniquePen pen(CreatePen(PS_SOLID, stroke, colour));
    // Declared after the pen, so the selection ends first: a pen must not be deleted while a
    // device context still has it selected.
    const win::UniqueSelection penSelected = win::SelectInto(dc, pen.Get());
    const win::UniqueSelection brushSelected = win::SelectInto(dc, GetStockObject(NULL_BRUSH));
    if (mark == ChoiceListRun::Mark::OpensInViewer) {
        // With size 16 at 0, 0 the check runs from 2, 8 down to 6, 12 and up to 14, 2.
        const POINT check[] = {{left + size / 8, top + size / 2},
                               {left + size * 3 / 8, top + size * 6 / 8},
                               {left + size * 7 / 8, top + size / 8}};
        Polyline(dc, check, 3);
    } else {
        const int inset = size / 8;
        Ellipse(dc, left + inset, top + inset, left + size - inset, top + size - inset);
    }
}

void Paint(HWND list, const ListState& state) {
    win::UniquePaintDc dc = win::BeginPaintDc(list);
    RECT client{};
    GetClientRect(list, &client);
    FillRect(dc.Get(), &client, GetSysColorBrush(COLOR_BTNFACE));
    // Selected before anything is measured, since the metrics and text widths below are those of
    // the selected font.
    const win::UniqueSelection font =
        win::SelectInto(dc.Get(), state.font ? state.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const COLORREF opens = HighContrast() ? text : kOpensInViewerColour;
    SetBkMode(dc.Get(), TRANSPARENT);
    // Centres the line: a client height of 20 and a text height of 16 give 2. Text taller than the
    // list gives a negative top and loses about as much above as below.
    const int top = (client.bottom - metrics.tmHeight) / 2;
    // As high as the font's ascent, so the mark stands on the baseline with the text. Half an
    // average character's width follows it as a gap.
    const int markSize = metrics.tmAscent;
    const int markWidth = markSize + metrics.tmAveCharWidth / 2;
    // Each run's width, so that a line too long for the list leaves out its
    // hint and, if still too long, ends in an ellipsis instead of being cut
    // off mid-word.
    std::vector<std::wstring> texts;
    std::vector<int> textWidths;
    std::vector<int> widths;  // the mark's included
    // texts, textWidths and widths share the indexes of state.runs, which lets an index from
    // fit.shown address all of them.
    for (const ChoiceListRun& run : state.runs) {
        texts.push_back(win::ToWide(run.text));
        SIZE extent{};
        GetTextExtentPoint32W(dc.Get(), texts.back().c_str(), static_cast<int>(texts.back().size()), &extent);
        textWidths.push_back(extent.cx);
        widths.push_back((run.mark != ChoiceListRun::Mark::None ? markWidth : 0) + extent.cx);
    }
    const ChoiceListFit fit = FitChoiceListRuns(state.runs, widths, client.right);
    int x = 0;
    for (std::size_t n = 0; n < fit.shown.size(); ++n) {
        const std::size_t i = fit.shown[n];
        const ChoiceListRun& run = state.runs[i];
        const COLORREF colour = run.mark == ChoiceListRun::Mark::OpensInViewer ? opens : text;
        if (run.mark != ChoiceListRun::Mark::None) {
            DrawMark(dc.Get(), run.mark, x, top + (metrics.tmAscent - markSize) / 2, markSize, colour);
            x += markWidth;
        }
        SetTextColor(dc.Get(), colour);
        const std::wstring& wide = texts[i];
        // Only the last run shown can be shortened. It gets the space left up to the right edge,
        // and DT_NOPREFIX keeps an ampersand in the text as it is.
        if (fit.lastCut && n + 1 == fit.shown.size()) {
            RECT rest{x, top, client.right, top + metrics.tmHeight};
            DrawTextW(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &rest,
                      DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            break;
        }
        TextOutW(dc.Get(), x, top, wide.c_str(), static_cast<int>(wide.size()));
        // Only the text's width, because the mark's was added when it was drawn; widths[i] would
        // count it twice.
        x += textWidths[i];
    }
}

LRESULT CALLBACK ChoiceListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState* state = StateOf(list);
    switch (message) {
        case WM_NCCREATE:
            // Goes on to DefWindowProcW, whose result lets the creation continue.
            SetWindowLongPtrW(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ListState));
            break;
        case WM_NCDESTROY:
            // Cleared before the delete, so that no later message finds a dangling pointer.
            SetWindowLongPtrW(list, GWLP_USERDATA, 0);
            delete state;
            break;
        case WM_SETFONT:
            if (state) {
                state->font = reinterpret_cast<HFONT>(wParam);
                if (LOWORD(lParam))
                    InvalidateRect(list, nullptr, TRUE);
            }
            return 0;
        case WM_GETFONT:
            return state ? reinterpret_cast<LRESULT>(state->font) : 0;
        case kMsgSetRuns:
            if (state) {
                // Copied while the sender waits. The pointer is good only during the call, so this
                // message must be sent, not posted.
                state->runs = *reinterpret_cast<const std::vector<ChoiceListRun>*>(lParam);
                InvalidateRect(list, nullptr, TRUE);
            }
            return 0;
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT
        case WM_PAINT:
            if (state) {
                Paint(list, *state);
                return 0;
            }
            break;
        case WM_NCHITTEST:
            // Mouse input passes to the window beneath, so the list takes no clicks.
            return HTTRANSPARENT;
        default:
            break;
    }
    return DefWindowProcW(list, message, wParam, lParam);
}

}  // namespace

void RegisterChoiceListClass() {
    win::RegisterOnce(kChoiceListClass, &ChoiceListProc, COLOR_BTNFACE);
}

// The runs need to live only for this call. The window text is set from the same runs, so what is
// drawn and what a screen reader gets change together.
void SetChoiceListRuns(HWND list, const std::vector<ChoiceListRun>& runs) {
    SendMessageW(list, kMsgSetRuns, 0, reinterpret_cast<LPARAM>(&runs));
    win::SetWindowTextOf(list, ChoiceListText(runs));
}

}  // namespace lumaret

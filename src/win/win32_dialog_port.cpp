/*
 * Shows the program's message boxes and pickers and passes page opens on to the ShellStart the
 * port refers to. The folder, picture and colour pickers look up their system function on first
 * use, fill its structure with pointers to the caller's strings and to local buffers, and run it
 * modally. The result is copied out before those buffers go. An empty optional stands for a cancel
 * as well as for a function that could not be found, so callers cannot tell the two apart.
 */
#include "win/win32_dialog_port.h"

#include <windows.h>

#include <commdlg.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "win/com_entry_points.h"
#include "win/late_bound.h"
#include "win/message_dialog.h"
#include "win/wide_text.h"
#include "win/win32_shell_start.h"

namespace lumaret::win {

// ShowMessageBox hands its flags to MessageBoxW and returns the button's id without translating
// either, so the portable constants must equal the system's. These checks stop the build if one
// differs.
static_assert(mb::kOk == MB_OK && mb::kOkCancel == MB_OKCANCEL && mb::kYesNo == MB_YESNO);
static_assert(mb::kIconError == MB_ICONERROR && mb::kIconQuestion == MB_ICONQUESTION &&
              mb::kIconWarning == MB_ICONWARNING && mb::kIconInformation == MB_ICONINFORMATION);
static_assert(mb::kIdOk == IDOK && mb::kIdCancel == IDCANCEL && mb::kIdYes == IDYES && mb::kIdNo == IDNO);
static_assert(sw::kHide == SW_HIDE && sw::kShowNormal == SW_SHOWNORMAL && sw::kShow == SW_SHOW);

namespace {

HWND ToHwnd(NativeWindow window) {
    return static_cast<HWND>(window);
}

// The program's dialogs are modal to the program: they belong to whichever of
// its windows is active (none while the main window is still being set up).
HWND ProgramOwner() {
    return GetActiveWindow();
}

void CentreOnScreen(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT screen = monitor.rcMonitor;
    // Half of the space left over goes before the dialog, counted from the monitor's own origin. A
    // 400 pixel wide dialog on a 1920 pixel wide monitor that starts at 1920 gets 1920 + (1920 -
    // 400) / 2 = 2680. The size arguments are 0 because SWP_NOSIZE ignores them.
    SetWindowPos(window, nullptr, screen.left + (screen.right - screen.left - (rect.right - rect.left)) / 2,
                 screen.top + (screen.bottom - screen.top - (rect.bottom - rect.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    // The selection can only be set once the dialog has its controls, so the work waits for
    // BFFM_INITIALIZED. `data` is the lParam of BROWSEINFOW, the address of the caller's proposed
    // path.
    if (message == BFFM_INITIALIZED) {
        CentreOnScreen(dialog);
        const auto* proposed = reinterpret_cast<const std::u16string*>(data);
        const DWORD attributes = GetFileAttributesW(Wide(*proposed));
        // A path that is empty, missing or a file is not selected, and the dialog keeps its own
        // starting folder. TRUE tells the dialog that the last argument is a path and not an item
        // list.
        if (!proposed->empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(Wide(*proposed)));
    }
    return 0;
}

ShellStart& SystemShellStart() {
    // Built on first use and kept until the program ends, so the reference a default-constructed
    // port keeps stays valid.
    static Win32ShellStart start;
    return start;
}

}  // namespace

int Win32DialogPort::ShowMessageBox(NativeWindow owner,
                                    const std::u16string& text,
                                    const std::u16string& caption,
                                    unsigned flags) {
    return MessageBoxW(ToHwnd(owner), Wide(text), Wide(caption), flags);
}

void Win32DialogPort::MessageDialog(const std::u16string& text) {
    MessageDialogContent content;
    content.caption = kApplicationTitle;
    content.text = text;
    ShowMessageDialog(ProgramOwner(), content);
}

void Win32DialogPort::WarningDialog(const std::u16string& text) {
    MessageDialogContent content;
    content.caption = u"Warning";
    content.text = text;
    content.icon = DialogIcon::Warning;
    content.buttonId = IDCANCEL;
    content.buttonText = u"Cancel";
    ShowMessageDialog(ProgramOwner(), content);
}

Win32DialogPort::Win32DialogPort() : shellStart_(SystemShellStart()) {}

void Win32DialogPort::ShellOpen(NativeWindow owner, const std::u16string& file, int showCommand) {
    (void)OpenAsSignedInUser(shellStart_, owner, file, showCommand);
}

std::optional<std::u16string> Win32DialogPort::BrowseForFolder(const std::u16string& instruction,
                                                               const std::u16string& proposed) {
    static const auto browseForFolder = LateBound<decltype(&SHBrowseForFolderW)>(L"shell32.dll", "SHBrowseForFolderW");
    static const auto pathFromIdList =
        LateBound<decltype(&SHGetPathFromIDListEx)>(L"shell32.dll", "SHGetPathFromIDListEx");
    if (!browseForFolder || !pathFromIdList)
        return std::nullopt;
    // The new dialog style needs OLE on this thread; balanced below.
    const HRESULT ole = com::OleInitialize();
    BROWSEINFOW info{};
    info.hwndOwner = ProgramOwner();
    info.lpszTitle = Wide(instruction);
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON;
    info.lpfn = &BrowseCallback;
    // Only the address is passed. That is enough because the browse call returns after the dialog
    // has closed, while `proposed` still lives.
    info.lParam = reinterpret_cast<LPARAM>(&proposed);
    std::optional<std::u16string> chosen;
    if (PIDLIST_ABSOLUTE item = browseForFolder(&info)) {
        // Room for the longest extended path, 32767 characters and the terminator, where MAX_PATH
        // would cut off deep folders.
        std::vector<wchar_t> path(32768);
        if (pathFromIdList(item, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
            chosen = FromWide(path.data());
        // The item list belongs to the caller and is freed whether or not it could be turned into
        // a path.
        com::TaskMemFree(item);
    }
    // A failed OleInitialize, for instance on a thread already in the multithreaded apartment,
    // must not be balanced, or it would undo an initialisation made elsewhere. S_FALSE counts as
    // success and does need the balance.
    if (SUCCEEDED(ole))
        com::OleUninitialize();
    return chosen;
}

std::optional<std::u16string> Win32DialogPort::OpenPictureFile(NativeWindow owner,
                                                               const std::u16string& title,
                                                               const std::u16string& filter) {
    // "Description|*.a;*.b" pairs become the NUL-separated, doubly terminated
    // list the dialog reads.
    std::wstring filterList = ToWide(filter);
    for (wchar_t& c : filterList) {
        if (c == L'|')
            c = L'\0';
    }
    // The first NUL ends the last pattern and the second ends the list: "Pictures|*.bmp;*.png"
    // becomes Pictures, NUL, *.bmp;*.png, NUL, NUL.
    filterList.push_back(L'\0');
    filterList.push_back(L'\0');

    // The dialog reads this buffer as the initial file name before it writes the choice there, so
    // it must start with a NUL.
    std::vector<wchar_t> file(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ToHwnd(owner);
    dialog.lpstrFilter = filterList.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = Wide(title);
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
    static const auto getOpenFileName = LateBound<decltype(&GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    if (!getOpenFileName || !getOpenFileName(&dialog))
        return std::nullopt;
    return FromWide(file.data());
}

std::optional<std::uint32_t> Win32DialogPort::PickColour(NativeWindow owner, std::uint32_t initial) {
    // The custom colours the user mixes stay for the rest of the run.
    static COLORREF customColours[16] = {};
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ToHwnd(owner);
    dialog.rgbResult = initial;
    dialog.lpCustColors = customColours;
    // CC_RGBINIT makes the dialog start from rgbResult; without it `initial` would be ignored. The
    // value is a COLORREF with red in the lowest byte, so 255 is pure red, both going in and
    // coming out.
    dialog.Flags = CC_RGBINIT;
    static const auto chooseColour = LateBound<decltype(&ChooseColorW)>(L"comdlg32.dll", "ChooseColorW");
    if (!chooseColour || !chooseColour(&dialog))
        return std::nullopt;
    return static_cast<std::uint32_t>(dialog.rgbResult);
}

}  // namespace lumaret::win

// Everything the program shows or starts on the user's behalf outside its own
// windows: message boxes, the application's standard message dialogs, the
// shell's "open", and the common dialogs of the banner's settings. The product
// implements it over the system (Win32DialogPort); tests record the calls and
// give the answers. No <windows.h> here, so portable code can use it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "win/native_window.h"

namespace lumaret {

// The application title: the taskbar text and the caption of the standard
// message dialogs and boxes.
constexpr char16_t kApplicationTitle[] = u"Lumaret";

// Message box flags and answers, with the values the system gives them.
namespace mb {
constexpr unsigned kOk = 0x0000;
constexpr unsigned kOkCancel = 0x0001;
constexpr unsigned kYesNo = 0x0004;
constexpr unsigned kIconError = 0x0010;
constexpr unsigned kIconQuestion = 0x0020;
constexpr unsigned kIconWarning = 0x0030;
constexpr unsigned kIconInformation = 0x0040;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
}  // namespace mb

// Show commands of a started program or page (SW_HIDE, SW_SHOWNORMAL, SW_SHOW).
namespace sw {
constexpr int kHide = 0;
constexpr int kShowNormal = 1;
constexpr int kShow = 5;
}  // namespace sw

class DialogPort {
public:
    virtual ~DialogPort() = default;

    // A system message box; modal to `owner` when there is one. Returns the
    // button chosen (mb::kId*).
    virtual int ShowMessageBox(NativeWindow owner,
                               const std::u16string& text,
                               const std::u16string& caption,
                               unsigned flags) = 0;

    // The application's standard message dialog: caption "Lumaret", no icon,
    // a single OK button, centred on the screen, modal to the program.
    virtual void MessageDialog(const std::u16string& text) = 0;

    // The standard warning dialog: caption "Warning", the warning icon and a
    // single Cancel button, centred on the screen, modal to the program.
    virtual void WarningDialog(const std::u16string& text) = 0;

    // The shell's "open" of `file` (a program, document or web address) with
    // no parameters and no working folder, as the signed-in user: an elevated
    // process hands it to the desktop shell where there is one (see
    // shell_start.h). Failures are not reported.
    virtual void ShellOpen(NativeWindow owner, const std::u16string& file, int showCommand) = 0;

    // The system's folder-browse dialog (file-system folders only, no "new
    // folder" button, centred, modal to the program), `proposed` preselected
    // when it exists. nullopt when the user cancels.
    virtual std::optional<std::u16string> BrowseForFolder(const std::u16string& instruction,
                                                          const std::u16string& proposed) = 0;

    // The open-picture dialog: `filter` is "Description|*.a;*.b|..." pairs;
    // the file and its path must exist. nullopt when the user cancels.
    virtual std::optional<std::u16string> OpenPictureFile(NativeWindow owner,
                                                          const std::u16string& title,
                                                          const std::u16string& filter) = 0;

    // The colour dialog opened on `initial` (0x00BBGGRR). nullopt when the
    // user cancels.
    virtual std::optional<std::uint32_t> PickColour(NativeWindow owner, std::uint32_t initial) = 0;
};

}  // namespace lumaret

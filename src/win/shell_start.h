// How the shell's "open" of a web page (the product page, the promotion
// pages, the banner's page) reaches the signed-in user. The program runs
// elevated; a page it opens itself starts the user's browser elevated too. So
// an elevated process hands the open to the desktop shell's own process,
// which runs as the signed-in user. When a desktop shell is there but does
// not take the request, the page is never opened elevated: its address is
// shown to copy instead. Only where there is no desktop shell at all (a
// service, a remote console), and so no signed-in user's browser to start,
// does the process open it itself. No <windows.h> here: the choice is
// portable, the steps are the system's (Win32ShellStart) or a test's.
#pragma once

#include <string>

#include "win/native_window.h"

namespace lumaret {

class ShellStart {
public:
    virtual ~ShellStart() = default;

    // Whether this process runs elevated (its token is the full
    // administrator token); true also when the system cannot say.
    virtual bool IsElevated() = 0;
    // Asks the desktop shell's process to open `file`; false when there is no
    // desktop shell or it does not take the request.
    virtual bool OpenThroughDesktopShell(const std::u16string& file, int showCommand) = 0;
    // Whether the desktop has a shell window (GetShellWindow), that is a
    // signed-in user's shell.
    virtual bool HasDesktopShell() = 0;
    // The shell's "open" in this process. Failures are not reported.
    virtual void OpenInThisProcess(NativeWindow owner, const std::u16string& file, int showCommand) = 0;
    // A message box, modal to `owner`, with caption "Lumaret", the
    // information icon, one OK button and `text`, which Ctrl+C copies.
    virtual void ShowAddressToCopy(NativeWindow owner, const std::u16string& text) = 0;
};

// Which way the file went: opened by the desktop shell or by this process,
// or its address shown to copy.
enum class ShellOpenRoute { DesktopShell, ThisProcess, AddressShown };

// The text of the box that shows an address an elevated process does not
// open itself.
inline std::u16string AddressToCopyText(const std::u16string& file) {
    return u"Lumaret runs as administrator and does not open web pages itself, and the desktop did not take "
           u"this one. Open it in your browser: Ctrl+C copies this message with the address.\r\n\r\n" +
           file;
}

// Opens `file` as the signed-in user where the process is elevated: through
// the desktop shell when it takes the request; when a desktop shell is there
// and does not, the address is shown to copy; with no desktop shell, in this
// process. An unelevated process opens it itself.
inline ShellOpenRoute OpenAsSignedInUser(ShellStart& start,
                                         NativeWindow owner,
                                         const std::u16string& file,
                                         int showCommand) {
    if (start.IsElevated()) {
        if (start.OpenThroughDesktopShell(file, showCommand))
            return ShellOpenRoute::DesktopShell;
        if (start.HasDesktopShell()) {
            start.ShowAddressToCopy(owner, AddressToCopyText(file));
            return ShellOpenRoute::AddressShown;
        }
    }
    start.OpenInThisProcess(owner, file, showCommand);
    return ShellOpenRoute::ThisProcess;
}

}  // namespace lumaret

// How the shell's "open" of a web page (the product page, the promotion
// pages, the banner's page) reaches the signed-in user. The program runs
// elevated; a page it opens itself starts the user's browser elevated too. So
// an elevated process hands the open to the desktop shell's own process,
// which runs as the signed-in user, and opens it itself only where there is
// no desktop shell to take it. No <windows.h> here: the choice is portable,
// the three steps are the system's (Win32ShellStart) or a test's.
#pragma once

#include <string>

#include "system/native_window.h"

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
    // The shell's "open" in this process. Failures are not reported.
    virtual void OpenInThisProcess(NativeWindow owner, const std::u16string& file, int showCommand) = 0;
};

// Which process opened the file.
enum class ShellOpenRoute { DesktopShell, ThisProcess };

// Opens `file` as the signed-in user where the process is elevated: through
// the desktop shell when it takes the request, else in this process; an
// unelevated process opens it itself.
inline ShellOpenRoute OpenAsSignedInUser(ShellStart& start,
                                         NativeWindow owner,
                                         const std::u16string& file,
                                         int showCommand) {
    if (start.IsElevated() && start.OpenThroughDesktopShell(file, showCommand))
        return ShellOpenRoute::DesktopShell;
    start.OpenInThisProcess(owner, file, showCommand);
    return ShellOpenRoute::ThisProcess;
}

}  // namespace lumaret

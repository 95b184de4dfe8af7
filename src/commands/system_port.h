// What the commands ask of the running system, and the few things they tell
// it: the edition and administrator rights the commands check, WOW64, the
// viewer's presence, the user signed in to the desktop and the user this
// process runs as, the shell's notification of changed associations, the
// hand-off to the Default-apps screen or to a page of Settings, and the time
// and computer name a snapshot records. The undo folders, the promotions'
// facts, the watches on the default choices and the program's folder are
// interfaces of their own. The product asks Windows (Win32SystemPort); tests
// give their own answers.
#pragma once

#include <string>

#include "association/user_hive.h"
#include "commands/default_apps.h"
#include "commands/viewer_presence.h"
#include "win/native_window.h"

namespace lumaret {

class SystemPort {
public:
    virtual ~SystemPort() = default;

    // The running edition's name; throws what the edition query throws.
    virtual std::u16string GetWindowsEdition() = 0;
    // Throws EOSError when the token cannot be read.
    virtual bool IsAdministrator() = 0;
    virtual bool DetectWow64() = 0;
    // Whether the viewer the restore registers is installed.
    virtual ViewerLookup FindViewer() = 0;
    // Tells the shell that file associations changed, so it picks up a
    // restore or revert without a restart.
    virtual void NotifyAssociationsChanged() = 0;
    // Starts the program that opens the Default-apps settings screen of
    // `editionName` (with redirection off around it under WOW64), owned by
    // `owner` when there is one. Without an owner no system error box is
    // shown: a failure is only returned.
    virtual DefaultAppsStart OpenDefaultAppsScreen(const std::u16string& editionName,
                                                   bool wow64,
                                                   NativeWindow owner) = 0;
    // Opens a page of Settings (an "ms-settings:" address) as the user signed
    // in to the desktop: an elevated process hands the open to the desktop
    // shell's own process, as it does with web pages, and never opens it
    // itself; true only when it was taken. `owner` is the window of an
    // unelevated process's own open, if any.
    virtual bool OpenSettingsPage(const std::u16string& address, NativeWindow owner) = 0;
    // The date and time in UTC, "2021-03-14 09:26:53 UTC" (local time can go
    // back), and the computer's name: where and when a snapshot was taken.
    virtual std::u16string UtcTimeText() = 0;
    virtual std::u16string ComputerName() = 0;
    // The user signed in to the desktop (the owner of the shell's process),
    // whose hive the per-user entries belong in. An OtherUser answer carries
    // the SID in its text form.
    virtual DesktopUser SignedInDesktopUser() = 0;
    // The SID, in its text form, of the user this process runs as; empty
    // when it cannot be read. An undo file names that user's hive by it.
    virtual std::u16string ProcessUserSid() = 0;
    // The hive of the user signed in to the desktop, for reads that need no account name (the
    // window's status line, read as the window is made).
    virtual UserHive SignedInUserHive() { return HiveOf(SignedInDesktopUser()); }
};

}  // namespace lumaret

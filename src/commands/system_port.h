// What the commands and the window ask of the running system, and the few
// things they tell it: the edition and administrator rights the commands
// check, the user signed in to the desktop, WOW64, the viewer's presence, the shell's notification of changed
// associations, the hand-off to the Default-apps screen or to a page of Settings, the version record and server flag
// the product page reads, the program's folder, the calendar year and the watches on the user's default choices. The
// product asks Windows (Win32SystemPort); tests give their own answers.
#pragma once

#include <memory>
#include <string>

#include "association/user_hive.h"
#include "commands/default_apps.h"
#include "commands/viewer_presence.h"
#include "status/default_choice_watch.h"
#include "system/os_version.h"
#include "undo/undo_folder.h"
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
    // The version record and the server flag the product page choice reads.
    virtual OsVersion UncheckedVersionRecord() = 0;
    virtual bool IsServerEdition() = 0;
    // The folder that holds the program file, without a trailing separator.
    virtual std::u16string ProgramDirectory() = 0;
    // The year of the local calendar date.
    virtual int CurrentYear() = 0;
    // The date and time in UTC, "2021-03-14 09:26:53 UTC" (local time can go
    // back), and the computer's name: where and when a snapshot was taken.
    virtual std::u16string UtcTimeText() = 0;
    virtual std::u16string ComputerName() = 0;
    // The folder of the undo files; lives as long as the port.
    virtual UndoFolder& UndoFiles() = 0;
    // The folder of the per-user registration's undo files: the process
    // user's own, below their local application data (from the system's
    // known folder, never the environment), trusted only when that user owns
    // a file. Lives as long as the port.
    virtual UndoFolder& PerUserUndoFiles() = 0;
    // The user signed in to the desktop (the owner of the shell's process),
    // whose hive the per-user entries belong in. An OtherUser answer carries
    // the SID in its text form.
    virtual DesktopUser SignedInDesktopUser() = 0;
    // The SID, in its text form, of the user this process runs as; empty
    // when it cannot be read. An undo file names that user's hive by it.
    virtual std::u16string ProcessUserSid() = 0;
    // The hive of that user, for reads that need no account name (the
    // window's status line, read as the window is made).
    virtual UserHive SignedInUserHive() { return HiveOf(SignedInDesktopUser()); }
    // Starts watching the default choices of `hive` for `seconds` from now
    // (the console's wait for the user's pick); nullptr when they cannot be
    // watched.
    virtual std::unique_ptr<DefaultChoiceWait> WaitOnDefaultChoices(const UserHive& hive, int seconds) = 0;
    // Starts watching the default choices of `hive`, posting `message` to
    // `window` after each change, until the watch is destroyed; nullptr when
    // they cannot be watched.
    virtual std::unique_ptr<DefaultChoiceWatch> PostDefaultChoiceChanges(const UserHive& hive,
                                                                         NativeWindow window,
                                                                         unsigned message) = 0;
};

}  // namespace lumaret

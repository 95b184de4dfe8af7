// Starting the system program that opens the Default-apps settings screen,
// the last step of the window's commands and of the console companion's
// "--open-settings". Declared with portable types so callers need no
// <windows.h>; what touches the system beyond the file test is given as
// hooks, so a test can name the folder and record the rest instead.
#pragma once

#include <functional>
#include <string>

#include "commands/default_apps.h"

namespace lumaret {

// The system calls of the hand-off.
struct DefaultAppsHooks {
    // The system folder as the system names it (GetSystemDirectoryW: the
    // 64-bit one's name also in a 32-bit process under WOW64), never a
    // folder from the environment; empty when the system cannot say.
    std::function<std::u16string()> systemFolder;
    // Switch the calling thread's file-system redirection off (keeping the
    // previous state) and back; the results are not looked at.
    std::function<bool(void*& state)> disableFsRedirection;
    std::function<bool(void* state)> revertFsRedirection;
    // Starts the program at `path` (the shell's "open", SW_SHOW, owned by
    // the caller's window if it has one); true when it started.
    std::function<bool(const std::u16string& path)> start;
};

// Starts the Default-apps program of `windowsEditionName` from the system
// folder `hooks.systemFolder` names (one trailing separator dropped) when it
// is there as a file, not a folder. With `isWow64` redirection is off around
// the file test and the start, so a 32-bit process sees the real system
// folder, and comes back also when the start throws. NotFound when the file
// was not there or the system folder is unknown, else Opened or NotStarted as
// `start` answered; reports nothing.
DefaultAppsStart OpenDefaultAppsScreen(const std::u16string& windowsEditionName,
                                       bool isWow64,
                                       const DefaultAppsHooks& hooks);

}  // namespace lumaret

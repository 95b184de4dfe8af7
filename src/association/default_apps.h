// Which system program opens the Default-apps settings screen, and where it
// lives. The window starts it after a command's success message.
#pragma once

#include <string>

namespace lumaret {

// How the start of the Default-apps program went.
enum class DefaultAppsStart {
    Opened,
    NotFound,    // the program is not in the system folder
    NotStarted,  // it is there, but the shell could not start it
};

// The two programs: the alternative one for Windows 11 and Server 2022, the
// default one for every other supported system.
enum class DefaultAppsProgram { Default, Alternative };

// The alternative program when `editionName` contains "Windows 11" or
// "Server 2022" (case-sensitive), otherwise the default one.
DefaultAppsProgram ChooseDefaultAppsProgram(const std::u16string& editionName);

// The file name (base name and extension) of a program in the system folder.
std::u16string DefaultAppsProgramFileName(DefaultAppsProgram program);

// The file name of the program that opens the Default-apps screen on the
// edition `editionName` names.
std::u16string DefaultAppsProgramName(const std::u16string& editionName);

// "<systemFolder>\<fileName>", with one trailing backslash of `systemFolder`
// dropped; empty when `systemFolder` is empty, so that a system folder the
// system could not name never turns into a path relative to the current drive.
std::u16string DefaultAppsProgramPath(const std::u16string& systemFolder, const std::u16string& fileName);

}  // namespace lumaret

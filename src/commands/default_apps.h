// Which system program opens the Default-apps settings screen, and where it
// lives; and, on the builds of Windows 11 that have it, the viewer's own page
// in Default apps, with one "Set default" button for all its types. The
// window opens one of them after a command's success message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "association/registered_application.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

// How the start of the Default-apps program went.
enum class DefaultAppsStart {
    Opened,
    NotFound,    // the program is not in the system folder
    NotStarted,  // it is there, but the shell could not start it
    // The viewer's own page in Default apps opened, in place of the program.
    PageOpened,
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

// The running system's build, from its version record: the build number and,
// when known, its update revision ("UBR").
struct WindowsBuild {
    std::uint32_t number = 0;
    std::optional<std::uint32_t> revision;
};

// The build from the version record's values as read (nullopt: not there):
// `currentBuildNumber`, else `currentBuild` when that one is not there, each
// a text of decimal digits only; `ubr` a REG_DWORD of four bytes. The values
// are read as hostile: a build number of any other form (another type, a
// sign, blanks, no digits, more than fits) is no build (nullopt), a revision
// of any other form is not known.
std::optional<WindowsBuild> WindowsBuildOf(const std::optional<RegValue>& currentBuildNumber,
                                           const std::optional<RegValue>& currentBuild,
                                           const std::optional<RegValue>& ubr);

// The build of the running system, read from the 64-bit view of
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion; nullopt
// when its build number is not there or cannot be read or parsed. A value
// that cannot be read counts as not there. Never throws.
std::optional<WindowsBuild> ReadWindowsBuild(RegistryBackend& backend);

// Whether Default apps opens one application's own page from its address:
// Windows 11 21H2 from 22000.1817 and 22H2 from 22621.1555 (both with the
// cumulative update of April 2023), and every build from 22631 on. Any
// other build, and a build or revision that is not known, does not.
bool OpensApplicationDefaultsPage(const std::optional<WindowsBuild>& build);

// `text` as a component of a URI: its UTF-8 bytes, every byte outside the
// unreserved characters (ASCII letters and digits, "-", ".", "_", "~")
// written as "%" and two upper-case hexadecimal digits. nullopt for text
// that is not UTF-16 (an unpaired surrogate), which has no UTF-8 form.
std::optional<std::u16string> UriComponent(const std::u16string& text);

// The address of the Default-apps page of the application registered as
// `registeredName` ("ms-settings:defaultapps?registeredAppMachine=Windows%20
// Photo%20Viewer"; registeredAppUser= for a user's own registration);
// nullopt when the name has no URI form or is empty.
std::optional<std::u16string> ApplicationDefaultsPageAddress(const std::u16string& registeredName,
                                                             RegistrationScope scope);

// What the hand-off after a restore opens: the viewer's own page, at
// `pageAddress`, where the system has it and the viewer is registered at
// the place; else (empty) the Default-apps program, as after every other
// command.
struct SettingsHandOff {
    std::u16string pageAddress;

    bool OpensPage() const { return !pageAddress.empty(); }
};

// Reads the build and the registration at `place` (in `view`) and chooses.
// Never throws.
SettingsHandOff ChooseSettingsHandOff(RegistryBackend& backend, RegistryView view, const RegistrationPlace& place);

}  // namespace lumaret

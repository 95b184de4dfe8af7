// The system checks that ask Windows: version, server flag, edition name,
// the system and program folders, WOW64 and its file-system redirection,
// administrator rights. Declared with
// portable types so callers need no <windows.h>.
#pragma once

#include <cstdint>
#include <string>

#include "system/os_version.h"

namespace lumaret {

// The basic version record, the query's failure looked at: on failure 0.0 on
// the NT platform with the service-pack text "Error retriving version". For
// the 9x platform the minor version comes from bits 16 to 23 of the build
// number. Edition naming and the platform test of the rights check read it.
OsVersion CheckedVersionRecord();

// The basic version record as the product page choice reads it: the query's
// failure is not looked at, so it leaves every field 0 (platform 0); no
// service-pack text, no 9x correction.
OsVersion UncheckedVersionRecord();

// True for a server edition (any NT product type but workstation). Falls back
// to the ProductOptions key, read-only, when the extended record is refused;
// that fallback throws ERegistryException on a value unreadable as text.
bool IsServerEdition();

// The running edition's name, see GetWindowsEdition(SystemInfoSource&).
std::u16string GetWindowsEdition();

// The system folder as the system names it (GetSystemDirectoryW), without a
// trailing separator; empty when the call fails.
std::u16string SystemFolder();

// The 64-bit program folder from the shell's known folders: the 64-bit one,
// or on 32-bit Windows the only one; empty when the shell cannot say (a
// 32-bit process on 64-bit Windows gets no 64-bit known folder).
std::u16string KnownProgramFolder();

// The ProgramData folder from the shell's known folders (the folder must be
// there); empty when the shell cannot say.
std::u16string ProgramDataFolder();

// The process user's local application data folder from the shell's known
// folders (the folder must be there); empty when the shell cannot say.
std::u16string LocalAppDataFolder();

// True when this is a 32-bit process on 64-bit Windows; false when
// "IsWow64Process" is missing or fails.
bool DetectWow64();

// Switches the calling thread's file-system redirection off and stores the
// previous state in `state`; false when the system lacks the function or it
// fails. Entry points are looked up once and kept.
bool DisableFsRedirection(void*& state);
// Puts the calling thread's redirection back to `state`.
bool RevertFsRedirection(void* state);

// True when the thread's (or else the process's) token holds the
// Administrators group without the deny-only mark; true at once outside the NT
// platform; false when no token opens. Throws EOSError when reading the token
// fails.
bool IsAdministrator();

// Throws EOSError for `code` with the system's text for it.
[[noreturn]] void RaiseOSError(std::uint32_t code);

}  // namespace lumaret

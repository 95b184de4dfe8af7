// Files and folders worked on through their open handles, so that what was
// checked is what is written, renamed or deleted: the program runs elevated,
// and a folder another account may change can be swapped for a link between
// a check by path and a use by path.
#pragma once

#include <windows.h>

#include <string>

#include "win/unique_handle.h"

namespace lumaret::win {

// Opens the file or folder at `path` itself, never what a link or junction
// there leads to (FILE_FLAG_OPEN_REPARSE_POINT), shared for reading, writing
// and deleting. Invalid, with the system's error, when it cannot be opened.
UniqueFile OpenWithoutFollowing(const std::wstring& path, DWORD access);

// Opens the file `name` inside the open `folder` (a name of one component,
// looked up in that folder whatever path now leads to it), never what a link
// there leads to (FILE_OPEN_REPARSE_POINT) and never a folder; a named pipe
// reached anyway may identify the program's user but never act as it.
// Invalid, with the system's error, when it cannot be opened.
UniqueFile OpenFileInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share);

// The attributes of the open `file`; INVALID_FILE_ATTRIBUTES when they cannot
// be read.
DWORD AttributesOf(HANDLE file);

// Where the file system says the open `file` is, as the system gives it
// ("\\?\C:\..." or "\\?\UNC\server\..."); empty when it cannot say.
std::wstring SystemFinalPathOf(HANDLE file);

// SystemFinalPathOf as a drive-letter or UNC path without the "\\?\"
// prefix; empty when the system cannot say.
std::wstring FinalPathOf(HANDLE file);

// Whether `path` names the folder or file the file system gives as
// `finalPath` (FinalPathOf): compared whole, without regard to case, after
// making `path` full and long (no "." parts, no short names). A subst or
// mapped drive letter, a junction or a link along `path` makes them differ.
bool NamesFinalPath(const std::wstring& path, const std::wstring& finalPath);

// Renames the open `file` (opened with DELETE) to `name` inside the open
// folder `folder`, replacing a file of that name when `replace` says so.
// False, with the system's error, leaving both as they were.
bool RenameIntoFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace);

// Deletes the open `file` (opened with DELETE) when its handle closes.
bool DeleteOnClose(HANDLE file);

}  // namespace lumaret::win

// The folders on the way to the undo files below ProgramData: the maker's
// folder (shared with the maker's other products), then the program's own two.
// Any standard user may make a folder in ProgramData first, so each level is
// looked at as found (opened itself, never what a link there leads to) and
// this table says what the program does with it.
#pragma once

#include <string>

#include "undo/undo_file_trust.h"

namespace lumaret {

enum class FolderLevelKind {
    Maker,     // Morvane: its access is never changed, since other products keep their folders in it
    Programs,  // Lumaret and Undo: the program's own, open to Administrators and SYSTEM only
};

// One level as found on disk.
struct FoundFolderLevel {
    bool isFolder = false;
    // A junction or other reparse point, opened itself.
    bool isReparsePoint = false;
    // The file system names its place as somewhere other than the path asked
    // for, yet it is no reparse point: what was opened is where it leads.
    bool leadsElsewhere = false;
    bool securityRead = false;  // false: its owner and access could not be read
    ObjectSecurity security;
};

enum class FolderLevelStep {
    Use,
    // An administrator's own folder that others may change: its access is
    // narrowed to Administrators and SYSTEM, protected from inheritance.
    Narrow,
    // Made by another account, a junction or other reparse point, or of
    // unreadable security: renamed aside (the link itself, never what it
    // leads to; nothing is deleted) and made anew, so that it neither stops
    // the command nor stays in the path.
    MoveAside,
    // An administrator's file where the folder belongs, or a place that leads
    // elsewhere without being a reparse point (renaming it would move what it
    // leads to): not the program's to move, so the undo folder cannot be made.
    Refuse,
};

// What to do with `level`. Trusted owners are Administrators, SYSTEM and
// `programDataOwner`, the owner of ProgramData itself: whoever owns it can
// already replace anything below it, so trusting it adds no one. (It is
// SYSTEM on Windows; Wine keeps no owners and names its one user.)
FolderLevelStep StepForFolderLevel(const FoundFolderLevel& level,
                                   FolderLevelKind kind,
                                   const ProgramDataOwner& programDataOwner);

// Whether a level of the per-user undo folder's path (below the user's local
// application data) may be used for the user with the SID `userSid`: a
// folder, no link, where the path leads, of readable security that is the
// user's own (IsUsersOwnFolder). Anything else is refused, never moved: no
// other standard user can make a folder in a user's profile, so the level
// was made by the user's own programs or an administrator.
bool IsUsersOwnFolderLevel(const FoundFolderLevel& level, const std::u16string& userSid);

// The name a level is moved aside to: "Morvane.moved-aside-<stamp>", with
// `stamp` a text that differs from one attempt to the next.
std::u16string MovedAsideName(const std::u16string& name, const std::u16string& stamp);

}  // namespace lumaret

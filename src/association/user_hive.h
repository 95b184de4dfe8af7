// Whose per-user entries the commands and the status reads work on: the user
// signed in to the desktop. When that is the process's own user (the usual
// case, also after the user's own elevation) their hive is HKEY_CURRENT_USER;
// when an administrator's name and password started the program for another
// user, HKEY_CURRENT_USER is the administrator's, and the signed-in user's
// hive is the key of their SID under HKEY_USERS.
#pragma once

#include <optional>
#include <string>

#include "registry/registry_types.h"

namespace lumaret {

// The user signed in to the desktop, as the system port finds them.
struct DesktopUser {
    enum class Kind {
        ProcessUser,  // the desktop's user is the process's own user
        OtherUser,    // another user is signed in to the desktop
        // No desktop user could be found: no shell to ask (a service, a
        // remote console), or its process or user could not be read. The
        // process's own user stands in.
        Unknown,
    };
    Kind kind = Kind::ProcessUser;
    // OtherUser: the user's SID as text ("S-1-5-21-...").
    std::u16string sid;
    // The account name of the user whose hive is used ("DESK-7\alice"; the
    // SID text when it has none); for Unknown the process's own user.
    std::u16string name;
    // Unknown: why the desktop's user is not known ("there is no desktop
    // shell").
    std::u16string reason;
};

// A user hive: HKEY_CURRENT_USER, or a signed-in user's hive under
// HKEY_USERS (`prefix` is "\<SID>"). Per-user keys are named from the root
// as `prefix` + their path below the hive ("\SOFTWARE\Classes\.jpg").
struct UserHive {
    RootKey root = RootKey::CurrentUser;
    RegText prefix;

    RegText Key(const RegText& pathInHive) const { return prefix + pathInHive; }
    bool IsCurrentUser() const { return root == RootKey::CurrentUser && prefix.empty(); }
};

// True for a SID in its text form, "S-1-" then digits and dashes only, so
// that it names exactly one key below HKEY_USERS.
bool IsSidText(const std::u16string& text);

// The hive of `user`: theirs under HKEY_USERS for another user with a SID in
// its text form, else HKEY_CURRENT_USER.
UserHive HiveOf(const DesktopUser& user);

// `hive` as an undo file names it, below HKEY_USERS: HKEY_CURRENT_USER is the
// hive of `processUserSid`, the user the process runs as, so that the file
// is put back into the hive it was taken of whoever applies it. nullopt when
// that SID is not in its text form.
std::optional<UserHive> HiveUnderUsers(const UserHive& hive, const std::u16string& processUserSid);

// "HKEY_CURRENT_USER" or "HKEY_USERS\S-1-5-21-...".
std::u16string HiveName(const UserHive& hive);

}  // namespace lumaret

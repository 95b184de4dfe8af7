// Whether a file or folder of the undo files is the program's own: who owns
// it and who may change it, as read from its security descriptor (the Win32
// side turns the descriptor into these facts). An administrator imports what
// is there, so anything another account owns or may change is never used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumaret {

// SIDs as text ("S-1-5-32-544").
extern const char16_t* const kAdministratorsSid;
extern const char16_t* const kLocalSystemSid;

struct AccessEntry {
    bool allow = true;  // an allow entry; deny entries take nothing away from the rule
    std::u16string sid;
    std::uint32_t mask = 0;
};

struct ObjectSecurity {
    std::u16string ownerSid;
    bool hasDacl = false;  // a null DACL grants everyone everything
    std::vector<AccessEntry> dacl;
};

// Rights that change an object or what it holds: writing, appending,
// deleting, changing its security or owner, and the generic forms.
constexpr std::uint32_t kChangingRights = 0x00000002u |  // FILE_WRITE_DATA / FILE_ADD_FILE
                                          0x00000004u |  // FILE_APPEND_DATA / FILE_ADD_SUBDIRECTORY
                                          0x00000010u |  // FILE_WRITE_EA
                                          0x00000040u |  // FILE_DELETE_CHILD
                                          0x00000100u |  // FILE_WRITE_ATTRIBUTES
                                          0x00010000u |  // DELETE
                                          0x00040000u |  // WRITE_DAC
                                          0x00080000u |  // WRITE_OWNER
                                          0x40000000u |  // GENERIC_WRITE
                                          0x10000000u;   // GENERIC_ALL

// The owner of the system's ProgramData folder, which counts as
// Administrators do: whoever owns it can already replace anything below it,
// so trusting it adds no one. It is SYSTEM on Windows; Wine keeps no owners of
// files and names its one user as the owner of everything. A type of its own,
// so that no caller passes the process's user for it by mistake.
struct ProgramDataOwner {
    std::u16string sid;
};

// True when the owner is Administrators or SYSTEM and no allow entry gives
// any other account a changing right. Never the account the program runs
// as: an administrator's unelevated programs run as that same account, so
// what it owns may have been written by any of them.
bool IsProgramsOwn(const ObjectSecurity& security, const ProgramDataOwner& programDataOwner = {});

// True when only the owner fails IsProgramsOwn's rule of access: the object
// is owned by Administrators or SYSTEM (or the owner of ProgramData, as above), so no
// other account made it, and its access may be narrowed to the program's own.
bool IsOwnedByTrustedAccount(const ObjectSecurity& security, const ProgramDataOwner& programDataOwner = {});

// The per-user undo folder's rules, for the user with the SID `userSid`:
// nobody but that user, SYSTEM and Administrators may change the object
// (no allow entry gives a changing right to anyone else), and its owner is
// that user (a file: it was written by the user's own program, for the
// user's own hive) or, for a folder, the user, SYSTEM or Administrators. False
// for a `userSid` that is empty.
bool IsUsersOwnFile(const ObjectSecurity& security, const std::u16string& userSid);
bool IsUsersOwnFolder(const ObjectSecurity& security, const std::u16string& userSid);

}  // namespace lumaret

/*
 * Judges security facts already read: whether the owner is accepted, and whether an allow entry
 * gives a changing right to an account outside the accepted set. The program's rule and the
 * per-user rule share one account test but accept different extra accounts.
 */
#include "undo/undo_file_trust.h"

namespace lumaret {

const char16_t* const kAdministratorsSid = u"S-1-5-32-544";
const char16_t* const kLocalSystemSid = u"S-1-5-18";

namespace {

bool IsTrustedAccount(const std::u16string& sid, const std::u16string& soleUserSid) {
    // Without the emptiness test, an empty `sid` would match a default ProgramDataOwner and pass.
    return sid == kAdministratorsSid || sid == kLocalSystemSid || (!soleUserSid.empty() && sid == soleUserSid);
}

}  // namespace

bool IsOwnedByTrustedAccount(const ObjectSecurity& security, const ProgramDataOwner& programDataOwner) {
    return IsTrustedAccount(security.ownerSid, programDataOwner.sid);
}

bool IsProgramsOwn(const ObjectSecurity& security, const ProgramDataOwner& programDataOwner) {
    // A DACL that is present but has no entries passes, since the loop finds nothing to reject.
    if (!IsOwnedByTrustedAccount(security, programDataOwner) || !security.hasDacl)
        return false;
    for (const AccessEntry& entry : security.dacl) {
        // One shared bit is enough: mask 0x00120089 shares none with kChangingRights and passes,
        // 0x0012008B shares 0x2 and fails.
        if (entry.allow && (entry.mask & kChangingRights) != 0 && !IsTrustedAccount(entry.sid, programDataOwner.sid))
            return false;
    }
    return true;
}

namespace {

bool OnlyTheUserAndTheSystemMayChange(const ObjectSecurity& security, const std::u16string& userSid) {
    // Also keeps an empty owner from matching an empty `userSid` in both callers.
    if (userSid.empty() || !security.hasDacl)
        return false;
    for (const AccessEntry& entry : security.dacl) {
        if (entry.allow && (entry.mask & kChangingRights) != 0 && entry.sid != userSid &&
            !IsTrustedAccount(entry.sid, u"")) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsUsersOwnFile(const ObjectSecurity& security, const std::u16string& userSid) {
    return security.ownerSid == userSid && OnlyTheUserAndTheSystemMayChange(security, userSid);
}

bool IsUsersOwnFolder(const ObjectSecurity& security, const std::u16string& userSid) {
    return (security.ownerSid == userSid || IsTrustedAccount(security.ownerSid, u"")) &&
           OnlyTheUserAndTheSystemMayChange(security, userSid);
}

}  // namespace lumaret

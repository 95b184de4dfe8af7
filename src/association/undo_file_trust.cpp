/*
 * Judges from an object's owner and access list whether it counts as the program's own: the owner
 * must be Administrators, SYSTEM or the given sole user, and no other account may be granted any
 * of kChangingRights.
 */
#include "association/undo_file_trust.h"

namespace lumaret {

const char16_t* const kAdministratorsSid = u"S-1-5-32-544";
const char16_t* const kLocalSystemSid = u"S-1-5-18";

namespace {

bool IsTrustedAccount(const std::u16string& sid, const std::u16string& soleUserSid) {
    return sid == kAdministratorsSid || sid == kLocalSystemSid || (!soleUserSid.empty() && sid == soleUserSid);
}

}  // namespace

bool IsOwnedByTrustedAccount(const ObjectSecurity& security, const std::u16string& soleUserSid) {
    return IsTrustedAccount(security.ownerSid, soleUserSid);
}

bool IsProgramsOwn(const ObjectSecurity& security, const std::u16string& soleUserSid) {
    // Windows gives everyone full access to an object without a DACL, so a missing list fails.
    if (!IsOwnedByTrustedAccount(security, soleUserSid) || !security.hasDacl)
        return false;
    for (const AccessEntry& entry : security.dacl) {
        if (entry.allow && (entry.mask & kChangingRights) != 0 && !IsTrustedAccount(entry.sid, soleUserSid))
            return false;
    }
    return true;
}

}  // namespace lumaret

/*
 * Works out which registry root and key prefix lead to one user's entries. A SID is joined into a
 * key path only after IsSidText accepts it, because a backslash in it would name a deeper key.
 */
#include "association/user_hive.h"

#include "registry/registry_failure.h"

namespace lumaret {

bool IsSidText(const std::u16string& text) {
    if (text.size() < 5 || text.compare(0, 4, u"S-1-") != 0 || text.size() > 184)
        return false;
    // Starts as a dash because "S-1-" ends in one, so "S-1--5" is refused at its second dash.
    char16_t previous = u'-';
    for (std::size_t i = 4; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool digit = c >= u'0' && c <= u'9';
        if (!digit && (c != u'-' || previous == u'-'))
            return false;
        previous = c;
    }
    return previous != u'-';
}

UserHive HiveOf(const DesktopUser& user) {
    if (user.kind != DesktopUser::Kind::OtherUser || !IsSidText(user.sid))
        return UserHive();
    return UserHive{RootKey::Users, u"\\" + user.sid};
}

std::optional<UserHive> HiveUnderUsers(const UserHive& hive, const std::u16string& processUserSid) {
    if (!hive.IsCurrentUser())
        return hive;
    if (!IsSidText(processUserSid))
        return std::nullopt;
    return UserHive{RootKey::Users, u"\\" + processUserSid};
}

std::u16string HiveName(const UserHive& hive) {
    return RootKeyName(hive.root) + hive.prefix;
}

}  // namespace lumaret

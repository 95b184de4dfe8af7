/*
 * Turns RegistryFailure records into text for a person, without calling the registry.
 * DescribeRegistryFailure picks a phrase by action, then adds the place from RegistryPlace and the
 * stored reason; RegistryFailureLines does so for a list and caps its length. Key and value names
 * pass through VisibleName, while the reason is added unchanged. The numeric code and status are
 * not shown.
 */
#include "registry/registry_failure.h"

#include <string>

#include "base/decimal.h"
#include "registry/registry.h"

namespace lumaret {

std::u16string RootKeyName(RootKey root) {
    switch (root) {
        case RootKey::ClassesRoot:
            return u"HKEY_CLASSES_ROOT";
        case RootKey::CurrentUser:
            return u"HKEY_CURRENT_USER";
        case RootKey::LocalMachine:
            return u"HKEY_LOCAL_MACHINE";
        case RootKey::Users:
            return u"HKEY_USERS";
    }
    // Reached only by a number outside the four enumerators, such as one cast from an integer.
    return u"";
}

bool IsControlCharacter(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

std::u16string VisibleName(const RegText& name) {
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    for (char16_t c : name) {
        if (c == u'\r') {
            out += u"\\r";
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\t') {
            out += u"\\t";
        } else if (IsControlCharacter(c)) {
            // Four hex digits, highest first: 0x2028 ends in 2028, 0x1B in 001B. A 16-bit unit
            // shifted by 12 is at most 15, so it needs no mask.
            out += {u'\\', u'u', kDigits[c >> 12], kDigits[(c >> 8) & 15], kDigits[(c >> 4) & 15], kDigits[c & 15]};
        } else {
            // Backslashes pass unchanged, so the separators of a key path stay single.
            out.push_back(c);
        }
    }
    return out;
}

std::u16string RegistryPlace(const RegistryFailure& failure) {
    std::u16string place = RootKeyName(failure.root);
    if (!failure.key.empty())
        place += u"\\" + VisibleName(failure.key);
    if (failure.value) {
        // The quotes tell a value really named (default) from the key's default value.
        place += u", value " +
                 (failure.value->empty() ? std::u16string(u"(default)") : u"'" + VisibleName(*failure.value) + u"'");
    }
    return place;
}

std::u16string DescribeRegistryFailure(const RegistryFailure& failure) {
    std::u16string what;
    switch (failure.action) {
        case RegistryAction::OpenKey:
            what = u"Failed to open the key";
            break;
        case RegistryAction::CreateKey:
            what = u"Failed to open or create the key";
            break;
        // A missing value is shown as '' here, as an empty name is.
        case RegistryAction::SetValue:
            // The registry object's own text, as a failed write has always
            // been reported.
            what = u"Failed to set data for '" + VisibleName(failure.value.value_or(u"")) + u"' at";
            break;
        case RegistryAction::ReadValue:
            what = u"Failed to read the value at";
            break;
        case RegistryAction::DeleteValue:
            what = u"Failed to delete the value at";
            break;
        case RegistryAction::DeleteKey:
            what = u"Failed to remove the key";
            break;
    }
    return what + u" " + RegistryPlace(failure) + u": " + failure.reason;
}

std::vector<std::u16string> RegistryFailureLines(const std::vector<RegistryFailure>& failures, std::size_t shown) {
    std::vector<std::u16string> lines;
    for (std::size_t i = 0; i < failures.size() && i < shown; ++i)
        lines.push_back(DescribeRegistryFailure(failures[i]));
    // Twelve failures with `shown` 10 end in "... and 2 more". The test also keeps the unsigned
    // subtraction from wrapping.
    if (failures.size() > shown)
        lines.push_back(u"... and " + DecimalText(failures.size() - shown) + u" more");
    return lines;
}

}  // namespace lumaret

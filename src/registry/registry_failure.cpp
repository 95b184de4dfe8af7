#include "registry/registry_failure.h"

#include <string>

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
    return u"";
}

std::u16string RegistryPlace(const RegistryFailure& failure) {
    std::u16string place = RootKeyName(failure.root);
    if (!failure.key.empty())
        place += u"\\" + failure.key;
    if (failure.value)
        place += u", value " + (failure.value->empty() ? std::u16string(u"(default)") : u"'" + *failure.value + u"'");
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
        case RegistryAction::SetValue:
            // The registry object's own text, as a failed write has always
            // been reported.
            what = u"Failed to set data for '" + failure.value.value_or(u"") + u"' at";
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
    if (failures.size() > shown)
        lines.push_back(u"... and " + FromUtf8(std::to_string(failures.size() - shown)) + u" more");
    return lines;
}

}  // namespace lumaret

/*
 * Stands in for a registry by remembering names only: OpenKey() joins the parent's name and the
 * path, reports the result through KeyOpened(), and stores it under a new number that KeyOf()
 * resolves until CloseKey() drops it. Listings of a known key succeed but are empty, so code that
 * walks a tree finds nothing to descend into.
 */
#include "regfile/key_naming_backend.h"

namespace lumaret {

RegStatus KeyNamingBackend::OpenKey(KeyHandle parent, const RegText& path, AccessMask, bool create, KeyHandle* out) {
    const std::optional<RegKeyName> base = KeyOf(parent);
    if (!base)
        return RegStatus::Failed;
    const RegKeyName key = Below(*base, path);
    // Reported before the handle is stored, so an override that throws leaves no entry behind.
    KeyOpened(key, create);
    const KeyHandle handle = nextHandle_++;
    handles_[handle] = key;
    *out = handle;
    return RegStatus::Ok;
}

void KeyNamingBackend::CloseKey(KeyHandle key) {
    handles_.erase(key);
}

RegStatus KeyNamingBackend::ListSubkeys(KeyHandle key, std::vector<RegText>* names) {
    names->clear();
    return KeyOf(key) ? RegStatus::Ok : RegStatus::Failed;
}

RegStatus KeyNamingBackend::ListValues(KeyHandle key, std::vector<RegText>* names) {
    names->clear();
    return KeyOf(key) ? RegStatus::Ok : RegStatus::Failed;
}

std::optional<RegKeyName> KeyNamingBackend::KeyOf(KeyHandle handle) const {
    for (RootKey root : {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine, RootKey::Users}) {
        if (handle == RootHandle(root))
            return RegKeyName{root, RegText()};
    }
    const auto found = handles_.find(handle);
    if (found == handles_.end())
        return std::nullopt;
    return found->second;
}

RegKeyName KeyNamingBackend::Below(const RegKeyName& base, const RegText& relative) {
    // An empty side is not joined, which would leave a stray backslash at the start or end of the
    // path.
    if (base.path.empty())
        return {base.root, relative};
    if (relative.empty())
        return base;
    return {base.root, base.path + u"\\" + relative};
}

}  // namespace lumaret

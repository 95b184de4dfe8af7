// A backend that touches no registry: every key exists and holds no subkey
// or value, and each handle it hands out names its key. The recorders that
// run the restore and the revert to learn what they touch (the .reg export,
// the snapshot) build on it.
#pragma once

#include <map>
#include <optional>

#include "regfile/reg_file.h"
#include "registry/registry_backend.h"

namespace lumaret {

class KeyNamingBackend : public RegistryBackend {
public:
    RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) override;
    void CloseKey(KeyHandle key) override;
    RegStatus ListSubkeys(KeyHandle key, std::vector<RegText>* names) override;
    RegStatus ListValues(KeyHandle key, std::vector<RegText>* names) override;
    // Only a handle this backend never gave out fails, and no message is made
    // of a recording.
    std::uint32_t LastErrorCode() const override { return 0; }
    std::u16string ErrorText(std::uint32_t) const override { return u"not recorded"; }

protected:
    // Told of every key opened, `create` when it would have been created.
    virtual void KeyOpened(const RegKeyName& key, bool create) = 0;
    // The key a handle names: a root or an open key; nullopt for anything else.
    std::optional<RegKeyName> KeyOf(KeyHandle handle) const;
    // The key `relative` (a path, possibly empty) below `base`.
    static RegKeyName Below(const RegKeyName& base, const RegText& relative);

private:
    std::map<KeyHandle, RegKeyName> handles_;
    KeyHandle nextHandle_ = 1;
};

}  // namespace lumaret

// The registry backend of the product: the advapi32 registry functions, wide
// versions only, one system call (or one loop of them) per backend call.
#pragma once

#include "registry/registry_backend.h"

namespace lumaret {

class Advapi32RegistryBackend : public RegistryBackend {
public:
    RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) override;
    // Opens (or creates) one key at a time with REG_OPTION_OPEN_LINK and
    // refuses any that is a link; the system's own link from a user's
    // "Software\Classes" to that user's classes hive is taken to its target.
    RegStatus OpenKeyNoLinks(KeyHandle parent,
                             const RegText& path,
                             AccessMask mask,
                             bool create,
                             KeyHandle* out) override;
    void CloseKey(KeyHandle key) override;
    RegStatus SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) override;
    RegStatus QueryValue(KeyHandle key, const RegText& name, RegValue* out) override;
    RegStatus DeleteValue(KeyHandle key, const RegText& name) override;
    RegStatus DeleteKey(KeyHandle parent, const RegText& name, AccessMask viewBits) override;
    RegStatus ListSubkeys(KeyHandle key, std::vector<RegText>* names) override;
    RegStatus ListValues(KeyHandle key, std::vector<RegText>* names) override;
    std::uint32_t LastErrorCode() const override { return lastError_; }
    // FormatMessage's text for the code; kRegistryLinkText for a refused link.
    std::u16string ErrorText(std::uint32_t code) const override;

private:
    RegStatus Result(long error);

    std::uint32_t lastError_ = 0;
};

}  // namespace lumaret

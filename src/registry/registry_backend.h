// The storage beneath the registry object: the real registry (advapi32) in the
// product, an in-memory tree in unit tests. Calls mirror the advapi32 calls
// one for one, so a counting wrapper counts real registry calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registry/registry_types.h"

namespace lumaret {

// An open key of a backend. Root keys are their RootKey number; other handles
// are whatever the backend hands out. Zero is "no key".
using KeyHandle = std::uintptr_t;

constexpr KeyHandle RootHandle(RootKey root) {
    return static_cast<KeyHandle>(root);
}

enum class RegStatus {
    Ok,
    NotFound,      // the key or value does not exist
    AccessDenied,  // also: removing a key that has subkeys
    MoreData,
    Failed,  // anything else: a bad handle, a key removed under the handle, a bad path
};

// The system's code for an open that met a registry link where links are
// not followed (ERROR_REPARSE_POINT_ENCOUNTERED), and the text both backends
// give for it.
constexpr std::uint32_t kErrorRegistryLink = 4395;
constexpr char16_t kRegistryLinkText[] = u"A key on this path is a registry link, which Lumaret does not follow.";

class RegistryBackend {
public:
    virtual ~RegistryBackend() = default;

    // Opens `path` (no leading backslash; may be empty, which reopens
    // `parent`) below `parent`. With `create`, missing keys on the path are
    // created. On success *out holds a handle the caller must CloseKey.
    virtual RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) = 0;
    // As OpenKey, for keys of a user's hive, which that user can turn into
    // links to keys of the machine: a registry link among the keys of `path`
    // is not followed and fails the open (status Failed, code
    // kErrorRegistryLink). A backend without links opens as OpenKey does.
    virtual RegStatus OpenKeyNoLinks(KeyHandle parent,
                                     const RegText& path,
                                     AccessMask mask,
                                     bool create,
                                     KeyHandle* out) {
        return OpenKey(parent, path, mask, create, out);
    }
    virtual void CloseKey(KeyHandle key) = 0;

    virtual RegStatus SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) = 0;
    // Reads a value's type and all of its bytes. NotFound when the value is
    // missing.
    virtual RegStatus QueryValue(KeyHandle key, const RegText& name, RegValue* out) = 0;
    virtual RegStatus DeleteValue(KeyHandle key, const RegText& name) = 0;

    // Removes the key `name` below `parent`: one level, or a path whose last
    // component is removed (as RegDeleteKeyExW). It must have no subkeys.
    // `viewBits` are the KEY_WOW64_* bits of the caller's mask.
    virtual RegStatus DeleteKey(KeyHandle parent, const RegText& name, AccessMask viewBits) = 0;

    // Fill `names` in index order.
    virtual RegStatus ListSubkeys(KeyHandle key, std::vector<RegText>* names) = 0;
    virtual RegStatus ListValues(KeyHandle key, std::vector<RegText>* names) = 0;

    // The system's error code of the last call (as advapi32 returns it: 2 for
    // a missing key or value, 5 for a refusal, ...); 0 after a success.
    virtual std::uint32_t LastErrorCode() const = 0;
    // The system's text for an error code, for messages ("Access is
    // denied."); never empty.
    virtual std::u16string ErrorText(std::uint32_t code) const = 0;
};

}  // namespace lumaret

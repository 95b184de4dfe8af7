// The registry object every subsystem uses: a root, an access mask and at
// most one current key, over a RegistryBackend. Under HKEY_CURRENT_USER and
// HKEY_USERS, whose keys their user can make registry links, a link on a
// path is never followed: it fails the open (or removal) of that key. Opening, tests, removals and
// listings report by their result, and a failed open, read, write or removal
// leaves its LastFailure; writes and typed reads throw ERegistryException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "registry/registry_backend.h"
#include "registry/registry_failure.h"
#include "registry/registry_types.h"

namespace lumaret {

class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const std::string& message) : std::runtime_error(message) {}
    // The message is the failures' lines (RegistryFailureLines), one per line.
    explicit ERegistryException(const std::vector<RegistryFailure>& failures);
};

enum class CreateMode { OpenExisting, CreateMissing };

class Registry {
public:
    // The backend must outlive the object. Root HKEY_CURRENT_USER and mask
    // KEY_ALL_ACCESS until set otherwise.
    explicit Registry(RegistryBackend& backend, RootKey root = RootKey::CurrentUser, AccessMask access = kKeyAllAccess);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    RootKey Root() const { return root_; }
    AccessMask Access() const { return access_; }
    bool HasCurrentKey() const { return current_ != 0; }
    // The current key's path from the root, without leading backslash.
    const RegText& CurrentPath() const { return currentPath_; }

    // A leading backslash opens from the root, otherwise from the current key
    // (or the root when there is none). On success the key becomes current and
    // the previous one is closed; on failure nothing changes.
    [[nodiscard]] bool OpenRegistryKey(const RegText& path, CreateMode create);
    // As OpenRegistryKey, read-only (KEY_READ plus the mask's view bits; fewer
    // read rights when KEY_READ is refused), never creating.
    [[nodiscard]] bool OpenRegistryKeyForReading(const RegText& path);
    // As OpenRegistryKeyForReading, with the backend's answer: NotFound tells
    // a missing key from one that is there but cannot be read.
    [[nodiscard]] RegStatus OpenForReading(const RegText& path);
    void CloseRegistryKey();

    // The last open, create, value read, write, value removal or key removal
    // of this object that failed, with its place and the system's reason.
    const RegistryFailure& LastFailure() const { return lastFailure_; }

    // Value operations, tests and listings work on the current key, or on the
    // root while no key is open. Writes throw "Failed to set data for
    // '<name>'" followed by the place and the reason (DescribeRegistryFailure).
    // REG_SZ: the text in UTF-16LE and one zero code unit.
    void WriteTextValue(const RegText& name, const RegText& text);
    void WriteDwordValue(const RegText& name, std::int32_t value);
    void WriteBinaryValue(const RegText& name, const std::uint8_t* data, std::size_t count);
    // Any type, the bytes as given.
    void WriteRawValue(const RegText& name, const RegValue& value);

    // A missing value reads as empty text; REG_SZ and REG_EXPAND_SZ as their
    // text, unexpanded; another type throws "Invalid data type for '<name>'",
    // a failed read "Failed to get data for '<name>'".
    RegText ReadTextValue(const RegText& name);
    // Throws "Failed to get data for '<name>'" for a missing value or data
    // longer than four bytes, then "Invalid data type for '<name>'" for a type
    // other than REG_DWORD.
    std::int32_t ReadDwordValue(const RegText& name);

    // The value's type and bytes as stored, with the backend's answer: Ok,
    // NotFound for a missing value, anything else for a value that may be
    // there but could not be read. *out is set only on Ok; any other answer
    // leaves LastFailure (action ReadValue).
    [[nodiscard]] RegStatus QueryRawValue(const RegText& name, RegValue* out);

    // True when the current key has the value. False when it has not, and
    // also when the value cannot be read: LastFailure's status is NotFound
    // only for a value that is not there. Where a failed read must not count
    // as absence, ask QueryRawValue.
    bool HasValue(const RegText& name);
    bool RemoveValue(const RegText& name);
    // Removes the key at `path` (resolved as OpenRegistryKey) with all its
    // subkeys, children first; true only when the key itself is gone (a
    // missing key fails with status NotFound). The current key stays as it
    // was. An empty path removes nothing.
    bool RemoveKey(const RegText& path);
    bool HasChildKeys();
    // In index order; empty on failure.
    std::vector<RegText> ListSubkeyNames();
    std::vector<RegText> ListValueNames();
    // As above, with the backend's answer: a key whose names cannot be listed
    // is not a key without subkeys or values. *names is set only on Ok.
    [[nodiscard]] RegStatus ListSubkeyNames(std::vector<RegText>* names);
    [[nodiscard]] RegStatus ListValueNames(std::vector<RegText>* names);

private:
    KeyHandle ActiveKey() const;
    KeyHandle BaseFor(bool fromRoot) const;
    RegStatus OpenBelow(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out);
    RegStatus OpenWithMask(const RegText& path, AccessMask mask, bool create);
    RegText PathOf(const RegText& path) const;
    RegStatus Failed(RegistryAction action, RegStatus status, RegText key, std::optional<RegText> value);
    void RemoveChildren(KeyHandle key);
    RegStatus RemoveKeyBelow(KeyHandle parent, const RegText& relative);
    void WriteValue(const RegText& name, ValueType type, const Bytes& data);

    RegistryBackend& backend_;
    RootKey root_;
    AccessMask access_;
    KeyHandle current_ = 0;
    RegText currentPath_;
    RegistryFailure lastFailure_;
};

// Reads a text through a read-only registry object: REG_DWORD gives its
// decimal digits, REG_SZ/REG_EXPAND_SZ its text; anything else, a missing key
// or value, or any error gives `fallback`. Never throws.
RegText ReadValueOrDefault(RegistryBackend& backend,
                           RootKey root,
                           const RegText& path,
                           const RegText& valueName,
                           const RegText& fallback,
                           AccessMask access);

// The text ReadValueOrDefault makes of a value it read: REG_SZ and
// REG_EXPAND_SZ as their text, REG_DWORD as its decimal digits, anything else
// as `fallback`.
RegText TextOrDigits(const RegValue& value, const RegText& fallback);

// The bytes of a text as the registry stores it: UTF-16LE code units and
// one zero code unit.
Bytes TextValueBytes(const RegText& text);

// The text of a REG_SZ or REG_EXPAND_SZ value, without its terminating zeros
// and without expanding anything; nullopt for a value of any other type.
std::optional<RegText> TextOf(const RegValue& value);

}  // namespace lumaret

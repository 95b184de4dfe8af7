// A registry held in memory, for tests: one tree per root, names compared
// without regard to ASCII case, with injectable faults and a log of every
// backend call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

constexpr std::uint32_t kErrorAccessDenied = 5;

enum class BackendCall {
    OpenKey,    // OpenKey without create
    CreateKey,  // OpenKey with create
    CloseKey,
    SetValue,
    QueryValue,
    DeleteValue,
    DeleteKey,
    ListSubkeys,
    ListValues,
};

struct BackendCallRecord {
    BackendCall kind;
    RootKey root;
    // The key's path from the root as the caller spelt it (for DeleteKey: the
    // key to remove); empty for the root itself.
    RegText path;
    // The value name of value calls.
    RegText name;
    // OpenKey/CreateKey: the access asked for; DeleteKey: the view bits; else 0.
    AccessMask mask;
    RegStatus status;
};

// Values of one key in index order.
using KeyValues = std::vector<std::pair<RegText, RegValue>>;
// Every key of the store, by "HKCU\Software\Name" (UTF-8, names as stored).
// Roots appear only when they hold values.
using RegistrySnapshot = std::map<std::string, KeyValues>;

class MemoryRegistryBackend : public RegistryBackend {
public:
    MemoryRegistryBackend();
    ~MemoryRegistryBackend() override;
    MemoryRegistryBackend(const MemoryRegistryBackend&) = delete;
    MemoryRegistryBackend& operator=(const MemoryRegistryBackend&) = delete;

    RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) override;
    // Refuses a link (MakeLink) on the path, then opens as OpenKey.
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

    // Makes HKEY_CURRENT_USER the hive of the user `sid` under HKEY_USERS, as
    // the system does for a process of that user: both roots then lead to
    // the same keys, and a fault set on a key through one is met through
    // either.
    // Snapshot lists those keys once, under HKCU.
    void MountCurrentUser(const RegText& sid);

    // Direct access to the store for tests: no faults, no call log. Paths are
    // from the root (a leading backslash is allowed).
    void AddKey(RootKey root, const RegText& path);
    // Creates the key when missing.
    void Set(RootKey root, const RegText& path, const RegText& name, const RegValue& value);
    std::optional<RegValue> Get(RootKey root, const RegText& path, const RegText& name) const;
    bool KeyExists(RootKey root, const RegText& path) const;
    // Empty when the key is missing.
    std::vector<RegText> ValueNames(RootKey root, const RegText& path) const;
    std::vector<RegText> SubkeyNames(RootKey root, const RegText& path) const;
    RegistrySnapshot Snapshot() const;
    // The whole store as readable text, one key per line followed by its values.
    std::string Dump() const;

    // Faults, matched on the key's path from the root without regard to case.
    // Each fails with the system error code given (ERROR_ACCESS_DENIED unless
    // said otherwise) and the status the advapi32 backend maps it to.
    // The key can be neither opened nor created.
    void FailOpen(RootKey root, const RegText& path, std::uint32_t errorCode = kErrorAccessDenied);
    // Writing any value of the key fails.
    void FailSetValue(RootKey root, const RegText& path, std::uint32_t errorCode = kErrorAccessDenied);
    // Writing this one value of the key fails.
    void FailSetValue(RootKey root,
                      const RegText& path,
                      const RegText& valueName,
                      std::uint32_t errorCode = kErrorAccessDenied);
    // Reading this one value of the key fails, whether it is there or not,
    // as a value the system refuses to hand out: the key opens, the read
    // does not.
    void FailQueryValue(RootKey root,
                        const RegText& path,
                        const RegText& valueName,
                        std::uint32_t errorCode = kErrorAccessDenied);
    // Deleting this one value of the key fails while the value exists.
    void FailDeleteValue(RootKey root,
                         const RegText& path,
                         const RegText& valueName,
                         std::uint32_t errorCode = kErrorAccessDenied);
    // Removing the key fails.
    void FailDeleteKey(RootKey root, const RegText& path, std::uint32_t errorCode = kErrorAccessDenied);
    // The key grants reading only, as a key whose security allows everyone
    // KEY_READ: an opening that asks for more, and its removal, are refused
    // with ERROR_ACCESS_DENIED.
    void MakeReadOnly(RootKey root, const RegText& path);
    // Makes the key at `path` a registry link to the key at `targetPath`
    // (created when missing): OpenKey follows it, so whatever is written
    // through it lands in the target; OpenKeyNoLinks refuses it.
    void MakeLink(RootKey root, const RegText& path, RootKey targetRoot, const RegText& targetPath);
    void ClearFaults();

    std::uint32_t LastErrorCode() const override { return lastError_; }
    // The system's texts for the codes the store reports; "error <code>" for
    // any other.
    std::u16string ErrorText(std::uint32_t code) const override;

    const std::vector<BackendCallRecord>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Handles handed out and not yet closed.
    std::size_t OpenHandleCount() const { return handles_.size(); }

private:
    struct Node;
    struct OpenKeyState {
        std::shared_ptr<Node> node;
        RootKey root;
        RegText path;  // from the root, components joined by one backslash
        AccessMask access;
    };
    using FaultKey = std::pair<RootKey, RegText>;
    using ValueFaultKey = std::tuple<RootKey, RegText, RegText>;

    const OpenKeyState* Resolve(KeyHandle key) const;
    // Where a fault on `path` below `root` is kept: a key of the mounted
    // user's hive under HKEY_USERS as the same key under HKCU.
    FaultKey Faulted(RootKey root, const RegText& path) const;
    static ValueFaultKey WithValue(const FaultKey& key, const RegText& name);
    Node* Find(RootKey root, const RegText& path) const;
    Node* Make(RootKey root, const RegText& path);
    RegStatus Record(BackendCall kind,
                     const OpenKeyState* key,
                     const RegText& path,
                     const RegText& name,
                     AccessMask mask,
                     RegStatus status,
                     std::uint32_t code = 0);

    std::map<RootKey, std::shared_ptr<Node>> roots_;
    RegText mountedSid_;  // folded; empty while HKCU is a tree of its own
    std::map<KeyHandle, OpenKeyState> handles_;
    std::map<RootKey, OpenKeyState> rootStates_;
    KeyHandle nextHandle_ = 0x1000;

    std::map<FaultKey, std::uint32_t> failOpen_;
    std::map<FaultKey, std::uint32_t> failSetAll_;
    std::map<ValueFaultKey, std::uint32_t> failSetOne_;
    std::map<ValueFaultKey, std::uint32_t> failQueryValue_;
    std::map<ValueFaultKey, std::uint32_t> failDeleteValue_;
    std::map<FaultKey, std::uint32_t> failDelete_;
    std::set<FaultKey> readOnly_;
    std::set<FaultKey> links_;
    std::vector<BackendCallRecord> calls_;
    std::uint32_t lastError_ = 0;
};

}  // namespace lumaret

/*
 * Keeps a registry in memory as a tree of shared nodes under four roots, and serves it in two
 * ways. The backend calls go through handles, check access rights and the faults a test has
 * planted, and end in Record, which logs the call and sets the last error. The test helpers, such
 * as Set, Get and Snapshot, walk the same tree directly and skip handles, rights, faults and the
 * log. Names are compared folded to upper case throughout, while the first spelling is kept for
 * listings. Faults, read-only marks and links are looked up by root and folded path.
 */
#include "support/memory_backend.h"

#include <algorithm>
#include <cstdio>

#include "base/utf.h"
#include "registry/registry.h"

namespace lumaret {

// Owned by the parent's `children` map and by each open handle, so a key deleted while a handle is
// open stays in memory until the handle closes.
struct MemoryRegistryBackend::Node {
    RegText name;            // as first created
    // A plain pointer, because a shared one would form a cycle with `children` and the nodes would
    // never be freed.
    Node* parent = nullptr;  // null for a root and for a removed key
    KeyValues values;        // in the order they were first written
    // By folded name, which also gives the listing order.
    std::map<RegText, std::shared_ptr<Node>> children;
    // Set by DeleteKey; calls through handles still open on the node check it and fail instead of
    // changing a key that has left the tree.
    bool removed = false;
};

namespace {

constexpr RootKey kRoots[] = {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine, RootKey::Users};
// Root handles carry each right, so the access checks never refuse a call made directly on a root.
constexpr AccessMask kAllRights = ~AccessMask{0};

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorMoreData = 234;
constexpr std::uint32_t kErrorKeyDeleted = 1018;

// The status the registry layer sees for a system error code, as the
// advapi32 backend maps it.
RegStatus StatusOf(std::uint32_t code) {
    // Several codes share a status: 1018, for a deleted key, falls to Failed like any code not
    // listed. Record therefore keeps the exact code beside the status.
    switch (code) {
        case 0:
            return RegStatus::Ok;
        case kErrorFileNotFound:
        case 3:  // the path was not found
            return RegStatus::NotFound;
        case kErrorAccessDenied:
            return RegStatus::AccessDenied;
        case kErrorMoreData:
            return RegStatus::MoreData;
        default:
            return RegStatus::Failed;
    }
}

// The code of a status that no fault chose: what the system reports for it.
std::uint32_t CodeOf(RegStatus status) {
    switch (status) {
        case RegStatus::Ok:
            return 0;
        case RegStatus::NotFound:
            return kErrorFileNotFound;
        case RegStatus::AccessDenied:
            return kErrorAccessDenied;
        case RegStatus::MoreData:
            return kErrorMoreData;
        case RegStatus::Failed:
            break;
    }
    // Failed says nothing about the cause, so it reads as an invalid handle; a caller of Record
    // that knows better passes its own code.
    return kErrorInvalidHandle;
}

// Names compare as the registry compares them: ASCII letters folded to upper
// case, which also sorts "A_" after "AB".
RegText Fold(const RegText& text) {
    RegText folded = text;
    for (char16_t& unit : folded) {
        // Letters outside ASCII stay as they are, so é and É name two different keys here. '_' is
        // 0x5F and 'B' 0x42, which gives the order described above.
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
    }
    return folded;
}

// Splits a key path into its names. A leading backslash is a bad path name;
// repeated and trailing backslashes are tolerated, as the registry does.
bool SplitPath(const RegText& path, std::vector<RegText>* parts) {
    // "A\\B\" with a doubled middle backslash gives A and B. An empty path succeeds with no names,
    // which is what lets a caller address the key behind the handle itself.
    parts->clear();
    if (!path.empty() && path.front() == u'\\')
        return false;
    RegText part;
    for (char16_t unit : path) {
        if (unit == u'\\') {
            if (!part.empty())
                parts->push_back(part);
            part.clear();
        } else {
            part.push_back(unit);
        }
    }
    if (!part.empty())
        parts->push_back(part);
    return true;
}

RegText Join(const RegText& base, const RegText& name) {
    // A root's own path is empty, so its children must not start with a backslash.
    return base.empty() ? name : base + u'\\' + name;
}

// The names of a path given to a test helper, where a leading backslash is
// forgiven.
std::vector<RegText> HelperParts(const RegText& path) {
    std::vector<RegText> parts;
    // For an empty path, or one of backslashes alone, the search gives npos and substr would
    // throw; min turns that into the path's size, and so into no names.
    SplitPath(path.substr(std::min(path.find_first_not_of(u'\\'), path.size())), &parts);
    return parts;
}

// The folded form of a path named by a test, so that A\B, a\b\ and \A\B name
// the same key.
RegText FaultPath(const RegText& path) {
    RegText joined;
    for (const RegText& part : HelperParts(path))
        joined = Join(joined, part);
    return Fold(joined);
}

// Compares folded names one by one, as the values are kept in writing order and not sorted. The
// default value has the empty name and is found like any other.
KeyValues::iterator FindValue(KeyValues& values, const RegText& name) {
    const RegText folded = Fold(name);
    return std::find_if(values.begin(), values.end(), [&](const auto& entry) { return Fold(entry.first) == folded; });
}

const char* RootName(RootKey root) {
    switch (root) {
        case RootKey::ClassesRoot:
            return "HKCR";
        case RootKey::CurrentUser:
            return "HKCU";
        case RootKey::LocalMachine:
            return "HKLM";
        case RootKey::Users:
            return "HKU";
    }
    return "?";
}

}  // namespace

// Each root gets a node and a ready state apart from `handles_`, so root handles work without
// being opened. The two tables must name the same node for a root.
MemoryRegistryBackend::MemoryRegistryBackend() {
    for (RootKey root : kRoots) {
        roots_[root] = std::make_shared<Node>();
        rootStates_[root] = OpenKeyState{roots_[root], root, RegText(), kAllRights};
    }
}

MemoryRegistryBackend::~MemoryRegistryBackend() = default;

// Null for a handle that was never given out or is already closed. The pointer leads into the
// backend's own tables, so it must not be used once the handle's entry is erased.
const MemoryRegistryBackend::OpenKeyState* MemoryRegistryBackend::Resolve(KeyHandle key) const {
    for (RootKey root : kRoots) {
        if (key == RootHandle(root))
            return &rootStates_.at(root);
    }
    const auto it = handles_.find(key);
    return it == handles_.end() ? nullptr : &it->second;
}

// The way out of the backend calls here: it logs the call and sets the last error together, so the
// two agree. Without a `code` the status supplies one, which makes success reset the last error to
// 0. Without a `key` the log shows root value 0.
RegStatus MemoryRegistryBackend::Record(BackendCall kind,
                                        const OpenKeyState* key,
                                        const RegText& path,
                                        const RegText& name,
                                        AccessMask mask,
                                        RegStatus status,
                                        std::uint32_t code) {
    calls_.push_back(BackendCallRecord{kind, key ? key->root : static_cast<RootKey>(0), path, name, mask, status});
    lastError_ = code != 0 ? code : CodeOf(status);
    return status;
}

// Works in a fixed order: handle, path, walk, refusals, creation. Every refusal comes before the
// first new node, so a failed create leaves the tree as it was.
RegStatus MemoryRegistryBackend::OpenKey(KeyHandle parent,
                                         const RegText& path,
                                         AccessMask mask,
                                         bool create,
                                         KeyHandle* out) {
    const BackendCall kind = create ? BackendCall::CreateKey : BackendCall::OpenKey;
    *out = 0;
    const OpenKeyState* base = Resolve(parent);
    if (!base)
        return Record(kind, nullptr, path, RegText(), mask, RegStatus::Failed);
    std::vector<RegText> parts;
    if (!SplitPath(path, &parts))
        return Record(kind, base, Join(base->path, path), RegText(), mask, RegStatus::Failed);
    RegText fullPath = base->path;
    for (const RegText& part : parts)
        fullPath = Join(fullPath, part);
    if (base->node->removed)
        return Record(kind, base, fullPath, RegText(), mask, RegStatus::Failed, kErrorKeyDeleted);

    std::shared_ptr<Node> node = base->node;
    // Counts the leading names already there, leaving `node` at the deepest of them. With only A
    // present, A\B\C stops with `existing` at 1 and `node` at A, and a create then has B and C to
    // make.
    std::size_t existing = 0;
    for (; existing < parts.size(); ++existing) {
        const auto it = node->children.find(Fold(parts[existing]));
        if (it == node->children.end())
            break;
        node = it->second;
    }
    if (existing < parts.size() && !create)
        return Record(kind, base, fullPath, RegText(), mask, RegStatus::NotFound);
    // A read-only key still opens when the mask holds nothing but read rights and view bits; any
    // further right is refused. A target that does not exist yet does not reach this check.
    if (existing == parts.size() && readOnly_.count(Faulted(base->root, fullPath)) &&
        (mask & ~(kKeyRead | kKeyWow64Res)) != 0)
        return Record(kind, base, fullPath, RegText(), mask, RegStatus::AccessDenied);

    // A key that may not be opened can neither be the target nor be created
    // on the way to it; nothing is created when one is refused.
    if (const auto fault = failOpen_.find(Faulted(base->root, fullPath)); fault != failOpen_.end())
        return Record(kind, base, fullPath, RegText(), mask, StatusOf(fault->second), fault->second);
    RegText walked = base->path;
    // Levels that exist are passed by: with A there and B not, a fault on B refuses A\B\C, while a
    // fault on A does not. The target itself was checked just above.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        walked = Join(walked, parts[i]);
        const auto fault = failOpen_.find(Faulted(base->root, walked));
        if (i >= existing && fault != failOpen_.end())
            return Record(kind, base, fullPath, RegText(), mask, StatusOf(fault->second), fault->second);
    }

    // The map key is folded for lookup, while `name` keeps the spelling first used, which listings
    // return.
    for (std::size_t i = existing; i < parts.size(); ++i) {
        auto child = std::make_shared<Node>();
        child->name = parts[i];
        child->parent = node.get();
        node->children[Fold(parts[i])] = child;
        node = child;
    }
    // Opening one key twice gives two handles, each with its own rights and each to be closed by
    // itself.
    const KeyHandle handle = nextHandle_;
    nextHandle_ += 4;
    // `mask` is kept because later calls on the handle are judged by it. The path is the one asked
    // for, so the log shows the caller's spelling.
    handles_[handle] = OpenKeyState{node, base->root, fullPath, mask};
    *out = handle;
    return Record(kind, base, fullPath, RegText(), mask, RegStatus::Ok);
}

// Looks for a link at each level below the handle, the target included, before anything is opened
// or created. The handle's own key is not examined.
RegStatus MemoryRegistryBackend::OpenKeyNoLinks(KeyHandle parent,
                                                const RegText& path,
                                                AccessMask mask,
                                                bool create,
                                                KeyHandle* out) {
    *out = 0;
    const OpenKeyState* base = Resolve(parent);
    std::vector<RegText> parts;
    // A bad handle or path skips the link search and goes on to OpenKey, which refuses it and logs
    // it once.
    if (base && SplitPath(path, &parts)) {
        RegText walked = base->path;
        for (const RegText& part : parts) {
            walked = Join(walked, part);
            if (links_.count(Faulted(base->root, walked)))
                return Record(create ? BackendCall::CreateKey : BackendCall::OpenKey, base, Join(base->path, path),
                              RegText(), mask, RegStatus::Failed, kErrorRegistryLink);
        }
    }
    // Through the virtual call, so that a test's own OpenKey still sees it.
    return OpenKey(parent, path, mask, create, out);
}

void MemoryRegistryBackend::CloseKey(KeyHandle key) {
    const OpenKeyState* state = Resolve(key);
    if (!state) {
        Record(BackendCall::CloseKey, nullptr, RegText(), RegText(), 0, RegStatus::Failed);
        return;
    }
    // Must come before the erase, since `state` points into the entry that the erase destroys.
    Record(BackendCall::CloseKey, state, state->path, RegText(), 0, RegStatus::Ok);
    handles_.erase(key);  // a root handle is never in the table
}

// Checks the handle, then a deleted key, then the right to write, then planted faults; nothing is
// stored unless all of them pass.
RegStatus MemoryRegistryBackend::SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) {
    const OpenKeyState* state = Resolve(key);
    // Covers two failures: an unknown handle has no state and reports 6, while a handle on a
    // deleted key reports 1018.
    if (!state || state->node->removed)
        return Record(BackendCall::SetValue, state, state ? state->path : RegText(), name, 0, RegStatus::Failed,
                      state ? kErrorKeyDeleted : kErrorInvalidHandle);
    if (!(state->access & kKeySetValue))
        return Record(BackendCall::SetValue, state, state->path, name, 0, RegStatus::AccessDenied);
    const auto faultAll = failSetAll_.find(Faulted(state->root, state->path));
    const auto faultOne = failSetOne_.find(WithValue(Faulted(state->root, state->path), name));
    if (faultAll != failSetAll_.end() || faultOne != failSetOne_.end()) {
        // A fault on this one value outranks a fault on the whole key when both are set.
        const std::uint32_t code = faultOne != failSetOne_.end() ? faultOne->second : faultAll->second;
        return Record(BackendCall::SetValue, state, state->path, name, 0, StatusOf(code), code);
    }
    KeyValues& values = state->node->values;
    const auto it = FindValue(values, name);
    // Replacing the data leaves the entry in place, so a rewritten value also keeps its position
    // in the listing.
    if (it != values.end())
        it->second = RegValue{type, data};  // the name keeps its first spelling
    else
        values.emplace_back(name, RegValue{type, data});
    return Record(BackendCall::SetValue, state, state->path, name, 0, RegStatus::Ok);
}

// Fills `out` on success alone; after a failure it holds whatever the caller had there.
RegStatus MemoryRegistryBackend::QueryValue(KeyHandle key, const RegText& name, RegValue* out) {
    const OpenKeyState* state = Resolve(key);
    if (!state || state->node->removed)
        return Record(BackendCall::QueryValue, state, state ? state->path : RegText(), name, 0, RegStatus::Failed,
                      state ? kErrorKeyDeleted : kErrorInvalidHandle);
    if (!(state->access & kKeyQueryValue))
        return Record(BackendCall::QueryValue, state, state->path, name, 0, RegStatus::AccessDenied);
    // Looked up before the value, so a planted error shows even when the value does not exist.
    const auto fault = failQueryValue_.find(WithValue(Faulted(state->root, state->path), name));
    if (fault != failQueryValue_.end())
        return Record(BackendCall::QueryValue, state, state->path, name, 0, StatusOf(fault->second), fault->second);
    KeyValues& values = state->node->values;
    const auto it = FindValue(values, name);
    if (it == values.end())
        return Record(BackendCall::QueryValue, state, state->path, name, 0, RegStatus::NotFound);
    *out = it->second;
    return Record(BackendCall::QueryValue, state, state->path, name, 0, RegStatus::Ok);
}

RegStatus MemoryRegistryBackend::DeleteValue(KeyHandle key, const RegText& name) {
    const OpenKeyState* state = Resolve(key);
    if (!state || state->node->removed)
        return Record(BackendCall::DeleteValue, state, state ? state->path : RegText(), name, 0, RegStatus::Failed,
                      state ? kErrorKeyDeleted : kErrorInvalidHandle);
    if (!(state->access & kKeySetValue))
        return Record(BackendCall::DeleteValue, state, state->path, name, 0, RegStatus::AccessDenied);
    KeyValues& values = state->node->values;
    const auto it = FindValue(values, name);
    // Here the missing value is reported first, unlike in QueryValue: a planted fault shows once
    // there is something to delete.
    if (it == values.end())
        return Record(BackendCall::DeleteValue, state, state->path, name, 0, RegStatus::NotFound);
    const auto fault = failDeleteValue_.find(WithValue(Faulted(state->root, state->path), name));
    if (fault != failDeleteValue_.end())
        return Record(BackendCall::DeleteValue, state, state->path, name, 0, StatusOf(fault->second), fault->second);
    values.erase(it);
    return Record(BackendCall::DeleteValue, state, state->path, name, 0, RegStatus::Ok);
}

// Removes one empty key and never a subtree, so a caller has to delete the subkeys first. An empty
// `name` means the key behind `parent`.
RegStatus MemoryRegistryBackend::DeleteKey(KeyHandle parent, const RegText& name, AccessMask viewBits) {
    const OpenKeyState* base = Resolve(parent);
    if (!base)
        return Record(BackendCall::DeleteKey, nullptr, name, RegText(), viewBits, RegStatus::Failed);
    std::vector<RegText> parts;
    if (!SplitPath(name, &parts))
        return Record(BackendCall::DeleteKey, base, Join(base->path, name), RegText(), viewBits, RegStatus::Failed);
    RegText fullPath = base->path;
    for (const RegText& part : parts)
        fullPath = Join(fullPath, part);
    if (base->node->removed)
        return Record(BackendCall::DeleteKey, base, fullPath, RegText(), viewBits, RegStatus::Failed, kErrorKeyDeleted);

    // Held here so the node outlives its removal from the tree below.
    std::shared_ptr<Node> target = base->node;
    // The walk does not check faults on the levels it passes; the faults that count are those of
    // the key to be deleted.
    for (const RegText& part : parts) {
        const auto it = target->children.find(Fold(part));
        if (it == target->children.end())
            return Record(BackendCall::DeleteKey, base, fullPath, RegText(), viewBits, RegStatus::NotFound);
        target = it->second;
    }
    // A root, a key with subkeys and a read-only key stay.
    if (!target->parent || !target->children.empty() || readOnly_.count(Faulted(base->root, fullPath)))
        return Record(BackendCall::DeleteKey, base, fullPath, RegText(), viewBits, RegStatus::AccessDenied);
    // Comes after the structural refusals, so a key that still has subkeys gives access denied
    // whatever fault is planted on it.
    if (const auto fault = failDelete_.find(Faulted(base->root, fullPath)); fault != failDelete_.end())
        return Record(BackendCall::DeleteKey, base, fullPath, RegText(), viewBits, StatusOf(fault->second),
                      fault->second);
    // Needs `parent`, which is cleared on the next line. The map loses its reference here, and
    // `target` keeps the node alive for the two writes that follow.
    target->parent->children.erase(Fold(target->name));
    target->parent = nullptr;
    target->removed = true;
    return Record(BackendCall::DeleteKey, base, fullPath, RegText(), viewBits, RegStatus::Ok);
}

RegStatus MemoryRegistryBackend::ListSubkeys(KeyHandle key, std::vector<RegText>* names) {
    // Cleared before the checks, so a failed listing leaves no names from an earlier call.
    names->clear();
    const OpenKeyState* state = Resolve(key);
    if (!state || state->node->removed)
        return Record(BackendCall::ListSubkeys, state, state ? state->path : RegText(), RegText(), 0,
                      RegStatus::Failed);
    if (!(state->access & kKeyEnumerateSubKeys))
        return Record(BackendCall::ListSubkeys, state, state->path, RegText(), 0, RegStatus::AccessDenied);
    // Runs in the order of the folded names, not of creation, and returns each name as first
    // spelled.
    for (const auto& child : state->node->children)
        names->push_back(child.second->name);
    return Record(BackendCall::ListSubkeys, state, state->path, RegText(), 0, RegStatus::Ok);
}

RegStatus MemoryRegistryBackend::ListValues(KeyHandle key, std::vector<RegText>* names) {
    names->clear();
    const OpenKeyState* state = Resolve(key);
    if (!state || state->node->removed)
        return Record(BackendCall::ListValues, state, state ? state->path : RegText(), RegText(), 0, RegStatus::Failed);
    // Listing values asks for the query right; the right to enumerate concerns subkeys.
    if (!(state->access & kKeyQueryValue))
        return Record(BackendCall::ListValues, state, state->path, RegText(), 0, RegStatus::AccessDenied);
    for (const auto& value : state->node->values)
        names->push_back(value.first);
    return Record(BackendCall::ListValues, state, state->path, RegText(), 0, RegStatus::Ok);
}

// Read-only lookup for the test helpers. An empty path gives the root's node, and a missing level
// gives null.
MemoryRegistryBackend::Node* MemoryRegistryBackend::Find(RootKey root, const RegText& path) const {
    Node* node = roots_.at(root).get();
    for (const RegText& part : HelperParts(path)) {
        const auto it = node->children.find(Fold(part));
        if (it == node->children.end())
            return nullptr;
        node = it->second.get();
    }
    return node;
}

// Creates each missing level, and returns the existing node when nothing is missing. Faults and
// read-only marks do not stop it, so a test can fill a key after restricting it.
MemoryRegistryBackend::Node* MemoryRegistryBackend::Make(RootKey root, const RegText& path) {
    Node* node = roots_.at(root).get();
    for (const RegText& part : HelperParts(path)) {
        // The reference is to the map's own slot: [] adds an empty pointer for a new name, and
        // filling `child` puts the node into the tree.
        std::shared_ptr<Node>& child = node->children[Fold(part)];
        if (!child) {
            child = std::make_shared<Node>();
            child->name = part;
            child->parent = node;
        }
        node = child.get();
    }
    return node;
}

// Gives the current user's keys one fault address, whichever root they are reached through. With
// S-1 mounted, Users S-1\A becomes CurrentUser A, since substr starts at 4.
MemoryRegistryBackend::FaultKey MemoryRegistryBackend::Faulted(RootKey root, const RegText& path) const {
    RegText folded = Fold(path);
    const std::size_t sid = mountedSid_.size();
    // The name must end where the mounted one does: with S-1 mounted, S-12 has '2' at index 3 and
    // stays under Users. For S-1 alone, min holds the start at 3 and gives the empty root path.
    if (root == RootKey::Users && sid != 0 && folded.compare(0, sid, mountedSid_) == 0 &&
        (folded.size() == sid || folded[sid] == u'\\')) {
        return {RootKey::CurrentUser, folded.substr(std::min(folded.size(), sid + 1))};
    }
    return {root, folded};
}

// Adds the folded value name to a key's address, so faults match in whatever case the value is
// named.
MemoryRegistryBackend::ValueFaultKey MemoryRegistryBackend::WithValue(const FaultKey& key, const RegText& name) {
    return {key.first, key.second, Fold(name)};
}

// Makes CurrentUser and Users\`sid` one node. What CurrentUser held before is not carried over, so
// mount before filling it. Mount before planting faults under that Users path too, as their
// addresses are worked out when planted.
void MemoryRegistryBackend::MountCurrentUser(const RegText& sid) {
    Make(RootKey::Users, sid);
    mountedSid_ = Fold(sid);
    roots_[RootKey::CurrentUser] = roots_.at(RootKey::Users)->children.at(mountedSid_);
    // Handle calls use `rootStates_` and the test helpers `roots_`; without this line the two
    // would see different trees.
    rootStates_[RootKey::CurrentUser].node = roots_[RootKey::CurrentUser];
}

void MemoryRegistryBackend::AddKey(RootKey root, const RegText& path) {
    Make(root, path);
}

// Creates the key when needed and replaces a value of the same folded name. It leaves no call
// record, so a test's setup does not show up among the calls it counts.
void MemoryRegistryBackend::Set(RootKey root, const RegText& path, const RegText& name, const RegValue& value) {
    KeyValues& values = Make(root, path)->values;
    const auto it = FindValue(values, name);
    if (it != values.end())
        it->second = value;
    else
        values.emplace_back(name, value);
}

// A missing key and a missing value both give nullopt; use KeyExists to tell them apart.
std::optional<RegValue> MemoryRegistryBackend::Get(RootKey root, const RegText& path, const RegText& name) const {
    Node* node = Find(root, path);
    if (!node)
        return std::nullopt;
    const auto it = FindValue(node->values, name);
    if (it == node->values.end())
        return std::nullopt;
    return it->second;
}

bool MemoryRegistryBackend::KeyExists(RootKey root, const RegText& path) const {
    return Find(root, path) != nullptr;
}

// In the order first written. A missing key gives the same empty list as a key without values.
std::vector<RegText> MemoryRegistryBackend::ValueNames(RootKey root, const RegText& path) const {
    std::vector<RegText> names;
    if (Node* node = Find(root, path)) {
        for (const auto& value : node->values)
            names.push_back(value.first);
    }
    return names;
}

std::vector<RegText> MemoryRegistryBackend::SubkeyNames(RootKey root, const RegText& path) const {
    std::vector<RegText> names;
    if (Node* node = Find(root, path)) {
        for (const auto& child : node->children)
            names.push_back(child.second->name);
    }
    return names;
}

// A copy of the whole tree keyed by readable path, so later changes do not affect it and two
// snapshots can be compared.
RegistrySnapshot MemoryRegistryBackend::Snapshot() const {
    RegistrySnapshot snapshot;
    struct Walker {
        RegistrySnapshot& out;
        void Walk(const Node& node, const std::string& path) {
            // A key without values gets an entry as well, so a comparison notices empty keys being
            // made or removed.
            out[path] = node.values;
            for (const auto& child : node.children)
                Walk(*child.second, path + "\\" + ToUtf8(child.second->name));
        }
    };
    for (const auto& root : roots_) {
        Walker walker{snapshot};
        const std::string name = RootName(root.first);
        // A root appears only when it holds values itself; an untouched store thus gives an empty
        // snapshot.
        if (!root.second->values.empty())
            snapshot[name] = root.second->values;
        for (const auto& child : root.second->children) {
            // The mounted user's keys already appear under HKCU, so they are left out under HKU
            // and not listed twice.
            if (root.first != RootKey::Users || child.first != mountedSid_ || mountedSid_.empty())
                walker.Walk(*child.second, name + "\\" + ToUtf8(child.second->name));
        }
    }
    return snapshot;
}

// One line per value under its key, with the type in decimal and the bytes in hex; a DWORD of 1
// named N reads: "N" type 4: 01 00 00 00.
std::string MemoryRegistryBackend::Dump() const {
    std::string text;
    for (const auto& key : Snapshot()) {
        text += "[" + key.first + "]\n";
        for (const auto& value : key.second) {
            char type[16];
            std::snprintf(type, sizeof type, "%u", static_cast<unsigned>(value.second.type));
            text += "  \"" + ToUtf8(value.first) + "\" type " + type + ":";
            for (std::uint8_t byte : value.second.data) {
                // Holds a space, two digits and the closing zero.
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", byte);
                text += hex;
            }
            text += "\n";
        }
    }
    return text;
}

// Strikes when the key is the target or would be created on the way. As with the other faults, the
// path is normalised first, and a second call for the same key replaces the code.
void MemoryRegistryBackend::FailOpen(RootKey root, const RegText& path, std::uint32_t errorCode) {
    failOpen_[Faulted(root, FaultPath(path))] = errorCode;
}

// Applies to each value of this key, but not to its subkeys.
void MemoryRegistryBackend::FailSetValue(RootKey root, const RegText& path, std::uint32_t errorCode) {
    failSetAll_[Faulted(root, FaultPath(path))] = errorCode;
}

void MemoryRegistryBackend::FailSetValue(RootKey root,
                                         const RegText& path,
                                         const RegText& valueName,
                                         std::uint32_t errorCode) {
    failSetOne_[WithValue(Faulted(root, FaultPath(path)), valueName)] = errorCode;
}

void MemoryRegistryBackend::FailQueryValue(RootKey root,
                                           const RegText& path,
                                           const RegText& valueName,
                                           std::uint32_t errorCode) {
    failQueryValue_[WithValue(Faulted(root, FaultPath(path)), valueName)] = errorCode;
}

void MemoryRegistryBackend::FailDeleteValue(RootKey root,
                                            const RegText& path,
                                            const RegText& valueName,
                                            std::uint32_t errorCode) {
    failDeleteValue_[WithValue(Faulted(root, FaultPath(path)), valueName)] = errorCode;
}

void MemoryRegistryBackend::FailDeleteKey(RootKey root, const RegText& path, std::uint32_t errorCode) {
    failDelete_[Faulted(root, FaultPath(path))] = errorCode;
}

// From then on the key can be opened for reading but not with write rights, and cannot be deleted.
// Handles opened earlier keep their rights.
void MemoryRegistryBackend::MakeReadOnly(RootKey root, const RegText& path) {
    readOnly_.insert(Faulted(root, FaultPath(path)));
}

// The link's place holds the target's own node, so every walk through it
// (an open, a write, a listing) reaches the target, as the system follows a
// link.
void MemoryRegistryBackend::MakeLink(RootKey root, const RegText& path, RootKey targetRoot, const RegText& targetPath) {
    const std::vector<RegText> parts = HelperParts(path);
    const std::vector<RegText> targetParts = HelperParts(targetPath);
    // A root can be neither a link nor a target, as neither path may be empty.
    if (parts.empty() || targetParts.empty())
        return;
    // The target is created first, so that each at() in the walk below finds its level.
    Make(targetRoot, targetPath);
    std::shared_ptr<Node> target = roots_.at(targetRoot);
    for (const RegText& part : targetParts)
        target = target->children.at(Fold(part));
    // Rebuilds the path without its last name; for A\B\C this is A\B, whose node then gets the
    // entry C.
    RegText parentPath;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parentPath = Join(parentPath, parts[i]);
    // Replaces a key already at that place, and creates the levels above it when they are missing.
    Make(root, parentPath)->children[Fold(parts.back())] = target;
    links_.insert({root, FaultPath(path)});
}

// Lifts the planted errors and read-only marks. Links, the mounted user, the stored keys and the
// call log stay.
void MemoryRegistryBackend::ClearFaults() {
    readOnly_.clear();
    failOpen_.clear();
    failSetAll_.clear();
    failSetOne_.clear();
    failQueryValue_.clear();
    failDeleteValue_.clear();
    failDelete_.clear();
}

// The texts Windows gives for the codes this store reports; the product asks
// the system (FormatMessage) instead.
std::u16string MemoryRegistryBackend::ErrorText(std::uint32_t code) const {
    switch (code) {
        case kErrorFileNotFound:
            return u"The system cannot find the file specified.";
        case kErrorAccessDenied:
            return u"Access is denied.";
        case kErrorInvalidHandle:
            return u"The handle is invalid.";
        case kErrorMoreData:
            return u"More data is available.";
        case kErrorKeyDeleted:
            return u"Illegal operation attempted on a registry key that has been marked for deletion.";
        case kErrorRegistryLink:
            return kRegistryLinkText;
        default:
            // Any other planted code still gets a text that names it: 1359 gives "error 1359".
            return u"error " + FromUtf8(std::to_string(code));
    }
}

}  // namespace lumaret

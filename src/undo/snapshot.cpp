#include "undo/snapshot.h"

#include <map>
#include <optional>
#include <vector>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/ascii_case.h"
#include "base/utf.h"
#include "regfile/key_naming_backend.h"
#include "regfile/reg_file.h"
#include "registry/registry.h"
#include "registry/registry_failure.h"

namespace lumaret {

namespace {

// What the commands touch in one key: the values they write, delete or
// read, whether they remove the key with everything below it, and whether
// they create it themselves (rather than only on the way to a key below).
struct TouchedKey {
    RegKeyName name;
    std::vector<RegText> values;
    bool wholeTree = false;
    bool created = false;

    void AddValue(const RegText& value) {
        for (const RegText& known : values) {
            if (AsciiLower(known) == AsciiLower(value))
                return;
        }
        values.push_back(value);
    }
};

using TouchedKeys = std::map<RegKeyName, TouchedKey>;

// Runs under the restore and the revert and notes every key they open or
// create (with the keys above it, which a creation may make), every value
// they write, delete or read, and every key they remove. A conditional step
// reads what it depends on first, so what it may touch is noted whichever
// way the answer goes; the commands are run once for each kind of answer
// (nothing there, the viewer's own value, another program's) so that every
// path is taken as well.
class TouchRecorder : public KeyNamingBackend {
public:
    enum class Answer { Missing, ViewersValue, AnotherProgramsValue };

    void SetAnswer(Answer answer) { answer_ = answer; }

    RegStatus SetValue(KeyHandle key, const RegText& name, ValueType, const Bytes&) override {
        return NoteValue(key, name);
    }

    RegStatus QueryValue(KeyHandle key, const RegText& name, RegValue* out) override {
        const RegStatus status = NoteValue(key, name);
        if (status != RegStatus::Ok)
            return status;
        switch (answer_) {
            case Answer::Missing:
                return RegStatus::NotFound;
            case Answer::ViewersValue:
                *out = RegValue{ValueType::Sz, TextValueBytes(kExtensionProgId)};
                return RegStatus::Ok;
            case Answer::AnotherProgramsValue:
                *out = RegValue{ValueType::Sz, TextValueBytes(u"Another.Program")};
                return RegStatus::Ok;
        }
        return RegStatus::Failed;
    }

    RegStatus DeleteValue(KeyHandle key, const RegText& name) override { return NoteValue(key, name); }

    RegStatus DeleteKey(KeyHandle parent, const RegText& name, AccessMask) override {
        const std::optional<RegKeyName> base = KeyOf(parent);
        if (!base)
            return RegStatus::Failed;
        Note(Below(*base, name)).wholeTree = true;
        return RegStatus::Ok;
    }

    TouchedKeys& Touched() { return touched_; }

    // What a section of a .reg file put back writes: its key and the keys
    // above it, its values, or the whole tree it removes.
    void NoteSection(const RegFileSection& section) {
        KeyOpened(section.key, !section.removal);
        if (section.removal)
            Note(section.key).wholeTree = true;
        for (const RegFileValue& value : section.values)
            Note(section.key).AddValue(value.name);
    }

protected:
    // A user's hive itself (HKEY_USERS\<SID>) is not the commands' to put
    // back or remove: only the keys below it are noted.
    void KeyOpened(const RegKeyName& key, bool create) override {
        for (std::optional<RegKeyName> k = key; k && !k->path.empty() && !IsHiveRoot(*k); k = k->Parent())
            Note(*k);
        if (create && !key.path.empty() && !IsHiveRoot(key))
            Note(key).created = true;
    }

private:
    static bool IsHiveRoot(const RegKeyName& key) {
        return key.root == RootKey::Users && key.path.find(u'\\') == RegText::npos;
    }

    TouchedKey& Note(const RegKeyName& key) {
        TouchedKey& touched = touched_[key];
        if (touched.name.path.empty())
            touched.name = key;
        return touched;
    }

    RegStatus NoteValue(KeyHandle key, const RegText& name) {
        const std::optional<RegKeyName> target = KeyOf(key);
        if (!target)
            return RegStatus::Failed;
        Note(*target).AddValue(name);
        return RegStatus::Ok;
    }

    Answer answer_ = Answer::Missing;
    TouchedKeys touched_;
};

TouchedKeys KeysTheCommandsTouch(RegistryView view,
                                 const UserHive& hive,
                                 const std::vector<RegFileSection>& alsoWritten,
                                 Registration registration) {
    TouchRecorder recorder;
    for (const RegFileSection& section : alsoWritten)
        recorder.NoteSection(section);
    for (TouchRecorder::Answer answer : {TouchRecorder::Answer::Missing, TouchRecorder::Answer::ViewersValue,
                                         TouchRecorder::Answer::AnotherProgramsValue}) {
        recorder.SetAnswer(answer);
        for (UserScope scope : {UserScope::CurrentUser, UserScope::AllUsers})
            RestoreAssociations(recorder, FileTypeGroupSet::All(), view, scope, hive, registration);
        RevertAssociations(recorder, view, hive, registration);
    }
    return std::move(recorder.Touched());
}

[[noreturn]] void ThrowUnreadable(const RegKeyName& key, const RegText* value) {
    std::string what = "The snapshot cannot read '" + ToUtf8(VisibleName(key.FullName()));
    if (value)
        what += "' value '" + ToUtf8(VisibleName(*value));
    throw ERegistryException(what + "'");
}

// Reads the registry read-only, in the commands' view.
class SnapshotReader {
public:
    SnapshotReader(RegistryBackend& backend, RegistryView view) : backend_(backend), view_(view) {}

    // Whether the key is there; throws when it is there but cannot be read.
    bool Exists(const RegKeyName& key) {
        if (key.path.empty())
            return true;
        const auto known = exists_.find(key);
        if (known != exists_.end())
            return known->second;
        Registry reg(backend_, key.root, ToAccessMask(view_));
        const RegStatus status = reg.OpenForReading(u"\\" + key.path);
        if (status != RegStatus::Ok && status != RegStatus::NotFound)
            ThrowUnreadable(key, nullptr);
        return exists_[key] = status == RegStatus::Ok;
    }

    // The key's value, nullopt when it is not there.
    std::optional<RegValue> Value(const RegKeyName& key, const RegText& name) {
        Registry reg(backend_, key.root, ToAccessMask(view_));
        if (reg.OpenForReading(u"\\" + key.path) != RegStatus::Ok)
            ThrowUnreadable(key, nullptr);
        RegValue value;
        const RegStatus status = reg.QueryRawValue(name, &value);
        if (status == RegStatus::NotFound)
            return std::nullopt;
        if (status != RegStatus::Ok)
            ThrowUnreadable(key, &name);
        return value;
    }

    // Adds every key below `key` to `touched` with all of its values.
    void AddTree(const RegKeyName& key, TouchedKeys& touched) {
        Registry reg(backend_, key.root, ToAccessMask(view_));
        if (reg.OpenForReading(u"\\" + key.path) != RegStatus::Ok)
            ThrowUnreadable(key, nullptr);
        TouchedKey& entry = touched[key];
        if (entry.name.path.empty())
            entry.name = key;
        entry.wholeTree = true;
        // A key whose names cannot be listed would be put back as an empty
        // one: that is a read failure, not a key without values or subkeys.
        std::vector<RegText> values;
        std::vector<RegText> children;
        if (reg.ListValueNames(&values) != RegStatus::Ok || reg.ListSubkeyNames(&children) != RegStatus::Ok)
            ThrowUnreadable(key, nullptr);
        for (const RegText& value : values)
            entry.AddValue(value);
        for (const RegText& child : children) {
            const RegKeyName childKey{key.root, key.path + u"\\" + child};
            exists_[childKey] = true;
            AddTree(childKey, touched);
        }
    }

private:
    RegistryBackend& backend_;
    RegistryView view_;
    std::map<RegKeyName, bool> exists_;
};

std::vector<std::u16string> Header(const SnapshotOrigin& origin) {
    std::vector<std::u16string> header = {
        u"; Snapshot of every registry entry that Lumaret's restore and revert can write, remove or reset, taken " +
            origin.takenAt + u" on " + origin.computer + u" (" + origin.system + u").",
        u"; Importing it (reg import FILE, or double-click the file) puts each entry back as it was then: values "
        u"get their type and data back, values that were not there are deleted, keys that were not there are "
        u"removed.",
        kRegFileViewComment,
    };
    header.insert(header.end(), origin.comments.begin(), origin.comments.end());
    return header;
}

}  // namespace

std::u16string SnapshotRegFileText(RegistryBackend& registry,
                                   RegistryView view,
                                   const SnapshotOrigin& origin,
                                   const UserHive& hive,
                                   const std::vector<RegFileSection>& alsoWritten,
                                   Registration registration) {
    TouchedKeys touched = KeysTheCommandsTouch(view, hive, alsoWritten, registration);
    SnapshotReader reader(registry, view);

    // A key the revert removes comes back with everything that is below it
    // now, the user's own entries among them.
    std::vector<RegKeyName> trees;
    for (const auto& [key, entry] : touched) {
        if (entry.wholeTree)
            trees.push_back(entry.name);
    }
    for (const RegKeyName& tree : trees) {
        if (reader.Exists(tree))
            reader.AddTree(tree, touched);
    }

    // A missing key goes again only when it is one the commands make or
    // remove whole (the kept-values key, a ProgID, a class key): a key above
    // it, made only on the way, may hold what others write there later (the
    // program's own settings beside the kept values), and stays, if empty.
    const auto commandsOwn = [&touched](const RegKeyName& key) {
        const auto found = touched.find(key);
        return found != touched.end() && (found->second.created || found->second.wholeTree);
    };
    RegFileLines lines;
    for (const auto& [key, entry] : touched) {
        if (!reader.Exists(entry.name)) {
            if (!commandsOwn(entry.name))
                continue;
            // A missing key of the commands' above it goes with everything
            // below it, this one included.
            bool below = false;
            for (std::optional<RegKeyName> up = entry.name.Parent(); up && !below; up = up->Parent())
                below = commandsOwn(*up) && !reader.Exists(*up);
            if (!below)
                lines.KeyRemoval(entry.name);
            continue;
        }
        if (entry.wholeTree)
            lines.Section(entry.name);
        for (const RegText& name : entry.values) {
            lines.Section(entry.name);
            if (const std::optional<RegValue> value = reader.Value(entry.name, name))
                lines.Value(name, *value);
            else
                lines.ValueRemoval(name);
        }
    }
    return RegFileText(Header(origin), lines);
}

namespace {

// Whether `key` is `tree` or lies below it.
bool IsWithin(const RegKeyName& key, const RegKeyName& tree) {
    if (key.root != tree.root)
        return false;
    const RegText path = AsciiLower(key.path);
    const RegText top = AsciiLower(tree.path);
    return path == top ||
           (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == u'\\');
}

// What the commands touch, asked key by key and value by value.
class SnapshotReach {
public:
    SnapshotReach(TouchedKeys touched, RegistryBackend& registry, RegistryView view)
        : touched_(std::move(touched)), registry_(registry), view_(view) {
        for (const auto& [key, entry] : touched_) {
            if (entry.wholeTree)
                trees_.push_back(entry.name);
        }
    }

    bool HoldsKey(const RegKeyName& key) const { return InTree(key) || touched_.count(key) != 0; }

    bool HoldsValue(const RegKeyName& key, const RegText& name) const {
        if (InTree(key))
            return true;
        const auto found = touched_.find(key);
        if (found == touched_.end())
            return false;
        for (const RegText& value : found->second.values) {
            if (AsciiLower(value) == AsciiLower(name))
                return true;
        }
        return false;
    }

    // The first key or value at or below `key` in the registry now that is
    // beyond the reach, or the first key there that cannot be read; nullopt
    // when there is none (or `key` is not there).
    std::optional<BeyondTheSnapshot> FirstForeignBelow(const RegKeyName& key) {
        using Kind = BeyondTheSnapshot::Kind;
        if (InTree(key))
            return std::nullopt;
        Registry reg(registry_, key.root, ReadAccessOf(view_));
        const RegStatus status = reg.OpenForReading(u"\\" + key.path);
        if (status == RegStatus::NotFound)
            return std::nullopt;
        std::vector<RegText> values;
        std::vector<RegText> children;
        if (status != RegStatus::Ok || reg.ListValueNames(&values) != RegStatus::Ok ||
            reg.ListSubkeyNames(&children) != RegStatus::Ok) {
            return BeyondTheSnapshot{Kind::Unreadable, key, {}};
        }
        for (const RegText& value : values) {
            if (!HoldsValue(key, value))
                return BeyondTheSnapshot{Kind::Value, key, value};
        }
        for (const RegText& child : children) {
            const RegKeyName childKey{key.root, key.path + u"\\" + child};
            if (!HoldsKey(childKey))
                return BeyondTheSnapshot{Kind::Key, childKey, {}};
            if (std::optional<BeyondTheSnapshot> foreign = FirstForeignBelow(childKey))
                return foreign;
        }
        return std::nullopt;
    }

private:
    bool InTree(const RegKeyName& key) const {
        for (const RegKeyName& tree : trees_) {
            if (IsWithin(key, tree))
                return true;
        }
        return false;
    }

    TouchedKeys touched_;
    std::vector<RegKeyName> trees_;
    RegistryBackend& registry_;
    RegistryView view_;
};

}  // namespace

std::optional<BeyondTheSnapshot> FirstKeyBeyondTheSnapshot(const std::vector<RegFileSection>& sections,
                                                           RegistryBackend& registry,
                                                           RegistryView view,
                                                           const UserHive& hive,
                                                           Registration registration) {
    const auto keyBeyond = [](const RegKeyName& key) {
        return BeyondTheSnapshot{BeyondTheSnapshot::Kind::Key, key, {}};
    };
    SnapshotReach reach(KeysTheCommandsTouch(view, hive, {}, registration), registry, view);
    for (const RegFileSection& section : sections) {
        if (!reach.HoldsKey(section.key))
            return keyBeyond(section.key);
        if (section.removal) {
            if (std::optional<BeyondTheSnapshot> foreign = reach.FirstForeignBelow(section.key))
                return foreign;
            continue;
        }
        for (const RegFileValue& value : section.values) {
            if (!reach.HoldsValue(section.key, value.name))
                return keyBeyond(section.key);
        }
    }
    return std::nullopt;
}

}  // namespace lumaret

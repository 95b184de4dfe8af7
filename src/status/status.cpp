/*
 * Reads the viewer's registry entries back and turns them into a verdict, report lines and the set
 * of registered groups. ReadAssociationStatus walks the catalogue and fills one ExtensionStatus
 * per wanted extension, with ReadEntry deciding between in place, missing and unreadable. The
 * result is a snapshot: counts, verdict and lines are worked out from it without touching the
 * registry again. RequiredStates alone says which entries count, so the totals and the verdict
 * agree. RegisteredFileTypeGroups skips the snapshot and reads two per-user entries directly.
 */
#include "status/status.h"

#include <optional>

#include "association/file_type_names.h"
#include "base/decimal.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr const char16_t* kOpenCommand = u"\\shell\\open\\command";

// The keys of ProgIdKeys are compared with a leading backslash, so PhotoViewer.FileAssoc.Jpeg is
// looked up as \PhotoViewer.FileAssoc.Jpeg. The answer decides which key an extension is taken to
// open through.
bool RestoreWritesProgId(const RegText& progId) {
    for (const char16_t* key : ProgIdKeys()) {
        if (RegText(key) == u"\\" + progId)
            return true;
    }
    return false;
}

// One entry read back: its key opened for reading, then its value, which is
// in place when `wanted` of it. A key or value that is not there is missing;
// one that is there but cannot be read is unreadable, with the system's
// reason, and never taken for missing.
template <typename Wanted>
EntryStatus ReadEntry(RegistryBackend& backend,
                      RootKey root,
                      const RegText& path,
                      const RegText& name,
                      AccessMask access,
                      Wanted wanted) {
    Registry reg(backend, root, access);
    RegValue value;
    RegStatus status = reg.OpenForReading(path);
    // The value is asked for only once the key is open; status holds the outcome of whichever call
    // came last, so a missing key and a missing value end in the same branch below.
    if (status == RegStatus::Ok)
        status = reg.QueryRawValue(name, &value);
    // A value that was read but is not the wanted one counts as missing: a .png class value naming
    // another program's ProgID gives Missing, with no reason text.
    if (status == RegStatus::Ok)
        return {wanted(value) ? EntryState::InPlace : EntryState::Missing, {}};
    if (status == RegStatus::NotFound)
        return {EntryState::Missing, {}};
    return {EntryState::Unreadable, reg.LastFailure().reason};
}

EntryStatus ValueIs(RegistryBackend& backend,
                    RootKey root,
                    const RegText& path,
                    const RegText& name,
                    const RegValue& expected,
                    AccessMask access) {
    return ReadEntry(backend, root, path, name, access, [&](const RegValue& value) { return value == expected; });
}

// REG_SZ or REG_EXPAND_SZ with exactly the expected text.
EntryStatus TextIs(RegistryBackend& backend,
                   RootKey root,
                   const RegText& path,
                   const RegText& name,
                   const RegText& expected,
                   AccessMask access) {
    return ReadEntry(backend, root, path, name, access, [&](const RegValue& value) {
        const std::optional<RegText> text = TextOf(value);
        // An empty expected text never matches, so an empty stored value cannot pass for an entry
        // in place; text is tested before it is dereferenced because TextOf may return nothing.
        return !expected.empty() && text && *text == expected;
    });
}

// Only the presence of the name matters: whatever data the value holds, it is in place once it can
// be read. The open-with keys carry the ProgID as a value's name, not as its data.
EntryStatus HasNamedValue(RegistryBackend& backend,
                          RootKey root,
                          const RegText& path,
                          const RegText& name,
                          AccessMask access) {
    return ReadEntry(backend, root, path, name, access, [](const RegValue&) { return true; });
}

// The empty value name stands for the key's default value. The same kExtensionProgId is expected
// for every extension, whatever ProgID its capability entry names.
EntryStatus ClassValueInPlace(RegistryBackend& backend,
                              const UserHive& hive,
                              const RegText& extension,
                              AccessMask access) {
    return TextIs(backend, hive.root, hive.Key(ClassKeyOf(extension)), u"", kExtensionProgId, access);
}

EntryStatus OpenWithValueInPlace(RegistryBackend& backend,
                                 const UserHive& hive,
                                 const RegText& extension,
                                 AccessMask access) {
    return HasNamedValue(backend, hive.root, hive.Key(OpenWithKeyOf(extension)), kExtensionProgId, access);
}

// A key of that name under the user's own classes hides the machine's:
// InPlace when there is one, Missing when there is none, Unreadable (with
// the system's reason) when one may be there but cannot be opened.
EntryStatus PerUserCopy(RegistryBackend& backend, const UserHive& hive, const RegText& classKey, AccessMask access) {
    Registry reg(backend, hive.root, access);
    const RegStatus status = reg.OpenForReading(hive.Key(kClassesKeyPrefix + classKey));
    if (status == RegStatus::Ok)
        return {EntryState::InPlace, {}};
    if (status == RegStatus::NotFound)
        return {EntryState::Missing, {}};
    return {EntryState::Unreadable, reg.LastFailure().reason};
}

// Keeps the list of copies free of duplicates: .ico, .tif and .tiff all open through
// Applications\photoviewer.dll, yet a copy of that key is listed once.
bool Contains(const std::vector<RegText>& list, const RegText& item) {
    for (const RegText& known : list) {
        if (known == item)
            return true;
    }
    return false;
}

bool Contains(const std::vector<UnreadablePerUserCopy>& list, const RegText& openKey) {
    for (const UnreadablePerUserCopy& known : list) {
        if (known.openKey == openKey)
            return true;
    }
    return false;
}

// Every state the verdict counts, for one extension.
std::vector<EntryState> RequiredStates(const ExtensionStatus& entry, UserScope scope) {
    // Three entries count for each extension, and up to two more join them. For all users .jpg has
    // 5 (the machine-wide value and the capability entry included) and .ico has 4; for a single
    // user they have 4 and 3.
    std::vector<EntryState> states = {entry.progIdKey.state, entry.classValue.state, entry.openWithValue.state};
    if (MachineOpenWithRequired(scope))
        states.push_back(entry.machineOpenWithValue.state);
    if (entry.capabilityEntry.state != EntryState::NotApplicable)
        states.push_back(entry.capabilityEntry.state);
    return states;
}

}  // namespace

bool MachineOpenWithRequired(UserScope scope) {
    return scope == UserScope::AllUsers;
}

int AssociationStatus::RequiredCount() const {
    int count = 0;
    for (const ExtensionStatus& entry : extensions)
        count += static_cast<int>(RequiredStates(entry, scope).size());
    return count;
}

namespace {

int CountRequired(const AssociationStatus& status, EntryState counted) {
    int count = 0;
    for (const ExtensionStatus& entry : status.extensions) {
        for (EntryState state : RequiredStates(entry, status.scope))
            count += state == counted ? 1 : 0;
    }
    return count;
}

}  // namespace

int AssociationStatus::MissingCount() const {
    return CountRequired(*this, EntryState::Missing);
}

int AssociationStatus::UnreadableCount() const {
    return CountRequired(*this, EntryState::Unreadable);
}

AssociationStatus ReadAssociationStatus(RegistryBackend& backend,
                                        FileTypeGroupSet types,
                                        RegistryView view,
                                        UserScope scope,
                                        const UserHive& hive,
                                        Registration registration) {
    const AccessMask access = ReadAccessOf(view);
    const RegistrationBase base = RegistrationBaseOf(registration, hive);
    const Bytes openCommand = WideTextBytes(kFullScreenCommand);
    const RegValue expectedCommand{ValueType::Binary, openCommand};

    AssociationStatus status;
    status.scope = scope;
    status.hive = hive;
    for (const ExtensionRow& row : ExtensionRows()) {
        if (!types.Has(row.group))
            continue;
        ExtensionStatus entry;
        entry.extension = row.extension;
        entry.group = row.group;

        const RegText progId = CapabilityProgIdOf(row.extension);
        // The leading backslash of kApplicationKey is cut off so that openKey has the same form in
        // both cases; the path below puts one back. For .jpg that gives
        // \PhotoViewer.FileAssoc.Jpeg\shell\open\command, for .tif
        // \Applications\photoviewer.dll\shell\open\command.
        entry.openKey = RestoreWritesProgId(progId) ? progId : RegText(kApplicationKey).substr(1);
        entry.progIdKey = ValueIs(backend, base.root, base.Key(MachineClassKeyOf(u"\\" + entry.openKey + kOpenCommand)),
                                  u"", expectedCommand, access);
        entry.classValue = ClassValueInPlace(backend, hive, row.extension, access);
        entry.openWithValue = OpenWithValueInPlace(backend, hive, row.extension, access);
        // Read from HKEY_LOCAL_MACHINE whatever the registration, and for either scope: the report
        // shows it even when the verdict leaves it out.
        entry.machineOpenWithValue = HasNamedValue(backend, RootKey::LocalMachine, MachineOpenWithKeyOf(row.extension),
                                                   kExtensionProgId, access);
        // No capability ProgID has to be told apart from a missing entry: RequiredStates leaves
        // out only NotApplicable, so .ico would otherwise keep the verdict from ever being in
        // place.
        entry.capabilityEntry =
            progId.empty() ? EntryStatus{EntryState::NotApplicable, {}}
                           : TextIs(backend, base.root, base.Key(kFileAssociationsKey), row.extension, progId, access);
        status.extensions.push_back(entry);
        // The entry is already stored, so this skips only the search for copies. In a per-user
        // registration openKey itself lies in the user's hive and would be reported as hiding the
        // machine's entry.
        if (registration == Registration::PerUser)
            continue;
        const EntryStatus copy = PerUserCopy(backend, hive, entry.openKey, access);
        if (copy.state == EntryState::InPlace && !Contains(status.perUserCopies, entry.openKey))
            status.perUserCopies.push_back(entry.openKey);
        if (copy.state == EntryState::Unreadable && !Contains(status.unreadablePerUserCopies, entry.openKey))
            status.unreadablePerUserCopies.push_back({entry.openKey, copy.reason});
    }
    return status;
}

namespace {

std::u16string EntryStateText(const EntryStatus& entry) {
    switch (entry.state) {
        case EntryState::InPlace:
            return u"in place";
        case EntryState::Missing:
            return u"missing";
        case EntryState::NotApplicable:
            return u"n/a";
        case EntryState::Unreadable:
            return u"unreadable (" + entry.reason + u")";
    }
    return u"";
}

std::vector<std::u16string> EntryLines(const AssociationStatus& status) {
    std::vector<std::u16string> lines;
    for (const ExtensionStatus& entry : status.extensions) {
        const std::u16string& ext = entry.extension;
        lines.push_back(ext + u" ProgID key (" + entry.openKey + u"): " + EntryStateText(entry.progIdKey));
        lines.push_back(ext + u" per-user class value: " + EntryStateText(entry.classValue));
        lines.push_back(ext + u" open-with value: " + EntryStateText(entry.openWithValue));
        std::u16string machine = ext + u" machine-wide open-with value: " + EntryStateText(entry.machineOpenWithValue);
        // The note goes on missing and unreadable values alike, as neither counts for this scope;
        // a value that is in place is shown without it.
        if (!MachineOpenWithRequired(status.scope) && entry.machineOpenWithValue.state != EntryState::InPlace)
            machine += u" (not needed for scope user)";
        lines.push_back(machine);
        lines.push_back(ext + u" capability entry: " + EntryStateText(entry.capabilityEntry));
    }
    return lines;
}

}  // namespace

std::vector<std::u16string> PerUserCopyLines(const AssociationStatus& status) {
    std::vector<std::u16string> lines;
    for (const RegText& copy : status.perUserCopies) {
        lines.push_back(copy + u" per-user copy: " + HiveName(status.hive) + kClassesKeyPrefix + copy +
                        u" hides the machine's entry from this user");
    }
    for (const UnreadablePerUserCopy& copy : status.unreadablePerUserCopies) {
        lines.push_back(copy.openKey + u" per-user copy: " + HiveName(status.hive) + kClassesKeyPrefix + copy.openKey +
                        u" unreadable (" + copy.reason + u"); it may hide the machine's entry from this user");
    }
    return lines;
}

std::u16string VerdictLine(const AssociationStatus& status) {
    const std::u16string required = DecimalText(status.RequiredCount());
    // AllInPlace asks for no missing and no unreadable entries, so a status without extensions
    // also lands here and reads 0 of 0 entries.
    if (status.AllInPlace())
        return u"Verdict: in place (" + required + u" of " + required + u" entries)";
    // Unreadable entries are mentioned only when there are some. With 5 required, 2 missing and 1
    // unreadable the line ends in (2 of 5 entries missing, 1 unreadable); with just the unreadable
    // one it says 0 of 5 entries missing.
    const int unreadable = status.UnreadableCount();
    return u"Verdict: not in place (" + DecimalText(status.MissingCount()) + u" of " + required + u" entries missing" +
           (unreadable == 0 ? u"" : u", " + DecimalText(unreadable) + u" unreadable") + u")";
}

std::vector<std::u16string> StatusReportLines(const AssociationStatus& status) {
    std::vector<std::u16string> lines = EntryLines(status);
    // The temporary vector lives until the loop ends, so its lines can be moved out instead of
    // copied.
    for (std::u16string& line : PerUserCopyLines(status))
        lines.push_back(std::move(line));
    lines.push_back(VerdictLine(status));
    return lines;
}

FileTypeGroupSet RegisteredFileTypeGroups(RegistryBackend& backend, RegistryView view, const UserHive& hive) {
    const AccessMask access = ReadAccessOf(view);
    // Every group starts as registered and is struck out by its first extension that fails; the
    // group's remaining extensions are then not read.
    FileTypeGroupSet groups = FileTypeGroupSet::All();
    for (const ExtensionRow& row : ExtensionRows()) {
        if (!groups.Has(row.group))
            continue;
        // Unreadable fails here just as Missing does. The open-with value is read only when the
        // class value is in place, and the machine's entries are not looked at.
        if (ClassValueInPlace(backend, hive, row.extension, access).state != EntryState::InPlace ||
            OpenWithValueInPlace(backend, hive, row.extension, access).state != EntryState::InPlace)
            groups.Set(row.group, false);
    }
    return groups;
}

std::u16string RegisteredNowText(FileTypeGroupSet groups) {
    if (groups.Empty())
        return u"Not registered";
    return u"Registered now: " + FileTypeGroupList(groups);
}

}  // namespace lumaret

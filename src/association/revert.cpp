#include "association/revert.h"

#include <optional>
#include <vector>

#include "association/catalogue.h"
#include "association/registered_application.h"
#include "base/ascii_case.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr const char16_t* kLegacyDropTargets[] = {
    u"\\jpegfile\\shell\\open\\DropTarget",
    u"\\pngfile\\shell\\open\\DropTarget",
};

using Failures = std::vector<RegistryFailure>;

// Adds a failure to the list, once: one key that cannot be read can stand in
// the way of several entries.
void Report(Failures& failures, const RegistryFailure& failure) {
    for (const RegistryFailure& listed : failures) {
        if (listed.action == failure.action && listed.status == failure.status && listed.root == failure.root &&
            listed.key == failure.key && listed.value == failure.value && listed.code == failure.code) {
            return;
        }
    }
    failures.push_back(failure);
}

// What the revert found where it looks for one of the viewer's entries.
enum class Holding { No, Yes, Unreadable };

// Whether the current key's value `name` is there and `wanted` of it. A value
// that cannot be read cannot be told either way.
template <typename Wanted>
Holding ValueHolding(Registry& reg, const RegText& name, Wanted wanted) {
    RegValue value;
    const RegStatus status = reg.QueryRawValue(name, &value);
    if (status == RegStatus::NotFound) {
        return Holding::No;
    }
    if (status != RegStatus::Ok) {
        return Holding::Unreadable;
    }
    return wanted(value) ? Holding::Yes : Holding::No;
}

Holding HoldsValue(Registry& reg, const RegText& name) {
    return ValueHolding(reg, name, [](const RegValue&) { return true; });
}

// Yes when the current key's default value is the one the restore wrote.
// Anything else there belongs to another program and is left alone.
Holding DefaultValueIsOurs(Registry& reg) {
    return ValueHolding(reg, u"", [](const RegValue& value) {
        const std::optional<RegText> text = TextOf(value);
        return text && *text == kExtensionProgId;
    });
}

// True when the opened key holds the entry. A value that could not be read
// is listed, and whatever depends on it is left as it is.
bool Holds(Holding holding, Registry& reg, Failures& failures) {
    if (holding == Holding::Unreadable) {
        Report(failures, reg.LastFailure());
    }
    return holding == Holding::Yes;
}

enum class Opening {
    Opened,
    NothingToDo,  // the key is missing, or refuses the opening and holds nothing of the viewer's
    Failed,       // listed
};

// Opens `key` for the revert's work on it. A missing key holds nothing to
// take out. A key that is there but refuses the opening is a failure when it
// holds what the revert takes out (`holds`, asked through a read-only
// opening), or when that cannot be told because it cannot be read.
template <typename Holds>
Opening OpenForRevert(Registry& reg, const RegText& key, Holds holds, Failures& failures) {
    if (reg.OpenRegistryKey(key, CreateMode::OpenExisting)) {
        return Opening::Opened;
    }
    const RegistryFailure refused = reg.LastFailure();
    if (refused.status == RegStatus::NotFound) {
        return Opening::NothingToDo;
    }
    if (!reg.OpenRegistryKeyForReading(key) || holds(reg) != Holding::No) {
        Report(failures, refused);
        return Opening::Failed;
    }
    return Opening::NothingToDo;
}

void WriteText(Registry& reg, const RegText& name, const RegText& text, Failures& failures) {
    try {
        reg.WriteTextValue(name, text);
    } catch (const ERegistryException&) {
        Report(failures, reg.LastFailure());
    }
}

// Removes the current key's value `name` when it is there.
void RemoveValueIfPresent(Registry& reg, const RegText& name, Failures& failures) {
    if (Holds(HoldsValue(reg, name), reg, failures) && !reg.RemoveValue(name) &&
        reg.LastFailure().status != RegStatus::NotFound) {
        Report(failures, reg.LastFailure());
    }
}

// Removes the value `name` of `key`, wherever it is there.
void RemoveValueOfKey(Registry& reg, const RegText& key, const RegText& name, Failures& failures) {
    const auto holds = [&name](Registry& opened) { return HoldsValue(opened, name); };
    if (OpenForRevert(reg, key, holds, failures) == Opening::Opened) {
        RemoveValueIfPresent(reg, name, failures);
    }
}

// What becomes of the viewer's class value when the restore kept none: the
// machine's revert blanks it, as "Keep using Photos App" always has; the
// per-user revert takes out the value its restore wrote, since that restore
// kept whatever it replaced.
enum class WithoutKeptValue { Blank, Remove };

void ClearClassValue(Registry& classKey, WithoutKeptValue without, Failures& failures) {
    if (without == WithoutKeptValue::Blank)
        WriteText(classKey, u"", u"", failures);
    else
        RemoveValueIfPresent(classKey, u"", failures);
}

// The per-user class value the restore kept for `extension` goes back in
// place of the viewer's, with its own type and bytes, and is no longer kept;
// without one the value is cleared. A kept value that cannot be read, or
// could not be forgotten, leaves the viewer's value in place: clearing it
// would lose the user's choice for good.
void GiveBackClassValue(Registry& classKey,
                        Registry& kept,
                        const RegText& keptKey,
                        const RegText& extension,
                        WithoutKeptValue without,
                        Failures& failures) {
    const auto holdsKept = [&extension](Registry& opened) { return HoldsValue(opened, extension); };
    switch (OpenForRevert(kept, keptKey, holdsKept, failures)) {
        case Opening::Failed:
            return;
        case Opening::NothingToDo:
            ClearClassValue(classKey, without, failures);
            return;
        case Opening::Opened:
            break;
    }
    RegValue previous;
    const RegStatus read = kept.QueryRawValue(extension, &previous);
    if (read == RegStatus::NotFound) {
        ClearClassValue(classKey, without, failures);
        return;
    }
    if (read != RegStatus::Ok) {
        Report(failures, kept.LastFailure());
        return;
    }
    try {
        classKey.WriteRawValue(u"", previous);
    } catch (const ERegistryException&) {
        Report(failures, classKey.LastFailure());
        return;
    }
    // A kept value that stays would be given back again after a later restore
    // of the viewer, over the user's newer choice.
    RemoveValueIfPresent(kept, extension, failures);
}

// Whether the user chose again since the restore: the class key or its value
// is gone, or the value names another program. A value that cannot be read
// tells nothing.
bool ChoseAgain(Registry& classKey, bool opened) {
    if (!opened)
        return classKey.LastFailure().status == RegStatus::NotFound;
    RegValue value;
    const RegStatus status = classKey.QueryRawValue(u"", &value);
    return status == RegStatus::NotFound || (status == RegStatus::Ok && NamesAnotherProgram(value));
}

void ClearClassAndOpenWithValues(RegistryBackend& backend,
                                 RegistryView view,
                                 const UserHive& hive,
                                 WithoutKeptValue without,
                                 Failures& failures) {
    Registry reg(backend, hive.root, ToAccessMask(view));
    Registry kept(backend, hive.root, ToAccessMask(view));
    const RegText keptKey = hive.Key(kPreviousClassValuesKey);
    for (const ExtensionRow& row : ExtensionRows()) {
        const Opening opened = OpenForRevert(reg, hive.Key(ClassKeyOf(row.extension)), DefaultValueIsOurs, failures);
        if (opened == Opening::Opened && Holds(DefaultValueIsOurs(reg), reg, failures)) {
            GiveBackClassValue(reg, kept, keptKey, row.extension, without, failures);
        } else if (opened != Opening::Failed && ChoseAgain(reg, opened == Opening::Opened)) {
            // The kept value is older than the user's new choice: giving it
            // back after a later restore would undo that choice. Nothing is
            // written to the class value.
            RemoveValueOfKey(kept, keptKey, row.extension, failures);
        }
        RemoveValueOfKey(reg, hive.Key(OpenWithKeyOf(row.extension)), kExtensionProgId, failures);
    }
}

void ClearPerUserEntries(RegistryBackend& backend, RegistryView view, const UserHive& hive, Failures& failures) {
    ClearClassAndOpenWithValues(backend, view, hive, WithoutKeptValue::Blank, failures);
}

// The system's own drop target of "jpegfile" or "pngfile" is another
// program's unless it is the viewer's (GUID text, any letter case).
Holding HoldsViewerDropTarget(Registry& reg) {
    return ValueHolding(reg, u"Clsid", [](const RegValue& value) {
        const std::optional<RegText> text = TextOf(value);
        return text && AsciiLower(*text) == AsciiLower(kViewerDropTarget);
    });
}

void RemoveLegacyDropTargets(RegistryBackend& backend, RegistryView view, const UserHive&, Failures& failures) {
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(view));
    for (const char16_t* target : kLegacyDropTargets) {
        const RegText key = MachineClassKeyOf(target);
        if (OpenForRevert(reg, key, HoldsViewerDropTarget, failures) == Opening::Opened &&
            Holds(HoldsViewerDropTarget(reg), reg, failures)) {
            RemoveValueIfPresent(reg, u"Clsid", failures);
        }
    }
}

// A key of the viewer that is there and stays is a failure; one that is not
// there is already as the revert leaves it.
void RemoveKeyTree(RegistryBackend& backend, RootKey root, const RegText& key, RegistryView view, Failures& failures) {
    Registry reg(backend, root, ToAccessMask(view));
    RegistryFailure refused;
    if (!DeleteKeyTree(reg, key, refused) && refused.status != RegStatus::NotFound) {
        Report(failures, refused);
    }
}

void RemoveOpenVerbAndProgIds(RegistryBackend& backend, RegistryView view, const UserHive&, Failures& failures) {
    RemoveKeyTree(backend, RootKey::LocalMachine, MachineClassKeyOf(RegText(kApplicationKey) + u"\\shell\\open"), view,
                  failures);
    for (const char16_t* progId : ProgIdKeys()) {
        RemoveKeyTree(backend, RootKey::LocalMachine, MachineClassKeyOf(progId), view, failures);
    }
}

void RemoveFileAssociations(RegistryBackend& backend, RegistryView view, const UserHive&, Failures& failures) {
    RemoveKeyTree(backend, RootKey::LocalMachine, kFileAssociationsKey, view, failures);
}

void WriteTiffOnlyCapabilities(RegistryBackend& backend, RegistryView view, const UserHive&, Failures& failures) {
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(view));
    if (!reg.OpenRegistryKey(kCapabilitiesKey, CreateMode::CreateMissing)) {
        Report(failures, reg.LastFailure());
    } else {
        for (const CatalogueRow& row : CapabilityRows()) {
            WriteText(reg, row.value, row.text, failures);
        }
    }
    if (!reg.OpenRegistryKey(kFileAssociationsKey, CreateMode::CreateMissing)) {
        Report(failures, reg.LastFailure());
    } else {
        WriteText(reg, u".tif", kExtensionProgId, failures);
        WriteText(reg, u".tiff", kExtensionProgId, failures);
    }
}

void WithdrawMachineOpenWith(RegistryBackend& backend, RegistryView view, const UserHive&, Failures& failures) {
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(view));
    for (const ExtensionRow& row : ExtensionRows()) {
        RemoveValueOfKey(reg, MachineOpenWithKeyOf(row.extension), kExtensionProgId, failures);
    }
}

// The per-user registration's own steps, all in `hive`: the user's class
// values without blanking, then both verbs of the application key (the
// system gives the user's hive no print verb of its own), the ProgIDs and
// the whole capabilities key, which the per-user restore made.
void ClearOwnHiveClassValues(RegistryBackend& backend, RegistryView view, const UserHive& hive, Failures& failures) {
    ClearClassAndOpenWithValues(backend, view, hive, WithoutKeptValue::Remove, failures);
}

void RemoveOwnHiveVerbsAndProgIds(RegistryBackend& backend,
                                  RegistryView view,
                                  const UserHive& hive,
                                  Failures& failures) {
    for (const char16_t* verb : {u"\\shell\\open", u"\\shell\\print"}) {
        RemoveKeyTree(backend, hive.root, hive.Key(MachineClassKeyOf(RegText(kApplicationKey) + verb)), view, failures);
    }
    for (const char16_t* progId : ProgIdKeys()) {
        RemoveKeyTree(backend, hive.root, hive.Key(MachineClassKeyOf(progId)), view, failures);
    }
}

void RemoveOwnHiveCapabilities(RegistryBackend& backend, RegistryView view, const UserHive& hive, Failures& failures) {
    RemoveKeyTree(backend, hive.root, hive.Key(kCapabilitiesKey), view, failures);
}

// A registered-application value goes only when the restore wrote it: the
// machine's, or the per-user registration's in the user's own hive.
void Unregister(RegistryBackend& backend, RegistryView view, const RegistrationPlace& place, Failures& failures) {
    Failures found;
    UnregisterApplication(backend, view, place, found);
    for (const RegistryFailure& failure : found)
        Report(failures, failure);
}

void RemoveOwnRegistration(RegistryBackend& backend, RegistryView view, const UserHive&, Failures& failures) {
    Unregister(backend, view, MachineRegistration(), failures);
}

void RemoveOwnHiveRegistration(RegistryBackend& backend, RegistryView view, const UserHive& hive, Failures& failures) {
    Unregister(backend, view, UserRegistration(hive), failures);
}

// The revert's steps in the order they run. Each takes out what is the
// viewer's and adds what it could not do to the failures; none stops the
// others.
using RevertStep = void (*)(RegistryBackend&, RegistryView, const UserHive&, Failures&);
constexpr RevertStep kRevertSteps[] = {
    ClearPerUserEntries,       RemoveLegacyDropTargets, RemoveOpenVerbAndProgIds, RemoveFileAssociations,
    WriteTiffOnlyCapabilities, WithdrawMachineOpenWith, RemoveOwnRegistration,
};
constexpr RevertStep kPerUserRevertSteps[] = {
    ClearOwnHiveClassValues,
    RemoveOwnHiveVerbsAndProgIds,
    RemoveOwnHiveCapabilities,
    RemoveOwnHiveRegistration,
};

}  // namespace

bool DeleteKeyTree(Registry& reg, const RegText& keyName, RegistryFailure& refused) {
    if (keyName.empty()) {
        return false;
    }
    if (reg.RemoveKey(keyName)) {
        return true;
    }
    refused = reg.LastFailure();
    if (refused.status == RegStatus::NotFound || !reg.OpenRegistryKey(keyName, CreateMode::OpenExisting) ||
        !reg.HasChildKeys()) {
        return false;
    }
    // The key stays; empty it. Both lists are taken before anything goes, and
    // every subkey is named from this key, whatever the last one left open.
    const std::vector<RegText> values = reg.ListValueNames();
    const std::vector<RegText> subkeys = reg.ListSubkeyNames();
    for (const RegText& value : values) {
        (void)reg.RemoveValue(value);
    }
    const RegText base = keyName.front() == u'\\' ? keyName : u"\\" + keyName;
    for (const RegText& subkey : subkeys) {
        RegistryFailure ignored;
        (void)DeleteKeyTree(reg, base + u"\\" + subkey, ignored);
    }
    return false;
}

void RevertAssociations(RegistryBackend& backend, RegistryView view, const UserHive& hive, Registration registration) {
    Failures failures;
    if (registration == Registration::PerUser) {
        for (RevertStep step : kPerUserRevertSteps)
            step(backend, view, hive, failures);
    } else {
        for (RevertStep step : kRevertSteps)
            step(backend, view, hive, failures);
    }
    if (!failures.empty()) {
        throw ERegistryException(failures);
    }
}

}  // namespace lumaret

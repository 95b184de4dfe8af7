#include "association/revert.h"

#include "association/catalogue.h"
#include "association/file_type_names.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr const char16_t* kLegacyDropTargets[] = {
    u"\\jpegfile\\shell\\open\\DropTarget",
    u"\\pngfile\\shell\\open\\DropTarget",
};

// True when the current key's default value is the one the restore wrote.
// Anything else there belongs to another program and is left alone.
bool DefaultValueIsOurs(Registry& reg) {
    if (!reg.HasValue(u"")) {
        return false;
    }
    try {
        return reg.ReadTextValue(u"") == kExtensionProgId;
    } catch (const ERegistryException&) {
        return false;
    }
}

// The per-user class value the restore kept for `extension` goes back in
// place of the viewer's, with its own type and bytes, and is no longer kept;
// without one the value is blanked.
void GiveBackClassValue(Registry& classKey, Registry& kept, const RegText& extension) {
    RegValue previous;
    if (kept.OpenRegistryKey(kPreviousClassValuesKey, CreateMode::OpenExisting) &&
        kept.ReadRawValue(extension, &previous)) {
        classKey.WriteRawValue(u"", previous);
        (void)kept.RemoveValue(extension);
        return;
    }
    classKey.WriteTextValue(u"", u"");
}

// The system's own drop target of "jpegfile" or "pngfile" is another
// program's unless it is the viewer's (GUID text, any letter case).
bool HoldsViewerDropTarget(Registry& reg) {
    if (!reg.HasValue(u"Clsid"))
        return false;
    try {
        return AsciiLower(reg.ReadTextValue(u"Clsid")) == AsciiLower(kViewerDropTarget);
    } catch (const ERegistryException&) {
        return false;
    }
}

void RemoveValueIfPresent(Registry& reg, const RegText& name) {
    if (reg.HasValue(name)) {
        (void)reg.RemoveValue(name);
    }
}

void ClearPerUserEntries(RegistryBackend& backend, RegistryView view) {
    Registry reg(backend, RootKey::CurrentUser, ToAccessMask(view));
    Registry kept(backend, RootKey::CurrentUser, ToAccessMask(view));
    for (const ExtensionRow& row : ExtensionRows()) {
        if (reg.OpenRegistryKey(ClassKeyOf(row.extension), CreateMode::OpenExisting) && DefaultValueIsOurs(reg)) {
            GiveBackClassValue(reg, kept, row.extension);
        }
        if (reg.OpenRegistryKey(OpenWithKeyOf(row.extension), CreateMode::OpenExisting)) {
            RemoveValueIfPresent(reg, kExtensionProgId);
        }
    }
}

void RemoveLegacyDropTargets(RegistryBackend& backend, RegistryView view) {
    Registry reg(backend, RootKey::ClassesRoot, ToAccessMask(view));
    for (const char16_t* key : kLegacyDropTargets) {
        if (reg.OpenRegistryKey(key, CreateMode::OpenExisting) && HoldsViewerDropTarget(reg)) {
            (void)reg.RemoveValue(u"Clsid");
        }
    }
}

void WriteTiffOnlyCapabilities(RegistryBackend& backend, RegistryView view) {
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(view));
    if (reg.OpenRegistryKey(kCapabilitiesKey, CreateMode::CreateMissing)) {
        for (const CatalogueRow& row : CapabilityRows()) {
            reg.WriteTextValue(row.value, row.text);
        }
    }
    if (reg.OpenRegistryKey(kFileAssociationsKey, CreateMode::CreateMissing)) {
        reg.WriteTextValue(u".tif", kExtensionProgId);
        reg.WriteTextValue(u".tiff", kExtensionProgId);
    }
}

void WithdrawMachineOpenWith(RegistryBackend& backend, RegistryView view) {
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(view));
    for (const ExtensionRow& row : ExtensionRows()) {
        if (reg.OpenRegistryKey(MachineOpenWithKeyOf(row.extension), CreateMode::OpenExisting)) {
            RemoveValueIfPresent(reg, kExtensionProgId);
        }
    }
}

bool DeleteKeyTreeWith(Registry& reg, const RegText& keyName) {
    if (keyName.empty()) {
        return false;
    }
    if (reg.RemoveKey(keyName)) {
        return true;
    }
    if (!reg.OpenRegistryKey(keyName, CreateMode::OpenExisting) || !reg.HasChildKeys()) {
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
        (void)DeleteKeyTreeWith(reg, base + u"\\" + subkey);
    }
    return false;
}

}  // namespace

bool DeleteKeyTree(RegistryBackend& backend, RootKey root, const RegText& keyName, AccessMask access) {
    try {
        Registry reg(backend, root, access);
        return DeleteKeyTreeWith(reg, keyName);
    } catch (...) {
        return false;
    }
}

void RevertAssociations(RegistryBackend& backend, RegistryView view) {
    const AccessMask access = ToAccessMask(view);
    ClearPerUserEntries(backend, view);
    RemoveLegacyDropTargets(backend, view);
    (void)DeleteKeyTree(backend, RootKey::ClassesRoot, RegText(kApplicationKey) + u"\\shell\\open", access);
    for (const char16_t* progId : ProgIdKeys()) {
        (void)DeleteKeyTree(backend, RootKey::ClassesRoot, progId, access);
    }
    (void)DeleteKeyTree(backend, RootKey::LocalMachine, kFileAssociationsKey, access);
    WriteTiffOnlyCapabilities(backend, view);
    WithdrawMachineOpenWith(backend, view);
}

}  // namespace lumaret

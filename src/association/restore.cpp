#include "association/restore.h"

#include "registry/registry.h"

namespace lumaret {

namespace {

void WriteRow(Registry& reg, const CatalogueRow& row) {
    switch (row.kind) {
        case RowKind::Text:
            reg.WriteTextValue(row.value, row.text);
            break;
        case RowKind::Dword:
            reg.WriteDwordValue(row.value, static_cast<std::int32_t>(row.dword));
            break;
        case RowKind::WideText: {
            const Bytes bytes = WideTextBytes(row.text);
            reg.WriteBinaryValue(row.value, bytes.data(), bytes.size());
            break;
        }
        case RowKind::KeyOnly:
            break;
    }
}

// Rows that share a key are written through one opening of it; a key that
// cannot be opened or created takes its rows with it.
void WriteRows(RegistryBackend& backend, RootKey root, RegistryView view, const std::vector<CatalogueRow>& rows) {
    Registry reg(backend, root, ToAccessMask(view));
    const char16_t* openKey = nullptr;
    bool opened = false;
    for (const CatalogueRow& row : rows) {
        if (openKey == nullptr || RegText(openKey) != row.key) {
            openKey = row.key;
            opened = reg.OpenRegistryKey(row.key, CreateMode::CreateMissing);
        }
        if (opened) {
            WriteRow(reg, row);
        }
    }
}

// Whether the current key's default value `value` names a program other than
// the viewer: any value but an empty text and the viewer's own ProgID.
bool NamesAnotherProgram(Registry& classKey, const RegValue& value) {
    if (value.type != ValueType::Sz && value.type != ValueType::ExpandSz)
        return true;
    const RegText text = classKey.ReadTextValue(u"");
    return !text.empty() && text != kExtensionProgId;
}

// The user's choice of another program is kept, type and bytes, before the
// viewer's ProgID replaces it, so the revert can give it back. A value kept by
// an earlier restore is the older choice and stays. When it cannot be kept,
// the restore stops before it replaces anything.
void KeepClassValue(Registry& classKey, Registry& kept, const RegText& extension) {
    RegValue current;
    if (!classKey.ReadRawValue(u"", &current) || !NamesAnotherProgram(classKey, current))
        return;
    if (!kept.OpenRegistryKey(kPreviousClassValuesKey, CreateMode::CreateMissing))
        throw ERegistryException("Failed to set data for '" + ToUtf8(extension) + "'");
    if (!kept.HasValue(extension))
        kept.WriteRawValue(extension, current);
}

void WriteExtensionRows(RegistryBackend& backend, FileTypeGroupSet ticked, RegistryView view) {
    Registry reg(backend, RootKey::CurrentUser, ToAccessMask(view));
    Registry kept(backend, RootKey::CurrentUser, ToAccessMask(view));
    for (const ExtensionRow& row : TickedExtensionRows(ticked)) {
        if (reg.OpenRegistryKey(ClassKeyOf(row.extension), CreateMode::CreateMissing)) {
            KeepClassValue(reg, kept, row.extension);
            reg.WriteTextValue(u"", kExtensionProgId);
        }
        if (reg.OpenRegistryKey(OpenWithKeyOf(row.extension), CreateMode::CreateMissing)) {
            reg.WriteTextValue(kExtensionProgId, u"");
        }
    }
}

// "All users": the viewer joins the machine-wide open-with list of each
// ticked extension. The machine-wide default value is never changed.
void WriteMachineOpenWith(RegistryBackend& backend, FileTypeGroupSet ticked, RegistryView view) {
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(view));
    for (const ExtensionRow& row : TickedExtensionRows(ticked)) {
        if (reg.OpenRegistryKey(MachineOpenWithKeyOf(row.extension), CreateMode::CreateMissing)) {
            reg.WriteTextValue(kExtensionProgId, u"");
        }
    }
}

}  // namespace

void RestoreAssociations(RegistryBackend& backend, FileTypeGroupSet ticked, RegistryView view, UserScope scope) {
    WriteRows(backend, RootKey::ClassesRoot, view, ApplicationAndProgIdRows());
    WriteExtensionRows(backend, ticked, view);
    WriteRows(backend, RootKey::LocalMachine, view, CapabilityRows());
    WriteRows(backend, RootKey::LocalMachine, view, FileAssociationRows());
    if (scope == UserScope::AllUsers) {
        WriteMachineOpenWith(backend, ticked, view);
    }
}

}  // namespace lumaret

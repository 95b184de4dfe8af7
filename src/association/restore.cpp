#include "association/restore.h"

#include <optional>
#include <vector>

#include "association/registered_application.h"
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

// A key of the registration that cannot be opened or created ends the
// restore like a failing write: the rows below it would be missing.
void OpenOrCreate(Registry& reg, const RegText& key) {
    if (!reg.OpenRegistryKey(key, CreateMode::CreateMissing)) {
        throw ERegistryException(std::vector<RegistryFailure>{reg.LastFailure()});
    }
}

// Rows that share a key are written through one opening of it.
// The rows are named from HKEY_LOCAL_MACHINE; `base` puts them where this
// registration goes.
void WriteRows(RegistryBackend& backend,
               const RegistrationBase& base,
               RegistryView view,
               const std::vector<CatalogueRow>& rows) {
    Registry reg(backend, base.root, ToAccessMask(view));
    const char16_t* openKey = nullptr;
    for (const CatalogueRow& row : rows) {
        if (openKey == nullptr || RegText(openKey) != row.key) {
            openKey = row.key;
            OpenOrCreate(reg, base.Key(row.key));
        }
        WriteRow(reg, row);
    }
}

// The current key's value `name`: true when it was read, false when it is not
// there. A value that could not be read ends the restore like a failing
// write, naming its place and the reason: whatever it holds must not be
// replaced unseen.
bool ReadUnlessAbsent(Registry& reg, const RegText& name, RegValue* out) {
    const RegStatus status = reg.QueryRawValue(name, out);
    if (status == RegStatus::NotFound)
        return false;
    if (status != RegStatus::Ok)
        throw ERegistryException(std::vector<RegistryFailure>{reg.LastFailure()});
    return true;
}

// The user's choice of another program is kept, type and bytes, before the
// viewer's ProgID replaces it, so the revert can give it back. It replaces a
// value kept by an earlier restore: the newest choice is the one the user
// would want back. When it cannot be kept, the restore stops, naming the key,
// before it replaces anything. The per-user registration keeps an empty text
// as well: its revert puts back exactly what it found.
void KeepClassValue(Registry& classKey,
                    Registry& kept,
                    const RegText& keptKey,
                    const RegText& extension,
                    Registration registration) {
    RegValue current;
    if (!ReadUnlessAbsent(classKey, u"", &current))
        return;
    const bool viewers = TextOf(current) == std::optional<RegText>(kExtensionProgId);
    if (registration == Registration::PerUser ? viewers : !NamesAnotherProgram(current))
        return;
    OpenOrCreate(kept, keptKey);
    // The older kept choice is replaced, but never unseen: one that cannot be
    // read stops the restore here.
    RegValue older;
    (void)ReadUnlessAbsent(kept, extension, &older);
    kept.WriteRawValue(extension, current);
}

void WriteExtensionRows(RegistryBackend& backend,
                        FileTypeGroupSet ticked,
                        RegistryView view,
                        const UserHive& hive,
                        Registration registration) {
    Registry reg(backend, hive.root, ToAccessMask(view));
    Registry kept(backend, hive.root, ToAccessMask(view));
    for (const ExtensionRow& row : TickedExtensionRows(ticked)) {
        OpenOrCreate(reg, hive.Key(ClassKeyOf(row.extension)));
        KeepClassValue(reg, kept, hive.Key(kPreviousClassValuesKey), row.extension, registration);
        reg.WriteTextValue(u"", kExtensionProgId);
        OpenOrCreate(reg, hive.Key(OpenWithKeyOf(row.extension)));
        reg.WriteTextValue(kExtensionProgId, u"");
    }
}

// "All users": the viewer joins the machine-wide open-with list of each
// ticked extension. The machine-wide default value is never changed.
void WriteMachineOpenWith(RegistryBackend& backend, FileTypeGroupSet ticked, RegistryView view) {
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(view));
    for (const ExtensionRow& row : TickedExtensionRows(ticked)) {
        OpenOrCreate(reg, MachineOpenWithKeyOf(row.extension));
        reg.WriteTextValue(kExtensionProgId, u"");
    }
}

}  // namespace

void RestoreAssociations(RegistryBackend& backend,
                         FileTypeGroupSet ticked,
                         RegistryView view,
                         UserScope scope,
                         const UserHive& hive,
                         Registration registration) {
    const RegistrationBase base = RegistrationBaseOf(registration, hive);
    WriteRows(backend, base, view, ApplicationAndProgIdRows());
    WriteExtensionRows(backend, ticked, view, hive, registration);
    WriteRows(backend, base, view, CapabilityRows());
    WriteRows(backend, base, view, FileAssociationRows());
    if (registration == Registration::Machine && scope == UserScope::AllUsers) {
        WriteMachineOpenWith(backend, ticked, view);
    }
    RegisterApplication(backend, view, base);
}

}  // namespace lumaret

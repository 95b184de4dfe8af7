// Removing everything a restore writes from the real registry, so that a test
// starts (and leaves) a system where the viewer was never registered; other
// programs' values stay.
#pragma once

#include "association/catalogue.h"
#include "association/revert.h"
#include "key_tree_cleanup.h"
#include "registry/registry.h"
#include "registry_values.h"

namespace lumaret::test {

inline void RemoveViewerRegistration(RegistryBackend& backend) {
    for (const char16_t* progId : ProgIdKeys()) {
        (void)DeleteKeyTree(backend, RootKey::ClassesRoot, progId, kAllAccessView);
    }
    (void)DeleteKeyTree(backend, RootKey::ClassesRoot, kApplicationKey, kAllAccessView);
    (void)DeleteKeyTree(backend, RootKey::LocalMachine, u"\\SOFTWARE\\Microsoft\\Windows Photo Viewer", kAllAccessView);
    for (const ExtensionRow& row : ExtensionRows()) {
        (void)DeleteKeyTree(backend, RootKey::CurrentUser, ClassKeyOf(row.extension), kAllAccessView);
        (void)DeleteKeyTree(backend, RootKey::CurrentUser, OpenWithKeyOf(row.extension), kAllAccessView);
        Registry machine(backend, RootKey::LocalMachine, kAllAccessView);
        if (machine.OpenRegistryKey(MachineOpenWithKeyOf(row.extension), CreateMode::OpenExisting)) {
            (void)machine.RemoveValue(kExtensionProgId);
        }
    }
}

// Everything the per-user restore writes into the user's own hive, and the
// class values it keeps there.
inline void RemovePerUserRegistration(RegistryBackend& backend) {
    const RegText classes = u"\\Software\\Classes";
    for (const char16_t* progId : ProgIdKeys())
        (void)DeleteKeyTree(backend, RootKey::CurrentUser, classes + progId, kAllAccessView);
    (void)DeleteKeyTree(backend, RootKey::CurrentUser, classes + kApplicationKey, kAllAccessView);
    (void)DeleteKeyTree(backend, RootKey::CurrentUser, u"\\Software\\Microsoft\\Windows Photo Viewer", kAllAccessView);
    (void)DeleteKeyTree(backend, RootKey::CurrentUser, kPreviousClassValuesKey, kAllAccessView);
    for (const ExtensionRow& row : ExtensionRows()) {
        (void)DeleteKeyTree(backend, RootKey::CurrentUser, ClassKeyOf(row.extension), kAllAccessView);
        (void)DeleteKeyTree(backend, RootKey::CurrentUser, OpenWithKeyOf(row.extension), kAllAccessView);
    }
}

}  // namespace lumaret::test

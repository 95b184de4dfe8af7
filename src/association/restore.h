// The restore: writes the catalogue into the registry.
#pragma once

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "registry/registry_backend.h"

namespace lumaret {

// Writes the application and ProgID rows (the machine's classes, named in
// HKEY_LOCAL_MACHINE, never through the merged HKEY_CLASSES_ROOT), the extension
// rows of the ticked groups (the user hive `hive`), the capability texts and
// entries (HKEY_LOCAL_MACHINE), each group
// through a registry object of its own opened with `view`. With the
// all-users scope it also offers the viewer in the machine-wide open-with
// list of each ticked extension. Last, where no value of the machine's
// registered applications names the viewer's capabilities, it adds the
// viewer's (RegisterApplication). Another program's per-user class value is
// kept under kPreviousClassValuesKey of the same hive before it is replaced
// (it replaces an older kept value). A key that cannot be opened or created, a value that cannot
// be written, or a value it must look at first (the class value, a kept
// value) that cannot be read throws ERegistryException naming it; what was
// written before stays written.
// The per-user registration writes the application, ProgID and capability
// rows below `hive` instead (RegistrationBase), never the machine-wide
// open-with lists whatever `scope` says, and keeps any class value it
// replaces that is not the viewer's, an empty text included, so that its
// revert leaves the hive as it found it.
void RestoreAssociations(RegistryBackend& backend,
                         FileTypeGroupSet ticked,
                         RegistryView view,
                         UserScope scope = UserScope::CurrentUser,
                         const UserHive& hive = UserHive(),
                         Registration registration = Registration::Machine);

}  // namespace lumaret

// The restore: writes the catalogue into the registry.
#pragma once

#include "association/catalogue.h"
#include "registry/registry_backend.h"

namespace lumaret {

// Writes rows A and P (HKEY_CLASSES_ROOT), the extension rows of the ticked
// groups (HKEY_CURRENT_USER), rows V and F (HKEY_LOCAL_MACHINE), each group
// through a registry object of its own opened with `view`. With the
// all-users scope it also offers the viewer in the machine-wide open-with
// list of each ticked extension. A key that cannot be opened or created, or
// a value that cannot be written, throws ERegistryException naming it; what
// was written before stays written.
void RestoreAssociations(RegistryBackend& backend,
                         FileTypeGroupSet ticked,
                         RegistryView view,
                         UserScope scope = UserScope::CurrentUser);

}  // namespace lumaret

// The revert: takes the viewer back out of the image-file associations.
#pragma once

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "registry/registry.h"
#include "registry/registry_backend.h"
#include "registry/registry_failure.h"
#include "registry/registry_types.h"

namespace lumaret {

// Clears the per-user extension entries the restore wrote in the user hive
// `hive` (a class key's default value only while it still names the viewer's
// ProgID; it gets back the value the restore kept, or else the empty text; a
// kept value is forgotten, and nothing written, once the class value is gone
// or names another program), removes the viewer's drop target from the
// system's "jpegfile" and "pngfile" types, removes the open verb and the six
// ProgIDs (all of them in the machine's classes, named in HKEY_LOCAL_MACHINE;
// a user's own copy in their hive stays), leaves the capability list with the
// two TIFF entries, and withdraws the viewer from the machine-wide open-with
// lists, and removes the machine's registered-application value when the
// restore wrote it (UnregisterApplication). It goes through all of that whatever fails; then, when a key or
// value of the viewer that is there could not be removed or written, or a
// key or value it has to look at could not be read, it throws
// ERegistryException listing each of them once (RegistryFailureLines). What
// is already absent is no failure; what could not be read is never taken
// for absent, and what depends on it is left as it is.
// The per-user registration's revert works in `hive` alone and takes out
// what its restore wrote there: the class values as above, except that
// without a kept value the viewer's is removed rather than blanked; the open
// and print verbs of the application key, the six ProgIDs and the
// capabilities key below the hive's own SOFTWARE. It touches nothing under
// HKEY_LOCAL_MACHINE.
void RevertAssociations(RegistryBackend& backend,
                        RegistryView view,
                        const UserHive& hive = UserHive(),
                        Registration registration = Registration::Machine);

// Removes `keyName` (from reg's root when it starts with a backslash, else
// below its current key) with everything below it. When the key itself cannot
// be removed but has subkeys, empties it instead: its values go and each
// subkey is handled the same way. True only when the key is gone; when it is
// not, `refused` tells why (status NotFound: it was never there). An empty
// name is no key: false, `refused` untouched.
bool DeleteKeyTree(Registry& reg, const RegText& keyName, RegistryFailure& refused);

}  // namespace lumaret

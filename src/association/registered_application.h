// The viewer's entry among the registered applications: a value under
// "SOFTWARE\RegisteredApplications" whose data is the path of the viewer's
// capabilities key. Default apps lists an application, and opens its own
// page, only through such a value; Windows ships one named "Windows Photo
// Viewer". The registration lives either in the machine's hive or in a
// user's, so every call takes the place it works on. The restore adds the
// value only where none names the viewer's capabilities, and records that it
// did beside it, so that the revert takes back only a value the restore
// wrote.
#pragma once

#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "registry/registry_backend.h"
#include "registry/registry_failure.h"
#include "registry/registry_types.h"

namespace lumaret {

// Whose registration it is: the machine's (every user's) or one user's. The
// Default-apps page takes a different parameter for each.
enum class RegistrationScope { Machine, User };

// Where a registration lives: where the catalogue's rows are written,
// HKEY_LOCAL_MACHINE or a user's hive (HKEY_CURRENT_USER, or HKEY_USERS with
// `prefix` "\<SID>").
using RegistrationPlace = RegistrationBase;

// Whose registration lives at `place`.
RegistrationScope ScopeOf(const RegistrationPlace& place);

// The machine's registration (read and written in the commands' view, the
// 64-bit one on 64-bit Windows).
RegistrationPlace MachineRegistration();
// A user's own registration, in `hive`.
RegistrationPlace UserRegistration(const UserHive& hive);

// "\SOFTWARE\RegisteredApplications", from the root of the place.
extern const char16_t* const kRegisteredApplicationsKey;
// The value name the restore writes, as Windows ships it: "Windows Photo
// Viewer".
extern const char16_t* const kRegisteredApplicationName;
// The value that records the restore's own registration, beside the kept
// class values (kPreviousClassValuesKey) of the same place: it holds
// kRegisteredApplicationName while the value is the restore's.
extern const char16_t* const kRegistrationRecordValue;

// Whether a RegisteredApplications value names the viewer's capabilities key
// as Windows opens it from the root of the place: text (REG_SZ or
// REG_EXPAND_SZ) equal to "SOFTWARE\Microsoft\Windows Photo
// Viewer\Capabilities" apart from ASCII letter case and one trailing
// backslash. A leading backslash names no key below a root, so it does not.
bool NamesViewerCapabilities(const RegValue& value);

// What the registration looks like now.
struct RegisteredApplication {
    enum class State {
        Registered,  // `name` is a value that names the viewer's capabilities
        Missing,     // no value names them (or the key is not there)
        // The key, or a value that might name them, is there but cannot be
        // read; `reason` is the system's text.
        Unreadable,
    };
    State state = State::Missing;
    RegText name;
    std::u16string reason;
};

// Reads, read-only, which value of the place names the viewer's capabilities:
// kRegisteredApplicationName when it does, else the first such value in the
// key's order. Never throws.
RegisteredApplication FindRegisteredApplication(RegistryBackend& backend,
                                                RegistryView view,
                                                const RegistrationPlace& place);

// The restore's step: when no readable value names the viewer's capabilities,
// records that the restore writes it, then writes kRegisteredApplicationName
// with their path. A value of that name which names something else is another
// program's and stays as it is (nothing is written). Throws
// ERegistryException naming the key or value when the key cannot be opened,
// listed or created, that value cannot be read, or a write fails.
void RegisterApplication(RegistryBackend& backend, RegistryView view, const RegistrationPlace& place);

// The revert's step: only when the record says the restore wrote the value,
// removes it while it still names the viewer's capabilities, then forgets
// the record. A record of any other form is not the restore's and is left
// alone, with the value. What cannot be read or removed is added to
// `failures`, and what depends on it is left as it is.
void UnregisterApplication(RegistryBackend& backend,
                           RegistryView view,
                           const RegistrationPlace& place,
                           std::vector<RegistryFailure>& failures);

}  // namespace lumaret

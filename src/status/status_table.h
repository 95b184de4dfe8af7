// The status as a person reads it at a glance: one line per extension with
// its entries as columns, a short legend, and the line of the viewer's
// registered application. Every detail (the reasons, the open keys) stays in
// the entry lines of status.h and default_choice.h and in the JSON.
#pragma once

#include <string>
#include <vector>

#include "association/registered_application.h"
#include "status/default_choice.h"
#include "status/status.h"

namespace lumaret {

// A header line, one line per extension of `status` (catalogue order) with
// the state of its ProgID key, per-user class value, open-with value,
// machine-wide open-with value and capability entry, and the default the user
// chose (from `choices`), in columns as wide as their widest text; then the
// legend.
std::vector<std::u16string> StatusTableLines(const AssociationStatus& status,
                                             const std::vector<ExtensionChoice>& choices);

// "Registered application: Windows Photo Viewer (<the key of the place>)",
// or that no value there names the viewer's capabilities, or that it cannot
// be read (with the system's reason). The name is shown with its control
// characters as escapes.
std::u16string RegisteredApplicationLine(const RegisteredApplication& registration, const RegistrationPlace& place);

}  // namespace lumaret

// The whole status as one JSON object, for scripts (a detection script,
// PowerShell's ConvertFrom-Json): the entries in place per extension, the
// user's chosen default per extension, the default-associations policy.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "association/registered_application.h"
#include "status/default_choice.h"
#include "status/status.h"

namespace lumaret {

// A JSON string literal of `text`, quotes included. Everything outside
// printable ASCII is written as a \uXXXX escape, so the output is plain ASCII
// whatever the console's code page, and a name read from the registry (any
// UTF-16, unpaired surrogates and control characters included) cannot break
// the document.
std::string JsonString(const std::u16string& text);

// The document, on one line, without a trailing line break. `registration`
// is the viewer's registered application ("registeredApplication": its
// state and the value's name); `undoFile` is the newest undo file, when there
// is one.
std::string StatusJson(const AssociationStatus& status,
                       const std::vector<ExtensionChoice>& choices,
                       const DefaultAssociationsPolicy& policy,
                       const RegisteredApplication& registration,
                       const std::optional<std::u16string>& undoFile = std::nullopt);

}  // namespace lumaret

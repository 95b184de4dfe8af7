// A registry call that did not do its work, told the way a user or an
// administrator can look it up: what was tried, on which key and value, and
// the system's reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

enum class RegistryAction {
    OpenKey,
    CreateKey,  // opening a key, creating it when it is missing
    SetValue,
    // Reading a value: a status other than NotFound means it is there but
    // could not be read, which is never taken for its absence.
    ReadValue,
    DeleteValue,
    DeleteKey,
};

struct RegistryFailure {
    RegistryAction action = RegistryAction::OpenKey;
    RegStatus status = RegStatus::Failed;
    RootKey root = RootKey::CurrentUser;
    // From the root, without a leading backslash.
    RegText key;
    // The value of a value action; empty names the key's default value.
    std::optional<RegText> value;
    // The system's error code and its text.
    std::uint32_t code = 0;
    std::u16string reason;
};

// "HKEY_CLASSES_ROOT" and its kind.
std::u16string RootKeyName(RootKey root);

// A code unit that ends or may end a line, or that a reader of a message or a
// .reg file may drop or act on: the C0 and C1 control characters (CR and LF
// among them), DEL, and the Unicode line and paragraph separators.
bool IsControlCharacter(char16_t c);

// A key or value name for a message, each control character as a visible
// escape (\r, \n, \t, or \u and four hex digits), so that a name chosen by
// whoever created the key cannot add or end a line of what is shown.
std::u16string VisibleName(const RegText& name);

// The key with its root, and the value when there is one, names made visible:
// "HKEY_CURRENT_USER\SOFTWARE\Classes\.png, value (default)".
std::u16string RegistryPlace(const RegistryFailure& failure);

// One line: what failed, where, and why. A failed write keeps the registry
// object's own text in front: "Failed to set data for '' at
// HKEY_CURRENT_USER\SOFTWARE\Classes\.png, value (default): Access is denied."
std::u16string DescribeRegistryFailure(const RegistryFailure& failure);

// The lines a list of failures is shown with: the first `shown` of them,
// then one line that counts the rest.
std::vector<std::u16string> RegistryFailureLines(const std::vector<RegistryFailure>& failures, std::size_t shown = 10);

}  // namespace lumaret

// Reading back the .reg files the program writes (the snapshot and the undo
// files): Windows Registry Editor 5.00, UTF-16LE with its byte-order mark.
// The bytes come from a file on disk, so they are read as hostile: anything
// that is not exactly what the writer makes is refused with the line it is
// on, and nothing of a refused file is used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "regfile/reg_file.h"
#include "registry/registry_types.h"

namespace lumaret {

// A value line of a [key] section: "name"=data, or "name"=- for a value
// that goes.
struct RegFileValue {
    bool removal = false;
    RegText name;    // empty for the default value
    RegValue value;  // when not a removal
};

// One key line of the file: [key], with the value lines that follow it, or
// [-key]. Each section holds its key once, whatever number of values it has.
struct RegFileSection {
    RegKeyName key;
    // [-key]: the key goes with everything below it; else the key is there
    // (created when missing).
    bool removal = false;
    std::vector<RegFileValue> values;  // never for a removal
};

// The longest key path (below its root) and value name the registry takes.
constexpr std::size_t kMaxRegKeyPathLength = 32767;
constexpr std::size_t kMaxRegValueNameLength = 16383;

// The largest file read: far above any snapshot the commands can make.
constexpr std::size_t kMaxRegFileBytes = 8u * 1024u * 1024u;

// The file's sections in file order; nullopt with `*error` naming the line and
// what is wrong when the file is not one the writer makes. Only the roots the
// commands write to are accepted (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_USERS); the merged HKEY_CLASSES_ROOT view is refused, and so is a key
// path or value name longer than the registry takes.
std::optional<std::vector<RegFileSection>> ParseRegFile(const Bytes& bytes, std::u16string* error);

}  // namespace lumaret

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

#include "association/reg_file.h"
#include "registry/registry_types.h"

namespace lumaret {

struct RegFileEntry {
    enum class Kind {
        Key,           // [key]: the key is there (created when missing)
        KeyRemoval,    // [-key]: the key goes with everything below it
        Value,         // "name"=data in the last [key]
        ValueRemoval,  // "name"=- in the last [key]
    };
    Kind kind = Kind::Key;
    RegKeyName key;
    RegText name;    // value entries; empty for the default value
    RegValue value;  // Value entries
};

// The largest file read: far above any snapshot the commands can make.
constexpr std::size_t kMaxRegFileBytes = 8u * 1024u * 1024u;

// The file's entries in file order; nullopt with `*error` naming the line and
// what is wrong when the file is not one the writer makes. Only the roots the
// commands write to are accepted (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_USERS); the merged HKEY_CLASSES_ROOT view is refused.
std::optional<std::vector<RegFileEntry>> ParseRegFile(const Bytes& bytes, std::u16string* error);

}  // namespace lumaret

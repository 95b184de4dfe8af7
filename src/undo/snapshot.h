// The snapshot: every key and value the restore and the revert can write,
// remove or reset, read as they are now and written as a .reg file that puts
// each of them back when it is imported. Which keys and values those are is
// learnt by running the commands themselves against a recorder, so the
// snapshot covers whatever the commands touch, with no list of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "regfile/reg_file_parser.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

// Where and when a snapshot was taken, for its comment header.
struct SnapshotOrigin {
    std::u16string takenAt;   // the date and time in UTC
    std::u16string computer;  // the computer's name
    std::u16string system;    // the Windows edition
    // Further comment lines after the header's own, each starting with ';'.
    std::vector<std::u16string> comments;
};

// Reads, read-only through `registry` in `view`, every key and value that
// RestoreAssociations (any file types, either scope) or RevertAssociations
// can write, remove or reset (the per-user entries in the user hive `hive`),
// and returns the text of a .reg file that brings each back to its state now:
// a value that exists with its exact type and bytes, a value that does not
// exist deleted ("name"=-), and a missing key that the commands create or
// remove whole removed ([-key], the topmost such key of a chain), never a
// key above it that they only create on the way; a key that exists is never
// removed.
// The entries of `alsoWritten` (the undo file an undo puts back) are covered
// as well: their keys as keys the command makes, their values, and the keys
// they remove whole. With the per-user registration, what the per-user
// restore and revert touch, all of it in `hive`.
// Throws ERegistryException naming the key or value when one exists but
// cannot be read.
std::u16string SnapshotRegFileText(RegistryBackend& registry,
                                   RegistryView view,
                                   const SnapshotOrigin& origin,
                                   const UserHive& hive = UserHive(),
                                   const std::vector<RegFileSection>& alsoWritten = {},
                                   Registration registration = Registration::Machine);

// Where an undo file reaches beyond what the commands touch: the key it
// names, or, for a [-key], what its removal would take along that is not the
// commands' (a value another program put in a key below it, or a key that
// cannot be read).
struct BeyondTheSnapshot {
    enum class Kind {
        Key,         // the file names, or its removal takes along, a key the commands do not touch
        Value,       // its removal would take along `value` in `key`, a value the commands do not write
        Unreadable,  // its removal would take along `key`, which cannot be read
    };
    Kind kind = Kind::Key;
    RegKeyName key;
    RegText value;
};

// The first place that `sections` (an undo file's) would touch beyond what
// the snapshot of `view` and `hive` covers; nullopt when every section stays
// within it. A [key] must be one the restore or the revert opens or creates
// (or one above it, which creating it makes), a value one they write, remove
// or read in that key; inside a tree the revert removes whole, anything
// goes. A [-key] takes along what is below it in `registry` now (read only),
// so each key and value there must be within too: the first that is not, or
// cannot be read, is the one named.
std::optional<BeyondTheSnapshot> FirstKeyBeyondTheSnapshot(const std::vector<RegFileSection>& sections,
                                                           RegistryBackend& registry,
                                                           RegistryView view,
                                                           const UserHive& hive,
                                                           Registration registration = Registration::Machine);

}  // namespace lumaret

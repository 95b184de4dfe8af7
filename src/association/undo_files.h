// The undo files: before each restore, revert or undo that goes to the
// registry, the snapshot of everything the commands can change is written to
// the undo folder, named after the time and the command
// ("lumaret-20210314-092653-restore.reg"); the newest are kept. `lumaret-cli
// undo` puts one back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "association/snapshot.h"
#include "association/undo_folder.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

// How many undo files the folder keeps.
constexpr std::size_t kUndoFilesKept = 20;

// "lumaret-20210314-092653-restore.reg" from the local time "2021-03-14
// 09:26:53" and the command; `sequence` above 1 is added ("...-restore-2.reg")
// when files of the same second are there already (one more than theirs).
std::u16string UndoFileName(const std::u16string& localTime, const std::u16string& command, int sequence = 1);
// Whether `name` is an undo file's name.
bool IsUndoFileName(const std::u16string& name);

struct UndoFileWritten {
    bool written = false;
    std::u16string path;    // the file's full path (also when not written, once known)
    std::u16string reason;  // why it was not written
    // Levels of the folder's path moved aside on the way (also when not written).
    std::vector<MovedAsideFolder> movedAside;
};

// Takes the snapshot through `registry` in `view` (the per-user entries of
// `hive`), writes it as a new undo
// file of `command`, then removes the program's oldest undo files beyond
// kUndoFilesKept (files it did not write are left alone and not counted).
UndoFileWritten WriteUndoFile(RegistryBackend& registry,
                              RegistryView view,
                              UndoFolder& folder,
                              const SnapshotOrigin& origin,
                              const std::u16string& command,
                              const UserHive& hive = UserHive());

// The program's undo files, newest first, as full paths; files of the folder
// that it did not write are not among them.
std::vector<std::u16string> UndoFilesNewestFirst(UndoFolder& folder);
// The names of the files in the folder that look like undo files but were
// not written by the program (another owner, or wider access): never used.
std::vector<std::u16string> ForeignUndoFiles(UndoFolder& folder);

}  // namespace lumaret

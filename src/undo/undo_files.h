// The undo files: before each restore, revert or undo that goes to the
// registry, the snapshot of everything the commands can change is written to
// the undo folder, named after the time in UTC and the command
// ("lumaret-20210314-092653-restore.reg") and numbered inside, one more than
// the folder's highest; the newest (by number) are kept. `lumaret-cli undo`
// puts one back. A command that finishes its registry work records so beside
// them, so that a later command can tell that one did not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry/registry_backend.h"
#include "registry/registry_types.h"
#include "undo/snapshot.h"
#include "undo/undo_folder.h"

namespace lumaret {

// How many undo files the folder keeps.
constexpr std::size_t kUndoFilesKept = 20;

// "lumaret-20210314-092653-restore.reg" from the time "2021-03-14
// 09:26:53 UTC" and the command; `sequence` above 1 is added ("...-restore-2.reg")
// when files of the same second are there already (one more than theirs).
std::u16string UndoFileName(const std::u16string& utcTime, const std::u16string& command, int sequence = 1);
// Whether `name` is an undo file's name.
bool IsUndoFileName(const std::u16string& name);

struct UndoFileWritten {
    bool written = false;
    std::u16string path;         // the file's full path (also when not written, once known)
    std::u16string reason;       // why it was not written
    std::uint64_t sequence = 0;  // the number written inside, once known
    // Levels of the folder's path moved aside on the way (also when not written).
    std::vector<MovedAsideFolder> movedAside;
};

// Takes the snapshot through `registry` in `view` (the per-user entries of
// `hive`, what the entries `alsoWritten` write, and what the commands of
// `registration` touch), writes it as a new undo
// file of `command`, then removes the program's oldest undo files beyond
// kUndoFilesKept (files it did not write are left alone and not counted; the
// new file is never among those removed).
UndoFileWritten WriteUndoFile(RegistryBackend& registry,
                              RegistryView view,
                              UndoFolder& folder,
                              const SnapshotOrigin& origin,
                              const std::u16string& command,
                              const UserHive& hive = UserHive(),
                              const std::vector<RegFileSection>& alsoWritten = {},
                              Registration registration = Registration::Machine);

// The program's undo files, newest first, as full paths; files of the folder
// that it did not write are not among them. Numbered files come by their
// numbers, after the files of earlier versions without one (which come by
// the stamps of their names).
std::vector<std::u16string> UndoFilesNewestFirst(UndoFolder& folder);
// The names of the files in the folder that look like undo files but were
// not written by the program (another owner, or wider access): never used.
std::vector<std::u16string> ForeignUndoFiles(UndoFolder& folder);

// The full path of the file that `path` names when that file is directly in
// the undo folder `folder` (a full path as the system names it): `path` must
// be a full path from a drive letter, read with "/" as "\\", "." and ".."
// parts resolved, and compared without regard to ASCII case. nullopt for a
// path that leads anywhere else, or that is spelt so that it could (a
// network or device path, a stream, a part ending in a dot or blank, which
// Windows would drop).
std::optional<std::u16string> PathInUndoFolder(const std::u16string& folder, const std::u16string& path);

// Records that the command whose undo file is number `sequence` finished its
// registry work (done, or stopped by registry errors it reported). A record
// that cannot be written is left out: a later command then only says that
// this one may not have finished.
void RecordFinishedCommand(UndoFolder& folder, std::uint64_t sequence);
// The newest undo file, as a full path, when its command never recorded that
// it finished: it may have been interrupted half-way. Empty otherwise.
std::optional<std::u16string> UnfinishedUndoFile(UndoFolder& folder);

}  // namespace lumaret

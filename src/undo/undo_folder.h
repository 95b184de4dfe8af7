// The folder of the undo files, as the system keeps it: where it is, who may
// use it, and its files. The product asks Windows (Win32UndoFolder); tests
// give their own folder, so the rules of the undo files (undo_files.h) are
// tested natively.
#pragma once

#include <string>
#include <vector>

#include "registry/registry_types.h"

namespace lumaret {

struct UndoFolderFile {
    std::u16string name;  // the file name, without the folder
    // Written by the program: owned by Administrators or SYSTEM, and nobody
    // but them may change it (the per-user folder: owned by its user, and
    // nobody but that user, SYSTEM and Administrators may change it). A file
    // that is not is never read.
    bool trusted = false;
};

// A folder on the undo folder's path that another account made, or a link,
// renamed aside and made anew by the program.
struct MovedAsideFolder {
    std::u16string from;  // the full path it had, where the new folder now is
    std::u16string to;    // the full path it was moved to
};

class UndoFolder {
public:
    virtual ~UndoFolder() = default;

    // The folder's full path, from the system's ProgramData folder (the
    // per-user folder: the user's local application data), never from the
    // environment; empty, with the reason, when the system does not name it.
    virtual std::u16string Path(std::u16string* reason) = 0;
    // Makes the folder when it is missing, with access for Administrators
    // and SYSTEM only; a level of its path that another account made, or a
    // link, is moved aside (listed in `movedAside`) and made anew. False, with
    // the reason, when it cannot be made or made the program's own.
    virtual bool Prepare(std::vector<MovedAsideFolder>* movedAside, std::u16string* reason) = 0;
    // The files in the folder; empty when it is missing or cannot be listed.
    virtual std::vector<UndoFolderFile> List() = 0;
    // Writes `bytes` as the new file `name` in the folder, with access for
    // Administrators and SYSTEM only; an existing file of that name is never
    // replaced. False, with the reason, leaving no file.
    virtual bool Write(const std::u16string& name, const Bytes& bytes, std::u16string* reason) = 0;
    // Reads the file at the full path `path` when it is trusted (as
    // UndoFolderFile::trusted); false, with the reason, otherwise.
    virtual bool ReadTrusted(const std::u16string& path, Bytes* bytes, std::u16string* reason) = 0;
    // Deletes the file `name` of the folder; false when it could not.
    virtual bool Remove(const std::u16string& name) = 0;
};

}  // namespace lumaret

// The two folders of undo files the commands keep: the machine's and the
// per-user registration's. The product's come from Windows (Win32SystemPort);
// tests give folders in memory.
#pragma once

#include "undo/undo_folder.h"

namespace lumaret {

class UndoFolders {
public:
    virtual ~UndoFolders() = default;

    // The folder of the undo files; lives as long as this object.
    virtual UndoFolder& UndoFiles() = 0;
    // The folder of the per-user registration's undo files: the process
    // user's own, below their local application data (from the system's
    // known folder, never the environment), trusted only when that user owns
    // a file. Lives as long as this object.
    virtual UndoFolder& PerUserUndoFiles() = 0;
};

}  // namespace lumaret

// The product's undo folders: %ProgramData%\Morvane\Lumaret\Undo, with the
// ProgramData folder from the system's known folder, never the environment;
// and the per-user registration's, the same three levels below the process
// user's own local application data known folder, whose files are trusted
// only when that user owns them. Declared with portable types so the entry
// points need no <windows.h>.
#pragma once

#include "undo/undo_folder.h"

namespace lumaret {

enum class UndoFolderKind { Machine, PerUser };

class Win32UndoFolder : public UndoFolder {
public:
    explicit Win32UndoFolder(UndoFolderKind kind = UndoFolderKind::Machine) : kind_(kind) {}

    std::u16string Path(std::u16string* reason) override;
    bool Prepare(std::vector<MovedAsideFolder>* movedAside, std::u16string* reason) override;
    std::vector<UndoFolderFile> List() override;
    bool Write(const std::u16string& name, const Bytes& bytes, std::u16string* reason) override;
    bool ReadTrusted(const std::u16string& path, Bytes* bytes, std::u16string* reason) override;
    bool Remove(const std::u16string& name) override;

private:
    const UndoFolderKind kind_;
};

}  // namespace lumaret

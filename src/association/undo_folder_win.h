// The product's undo folder: %ProgramData%\Morvane\Lumaret\Undo, with the
// ProgramData folder from the system's known folder, never the environment.
// Declared with portable types so the entry points need no <windows.h>.
#pragma once

#include "association/undo_folder.h"

namespace lumaret {

class Win32UndoFolder : public UndoFolder {
public:
    std::u16string Path(std::u16string* reason) override;
    bool Prepare(std::vector<MovedAsideFolder>* movedAside, std::u16string* reason) override;
    std::vector<UndoFolderFile> List() override;
    bool Write(const std::u16string& name, const Bytes& bytes, std::u16string* reason) override;
    bool ReadTrusted(const std::u16string& path, Bytes* bytes, std::u16string* reason) override;
    bool Remove(const std::u16string& name) override;
};

}  // namespace lumaret

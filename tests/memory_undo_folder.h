// An undo folder in memory, for tests: its files with their bytes and
// whether the program wrote them, and switches for a folder that cannot be
// made or written.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "undo/undo_folder.h"

namespace lumaret::test {

// A test arranges the outcome through the public fields before the call and reads back `prepared`,
// `files` and `reads` afterwards. Names match exactly, case included, because they are plain map
// keys.
class MemoryUndoFolder : public UndoFolder {
public:
    struct File {
        Bytes bytes;
        bool trusted = true;
    };

    MemoryUndoFolder() = default;
    explicit MemoryUndoFolder(std::u16string folderPath) : path(std::move(folderPath)) {}

    // An empty `path` stands for a system without the folder: the reason is filled in and the
    // empty string itself tells the caller.
    std::u16string Path(std::u16string* reason) override {
        if (path.empty())
            *reason = u"The system names no ProgramData folder.";
        return path;
    }
    bool Prepare(std::vector<MovedAsideFolder>* movedAside, std::u16string* reason) override {
        // The planted levels are handed over even when the call then fails, and are cleared so
        // that a second Prepare does not report them again.
        movedAside->insert(movedAside->end(), planted.begin(), planted.end());
        planted.clear();
        if (!preparable) {
            *reason = u"Access is denied.";
            return false;
        }
        prepared = true;
        return true;
    }
    std::vector<UndoFolderFile> List() override {
        std::vector<UndoFolderFile> list;
        for (const auto& [name, file] : files)
            list.push_back({name, file.trusted});
        return list;
    }
    bool Write(const std::u16string& name, const Bytes& bytes, std::u16string* reason) override {
        // A name already present is refused with the same reason as an unwritable folder, so Write
        // cannot replace a file.
        if (!writable || files.count(name) != 0) {
            *reason = u"Access is denied.";
            return false;
        }
        files[name] = {bytes, true};
        return true;
    }
    bool ReadTrusted(const std::u16string& full, Bytes* bytes, std::u16string* reason) override {
        // Recorded before any check, so refused and missing paths count as reads too.
        reads.push_back(full);
        // `full` must start with the folder and a backslash; with folder C:\U, C:\U\a looks up
        // "a", while D:\a counts as not found.
        const std::u16string prefix = path + u"\\";
        const auto found =
            full.compare(0, prefix.size(), prefix) == 0 ? files.find(full.substr(prefix.size())) : files.end();
        if (found == files.end()) {
            *reason = u"The system cannot find the file specified.";
            return false;
        }
        // Comes after the lookup, so a missing file and an untrusted one give different reasons;
        // `bytes` stays untouched in both cases.
        if (!found->second.trusted) {
            *reason = u"it was not written by Lumaret (another owner, or others may change it)";
            return false;
        }
        *bytes = found->second.bytes;
        return true;
    }
    bool Remove(const std::u16string& name) override { return files.erase(name) != 0; }

    std::u16string path = u"C:\\ProgramData\\Morvane\\Lumaret\\Undo";
    bool preparable = true;
    bool writable = true;
    bool prepared = false;
    // Levels that the next Prepare moves aside.
    std::vector<MovedAsideFolder> planted;
    std::map<std::u16string, File> files;
    std::vector<std::u16string> reads;  // every path ReadTrusted was asked for
};

}  // namespace lumaret::test

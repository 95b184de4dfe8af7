// The picture folder the banner lists and reads its pictures from, held open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_layout.h"
#include "picture/pixels.h"
#include "slideshow/image_folder.h"
#include "slideshow/slideshow_driver.h"
#include "win/unique_handle.h"

namespace lumaret::win {

// A file's size and last write time, as the banner's cache tells a changed file by.
struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;
};

// A picture folder opened and checked once (see picture_open_rules.h), then held open: its entries are listed
// through its handle and its pictures opened by name inside it, so that every picture comes from the folder that was
// checked and listed, even after that folder has been renamed and another folder or a link put in its place.
class PictureFolder final : public ListedFolder {
public:
    // The folder at `path`, or null when it cannot be opened or may not be read as a picture folder.
    static std::shared_ptr<const PictureFolder> Open(const std::wstring& path);

    // Its entries as they are now (files and folders with their attributes; links marked).
    std::vector<DirEntry> List() const;
    // The whole picture file `name` in memory, as ReadFileBytes reads a path. nullopt, with nothing opened, when
    // `name` is not one entry of a folder (IsEntryName).
    std::optional<std::vector<BYTE>> ReadPicture(const std::wstring& name, long long maxBytes) const;
    // The size and write time of the file `name` (a link itself, not what it leads to); nullopt when it cannot be
    // opened or `name` is not one entry of a folder.
    std::optional<FileStamp> StampOf(const std::wstring& name) const;

private:
    explicit PictureFolder(UniqueFile handle) : handle_(std::move(handle)) {}

    friend std::optional<Pixels> LoadPictureFile(const PictureFolder& folder,
                                                 const std::wstring& name,
                                                 const SceneSettings& scene,
                                                 int width,
                                                 int height) noexcept;

    UniqueFile handle_;
};

// The picture `name` of the listed `folder`, opened by its name inside that folder, decoded as LoadPictureFile
// decodes a path (see picture_loader_win.h).
std::optional<Pixels> LoadPictureFile(const PictureFolder& folder,
                                      const std::wstring& name,
                                      const SceneSettings& scene,
                                      int width,
                                      int height) noexcept;

// Whether `folder` can be opened and read as a picture folder.
bool FolderExists(const std::wstring& folder);

}  // namespace lumaret::win

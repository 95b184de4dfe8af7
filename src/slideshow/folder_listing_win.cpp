// Listing the banner's picture folder through the handle it holds open, and reading its pictures by name inside it.
#include "slideshow/folder_listing_win.h"

#include <utility>

#include "picture/picture_file_win.h"
#include "picture/picture_loader_win.h"
#include "picture/picture_open_rules.h"
#include "win/file_by_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

std::shared_ptr<const PictureFolder> PictureFolder::Open(const std::wstring& path) {
    UniqueFile handle = OpenPictureFolder(path);
    if (!handle)
        return nullptr;
    return std::shared_ptr<const PictureFolder>(new PictureFolder(std::move(handle)));
}

// Listed through the checked folder's own handle, so the listing cannot be sent elsewhere between the check and the
// read. Links among the entries are marked; the banner leaves them out.
std::vector<DirEntry> PictureFolder::List() const {
    std::vector<DirEntry> entries;
    alignas(8) BYTE buffer[64 * 1024];
    // The listing restarts at the folder's first entry, so each call lists it whole.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(handle_.Get(), kind, buffer, sizeof buffer)) {
        kind = FileIdBothDirectoryInfo;
        for (size_t at = 0;;) {
            const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
            const std::wstring name(found->FileName, found->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                DirEntry entry;
                entry.name = FromWide(name);
                entry.isDirectory = (found->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                entry.hidden = (found->FileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
                entry.system = (found->FileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
                entry.reparsePoint = (found->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                entries.push_back(std::move(entry));
            }
            if (found->NextEntryOffset == 0)
                break;
            at += found->NextEntryOffset;
        }
    }
    return entries;
}

std::optional<std::vector<BYTE>> PictureFolder::ReadPicture(const std::wstring& name, long long maxBytes) const {
    return ReadFileBytesInFolder(handle_.Get(), name, maxBytes);
}

std::optional<FileStamp> PictureFolder::StampOf(const std::wstring& name) const {
    if (!IsEntryName(FromWide(name)))
        return std::nullopt;
    const UniqueFile file = OpenFileInFolder(handle_.Get(), name, FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !GetFileInformationByHandle(file.Get(), &information))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    stamp.writeTime =
        (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) | information.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

std::optional<Pixels> LoadPictureFile(const PictureFolder& folder,
                                      const std::wstring& name,
                                      const SceneSettings& scene,
                                      int width,
                                      int height) noexcept {
    return LoadPictureInFolder(folder.handle_.Get(), name, scene, width, height);
}

bool FolderExists(const std::wstring& folder) {
    return static_cast<bool>(OpenPictureFolder(folder));
}

}  // namespace lumaret::win

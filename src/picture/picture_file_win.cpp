// Reading a picture file's bytes, by its path or by its name inside a held folder, through a handle checked before it
// is read.
#include "picture/picture_file_win.h"

#include <algorithm>
#include <utility>

#include "picture/picture_open_rules.h"
#include "win/file_by_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

namespace {

VolumeKind DriveKind(const std::u16string& root) {
    switch (GetDriveTypeW(ToWide(root).c_str())) {
        case DRIVE_FIXED:
            return VolumeKind::kFixed;
        case DRIVE_REMOVABLE:
            return VolumeKind::kRemovable;
        case DRIVE_REMOTE:
            return VolumeKind::kRemote;
        case DRIVE_CDROM:
            return VolumeKind::kOptical;
        case DRIVE_RAMDISK:
            return VolumeKind::kRamDisk;
        default:
            return VolumeKind::kUnknown;
    }
}

OpenedObjectKind ObjectKind(HANDLE handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            return OpenedObjectKind::kDisk;
        case FILE_TYPE_PIPE:
            return OpenedObjectKind::kPipe;
        case FILE_TYPE_CHAR:
            return OpenedObjectKind::kCharacter;
        default:
            return OpenedObjectKind::kUnknown;
    }
}

// What the system says about the object behind `handle`; nullopt when it cannot say.
std::optional<OpenedFileFacts> FactsOf(HANDLE handle) {
    OpenedFileFacts facts;
    facts.object = ObjectKind(handle);
    if (facts.object != OpenedObjectKind::kDisk)
        return facts;  // a pipe or device: its attributes and path are not asked
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    facts.reparsePoint = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring path = win::SystemFinalPathOf(handle);
    if (path.empty())
        return std::nullopt;
    facts.finalPath = FromWide(path);
    const std::u16string root = FinalPathDriveRoot(facts.finalPath);
    facts.volume = root.empty() ? VolumeKind::kNone : DriveKind(root);
    return facts;
}

// Whether the opened `file` may be read as `wanted`, by what the system says about it.
bool MayRead(HANDLE file, OpenedKind wanted) {
    const auto facts = FactsOf(file);
    return facts && MayReadOpened(*facts, wanted);
}

// `path` opened for reading, or an invalid handle when it cannot be opened or may not be read as `wanted`. The open
// itself stops at a link in its last part (the link is opened, not what it names), and a named pipe reached on the
// way may identify the program's user but never act as it.
UniqueFile OpenChecked(const std::wstring& path, OpenedKind wanted) {
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION |
                        (wanted == OpenedKind::kFolder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_FLAG_SEQUENTIAL_SCAN);
    const bool folder = wanted == OpenedKind::kFolder;
    // A picture cannot change while it is read; a folder stays open to changes of its entries.
    const DWORD share = folder ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
    UniqueFile handle(CreateFileW(path.c_str(), folder ? FILE_LIST_DIRECTORY : GENERIC_READ, share, nullptr,
                                  OPEN_EXISTING, flags, nullptr));
    return handle && MayRead(handle.Get(), wanted) ? std::move(handle) : UniqueFile();
}

// Read whole rather than mapped: the codecs and the JPEG reader then work on memory that stays readable. A file mapped
// into memory instead would raise an in-page fault, which no C++ handler catches, where the file is cut short during
// the decode.
std::optional<std::vector<BYTE>> ReadWhole(HANDLE file, long long maxBytes) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > maxBytes)
        return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
    // In pieces, since one read takes at most a DWORD's count; a read that ends early (the file shrank since its
    // size was asked) leaves the picture unread.
    constexpr size_t kPiece = 16u << 20;
    for (size_t done = 0; done < bytes.size();) {
        const DWORD wanted = static_cast<DWORD>(std::min(kPiece, bytes.size() - done));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + done, wanted, &read, nullptr) || read == 0)
            return std::nullopt;
        done += read;
    }
    return bytes;
}

}  // namespace

std::optional<std::vector<BYTE>> ReadFileBytes(const std::wstring& path, long long maxBytes) {
    const UniqueFile file = OpenChecked(path, OpenedKind::kFile);
    return file ? ReadWhole(file.Get(), maxBytes) : std::nullopt;
}

UniqueFile OpenPictureFolder(const std::wstring& path) {
    return OpenChecked(path, OpenedKind::kFolder);
}

// Opened by its name inside the held folder, so a folder or link put at the folder's path since the listing is never
// reached; the file itself is checked on its handle as a path's would be.
std::optional<std::vector<BYTE>> ReadFileBytesInFolder(HANDLE folder, const std::wstring& name, long long maxBytes) {
    if (!IsEntryName(FromWide(name)))
        return std::nullopt;
    const UniqueFile file = OpenFileInFolder(folder, name, GENERIC_READ, FILE_SHARE_READ);
    if (!file || !MayRead(file.Get(), OpenedKind::kFile))
        return std::nullopt;
    return ReadWhole(file.Get(), maxBytes);
}

}  // namespace lumaret::win

// Where a picture file or picture folder that the banner opens may lead. The banner runs elevated and reads folders
// that standard users can write, so every open is checked on its handle before a byte is read: a link (any reparse
// point), a named pipe or device, and a file that lives on another machine are skipped like an unreadable picture.
#pragma once

#include <string>

namespace lumaret {

// What kind of object an open handle reaches, as the system reports it.
enum class OpenedObjectKind { kDisk, kPipe, kCharacter, kUnknown };

// The kind of the volume that holds the opened file, by its drive root; kNone when its final path names no drive.
enum class VolumeKind { kFixed, kRemovable, kRemote, kOptical, kRamDisk, kUnknown, kNone };

// What the system says about an opened file or folder.
struct OpenedFileFacts {
    bool reparsePoint = false;
    bool directory = false;
    OpenedObjectKind object = OpenedObjectKind::kUnknown;
    std::u16string finalPath;  // the handle's final path in its DOS form ("\\?\C:\..." or "\\?\UNC\server\...")
    VolumeKind volume = VolumeKind::kNone;
};

// The drive root ("C:\") of a final path in its DOS form "\\?\C:\...", or empty for any other form: a share
// ("\\?\UNC\..."), a volume without a drive letter, a device.
std::u16string FinalPathDriveRoot(const std::u16string& finalPath);

enum class OpenedKind { kFile, kFolder };

// True when the opened object may be read as a picture file (kFile) or listed as a picture folder (kFolder): it is of
// that kind, on disk, not a reparse point, and on a local fixed or removable drive named by its final path.
bool MayReadOpened(const OpenedFileFacts& facts, OpenedKind wanted);

// True when `name` may be opened inside a listed folder: one entry of that folder and nothing else. It is not empty,
// not "." or "..", at most 255 characters (one component), and holds none of the characters no Windows file name
// holds: the separators \ and /, the : that would name a stream of a file or a drive, * ? " < > |, and control
// characters. Trailing dots and spaces are kept: a name opened inside a folder is looked up as it is, so they name
// the very entry the listing found.
bool IsEntryName(const std::u16string& name);

}  // namespace lumaret

/*
 * Checks three decisions made when a picture is opened: which drive a final path names, whether an
 * opened object may be read, and whether a name is a single entry of a folder. They work on plain
 * values, so the tables need no real files, drives or shares. The decisions are narrow by design
 * of the tables: a path, volume or name outside the accepted forms is refused, and an unknown kind
 * of drive counts as refused too.
 */
#include "picture/picture_open_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaret {
namespace {

TEST(PictureOpenRules, OnlyADriveLetterFinalPathNamesADriveRoot) {
    const struct {
        std::u16string path;
        std::u16string root;
    } cases[] = {
        {u"\\\\?\\C:\\Lumaret\\Photos\\a.jpg", u"C:\\"},
        {u"\\\\?\\z:\\a.jpg", u"z:\\"},
        {u"\\\\?\\UNC\\server\\share\\a.jpg", u""},
        {u"\\\\?\\Volume{0b3f8a1e-0000-0000-0000-100000000000}\\a.jpg", u""},
        {u"\\\\?\\GLOBALROOT\\Device\\Mup\\server\\a.jpg", u""},
        {u"\\\\server\\share\\a.jpg", u""},
        {u"C:\\a.jpg", u""},
        {u"\\\\?\\C:", u""},
        {u"\\\\?\\1:\\a.jpg", u""},
        {u"\\\\.\\C:\\a.jpg", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(FinalPathDriveRoot(c.path), c.root);
    }
}

// Reading needs all conditions at once: no reparse point, the wanted one of file or folder, a disk
// object, a path with a drive root, and a fixed or removable volume. Path and volume are judged
// separately: a share is refused even when its volume is reported as fixed, and a mapped drive is
// refused although its path has a drive letter.
TEST(PictureOpenRules, OnlyPlainLocalFilesAndFoldersAreRead) {
    const std::u16string local = u"\\\\?\\C:\\Lumaret\\Photos\\a.jpg";
    const std::u16string share = u"\\\\?\\UNC\\server\\share\\a.jpg";
    const auto facts = [](bool reparse, bool directory, OpenedObjectKind object, std::u16string path,
                          VolumeKind volume) {
        // Filled by position: the two flags have the same type, so swapping them would compile and
        // silently change the cases.
        return OpenedFileFacts{reparse, directory, object, path, volume};
    };
    const struct {
        const char* what;
        OpenedFileFacts facts;
        OpenedKind wanted;
        bool read;
    } cases[] = {
        {"a file on a fixed drive", facts(false, false, OpenedObjectKind::kDisk, local, VolumeKind::kFixed),
         OpenedKind::kFile, true},
        {"a file on a removable drive", facts(false, false, OpenedObjectKind::kDisk, local, VolumeKind::kRemovable),
         OpenedKind::kFile, true},
        {"a folder on a fixed drive",
         facts(false, true, OpenedObjectKind::kDisk, u"\\\\?\\C:\\Photos", VolumeKind::kFixed), OpenedKind::kFolder,
         true},
        {"a link", facts(true, false, OpenedObjectKind::kDisk, local, VolumeKind::kFixed), OpenedKind::kFile, false},
        {"a junction as the folder", facts(true, true, OpenedObjectKind::kDisk, local, VolumeKind::kFixed),
         OpenedKind::kFolder, false},
        {"a folder where a file is wanted", facts(false, true, OpenedObjectKind::kDisk, local, VolumeKind::kFixed),
         OpenedKind::kFile, false},
        {"a file where a folder is wanted", facts(false, false, OpenedObjectKind::kDisk, local, VolumeKind::kFixed),
         OpenedKind::kFolder, false},
        {"a named pipe", facts(false, false, OpenedObjectKind::kPipe, u"", VolumeKind::kNone), OpenedKind::kFile,
         false},
        {"a device", facts(false, false, OpenedObjectKind::kCharacter, local, VolumeKind::kFixed), OpenedKind::kFile,
         false},
        {"a share", facts(false, false, OpenedObjectKind::kDisk, share, VolumeKind::kNone), OpenedKind::kFile, false},
        {"a share said to be fixed", facts(false, false, OpenedObjectKind::kDisk, share, VolumeKind::kFixed),
         OpenedKind::kFile, false},
        {"a mapped network drive", facts(false, false, OpenedObjectKind::kDisk, local, VolumeKind::kRemote),
         OpenedKind::kFile, false},
        {"an optical drive", facts(false, false, OpenedObjectKind::kDisk, local, VolumeKind::kOptical),
         OpenedKind::kFile, false},
        {"a drive of unknown kind", facts(false, false, OpenedObjectKind::kDisk, local, VolumeKind::kUnknown),
         OpenedKind::kFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MayReadOpened(c.facts, c.wanted), c.read);
    }
}

// Only the exact names . and .. are refused for their dots, so ..a.jpg passes. Separators would
// lead out of the folder or below it, a colon names a drive or a stream of a file, and * and ? are
// wildcards. Control characters are refused as well, and the length limit lies between 255 and 256
// UTF-16 units. The case with a zero inside passes its length of 7 explicitly; otherwise the
// string would end at the zero and become the acceptable name a.
TEST(PictureOpenRules, OnlyOneEntryOfTheFolderIsOpenedInsideIt) {
    const struct {
        std::u16string name;
        bool entry;
    } cases[] = {
        {u"a.jpg", true},
        {u"Holiday 2024 (1).JPEG", true},
        {u"..a.jpg", true},
        {u"a.jpg.", true},
        {u"a.jpg ", true},
        {u"\u00e9t\u00e9.png", true},
        {std::u16string(255, u'x'), true},
        {std::u16string(256, u'x'), false},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"..\\a.jpg", false},
        {u"../a.jpg", false},
        {u"sub\\a.jpg", false},
        {u"\\a.jpg", false},
        {u"a.jpg\\", false},
        {u"\\\\server\\share\\a.jpg", false},
        {u"C:a.jpg", false},
        {u"a.jpg:evil", false},
        {u"a.jpg::$DATA", false},
        {u"*.jpg", false},
        {u"a?.jpg", false},
        {u"a<b.jpg", false},
        {u"a>b.jpg", false},
        {u"a|b.jpg", false},
        {u"a\"b.jpg", false},
        {u"a\tb.jpg", false},
        {std::u16string(u"a\0b.jpg", 7), false},
    };
    for (const auto& c : cases) {
        // Only a label for failures: narrowing each unit to a char may garble é, but the check
        // below uses the full name.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(IsEntryName(c.name), c.entry);
    }
}

}  // namespace
}  // namespace lumaret

// What the program does with each level of the undo folder's path as found:
// the maker's folder and the program's own two, made by administrators, by
// another account, or planted as links.
#include <gtest/gtest.h>

#include "undo/undo_folder_levels.h"

namespace lumaret {
namespace {

const std::u16string kUser = u"S-1-5-21-1-2-3-1001";
const std::u16string kProgramDataOwner = u"S-1-5-21-0-0-0-1000";
const AccessEntry kSystemFull{true, kLocalSystemSid, 0x1F01FF};
const AccessEntry kAdminsFull{true, kAdministratorsSid, 0x1F01FF};
// ProgramData hands this down: users may add folders and files.
const AccessEntry kUsersMayAdd{true, u"S-1-5-32-545", 0x00000006};

FoundFolderLevel Folder(const std::u16string& owner, std::vector<AccessEntry> dacl) {
    return {true, false, false, true, {owner, true, std::move(dacl)}};
}

TEST(UndoFolderLevelsTest, EachLevelIsUsedNarrowedMovedAsideOrRefused) {
    using Step = FolderLevelStep;
    const FoundFolderLevel narrow = Folder(kAdministratorsSid, {kSystemFull, kAdminsFull});
    const FoundFolderLevel inherited = Folder(kAdministratorsSid, {kSystemFull, kAdminsFull, kUsersMayAdd});
    FoundFolderLevel junction = narrow;
    junction.isReparsePoint = true;
    junction.leadsElsewhere = true;
    FoundFolderLevel linkedFile = narrow;
    linkedFile.isFolder = false;
    linkedFile.isReparsePoint = true;
    // Opened through a link the file system does not show as one: renaming
    // the handle would move what it leads to.
    FoundFolderLevel elsewhere = narrow;
    elsewhere.leadsElsewhere = true;
    FoundFolderLevel adminsFile = narrow;
    adminsFile.isFolder = false;
    FoundFolderLevel usersFile = Folder(kUser, {kSystemFull});
    usersFile.isFolder = false;
    FoundFolderLevel unreadable;
    unreadable.isFolder = true;
    struct Case {
        const char* name;
        FoundFolderLevel level;
        Step maker;     // as the maker's folder
        Step programs;  // as one of the program's own
    } const cases[] = {
        {"as the program makes it", narrow, Step::Use, Step::Use},
        {"owned by SYSTEM", Folder(kLocalSystemSid, {kSystemFull, kAdminsFull}), Step::Use, Step::Use},
        {"owned by ProgramData's owner", Folder(kProgramDataOwner, {kSystemFull}), Step::Use, Step::Use},
        // The maker's folder keeps its access, which other products rely on.
        {"an administrator's, users may add", inherited, Step::Use, Step::Narrow},
        {"an administrator's, open to all",
         {true, false, false, true, {kAdministratorsSid, false, {}}},
         Step::Use,
         Step::Narrow},
        {"made by a user", Folder(kUser, {kSystemFull, kAdminsFull}), Step::MoveAside, Step::MoveAside},
        {"made by the program's own account", Folder(u"S-1-5-21-9-9-9-500", {kSystemFull}), Step::MoveAside,
         Step::MoveAside},
        {"no owner", Folder(u"", {kSystemFull}), Step::MoveAside, Step::MoveAside},
        {"owner and access unreadable", unreadable, Step::MoveAside, Step::MoveAside},
        {"a junction", junction, Step::MoveAside, Step::MoveAside},
        {"a link to a file", linkedFile, Step::MoveAside, Step::MoveAside},
        {"leads elsewhere, no reparse point", elsewhere, Step::Refuse, Step::Refuse},
        {"a user's file in the way", usersFile, Step::MoveAside, Step::MoveAside},
        {"an administrator's file in the way", adminsFile, Step::Refuse, Step::Refuse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepForFolderLevel(c.level, FolderLevelKind::Maker, ProgramDataOwner{kProgramDataOwner}), c.maker)
            << c.name;
        EXPECT_EQ(StepForFolderLevel(c.level, FolderLevelKind::Programs, ProgramDataOwner{kProgramDataOwner}),
                  c.programs)
            << c.name;
    }
    // Without a known ProgramData owner only Administrators and SYSTEM count.
    EXPECT_EQ(
        StepForFolderLevel(Folder(kProgramDataOwner, {kSystemFull}), FolderLevelKind::Programs, ProgramDataOwner{}),
        Step::MoveAside);
}

// The per-user undo folder below the user's own profile: its levels and
// files are the user's, nobody else may change them, and a file counts only
// when the user owns it.
TEST(UndoFolderLevelsTest, ThePerUserFolderAndItsFilesAreTheUsersOwn) {
    const AccessEntry userFull{true, kUser, 0x1F01FF};
    const AccessEntry otherUserWrites{true, u"S-1-5-21-1-2-3-1002", 0x00000002};
    const AccessEntry everyoneReads{true, u"S-1-1-0", 0x00120089};
    const AccessEntry everyoneDenied{false, u"S-1-1-0", 0x1F01FF};
    FoundFolderLevel junction = Folder(kUser, {userFull});
    junction.isReparsePoint = true;
    FoundFolderLevel elsewhere = Folder(kUser, {userFull});
    elsewhere.leadsElsewhere = true;
    FoundFolderLevel aFile = Folder(kUser, {userFull});
    aFile.isFolder = false;
    FoundFolderLevel unreadable = Folder(kUser, {userFull});
    unreadable.securityRead = false;
    struct Case {
        const char* name;
        FoundFolderLevel level;
        bool folderUsable;
        bool fileTrusted;  // the same security on a file
    } const cases[] = {
        {"as the program makes it", Folder(kUser, {userFull, kSystemFull, kAdminsFull}), true, true},
        {"others may read", Folder(kUser, {userFull, everyoneReads}), true, true},
        {"a deny entry takes nothing away", Folder(kUser, {userFull, everyoneDenied}), true, true},
        {"owned by Administrators", Folder(kAdministratorsSid, {userFull, kAdminsFull}), true, false},
        {"owned by SYSTEM", Folder(kLocalSystemSid, {userFull, kSystemFull}), true, false},
        {"owned by another user", Folder(u"S-1-5-21-1-2-3-1002", {userFull}), false, false},
        {"another user may write", Folder(kUser, {userFull, otherUserWrites}), false, false},
        {"open to all (no access list)", {true, false, false, true, {kUser, false, {}}}, false, false},
        {"a junction", junction, false, true},
        {"leads elsewhere", elsewhere, false, true},
        {"a file where the folder belongs", aFile, false, true},
        {"security unreadable", unreadable, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUsersOwnFolderLevel(c.level, kUser), c.folderUsable) << c.name;
        EXPECT_EQ(IsUsersOwnFile(c.level.security, kUser), c.fileTrusted) << c.name;
    }
    EXPECT_FALSE(IsUsersOwnFile({u"", true, {}}, u"")) << "no user, no file of theirs";
    EXPECT_FALSE(IsUsersOwnFolder({kAdministratorsSid, true, {}}, u""));
}

TEST(UndoFolderLevelsTest, AMovedAsideLevelKeepsItsNameWithASuffix) {
    EXPECT_EQ(MovedAsideName(u"Morvane", u"01DB2F3A4C5D6E7F"), u"Morvane.moved-aside-01DB2F3A4C5D6E7F");
}

}  // namespace
}  // namespace lumaret

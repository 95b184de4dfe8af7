// What the program does with each level of the undo folder's path as found:
// the maker's folder and the program's own two, made by administrators, by
// another account, or planted as links.
#include <gtest/gtest.h>

#include "association/undo_folder_levels.h"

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

TEST(UndoFolderLevelsTest, AMovedAsideLevelKeepsItsNameWithASuffix) {
    EXPECT_EQ(MovedAsideName(u"Morvane", u"01DB2F3A4C5D6E7F"), u"Morvane.moved-aside-01DB2F3A4C5D6E7F");
}

}  // namespace
}  // namespace lumaret

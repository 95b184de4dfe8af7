// The machine's class entries (the application registration, the ProgIDs and
// the system types' drop targets) are named below HKEY_LOCAL_MACHINE by every
// command, never reached through the merged HKEY_CLASSES_ROOT view, which
// would land in or take a user's own copy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/reg_export.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/ascii_case.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "status/status.h"
#include "support/memory_backend.h"
#include "undo/snapshot.h"
#include "upgraded_system.h"

namespace lumaret {
namespace {

using test::Sz;

const RegText kJpegProgId = u"PhotoViewer.FileAssoc.Jpeg";

std::string CallText(const BackendCallRecord& call) {
    return ToUtf8(RootKeyName(call.root)) + "\\" + ToUtf8(call.path) + " [" + ToUtf8(call.name) + "]";
}

TEST(MachineClassesTest, NoCommandGoesThroughTheMergedClassView) {
    struct Command {
        const char* name;
        std::function<void(MemoryRegistryBackend&)> run;
    } const commands[] = {
        {"restore, all users",
         [](MemoryRegistryBackend& reg) {
             RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::AllUsers);
         }},
        {"restore, just me",
         [](MemoryRegistryBackend& reg) {
             RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::CurrentUser);
         }},
        {"revert", [](MemoryRegistryBackend& reg) { RevertAssociations(reg, RegistryView::Wide64); }},
        {"status",
         [](MemoryRegistryBackend& reg) {
             (void)ReadAssociationStatus(reg, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::AllUsers);
             (void)RegisteredFileTypeGroups(reg, RegistryView::Wide64);
         }},
        {"snapshot",
         [](MemoryRegistryBackend& reg) {
             (void)SnapshotRegFileText(reg, RegistryView::Wide64, {u"now", u"DESK-7", u"Windows 10 Pro"});
         }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        MemoryRegistryBackend reg;
        test::SeedUpgradedSystem(reg);
        // Before and after the restore: the revert and the snapshot take other
        // paths when the viewer's entries are there.
        for (bool restored : {false, true}) {
            if (restored)
                RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::AllUsers);
            reg.ClearCalls();
            command.run(reg);
            ASSERT_FALSE(reg.Calls().empty());
            bool machineClasses = false;
            for (const BackendCallRecord& call : reg.Calls()) {
                EXPECT_NE(call.root, RootKey::ClassesRoot) << CallText(call);
                machineClasses |= call.root == RootKey::LocalMachine &&
                                  ToUtf8(AsciiLower(call.path)).rfind("software\\classes\\photoviewer", 0) == 0;
            }
            EXPECT_TRUE(machineClasses) << "no ProgID was looked at in the machine's classes";
            EXPECT_TRUE(reg.SubkeyNames(RootKey::ClassesRoot, u"").empty());
        }
    }
}

TEST(MachineClassesTest, ExportedFilesNameTheMachinesClasses) {
    for (const std::u16string& text :
         {RestoreRegFileText(FileTypeGroupSet::All(), UserScope::AllUsers),
          RestoreRegFileText(FileTypeGroupSet::All(), UserScope::CurrentUser), RevertRegFileText()}) {
        const std::string utf8 = ToUtf8(text);
        EXPECT_EQ(utf8.find("HKEY_CLASSES_ROOT"), std::string::npos);
        EXPECT_NE(utf8.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"), std::string::npos);
    }
}

// A user's own copy of a viewer ProgID hides the machine's entry from that
// user: status names it, the restore writes the machine's entry beside it and
// the revert takes out the machine's entry and leaves the user's copy.
TEST(MachineClassesTest, AUsersOwnCopyOfAProgIdIsReportedAndLeftAlone) {
    MemoryRegistryBackend reg;
    const RegText userCopy = u"SOFTWARE\\Classes\\" + kJpegProgId;
    reg.Set(RootKey::CurrentUser, userCopy + u"\\shell\\open\\command", u"", Sz(u"user.exe %1"));
    reg.Set(RootKey::CurrentUser, userCopy, u"EditFlags", test::Dword(1));
    const RegistrySnapshot before = reg.Snapshot();

    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, userCopy + u"\\shell\\open\\command", u""), Sz(u"user.exe %1"));
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, userCopy, u"EditFlags"), test::Dword(1));
    EXPECT_FALSE(reg.Get(RootKey::CurrentUser, userCopy, u"ImageOptionFlags"));
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\" + kJpegProgId, u"ImageOptionFlags"));

    const AssociationStatus status =
        ReadAssociationStatus(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    EXPECT_EQ(status.perUserCopies, std::vector<RegText>{kJpegProgId});
    // The machine's entries are all in place; the copy is reported beside
    // them, before the verdict.
    EXPECT_TRUE(status.AllInPlace());
    const std::vector<std::u16string> lines = StatusReportLines(status);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(ToUtf8(lines[lines.size() - 2]),
              "PhotoViewer.FileAssoc.Jpeg per-user copy: HKEY_CURRENT_USER\\SOFTWARE\\Classes\\"
              "PhotoViewer.FileAssoc.Jpeg hides the machine's entry from this user");

    RevertAssociations(reg, RegistryView::Native);
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\" + kJpegProgId));
    for (const auto& [key, values] : before)
        EXPECT_EQ(reg.Snapshot().at(key), values) << key;
}

// A copy that may be there but cannot be read is said to be unreadable, with
// the system's reason: it is not counted as absent (no copy) nor as there.
TEST(MachineClassesTest, AUsersCopyThatCannotBeReadIsReportedUnreadable) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    reg.AddKey(RootKey::CurrentUser, u"SOFTWARE\\Classes\\" + kJpegProgId);
    reg.FailOpen(RootKey::CurrentUser, u"SOFTWARE\\Classes\\" + kJpegProgId);
    const AssociationStatus status =
        ReadAssociationStatus(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    EXPECT_TRUE(status.perUserCopies.empty());
    ASSERT_EQ(status.unreadablePerUserCopies.size(), 1u);
    EXPECT_EQ(status.unreadablePerUserCopies[0].openKey, kJpegProgId);
    EXPECT_TRUE(status.AllInPlace());
    const std::vector<std::u16string> lines = StatusReportLines(status);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(ToUtf8(lines[lines.size() - 2]),
              "PhotoViewer.FileAssoc.Jpeg per-user copy: HKEY_CURRENT_USER\\SOFTWARE\\Classes\\"
              "PhotoViewer.FileAssoc.Jpeg unreadable (Access is denied.); it may hide the machine's entry from this "
              "user");
}

TEST(MachineClassesTest, WithoutACopyStatusPrintsNoCopyLine) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    const AssociationStatus status =
        ReadAssociationStatus(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    EXPECT_TRUE(status.perUserCopies.empty());
    for (const std::u16string& line : StatusReportLines(status))
        EXPECT_EQ(ToUtf8(line).find("per-user copy"), std::string::npos) << ToUtf8(line);
}

}  // namespace
}  // namespace lumaret

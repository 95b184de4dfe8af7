// The undo files: one before every restore, revert and undo, named after the
// time and the command and numbered inside, the newest 20 kept; only files
// the program wrote are ever used; a file that cannot be written stops the
// command before it changes anything; `undo` puts the newest (or a named)
// file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "association/file_type_names.h"
#include "base/utf.h"
#include "cli/cli_app.h"
#include "regfile/reg_file.h"
#include "registry/registry.h"
#include "registry_state.h"
#include "registry_values.h"
#include "support/memory_backend.h"
#include "undo/undo_file_trust.h"
#include "undo/undo_files.h"
#include "unit/fake_system_port.h"
#include "upgraded_system.h"

namespace lumaret {
namespace {

using test::FakeSystem;
using test::Sz;

const char16_t kFolder[] = u"C:\\ProgramData\\Morvane\\Lumaret\\Undo";
// A tree the revert removes whole: an undo file may put back anything in it.
const std::u16string kViewersTree = u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg]";

TEST(UndoFilesTest, NamesSortByTimeAndTellTheCommand) {
    EXPECT_EQ(ToUtf8(UndoFileName(u"2021-03-14 09:26:53", u"restore")), "lumaret-20210314-092653-restore.reg");
    EXPECT_EQ(ToUtf8(UndoFileName(u"2021-03-14 09:26:53", u"revert", 3)), "lumaret-20210314-092653-revert-3.reg");
    struct Case {
        const char16_t* name;
        bool undoFile;
    } const cases[] = {
        {u"lumaret-20210314-092653-restore.reg", true},
        {u"lumaret-20210314-092653-undo-12.reg", true},
        {u"lumaret-20210314-092653-restore-1.reg", false},
        {u"lumaret-20210314-092653-.reg", false},
        {u"lumaret-2021031-092653-restore.reg", false},
        {u"lumaret-20210314_092653-restore.reg", false},
        {u"lumaret-20210314-092653-Restore.reg", false},
        {u"lumaret-20210314-092653-restore.reg.txt", false},
        {u"before.reg", false},
        {u"lumaret-20210314-092653-restore-99999.reg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUndoFileName(c.name), c.undoFile) << ToUtf8(c.name);
}

// Owner and access, as read from a file's security descriptor. The account
// the program runs as is no administrator's: its unelevated programs run as
// that same account.
TEST(UndoFilesTest, OnlyFilesOfTheAdministratorsAndSystemAreTheProgramsOwn) {
    const std::u16string self = u"S-1-5-21-1-2-3-500";
    const std::u16string user = u"S-1-5-21-1-2-3-1001";
    const AccessEntry system{true, kLocalSystemSid, 0x1F01FF};
    const AccessEntry admins{true, kAdministratorsSid, 0x1F01FF};
    struct Case {
        const char* name;
        ObjectSecurity security;
        bool own;
    } const cases[] = {
        {"as written", {kAdministratorsSid, true, {system, admins}}, true},
        {"owned by SYSTEM", {kLocalSystemSid, true, {system, admins}}, true},
        {"owned by the program's account", {self, true, {system, admins}}, false},
        {"the program's account may write", {kAdministratorsSid, true, {system, admins, {true, self, 0x2}}}, false},
        {"owned by a user", {user, true, {system, admins}}, false},
        {"a user may write", {kAdministratorsSid, true, {system, admins, {true, user, 0x2}}}, false},
        {"everyone may delete", {kAdministratorsSid, true, {system, {true, u"S-1-1-0", 0x10000}}}, false},
        {"users may change its security",
         {kAdministratorsSid, true, {admins, {true, u"S-1-5-32-545", 0x40000}}},
         false},
        {"generic all for users", {kAdministratorsSid, true, {{true, u"S-1-5-32-545", 0x10000000}}}, false},
        {"users may read", {kAdministratorsSid, true, {system, admins, {true, u"S-1-5-32-545", 0x120089}}}, true},
        {"a denial changes nothing", {kAdministratorsSid, true, {{false, user, 0x1F01FF}, admins}}, true},
        {"no access list: open to all", {kAdministratorsSid, false, {}}, false},
        {"no owner", {u"", true, {admins}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProgramsOwn(c.security), c.own) << c.name;
    // A folder of the administrators with access inherited from above may be
    // narrowed; one a user owns may not, nor one the program's account owns.
    EXPECT_TRUE(IsOwnedByTrustedAccount({kAdministratorsSid, true, {{true, user, 0x2}}}));
    EXPECT_FALSE(IsOwnedByTrustedAccount({user, true, {system, admins}}));
    EXPECT_FALSE(IsOwnedByTrustedAccount({self, true, {system, admins}}));
    // Where the system keeps no owners, its one user counts as the
    // administrators do, and nobody else.
    EXPECT_TRUE(IsProgramsOwn({self, true, {system, {true, self, 0x1F01FF}}}, {self}));
    EXPECT_FALSE(IsProgramsOwn({self, true, {system, {true, user, 0x2}}}, {self}));
    EXPECT_FALSE(IsProgramsOwn({user, true, {system, admins}}, {self}));
}

class UndoCommandTest : public ::testing::Test {
protected:
    struct Output : CliOutput {
        void Out(const std::u16string& line) override { out.push_back(ToUtf8(line)); }
        void Err(const std::u16string& line) override { err.push_back(ToUtf8(line)); }
        bool WriteWholeFile(const std::u16string&, const Bytes&, std::u16string*) override { return true; }
        std::vector<std::string> out;
        std::vector<std::string> err;
    };

    int Run(const std::vector<std::u16string>& args) {
        output_ = Output();
        return RunCli(args, system_.registry, system_, system_, system_, output_);
    }

    std::vector<std::u16string> Names() {
        std::vector<std::u16string> names;
        for (const auto& [name, file] : system_.undoFolder.files)
            names.push_back(name);
        return names;
    }

    FakeSystem system_;
    Output output_;
};

TEST_F(UndoCommandTest, EveryChangeWritesAnUndoFileFirst) {
    test::SeedUpgradedSystem(system_.registry);
    EXPECT_EQ(Run({u"restore"}), 0);
    // Beside it, the record that the command of file number 1 finished.
    EXPECT_EQ(Names(),
              (std::vector<std::u16string>{u"lumaret-20210314-092653-restore.reg", u"lumaret-finished-1.reg"}));
    EXPECT_EQ(output_.out[2],
              "Undo file: C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-restore.reg "
              "(lumaret-cli undo puts it back)");
    EXPECT_EQ(Run({u"revert"}), 0);
    EXPECT_EQ(Run({u"revert"}), 0);
    EXPECT_EQ(Run({u"undo"}), 0);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"lumaret-20210314-092653-restore.reg",
                                                    u"lumaret-20210314-092653-revert-2.reg",
                                                    u"lumaret-20210314-092653-revert-3.reg",
                                                    u"lumaret-20210314-092653-undo-4.reg", u"lumaret-finished-4.reg"}));
    // The last one written is the newest, whatever its command.
    EXPECT_EQ(output_.out.back(),
              "Undo: from C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-revert-3.reg");
    EXPECT_EQ(Run({u"status", u"--verbose"}), 1);
    EXPECT_EQ(output_.out.back(),
              "Newest undo file: C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-undo-4.reg");
    // Reading, listing and refusals write none.
    system_.administrator = false;
    EXPECT_EQ(Run({u"restore"}), 5);
    EXPECT_EQ(Run({u"undo", u"--list"}), 0);
    EXPECT_EQ(Run({u"snapshot", u"--file", u"x.reg"}), 0);
    EXPECT_EQ(Names().size(), 5u);
}

// The undo file is the snapshot before the change: putting it back gives the
// state before; the undo takes its own first, so it can itself be undone.
TEST_F(UndoCommandTest, UndoPutsBackTheStateBeforeAndCanItselfBeUndone) {
    test::SeedUpgradedSystem(system_.registry);
    const RegistrySnapshot seed = system_.registry.Snapshot();
    EXPECT_EQ(Run({u"restore"}), 0);
    const RegistrySnapshot restored = system_.registry.Snapshot();
    EXPECT_EQ(Run({u"undo"}), 0);
    EXPECT_TRUE(output_.err.empty());
    EXPECT_EQ(output_.out.back(),
              "Undo: from C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-restore.reg");
    EXPECT_EQ(system_.notifications, 2);
    EXPECT_TRUE(test::AsBefore(seed, system_.registry.Snapshot()));
    // The undo of the undo gives back the restored state.
    EXPECT_EQ(Run({u"undo"}), 0);
    EXPECT_EQ(output_.out.back(),
              "Undo: from C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-undo-2.reg");
    EXPECT_TRUE(test::AsBefore(restored, system_.registry.Snapshot()));
}

// On a first run nothing of the program's is there yet. The undo takes back
// the kept-values key the restore made, not the program's key above it, where
// the window keeps the promotions' rotation once it closes.
TEST_F(UndoCommandTest, TheUndoOfAFirstRunKeepsWhatWasWrittenBesideItsKeys) {
    system_.registry.AddKey(RootKey::CurrentUser, u"SOFTWARE");
    system_.registry.AddKey(RootKey::LocalMachine, u"SOFTWARE");
    system_.registry.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u"", Sz(u"OtherViewer.jpg"));
    const RegistrySnapshot before = system_.registry.Snapshot();
    ASSERT_EQ(Run({u"restore"}), 0);
    ASSERT_TRUE(system_.registry.Get(RootKey::CurrentUser, RegText(kPreviousClassValuesKey).substr(1), u".jpg"));
    system_.registry.Set(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret", u"Rotation", test::Dword(4));
    ASSERT_EQ(Run({u"undo"}), 0) << ::testing::PrintToString(output_.err);
    EXPECT_EQ(system_.registry.Get(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret", u"Rotation"), test::Dword(4));
    EXPECT_FALSE(system_.registry.KeyExists(RootKey::CurrentUser, RegText(kPreviousClassValuesKey).substr(1)));
    Registry reg(system_.registry, RootKey::CurrentUser, kKeyAllAccess);
    ASSERT_TRUE(reg.OpenRegistryKey(u"\\Software\\Morvane\\Lumaret", CreateMode::OpenExisting));
    ASSERT_TRUE(reg.RemoveValue(u"Rotation"));
    EXPECT_TRUE(test::AsBefore(before, system_.registry.Snapshot()));
}

// The clock went back an hour after four numbered files and eighteen files
// of an earlier version (no number) with later stamps: the new file is the
// newest all the same, is kept, and is the one put back; the files without
// a number count as older than every numbered one and go first.
TEST_F(UndoCommandTest, TheNumberInsideOrdersTheFilesWhateverTheClockSaid) {
    MemoryRegistryBackend empty;
    for (const char16_t* time : {u"2021-03-14 10:02:00 UTC", u"2021-03-14 10:00:00 UTC", u"2021-03-14 10:01:00 UTC"}) {
        const SnapshotOrigin origin{time, u"DESK-7", u"Windows 10 Pro"};
        ASSERT_TRUE(WriteUndoFile(empty, RegistryView::Native, system_.undoFolder, origin, u"restore").written);
    }
    const Bytes unnumbered =
        RegFileBytes(u"Windows Registry Editor Version 5.00\r\n\r\n; An earlier version's file.\r\n");
    for (int i = 10; i < 28; ++i)
        system_.undoFolder.files[u"lumaret-203001" + FromUtf8(std::to_string(i)) + u"-000000-restore.reg"] = {
            unnumbered, true};
    system_.utcTime = u"2021-03-14 09:00:00 UTC";
    test::SeedUpgradedSystem(system_.registry);
    const RegistrySnapshot seed = system_.registry.Snapshot();
    ASSERT_EQ(Run({u"restore"}), 0);
    const std::u16string folder = kFolder;
    const std::u16string written = folder + u"\\lumaret-20210314-090000-restore.reg";
    EXPECT_EQ(system_.undoFolder.files.count(written.substr(folder.size() + 1)), 1u);
    const std::vector<std::u16string> expected = {
        written,
        folder + u"\\lumaret-20210314-100100-restore.reg",
        folder + u"\\lumaret-20210314-100000-restore.reg",
        folder + u"\\lumaret-20210314-100200-restore.reg",
    };
    std::vector<std::u16string> files = UndoFilesNewestFirst(system_.undoFolder);
    ASSERT_EQ(files.size(), kUndoFilesKept);
    EXPECT_EQ(std::vector<std::u16string>(files.begin(), files.begin() + 4), expected);
    // The two oldest files without a number went.
    EXPECT_EQ(files[4], folder + u"\\lumaret-20300127-000000-restore.reg");
    EXPECT_EQ(files.back(), folder + u"\\lumaret-20300112-000000-restore.reg");
    EXPECT_EQ(Run({u"undo"}), 0);
    EXPECT_EQ(output_.out.back(), "Undo: from " + ToUtf8(written));
    EXPECT_TRUE(test::AsBefore(seed, system_.registry.Snapshot()));
}

TEST_F(UndoCommandTest, AnUndoFileThatCannotBeWrittenChangesNothing) {
    struct Case {
        const char* name;
        void (*breakFolder)(test::MemoryUndoFolder&);
        const char* error;
    } const cases[] = {
        {"no ProgramData", [](test::MemoryUndoFolder& folder) { folder.path.clear(); },
         "The undo file in the undo folder could not be written: The system names no ProgramData folder. Nothing was "
         "changed."},
        {"folder refused", [](test::MemoryUndoFolder& folder) { folder.preparable = false; },
         "The undo file 'C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-{verb}.reg' could not be "
         "written: Access is denied. Nothing was changed."},
        {"file refused", [](test::MemoryUndoFolder& folder) { folder.writable = false; },
         "The undo file 'C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-{verb}.reg' could not be "
         "written: Access is denied. Nothing was changed."},
    };
    for (const Case& c : cases) {
        for (const char16_t* verb : {u"restore", u"revert", u"undo"}) {
            // Without the folder there is no undo file to put back either.
            if (std::string(c.name) == "no ProgramData" && verb == std::u16string(u"undo"))
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + ToUtf8(verb));
            FakeSystem system;
            system.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {
                RegFileBytes(u"Windows Registry Editor Version 5.00\r\n\r\n" + kViewersTree + u"\r\n"), true};
            test::SeedUpgradedSystem(system.registry);
            system.registry.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.gif", u"", Sz(kExtensionProgId));
            const RegistrySnapshot before = system.registry.Snapshot();
            c.breakFolder(system.undoFolder);
            output_ = Output();
            EXPECT_EQ(RunCli({verb}, system.registry, system, system, system, output_), 7);
            std::string error = c.error;
            const std::size_t at = error.find("{verb}");
            if (at != std::string::npos)
                error.replace(at, 6, ToUtf8(verb));
            EXPECT_EQ(output_.err, std::vector<std::string>{error});
            EXPECT_EQ(system.registry.Snapshot(), before);
            EXPECT_EQ(system.notifications, 0);
        }
    }
}

TEST_F(UndoCommandTest, KeepsTheNewestTwentyAndLeavesForeignFilesAlone) {
    const auto stamp = [](int i) {
        return u"lumaret-2020010" + FromUtf8(std::to_string(i / 10)) + u"-00000" + FromUtf8(std::to_string(i % 10)) +
               u"-restore.reg";
    };
    for (int i = 0; i < 25; ++i)
        system_.undoFolder.files[stamp(i)] = {Bytes{0xFF, 0xFE}, true};
    system_.undoFolder.files[u"lumaret-19990101-000000-restore.reg"] = {Bytes{0xFF, 0xFE}, false};
    system_.undoFolder.files[u"notes.reg"] = {Bytes{0xFF, 0xFE}, true};
    EXPECT_EQ(Run({u"revert"}), 0);
    std::vector<std::u16string> own;
    for (const auto& [name, file] : system_.undoFolder.files) {
        if (file.trusted && IsUndoFileName(name))
            own.push_back(name);
    }
    ASSERT_EQ(own.size(), kUndoFilesKept);
    EXPECT_EQ(own.front(), stamp(6));
    EXPECT_EQ(own.back(), u"lumaret-20210314-092653-revert.reg");
    EXPECT_EQ(system_.undoFolder.files.count(u"lumaret-19990101-000000-restore.reg"), 1u);
    EXPECT_EQ(system_.undoFolder.files.count(u"notes.reg"), 1u);

    EXPECT_EQ(Run({u"undo", u"--list"}), 0);
    ASSERT_EQ(output_.out.size(), kUndoFilesKept + 1);
    EXPECT_EQ(output_.out.front(),
              "Undo file: C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-revert.reg");
    EXPECT_EQ(output_.out.back(), "Not used (not written by Lumaret): lumaret-19990101-000000-restore.reg");
}

// A file of another owner is never read, even when it is the newest or named;
// a file the writer would not make is refused whole. Nothing changes then.
TEST_F(UndoCommandTest, RefusesAFileItDidNotWrite) {
    const Bytes takeOver = RegFileBytes(
        u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Evil]\r\n@=\"x\"\r\n");
    system_.undoFolder.files[u"lumaret-20990101-000000-restore.reg"] = {takeOver, false};
    system_.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {
        RegFileBytes(u"Windows Registry Editor Version 5.00\r\n\r\n" + kViewersTree + u"\r\n"), true};
    system_.undoFolder.files[u"lumaret-20200101-000001-restore.reg"] = {
        RegFileBytes(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\Evil]\r\n"), true};
    const std::u16string folder = kFolder;
    struct Case {
        std::vector<std::u16string> args;
        int code;
        std::string error;
    } const cases[] = {
        {{u"undo", u"--file", folder + u"\\lumaret-20990101-000000-restore.reg"},
         7,
         "The undo file 'C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20990101-000000-restore.reg' cannot be "
         "used: it was not written by Lumaret (another owner, or others may change it)"},
        {{u"undo"},
         7,
         "The undo file 'C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20200101-000001-restore.reg' cannot be "
         "used: line 3: a key below a root that is not HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Run(c.args), c.code);
        EXPECT_EQ(output_.err, std::vector<std::string>{c.error});
        EXPECT_FALSE(system_.registry.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Evil"));
        EXPECT_EQ(system_.undoFolder.files.size(), 3u);
    }
    // The newest of its own is the one put back.
    system_.undoFolder.files.erase(u"lumaret-20200101-000001-restore.reg");
    EXPECT_EQ(Run({u"undo"}), 0);
    EXPECT_TRUE(system_.registry.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
    EXPECT_FALSE(system_.registry.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Evil"));
    // Without administrator rights nothing is read or written.
    system_.administrator = false;
    EXPECT_EQ(Run({u"undo"}), 5);
}

TEST_F(UndoCommandTest, ListsEveryEntryItCouldNotPutBack) {
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n" + kViewersTree + u"\r\n";
    for (int i = 0; i < 12; ++i)
        text += u"\"v" + FromUtf8(std::to_string(i)) + u"\"=\"x\"\r\n";
    system_.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {RegFileBytes(text), true};
    system_.registry.FailSetValue(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg");
    EXPECT_EQ(Run({u"undo"}), 6);
    ASSERT_EQ(output_.err.size(), 12u);
    EXPECT_EQ(output_.err[11],
              "Failed to set data for 'v11' at HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg, "
              "value 'v11': Access is denied.");
}

// An undo file names the user's hive by the SID of the process's user, never
// HKEY_CURRENT_USER, which is whoever's puts it back.
TEST_F(UndoCommandTest, UndoFilesNameTheUsersHiveByItsSid) {
    test::SeedUpgradedSystem(system_.registry);
    EXPECT_EQ(Run({u"restore"}), 0);
    const auto& file = system_.undoFolder.files.at(u"lumaret-20210314-092653-restore.reg");
    const std::string text =
        ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(file.bytes.data() + 2), (file.bytes.size() - 2) / 2));
    EXPECT_NE(text.find("\r\n[HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Classes\\.jpg]\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("HKEY_CURRENT_USER"), std::string::npos) << text;
    // Without the SID there is no hive to name: nothing is changed.
    system_.processUserSid.clear();
    const RegistrySnapshot before = system_.registry.Snapshot();
    EXPECT_EQ(Run({u"revert"}), 7);
    EXPECT_EQ(output_.err, std::vector<std::string>{"The undo file in the undo folder could not be written: the SID "
                                                    "of the process's user cannot be read. Nothing was changed."});
    EXPECT_EQ(system_.registry.Snapshot(), before);
}

// Only the keys and values the commands touch may be in an undo file, in the
// one user hive it names; anything else refuses the whole file before any
// change, naming the first key beyond them.
TEST_F(UndoCommandTest, RefusesAFileThatReachesBeyondTheCommands) {
    test::SeedUpgradedSystem(system_.registry);
    system_.registry.AddKey(RootKey::LocalMachine, u"SOFTWARE\\Classes\\*\\shellex");
    system_.registry.Set(RootKey::CurrentUser,
                         u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.bmp\\OpenWithProgids",
                         u"OtherPaint.bmp", {ValueType::None, {}});
    const std::u16string head = u"Windows Registry Editor Version 5.00\r\n\r\n" + kViewersTree +
                                u"\r\n@=\"put back\"\r\n[HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Classes\\.jpg]\r\n"
                                u"@=\"PhotoViewer.FileAssoc.Jpeg\"\r\n";
    const std::string refused =
        "The undo file 'C:\\ProgramData\\Morvane\\Lumaret\\Undo\\"
        "lumaret-20200101-000000-restore.reg' cannot be used: ";
    struct Case {
        const char* name;
        std::u16string lines;
        std::string error;
    } const cases[] = {
        {"a Run key", u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"x\"=\"y\"\r\n",
         "it touches HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run, which is not among the "
         "keys Lumaret's commands change. Nothing was changed."},
        {"another value of a class key", u"[HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Classes\\.jpg]\r\n\"x\"=-\r\n",
         "it touches HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Classes\\.jpg, which is not among the keys Lumaret's "
         "commands change. Nothing was changed."},
        {"another program's registered application",
         u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications]\r\n\"Other Viewer\"=-\r\n",
         "it touches HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications, which is not among the keys Lumaret's "
         "commands change. Nothing was changed."},
        {"the current user's hive", u"[HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.jpg]\r\n@=\"x\"\r\n",
         "it names HKEY_CURRENT_USER, where an undo file names the user's hive by its SID. Nothing was changed."},
        {"another user's hive", u"[HKEY_USERS\\S-1-5-21-9-9-9-1002\\SOFTWARE\\Classes\\.jpg]\r\n@=\"x\"\r\n",
         "it touches HKEY_USERS\\S-1-5-21-9-9-9-1002\\SOFTWARE\\Classes\\.jpg, which is not among the keys "
         "Lumaret's commands change. Nothing was changed."},
        {"the user's whole hive", u"[-HKEY_USERS\\S-1-5-21-7-7-7-1001]\r\n",
         "it touches HKEY_USERS\\S-1-5-21-7-7-7-1001, which is not among the keys Lumaret's commands change. Nothing "
         "was changed."},
        // A key above the commands' keys may be named, but its removal would
        // take along what is below it.
        {"a removal that takes more along", u"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]\r\n",
         "it touches HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\*, which is not among the keys Lumaret's commands "
         "change. Nothing was changed."},
        {"a removal that takes the rotation along", u"[-HKEY_USERS\\S-1-5-21-7-7-7-1001\\Software\\Morvane]\r\n",
         "it would remove HKEY_USERS\\S-1-5-21-7-7-7-1001\\Software\\Morvane\\Lumaret, which now holds the value "
         "'Rotation' that Lumaret's commands do not write. Nothing was changed."},
        // A key the restore made, where another program has since put a value
        // of its own: its removal would take that value along.
        {"a removal that takes another program's open-with entry along",
         u"[-HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\"
         u".bmp\\OpenWithProgids]\r\n",
         "it would remove HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
         "FileExts\\.bmp\\OpenWithProgids, which now holds the value 'OtherPaint.bmp' that Lumaret's commands do not "
         "write. Nothing was changed."},
    };
    const RegistrySnapshot before = system_.registry.Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system_.undoFolder.files.clear();
        system_.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {RegFileBytes(head + c.lines), true};
        EXPECT_EQ(Run({u"undo"}), 7);
        EXPECT_EQ(output_.err, std::vector<std::string>{refused + c.error});
        EXPECT_EQ(system_.registry.Snapshot(), before);
        EXPECT_EQ(system_.undoFolder.files.size(), 1u) << "no undo file of its own";
        EXPECT_EQ(system_.notifications, 0);
    }
    // The hive a file names must be there: a signed-out user's is not loaded.
    system_.undoFolder.files.clear();
    system_.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {
        RegFileBytes(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\S-1-5-21-9-9-9-1002\\SOFTWARE\\"
                     u"Classes\\.jpg]\r\n@=\"x\"\r\n"),
        true};
    EXPECT_EQ(Run({u"undo"}), 6);
    ASSERT_EQ(output_.err.size(), 1u);
    EXPECT_EQ(output_.err[0].rfind("The hive HKEY_USERS\\S-1-5-21-9-9-9-1002, which the undo file 'C:\\ProgramData\\"
                                   "Morvane\\Lumaret\\Undo\\lumaret-20200101-000000-restore.reg' names, cannot be "
                                   "opened. ",
                                   0),
              0u)
        << output_.err[0];
    EXPECT_EQ(system_.registry.Snapshot(), before);
    EXPECT_EQ(system_.undoFolder.files.size(), 1u);

    // Within the commands' keys, and removals that take along only those, it
    // is put back.
    system_.undoFolder.files.clear();
    system_.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {
        RegFileBytes(head + u"[-HKEY_USERS\\S-1-5-21-7-7-7-1001\\Software\\Morvane\\Lumaret\\Previous]\r\n"), true};
    system_.registry.Set(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret\\Previous", u".jpg", Sz(u"Other.jpg"));
    EXPECT_EQ(Run({u"undo"}), 0) << testing::PrintToString(output_.err);
    EXPECT_EQ(system_.registry.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u""),
              Sz(u"PhotoViewer.FileAssoc.Jpeg"));
    EXPECT_FALSE(system_.registry.KeyExists(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret\\Previous"));
    EXPECT_EQ(system_.registry.Get(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret", u"Rotation"), test::Dword(3));
}

// `undo --file` reads only files of the undo folder, however the path is
// spelt; a path that leads elsewhere is a bad argument, and nothing is read.
TEST_F(UndoCommandTest, TakesOnlyAFileOfTheUndoFolder) {
    system_.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {
        RegFileBytes(u"Windows Registry Editor Version 5.00\r\n\r\n" + kViewersTree + u"\r\n"), true};
    const std::u16string folder = kFolder;
    for (const std::u16string& path : std::vector<std::u16string>{
             u"D:\\elsewhere.reg",
             folder + u"\\..\\lumaret-20200101-000000-restore.reg",
             folder + u"\\..\\..\\Lumaret\\lumaret-20200101-000000-restore.reg",
             folder + u"\\sub\\lumaret-20200101-000000-restore.reg",
             folder + u"2\\lumaret-20200101-000000-restore.reg",
             u"lumaret-20200101-000000-restore.reg",
             u"\\\\server\\share\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20200101-000000-restore.reg",
             u"\\\\?\\" + folder + u"\\lumaret-20200101-000000-restore.reg",
             u"C:lumaret-20200101-000000-restore.reg",
             folder + u"\\lumaret-20200101-000000-restore.reg:hidden",
             folder + u"\\lumaret-20200101-000000-restore.reg.",
             folder,
         }) {
        SCOPED_TRACE(ToUtf8(path));
        EXPECT_EQ(Run({u"undo", u"--file", path}), 2);
        EXPECT_EQ(output_.err, std::vector<std::string>{"lumaret-cli: undo --file takes only a file in the undo folder "
                                                        "(C:\\ProgramData\\Morvane\\Lumaret\\Undo), not '" +
                                                        ToUtf8(path) + "'"});
        EXPECT_TRUE(output_.out.empty());
    }
    EXPECT_TRUE(system_.undoFolder.reads.empty());
    // Other spellings of a file in the folder are read as that file.
    for (const std::u16string& path : std::vector<std::u16string>{
             u"c:/programdata/MORVANE/lumaret/undo/./lumaret-20200101-000000-restore.reg",
             folder + u"\\..\\Undo\\\\lumaret-20200101-000000-restore.reg",
         }) {
        SCOPED_TRACE(ToUtf8(path));
        EXPECT_EQ(Run({u"undo", u"--file", path}), 0) << testing::PrintToString(output_.err);
        const std::vector<std::u16string>& reads = system_.undoFolder.reads;
        EXPECT_NE(std::find(reads.begin(), reads.end(), folder + u"\\lumaret-20200101-000000-restore.reg"),
                  reads.end());
        // Nothing is read under the other spelling.
        EXPECT_EQ(std::find(reads.begin(), reads.end(), path), reads.end());
    }
}

// A level of the undo folder's path moved aside (a planted folder) is said
// before the undo file, and the command goes on; one that fails after the
// move still says it.
TEST_F(UndoCommandTest, ALevelMovedAsideIsSaidAndTheCommandGoesOn) {
    const MovedAsideFolder planted{u"C:\\ProgramData\\Morvane", u"C:\\ProgramData\\Morvane.moved-aside-01DB"};
    const std::string said =
        "Undo folder: C:\\ProgramData\\Morvane was not the program's own (another owner, or a link); moved aside to "
        "C:\\ProgramData\\Morvane.moved-aside-01DB and made anew";
    test::SeedUpgradedSystem(system_.registry);
    system_.undoFolder.planted = {planted};
    EXPECT_EQ(Run({u"restore"}), 0);
    const auto line = std::find(output_.out.begin(), output_.out.end(), said);
    ASSERT_NE(line, output_.out.end());
    ASSERT_NE(line + 1, output_.out.end());
    EXPECT_EQ(line[1].rfind("Undo file: ", 0), 0u) << line[1];
    EXPECT_EQ(Names(),
              (std::vector<std::u16string>{u"lumaret-20210314-092653-restore.reg", u"lumaret-finished-1.reg"}));

    system_.undoFolder.planted = {planted};
    system_.undoFolder.writable = false;
    EXPECT_EQ(Run({u"revert"}), 7);
    EXPECT_EQ(output_.out.back(), said);
}

}  // namespace
}  // namespace lumaret

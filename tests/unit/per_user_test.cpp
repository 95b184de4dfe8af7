// The per-user registration driven through the console, a fake system whose
// administrator check answers "no" and the memory registry: what it writes
// (the user's own hive, never HKEY_LOCAL_MACHINE), that its revert and its
// undo give back the hive it found, and which undo files it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "base/utf.h"
#include "cli/cli_app.h"
#include "cli/cli_args.h"
#include "reg_file_reader.h"
#include "regfile/reg_file.h"
#include "registry/registry.h"
#include "registry_state.h"
#include "registry_values.h"
#include "support/memory_backend.h"
#include "undo/undo_files.h"
#include "unit/fake_system_port.h"
#include "unit/recording_output.h"

namespace lumaret {
namespace {

using test::FakeSystem;
using test::RecordingOutput;
using test::Sz;

constexpr char16_t kClasses[] = u"Software\\Classes";
constexpr char16_t kFileExts[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr char16_t kOtherUsersSid[] = u"S-1-5-21-7-7-7-1002";

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A call that changes the registry below `root`.
bool ChangesBelow(const std::vector<BackendCallRecord>& calls, RootKey root) {
    for (const BackendCallRecord& call : calls) {
        const bool changes = call.kind == BackendCall::CreateKey || call.kind == BackendCall::SetValue ||
                             call.kind == BackendCall::DeleteValue || call.kind == BackendCall::DeleteKey;
        if (changes && call.root == root)
            return true;
    }
    return false;
}

// What a user's hive and the machine hold before the per-user commands: the
// machine's own registration of the viewer, which they must leave alone, and
// the user's unrelated class keys.
void SeedMachineAndUser(MemoryRegistryBackend& reg) {
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell\\open\\command", u"",
            Sz(u"machine's"));
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\Classes\\.jpg\\OpenWithProgids", u"PhotoViewer.FileAssoc.Tiff", Sz(u""));
    reg.Set(RootKey::CurrentUser, std::u16string(kClasses) + u"\\.txt", u"", Sz(u"txtfile"));
    reg.Set(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret", u"Rotation", test::Dword(3));
}

// Another program's per-user choices: its class values of three kinds (an
// empty text among them) and an open-with value of its own.
void SeedAnotherProgram(MemoryRegistryBackend& reg) {
    reg.Set(RootKey::CurrentUser, std::u16string(kClasses) + u"\\.jpg", u"", Sz(u"Other.Jpeg"));
    reg.Set(RootKey::CurrentUser, std::u16string(kClasses) + u"\\.png", u"",
            RegValue{ValueType::ExpandSz, TextValueBytes(u"%Other%.Png")});
    reg.Set(RootKey::CurrentUser, std::u16string(kClasses) + u"\\.gif", u"", Sz(u""));
    reg.Set(RootKey::CurrentUser, std::u16string(kFileExts) + u"\\.png\\OpenWithProgids", u"Other.Png", Sz(u""));
}

class PerUserTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    // A new system, whose administrator check answers "no".
    void Reset() {
        system_ = std::make_unique<FakeSystem>();
        system_->administrator = false;
    }

    int Run(std::vector<std::u16string> args) {
        output_ = RecordingOutput();
        return RunCli(args, system_->registry, *system_, *system_, *system_, output_);
    }

    std::string Output() const {
        std::string all;
        for (const auto* lines : {&output_.out, &output_.err}) {
            for (const std::string& line : *lines)
                all += line + "\n";
        }
        return all;
    }

    // The text of the only undo file of the per-user folder.
    std::u16string OnlyPerUserUndoFile() const {
        EXPECT_EQ(system_->perUserUndoFolder.files.size(), 2u);  // the undo file and its finished record
        for (const auto& [name, file] : system_->perUserUndoFolder.files) {
            if (IsUndoFileName(name))
                return test::DecodeRegFile(file.bytes).value_or(u"");
        }
        return {};
    }

    std::unique_ptr<FakeSystem> system_;
    RecordingOutput output_;
};

// The restore asks for no rights, writes only the user's hive, and makes
// the per-user status whole; its revert leaves the hive as the seed had it,
// another program's values given back.
TEST_F(PerUserTest, RestoreThenRevertGivesBackTheSeedAndNeverTouchesTheMachine) {
    struct Case {
        const char* name;
        void (*seed)(MemoryRegistryBackend&);
    } const cases[] = {
        {"a hive without choices", [](MemoryRegistryBackend&) {}},
        {"another program's choices", SeedAnotherProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        SeedMachineAndUser(system_->registry);
        c.seed(system_->registry);
        const RegistrySnapshot seed = system_->registry.Snapshot();
        system_->registry.ClearCalls();

        ASSERT_EQ(Run({u"restore", u"--per-user"}), 0) << Output();
        EXPECT_TRUE(Contains(output_.out, "Scope: per-user (this user's own hive only)")) << Output();
        EXPECT_TRUE(Contains(output_.out, " (lumaret-cli undo --per-user puts it back)")) << Output();
        EXPECT_EQ(system_->registry.Get(RootKey::CurrentUser, std::u16string(kClasses) + u"\\.jpg", u""),
                  Sz(kExtensionProgId));
        EXPECT_TRUE(system_->registry.Get(
            RootKey::CurrentUser, std::u16string(kClasses) + u"\\PhotoViewer.FileAssoc.Png\\shell\\open\\command",
            u""));
        EXPECT_TRUE(system_->registry.Get(RootKey::CurrentUser,
                                          u"Software\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations",
                                          u".jpg"));
        EXPECT_EQ(
            system_->registry.Get(RootKey::CurrentUser, u"Software\\RegisteredApplications", u"Windows Photo Viewer"),
            Sz(u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities"));
        EXPECT_EQ(Run({u"status", u"--per-user"}), 0) << Output();
        EXPECT_EQ(Run({u"status", u"--scope", u"user"}), 1) << "the machine's registration is not the restore's";

        ASSERT_EQ(Run({u"revert", u"--per-user"}), 0) << Output();
        EXPECT_TRUE(test::AsBefore(seed, system_->registry.Snapshot())) << system_->registry.Dump();
        EXPECT_FALSE(ChangesBelow(system_->registry.Calls(), RootKey::LocalMachine));
        EXPECT_EQ(system_->adminQueries, 0);
        EXPECT_TRUE(system_->undoFolder.files.empty());
    }
}

// On a Windows 11 build with the viewer's own page, the per-user restore
// opens the page of the user's own registration.
TEST_F(PerUserTest, TheHandOffOpensThePageOfTheUsersOwnRegistration) {
    const std::u16string record = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    system_->registry.Set(RootKey::LocalMachine, record, u"CurrentBuildNumber", Sz(u"22631"));
    system_->registry.Set(RootKey::LocalMachine, record, u"UBR", test::Dword(4317));
    system_->registry.ClearCalls();
    ASSERT_EQ(Run({u"restore", u"--per-user", u"--open-settings"}), 0) << Output();
    EXPECT_EQ(system_->settingsPagesOpened,
              std::vector<std::u16string>{u"ms-settings:defaultapps?registeredAppUser=Windows%20Photo%20Viewer"});
    EXPECT_FALSE(ChangesBelow(system_->registry.Calls(), RootKey::LocalMachine));
}

// The undo file of a per-user restore lies in the user's own folder, names
// the user's hive by its SID and nothing of the machine, and puts the hive
// back as it was.
TEST_F(PerUserTest, UndoPutsBackTheUsersOwnUndoFile) {
    SeedMachineAndUser(system_->registry);
    SeedAnotherProgram(system_->registry);
    const RegistrySnapshot seed = system_->registry.Snapshot();
    ASSERT_EQ(Run({u"restore", u"--per-user", u"--types", u"jpeg,png"}), 0) << Output();
    const std::u16string undoFile = OnlyPerUserUndoFile();
    EXPECT_NE(undoFile.find(u"[HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Classes\\.jpg]"), std::u16string::npos)
        << ToUtf8(undoFile);
    EXPECT_EQ(undoFile.find(u"HKEY_LOCAL_MACHINE"), std::u16string::npos) << ToUtf8(undoFile);
    EXPECT_EQ(undoFile.find(u"HKEY_CURRENT_USER"), std::u16string::npos) << ToUtf8(undoFile);
    EXPECT_TRUE(system_->undoFolder.files.empty());

    system_->administrator = true;
    EXPECT_EQ(Run({u"undo"}), 7) << "the machine's undo has no file of the user's";
    EXPECT_NE(Output().find("There is no undo file to put back."), std::string::npos) << Output();
    system_->administrator = false;
    system_->registry.ClearCalls();
    ASSERT_EQ(Run({u"undo", u"--per-user"}), 0) << Output();
    EXPECT_TRUE(test::AsBefore(seed, system_->registry.Snapshot())) << system_->registry.Dump();
    EXPECT_FALSE(ChangesBelow(system_->registry.Calls(), RootKey::LocalMachine));
}

// Every refusal changes nothing: with administrator rights (or rights that
// cannot be told), a file from the machine's folder, a file naming another
// user's hive or a machine key, a file the user does not own.
TEST_F(PerUserTest, UndoRefusesWhatIsNotTheUsersOwnAndChangesNothing) {
    const std::u16string folder = system_->perUserUndoFolder.path + u"\\";
    const auto undoFile = [](const std::u16string& keyLine, const std::u16string& valueLine) {
        return RegFileBytes(u"Windows Registry Editor Version 5.00\r\n\r\n" + keyLine + u"\r\n" + valueLine +
                            u"\r\n\r\n");
    };
    const Bytes ownHive = undoFile(u"[HKEY_USERS\\S-1-5-21-7-7-7-1001\\Software\\Classes\\.jpg]", u"@=\"Old.Jpeg\"");
    const Bytes otherHive =
        undoFile(u"[HKEY_USERS\\" + std::u16string(kOtherUsersSid) + u"\\Software\\Classes\\.jpg]", u"@=\"Old.Jpeg\"");
    const Bytes machineKey = undoFile(u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg]",
                                      u"\"EditFlags\"=dword:00000000");
    const Bytes currentUser = undoFile(u"[HKEY_CURRENT_USER\\Software\\Classes\\.jpg]", u"@=\"Old.Jpeg\"");
    constexpr char16_t kName[] = u"lumaret-20210314-092653-restore.reg";
    struct Case {
        const char* name;
        bool administrator;
        bool adminFails;
        Bytes file;
        bool trusted;
        std::vector<std::u16string> args;
        int exitCode;
        const char* said;
    } const cases[] = {
        {"with administrator rights", true, false, ownHive, true, {}, 7, "never put back by a process with"},
        {"rights that cannot be told", false, true, ownHive, true, {}, 7, "cannot be told (System Error.  Code: 5."},
        {"another user's hive", false, false, otherHive, true, {}, 7, "not this user's own"},
        {"a machine key", false, false, machineKey, true, {}, 7, "not among the keys Lumaret's commands change"},
        {"HKEY_CURRENT_USER", false, false, currentUser, true, {}, 7, "it names HKEY_CURRENT_USER"},
        {"not the user's own", false, false, ownHive, false, {u"--file", folder + kName}, 7, "not written by Lumaret"},
        {"a file of the machine's folder",
         false,
         false,
         ownHive,
         true,
         {u"--file", u"C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-092653-restore.reg"},
         2,
         "takes only a file in the undo folder (C:\\Users\\ann\\AppData\\Local\\Morvane\\Lumaret\\Undo)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        system_->registry.Set(RootKey::CurrentUser, std::u16string(kClasses) + u"\\.jpg", u"", Sz(kExtensionProgId));
        system_->administrator = c.administrator;
        system_->adminFails = c.adminFails;
        system_->perUserUndoFolder.files = {{kName, {c.file, c.trusted}}};
        system_->undoFolder.files = {{kName, {ownHive, true}}};
        const RegistrySnapshot before = system_->registry.Snapshot();
        std::vector<std::u16string> args = {u"undo", u"--per-user"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), c.exitCode) << Output();
        EXPECT_NE(Output().find(c.said), std::string::npos) << Output();
        EXPECT_EQ(system_->registry.Snapshot(), before);
        EXPECT_EQ(system_->perUserUndoFolder.files.size(), 1u) << "no undo file of its own was taken";
        EXPECT_TRUE(system_->undoFolder.reads.empty());
    }
}

TEST_F(PerUserTest, ExportNamesOnlyTheUsersOwnHive) {
    for (const char16_t* command : {u"restore", u"revert"}) {
        SCOPED_TRACE(ToUtf8(command));
        ASSERT_EQ(Run({u"export", command, u"--per-user", u"--file", u"C:\\Temp\\viewer.reg"}), 0) << Output();
        const std::u16string text = test::DecodeRegFile(output_.writtenBytes).value_or(u"");
        EXPECT_EQ(text.find(u"HKEY_LOCAL_MACHINE"), std::u16string::npos) << ToUtf8(text);
        EXPECT_NE(text.find(u"HKEY_CURRENT_USER\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"), std::u16string::npos)
            << ToUtf8(text);
    }
    EXPECT_TRUE(system_->registry.Snapshot().empty());
}

TEST(PerUserArgsTest, ThePerUserModeTakesTheUsersScopeAndNoOther) {
    struct Case {
        std::vector<std::u16string> args;
        const char* error;  // empty: parses, with the user's scope
    } const cases[] = {
        {{u"restore", u"--per-user"}, ""},
        {{u"restore", u"--per-user", u"--scope", u"user"}, ""},
        {{u"export", u"restore", u"--file", u"x.reg", u"--per-user"}, ""},
        {{u"undo", u"--per-user", u"--list"}, ""},
        {{u"restore", u"--scope", u"machine", u"--per-user"},
         "option '--per-user' does not go with '--scope machine': the per-user mode writes only the user's own hive "
         "(use --scope user, or leave --per-user out)"},
        {{u"snapshot", u"--file", u"x.reg", u"--per-user"}, "option '--per-user' does not apply to snapshot"},
        {{u"export", u"--defaults-xml", u"x.xml", u"--per-user"}, "option '--per-user' does not apply to export"},
    };
    for (const Case& c : cases) {
        const CliParseResult result = ParseCommandLine(c.args);
        SCOPED_TRACE(ToUtf8(c.args.front()) + " " + c.error);
        EXPECT_EQ(ToUtf8(result.error), c.error);
        if (result.Ok()) {
            EXPECT_TRUE(result.command.perUser);
            EXPECT_EQ(result.command.scope, UserScope::CurrentUser);
        }
    }
}

}  // namespace
}  // namespace lumaret

// The per-user entries belong to the user signed in to the desktop. When an
// administrator's account runs the program for another user, every per-user
// read and write of the commands goes to that user's hive under HKEY_USERS,
// none to the administrator's HKEY_CURRENT_USER; the console names the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "base/utf.h"
#include "cli/cli_app.h"
#include "commands/commands.h"
#include "reg_file_reader.h"
#include "registry/registry.h"
#include "registry_state.h"
#include "registry_values.h"
#include "support/memory_backend.h"
#include "undo/undo_files.h"
#include "unit/fake_system_port.h"
#include "unit/recording_output.h"
#include "upgraded_system.h"

namespace lumaret {
namespace {

using test::FakeSystem;
using test::RecordingOutput;
using test::Sz;

const RegText kSid = u"S-1-5-21-1004336348-1177238915-682003330-1001";

TEST(UserHiveTest, OnlyASidTextNamesAHive) {
    struct Case {
        const char16_t* text;
        bool sid;
    } const cases[] = {
        {u"S-1-5-21-1004336348-1177238915-682003330-1001", true},
        {u"S-1-5-18", true},
        {u"", false},
        {u"S-1-", false},
        {u"S-1-5-", false},
        {u"S-1-5--18", false},
        {u"s-1-5-18", false},
        {u"S-1-5-18\\..\\S-1-5-19", false},
        {u"S-1-5-18\\SOFTWARE", false},
        {u".DEFAULT", false},
        {u"S-1-5-18 ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSidText(c.text), c.sid) << ToUtf8(c.text);
}

TEST(UserHiveTest, AnotherUsersHiveIsTheirKeyBelowHkeyUsers) {
    const UserHive other = HiveOf({DesktopUser::Kind::OtherUser, kSid, u"DESK-7\\alice", u""});
    EXPECT_EQ(other.root, RootKey::Users);
    EXPECT_EQ(ToUtf8(other.Key(u"\\SOFTWARE\\Classes\\.jpg")),
              "\\S-1-5-21-1004336348-1177238915-682003330-1001\\SOFTWARE\\Classes\\.jpg");
    EXPECT_EQ(ToUtf8(HiveName(other)), "HKEY_USERS\\S-1-5-21-1004336348-1177238915-682003330-1001");
    for (const DesktopUser& own : {DesktopUser{DesktopUser::Kind::ProcessUser, u"", u"DESK-7\\ann", u""},
                                   DesktopUser{DesktopUser::Kind::Unknown, u"", u"DESK-7\\ann", u"no shell"}}) {
        EXPECT_TRUE(HiveOf(own).IsCurrentUser());
        EXPECT_EQ(ToUtf8(HiveName(HiveOf(own))), "HKEY_CURRENT_USER");
    }
}

// The upgraded system, with its per-user entries in alice's hive: alice is
// signed in to the desktop, the program runs as the administrator.
class SignedInUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.registry.AddKey(RootKey::Users, kSid + u"\\SOFTWARE\\Classes");
        for (const test::SeedEntry& entry : test::UpgradedSystemEntries()) {
            if (entry.root == RootKey::CurrentUser)
                system_.registry.Set(RootKey::Users, kSid + u"\\" + entry.key, entry.value, entry.data);
            else
                system_.registry.Set(entry.root, entry.key, entry.value, entry.data);
        }
        system_.desktopUser = {DesktopUser::Kind::OtherUser, kSid, u"DESK-7\\alice", u""};
        seeded_ = system_.registry.Snapshot();
    }

    int Run(std::vector<std::u16string> args) {
        return RunCli(args, system_.registry, system_, system_, system_, output_);
    }

    // No call of the commands reached the administrator's own hive.
    void ExpectNothingInCurrentUser() {
        for (const BackendCallRecord& call : system_.registry.Calls())
            EXPECT_NE(call.root, RootKey::CurrentUser) << ToUtf8(call.path) << " [" << ToUtf8(call.name) << "]";
        EXPECT_TRUE(system_.registry.SubkeyNames(RootKey::CurrentUser, u"").empty());
    }

    std::optional<RegValue> AliceValue(const RegText& path, const RegText& name) {
        return system_.registry.Get(RootKey::Users, kSid + u"\\" + path, name);
    }

    FakeSystem system_;
    RecordingOutput output_;
    RegistrySnapshot seeded_;
};

TEST_F(SignedInUserTest, RestoreAndRevertWorkInTheSignedInUsersHive) {
    for (const char16_t* scope : {u"user", u"machine"}) {
        SCOPED_TRACE(ToUtf8(scope));
        ASSERT_EQ(Run({u"restore", u"--scope", scope}), 0) << ::testing::PrintToString(output_.err);
        EXPECT_EQ(AliceValue(u"SOFTWARE\\Classes\\.jpg", u""), Sz(kExtensionProgId));
        EXPECT_TRUE(
            AliceValue(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg\\"
                       u"OpenWithProgids",
                       kExtensionProgId));
        // alice's own choice is kept in her hive, for the revert to give back.
        EXPECT_EQ(AliceValue(RegText(kPreviousClassValuesKey).substr(1), u".jpg"), Sz(u"OtherViewer.jpg"));
        ASSERT_EQ(Run({u"status", u"--scope", scope}), 0) << ::testing::PrintToString(output_.out);
        ASSERT_EQ(Run({u"revert"}), 0) << ::testing::PrintToString(output_.err);
        EXPECT_EQ(AliceValue(u"SOFTWARE\\Classes\\.jpg", u""), Sz(u"OtherViewer.jpg"));
        ExpectNothingInCurrentUser();
    }
    EXPECT_NE(std::find(output_.out.begin(), output_.out.end(),
                        "User: DESK-7\\alice, signed in to the desktop; per-user entries in "
                        "HKEY_USERS\\S-1-5-21-1004336348-1177238915-682003330-1001"),
              output_.out.end());
}

// The undo file names alice's hive, so the undo puts her entries back there
// whoever runs it.
TEST_F(SignedInUserTest, TheUndoPutsTheSignedInUsersEntriesBack) {
    ASSERT_EQ(Run({u"restore"}), 0);
    ASSERT_EQ(UndoFilesNewestFirst(system_.undoFolder).size(), 1u);
    const std::optional<std::u16string> text = test::DecodeRegFile(system_.undoFolder.files.begin()->second.bytes);
    ASSERT_TRUE(text);
    EXPECT_NE(ToUtf8(*text).find("[HKEY_USERS\\" + ToUtf8(kSid) + "\\SOFTWARE\\Classes\\.jpg]"), std::string::npos);
    EXPECT_EQ(ToUtf8(*text).find("HKEY_CURRENT_USER"), std::string::npos);

    system_.desktopUser = {DesktopUser::Kind::Unknown, u"", u"DESK-7\\admin", u"there is no desktop shell"};
    ASSERT_EQ(Run({u"undo"}), 0) << ::testing::PrintToString(output_.err);
    EXPECT_TRUE(test::AsBefore(seeded_, system_.registry.Snapshot()));
}

// A hive that is not loaded, or a SID that is none, ends the command before
// the undo file and before anything is written.
TEST_F(SignedInUserTest, AHiveThatIsNotThereChangesNothing) {
    const DesktopUser gone{DesktopUser::Kind::OtherUser, u"S-1-5-21-9-9-9-1002", u"DESK-7\\bob", u""};
    const DesktopUser forged{DesktopUser::Kind::OtherUser, u"S-1-5-18\\SOFTWARE", u"DESK-7\\eve", u""};
    for (const DesktopUser& user : {gone, forged}) {
        system_.desktopUser = user;
        output_.err.clear();
        EXPECT_EQ(Run({u"restore"}), 6);
        ASSERT_EQ(output_.err.size(), 1u);
        EXPECT_NE(output_.err[0].find("Nothing was changed."), std::string::npos) << output_.err[0];
        EXPECT_FALSE(Run({u"revert"}) == 0);
    }
    EXPECT_EQ(system_.registry.Snapshot(), seeded_);
    EXPECT_TRUE(system_.undoFolder.files.empty());
}

// Without a desktop shell the console works on its own user's hive and says
// so; the desktop's own user needs no word.
TEST(DesktopUserLineTest, TheConsoleSaysWhoseEntriesItWrote) {
    struct Case {
        DesktopUser user;
        std::string line;  // empty: no user line
    } const cases[] = {
        {{DesktopUser::Kind::ProcessUser, u"", u"DESK-7\\ann", u""}, ""},
        {{DesktopUser::Kind::Unknown, u"", u"DESK-7\\svc", u"there is no desktop shell"},
         "User: DESK-7\\svc, this console's own (there is no desktop shell); per-user entries in HKEY_CURRENT_USER"},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        system.desktopUser = c.user;
        RecordingOutput output;
        ASSERT_EQ(RunCli({u"restore", u"--types", u"png"}, system.registry, system, system, system, output), 0);
        EXPECT_EQ(system.registry.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png", u""), Sz(kExtensionProgId));
        std::vector<std::string> userLines;
        for (const std::string& line : output.out) {
            if (line.rfind("User: ", 0) == 0)
                userLines.push_back(line);
        }
        EXPECT_EQ(userLines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}

}  // namespace
}  // namespace lumaret

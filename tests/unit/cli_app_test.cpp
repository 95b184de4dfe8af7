// The console companion's commands driven end to end through a fake system
// and the memory registry: which checks run, what is written, what is
// printed and which exit code comes back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/reg_export.h"
#include "association/restore.h"
#include "base/utf.h"
#include "cli/cli_app.h"
#include "cli/cli_args.h"
#include "reg_file_reader.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"
#include "system/admin_check.h"
#include "system/os_error.h"
#include "unit/fake_system_port.h"
#include "unit/recording_output.h"

namespace lumaret {
namespace {

using test::FakeSystem;
using test::RecordingOutput;

// Runs the commands through RunCli with arguments already split, then checks the exit code, the
// lines printed, the registry left behind and the fake system's counters. A test may call Run
// several times on one store, so registry changes and counters add up, while a fresh
// RecordingOutput is put in where just the latest lines matter. Expected registry states come from
// an earlier snapshot or a second memory store filled by the restore itself. Faults are set before
// the run that is to meet them, and the backend's call log shows the accesses asked for.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so counts and registry contents start afresh in
// every one and build up just within it.
class CliRunTest : public ::testing::Test {
protected:
    int Run(std::vector<std::u16string> args) {
        // One fake fills three of RunCli's parameters, so whatever a command asks of any of them
        // is read back from system_. The arguments hold no program name; the verb or option comes
        // first.
        return RunCli(args, system_.registry, system_, system_, system_, output_);
    }
    // Snapshot lists keys as well as values, so an empty key left behind also counts as a change,
    // while reads do not.
    bool RegistryUntouched() const { return system_.registry.Snapshot().empty(); }

    FakeSystem system_;
    RecordingOutput output_;
};

TEST_F(CliRunTest, BadArgumentsExitTwoWithOneLineAndTouchNothing) {
    EXPECT_EQ(Run({u"restore", u"--types", u"jpg"}), 2);
    ASSERT_EQ(output_.err.size(), 1u);
    // rfind from position 0 can match just at the start, which makes this a prefix test and leaves
    // the rest of the line free.
    EXPECT_EQ(output_.err[0].rfind("lumaret-cli: unknown file type 'jpg'", 0), 0u) << output_.err[0];
    EXPECT_TRUE(output_.out.empty());
    EXPECT_EQ(system_.editionQueries, 0);
    EXPECT_TRUE(RegistryUntouched());
    EXPECT_EQ(Run({}), 2);
}

TEST_F(CliRunTest, HelpPrintsTheUsage) {
    EXPECT_EQ(Run({u"/?"}), 0);
    EXPECT_TRUE(Contains(output_.out, "Exit codes:"));
    EXPECT_TRUE(output_.err.empty());
}

TEST_F(CliRunTest, RestoreWritesTheCatalogueAndTellsTheShell) {
    EXPECT_EQ(Run({u"restore", u"--types", u"png,gif", u"--scope", u"user"}), 0);
    // The expected store is filled by the restore itself, so this test covers what the command
    // passes on (types, view, scope) and not the catalogue's content.
    MemoryRegistryBackend expected;
    RestoreAssociations(expected, FileTypeGroupSet::None().Set(FileTypeGroup::Png).Set(FileTypeGroup::Gif),
                        RegistryView::Native, UserScope::CurrentUser);
    EXPECT_EQ(system_.registry.Snapshot(), expected.Snapshot());
    EXPECT_EQ(system_.notifications, 1);
    EXPECT_TRUE(system_.settingsOpenedFor.empty());
    EXPECT_TRUE(output_.err.empty());
    EXPECT_TRUE(Contains(output_.out, "file types PNG, GIF"));
}

TEST_F(CliRunTest, RestoreUsesTheSixtyFourBitViewUnderWow64AndOpensSettingsWhenAsked) {
    system_.wow64 = true;
    system_.edition = u"Windows 11 Pro";
    EXPECT_EQ(Run({u"restore", u"--open-settings"}), 0);
    int opens = 0;
    for (const BackendCallRecord& call : system_.registry.Calls()) {
        // The undo file's snapshot reads (KEY_READ), the restore writes
        // (KEY_ALL_ACCESS), all in the 64-bit view.
        if (call.kind == BackendCall::CreateKey || call.kind == BackendCall::OpenKey) {
            // Counted so that the mask checks cannot pass merely because the log holds no opening.
            ++opens;
            EXPECT_EQ(call.mask & kKeyWow64_64Key, kKeyWow64_64Key) << ToUtf8(call.path);
        }
        if (call.kind == BackendCall::CreateKey) {
            // KEY_ALL_ACCESS is 0xF003F and the 64-bit view bit 0x0100, together 0xF013F; an exact
            // match also rules out the 32-bit view bit 0x0200.
            EXPECT_EQ(call.mask, 0xF013Fu) << ToUtf8(call.path);
        }
    }
    EXPECT_GT(opens, 0);
    ASSERT_EQ(system_.settingsOpenedFor.size(), 1u);
    EXPECT_EQ(ToUtf8(system_.settingsOpenedFor[0]), "Windows 11 Pro");
    EXPECT_TRUE(system_.settingsWow64);
    EXPECT_EQ(system_.settingsOwner, nullptr);
    EXPECT_EQ(output_.out.back(), "Settings: Default-apps screen opened");
}

// The registry work is done whatever the screen does: the exit code stays 0
// and the line says what happened.
TEST_F(CliRunTest, ADefaultAppsScreenThatDoesNotOpenIsALineNotAnExitCode) {
    struct Case {
        DefaultAppsStart start;
        std::vector<std::string> err;
        const char* lastOut;
    } const cases[] = {
        {DefaultAppsStart::NotFound, {}, "Settings: Default-apps screen not found"},
        {DefaultAppsStart::NotStarted,
         {"Settings: the Default-apps screen could not be started"},
         "Next: in Default apps (Choose default apps) -> Photo Viewer, choose 'Photo Apps'"},
    };
    // A screen that is not found is told on out and leaves err empty; one that fails to start is
    // told on err, so the last line on out is then the instruction for doing it by hand. The
    // second pass reverts a store already reverted, which also has to give 0.
    for (const Case& c : cases) {
        system_.settingsStart = c.start;
        output_ = RecordingOutput();
        EXPECT_EQ(Run({u"revert", u"--open-settings"}), 0);
        EXPECT_EQ(output_.err, c.err);
        EXPECT_EQ(output_.out.back(), c.lastOut);
    }
}

// Windows 11 with its April 2023 update: the restore's last lines name the
// viewer's page and its one button; the page opens with --open-settings, and
// when the shell does not take it the Default-apps screen opens instead.
TEST_F(CliRunTest, OnABuildWithTheViewersPageTheLinesNameItsButton) {
    const RegText record = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    // The edition name alone does not decide this: the 64-bit test runs as Windows 11 Pro without
    // these two values and gets the Default-apps screen. The build is stored as text, the update
    // revision as a DWORD.
    system_.registry.Set(RootKey::LocalMachine, record, u"CurrentBuildNumber", test::Sz(u"22000"));
    system_.registry.Set(RootKey::LocalMachine, record, u"UBR", test::Dword(1817));
    const std::string page = "ms-settings:defaultapps?registeredAppMachine=Windows%20Photo%20Viewer";
    // Takes the final count lines of out, so the earlier report lines stay out of the comparison;
    // count must not exceed the number of lines printed.
    const auto lastLines = [this](std::size_t count) {
        return std::vector<std::string>(output_.out.end() - static_cast<std::ptrdiff_t>(count), output_.out.end());
    };

    EXPECT_EQ(Run({u"restore", u"--open-settings"}), 0);
    EXPECT_EQ(lastLines(2), (std::vector<std::string>{
                                "Next: press \"Set default\" on the viewer's page in Default apps",
                                "Settings: the viewer's page in Default apps opened (" + page + ")",
                            }));
    EXPECT_TRUE(system_.settingsOpenedFor.empty());

    output_ = RecordingOutput();
    // This stays false for the rest of the test, which does not matter below: the plain restore is
    // not asked to open anything and the revert uses the Default-apps screen.
    system_.settingsPageTaken = false;
    EXPECT_EQ(Run({u"restore", u"--open-settings"}), 0);
    EXPECT_EQ(lastLines(3), (std::vector<std::string>{
                                "Next: press \"Set default\" on the viewer's page in Default apps",
                                "Settings: the viewer's page in Default apps did not open (" + page + ")",
                                "Settings: Default-apps screen opened",
                            }));

    output_ = RecordingOutput();
    EXPECT_EQ(Run({u"restore"}), 0);
    // Without --open-settings the address moves into the Next line, since the user has to open the
    // page.
    EXPECT_EQ(output_.out.back(), "Next: open " + page + " and press \"Set default\" on the viewer's page");

    // The revert's hand-off is the one of every system.
    output_ = RecordingOutput();
    EXPECT_EQ(Run({u"revert", u"--open-settings"}), 0);
    EXPECT_EQ(lastLines(2), (std::vector<std::string>{
                                "Next: in Default apps (Choose default apps) -> Photo Viewer, choose 'Photo Apps'",
                                "Settings: Default-apps screen opened",
                            }));
    EXPECT_TRUE(output_.err.empty());
}

// The order is edition, rights, viewer. The second row breaks the first two at once and expects
// exit 3 with no rights query, which shows the edition is judged first. A token that cannot be
// read ends like missing rights, with exit 5, after one query.
TEST_F(CliRunTest, RefusalsComeInTheWindowsOrderAndWriteNothing) {
    struct Case {
        const char* name;
        void (*arrange)(FakeSystem&);
        int exitCode;
        const char* message;
        int adminQueries;
    } const cases[] = {
        {"unsupported system", [](FakeSystem& s) { s.edition = u"Microsoft Windows 7 Professional"; }, 3,
         "Microsoft Windows 7 Professional is not a supported operating system.", 0},
        {"unsupported and no rights",
         [](FakeSystem& s) {
             s.edition = u"Microsoft Windows XP";
             s.administrator = false;
         },
         3, "is not a supported operating system", 0},
        {"edition query fails", [](FakeSystem& s) { s.editionFails = true; }, 3, "Invalid data type for 'ProductType'",
         0},
        {"no rights", [](FakeSystem& s) { s.administrator = false; }, 5, "Permission denied.", 1},
        {"token unreadable", [](FakeSystem& s) { s.adminFails = true; }, 5, "System Error.  Code: 5.", 1},
    };
    for (const Case& c : cases) {
        for (const char16_t* verb : {u"restore", u"revert"}) {
            SCOPED_TRACE(std::string(c.name) + " " + ToUtf8(verb));
            // A system of its own for each verb and row; with the fixture's, the counters and
            // settings of the row before would carry over.
            FakeSystem system;
            c.arrange(system);
            RecordingOutput output;
            EXPECT_EQ(RunCli({verb}, system.registry, system, system, system, output), c.exitCode);
            EXPECT_TRUE(Contains(output.err, c.message));
            EXPECT_EQ(system.adminQueries, c.adminQueries);
            EXPECT_EQ(system.viewerLookups, 0);
            // Not even a read is logged, so the undo file is taken after these checks.
            EXPECT_TRUE(system.registry.Calls().empty());
            EXPECT_EQ(system.notifications, 0);
        }
    }
}

// A registry link in the user's hive is a key that cannot be read: the
// console's restore stops at its undo file before any change, naming the key
// (exit 7, as for any unreadable key the undo file must hold), and
// nothing reaches the machine's key the link leads to.
TEST_F(CliRunTest, ALinkInTheUsersHiveStopsTheRestoreBeforeAnyChange) {
    const RegText target = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    // The target holds a value beforehand, so a write or a removal that followed the link would
    // show in the comparison.
    system_.registry.Set(RootKey::LocalMachine, target, u"Existing", {ValueType::Sz, TextValueBytes(u"x.exe")});
    system_.registry.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u"",
                         {ValueType::Sz, TextValueBytes(u"OtherViewer.jpg")});
    system_.registry.MakeLink(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret\\Previous", RootKey::LocalMachine,
                              target);
    // Taken after the link is made, because MakeLink can create keys itself and they would
    // otherwise count as changes by the command.
    const RegistrySnapshot before = system_.registry.Snapshot();
    EXPECT_EQ(Run({u"restore", u"--types", u"jpeg"}), 7);
    // The undo file names the user's hive by its SID.
    EXPECT_TRUE(Contains(output_.err,
                         "HKEY_USERS\\" + ToUtf8(test::kProcessUserSid) + "\\Software\\Morvane\\Lumaret\\Previous"))
        << output_.err[0];
    EXPECT_TRUE(Contains(output_.err, "Nothing was changed."));
    EXPECT_EQ(system_.registry.Snapshot(), before);
    EXPECT_EQ(system_.notifications, 0);
}

TEST_F(CliRunTest, AdministratorRefusalPrintsEachLineOfTheMessage) {
    system_.administrator = false;
    EXPECT_EQ(Run({u"revert"}), 5);
    EXPECT_EQ(output_.err, (std::vector<std::string>{
                               "Permission denied.",
                               "The administrator privilege is required to run this program.",
                               "Right-click the icon of this program, and choose 'Run As Administrator'.",
                           }));
}

TEST_F(CliRunTest, MissingViewerStopsTheRestoreUnlessForced) {
    system_.viewerPresent = false;
    EXPECT_EQ(Run({u"restore", u"--types", u"png"}), 4);
    EXPECT_TRUE(Contains(output_.err, "photoviewer.dll was not found at C:\\Program Files\\Windows Photo Viewer"));
    // The viewer is looked for before the registry is read, so a refused restore leaves an empty
    // log.
    EXPECT_TRUE(system_.registry.Calls().empty());
    EXPECT_EQ(system_.notifications, 0);

    EXPECT_EQ(Run({u"restore", u"--types", u"png", u"--force"}), 0);
    EXPECT_TRUE(system_.registry.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png", u""));
    EXPECT_EQ(system_.notifications, 1);
}

TEST_F(CliRunTest, RevertNeverLooksForTheViewer) {
    system_.viewerPresent = false;
    EXPECT_EQ(Run({u"restore", u"--force"}), 0);
    EXPECT_EQ(Run({u"revert"}), 0);
    // The one lookup belongs to the restore: --force still looks for the viewer and goes on
    // without it, while the revert adds no lookup. The restore comes first so that the revert has
    // a key to remove.
    EXPECT_EQ(system_.viewerLookups, 1);
    EXPECT_FALSE(system_.registry.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png"));
    EXPECT_EQ(system_.notifications, 2);
}

TEST_F(CliRunTest, IncompleteRegistryWorkExitsSixWithEachPlaceOnItsLine) {
    system_.registry.FailSetValue(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF",
                                  u"FriendlyTypeName");
    EXPECT_EQ(Run({u"restore", u"--open-settings"}), 6);
    EXPECT_EQ(output_.err,
              (std::vector<std::string>{"Failed to set data for 'FriendlyTypeName' at "
                                        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF, value "
                                        "'FriendlyTypeName': Access is denied."}));
    EXPECT_FALSE(Contains(output_.out, "Restored"));
    // An incomplete restore does not tell the shell and does not open the settings, even though
    // part of it is written.
    EXPECT_EQ(system_.notifications, 0);
    EXPECT_TRUE(system_.settingsOpenedFor.empty());
    // What came before the failing row stays written.
    EXPECT_TRUE(system_.registry.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF",
                                     u"ImageOptionFlags"));

    system_.registry.ClearFaults();
    // The key exists before it is made read-only, so the run meets a refusal and not an absent
    // key. Reading still works, which lets the undo file be taken; the command therefore gets as
    // far as exit 6 and not 7.
    system_.registry.AddKey(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png");
    system_.registry.MakeReadOnly(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png");
    output_.err.clear();
    EXPECT_EQ(Run({u"restore", u"--types", u"png"}), 6);
    EXPECT_EQ(output_.err, (std::vector<std::string>{"Failed to open or create the key "
                                                     "HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.png: Access is denied."}));

    // The revert lists every failure, one per line.
    system_.registry.ClearFaults();
    // A complete restore is needed here, or the revert would have no viewer key whose removal
    // could be refused.
    ASSERT_EQ(Run({u"restore"}), 0);
    system_.registry.MakeReadOnly(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png");
    // Given without a value name, this fault hits every value written to the key, hence two lines
    // for it below, one for ApplicationDescription and one for ApplicationName. Their presence
    // after the failed removal shows that the revert goes on where the restore stops.
    system_.registry.FailSetValue(RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities");
    output_ = RecordingOutput();
    EXPECT_EQ(Run({u"revert", u"--open-settings"}), 6);
    EXPECT_EQ(output_.err,
              (std::vector<std::string>{
                  "Failed to remove the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png: Access "
                  "is denied.",
                  "Failed to set data for 'ApplicationDescription' at HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows "
                  "Photo Viewer\\Capabilities, value 'ApplicationDescription': Access is denied.",
                  "Failed to set data for 'ApplicationName' at HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows Photo "
                  "Viewer\\Capabilities, value 'ApplicationName': Access is denied.",
              }));
    EXPECT_FALSE(Contains(output_.out, "Reverted"));
    // The one notification comes from the complete restore in between; neither the two failed
    // restores nor the revert sent any.
    EXPECT_EQ(system_.notifications, 1);
    EXPECT_EQ(system_.settingsOpenedFor.size(), 0u);
}

// A value that cannot be read is a failure in every verb: the restore and
// the revert stop before changing anything (their undo file, which must hold
// every entry they may change, cannot be taken: exit 7 naming it, in the
// user's hive by its SID), and status
// does not count it as missing. The commands' own stop at such a value is
// tested with the restore and the revert.
TEST_F(CliRunTest, AValueThatCannotBeReadIsAFailureNotAbsence) {
    const RegText jpgClass = u"SOFTWARE\\Classes\\.jpg";
    system_.registry.Set(RootKey::CurrentUser, jpgClass, u"", {ValueType::Sz, TextValueBytes(u"OtherViewer.jpg")});
    system_.registry.FailQueryValue(RootKey::CurrentUser, jpgClass, u"");
    const RegistrySnapshot before = system_.registry.Snapshot();
    EXPECT_EQ(Run({u"restore", u"--types", u"jpeg", u"--open-settings"}), 7);
    ASSERT_EQ(output_.err.size(), 1u);
    EXPECT_TRUE(Contains(output_.err,
                         "could not be written: The snapshot cannot read "
                         "'HKEY_USERS\\S-1-5-21-7-7-7-1001\\SOFTWARE\\Classes\\.jpg' value ''"))
        << output_.err[0];
    EXPECT_TRUE(Contains(output_.err, "Nothing was changed."));
    EXPECT_EQ(system_.registry.Snapshot(), before);
    EXPECT_FALSE(Contains(output_.out, "Restored"));
    EXPECT_EQ(system_.notifications, 0);
    EXPECT_TRUE(system_.settingsOpenedFor.empty());

    output_ = RecordingOutput();
    // The fault is still set: status answers 1, as for a type not in place, but names the reason.
    EXPECT_EQ(Run({u"status", u"--types", u"jpeg", u"--verbose"}), 1);
    EXPECT_TRUE(Contains(output_.out, ".jpg per-user class value: unreadable (Access is denied.)"));

    system_.registry.ClearFaults();
    // A read fault is met once the key can be opened, so a restore that succeeds has to create the
    // Previous key before the revert is tried.
    ASSERT_EQ(Run({u"restore", u"--types", u"jpeg"}), 0);
    system_.registry.FailQueryValue(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret\\Previous", u".jpg");
    output_ = RecordingOutput();
    EXPECT_EQ(Run({u"revert"}), 7);
    EXPECT_TRUE(Contains(output_.err,
                         "The snapshot cannot read 'HKEY_USERS\\S-1-5-21-7-7-7-1001\\Software\\Morvane\\"
                         "Lumaret\\Previous' value '.jpg'"));
    EXPECT_FALSE(Contains(output_.out, "Reverted"));
}

TEST_F(CliRunTest, RevertOnACleanRegistrySucceeds) {
    EXPECT_EQ(Run({u"revert"}), 0);
    EXPECT_TRUE(output_.err.empty());
    EXPECT_TRUE(Contains(output_.out, "Reverted"));
}

TEST_F(CliRunTest, StatusNeedsNoChecksAndReportsByExitCode) {
    // Either of these settings would stop a restore, with exit 5 or 3; status has to answer all
    // the same.
    system_.administrator = false;
    system_.edition = u"Microsoft Windows 7 Professional";
    RestoreAssociations(system_.registry, FileTypeGroupSet::None().Set(FileTypeGroup::Png), RegistryView::Native,
                        UserScope::AllUsers);
    // The restore above logs CreateKey and SetValue calls, which would fail the check of the log
    // below.
    system_.registry.ClearCalls();

    EXPECT_EQ(Run({u"status", u"--types", u"png"}), 0);
    EXPECT_TRUE(Contains(output_.out, "Verdict: in place"));
    EXPECT_EQ(Run({u"status", u"--types", u"jpeg"}), 1);
    EXPECT_TRUE(Contains(output_.out, "Verdict: not in place"));
    // Without --types the missing JPEG entries count too, so png alone is not enough.
    EXPECT_EQ(Run({u"status"}), 1);
    EXPECT_EQ(system_.editionQueries + system_.adminQueries, 0);
    // The log covers all three status runs; a creating, writing or deleting call in any of them
    // fails here.
    for (const BackendCallRecord& call : system_.registry.Calls()) {
        EXPECT_TRUE(call.kind == BackendCall::OpenKey || call.kind == BackendCall::QueryValue ||
                    call.kind == BackendCall::ListValues || call.kind == BackendCall::CloseKey)
            << static_cast<int>(call.kind);
    }
}

TEST_F(CliRunTest, ExportWritesTheFileAndNothingElse) {
    system_.administrator = false;
    // The option may stand before the inner verb, and --file takes its value as the next argument;
    // the second export below puts the verb first and joins the value with an equals sign.
    EXPECT_EQ(Run({u"export", u"--file", u"C:\\out\\viewer.reg", u"restore", u"--types", u"jpeg,png"}), 0);
    EXPECT_EQ(ToUtf8(output_.writtenPath), "C:\\out\\viewer.reg");
    EXPECT_EQ(output_.writtenBytes,
              RegFileBytes(RestoreRegFileText(FileTypeGroupSet::None().Set(FileTypeGroup::Jpeg).Set(FileTypeGroup::Png),
                                              UserScope::AllUsers)));
    EXPECT_EQ(Run({u"export", u"revert", u"--file=r.reg"}), 0);
    EXPECT_EQ(output_.writtenBytes, RegFileBytes(RevertRegFileText()));
    EXPECT_TRUE(system_.registry.Calls().empty());
    EXPECT_EQ(system_.editionQueries + system_.adminQueries + system_.notifications, 0);
}

TEST_F(CliRunTest, ExportThatCannotBeWrittenExitsSeven) {
    output_.fileWritable = false;
    EXPECT_EQ(Run({u"export", u"--file", u"Z:\\locked.reg", u"revert"}), 7);
    ASSERT_EQ(output_.err.size(), 1u);
    EXPECT_EQ(output_.err[0], "lumaret-cli: the export file 'Z:\\locked.reg' could not be written: Access is denied.");
}

TEST_F(CliRunTest, SnapshotNeedsNoRightsAndOnlyReads) {
    system_.administrator = false;
    system_.wow64 = true;
    EXPECT_EQ(Run({u"snapshot", u"--file", u"C:\\keep\\before.reg"}), 0);
    EXPECT_EQ(output_.out, (std::vector<std::string>{"Snapshot: written to C:\\keep\\before.reg"}));
    EXPECT_TRUE(output_.err.empty());
    const std::optional<std::u16string> text = test::DecodeRegFile(output_.writtenBytes);
    ASSERT_TRUE(text);
    EXPECT_NE(ToUtf8(*text).find("taken 2021-03-14 09:26:53 UTC on DESK-7 (Windows 10 Pro)"), std::string::npos);
    // In an empty store each key the commands make, never the keys above it.
    EXPECT_NE(ToUtf8(*text).find("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg]"),
              std::string::npos);
    // The parent must not be listed so: importing its removal would delete everything below
    // SOFTWARE. The closing bracket in the search keeps longer paths from matching.
    EXPECT_EQ(ToUtf8(*text).find("[-HKEY_LOCAL_MACHINE\\SOFTWARE]"), std::string::npos);
    EXPECT_TRUE(RegistryUntouched());
    for (const BackendCallRecord& call : system_.registry.Calls()) {
        EXPECT_NE(call.kind, BackendCall::CreateKey);
        if (call.kind == BackendCall::OpenKey) {
            EXPECT_EQ(call.mask & kKeyWow64_64Key, kKeyWow64_64Key);
        }
    }
    EXPECT_EQ(system_.adminQueries + system_.notifications, 0);
}

// The snapshot comes first: when it cannot be written, nothing is checked
// or changed; when it can, it holds the state from before the command.
TEST_F(CliRunTest, RestoreAndRevertTakeTheSnapshotFirst) {
    for (const char16_t* verb : {u"restore", u"revert"}) {
        SCOPED_TRACE(ToUtf8(verb));
        output_ = RecordingOutput();
        output_.fileWritable = false;
        EXPECT_EQ(Run({verb, u"--snapshot", u"Z:\\locked.reg"}), 7);
        ASSERT_EQ(output_.err.size(), 1u);
        EXPECT_EQ(output_.err[0],
                  "lumaret-cli: the snapshot file 'Z:\\locked.reg' could not be written: Access is denied.");
        EXPECT_TRUE(output_.out.empty());
        EXPECT_TRUE(RegistryUntouched());
        // The counters add up over both verbs, so a zero sum covers each. Edition queries are left
        // out: the snapshot's own text names the edition.
        EXPECT_EQ(system_.adminQueries + system_.viewerLookups + system_.notifications, 0);
    }

    output_ = RecordingOutput();
    EXPECT_EQ(Run({u"restore", u"--snapshot", u"before.reg"}), 0);
    EXPECT_EQ(output_.out.front(), "Snapshot: written to before.reg");
    // Without a change here the two checks after the import would pass on a store the restore
    // never touched.
    EXPECT_FALSE(RegistryUntouched());
    // Importing the file into the restored store has to take the restore back, which proves that
    // it was written from the earlier state.
    test::RegFileReader(system_.registry).Apply(*test::DecodeRegFile(output_.writtenBytes));
    EXPECT_FALSE(system_.registry.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
    EXPECT_FALSE(
        system_.registry.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities"));
}

// A name planted in the registry that would add its own lines to a .reg
// file (here a value name that removes another key once imported) is never
// written: the snapshot exits 7 with a line naming the key and the name,
// escaped, and writes no file; a command asked to take it first changes
// nothing.
TEST_F(CliRunTest, ANameThatWouldForgeLinesStopsTheSnapshot) {
    // Written unescaped between quotes, the name would end its line after a, leave the bracketed
    // removal as a line of its own and open a new value at b.
    const RegText forged = u"a\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\r\n\"b";
    system_.registry.Set(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell", forged,
                         test::Sz(u"x"));
    const RegistrySnapshot planted = system_.registry.Snapshot();
    for (const char16_t* verb : {u"snapshot --file", u"restore --snapshot", u"revert --snapshot"}) {
        SCOPED_TRACE(ToUtf8(verb));
        output_ = RecordingOutput();
        const std::u16string args = verb;
        // Each entry holds a verb and its option, split at the blank: snapshot --file is cut at
        // index 8 into snapshot and --file.
        const std::size_t blank = args.find(u' ');
        EXPECT_EQ(Run({args.substr(0, blank), args.substr(blank + 1), u"C:\\keep\\before.reg"}), 7);
        ASSERT_EQ(output_.err.size(), 1u);
        // The line breaks are shown as escapes, so the message stays one entry and the name cannot
        // break up the output either.
        EXPECT_EQ(output_.err[0],
                  "lumaret-cli: the snapshot file 'C:\\keep\\before.reg' could not be written: the key "
                  "'HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell' holds a value named "
                  "'a\\r\\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\\r\\n\"b' that a .reg file cannot carry (a "
                  "line break or another control character)");
        EXPECT_TRUE(output_.out.empty());
        EXPECT_TRUE(output_.writtenPath.empty());  // no file was written, so none was replaced
        EXPECT_EQ(system_.registry.Snapshot(), planted);
        EXPECT_EQ(system_.adminQueries + system_.viewerLookups + system_.notifications, 0);
    }
}

}  // namespace
}  // namespace lumaret

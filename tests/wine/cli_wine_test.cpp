// lumaret-cli.exe run as a separate process in the Wine prefix, as a
// deployment script runs it: exit codes, output, and the registry read back
// afterwards. Each test points the system's record of the 64-bit program
// folder at a folder of its own, so the viewer placeholder is the test's alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/revert.h"
#include "base/utf.h"
#include "cli/cli_output_win.h"
#include "key_tree_cleanup.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "registry_values.h"
#include "upgraded_system.h"
#include "win/system_message.h"
#include "win/token_user.h"
#include "wine/file_links.h"
#include "wine/program_folder_override.h"
#include "wine/program_run.h"
#include "wine/read_only_key.h"
#include "wine/scratch_files.h"
#include "wine/test_shell_window.h"

namespace lumaret {
namespace {

using namespace testing_programs;

class CliWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileExists(CliPath())) << Narrow(CliPath()) << " is not built";
        programFolder_ = TempFolder() + L"\\lumaret-cli-programs-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(programFolder_.c_str(), nullptr);
        CreateDirectoryW((programFolder_ + L"\\Windows Photo Viewer").c_str(), nullptr);
        programFolderRecord_ = std::make_unique<ProgramFolderOverride>(programFolder_);
        ASSERT_TRUE(programFolderRecord_->Ok()) << "cannot point the program folder's record at the test's";
        for (const char16_t* key : kSystemTypeKeys)
            systemTypeKeyExisted_.push_back(KeyExists(RootKey::ClassesRoot, key));
        Clean();
        baseline_ = ViewerEntries(backend_);
    }

    void TearDown() override {
        Clean();
        // An imported revert file creates the system's own type keys when
        // they are missing; they go again.
        for (std::size_t i = 0; i < std::size(kSystemTypeKeys); ++i) {
            if (!systemTypeKeyExisted_[i])
                (void)test::DeleteKeyTree(backend_, RootKey::ClassesRoot, kSystemTypeKeys[i], test::kAllAccessView);
        }
        RemoveViewer();
        RemoveDirectoryW((programFolder_ + L"\\Windows Photo Viewer").c_str());
        RemoveDirectoryW(programFolder_.c_str());
    }

    std::wstring ViewerFile() const { return programFolder_ + L"\\Windows Photo Viewer\\photoviewer.dll"; }

    void PlaceViewer() {
        std::ofstream(ViewerFile().c_str(), std::ios::binary) << "placeholder";
        ASSERT_TRUE(FileExists(ViewerFile()));
    }

    void RemoveViewer() { DeleteFileW(ViewerFile().c_str()); }

    ProgramRun Cli(const std::wstring& arguments) {
        ProgramRun run = RunProgram(CliPath(), arguments, nullptr);
        EXPECT_EQ(run.failure, "");
        return run;
    }

    // Removes everything a restore writes, so each test starts from a system
    // where the viewer was never registered; other values stay.
    void Clean() {
        for (const char16_t* progId : ProgIdKeys())
            (void)test::DeleteKeyTree(backend_, RootKey::ClassesRoot, progId, test::kAllAccessView);
        (void)test::DeleteKeyTree(backend_, RootKey::LocalMachine,
                                  u"\\SOFTWARE\\Classes\\Applications\\photoviewer.dll", test::kAllAccessView);
        (void)test::DeleteKeyTree(backend_, RootKey::LocalMachine, u"\\SOFTWARE\\Microsoft\\Windows Photo Viewer",
                                  test::kAllAccessView);
        for (const ExtensionRow& row : ExtensionRows()) {
            (void)test::DeleteKeyTree(backend_, RootKey::CurrentUser, ClassKeyOf(row.extension), test::kAllAccessView);
            (void)test::DeleteKeyTree(backend_, RootKey::CurrentUser, kFileExtsKeyPrefix + RegText(row.extension),
                                      test::kAllAccessView);
            Registry machine(backend_, RootKey::LocalMachine, test::kAllAccessView);
            if (machine.OpenRegistryKey(MachineOpenWithKeyOf(row.extension), CreateMode::OpenExisting))
                (void)machine.RemoveValue(kExtensionProgId);
        }
    }

    bool KeyExists(RootKey root, const RegText& path) {
        Registry reg(backend_, root, test::kReadView);
        return reg.OpenRegistryKeyForReading(path);
    }

    RegText ClassValue(const RegText& extension) {
        return ReadValueOrDefault(backend_, RootKey::CurrentUser, ClassKeyOf(extension), u"", u"<none>",
                                  test::kReadView);
    }

    static constexpr const char16_t* kSystemTypeKeys[] = {u"\\jpegfile", u"\\pngfile"};

    Advapi32RegistryBackend backend_;
    // What is left of the viewer's keys after cleaning (empty machine-wide
    // open-with keys of earlier runs): "nothing written" compares with it.
    TreeSnapshot baseline_;
    std::vector<bool> systemTypeKeyExisted_;
    std::wstring programFolder_;
    std::unique_ptr<ProgramFolderOverride> programFolderRecord_;
};

TEST_F(CliWineTest, RestoreStatusAndRevert) {
    PlaceViewer();
    // On a desktop without a shell: the console says whose hive it wrote to.
    const test::DesktopWithoutShell desktop;
    ASSERT_TRUE(desktop.Ready()) << "no desktop without a shell could be made";
    const ProgramRun restore = RunProgram(CliPath(), L"restore --types png", nullptr, desktop.StartupName());
    ASSERT_EQ(restore.failure, "");
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_NE(restore.out.find("Restored: Windows Photo Viewer registered for file types PNG\r\n"), std::string::npos)
        << restore.out;
    EXPECT_EQ(restore.err, "");
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "PhotoViewer.FileAssoc.Tiff");
    EXPECT_EQ(ToUtf8(ClassValue(u".jpg")), "<none>");
    EXPECT_TRUE(
        KeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png\\shell\\open\\command"));
    Registry machine(backend_, RootKey::LocalMachine, test::kReadView);
    ASSERT_TRUE(machine.OpenRegistryKeyForReading(MachineOpenWithKeyOf(u".png")));
    EXPECT_TRUE(machine.HasValue(kExtensionProgId));

    EXPECT_NE(restore.out.find(", this console's own (there is no desktop shell); per-user entries in "
                               "HKEY_CURRENT_USER\r\n"),
              std::string::npos)
        << restore.out;

    const ProgramRun png = Cli(L"status --types png --verbose");
    EXPECT_EQ(png.exitCode, 0u) << png.out;
    EXPECT_NE(png.out.find(".png per-user class value: in place\r\n"), std::string::npos) << png.out;
    EXPECT_NE(png.out.find("Verdict: in place (5 of 5 entries)"), std::string::npos) << png.out;
    const ProgramRun jpeg = Cli(L"STATUS /types:JPEG /Verbose");
    EXPECT_EQ(jpeg.exitCode, 1u) << jpeg.out;
    EXPECT_NE(jpeg.out.find(".jpg per-user class value: missing\r\n"), std::string::npos) << jpeg.out;

    const ProgramRun revert = Cli(L"/revert");
    EXPECT_EQ(revert.exitCode, 0u) << revert.out << revert.err;
    EXPECT_FALSE(KeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png"));
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "");
    EXPECT_EQ(Cli(L"status --types png").exitCode, 1u);
}

// With a shell window of the test's own process, the desktop's user is the
// console's: the per-user entries go to HKEY_CURRENT_USER as ever, and no
// user line is printed.
TEST_F(CliWineTest, TheDesktopsOwnUserGetsTheEntriesInTheirHive) {
    ProgramRun restore;
    {
        const test::ShellOfTheProcessUser shell;
        ASSERT_TRUE(shell.Ready()) << "the desktop's shell is not one of this process's user";
        PlaceViewer();
        restore = Cli(L"restore --types png");
    }
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_EQ(restore.out.find("User: "), std::string::npos) << restore.out;
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "PhotoViewer.FileAssoc.Tiff");
}

TEST_F(CliWineTest, MissingViewerStopsTheRestoreUnlessForced) {
    const ProgramRun missing = Cli(L"restore --types png");
    EXPECT_EQ(missing.exitCode, 4u) << missing.out << missing.err;
    EXPECT_NE(missing.err.find("photoviewer.dll was not found at " + Narrow(ViewerFile())), std::string::npos)
        << missing.err;
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_)) << "written";

    PlaceViewer();
    const ProgramRun found = Cli(L"restore --types png");
    EXPECT_EQ(found.exitCode, 0u) << found.out << found.err;
    EXPECT_NE(found.out.find("Viewer: found " + Narrow(ViewerFile())), std::string::npos) << found.out;
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "PhotoViewer.FileAssoc.Tiff");

    RemoveViewer();
    Clean();
    const ProgramRun forced = Cli(L"restore --types png --force");
    EXPECT_EQ(forced.exitCode, 0u) << forced.out << forced.err;
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "PhotoViewer.FileAssoc.Tiff");

    // The revert does not look for the viewer.
    EXPECT_EQ(Cli(L"revert").exitCode, 0u);
}

TEST_F(CliWineTest, ExportedRestoreImportsToWhatTheRestoreWrites) {
    const std::wstring file = programFolder_ + L"\\restore.reg";
    const ProgramRun exported = Cli(L"export --file \"" + file + L"\" restore --types png,gif");
    ASSERT_EQ(exported.exitCode, 0u) << exported.out << exported.err;
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_)) << "export wrote to the registry";
    const std::string bytes = ReadText(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    // Into the 64-bit view, where the restore writes, also from the 32-bit
    // build's tests.
    const ProgramRun imported = ImportRegFile(file);
    ASSERT_EQ(imported.failure, "");
    ASSERT_EQ(imported.exitCode, 0u) << imported.out << imported.err;
    const TreeSnapshot fromFile = ViewerEntries(backend_);
    DeleteFileW(file.c_str());

    Clean();
    PlaceViewer();
    ASSERT_EQ(Cli(L"restore --types png,gif").exitCode, 0u);
    const TreeSnapshot fromRestore = ViewerEntries(backend_);
    EXPECT_FALSE(fromRestore.empty());
    // The restore's comment line names nothing left out, so the two agree in
    // every key, value, type and byte.
    EXPECT_EQ(Describe(fromFile), Describe(fromRestore));
    EXPECT_EQ(fromFile, fromRestore);
}

TEST_F(CliWineTest, ExportedRevertImportsToWhatTheRevertDoesApartFromTheClassValues) {
    PlaceViewer();
    const std::wstring file = programFolder_ + L"\\revert.reg";
    ASSERT_EQ(Cli(L"export revert --file=\"" + file + L"\"").exitCode, 0u);

    ASSERT_EQ(Cli(L"restore").exitCode, 0u);
    const ProgramRun imported = ImportRegFile(file);
    ASSERT_EQ(imported.failure, "");
    ASSERT_EQ(imported.exitCode, 0u) << imported.out << imported.err;
    DeleteFileW(file.c_str());
    TreeSnapshot fromFile = ViewerEntries(backend_);

    Clean();
    ASSERT_EQ(Cli(L"restore").exitCode, 0u);
    ASSERT_EQ(Cli(L"revert").exitCode, 0u);
    const TreeSnapshot fromRevert = ViewerEntries(backend_);

    // What the comment line names: the per-user class values, which the
    // revert blanks because they still name the viewer, are left as they are.
    for (const ExtensionRow& row : ExtensionRows()) {
        const std::string key = std::to_string(static_cast<std::uint32_t>(RootKey::CurrentUser)) + "\\" +
                                ToUtf8(AsciiKey(ClassKeyOf(row.extension).substr(1))) + "|";
        ASSERT_EQ(fromFile[key].data, WideTextBytes(kExtensionProgId)) << key;
        fromFile[key] = fromRevert.at(key);
    }
    EXPECT_EQ(Describe(fromFile), Describe(fromRevert));
    EXPECT_EQ(fromFile, fromRevert);
}

TEST_F(CliWineTest, ExportToAnUnwritablePlaceExitsSeven) {
    const std::wstring file = programFolder_ + L"\\no such folder\\out.reg";
    const ProgramRun run = Cli(L"export --file \"" + file + L"\" revert");
    EXPECT_EQ(run.exitCode, 7u) << run.out << run.err;
    EXPECT_NE(run.err.find("the export file '" + Narrow(file) + "' could not be written"), std::string::npos)
        << run.err;
    EXPECT_FALSE(FileExists(file));
}

TEST_F(CliWineTest, ExitCodesOfHelpAndBadArguments) {
    struct Case {
        const wchar_t* arguments;
        DWORD exitCode;
    } const cases[] = {
        {L"help", 0},
        {L"/?", 0},
        {L"", 2},
        {L"restore --types jpg", 2},
        {L"restore --scope everyone", 2},
        {L"revert --types png", 2},
        {L"export restore", 2},
        {L"frobnicate", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        const ProgramRun run = Cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        if (c.exitCode == 0) {
            EXPECT_NE(run.out.find("Exit codes:\r\n"), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
            // One line on standard error.
            EXPECT_EQ(run.err.find("\r\n"), run.err.size() - 2) << run.err;
            EXPECT_EQ(run.err.rfind("lumaret-cli: ", 0), 0u) << run.err;
        }
    }
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_));
}

TEST_F(CliWineTest, OpenSettingsGoesOnWhenTheSettingsProgramIsMissing) {
    // Wine has no Default-apps settings program; the restore still succeeds
    // and says that the screen was not opened.
    PlaceViewer();
    const ProgramRun run = Cli(L"restore --types gif --open-settings");
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("Settings: Default-apps screen not found\r\n"), std::string::npos) << run.out;
}

// Every key and value of HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE in the
// 64-bit view (which shows the 32-bit one under Wow6432Node).
TreeSnapshot WholeHives(RegistryBackend& backend) {
    TreeSnapshot snapshot;
    for (RootKey root : {RootKey::CurrentUser, RootKey::LocalMachine}) {
        Registry reg(backend, root, test::kReadView);
        for (const RegText& top : reg.ListSubkeyNames())
            AddTree(backend, root, top, &snapshot);
    }
    return snapshot;
}

// Keys that Wine itself rewrites while programs run: hardware and session
// state, its own settings, the shell's caches.
bool WineKeepsIt(const std::string& entry) {
    static const char* const kPrefixes[] = {
        "2147483650\\hardware\\",           "2147483650\\system\\",
        "2147483650\\software\\wine\\",     "2147483649\\software\\wine\\",
        "2147483649\\volatile environment",
    };
    for (const char* prefix : kPrefixes) {
        if (entry.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// The entries in which two states differ, one line each.
std::string Differences(const TreeSnapshot& got, const TreeSnapshot& want) {
    std::string text;
    for (const auto& [name, value] : got) {
        const auto match = want.find(name);
        if (WineKeepsIt(name))
            continue;
        // A snapshot removes only the keys the commands make: a key made on
        // the way to one of them may stay, empty (a value in it still shows).
        const std::string keyMark = "|<key>";
        if (match == want.end() && name.size() > keyMark.size() &&
            name.compare(name.size() - keyMark.size(), keyMark.size(), keyMark) == 0) {
            continue;
        }
        if (match == want.end())
            text += "added " + name + "\n";
        else if (match->second != value)
            text += "changed " + name + "\n";
    }
    for (const auto& entry : want) {
        if (!WineKeepsIt(entry.first) && got.count(entry.first) == 0)
            text += "gone " + entry.first + "\n";
    }
    return text;
}

RegValue CurrentUserValue(RegistryBackend& backend, const RegText& key, const RegText& name) {
    Registry reg(backend, RootKey::CurrentUser, test::kReadView);
    RegValue value;
    if (!reg.OpenRegistryKeyForReading(key) || reg.QueryRawValue(name, &value) != RegStatus::Ok)
        return RegValue{ValueType::None, {0xEE}};
    return value;
}

TEST_F(CliWineTest, SnapshotPutsTheWholeMachineBackAfterRestoreAndRevert) {
    PlaceViewer();
    const std::wstring pristine = programFolder_ + L"\\pristine.reg";
    const std::wstring taken = programFolder_ + L"\\taken.reg";
    // The prefix as it was, to go back to afterwards.
    ASSERT_EQ(Cli(L"snapshot --file \"" + pristine + L"\"").exitCode, 0u);
    // Seeded, like every read-back and import here, in the 64-bit view where
    // the commands work, also from the 32-bit build's tests.
    test::SeedUpgradedSystem(backend_);
    const TreeSnapshot seeded = WholeHives(backend_);

    struct Case {
        const wchar_t* snapshot;  // the snapshot's own verb, or a command with --snapshot
        std::vector<const wchar_t*> commands;
    } const cases[] = {
        {L"restore --scope user --snapshot", {L"revert"}},
        {L"snapshot --file", {L"restore --scope machine", L"revert"}},
        {L"snapshot --file", {L"restore"}},
        {L"revert --snapshot", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.snapshot) + " then " + std::to_string(c.commands.size()) + " more");
        const ProgramRun first = Cli(std::wstring(c.snapshot) + L" \"" + taken + L"\"");
        ASSERT_EQ(first.exitCode, 0u) << first.out << first.err;
        EXPECT_NE(first.out.find("Snapshot: written to "), std::string::npos) << first.out;
        for (const wchar_t* command : c.commands) {
            const ProgramRun run = Cli(command);
            ASSERT_EQ(run.exitCode, 0u) << Narrow(command) << run.out << run.err;
        }
        if (!c.commands.empty() && std::wstring(c.commands.back()) == L"revert") {
            // The revert gave back the other programs' class values, each with
            // its type, and removed only the viewer's own drop target.
            EXPECT_EQ(CurrentUserValue(backend_, u"\\SOFTWARE\\Classes\\.jpg", u""), test::Sz(u"OtherViewer.jpg"));
            EXPECT_EQ(CurrentUserValue(backend_, u"\\SOFTWARE\\Classes\\.png", u""),
                      test::Typed(ValueType::ExpandSz, u"%OtherViewer%.png"));
            EXPECT_EQ(CurrentUserValue(backend_, u"\\SOFTWARE\\Classes\\.gif", u""), test::Sz(u""));
            Registry classes(backend_, RootKey::ClassesRoot, test::kReadView);
            ASSERT_TRUE(classes.OpenRegistryKeyForReading(u"\\jpegfile\\shell\\open\\DropTarget"));
            EXPECT_FALSE(classes.HasValue(u"Clsid"));
            ASSERT_TRUE(classes.OpenRegistryKeyForReading(u"\\pngfile\\shell\\open\\DropTarget"));
            EXPECT_EQ(ToUtf8(classes.ReadTextValue(u"Clsid")), "{11111111-2222-3333-4444-555555555555}");
        }
        EXPECT_NE(Differences(WholeHives(backend_), seeded), "");
        const ProgramRun imported = ImportRegFile(taken);
        ASSERT_EQ(imported.failure, "");
        ASSERT_EQ(imported.exitCode, 0u) << imported.out << imported.err;
        EXPECT_EQ(Differences(WholeHives(backend_), seeded), "");
    }

    const ProgramRun back = ImportRegFile(pristine);
    EXPECT_EQ(back.exitCode, 0u) << back.out << back.err;
    DeleteFileW(pristine.c_str());
    DeleteFileW(taken.c_str());
}

// The files of a folder, by name.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

TEST_F(CliWineTest, ASnapshotThatCannotBeWrittenChangesNothing) {
    PlaceViewer();
    const std::wstring missing = programFolder_ + L"\\no such folder\\before.reg";
    const std::wstring locked = programFolder_ + L"\\locked.reg";
    std::ofstream(locked.c_str(), std::ios::binary) << "old";
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    for (const std::wstring& file : {missing, locked}) {
        for (const wchar_t* verb : {L"restore --snapshot", L"revert --snapshot", L"snapshot --file"}) {
            SCOPED_TRACE(Narrow(std::wstring(verb) + L" " + file));
            const ProgramRun run = Cli(std::wstring(verb) + L" \"" + file + L"\"");
            EXPECT_EQ(run.exitCode, 7u) << run.out << run.err;
            EXPECT_NE(run.err.find("the snapshot file '" + Narrow(file) + "' could not be written: "),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_)) << "changed";
        }
    }
    EXPECT_FALSE(FileExists(missing));
    EXPECT_EQ(ReadText(locked), "old");
    EXPECT_EQ(FilesIn(programFolder_), (std::vector<std::wstring>{L"locked.reg"}));
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(locked.c_str());
}

// A value name planted under the viewer's JPEG type that would put lines of
// its own into a .reg file (imported, they would remove another key) stops
// the snapshot: exit 7 with a line naming the key and the name escaped, no
// new file, an existing file as it was, and nothing changed by a command
// asked to take the snapshot first.
TEST_F(CliWineTest, ANameThatWouldForgeLinesInTheSnapshotStopsIt) {
    PlaceViewer();
    const RegText forged = u"a\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\r\n\"b";
    {
        Registry reg(backend_, RootKey::LocalMachine, test::kAllAccessView);
        ASSERT_TRUE(
            reg.OpenRegistryKey(u"\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell", CreateMode::CreateMissing));
        reg.WriteRawValue(forged, test::Sz(u"planted"));
    }
    const TreeSnapshot planted = ViewerEntries(backend_);
    ASSERT_NE(Describe(planted).find(ToUtf8(forged)), std::string::npos);
    const std::wstring fresh = programFolder_ + L"\\fresh.reg";
    const std::wstring existing = programFolder_ + L"\\existing.reg";
    std::ofstream(existing.c_str(), std::ios::binary) << "old";
    for (const std::wstring& file : {fresh, existing}) {
        for (const wchar_t* verb : {L"snapshot --file", L"restore --snapshot", L"revert --snapshot"}) {
            SCOPED_TRACE(Narrow(std::wstring(verb) + L" " + file));
            const ProgramRun run = Cli(std::wstring(verb) + L" \"" + file + L"\"");
            EXPECT_EQ(run.exitCode, 7u) << run.out << run.err;
            EXPECT_NE(run.err.find("the snapshot file '" + Narrow(file) +
                                   "' could not be written: the key "
                                   "'HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell' "
                                   "holds a value named "
                                   "'a\\r\\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\\r\\n\"b' that a .reg file "
                                   "cannot carry"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(planted)) << "changed";
        }
    }
    EXPECT_FALSE(FileExists(fresh));
    EXPECT_EQ(ReadText(existing), "old");
    EXPECT_EQ(FilesIn(programFolder_), (std::vector<std::wstring>{L"existing.reg"}));
    DeleteFileW(existing.c_str());
}

// A write that fails half-way through the file (a full disk) leaves the
// file that was there as it was, and no other file behind.
TEST_F(CliWineTest, AFileWriteThatFailsPartWayKeepsTheOldFile) {
    const std::wstring target = programFolder_ + L"\\keep.reg";
    std::ofstream(target.c_str(), std::ios::binary) << "old";
    const Bytes bytes(300000, 0x41);
    int chunks = 0;
    Win32CliOutput failing([&chunks](void* file, const std::uint8_t* data, std::uint32_t count) {
        if (++chunks == 2) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        DWORD written = 0;
        return WriteFile(static_cast<HANDLE>(file), data, count, &written, nullptr) && written == count;
    });
    std::u16string reason;
    EXPECT_FALSE(failing.WriteWholeFile(std::u16string(target.begin(), target.end()), bytes, &reason));
    EXPECT_EQ(chunks, 2);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(FilesIn(programFolder_), (std::vector<std::wstring>{L"keep.reg"}));

    Win32CliOutput output;
    EXPECT_TRUE(output.WriteWholeFile(std::u16string(target.begin(), target.end()), bytes, &reason));
    EXPECT_EQ(ReadText(target), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(FilesIn(programFolder_), (std::vector<std::wstring>{L"keep.reg"}));
    DeleteFileW(target.c_str());
}

// The export, defaults and snapshot files written into a folder that is a
// link to another: refused with exit 7, the file where the link leads kept
// as it was, and nothing left behind there. `link` is made by `makeLink`
// toward a folder of the test; false from it skips, with `skip` said.
void ExpectFilesRefusedThroughLinkedFolder(
    const std::wstring& base,
    const std::function<bool(const std::wstring&, const std::wstring&)>& makeLink,
    const std::string& reasonStart) {
    const std::wstring target = base + L"\\target";
    const std::wstring link = base + L"\\link";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    ASSERT_TRUE(testing_files::WriteBytes(target + L"\\out.reg", "old"));
    ASSERT_TRUE(makeLink(link, target));
    const std::wstring file = link + L"\\out.reg";
    struct Verb {
        const wchar_t* args;
        const char* what;
    } const verbs[] = {
        {L"export --file \"{file}\" revert", "the export file"},
        {L"export --defaults-xml \"{file}\"", "the default-associations file"},
        {L"snapshot --file \"{file}\"", "the snapshot file"},
    };
    for (const Verb& verb : verbs) {
        std::wstring args = verb.args;
        args.replace(args.find(L"{file}"), 6, file);
        SCOPED_TRACE(Narrow(args));
        const ProgramRun run = RunProgram(CliPath(), args, nullptr);
        EXPECT_EQ(run.exitCode, 7u) << run.out << run.err;
        EXPECT_NE(run.err.find(std::string(verb.what) + " '" + Narrow(file) + "' could not be written: " + reasonStart),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(ReadText(target + L"\\out.reg"), "old");
        EXPECT_EQ(FilesIn(target), (std::vector<std::wstring>{L"out.reg"}));
    }
}

TEST_F(CliWineTest, AJunctionAsTheExportFolderIsRefusedAndTheOldFileKept) {
    const std::wstring base = programFolder_ + L"\\junction";
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    DWORD error = ERROR_SUCCESS;
    if (!testing_files::MakeJunction(base + L"\\probe", base, &error)) {
        testing_files::RemoveScratchFolder(base);
        GTEST_SKIP() << "this file system makes no junctions (FSCTL_SET_REPARSE_POINT: "
                     << ToUtf8(win::SystemMessage(error))
                     << "); Wine makes none, so ALinkedExportFolderIsRefusedAndTheOldFileKept stands in with a Unix "
                        "link";
    }
    RemoveDirectoryW((base + L"\\probe").c_str());
    ExpectFilesRefusedThroughLinkedFolder(
        base,
        [](const std::wstring& link, const std::wstring& target) {
            DWORD ignored = 0;
            return testing_files::MakeJunction(link, target, &ignored);
        },
        "its folder is a link");
    RemoveDirectoryW((base + L"\\link").c_str());
    testing_files::RemoveScratchFolder(base);
}

// Wine's stand-in for a junction: a Unix symbolic link, shown as a plain
// folder, whose final path is the folder it leads to.
TEST_F(CliWineTest, ALinkedExportFolderIsRefusedAndTheOldFileKept) {
    const std::wstring base = programFolder_ + L"\\linked";
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
    if (!testing_files::MakeUnixLink(base + L"\\probe", base)) {
        testing_files::RemoveScratchFolder(base);
        GTEST_SKIP() << "no Unix here to make a symbolic link (not under Wine); the junction test covers links";
    }
    testing_files::RemoveUnixPath(base + L"\\probe");
    ExpectFilesRefusedThroughLinkedFolder(
        base, testing_files::MakeUnixLink,
        "its folder leads to '" + Narrow(base) + "\\target', not to the folder named");
    testing_files::RemoveUnixPath(base + L"\\link");
    testing_files::RemoveScratchFolder(base);
}

// Keys made read-only through their security descriptor, as on a locked-down
// machine: the restore stops at the first one and exits 6 with its path and
// the system's reason; the revert goes through every step, then lists what is
// left. Neither claims success or opens the Default-apps screen.
TEST_F(CliWineTest, ReadOnlyKeysMakeRestoreAndRevertFailWithTheirPlaces) {
    PlaceViewer();
    const std::string denied = ToUtf8(win::SystemMessage(ERROR_ACCESS_DENIED));
    {
        const test::ReadOnlyKey jpeg(HKEY_CLASSES_ROOT, L"PhotoViewer.FileAssoc.Jpeg");
        const test::ReadOnlyKey png(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.png");
        const ProgramRun restore = Cli(L"restore --open-settings");
        EXPECT_EQ(restore.exitCode, 6u) << restore.out << restore.err;
        EXPECT_EQ(
            restore.err,
            "Failed to open or create the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg: " +
                denied + "\r\n");
        EXPECT_EQ(restore.out.find("Restored"), std::string::npos) << restore.out;
        EXPECT_EQ(restore.out.find("Settings:"), std::string::npos) << restore.out;
    }
    {
        const test::ReadOnlyKey png(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.png");
        const ProgramRun restore = Cli(L"restore");
        EXPECT_EQ(restore.exitCode, 6u) << restore.out << restore.err;
        EXPECT_EQ(restore.err,
                  "Failed to open or create the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.png: " + denied + "\r\n");
        const ProgramRun status = Cli(L"status --types png");
        EXPECT_EQ(status.exitCode, 1u) << status.out;
    }

    ASSERT_EQ(Cli(L"restore").exitCode, 0u);
    {
        const test::ReadOnlyKey png(HKEY_CLASSES_ROOT, L"PhotoViewer.FileAssoc.Png");
        const test::ReadOnlyKey jpgOpenWith(
            HKEY_CURRENT_USER,
            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg\\OpenWithProgids");
        const test::ReadOnlyKey gif(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.gif");
        const test::ReadOnlyKey bmpMachine(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.bmp\\OpenWithProgids");
        const ProgramRun revert = Cli(L"revert --open-settings");
        EXPECT_EQ(revert.exitCode, 6u) << revert.out << revert.err;
        EXPECT_EQ(
            revert.err,
            "Failed to open the key HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
            "FileExts\\.jpg\\OpenWithProgids: " +
                denied + "\r\nFailed to open the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.gif: " + denied +
                "\r\nFailed to remove the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png: " +
                denied + "\r\nFailed to open the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.bmp\\OpenWithProgids: " +
                denied + "\r\n");
        EXPECT_EQ(revert.out.find("Reverted"), std::string::npos) << revert.out;
        EXPECT_EQ(revert.out.find("Settings:"), std::string::npos) << revert.out;
        // Everything else went.
        EXPECT_FALSE(KeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
        EXPECT_EQ(ToUtf8(ClassValue(u".png")), "");
        EXPECT_EQ(ToUtf8(ClassValue(u".gif")), "PhotoViewer.FileAssoc.Tiff");
    }
    // With the keys writable again the revert finishes.
    const ProgramRun again = Cli(L"revert");
    EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
    EXPECT_EQ(again.err, "");
}

// Keys whose security refuses reading, as a locked-down machine may have
// them: what cannot be read is never taken for absent. The restore and the
// revert stop before they change anything (their undo file, which holds
// every entry they may change, cannot be taken: exit 7 naming the key), and
// status shows the entry as unreadable. The commands' own stop at such a key
// is tested natively with the memory registry's read faults.
TEST_F(CliWineTest, KeysThatCannotBeReadAreFailuresNotAbsence) {
    PlaceViewer();
    const std::string denied = ToUtf8(win::SystemMessage(ERROR_ACCESS_DENIED));
    const std::wstring keptKey = L"Software\\Morvane\\Lumaret\\Previous";
    {
        Registry user(backend_, RootKey::CurrentUser, test::kAllAccessView);
        ASSERT_TRUE(user.OpenRegistryKey(ClassKeyOf(u".jpg"), CreateMode::CreateMissing));
        user.WriteTextValue(u"", u"OtherViewer.jpg");
    }
    {
        const test::UnreadableKey kept(HKEY_CURRENT_USER, keptKey);
        const ProgramRun restore = Cli(L"restore --types jpeg");
        EXPECT_EQ(restore.exitCode, 7u) << restore.out << restore.err;
        // The undo file names the user's hive by the SID, the same hive.
        EXPECT_NE(restore.err.find("The snapshot cannot read 'HKEY_USERS\\" + ToUtf8(win::ProcessUserSid()) +
                                   "\\Software\\Morvane\\Lumaret\\Previous'"),
                  std::string::npos)
            << restore.err;
        EXPECT_EQ(restore.out.find("Restored"), std::string::npos) << restore.out;
        EXPECT_EQ(ToUtf8(ClassValue(u".jpg")), "OtherViewer.jpg");
        EXPECT_FALSE(KeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
    }

    ASSERT_EQ(Cli(L"restore --types jpeg").exitCode, 0u);
    EXPECT_EQ(ClassValue(u".jpg"), kExtensionProgId);
    {
        const test::UnreadableKey kept(HKEY_CURRENT_USER, keptKey);
        const test::UnreadableKey png(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.png");
        const ProgramRun status = Cli(L"status --types png --verbose");
        EXPECT_EQ(status.exitCode, 1u) << status.out;
        EXPECT_NE(status.out.find(".png per-user class value: unreadable (" + denied + ")\r\n"), std::string::npos)
            << status.out;
        EXPECT_NE(status.out.find(", 1 unreadable)\r\n"), std::string::npos) << status.out;

        // Nothing is blanked or removed: the revert does not start.
        const ProgramRun revert = Cli(L"revert --open-settings");
        EXPECT_EQ(revert.exitCode, 7u) << revert.out << revert.err;
        EXPECT_NE(revert.err.find("The snapshot cannot read"), std::string::npos) << revert.err;
        EXPECT_EQ(revert.out.find("Reverted"), std::string::npos) << revert.out;
        EXPECT_EQ(revert.out.find("Settings:"), std::string::npos) << revert.out;
        EXPECT_EQ(ClassValue(u".jpg"), kExtensionProgId);
        EXPECT_EQ(ClassValue(u".jpeg"), kExtensionProgId);
        EXPECT_TRUE(KeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
    }
    // Readable again, the kept choice comes back.
    const ProgramRun again = Cli(L"revert");
    EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
    EXPECT_EQ(ToUtf8(ClassValue(u".jpg")), "OtherViewer.jpg");
    EXPECT_EQ(ToUtf8(ClassValue(u".jpeg")), "");
    (void)test::DeleteKeyTree(backend_, RootKey::CurrentUser, kPreviousClassValuesKey, test::kAllAccessView);
}

TEST_F(CliWineTest, Win7RefusesRestoreAndRevertButNotStatus) {
    wchar_t version[16] = {};
    GetEnvironmentVariableW(L"LUMARET_WINE_VERSION", version, 16);
    if (_wcsicmp(version, L"win7") != 0)
        GTEST_SKIP() << "needs the Windows 7 prefix (LUMARET_WINE_VERSION=win7)";
    PlaceViewer();
    for (const wchar_t* verb : {L"restore", L"revert"}) {
        const ProgramRun run = Cli(verb);
        EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
        EXPECT_NE(run.err.find("is not a supported operating system"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_));
    EXPECT_EQ(Cli(L"status").exitCode, 1u);
}

}  // namespace
}  // namespace lumaret

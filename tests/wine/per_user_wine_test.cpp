// lumaret-cli's per-user registration against the prefix's real registry and
// file system: nothing under HKEY_LOCAL_MACHINE changes, the user's own hive
// holds the registration and gets back what it had, and the undo file lands
// in the user's own local application data known folder. Wine 8 runs every
// program with an administrator's token and Wine 10 may not: the test asks
// its own token (which the console it starts inherits) and expects the
// per-user undo to run or to be refused accordingly.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "association/catalogue.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "registry_values.h"
#include "system/system_win.h"
#include "win/late_bound.h"
#include "win/unique_handle.h"
#include "wine/program_run.h"
#include "wine/viewer_registration.h"

namespace lumaret {
namespace {

using namespace testing_programs;

constexpr char16_t kJpegClassKey[] = u"\\Software\\Classes\\.jpg";

// The user's local application data folder, as the shell names it to this
// test.
std::wstring LocalAppData() {
    const auto knownFolderPath =
        win::LateBound<decltype(&SHGetKnownFolderPath)>(L"shell32.dll", "SHGetKnownFolderPath");
    const auto taskMemFree = win::LateBound<decltype(&CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
    PWSTR path = nullptr;
    std::wstring folder;
    if (knownFolderPath && SUCCEEDED(knownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path)
        folder = path;
    if (taskMemFree)
        taskMemFree(path);
    return folder;
}

// The path after "Undo file: " on a line of `out`.
std::string UndoFileNamedIn(const std::string& out) {
    const std::string mark = "Undo file: ";
    const std::size_t start = out.find(mark);
    if (start == std::string::npos)
        return {};
    const std::size_t end = out.find(" (", start);
    return out.substr(start + mark.size(), end - start - mark.size());
}

class PerUserWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileExists(CliPath())) << Narrow(CliPath()) << " is not built";
        test::RemovePerUserRegistration(registry_);
        // Another program's choice, which the restore keeps and the revert
        // gives back.
        Registry reg(registry_, RootKey::CurrentUser, test::kAllAccessView);
        ASSERT_TRUE(reg.OpenRegistryKey(kJpegClassKey, CreateMode::CreateMissing));
        reg.WriteTextValue(u"", u"Other.Jpeg");
    }

    void TearDown() override { test::RemovePerUserRegistration(registry_); }

    // Where the machine's registration and anything near it lives.
    TreeSnapshot MachineState() {
        TreeSnapshot state;
        AddTree(registry_, RootKey::LocalMachine, u"SOFTWARE\\Classes", &state);
        AddTree(registry_, RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer", &state);
        AddTree(registry_, RootKey::LocalMachine, u"SOFTWARE\\RegisteredApplications", &state);
        return state;
    }

    // What the per-user commands may touch in the user's hive.
    TreeSnapshot UserState() {
        TreeSnapshot state;
        for (const char16_t* progId : ProgIdKeys())
            AddTree(registry_, RootKey::CurrentUser, u"Software\\Classes" + RegText(progId), &state);
        AddTree(registry_, RootKey::CurrentUser, u"Software\\Classes" + RegText(kApplicationKey), &state);
        AddTree(registry_, RootKey::CurrentUser, u"Software\\Microsoft\\Windows Photo Viewer", &state);
        AddTree(registry_, RootKey::CurrentUser, RegText(kPreviousClassValuesKey).substr(1), &state);
        for (const ExtensionRow& row : ExtensionRows()) {
            AddTree(registry_, RootKey::CurrentUser, ClassKeyOf(row.extension).substr(1), &state);
            AddTree(registry_, RootKey::CurrentUser, OpenWithKeyOf(row.extension).substr(1), &state);
        }
        return state;
    }

    // The console with the test's own token, or one without administrator
    // rights when `token` is given.
    ProgramRun Cli(const std::wstring& arguments, HANDLE token = nullptr) {
        ProgramRun run = RunProgram(CliPath(), arguments, nullptr, std::wstring(), token);
        EXPECT_EQ(run.failure, "");
        return run;
    }

    Advapi32RegistryBackend registry_;
};

TEST_F(PerUserWineTest, RestoreRevertAndUndoTouchOnlyTheUsersHiveAndFolder) {
    const TreeSnapshot machine = MachineState();
    const TreeSnapshot seed = UserState();

    const ProgramRun restore = Cli(L"restore --per-user --force");
    ASSERT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    const std::wstring undoFolder = LocalAppData() + L"\\Morvane\\Lumaret\\Undo\\";
    const std::string undoFile = UndoFileNamedIn(restore.out);
    EXPECT_EQ(undoFile.rfind(Narrow(undoFolder), 0), 0u) << restore.out;
    EXPECT_TRUE(FileExists(std::wstring(undoFile.begin(), undoFile.end()))) << undoFile;
    const std::u16string machineRoot = u"HKEY_LOCAL_MACHINE";
    EXPECT_EQ(ReadText(std::wstring(undoFile.begin(), undoFile.end()))
                  .find(std::string(reinterpret_cast<const char*>(machineRoot.data()), machineRoot.size() * 2)),
              std::string::npos)
        << "the undo file names a machine key";
    {
        Registry reg(registry_, RootKey::CurrentUser, test::kReadView);
        ASSERT_TRUE(reg.OpenRegistryKeyForReading(kJpegClassKey));
        EXPECT_EQ(reg.ReadTextValue(u""), kExtensionProgId);
        EXPECT_TRUE(
            reg.OpenRegistryKeyForReading(u"\\Software\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell\\open\\command"));
    }
    const TreeSnapshot restored = UserState();
    EXPECT_EQ(TreeDifference(MachineState(), machine), "");

    const ProgramRun status = Cli(L"status --per-user");
    EXPECT_EQ(status.exitCode, 0u) << status.out << status.err;

    const ProgramRun revert = Cli(L"revert --per-user");
    ASSERT_EQ(revert.exitCode, 0u) << revert.out << revert.err;
    EXPECT_EQ(TreeDifference(UserState(), seed), "");
    EXPECT_EQ(TreeDifference(MachineState(), machine), "");

    // With administrator rights no per-user undo file is put back; without
    // them the undo of the revert gives back the restore. The console runs
    // with a token whose Administrators group is for deny only when the
    // system makes one, and with the test's own otherwise; which it got is
    // read from its token.
    const ProgramRun elevatedUndo = Cli(L"undo --per-user");
    if (elevatedUndo.administratorToken) {
        EXPECT_EQ(elevatedUndo.exitCode, 7u) << elevatedUndo.out << elevatedUndo.err;
        EXPECT_NE(elevatedUndo.err.find("never put back by a process with administrator rights"), std::string::npos)
            << elevatedUndo.err;
        EXPECT_EQ(TreeDifference(UserState(), seed), "");
    }
    const win::UniqueKernelHandle limited(TokenWithoutAdministrators());
    const ProgramRun undo = elevatedUndo.administratorToken ? Cli(L"undo --per-user", limited.Get()) : elevatedUndo;
    if (undo.administratorToken) {
        std::cout << "[ SKIPPED  ] no token without administrator rights here: the per-user undo's own run is left "
                     "to the native tests\n";
    } else {
        EXPECT_EQ(undo.exitCode, 0u) << undo.out << undo.err;
        EXPECT_EQ(TreeDifference(UserState(), restored), "");
    }
    EXPECT_EQ(TreeDifference(MachineState(), machine), "");
}

}  // namespace
}  // namespace lumaret

// The undo files against the real registry and file system of the Wine
// prefix: a restore from the window is put back exactly by the console's
// `undo`, and a command whose undo file cannot be written changes nothing.
#include "association/undo_folder_win.h"
#include "key_tree_cleanup.h"
#include "registry/registry_win.h"
#include "system/system_win.h"
#include "upgraded_system.h"
#include "wine/main_form_fixture.h"
#include "wine/program_run.h"
#include "wine/viewer_registration.h"

#include "app/control_ids.h"

#include <fstream>

namespace lumaret::main_form_test {
namespace {

using namespace testing_programs;

class UndoWineTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        ASSERT_TRUE(FileExists(CliPath())) << Narrow(CliPath()) << " is not built";
        WithDefaultAppsProgram();
        // The window works beside the real console in the real registry, so
        // it sees the system as it is: a 32-bit build on 64-bit Windows
        // works in the 64-bit view, where the seed is and the console works.
        system_.wow64 = DetectWow64();
        system_.realUndoFolder = &undoFolder_;
        // The window's undo files carry the fake system's fixed time: the
        // folder starts empty so that they are the newest.
        for (const UndoFolderFile& file : undoFolder_.List())
            (void)undoFolder_.Remove(file.name);
        Clean();
        test::SeedUpgradedSystem(realRegistry_);
    }

    void TearDown() override {
        MainFormTest::TearDown();
        Clean();
    }

    // Everything the seed, the commands and the undo touch goes.
    void Clean() {
        test::RemoveViewerRegistration(realRegistry_);
        for (const test::SeedEntry& entry : test::UpgradedSystemEntries()) {
            Registry reg(realRegistry_, entry.root, test::kAllAccessView);
            if (reg.OpenRegistryKey(u"\\" + entry.key, CreateMode::OpenExisting))
                (void)reg.RemoveValue(entry.value);
        }
        (void)test::DeleteKeyTree(realRegistry_, RootKey::LocalMachine, u"\\SOFTWARE\\Microsoft\\Windows Photo Viewer",
                                  test::kAllAccessView);
        (void)test::DeleteKeyTree(realRegistry_, RootKey::CurrentUser, u"\\Software\\Morvane", test::kAllAccessView);
    }

    // What the commands can touch, and the seed's own entries beside it.
    TreeSnapshot State() {
        TreeSnapshot state = ViewerEntries(realRegistry_);
        AddTree(realRegistry_, RootKey::CurrentUser, u"Software\\Morvane", &state);
        AddTree(realRegistry_, RootKey::LocalMachine, u"SOFTWARE\\Classes\\jpegfile\\shell\\open", &state);
        AddTree(realRegistry_, RootKey::LocalMachine, u"SOFTWARE\\Classes\\pngfile\\shell\\open", &state);
        AddTree(realRegistry_, RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Tiff", &state);
        return state;
    }

    // The entries that differ, one per line. A key that was not there may be
    // left empty by the undo (one made only on the way to a key the commands
    // make); a value in it still shows.
    static std::string Difference(const TreeSnapshot& got, const TreeSnapshot& want) {
        const std::string keyMark = "|<key>";
        std::string text;
        for (const auto& [name, value] : got) {
            const auto other = want.find(name);
            if (other == want.end() && name.size() > keyMark.size() &&
                name.compare(name.size() - keyMark.size(), keyMark.size(), keyMark) == 0) {
                continue;
            }
            if (other == want.end() || other->second != value)
                text += "differs or added: " + name + "\n";
        }
        for (const auto& [name, value] : want) {
            if (got.count(name) == 0)
                text += "missing: " + name + "\n";
        }
        return text;
    }

    Advapi32RegistryBackend realRegistry_;
    Win32UndoFolder undoFolder_;
};

TEST_F(UndoWineTest, AWindowRestoreIsPutBackExactlyByTheConsolesUndo) {
    const TreeSnapshot seed = State();
    TMainForm& form = CreateFormOn(realRegistry_);
    Click(form.Control(ids::kBtnLumaret));
    ASSERT_EQ(Events("box").size(), 1u);
    ASSERT_EQ(Events("box")[0].text, kRestoreSuccess);
    const TreeSnapshot restored = State();
    ASSERT_NE(restored, seed);

    const ProgramRun undo = RunProgram(CliPath(), L"undo", nullptr);
    EXPECT_EQ(undo.exitCode, 0u) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("-restore.reg"), std::string::npos) << undo.out;
    EXPECT_EQ(Difference(State(), seed), "");

    // The undo wrote one of its own first: undoing the undo gives back the
    // state after the restore.
    const ProgramRun again = RunProgram(CliPath(), L"undo", nullptr);
    EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
    EXPECT_NE(again.out.find("-undo.reg"), std::string::npos) << again.out;
    EXPECT_EQ(Difference(State(), restored), "");
}

// A first run: nothing of the program's in the user's hive yet. The window's
// restore keeps another program's choice under the program's key, its close
// keeps the promotions' rotation there, and the console's undo takes back the
// kept-values key the restore made, not the rotation beside it.
TEST_F(UndoWineTest, TheConsolesUndoOfAFirstRunKeepsTheWindowsRotation) {
    (void)test::DeleteKeyTree(realRegistry_, RootKey::CurrentUser, u"\\Software\\Morvane", test::kAllAccessView);
    system_.year = 2030;
    TMainForm& form = CreateFormOn(realRegistry_);
    Click(form.Control(ids::kBtnLumaret));
    ASSERT_EQ(Events("box").size(), 1u);
    const HWND window = form.Handle();
    SendMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(window));
    const auto rotation = [this]() {
        Registry reg(realRegistry_, RootKey::CurrentUser, test::kReadView);
        RegValue value;
        if (!reg.OpenRegistryKeyForReading(u"\\Software\\Morvane\\Lumaret") ||
            reg.QueryRawValue(u"Rotation", &value) != RegStatus::Ok) {
            return std::optional<RegValue>();
        }
        return std::optional<RegValue>(value);
    };
    const std::optional<RegValue> kept = rotation();
    ASSERT_TRUE(kept) << "the window kept no rotation";

    const ProgramRun undo = RunProgram(CliPath(), L"undo", nullptr);
    EXPECT_EQ(undo.exitCode, 0u) << undo.out << undo.err;
    EXPECT_EQ(rotation(), kept);
    Registry reg(realRegistry_, RootKey::CurrentUser, test::kReadView);
    EXPECT_FALSE(reg.OpenRegistryKeyForReading(kPreviousClassValuesKey));
}

TEST_F(UndoWineTest, TheUndoOfARevertGivesBackTheRestore) {
    ASSERT_EQ(RunProgram(CliPath(), L"restore --force", nullptr).exitCode, 0u);
    const TreeSnapshot restored = State();
    ASSERT_EQ(RunProgram(CliPath(), L"revert", nullptr).exitCode, 0u);
    ASSERT_NE(State(), restored);
    const ProgramRun undo = RunProgram(CliPath(), L"undo", nullptr);
    EXPECT_EQ(undo.exitCode, 0u) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("-revert"), std::string::npos) << undo.out;
    EXPECT_EQ(Difference(State(), restored), "");
}

// Restore, the user picks another program, restore again, revert: the newer
// choice is what the revert gives back.
TEST_F(UndoWineTest, TheRevertGivesBackTheNewestChoice) {
    ASSERT_EQ(RunProgram(CliPath(), L"restore --force", nullptr).exitCode, 0u);
    const RegValue newer{ValueType::ExpandSz, TextValueBytes(u"%Newer%.jpg")};
    {
        Registry reg(realRegistry_, RootKey::CurrentUser, test::kAllAccessView);
        ASSERT_TRUE(reg.OpenRegistryKey(u"\\SOFTWARE\\Classes\\.jpg", CreateMode::OpenExisting));
        reg.WriteRawValue(u"", newer);
    }
    ASSERT_EQ(RunProgram(CliPath(), L"restore --force", nullptr).exitCode, 0u);
    ASSERT_EQ(RunProgram(CliPath(), L"revert", nullptr).exitCode, 0u);
    Registry reg(realRegistry_, RootKey::CurrentUser, test::kReadView);
    ASSERT_TRUE(reg.OpenRegistryKeyForReading(u"\\SOFTWARE\\Classes\\.jpg"));
    RegValue value;
    ASSERT_EQ(reg.QueryRawValue(u"", &value), RegStatus::Ok);
    EXPECT_EQ(value, newer);
}

// The undo folder's place taken by a file: the folder cannot be made, so
// neither the console nor the window changes anything.
TEST_F(UndoWineTest, AnUndoFolderThatCannotBeMadeChangesNothing) {
    std::u16string reason;
    const std::wstring folder = win::ToWide(undoFolder_.Path(&reason));
    ASSERT_FALSE(folder.empty()) << ToUtf8(reason);
    const std::wstring aside = folder + L".aside";
    const bool hadFolder = MoveFileW(folder.c_str(), aside.c_str()) != FALSE;
    { std::ofstream(folder.c_str(), std::ios::binary) << "in the way"; }
    const TreeSnapshot seed = State();

    const ProgramRun restore = RunProgram(CliPath(), L"restore --force", nullptr);
    EXPECT_EQ(restore.exitCode, 7u) << restore.out << restore.err;
    EXPECT_NE(restore.err.find("could not be written"), std::string::npos) << restore.err;
    EXPECT_NE(restore.err.find("Nothing was changed."), std::string::npos) << restore.err;
    EXPECT_EQ(Difference(State(), seed), "");

    TMainForm& form = CreateFormOn(realRegistry_);
    Click(form.Control(ids::kBtnPhotosApp));
    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, mb::kOk | mb::kIconError);
    EXPECT_NE(boxes[0].text.find(u"The undo file '" + win::FromWide(folder) + u"\\lumaret-"), std::u16string::npos)
        << ToUtf8(boxes[0].text);
    EXPECT_TRUE(Events("notify").empty());
    EXPECT_EQ(Difference(State(), seed), "");

    DeleteFileW(folder.c_str());
    if (hadFolder)
        MoveFileW(aside.c_str(), folder.c_str());
}

}  // namespace
}  // namespace lumaret::main_form_test

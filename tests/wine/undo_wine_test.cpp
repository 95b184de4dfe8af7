// The undo files against the real registry and file system of the Wine
// prefix: a restore from the window is put back exactly by the console's
// `undo`, and a command whose undo file cannot be written changes nothing.
#include "base/utf.h"
#include "key_tree_cleanup.h"
#include "registry/registry_win.h"
#include "system/system_win.h"
#include "undo/undo_folder_win.h"
#include "upgraded_system.h"
#include "win/system_message.h"
#include "wine/file_links.h"
#include "wine/main_form_fixture.h"
#include "wine/program_run.h"
#include "wine/scratch_files.h"
#include "wine/viewer_registration.h"

#include "app/control_ids.h"

#include <aclapi.h>
#include <sddl.h>

#include <fstream>
#include <functional>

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
    EXPECT_EQ(TreeDifference(State(), seed), "");

    // The undo wrote one of its own first: undoing the undo gives back the
    // state after the restore.
    const ProgramRun again = RunProgram(CliPath(), L"undo", nullptr);
    EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
    EXPECT_NE(again.out.find("-undo.reg"), std::string::npos) << again.out;
    EXPECT_EQ(TreeDifference(State(), restored), "");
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
    EXPECT_EQ(TreeDifference(State(), restored), "");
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
    EXPECT_EQ(TreeDifference(State(), seed), "");

    TMainForm& form = CreateFormOn(realRegistry_);
    Click(form.Control(ids::kBtnPhotosApp));
    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].flags, mb::kOk | mb::kIconError);
    EXPECT_NE(boxes[0].text.find(u"The undo file '" + win::FromWide(folder) + u"\\lumaret-"), std::u16string::npos)
        << ToUtf8(boxes[0].text);
    EXPECT_TRUE(Events("notify").empty());
    EXPECT_EQ(TreeDifference(State(), seed), "");

    DeleteFileW(folder.c_str());
    if (hadFolder)
        MoveFileW(aside.c_str(), folder.c_str());
}

// The levels of the undo folder's path as another account or a link may have
// left them. The prefix's own maker folder is kept aside for each test and
// put back after it.
class UndoFolderWineTest : public UndoWineTest {
protected:
    static constexpr const wchar_t* kLevels[] = {L"Morvane", L"Lumaret", L"Undo"};

    void SetUp() override {
        UndoWineTest::SetUp();
        std::u16string reason;
        const std::wstring undo = win::ToWide(undoFolder_.Path(&reason));
        ASSERT_FALSE(undo.empty()) << ToUtf8(reason);
        programData_ = Directory(Directory(Directory(undo)));
        saved_ = programData_ + L"\\Morvane.saved-" + std::to_wstring(GetCurrentProcessId());
        hadMaker_ = MoveFileW(Level(0).c_str(), saved_.c_str()) != FALSE;
    }

    void TearDown() override {
        Clear();
        if (hadMaker_)
            MoveFileW(saved_.c_str(), Level(0).c_str());
        UndoWineTest::TearDown();
    }

    // ProgramData\Morvane, ...\Lumaret, ...\Undo for 0, 1, 2.
    std::wstring Level(int index) const {
        std::wstring path = programData_;
        for (int i = 0; i <= index; ++i)
            path += std::wstring(L"\\") + kLevels[i];
        return path;
    }

    // Removes a folder, file or link (a link, not what it leads to).
    static void Remove(const std::wstring& path) {
        if (!testing_files::RemoveUnixPath(path))
            testing_files::RemoveScratchFolder(path);
    }

    // The maker folder and everything moved aside at any level go.
    void Clear() {
        for (const std::wstring& folder : {programData_, Level(0), Level(1)}) {
            WIN32_FIND_DATAW found{};
            HANDLE search = FindFirstFileW((folder + L"\\*.moved-aside-*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            do {
                Remove(folder + L"\\" + found.cFileName);
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        Remove(Level(0));
    }

    // Runs a restore and returns where the level `index` was moved aside to,
    // as its output says; the restore must succeed and write its undo file
    // into a level made anew.
    std::wstring RestoreMovingAside(int index) {
        const ProgramRun restore = RunProgram(CliPath(), L"restore --force", nullptr);
        EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
        const std::string said = "Undo folder: " + Narrow(Level(index)) +
                                 " was not the program's own (another owner, or a link); moved aside to ";
        const std::size_t at = restore.out.find(said);
        EXPECT_NE(at, std::string::npos) << restore.out;
        EXPECT_NE(restore.out.find("Undo file: " + Narrow(Level(2)) + "\\lumaret-"), std::string::npos) << restore.out;
        if (at == std::string::npos)
            return {};
        const std::size_t start = at + said.size();
        const std::string to = restore.out.substr(start, restore.out.find(" and made anew", start) - start);
        EXPECT_EQ(to.rfind(Narrow(Level(index)) + ".moved-aside-", 0), 0u) << to;
        const DWORD made = GetFileAttributesW(Level(index).c_str());
        EXPECT_TRUE(made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                    (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
        return std::wstring(to.begin(), to.end());
    }

    // For each level: the levels above it made, then `plant` puts something
    // at its place; the restore moves it aside, writes nothing through it,
    // and an undo then finds the file the restore wrote.
    void ExpectEachPlantedLevelMovedAside(const std::function<bool(const std::wstring&)>& plant,
                                          const std::wstring& decoy) {
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(Narrow(Level(index)));
            Clear();
            for (int above = 0; above < index; ++above)
                ASSERT_TRUE(CreateDirectoryW(Level(above).c_str(), nullptr));
            ASSERT_TRUE(plant(Level(index)));
            const std::wstring aside = RestoreMovingAside(index);
            EXPECT_NE(GetFileAttributesW(aside.c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(aside);
            if (!decoy.empty()) {
                EXPECT_EQ(testing_files::ReadBytes(decoy + L"\\decoy.txt"), "decoy");
                EXPECT_EQ(EntriesIn(decoy), 1) << "written through the link";
            }
            const ProgramRun undo = RunProgram(CliPath(), L"undo", nullptr);
            EXPECT_EQ(undo.exitCode, 0u) << undo.out << undo.err;
            EXPECT_NE(undo.out.find("Undo: from " + Narrow(Level(2)) + "\\lumaret-"), std::string::npos) << undo.out;
        }
    }

    static int EntriesIn(const std::wstring& folder) {
        int count = 0;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return count;
        do {
            const std::wstring name = found.cFileName;
            count += name != L"." && name != L".." ? 1 : 0;
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    }

    // Whether Everyone may write into or change the folder at `path`.
    static bool EveryoneMayChange(const std::wstring& path) {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor) != ERROR_SUCCESS)
            return false;
        bool may = dacl == nullptr;
        PSID everyone = nullptr;
        ConvertStringSidToSidW(L"S-1-1-0", &everyone);
        for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            if (GetAce(dacl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
                const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
                if (EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyone) &&
                    (allowed->Mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | GENERIC_ALL)) != 0)
                    may = true;
            }
        }
        LocalFree(everyone);
        LocalFree(descriptor);
        return may;
    }

    // Opens `path` to everyone, then sets the list the program gives its own
    // folders, by path; whether everyone may no longer change it.
    static bool NarrowedAsTheProgramDoes(const std::wstring& path) {
        if (!testing_files::OpenToEveryone(path, EveryoneMayChange))
            return false;
        PSECURITY_DESCRIPTOR narrow = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                                  SDDL_REVISION_1, &narrow, nullptr))
            return false;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(narrow, &present, &dacl, &defaulted);
        const bool set = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, dacl, nullptr) == ERROR_SUCCESS;
        LocalFree(narrow);
        return set && !EveryoneMayChange(path);
    }

    // The owner and access list of `path` as text; empty when unreadable.
    static std::wstring AccessText(const std::wstring& path) {
        constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, kWhat, nullptr, nullptr, nullptr, nullptr,
                                  &descriptor) != ERROR_SUCCESS)
            return {};
        wchar_t* text = nullptr;
        std::wstring result;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kWhat, &text, nullptr)) {
            result = text;
            LocalFree(text);
        }
        LocalFree(descriptor);
        return result;
    }

    std::wstring programData_;
    std::wstring saved_;
    bool hadMaker_ = false;
};

// A folder at any level that another account made (and may still change or
// fill) is moved aside, a new one made, and the command works.
TEST_F(UndoFolderWineTest, ALevelAnotherAccountMadeIsMovedAsideAndTheCommandWorks) {
    ExpectEachPlantedLevelMovedAside(
        [&](const std::wstring& level) {
            return CreateDirectoryW(level.c_str(), nullptr) &&
                   testing_files::WriteBytes(level + L"\\planted.reg", "planted") &&
                   testing_files::GiveToAnotherAccount(level);
        },
        L"");
}

// A junction at any level is moved aside (the link itself, renamed), never
// followed: nothing is written where it leads.
TEST_F(UndoFolderWineTest, AJunctionAtAnyLevelIsMovedAsideNotFollowed) {
    const std::wstring decoy = testing_files::MakeScratchFolder(L"junction-decoy");
    ASSERT_TRUE(testing_files::WriteBytes(decoy + L"\\decoy.txt", "decoy"));
    DWORD error = ERROR_SUCCESS;
    const std::wstring probe = decoy + L"-probe";
    if (!testing_files::MakeJunction(probe, decoy, &error)) {
        testing_files::RemoveScratchFolder(decoy);
        GTEST_SKIP() << "this file system makes no junctions (FSCTL_SET_REPARSE_POINT: "
                     << ToUtf8(win::SystemMessage(error))
                     << "); Wine makes none, so AHiddenLinkAtAnyLevelIsRefusedNotFollowed stands in with Unix links";
    }
    RemoveDirectoryW(probe.c_str());
    ExpectEachPlantedLevelMovedAside(
        [&](const std::wstring& level) {
            DWORD ignored = 0;
            return testing_files::MakeJunction(level, decoy, &ignored);
        },
        decoy);
    testing_files::RemoveScratchFolder(decoy);
}

// Wine's stand-in for a junction: a Unix symbolic link, which Wine follows
// and shows as a plain folder, but whose place the file system names as the
// folder it leads to. What the program opened there is the far end, which it
// must not rename: at any level, to a folder or to a file, the command is
// refused (exit 7), nothing is written through the link and nothing moved.
TEST_F(UndoFolderWineTest, AHiddenLinkAtAnyLevelIsRefusedNotFollowed) {
    const std::wstring decoy = testing_files::MakeScratchFolder(L"link-decoy");
    ASSERT_TRUE(testing_files::WriteBytes(decoy + L"\\decoy.txt", "decoy"));
    if (!testing_files::MakeUnixLink(decoy + L"-probe", decoy)) {
        testing_files::RemoveScratchFolder(decoy);
        GTEST_SKIP() << "no Unix here to make a symbolic link (not under Wine); the junction test covers links";
    }
    Remove(decoy + L"-probe");
    const TreeSnapshot seed = State();
    for (const std::wstring& target : {decoy, decoy + L"\\decoy.txt"}) {
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(Narrow(target) + " at " + Narrow(Level(index)));
            Clear();
            for (int above = 0; above < index; ++above)
                ASSERT_TRUE(CreateDirectoryW(Level(above).c_str(), nullptr));
            ASSERT_TRUE(testing_files::MakeUnixLink(Level(index), target));
            const ProgramRun restore = RunProgram(CliPath(), L"restore --force", nullptr);
            EXPECT_EQ(restore.exitCode, 7u) << restore.out << restore.err;
            EXPECT_NE(restore.err.find("the folder " + Narrow(Level(index)) + " is not the program's own"),
                      std::string::npos)
                << restore.err;
            EXPECT_EQ(TreeDifference(State(), seed), "");
            EXPECT_EQ(testing_files::ReadBytes(decoy + L"\\decoy.txt"), "decoy");
            EXPECT_EQ(EntriesIn(decoy), 1) << "written through the link";
            EXPECT_TRUE(testing_files::Exists(Level(index))) << "the link was moved";
        }
    }
    testing_files::RemoveScratchFolder(decoy);
}

// The program's own folders, made by an administrator but open to Everyone,
// are narrowed to Administrators and SYSTEM; the maker's folder, shared with
// other products, keeps the access it has.
TEST_F(UndoFolderWineTest, TheProgramsOwnFoldersAreNarrowedAndTheMakersFolderIsLeftAsItIs) {
    Clear();
    // The narrowing itself, as the program sets it, on folders of the test:
    // one in a folder that keeps the usual access, one in a folder open to
    // everyone.
    const std::wstring scratch = testing_files::MakeScratchFolder(L"narrowing");
    const std::wstring inOpenFolder = scratch + L"\\open";
    ASSERT_TRUE(CreateDirectoryW(inOpenFolder.c_str(), nullptr));
    const std::wstring plain = scratch + L"\\plain";
    const std::wstring underOpen = inOpenFolder + L"\\narrowed";
    ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(underOpen.c_str(), nullptr));
    ASSERT_TRUE(testing_files::OpenToEveryone(inOpenFolder, EveryoneMayChange));
    const bool holds = NarrowedAsTheProgramDoes(plain);
    const bool holdsUnderOpen = NarrowedAsTheProgramDoes(underOpen);
    testing_files::RemoveScratchFolder(scratch);
    if (!holds)
        GTEST_SKIP() << "this system does not apply an access list for SYSTEM and Administrators alone to a folder "
                        "open to everyone (Wine keeps only a Unix mode, and here left it open): narrowing cannot be "
                        "seen";
    // Wine gives a folder whose list is set the inheritable entries of its
    // parent as well, a protected list or not; its parent's list is made from
    // the Unix mode, so under a folder open to everyone the narrowed folder
    // stays open to everyone and the restore is refused. Windows keeps a
    // protected list as set. The maker's folder is opened to everyone only
    // where a narrowing under it holds.
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(CreateDirectoryW(Level(index).c_str(), nullptr));
        if (index > 0 || holdsUnderOpen) {
            ASSERT_TRUE(testing_files::OpenToEveryone(Level(index), EveryoneMayChange)) << Narrow(Level(index));
        }
    }
    const std::wstring makersAccess = AccessText(Level(0));
    ASSERT_FALSE(makersAccess.empty());
    const ProgramRun restore = RunProgram(CliPath(), L"restore --force", nullptr);
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_EQ(restore.out.find("moved aside"), std::string::npos) << restore.out;
    EXPECT_EQ(AccessText(Level(0)), makersAccess);
    EXPECT_EQ(EveryoneMayChange(Level(0)), holdsUnderOpen);
    EXPECT_FALSE(EveryoneMayChange(Level(1)));
    EXPECT_FALSE(EveryoneMayChange(Level(2)));
    EXPECT_NE(restore.out.find("Undo file: " + Narrow(Level(2)) + "\\lumaret-"), std::string::npos) << restore.out;
}

}  // namespace
}  // namespace lumaret::main_form_test

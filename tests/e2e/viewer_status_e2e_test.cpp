// The restore's viewer check and the status line through the real program.
//
// A Wine prefix has no photoviewer.dll, so the program would ask before every
// restore. For the whole run, a placeholder file stands where the program
// looks for the viewer ("Windows Photo Viewer" in the 64-bit program folder
// the system records), as on a machine with the viewer installed, so every
// test that clicks "Lumaret" sees the success message first. The tests here
// point the system's record at folders of their own instead, with and without
// the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "association/catalogue.h"
#include "base/utf.h"
#include "commands/viewer_presence.h"
#include "e2e/driver.h"
#include "e2e/e2e_helpers.h"
#include "e2e/registry_probe.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "wine/program_folder_override.h"

namespace lumaret::e2e {
namespace {

constexpr wchar_t kViewerFolder[] = L"\\Windows Photo Viewer";
constexpr wchar_t kViewerFile[] = L"\\photoviewer.dll";
const std::wstring kNoneOpen = L"; 0 of 6 ticked types open in the viewer";
const std::wstring kAllRegistered = L"Registered now: JPEG, BMP, PNG, TIFF, WDP, GIF" + kNoneOpen;
const std::wstring kNotRegistered = L"Not registered" + kNoneOpen;

bool WritePlaceholder(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The placeholder viewer of the run; what it made is removed again at the
// end, a viewer that was there before is left alone.
class InstalledViewerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Advapi32RegistryBackend registry;
        const std::u16string programs = RecordedProgramFolder(registry);
        ASSERT_FALSE(programs.empty()) << "the system records no 64-bit program folder";
        const std::wstring folder = std::wstring(programs.begin(), programs.end()) + kViewerFolder;
        const std::wstring file = folder + kViewerFile;
        if (IsFile(file))
            return;
        if (CreateDirectoryW(folder.c_str(), nullptr))
            folder_ = folder;
        if (WritePlaceholder(file))
            file_ = file;
        ASSERT_TRUE(IsFile(file)) << "cannot place the viewer's file at " << Narrow(file);
    }

    void TearDown() override {
        if (!file_.empty())
            DeleteFileW(file_.c_str());
        if (!folder_.empty())
            RemoveDirectoryW(folder_.c_str());
    }

private:
    std::wstring folder_;
    std::wstring file_;
};

[[maybe_unused]] ::testing::Environment* const kInstalledViewer =
    ::testing::AddGlobalTestEnvironment(new InstalledViewerEnvironment);

class ViewerStatusE2eTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareCommandRun(standIn_, folder_)); }

    void TearDown() override {
        CloseThroughExit(app_.get());
        app_.reset();
        programFolderRecord_.reset();
        folder_.reset();
        standIn_.reset();
        ResetViewerRegistry();
    }

    // Starts the program with its 64-bit program folder beside it, holding
    // the viewer's file or not.
    void Launch(bool viewerInstalled) {
        const std::wstring programs = folder_->Folder() + L"\\Program Files";
        ASSERT_TRUE(CreateDirectoryW(programs.c_str(), nullptr));
        if (viewerInstalled) {
            ASSERT_TRUE(CreateDirectoryW((programs + kViewerFolder).c_str(), nullptr));
            ASSERT_TRUE(WritePlaceholder(programs + kViewerFolder + kViewerFile));
        }
        programFolderRecord_ = std::make_unique<testing_programs::ProgramFolderOverride>(programs);
        ASSERT_TRUE(programFolderRecord_->Ok()) << "cannot point the program folder's record at the test's";
        app_ = std::make_unique<RunningApp>(folder_->Exe());
        ASSERT_TRUE(app_->Started()) << Narrow(app_->Error());
        ASSERT_NE(app_->WaitForMainWindow(), nullptr) << "the main window did not appear";
    }

    // Polls the status line until it reads `expected`; returns what it read
    // last.
    std::wstring WaitForState(const std::wstring& expected) const {
        const auto end = std::chrono::steady_clock::now() + kBoxTimeout;
        std::wstring text = app_->ControlText(ids::kLblState);
        while (text != expected && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(Milliseconds(50));
            text = app_->ControlText(ids::kLblState);
        }
        return text;
    }

    // Clicks a command button and answers its success message with OK.
    void RunCommand(int button, const std::wstring& message) {
        standIn_->Forget();
        ASSERT_TRUE(app_->Click(button));
        std::optional<Box> box = app_->WaitForBox();
        ASSERT_TRUE(box.has_value()) << "no message after the command";
        EXPECT_EQ(Narrow(box->text), Narrow(message));
        ASSERT_TRUE(app_->Answer(*box, IDOK));
        EXPECT_TRUE(standIn_->WaitUntilStarted()) << "the Default-apps program was not started";
    }

    std::unique_ptr<DefaultAppsStandIn> standIn_;
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<testing_programs::ProgramFolderOverride> programFolderRecord_;
    std::unique_ptr<RunningApp> app_;
};

TEST_F(ViewerStatusE2eTest, TheStatusLineShowsTheRegistrationAfterEachCommand) {
    Launch(true);
    HWND label = app_->Control(ids::kLblState);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(app_->IsVisible(ids::kLblState));
    // Inside the file-type group box, below the check boxes.
    const RECT place = app_->ControlRect(ids::kLblState);
    const RECT group = app_->ControlRect(ids::kGroupBox1);
    const RECT checkBox = app_->ControlRect(ids::kCbJpeg);
    EXPECT_GE(place.left, group.left);
    EXPECT_LE(place.right, group.right);
    EXPECT_GE(place.top, checkBox.bottom);
    EXPECT_LE(place.bottom, group.bottom);
    EXPECT_EQ(Narrow(app_->ControlText(ids::kLblState)), Narrow(kNotRegistered));

    RunCommand(ids::kBtnLumaret, kRestoreSuccess);
    EXPECT_EQ(Narrow(WaitForState(kAllRegistered)), Narrow(kAllRegistered));

    RunCommand(ids::kBtnPhotosApp, kRevertSuccess);
    EXPECT_EQ(Narrow(WaitForState(kNotRegistered)), Narrow(kNotRegistered));

    // Only some types: named in the order of the check boxes.
    ASSERT_TRUE(app_->SetChecked(ids::kCbJpeg, false));
    ASSERT_TRUE(app_->SetChecked(ids::kCbTiff, false));
    RunCommand(ids::kBtnLumaret, kRestoreSuccess);
    const std::wstring some = L"Registered now: BMP, PNG, WDP, GIF; 0 of 4 ticked types open in the viewer";
    EXPECT_EQ(Narrow(WaitForState(some)), Narrow(some));
}

TEST_F(ViewerStatusE2eTest, AMissingViewerIsAskedAboutBeforeAnythingIsWritten) {
    Launch(false);

    // No: the command ends with nothing written and nothing started.
    ASSERT_TRUE(app_->Click(ids::kBtnLumaret));
    std::optional<Box> question = app_->WaitForBox();
    ASSERT_TRUE(question.has_value()) << "no question about the missing viewer";
    const RegText prompt = kViewerMissingPrompt;
    EXPECT_TRUE(BoxShows(*question, {L"Lumaret", std::wstring(prompt.begin(), prompt.end()), {IDYES, IDNO}, true}));
    EXPECT_EQ(GetWindow(question->window, GW_OWNER), app_->MainWindow());
    ASSERT_TRUE(app_->Answer(*question, IDNO));
    const std::optional<Box> after = app_->WaitForBox(Milliseconds(2000));
    EXPECT_FALSE(after.has_value()) << Narrow(after ? after->text : L"");
    EXPECT_FALSE(RegistryKeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\Applications\\photoviewer.dll"));
    for (const char16_t* progId : ProgIdKeys()) {
        EXPECT_FALSE(RegistryKeyExists(RootKey::ClassesRoot, progId)) << ToUtf8(progId);
    }
    EXPECT_FALSE(RegistryKeyExists(RootKey::LocalMachine, kCapabilitiesKey));
    EXPECT_FALSE(standIn_->WasStarted());
    EXPECT_EQ(Narrow(app_->ControlText(ids::kLblState)), Narrow(kNotRegistered));

    // Yes: the restore goes on as usual.
    ASSERT_TRUE(app_->Click(ids::kBtnLumaret));
    question = app_->WaitForBox();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(Narrow(question->text), ToUtf8(kViewerMissingPrompt));
    ASSERT_TRUE(app_->Answer(*question, IDYES));
    std::optional<Box> success = app_->WaitForBox();
    ASSERT_TRUE(success.has_value()) << "no success message after Yes";
    EXPECT_EQ(Narrow(success->text), Narrow(kRestoreSuccess));
    ASSERT_TRUE(app_->Answer(*success, IDOK));
    EXPECT_TRUE(standIn_->WaitUntilStarted());
    EXPECT_TRUE(RegistryKeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\Applications\\photoviewer.dll"));
    EXPECT_EQ(Narrow(WaitForState(kAllRegistered)), Narrow(kAllRegistered));
}

}  // namespace
}  // namespace lumaret::e2e

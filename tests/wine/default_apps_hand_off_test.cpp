// The Default-apps hand-off shared by the window and the console companion:
// the program looked for in the system folder the system names (here a
// scratch folder given through the hook), the start only for an existing file, and file-system redirection switched off
// around the test and the start for a 32-bit process on 64-bit Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "commands/default_apps.h"
#include "commands/default_apps_win.h"
#include "win/wide_text.h"
#include "wine/scratch_files.h"

namespace lumaret {
namespace {

using testing_files::MakeScratchFolder;
using testing_files::RemoveScratchFolder;
using testing_files::WriteBytes;

class DefaultAppsHandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        systemFolder_ = MakeScratchFolder(L"hand-off-system32");
        hooks_.systemFolder = [this] { return systemFolderAnswer_; };
        systemFolderAnswer_ = win::FromWide(systemFolder_);
        hooks_.disableFsRedirection = [this](void*& state) {
            steps_.push_back("disable");
            state = &redirectionState_;
            return true;
        };
        hooks_.revertFsRedirection = [this](void* state) {
            steps_.push_back("revert");
            EXPECT_EQ(state, &redirectionState_);
            return true;
        };
        hooks_.start = [this](const std::u16string& path) {
            steps_.push_back("start");
            started_.push_back(path);
            if (startThrows_)
                throw std::runtime_error("start failed");
            return startResult_;
        };
    }

    void TearDown() override { RemoveScratchFolder(systemFolder_); }

    std::wstring ProgramPath(const std::u16string& editionName) const {
        return systemFolder_ + L"\\" + win::ToWide(DefaultAppsProgramName(editionName));
    }

    std::wstring systemFolder_;
    std::u16string systemFolderAnswer_;
    DefaultAppsHooks hooks_;
    std::vector<std::string> steps_;
    std::vector<std::u16string> started_;
    int redirectionState_ = 0;
    bool startResult_ = true;
    bool startThrows_ = false;
};

TEST_F(DefaultAppsHandOffTest, StartsAnExistingProgramWithRedirectionOffUnderWow64) {
    const std::wstring program = ProgramPath(u"Microsoft Windows 11 Pro");
    ASSERT_TRUE(WriteBytes(program, "stand-in"));

    struct Case {
        bool wow64;
        bool startResult;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {false, true, {"start"}},
        {false, false, {"start"}},
        {true, true, {"disable", "start", "revert"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wow64);
        steps_.clear();
        started_.clear();
        startResult_ = c.startResult;
        EXPECT_EQ(OpenDefaultAppsScreen(u"Microsoft Windows 11 Pro", c.wow64, hooks_),
                  c.startResult ? DefaultAppsStart::Opened : DefaultAppsStart::NotStarted);
        EXPECT_EQ(steps_, c.steps);
        ASSERT_EQ(started_.size(), 1u);
        EXPECT_EQ(win::ToWide(started_[0]), program);
    }
}

// One trailing separator of the system folder is dropped, so the path has
// exactly one before the program's name.
TEST_F(DefaultAppsHandOffTest, ATrailingSeparatorOfTheSystemFolderIsDropped) {
    const std::wstring program = ProgramPath(u"Microsoft Windows 10 Pro");
    ASSERT_TRUE(WriteBytes(program, "stand-in"));
    systemFolderAnswer_ += u"\\";
    EXPECT_EQ(OpenDefaultAppsScreen(u"Microsoft Windows 10 Pro", false, hooks_), DefaultAppsStart::Opened);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(win::ToWide(started_[0]), program);
}

// The environment's "windir" names nothing: with the program only below the
// folder it names, nothing starts, whether the system names its folder or
// cannot.
TEST_F(DefaultAppsHandOffTest, TheEnvironmentNamesNoFolder) {
    const std::wstring planted = MakeScratchFolder(L"hand-off-windir");
    CreateDirectoryW((planted + L"\\system32").c_str(), nullptr);
    ASSERT_TRUE(
        WriteBytes(planted + L"\\system32\\" + win::ToWide(DefaultAppsProgramName(u"Windows 10 Pro")), "planted"));
    wchar_t windirBefore[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"windir", windirBefore, MAX_PATH);
    SetEnvironmentVariableW(L"windir", planted.c_str());
    for (const bool systemAnswers : {true, false}) {
        SCOPED_TRACE(systemAnswers);
        systemFolderAnswer_ = systemAnswers ? win::FromWide(systemFolder_) : u"";
        EXPECT_EQ(OpenDefaultAppsScreen(u"Windows 10 Pro", false, hooks_), DefaultAppsStart::NotFound);
        EXPECT_TRUE(started_.empty());
    }
    SetEnvironmentVariableW(L"windir", length > 0 && length < MAX_PATH ? windirBefore : nullptr);
    RemoveScratchFolder(planted);
}

TEST_F(DefaultAppsHandOffTest, NothingStartsWithoutTheFileAndRedirectionComesBack) {
    // Missing altogether, then a folder that bears the program's name.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder);
        if (folder) {
            ASSERT_TRUE(CreateDirectoryW(ProgramPath(u"Microsoft Windows 10 Pro").c_str(), nullptr));
        }
        steps_.clear();
        EXPECT_EQ(OpenDefaultAppsScreen(u"Microsoft Windows 10 Pro", true, hooks_), DefaultAppsStart::NotFound);
        EXPECT_EQ(steps_, (std::vector<std::string>{"disable", "revert"}));
        EXPECT_TRUE(started_.empty());
    }
}

TEST_F(DefaultAppsHandOffTest, RedirectionComesBackWhenTheStartThrows) {
    ASSERT_TRUE(WriteBytes(ProgramPath(u"Microsoft Windows 10 Pro"), "stand-in"));
    startThrows_ = true;
    EXPECT_THROW(OpenDefaultAppsScreen(u"Microsoft Windows 10 Pro", true, hooks_), std::runtime_error);
    EXPECT_EQ(steps_, (std::vector<std::string>{"disable", "start", "revert"}));
}

}  // namespace
}  // namespace lumaret

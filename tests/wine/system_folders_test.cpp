// The system and program folders as the running system names them, and the
// viewer check that builds on them: what the environment says does not count.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"
#include "commands/viewer_presence_win.h"
#include "system/system_win.h"
#include "wine/program_folder_override.h"
#include "wine/scratch_files.h"

namespace lumaret {
namespace {

using testing_files::MakeScratchFolder;
using testing_files::RemoveScratchFolder;
using testing_files::WriteBytes;

// An environment variable of this process set for the object's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t before[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(name, before, MAX_PATH);
        had_ = length > 0 && length < MAX_PATH;
        before_ = had_ ? std::wstring(before, length) : std::wstring();
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? before_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* name_;
    std::wstring before_;
    bool had_ = false;
};

TEST(SystemFoldersTest, TheSystemFolderIsTheSystemsWhateverWindirSays) {
    wchar_t expected[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(expected, MAX_PATH), 0u);
    ScopedVariable windir(L"windir", L"C:\\evil");
    ScopedVariable systemRoot(L"SystemRoot", L"C:\\evil");
    EXPECT_EQ(ToUtf8(SystemFolder()), ToUtf8(std::u16string(expected, expected + wcslen(expected))));
}

// A viewer where the environment points, and none in the folder the system
// records: not found, and the path reported is the recorded folder's.
TEST(SystemFoldersTest, TheViewerIsLookedForWhereTheSystemRecordsTheProgramFolder) {
    const std::wstring planted = MakeScratchFolder(L"planted-programs");
    const std::wstring recorded = MakeScratchFolder(L"recorded-programs");
    CreateDirectoryW((planted + L"\\Windows Photo Viewer").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(planted + L"\\Windows Photo Viewer\\photoviewer.dll", "planted"));
    CreateDirectoryW((recorded + L"\\Windows Photo Viewer").c_str(), nullptr);
    {
        testing_programs::ProgramFolderOverride record(recorded);
        ASSERT_TRUE(record.Ok());
        ScopedVariable programW6432(L"ProgramW6432", planted);
        ScopedVariable programFiles(L"ProgramFiles", planted);
        const std::wstring expected = recorded + L"\\Windows Photo Viewer\\photoviewer.dll";

        ViewerLookup lookup = FindInstalledViewer();
        EXPECT_FALSE(lookup.found);
        EXPECT_EQ(ToUtf8(lookup.path), ToUtf8(std::u16string(expected.begin(), expected.end())));

        ASSERT_TRUE(WriteBytes(expected, "recorded"));
        lookup = FindInstalledViewer();
        EXPECT_TRUE(lookup.found);
    }
    RemoveScratchFolder(planted);
    RemoveScratchFolder(recorded);
}

}  // namespace
}  // namespace lumaret

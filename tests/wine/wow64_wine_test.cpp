// What only the 32-bit build does, as a WOW64 process on 64-bit Windows: it
// knows itself as such, and looks for the Default-apps program in the real
// system folder with file-system redirection off, turning it on again
// afterwards. The end-to-end tests cover the rest through the programs. Built into the
// 32-bit build's tests only; they run in a 64-bit Wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "commands/default_apps.h"
#include "commands/default_apps_win.h"
#include "system/system_win.h"
#include "wine/scratch_files.h"
#include "wow64_file_system.h"

namespace lumaret {
namespace {

using testing_files::ReadBytes;
using testing_files::WriteBytes;

TEST(Wow64Test, TheThirtyTwoBitBuildRunsAsAWow64Process) {
    EXPECT_TRUE(DetectWow64());
    // The machine beneath: an x86 process on an x64 system.
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    const auto isWow64Process2 = reinterpret_cast<IsWow64Process2Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process2")));
    if (isWow64Process2) {
        USHORT process = 0;
        USHORT native = 0;
        ASSERT_TRUE(isWow64Process2(GetCurrentProcess(), &process, &native));
        EXPECT_EQ(process, IMAGE_FILE_MACHINE_I386);
        EXPECT_EQ(native, IMAGE_FILE_MACHINE_AMD64);
    }
}

// A Default-apps program in the real system folder and a different one of the
// same name in the 32-bit one: the hand-off with the program's own
// redirection switch sees the first, and redirection is on again afterwards.
class Wow64HandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        windir_ = WindowsFolder();
        ASSERT_FALSE(windir_.empty());
        const std::u16string program = DefaultAppsProgramName(u"Microsoft Windows 10");
        program_ = std::wstring(program.begin(), program.end());
        test::RedirectionOffInScope realFolders;
        for (const wchar_t* folder : {L"system32", L"syswow64"}) {
            ASSERT_EQ(GetFileAttributesW(In(folder, program_).c_str()), INVALID_FILE_ATTRIBUTES)
                << "the prefix has a program of that name of its own";
        }
        ours_ = true;
        // Only in the 32-bit folder: seen through "system32" exactly while
        // redirection is on.
        ASSERT_TRUE(WriteBytes(In(L"syswow64", kMarker), "32-bit folder"));
    }

    void TearDown() override {
        if (!ours_)
            return;
        test::RedirectionOffInScope realFolders;
        for (const wchar_t* folder : {L"system32", L"syswow64"})
            DeleteFileW(In(folder, program_).c_str());
        DeleteFileW(In(L"syswow64", kMarker).c_str());
    }

    static std::wstring WindowsFolder() {
        wchar_t text[MAX_PATH] = {};
        const UINT length = GetSystemWindowsDirectoryW(text, MAX_PATH);
        return length < MAX_PATH ? std::wstring(text, length) : std::wstring();
    }

    std::wstring In(const wchar_t* folder, const std::wstring& name) const {
        return windir_ + L"\\" + folder + L"\\" + name;
    }

    bool RedirectionIsOn() const {
        return GetFileAttributesW(In(L"system32", kMarker).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The hand-off as the program runs it under WOW64, with the real system
    // folder and switch; the start only reads what the path holds at that
    // moment.
    bool HandOff() {
        DefaultAppsHooks hooks;
        hooks.systemFolder = [] { return SystemFolder(); };
        hooks.disableFsRedirection = [](void*& state) { return DisableFsRedirection(state); };
        hooks.revertFsRedirection = [](void* state) { return RevertFsRedirection(state); };
        hooks.start = [this](const std::u16string& path) {
            started_ = std::wstring(path.begin(), path.end());
            redirectionOnAtStart_ = RedirectionIsOn();
            startedProgram_ = ReadBytes(started_);
            return true;
        };
        return OpenDefaultAppsScreen(u"Microsoft Windows 10", DetectWow64(), hooks) == DefaultAppsStart::Opened;
    }

    static constexpr wchar_t kMarker[] = L"lumaret-wow64-marker.txt";
    std::wstring windir_;
    std::wstring program_;
    std::wstring started_;
    std::string startedProgram_;
    bool redirectionOnAtStart_ = true;
    bool ours_ = false;  // the files of that name are the test's to remove
};

TEST_F(Wow64HandOffTest, StartsTheProgramOfTheRealSystemFolder) {
    {
        test::RedirectionOffInScope realFolders;
        ASSERT_TRUE(WriteBytes(In(L"system32", program_), "64-bit system folder"));
        ASSERT_TRUE(WriteBytes(In(L"syswow64", program_), "32-bit system folder"));
    }
    ASSERT_TRUE(RedirectionIsOn());
    EXPECT_TRUE(HandOff());
    EXPECT_EQ(started_, In(L"system32", program_));
    EXPECT_EQ(startedProgram_, "64-bit system folder");
    EXPECT_FALSE(redirectionOnAtStart_);
    EXPECT_TRUE(RedirectionIsOn()) << "redirection is still off";
}

TEST_F(Wow64HandOffTest, AProgramOnlyInTheThirtyTwoBitFolderIsNotStarted) {
    {
        test::RedirectionOffInScope realFolders;
        ASSERT_TRUE(WriteBytes(In(L"syswow64", program_), "32-bit system folder"));
    }
    EXPECT_FALSE(HandOff());
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(RedirectionIsOn()) << "redirection is still off";
}

}  // namespace
}  // namespace lumaret

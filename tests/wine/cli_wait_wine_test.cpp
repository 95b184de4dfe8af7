// lumaret-cli.exe's restore --open-settings --wait, run as a separate process
// in the Wine prefix while the test writes the user's choices as Settings
// would; and the product's watch on those keys, through HKEY_USERS.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "key_tree_cleanup.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "registry_values.h"
#include "status/default_choice_watch_win.h"
#include "win/token_user.h"
#include "wine/program_run.h"

namespace lumaret {
namespace {

using namespace testing_programs;

// The extensions the tests pick for.
constexpr const char16_t* kPicked[] = {u".png", u".gif"};

// Runs restore with --wait against choice keys that the tests write themselves, either while the
// program waits or before it starts. Since the tests here change the associations through restore,
// TearDown runs revert as well as clearing the choices.
class CliWaitWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileExists(CliPath())) << Narrow(CliPath()) << " is not built";
        CleanChoices();
    }

    void TearDown() override {
        EXPECT_EQ(RunProgram(CliPath(), L"revert", nullptr).exitCode, 0u);
        CleanChoices();
    }

    // Narrower than deleting the extension's whole key: just the two choice subkeys go, and
    // anything else stored under .png or .gif stays.
    void CleanChoices() {
        for (const char16_t* extension : kPicked) {
            for (const char16_t* choiceKey : {u"\\UserChoice", u"\\UserChoiceLatest"})
                (void)test::DeleteKeyTree(backend_, RootKey::CurrentUser,
                                          kFileExtsKeyPrefix + RegText(extension) + choiceKey, test::kAllAccessView);
        }
    }

    // Creates the choice key if it is missing and writes its ProgId. Done while the console waits,
    // this is the change it has to notice.
    void Choose(const RegText& extension, const RegText& choiceKey, const RegText& progId) {
        Registry reg(backend_, RootKey::CurrentUser, test::kAllAccessView);
        ASSERT_TRUE(reg.OpenRegistryKey(kFileExtsKeyPrefix + extension + u"\\" + choiceKey, CreateMode::CreateMissing));
        reg.WriteTextValue(u"ProgId", progId);
    }

    Advapi32RegistryBackend backend_;
};

// The console is started with its output in a file the test reads while it
// runs: the choices are written once it says it waits.
TEST_F(CliWaitWineTest, TheWaitReturnsZeroOnceEveryListedTypeOpensInTheViewer) {
    const std::wstring out = TempFolder() + L"\\lumaret-cli-wait-" + std::to_wstring(GetCurrentProcessId()) + L".out";
    // The handle must be inheritable, and CreateProcessW must be told to inherit handles, or the
    // child could not write to the file.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    // Sharing for reading and writing lets the test open the file while the child still holds it
    // open for writing.
    HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    // Kept in a mutable string because CreateProcessW may modify the command line buffer it is
    // given.
    std::wstring commandLine =
        L"\"" + CliPath() + L"\" restore --types png,gif --scope user --force --open-settings --wait 90";
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(CliPath().c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    // The child has its own inherited copy. Closing this one before the ASSERT means it does not
    // leak if the start failed.
    CloseHandle(file);
    ASSERT_TRUE(started);

    // Polls until the waiting line appears, 60 seconds pass or the process exits. The 50 ms wait
    // on the process doubles as the pause between reads, so an early exit ends the loop at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadText(out).find("Waiting: ") == std::string::npos && std::chrono::steady_clock::now() < end &&
           WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    }
    EXPECT_NE(ReadText(out).find("Waiting: up to 90 s for Windows Photo Viewer to be chosen for .png, .gif\r\n"),
              std::string::npos)
        << ReadText(out);
    Choose(u".png", u"UserChoice", u"PhotoViewer.FileAssoc.Png");
    // Leaves .gif with another program for a moment, so the wait has to go on after this change.
    // The next write, to UserChoiceLatest, overrides it and completes the list.
    Choose(u".gif", u"UserChoice", u"OtherViewer.gif");
    Choose(u".gif", u"UserChoiceLatest", u"PhotoViewer.FileAssoc.Gif");

    // Shorter than the 90 seconds given to the console, so a program that misses the choices is
    // normally still running here and shows up as not ended, rather than as a timeout of its own.
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 99);
    // Starts at a value that cannot pass for success if the exit code is not read.
    DWORD exitCode = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Read before the file is deleted, so the failure messages below can still show the output.
    const std::string text = ReadText(out);
    DeleteFileW(out.c_str());
    EXPECT_TRUE(ended) << "the wait did not end on the choices";
    EXPECT_EQ(exitCode, 0u) << text;
    EXPECT_NE(text.find("Chosen: .png opens in Windows Photo Viewer\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Verdict: Windows Photo Viewer opens every listed type\r\n"), std::string::npos) << text;
}

TEST_F(CliWaitWineTest, AfterAShortWaitTheTypesNotChosenAreNamedAndTheExitCodeIsOne) {
    // Chosen before the run starts, so the waiting line and the verdict name .gif alone. Nothing
    // is written during the 2 seconds, and the run ends with exit code 1.
    Choose(u".png", u"UserChoice", u"PhotoViewer.FileAssoc.Png");
    const ProgramRun run =
        RunProgram(CliPath(), L"restore --types png,gif --scope user --force --open-settings --wait 2", nullptr);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_NE(run.out.find("Waiting: up to 2 s for Windows Photo Viewer to be chosen for .gif\r\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Verdict: after 2 s these types do not open in Windows Photo Viewer: .gif\r\n"),
              std::string::npos)
        << run.out;
}

// The watch on a hive named under HKEY_USERS (the signed-in user's, when an
// administrator's account runs the program): a change below the FileExts key
// ends the wait, and with none the time ends it.
TEST(DefaultChoiceWatchWineTest, AChoiceWrittenInTheUsersHiveEndsTheWaitAndTimeEndsItOtherwise) {
    // The process's own SID is used, but marked as another user's, so the hive is reached through
    // HKEY_USERS instead of HKEY_CURRENT_USER. The test has no fixture and deletes its key itself.
    const std::u16string sid = win::ProcessUserSid();
    ASSERT_TRUE(IsSidText(sid));
    const UserHive hive = HiveOf({DesktopUser::Kind::OtherUser, sid, u"", u""});
    Advapi32RegistryBackend backend;
    const RegText key = kFileExtsKeyPrefix + RegText(u".gif\\UserChoice");

    // Nothing is written during this one second, so the wait must report no change.
    const std::unique_ptr<DefaultChoiceWait> idle = StartDefaultChoiceWait(hive, 1);
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(idle->WaitForChange());

    // Started before the write, while WaitForChange is called after it. A change made in between
    // must still count, so the watch has to be in place from the start call.
    const std::unique_ptr<DefaultChoiceWait> wait = StartDefaultChoiceWait(hive, 60);
    ASSERT_NE(wait, nullptr);
    {
        // The block ends the Registry object's life before the wait begins.
        Registry reg(backend, RootKey::Users, test::kAllAccessView);
        ASSERT_TRUE(reg.OpenRegistryKey(hive.Key(key), CreateMode::CreateMissing));
        reg.WriteTextValue(u"ProgId", u"PhotoViewer.FileAssoc.Gif");
    }
    // A missed write would make this return false after 60 seconds.
    EXPECT_TRUE(wait->WaitForChange());
    (void)test::DeleteKeyTree(backend, RootKey::Users, hive.Key(key), test::kAllAccessView);
}

}  // namespace
}  // namespace lumaret

// The hand-off to the viewer's own page in Default apps. Wine has no Settings:
// a marker program registered for the "ms-settings" scheme stands in for it
// and keeps the command line it was started with. The test gives the prefix
// the build record of Windows 11 23H2 (build number and update revision), or
// of Windows 10, and puts the record back afterwards. The desktop shell's
// user is the test's own (a test window is made the shell window where Wine
// has none), and the programs run elevated as the test program does, so the
// page goes through the desktop shell's process, as on Windows.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/control_ids.h"
#include "e2e/driver.h"
#include "e2e/e2e_helpers.h"
#include "e2e/registry_probe.h"
#include "wine/program_run.h"
#include "wine/test_shell_window.h"

namespace lumaret::e2e {
namespace {

using testing_programs::ProgramRun;
using testing_programs::RunProgram;

constexpr wchar_t kVersionRecord[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// SetUp saves the values in this order and TearDown writes them back by the same index. SetBuild
// names the same three itself, so a value added there must be added here too, or it would not be
// put back.
constexpr const wchar_t* kBuildValues[] = {L"CurrentBuildNumber", L"CurrentBuild", L"UBR"};
// The spaces stay percent-encoded: the tests compare this text unit for unit with the argument the
// handler received and with the console's output.
const std::wstring kPage = L"ms-settings:defaultapps?registeredAppMachine=Windows%20Photo%20Viewer";

std::wstring MarkerProgram() {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"LUMARET_MARKER_PROGRAM", value, MAX_PATH);
    // Zero means the variable is unset or empty. A path that does not fit makes the call return
    // the size it needs, which is at least MAX_PATH, so that case also gives an empty string
    // instead of a broken path.
    return length > 0 && length < MAX_PATH ? WinePathFromLinux(value) : std::wstring();
}

// A value of the machine's version record in the 64-bit view, as stored;
// nullopt when it is not there.
std::optional<RegValue> ReadRecord(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVersionRecord, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<RegValue> value;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // Type and bytes are kept raw, without interpreting them, so that WriteRecord can put back
        // just what was there.
        value = RegValue{static_cast<ValueType>(type), Bytes(size)};
        if (RegQueryValueExW(key, name, nullptr, &type, value->data.data(), &size) != ERROR_SUCCESS)
            value.reset();
    }
    RegCloseKey(key);
    return value;
}

// Writes the value as given, or removes it for nullopt.
bool WriteRecord(const wchar_t* name, const std::optional<RegValue>& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVersionRecord, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    const LONG status = value ? RegSetValueExW(key, name, 0, static_cast<DWORD>(value->type), value->data.data(),
                                               static_cast<DWORD>(value->data.size()))
                              : RegDeleteValueW(key, name);
    RegCloseKey(key);
    // Removing a value that is already absent reaches the wanted state, so it counts as success.
    // For a write the same status is a failure.
    return status == ERROR_SUCCESS || (!value && status == ERROR_FILE_NOT_FOUND);
}

// The bytes go low first, as a REG_DWORD is stored: 4317 is 0x10DD and becomes DD 10 00 00.
RegValue Dword(std::uint32_t number) {
    return {ValueType::Dword,
            {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

// The arguments the stand-in for Settings was started with, after its own
// name; nullopt when it has not run (within `timeout`).
std::optional<std::vector<std::wstring>> HandlerArguments(const std::wstring& handler, Milliseconds timeout) {
    const std::wstring record = handler + L".ran";
    std::optional<std::vector<std::wstring>> arguments;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto read = [&] {
        // Writing is not shared, so the open fails while the marker still holds the file open for
        // writing, and the loop below tries again instead of reading half a record.
        HANDLE file = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        // The buffer is zeroed and the read stops one unit short of its end, so the text is always
        // terminated.
        wchar_t text[2048] = {};
        DWORD bytes = 0;
        ReadFile(file, text, sizeof(text) - sizeof(wchar_t), &bytes, nullptr);
        CloseHandle(file);
        // An empty file counts as not yet written. CommandLineToArgvW would turn an empty string
        // into the path of the test program itself.
        if (bytes == 0)
            return false;
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(text, &count);
        if (!argv)
            return false;
        // Skips the program's own name; with a count of zero the range stays empty. The strings
        // are copied before LocalFree releases the block that holds them all.
        arguments.emplace(argv + (count > 0 ? 1 : 0), argv + count);
        LocalFree(argv);
        return true;
    };
    // The record is looked for at least once, even with a zero timeout. A test that expects no
    // record waits the whole timeout.
    while (!read() && std::chrono::steady_clock::now() < deadline)
        Sleep(100);
    return arguments;
}

// Registers a copy of the marker program as the "ms-settings" handler and keeps the machine's
// build record for TearDown. Each test then picks a build with SetBuild before it starts the
// program, and afterwards reads what reached the handler through HandlerArguments.
class SettingsPageE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(MarkerProgram().empty()) << "LUMARET_MARKER_PROGRAM is not set";
        ASSERT_TRUE(shell_.Ready()) << "no desktop shell of the test's own user";
        for (const wchar_t* name : kBuildValues)
            savedRecord_.push_back(ReadRecord(name));
        // googletest runs TearDown even when SetUp stops at a failed assertion. The flag tells it
        // whether all the old values were read and may be written back.
        recordSaved_ = true;
        // A fatal failure inside a helper only leaves that helper, so the macro is needed to stop
        // here, before folder_ is used.
        ASSERT_NO_FATAL_FAILURE(PrepareCommandRun(standIn_, folder_));
        handler_ = folder_->Folder() + L"\\settings-stand-in.exe";
        ASSERT_TRUE(CopyFileW(MarkerProgram().c_str(), handler_.c_str(), FALSE)) << Narrow(MarkerProgram());
        // The shell puts the address in place of %1. The quotes keep it, and a handler path with
        // spaces, in one piece, and the tests expect exactly one argument.
        const std::u16string command = u"\"" + ToU16(handler_) + u"\" \"%1\"";
        ASSERT_TRUE(WriteRegistryText(RootKey::ClassesRoot, u"ms-settings", u"", u"URL:ms-settings"));
        // The presence of this value, even with empty text, is what marks the key as a URL scheme.
        ASSERT_TRUE(WriteRegistryText(RootKey::ClassesRoot, u"ms-settings", u"URL Protocol", u""));
        ASSERT_TRUE(WriteRegistryText(RootKey::ClassesRoot, u"ms-settings\\shell\\open\\command", u"", command));
    }

    void TearDown() override {
        // The program has to end first: the steps below take away its registry state and the
        // folder it runs from.
        CloseThroughExit(app_.get());
        app_.reset();
        RemoveRegistryTree(RootKey::ClassesRoot, u"ms-settings");
        if (recordSaved_) {
            // A value that was absent at the start was saved as nullopt and is deleted here.
            // EXPECT rather than ASSERT lets the rest of the clean-up run when one value cannot be
            // written.
            for (std::size_t i = 0; i < savedRecord_.size(); ++i)
                EXPECT_TRUE(WriteRecord(kBuildValues[i], savedRecord_[i])) << Narrow(kBuildValues[i]);
        }
        ResetViewerRegistry();
        folder_.reset();
        standIn_.reset();
    }

    // Gives both build-number values the same text and the revision a REG_DWORD. Its assertions
    // leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void SetBuild(const wchar_t* number, std::uint32_t revision) {
        const std::wstring text = number;
        const RegValue build{ValueType::Sz, TextValueBytes(ToU16(text))};
        ASSERT_TRUE(WriteRecord(L"CurrentBuildNumber", build));
        ASSERT_TRUE(WriteRecord(L"CurrentBuild", build));
        ASSERT_TRUE(WriteRecord(L"UBR", Dword(revision)));
    }

    // Runs the console program that lies in the same folder as the program under test, not in
    // folder_. A failed start is recorded without ending the test, so the caller's own checks
    // still report the output.
    ProgramRun RunCli(const std::wstring& arguments) {
        const std::wstring exe = ProgramUnderTest();
        ProgramRun run = RunProgram(exe.substr(0, exe.find_last_of(L"\\/")) + L"\\lumaret-cli.exe", arguments, nullptr);
        EXPECT_EQ(run.failure, "");
        return run;
    }

    static std::u16string ToU16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

    // Declared first and so destroyed last, after the members that follow it.
    test::ShellOfTheProcessUser shell_;
    std::vector<std::optional<RegValue>> savedRecord_;
    bool recordSaved_ = false;
    std::unique_ptr<DefaultAppsStandIn> standIn_;
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<RunningApp> app_;
    std::wstring handler_;
};

TEST_F(SettingsPageE2eTest, AfterAWindowRestoreOnWindows11TheViewersPageOpens) {
    ASSERT_NO_FATAL_FAILURE(SetBuild(L"22631", 4317));
    app_ = std::make_unique<RunningApp>(folder_->Exe());
    ASSERT_TRUE(app_->Started()) << Narrow(app_->Error());
    ASSERT_NE(app_->WaitForMainWindow(), nullptr) << "the main window did not appear";
    ASSERT_TRUE(app_->Click(ids::kBtnLumaret));
    const std::optional<Box> box = app_->WaitForBox();
    ASSERT_TRUE(box.has_value()) << "no message after the restore";
    EXPECT_EQ(Narrow(box->text), Narrow(kRestoreToPageSuccess));
    ASSERT_TRUE(app_->Answer(*box, IDOK));

    const std::optional<std::vector<std::wstring>> arguments = HandlerArguments(handler_, kBoxTimeout);
    ASSERT_TRUE(arguments) << "the stand-in for Settings was not started";
    EXPECT_EQ(*arguments, std::vector<std::wstring>{kPage});
    EXPECT_FALSE(standIn_->WasStarted()) << "the Default-apps program was started as well";
}

TEST_F(SettingsPageE2eTest, AfterAConsoleRestoreOnWindows11TheViewersPageOpens) {
    ASSERT_NO_FATAL_FAILURE(SetBuild(L"22631", 4317));
    const ProgramRun restore = RunCli(L"restore --open-settings");
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    // One search for both lines, with their line ends, also proves that they follow each other
    // directly.
    EXPECT_NE(restore.out.find("Next: press \"Set default\" on the viewer's page in Default apps\r\n"
                               "Settings: the viewer's page in Default apps opened (" +
                               Narrow(kPage) + ")\r\n"),
              std::string::npos)
        << restore.out;

    const std::optional<std::vector<std::wstring>> arguments = HandlerArguments(handler_, kBoxTimeout);
    ASSERT_TRUE(arguments) << "the stand-in for Settings was not started";
    EXPECT_EQ(*arguments, std::vector<std::wstring>{kPage});
    EXPECT_FALSE(standIn_->WasStarted()) << "the Default-apps program was started as well";
}

// Windows 10, and Windows 11 before its April 2023 update: the Default-apps
// program as on every earlier system; the page's handler is never asked.
TEST_F(SettingsPageE2eTest, OnEarlierBuildsTheDefaultAppsProgramStartsAsBefore) {
    // The second pair has a Windows 11 build number, so the number alone cannot decide the
    // outcome: the revision has to count as well.
    for (const auto& [build, revision] : {std::pair{L"19045", 5371u}, std::pair{L"22621", 1554u}}) {
        SCOPED_TRACE(Narrow(build));
        ASSERT_NO_FATAL_FAILURE(SetBuild(build, revision));
        // Clears the previous round, so that a start seen for the first build cannot pass for one
        // of the second.
        standIn_->Forget();
        const ProgramRun restore = RunCli(L"restore --open-settings");
        EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
        EXPECT_NE(restore.out.find("Next: in Default apps (Choose default apps) -> Photo Viewer, choose 'Windows "
                                   "Photo Viewer'\r\nSettings: Default-apps screen opened\r\n"),
                  std::string::npos)
            << restore.out;
        EXPECT_TRUE(standIn_->WaitUntilStarted()) << "the Default-apps program was not started";
    }
    // One check after the loop covers both builds, since nothing in the test deletes the handler's
    // record between the rounds.
    EXPECT_FALSE(HandlerArguments(handler_, Milliseconds(2000))) << "the stand-in for Settings was started";
}

}  // namespace
}  // namespace lumaret::e2e

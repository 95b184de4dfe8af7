// What only the 32-bit build does, through the real programs, as WOW64
// processes on 64-bit Windows: the product name read in the 64-bit registry
// view, both commands landing in the 64-bit view exactly as the 64-bit
// build's do and nothing under Wow6432Node, the viewer looked for in the 64-bit
// program folder, and the Default-apps program started from the real system
// folder. Built into the 32-bit build's tests only; they run in a 64-bit Wine
// prefix. LUMARET_CLI64 names the 64-bit build's lumaret-cli.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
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
#include "wow64_file_system.h"

namespace lumaret::e2e {
namespace {

using testing_programs::Directory;
using testing_programs::FileExists;
using testing_programs::ProgramRun;
using testing_programs::RunProgram;

constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr wchar_t kViewer64[] = L"C:\\Program Files\\Windows Photo Viewer\\photoviewer.dll";

std::wstring EnvironmentText(const wchar_t* name) {
    wchar_t text[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, text, MAX_PATH);
    return length < MAX_PATH ? std::wstring(text, length) : std::wstring();
}

// ProductName in one registry view; nullopt when it is missing.
std::optional<std::wstring> ReadProductName(REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t text[256] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key, L"ProductName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::wstring(text);
}

bool WriteProductName(REGSAM view, const std::optional<std::wstring>& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS)
        return false;
    LONG status = ERROR_SUCCESS;
    if (name) {
        status = RegSetValueExW(key, L"ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name->c_str()),
                                static_cast<DWORD>((name->size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteValueW(key, L"ProductName");
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Every key and value of the machine and user hives in the 64-bit view, which
// shows the 32-bit view's keys below their Wow6432Node keys: "HKLM\path" for
// a key and "HKLM\path|name" for a value (key paths in lower case, as the
// registry compares them) to type and bytes.
// HKLM\SYSTEM and HKLM\HARDWARE are left out: Wine keeps device keys there
// that change from run to run and between Wine versions.
using RegistrySnapshot = std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>>;

void AddKey(HKEY root, const std::wstring& label, const std::wstring& path, RegistrySnapshot* out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    std::wstring lower = path;
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    // The key itself without "|", so that it never meets its default value.
    (*out)[label + L"\\" + lower] = {};
    const std::wstring prefix = label + L"\\" + lower + L"|";
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, longestData = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values, &longestName,
                     &longestData, nullptr, nullptr);
    std::vector<wchar_t> name(longestName + 2);
    std::vector<BYTE> data(longestData + 2);
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) == ERROR_SUCCESS)
            (*out)[prefix + std::wstring(name.data(), nameLength)] = {type, {data.begin(), data.begin() + dataSize}};
    }
    std::vector<std::wstring> children;
    std::vector<wchar_t> child(longestSubkey + 2);
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD length = static_cast<DWORD>(child.size());
        if (RegEnumKeyExW(key, i, child.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            children.emplace_back(child.data(), length);
    }
    RegCloseKey(key);
    for (const std::wstring& name64 : children) {
        const std::wstring below = path.empty() ? name64 : path + L"\\" + name64;
        if (root == HKEY_LOCAL_MACHINE &&
            (_wcsicmp(below.c_str(), L"SYSTEM") == 0 || _wcsicmp(below.c_str(), L"HARDWARE") == 0))
            continue;
        AddKey(root, label, below, out);
    }
}

RegistrySnapshot WholeRegistry() {
    RegistrySnapshot snapshot;
    AddKey(HKEY_LOCAL_MACHINE, L"HKLM", L"", &snapshot);
    AddKey(HKEY_CURRENT_USER, L"HKCU", L"", &snapshot);
    return snapshot;
}

// The entries at and below every Wow6432Node key: the 32-bit view.
RegistrySnapshot ThirtyTwoBitView(const RegistrySnapshot& whole) {
    RegistrySnapshot part;
    for (const auto& entry : whole) {
        if (entry.first.find(L"\\wow6432node") != std::wstring::npos)
            part.insert(entry);
    }
    return part;
}

// The entries that differ, one per line, for a failure message.
std::string Differences(const RegistrySnapshot& expected, const RegistrySnapshot& actual) {
    std::string text;
    int shown = 0;
    auto note = [&](const std::wstring& name, const char* what) {
        if (++shown <= 40)
            text += "  " + Narrow(name) + ": " + what + "\n";
    };
    for (const auto& [name, value] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            note(name, "missing");
        else if (found->second != value)
            note(name, "differs");
    }
    for (const auto& entry : actual) {
        if (expected.count(entry.first) == 0)
            note(entry.first, "added");
    }
    if (shown > 40)
        text += "  and " + std::to_string(shown - 40) + " more\n";
    return text;
}

class Wow64ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::RunsUnderWow64()) << "the 32-bit tests must run in a 64-bit prefix";
        ASSERT_FALSE(ProgramUnderTest().empty()) << "LUMARET_EXE is not set";
        cli_ = Directory(ProgramUnderTest()) + L"\\lumaret-cli.exe";
        ASSERT_TRUE(FileExists(cli_)) << Narrow(cli_) << " is not built";
        ResetViewerRegistry();
    }

    void TearDown() override { ResetViewerRegistry(); }

    ProgramRun Cli(const std::wstring& arguments) const {
        ProgramRun run = RunProgram(cli_, arguments, nullptr);
        EXPECT_EQ(run.failure, "");
        return run;
    }

    std::wstring cli_;
};

TEST_F(Wow64ProgramTest, TheGateReadsTheProductNameInTheSixtyFourBitView) {
    const std::optional<std::wstring> before64 = ReadProductName(KEY_WOW64_64KEY);
    const std::optional<std::wstring> before32 = ReadProductName(KEY_WOW64_32KEY);
    struct Case {
        const wchar_t* view64;
        const wchar_t* view32;
        DWORD exitCode;
    } const cases[] = {
        {L"Microsoft Windows 7 Professional", L"Windows 10 Pro", 3},
        {L"Windows 10 Pro", L"Microsoft Windows 7 Professional", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.view64));
        ASSERT_TRUE(WriteProductName(KEY_WOW64_64KEY, std::wstring(c.view64)));
        ASSERT_TRUE(WriteProductName(KEY_WOW64_32KEY, std::wstring(c.view32)));
        ASSERT_EQ(ReadProductName(KEY_WOW64_64KEY), std::optional<std::wstring>(c.view64))
            << "the two views are one key here";
        const ProgramRun run = Cli(L"restore --types png");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        if (c.exitCode == 3) {
            EXPECT_NE(run.err.find(Narrow(c.view64) + " is not a supported operating system"), std::string::npos)
                << run.err;
        }
    }
    EXPECT_TRUE(WriteProductName(KEY_WOW64_64KEY, before64));
    EXPECT_TRUE(WriteProductName(KEY_WOW64_32KEY, before32));
}

// The 64-bit build's console companion and the 32-bit one run the same
// commands one after the other; each leaves the whole registry as the other
// does, and the 32-bit one writes nothing into the 32-bit view.
TEST_F(Wow64ProgramTest, RestoreAndRevertLeaveTheRegistryOfTheSixtyFourBitBuild) {
    const std::wstring cli64 = WinePathFromLinux(EnvironmentText(L"LUMARET_CLI64"));
    ASSERT_TRUE(FileExists(cli64)) << "the 64-bit build's lumaret-cli.exe is needed (LUMARET_CLI64='" << Narrow(cli64)
                                   << "'): build the win64 preset first";
    auto run = [](const std::wstring& exe, const wchar_t* command) {
        const ProgramRun result = RunProgram(exe, command, nullptr);
        EXPECT_EQ(result.failure, "");
        EXPECT_EQ(result.exitCode, 0u) << Narrow(exe) << " " << Narrow(command) << "\n" << result.out << result.err;
    };
    // Both start from what a revert leaves.
    run(cli64, L"revert");
    run(cli64, L"restore");
    const RegistrySnapshot restored64 = WholeRegistry();
    run(cli64, L"revert");
    const RegistrySnapshot reverted64 = WholeRegistry();
    run(cli_, L"restore");
    const RegistrySnapshot restored32 = WholeRegistry();
    run(cli_, L"revert");
    const RegistrySnapshot reverted32 = WholeRegistry();

    EXPECT_NE(restored64, reverted64) << "the restore changed nothing";
    EXPECT_TRUE(restored32 == restored64) << "after the restore:\n" << Differences(restored64, restored32);
    EXPECT_TRUE(reverted32 == reverted64) << "after the revert:\n" << Differences(reverted64, reverted32);
    const RegistrySnapshot view32 = ThirtyTwoBitView(reverted64);
    EXPECT_FALSE(view32.empty());
    EXPECT_TRUE(ThirtyTwoBitView(restored32) == view32) << "the restore wrote into the 32-bit view:\n"
                                                        << Differences(view32, ThirtyTwoBitView(restored32));
    EXPECT_TRUE(ThirtyTwoBitView(reverted32) == view32) << "the revert wrote into the 32-bit view:\n"
                                                        << Differences(view32, ThirtyTwoBitView(reverted32));
}

// The run's placeholder viewer stands in the 64-bit program folder; moved to
// the 32-bit one, it is not found.
TEST_F(Wow64ProgramTest, TheViewerIsLookedForInTheSixtyFourBitProgramFolder) {
    const std::wstring folder32 = EnvironmentText(L"ProgramFiles") + L"\\Windows Photo Viewer";
    const std::wstring viewer32 = folder32 + L"\\photoviewer.dll";
    ASSERT_EQ(Narrow(folder32), "C:\\Program Files (x86)\\Windows Photo Viewer");
    ASSERT_TRUE(FileExists(kViewer64));
    ASSERT_FALSE(FileExists(viewer32));

    const ProgramRun found = Cli(L"restore --types png");
    EXPECT_EQ(found.exitCode, 0u) << found.out << found.err;
    EXPECT_NE(found.out.find("Viewer: found " + Narrow(kViewer64) + "\r\n"), std::string::npos) << found.out;

    const std::wstring aside = std::wstring(kViewer64) + L".aside";
    ASSERT_TRUE(MoveFileW(kViewer64, aside.c_str()));
    const bool madeFolder = CreateDirectoryW(folder32.c_str(), nullptr) != 0;
    const bool placed = CopyFileW(aside.c_str(), viewer32.c_str(), TRUE) != 0;
    const ProgramRun missing = Cli(L"restore --types png");
    DeleteFileW(viewer32.c_str());
    if (madeFolder)
        RemoveDirectoryW(folder32.c_str());
    ASSERT_TRUE(MoveFileW(aside.c_str(), kViewer64));
    ASSERT_TRUE(placed);
    EXPECT_EQ(missing.exitCode, 4u) << missing.out << missing.err;
    EXPECT_NE(missing.err.find("photoviewer.dll was not found at " + Narrow(kViewer64)), std::string::npos)
        << missing.err;
}

// A stand-in in the real system folder and another in the 32-bit one, under
// the same name: the console companion and the window both start the first.
TEST_F(Wow64ProgramTest, TheDefaultAppsProgramIsStartedFromTheRealSystemFolder) {
    std::unique_ptr<DefaultAppsStandIn> standIn;
    std::unique_ptr<ProgramFolder> folder;
    ASSERT_NO_FATAL_FAILURE(PrepareCommandRun(standIn, folder));
    DefaultAppsStandIn decoy(u"Microsoft Windows 10", L"syswow64");
    ASSERT_TRUE(decoy.Ok()) << Narrow(decoy.Error());

    const ProgramRun run = Cli(L"restore --types png --open-settings");
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("Settings: Default-apps screen opened\r\n"), std::string::npos) << run.out;
    ASSERT_TRUE(standIn->WaitUntilStarted()) << "no stand-in started";
    EXPECT_EQ(Narrow(standIn->StartedFrom()), "system32");

    standIn->Forget();
    RunningApp app(folder->Exe());
    ASSERT_TRUE(app.Started()) << Narrow(app.Error());
    ASSERT_NE(app.WaitForMainWindow(), nullptr) << "the main window did not appear";
    ASSERT_TRUE(app.Click(ids::kBtnLumaret));
    const std::optional<Box> box = app.WaitForBox();
    ASSERT_TRUE(box.has_value()) << "no message after the command";
    EXPECT_EQ(Narrow(box->text), Narrow(kRestoreSuccess));
    ASSERT_TRUE(app.Answer(*box, IDOK));
    ASSERT_TRUE(standIn->WaitUntilStarted()) << "no stand-in started";
    EXPECT_EQ(Narrow(standIn->StartedFrom()), "system32");
    CloseThroughExit(&app);
}

}  // namespace
}  // namespace lumaret::e2e

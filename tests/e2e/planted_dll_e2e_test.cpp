// DLLs planted beside the program: a copy of a marker DLL under each of the
// names that Windows searches for in the program's folder when the program or
// a system DLL it uses loads them by bare name (the KnownDLLs left out, which
// Windows always takes from the system folder). Wine is told to prefer a
// native copy of each of these names over its own for the programs under test
// (its per-program DllOverrides, which work like WINEDLLOVERRIDES but, unlike
// that variable, reach a process that the test starts), so a load from the
// program's folder would happen here as on Windows; the marker DLL leaves a
// file when it is loaded. The window shows, decodes its banner pictures, runs
// a restore and closes; the console companion runs its commands; no marker
// may appear. A program that never narrows its DLL search, run the same way,
// shows that the markers do appear when the search reaches the folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/control_ids.h"
#include "e2e/driver.h"
#include "e2e/e2e_helpers.h"
#include "e2e/registry_probe.h"
#include "wine/program_run.h"

namespace lumaret::e2e {
namespace {

using testing_programs::ProgramRun;
using testing_programs::RunProgram;

// What a program of this kind, its common controls, themes, COM, the picture
// decoders and the shell's start load by name at run time on Windows 8 to 11
// (none of them a KnownDLL).
constexpr const wchar_t* kPlantedNames[] = {
    L"version",       L"uxtheme",  L"dwmapi",  L"cryptbase", L"propsys", L"windowscodecs", L"cryptsp",  L"profapi",
    L"userenv",       L"winmm",    L"msimg32", L"dbghelp",   L"sspicli", L"wtsapi32",      L"netapi32", L"oleacc",
    L"winhttp",       L"wininet",  L"urlmon",  L"iertutil",  L"secur32", L"bcrypt",        L"ntmarta",  L"iphlpapi",
    L"mpr",           L"linkinfo", L"ntshrui", L"cscapi",    L"apphelp", L"dwrite",        L"d2d1",     L"dxgi",
    L"explorerframe", L"wintrust", L"crypt32", L"mscms",     L"usp10",   L"riched20",      L"msftedit", L"shfolder",
};

std::wstring LinuxPathSetting(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? WinePathFromLinux(value) : std::wstring();
}

// Under Wine, three of these names are loaded by Wine's own system DLLs in
// ways Windows never takes, so they are left to Wine's own copies where that
// happens; everything else the programs load is covered:
// - Wine's user32 imports version.dll. Both programs reach user32 among their
//   static imports (the console companion through ole32 and combase), so the
//   name is resolved before the program's first statement can narrow the
//   search. Windows' user32 is a KnownDLL that imports no such DLL, and the
//   system's DLLs resolve their own imports in the system folder only.
// - In a process with windows, Wine's user32 loads uxtheme.dll by bare name
//   while the process starts, again before the first statement; Windows takes
//   its theme DLL from the system folder.
// - That early uxtheme delay-loads msimg32.dll when the first themed control
//   paints, and Wine resolves a delay-load with the loader's old search order
//   whatever SetDefaultDllDirectories said; Windows' own DLLs resolve their
//   delay-loads in the system folder.
const std::vector<std::wstring> kWineConsoleStartLoads = {L"version"};
const std::vector<std::wstring> kWineWindowStartLoads = {L"version", L"uxtheme", L"msimg32"};

// Every planted name native first for the program `exe` (by file name), for
// the object's lifetime, but those in `keepBuiltin`; Wine's own choice comes
// back when it goes.
class PreferPlanted {
public:
    PreferPlanted(const std::wstring& exe, const std::vector<std::wstring>& keepBuiltin)
        : key_(L"Software\\Wine\\AppDefaults\\" + exe) {
        HKEY existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            RegCloseKey(existing);
            key_.clear();  // not the test's to change or remove
            return;
        }
        HKEY overrides = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &overrides, nullptr) != ERROR_SUCCESS)
            return;
        static const wchar_t kNativeFirst[] = L"native,builtin";
        ok_ = true;
        for (const wchar_t* name : kPlantedNames) {
            if (std::find(keepBuiltin.begin(), keepBuiltin.end(), name) != keepBuiltin.end())
                continue;
            ok_ = ok_ && RegSetValueExW(overrides, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                                        sizeof(kNativeFirst)) == ERROR_SUCCESS;
        }
        RegCloseKey(overrides);
    }
    ~PreferPlanted() {
        if (!key_.empty())
            RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
    }
    PreferPlanted(const PreferPlanted&) = delete;
    PreferPlanted& operator=(const PreferPlanted&) = delete;

    bool Ok() const { return ok_; }

private:
    std::wstring key_;
    bool ok_ = false;
};

bool Plant(const std::wstring& folder) {
    const std::wstring marker = LinuxPathSetting(L"LUMARET_MARKER_DLL");
    for (const wchar_t* name : kPlantedNames) {
        if (!CopyFileW(marker.c_str(), (folder + L"\\" + name + L".dll").c_str(), FALSE))
            return false;
    }
    return true;
}

// The names whose marker file is in `folder`.
std::vector<std::string> LoadedFrom(const std::wstring& folder) {
    std::vector<std::string> loaded;
    for (const wchar_t* name : kPlantedNames) {
        if (GetFileAttributesW((folder + L"\\" + name + L".dll.loaded").c_str()) != INVALID_FILE_ATTRIBUTES)
            loaded.push_back(Narrow(name));
    }
    return loaded;
}

class PlantedDllE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(LinuxPathSetting(L"LUMARET_MARKER_DLL").empty()) << "LUMARET_MARKER_DLL is not set";
        ASSERT_FALSE(LinuxPathSetting(L"LUMARET_MARKER_PROGRAM").empty()) << "LUMARET_MARKER_PROGRAM is not set";
        ResetViewerRegistry();
        FolderSetup setup;
        setup.photos = true;
        folder_ = std::make_unique<ProgramFolder>(CurrentTestName(), setup);
        ASSERT_TRUE(folder_->Ok()) << Narrow(folder_->Error());
        ASSERT_TRUE(Plant(folder_->Folder()));
        const std::pair<const wchar_t*, std::vector<std::wstring>> programs[] = {
            {L"lumaret.exe", kWineWindowStartLoads}, {L"lumaret-cli.exe", kWineConsoleStartLoads}, {L"probe.exe", {}}};
        for (const auto& [exe, keepBuiltin] : programs) {
            preferPlanted_.push_back(std::make_unique<PreferPlanted>(exe, keepBuiltin));
            ASSERT_TRUE(preferPlanted_.back()->Ok()) << "cannot set Wine's DLL overrides for " << Narrow(exe);
        }
    }

    void TearDown() override {
        app_.reset();
        folder_.reset();
        standIn_.reset();
        ResetViewerRegistry();
    }

    ProgramRun Run(const std::wstring& exe, const std::wstring& arguments) {
        ProgramRun run = RunProgram(exe, arguments, nullptr);
        EXPECT_EQ(run.failure, "");
        return run;
    }

    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<DefaultAppsStandIn> standIn_;
    std::unique_ptr<RunningApp> app_;
    std::vector<std::unique_ptr<PreferPlanted>> preferPlanted_;
};

// The test can fail: a program with the default search, started the same
// way, loads the planted copy of a name it asks for.
TEST_F(PlantedDllE2eTest, APlantedDllIsLoadedWhereTheSearchReachesTheProgramFolder) {
    const std::wstring probe = folder_->Folder() + L"\\probe.exe";
    ASSERT_TRUE(CopyFileW(LinuxPathSetting(L"LUMARET_MARKER_PROGRAM").c_str(), probe.c_str(), FALSE));
    EXPECT_EQ(Run(probe, L"version.dll").exitCode, 0u);
    EXPECT_EQ(LoadedFrom(folder_->Folder()), (std::vector<std::string>{"version"}));
}

TEST_F(PlantedDllE2eTest, NeitherProgramLoadsADllFromItsFolder) {
    standIn_ = std::make_unique<DefaultAppsStandIn>(u"Microsoft Windows 10");
    ASSERT_TRUE(standIn_->Ok()) << Narrow(standIn_->Error());

    // The window: shown, its banner pictures decoded, a restore with the
    // Default-apps start after it, closed through Exit.
    app_ = std::make_unique<RunningApp>(folder_->Exe());
    ASSERT_TRUE(app_->Started()) << Narrow(app_->Error());
    ASSERT_NE(app_->WaitForMainWindow(), nullptr) << "the main window did not appear";
    std::this_thread::sleep_for(Milliseconds(3000));
    ASSERT_TRUE(app_->Click(ids::kBtnLumaret));
    const std::optional<Box> success = app_->WaitForBox();
    ASSERT_TRUE(success.has_value()) << "no message after the restore";
    EXPECT_EQ(Narrow(success->text), Narrow(kRestoreSuccess));
    ASSERT_TRUE(app_->Answer(*success, IDOK));
    EXPECT_TRUE(standIn_->WaitUntilStarted()) << "the Default-apps program was not started";
    CloseThroughExit(app_.get());

    // The console companion, from the same folder.
    const std::wstring cli = folder_->Folder() + L"\\lumaret-cli.exe";
    const std::wstring built =
        ProgramUnderTest().substr(0, ProgramUnderTest().find_last_of(L"\\/")) + L"\\lumaret-cli.exe";
    ASSERT_TRUE(CopyFileW(built.c_str(), cli.c_str(), FALSE)) << Narrow(built);
    EXPECT_EQ(Run(cli, L"status").exitCode, 0u);
    const ProgramRun revert = Run(cli, L"revert --open-settings");
    EXPECT_EQ(revert.exitCode, 0u) << revert.out << revert.err;
    const ProgramRun restore = Run(cli, L"restore --types png --open-settings");
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_EQ(Run(cli, L"snapshot --file \"" + folder_->Folder() + L"\\snapshot.reg\"").exitCode, 0u);

    EXPECT_EQ(LoadedFrom(folder_->Folder()), std::vector<std::string>{});
}

}  // namespace
}  // namespace lumaret::e2e

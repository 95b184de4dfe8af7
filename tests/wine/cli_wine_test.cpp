// lumaret-cli.exe run as a separate process in the Wine prefix, as a
// deployment script runs it: exit codes, output, and the registry read back
// afterwards. Each run gets its own "ProgramW6432" folder, so the viewer
// placeholder is the test's alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "association/catalogue.h"
#include "association/revert.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "wine/read_only_key.h"
#include "win/system_message.h"

namespace lumaret {
namespace {

std::wstring Directory(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// build/win64/tests/lumaret_wine_tests.exe -> build/win64/lumaret-cli.exe
std::wstring CliPath() {
    return Directory(Directory(ModulePath())) + L"\\lumaret-cli.exe";
}

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

std::wstring TempFolder() {
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    std::wstring folder = path;
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

std::string Narrow(const std::wstring& text) {
    return ToUtf8(std::u16string(text.begin(), text.end()));
}

std::string ReadText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The environment of this process with ProgramW6432 replaced, sorted by name
// as CreateProcess expects.
std::vector<wchar_t> EnvironmentWith(const std::wstring& programW6432) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
            if (_wcsnicmp(p, L"ProgramW6432=", 13) != 0)
                entries.emplace_back(p);
        }
        FreeEnvironmentStringsW(block);
    }
    entries.push_back(L"ProgramW6432=" + programW6432);
    std::sort(entries.begin(), entries.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    std::vector<wchar_t> block;
    for (const std::wstring& entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
    std::string failure;  // why the program could not be run
};

// Starts `exe` with `arguments`, its standard output and error in files, and
// waits for it to end.
ProgramRun RunProgram(const std::wstring& exe, const std::wstring& arguments, const std::vector<wchar_t>* environment) {
    ProgramRun run;
    static int serial = 0;
    const std::wstring base = TempFolder() + L"\\lumaret-cli-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial);
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE out = CreateFileW((base + L".out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileW((base + L".err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    PROCESS_INFORMATION info = {};
    const DWORD flags = CREATE_NO_WINDOW | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    const BOOL started =
        CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                       environment ? const_cast<wchar_t*>(environment->data()) : nullptr, nullptr, &startup, &info);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        run.failure = "CreateProcess failed with error " + std::to_string(GetLastError()) + " for " + Narrow(exe);
    } else {
        if (WaitForSingleObject(info.hProcess, 120000) != WAIT_OBJECT_0) {
            TerminateProcess(info.hProcess, 99);
            WaitForSingleObject(info.hProcess, INFINITE);
            run.failure = "did not end within two minutes";
        }
        GetExitCodeProcess(info.hProcess, &run.exitCode);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    run.out = ReadText(base + L".out");
    run.err = ReadText(base + L".err");
    DeleteFileW((base + L".out").c_str());
    DeleteFileW((base + L".err").c_str());
    return run;
}

// Every value below a key, by "path|value name".
using TreeSnapshot = std::map<std::string, RegValue>;

// Key names compare without regard to case, as the registry compares them.
RegText AsciiKey(RegText path) {
    for (char16_t& c : path) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return path;
}

void AddTree(RegistryBackend& backend, RootKey root, const RegText& path, TreeSnapshot* out) {
    Registry reg(backend, root, kKeyRead);
    if (!reg.OpenRegistryKeyForReading(u"\\" + path))
        return;
    const std::string key = std::to_string(static_cast<std::uint32_t>(root)) + "\\" + ToUtf8(AsciiKey(path));
    (*out)[key + "|<key>"] = RegValue{};
    for (const RegText& name : reg.ListValueNames()) {
        RegValue value;
        if (reg.ReadRawValue(name, &value))
            (*out)[key + "|" + ToUtf8(name)] = value;
    }
    for (const RegText& child : reg.ListSubkeyNames())
        AddTree(backend, root, path + u"\\" + child, out);
}

// Everything a restore can write or a revert can touch, read back.
TreeSnapshot ViewerEntries(RegistryBackend& backend) {
    TreeSnapshot snapshot;
    AddTree(backend, RootKey::ClassesRoot, u"Applications\\photoviewer.dll", &snapshot);
    for (const char16_t* progId : ProgIdKeys())
        AddTree(backend, RootKey::ClassesRoot, RegText(progId).substr(1), &snapshot);
    AddTree(backend, RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer", &snapshot);
    for (const ExtensionRow& row : ExtensionRows()) {
        AddTree(backend, RootKey::CurrentUser, ClassKeyOf(row.extension).substr(1), &snapshot);
        AddTree(backend, RootKey::CurrentUser, RegText(kFileExtsKeyPrefix).substr(1) + row.extension, &snapshot);
        AddTree(backend, RootKey::LocalMachine, MachineOpenWithKeyOf(row.extension).substr(1), &snapshot);
    }
    return snapshot;
}

std::string Describe(const TreeSnapshot& snapshot) {
    std::string text;
    for (const auto& [name, value] : snapshot) {
        text += name + " type " + std::to_string(static_cast<int>(value.type)) + " bytes " +
                std::to_string(value.data.size()) + "\n";
    }
    return text;
}

class CliWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileExists(CliPath())) << Narrow(CliPath()) << " is not built";
        programFolder_ = TempFolder() + L"\\lumaret-cli-programs-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(programFolder_.c_str(), nullptr);
        CreateDirectoryW((programFolder_ + L"\\Windows Photo Viewer").c_str(), nullptr);
        environment_ = EnvironmentWith(programFolder_);
        for (const char16_t* key : kSystemTypeKeys)
            systemTypeKeyExisted_.push_back(KeyExists(RootKey::ClassesRoot, key));
        Clean();
        baseline_ = ViewerEntries(backend_);
    }

    void TearDown() override {
        Clean();
        // An imported revert file creates the system's own type keys when
        // they are missing; they go again.
        for (std::size_t i = 0; i < std::size(kSystemTypeKeys); ++i) {
            if (!systemTypeKeyExisted_[i])
                (void)DeleteKeyTree(backend_, RootKey::ClassesRoot, kSystemTypeKeys[i], kKeyAllAccess);
        }
        RemoveViewer();
        RemoveDirectoryW((programFolder_ + L"\\Windows Photo Viewer").c_str());
        RemoveDirectoryW(programFolder_.c_str());
    }

    std::wstring ViewerFile() const { return programFolder_ + L"\\Windows Photo Viewer\\photoviewer.dll"; }

    void PlaceViewer() {
        std::ofstream(ViewerFile().c_str(), std::ios::binary) << "placeholder";
        ASSERT_TRUE(FileExists(ViewerFile()));
    }

    void RemoveViewer() { DeleteFileW(ViewerFile().c_str()); }

    ProgramRun Cli(const std::wstring& arguments) {
        ProgramRun run = RunProgram(CliPath(), arguments, &environment_);
        EXPECT_EQ(run.failure, "");
        return run;
    }

    // Removes everything a restore writes, so each test starts from a system
    // where the viewer was never registered; other values stay.
    void Clean() {
        for (const char16_t* progId : ProgIdKeys())
            (void)DeleteKeyTree(backend_, RootKey::ClassesRoot, progId, kKeyAllAccess);
        (void)DeleteKeyTree(backend_, RootKey::ClassesRoot, u"\\Applications\\photoviewer.dll", kKeyAllAccess);
        (void)DeleteKeyTree(backend_, RootKey::LocalMachine, u"\\SOFTWARE\\Microsoft\\Windows Photo Viewer",
                            kKeyAllAccess);
        for (const ExtensionRow& row : ExtensionRows()) {
            (void)DeleteKeyTree(backend_, RootKey::CurrentUser, ClassKeyOf(row.extension), kKeyAllAccess);
            (void)DeleteKeyTree(backend_, RootKey::CurrentUser, kFileExtsKeyPrefix + RegText(row.extension),
                                kKeyAllAccess);
            Registry machine(backend_, RootKey::LocalMachine, kKeyAllAccess);
            if (machine.OpenRegistryKey(MachineOpenWithKeyOf(row.extension), CreateMode::OpenExisting))
                (void)machine.RemoveValue(kTiffProgId);
        }
    }

    bool KeyExists(RootKey root, const RegText& path) {
        Registry reg(backend_, root, kKeyRead);
        return reg.OpenRegistryKeyForReading(path);
    }

    RegText ClassValue(const RegText& extension) {
        return ReadValueOrDefault(backend_, RootKey::CurrentUser, ClassKeyOf(extension), u"", u"<none>", kKeyRead);
    }

    static constexpr const char16_t* kSystemTypeKeys[] = {u"\\jpegfile", u"\\pngfile"};

    Advapi32RegistryBackend backend_;
    // What is left of the viewer's keys after cleaning (empty machine-wide
    // open-with keys of earlier runs): "nothing written" compares with it.
    TreeSnapshot baseline_;
    std::vector<bool> systemTypeKeyExisted_;
    std::wstring programFolder_;
    std::vector<wchar_t> environment_;
};

TEST_F(CliWineTest, RestoreStatusAndRevert) {
    PlaceViewer();
    const ProgramRun restore = Cli(L"restore --types png");
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_NE(restore.out.find("Restored: Windows Photo Viewer registered for file types PNG\r\n"), std::string::npos)
        << restore.out;
    EXPECT_EQ(restore.err, "");
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "PhotoViewer.FileAssoc.Tiff");
    EXPECT_EQ(ToUtf8(ClassValue(u".jpg")), "<none>");
    EXPECT_TRUE(KeyExists(RootKey::ClassesRoot, u"\\PhotoViewer.FileAssoc.Png\\shell\\open\\command"));
    Registry machine(backend_, RootKey::LocalMachine, kKeyRead);
    ASSERT_TRUE(machine.OpenRegistryKeyForReading(MachineOpenWithKeyOf(u".png")));
    EXPECT_TRUE(machine.HasValue(kTiffProgId));

    const ProgramRun png = Cli(L"status --types png");
    EXPECT_EQ(png.exitCode, 0u) << png.out;
    EXPECT_NE(png.out.find(".png per-user class value: in place\r\n"), std::string::npos) << png.out;
    EXPECT_NE(png.out.find("Verdict: in place (5 of 5 entries)"), std::string::npos) << png.out;
    const ProgramRun jpeg = Cli(L"STATUS /types:JPEG");
    EXPECT_EQ(jpeg.exitCode, 1u) << jpeg.out;
    EXPECT_NE(jpeg.out.find(".jpg per-user class value: missing\r\n"), std::string::npos) << jpeg.out;

    const ProgramRun revert = Cli(L"/revert");
    EXPECT_EQ(revert.exitCode, 0u) << revert.out << revert.err;
    EXPECT_FALSE(KeyExists(RootKey::ClassesRoot, u"\\PhotoViewer.FileAssoc.Png"));
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "");
    EXPECT_EQ(Cli(L"status --types png").exitCode, 1u);
}

TEST_F(CliWineTest, MissingViewerStopsTheRestoreUnlessForced) {
    const ProgramRun missing = Cli(L"restore --types png");
    EXPECT_EQ(missing.exitCode, 4u) << missing.out << missing.err;
    EXPECT_NE(missing.err.find("photoviewer.dll was not found at " + Narrow(ViewerFile())), std::string::npos)
        << missing.err;
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_)) << "written";

    PlaceViewer();
    const ProgramRun found = Cli(L"restore --types png");
    EXPECT_EQ(found.exitCode, 0u) << found.out << found.err;
    EXPECT_NE(found.out.find("Viewer: found " + Narrow(ViewerFile())), std::string::npos) << found.out;
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "PhotoViewer.FileAssoc.Tiff");

    RemoveViewer();
    Clean();
    const ProgramRun forced = Cli(L"restore --types png --force");
    EXPECT_EQ(forced.exitCode, 0u) << forced.out << forced.err;
    EXPECT_EQ(ToUtf8(ClassValue(u".png")), "PhotoViewer.FileAssoc.Tiff");

    // The revert does not look for the viewer.
    EXPECT_EQ(Cli(L"revert").exitCode, 0u);
}

TEST_F(CliWineTest, ExportedRestoreImportsToWhatTheRestoreWrites) {
    const std::wstring file = programFolder_ + L"\\restore.reg";
    const ProgramRun exported = Cli(L"export --file \"" + file + L"\" restore --types png,gif");
    ASSERT_EQ(exported.exitCode, 0u) << exported.out << exported.err;
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_)) << "export wrote to the registry";
    const std::string bytes = ReadText(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");

    const ProgramRun imported = RunProgram(SystemProgram(L"reg.exe"), L"import \"" + file + L"\"", nullptr);
    ASSERT_EQ(imported.failure, "");
    ASSERT_EQ(imported.exitCode, 0u) << imported.out << imported.err;
    const TreeSnapshot fromFile = ViewerEntries(backend_);
    DeleteFileW(file.c_str());

    Clean();
    PlaceViewer();
    ASSERT_EQ(Cli(L"restore --types png,gif").exitCode, 0u);
    const TreeSnapshot fromRestore = ViewerEntries(backend_);
    EXPECT_FALSE(fromRestore.empty());
    // The restore's comment line names nothing left out, so the two agree in
    // every key, value, type and byte.
    EXPECT_EQ(Describe(fromFile), Describe(fromRestore));
    EXPECT_EQ(fromFile, fromRestore);
}

TEST_F(CliWineTest, ExportedRevertImportsToWhatTheRevertDoesApartFromTheClassValues) {
    PlaceViewer();
    const std::wstring file = programFolder_ + L"\\revert.reg";
    ASSERT_EQ(Cli(L"export revert --file=\"" + file + L"\"").exitCode, 0u);

    ASSERT_EQ(Cli(L"restore").exitCode, 0u);
    const ProgramRun imported = RunProgram(SystemProgram(L"reg.exe"), L"import \"" + file + L"\"", nullptr);
    ASSERT_EQ(imported.exitCode, 0u) << imported.out << imported.err;
    DeleteFileW(file.c_str());
    TreeSnapshot fromFile = ViewerEntries(backend_);

    Clean();
    ASSERT_EQ(Cli(L"restore").exitCode, 0u);
    ASSERT_EQ(Cli(L"revert").exitCode, 0u);
    const TreeSnapshot fromRevert = ViewerEntries(backend_);

    // What the comment line names: the per-user class values, which the
    // revert blanks because they still name the viewer, are left as they are.
    for (const ExtensionRow& row : ExtensionRows()) {
        const std::string key = std::to_string(static_cast<std::uint32_t>(RootKey::CurrentUser)) + "\\" +
                                ToUtf8(AsciiKey(ClassKeyOf(row.extension).substr(1))) + "|";
        ASSERT_EQ(fromFile[key].data, WideTextBytes(kTiffProgId)) << key;
        fromFile[key] = fromRevert.at(key);
    }
    EXPECT_EQ(Describe(fromFile), Describe(fromRevert));
    EXPECT_EQ(fromFile, fromRevert);
}

TEST_F(CliWineTest, ExportToAnUnwritablePlaceExitsSeven) {
    const std::wstring file = programFolder_ + L"\\no such folder\\out.reg";
    const ProgramRun run = Cli(L"export --file \"" + file + L"\" revert");
    EXPECT_EQ(run.exitCode, 7u) << run.out << run.err;
    EXPECT_NE(run.err.find("the export file '" + Narrow(file) + "' could not be written"), std::string::npos)
        << run.err;
    EXPECT_FALSE(FileExists(file));
}

TEST_F(CliWineTest, ExitCodesOfHelpAndBadArguments) {
    struct Case {
        const wchar_t* arguments;
        DWORD exitCode;
    } const cases[] = {
        {L"help", 0},
        {L"/?", 0},
        {L"", 2},
        {L"restore --types jpg", 2},
        {L"restore --scope everyone", 2},
        {L"revert --types png", 2},
        {L"export restore", 2},
        {L"frobnicate", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        const ProgramRun run = Cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        if (c.exitCode == 0) {
            EXPECT_NE(run.out.find("Exit codes:\r\n"), std::string::npos) << run.out;
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
            // One line on standard error.
            EXPECT_EQ(run.err.find("\r\n"), run.err.size() - 2) << run.err;
            EXPECT_EQ(run.err.rfind("lumaret-cli: ", 0), 0u) << run.err;
        }
    }
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_));
}

TEST_F(CliWineTest, OpenSettingsGoesOnWhenTheSettingsProgramIsMissing) {
    // Wine has no Default-apps settings program; the restore still succeeds
    // and says that the screen was not opened.
    PlaceViewer();
    const ProgramRun run = Cli(L"restore --types gif --open-settings");
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_NE(run.out.find("Settings: Default-apps screen not found\r\n"), std::string::npos) << run.out;
}

// Keys made read-only through their security descriptor, as on a locked-down
// machine: the restore stops at the first one and exits 6 with its path and
// the system's reason; the revert goes through every step, then lists what is
// left. Neither claims success or opens the Default-apps screen.
TEST_F(CliWineTest, ReadOnlyKeysMakeRestoreAndRevertFailWithTheirPlaces) {
    PlaceViewer();
    const std::string denied = ToUtf8(win::SystemMessage(ERROR_ACCESS_DENIED));
    {
        const test::ReadOnlyKey jpeg(HKEY_CLASSES_ROOT, L"PhotoViewer.FileAssoc.Jpeg");
        const test::ReadOnlyKey png(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.png");
        const ProgramRun restore = Cli(L"restore --open-settings");
        EXPECT_EQ(restore.exitCode, 6u) << restore.out << restore.err;
        EXPECT_EQ(restore.err,
                  "Failed to open or create the key HKEY_CLASSES_ROOT\\PhotoViewer.FileAssoc.Jpeg: " + denied + "\r\n");
        EXPECT_EQ(restore.out.find("Restored"), std::string::npos) << restore.out;
        EXPECT_EQ(restore.out.find("Settings:"), std::string::npos) << restore.out;
    }
    {
        const test::ReadOnlyKey png(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.png");
        const ProgramRun restore = Cli(L"restore");
        EXPECT_EQ(restore.exitCode, 6u) << restore.out << restore.err;
        EXPECT_EQ(restore.err,
                  "Failed to open or create the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.png: " + denied + "\r\n");
        const ProgramRun status = Cli(L"status --types png");
        EXPECT_EQ(status.exitCode, 1u) << status.out;
    }

    ASSERT_EQ(Cli(L"restore").exitCode, 0u);
    {
        const test::ReadOnlyKey png(HKEY_CLASSES_ROOT, L"PhotoViewer.FileAssoc.Png");
        const test::ReadOnlyKey jpgOpenWith(
            HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg\\OpenWithProgids");
        const test::ReadOnlyKey gif(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.gif");
        const test::ReadOnlyKey bmpMachine(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.bmp\\OpenWithProgids");
        const ProgramRun revert = Cli(L"revert --open-settings");
        EXPECT_EQ(revert.exitCode, 6u) << revert.out << revert.err;
        EXPECT_EQ(revert.err,
                  "Failed to open the key HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                  "FileExts\\.jpg\\OpenWithProgids: " +
                      denied + "\r\nFailed to open the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.gif: " + denied +
                      "\r\nFailed to remove the key HKEY_CLASSES_ROOT\\PhotoViewer.FileAssoc.Png: " + denied +
                      "\r\nFailed to open the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.bmp\\OpenWithProgids: " +
                      denied + "\r\n");
        EXPECT_EQ(revert.out.find("Reverted"), std::string::npos) << revert.out;
        EXPECT_EQ(revert.out.find("Settings:"), std::string::npos) << revert.out;
        // Everything else went.
        EXPECT_FALSE(KeyExists(RootKey::ClassesRoot, u"\\PhotoViewer.FileAssoc.Jpeg"));
        EXPECT_EQ(ToUtf8(ClassValue(u".png")), "");
        EXPECT_EQ(ToUtf8(ClassValue(u".gif")), "PhotoViewer.FileAssoc.Tiff");
    }
    // With the keys writable again the revert finishes.
    const ProgramRun again = Cli(L"revert");
    EXPECT_EQ(again.exitCode, 0u) << again.out << again.err;
    EXPECT_EQ(again.err, "");
}

TEST_F(CliWineTest, Win7RefusesRestoreAndRevertButNotStatus) {
    wchar_t version[16] = {};
    GetEnvironmentVariableW(L"LUMARET_WINE_VERSION", version, 16);
    if (_wcsicmp(version, L"win7") != 0)
        GTEST_SKIP() << "needs the Windows 7 prefix (LUMARET_WINE_VERSION=win7)";
    PlaceViewer();
    for (const wchar_t* verb : {L"restore", L"revert"}) {
        const ProgramRun run = Cli(verb);
        EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
        EXPECT_NE(run.err.find("is not a supported operating system"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Describe(ViewerEntries(backend_)), Describe(baseline_));
    EXPECT_EQ(Cli(L"status").exitCode, 1u);
}

}  // namespace
}  // namespace lumaret

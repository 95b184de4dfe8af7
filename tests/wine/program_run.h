// Running a Windows program of the build as a deployment script runs it, and
// reading back what it left in the registry: shared by the console companion's
// tests and the WOW64 tests of the 32-bit build.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"

namespace lumaret::testing_programs {

inline std::wstring Directory(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/"));
}

inline std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// build/win64/tests/lumaret_wine_tests.exe -> build/win64/lumaret-cli.exe
inline std::wstring CliPath() {
    return Directory(Directory(ModulePath())) + L"\\lumaret-cli.exe";
}

inline std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

// The 64-bit system program `name`, also from a 32-bit test process: under
// WOW64 the system folder is redirected to the 32-bit programs, and only the
// Windows folder's "Sysnative" alias reaches the 64-bit ones. The tests import
// .reg files with the 64-bit reg.exe, which writes the 64-bit view where the
// commands work, every line kind included; Wine's 32-bit reg.exe leaves the
// "[-key]" lines of a /reg:64 import undone.
inline std::wstring NativeSystemProgram(const wchar_t* name) {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return SystemProgram(name);
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\Sysnative\\" + name;
}

inline std::wstring TempFolder() {
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    std::wstring folder = path;
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

inline std::string Narrow(const std::wstring& text) {
    return ToUtf8(std::u16string(text.begin(), text.end()));
}

inline std::string ReadText(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
    std::string failure;  // why the program could not be run
    // Whether the program's token held the Administrators group other than
    // for deny only, as read from the started process before it ran.
    bool administratorToken = false;
};

// Whether `token` holds the Administrators group other than for deny only.
inline bool HoldsAdministrators(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    std::vector<ULONG_PTR> buffer(size / sizeof(ULONG_PTR) + 1, 0);
    if (size == 0 || !GetTokenInformation(token, TokenGroups, buffer.data(), size, &size))
        return false;
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof(administrators);
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize))
        return false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (EqualSid(groups->Groups[i].Sid, administrators) &&
            (groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0) {
            return true;
        }
    }
    return false;
}

// A token of this process's user with the Administrators group for deny
// only, as an administrator's unelevated programs run; null when the system
// makes none. The caller closes it.
inline HANDLE TokenWithoutAdministrators() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &own))
        return nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof(administrators);
    SID_AND_ATTRIBUTES disabled = {administrators, 0};
    HANDLE restricted = nullptr;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) ||
        !CreateRestrictedToken(own, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted)) {
        restricted = nullptr;
    }
    CloseHandle(own);
    return restricted;
}

// Starts `exe` with `arguments`, its standard output and error in files, and
// waits for it to end; on the desktop `desktop` ("WinSta0\\name") when one is
// given, else on the test's own; with `token` when one is given, else the
// test's own.
inline ProgramRun RunProgram(const std::wstring& exe,
                             const std::wstring& arguments,
                             const std::vector<wchar_t>* environment,
                             const std::wstring& desktop = std::wstring(),
                             HANDLE token = nullptr) {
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
    std::wstring desktopName = desktop;
    if (!desktopName.empty())
        startup.lpDesktop = desktopName.data();
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    PROCESS_INFORMATION info = {};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | (environment ? CREATE_UNICODE_ENVIRONMENT : 0);
    void* const block = environment ? const_cast<wchar_t*>(environment->data()) : nullptr;
    const BOOL started = token ? CreateProcessAsUserW(token, exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                                      flags, block, nullptr, &startup, &info)
                               : CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, block,
                                                nullptr, &startup, &info);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        run.failure = "CreateProcess failed with error " + std::to_string(GetLastError()) + " for " + Narrow(exe);
    } else {
        HANDLE childToken = nullptr;
        if (OpenProcessToken(info.hProcess, TOKEN_QUERY, &childToken)) {
            run.administratorToken = HoldsAdministrators(childToken);
            CloseHandle(childToken);
        }
        ResumeThread(info.hThread);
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

// `reg import FILE` with the 64-bit reg.exe.
inline ProgramRun ImportRegFile(const std::wstring& file) {
    return RunProgram(NativeSystemProgram(L"reg.exe"), L"import \"" + file + L"\"", nullptr);
}

// Every value below a key, by "path|value name".
using TreeSnapshot = std::map<std::string, RegValue>;

// Key names compare without regard to case, as the registry compares them.
inline RegText AsciiKey(RegText path) {
    for (char16_t& c : path) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return path;
}

inline void AddTree(RegistryBackend& backend, RootKey root, const RegText& path, TreeSnapshot* out) {
    Registry reg(backend, root, test::kReadView);
    if (!reg.OpenRegistryKeyForReading(u"\\" + path))
        return;
    const std::string key = std::to_string(static_cast<std::uint32_t>(root)) + "\\" + ToUtf8(AsciiKey(path));
    (*out)[key + "|<key>"] = RegValue{};
    for (const RegText& name : reg.ListValueNames()) {
        // A value that cannot be read shows as such rather than as absent.
        RegValue value;
        if (reg.QueryRawValue(name, &value) != RegStatus::Ok)
            value = RegValue{ValueType::None, {0xEE}};
        (*out)[key + "|" + ToUtf8(name)] = value;
    }
    for (const RegText& child : reg.ListSubkeyNames())
        AddTree(backend, root, path + u"\\" + child, out);
}

// Everything a restore can write or a revert can touch, read back.
inline TreeSnapshot ViewerEntries(RegistryBackend& backend) {
    TreeSnapshot snapshot;
    AddTree(backend, RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll", &snapshot);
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

// The entries of `got` that differ from `want`, one per line. A key that was
// not there may be left empty by an undo or a revert (one made only on the way
// to a key the commands make); a value in it still shows.
inline std::string TreeDifference(const TreeSnapshot& got, const TreeSnapshot& want) {
    const std::string keyMark = "|<key>";
    std::string text;
    for (const auto& [name, value] : got) {
        const auto other = want.find(name);
        if (other == want.end() && name.size() > keyMark.size() &&
            name.compare(name.size() - keyMark.size(), keyMark.size(), keyMark) == 0) {
            continue;
        }
        if (other == want.end() || other->second != value)
            text += "differs or added: " + name + "\n";
    }
    for (const auto& [name, value] : want) {
        if (got.count(name) == 0)
            text += "missing: " + name + "\n";
    }
    return text;
}

inline std::string Describe(const TreeSnapshot& snapshot) {
    std::string text;
    for (const auto& [name, value] : snapshot) {
        text += name + " type " + std::to_string(static_cast<int>(value.type)) + " bytes " +
                std::to_string(value.data.size()) + "\n";
    }
    return text;
}

}  // namespace lumaret::testing_programs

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

// The environment of this process with ProgramW6432 replaced, sorted by name
// as CreateProcess expects.
inline std::vector<wchar_t> EnvironmentWith(const std::wstring& programW6432) {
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
inline ProgramRun RunProgram(const std::wstring& exe,
                             const std::wstring& arguments,
                             const std::vector<wchar_t>* environment) {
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
        RegValue value;
        if (reg.ReadRawValue(name, &value))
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

inline std::string Describe(const TreeSnapshot& snapshot) {
    std::string text;
    for (const auto& [name, value] : snapshot) {
        text += name + " type " + std::to_string(static_cast<int>(value.type)) + " bytes " +
                std::to_string(value.data.size()) + "\n";
    }
    return text;
}

}  // namespace lumaret::testing_programs

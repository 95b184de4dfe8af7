// Links and owners for the tests of folders an administrator writes to: a
// junction where the system makes one, and what Wine can make instead. Wine
// (8 and 10) makes no junctions (FSCTL_SET_REPARSE_POINT fails with "not
// supported"), and keeps no owner set through SetNamedSecurityInfo: it names
// the owner from the Unix file (its own user, or Anonymous for another Unix
// account). A Windows program under Wine can start Unix programs through the
// Z: drive, so a test makes a Unix symbolic link (Wine follows it, and the
// file system names the place it leads to) and gives a folder another Unix
// owner with them.
#pragma once

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumaret::testing_files {

// The Unix path of `path` when running under Wine; empty elsewhere.
inline std::string UnixPathOf(const std::wstring& path) {
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixFileName)
        return {};
    char* name = unixFileName(path.c_str());
    if (!name)
        return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts the Unix program /bin/<tool> with `arguments`; true when it started.
// Wine neither waits for a Unix program nor reports its exit: the caller
// waits for what it makes (WaitUntil).
inline bool RunUnixTool(const char* tool, const std::vector<std::string>& arguments) {
    std::wstring program = L"Z:\\bin\\";
    for (const char* c = tool; *c; ++c)
        program += static_cast<wchar_t>(*c);
    std::wstring command = program;
    for (const std::string& argument : arguments)
        command += L" \"" + std::wstring(argument.begin(), argument.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// True once `done` holds, checked every 50 ms for up to 10 seconds.
template <typename Done>
bool WaitUntil(Done done) {
    for (int i = 0; i < 200; ++i) {
        if (done())
            return true;
        Sleep(50);
    }
    return done();
}

inline bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A Unix symbolic link at `link` that leads to `target`; false where there is
// no Unix (real Windows) or the link was not made.
inline bool MakeUnixLink(const std::wstring& link, const std::wstring& target) {
    const std::string from = UnixPathOf(link);
    const std::string to = UnixPathOf(target);
    return !from.empty() && !to.empty() && RunUnixTool("ln", {"-s", to, from}) &&
           WaitUntil([&] { return Exists(link); });
}

// Removes the folder, file or Unix link at `path` (a link, not what it
// leads to) through the Unix rm; false where there is no Unix.
inline bool RemoveUnixPath(const std::wstring& path) {
    const std::string unixPath = UnixPathOf(path);
    if (unixPath.empty())
        return false;
    // A dangling link has no attributes but is listed.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    FindClose(search);
    return RunUnixTool("rm", {"-rf", unixPath}) && WaitUntil([&] {
               const HANDLE left = FindFirstFileW(path.c_str(), &found);
               if (left == INVALID_HANDLE_VALUE)
                   return true;
               FindClose(left);
               return false;
           });
}

// The owner of the folder or file at `path` as a SID text; empty when it
// cannot be read.
inline std::wstring OwnerOf(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    std::wstring sid;
    if (ConvertSidToStringSidW(owner, &text)) {
        sid = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sid;
}

// Gives the folder or file at `path` another owner: through the system where
// it keeps owners set so, else through another Unix owner (uid 1234), which
// Wine names Anonymous. False when the owner stays as it was.
inline bool GiveToAnotherAccount(const std::wstring& path) {
    const std::wstring before = OwnerOf(path);
    PSID user = nullptr;
    if (ConvertStringSidToSidW(L"S-1-5-21-1000-2000-3000-1001", &user)) {
        SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, user,
                              nullptr, nullptr, nullptr);
        LocalFree(user);
    }
    if (OwnerOf(path) != before)
        return true;
    const std::string unixPath = UnixPathOf(path);
    return !unixPath.empty() && RunUnixTool("chown", {"1234:1234", unixPath}) &&
           WaitUntil([&] { return OwnerOf(path) != before; });
}

// Lets everyone change the folder at `path`: through its access list, or
// where Wine keeps none, through the Unix mode.
inline bool OpenToEveryone(const std::wstring& path, bool (*everyoneMayChange)(const std::wstring&)) {
    PSECURITY_DESCRIPTOR open = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                             SDDL_REVISION_1, &open, nullptr)) {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        if (GetSecurityDescriptorDacl(open, &present, &dacl, &defaulted) && present)
            SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr);
        LocalFree(open);
    }
    if (everyoneMayChange(path))
        return true;
    const std::string unixPath = UnixPathOf(path);
    return !unixPath.empty() && RunUnixTool("chmod", {"777", unixPath}) &&
           WaitUntil([&] { return everyoneMayChange(path); });
}

// An empty folder at `link` made a junction to `target`; false with the
// system's error when the file system makes none (Wine: ERROR_NOT_SUPPORTED).
inline bool MakeJunction(const std::wstring& link, const std::wstring& target, DWORD* error) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) {
        *error = GetLastError();
        return false;
    }
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        RemoveDirectoryW(link.c_str());
        return false;
    }
    // A mount-point reparse buffer: tag, lengths, then the NT target and the
    // printed target, each ending in a null.
    const std::wstring substitute = L"\\??\\" + target;
    const std::size_t substituteBytes = substitute.size() * sizeof(wchar_t);
    const std::size_t printBytes = target.size() * sizeof(wchar_t);
    const std::size_t pathBytes = substituteBytes + sizeof(wchar_t) + printBytes + sizeof(wchar_t);
    std::vector<unsigned char> buffer(8 + 8 + pathBytes, 0);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        const auto word = static_cast<WORD>(value);
        std::memcpy(buffer.data() + at, &word, sizeof(word));
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof(tag));
    put16(4, 8 + pathBytes);
    put16(8, 0);
    put16(10, substituteBytes);
    put16(12, substituteBytes + sizeof(wchar_t));
    put16(14, printBytes);
    std::memcpy(buffer.data() + 16, substitute.c_str(), substituteBytes);
    std::memcpy(buffer.data() + 16 + substituteBytes + sizeof(wchar_t), target.c_str(), printBytes);
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr) != FALSE;
    *error = made ? ERROR_SUCCESS : GetLastError();
    CloseHandle(folder);
    if (!made)
        RemoveDirectoryW(link.c_str());
    return made;
}

}  // namespace lumaret::testing_files

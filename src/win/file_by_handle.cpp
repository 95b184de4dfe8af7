/*
 * Opens, identifies, renames and deletes files through handles, partly with native ntdll calls
 * that can name a file relative to an open folder. A caller can open a folder, compare where it
 * really is with the path it expected (FinalPathOf, then NamesFinalPath), and then open or rename
 * files inside it by that same handle. The native calls return an NTSTATUS, which is turned into a
 * Win32 error for GetLastError, so failures read the same whichever kind of call was made.
 */
#include "win/file_by_handle.h"

#include <winternl.h>

#include <cstring>
#include <vector>

#include "win/late_bound.h"

namespace lumaret::win {

namespace {

// FileRenameInformation of NtSetInformationFile, which takes a folder handle
// and a name inside it; the Win32 call turns every name into a full path.
constexpr int kFileRenameInformation = 10;

// NtCreateFile's disposition and options, as the system headers of every
// compiler do not all name them.
constexpr ULONG kFileOpen = 0x00000001;
constexpr ULONG kFileSequentialOnly = 0x00000004;
constexpr ULONG kFileSynchronousIoNonAlert = 0x00000020;
constexpr ULONG kFileNonDirectoryFile = 0x00000040;
constexpr ULONG kFileOpenReparsePoint = 0x00200000;
constexpr ULONG kObjCaseInsensitive = 0x00000040;

using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE,
                                        ACCESS_MASK,
                                        POBJECT_ATTRIBUTES,
                                        PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER,
                                        ULONG,
                                        ULONG,
                                        ULONG,
                                        ULONG,
                                        PVOID,
                                        ULONG);
using SetInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using StatusToError = ULONG(NTAPI*)(NTSTATUS);

HMODULE NtDll() {
    return GetModuleHandleW(L"ntdll.dll");
}

// "\\?\C:\x" as "C:\x", "\\?\UNC\server\share" as "\\server\share", and no
// separator at the end, so that two spellings of one place compare equal.
std::wstring Plain(std::wstring path) {
    // The longer prefix is tested first because it also begins with "\\?\"; the other way round,
    // "\\?\UNC\server\share" would become "UNC\server\share".
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        path = L"\\\\" + path.substr(8);
    else if (path.compare(0, 4, L"\\\\?\\") == 0)
        path = path.substr(4);
    // Stopping at three characters keeps the separator of a drive root: "C:\" stays, while "C:\a\"
    // becomes "C:\a". Without it, "C:" would mean the current folder of that drive.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

}  // namespace

// Backup semantics are what let CreateFileW open a folder. The reparse flag covers the last
// component only: links earlier in `path` are still followed, and NamesFinalPath is the way to
// notice them.
UniqueFile OpenWithoutFollowing(const std::wstring& path, DWORD access) {
    return UniqueFile(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Through NtCreateFile, the one call that opens a name relative to a folder
// handle (OBJECT_ATTRIBUTES.RootDirectory); CreateFileW takes only paths.
UniqueFile OpenFileInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share) {
    static const auto create = LookUp<CreateFileCall>(NtDll(), "NtCreateFile");
    static const auto toError = LookUp<StatusToError>(NtDll(), "RtlNtStatusToDosError");
    if (!create || !toError) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return UniqueFile();
    }
    // UNICODE_STRING counts bytes in a USHORT, so 32767 characters (65534 bytes) is the longest
    // name that fits; one more would make 65536, which the cast below turns into 0.
    if (name.empty() || name.size() * sizeof(wchar_t) > 0xFFFE) {
        SetLastError(ERROR_INVALID_NAME);
        return UniqueFile();
    }
    const USHORT nameBytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    // Borrows the characters of `name`, which outlive the call. The length leaves out the
    // terminating null.
    UNICODE_STRING objectName{nameBytes, nameBytes, const_cast<PWSTR>(name.c_str())};
    SECURITY_QUALITY_OF_SERVICE quality{sizeof(quality), SecurityIdentification, SECURITY_STATIC_TRACKING, FALSE};
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof(attributes);
    attributes.RootDirectory = folder;
    attributes.ObjectName = &objectName;
    // Native lookups respect case unless told otherwise; this makes names match as they do in
    // Win32 calls.
    attributes.Attributes = kObjCaseInsensitive;
    attributes.SecurityQualityOfService = &quality;
    HANDLE opened = INVALID_HANDLE_VALUE;
    IO_STATUS_BLOCK status{};
    // SYNCHRONIZE is required by the synchronous option, which lets the handle be used for plain
    // blocking reads and writes. FILE_READ_ATTRIBUTES is added so that AttributesOf works whatever
    // `access` was asked for. The open disposition fails on a missing file instead of creating
    // one.
    const NTSTATUS result = create(
        &opened, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
        share, kFileOpen,
        kFileNonDirectoryFile | kFileSynchronousIoNonAlert | kFileOpenReparsePoint | kFileSequentialOnly, nullptr, 0);
    if (result < 0) {
        SetLastError(toError(result));
        return UniqueFile();
    }
    return UniqueFile(opened);
}

// On a handle opened without following links, these are the attributes of the link itself, so
// FILE_ATTRIBUTE_REPARSE_POINT reveals it.
DWORD AttributesOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

std::wstring SystemFinalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        // On success the length leaves out the null and is below the buffer size; otherwise it is
        // the size needed. A 300-character path returns 301 for the first buffer of 260, then 300
        // for the second of 302. If the path grows again in between, the result is empty.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.assign(length + 1, L'\0');
    }
    return {};
}

std::wstring FinalPathOf(HANDLE file) {
    const std::wstring path = SystemFinalPathOf(file);
    return path.empty() ? path : Plain(path);
}

bool NamesFinalPath(const std::wstring& path, const std::wstring& finalPath) {
    if (finalPath.empty())
        return false;
    // Asked with no buffer, the call returns the size including the null; the second call returns
    // the length without it, and the resize trims the string to that.
    const DWORD fullLength = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (fullLength == 0)
        return false;
    std::wstring full(fullLength, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), fullLength, full.data(), nullptr));
    // Short (8.3) names are written out; a part that cannot be looked up
    // leaves the path as it was, which then does not match.
    const DWORD longLength = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (longLength != 0) {
        std::wstring longPath(longLength, L'\0');
        const DWORD written = GetLongPathNameW(full.c_str(), longPath.data(), longLength);
        if (written != 0 && written < longLength)
            full = longPath.substr(0, written);
    }
    // Both sides go through Plain, so `finalPath` may also come straight from SystemFinalPathOf,
    // prefix and all.
    const std::wstring named = Plain(full);
    const std::wstring found = Plain(finalPath);
    // An ordinal comparison ignores case without depending on the user's locale.
    return CompareStringOrdinal(named.c_str(), static_cast<int>(named.size()), found.c_str(),
                                static_cast<int>(found.size()), TRUE) == CSTR_EQUAL;
}

bool RenameIntoFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) {
    static const auto setInformation = LookUp<SetInformationFile>(NtDll(), "NtSetInformationFile");
    static const auto toError = LookUp<StatusToError>(NtDll(), "RtlNtStatusToDosError");
    if (!setInformation || !toError) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    // The structure already ends in a one-character name array, so this has room for the whole
    // name with some to spare. The name needs no null, as FileNameLength gives its size in bytes.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, name.data(), nameBytes);
    IO_STATUS_BLOCK status{};
    // The native call reads the same layout as FILE_RENAME_INFO. Without `replace`, a file already
    // having that name makes it fail.
    const NTSTATUS result = setInformation(file, &status, buffer.data(), static_cast<ULONG>(buffer.size()),
                                           static_cast<FILE_INFORMATION_CLASS>(kFileRenameInformation));
    if (result < 0) {
        SetLastError(toError(result));
        return false;
    }
    return true;
}

// True means that the mark was set, not that the file is gone: it can still be used through the
// handle until that closes.
bool DeleteOnClose(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

}  // namespace lumaret::win

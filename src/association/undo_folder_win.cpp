#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "association/reg_file_parser.h"
#include "association/undo_file_trust.h"
#include "association/undo_folder_win.h"
#include "registry/registry.h"
#include "system/system_win.h"
#include "win/system_message.h"
#include "win/token_user.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

// Below the ProgramData folder, one level at a time.
constexpr const wchar_t* kFolderParts[] = {L"Morvane", L"Lumaret", L"Undo"};

// Owner Administrators; full access for SYSTEM and Administrators only, not
// inherited from above (protected), handed down to what is made inside.
constexpr wchar_t kFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr wchar_t kFileSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";

using win::UniqueLocal;

struct FileTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    void Close(Handle file) const { CloseHandle(file); }
};
using UniqueFile = win::UniqueHandle<FileTraits>;

struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    void Close(Handle search) const { FindClose(search); }
};
using UniqueFind = win::UniqueHandle<FindTraits>;

using win::SidText;
using win::SoleFileOwnerSid;
using win::SystemMessage;

// The owner and the allow and deny entries of a security descriptor.
ObjectSecurity SecurityOf(PSID owner, PACL dacl) {
    ObjectSecurity security;
    security.ownerSid = SidText(owner);
    security.hasDacl = dacl != nullptr;
    if (!dacl)
        return security;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        AccessEntry entry;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            entry = {true, SidText(const_cast<DWORD*>(&allowed->SidStart)), allowed->Mask};
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const auto* denied = static_cast<ACCESS_DENIED_ACE*>(ace);
            entry = {false, SidText(const_cast<DWORD*>(&denied->SidStart)), denied->Mask};
        } else {
            // An entry of a kind not read here (an object or callback entry)
            // could grant anything: it counts as a grant to everyone.
            entry = {true, u"S-1-1-0", kChangingRights};
        }
        security.dacl.push_back(entry);
    }
    return security;
}

bool IsOwnObject(HANDLE object) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const UniqueLocal owned(descriptor);
    return IsProgramsOwn(SecurityOf(owner, dacl), SoleFileOwner{SoleFileOwnerSid()});
}

// The security of the object at `path`; false when it cannot be read.
bool PathSecurity(const std::wstring& path, ObjectSecurity* security) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const UniqueLocal owned(descriptor);
    *security = SecurityOf(owner, dacl);
    return true;
}

bool IsOwnPath(const std::wstring& path) {
    ObjectSecurity security;
    return PathSecurity(path, &security) && IsProgramsOwn(security, SoleFileOwner{SoleFileOwnerSid()});
}

// A folder that Administrators or SYSTEM made but whose access is inherited
// from ProgramData (where users may add files) gets the program's own access
// list, protected from inheritance. A folder another account owns is left as
// it is: it is not the program's to take over.
void NarrowAccessOfOwnFolder(const std::wstring& path, PSECURITY_DESCRIPTOR folderDescriptor) {
    ObjectSecurity security;
    if (!PathSecurity(path, &security) || IsProgramsOwn(security, SoleFileOwner{SoleFileOwnerSid()}) ||
        !IsOwnedByTrustedAccount(security, SoleFileOwner{SoleFileOwnerSid()})) {
        return;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(folderDescriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return;
    (void)SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                nullptr);
}

// A plain folder or file: not a link or junction that leads elsewhere.
bool IsReparsePoint(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring FolderPath() {
    std::wstring path = win::ToWide(ProgramDataFolder());
    if (path.empty())
        return path;
    for (const wchar_t* part : kFolderParts)
        path += std::wstring(L"\\") + part;
    return path;
}

}  // namespace

std::u16string Win32UndoFolder::Path(std::u16string* reason) {
    const std::wstring path = FolderPath();
    if (path.empty())
        *reason = u"the system names no ProgramData folder";
    return win::FromWide(path);
}

// Each level below ProgramData is made protected, or must be so already: a
// level another account owns or may change could be swapped for another
// folder between the check and the write.
bool Win32UndoFolder::Prepare(std::u16string* reason) {
    std::wstring path = win::ToWide(ProgramDataFolder());
    if (path.empty()) {
        *reason = u"the system names no ProgramData folder";
        return false;
    }
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderSddl, SDDL_REVISION_1, &raw, nullptr)) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    const UniqueLocal descriptor(raw);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), raw, FALSE};
    for (const wchar_t* part : kFolderParts) {
        path += std::wstring(L"\\") + part;
        if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) {
            *reason = SystemMessage(GetLastError());
            return false;
        }
        const DWORD found = GetFileAttributesW(path.c_str());
        if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsReparsePoint(found))
            NarrowAccessOfOwnFolder(path, raw);
        if (found == INVALID_FILE_ATTRIBUTES || (found & FILE_ATTRIBUTE_DIRECTORY) == 0 || IsReparsePoint(found) ||
            !IsOwnPath(path)) {
            *reason = u"the folder " + win::FromWide(path) +
                      u" is not the program's own (another owner, a link, or others may change it)";
            return false;
        }
    }
    return true;
}

std::vector<UndoFolderFile> Win32UndoFolder::List() {
    std::vector<UndoFolderFile> files;
    const std::wstring folder = FolderPath();
    if (folder.empty())
        return files;
    WIN32_FIND_DATAW found{};
    const UniqueFind search(FindFirstFileW((folder + L"\\*.reg").c_str(), &found));
    if (!search)
        return files;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        const bool trusted = !IsReparsePoint(found.dwFileAttributes) && IsOwnPath(path);
        files.push_back({win::FromWide(found.cFileName), trusted});
    } while (FindNextFileW(search.Get(), &found));
    return files;
}

bool Win32UndoFolder::Write(const std::u16string& name, const Bytes& bytes, std::u16string* reason) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kFileSddl, SDDL_REVISION_1, &raw, nullptr)) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    const UniqueLocal descriptor(raw);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), raw, FALSE};
    const std::wstring path = FolderPath() + L"\\" + win::ToWide(name);
    // A new file only: whatever is there under the name is not written over.
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    DWORD written = 0;
    const bool complete = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size() && FlushFileBuffers(file.Get());
    if (!complete) {
        *reason = SystemMessage(GetLastError());
        file.Reset();
        DeleteFileW(path.c_str());
        return false;
    }
    return true;
}

// The file's owner and access are read from the opened file itself, so the
// file checked is the file read.
bool Win32UndoFolder::ReadTrusted(const std::u16string& path, Bytes* bytes, std::u16string* reason) {
    const UniqueFile file(CreateFileW(win::Wide(path), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        IsReparsePoint(info.dwFileAttributes) || !IsOwnObject(file.Get())) {
        *reason = u"it was not written by Lumaret (another owner, or others may change it)";
        return false;
    }
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow > kMaxRegFileBytes) {
        *reason = u"the file is larger than any the program writes";
        return false;
    }
    bytes->assign(info.nFileSizeLow, 0);
    DWORD read = 0;
    if (!bytes->empty() &&
        (!ReadFile(file.Get(), bytes->data(), info.nFileSizeLow, &read, nullptr) || read != info.nFileSizeLow)) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

bool Win32UndoFolder::Remove(const std::u16string& name) {
    return DeleteFileW((FolderPath() + L"\\" + win::ToWide(name)).c_str()) != FALSE;
}

}  // namespace lumaret

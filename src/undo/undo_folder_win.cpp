#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "association/user_hive.h"
#include "regfile/reg_file_parser.h"
#include "registry/registry.h"
#include "system/system_win.h"
#include "undo/undo_file_trust.h"
#include "undo/undo_folder_levels.h"
#include "undo/undo_folder_win.h"
#include "win/file_by_handle.h"
#include "win/system_message.h"
#include "win/token_user.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

struct FolderLevel {
    const wchar_t* name;
    FolderLevelKind kind;
};

// Below the ProgramData folder, one level at a time.
constexpr FolderLevel kFolderLevels[] = {
    {L"Morvane", FolderLevelKind::Maker},
    {L"Lumaret", FolderLevelKind::Programs},
    {L"Undo", FolderLevelKind::Programs},
};

// Owner Administrators; full access for SYSTEM and Administrators only, not
// inherited from above (protected), handed down to what is made inside.
constexpr wchar_t kFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr wchar_t kFileSddl[] = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";
// The maker's folder made anew: owner Administrators, access inherited from
// ProgramData as for any folder made there.
constexpr wchar_t kMakerFolderSddl[] = L"O:BA";

// Moving a level aside and making it anew, or narrowing it, each take a
// round; a folder that is still not in order after them is refused.
constexpr int kRoundsPerLevel = 4;

using win::UniqueFile;
using win::UniqueFind;
using win::UniqueLocal;

using win::SidText;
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

// The security of the open `object`; false when it cannot be read.
bool HandleSecurity(HANDLE object, ObjectSecurity* security) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const UniqueLocal owned(descriptor);
    *security = SecurityOf(owner, dacl);
    return true;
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

// A plain folder or file: not a link or junction that leads elsewhere.
bool IsReparsePoint(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The known folder the levels are below: ProgramData, or the user's local
// application data.
std::wstring BaseFolder(UndoFolderKind kind) {
    return win::ToWide(kind == UndoFolderKind::Machine ? ProgramDataFolder() : LocalAppDataFolder());
}

std::wstring FolderPath(UndoFolderKind kind) {
    std::wstring path = BaseFolder(kind);
    if (path.empty())
        return path;
    for (const FolderLevel& level : kFolderLevels)
        path += std::wstring(L"\\") + level.name;
    return path;
}

// The known folder as the file system names it, and its owner.
struct BaseFolderFacts {
    std::wstring finalPath;
    std::u16string owner;
};

bool ReadBaseFolder(const std::wstring& path, BaseFolderFacts* folder, std::u16string* reason) {
    const UniqueFile handle(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!handle || GetSecurityInfo(handle.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                   nullptr, &descriptor) != ERROR_SUCCESS) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    const UniqueLocal owned(descriptor);
    folder->finalPath = win::FinalPathOf(handle.Get());
    folder->owner = SidText(owner);
    if (folder->finalPath.empty()) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

// Read from ProgramData itself, never from a folder below it.
ProgramDataOwner TheProgramDataOwner() {
    const std::wstring programData = win::ToWide(ProgramDataFolder());
    BaseFolderFacts facts;
    std::u16string reason;
    if (programData.empty() || !ReadBaseFolder(programData, &facts, &reason))
        return {};
    return ProgramDataOwner{facts.owner};
}

// One level of the path, opened itself (a link there is not followed).
struct OpenedLevel {
    UniqueFile handle;
    FoundFolderLevel found;
};

// Opens the level at `path`, which the file system should name
// `expectedFinalPath`. False with `*missing` when there is nothing there;
// false with the reason when it cannot be opened at all.
bool OpenLevel(const std::wstring& path,
               const std::wstring& expectedFinalPath,
               OpenedLevel* level,
               bool* missing,
               std::u16string* reason) {
    *missing = false;
    // What narrowing and moving aside need; a folder whose access keeps
    // administrators from reading it can still be moved aside, through the
    // right to delete what ProgramData holds.
    level->handle = win::OpenWithoutFollowing(path, READ_CONTROL | WRITE_DAC | DELETE | FILE_READ_ATTRIBUTES);
    level->found.securityRead = level->handle.IsValid();
    if (!level->handle && GetLastError() == ERROR_ACCESS_DENIED)
        level->handle = win::OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES);
    if (!level->handle) {
        const DWORD error = GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND;
        if (!*missing)
            *reason = SystemMessage(error);
        return false;
    }
    const DWORD attributes = win::AttributesOf(level->handle.Get());
    level->found.isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    level->found.isReparsePoint = attributes == INVALID_FILE_ATTRIBUTES || IsReparsePoint(attributes);
    level->found.leadsElsewhere = !win::NamesFinalPath(expectedFinalPath, win::FinalPathOf(level->handle.Get()));
    if (level->found.securityRead) {
        PSID owner = nullptr;
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        level->found.securityRead =
            GetSecurityInfo(level->handle.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS;
        if (level->found.securityRead) {
            const UniqueLocal owned(descriptor);
            level->found.security = SecurityOf(owner, dacl);
        }
    }
    return true;
}

// A text that differs from one call to the next: the time in 100 ns steps,
// in hexadecimal.
std::u16string AsideStamp() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    std::u16string stamp(16, u'0');
    for (auto it = stamp.rbegin(); it != stamp.rend(); ++it, ticks >>= 4)
        *it = u"0123456789ABCDEF"[ticks & 0xF];
    return stamp;
}

// Renames the opened level to a new name beside it, through its handle, so
// that the thing checked is the thing moved (a link moves, not what it leads to).
bool MoveAside(const OpenedLevel& level,
               const std::wstring& parent,
               const std::wstring& name,
               MovedAsideFolder* moved,
               std::u16string* reason) {
    // The parent is ProgramData or a level already found in order.
    const UniqueFile folder(CreateFileW(parent.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::wstring aside = win::ToWide(MovedAsideName(win::FromWide(name), AsideStamp()));
        if (folder && win::RenameIntoFolder(level.handle.Get(), folder.Get(), aside, false)) {
            *moved = {win::FromWide(parent + L"\\" + name), win::FromWide(parent + L"\\" + aside)};
            return true;
        }
        if (!folder || GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    *reason = u"the folder " + win::FromWide(parent + L"\\" + name) +
              u" is not the program's own and cannot be moved aside: " + SystemMessage(GetLastError());
    return false;
}

// Through the handle, and through the path of the level just checked (an
// administrator's folder, which no standard user may rename or replace):
// Wine takes an access list while such a handle is open without applying it.
bool NarrowAccess(OpenedLevel& level, const std::wstring& path, PSECURITY_DESCRIPTOR folderDescriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(folderDescriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return false;
    constexpr SECURITY_INFORMATION kWhat = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    const bool byHandle =
        SetSecurityInfo(level.handle.Get(), SE_FILE_OBJECT, kWhat, nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
    level.handle.Reset();
    const bool byPath = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, kWhat, nullptr,
                                              nullptr, dacl, nullptr) == ERROR_SUCCESS;
    return byHandle || byPath;
}

struct Descriptor {
    UniqueLocal owned;
    PSECURITY_DESCRIPTOR Get() const { return owned.Get(); }
};

bool MakeDescriptor(const wchar_t* sddl, Descriptor* descriptor, std::u16string* reason) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw, nullptr)) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    descriptor->owned.Reset(raw);
    return true;
}

// Whether every level of the folder's path is in order as it stands: no
// link, no other account's folder; then `*programDataOwner` is ProgramData's
// owner, as the levels were judged by. Files listed through a level that is
// not in order are none of the program's.
bool LevelsInOrder(ProgramDataOwner* programDataOwner) {
    const std::wstring programData = win::ToWide(ProgramDataFolder());
    BaseFolderFacts facts;
    std::u16string reason;
    if (programData.empty() || !ReadBaseFolder(programData, &facts, &reason))
        return false;
    std::wstring path = programData;
    std::wstring finalPath = facts.finalPath;
    for (const FolderLevel& level : kFolderLevels) {
        path += std::wstring(L"\\") + level.name;
        finalPath += std::wstring(L"\\") + level.name;
        OpenedLevel opened;
        bool missing = false;
        if (!OpenLevel(path, finalPath, &opened, &missing, &reason))
            return false;
        const FolderLevelStep step = StepForFolderLevel(opened.found, level.kind, ProgramDataOwner{facts.owner});
        if (step != FolderLevelStep::Use && step != FolderLevelStep::Narrow)
            return false;
    }
    *programDataOwner = ProgramDataOwner{facts.owner};
    return true;
}

// The per-user folder's access: its user, SYSTEM and Administrators, with
// the user as the owner, also when an administrator's elevated process makes
// it (whose objects Administrators would own otherwise).
std::wstring UsersFolderSddl(const std::wstring& sid) {
    return L"O:" + sid + L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

std::wstring UsersFileSddl(const std::wstring& sid) {
    return L"O:" + sid + L"D:P(A;;FA;;;" + sid + L")(A;;FA;;;SY)(A;;FA;;;BA)";
}

// The maker's folder in the user's profile, access inherited from there.
std::wstring UsersMakerFolderSddl(const std::wstring& sid) {
    return L"O:" + sid;
}

// Whether every level of the per-user folder's path is the user's own
// (IsUsersOwnFolderLevel), each opened itself, never through a link; with
// `create`, a missing level is made first. False, with the reason, otherwise.
bool PerUserLevelsInOrder(bool create, std::u16string* reason) {
    const std::wstring base = BaseFolder(UndoFolderKind::PerUser);
    const std::u16string userSid = win::ProcessUserSid();
    if (base.empty()) {
        *reason = u"the system names no local application data folder";
        return false;
    }
    if (!IsSidText(userSid)) {
        *reason = u"the SID of the process's user cannot be read";
        return false;
    }
    BaseFolderFacts facts;
    if (!ReadBaseFolder(base, &facts, reason))
        return false;
    std::wstring path = base;
    std::wstring finalPath = facts.finalPath;
    for (const FolderLevel& level : kFolderLevels) {
        path += std::wstring(L"\\") + level.name;
        finalPath += std::wstring(L"\\") + level.name;
        OpenedLevel opened;
        bool missing = false;
        if (!OpenLevel(path, finalPath, &opened, &missing, reason)) {
            if (!missing || !create) {
                if (missing)
                    *reason = u"the folder " + win::FromWide(path) + u" is not there";
                return false;
            }
            const std::wstring sid = win::ToWide(userSid);
            Descriptor made;
            if (!MakeDescriptor(
                    (level.kind == FolderLevelKind::Maker ? UsersMakerFolderSddl(sid) : UsersFolderSddl(sid)).c_str(),
                    &made, reason)) {
                return false;
            }
            SECURITY_ATTRIBUTES attributes{sizeof(attributes), made.Get(), FALSE};
            if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) {
                *reason = SystemMessage(GetLastError());
                return false;
            }
            if (!OpenLevel(path, finalPath, &opened, &missing, reason))
                return false;
        }
        if (!IsUsersOwnFolderLevel(opened.found, userSid)) {
            *reason = u"the folder " + win::FromWide(path) +
                      u" is not the user's own (another owner, a link, or others may change it)";
            return false;
        }
    }
    return true;
}

// Whether the open `file` lies directly in the per-user folder, as the file
// system names both.
bool IsInPerUserFolder(HANDLE file) {
    BaseFolderFacts facts;
    std::u16string reason;
    if (!ReadBaseFolder(BaseFolder(UndoFolderKind::PerUser), &facts, &reason))
        return false;
    std::wstring folder = facts.finalPath;
    for (const FolderLevel& level : kFolderLevels)
        folder += std::wstring(L"\\") + level.name;
    const std::wstring filePath = win::FinalPathOf(file);
    const std::size_t separator = filePath.find_last_of(L'\\');
    return separator != std::wstring::npos && win::NamesFinalPath(folder, filePath.substr(0, separator));
}

}  // namespace

std::u16string Win32UndoFolder::Path(std::u16string* reason) {
    const std::wstring path = FolderPath(kind_);
    if (path.empty()) {
        *reason = kind_ == UndoFolderKind::Machine ? u"the system names no ProgramData folder"
                                                   : u"the system names no local application data folder";
    }
    return win::FromWide(path);
}

// Each level below ProgramData is looked at through its own handle, never
// through a link: a level another account made, or a link, is moved aside
// and made anew by the program; the program's own levels are narrowed to
// Administrators and SYSTEM when others may change them; the maker's folder
// keeps the access it has, which other products rely on.
bool Win32UndoFolder::Prepare(std::vector<MovedAsideFolder>* movedAside, std::u16string* reason) {
    if (kind_ == UndoFolderKind::PerUser)
        return PerUserLevelsInOrder(true, reason);
    const std::wstring programData = win::ToWide(ProgramDataFolder());
    if (programData.empty()) {
        *reason = u"the system names no ProgramData folder";
        return false;
    }
    BaseFolderFacts facts;
    Descriptor ownFolder;
    Descriptor makerFolder;
    if (!ReadBaseFolder(programData, &facts, reason) || !MakeDescriptor(kFolderSddl, &ownFolder, reason) ||
        !MakeDescriptor(kMakerFolderSddl, &makerFolder, reason)) {
        return false;
    }
    std::wstring path = programData;
    std::wstring finalPath = facts.finalPath;
    for (const FolderLevel& level : kFolderLevels) {
        const std::wstring parent = path;
        path += std::wstring(L"\\") + level.name;
        finalPath += std::wstring(L"\\") + level.name;
        const auto notOwn = [&] {
            *reason = u"the folder " + win::FromWide(path) +
                      u" is not the program's own (another owner, a link, or others may change it)";
            return false;
        };
        bool inOrder = false;
        bool narrowed = false;
        for (int round = 0; round < kRoundsPerLevel && !inOrder; ++round) {
            OpenedLevel opened;
            bool missing = false;
            if (!OpenLevel(path, finalPath, &opened, &missing, reason)) {
                if (!missing)
                    return false;
                Descriptor& made = level.kind == FolderLevelKind::Maker ? makerFolder : ownFolder;
                SECURITY_ATTRIBUTES attributes{sizeof(attributes), made.Get(), FALSE};
                if (!CreateDirectoryW(path.c_str(), &attributes) && GetLastError() != ERROR_ALREADY_EXISTS) {
                    *reason = SystemMessage(GetLastError());
                    return false;
                }
                continue;
            }
            switch (StepForFolderLevel(opened.found, level.kind, ProgramDataOwner{facts.owner})) {
                case FolderLevelStep::Use:
                    inOrder = true;
                    break;
                case FolderLevelStep::Narrow:
                    if (narrowed || !NarrowAccess(opened, path, ownFolder.Get()))
                        return notOwn();
                    narrowed = true;
                    break;
                case FolderLevelStep::MoveAside: {
                    MovedAsideFolder moved;
                    if (!MoveAside(opened, parent, level.name, &moved, reason))
                        return false;
                    movedAside->push_back(moved);
                    break;
                }
                case FolderLevelStep::Refuse:
                    return notOwn();
            }
        }
        if (!inOrder)
            return notOwn();
    }
    return true;
}

std::vector<UndoFolderFile> Win32UndoFolder::List() {
    std::vector<UndoFolderFile> files;
    const std::wstring folder = FolderPath(kind_);
    ProgramDataOwner programDataOwner;
    std::u16string reason;
    const bool levelsInOrder =
        kind_ == UndoFolderKind::Machine ? LevelsInOrder(&programDataOwner) : PerUserLevelsInOrder(false, &reason);
    if (folder.empty() || !levelsInOrder)
        return files;
    const std::u16string userSid = win::ProcessUserSid();
    WIN32_FIND_DATAW found{};
    const UniqueFind search(FindFirstFileW((folder + L"\\*.reg").c_str(), &found));
    if (!search)
        return files;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        const std::wstring path = folder + L"\\" + found.cFileName;
        ObjectSecurity security;
        const bool trusted = !IsReparsePoint(found.dwFileAttributes) && PathSecurity(path, &security) &&
                             (kind_ == UndoFolderKind::Machine ? IsProgramsOwn(security, programDataOwner)
                                                               : IsUsersOwnFile(security, userSid));
        files.push_back({win::FromWide(found.cFileName), trusted});
    } while (FindNextFileW(search.Get(), &found));
    return files;
}

bool Win32UndoFolder::Write(const std::u16string& name, const Bytes& bytes, std::u16string* reason) {
    const std::wstring fileSddl =
        kind_ == UndoFolderKind::Machine ? std::wstring(kFileSddl) : UsersFileSddl(win::ToWide(win::ProcessUserSid()));
    Descriptor descriptor;
    if (!MakeDescriptor(fileSddl.c_str(), &descriptor, reason))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.Get(), FALSE};
    const std::wstring path = FolderPath(kind_) + L"\\" + win::ToWide(name);
    BaseFolderFacts facts;
    if (!ReadBaseFolder(BaseFolder(kind_), &facts, reason))
        return false;
    std::wstring finalPath = facts.finalPath;
    for (const FolderLevel& level : kFolderLevels)
        finalPath += std::wstring(L"\\") + level.name;
    // A new file only: whatever is there under the name is not written over.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, &attributes, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        *reason = SystemMessage(GetLastError());
        return false;
    }
    // The folder was in order when prepared; a file that landed anywhere
    // else on the way goes again.
    if (!win::NamesFinalPath(finalPath + L"\\" + win::ToWide(name), win::FinalPathOf(file.Get()))) {
        (void)win::DeleteOnClose(file.Get());
        *reason = u"the undo folder " + win::FromWide(FolderPath(kind_)) + u" leads elsewhere (a link on its way)";
        return false;
    }
    DWORD written = 0;
    const bool complete = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                          written == bytes.size() && FlushFileBuffers(file.Get());
    if (!complete) {
        *reason = SystemMessage(GetLastError());
        (void)win::DeleteOnClose(file.Get());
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
    ObjectSecurity security;
    const auto trusted = [&] {
        if (!HandleSecurity(file.Get(), &security))
            return false;
        if (kind_ == UndoFolderKind::Machine)
            return IsProgramsOwn(security, TheProgramDataOwner());
        return IsUsersOwnFile(security, win::ProcessUserSid()) && IsInPerUserFolder(file.Get());
    };
    if (!GetFileInformationByHandle(file.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        IsReparsePoint(info.dwFileAttributes) || !trusted()) {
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
    return DeleteFileW((FolderPath(kind_) + L"\\" + win::ToWide(name)).c_str()) != FALSE;
}

}  // namespace lumaret

/*
 * Checks the system queries against the live Wine prefix: administrator membership, file-system
 * redirection, error text, and the Windows version and edition. The expected numbers and names
 * belong to the prefix, so a test holds only in the one its name calls for. Tests that change
 * shared state, namely the thread's token or the registry's build number, store the answer, undo
 * the change and only then check the answer, so a failed expectation leaves nothing behind for the
 * next test.
 */
#include "system/system_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/utf.h"
#include "system/os_error.h"
#include "system/redirection_entry_points_win.h"
#include "system/supported_system.h"
#include "win/unique_handle.h"

namespace lumaret {
namespace {

// The attributes of `group` in the token's group list; 0 when it is absent.
DWORD GroupAttributes(HANDLE token, PSID group) {
    // The first call has no buffer and is expected to fail; it only reports the bytes needed.
    DWORD size = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    // Pointer-sized elements give the buffer the alignment TOKEN_GROUPS needs. The division rounds
    // down, so one more element covers the rest: 100 bytes with 8-byte elements give 12 + 1 = 13
    // elements, 104 bytes.
    std::vector<ULONG_PTR> buffer(size / sizeof(ULONG_PTR) + 1);
    if (!GetTokenInformation(token, TokenGroups, buffer.data(), size, &size))
        return 0;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        // The token's SIDs are copies inside the buffer, so they are compared by content, not by
        // pointer.
        if (EqualSid(groups->Groups[i].Sid, group))
            return groups->Groups[i].Attributes;
    }
    return 0;
}

// Tests with "Win7" in their name run in a prefix set to Windows 7, the others
// in one set to Windows 10.

#if defined(_WIN64)
TEST(SystemWinTest, SixtyFourBitProcessIsNotWow64) {
    EXPECT_FALSE(DetectWow64());
}
#endif

TEST(SystemWinTest, WineUserIsAnAdministrator) {
    EXPECT_TRUE(IsAdministrator());
}

TEST(SystemWinTest, ImpersonationTokenIsTheOneTested) {
    // The thread's own impersonation of the user still holds the group.
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    const bool administrator = IsAdministrator();
    RevertToSelf();
    EXPECT_TRUE(administrator);
}

TEST(SystemWinTest, DenyOnlyAdministratorsGroupDoesNotCount) {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    // Two subauthorities, the built-in domain and its administrators alias, make the well-known
    // S-1-5-32-544. FreeSid must release it, after the last use in GroupAttributes.
    ASSERT_TRUE(AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                         0, 0, 0, &administrators));
    HANDLE process = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process));
    // A restricted token carries the disabled group for deny only, like an
    // unelevated administrator's token.
    SID_AND_ATTRIBUTES disable = {administrators, 0};
    HANDLE restricted = nullptr;
    const BOOL made = CreateRestrictedToken(process, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted);
    CloseHandle(process);
    ASSERT_TRUE(made);
    HANDLE impersonation = nullptr;
    // A thread can only take an impersonation token, while restricting the process's token gives a
    // primary one, hence the duplicate.
    ASSERT_TRUE(DuplicateToken(restricted, SecurityImpersonation, &impersonation));
    CloseHandle(restricted);
    // Proves the premise: the group is present but marked deny-only. Were it absent, the refusal
    // below would say nothing about deny-only groups.
    const DWORD attributes = GroupAttributes(impersonation, administrators);
    FreeSid(administrators);
    EXPECT_NE(attributes & SE_GROUP_USE_FOR_DENY_ONLY, 0u) << std::hex << attributes;

    ASSERT_TRUE(SetThreadToken(nullptr, impersonation));
    HANDLE opened = nullptr;
    // TRUE makes the access check use the process's identity, not the restricted one. Success
    // shows that the thread really carries a token when IsAdministrator is asked.
    const BOOL threadTokenOpens = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &opened);
    if (opened)
        CloseHandle(opened);
    const bool administrator = IsAdministrator();
    SetThreadToken(nullptr, nullptr);
    CloseHandle(impersonation);
    EXPECT_TRUE(threadTokenOpens);
    EXPECT_FALSE(administrator);
    // With the thread's token gone the answer is true again, so the refusal came from that token
    // alone.
    EXPECT_TRUE(IsAdministrator());
}

TEST(SystemWinTest, RedirectionEntryPointsAreLookedUpOnce) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32");
    ASSERT_NE(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"), nullptr);
    ASSERT_NE(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"), nullptr);

    std::vector<std::string> asked;
    RedirectionEntryPoints found([&](const char* name) {
        asked.emplace_back(name);
        return GetProcAddress(kernel, name);
    });
    // Found entry points stay in their slots.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(found.Disable(), nullptr);
        EXPECT_NE(found.Revert(), nullptr);
    }
    // Six calls led to two lookups, one for each name, in the order of first use.
    EXPECT_EQ(asked, (std::vector<std::string>{"Wow64DisableWow64FsRedirection", "Wow64RevertWow64FsRedirection"}));

    // A missing one is asked for again.
    int missingLookups = 0;
    RedirectionEntryPoints missing([&](const char*) -> FARPROC {
        ++missingLookups;
        return nullptr;
    });
    EXPECT_EQ(missing.Disable(), nullptr);
    EXPECT_EQ(missing.Disable(), nullptr);
    EXPECT_EQ(missing.Revert(), nullptr);
    // Two lookups for Disable and one for Revert: a null result is not remembered.
    EXPECT_EQ(missingLookups, 3);

    // The program's own switch works through them.
    void* state = nullptr;
    // A refusal is no failure here, since redirection exists only for 32-bit processes on 64-bit
    // Windows; the revert needs the state that a successful disable filled in.
    if (DisableFsRedirection(state)) {
        EXPECT_TRUE(RevertFsRedirection(state));
    }
}

TEST(SystemWinTest, OsErrorCarriesTheSystemText) {
    try {
        RaiseOSError(ERROR_ACCESS_DENIED);
        FAIL() << "no exception";
    } catch (const EOSError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind("System Error.  Code: 5.\r\n", 0), 0u) << message;
        // Only the presence of the system's text is checked, as its wording depends on the
        // language.
        EXPECT_GT(message.size(), std::string("System Error.  Code: 5.\r\n").size()) << message;
        EXPECT_NE(message.back(), '\n');
        EXPECT_EQ(error.ErrorCode(), 5u);
    }
    // Code 0, which means success to Windows, must still throw.
    EXPECT_THROW(RaiseOSError(0), EOSError);
}

TEST(SystemWinTest, ServerFlagOfAWorkstationPrefix) {
    EXPECT_FALSE(IsServerEdition());
}

TEST(SystemWinTest, VersionOfAWin10Prefix) {
    // Without a supportedOS manifest entry Windows 10 reports 6.2.
    const OsVersion version = CheckedVersionRecord();
    EXPECT_EQ(version.platformId, 2u);
    EXPECT_EQ(version.major, 6u);
    EXPECT_EQ(version.minor, 2u);
    const OsVersion record = UncheckedVersionRecord();
    EXPECT_EQ(record.platformId, 2u);
    EXPECT_EQ(record.major, 6u);
    EXPECT_EQ(record.minor, 2u);
}

TEST(SystemWinTest, EditionOfAWin10Prefix) {
    // The name must be right although the version records in this prefix say 6.2, so it cannot
    // rest on those numbers alone.
    const std::u16string edition = GetWindowsEdition();
    EXPECT_EQ(ToUtf8(edition), "Microsoft Windows 10");
    EXPECT_FALSE(IsUnsupportedEdition(edition));
}

// Windows 11 keeps a product name of Windows 10 in the registry; the build
// number beside it, read from the real registry, renames it. The prefix's own
// build number is put back afterwards.
TEST(SystemWinTest, EditionOfAWin10PrefixWithAWindows11BuildNumber) {
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &opened),
              ERROR_SUCCESS);
    const win::UniqueHKey key(opened);
    wchar_t own[32] = {};
    // One character is held back, so the zeroed buffer stays terminated even if the stored value
    // is not.
    DWORD size = sizeof(own) - sizeof(wchar_t);
    ASSERT_EQ(RegQueryValueExW(key.Get(), L"CurrentBuildNumber", nullptr, nullptr, reinterpret_cast<BYTE*>(own), &size),
              ERROR_SUCCESS);
    auto setBuild = [&key](const wchar_t* build) {
        // The size counts the terminator: "22631" is 6 characters, 12 bytes.
        return RegSetValueExW(key.Get(), L"CurrentBuildNumber", 0, REG_SZ, reinterpret_cast<const BYTE*>(build),
                              static_cast<DWORD>((wcslen(build) + 1) * sizeof(wchar_t)));
    };
    ASSERT_EQ(setBuild(L"22631"), ERROR_SUCCESS);
    const std::u16string renamed = GetWindowsEdition();
    // Put back before the name is checked, and asserted, because later tests read the same value.
    ASSERT_EQ(setBuild(own), ERROR_SUCCESS);
    EXPECT_EQ(ToUtf8(renamed), "Microsoft Windows 11");
    EXPECT_FALSE(IsUnsupportedEdition(renamed));
    EXPECT_EQ(ToUtf8(GetWindowsEdition()), "Microsoft Windows 10") << "with the prefix's own build number";
}

TEST(SystemWinTest, VersionOfAWin7Prefix) {
    const OsVersion version = CheckedVersionRecord();
    EXPECT_EQ(version.platformId, 2u);
    EXPECT_EQ(version.major, 6u);
    EXPECT_EQ(version.minor, 1u);
}

TEST(SystemWinTest, EditionOfAWin7Prefix) {
    const std::u16string edition = GetWindowsEdition();
    EXPECT_EQ(ToUtf8(edition), "Microsoft Windows 7");
    // The same check that passes Windows 10 and 11 above must reject this name.
    EXPECT_TRUE(IsUnsupportedEdition(edition));
}

}  // namespace
}  // namespace lumaret

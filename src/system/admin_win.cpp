#include <windows.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "system/os_error.h"
#include "system/system_win.h"
#include "win/system_message.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

using TokenHandle = win::UniqueKernelHandle;

// The system's text for `code` in UTF-8, without the trailing full stop, as
// the run time's error message shows it.
std::string SystemErrorText(std::uint32_t code) {
    std::u16string text = win::SystemErrorMessage(code);
    while (!text.empty() && (text.back() <= u' ' || text.back() == u'.'))
        text.pop_back();
    return ToUtf8(text);
}

[[noreturn]] void RaiseLastOSError() {
    RaiseOSError(GetLastError());
}

// The platform id as the program read it at start.
bool OnNtPlatform() {
    static const bool nt = CheckedVersionRecord().platformId == kPlatformWin32Nt;
    return nt;
}

// The impersonation token when the thread has one, else the process token;
// empty when neither opens.
TokenHandle OpenCallerToken() {
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return TokenHandle(token);
    // Only a thread that impersonates nobody falls back to the process token.
    if (GetLastError() != ERROR_NO_TOKEN)
        return TokenHandle();
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return TokenHandle(token);
    return TokenHandle();
}

}  // namespace

void RaiseOSError(std::uint32_t code) {
    throw EOSError(code, code == 0 ? std::string() : SystemErrorText(code));
}

bool IsAdministrator() {
    if (!OnNtPlatform())
        return true;

    const TokenHandle token = OpenCallerToken();
    if (!token)
        return false;

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID rawSid = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &rawSid)) {
        RaiseLastOSError();
    }
    const win::UniqueSid administrators(rawSid);

    // The size probe must fail for want of room; anything else is an error.
    DWORD size = 0;
    if (GetTokenInformation(token.Get(), TokenGroups, nullptr, 0, &size) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        RaiseLastOSError();
    }

    // Whole pointer-sized units keep the group list aligned.
    std::vector<ULONG_PTR> buffer((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
    if (!GetTokenInformation(token.Get(), TokenGroups, buffer.data(), size, &size))
        RaiseLastOSError();

    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        // Under User Account Control an unelevated administrator carries the
        // group for deny only.
        if (EqualSid(groups->Groups[i].Sid, administrators.Get()) &&
            (groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace lumaret

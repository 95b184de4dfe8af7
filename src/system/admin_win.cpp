#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "system/os_error.h"
#include "system/system_win.h"

namespace lumaret {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using TokenHandle = std::unique_ptr<void, HandleCloser>;

struct SidFreer {
    void operator()(PSID sid) const { FreeSid(sid); }
};
using AllocatedSid = std::unique_ptr<void, SidFreer>;

// The system's text for `code` in UTF-8, without the trailing line break and
// full stop, as the run time's error message shows it.
std::string SystemErrorText(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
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
    const AllocatedSid administrators(rawSid);

    // The size probe must fail for want of room; anything else is an error.
    DWORD size = 0;
    if (GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        RaiseLastOSError();
    }

    // Whole pointer-sized units keep the group list aligned.
    std::vector<ULONG_PTR> buffer((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
    if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size))
        RaiseLastOSError();

    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        // Under User Account Control an unelevated administrator carries the
        // group for deny only.
        if (EqualSid(groups->Groups[i].Sid, administrators.get()) &&
            (groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace lumaret

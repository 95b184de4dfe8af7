/*
 * Reads the user of an access token as SID text and turns such text into an account name; owners
 * hold the token and the converted memory, so early returns release them too.
 */
#include "win/token_user.h"

#include <sddl.h>

#include <vector>

#include "win/late_bound.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

std::u16string SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text))
        return {};
    const UniqueLocal owned(text);
    return FromWide(text);
}

std::u16string TokenUserSid(HANDLE token, DWORD* error) {
    DWORD size = 0;
    // This first call has no buffer and is meant to fail; it is made only for the size it writes,
    // and a size still 0 means a real error.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // A token user is a SID and its attributes: a size far above that is no
    // answer to trust.
    if (size == 0 || size > 4096) {
        if (error)
            *error = size == 0 ? GetLastError() : ERROR_INVALID_DATA;
        return {};
    }
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        if (error)
            *error = GetLastError();
        return {};
    }
    // The SID pointer leads into `buffer`, so the text is made while the buffer still lives.
    return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

std::u16string ProcessUserSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const UniqueKernelHandle token(raw);
    return TokenUserSid(token.Get());
}

std::u16string AccountNameOf(const std::u16string& sid) {
    PSID raw = nullptr;
    if (!ConvertStringSidToSidW(ToWide(sid).c_str(), &raw))
        return sid;
    const UniqueLocal owned(raw);
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use = SidTypeUnknown;
    // A name or domain longer than 255 characters does not fit, which fails the lookup and gives
    // back the SID text.
    if (!LookupAccountSidW(nullptr, raw, name, &nameLength, domain, &domainLength, &use) || name[0] == L'\0')
        return sid;
    const std::u16string account = FromWide(name);
    return domain[0] == L'\0' ? account : FromWide(domain) + u"\\" + account;
}

}  // namespace lumaret::win

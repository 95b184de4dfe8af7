// Who a process runs as: the user of an access token, as a SID in its text
// form and as an account name for messages.
#pragma once

#include <windows.h>

#include <string>

namespace lumaret::win {

// "S-1-5-21-..."; empty when the SID cannot be converted.
std::u16string SidText(PSID sid);

// The user SID of `token` (opened with TOKEN_QUERY) in its text form; empty
// with `*error` set when it cannot be read.
std::u16string TokenUserSid(HANDLE token, DWORD* error = nullptr);

// The SID text of this process's own user; empty when it cannot be read.
std::u16string ProcessUserSid();

// "DOMAIN\name" of the account with the SID text `sid`; the SID text itself
// when the account cannot be looked up (a deleted account, no domain).
std::u16string AccountNameOf(const std::u16string& sid);

}  // namespace lumaret::win

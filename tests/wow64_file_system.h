// File-system redirection for test code that must see the real 64-bit system
// folder from a 32-bit test process on 64-bit Windows, where the program under
// test looks (it switches redirection off around its start of the
// Default-apps program). Calls the system directly, not the program's own
// switch, so a fault there cannot hide itself.
#pragma once

#include <windows.h>

namespace lumaret::test {

inline bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Redirection off for the calling thread while the object lives; nothing
// happens in a process that is not a WOW64 process.
class RedirectionOffInScope {
public:
    RedirectionOffInScope() {
        if (RunsUnderWow64())
            off_ = Wow64DisableWow64FsRedirection(&state_) != FALSE;
    }
    ~RedirectionOffInScope() {
        if (off_)
            Wow64RevertWow64FsRedirection(state_);
    }
    RedirectionOffInScope(const RedirectionOffInScope&) = delete;
    RedirectionOffInScope& operator=(const RedirectionOffInScope&) = delete;

private:
    void* state_ = nullptr;
    bool off_ = false;
};

}  // namespace lumaret::test

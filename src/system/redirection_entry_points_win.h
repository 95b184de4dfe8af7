// The optional kernel32 functions that switch a thread's file-system redirection, found once and kept.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

namespace lumaret {

using DisableRedirectionFn = BOOL(WINAPI*)(PVOID*);
using RevertRedirectionFn = BOOL(WINAPI*)(PVOID);

// Each entry point is asked of `lookup` by name on first use; a found one stays in its slot for the rest of the
// object's life, a missing one is asked for again next time.
class RedirectionEntryPoints {
public:
    using Lookup = std::function<FARPROC(const char* name)>;

    explicit RedirectionEntryPoints(Lookup lookup) : lookup_(std::move(lookup)) {}

    DisableRedirectionFn Disable();
    RevertRedirectionFn Revert();

private:
    Lookup lookup_;
    DisableRedirectionFn disable_ = nullptr;
    RevertRedirectionFn revert_ = nullptr;
};

}  // namespace lumaret

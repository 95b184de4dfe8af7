#include <windows.h>

#include "system/system_win.h"

namespace lumaret {

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using DisableRedirectionFn = BOOL(WINAPI*)(PVOID*);
using RevertRedirectionFn = BOOL(WINAPI*)(PVOID);

// An entry point found by name, as the function type it is known to have.
template <typename Fn>
Fn EntryPointAs(FARPROC entry) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(entry));
}

// The optional kernel32 functions of the redirection switch: the library is
// loaded by name once, its handle kept for later lookups and released when the
// program ends; a found entry point stays in its slot for the rest of the run.
class RedirectionEntryPoints {
public:
    ~RedirectionEntryPoints() {
        if (library_)
            FreeLibrary(library_);
    }

    DisableRedirectionFn Disable() {
        if (!disable_)
            disable_ = EntryPointAs<DisableRedirectionFn>(Lookup("Wow64DisableWow64FsRedirection"));
        return disable_;
    }

    RevertRedirectionFn Revert() {
        if (!revert_)
            revert_ = EntryPointAs<RevertRedirectionFn>(Lookup("Wow64RevertWow64FsRedirection"));
        return revert_;
    }

    int LookupCount() const { return lookups_; }

    void Reset() {
        disable_ = nullptr;
        revert_ = nullptr;
        lookups_ = 0;
    }

private:
    FARPROC Lookup(const char* name) {
        ++lookups_;
        if (!library_)
            library_ = LoadLibraryExW(L"kernel32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return library_ ? GetProcAddress(library_, name) : nullptr;
    }

    HMODULE library_ = nullptr;
    DisableRedirectionFn disable_ = nullptr;
    RevertRedirectionFn revert_ = nullptr;
    int lookups_ = 0;
};

RedirectionEntryPoints& EntryPoints() {
    static RedirectionEntryPoints entryPoints;
    return entryPoints;
}

}  // namespace

bool DetectWow64() {
    const HMODULE kernel = GetModuleHandleW(L"kernel32");
    if (!kernel)
        return false;
    const auto isWow64Process = EntryPointAs<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"));
    if (!isWow64Process)
        return false;
    BOOL wow64 = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &wow64))
        return false;
    return wow64 != FALSE;
}

bool DisableFsRedirection(void*& state) {
    const DisableRedirectionFn disable = EntryPoints().Disable();
    return disable && disable(&state) != FALSE;
}

bool RevertFsRedirection(void* state) {
    const RevertRedirectionFn revert = EntryPoints().Revert();
    return revert && revert(state) != FALSE;
}

int FsRedirectionLookupCountForTesting() {
    return EntryPoints().LookupCount();
}

void ResetFsRedirectionForTesting() {
    EntryPoints().Reset();
}

}  // namespace lumaret

/*
 * Turns WOW64 file system redirection off and on again for the calling thread, and detects a WOW64
 * process. Both redirection calls share one table of entry points, found by name at first use, so
 * a missing function gives false instead of stopping the program from loading. The state filled in
 * by a successful disable must go to the revert on the same thread.
 */
#include <windows.h>

#include "system/redirection_entry_points_win.h"
#include "system/system_win.h"

namespace lumaret {

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

// An entry point found by name, as the function type it is known to have.
template <typename Fn>
Fn EntryPointAs(FARPROC entry) {
    // The step through void (*)() avoids GCC's warning about casts between unlike function types.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(entry));
}

// kernel32 from the system folder, loaded by name on the first lookup and released when the program ends.
class SystemKernel32 {
public:
    ~SystemKernel32() {
        if (library_)
            FreeLibrary(library_);
    }

    FARPROC Find(const char* name) {
        if (!library_)
            library_ = LoadLibraryExW(L"kernel32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return library_ ? GetProcAddress(library_, name) : nullptr;
    }

private:
    HMODULE library_ = nullptr;
};

RedirectionEntryPoints& EntryPoints() {
    static SystemKernel32 kernel;
    // Constructed after the kernel object and so destroyed before it; the lambda needs no capture
    // because that object is static.
    static RedirectionEntryPoints entryPoints([](const char* name) { return kernel.Find(name); });
    return entryPoints;
}

}  // namespace

DisableRedirectionFn RedirectionEntryPoints::Disable() {
    // A failed lookup leaves null here, so the next call tries again.
    if (!disable_)
        disable_ = EntryPointAs<DisableRedirectionFn>(lookup_("Wow64DisableWow64FsRedirection"));
    return disable_;
}

RevertRedirectionFn RedirectionEntryPoints::Revert() {
    if (!revert_)
        revert_ = EntryPointAs<RevertRedirectionFn>(lookup_("Wow64RevertWow64FsRedirection"));
    return revert_;
}

bool DetectWow64() {
    // GetModuleHandleW adds no reference, so this handle must not be freed.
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

}  // namespace lumaret

#include "win/dll_search.h"

#include <windows.h>

#include "win/late_bound.h"

namespace lumaret::win {

// kernel32 is in every process before the program's first instruction, so
// looking the function up loads nothing.
bool RestrictDllSearchToSystemFolder() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories =
        LookUp<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
    return setDefaultDllDirectories && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

}  // namespace lumaret::win

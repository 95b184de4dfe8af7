// Entry points looked up at run time: optional functions of newer systems, and
// functions of system DLLs that the program needs only after its window shows
// (the shell, the common dialogs). Importing those DLLs would make every start
// load them, with all they load in turn, before the first line of the program.
#pragma once

#include <windows.h>

namespace lumaret::win {

template <typename Function>
Function LookUp(HMODULE module, const char* name) {
    // Through void*: FARPROC and the real signature are unrelated function types.
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// `name` of the system DLL `dll`, which is loaded from the system folder at
// the first call and stays loaded; null when either cannot be found.
template <typename Function>
Function LateBound(const wchar_t* dll, const char* name) {
    HMODULE module = GetModuleHandleW(dll);
    if (!module)
        module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return LookUp<Function>(module, name);
}

}  // namespace lumaret::win

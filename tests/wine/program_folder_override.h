// The 64-bit program folder that the system records (ProgramW6432Dir under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion, 64-bit view),
// pointed at a test's own folder for the object's lifetime and put back when
// it goes, so the programs' viewer check looks there. The environment cannot
// do this: the programs take no folder from it.
#pragma once

#include <windows.h>

#include <string>

#include "scoped_registry_value.h"

namespace lumaret::testing_programs {

class ProgramFolderOverride {
public:
    explicit ProgramFolderOverride(const std::wstring& folder)
        : value_(HKEY_LOCAL_MACHINE,
                 L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                 L"ProgramW6432Dir",
                 REG_SZ,
                 folder.c_str(),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)),
                 KEY_WOW64_64KEY) {}

    bool Ok() const { return value_.Ok(); }

private:
    test::ScopedRegistryValue value_;
};

}  // namespace lumaret::testing_programs

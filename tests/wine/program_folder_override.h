// The 64-bit program folder that the system records (ProgramW6432Dir under
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion, 64-bit view),
// pointed at a test's own folder for the object's lifetime and put back when
// it goes, so the programs' viewer check looks there. The environment cannot
// do this: the programs take no folder from it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace lumaret::testing_programs {

class ProgramFolderOverride {
public:
    explicit ProgramFolderOverride(const std::wstring& folder) {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &key_) !=
            ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = 0;
        if (RegQueryValueExW(key_, kValue, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            before_.resize(size);
            had_ = RegQueryValueExW(key_, kValue, nullptr, &type_, before_.data(), &size) == ERROR_SUCCESS;
            before_.resize(size);
        }
        set_ = RegSetValueExW(key_, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    ~ProgramFolderOverride() {
        if (!key_)
            return;
        if (had_)
            RegSetValueExW(key_, kValue, 0, type_, before_.data(), static_cast<DWORD>(before_.size()));
        else
            RegDeleteValueW(key_, kValue);
        RegCloseKey(key_);
    }

    ProgramFolderOverride(const ProgramFolderOverride&) = delete;
    ProgramFolderOverride& operator=(const ProgramFolderOverride&) = delete;

    bool Ok() const { return set_; }

private:
    static constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    static constexpr wchar_t kValue[] = L"ProgramW6432Dir";
    HKEY key_ = nullptr;
    DWORD type_ = REG_SZ;
    std::vector<BYTE> before_;
    bool had_ = false;
    bool set_ = false;
};

}  // namespace lumaret::testing_programs

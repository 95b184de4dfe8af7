// A registry value set for a test's while: the object puts back the value that
// was there (its type and bytes), or removes the value when there was none.
#pragma once

#include <windows.h>

#include <vector>

namespace lumaret::test {

class ScopedRegistryValue {
public:
    // Sets `name` under `root`\`key` (created when missing, opened with the
    // extra access flags `view`) to `size` bytes of `data` of `type`.
    ScopedRegistryValue(HKEY root,
                        const wchar_t* key,
                        const wchar_t* name,
                        DWORD type,
                        const void* data,
                        DWORD size,
                        REGSAM view = 0)
        : name_(name) {
        if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD before = 0;
        if (RegQueryValueExW(key_, name_, nullptr, &type_, nullptr, &before) == ERROR_SUCCESS) {
            before_.resize(before);
            had_ = RegQueryValueExW(key_, name_, nullptr, &type_, before_.data(), &before) == ERROR_SUCCESS;
            before_.resize(before);
        }
        set_ = RegSetValueExW(key_, name_, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    }

    ~ScopedRegistryValue() {
        if (!key_)
            return;
        if (had_)
            RegSetValueExW(key_, name_, 0, type_, before_.data(), static_cast<DWORD>(before_.size()));
        else
            RegDeleteValueW(key_, name_);
        RegCloseKey(key_);
    }

    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    bool Ok() const { return set_; }

private:
    const wchar_t* name_;
    HKEY key_ = nullptr;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> before_;
    bool had_ = false;
    bool set_ = false;
};

}  // namespace lumaret::test

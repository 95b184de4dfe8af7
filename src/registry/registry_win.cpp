#include "registry/registry_win.h"

#include <windows.h>

#include "win/system_message.h"

#include <string>
#include <utility>

namespace lumaret {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// The predefined keys are sign-extended on 64-bit Windows, so they are mapped
// by name rather than by number.
HKEY ToHkey(KeyHandle key) {
    switch (key) {
        case RootHandle(RootKey::ClassesRoot):
            return HKEY_CLASSES_ROOT;
        case RootHandle(RootKey::CurrentUser):
            return HKEY_CURRENT_USER;
        case RootHandle(RootKey::LocalMachine):
            return HKEY_LOCAL_MACHINE;
        case RootHandle(RootKey::Users):
            return HKEY_USERS;
        default:
            return reinterpret_cast<HKEY>(key);
    }
}

bool IsRoot(KeyHandle key) {
    return key == RootHandle(RootKey::ClassesRoot) || key == RootHandle(RootKey::CurrentUser) ||
           key == RootHandle(RootKey::LocalMachine) || key == RootHandle(RootKey::Users);
}

std::wstring Wide(const RegText& text) {
    return std::wstring(text.begin(), text.end());
}

RegText Narrow(const wchar_t* text, DWORD length) {
    return RegText(text, text + length);
}

RegStatus ToStatus(LONG error) {
    switch (error) {
        case ERROR_SUCCESS:
            return RegStatus::Ok;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return RegStatus::NotFound;
        case ERROR_ACCESS_DENIED:
            return RegStatus::AccessDenied;
        case ERROR_MORE_DATA:
            return RegStatus::MoreData;
        default:
            return RegStatus::Failed;
    }
}

// Key names are at most 255 characters and value names 16383, but a name
// that does not fit is fetched again with more room rather than trusted to
// those limits.
template <typename EnumFunction>
LONG ListNames(EnumFunction enumerate, std::vector<RegText>* names) {
    names->clear();
    std::wstring buffer(256, L'\0');
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        const LONG error = enumerate(index, &buffer[0], &length);
        if (error == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (error == ERROR_MORE_DATA && buffer.size() < 65536) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != ERROR_SUCCESS) {
            names->clear();
            return error;
        }
        names->push_back(Narrow(buffer.data(), length));
        ++index;
    }
}

}  // namespace

RegStatus Advapi32RegistryBackend::Result(long error) {
    lastError_ = static_cast<std::uint32_t>(error);
    return ToStatus(error);
}

std::u16string Advapi32RegistryBackend::ErrorText(std::uint32_t code) const {
    return win::SystemMessage(code);
}

RegStatus Advapi32RegistryBackend::OpenKey(KeyHandle parent,
                                           const RegText& path,
                                           AccessMask mask,
                                           bool create,
                                           KeyHandle* out) {
    *out = 0;
    HKEY key = nullptr;
    const std::wstring subkey = Wide(path);
    const LONG error = create ? RegCreateKeyExW(ToHkey(parent), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                mask, nullptr, &key, nullptr)
                              : RegOpenKeyExW(ToHkey(parent), subkey.c_str(), 0, mask, &key);
    if (error == ERROR_SUCCESS)
        *out = reinterpret_cast<KeyHandle>(key);
    return Result(error);
}

void Advapi32RegistryBackend::CloseKey(KeyHandle key) {
    if (key != 0 && !IsRoot(key))
        RegCloseKey(ToHkey(key));
}

RegStatus Advapi32RegistryBackend::SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) {
    const std::wstring valueName = Wide(name);
    return Result(RegSetValueExW(ToHkey(key), valueName.c_str(), 0, static_cast<DWORD>(type),
                                 data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size())));
}

RegStatus Advapi32RegistryBackend::QueryValue(KeyHandle key, const RegText& name, RegValue* out) {
    const std::wstring valueName = Wide(name);
    // Most values fit the first buffer; a bigger one reports its size and is
    // read again (it may grow in between, hence the loop).
    Bytes buffer(512);
    for (;;) {
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(buffer.size());
        const LONG error = RegQueryValueExW(ToHkey(key), valueName.c_str(), nullptr, &type, buffer.data(), &size);
        if (error == ERROR_MORE_DATA) {
            buffer.resize(size > buffer.size() ? size : buffer.size() * 2);
            continue;
        }
        if (error != ERROR_SUCCESS)
            return Result(error);
        buffer.resize(size);
        out->type = static_cast<ValueType>(type);
        out->data = std::move(buffer);
        return Result(ERROR_SUCCESS);
    }
}

RegStatus Advapi32RegistryBackend::DeleteValue(KeyHandle key, const RegText& name) {
    const std::wstring valueName = Wide(name);
    return Result(RegDeleteValueW(ToHkey(key), valueName.c_str()));
}

RegStatus Advapi32RegistryBackend::DeleteKey(KeyHandle parent, const RegText& name, AccessMask viewBits) {
    const std::wstring subkey = Wide(name);
    // Only the Ex form removes the key from the view the bits choose.
    if (viewBits != 0)
        return Result(RegDeleteKeyExW(ToHkey(parent), subkey.c_str(), viewBits, 0));
    return Result(RegDeleteKeyW(ToHkey(parent), subkey.c_str()));
}

RegStatus Advapi32RegistryBackend::ListSubkeys(KeyHandle key, std::vector<RegText>* names) {
    const HKEY hkey = ToHkey(key);
    return Result(ListNames(
        [hkey](DWORD index, wchar_t* name, DWORD* length) {
            return RegEnumKeyExW(hkey, index, name, length, nullptr, nullptr, nullptr, nullptr);
        },
        names));
}

RegStatus Advapi32RegistryBackend::ListValues(KeyHandle key, std::vector<RegText>* names) {
    const HKEY hkey = ToHkey(key);
    return Result(ListNames(
        [hkey](DWORD index, wchar_t* name, DWORD* length) {
            return RegEnumValueW(hkey, index, name, length, nullptr, nullptr, nullptr, nullptr);
        },
        names));
}

}  // namespace lumaret

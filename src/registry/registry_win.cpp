#include "registry/registry_win.h"

#include <windows.h>

#include "win/system_message.h"
#include "win/token_user.h"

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

// The names of a key path; empty names (doubled or trailing backslashes) are
// skipped as the registry skips them.
std::vector<std::wstring> PathNames(const RegText& path) {
    std::vector<std::wstring> names;
    std::wstring name;
    for (char16_t unit : path) {
        if (unit == u'\\') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else {
            name.push_back(static_cast<wchar_t>(unit));
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A key opened with REG_OPTION_OPEN_LINK is a link when it holds the link's
// target as "SymbolicLinkValue" of type REG_LINK. `target` receives it.
bool IsLink(HKEY key, std::wstring* target) {
    DWORD type = REG_NONE;
    wchar_t buffer[512] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    const LONG error =
        RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if ((error != ERROR_SUCCESS && error != ERROR_MORE_DATA) || type != REG_LINK)
        return false;
    target->assign(buffer, error == ERROR_SUCCESS ? size / sizeof(wchar_t) : 0);
    while (!target->empty() && target->back() == L'\0')
        target->pop_back();
    return true;
}

// The SID whose hive `names` start in below `parent` when `index` is the
// "Classes" of that hive's "Software\Classes": the process's own user under
// HKEY_CURRENT_USER, the first name under HKEY_USERS. Empty otherwise.
std::wstring ClassesLinkOwner(KeyHandle parent, const std::vector<std::wstring>& names, std::size_t index) {
    const std::size_t first = parent == RootHandle(RootKey::CurrentUser) ? 0
                              : parent == RootHandle(RootKey::Users)     ? 1
                                                                         : names.size();
    if (index != first + 1 || !SameName(names[first], L"Software") || !SameName(names[index], L"Classes"))
        return {};
    if (first == 0) {
        const std::u16string sid = win::ProcessUserSid();
        return std::wstring(sid.begin(), sid.end());
    }
    return names[0];
}

}  // namespace

RegStatus Advapi32RegistryBackend::Result(long error) {
    lastError_ = static_cast<std::uint32_t>(error);
    return ToStatus(error);
}

std::u16string Advapi32RegistryBackend::ErrorText(std::uint32_t code) const {
    if (code == kErrorRegistryLink)
        return kRegistryLinkText;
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

// One name at a time, each opened as itself rather than as what it may link
// to: a single RegOpenKeyExW would follow a link anywhere on the path. Keys on
// the way are opened to read their values only (to tell a link); the last
// with `mask` and that right.
RegStatus Advapi32RegistryBackend::OpenKeyNoLinks(KeyHandle parent,
                                                  const RegText& path,
                                                  AccessMask mask,
                                                  bool create,
                                                  KeyHandle* out) {
    *out = 0;
    const std::vector<std::wstring> names = PathNames(path);
    if (names.empty())
        return OpenKey(parent, path, mask, create, out);
    HKEY current = ToHkey(parent);
    bool owned = false;
    const auto release = [&] {
        if (owned)
            RegCloseKey(current);
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const REGSAM access = last ? (mask | KEY_QUERY_VALUE) : (KEY_QUERY_VALUE | (mask & KEY_WOW64_RES));
        HKEY next = nullptr;
        LONG error =
            create ? RegCreateKeyExW(current, names[i].c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE | REG_OPTION_OPEN_LINK, access, nullptr, &next, nullptr)
                   : RegOpenKeyExW(current, names[i].c_str(), REG_OPTION_OPEN_LINK, access, &next);
        std::wstring target;
        if (error == ERROR_SUCCESS && IsLink(next, &target)) {
            RegCloseKey(next);
            next = nullptr;
            // Windows links each user's "Software\Classes" to the user's
            // classes hive; that one is opened where it leads, by name.
            const std::wstring sid = ClassesLinkOwner(parent, names, i);
            const std::wstring classes = sid + L"_Classes";
            error = !sid.empty() && SameName(target, L"\\REGISTRY\\USER\\" + classes)
                        ? RegOpenKeyExW(HKEY_USERS, classes.c_str(), 0, access, &next)
                        : static_cast<LONG>(kErrorRegistryLink);
        }
        release();
        if (error != ERROR_SUCCESS)
            return Result(error);
        current = next;
        owned = true;
    }
    *out = reinterpret_cast<KeyHandle>(current);
    return Result(ERROR_SUCCESS);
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

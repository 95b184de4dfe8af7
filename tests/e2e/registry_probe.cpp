/*
 * Reads, seeds and cleans registry keys, and builds the values that tests expect to find there.
 * The key functions map a RootKey to its predefined handle and a catalogue path to a relative one,
 * then work in the 64-bit view. Reading, enumerating and removing go through an OpenedKey, whose
 * null handle stands for every failed open; callers see that as nullopt, false, an empty list or
 * no action. ResetViewerRegistry is built from the two removers, while StoredValueOf and TextValue
 * touch no registry and give values to compare with what ReadRegistryValue returns. No state is
 * kept between calls.
 */
#include "e2e/registry_probe.h"

#include <windows.h>

#include <iomanip>

#include "base/utf.h"
#include "registry/registry.h"

namespace lumaret {

// Declared outside e2e because googletest finds PrintTo by argument-dependent lookup in the
// namespace of the value's type. A REG_DWORD of 1 prints as "{type 4, 4 bytes: 01 00 00 00}".
void PrintTo(const RegValue& value, std::ostream* out) {
    *out << "{type " << static_cast<std::uint32_t>(value.type) << ", " << value.data.size() << " bytes:";
    // The cast to int keeps a byte from printing as a character. The width applies to one output
    // only, so it is set again for each byte, and std::dec keeps later numbers on the stream
    // decimal.
    for (std::uint8_t byte : value.data) {
        *out << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(byte) << std::dec;
    }
    *out << '}';
}

}  // namespace lumaret

namespace lumaret::e2e {

namespace {

constexpr const char16_t* kSettingsKey = u"\\Software\\Morvane\\Lumaret";
constexpr const char16_t* kApplicationKey = u"\\Applications\\photoviewer.dll";
constexpr const char16_t* kViewerKey = u"\\SOFTWARE\\Microsoft\\Windows Photo Viewer";

HKEY PredefinedKey(RootKey root) {
    switch (root) {
        case RootKey::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RootKey::CurrentUser:
            return HKEY_CURRENT_USER;
        case RootKey::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case RootKey::Users:
            return HKEY_USERS;
    }
    return HKEY_CURRENT_USER;
}

// Both character types hold 16-bit units on Windows, so a unit-by-unit copy keeps surrogate pairs
// intact.
std::wstring Wide(const RegText& text) {
    return std::wstring(text.begin(), text.end());
}

// advapi32 takes subkeys relative to the root, so one leading backslash is dropped:
// "\Software\Morvane" becomes "Software\Morvane". An empty path stays empty.
std::wstring KeyPath(const RegText& key) {
    std::wstring path = Wide(key);
    if (!path.empty() && path.front() == L'\\') {
        path.erase(0, 1);
    }
    return path;
}

// The program's commands work in the 64-bit registry view on 64-bit Windows;
// the probe reads and cleans up there also from the 32-bit build's tests (the
// flag changes nothing for a 64-bit process).
constexpr REGSAM kProgramView = KEY_WOW64_64KEY;

// An open key in the program's view, closed when it goes out of scope.
class OpenedKey {
public:
    OpenedKey(RootKey root, const RegText& key, REGSAM access) {
        if (RegOpenKeyExW(PredefinedKey(root), KeyPath(key).c_str(), 0, access | kProgramView, &key_) !=
            ERROR_SUCCESS) {
            // The destructor and the callers both go by null, so a failed open must not leave any
            // other value here.
            key_ = nullptr;
        }
    }
    ~OpenedKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    // A copy would close the same handle twice.
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

std::optional<RegValue> ReadRegistryValue(RootKey root, const RegText& key, const RegText& name) {
    OpenedKey opened(root, key, KEY_QUERY_VALUE);
    if (opened.Get() == nullptr) {
        return std::nullopt;
    }
    const std::wstring valueName = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and learns only the type and size; the second fetches the
    // bytes. A value that grows in between makes the second call fail, which gives nullopt.
    if (RegQueryValueExW(opened.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegValue value;
    value.type = static_cast<ValueType>(type);
    value.data.resize(size);
    if (RegQueryValueExW(opened.Get(), valueName.c_str(), nullptr, &type, size ? value.data.data() : nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call reports the bytes it really wrote, so a value that shrank in between leaves
    // no stale tail.
    value.data.resize(size);
    return value;
}

bool RegistryKeyExists(RootKey root, const RegText& key) {
    OpenedKey opened(root, key, KEY_READ);
    return opened.Get() != nullptr;
}

std::vector<RegText> RegistryValueNames(RootKey root, const RegText& key) {
    std::vector<RegText> names;
    OpenedKey opened(root, key, KEY_QUERY_VALUE);
    if (opened.Get() == nullptr) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        // The call overwrites this with the length of the name, without its terminator, so the
        // full capacity has to be set again for each index.
        DWORD length = 16384;
        if (RegEnumValueW(opened.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, name + length);
    }
    return names;
}

bool WriteRegistryText(RootKey root, const RegText& key, const RegText& name, const RegText& text) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(PredefinedKey(root), KeyPath(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE | kProgramView, nullptr,
                        &created, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The stored size includes the terminating zero: "12" is written as three units, 6 bytes.
    const std::wstring data = Wide(text);
    const LONG status =
        RegSetValueExW(created, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(created);
    return status == ERROR_SUCCESS;
}

void RemoveRegistryTree(RootKey root, const RegText& key) {
    // RegDeleteTree takes no view: empty the key through a handle opened in
    // the view, then remove the key itself in the same view.
    {
        OpenedKey opened(root, key, KEY_ALL_ACCESS);
        if (opened.Get() == nullptr) {
            return;
        }
        // With a null subkey this removes the subkeys and values but leaves the key itself.
        // RegDeleteKeyExW needs that, since it refuses a key that still has subkeys. The handle is
        // closed at the end of the block, before that call.
        RegDeleteTreeW(opened.Get(), nullptr);
    }
    RegDeleteKeyExW(PredefinedKey(root), KeyPath(key).c_str(), kProgramView, 0);
}

void RemoveRegistryValue(RootKey root, const RegText& key, const RegText& name) {
    OpenedKey opened(root, key, KEY_SET_VALUE);
    if (opened.Get() != nullptr) {
        RegDeleteValueW(opened.Get(), Wide(name).c_str());
    }
}

void ResetViewerRegistry() {
    RemoveRegistryTree(RootKey::ClassesRoot, kApplicationKey);
    for (const char16_t* progId : ProgIdKeys()) {
        RemoveRegistryTree(RootKey::ClassesRoot, progId);
    }
    // Only single values are removed here, so the extensions' keys and whatever else they hold
    // stay. The empty name is the key's default value.
    for (const ExtensionRow& row : ExtensionRows()) {
        RemoveRegistryValue(RootKey::CurrentUser, ClassKeyOf(row.extension), u"");
        RemoveRegistryValue(RootKey::CurrentUser, OpenWithKeyOf(row.extension), kExtensionProgId);
        RemoveRegistryValue(RootKey::LocalMachine, MachineOpenWithKeyOf(row.extension), kExtensionProgId);
    }
    RemoveRegistryTree(RootKey::LocalMachine, kViewerKey);
    RemoveRegistryTree(RootKey::CurrentUser, kSettingsKey);
    // Wine registers no applications: the restore adds the viewer's, and
    // records beside it that it did.
    RemoveRegistryValue(RootKey::LocalMachine, u"SOFTWARE\\RegisteredApplications", u"Windows Photo Viewer");
    RemoveRegistryTree(RootKey::LocalMachine, u"SOFTWARE\\Morvane");
}

RegValue StoredValueOf(const CatalogueRow& row) {
    switch (row.kind) {
        case RowKind::Text:
            return TextValue(row.text);
        case RowKind::WideText:
            return {ValueType::Binary, WideTextBytes(row.text)};
        case RowKind::Dword:
            // Low byte first: 29 is stored as 1D 00 00 00.
            return {ValueType::Dword,
                    {static_cast<std::uint8_t>(row.dword), static_cast<std::uint8_t>(row.dword >> 8),
                     static_cast<std::uint8_t>(row.dword >> 16), static_cast<std::uint8_t>(row.dword >> 24)}};
        case RowKind::KeyOnly:
            // Such a row stores no value, so the caller gets an empty RegValue.
            break;
    }
    return {};
}

RegValue TextValue(const RegText& text) {
    return {ValueType::Sz, WideTextBytes(text)};
}

// An empty name is shown as "(default)", and a leading backslash is dropped so that only one
// follows the root's name.
std::string Describe(RootKey root, const RegText& key, const RegText& name) {
    const char* rootName = root == RootKey::ClassesRoot    ? "HKCR"
                           : root == RootKey::CurrentUser  ? "HKCU"
                           : root == RootKey::LocalMachine ? "HKLM"
                                                           : "HKU";
    RegText path = key;
    if (!path.empty() && path.front() == u'\\') {
        path.erase(0, 1);
    }
    return std::string(rootName) + "\\" + ToUtf8(path) + " [" + (name.empty() ? "(default)" : ToUtf8(name)) + "]";
}

}  // namespace lumaret::e2e

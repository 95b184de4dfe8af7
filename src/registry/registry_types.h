// Plain value types shared by the registry layer and its backends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumaret {

// The predefined root keys, numbered as the system numbers them, so a backend
// can map them without a table.
enum class RootKey : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

using AccessMask = std::uint32_t;

constexpr AccessMask kKeyQueryValue = 0x0001;
constexpr AccessMask kKeySetValue = 0x0002;
constexpr AccessMask kKeyCreateSubKey = 0x0004;
constexpr AccessMask kKeyEnumerateSubKeys = 0x0008;
constexpr AccessMask kStandardRightsRead = 0x20000;
constexpr AccessMask kKeyRead = 0x20019;
constexpr AccessMask kKeyAllAccess = 0xF003F;
constexpr AccessMask kKeyWow64_64Key = 0x0100;
constexpr AccessMask kKeyWow64_32Key = 0x0200;
constexpr AccessMask kKeyWow64Res = kKeyWow64_64Key | kKeyWow64_32Key;

// The access mask of every registry object of a restore or a revert.
enum class RegistryView : AccessMask {
    Native = kKeyAllAccess,
    Wide64 = kKeyAllAccess | kKeyWow64_64Key,
};

constexpr AccessMask ToAccessMask(RegistryView view) {
    return static_cast<AccessMask>(view);
}

// Reading only, in the same registry view as `view`: KEY_READ with its
// 64-bit bit.
constexpr AccessMask ReadAccessOf(RegistryView view) {
    return kKeyRead | (ToAccessMask(view) & kKeyWow64Res);
}

enum class ValueType : std::uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
    Qword = 11,
};

using Bytes = std::vector<std::uint8_t>;

struct RegValue {
    ValueType type = ValueType::None;
    Bytes data;

    friend bool operator==(const RegValue& a, const RegValue& b) { return a.type == b.type && a.data == b.data; }
    friend bool operator!=(const RegValue& a, const RegValue& b) { return !(a == b); }
};

// Registry text is UTF-16 in the core; wchar_t is four bytes on Linux.
using RegText = std::u16string;

}  // namespace lumaret

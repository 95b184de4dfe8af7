// Registry values as the tests put them into a store or expect them back.
#pragma once

#include <cstdint>

#include "registry/registry.h"

namespace lumaret::test {

// The view the commands work in on 64-bit Windows: the 64-bit registry view,
// also from a 32-bit test process (the flag changes nothing for a 64-bit one).
// Tests read back and clean up what the program wrote through these.
constexpr AccessMask kReadView = kKeyRead | kKeyWow64_64Key;
constexpr AccessMask kAllAccessView = kKeyAllAccess | kKeyWow64_64Key;

// REG_SZ: UTF-16LE text and one zero code unit.
inline RegValue Sz(const RegText& text) {
    return {ValueType::Sz, TextValueBytes(text)};
}

// REG_DWORD: four bytes, little-endian.
inline RegValue Dword(std::uint32_t number) {
    return {ValueType::Dword,
            {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

}  // namespace lumaret::test

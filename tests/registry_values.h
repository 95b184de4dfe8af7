// Registry values as the tests put them into a store or expect them back.
#pragma once

#include <cstdint>

#include "registry/registry.h"

namespace lumaret::test {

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

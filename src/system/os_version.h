// The version record the system reports, reduced to what edition naming and
// the product page choice read.
#pragma once

#include <cstdint>
#include <string>

namespace lumaret {

// Platform ids of the version record.
constexpr std::uint32_t kPlatformWin32s = 0;
constexpr std::uint32_t kPlatformWin32Windows = 1;
constexpr std::uint32_t kPlatformWin32Nt = 2;

struct OsVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t platformId = kPlatformWin32Nt;
    // The record's service-pack text, bytes of the ANSI code page.
    std::string servicePack;
};

// True for an NT-family version of 6.2 or later; the manifest declares no
// supported systems, so Windows 8 and everything after it report 6.2.
constexpr bool IsNt62OrLater(std::uint32_t major, std::uint32_t minor) {
    return major > 6 || (major == 6 && minor >= 2);
}

}  // namespace lumaret

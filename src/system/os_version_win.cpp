#include <windows.h>

#include <cstring>
#include <optional>

#include "registry/registry_win.h"
#include "system/system_win.h"
#include "system/windows_edition.h"

namespace lumaret {

namespace {

// The version records keep their documented sizes; the size field is how the
// system tells the basic record from the extended one.
static_assert(sizeof(OSVERSIONINFOA) == 148, "basic version record");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "extended version record");

// GetVersionExA is marked deprecated by some headers; the program relies on
// exactly what it reports without a supportedOS manifest entry.
BOOL QueryVersion(OSVERSIONINFOA* record) {
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
    return GetVersionExA(record);
}

// The basic record, zeroed first so that a refused query leaves zeros.
bool QueryBasicVersion(OSVERSIONINFOA* record) {
    std::memset(record, 0, sizeof(*record));
    record->dwOSVersionInfoSize = sizeof(*record);
    return QueryVersion(record) != FALSE;
}

class Win32SystemInfo : public SystemInfoSource {
public:
    OsVersion CheckedVersionRecord() override { return lumaret::CheckedVersionRecord(); }
    bool IsServerEdition() override { return lumaret::IsServerEdition(); }
    bool DetectWow64() override { return lumaret::DetectWow64(); }
    RegistryBackend& Backend() override { return backend_; }

private:
    Advapi32RegistryBackend backend_;
};

}  // namespace

OsVersion CheckedVersionRecord() {
    OSVERSIONINFOA record;
    OsVersion version;
    if (!QueryBasicVersion(&record)) {
        version.major = 0;
        version.minor = 0;
        version.platformId = kPlatformWin32Nt;
        version.servicePack = "Error retriving version";
        return version;
    }
    version.major = record.dwMajorVersion;
    version.minor = record.dwMinorVersion;
    version.platformId = record.dwPlatformId;
    // The 9x systems keep their minor version in the build number's third byte.
    if (record.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        version.minor = (record.dwBuildNumber >> 16) & 0xFF;
    const std::size_t length = strnlen(record.szCSDVersion, sizeof(record.szCSDVersion));
    version.servicePack.assign(record.szCSDVersion, length);
    return version;
}

OsVersion UncheckedVersionRecord() {
    OSVERSIONINFOA record;
    (void)QueryBasicVersion(&record);
    OsVersion version;
    version.major = record.dwMajorVersion;
    version.minor = record.dwMinorVersion;
    version.platformId = record.dwPlatformId;
    return version;
}

bool IsServerEdition() {
    OSVERSIONINFOEXA record;
    std::memset(&record, 0, sizeof(record));
    record.dwOSVersionInfoSize = sizeof(record);
    std::optional<std::uint8_t> productType;
    if (QueryVersion(reinterpret_cast<OSVERSIONINFOA*>(&record)))
        productType = record.wProductType;
    Advapi32RegistryBackend backend;
    return IsServerProductType(productType, backend);
}

std::u16string GetWindowsEdition() {
    Win32SystemInfo system;
    return GetWindowsEdition(system);
}

}  // namespace lumaret

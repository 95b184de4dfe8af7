// Naming the running Windows edition: a fixed table keyed by the version
// record, or from 6.2 on the product name Windows keeps in its registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "registry/registry_backend.h"
#include "system/os_version.h"

namespace lumaret {

// The suffix after "Microsoft Windows " chosen by the version table; "XP" when
// no row applies. `isServer` is read for the NT platform only.
std::string EditionSuffix(const OsVersion& version, bool isServer);

// The edition name: `productName` unchanged when the version is NT 6.2 or
// later and the name is not empty, otherwise "Microsoft Windows <suffix>".
std::u16string EditionName(const OsVersion& version, bool isServer, const std::u16string& productName);

// Windows 11 keeps a product name beginning "Windows 10"; only its build
// number (22000 and later) tells it apart. For an NT version of 6.2 or later
// and a `buildNumber` of decimal digits of at least 22000, every "Windows 10"
// in `name` reads "Windows 11". Otherwise, an empty or non-numeric build number
// included, `name` is returned unchanged.
std::u16string NameWindows11(const std::u16string& name, const OsVersion& version, const std::u16string& buildNumber);

// The server test of an old system from the ProductOptions key: a "ProductType"
// whose upper-case form contains "WINNT" is a workstation.
bool ProductTypeIsServer(const std::u16string& productType);

// The server test when the extended version record is not available: reads
// HKLM "SYSTEM\CurrentControlSet\Control\ProductOptions" read-only and never
// creates it. False when the key does not open. Throws ERegistryException when
// "ProductType" or "SuiteMask" exists but cannot be read as text.
bool ServerFromProductOptions(RegistryBackend& backend);

// The server test: the product type of the extended version record when the
// query gave one (anything but workstation, 1, is a server), otherwise the
// ProductOptions fallback above.
bool IsServerProductType(std::optional<std::uint8_t> productType, RegistryBackend& backend);

// What edition naming asks of the running system.
class SystemInfoSource {
public:
    virtual ~SystemInfoSource() = default;
    virtual OsVersion CheckedVersionRecord() = 0;
    virtual bool IsServerEdition() = 0;
    virtual bool DetectWow64() = 0;
    virtual RegistryBackend& Backend() = 0;
};

// The edition name of the running system. Asks the server test once, and only
// on the NT platform; reads "ProductName" and "CurrentBuildNumber" (64-bit view
// for a WOW64 process) only from 6.2 on. Throws what the server test throws,
// and ERegistryException naming the key and value when "ProductName" or
// "CurrentBuildNumber" is there but cannot be read (a missing one, or one that
// holds no text, leaves the name to the table).
std::u16string GetWindowsEdition(SystemInfoSource& system);

}  // namespace lumaret

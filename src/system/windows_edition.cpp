#include "system/windows_edition.h"

#include "base/utf.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr char16_t kProductNameKey[] = u"\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char16_t kProductNameValue[] = u"ProductName";
constexpr char16_t kBuildNumberValue[] = u"CurrentBuildNumber";
constexpr std::uint32_t kFirstWindows11Build = 22000;
constexpr char16_t kProductOptionsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
constexpr std::uint8_t kNtWorkstation = 1;

// The first "C" (or "A") of the service-pack text sits at its first or second
// character: how 95 OSR2 and 98 SE mark themselves.
bool MarkedEarly(const std::string& servicePack, char mark) {
    const std::size_t at = servicePack.find(mark);
    return at == 0 || at == 1;
}

std::string Windows9xSuffix(const OsVersion& v) {
    if (v.major != 4)
        return "XP";
    if (v.minor <= 9)
        return MarkedEarly(v.servicePack, 'C') ? "95 OSR2" : "95";
    if (v.minor <= 89)
        return MarkedEarly(v.servicePack, 'A') ? "98 SE" : "98";
    if (v.minor <= 99)
        return "Me";
    return "XP";
}

std::string NtSuffix(const OsVersion& v, bool server) {
    if (v.major <= 4)
        return server ? "NT Server" : "NT";
    if (v.major == 5) {
        switch (v.minor) {
            case 0:
                return server ? "2000 Server" : "2000";
            case 1:
                return server ? ".NET Server" : "XP";
            case 2:
                return server ? "Server 2003" : "XP";
        }
        return "XP";
    }
    if (v.major == 6) {
        switch (v.minor) {
            case 0:
                return server ? "Server 2008" : "Vista";
            case 1:
                return server ? "Server 2008 R2" : "7";
            case 2:
                return server ? "Server 2012" : "8";
            case 3:
                return server ? "Server 2012 R2" : "8.1";
            case 4:
                return server ? "Server 2016" : "10";
        }
    }
    return "XP";
}

// True when `text` is all decimal digits and its value reaches `least`;
// digits beyond any build number Windows uses still count as reaching it.
bool DecimalAtLeast(const std::u16string& text, std::uint32_t least) {
    if (text.empty())
        return false;
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        if (value < least)
            value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    return value >= least;
}

// A value of the product record as text: empty when its key or value is
// missing or holds no text, and the table names the edition. A record that
// is there but cannot be read throws, naming it, rather than pass for a
// missing one (the same as the server test's record).
std::u16string ReadProductRecord(RegistryBackend& backend, const char16_t* valueName, AccessMask access) {
    Registry registry(backend, RootKey::LocalMachine, access);
    RegStatus status = registry.OpenForReading(kProductNameKey);
    RegValue value;
    if (status == RegStatus::Ok)
        status = registry.QueryRawValue(valueName, &value);
    if (status == RegStatus::NotFound)
        return u"";
    if (status != RegStatus::Ok)
        throw ERegistryException(std::vector<RegistryFailure>{registry.LastFailure()});
    return TextOrDigits(value, u"");
}

}  // namespace

std::string EditionSuffix(const OsVersion& version, bool isServer) {
    switch (version.platformId) {
        case kPlatformWin32s:
            return "3.11";
        case kPlatformWin32Windows:
            return Windows9xSuffix(version);
        case kPlatformWin32Nt:
            return NtSuffix(version, isServer);
    }
    return "XP";
}

std::u16string EditionName(const OsVersion& version, bool isServer, const std::u16string& productName) {
    if (version.platformId == kPlatformWin32Nt && IsNt62OrLater(version.major, version.minor) && !productName.empty())
        return productName;
    return u"Microsoft Windows " + FromUtf8(EditionSuffix(version, isServer));
}

std::u16string NameWindows11(const std::u16string& name, const OsVersion& version, const std::u16string& buildNumber) {
    if (version.platformId != kPlatformWin32Nt || !IsNt62OrLater(version.major, version.minor) ||
        !DecimalAtLeast(buildNumber, kFirstWindows11Build))
        return name;
    static constexpr char16_t kTen[] = u"Windows 10";
    static constexpr char16_t kEleven[] = u"Windows 11";
    constexpr std::size_t kLength = sizeof(kTen) / sizeof(kTen[0]) - 1;
    std::u16string renamed = name;
    for (std::size_t at = renamed.find(kTen); at != std::u16string::npos; at = renamed.find(kTen, at + kLength))
        renamed.replace(at, kLength, kEleven);
    return renamed;
}

bool ProductTypeIsServer(const std::u16string& productType) {
    std::u16string upper = productType;
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper.find(u"WINNT") == std::u16string::npos;
}

bool ServerFromProductOptions(RegistryBackend& backend) {
    // A query must not create a system key: read-only, never created.
    Registry registry(backend, RootKey::LocalMachine, kKeyRead);
    if (!registry.OpenRegistryKeyForReading(kProductOptionsKey))
        return false;
    bool server = false;
    if (registry.HasValue(u"ProductType"))
        server = ProductTypeIsServer(registry.ReadTextValue(u"ProductType"));
    if (registry.HasValue(u"SuiteMask")) {
        // Any suite mask marks a server; the read still has to succeed as text.
        (void)registry.ReadTextValue(u"SuiteMask");
        server = true;
    }
    return server;
}

bool IsServerProductType(std::optional<std::uint8_t> productType, RegistryBackend& backend) {
    if (productType)
        return *productType != kNtWorkstation;
    return ServerFromProductOptions(backend);
}

std::u16string GetWindowsEdition(SystemInfoSource& system) {
    const OsVersion version = system.CheckedVersionRecord();
    const bool nt = version.platformId == kPlatformWin32Nt;
    const bool server = nt && system.IsServerEdition();
    std::u16string productName;
    std::u16string buildNumber;
    if (nt && IsNt62OrLater(version.major, version.minor)) {
        // A 32-bit process on 64-bit Windows reads the 64-bit view, where the
        // real product name and build number live.
        const AccessMask access = kKeyQueryValue | (system.DetectWow64() ? kKeyWow64_64Key : 0);
        productName = ReadProductRecord(system.Backend(), kProductNameValue, access);
        buildNumber = ReadProductRecord(system.Backend(), kBuildNumberValue, access);
    }
    return NameWindows11(EditionName(version, server, productName), version, buildNumber);
}

}  // namespace lumaret

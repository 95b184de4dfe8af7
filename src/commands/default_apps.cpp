#include "commands/default_apps.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/utf.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

// The program names are kept written backwards, last character first, and
// turned round only when a name is needed.
//
// ComputerDefaults.exe opens the Default-apps screen of Settings on Windows 10,
// Windows 11 and Server 2016/2019/2022, and the Default Programs screen for
// computer defaults on Windows 8 and 8.1. No other program of the system folder
// opens that screen without parameters (the program is started with none), so
// both names currently name the same program; they stay separate so the one for
// Windows 11 / Server 2022 can change on its own.
constexpr char16_t kExtensionBackward[] = u"exe.";
constexpr char16_t kDefaultBaseBackward[] = u"stluafeDretupmoC";
constexpr char16_t kAlternativeBaseBackward[] = u"stluafeDretupmoC";

}  // namespace

DefaultAppsProgram ChooseDefaultAppsProgram(const std::u16string& editionName) {
    if (editionName.find(u"Windows 11") != std::u16string::npos ||
        editionName.find(u"Server 2022") != std::u16string::npos) {
        return DefaultAppsProgram::Alternative;
    }
    return DefaultAppsProgram::Default;
}

std::u16string DefaultAppsProgramFileName(DefaultAppsProgram program) {
    std::u16string name = kExtensionBackward;
    name += program == DefaultAppsProgram::Alternative ? kAlternativeBaseBackward : kDefaultBaseBackward;
    std::reverse(name.begin(), name.end());
    return name;
}

std::u16string DefaultAppsProgramName(const std::u16string& editionName) {
    return DefaultAppsProgramFileName(ChooseDefaultAppsProgram(editionName));
}

std::u16string DefaultAppsProgramPath(const std::u16string& systemFolder, const std::u16string& fileName) {
    if (systemFolder.empty())
        return {};
    std::u16string folder = systemFolder;
    if (folder.back() == u'\\')
        folder.pop_back();
    return folder + u"\\" + fileName;
}

namespace {

constexpr char16_t kVersionRecordKey[] = u"\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Decimal digits only, at most nine of them (so that no sum overflows).
std::optional<std::uint32_t> DecimalNumber(const RegValue& value) {
    if (value.type != ValueType::Sz)
        return std::nullopt;
    const std::optional<RegText> text = TextOf(value);
    if (!text || text->size() > 9)
        return std::nullopt;
    const std::optional<std::uint64_t> number = ParseDecimal(*text, 999999999);
    if (!number)
        return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

std::optional<RegValue> ValueOrNothing(Registry& reg, const RegText& name) {
    RegValue value;
    if (reg.QueryRawValue(name, &value) != RegStatus::Ok)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<WindowsBuild> WindowsBuildOf(const std::optional<RegValue>& currentBuildNumber,
                                           const std::optional<RegValue>& currentBuild,
                                           const std::optional<RegValue>& ubr) {
    const std::optional<RegValue>& numberValue = currentBuildNumber ? currentBuildNumber : currentBuild;
    if (!numberValue)
        return std::nullopt;
    const std::optional<std::uint32_t> number = DecimalNumber(*numberValue);
    if (!number)
        return std::nullopt;
    WindowsBuild build;
    build.number = *number;
    if (ubr && ubr->type == ValueType::Dword && ubr->data.size() == 4) {
        build.revision = static_cast<std::uint32_t>(ubr->data[0]) | static_cast<std::uint32_t>(ubr->data[1]) << 8 |
                         static_cast<std::uint32_t>(ubr->data[2]) << 16 |
                         static_cast<std::uint32_t>(ubr->data[3]) << 24;
    }
    return build;
}

// The record is the 64-bit system's also for a 32-bit process on 64-bit
// Windows.
std::optional<WindowsBuild> ReadWindowsBuild(RegistryBackend& backend) {
    Registry reg(backend, RootKey::LocalMachine, ReadAccessOf(RegistryView::Wide64));
    if (reg.OpenForReading(kVersionRecordKey) != RegStatus::Ok)
        return std::nullopt;
    return WindowsBuildOf(ValueOrNothing(reg, u"CurrentBuildNumber"), ValueOrNothing(reg, u"CurrentBuild"),
                          ValueOrNothing(reg, u"UBR"));
}

// The builds between 22000 and 22621 are previews, as are those between 22621
// and 22631 other than the servicing of 22H2 itself (22622 and 22623 share its
// revisions); they count with the release before them.
bool OpensApplicationDefaultsPage(const std::optional<WindowsBuild>& build) {
    if (!build)
        return false;
    if (build->number >= 22631)
        return true;
    const auto revisionFrom = [&build](std::uint32_t first) { return build->revision && *build->revision >= first; };
    if (build->number >= 22621)
        return revisionFrom(1555);
    if (build->number == 22000)
        return revisionFrom(1817);
    return false;
}

std::optional<std::u16string> UriComponent(const std::u16string& text) {
    if (!IsWellFormedUtf16(text))
        return std::nullopt;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (const char byte : ToUtf8(text)) {
        const auto c = static_cast<unsigned char>(byte);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char16_t>(c);
        } else {
            out += u'%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::u16string> ApplicationDefaultsPageAddress(const std::u16string& registeredName,
                                                             RegistrationScope scope) {
    const std::optional<std::u16string> name = UriComponent(registeredName);
    if (!name || name->empty())
        return std::nullopt;
    return std::u16string(u"ms-settings:defaultapps?") +
           (scope == RegistrationScope::Machine ? u"registeredAppMachine=" : u"registeredAppUser=") + *name;
}

SettingsHandOff ChooseSettingsHandOff(RegistryBackend& backend, RegistryView view, const RegistrationPlace& place) {
    SettingsHandOff handOff;
    if (!OpensApplicationDefaultsPage(ReadWindowsBuild(backend)))
        return handOff;
    const RegisteredApplication registered = FindRegisteredApplication(backend, view, place);
    if (registered.state != RegisteredApplication::State::Registered)
        return handOff;
    handOff.pageAddress = ApplicationDefaultsPageAddress(registered.name, ScopeOf(place)).value_or(u"");
    return handOff;
}

}  // namespace lumaret

#include "association/default_apps.h"

#include <algorithm>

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

}  // namespace lumaret

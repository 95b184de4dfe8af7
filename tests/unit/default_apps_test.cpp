#include "association/default_apps.h"

#include <gtest/gtest.h>

#include "registry/registry.h"

namespace lumaret {
namespace {

TEST(DefaultAppsTest, AlternativeProgramForWindows11AndServer2022) {
    const struct {
        const char16_t* edition;
        DefaultAppsProgram program;
    } cases[] = {
        {u"Windows 11 Pro", DefaultAppsProgram::Alternative},
        {u"Microsoft Windows 11", DefaultAppsProgram::Alternative},
        {u"Windows Server 2022 Datacenter Azure Edition", DefaultAppsProgram::Alternative},
        {u"Server 2022", DefaultAppsProgram::Alternative},
        {u"Windows 10 Pro", DefaultAppsProgram::Default},
        {u"Windows 8.1 Enterprise", DefaultAppsProgram::Default},
        {u"Microsoft Windows 8", DefaultAppsProgram::Default},
        {u"Windows Server 2019 Standard", DefaultAppsProgram::Default},
        {u"Windows Server 2016", DefaultAppsProgram::Default},
        {u"windows 11 pro", DefaultAppsProgram::Default},
        {u"Windows Server 2O22", DefaultAppsProgram::Default},
        {u"server 2022", DefaultAppsProgram::Default},
        {u"Windows 1 1", DefaultAppsProgram::Default},
        {u"", DefaultAppsProgram::Default},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseDefaultAppsProgram(c.edition), c.program) << ToUtf8(c.edition);
        EXPECT_EQ(ToUtf8(DefaultAppsProgramName(c.edition)), ToUtf8(DefaultAppsProgramFileName(c.program)));
    }
}

TEST(DefaultAppsTest, ProgramNamesReadForwards) {
    EXPECT_EQ(ToUtf8(DefaultAppsProgramFileName(DefaultAppsProgram::Default)), "ComputerDefaults.exe");
    EXPECT_EQ(ToUtf8(DefaultAppsProgramFileName(DefaultAppsProgram::Alternative)), "ComputerDefaults.exe");
}

TEST(DefaultAppsTest, PathInTheSystemFolder) {
    const struct {
        const char16_t* systemFolder;
        const char* path;
    } cases[] = {
        {u"C:\\Windows\\system32", "C:\\Windows\\system32\\ComputerDefaults.exe"},
        {u"C:\\Windows\\system32\\", "C:\\Windows\\system32\\ComputerDefaults.exe"},
        {u"C:\\Windows\\system32\\\\", "C:\\Windows\\system32\\\\ComputerDefaults.exe"},
        {u"C:\\", "C:\\ComputerDefaults.exe"},
        {u"D:\\W\u00e4nde\\System32", "D:\\W\xc3\xa4nde\\System32\\ComputerDefaults.exe"},
        // No folder from the system: no path, rather than one on the current drive.
        {u"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(DefaultAppsProgramPath(c.systemFolder, u"ComputerDefaults.exe")), c.path)
            << ToUtf8(c.systemFolder);
    }
}

}  // namespace
}  // namespace lumaret

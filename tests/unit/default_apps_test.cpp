/*
 * Checks each decision on the way to the Default apps screen, from raw system data to what is
 * opened. An edition text leads to a program, its file name and its path in the system folder.
 * Values of the version record lead to a Windows build, and the build decides whether the viewer's
 * own page can be opened. For that page, a registration's name and scope are turned into an
 * address. Missing or malformed input has an expected result at each step, such as an empty path,
 * no build or no address.
 */
#include "commands/default_apps.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

TEST(DefaultAppsTest, AlternativeProgramForWindows11AndServer2022) {
    // The edition is searched for "Windows 11" or "Server 2022" as exact text, wherever it stands.
    // Lower case, a letter O in place of the zero or a blank between the digits therefore leaves
    // the default program, as does an empty edition.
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
        // The shortcut from edition to file name must agree with taking the two steps one after
        // the other.
        EXPECT_EQ(ToUtf8(DefaultAppsProgramName(c.edition)), ToUtf8(DefaultAppsProgramFileName(c.program)));
    }
}

TEST(DefaultAppsTest, ProgramNamesReadForwards) {
    // Both choices give the same file name, so the difference between them shows only in the enum
    // value that the test above compares.
    EXPECT_EQ(ToUtf8(DefaultAppsProgramFileName(DefaultAppsProgram::Default)), "ComputerDefaults.exe");
    EXPECT_EQ(ToUtf8(DefaultAppsProgramFileName(DefaultAppsProgram::Alternative)), "ComputerDefaults.exe");
}

TEST(DefaultAppsTest, PathInTheSystemFolder) {
    // A backslash is added only when the folder does not end in one, so "C:\" does not get a
    // second. Backslashes that are already doubled are kept as they come.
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

// The viewer's own page: Windows 11 21H2 and 22H2 from their April 2023
// update, every later build; Windows 10 and Server 2022 keep the program.
TEST(DefaultAppsTest, TheBuildsThatOpenTheViewersOwnPage) {
    // Two builds depend on the revision: 22000 needs at least 1817 and 22621 at least 1555, and
    // there an unknown revision counts as too old. From 22631 on the revision plays no part. A
    // high revision does not make up for a build outside these, as 22449.5000 and 9600.20000 show.
    const struct {
        const char* name;
        std::optional<WindowsBuild> build;
        bool page;
    } cases[] = {
        {"21H2 before the update", WindowsBuild{22000, 1816}, false},
        {"21H2 with it", WindowsBuild{22000, 1817}, true},
        {"21H2 later", WindowsBuild{22000, 2538}, true},
        {"21H2, revision not known", WindowsBuild{22000, std::nullopt}, false},
        {"22H2 before the update", WindowsBuild{22621, 1554}, false},
        {"22H2 with it", WindowsBuild{22621, 1555}, true},
        {"22H2, revision not known", WindowsBuild{22621, std::nullopt}, false},
        {"22H2 servicing build", WindowsBuild{22623, 1555}, true},
        {"23H2", WindowsBuild{22631, 2428}, true},
        {"23H2, revision not known", WindowsBuild{22631, std::nullopt}, true},
        {"24H2", WindowsBuild{26100, 1742}, true},
        {"a preview between 21H2 and 22H2", WindowsBuild{22449, 5000}, false},
        {"Windows 10 22H2", WindowsBuild{19045, 5371}, false},
        {"Server 2022", WindowsBuild{20348, 3091}, false},
        {"Windows 8.1", WindowsBuild{9600, 20000}, false},
        {"build not known", std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpensApplicationDefaultsPage(c.build), c.page) << c.name;
}

// The version record is read as hostile: a build number that is not plain
// decimal digits is no build at all, a revision of another form not known.
TEST(DefaultAppsTest, TheBuildFromTheVersionRecord) {
    using test::Dword;
    using test::Sz;
    // Stands for a value that is not in the registry, as opposed to one that is there with the
    // wrong type or text.
    const std::optional<RegValue> none;
    // CurrentBuild is looked at only when CurrentBuildNumber is absent, not when that is
    // malformed. Ten digits are refused for their length, although 1000000000 would fit 32 bits. A
    // bad UBR costs only the revision and keeps the build. The bytes 0x19, 0x07 would read as
    // 0x0719 = 1817, the very revision build 22000 needs, but two bytes are no DWORD and eight
    // bytes of a QWORD are none either.
    const struct {
        const char* name;
        std::optional<RegValue> buildNumber, build, ubr;
        std::optional<std::uint32_t> number, revision;
    } cases[] = {
        {"both", Sz(u"22631"), none, Dword(4317), 22631u, 4317u},
        {"CurrentBuild when CurrentBuildNumber is not there", none, Sz(u"22621"), Dword(1555), 22621u, 1555u},
        {"CurrentBuildNumber first", Sz(u"19045"), Sz(u"22631"), none, 19045u, std::nullopt},
        {"an unparsable CurrentBuildNumber is not made up for", Sz(u"x"), Sz(u"22631"), none, std::nullopt,
         std::nullopt},
        {"a blank", Sz(u" 22631"), none, none, std::nullopt, std::nullopt},
        {"a sign", Sz(u"+22631"), none, none, std::nullopt, std::nullopt},
        {"empty", Sz(u""), none, none, std::nullopt, std::nullopt},
        {"too long", Sz(u"1000000000"), none, none, std::nullopt, std::nullopt},
        {"a DWORD build", Dword(22631), none, none, std::nullopt, std::nullopt},
        {"an expandable text", RegValue{ValueType::ExpandSz, TextValueBytes(u"22631")}, none, none, std::nullopt,
         std::nullopt},
        {"nothing", none, none, Dword(1), std::nullopt, std::nullopt},
        {"UBR as text", Sz(u"22000"), none, Sz(u"1817"), 22000u, std::nullopt},
        {"UBR too short", Sz(u"22000"), none, RegValue{ValueType::Dword, {0x19, 0x07}}, 22000u, std::nullopt},
        {"UBR as a QWORD", Sz(u"22000"), none, RegValue{ValueType::Qword, {0x19, 7, 0, 0, 0, 0, 0, 0}}, 22000u,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WindowsBuild> build = WindowsBuildOf(c.buildNumber, c.build, c.ubr);
        // Fatal on a mismatch, because the lines below dereference both optionals once the build
        // is known to be there.
        ASSERT_EQ(build.has_value(), c.number.has_value());
        if (!build)
            continue;
        EXPECT_EQ(build->number, *c.number);
        EXPECT_EQ(build->revision, c.revision);
    }

    // The same rules through a registry: an empty one gives no build. A UBR that cannot be read
    // loses only the revision, and a record that cannot be opened gives no build instead of an
    // exception.
    MemoryRegistryBackend reg;
    EXPECT_FALSE(ReadWindowsBuild(reg));
    const RegText record = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    reg.Set(RootKey::LocalMachine, record, u"CurrentBuildNumber", Sz(u"22000"));
    reg.Set(RootKey::LocalMachine, record, u"UBR", Dword(1817));
    const std::optional<WindowsBuild> read = ReadWindowsBuild(reg);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->number, 22000u);
    EXPECT_EQ(read->revision, 1817u);
    reg.FailQueryValue(RootKey::LocalMachine, record, u"UBR");
    EXPECT_EQ(ReadWindowsBuild(reg)->revision, std::nullopt);
    reg.FailOpen(RootKey::LocalMachine, record);
    EXPECT_FALSE(ReadWindowsBuild(reg));
}

TEST(DefaultAppsTest, ThePageAddressEscapesTheNameAsAUriComponent) {
    // Letters, digits and "-._~" stay as they are, and every other byte of the UTF-8 form becomes
    // % with two upper-case hex digits: the euro sign U+20AC is E2 82 AC, hence %E2%82%AC. U+007F
    // to U+FFFF in the later case are the edges where UTF-8 grows from one byte to two and three.
    // The camera sign is a surrogate pair and must be joined before it is encoded. A high
    // surrogate at the end, a low one at the start and two high ones in a row have no partner, so
    // no address is made.
    const struct {
        std::u16string name;
        RegistrationScope scope;
        std::optional<std::string> address;
    } cases[] = {
        {u"Windows Photo Viewer", RegistrationScope::Machine,
         "ms-settings:defaultapps?registeredAppMachine=Windows%20Photo%20Viewer"},
        {u"Windows Photo Viewer", RegistrationScope::User,
         "ms-settings:defaultapps?registeredAppUser=Windows%20Photo%20Viewer"},
        {u"AZaz09-._~", RegistrationScope::Machine, "ms-settings:defaultapps?registeredAppMachine=AZaz09-._~"},
        // What would end the parameter or the address, or start another.
        {u"a&b=c?d#e+f/g%h\\i", RegistrationScope::Machine,
         "ms-settings:defaultapps?registeredAppMachine=a%26b%3Dc%3Fd%23e%2Bf%2Fg%25h%5Ci"},
        {u"\r\n\t\"'<>", RegistrationScope::Machine,
         "ms-settings:defaultapps?registeredAppMachine=%0D%0A%09%22%27%3C%3E"},
        // UTF-8: two, three and four bytes.
        {u"Bildanzeige f\u00fcr Fotos \u20ac \U0001F4F7", RegistrationScope::Machine,
         "ms-settings:defaultapps?registeredAppMachine=Bildanzeige%20f%C3%BCr%20Fotos%20%E2%82%AC%20%F0%9F%93%B7"},
        {u"\u007f\u0080\u07ff\u0800\uffff", RegistrationScope::User,
         "ms-settings:defaultapps?registeredAppUser=%7F%C2%80%DF%BF%E0%A0%80%EF%BF%BF"},
        // No UTF-8 form, or no name at all: no address.
        {std::u16string(u"a") + char16_t(0xD800), RegistrationScope::Machine, std::nullopt},
        {std::u16string(1, char16_t(0xDC00)) + u"a", RegistrationScope::Machine, std::nullopt},
        {std::u16string(2, char16_t(0xD83D)), RegistrationScope::Machine, std::nullopt},
        {u"", RegistrationScope::Machine, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::u16string> address = ApplicationDefaultsPageAddress(c.name, c.scope);
        ASSERT_EQ(address.has_value(), c.address.has_value()) << ToUtf8(c.name);
        if (address) {
            EXPECT_EQ(ToUtf8(*address), *c.address);
        }
    }
}

}  // namespace
}  // namespace lumaret

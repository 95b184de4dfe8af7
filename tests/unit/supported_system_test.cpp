/*
 * Checks the gate that turns away old Windows versions, which works on the edition's name alone.
 * Names come from two sources: literals written out in the first test, and EditionName in the
 * second, which builds them from version numbers. Both go through IsUnsupportedEdition, and the
 * last test pins the message shown on refusal. The tests share no state, so their order does not
 * matter.
 */
#include "system/supported_system.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "system/windows_edition.h"

namespace lumaret {
namespace {

TEST(SupportedSystemTest, RefusesOlderSystemsByName) {
    // The gate refuses what it recognises as old and lets the rest through, so an empty name
    // passes. Near misses matter here: "Microsoft Windows 8" passes while "Microsoft Windows 98
    // SE" is refused, and Server 2016 passes while Server 2008 R2 does not.
    const struct {
        const char16_t* name;
        bool unsupported;
    } cases[] = {
        {u"Windows 10 Pro", false},
        {u"Windows 11 Home", false},
        {u"Windows 8.1 Pro", false},
        {u"Windows Server 2022 Datacenter", false},
        {u"Windows Server 2016 Standard", false},
        {u"Microsoft Windows 8", false},
        {u"", false},
        {u"Microsoft Windows 7", true},
        {u"Windows 7 Ultimate", true},
        {u"Windows Vista (TM) Business", true},
        {u"Microsoft Windows XP", true},
        {u"Windows Server 2003, Standard Edition", true},
        {u"Windows Server 2008 R2 Enterprise", true},
        {u"Windows Web Server 2008", true},
        {u"Microsoft Windows .NET Server", true},
        {u"Microsoft Windows 3.11", true},
        {u"Microsoft Windows 2000 Server", true},
        // The test is case-sensitive.
        {u"microsoft windows 7", false},
        {u"Microsoft WINDOWS XP", false},
        {u"Windows server 2008", false},
        {u"Microsoft Windows 98 SE", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUnsupportedEdition(c.name), c.unsupported) << ToUtf8(c.name);
    }
}

// Every name the version table gives below 6.2 is refused, and the names it
// gives from 6.2 on pass, so the gate and the refusal text agree.
TEST(SupportedSystemTest, AgreesWithTheEditionTable) {
    // Not a plain numeric comparison: on platform 2, versions 6.5 and 7.0 lie above 6.2 and are
    // still expected to be refused, while 6.2, 6.3 and 6.4 pass.
    const struct {
        std::uint32_t platform, major, minor;
        const char* servicePack;
        bool unsupported;
    } versions[] = {
        {0, 0, 0, "", true},  {1, 4, 0, "", true},  {1, 4, 0, "C", true}, {1, 4, 10, "", true}, {1, 4, 10, "A", true},
        {1, 4, 90, "", true}, {1, 5, 0, "", true},  {2, 0, 0, "", true},  {2, 4, 0, "", true},  {2, 5, 0, "", true},
        {2, 5, 1, "", true},  {2, 5, 2, "", true},  {2, 6, 0, "", true},  {2, 6, 1, "", true},  {2, 6, 5, "", true},
        {2, 7, 0, "", true},  {2, 6, 2, "", false}, {2, 6, 3, "", false}, {2, 6, 4, "", false},
    };
    for (const auto& v : versions) {
        OsVersion version;
        version.platformId = v.platform;
        version.major = v.major;
        version.minor = v.minor;
        version.servicePack = v.servicePack;
        // The server flag may change the name but must not change the verdict, so both forms share
        // one expectation.
        for (bool server : {false, true}) {
            const std::u16string name = EditionName(version, server, u"");
            EXPECT_EQ(IsUnsupportedEdition(name), v.unsupported) << ToUtf8(name);
        }
    }
}

TEST(SupportedSystemTest, RefusalNamesTheEdition) {
    // The name goes into the sentence as given, at its start, and the whole text is compared, so a
    // change of wording must be made here too.
    EXPECT_EQ(ToUtf8(UnsupportedSystemMessage(u"Microsoft Windows 7")),
              "Microsoft Windows 7 is not a supported operating system. Only Windows 8, Windows 8.1, Windows 10, or "
              "higher is required.");
}

}  // namespace
}  // namespace lumaret

/*
 * Checks how the Windows version, the server flag and the edition name select one of the numbered
 * product page addresses. ProductPageSite is the bare decision, and its table fixes which rule
 * wins when several apply. ProductPageAddress adds the lookup of the edition name through a
 * callback and keeps the result in the caller's string. The tests count the callback's calls,
 * because when the name is asked for matters as much as the address returned.
 */
#include "promotions/product_page.h"

#include <gtest/gtest.h>

#include <set>

#include "base/utf.h"
#include "promotions/promotion_settings.h"

namespace lumaret {
namespace {

OsVersion Version(std::uint32_t platform, std::uint32_t major, std::uint32_t minor) {
    OsVersion v;
    v.platformId = platform;
    v.major = major;
    v.minor = minor;
    return v;
}

// Platforms other than 2 give site 10 whatever the name says. On platform 2 the version picks a
// site first, and a known edition name then overrides it: 6.1 alone gives 5, but with Windows 10
// Pro it gives 8. A server with such a name gets 2 instead. The server flag makes no difference
// for the 5.x and 6.0 rows without a matching name. Names are compared with case, so windows 10
// pro matches nothing and falls back to 1.
TEST(ProductPageSiteTest, RulesInOrder) {
    const struct {
        OsVersion version;
        bool server;
        const char16_t* edition;
        int site;
    } cases[] = {
        // A failed query reads all zero: not the NT platform.
        {Version(0, 0, 0), false, u"", 10},
        {Version(1, 4, 10), false, u"Windows 10 Pro", 10},
        {Version(0, 6, 2), true, u"Windows 11", 10},
        {Version(2, 5, 0), false, u"", 1},
        {Version(2, 5, 0), true, u"", 1},
        {Version(2, 5, 1), false, u"", 3},
        {Version(2, 5, 2), true, u"", 3},
        {Version(2, 5, 3), false, u"", 1},
        {Version(2, 6, 0), false, u"", 4},
        {Version(2, 6, 0), true, u"Microsoft Windows Server 2008", 4},
        {Version(2, 6, 1), false, u"Microsoft Windows 7", 5},
        {Version(2, 6, 1), true, u"Microsoft Windows Server 2008 R2", 2},
        {Version(2, 6, 2), false, u"Windows 8 Pro", 6},
        {Version(2, 6, 2), true, u"Windows Server 2016 Standard", 2},
        {Version(2, 6, 2), false, u"Windows Server 2016 Standard", 6},
        // "Windows 8.1" also contains "Windows 8"; the later rule wins.
        {Version(2, 6, 2), false, u"Windows 8.1 Pro", 7},
        {Version(2, 6, 2), true, u"Windows 8.1 Pro", 2},
        {Version(2, 6, 2), false, u"Windows 10 Pro", 8},
        {Version(2, 6, 2), true, u"Windows 10 Enterprise", 2},
        {Version(2, 6, 2), false, u"Windows 11 Home", 9},
        {Version(2, 6, 2), false, u"Windows Server 2022 Standard", 9},
        {Version(2, 6, 2), true, u"Windows Server 2022 Standard", 2},
        {Version(2, 6, 2), true, u"Windows Server 2019 Standard", 1},
        {Version(2, 6, 2), false, u"", 1},
        {Version(2, 6, 2), false, u"windows 10 pro", 1},
        {Version(2, 10, 0), false, u"Windows 10 Pro", 8},
        // The name rules apply on every NT version, over the version rules.
        {Version(2, 6, 1), false, u"Windows 10 Pro", 8},
        {Version(2, 5, 1), true, u"Windows 11 Pro", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProductPageSite(c.version, c.server, c.edition), c.site)
            << "platform " << c.version.platformId << ", " << c.version.major << "." << c.version.minor << " server "
            << c.server << " '" << ToUtf8(c.edition) << "'";
    }
}

TEST(ProductPageAddressTest, FillsAnEmptyEditionNameFromSixPointTwoOn) {
    int asked = 0;
    auto edition = [&asked] {
        ++asked;
        return std::u16string(u"Windows 8.1 Pro");
    };

    std::u16string name;
    // Sites are numbered from 1 and the list from 0, hence the - 1. The call also fills the empty
    // name, which the next check reads.
    EXPECT_EQ(ProductPageAddress(Version(2, 6, 2), false, name, edition), ProductPageSites()[7 - 1]);
    EXPECT_EQ(ToUtf8(name), "Windows 8.1 Pro");
    EXPECT_EQ(asked, 1);

    // A name already kept is used as it is.
    name = u"Windows 10 Pro";
    // The callback would answer Windows 8.1 Pro, so getting site 8 shows that the kept name
    // decided; the count stays at 1.
    EXPECT_EQ(ProductPageAddress(Version(2, 6, 2), false, name, edition), ProductPageSites()[8 - 1]);
    EXPECT_EQ(ToUtf8(name), "Windows 10 Pro");
    EXPECT_EQ(asked, 1);
}

TEST(ProductPageAddressTest, LeavesTheNameEmptyBelowSixPointTwo) {
    int asked = 0;
    auto edition = [&asked] {
        ++asked;
        return std::u16string(u"Windows 10 Pro");
    };
    // The last row has version 6.2 on platform 1, so the version number alone must not trigger the
    // question. Had the name been asked for at 6.1, Windows 10 Pro would have given 8 instead of
    // 5.
    const struct {
        OsVersion version;
        bool server;
        int site;
    } cases[] = {
        {Version(2, 6, 1), false, 5},  {Version(2, 6, 1), true, 2},   {Version(2, 5, 0), false, 1},
        {Version(0, 0, 0), false, 10}, {Version(1, 6, 2), false, 10},
    };
    for (const auto& c : cases) {
        // A new empty string for each case, since a name kept from an earlier one would itself
        // prevent the question.
        std::u16string name;
        EXPECT_EQ(ProductPageAddress(c.version, c.server, name, edition), ProductPageSites()[c.site - 1]);
        EXPECT_TRUE(name.empty());
    }
    EXPECT_EQ(asked, 0);
}

TEST(ProductPageAddressTest, TenDistinctSitesOfTheMaker) {
    // A set drops duplicates, so equal sizes mean that no address occurs twice. Begin and end come
    // from separate calls, which requires ProductPageSites to return the same container both
    // times.
    std::set<std::u16string> distinct(ProductPageSites().begin(), ProductPageSites().end());
    EXPECT_EQ(distinct.size(), ProductPageSites().size());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    for (const std::u16string& site : ProductPageSites())
        EXPECT_EQ(site.rfind(u"https://www.morvane.example/", 0), 0u) << ToUtf8(site);
}

}  // namespace
}  // namespace lumaret

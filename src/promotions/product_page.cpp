/*
 * Picks one of ten download pages from the Windows version, the server flag and the edition name.
 * ProductPageAddress() first fills an empty edition name on the systems where the choice depends
 * on it; ProductPageSite() then runs its rules in order, and the resulting number selects an entry
 * of ProductPageSites().
 */
#include "promotions/product_page.h"

#include "promotions/promotion_settings.h"

namespace lumaret {

namespace {

bool Contains(const std::u16string& text, const char16_t* part) {
    return text.find(part) != std::u16string::npos;
}

}  // namespace

int ProductPageSite(const OsVersion& version, bool isServer, const std::u16string& editionName) {
    if (version.platformId != kPlatformWin32Nt)
        return 10;

    // Later rules override earlier ones, so "Windows 8.1" wins over "Windows 8".
    int site = 1;
    if (version.major == 5 && (version.minor == 1 || version.minor == 2))
        site = 3;
    if (version.major == 6 && version.minor == 0)
        site = 4;
    // The two rules above ignore the server flag, so NT 5.2 gives site 3 on a server too; from
    // here on a server gets site 2.
    if (version.major == 6 && version.minor == 1)
        site = isServer ? 2 : 5;
    if (Contains(editionName, u"Windows 8") || Contains(editionName, u"Server 2016"))
        site = isServer ? 2 : 6;
    if (Contains(editionName, u"Windows 8.1"))
        site = isServer ? 2 : 7;
    if (Contains(editionName, u"Windows 10"))
        site = isServer ? 2 : 8;
    if (Contains(editionName, u"Windows 11") || Contains(editionName, u"Server 2022"))
        site = isServer ? 2 : 9;
    return site;
}

std::u16string ProductPageAddress(const OsVersion& version,
                                  bool isServer,
                                  std::u16string& windowsEditionName,
                                  const std::function<std::u16string()>& getWindowsEdition) {
    if (version.platformId == kPlatformWin32Nt && IsNt62OrLater(version.major, version.minor) &&
        windowsEditionName.empty()) {
        // Written into the caller's string, so a name found once serves later calls; an empty
        // answer is asked for again next time.
        windowsEditionName = getWindowsEdition();
    }
    const int site = ProductPageSite(version, isServer, windowsEditionName);
    return ProductPageSites()[static_cast<std::size_t>(site - 1)];
}

}  // namespace lumaret

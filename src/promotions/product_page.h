// The product page of the PDF creator offered at rotation steps 3 and 4: one
// of ten sites, chosen by the running Windows version.
#pragma once

#include <functional>
#include <string>

#include "system/os_version.h"

namespace lumaret {

// The site (1 to 10) for a version record, the server flag and the edition
// name as it stands. A record of a failed query (all zero) gives site 10.
int ProductPageSite(const OsVersion& version, bool isServer, const std::u16string& editionName);

// The address of the chosen site. From NT 6.2 on, an empty
// `windowsEditionName` is first filled with `getWindowsEdition()` and kept;
// the callback is not called otherwise. Throws what the callback throws.
std::u16string ProductPageAddress(const OsVersion& version,
                                  bool isServer,
                                  std::u16string& windowsEditionName,
                                  const std::function<std::u16string()>& getWindowsEdition);

}  // namespace lumaret

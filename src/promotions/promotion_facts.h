// What the promotions and the window's year rule read of the running system:
// the version record and server flag the product page choice reads, and the
// calendar year. The product asks Windows (Win32SystemPort); tests give their
// own answers.
#pragma once

#include "system/os_version.h"

namespace lumaret {

class PromotionFacts {
public:
    virtual ~PromotionFacts() = default;

    // The version record and the server flag the product page choice reads.
    virtual OsVersion UncheckedVersionRecord() = 0;
    virtual bool IsServerEdition() = 0;
    // The year of the local calendar date.
    virtual int CurrentYear() = 0;
};

}  // namespace lumaret

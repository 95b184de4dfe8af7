/*
 * The message joins the code and the system's text; code 0 gives a fixed sentence and ignores the
 * text passed in.
 */
#include "system/os_error.h"

#include <gtest/gtest.h>

namespace lumaret {
namespace {

TEST(OsErrorTest, MessageCarriesCodeAndSystemText) {
    EXPECT_STREQ(EOSError(5, "Access is denied").what(), "System Error.  Code: 5.\r\nAccess is denied");
    EXPECT_STREQ(EOSError(0, "ignored").what(), "A call to an OS function failed");
    // The code prints as signed: 2147942405 - 4294967296 = -2147024891.
    EXPECT_STREQ(EOSError(0x80070005u, "").what(), "System Error.  Code: -2147024891.\r\n");
    EXPECT_EQ(EOSError(1008, "x").ErrorCode(), 1008u);
}

}  // namespace
}  // namespace lumaret

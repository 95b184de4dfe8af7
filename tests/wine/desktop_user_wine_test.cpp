// The product's answer to who is signed in to the desktop, from the real
// shell window and tokens. Wine runs no desktop shell of its own; a test
// window made the shell window stands in for one of the test's own user.
#include <windows.h>

#include <gtest/gtest.h>

#include "association/system_port_win.h"
#include "association/user_hive.h"
#include "registry/registry.h"
#include "win/token_user.h"
#include "wine/test_shell_window.h"

namespace lumaret {
namespace {

TEST(DesktopUserWineTest, WithoutAShellTheProcessUserStandsInAndTheReasonIsGiven) {
    ASSERT_EQ(GetShellWindow(), nullptr);
    const DesktopUser user = Win32SystemPort().SignedInDesktopUser();
    EXPECT_EQ(user.kind, DesktopUser::Kind::Unknown);
    EXPECT_EQ(ToUtf8(user.reason), "there is no desktop shell");
    const std::u16string own = win::ProcessUserSid();
    ASSERT_TRUE(IsSidText(own)) << ToUtf8(own);
    EXPECT_EQ(user.name, win::AccountNameOf(own));
    EXPECT_NE(user.name, own) << "the account's name, not its SID";
    EXPECT_TRUE(HiveOf(user).IsCurrentUser());
}

TEST(DesktopUserWineTest, AShellOfTheProcessesOwnUserIsTheProcessUser) {
    DesktopUser user;
    {
        const test::TestShellWindow shell;
        ASSERT_TRUE(shell.Set());
        user = Win32SystemPort().SignedInDesktopUser();
    }
    EXPECT_EQ(user.kind, DesktopUser::Kind::ProcessUser);
    EXPECT_EQ(user.name, win::AccountNameOf(win::ProcessUserSid()));
    EXPECT_TRUE(user.sid.empty());
    EXPECT_EQ(GetShellWindow(), nullptr);
}

}  // namespace
}  // namespace lumaret

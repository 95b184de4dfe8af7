// The product's answer to who is signed in to the desktop, from the real
// shell window and tokens. Each test makes the shell it needs: none (a
// desktop of its own) or one of its own user (test_shell_window.h).
#include <windows.h>

#include <gtest/gtest.h>

#include "association/user_hive.h"
#include "base/utf.h"
#include "commands/system_port_win.h"
#include "win/token_user.h"
#include "wine/test_shell_window.h"

namespace lumaret {
namespace {

TEST(DesktopUserWineTest, WithoutAShellTheProcessUserStandsInAndTheReasonIsGiven) {
    const test::DesktopWithoutShell desktop;
    ASSERT_TRUE(desktop.Ready()) << "no desktop without a shell could be made";
    DesktopUser user;
    ASSERT_TRUE(desktop.Run([&user] { user = Win32SystemPort().SignedInDesktopUser(); }));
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
        const test::ShellOfTheProcessUser shell;
        ASSERT_TRUE(shell.Ready()) << "the desktop's shell is not one of this process's user";
        user = Win32SystemPort().SignedInDesktopUser();
    }
    EXPECT_EQ(user.kind, DesktopUser::Kind::ProcessUser);
    EXPECT_EQ(user.name, win::AccountNameOf(win::ProcessUserSid()));
    EXPECT_TRUE(user.sid.empty());
}

}  // namespace
}  // namespace lumaret

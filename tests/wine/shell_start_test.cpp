// The product's shell start under Wine: the process is elevated (the test
// program's manifest asks for it, as the commands are run "as
// administrator"), and the desktop shell's own process takes an open and
// starts the program in its place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "registry/registry.h"
#include "win/wide_text.h"
#include "win/win32_shell_start.h"
#include "wine/program_run.h"
#include "wine/scratch_files.h"

namespace lumaret {
namespace {

using testing_files::MakeScratchFolder;
using testing_files::RemoveScratchFolder;

bool WaitForFile(const std::wstring& path) {
    for (int i = 0; i < 100; ++i) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(200);
    }
    return false;
}

TEST(ShellStartWineTest, TheElevatedProcessHandsTheOpenToTheDesktopShell) {
    win::Win32ShellStart start;
    ASSERT_TRUE(start.IsElevated()) << "the test program's manifest asks for an elevated start";

    // The marker program beside this test program, started under another name
    // through the desktop shell: it leaves "<its path>.ran".
    const std::wstring folder = MakeScratchFolder(L"desktop-shell-open");
    const std::wstring program = folder + L"\\opened.exe";
    const std::wstring marker = testing_programs::Directory(testing_programs::ModulePath()) + L"\\marker_program.exe";
    ASSERT_TRUE(CopyFileW(marker.c_str(), program.c_str(), FALSE)) << testing_programs::Narrow(marker);
    EXPECT_TRUE(start.OpenThroughDesktopShell(std::u16string(program.begin(), program.end()), SW_HIDE));
    EXPECT_TRUE(WaitForFile(program + L".ran")) << "the desktop shell did not start the program";
    Sleep(500);
    RemoveScratchFolder(folder);
}

// Where the desktop shell does not take a page, the address is shown in the
// system's message box (whose whole text Windows copies on Ctrl+C; Wine 8's
// box does not copy, so that part is the system's and not tested here); the
// box is answered from a second thread as a user would.
TEST(ShellStartWineTest, TheAddressToCopyIsShownInTheSystemsMessageBox) {
    const std::u16string address = u"https://example.test/products?lumaret=1";
    std::wstring caption;
    std::u16string text;
    bool hasIcon = false;
    std::thread watcher([&] {
        for (int attempt = 0; attempt < 1200; ++attempt) {
            HWND box = FindWindowW(L"#32770", L"Lumaret");
            if (box && IsWindowVisible(box)) {
                wchar_t title[64] = {};
                GetWindowTextW(box, title, 64);
                caption = title;
                text = win::GetWindowTextOf(GetDlgItem(box, 0xFFFF));
                for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    hasIcon = hasIcon || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return;
            }
            Sleep(25);
        }
    });
    win::Win32ShellStart start;
    start.ShowAddressToCopy(nullptr, AddressToCopyText(address));
    watcher.join();

    EXPECT_EQ(caption, L"Lumaret");
    EXPECT_EQ(text, AddressToCopyText(address));
    EXPECT_TRUE(hasIcon);
}

}  // namespace
}  // namespace lumaret

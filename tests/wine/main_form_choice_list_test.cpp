// The window's list of the restored types under Wine, on the prefix's own
// registry: after the hand-off of a restore it names each type with whether
// it opens in the viewer, and turns as the test writes the user's choices
// into the hive of the user signed in to the desktop, told by the change
// notification alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/control_ids.h"
#include "app/main_form.h"
#include "association/catalogue.h"
#include "commands/system_port_win.h"
#include "key_tree_cleanup.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "registry_values.h"
#include "win/wide_text.h"
#include "wine/main_form_fixture.h"
#include "wine/test_shell_window.h"

namespace lumaret::main_form_test {
namespace {

class MainFormChoiceListTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        CleanChoices();
    }

    void TearDown() override {
        CleanChoices();
        MainFormTest::TearDown();
    }

    void CleanChoices() {
        for (const char16_t* extension : {u".png", u".gif"})
            (void)test::DeleteKeyTree(backend_, RootKey::CurrentUser,
                                      kFileExtsKeyPrefix + RegText(extension) + u"\\UserChoice", test::kAllAccessView);
        (void)test::DeleteKeyTree(backend_, RootKey::CurrentUser,
                                  kFileExtsKeyPrefix + RegText(u".gif\\UserChoiceLatest"), test::kAllAccessView);
    }

    // The user's pick in Settings, as Windows keeps it.
    void Choose(const RegText& extension, const RegText& choiceKey, const RegText& progId) {
        Registry reg(backend_, RootKey::CurrentUser, test::kAllAccessView);
        ASSERT_TRUE(reg.OpenRegistryKey(kFileExtsKeyPrefix + extension + u"\\" + choiceKey, CreateMode::CreateMissing));
        reg.WriteTextValue(u"ProgId", progId);
    }

    std::u16string ListText() const { return win::GetWindowTextOf(form_->Control(ids::kLstChoices)); }

    // Dispatches the window's messages until the list reads `expected`, for
    // at most `seconds`; what it read last.
    std::u16string PumpUntilListReads(const std::u16string& expected, int seconds = 10) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (ListText() != expected && std::chrono::steady_clock::now() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return ListText();
    }

    // Whether the list shows a mark in the viewer's green: a pixel whose
    // green clearly outweighs its red and blue.
    bool ListShowsGreen() const {
        HWND list = form_->Control(ids::kLstChoices);
        RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT client{};
        GetClientRect(list, &client);
        HDC dc = GetDC(list);
        bool green = false;
        for (int y = 0; y < client.bottom && !green; ++y) {
            for (int x = 0; x < client.right && !green; ++x) {
                const COLORREF pixel = GetPixel(dc, x, y);
                green =
                    pixel != CLR_INVALID && GetGValue(pixel) >= 80 && GetRValue(pixel) < 40 && GetBValue(pixel) < 40;
            }
        }
        ReleaseDC(list, dc);
        return green;
    }

    Advapi32RegistryBackend backend_;
};

TEST_F(MainFormChoiceListTest, TheListTurnsGreenAsTheSignedInUserPicksTheViewer) {
    // The user signed in to the desktop is the test's own, as the product
    // finds them through the shell.
    {
        const test::ShellOfTheProcessUser shell;
        ASSERT_TRUE(shell.Ready()) << "the desktop's shell is not one of this process's user";
        system_.desktopUser = Win32SystemPort().SignedInDesktopUser();
    }
    ASSERT_EQ(system_.desktopUser.kind, DesktopUser::Kind::ProcessUser);
    WithDefaultAppsProgram();
    TMainForm& form = CreateFormOn(backend_);
    for (int box : {ids::kCbJpeg, ids::kCbBmp, ids::kCbTiff, ids::kCbWdp})
        Click(form.Control(box));
    HWND list = form.Control(ids::kLstChoices);
    HWND state = form.Control(ids::kLblState);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(IsWindowVisible(list));

    Click(form.Control(ids::kBtnLumaret));
    ASSERT_EQ(Events("box").size(), 1u);
    ASSERT_EQ(Events("box")[0].text, kRestoreSuccess);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_FALSE(IsWindowVisible(state));
    EXPECT_EQ(ListText(), u"Not yet: PNG, GIF (choose Windows Photo Viewer in Settings).");
    EXPECT_FALSE(ListShowsGreen());

    Choose(u".png", u"UserChoice", u"PhotoViewer.FileAssoc.Png");
    const std::u16string pngDone = u"Opens in the viewer: PNG. Not yet: GIF (choose Windows Photo Viewer in Settings).";
    EXPECT_EQ(PumpUntilListReads(pngDone), pngDone);
    EXPECT_TRUE(ListShowsGreen());

    // Another program's pick is not the viewer's; Windows 11's newer key
    // decides over the older one.
    Choose(u".gif", u"UserChoice", u"OtherViewer.gif");
    Choose(u".gif", u"UserChoiceLatest", u"PhotoViewer.FileAssoc.Gif");
    const std::u16string allDone = u"All ticked types open in the viewer now: PNG, GIF.";
    EXPECT_EQ(PumpUntilListReads(allDone), allDone);

    // Another command ends the list and its watch.
    Click(form.Control(ids::kBtnPhotosApp));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_TRUE(IsWindowVisible(state));
    Choose(u".gif", u"UserChoiceLatest", u"OtherViewer.gif");
    EXPECT_EQ(PumpUntilListReads(u"something else", 2), u"");
}

}  // namespace
}  // namespace lumaret::main_form_test

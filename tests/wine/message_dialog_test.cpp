// The program's own message dialogs under Wine: a second thread finds the
// dialog as a user (or the end-to-end driver) would, reads it and answers it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "win/message_dialog.h"
#include "win/wide_text.h"
#include "win/win32_dialog_port.h"

namespace lumaret::win {
namespace {

// Filled on the watcher's thread while the dialog is open and read on the test's thread after that
// one has ended. If found stays false, the search ran out of time and the other fields keep their
// defaults.
struct SeenDialog {
    bool found = false;
    std::wstring className;
    std::u16string text;
    std::vector<std::pair<int, std::u16string>> buttons;
    bool hasIcon = false;
    RECT rect{};
    RECT textRect{};
    bool ownerDisabled = false;
};

// Waits for a visible top-level dialog with `caption` of this process, reads
// it, then sends it `answer` (a WM_COMMAND id) the way the key or button would.
class DialogWatcher {
public:
    DialogWatcher(const wchar_t* caption, int answer, HWND owner = nullptr)
        : thread_([this, caption, answer, owner] { Watch(caption, answer, owner); }) {}
    // Covers a test that leaves before calling Seen. Destroying a std::thread that is still
    // joinable would end the whole process.
    ~DialogWatcher() {
        if (thread_.joinable())
            thread_.join();
    }
    // Waits for the watcher to finish, which also makes its writes visible here. Call it once per
    // watcher and only after the dialog call has returned: join on a thread already joined throws.
    const SeenDialog& Seen() {
        thread_.join();
        return seen_;
    }

private:
    void Watch(const wchar_t* caption, int answer, HWND owner) {
        // 1200 tries with 25 ms between them give the dialog about 30 seconds to appear; after
        // that the thread ends without an answer.
        for (int attempt = 0; attempt < 1200; ++attempt) {
            HWND dialog = FindWindowW(L"#32770", caption);
            if (dialog && IsWindowVisible(dialog)) {
                // Reading comes before answering, because the answer closes the dialog and its
                // controls go with it.
                Read(dialog, owner);
                // Posted rather than sent, so this thread does not wait inside the dialog's own
                // handling of the command.
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
                return;
            }
            Sleep(25);
        }
    }

    void Read(HWND dialog, HWND owner) {
        seen_.found = true;
        wchar_t className[64] = {};
        GetClassNameW(dialog, className, 64);
        seen_.className = className;
        GetWindowRect(dialog, &seen_.rect);
        HWND text = GetDlgItem(dialog, kMessageDialogTextId);
        seen_.text = GetWindowTextOf(text);
        GetWindowRect(text, &seen_.textRect);
        HWND icon = GetDlgItem(dialog, kMessageDialogIconId);
        // A dialog without an icon may lack the control altogether or have one with no icon set;
        // both count as no icon.
        seen_.hasIcon = icon && SendMessageW(icon, STM_GETICON, 0, 0) != 0;
        // Walks the direct children and keeps those of class Button, compared without regard to
        // case, so the text and icon controls are left out.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t childClass[64] = {};
            GetClassNameW(child, childClass, 64);
            if (lstrcmpiW(childClass, L"Button") == 0)
                seen_.buttons.emplace_back(GetDlgCtrlID(child), GetWindowTextOf(child));
        }
        // Has to be read while the dialog is still open, as the owner is enabled again once it
        // closes. Without an owner it is false.
        seen_.ownerDisabled = owner && !IsWindowEnabled(owner);
    }

    SeenDialog seen_;
    // Declared after seen_ on purpose: members are initialised in this order, and the thread
    // starts writing to seen_ at once.
    std::thread thread_;
};

RECT PrimaryScreen() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcMonitor;
}

void ExpectCentred(const RECT& rect) {
    const RECT screen = PrimaryScreen();
    // The tolerance of one pixel allows for odd sizes. A dialog 101 wide on a screen of 800, from
    // 349 to 450, has its middle at 399 after integer division, the screen at 400.
    EXPECT_NEAR((rect.left + rect.right) / 2, (screen.left + screen.right) / 2, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, (screen.top + screen.bottom) / 2, 1);
}

// The dialog port's two dialogs: the window's own caption, its text, one
// button, the warning icon or none, centred on the screen.
struct PortDialogCase {
    const char* name;
    void (Win32DialogPort::*show)(const std::u16string& text);
    const wchar_t* caption;
    std::u16string text;
    int buttonId;  // also the answer
    const char16_t* buttonText;
    bool hasIcon;
};

void PrintTo(const PortDialogCase& c, std::ostream* out) {
    *out << c.name;
}

class PortDialogTest : public ::testing::TestWithParam<PortDialogCase> {};

TEST_P(PortDialogTest, IsCentredWithItsOneButtonAndIcon) {
    const PortDialogCase& c = GetParam();
    // Started before the dialog is shown, since the call that shows it blocks until this watcher
    // has answered.
    DialogWatcher watcher(c.caption, c.buttonId);
    Win32DialogPort dialogs;
    (dialogs.*c.show)(c.text);
    const SeenDialog& seen = watcher.Seen();

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.className, L"#32770");
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.hasIcon, c.hasIcon);
    ASSERT_EQ(seen.buttons.size(), 1u);
    EXPECT_EQ(seen.buttons[0].first, c.buttonId);
    EXPECT_EQ(seen.buttons[0].second, c.buttonText);
    ExpectCentred(seen.rect);
    // The text lies inside the dialog, with room for it.
    EXPECT_GE(seen.textRect.left, seen.rect.left);
    EXPECT_LE(seen.textRect.right, seen.rect.right);
    EXPECT_GT(seen.textRect.bottom - seen.textRect.top, 0);
}

// The last argument turns each case's name into the test's name, so those names may contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    MessageDialogTest,
    PortDialogTest,
    ::testing::Values(PortDialogCase{"StandardMessageDialogWithOneOkAndNoIcon", &Win32DialogPort::MessageDialog,
                                     L"Lumaret",
                                     u"Microsoft Windows 7 is not a supported operating system. Only Windows 8, "
                                     u"Windows 8.1, Windows 10, or higher is required.",
                                     IDOK, u"OK", false},
                      PortDialogCase{"WarningDialogWithTheWarningIconAndOnlyCancel", &Win32DialogPort::WarningDialog,
                                     L"Warning",
                                     u"C:\\Fotos \u5199\u771F \u00C5\r\nThe specified folder does not contain any "
                                     u"supported image file.",
                                     IDCANCEL, u"Cancel", true}),
    [](const ::testing::TestParamInfo<PortDialogCase>& param) { return std::string(param.param.name); });

TEST(MessageDialogTest, EnterEscapeAndTheCloseBoxAllAnswerWithTheOneButton) {
    for (int answer : {IDOK, IDCANCEL}) {
        for (int button : {IDOK, IDCANCEL}) {
            // With IDOK as 1 and IDCANCEL as 2 the four combinations trace as 11, 12, 21 and 22:
            // the answer first, then the button.
            SCOPED_TRACE(answer * 10 + button);
            MessageDialogContent content;
            content.caption = u"Lumaret test";
            content.text = u"Text";
            content.buttonId = button;
            content.buttonText = button == IDOK ? u"OK" : u"Cancel";
            DialogWatcher watcher(L"Lumaret test", answer);
            // The result is the button the dialog has, not the command it received: IDCANCEL sent
            // to a dialog with only OK still returns IDOK.
            EXPECT_EQ(ShowMessageDialog(nullptr, content), button);
            EXPECT_TRUE(watcher.Seen().found);
        }
    }
}

TEST(MessageDialogTest, TheOwnerIsDisabledWhileTheDialogIsOpen) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    MessageDialogContent content;
    content.caption = u"Lumaret owned";
    content.text = u"Text";
    DialogWatcher watcher(L"Lumaret owned", IDOK, owner);
    ShowMessageDialog(owner, content);
    EXPECT_TRUE(watcher.Seen().ownerDisabled);
    // The other half of the rule: once the call has returned, the owner must accept input again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

}  // namespace
}  // namespace lumaret::win

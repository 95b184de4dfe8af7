#include "win/shell_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"

namespace lumaret {
namespace {

// Answers the elevation and the desktop shell's taking of the request as told,
// and records each step taken.
class FakeShellStart : public ShellStart {
public:
    bool IsElevated() override {
        steps.push_back("elevation");
        return elevated;
    }
    bool OpenThroughDesktopShell(const std::u16string& file, int showCommand) override {
        steps.push_back("desktop " + ToUtf8(file) + " " + std::to_string(showCommand));
        return desktopShellTakes;
    }
    bool HasDesktopShell() override {
        steps.push_back("shell window");
        return desktopShell;
    }
    void OpenInThisProcess(NativeWindow owner, const std::u16string& file, int showCommand) override {
        steps.push_back("here " + ToUtf8(file) + " " + std::to_string(showCommand) + (owner ? " owned" : ""));
    }
    void ShowAddressToCopy(NativeWindow owner, const std::u16string& text) override {
        steps.push_back(std::string("box") + (owner ? " owned" : ""));
        shown = text;
    }

    bool elevated = false;
    bool desktopShellTakes = false;
    bool desktopShell = false;
    std::u16string shown;
    std::vector<std::string> steps;
};

TEST(ShellStartTest, AnElevatedProcessOpensPagesThroughTheDesktopShell) {
    int window = 0;
    struct Case {
        bool elevated;
        bool desktopShell;
        bool desktopShellTakes;
        ShellOpenRoute route;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {true, true, true, ShellOpenRoute::DesktopShell, {"elevation", "desktop https://example.test/p 5"}},
        // A desktop shell that does not take the request: the page is never
        // opened elevated, its address is shown to copy.
        {true,
         true,
         false,
         ShellOpenRoute::AddressShown,
         {"elevation", "desktop https://example.test/p 5", "shell window", "box owned"}},
        // No desktop shell at all (a service, a remote console): no signed-in
        // user's browser to start, so this process opens it.
        {true,
         false,
         false,
         ShellOpenRoute::ThisProcess,
         {"elevation", "desktop https://example.test/p 5", "shell window", "here https://example.test/p 5 owned"}},
        // Not elevated: the process already is the signed-in user.
        {false, true, true, ShellOpenRoute::ThisProcess, {"elevation", "here https://example.test/p 5 owned"}},
        {false, true, false, ShellOpenRoute::ThisProcess, {"elevation", "here https://example.test/p 5 owned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elevated << c.desktopShell << c.desktopShellTakes);
        FakeShellStart start;
        start.elevated = c.elevated;
        start.desktopShell = c.desktopShell;
        start.desktopShellTakes = c.desktopShellTakes;
        EXPECT_EQ(OpenAsSignedInUser(start, &window, u"https://example.test/p", 5), c.route);
        EXPECT_EQ(start.steps, c.steps);
        if (c.route == ShellOpenRoute::AddressShown) {
            // The address stands on a line of its own at the end, to copy.
            const std::string text = ToUtf8(start.shown);
            EXPECT_NE(text.find("Ctrl+C"), std::string::npos) << text;
            EXPECT_EQ(text.substr(text.size() - 26), "\r\n\r\nhttps://example.test/p") << text;
        }
    }
}

}  // namespace
}  // namespace lumaret

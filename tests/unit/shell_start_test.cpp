#include "win/shell_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/registry.h"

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
    void OpenInThisProcess(NativeWindow owner, const std::u16string& file, int showCommand) override {
        steps.push_back("here " + ToUtf8(file) + " " + std::to_string(showCommand) + (owner ? " owned" : ""));
    }

    bool elevated = false;
    bool desktopShellTakes = false;
    std::vector<std::string> steps;
};

TEST(ShellStartTest, AnElevatedProcessOpensPagesThroughTheDesktopShell) {
    int window = 0;
    struct Case {
        bool elevated;
        bool desktopShellTakes;
        ShellOpenRoute route;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {true, true, ShellOpenRoute::DesktopShell, {"elevation", "desktop https://example.test/p 5"}},
        // No desktop shell (or it refuses): today's open in this process.
        {true,
         false,
         ShellOpenRoute::ThisProcess,
         {"elevation", "desktop https://example.test/p 5", "here https://example.test/p 5 owned"}},
        // Not elevated: the process already is the signed-in user.
        {false, true, ShellOpenRoute::ThisProcess, {"elevation", "here https://example.test/p 5 owned"}},
        {false, false, ShellOpenRoute::ThisProcess, {"elevation", "here https://example.test/p 5 owned"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elevated << c.desktopShellTakes);
        FakeShellStart start;
        start.elevated = c.elevated;
        start.desktopShellTakes = c.desktopShellTakes;
        EXPECT_EQ(OpenAsSignedInUser(start, &window, u"https://example.test/p", 5), c.route);
        EXPECT_EQ(start.steps, c.steps);
    }
}

}  // namespace
}  // namespace lumaret

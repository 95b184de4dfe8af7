#include <gtest/gtest.h>

#include <string>

#include "association/viewer_presence.h"
#include "registry/registry.h"

namespace lumaret {
namespace {

TEST(ViewerPresenceTest, LooksInTheSixtyFourBitProgramFolder) {
    struct Case {
        const char16_t* programW6432;
        const char16_t* programFiles;
        const char* path;
    } const cases[] = {
        // 64-bit Windows names its 64-bit folder for 32-bit processes too.
        {u"C:\\Program Files", u"C:\\Program Files (x86)", "C:\\Program Files\\Windows Photo Viewer\\photoviewer.dll"},
        // 32-bit Windows has no ProgramW6432.
        {u"", u"C:\\Program Files", "C:\\Program Files\\Windows Photo Viewer\\photoviewer.dll"},
        {u"D:\\Apps\\", u"", "D:\\Apps\\Windows Photo Viewer\\photoviewer.dll"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf8(ViewerDllPathIn(ViewerProgramFolder(c.programW6432, c.programFiles))), c.path);
    }
}

TEST(ViewerPresenceTest, PromptTextIsTheWindowsQuestion) {
    EXPECT_EQ(ToUtf8(kViewerMissingPrompt),
              "Windows Photo Viewer is not installed on this system (photoviewer.dll was not found). Register it "
              "anyway?");
}

}  // namespace
}  // namespace lumaret

// What several end-to-end tests share: readable text for failure messages,
// the success messages of the two commands, what a box shows, the fresh start of a test that
// runs a command, and the end of a test that closes the program through its
// Exit command.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "e2e/driver.h"
#include "e2e/registry_probe.h"
#include "registry/registry_types.h"

namespace lumaret::e2e {

inline const std::wstring kRestoreSuccess =
    L"Success! In the next screen, please specify 'Windows Photo Viewer' in Default apps (Choose default "
    L"apps)->Photo Viewer.";
// After a restore on a build of Windows 11 that opens the viewer's own page.
inline const std::wstring kRestoreToPageSuccess =
    L"Success! In the next screen, the viewer's page in Default apps, please press \"Set default\".";
inline const std::wstring kRevertSuccess =
    L"Success! In the next screen, please specify 'Photo Apps' in Default apps (Choose default apps)->Photo Viewer.";

inline std::string Narrow(const std::wstring& text) {
    return ToUtf8(RegText(text.begin(), text.end()));
}

// What a box of the program shows: its caption, its message, the ids of its
// buttons in window order and whether it has an icon.
struct ShownBox {
    std::wstring caption;
    std::wstring text;
    std::vector<int> buttonIds;
    bool hasIcon;
};

// Success when `box` shows `shown`; else each difference, for the caller's
// EXPECT_TRUE to report.
inline ::testing::AssertionResult BoxShows(const Box& box, const ShownBox& shown) {
    auto ids = [](const std::vector<int>& buttonIds) {
        std::string listed;
        for (int id : buttonIds)
            listed += (listed.empty() ? "" : " ") + std::to_string(id);
        return "{" + listed + "}";
    };
    std::string differences;
    if (box.caption != shown.caption)
        differences += "\n  caption '" + Narrow(box.caption) + "', expected '" + Narrow(shown.caption) + "'";
    if (box.text != shown.text)
        differences += "\n  text '" + Narrow(box.text) + "', expected '" + Narrow(shown.text) + "'";
    if (box.ButtonIds() != shown.buttonIds)
        differences += "\n  buttons " + ids(box.ButtonIds()) + ", expected " + ids(shown.buttonIds);
    if (box.hasIcon != shown.hasIcon)
        differences += std::string("\n  ") + (box.hasIcon ? "an icon" : "no icon") + ", expected " +
                       (shown.hasIcon ? "an icon" : "none");
    if (differences.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the box differs:" << differences;
}

// No registration of the viewer in the registry, a stand-in for the
// Default-apps program, and a program folder of the test's own. Wine names
// itself as Windows 10 here; the stand-in takes the name of the program the
// commands start on that edition. Call through ASSERT_NO_FATAL_FAILURE.
inline void PrepareCommandRun(std::unique_ptr<DefaultAppsStandIn>& standIn, std::unique_ptr<ProgramFolder>& folder) {
    ResetViewerRegistry();
    standIn = std::make_unique<DefaultAppsStandIn>(u"Microsoft Windows 10");
    ASSERT_TRUE(standIn->Ok()) << Narrow(standIn->Error());
    folder = std::make_unique<ProgramFolder>(CurrentTestName(), FolderSetup{});
    ASSERT_TRUE(folder->Ok()) << Narrow(folder->Error());
}

// Closes a program that is still running through its Exit command, and
// expects it to go that way.
inline void CloseThroughExit(RunningApp* app) {
    if (app && app->IsRunning()) {
        bool exited = false;
        app->CloseByExit(&exited);
        EXPECT_TRUE(exited) << "the program did not close through Exit";
    }
}

}  // namespace lumaret::e2e

/*
 * Checks how the program folder is looked up in the registry, how the viewer's DLL path is built
 * from it, and the wording of the question asked when that DLL is missing. The registry tests fill
 * a fresh in-memory backend, run RecordedProgramFolder on it and compare the answer as UTF-8,
 * where an empty string means no usable folder. The backend also logs the calls made on it, which
 * lets the first test check the access mask of each key open.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/utf.h"
#include "commands/viewer_presence.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

constexpr char16_t kCurrentVersion[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

TEST(ViewerPresenceTest, TheProgramFolderIsTheOneTheSystemRecords) {
    struct Case {
        const char* name;
        std::optional<RegValue> programW6432Dir;
        std::optional<RegValue> programFilesDir;
        const char* folder;
    };
    // The expandable case pairs this with a plain path in ProgramFilesDir, so it passes only if
    // the first value is refused and the lookup goes on to the second.
    const RegValue expandable{ValueType::ExpandSz, TextValueBytes(u"%SystemDrive%\\Program Files")};
    const Case cases[] = {
        // 64-bit Windows names its 64-bit folder for 32-bit and 64-bit processes alike.
        {"64-bit", test::Sz(u"C:\\Program Files"), test::Sz(u"C:\\Program Files"), "C:\\Program Files"},
        {"32-bit", std::nullopt, test::Sz(u"D:\\Programme"), "D:\\Programme"},
        {"lower-case drive", test::Sz(u"e:\\Apps\\"), std::nullopt, "e:\\Apps\\"},
        // Nothing is expanded, and only an absolute path on a drive counts.
        {"expandable", expandable, test::Sz(u"C:\\Program Files"), "C:\\Program Files"},
        {"relative", test::Sz(u"Program Files"), test::Sz(u"\\\\server\\share"), ""},
        {"drive-relative", test::Sz(u"C:Program Files"), std::nullopt, ""},
        {"number", test::Dword(7), std::nullopt, ""},
        {"not recorded", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend registry;
        // The key is added even when neither value is set, so "not recorded" covers missing values
        // in a key that exists.
        registry.AddKey(RootKey::LocalMachine, kCurrentVersion);
        if (c.programW6432Dir)
            registry.Set(RootKey::LocalMachine, kCurrentVersion, u"ProgramW6432Dir", *c.programW6432Dir);
        if (c.programFilesDir)
            registry.Set(RootKey::LocalMachine, kCurrentVersion, u"ProgramFilesDir", *c.programFilesDir);
        EXPECT_EQ(ToUtf8(RecordedProgramFolder(registry)), c.folder);
        // Read only, in the 64-bit view, so a 32-bit process reads the 64-bit record.
        ASSERT_FALSE(registry.Calls().empty());
        // The loop alone would pass on an empty log, which is why the log is first required to
        // hold something.
        for (const BackendCallRecord& call : registry.Calls()) {
            if (call.kind == BackendCall::OpenKey) {
                EXPECT_EQ(call.mask, kKeyRead | kKeyWow64_64Key);
            }
        }
    }
}

TEST(ViewerPresenceTest, AnUnreadableRecordGivesNoFolder) {
    MemoryRegistryBackend registry;
    // A usable path is stored, so the empty answer can only come from the failed open.
    registry.Set(RootKey::LocalMachine, kCurrentVersion, u"ProgramW6432Dir", test::Sz(u"C:\\Program Files"));
    registry.FailOpen(RootKey::LocalMachine, kCurrentVersion);
    EXPECT_EQ(ToUtf8(RecordedProgramFolder(registry)), "");
}

TEST(ViewerPresenceTest, TheViewerIsBelowTheProgramFolder) {
    EXPECT_EQ(ToUtf8(ViewerDllPathIn(u"C:\\Program Files")),
              "C:\\Program Files\\Windows Photo Viewer\\photoviewer.dll");
    // A folder that already ends in a backslash must not get a second one.
    EXPECT_EQ(ToUtf8(ViewerDllPathIn(u"D:\\Apps\\")), "D:\\Apps\\Windows Photo Viewer\\photoviewer.dll");
}

TEST(ViewerPresenceTest, PromptTextIsTheWindowsQuestion) {
    EXPECT_EQ(ToUtf8(kViewerMissingPrompt),
              "Windows Photo Viewer is not installed on this system (photoviewer.dll was not found). Register it "
              "anyway?");
}

}  // namespace
}  // namespace lumaret

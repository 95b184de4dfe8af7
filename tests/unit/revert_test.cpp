/*
 * Runs RevertAssociations on an in-memory registry, mostly after a restore, and checks what goes,
 * what is given back and what stays. Unlike the restore, the revert does not stop at a failure: it
 * goes on and ends with one error that lists what is left, which RevertFailureLines splits into
 * lines for exact comparison. Other programs' entries are seeded before the restore and faults are
 * set after it, so that only the revert meets them; clearing the faults and reverting again must
 * then finish. The last two tests cover DeleteKeyTree, the removal of a key with all its subkeys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/utf.h"
#include "key_tree_cleanup.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Sz;

// Both paths are written without a leading backslash, as the store wants them, and the second is a
// subkey of the first.
constexpr const char16_t* kCapabilities = u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities";
constexpr const char16_t* kFileAssociations =
    u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations";

// Turns a catalogue key into a store path by dropping its leading backslash:
// \SOFTWARE\Classes\.png becomes SOFTWARE\Classes\.png. The key must have that backslash, because
// the first character goes whatever it is.
RegText Strip(const RegText& key) {
    return key.substr(1);
}

TEST(RevertTest, OnAFreshSystemCreatesOnlyTheTiffCapabilities) {
    MemoryRegistryBackend reg;
    // A revert is not a mere removal: it also writes the state it wants to leave behind, the two
    // capability texts and the entries for .tif and .tiff, even where no restore ever ran.
    RevertAssociations(reg, RegistryView::Native);
    RegistrySnapshot snapshot = reg.Snapshot();
    // A snapshot names the machine's root HKLM, while the error texts spell it HKEY_LOCAL_MACHINE.
    ASSERT_EQ(snapshot.count("HKLM\\SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations"), 1u);
    EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, kFileAssociations), (std::vector<RegText>{u".tif", u".tiff"}));
    EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, kCapabilities),
              (std::vector<RegText>{u"ApplicationDescription", u"ApplicationName"}));
    // Looking for entries to remove must not create the keys on the way, so the user's root and
    // the machine's classes stay as empty as they were.
    EXPECT_FALSE(reg.KeyExists(RootKey::CurrentUser, u"SOFTWARE"));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications"));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes"));
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

TEST(RevertTest, UndoesAFullRestore) {
    MemoryRegistryBackend reg;
    // Three values of other programs, each in a key that the restore also writes into. They show
    // that the revert takes out single values and does not clear these keys as a whole.
    reg.Set(RootKey::LocalMachine, kCapabilities, u"Other", Sz(u"kept"));
    reg.Set(RootKey::CurrentUser, Strip(OpenWithKeyOf(u".png")), u"Other.Program", Sz(u""));
    reg.Set(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(u".png")), u"pngfile", Sz(u""));
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    RevertAssociations(reg, RegistryView::Native);

    for (const char16_t* progId : ProgIdKeys()) {
        EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, Strip(MachineClassKeyOf(progId).c_str()))) << ToUtf8(progId);
    }
    // Of the application's two verbs only open goes; print stays complete, with its command and
    // its drop target.
    EXPECT_FALSE(
        reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open"));
    EXPECT_TRUE(
        reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\print"));
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine,
                        u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\print\\command", u""));
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine,
                        u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\print\\DropTarget", u"Clsid"));

    // All thirteen extensions, .dib and .jpe included, are cleared.
    for (const ExtensionRow& row : ExtensionRows()) {
        SCOPED_TRACE(ToUtf8(row.extension));
        // The class value is blanked and not deleted, so it reads as an empty text. The open-with
        // entries are deleted as values, in the user's root and in the machine's.
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, Strip(ClassKeyOf(row.extension)), u""), Sz(u""));
        EXPECT_FALSE(reg.Get(RootKey::CurrentUser, Strip(OpenWithKeyOf(row.extension)), kExtensionProgId));
        EXPECT_FALSE(reg.Get(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(row.extension)), kExtensionProgId));
    }
    EXPECT_TRUE(reg.Get(RootKey::CurrentUser, Strip(OpenWithKeyOf(u".png")), u"Other.Program"));
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(u".png")), u"pngfile"));

    // Names are listed in the order they were first written and not sorted, so Other, seeded
    // before the restore, leads.
    EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, kCapabilities),
              (std::vector<RegText>{u"Other", u"ApplicationDescription", u"ApplicationName"}));
    // The restore had entered twelve extensions here; the two that the revert itself wants are
    // left.
    EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, kFileAssociations), (std::vector<RegText>{u".tif", u".tiff"}));
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, kFileAssociations, u".tif"), Sz(kExtensionProgId));
}

TEST(RevertTest, LeavesOtherProgramsClassDefaultsAlone) {
    MemoryRegistryBackend reg;
    reg.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u"", Sz(u"Other.Viewer.Jpeg"));
    reg.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png", u"", {ValueType::Dword, {1, 0, 0, 0}});
    // The same ProgID in another letter case counts as somebody else's value and stays: the class
    // value is compared exactly. The viewer's drop target, tested next, is recognised in any case.
    reg.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.gif", u"", Sz(u"photoviewer.fileassoc.tiff"));
    // The one class value here that is the viewer's. No restore ran, so nothing was kept for it
    // and it is blanked.
    reg.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.bmp", u"", Sz(kExtensionProgId));
    RevertAssociations(reg, RegistryView::Native);
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u""), Sz(u"Other.Viewer.Jpeg"));
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png", u""),
              (RegValue{ValueType::Dword, {1, 0, 0, 0}}));
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.gif", u""), Sz(u"photoviewer.fileassoc.tiff"));
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.bmp", u""), Sz(u""));
}

// Only the viewer's own drop target goes from the system's file types, in
// any letter case; another program's stays.
TEST(RevertTest, RemovesOnlyTheViewersDropTargetFromTheSystemTypes) {
    MemoryRegistryBackend reg;
    const RegText jpeg = u"SOFTWARE\\Classes\\jpegfile\\shell\\open\\DropTarget";
    const RegText png = u"SOFTWARE\\Classes\\pngfile\\shell\\open\\DropTarget";
    // The viewer's identifier in mixed letter case. The second value in the same key must survive,
    // so only Clsid may be deleted and not the key.
    reg.Set(RootKey::LocalMachine, jpeg, u"Clsid", Sz(u"{ffe2a43c-56B9-4BF5-9a79-cc6d4285608a}"));
    reg.Set(RootKey::LocalMachine, jpeg, u"Other", Sz(u"y"));
    reg.Set(RootKey::LocalMachine, png, u"Clsid", Sz(u"{11111111-2222-3333-4444-555555555555}"));
    RevertAssociations(reg, RegistryView::Native);
    EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, jpeg), (std::vector<RegText>{u"Other"}));
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, png, u"Clsid"), Sz(u"{11111111-2222-3333-4444-555555555555}"));

    // Now the roles are swapped: the key that held another program's target gets the viewer's, and
    // the other gets a Clsid that is not a text. Only the first may go, since a value of another
    // type cannot be the viewer's.
    reg.Set(RootKey::LocalMachine, png, u"Clsid", Sz(kViewerDropTarget));
    reg.Set(RootKey::LocalMachine, jpeg, u"Clsid", {ValueType::Binary, {1}});
    RevertAssociations(reg, RegistryView::Native);
    EXPECT_FALSE(reg.Get(RootKey::LocalMachine, png, u"Clsid"));
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine, jpeg, u"Clsid"));
}

// What the restore replaces in a per-user class value it keeps, and the
// revert gives it back with its type; an empty text or the viewer's own
// value is not kept, and is blanked as before.
TEST(RevertTest, GivesBackTheClassValueTheRestoreReplaced) {
    const RegText classKey = u"SOFTWARE\\Classes\\.jpg";
    const RegText keptKey = RegText(kPreviousClassValuesKey).substr(1);
    struct Case {
        const char* name;
        // Empty when the extension has no class value at all before the restore.
        std::optional<RegValue> before;
        bool kept;
    } const cases[] = {
        {"another program", Sz(u"OtherViewer.jpg"), true},
        {"expandable text", RegValue{ValueType::ExpandSz, TextValueBytes(u"%Viewer%.jpg")}, true},
        {"not a text", RegValue{ValueType::Dword, {1, 0, 0, 0}}, true},
        {"empty text", Sz(u""), false},
        {"the viewer's", Sz(kExtensionProgId), false},
        {"no value", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend reg;
        if (c.before)
            reg.Set(RootKey::CurrentUser, classKey, u"", *c.before);
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, classKey, u""), Sz(kExtensionProgId));
        // The kept copy lies under the extension's name, here .jpg, and equals the old value in
        // type and bytes. Without a copy the expected side is an empty optional, which is also
        // what a value that is not there reads as.
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, keptKey, u".jpg"), c.kept ? c.before : std::nullopt);
        // Values are kept for each extension on its own; .png had no class value, so it must have
        // no copy.
        EXPECT_FALSE(reg.Get(RootKey::CurrentUser, keptKey, u".png"));

        RevertAssociations(reg, RegistryView::Native);
        // Where nothing was kept the result is an empty text, also in the case that began without
        // any value: the revert does not go back to no value.
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, classKey, u""), c.kept ? *c.before : Sz(u""));
        // The copy goes once it is given back, so a later restore and revert do not come upon an
        // outdated choice.
        EXPECT_FALSE(reg.Get(RootKey::CurrentUser, keptKey, u".jpg"));
    }
}

TEST(RevertTest, ARestoreThatCannotKeepTheValueReplacesNothing) {
    const RegText classKey = u"SOFTWARE\\Classes\\.jpg";
    MemoryRegistryBackend reg;
    reg.Set(RootKey::CurrentUser, classKey, u"", Sz(u"OtherViewer.jpg"));
    // The key for the kept values refuses to open. The old value must be stored before the new one
    // is written; the other way round, this failure would lose the user's choice for good.
    reg.FailOpen(RootKey::CurrentUser, RegText(kPreviousClassValuesKey).substr(1));
    EXPECT_THROW(RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native), ERegistryException);
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, classKey, u""), Sz(u"OtherViewer.jpg"));
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

TEST(RevertTest, RunningTwiceEqualsRunningOnce) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    RevertAssociations(reg, RegistryView::Native);
    // The first revert leaves blanked class values, which are no longer the viewer's, and no kept
    // copies. The second therefore has nothing to give back or remove, and it writes the same
    // capability entries over themselves.
    const RegistrySnapshot once = reg.Snapshot();
    RevertAssociations(reg, RegistryView::Native);
    EXPECT_EQ(reg.Snapshot(), once);
}

TEST(RevertTest, EveryCallUsesTheViewIncludingKeyRemoval) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Wide64);
    // The restore's calls are dropped from the log, so that what is checked and counted below is
    // the revert's alone.
    reg.ClearCalls();
    RevertAssociations(reg, RegistryView::Wide64);
    int removals = 0;
    for (const BackendCallRecord& call : reg.Calls()) {
        if (call.kind == BackendCall::CreateKey || call.kind == BackendCall::OpenKey) {
            // Only the view's bit is compared, because the other access bits may differ from one
            // opening to the next. A removal, checked below, takes the view and nothing else, so
            // there the whole mask must match.
            EXPECT_EQ(call.mask & kKeyWow64_64Key, kKeyWow64_64Key) << ToUtf8(call.path);
        }
        if (call.kind == BackendCall::DeleteKey) {
            ++removals;
            EXPECT_EQ(call.mask, kKeyWow64_64Key) << ToUtf8(call.path);
        }
    }
    // Without this the loop would also pass if no key had been removed at all. It asks for at
    // least seven removals.
    EXPECT_GT(removals, 6);
}

// The lines of the error the revert ended with; empty when it finished.
std::vector<std::string> RevertFailureLines(MemoryRegistryBackend& reg) {
    // Only the registry error is caught; any other exception leaves the helper and fails the test.
    try {
        RevertAssociations(reg, RegistryView::Native);
    } catch (const ERegistryException& e) {
        std::vector<std::string> lines;
        const std::string text = e.what();
        // Cuts the text at each line break. For a text of 4 characters, a, CR, LF, b, the first
        // cut ends at 1, the next start is 1 + 2 = 3, the search then finds nothing and min gives
        // 4, so b is taken and start becomes 6, which ends the loop. A break at the very end would
        // add an empty line, and an empty text gives one empty line, so neither passes for a clean
        // result.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find("\r\n", start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    // No lines at all means that the revert finished.
    return {};
}

// What could not be done does not stop the revert: every other step runs,
// and the error lists exactly what is left, each with its place and reason.
TEST(RevertTest, GoesThroughEveryStepAndReportsExactlyWhatIsLeft) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    // Four faults in four different steps: removing a key, deleting a value, blanking a class
    // value and writing a capability text. The last has another code, to show that each line
    // carries its own reason. They are set after the restore, which has to write these very
    // entries.
    reg.FailDeleteKey(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png");
    reg.FailDeleteValue(RootKey::CurrentUser, Strip(OpenWithKeyOf(u".jpg")), kExtensionProgId);
    reg.FailSetValue(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.gif", u"");
    reg.FailSetValue(RootKey::LocalMachine, kCapabilities, u"ApplicationName", 1018);

    // The lines come in the order of the steps and not in the order the faults were set: the
    // extensions first, .jpg before .gif, then the ProgID keys, then the capabilities. The
    // comparison is exact, so a failure listed twice or one too many would show.
    EXPECT_EQ(RevertFailureLines(reg),
              (std::vector<std::string>{
                  "Failed to delete the value at HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                  "Explorer\\FileExts\\.jpg\\OpenWithProgids, value 'PhotoViewer.FileAssoc.Tiff': Access is denied.",
                  "Failed to set data for '' at HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.gif, value (default): Access "
                  "is denied.",
                  "Failed to remove the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png: Access "
                  "is denied.",
                  "Failed to set data for 'ApplicationName' at HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows "
                  "Photo Viewer\\Capabilities, value 'ApplicationName': Illegal operation attempted on a registry key "
                  "that has been marked for deletion.",
              }));
    // Everything else went, also in the steps after the first failure.
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u""), Sz(u""));
    EXPECT_FALSE(reg.Get(RootKey::CurrentUser, Strip(OpenWithKeyOf(u".png")), kExtensionProgId));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
    // The Png key itself could not be removed, but its subkeys went all the same;
    // DeleteKeyTreeTest below shows that path in detail.
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png\\shell"));
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, kCapabilities, u"ApplicationDescription"), Sz(CapabilityRows()[0].text));
    EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, kFileAssociations), (std::vector<RegText>{u".tif", u".tiff"}));
    for (const ExtensionRow& row : ExtensionRows()) {
        EXPECT_FALSE(reg.Get(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(row.extension)), kExtensionProgId))
            << ToUtf8(row.extension);
    }
    EXPECT_EQ(reg.OpenHandleCount(), 0u);

    // Once the faults are gone a second revert finishes.
    reg.ClearFaults();
    EXPECT_TRUE(RevertFailureLines(reg).empty());
}

// A key the revert may only read is a failure only while it holds what the
// revert takes out; what is absent, or not the viewer's, is no failure. A key
// that cannot be read at all is reported, since nobody can tell.
TEST(RevertTest, AKeyThatRefusesTheOpeningFailsOnlyWhenItHoldsTheViewersEntry) {
    // Two pairs of read-only keys, one in the user's root and one in the machine's. In each pair
    // one key holds the viewer's entry and the other does not: .png against .jpg, and .gif against
    // the empty .bmp.
    MemoryRegistryBackend reg;
    reg.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png", u"", Sz(kExtensionProgId));
    reg.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u"", Sz(u"Other.Viewer.Jpeg"));
    reg.Set(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(u".gif")), kExtensionProgId, Sz(u""));
    reg.AddKey(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(u".bmp")));
    for (const char16_t* key : {u"SOFTWARE\\Classes\\.png", u"SOFTWARE\\Classes\\.jpg"}) {
        reg.MakeReadOnly(RootKey::CurrentUser, key);
    }
    for (const char16_t* extension : {u".gif", u".bmp"}) {
        reg.MakeReadOnly(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(extension)));
    }
    // Only .png and .gif are listed. For .jpg and .bmp the refused opening is followed by a look
    // inside, which finds nothing to take out, so the revert has nothing left to do there.
    EXPECT_EQ(RevertFailureLines(reg),
              (std::vector<std::string>{
                  "Failed to open the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.png: Access is denied.",
                  "Failed to open the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.gif\\OpenWithProgids: Access is "
                  "denied.",
              }));

    MemoryRegistryBackend unreadable;
    unreadable.AddKey(RootKey::LocalMachine, u"SOFTWARE\\Classes\\pngfile\\shell\\open\\DropTarget");
    // Unlike a read-only key, this one refuses any opening. It is empty, but the revert cannot
    // find that out and must report it.
    unreadable.FailOpen(RootKey::LocalMachine, u"SOFTWARE\\Classes\\pngfile\\shell\\open\\DropTarget");
    EXPECT_EQ(RevertFailureLines(unreadable),
              std::vector<std::string>{
                  "Failed to open the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\pngfile\\shell\\open\\DropTarget: "
                  "Access is denied."});
}

// A value or key the revert has to look at that cannot be read is listed,
// once, with its place and the reason, and what depends on it stays as it is:
// it is never taken for absent. Everything else is still done.
TEST(RevertTest, WhatCannotBeReadIsListedAndWhatDependsOnItStays) {
    const RegText jpgClass = u"SOFTWARE\\Classes\\.jpg";
    const RegText pngClass = u"SOFTWARE\\Classes\\.png";
    const RegText kept = Strip(kPreviousClassValuesKey);
    const RegText gifOpenWith = Strip(OpenWithKeyOf(u".gif"));
    const RegText bmpMachine = Strip(MachineOpenWithKeyOf(u".bmp"));
    const RegText dropTarget = u"SOFTWARE\\Classes\\jpegfile\\shell\\open\\DropTarget";
    const std::string keptKeyRefused =
        "Failed to open the key HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous: Access is denied.";
    using Store = MemoryRegistryBackend;
    struct Case {
        const char* kind;
        // Applied after the restore and before the revert. The functions hold references to the
        // path strings above, which therefore have to outlive the table.
        std::function<void(Store&)> fault;
        std::vector<std::string> lines;
        // What stays the viewer's (or kept) because it could not be read.
        std::function<void(Store&)> check;
    } const cases[] = {
        {"class value",
         [&](Store& reg) { reg.FailQueryValue(RootKey::CurrentUser, pngClass, u""); },
         {"Failed to read the value at HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.png, value (default): Access is "
          "denied."},
         [&](Store& reg) {
             // The unread value of .png may belong to anyone and is left alone, while .jpg next to
             // it still gets its old value back.
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, pngClass, u""), Sz(kExtensionProgId));
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, jpgClass, u""), Sz(u"OtherViewer.jpg"));
         }},
        {"kept value",
         [&](Store& reg) { reg.FailQueryValue(RootKey::CurrentUser, kept, u".jpg"); },
         {"Failed to read the value at HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous, value '.jpg': "
          "Access is denied."},
         [&](Store& reg) {
             // Blanking .jpg now would drop the user's choice although a copy of it exists, so
             // class value and copy both stay for a later revert. For .png no copy was kept, so it
             // is blanked as usual.
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, jpgClass, u""), Sz(kExtensionProgId));
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, kept, u".jpg"), Sz(u"OtherViewer.jpg"));
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, pngClass, u""), Sz(u""));
         }},
        // Every extension whose class value is the viewer's meets it; it is
        // listed once, and none of them is blanked.
        {"kept key",
         [&](Store& reg) { reg.FailOpen(RootKey::CurrentUser, kept); },
         {keptKeyRefused},
         [&](Store& reg) {
             // With the whole key closed to reading, the revert cannot tell whether an extension
             // had a copy. Even .png, which had none, therefore keeps the viewer's value, unlike
             // in the case before.
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, jpgClass, u""), Sz(kExtensionProgId));
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, pngClass, u""), Sz(kExtensionProgId));
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, kept, u".jpg"), Sz(u"OtherViewer.jpg"));
         }},
        // Readable but not writable: the value kept there cannot be taken
        // back, so it is not given back either; without one, blanking is fine.
        {"read-only kept key",
         [&](Store& reg) { reg.MakeReadOnly(RootKey::CurrentUser, kept); },
         {keptKeyRefused},
         [&](Store& reg) {
             // Here the key can be read, so the two extensions part ways again: .jpg has a copy
             // that cannot be removed and stays, .png is known to have none and is blanked.
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, jpgClass, u""), Sz(kExtensionProgId));
             EXPECT_EQ(reg.Get(RootKey::CurrentUser, pngClass, u""), Sz(u""));
         }},
        {"open-with value",
         [&](Store& reg) { reg.FailQueryValue(RootKey::CurrentUser, gifOpenWith, kExtensionProgId, 1018); },
         {"Failed to read the value at HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer"
          "\\FileExts\\.gif\\OpenWithProgids, value 'PhotoViewer.FileAssoc.Tiff': Illegal operation attempted on a "
          "registry key that has been marked for deletion."},
         [&](Store& reg) { EXPECT_TRUE(reg.Get(RootKey::CurrentUser, gifOpenWith, kExtensionProgId)); }},
        {"drop target",
         [&](Store& reg) { reg.FailQueryValue(RootKey::LocalMachine, dropTarget, u"Clsid"); },
         {"Failed to read the value at HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\jpegfile\\shell\\open\\DropTarget, "
          "value 'Clsid': Access is denied."},
         [&](Store& reg) { EXPECT_TRUE(reg.Get(RootKey::LocalMachine, dropTarget, u"Clsid")); }},
        // A key that refuses the opening and whose value cannot be read
        // either: it may hold the viewer's entry.
        {"read-only key, value unreadable",
         [&](Store& reg) {
             // Two faults on one key: it may only be read, and the reading that would settle
             // whether it matters fails as well. One line is expected, and it names the refused
             // opening and not the value.
             reg.MakeReadOnly(RootKey::LocalMachine, bmpMachine);
             reg.FailQueryValue(RootKey::LocalMachine, bmpMachine, kExtensionProgId);
         },
         {"Failed to open the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.bmp\\OpenWithProgids: Access is "
          "denied."},
         [&](Store& reg) { EXPECT_TRUE(reg.Get(RootKey::LocalMachine, bmpMachine, kExtensionProgId)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MemoryRegistryBackend reg;
        // Another program's choice, so that the restore keeps a copy for .jpg; .png gets none, and
        // the kept-key cases compare the two.
        reg.Set(RootKey::CurrentUser, jpgClass, u"", Sz(u"OtherViewer.jpg"));
        // Set by hand, to give the revert a drop target of the viewer's to find in the system's
        // file type.
        reg.Set(RootKey::LocalMachine, dropTarget, u"Clsid", Sz(kViewerDropTarget));
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
        c.fault(reg);

        EXPECT_EQ(RevertFailureLines(reg), c.lines);
        c.check(reg);
        // These hold for all the cases, whatever the fault: the ProgID keys, the capability
        // entries and the machine-wide open-with values are dealt with although a step failed.
        EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
        EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, kFileAssociations), (std::vector<RegText>{u".tif", u".tiff"}));
        EXPECT_FALSE(reg.Get(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(u".png")), kExtensionProgId));
        EXPECT_EQ(reg.OpenHandleCount(), 0u);

        reg.ClearFaults();
        // What stayed behind must still be recognisable as the viewer's, with its copy if it had
        // one, so that this run can finish the work. For that, clearing the faults has to lift the
        // read-only marks as well.
        EXPECT_TRUE(RevertFailureLines(reg).empty());
    }
}

TEST(RevertTest, ListsTenFailuresAndCountsTheRest) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    for (const ExtensionRow& row : ExtensionRows()) {
        // One failure for each of the thirteen extensions, all in the same step, so the report
        // goes over its limit of ten.
        reg.FailDeleteValue(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(row.extension)), kExtensionProgId);
    }
    const std::vector<std::string> lines = RevertFailureLines(reg);
    // Ten failures and one closing line: 13 - 10 = 3 are only counted. Asserted, because entries 9
    // and 10 are read next.
    ASSERT_EQ(lines.size(), 11u);
    // The tenth line still names a failure of its own, the one at .tiff, and is not given up for
    // the count.
    EXPECT_NE(lines[9].find("SOFTWARE\\Classes\\.tiff\\OpenWithProgids"), std::string::npos) << lines[9];
    EXPECT_EQ(lines[10], "... and 3 more");
}

// A key that cannot be removed is emptied instead: its values go, each
// subkey is handled the same way (looked up under the key every time), and
// the key itself stays. A key without subkeys that cannot be removed keeps
// its values.
TEST(DeleteKeyTreeTest, EmptiesWhatCannotBeRemoved) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
    const RegText jpeg = u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg";
    // Three keys of one tree refuse removal: the top, a subkey without subkeys and a subkey with
    // some. Each stands for one branch of the removal.
    reg.FailDeleteKey(RootKey::LocalMachine, jpeg);
    reg.FailDeleteKey(RootKey::LocalMachine, jpeg + u"\\DefaultIcon");
    reg.FailDeleteKey(RootKey::LocalMachine, jpeg + u"\\shell");
    reg.ClearCalls();

    // False although much was removed: the result says whether the key itself is gone.
    EXPECT_FALSE(test::DeleteKeyTree(reg, RootKey::LocalMachine, u"\\" + jpeg, kKeyAllAccess));
    EXPECT_TRUE(reg.KeyExists(RootKey::LocalMachine, jpeg));
    EXPECT_TRUE(reg.ValueNames(RootKey::LocalMachine, jpeg).empty());
    // DefaultIcon has no subkeys: it keeps its value.
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine, jpeg + u"\\DefaultIcon", u""));
    // shell could not be removed either but had a removable subtree.
    EXPECT_TRUE(reg.KeyExists(RootKey::LocalMachine, jpeg + u"\\shell"));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, jpeg + u"\\shell\\open"));
    for (const BackendCallRecord& call : reg.Calls()) {
        if (call.kind == BackendCall::OpenKey) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the path begins with the key's own. A subkey looked up by its bare name,
            // such as DefaultIcon directly under the root, would fail it.
            EXPECT_EQ(ToUtf8(call.path).rfind(ToUtf8(jpeg), 0), 0u) << ToUtf8(call.path);
        }
    }
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

TEST(DeleteKeyTreeTest, ResultsForMissingEmptyAndRemovableKeys) {
    MemoryRegistryBackend reg;
    reg.Set(RootKey::CurrentUser, u"A\\B\\C", u"v", Sz(u"x"));
    reg.Set(RootKey::CurrentUser, u"A\\D", u"v", Sz(u"x"));
    // An empty path would mean the root itself. It is refused, and the keys seeded above are still
    // there for the last call.
    EXPECT_FALSE(test::DeleteKeyTree(reg, RootKey::CurrentUser, u"", kKeyAllAccess));
    EXPECT_FALSE(test::DeleteKeyTree(reg, RootKey::CurrentUser, u"\\Missing", kKeyAllAccess));
    // Looking for a key that does not exist must not create it.
    EXPECT_FALSE(reg.KeyExists(RootKey::CurrentUser, u"Missing"));
    // Without faults the tree goes as a whole, with subkeys on two levels and the values in them,
    // and only then is the result true.
    EXPECT_TRUE(test::DeleteKeyTree(reg, RootKey::CurrentUser, u"\\A", kKeyAllAccess));
    EXPECT_FALSE(reg.KeyExists(RootKey::CurrentUser, u"A"));
}

}  // namespace
}  // namespace lumaret

// The snapshot against the memory registry: imported after any run of the
// commands, it gives back exactly the state it was taken of.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/ascii_case.h"
#include "base/utf.h"
#include "reg_file_reader.h"
#include "regfile/reg_file.h"
#include "regfile/reg_file_parser.h"
#include "registry/registry.h"
#include "registry_state.h"
#include "support/memory_backend.h"
#include "undo/snapshot.h"
#include "upgraded_system.h"

namespace lumaret {
namespace {

using test::RegFileReader;

// A fixed time, machine and system name, handed in by the tests, so the header text is the same on
// each run and HeaderSaysWhenWhereAndHow can look for it word for word.
const SnapshotOrigin kOrigin{u"2021-03-14 09:26:53 UTC", u"DESK-7", u"Windows 10 Pro"};

// The registry as text, the values of each key in name order: an import
// adds values after those a key holds, and the order of values means
// nothing to the registry.
std::string State(const MemoryRegistryBackend& reg) {
    std::string text;
    // The pair is taken by value, so the sort below orders a copy and leaves the registry's own
    // order of values alone.
    for (auto [key, values] : reg.Snapshot()) {
        std::sort(values.begin(), values.end(),
                  [](const auto& a, const auto& b) { return AsciiLower(a.first) < AsciiLower(b.first); });
        text += "[" + key + "]\n";
        for (const auto& [name, value] : values) {
            // The type number and the raw bytes are written out, so two values that differ only in
            // type or in a missing terminator give different text. A Dword holding the bytes 1 and
            // 2 reads as type 4: 1 2.
            text += "  \"" + ToUtf8(name) + "\" type " + std::to_string(static_cast<int>(value.type)) + ":";
            for (std::uint8_t byte : value.data)
                text += " " + std::to_string(byte);
            text += "\n";
        }
    }
    return text;
}

// UTF-8, so the tests can search it with plain literals. Searches that include the line breaks
// around a bracketed key match a whole line, not a part of a longer one.
std::string Snapshot(MemoryRegistryBackend& reg) {
    return ToUtf8(SnapshotRegFileText(reg, RegistryView::Native, kOrigin));
}

// Five command runs are tried on two starting registries. Each of the ten rounds builds its own
// registry, takes the snapshot, runs the commands, imports the snapshot and compares the result
// with the state at the start.
TEST(SnapshotTest, ImportedAfterAnyRunOfTheCommandsGivesBackTheSeededState) {
    using Steps = std::function<void(MemoryRegistryBackend&)>;
    // The returned step captures by copy, because the scope and the types are parameters that are
    // gone by the time the step runs.
    const auto restore = [](UserScope scope, FileTypeGroupSet types = FileTypeGroupSet::All()) {
        return [=](MemoryRegistryBackend& reg) { RestoreAssociations(reg, types, RegistryView::Native, scope); };
    };
    const auto revert = [](MemoryRegistryBackend& reg) { RevertAssociations(reg, RegistryView::Native); };
    // Joins two steps into one that runs them in order on the same registry. Nesting gives longer
    // runs: then(then(a, b), then(c, d)) runs a, b, c, d.
    const auto then = [](Steps a, Steps b) {
        return [=](MemoryRegistryBackend& reg) {
            a(reg);
            b(reg);
        };
    };
    struct Case {
        const char* name;
        Steps steps;
    } const cases[] = {
        {"restore just me, revert", then(restore(UserScope::CurrentUser), revert)},
        {"restore all users, revert", then(restore(UserScope::AllUsers), revert)},
        {"restore", restore(UserScope::AllUsers)},
        {"revert", revert},
        {"restore png, restore all, revert twice",
         then(then(restore(UserScope::CurrentUser, FileTypeGroupSet::None().Set(FileTypeGroup::Png)),
                   restore(UserScope::AllUsers)),
              then(revert, revert))},
    };
    for (const bool seeded : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (seeded ? ", upgraded system" : ", clean system"));
            MemoryRegistryBackend reg;
            if (seeded) {
                test::SeedUpgradedSystem(reg);
            } else {
                // The clean system holds nothing but the two SOFTWARE keys, so whatever the
                // commands add below them has to go again through the removals in the imported
                // file.
                reg.AddKey(RootKey::CurrentUser, u"SOFTWARE");
                reg.AddKey(RootKey::LocalMachine, u"SOFTWARE");
            }
            // The text serves the two checks that the snapshot wrote nothing and that the commands
            // wrote something. The key snapshot beside it is what the final comparison uses. Both
            // must be taken before the steps run.
            const std::string before = State(reg);
            const RegistrySnapshot beforeKeys = reg.Snapshot();
            const std::u16string snapshot = SnapshotRegFileText(reg, RegistryView::Native, kOrigin);
            EXPECT_EQ(State(reg), before) << "the snapshot wrote";
            c.steps(reg);
            // Without a change here the import would have nothing to undo and the last check would
            // pass for no reason. This must hold for a lone revert on the clean system too.
            ASSERT_NE(State(reg), before);
            RegFileReader(reg).Apply(snapshot);
            EXPECT_TRUE(test::AsBefore(beforeKeys, reg.Snapshot()));
        }
    }
}

// A missing key goes again only when the commands make it (or remove it
// whole), and then only the topmost such key of a chain; the keys above it,
// made only on the way, may hold others' values by the time of the undo.
TEST(SnapshotTest, RemovesOnlyTheKeysTheCommandsMakeAndNeverAKeyThatWasThere) {
    MemoryRegistryBackend reg;
    reg.AddKey(RootKey::CurrentUser, u"Software");
    reg.AddKey(RootKey::LocalMachine, u"SOFTWARE\\Classes");
    const std::string clean = Snapshot(reg);
    EXPECT_NE(clean.find("\r\n[-HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous]\r\n"), std::string::npos)
        << clean;
    // The closing bracket matters in this search: without it, the text would also be found in the
    // expected removal of Previous further down the same path.
    EXPECT_EQ(clean.find("[-HKEY_CURRENT_USER\\Software\\Morvane]"), std::string::npos) << clean;
    EXPECT_EQ(clean.find("[-HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret]"), std::string::npos) << clean;
    EXPECT_NE(clean.find("\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg]\r\n"),
              std::string::npos)
        << clean;
    // This one ends in a backslash instead of a bracket, so it finds a removal of anything below
    // the ProgID. The removal of the ProgID itself already takes its subkeys along.
    EXPECT_EQ(clean.find("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\"), std::string::npos)
        << clean;
    EXPECT_NE(clean.find("\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities]\r\n"),
              std::string::npos)
        << clean;
    // The first of these keys was there from the start. The other three are missing in this
    // registry, yet they are only on the way to keys the commands make, so they get no removal
    // line either.
    for (const char* above : {"[-HKEY_CURRENT_USER\\Software]", "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]",
                              "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows Photo Viewer]",
                              "[-HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer]"}) {
        EXPECT_EQ(clean.find(above), std::string::npos) << above;
    }

    // Seeding the same registry turns the expectation for the Jpeg ProgID around: its key now
    // exists, and a removal line would take values that were there before the commands. The
    // removal of Previous is still expected.
    test::SeedUpgradedSystem(reg);
    const std::string seeded = Snapshot(reg);
    EXPECT_EQ(seeded.find("[-HKEY_CURRENT_USER\\Software\\Morvane]"), std::string::npos) << seeded;
    EXPECT_EQ(seeded.find("[-HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret]"), std::string::npos) << seeded;
    EXPECT_NE(seeded.find("\r\n[-HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous]\r\n"), std::string::npos)
        << seeded;
    EXPECT_EQ(seeded.find("[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg]"), std::string::npos)
        << seeded;
    // The user's own entry below a ProgID the revert removes is kept.
    EXPECT_NE(seeded.find(
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell\\edit]\r\n@=\"Edit\"\r\n"),
              std::string::npos)
        << seeded;
}

// Of the registered applications, only the viewer's value is the commands':
// another program's stays out of the file, and an undo file must not reach it.
TEST(SnapshotTest, CoversTheViewersRegisteredApplicationAndItsRecordOnly) {
    MemoryRegistryBackend reg;
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\RegisteredApplications", u"Other Viewer",
            {ValueType::Sz, TextValueBytes(u"SOFTWARE\\Other\\Capabilities")});
    const std::string text = Snapshot(reg);
    // The key exists but the viewer's value does not, so the undo is to delete that one value,
    // which .reg syntax writes as =- after the name. Removing the key would take Other Viewer
    // along.
    EXPECT_NE(text.find("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications]\r\n\"Windows Photo Viewer\"=-\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Other Viewer"), std::string::npos) << text;
    // The record is covered under the machine root as well as under the user's, because the
    // commands can run for all users or for the current one.
    EXPECT_NE(text.find("\r\n[-HKEY_LOCAL_MACHINE\\Software\\Morvane\\Lumaret\\Previous]\r\n"), std::string::npos)
        << text;

    std::u16string reason;
    const auto entries = ParseRegFile(RegFileBytes(SnapshotRegFileText(reg, RegistryView::Native, kOrigin)), &reason);
    ASSERT_TRUE(entries) << ToUtf8(reason);
    // The check has to find nothing in a file that the snapshot itself made, or a genuine undo
    // file would be reported as reaching too far.
    EXPECT_FALSE(FirstKeyBeyondTheSnapshot(*entries, reg, RegistryView::Native, UserHive()));
    // The key is one the snapshot writes to, so only the name of the value puts this section out
    // of bounds. The result still names the key as a whole; Kind::Value is what the removal in the
    // next test gives.
    RegFileSection other;
    other.key = {RootKey::LocalMachine, u"SOFTWARE\\RegisteredApplications"};
    other.values.push_back(RegFileValue{true, u"Other Viewer", {}});
    const std::optional<BeyondTheSnapshot> beyond =
        FirstKeyBeyondTheSnapshot({other}, reg, RegistryView::Native, UserHive());
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->kind, BeyondTheSnapshot::Kind::Key);
    EXPECT_EQ(beyond->key.FullName(), u"HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications");
}

// A removal takes along what is below its key now: a value another program
// has put there since, or a key that cannot be read, is named as such.
TEST(SnapshotTest, ARemovalNamesWhatItWouldTakeAlongBeyondTheCommands) {
    RegFileSection removal;
    removal.key = {RootKey::CurrentUser, u"Software\\Morvane\\Lumaret\\Previous"};
    removal.removal = true;
    MemoryRegistryBackend reg;
    // The data is foreign, but the name .jpg belongs to what the commands record under this key,
    // so the removal passes. It is the name that is judged.
    reg.Set(RootKey::CurrentUser, removal.key.path, u".jpg", {ValueType::Sz, TextValueBytes(u"Other.jpg")});
    EXPECT_FALSE(FirstKeyBeyondTheSnapshot({removal}, reg, RegistryView::Native, UserHive()));

    // The accepted .jpg value is still there beside the new one, so the check has to look past it
    // and name OtherTool.
    reg.Set(RootKey::CurrentUser, removal.key.path, u"OtherTool", {ValueType::Sz, TextValueBytes(u"x")});
    std::optional<BeyondTheSnapshot> beyond =
        FirstKeyBeyondTheSnapshot({removal}, reg, RegistryView::Native, UserHive());
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->kind, BeyondTheSnapshot::Kind::Value);
    EXPECT_EQ(beyond->key.FullName(), u"HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous");
    EXPECT_EQ(beyond->value, u"OtherTool");

    // OtherTool is still in the key, but with the open failing its values cannot be listed. The
    // answer must change to Unreadable, not fall back to finding nothing.
    reg.FailOpen(RootKey::CurrentUser, removal.key.path);
    beyond = FirstKeyBeyondTheSnapshot({removal}, reg, RegistryView::Native, UserHive());
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->kind, BeyondTheSnapshot::Kind::Unreadable);
    EXPECT_EQ(beyond->key.FullName(), u"HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous");
}

TEST(SnapshotTest, HeaderSaysWhenWhereAndHow) {
    MemoryRegistryBackend reg;
    const std::vector<std::u16string> lines = test::SplitCrLf(SnapshotRegFileText(reg, RegistryView::Native, kOrigin));
    // An assertion that ends the test, since the lines below are reached by index and a shorter
    // text would be read past its end.
    ASSERT_GT(lines.size(), 5u);
    // Compared in full, unlike the lines after it: registry tools recognise the file format by
    // this exact first line.
    EXPECT_EQ(ToUtf8(lines[0]), "Windows Registry Editor Version 5.00");
    EXPECT_NE(ToUtf8(lines[2]).find("taken 2021-03-14 09:26:53 UTC on DESK-7 (Windows 10 Pro)"), std::string::npos);
    EXPECT_NE(ToUtf8(lines[3]).find("reg import"), std::string::npos);
}

TEST(SnapshotTest, AKeyThatCannotBeReadStopsTheSnapshot) {
    MemoryRegistryBackend reg;
    test::SeedUpgradedSystem(reg);
    reg.FailOpen(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Gif");
    // Caught by hand and not with EXPECT_THROW, so that the message can be checked for the key
    // that failed. A file that silently left the key out could not give its state back.
    try {
        (void)SnapshotRegFileText(reg, RegistryView::Native, kOrigin);
        FAIL() << "no error";
    } catch (const ERegistryException& error) {
        EXPECT_NE(std::string(error.what()).find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Gif"),
                  std::string::npos)
            << error.what();
    }
}

TEST(SnapshotTest, EveryCallIsARead) {
    MemoryRegistryBackend reg;
    test::SeedUpgradedSystem(reg);
    // Seeding writes to the registry, so its calls have to be forgotten before the snapshot's own
    // are examined.
    reg.ClearCalls();
    (void)SnapshotRegFileText(reg, RegistryView::Wide64, kOrigin);
    // With no calls recorded the loop would check nothing and the test would still pass.
    ASSERT_FALSE(reg.Calls().empty());
    for (const BackendCallRecord& call : reg.Calls()) {
        EXPECT_NE(call.kind, BackendCall::CreateKey);
        EXPECT_NE(call.kind, BackendCall::SetValue);
        EXPECT_NE(call.kind, BackendCall::DeleteValue);
        EXPECT_NE(call.kind, BackendCall::DeleteKey);
        if (call.kind == BackendCall::OpenKey) {
            // Clearing the read rights and the 64-bit flag must leave no bit over, so an open that
            // also asks for a write right fails here.
            EXPECT_EQ(call.mask & ~(kKeyRead | kKeyWow64_64Key), 0u);
            // The flag has to be on every open: without it a 32-bit process on 64-bit Windows is
            // redirected to the 32-bit view of some keys, and the snapshot would mix the two.
            EXPECT_EQ(call.mask & kKeyWow64_64Key, kKeyWow64_64Key);
        }
    }
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

// Each value type as the .reg line that carries it exactly.
TEST(RegFileLinesTest, EveryValueTypeKeepsItsTypeAndBytes) {
    // The readable forms serve only data they can give back exactly. Text with its terminator and
    // no control characters is quoted, and a Dword of four bytes becomes a number. The rest goes
    // as hex with the type number, itself in hex: a Sz of no bytes is hex(1): while an empty
    // terminated one is "", and type 0x100 is hex(100).
    struct Case {
        RegValue value;
        const char* line;
    } const cases[] = {
        {test::Sz(u"a \"q\" \\ \u00e9"), "\"v\"=\"a \\\"q\\\" \\\\ \u00e9\""},
        {test::Sz(u""), "\"v\"=\"\""},
        {test::Sz(u"a\r\nb"), "\"v\"=hex(1):61,00,0d,00,0a,00,62,00,00,00"},
        // Any other control character goes as hex too: a reader may drop it or end the line there.
        {test::Sz(u"a\tb"), "\"v\"=hex(1):61,00,09,00,62,00,00,00"},
        {test::Sz(u"\x1b\x85\u2028"), "\"v\"=hex(1):1b,00,85,00,28,20,00,00"},
        {{ValueType::Sz, {0x61, 0x00}}, "\"v\"=hex(1):61,00"},
        {{ValueType::Sz, {}}, "\"v\"=hex(1):"},
        {test::Typed(ValueType::ExpandSz, u"%A%"), "\"v\"=hex(2):25,00,41,00,25,00,00,00"},
        {{ValueType::MultiSz, {0x61, 0, 0, 0, 0, 0}}, "\"v\"=hex(7):61,00,00,00,00,00"},
        {{ValueType::Binary, {0, 0xff}}, "\"v\"=hex:00,ff"},
        {{ValueType::Binary, {}}, "\"v\"=hex:"},
        {test::Dword(0x12345678), "\"v\"=dword:12345678"},
        {{ValueType::Dword, {1, 2}}, "\"v\"=hex(4):01,02"},
        {{ValueType::Qword, {1, 2, 3, 4, 5, 6, 7, 8}}, "\"v\"=hex(b):01,02,03,04,05,06,07,08"},
        {{ValueType::None, {}}, "\"v\"=hex(0):"},
        {{static_cast<ValueType>(0x100), {7}}, "\"v\"=hex(100):07"},
    };
    for (const Case& c : cases) {
        RegFileLines lines;
        lines.Section({RootKey::CurrentUser, u"K"});
        lines.Value(u"v", c.value);
        // A section takes two lines, so the value's line is at index 2.
        ASSERT_EQ(lines.Lines().size(), 3u);
        EXPECT_EQ(ToUtf8(lines.Lines()[2]), c.line);

        // And read back to the same type and bytes.
        MemoryRegistryBackend reg;
        // The registry is new and empty, so the value compared below can only have come from the
        // file.
        RegFileReader(reg).Apply(RegFileText({}, lines));
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"K", u"v"), c.value) << c.line;
    }
}

// A name that the file cannot carry on its own line is never written: the
// body stops there and the file's text is refused, naming the key and the
// name with its control characters escaped. Names a quoted string or a key
// line can carry are written and read back unchanged.
TEST(RegFileLinesTest, NamesThatWouldBreakALineAreRefused) {
    const RegKeyName key{RootKey::ClassesRoot, u"PhotoViewer.FileAssoc.Jpeg\\shell"};
    const struct {
        RegText value;
        const char* refusal;  // nullptr: written
    } values[] = {
        {u"a\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\r\n\"b",
         "the key 'HKEY_CLASSES_ROOT\\PhotoViewer.FileAssoc.Jpeg\\shell' holds a value named "
         "'a\\r\\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\\r\\n\"b' that a .reg file cannot carry (a line "
         "break or another control character)"},
        {u"lone\n", "'lone\\n'"},
        {u"tab\t", "'tab\\t'"},
        {u"\x01\x1f\x7f\x9f\u2029", "'\\u0001\\u001F\\u007F\\u009F\\u2029'"},
        {u"", nullptr},
        {u"\"quoted\" \\ [-HKEY_LOCAL_MACHINE\\SOFTWARE] \u00e9", nullptr},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(ToUtf8(c.value));
        // A name stands on the line of a deletion just as on that of a value, so both ways of
        // writing it must refuse the same names.
        for (const bool removal : {false, true}) {
            RegFileLines lines;
            lines.Section(key);
            if (removal)
                lines.ValueRemoval(c.value);
            else
                lines.Value(c.value, test::Sz(u"data"));
            // A section that is fine in itself, added after the doubtful name. When the name was
            // refused it must leave no line; otherwise it shows that the name did not upset the
            // reading of what follows.
            lines.Section({RootKey::CurrentUser, u"Later"});
            lines.Value(u"later", test::Sz(u"data"));
            if (c.refusal) {
                EXPECT_NE(lines.Refusal().find(c.refusal), std::string::npos) << lines.Refusal();
                EXPECT_EQ(lines.Lines().size(), 2u);  // only the section before the name
                EXPECT_THROW((void)RegFileText({}, lines), EUnwritableRegName);
                continue;
            }
            EXPECT_TRUE(lines.Refusal().empty());
            MemoryRegistryBackend reg;
            // The value is there beforehand, so a removal has something to delete and a written
            // value has to replace "there" with "data".
            reg.Set(key.root, key.path, c.value, test::Sz(u"there"));
            RegFileReader(reg).Apply(RegFileText({}, lines));
            EXPECT_EQ(reg.Get(key.root, key.path, c.value), removal ? std::nullopt : std::optional(test::Sz(u"data")));
            EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"Later", u"later"), test::Sz(u"data"));
        }
    }

    // A closing bracket would end the key line early and is refused, while an opening one inside
    // the path can be carried.
    const struct {
        RegText path;
        const char* refusal;
    } keys[] = {
        {u"Classes\\a]b", "the key 'HKEY_CURRENT_USER\\Classes\\a]b' has a name that a .reg file cannot carry (a ']')"},
        {u"Classes\\a\r\n[HKEY_LOCAL_MACHINE\\X",
         "the key 'HKEY_CURRENT_USER\\Classes\\a\\r\\n[HKEY_LOCAL_MACHINE\\X' has a name that a .reg file "
         "cannot carry (a line break or another control character)"},
        {u"Classes\\[a", nullptr},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(ToUtf8(c.path));
        for (const bool removal : {false, true}) {
            RegFileLines lines;
            if (removal)
                lines.KeyRemoval({RootKey::CurrentUser, c.path});
            else
                lines.Section({RootKey::CurrentUser, c.path});
            if (c.refusal) {
                EXPECT_EQ(lines.Refusal(), c.refusal);
                // Here the refused name is in the section line itself, so not even that is
                // written; a refused value name leaves the two lines of its section.
                EXPECT_TRUE(lines.Lines().empty());
                EXPECT_THROW((void)RegFileText({}, lines), EUnwritableRegName);
                continue;
            }
            MemoryRegistryBackend reg;
            // The key exists before the import in both rounds: the removal has to delete it, and
            // the plain section has to leave it in place.
            reg.AddKey(RootKey::CurrentUser, c.path);
            RegFileReader(reg).Apply(RegFileText({}, lines));
            EXPECT_EQ(reg.KeyExists(RootKey::CurrentUser, c.path), !removal);
        }
    }
}

// A snapshot that meets such a name is refused as a whole, whichever entry it is.
TEST(SnapshotTest, ANameTheFileCannotCarryStopsTheSnapshot) {
    const RegText shell = u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg\\shell";
    // One plant for a value name, one for a key name with a bracket, and one for a key name that
    // is a lone control character.
    const std::function<void(MemoryRegistryBackend&)> plants[] = {
        [&](MemoryRegistryBackend& reg) { reg.Set(RootKey::LocalMachine, shell, u"a\r\nb", test::Sz(u"x")); },
        [&](MemoryRegistryBackend& reg) { reg.AddKey(RootKey::LocalMachine, shell + u"\\open]x"); },
        [&](MemoryRegistryBackend& reg) { reg.AddKey(RootKey::LocalMachine, shell + u"\\open\\\x0b"); },
    };
    for (const auto& plant : plants) {
        MemoryRegistryBackend reg;
        test::SeedUpgradedSystem(reg);
        (void)SnapshotRegFileText(reg, RegistryView::Native, kOrigin);
        // The snapshot just before this succeeds on the same registry, so the refusal that follows
        // can only be due to the planted name.
        plant(reg);
        try {
            (void)SnapshotRegFileText(reg, RegistryView::Native, kOrigin);
            // Records the failure without leaving the test, so the remaining plants are still
            // tried.
            ADD_FAILURE() << "no error";
        } catch (const EUnwritableRegName& error) {
            // The path of the shell key is enough to look for, since each plant lies at that key
            // or below it.
            EXPECT_NE(std::string(error.what()).find("HKEY_LOCAL_MACHINE\\" + ToUtf8(shell)), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace lumaret

// The program's own reader of the .reg files it writes: a snapshot read back
// and put back through the registry layer gives the state it was taken of;
// any file the writer would not make is refused whole, with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "association/reg_export.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/ascii_case.h"
#include "base/utf.h"
#include "regfile/reg_file.h"
#include "regfile/reg_file_apply.h"
#include "regfile/reg_file_parser.h"
#include "registry/registry.h"
#include "registry_state.h"
#include "registry_values.h"
#include "support/memory_backend.h"
#include "undo/snapshot.h"
#include "upgraded_system.h"

namespace lumaret {
namespace {

using test::Sz;

// Fixed text, so the snapshots made here depend neither on the clock nor on the machine that runs
// the tests.
const SnapshotOrigin kOrigin{u"2021-03-14 09:26:53", u"DESK-7", u"Windows 10 Pro"};

// The registry with each key's values in name order: the order of values
// means nothing to the registry.
RegistrySnapshot Sorted(const MemoryRegistryBackend& reg) {
    RegistrySnapshot state = reg.Snapshot();
    for (auto& [key, values] : state) {
        // Names are compared with ASCII letters folded, since the registry treats names that
        // differ in case as one. Sorting works on the copy that Snapshot returned and leaves the
        // backend alone.
        std::sort(values.begin(), values.end(),
                  [](const auto& a, const auto& b) { return AsciiLower(a.first) < AsciiLower(b.first); });
    }
    return state;
}

// Goes through RegFileBytes, so the parser meets the same encoded form as in a file. ASSERT cannot
// be used in a function that returns a value; a refused text is therefore recorded as a failure
// and gives an empty list. Callers that index the result have to check its size first.
std::vector<RegFileSection> Parsed(const std::u16string& text) {
    std::u16string error;
    const auto sections = ParseRegFile(RegFileBytes(text), &error);
    EXPECT_TRUE(sections) << ToUtf8(error);
    return sections.value_or(std::vector<RegFileSection>{});
}

// The runs build on each other: run 0 restores, run 1 restores and reverts, run 2 does both and
// restores again for the current user. The same snapshot must lead back to the seed from each of
// these states.
TEST(RegFileParserTest, ASnapshotPutBackAfterTheCommandsGivesBackTheSeed) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        MemoryRegistryBackend reg;
        test::SeedUpgradedSystem(reg);
        const RegistrySnapshot seed = Sorted(reg);
        // Has to be taken before the commands below, as it is the record of the state they change.
        // Snapshot, commands and put-back all use the same registry view.
        const std::u16string snapshot = SnapshotRegFileText(reg, RegistryView::Wide64, kOrigin);
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::AllUsers);
        if (run >= 1)
            RevertAssociations(reg, RegistryView::Wide64);
        if (run >= 2)
            RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::CurrentUser);
        // Guards the test itself: if the commands had changed nothing, putting the snapshot back
        // would prove nothing.
        ASSERT_NE(Sorted(reg), seed);
        EXPECT_TRUE(ApplyRegFileEntries(reg, RegistryView::Wide64, Parsed(snapshot)).empty());
        EXPECT_TRUE(test::AsBefore(seed, reg.Snapshot()));
    }
}

// Builds a file with the writer and reads it back, so writer and parser are held to the same form.
// The values are picked for what is hard to carry over: escapes, a non-ASCII letter, wrapped data,
// line breaks inside text, empty data and an unusual type.
TEST(RegFileParserTest, ReadsEveryKindOfLineTheWriterMakes) {
    RegFileLines lines;
    const RegKeyName key{RootKey::LocalMachine, u"SOFTWARE\\A b"};
    // A key removal becomes a section of its own, marked as a removal and without values. That is
    // why two sections are expected for a single call of Section.
    lines.KeyRemoval({RootKey::CurrentUser, u"Software\\Gone"});
    lines.Section(key);
    lines.Value(u"", Sz(u"He said \"hi\" \\ caf\u00e9"));
    // The name holds a quote and a backslash, both of which need an escape. The four bytes of the
    // number all differ, so a wrong byte order shows: it would read 0x04030201.
    lines.Value(u"q\"uote\\d", test::Dword(0x01020304));
    // Written as hex, 100 bytes take two digits and a comma each, about 300 characters, so this
    // value has to be wrapped over several lines and joined again.
    lines.Value(u"long", {ValueType::Binary, Bytes(100, 0xAB)});
    // The line break is part of the text and must not be taken for the end of the line in the
    // file.
    lines.Value(u"lines", Sz(u"a\r\nb"));
    lines.Value(u"none", {ValueType::None, {}});
    lines.Value(u"odd", {static_cast<ValueType>(0x1234), {7}});
    lines.ValueRemoval(u"gone");
    const std::vector<RegFileSection> sections = Parsed(RegFileText({u"; comment"}, lines));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_TRUE(sections[0].removal);
    EXPECT_EQ(ToUtf8(sections[0].key.FullName()), "HKEY_CURRENT_USER\\Software\\Gone");
    EXPECT_TRUE(sections[0].values.empty());
    EXPECT_FALSE(sections[1].removal);
    EXPECT_EQ(sections[1].key.root, key.root);
    EXPECT_EQ(sections[1].key.path, key.path);
    const std::vector<RegFileValue>& values = sections[1].values;
    // Six values that are set and one removal; the removal keeps its place in the order of the
    // file.
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].value, Sz(u"He said \"hi\" \\ caf\u00e9"));
    EXPECT_EQ(values[1].name, u"q\"uote\\d");
    EXPECT_EQ(values[1].value, test::Dword(0x01020304));
    EXPECT_EQ(values[2].value, (RegValue{ValueType::Binary, Bytes(100, 0xAB)}));
    EXPECT_EQ(values[3].value, Sz(u"a\r\nb"));
    EXPECT_EQ(values[4].value, (RegValue{ValueType::None, {}}));
    EXPECT_EQ(values[5].value, (RegValue{static_cast<ValueType>(0x1234), {7}}));
    EXPECT_TRUE(values[6].removal);
    EXPECT_EQ(values[6].name, u"gone");
}

// The longest key path and value name the registry takes are read; one more
// character is refused. A long key is held once for its section, however
// many values follow it.
TEST(RegFileParserTest, TakesNamesOnlyUpToTheRegistrysLengths) {
    const std::u16string head = u"Windows Registry Editor Version 5.00\r\n\r\n";
    // "SOFTWARE\" is nine characters, so with this name the path below the root is exactly as long
    // as the limit. The root's own name does not count towards it.
    const std::u16string longest(kMaxRegKeyPathLength - 9, u'k');
    const std::u16string key = u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + longest + u"]\r\n";
    std::u16string text = head + key;
    // Fifty short removals, v0 to v49, and one with the longest name make the 51 values expected
    // below.
    for (int i = 0; i < 50; ++i)
        text += u"\"v" + FromUtf8(std::to_string(i)) + u"\"=-\r\n";
    text += u"\"" + std::u16string(kMaxRegValueNameLength, u'n') + u"\"=-\r\n";
    const std::vector<RegFileSection> sections = Parsed(text);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].key.path.size(), kMaxRegKeyPathLength);
    EXPECT_EQ(sections[0].values.size(), 51u);

    struct Case {
        const char* name;
        std::u16string text;
        const char* error;
    } const cases[] = {
        {"key path", head + u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + longest + u"k]\r\n",
         "line 3: a key name longer than the registry takes"},
        {"value name", head + key + u"\"" + std::u16string(kMaxRegValueNameLength + 1, u'n') + u"\"=-\r\n",
         "line 4: a value name longer than the registry takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string error;
        EXPECT_FALSE(ParseRegFile(RegFileBytes(c.text), &error));
        EXPECT_EQ(ToUtf8(error), c.error);
    }
}

// Each text breaks one rule of the form, and the message is compared in full, with its line
// number. A new message or a changed order of checks in the parser shows up here.
TEST(RegFileParserTest, RefusesWhatTheWriterWouldNotMake) {
    const std::u16string head = u"Windows Registry Editor Version 5.00\r\n\r\n";
    // The name tells which rule is broken. In "unclosed name" the line is "x="y: the second quote
    // closes a name that reads x=, and the y after it stands where '=' has to be. In "continued
    // nowhere" the backslash promises another line, but the file ends.
    struct Case {
        const char* name;
        std::u16string text;
        const char* error;
    } const cases[] = {
        {"other header", u"REGEDIT4\r\n", "line 1: not a Windows Registry Editor 5.00 file"},
        {"bare line feed", head + u"[HKEY_CURRENT_USER\\A]\n", "line 3: a line feed without its carriage return"},
        {"bare carriage return", head + u"[HKEY_CURRENT_USER\\A]\r", "line 3: a carriage return without its line feed"},
        {"merged class view", head + u"[HKEY_CLASSES_ROOT\\A]\r\n",
         "line 3: a key below a root that is not HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS"},
        {"root alone", head + u"[-HKEY_LOCAL_MACHINE]\r\n", "line 3: a key without a path below its root"},
        {"empty part", head + u"[HKEY_LOCAL_MACHINE\\A\\\\B]\r\n", "line 3: a key name with an empty part"},
        {"bracket in a key", head + u"[HKEY_LOCAL_MACHINE\\A]B]\r\n",
         "line 3: a key name with a control character or a bracket"},
        {"unclosed key", head + u"[HKEY_LOCAL_MACHINE\\A\r\n", "line 3: a key line that does not end in ']'"},
        {"value first", head + u"@=\"x\"\r\n", "line 3: a value outside a [key] section"},
        {"value after a removal", head + u"[-HKEY_CURRENT_USER\\A]\r\n@=\"x\"\r\n",
         "line 4: a value outside a [key] section"},
        {"unclosed name", head + u"[HKEY_CURRENT_USER\\A]\r\n\"x=\"y\r\n", "line 4: a value name without '='"},
        {"unclosed text", head + u"[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"y\r\n",
         "line 4: a quoted name or text without its closing quote"},
        {"other escape", head + u"[HKEY_CURRENT_USER\\A]\r\n\"x\\n\"=-\r\n",
         "line 4: an escape other than \\\\ or \\\""},
        {"text and more", head + u"[HKEY_CURRENT_USER\\A]\r\n@=\"x\"y\r\n", "line 4: something after a quoted text"},
        {"short dword", head + u"[HKEY_CURRENT_USER\\A]\r\n@=dword:123\r\n",
         "line 4: a dword that is not eight hex digits"},
        {"dword of letters", head + u"[HKEY_CURRENT_USER\\A]\r\n@=dword:0000000g\r\n",
         "line 4: a dword that is not eight hex digits"},
        {"odd hex", head + u"[HKEY_CURRENT_USER\\A]\r\n@=hex:0\r\n",
         "line 4: hex data that is not two hex digits per byte"},
        {"trailing comma", head + u"[HKEY_CURRENT_USER\\A]\r\n@=hex:00,\r\n",
         "line 4: hex bytes not separated by single commas"},
        {"typeless hex", head + u"[HKEY_CURRENT_USER\\A]\r\n@=hex():00\r\n", "line 4: a hex(type) without its type"},
        {"huge type", head + u"[HKEY_CURRENT_USER\\A]\r\n@=hex(123456789):00\r\n",
         "line 4: a hex(type) without its type"},
        {"continued nowhere", head + u"[HKEY_CURRENT_USER\\A]\r\n@=hex:00,\\\r\n",
         "line 4: hex data continued on no indented line"},
        {"unknown data", head + u"[HKEY_CURRENT_USER\\A]\r\n@=sz:x\r\n",
         "line 4: value data of no kind the writer makes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string error;
        EXPECT_FALSE(ParseRegFile(RegFileBytes(c.text), &error));
        EXPECT_EQ(ToUtf8(error), c.error);
    }
    std::u16string error;
    // Sound UTF-16LE for "Wi", but without the mark in front. Errors that concern the file as a
    // whole carry no line number.
    EXPECT_FALSE(ParseRegFile(Bytes{'W', 0, 'i', 0}, &error));
    EXPECT_EQ(ToUtf8(error), "not a UTF-16LE file with its byte-order mark");
    // These bytes lack the byte-order mark as well, so the message also shows that the size is
    // checked before the mark.
    EXPECT_FALSE(ParseRegFile(Bytes(kMaxRegFileBytes + 2, 0x20), &error));
    EXPECT_EQ(ToUtf8(error), "the file is larger than any the program writes");
    // Every cut of a real file is a file or a refusal, never a crash.
    const Bytes whole = RegFileBytes(RestoreRegFileText(FileTypeGroupSet::All(), UserScope::AllUsers));
    // The step is greater than a sixtieth of the size, which gives at most 60 cuts; the + 1 keeps
    // it from being zero for a small file. For 6000 bytes the step is 101. The first cut is an
    // empty file. The result is dropped, as either outcome is allowed.
    for (std::size_t size = 0; size < whole.size(); size += whole.size() / 60 + 1)
        (void)ParseRegFile(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)), &error);
}

// One text mixes entries that fail with entries that work. The failures must come back in the
// order of the file, and the entries after them must still be applied.
TEST(RegFileParserTest, ReportsWhatCouldNotBePutBackAndGoesOn) {
    MemoryRegistryBackend reg;
    reg.Set(RootKey::CurrentUser, u"Software\\Locked", u"v", Sz(u"old"));
    reg.Set(RootKey::CurrentUser, u"Software\\Stuck\\Below", u"v", Sz(u"old"));
    // The three faults hit different steps. On Locked only the value v fails and w is still
    // written. Closed cannot be opened, which gives one failure for the section and none for its
    // value. Stuck cannot be deleted. Removing NeverThere or the value "missing" is no failure,
    // since nothing is there to remove.
    reg.FailSetValue(RootKey::CurrentUser, u"Software\\Locked", u"v");
    reg.FailOpen(RootKey::CurrentUser, u"Software\\Closed");
    reg.FailDeleteKey(RootKey::CurrentUser, u"Software\\Stuck");
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Locked]\r\n\"v\"=\"new\"\r\n\"w\"=\"new\"\r\n"
        u"[HKEY_CURRENT_USER\\Software\\Closed]\r\n\"v\"=\"new\"\r\n"
        u"[-HKEY_CURRENT_USER\\Software\\Stuck]\r\n"
        u"[-HKEY_CURRENT_USER\\Software\\NeverThere]\r\n"
        u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Open]\r\n\"v\"=dword:00000001\r\n\"missing\"=-\r\n";
    const std::vector<RegistryFailure> failures = ApplyRegFileEntries(reg, RegistryView::Wide64, Parsed(text));
    std::vector<std::string> lines;
    for (const RegistryFailure& failure : failures)
        lines.push_back(ToUtf8(DescribeRegistryFailure(failure)));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Failed to set data for 'v' at HKEY_CURRENT_USER\\Software\\Locked, value 'v': Access is "
                         "denied.",
                         "Failed to open or create the key HKEY_CURRENT_USER\\Software\\Closed: Access is denied.",
                         "Failed to remove the key HKEY_CURRENT_USER\\Software\\Stuck: Access is denied.",
                     }));
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"Software\\Locked", u"w"), Sz(u"new"));
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, u"SOFTWARE\\Open", u"v"), test::Dword(1));
    for (const BackendCallRecord& call : reg.Calls()) {
        if (call.kind == BackendCall::OpenKey || call.kind == BackendCall::CreateKey) {
            // Each open or create must carry the 64-bit view flag. Without it, Windows would send
            // a 32-bit process to the 32-bit copy of some keys, and the values would land in the
            // wrong place.
            EXPECT_EQ(call.mask & kKeyWow64_64Key, kKeyWow64_64Key) << ToUtf8(call.path);
        }
    }
}

}  // namespace
}  // namespace lumaret

// The .reg writer: its bytes against reviewed golden files, and its entries
// read back by a small .reg reader and applied to a memory registry, which
// must then hold what the operation itself writes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/reg_export.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/utf.h"
#include "reg_file_reader.h"
#include "registry/registry.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::DecodeRegFile;
using test::RegFileReader;
using test::SplitCrLf;

// A file that cannot be opened gives empty Bytes rather than an error, so the caller has to treat
// an empty result as a missing file. Binary mode keeps the bytes as they are on disk; text mode on
// Windows would turn CR LF into LF and spoil the comparison.
Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DataPath(const char* name) {
    return std::string(LUMARET_TEST_DATA) + "/" + name;
}

// Compares bytes first and decodes only on a mismatch, to say where it lies. The ASSERT macros
// return from this helper alone, not from the test that calls it, and they need its return type to
// be void.
void ExpectGolden(const std::u16string& text, const char* goldenName) {
    const Bytes golden = ReadFileBytes(DataPath(goldenName));
    ASSERT_FALSE(golden.empty()) << "missing " << DataPath(goldenName);
    const Bytes actual = RegFileBytes(text);
    if (actual == golden)
        return;
    // Name the first line that differs, readable.
    const std::optional<std::u16string> goldenText = DecodeRegFile(golden);
    ASSERT_TRUE(goldenText);
    const std::vector<std::u16string> want = SplitCrLf(*goldenText);
    const std::vector<std::u16string> got = SplitCrLf(text);
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? ToUtf8(want[i]) : "<end>";
        const std::string g = i < got.size() ? ToUtf8(got[i]) : "<end>";
        ASSERT_EQ(g, w) << goldenName << " line " << i + 1;
    }
    // Reached when the bytes differ though no pair of lines does, so that such a mismatch still
    // fails the test.
    FAIL() << goldenName << " differs in its bytes";
}

FileTypeGroupSet JpegAndPng() {
    return FileTypeGroupSet::None().Set(FileTypeGroup::Jpeg).Set(FileTypeGroup::Png);
}

TEST(RegExportTest, RestoreOfTwoTypesMatchesItsGoldenFile) {
    ExpectGolden(RestoreRegFileText(JpegAndPng(), UserScope::AllUsers), "export_restore_jpeg_png.reg");
}

TEST(RegExportTest, RevertMatchesItsGoldenFile) {
    ExpectGolden(RevertRegFileText(), "export_revert.reg");
}

// Checks the form of both kinds of file without a golden file: the byte-order mark, the line ends,
// the header, the comment line and the wrapping of long hex data. The restore is taken with all
// types, to give the checks the widest set of entries.
TEST(RegExportTest, FilesAreUtf16WithCrLfAndRegeditWrapping) {
    for (const std::u16string& text :
         {RestoreRegFileText(FileTypeGroupSet::All(), UserScope::AllUsers), RevertRegFileText()}) {
        const Bytes bytes = RegFileBytes(text);
        ASSERT_GE(bytes.size(), 2u);
        // FF FE is the byte-order mark of little-endian UTF-16. The text itself does not hold it,
        // which is why the decoded file must equal the text exactly.
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        EXPECT_EQ(DecodeRegFile(bytes), text);
        // No line break but CR LF.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == u'\r') << "bare LF at " << i;
            }
            if (text[i] == u'\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == u'\n') << "bare CR at " << i;
            }
        }
        const std::vector<std::u16string> lines = SplitCrLf(text);
        EXPECT_EQ(ToUtf8(lines[0]), "Windows Registry Editor Version 5.00");
        EXPECT_EQ(ToUtf8(lines[2]).rfind("; ", 0), 0u);
        // The file ends with an empty line, as regedit writes it.
        EXPECT_EQ(text.substr(text.size() - 4), u"\r\n\r\n");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A backslash at the end of a line means that its hex data goes on in the next one. A
            // line in the middle of long data is both continued and a continuation, so all three
            // checks below apply to it.
            const bool continued = !lines[i].empty() && lines[i].back() == u'\\';
            const bool continuation = i > 0 && !lines[i - 1].empty() && lines[i - 1].back() == u'\\';
            if (continued || continuation) {
                // The 80 characters include the indent and the closing backslash.
                EXPECT_LE(lines[i].size(), 80u) << ToUtf8(lines[i]);
            }
            if (continued) {
                // The character before the backslash has to be a comma, so data is broken between
                // two bytes and not inside one.
                EXPECT_EQ(lines[i][lines[i].size() - 2], u',') << ToUtf8(lines[i]);
            }
            if (continuation) {
                EXPECT_EQ(lines[i].substr(0, 2), u"  ") << ToUtf8(lines[i]);
            }
        }
    }
}

// Takes two registries from the same start, runs the restore on one and applies the exported text
// to the other, then compares the full dumps. The cases cover no type, one type, two types and all
// of them, under both scopes.
TEST(RegExportTest, ImportedRestoreEqualsTheRestoreItself) {
    struct Case {
        FileTypeGroupSet groups;
        UserScope scope;
    } const cases[] = {
        {FileTypeGroupSet::None(), UserScope::CurrentUser},
        {JpegAndPng(), UserScope::AllUsers},
        {FileTypeGroupSet::None().Set(FileTypeGroup::Tiff), UserScope::CurrentUser},
        {FileTypeGroupSet::All(), UserScope::AllUsers},
    };
    // The registered application is Windows' own, as the comment asks: the
    // restore adds none where one is there.
    const auto withWindowsRegistration = [](MemoryRegistryBackend& reg) {
        // The registry value holds the path without a leading backslash, hence substr(1). Both
        // registries need this value: on an empty one the restore would add its own registration,
        // which the file leaves out, and the dumps would differ.
        reg.Set(RootKey::LocalMachine, u"SOFTWARE\\RegisteredApplications", u"Windows Photo Viewer",
                {ValueType::Sz, WideTextBytes(RegText(kCapabilitiesKey).substr(1))});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(RestoreRegFileText(c.groups, c.scope)).substr(0, 160));
        MemoryRegistryBackend restored;
        withWindowsRegistration(restored);
        RestoreAssociations(restored, c.groups, RegistryView::Native, c.scope);
        MemoryRegistryBackend imported;
        withWindowsRegistration(imported);
        RegFileReader(imported).Apply(RestoreRegFileText(c.groups, c.scope));
        EXPECT_EQ(imported.Dump(), restored.Dump());
    }
}

// A system the viewer was restored on, with other programs' values beside
// the viewer's and the system's own drop targets.
void Prepare(MemoryRegistryBackend& reg) {
    // Set before the restore, which then finds a registration and writes neither its own value nor
    // a record of one. The revert so has nothing to take back here.
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\RegisteredApplications", u"Windows Photo Viewer",
            {ValueType::Sz, WideTextBytes(RegText(kCapabilitiesKey).substr(1))});
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    const RegValue clsid{ValueType::Sz, WideTextBytes(u"{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}")};
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\Classes\\jpegfile\\shell\\open\\DropTarget", u"Clsid", clsid);
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\Classes\\pngfile\\shell\\open\\DropTarget", u"Clsid", clsid);
    // The two zero bytes are the UTF-16 terminator alone, that is, an empty string. This value and
    // "Other" below belong to other programs; if just one of the two ways of reverting removed
    // them, the final dumps would differ.
    reg.Set(RootKey::CurrentUser, OpenWithKeyOf(u".png").substr(1), u"Other.Program", {ValueType::Sz, {0, 0}});
    reg.Set(RootKey::LocalMachine, RegText(kCapabilitiesKey).substr(1), u"Other",
            {ValueType::Sz, WideTextBytes(u"kept")});
}

// Lets the revert and the imported file start from equal registries, checks the two known
// differences one by one, and evens them out by hand in the imported registry. What is left must
// then be equal, so a difference nobody listed fails at the last line.
TEST(RegExportTest, ImportedRevertEqualsTheRevertApartFromTheClassValues) {
    MemoryRegistryBackend reverted;
    Prepare(reverted);
    RevertAssociations(reverted, RegistryView::Native);
    MemoryRegistryBackend imported;
    Prepare(imported);
    RegFileReader(imported).Apply(RevertRegFileText());

    // The differences are what the comment names: the per-user class values,
    // which the revert blanks because they still name the viewer, and the
    // system types' drop targets, which it removes because they are the
    // viewer's.
    for (const RegText key : {u"SOFTWARE\\Classes\\jpegfile\\shell\\open\\DropTarget",
                              u"SOFTWARE\\Classes\\pngfile\\shell\\open\\DropTarget"}) {
        EXPECT_FALSE(reverted.Get(RootKey::LocalMachine, key, u"Clsid"));
        Registry registry(imported, RootKey::LocalMachine);
        // OpenExisting makes the test fail if the import lost the key, where creating it would
        // hide that. The path takes a leading backslash here, unlike the paths given to the
        // backend.
        ASSERT_TRUE(registry.OpenRegistryKey(u"\\" + key, CreateMode::OpenExisting));
        EXPECT_TRUE(registry.RemoveValue(u"Clsid"));
    }
    for (const ExtensionRow& row : ExtensionRows()) {
        SCOPED_TRACE(ToUtf8(row.extension));
        const RegText key = ClassKeyOf(row.extension).substr(1);
        // The revert leaves the default value in place but empty; it does not delete it. The
        // imported registry still names the viewer, because a .reg file cannot make an entry
        // depend on what a value holds.
        EXPECT_EQ(reverted.Get(RootKey::CurrentUser, key, u""), (RegValue{ValueType::Sz, {0, 0}}));
        EXPECT_EQ(imported.Get(RootKey::CurrentUser, key, u""),
                  (RegValue{ValueType::Sz, WideTextBytes(kExtensionProgId)}));
        imported.Set(RootKey::CurrentUser, key, u"", {ValueType::Sz, {0, 0}});
    }
    EXPECT_EQ(imported.Dump(), reverted.Dump());
}

TEST(RegExportTest, ImportedRevertOnACleanSystemOnlyAddsEmptyKeys) {
    MemoryRegistryBackend reverted;
    RevertAssociations(reverted, RegistryView::Native);
    MemoryRegistryBackend imported;
    RegFileReader(imported).Apply(RevertRegFileText());
    // As the comment says: the keys the revert skips because they are
    // missing come into being, empty; every value is the same.
    const RegistrySnapshot want = reverted.Snapshot();
    const RegistrySnapshot got = imported.Snapshot();
    // The two loops together say that the import holds all keys of the revert with the same
    // values, and that any key beyond those is empty. This one walks the imported keys; the last
    // one catches a key that the import lacks.
    for (const auto& [key, values] : got) {
        const auto match = want.find(key);
        if (match == want.end()) {
            EXPECT_TRUE(values.empty()) << key;
        } else {
            EXPECT_EQ(values, match->second) << key;
        }
    }
    for (const auto& entry : want)
        EXPECT_EQ(got.count(entry.first), 1u) << entry.first;
}

// The comment stands at index 2, after the header and an empty line. The revert's is compared with
// its constant and also searched for its key phrase, so a change to the constant that drops the
// condition still fails.
TEST(RegExportTest, CommentLinesNameWhatIsLeftOut) {
    const std::vector<std::u16string> revert = SplitCrLf(RevertRegFileText());
    EXPECT_EQ(revert[2], kRevertExportComment);
    EXPECT_NE(ToUtf8(revert[2]).find("only while it still names PhotoViewer.FileAssoc.Tiff"), std::string::npos);
    const std::vector<std::u16string> restore =
        SplitCrLf(RestoreRegFileText(FileTypeGroupSet::None().Set(FileTypeGroup::Gif), UserScope::CurrentUser));
    EXPECT_EQ(ToUtf8(restore[2]),
              "; Restore of Windows Photo Viewer for GIF with scope user: every entry the restore writes is below, but "
              "for \"Windows Photo Viewer\" under HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications, which it "
              "adds only where no value there names the viewer's capabilities.");
}

}  // namespace
}  // namespace lumaret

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
#include "registry/memory_backend.h"
#include "registry/registry.h"

namespace lumaret {
namespace {

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DataPath(const char* name) {
    return std::string(LUMARET_TEST_DATA) + "/" + name;
}

// The file's text without its byte-order mark; nullopt when it is not
// UTF-16LE with one.
std::optional<std::u16string> DecodeRegFile(const Bytes& bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE || bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string text;
    for (std::size_t i = 2; i < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

std::vector<std::u16string> SplitCrLf(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// A small reader of what regedit reads: the header, ';' comments, [key] and
// [-key] sections, @ and "quoted" names, and "text", dword:, hex: and
// hex(n): data or - for a removal, with hex data continued over lines ending
// in '\'. It applies each line to `reg` as an import does: a section creates
// its key. A line it cannot read is a test failure.
class RegFileReader {
public:
    explicit RegFileReader(MemoryRegistryBackend& reg) : reg_(reg) {}

    void Apply(const std::u16string& text) {
        std::vector<std::u16string> lines = SplitCrLf(text);
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(ToUtf8(lines[0]), "Windows Registry Editor Version 5.00");
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::u16string line = lines[i];
            while (!line.empty() && line.back() == u'\\' && i + 1 < lines.size()) {
                line.pop_back();
                const std::u16string& next = lines[++i];
                line += next.substr(next.find_first_not_of(u' '));
            }
            ApplyLine(line);
        }
    }

private:
    static std::optional<RootKey> RootOf(const std::u16string& name) {
        if (name == u"HKEY_CLASSES_ROOT")
            return RootKey::ClassesRoot;
        if (name == u"HKEY_CURRENT_USER")
            return RootKey::CurrentUser;
        if (name == u"HKEY_LOCAL_MACHINE")
            return RootKey::LocalMachine;
        return std::nullopt;
    }

    void ApplyLine(const std::u16string& line) {
        if (line.empty() || line[0] == u';')
            return;
        if (line[0] == u'[') {
            ASSERT_EQ(line.back(), u']') << ToUtf8(line);
            const bool remove = line[1] == u'-';
            const std::u16string full = line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2));
            const std::size_t slash = full.find(u'\\');
            const std::optional<RootKey> root = RootOf(full.substr(0, slash));
            ASSERT_TRUE(root) << ToUtf8(line);
            ASSERT_NE(slash, std::u16string::npos) << ToUtf8(line);
            root_ = *root;
            path_ = full.substr(slash + 1);
            inSection_ = !remove;
            if (remove) {
                Registry registry(reg_, root_);
                (void)registry.RemoveKey(u"\\" + path_);
            } else {
                reg_.AddKey(root_, path_);
            }
            return;
        }
        ASSERT_TRUE(inSection_) << "value outside a section: " << ToUtf8(line);
        std::size_t pos = 0;
        RegText name;
        if (line[0] == u'@') {
            pos = 1;
        } else {
            ASSERT_EQ(line[0], u'"') << ToUtf8(line);
            pos = 1;
            name = Unquote(line, &pos);
        }
        ASSERT_EQ(line[pos], u'=') << ToUtf8(line);
        const std::u16string data = line.substr(pos + 1);
        if (data == u"-") {
            Registry registry(reg_, root_);
            ASSERT_TRUE(registry.OpenRegistryKey(u"\\" + path_, CreateMode::CreateMissing));
            (void)registry.RemoveValue(name);
            return;
        }
        reg_.Set(root_, path_, name, ParseData(data));
    }

    // The text of a quoted string starting after its opening quote at *pos;
    // *pos ends after the closing quote.
    static RegText Unquote(const std::u16string& line, std::size_t* pos) {
        RegText text;
        for (std::size_t i = *pos; i < line.size(); ++i) {
            if (line[i] == u'\\' && i + 1 < line.size()) {
                text.push_back(line[++i]);
            } else if (line[i] == u'"') {
                *pos = i + 1;
                return text;
            } else {
                text.push_back(line[i]);
            }
        }
        ADD_FAILURE() << "unterminated string: " << ToUtf8(line);
        *pos = line.size();
        return text;
    }

    static Bytes HexBytes(const std::u16string& list) {
        Bytes bytes;
        const std::string text = ToUtf8(list);
        for (std::size_t i = 0; i < text.size();) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
            i += 2;
            if (i < text.size()) {
                EXPECT_EQ(text[i], ',') << text;
                ++i;
            }
        }
        return bytes;
    }

    static RegValue ParseData(const std::u16string& data) {
        if (data[0] == u'"') {
            std::size_t pos = 1;
            const RegText text = Unquote(data, &pos);
            EXPECT_EQ(pos, data.size()) << ToUtf8(data);
            return {ValueType::Sz, WideTextBytes(text)};
        }
        if (data.rfind(u"dword:", 0) == 0) {
            EXPECT_EQ(data.size(), 14u) << ToUtf8(data);
            const std::uint32_t number = std::stoul(ToUtf8(data.substr(6)), nullptr, 16);
            return {ValueType::Dword,
                    Bytes{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                          static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
        }
        if (data.rfind(u"hex:", 0) == 0)
            return {ValueType::Binary, HexBytes(data.substr(4))};
        if (data.rfind(u"hex(", 0) == 0) {
            const std::size_t close = data.find(u"):");
            const auto type = static_cast<ValueType>(std::stoul(ToUtf8(data.substr(4, close - 4)), nullptr, 16));
            return {type, HexBytes(data.substr(close + 2))};
        }
        ADD_FAILURE() << "unreadable data: " << ToUtf8(data);
        return {};
    }

    MemoryRegistryBackend& reg_;
    RootKey root_ = RootKey::CurrentUser;
    RegText path_;
    bool inSection_ = false;
};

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

TEST(RegExportTest, FilesAreUtf16WithCrLfAndRegeditWrapping) {
    for (const std::u16string& text :
         {RestoreRegFileText(FileTypeGroupSet::All(), UserScope::AllUsers), RevertRegFileText()}) {
        const Bytes bytes = RegFileBytes(text);
        ASSERT_GE(bytes.size(), 2u);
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
            const bool continued = !lines[i].empty() && lines[i].back() == u'\\';
            const bool continuation = i > 0 && !lines[i - 1].empty() && lines[i - 1].back() == u'\\';
            if (continued || continuation) {
                EXPECT_LE(lines[i].size(), 80u) << ToUtf8(lines[i]);
            }
            if (continued) {
                EXPECT_EQ(lines[i][lines[i].size() - 2], u',') << ToUtf8(lines[i]);
            }
            if (continuation) {
                EXPECT_EQ(lines[i].substr(0, 2), u"  ") << ToUtf8(lines[i]);
            }
        }
    }
}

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
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(RestoreRegFileText(c.groups, c.scope)).substr(0, 160));
        MemoryRegistryBackend restored;
        RestoreAssociations(restored, c.groups, RegistryView::Native, c.scope);
        MemoryRegistryBackend imported;
        RegFileReader(imported).Apply(RestoreRegFileText(c.groups, c.scope));
        EXPECT_EQ(imported.Dump(), restored.Dump());
    }
}

// A system the viewer was restored on, with other programs' values beside
// the viewer's and the system's own drop targets.
void Prepare(MemoryRegistryBackend& reg) {
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    const RegValue clsid{ValueType::Sz, WideTextBytes(u"{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}")};
    reg.Set(RootKey::ClassesRoot, u"jpegfile\\shell\\open\\DropTarget", u"Clsid", clsid);
    reg.Set(RootKey::ClassesRoot, u"pngfile\\shell\\open\\DropTarget", u"Clsid", clsid);
    reg.Set(RootKey::CurrentUser, OpenWithKeyOf(u".png").substr(1), u"Other.Program", {ValueType::Sz, {0, 0}});
    reg.Set(RootKey::LocalMachine, RegText(kCapabilitiesKey).substr(1), u"Other",
            {ValueType::Sz, WideTextBytes(u"kept")});
}

TEST(RegExportTest, ImportedRevertEqualsTheRevertApartFromTheClassValues) {
    MemoryRegistryBackend reverted;
    Prepare(reverted);
    RevertAssociations(reverted, RegistryView::Native);
    MemoryRegistryBackend imported;
    Prepare(imported);
    RegFileReader(imported).Apply(RevertRegFileText());

    // The one difference is what the comment names: the per-user class
    // values, which the revert blanks because they still name the viewer.
    for (const ExtensionRow& row : ExtensionRows()) {
        SCOPED_TRACE(ToUtf8(row.extension));
        const RegText key = ClassKeyOf(row.extension).substr(1);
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

TEST(RegExportTest, CommentLinesNameWhatIsLeftOut) {
    const std::vector<std::u16string> revert = SplitCrLf(RevertRegFileText());
    EXPECT_EQ(revert[2], kRevertExportComment);
    EXPECT_NE(ToUtf8(revert[2]).find("only while it still names PhotoViewer.FileAssoc.Tiff"), std::string::npos);
    const std::vector<std::u16string> restore =
        SplitCrLf(RestoreRegFileText(FileTypeGroupSet::None().Set(FileTypeGroup::Gif), UserScope::CurrentUser));
    EXPECT_EQ(ToUtf8(restore[2]),
              "; Restore of Windows Photo Viewer for GIF with scope user: every entry the restore writes is below; a "
              ".reg file can express all of them, so nothing is left out.");
}

}  // namespace
}  // namespace lumaret

// A small reader of the .reg files the program writes, for tests: it applies
// a file to a memory registry as an import would.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "support/memory_backend.h"

namespace lumaret::test {

// The file's text without its byte-order mark; nullopt when it is not
// UTF-16LE with one.
inline std::optional<std::u16string> DecodeRegFile(const Bytes& bytes) {
    // The mark takes two bytes and each code unit two more, so an odd size cannot be whole text.
    // FF FE 41 00 gives "A"; the mark alone gives an empty text, not nullopt.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE || bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string text;
    for (std::size_t i = 2; i < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

// The text after the last CRLF is kept as a line even when empty: "a\r\nb\r\n" gives "a", "b" and
// "". There is thus at least one line, and a lone \n does not split.
inline std::vector<std::u16string> SplitCrLf(const std::u16string& text) {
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
            // Joins continued lines before parsing: "hex:01,\" followed by "  02" becomes
            // "hex:01,02". The inner ++i consumes the next line so the outer loop does not apply
            // it again, and a joined line that ends in a backslash takes in yet another.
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

    // Returns void because the ASSERT macros need it; the helpers that return a value report
    // through EXPECT and ADD_FAILURE instead.
    void ApplyLine(const std::u16string& line) {
        if (line.empty() || line[0] == u';')
            return;
        if (line[0] == u'[') {
            ASSERT_EQ(line.back(), u']') << ToUtf8(line);
            const bool remove = line[1] == u'-';
            // Cuts the brackets and, for a removal, the minus: "[-K\A]" has 6 characters, so
            // substr(2, 3) leaves "K\A".
            const std::u16string full = line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2));
            const std::size_t slash = full.find(u'\\');
            const std::optional<RootKey> root = RootOf(full.substr(0, slash));
            ASSERT_TRUE(root) << ToUtf8(line);
            // A section naming a root alone is refused, so neither a removal nor a value can be
            // aimed at a whole root.
            ASSERT_NE(slash, std::u16string::npos) << ToUtf8(line);
            root_ = *root;
            path_ = full.substr(slash + 1);
            // A removal section takes no values: a value line after it fails the test until the
            // next [key] section.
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
        // '@' leaves `name` empty, which is how the registry names a key's default value.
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
            // A removal goes through Registry, while a plain value below is put straight into the
            // store. Its result is dropped, so removing a value that is not there is no failure
            // here.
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
        // The text read so far is still returned and *pos moved to the end, so the caller goes on
        // with a position inside the line's bounds.
        ADD_FAILURE() << "unterminated string: " << ToUtf8(line);
        *pos = line.size();
        return text;
    }

    static Bytes HexBytes(const std::u16string& list) {
        Bytes bytes;
        const std::string text = ToUtf8(list);
        // Each round reads two digits and then a comma: "01,02" reads at 0, checks the comma at 2
        // and reads at 3. An empty list gives no bytes, which is how empty data is written.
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
            // Anything after the closing quote is a failure.
            EXPECT_EQ(pos, data.size()) << ToUtf8(data);
            return {ValueType::Sz, WideTextBytes(text)};
        }
        if (data.rfind(u"dword:", 0) == 0) {
            // "dword:" is 6 characters and the number 8 hex digits, hence 14. The bytes go in low
            // first: dword:00000102 gives 02 01 00 00.
            EXPECT_EQ(data.size(), 14u) << ToUtf8(data);
            const std::uint32_t number = std::stoul(ToUtf8(data.substr(6)), nullptr, 16);
            return {ValueType::Dword,
                    Bytes{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                          static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
        }
        if (data.rfind(u"hex:", 0) == 0)
            return {ValueType::Binary, HexBytes(data.substr(4))};
        if (data.rfind(u"hex(", 0) == 0) {
            // The type between the parentheses is hexadecimal: in "hex(7):41,00" the "):" is at 5,
            // so substr(4, 1) is "7" and the data starts at 7.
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
    // False until the first [key] section, so a value line straight after the header fails rather
    // than landing in the default root.
    bool inSection_ = false;
};

}  // namespace lumaret::test

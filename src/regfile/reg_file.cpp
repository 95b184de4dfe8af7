/*
 * Builds the text of a .reg file from registry keys and values. RegFileLines gathers the lines:
 * Section() sets the key that the following Value() and ValueRemoval() lines fall under. The first
 * name the format cannot carry is kept as the refusal, after which nothing more is added.
 * RegFileText() throws on such a refusal or joins the lines, and RegFileBytes() encodes the result
 * for the file.
 */
#include "regfile/reg_file.h"

#include <algorithm>

#include "base/utf.h"
#include "registry/registry.h"
#include "registry/registry_failure.h"

namespace lumaret {

// Brings its own semicolon, because RegFileText() writes comment lines unchanged.
const char16_t* const kRegFileViewComment =
    u"; Import with the 64-bit reg.exe or regedit (reg import FILE /reg:64 from a 32-bit process) so that the "
    u"entries land in the 64-bit registry view.";

namespace {

constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";
// regedit wraps hex data so that no line is longer than this.
constexpr std::size_t kMaxLineLength = 80;

std::u16string Escaped(const RegText& text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"')
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

// An unquoted @ stands for the key's default value, whose name is empty.
std::u16string ValueName(const RegText& name) {
    return name.empty() ? u"@" : u"\"" + Escaped(name) + u"\"";
}

std::u16string HexByte(std::uint8_t byte) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

// Without leading zeros, as the type in "hex(7):" is written. The loop tests at the end so that 0
// still gives one digit.
std::u16string HexNumber(std::uint32_t number) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), kDigits[number & 0x0F]);
        number >>= 4;
    } while (number != 0);
    return text;
}

bool IsControl(char16_t c) {
    return IsControlCharacter(c);
}

bool HasControl(const RegText& text) {
    return std::any_of(text.begin(), text.end(), IsControl);
}

// The text for a message, each control character as a visible escape.
std::string Visible(const RegText& text) {
    return ToUtf8(VisibleName(text));
}

constexpr char kNoControl[] = " that a .reg file cannot carry (a line break or another control character)";

// A REG_SZ's text when a quoted .reg string can carry it exactly: one
// terminating zero code unit, none inside, no control character.
std::optional<RegText> PlainText(const Bytes& data) {
    // An odd length or no room for a terminator cannot be shown as a quoted string; Value() then
    // writes the exact bytes as hex. The bytes 41 00 00 00 give "A", and 00 00 alone gives an
    // empty string.
    if (data.size() < 2 || data.size() % 2 != 0)
        return std::nullopt;
    RegText text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    if (text.back() != 0)
        return std::nullopt;
    text.pop_back();
    if (text.find(u'\0') != RegText::npos || HasControl(text))
        return std::nullopt;
    return text;
}

}  // namespace

std::u16string RegKeyName::FullName() const {
    return path.empty() ? RootKeyName(root) : RootKeyName(root) + u"\\" + path;
}

std::optional<RegKeyName> RegKeyName::Parent() const {
    if (path.empty())
        return std::nullopt;
    const std::size_t slash = path.find_last_of(u'\\');
    return RegKeyName{root, slash == RegText::npos ? RegText() : path.substr(0, slash)};
}

// Names that differ only in the case of ASCII letters are equivalent here, so an ordered container
// keeps one of them. With the separator lowest, "A\B" comes before "A B"; by plain code units the
// blank would sort first and part "A" from its subkey.
bool RegKeyName::operator<(const RegKeyName& other) const {
    if (root != other.root)
        return static_cast<std::uint32_t>(root) < static_cast<std::uint32_t>(other.root);
    // ASCII letters without regard to case; the separator sorts before every
    // other character, so a key's subkeys follow it directly. Compared in
    // place: the snapshot's recorder orders thousands of keys.
    const auto sortable = [](char16_t c) -> char16_t {
        if (c == u'\\')
            return 1;
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    };
    return std::lexicographical_compare(path.begin(), path.end(), other.path.begin(), other.path.end(),
                                        [&](char16_t a, char16_t b) { return sortable(a) < sortable(b); });
}

bool RegFileLines::KeyWritable(const RegKeyName& key) {
    // The first refusal stays, so the message names the first offending key or value and not a
    // later one.
    if (!refusal_.empty())
        return false;
    if (HasControl(key.path)) {
        refusal_ = "the key '" + Visible(key.FullName()) + "' has a name" + kNoControl;
    } else if (key.path.find(u']') != RegText::npos) {
        refusal_ = "the key '" + Visible(key.FullName()) + "' has a name that a .reg file cannot carry (a ']')";
    }
    return refusal_.empty();
}

bool RegFileLines::ValueNameWritable(const RegText& name) {
    if (!refusal_.empty())
        return false;
    if (HasControl(name)) {
        const std::string key = section_ ? Visible(section_->FullName()) : std::string();
        refusal_ = "the key '" + key + "' holds a value named '" + Visible(name) + "'" + kNoControl;
    }
    return refusal_.empty();
}

void RegFileLines::Section(const RegKeyName& key) {
    // Compared exactly, unlike operator<, so the same key in other letter case merely gets a
    // second header.
    if (section_ && section_->root == key.root && section_->path == key.path)
        return;
    if (!KeyWritable(key))
        return;
    lines_.push_back(u"");
    lines_.push_back(u"[" + key.FullName() + u"]");
    section_ = key;
}

void RegFileLines::KeyRemoval(const RegKeyName& key) {
    if (!KeyWritable(key))
        return;
    lines_.push_back(u"");
    lines_.push_back(u"[-" + key.FullName() + u"]");
    // Values written next must not fall under the removal header; forgetting the section makes the
    // next Section() write its header even for the key that was current before.
    section_.reset();
}

void RegFileLines::ValueRemoval(const RegText& name) {
    if (!ValueNameWritable(name))
        return;
    lines_.push_back(ValueName(name) + u"=-");
}

void RegFileLines::Value(const RegText& name, const RegValue& value) {
    if (!ValueNameWritable(name))
        return;
    std::u16string line = ValueName(name) + u"=";
    const Bytes& data = value.data;
    if (value.type == ValueType::Sz) {
        // A string that fails this test falls through to the hex form below, which keeps its type
        // and every byte.
        if (const std::optional<RegText> text = PlainText(data)) {
            lines_.push_back(line + u"\"" + Escaped(*text) + u"\"");
            return;
        }
    }
    // A REG_DWORD of any other length has no dword: form and is written as hex.
    if (value.type == ValueType::Dword && data.size() == 4) {
        line += u"dword:";
        // The data is little-endian and the text wants the highest digits first, so 2A 00 00 00
        // becomes 0000002a.
        for (std::size_t i = 4; i-- > 0;)
            line += HexByte(data[i]);
        lines_.push_back(line);
        return;
    }
    if (value.type == ValueType::Binary) {
        line += u"hex:";
    } else {
        line += u"hex(" + HexNumber(static_cast<std::uint32_t>(value.type)) + u"):";
    }
    // Wrapped as regedit wraps: each line but the last ends in ",\", and
    // continuation lines are indented by two blanks.
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::u16string token = HexByte(data[i]);
        if (i + 1 < data.size())
            token += u",";
        // The extra 1 keeps room for the backslash. A continuation line holds 25 bytes with their
        // commas: 2 + 75 is 77, and another three characters plus the backslash would make 81. The
        // first byte stays beside the name however long that is, so such a line can exceed the
        // limit.
        if (i > 0 && line.size() + token.size() + 1 > kMaxLineLength) {
            lines_.push_back(line + u"\\");
            line = u"  ";
        }
        line += token;
    }
    // Also reached with no data at all, which leaves just the prefix, such as "hex:".
    lines_.push_back(line);
}

std::u16string RegFileText(const std::vector<std::u16string>& comments, const RegFileLines& body) {
    // Checked before any text is built, so a body cut short by a refusal never becomes a file.
    if (!body.Refusal().empty())
        throw EUnwritableRegName(body.Refusal());
    std::u16string text = kHeader;
    text += u"\r\n\r\n";
    for (const std::u16string& comment : comments)
        text += comment + u"\r\n";
    for (const std::u16string& line : body.Lines())
        text += line + u"\r\n";
    text += u"\r\n";
    return text;
}

Bytes RegFileBytes(const std::u16string& text) {
    // The UTF-16 little-endian byte order mark; each unit follows low byte first, so "A" becomes
    // 41 00.
    Bytes bytes = {0xFF, 0xFE};
    bytes.reserve(2 + text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

}  // namespace lumaret

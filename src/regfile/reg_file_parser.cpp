/*
 * Turns the bytes of a .reg file into sections in two passes. ParseRegFile checks the size and the
 * byte-order mark and splits the text into lines at each CRLF; Parser::Run then checks the header,
 * joins continued hex lines and hands each logical line to KeyLine or ValueLine. A key line
 * appends a section and a value line adds to the last one, so the lines must be taken in file
 * order. A helper that refuses leaves its reason in what_, to which Run adds the line number, and
 * the first refusal ends the parse.
 */
#include "regfile/reg_file_parser.h"

#include <cstdint>
#include <string>

#include "base/decimal.h"
#include "registry/registry.h"
#include "registry/registry_failure.h"

namespace lumaret {

namespace {

constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";

// Takes both cases of letter; -1 marks any other character, so callers test the result before they
// calculate with it.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The comparison is exact, case included. This list decides which roots a file may name: KeyLine
// refuses a key whose root gives nullopt.
std::optional<RootKey> RootNamed(const std::u16string& name) {
    for (RootKey root : {RootKey::CurrentUser, RootKey::LocalMachine, RootKey::Users}) {
        if (name == RootKeyName(root))
            return root;
    }
    return std::nullopt;
}

// One logical line at a time, with what is wrong kept for the message.
class Parser {
public:
    std::optional<std::vector<RegFileSection>> Run(const std::vector<std::u16string>& lines, std::u16string* error) {
        if (lines.empty() || lines[0] != kHeader) {
            *error = u"line 1: not a Windows Registry Editor 5.00 file";
            return std::nullopt;
        }
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // `i` moves on over continuation lines, so the start is kept for the message to name
            // the line where the entry began.
            const std::size_t first = i;
            std::u16string line = lines[i];
            // Hex data goes on over lines that end in a backslash; the next
            // one is indented by two blanks.
            while (!line.empty() && line.back() == u'\\' && line.find(u"=hex") != std::u16string::npos) {
                if (i + 1 >= lines.size() || lines[i + 1].rfind(u"  ", 0) != 0)
                    return Fail(first, u"hex data continued on no indented line", error);
                line.pop_back();
                line += lines[++i].substr(2);
            }
            if (!Line(line))
                return Fail(first, what_, error);
        }
        // A member is not moved by a plain return, so without std::move all sections would be
        // copied.
        return std::move(sections_);
    }

private:
    // `index` counts from zero and the message from one. The nullopt_t result lets Run refuse in a
    // single return statement.
    std::nullopt_t Fail(std::size_t index, const std::u16string& what, std::u16string* error) {
        *error = u"line " + DecimalText(index + 1) + u": " + what;
        return std::nullopt;
    }

    // The result is false in every case, so a check can note its reason and give up in one
    // statement.
    bool Refuse(const std::u16string& what) {
        what_ = what;
        return false;
    }

    bool Line(const std::u16string& line) {
        if (line.empty() || line[0] == u';')
            return true;
        if (line[0] == u'[')
            return KeyLine(line);
        return ValueLine(line);
    }

    bool KeyLine(const std::u16string& line) {
        // At least three characters are needed for line[1] and for the lengths taken below to be
        // valid.
        if (line.size() < 3 || line.back() != u']')
            return Refuse(u"a key line that does not end in ']'");
        const bool removal = line[1] == u'-';
        // Cuts off the brackets and the minus sign: [-HKEY_USERS\A] has 15 characters, so 12 are
        // taken from index 2, giving HKEY_USERS\A. For [-] the length is 0, and the missing
        // backslash is refused next.
        const std::u16string full = line.substr(removal ? 2 : 1, line.size() - (removal ? 3 : 2));
        const std::size_t slash = full.find(u'\\');
        if (slash == std::u16string::npos)
            return Refuse(u"a key without a path below its root");
        const std::optional<RootKey> root = RootNamed(full.substr(0, slash));
        if (!root)
            return Refuse(u"a key below a root that is not HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_USERS");
        RegKeyName key{*root, full.substr(slash + 1)};
        if (key.path.size() > kMaxRegKeyPathLength)
            return Refuse(u"a key name longer than the registry takes");
        if (key.path.empty() || key.path.back() == u'\\' || key.path.find(u"\\\\") != RegText::npos)
            return Refuse(u"a key name with an empty part");
        // What the writer never writes in a key name: a control character,
        // or a ']' that would end the key's line early.
        for (char16_t c : key.path) {
            if (IsControlCharacter(c) || c == u']')
                return Refuse(u"a key name with a control character or a bracket");
        }
        RegFileSection section;
        section.key = std::move(key);
        section.removal = removal;
        sections_.push_back(std::move(section));
        return true;
    }

    // A quoted string from `pos` (at its opening quote): the text with \\ and
    // \" unescaped; `pos` ends after the closing quote.
    bool Quoted(const std::u16string& line, std::size_t& pos, RegText* text) {
        if (pos >= line.size() || line[pos] != u'"')
            return Refuse(u"a name or text that does not start with a quote");
        for (++pos; pos < line.size(); ++pos) {
            const char16_t c = line[pos];
            if (c == u'"') {
                ++pos;
                return true;
            }
            // The writer puts text with a control character in hex, and never
            // writes a name holding one.
            if (IsControlCharacter(c))
                return Refuse(u"a control character in a name or text");
            if (c == u'\\') {
                if (pos + 1 >= line.size() || (line[pos + 1] != u'\\' && line[pos + 1] != u'"'))
                    return Refuse(u"an escape other than \\\\ or \\\"");
                // Takes the escaped character and steps over it, so an escaped quote does not end
                // the text: from "a\"b"= comes a"b, with `pos` left on the equals sign.
                text->push_back(line[++pos]);
                continue;
            }
            text->push_back(c);
        }
        return Refuse(u"a quoted name or text without its closing quote");
    }

    // An empty list is valid and gives no bytes. For 0a,ff the loop reads 10 at index 0, steps
    // over the comma at 2, reads 255 at index 3 and stops at 5, the end. A comma with nothing
    // after it is refused.
    bool HexList(const std::u16string& list, Bytes* bytes) {
        for (std::size_t i = 0; i < list.size();) {
            if (i + 2 > list.size() || HexDigit(list[i]) < 0 || HexDigit(list[i + 1]) < 0)
                return Refuse(u"hex data that is not two hex digits per byte");
            bytes->push_back(static_cast<std::uint8_t>(HexDigit(list[i]) * 16 + HexDigit(list[i + 1])));
            i += 2;
            if (i == list.size())
                break;
            if (list[i] != u',' || i + 1 == list.size())
                return Refuse(u"hex bytes not separated by single commas");
            ++i;
        }
        return true;
    }

    bool Data(const std::u16string& data, RegValue* value) {
        if (!data.empty() && data[0] == u'"') {
            std::size_t pos = 0;
            RegText text;
            if (!Quoted(data, pos, &text))
                return false;
            if (pos != data.size())
                return Refuse(u"something after a quoted text");
            *value = {ValueType::Sz, TextValueBytes(text)};
            return true;
        }
        if (data.rfind(u"dword:", 0) == 0) {
            // Six characters of prefix and eight digits. Eight hex digits fill 32 bits exactly, so
            // `number` cannot overflow.
            if (data.size() != 14)
                return Refuse(u"a dword that is not eight hex digits");
            std::uint32_t number = 0;
            for (std::size_t i = 6; i < data.size(); ++i) {
                const int digit = HexDigit(data[i]);
                if (digit < 0)
                    return Refuse(u"a dword that is not eight hex digits");
                // The first digit is the highest, while the bytes are stored lowest first:
                // dword:00000102 becomes 02 01 00 00.
                number = number * 16 + static_cast<std::uint32_t>(digit);
            }
            *value = {ValueType::Dword,
                      {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                       static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
            return true;
        }
        if (data.rfind(u"hex:", 0) == 0) {
            value->type = ValueType::Binary;
            return HexList(data.substr(4), &value->data);
        }
        if (data.rfind(u"hex(", 0) == 0) {
            const std::size_t close = data.find(u"):");
            // The digits start at index 4, so a close at 4 means none and one at 12 means eight,
            // the most that fit in 32 bits. For hex(2): the close is at 5 and the type is 2.
            if (close == std::u16string::npos || close == 4 || close > 12)
                return Refuse(u"a hex(type) without its type");
            std::uint32_t type = 0;
            for (std::size_t i = 4; i < close; ++i) {
                const int digit = HexDigit(data[i]);
                if (digit < 0)
                    return Refuse(u"a hex(type) whose type is not hex digits");
                type = type * 16 + static_cast<std::uint32_t>(digit);
            }
            // The number is not compared with the known types; it is kept as the file gives it.
            value->type = static_cast<ValueType>(type);
            return HexList(data.substr(close + 2), &value->data);
        }
        return Refuse(u"value data of no kind the writer makes");
    }

    bool ValueLine(const std::u16string& line) {
        // Also guarantees that back() below has a section to work on.
        if (sections_.empty() || sections_.back().removal)
            return Refuse(u"a value outside a [key] section");
        RegFileValue entry;
        std::size_t pos = 0;
        // A bare @ stands for the default value, so entry.name stays empty.
        if (line[0] == u'@') {
            pos = 1;
        } else if (!Quoted(line, pos, &entry.name)) {
            return false;
        }
        if (entry.name.size() > kMaxRegValueNameLength)
            return Refuse(u"a value name longer than the registry takes");
        if (pos >= line.size() || line[pos] != u'=')
            return Refuse(u"a value name without '='");
        const std::u16string data = line.substr(pos + 1);
        // The removal mark has to be tested first, since Data would refuse a lone minus sign.
        if (data == u"-") {
            entry.removal = true;
        } else if (!Data(data, &entry.value)) {
            return false;
        }
        sections_.back().values.push_back(std::move(entry));
        return true;
    }

    std::vector<RegFileSection> sections_;
    std::u16string what_;
};

}  // namespace

std::optional<std::vector<RegFileSection>> ParseRegFile(const Bytes& bytes, std::u16string* error) {
    // Checked before any line is built, which bounds the memory a file can make the parser use.
    if (bytes.size() > kMaxRegFileBytes) {
        *error = u"the file is larger than any the program writes";
        return std::nullopt;
    }
    // The even size means that every code unit has both its bytes, so bytes[i + 1] in the loop is
    // in range.
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
        *error = u"not a UTF-16LE file with its byte-order mark";
        return std::nullopt;
    }
    // Starting with one empty line keeps back() valid and makes lines.size() the number of the
    // line being read.
    std::vector<std::u16string> lines(1);
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == u'\r') {
            if (i + 3 >= bytes.size() || bytes[i + 2] != u'\n' || bytes[i + 3] != 0) {
                *error = u"line " + DecimalText(lines.size()) + u": a carriage return without its line feed";
                return std::nullopt;
            }
            // Steps over the line feed; the loop's own step passes the carriage return. A CRLF at
            // the very end leaves an empty last line, which Line skips.
            i += 2;
            lines.emplace_back();
        } else if (unit == u'\n') {
            *error = u"line " + DecimalText(lines.size()) + u": a line feed without its carriage return";
            return std::nullopt;
        } else {
            lines.back().push_back(unit);
        }
    }
    return Parser().Run(lines, error);
}

}  // namespace lumaret

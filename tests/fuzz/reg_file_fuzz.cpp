// The .reg line writer over any key paths, value names, types and data: what
// it writes reads back, line by line, to exactly the keys, names, types and
// bytes it was given; no line holds a line break or another control
// character; and a name that the file cannot carry is refused with the whole
// file, never written.
//
// Input: UTF-16LE code units, split at each zero unit into fields. An
// operation's first field starts with a unit that describes it (bits 0-1:
// section, key removal, value, value removal; bits 2-3: the root; bits 4-11:
// the value's type; bit 13: a terminating zero unit after the data; bit 12:
// the data's last byte dropped); the rest of the field is the key path or the
// value name. A value takes its data from the next field, two bytes a unit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "regfile/reg_file.h"
#include "registry/registry_failure.h"

namespace {

using namespace lumaret;

enum class Kind { Section, KeyRemoval, Value, ValueRemoval };

struct Entry {
    Kind kind = Kind::Section;
    std::u16string key;  // the full name, for Section and KeyRemoval
    RegText name;
    RegValue value;

    bool operator==(const Entry& other) const {
        return kind == other.kind && key == other.key && name == other.name && value.type == other.value.type &&
               value.data == other.value.data;
    }
};

struct Operation {
    Kind kind;
    RegKeyName key;
    RegText name;
    RegValue value;
};

std::vector<Operation> Operations(const std::uint8_t* data, std::size_t size) {
    std::vector<std::u16string> fields(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            fields.emplace_back();
        else
            fields.back().push_back(unit);
    }
    constexpr RootKey kRoots[] = {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine};
    std::vector<Operation> operations;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].empty())
            continue;
        const unsigned describe = fields[f][0];
        Operation op{static_cast<Kind>(describe & 3), {kRoots[((describe >> 2) & 3) % 3], {}}, {}, {}};
        const std::u16string text = fields[f].substr(1);
        if (op.kind == Kind::Section || op.kind == Kind::KeyRemoval) {
            op.key.path = text;
        } else {
            op.name = text;
        }
        if (op.kind == Kind::Value) {
            op.value.type = static_cast<ValueType>((describe >> 4) & 0xFF);
            const std::u16string units = f + 1 < fields.size() ? fields[++f] : std::u16string();
            for (char16_t unit : units) {
                op.value.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                op.value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
            if (describe & 0x2000)
                op.value.data.insert(op.value.data.end(), {0, 0});
            if ((describe & 0x1000) && !op.value.data.empty())
                op.value.data.pop_back();
        }
        operations.push_back(op);
    }
    return operations;
}

// What may not stand in a name: anything that ends or may end a line, or
// that a reader may drop; in a key name also the ']' that ends its line.
bool Unsafe(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool Refusable(const Operation& op) {
    const bool key = op.kind == Kind::Section || op.kind == Kind::KeyRemoval;
    for (char16_t c : key ? op.key.path : op.name) {
        if (Unsafe(c) || (key && c == u']'))
            return true;
    }
    return false;
}

class LineReader {
public:
    explicit LineReader(const std::u16string& text) {
        std::size_t start = 0;
        for (std::size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
            lines_.push_back(text.substr(start, end - start));
        lines_.push_back(text.substr(start));
    }

    std::vector<Entry> Entries() {
        FUZZ_CHECK(lines_.size() >= 3);
        FUZZ_CHECK(lines_[0] == u"Windows Registry Editor Version 5.00");
        for (const std::u16string& line : lines_) {
            for (char16_t c : line)
                FUZZ_CHECK(c >= 0x20 && c != 0x85 && c != 0x2028 && c != 0x2029);
        }
        std::vector<Entry> entries;
        for (std::size_t i = 1; i < lines_.size(); ++i) {
            std::u16string line = lines_[i];
            if (line.empty())
                continue;
            if (line[0] == u'[') {
                FUZZ_CHECK(line.back() == u']');
                std::u16string inner = line.substr(1, line.size() - 2);
                FUZZ_CHECK(inner.find(u']') == std::u16string::npos);
                Entry entry;
                entry.kind = Kind::Section;
                if (!inner.empty() && inner[0] == u'-') {
                    entry.kind = Kind::KeyRemoval;
                    inner.erase(0, 1);
                }
                entry.key = inner;
                entries.push_back(entry);
                continue;
            }
            // Hex data goes on over lines that end in a backslash; the next starts with two blanks.
            while (line.back() == u'\\' && line.find(u"=hex") != std::u16string::npos) {
                FUZZ_CHECK(i + 1 < lines_.size());
                const std::u16string& next = lines_[++i];
                FUZZ_CHECK(next.size() > 2 && next.compare(0, 2, u"  ") == 0 && next[2] != u' ');
                line.pop_back();
                line += next.substr(2);
            }
            entries.push_back(ValueEntry(line));
        }
        return entries;
    }

private:
    static RegText Unquote(const std::u16string& line, std::size_t* pos) {
        FUZZ_CHECK(*pos < line.size() && line[*pos] == u'"');
        RegText text;
        for (std::size_t i = *pos + 1; i < line.size(); ++i) {
            if (line[i] == u'\\') {
                FUZZ_CHECK(i + 1 < line.size() && (line[i + 1] == u'\\' || line[i + 1] == u'"'));
                text.push_back(line[++i]);
            } else if (line[i] == u'"') {
                *pos = i + 1;
                return text;
            } else {
                text.push_back(line[i]);
            }
        }
        FUZZ_CHECK(!"unterminated string");
        return text;
    }

    static int HexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        FUZZ_CHECK(c >= u'a' && c <= u'f');
        return c - u'a' + 10;
    }

    static Bytes HexList(const std::u16string& list) {
        Bytes bytes;
        for (std::size_t i = 0; i < list.size(); i += 3) {
            FUZZ_CHECK(i + 2 <= list.size());
            bytes.push_back(static_cast<std::uint8_t>(HexDigit(list[i]) * 16 + HexDigit(list[i + 1])));
            if (i + 2 < list.size())
                FUZZ_CHECK(list[i + 2] == u',' && i + 3 < list.size());
        }
        return bytes;
    }

    static Entry ValueEntry(const std::u16string& line) {
        Entry entry;
        std::size_t pos = 0;
        if (line[0] == u'@') {
            pos = 1;
        } else {
            entry.name = Unquote(line, &pos);
            FUZZ_CHECK(!entry.name.empty());
        }
        FUZZ_CHECK(pos < line.size() && line[pos] == u'=');
        const std::u16string data = line.substr(pos + 1);
        if (data == u"-") {
            entry.kind = Kind::ValueRemoval;
            return entry;
        }
        entry.kind = Kind::Value;
        if (!data.empty() && data[0] == u'"') {
            std::size_t end = 0;
            const RegText text = Unquote(data, &end);
            FUZZ_CHECK(end == data.size());
            entry.value.type = ValueType::Sz;
            for (char16_t c : text + u'\0') {
                entry.value.data.push_back(static_cast<std::uint8_t>(c & 0xFF));
                entry.value.data.push_back(static_cast<std::uint8_t>(c >> 8));
            }
        } else if (data.compare(0, 6, u"dword:") == 0) {
            FUZZ_CHECK(data.size() == 14);
            entry.value.type = ValueType::Dword;
            std::uint32_t number = 0;
            for (std::size_t i = 6; i < 14; ++i)
                number = number * 16 + static_cast<std::uint32_t>(HexDigit(data[i]));
            for (int shift = 0; shift < 32; shift += 8)
                entry.value.data.push_back(static_cast<std::uint8_t>(number >> shift));
        } else if (data.compare(0, 4, u"hex:") == 0) {
            entry.value.type = ValueType::Binary;
            entry.value.data = HexList(data.substr(4));
        } else {
            FUZZ_CHECK(data.compare(0, 4, u"hex(") == 0);
            const std::size_t close = data.find(u"):");
            FUZZ_CHECK(close != std::u16string::npos && close > 4 && close <= 12);
            std::uint32_t type = 0;
            for (std::size_t i = 4; i < close; ++i)
                type = type * 16 + static_cast<std::uint32_t>(HexDigit(data[i]));
            entry.value.type = static_cast<ValueType>(type);
            entry.value.data = HexList(data.substr(close + 2));
        }
        return entry;
    }

    std::vector<std::u16string> lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Operation> operations = Operations(data, size);
    RegFileLines lines;
    std::vector<Entry> expected;
    std::optional<RegKeyName> section;
    bool refused = false;
    for (const Operation& op : operations) {
        switch (op.kind) {
            case Kind::Section:
                lines.Section(op.key);
                break;
            case Kind::KeyRemoval:
                lines.KeyRemoval(op.key);
                break;
            case Kind::Value:
                lines.Value(op.name, op.value);
                break;
            case Kind::ValueRemoval:
                lines.ValueRemoval(op.name);
                break;
        }
        if (refused)
            continue;
        // A section of the key already open starts no new one.
        if (op.kind == Kind::Section && section && section->root == op.key.root && section->path == op.key.path)
            continue;
        if (Refusable(op)) {
            refused = true;
            continue;
        }
        Entry entry{op.kind, {}, op.name, op.value};
        if (op.kind == Kind::Section || op.kind == Kind::KeyRemoval)
            entry.key = op.key.FullName();
        if (op.kind == Kind::Section)
            section = op.key;
        if (op.kind == Kind::KeyRemoval)
            section.reset();
        expected.push_back(entry);
    }
    FUZZ_CHECK(refused == !lines.Refusal().empty());
    std::u16string text;
    try {
        text = RegFileText({}, lines);
        FUZZ_CHECK(!refused);
    } catch (const EUnwritableRegName& error) {
        FUZZ_CHECK(refused);
        for (const char* c = error.what(); *c; ++c)
            FUZZ_CHECK(static_cast<unsigned char>(*c) >= 0x20);
        // What was written before the refused name is still in the lines, as it was given.
        text = u"Windows Registry Editor Version 5.00\r\n\r\n";
        for (const std::u16string& line : lines.Lines())
            text += line + u"\r\n";
    }
    const std::vector<Entry> read = LineReader(text).Entries();
    FUZZ_CHECK(read == expected);
    return 0;
}

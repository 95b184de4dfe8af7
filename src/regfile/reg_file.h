// Windows Registry Editor 5.00 files: the lines of keys, values and removals
// that regedit and reg import read, and the file around them. Shared by the
// .reg export of a command and the snapshot.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "registry/registry_types.h"

namespace lumaret {

// A key as a .reg file names it: its root and its path below the root
// (no leading backslash; empty for the root itself).
struct RegKeyName {
    RootKey root = RootKey::CurrentUser;
    RegText path;

    // "HKEY_CURRENT_USER\Software\..."
    std::u16string FullName() const;
    // The parent key; nullopt for a root.
    std::optional<RegKeyName> Parent() const;
    // An order in which a key comes before the keys below it.
    bool operator<(const RegKeyName& other) const;
};

// A key or value name that a .reg file cannot carry as itself: what it says
// is which key, and which value shown with visible escapes (\r, \n, ...).
class EUnwritableRegName : public std::runtime_error {
public:
    explicit EUnwritableRegName(const std::string& message) : std::runtime_error(message) {}
};

// The body of a .reg file, line by line. A name the file cannot carry on its
// own line (a line break or another control character in a key or value
// name, a ']' in a key name, which would end the key's line early) is never
// written: the first such name is noted, nothing more is written, and
// RegFileText refuses the body.
class RegFileLines {
public:
    // Starts "[key]" unless the last section is that key already; an import
    // creates the key of every section it reads.
    void Section(const RegKeyName& key);
    // "[-key]": the key goes with everything below it.
    void KeyRemoval(const RegKeyName& key);
    // A value of the current section with its exact type and bytes: "text"
    // for a REG_SZ that a quoted string can carry, dword: for a four-byte
    // REG_DWORD, hex: for REG_BINARY, hex(N): for everything else (a REG_SZ
    // with a control character or an inner zero as hex(1)), wrapped as
    // regedit wraps.
    void Value(const RegText& name, const RegValue& value);
    // "name"=-: the value of the current section goes.
    void ValueRemoval(const RegText& name);

    const std::vector<std::u16string>& Lines() const { return lines_; }
    // The first name that could not be written, described for a message; empty when there was none.
    const std::string& Refusal() const { return refusal_; }

private:
    bool KeyWritable(const RegKeyName& key);
    bool ValueNameWritable(const RegText& name);

    std::optional<RegKeyName> section_;
    std::vector<std::u16string> lines_;
    std::string refusal_;
};

// The file's text: the header line, an empty line, the comment lines (each
// starting with ';'), the body and a closing empty line, all ending in CRLF.
// Throws EUnwritableRegName when the body refused a name.
std::u16string RegFileText(const std::vector<std::u16string>& comments, const RegFileLines& body);

// The file's bytes: the UTF-16LE byte-order mark and the text in UTF-16LE.
Bytes RegFileBytes(const std::u16string& text);

// The comment line on the registry view a file names its keys in.
extern const char16_t* const kRegFileViewComment;

}  // namespace lumaret

#include "association/reg_export.h"

#include <map>
#include <optional>
#include <vector>

#include "association/file_type_names.h"
#include "association/restore.h"
#include "association/revert.h"
#include "registry/registry.h"

namespace lumaret {

const char16_t* const kRevertExportComment =
    u"; Left out, as a .reg file cannot express it: the revert blanks the default value of "
    u"HKEY_CURRENT_USER\\SOFTWARE\\Classes\\<extension> only while it still names PhotoViewer.FileAssoc.Tiff. "
    u"Importing also creates, empty, any key below that is missing, where the revert leaves a missing key alone.";

namespace {

constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";
constexpr char16_t kViewComment[] =
    u"; Import with the 64-bit reg.exe or regedit (reg import FILE /reg:64 from a 32-bit process) so that the "
    u"entries land in the 64-bit registry view.";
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

std::u16string HexByte(std::uint8_t byte) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

// A REG_SZ's text when a quoted .reg string can carry it exactly: one
// terminating zero code unit, none inside, no line break.
std::optional<RegText> PlainText(const Bytes& data) {
    if (data.size() < 2 || data.size() % 2 != 0)
        return std::nullopt;
    RegText text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    if (text.back() != 0)
        return std::nullopt;
    text.pop_back();
    if (text.find_first_of(std::u16string(u"\r\n\0", 3)) != RegText::npos)
        return std::nullopt;
    return text;
}

// Writes the registry work of an operation as .reg lines. Every key it is
// asked to open exists and holds every value asked about; a text value reads
// as the empty text, so a write that depends on what a value holds is not
// made. Nothing is kept but the lines.
class RegFileRecorder : public RegistryBackend {
public:
    RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask, bool create, KeyHandle* out) override {
        const std::optional<Key> base = KeyOf(parent);
        if (!base)
            return RegStatus::Failed;
        Key key{base->root, Join(base->path, path)};
        // regedit creates the key of every section it reads, so a created
        // key is a section even when nothing is written into it.
        if (create)
            EnsureSection(key);
        const KeyHandle handle = nextHandle_++;
        handles_[handle] = key;
        *out = handle;
        return RegStatus::Ok;
    }

    void CloseKey(KeyHandle key) override { handles_.erase(key); }

    RegStatus SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) override {
        const std::optional<Key> target = KeyOf(key);
        if (!target)
            return RegStatus::Failed;
        EnsureSection(*target);
        AddValueLines(ValueName(name) + u"=", type, data);
        return RegStatus::Ok;
    }

    RegStatus QueryValue(KeyHandle key, const RegText&, RegValue* out) override {
        if (!KeyOf(key))
            return RegStatus::Failed;
        *out = RegValue{ValueType::Sz, Bytes{0, 0}};
        return RegStatus::Ok;
    }

    RegStatus DeleteValue(KeyHandle key, const RegText& name) override {
        const std::optional<Key> target = KeyOf(key);
        if (!target)
            return RegStatus::Failed;
        EnsureSection(*target);
        lines_.push_back(ValueName(name) + u"=-");
        return RegStatus::Ok;
    }

    RegStatus DeleteKey(KeyHandle parent, const RegText& name, AccessMask) override {
        const std::optional<Key> base = KeyOf(parent);
        if (!base)
            return RegStatus::Failed;
        lines_.push_back(u"");
        lines_.push_back(u"[-" + Key{base->root, Join(base->path, name)}.FullName() + u"]");
        section_.reset();
        return RegStatus::Ok;
    }

    RegStatus ListSubkeys(KeyHandle key, std::vector<RegText>* names) override {
        names->clear();
        return KeyOf(key) ? RegStatus::Ok : RegStatus::Failed;
    }

    RegStatus ListValues(KeyHandle key, std::vector<RegText>* names) override {
        names->clear();
        return KeyOf(key) ? RegStatus::Ok : RegStatus::Failed;
    }

    // Only a handle this recorder never gave out fails, and no message is
    // made of a recording.
    std::uint32_t LastErrorCode() const override { return 0; }
    std::u16string ErrorText(std::uint32_t) const override { return u"not recorded"; }

    const std::vector<std::u16string>& Lines() const { return lines_; }

private:
    struct Key {
        RootKey root;
        RegText path;

        std::u16string FullName() const { return path.empty() ? RootKeyName(root) : RootKeyName(root) + u"\\" + path; }
        bool operator==(const Key& other) const { return root == other.root && path == other.path; }
    };

    static RegText Join(const RegText& base, const RegText& relative) {
        if (base.empty())
            return relative;
        if (relative.empty())
            return base;
        return base + u"\\" + relative;
    }

    static std::u16string ValueName(const RegText& name) { return name.empty() ? u"@" : u"\"" + Escaped(name) + u"\""; }

    std::optional<Key> KeyOf(KeyHandle handle) const {
        for (RootKey root : {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine, RootKey::Users}) {
            if (handle == RootHandle(root))
                return Key{root, RegText()};
        }
        const auto found = handles_.find(handle);
        if (found == handles_.end())
            return std::nullopt;
        return found->second;
    }

    void EnsureSection(const Key& key) {
        if (section_ && *section_ == key)
            return;
        lines_.push_back(u"");
        lines_.push_back(u"[" + key.FullName() + u"]");
        section_ = key;
    }

    void AddValueLines(std::u16string line, ValueType type, const Bytes& data) {
        if (type == ValueType::Sz) {
            if (const std::optional<RegText> text = PlainText(data)) {
                lines_.push_back(line + u"\"" + Escaped(*text) + u"\"");
                return;
            }
        }
        if (type == ValueType::Dword && data.size() == 4) {
            line += u"dword:";
            for (std::size_t i = 4; i-- > 0;)
                line += HexByte(data[i]);
            lines_.push_back(line);
            return;
        }
        if (type == ValueType::Binary) {
            line += u"hex:";
        } else {
            line += u"hex(" + FromUtf8(HexOf(static_cast<std::uint32_t>(type))) + u"):";
        }
        // Wrapped as regedit wraps: each line but the last ends in ",\", and
        // continuation lines are indented by two blanks.
        for (std::size_t i = 0; i < data.size(); ++i) {
            std::u16string token = HexByte(data[i]);
            if (i + 1 < data.size())
                token += u",";
            if (i > 0 && line.size() + token.size() + 1 > kMaxLineLength) {
                lines_.push_back(line + u"\\");
                line = u"  ";
            }
            line += token;
        }
        lines_.push_back(line);
    }

    static std::string HexOf(std::uint32_t number) {
        constexpr char kDigits[] = "0123456789abcdef";
        std::string text;
        do {
            text.insert(text.begin(), kDigits[number & 0x0F]);
            number >>= 4;
        } while (number != 0);
        return text;
    }

    std::map<KeyHandle, Key> handles_;
    KeyHandle nextHandle_ = 1;
    std::optional<Key> section_;
    std::vector<std::u16string> lines_;
};

std::u16string FileText(const std::vector<std::u16string>& comments, const std::vector<std::u16string>& body) {
    std::u16string text = kHeader;
    text += u"\r\n\r\n";
    for (const std::u16string& comment : comments)
        text += comment + u"\r\n";
    for (const std::u16string& line : body)
        text += line + u"\r\n";
    text += u"\r\n";
    return text;
}

}  // namespace

std::u16string RestoreRegFileText(FileTypeGroupSet ticked, UserScope scope) {
    RegFileRecorder recorder;
    // The view only picks the registry view of the calls; the key names are
    // the same, and a .reg file names keys as the 64-bit view shows them.
    RestoreAssociations(recorder, ticked, RegistryView::Wide64, scope);
    const std::u16string types = ticked.Empty() ? u"no file type" : FileTypeGroupList(ticked);
    const std::u16string scopeName = scope == UserScope::AllUsers ? u"machine" : u"user";
    const std::u16string comment = u"; Restore of Windows Photo Viewer for " + types + u" with scope " + scopeName +
                                   u": every entry the restore writes is below; a .reg file can express all of "
                                   u"them, so nothing is left out.";
    return FileText({comment, kViewComment}, recorder.Lines());
}

std::u16string RevertRegFileText() {
    RegFileRecorder recorder;
    RevertAssociations(recorder, RegistryView::Wide64);
    return FileText({kRevertExportComment, kViewComment}, recorder.Lines());
}

Bytes RegFileBytes(const std::u16string& text) {
    Bytes bytes = {0xFF, 0xFE};
    bytes.reserve(2 + text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

}  // namespace lumaret

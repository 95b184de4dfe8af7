// The catalogue: every key and value of the viewer's registration, as data,
// in the order the restore writes them. A row is known by its key and value
// name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "association/user_hive.h"
#include "registry/registry_types.h"

namespace lumaret {

// The six file-type groups, in the order the restore takes them.
enum class FileTypeGroup : std::uint8_t { Bmp, Jpeg, Png, Gif, Tiff, Wdp };
constexpr int kFileTypeGroupCount = 6;

class FileTypeGroupSet {
public:
    constexpr FileTypeGroupSet() = default;
    static constexpr FileTypeGroupSet All() { return FileTypeGroupSet(0x3F); }
    static constexpr FileTypeGroupSet None() { return FileTypeGroupSet(0); }

    constexpr bool Has(FileTypeGroup g) const { return (bits_ & Bit(g)) != 0; }
    constexpr FileTypeGroupSet& Set(FileTypeGroup g, bool on = true) {
        bits_ = static_cast<std::uint8_t>(on ? (bits_ | Bit(g)) : (bits_ & ~Bit(g)));
        return *this;
    }
    constexpr bool Empty() const { return bits_ == 0; }
    friend constexpr bool operator==(FileTypeGroupSet a, FileTypeGroupSet b) { return a.bits_ == b.bits_; }

private:
    constexpr explicit FileTypeGroupSet(std::uint8_t bits) : bits_(bits) {}
    static constexpr std::uint8_t Bit(FileTypeGroup g) { return static_cast<std::uint8_t>(1u << static_cast<int>(g)); }
    std::uint8_t bits_ = 0;
};

// Who the restore serves: "Just me" or "All users on this computer".
enum class UserScope { CurrentUser, AllUsers };

// Where the viewer's own registration goes (the application key, the six
// ProgIDs and the capabilities): the machine's, which needs administrator
// rights, or the user's own hive (the per-user mode), which needs none and
// touches nothing under HKEY_LOCAL_MACHINE.
enum class Registration { Machine, PerUser };

// The root the catalogue's rows are named from, and the part before each
// row's key: HKEY_LOCAL_MACHINE as the rows are written, or a user hive, where
// the same paths ("\SOFTWARE\Classes\...", "\SOFTWARE\Microsoft\...")
// follow the hive's own prefix.
struct RegistrationBase {
    RootKey root = RootKey::LocalMachine;
    RegText prefix;

    RegText Key(const RegText& rowKey) const { return prefix + rowKey; }
};

// HKEY_LOCAL_MACHINE for the machine's registration; `hive` for the per-user
// mode's.
RegistrationBase RegistrationBaseOf(Registration registration, const UserHive& hive);

enum class RowKind {
    Text,      // REG_SZ
    Dword,     // REG_DWORD
    WideText,  // REG_BINARY holding UTF-16LE text and one zero code unit
    KeyOnly,   // creates or opens its key, writes nothing
};

struct CatalogueRow {
    RootKey root;
    const char16_t* key;    // from the root, leading backslash
    const char16_t* value;  // empty: the key's default value
    RowKind kind;
    const char16_t* text;  // Text and WideText rows
    std::uint32_t dword;   // Dword rows
};

struct ExtensionRow {
    const char16_t* extension;
    FileTypeGroup group;
};

// The texts several rows share.
extern const char16_t* const kFullScreenCommand;
extern const char16_t* const kOpenVerbText;
extern const char16_t* const kBitmapTypeName;
extern const char16_t* const kJpegTypeName;
extern const char16_t* const kGifPngTypeName;

// The ProgID written for every extension: its per-user class value, the name
// of its open-with values, and the TIFF capability entries ("...Tiff").
extern const char16_t* const kExtensionProgId;
extern const char16_t* const kClassesKeyPrefix;   // "\SOFTWARE\Classes\"
extern const char16_t* const kFileExtsKeyPrefix;  // "\SOFTWARE\...\Explorer\FileExts\"
extern const char16_t* const kOpenWithSuffix;     // "\OpenWithProgids"
// The viewer's application registration, "\Applications\photoviewer.dll",
// as a class name (MachineClassKeyOf gives its key).
extern const char16_t* const kApplicationKey;
extern const char16_t* const kCapabilitiesKey;
extern const char16_t* const kFileAssociationsKey;
// The drop target ("Clsid") of the open verb of the viewer and its ProgIDs.
extern const char16_t* const kViewerDropTarget;
// HKEY_CURRENT_USER: where the restore keeps the per-user class value of
// another program that it replaces, one value per extension (".jpg"), for
// the revert to give back.
extern const char16_t* const kPreviousClassValuesKey;

// The application registration ("Applications\photoviewer.dll": its open
// and print verbs) then the six ProgIDs, always written, in the machine's
// classes (HKEY_LOCAL_MACHINE\SOFTWARE\Classes, named directly), or below
// the user hive's own SOFTWARE\Classes (RegistrationBase).
const std::vector<CatalogueRow>& ApplicationAndProgIdRows();
// The thirteen extensions with their groups, in catalogue order.
const std::array<ExtensionRow, 13>& ExtensionRows();
// The extension rows of the ticked groups, group by group in restore order.
std::vector<ExtensionRow> TickedExtensionRows(FileTypeGroupSet ticked);
// The viewer's capability texts (HKEY_LOCAL_MACHINE).
const std::vector<CatalogueRow>& CapabilityRows();
// The viewer's capability entries, extension to ProgID (HKEY_LOCAL_MACHINE).
const std::vector<CatalogueRow>& FileAssociationRows();
// The ProgID the viewer's capability entry gives `extension` (".jpg":
// "PhotoViewer.FileAssoc.Jpeg"); empty for an extension without one (".ico").
RegText CapabilityProgIdOf(const RegText& extension);
// The six ProgIDs the restore writes, as class names ("\PhotoViewer.
// FileAssoc.Bitmap"), in catalogue order.
const std::array<const char16_t*, 6>& ProgIdKeys();

// Whether a per-user class value names a program other than the viewer: any
// value but an empty text and the viewer's own ProgID. The restore keeps such
// a value; the revert forgets a kept one once the class value is such.
bool NamesAnotherProgram(const RegValue& classValue);

// A wide-text value: UTF-16LE code units, then one zero code unit.
Bytes WideTextBytes(const RegText& text);

// The per-user class key and open-with key of an extension, from the root.
RegText ClassKeyOf(const RegText& extension);
RegText OpenWithKeyOf(const RegText& extension);
// The key of a class (a name with a leading backslash: "\jpegfile") in the
// machine's classes, from HKEY_LOCAL_MACHINE; a RegistrationBase puts it
// below a user hive's own classes.
RegText MachineClassKeyOf(const RegText& className);
// The machine-wide open-with key the "All users" restore fills.
RegText MachineOpenWithKeyOf(const RegText& extension);

}  // namespace lumaret

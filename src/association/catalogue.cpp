/*
 * Holds the viewer's registration as constant tables, together with the small functions that look
 * rows up and build registry keys. Nothing here touches the registry: callers take the rows and
 * keys and do the reading and writing themselves. Keys are spelled from the root with a leading
 * backslash, so RegistrationBaseOf can supply a root and prefix that put the same rows under the
 * machine or under a user hive. Each table is built on its first call and then handed out by
 * reference, while TickedExtensionRows returns a fresh list. CapabilityProgIdOf searches the same
 * association rows that callers get from FileAssociationRows.
 */
#include "association/catalogue.h"

#include <optional>

#include "registry/registry.h"

namespace lumaret {

// Both the open and the print commands use this text. The environment variables stay unexpanded
// here, and %1 is where the shell puts the picture's path.
const char16_t* const kFullScreenCommand =
    u"%SystemRoot%\\System32\\rundll32.exe \"%ProgramFiles%\\Windows Photo Viewer\\PhotoViewer.dll\", "
    u"ImageView_Fullscreen %1";
// An indirect string: the shell loads the text from the DLL's resources by the number after the
// minus sign, so the name follows the display language.
const char16_t* const kOpenVerbText = u"@%ProgramFiles%\\Windows Photo Viewer\\photoviewer.dll,-3043";
const char16_t* const kBitmapTypeName = u"@%ProgramFiles%\\Windows Photo Viewer\\photoviewer.dll,-3056";
const char16_t* const kJpegTypeName = u"@%ProgramFiles%\\Windows Photo Viewer\\photoviewer.dll,-3055";
const char16_t* const kGifPngTypeName = u"@%ProgramFiles%\\Windows Photo Viewer\\photoviewer.dll,-3057";

// The application rows spell their keys below this one.
#define LUMARET_APPLICATION_KEY u"\\Applications\\photoviewer.dll"
// The machine's class keys, named in HKEY_LOCAL_MACHINE: the merged
// HKEY_CLASSES_ROOT view would write into a per-user copy of a key where the
// user has one, and an elevated process should not use it at all.
#define LUMARET_MACHINE_CLASSES u"\\SOFTWARE\\Classes"

// Begins with a backslash but leaves out the classes path, so it can be passed to
// MachineClassKeyOf like any other class name.
const char16_t* const kApplicationKey = LUMARET_APPLICATION_KEY;
// The rows of ApplicationAndProgIdRows do not create this ProgID, and ProgIdKeys does not list it;
// here it is only referred to by name.
const char16_t* const kExtensionProgId = u"PhotoViewer.FileAssoc.Tiff";
// Ends with a backslash because extensions such as ".jpg" bring none, unlike the class names that
// MachineClassKeyOf takes.
const char16_t* const kClassesKeyPrefix = u"\\SOFTWARE\\Classes\\";
const char16_t* const kFileExtsKeyPrefix = u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
const char16_t* const kOpenWithSuffix = u"\\OpenWithProgids";
const char16_t* const kCapabilitiesKey = u"\\SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities";
// Repeats the path of kCapabilitiesKey in full, so a change to one has to be made in the other.
const char16_t* const kFileAssociationsKey =
    u"\\SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations";
const char16_t* const kViewerDropTarget = u"{FFE2A43C-56B9-4bf5-9A79-CC6D4285608A}";
const char16_t* const kPreviousClassValuesKey = u"\\Software\\Morvane\\Lumaret\\Previous";

namespace {

constexpr RootKey kLM = RootKey::LocalMachine;
// An empty name, not a null pointer, selects a key's default value.
constexpr const char16_t* kDefault = u"";
constexpr const char16_t* kPrintDropTarget = u"{60fd46de-f830-4894-a628-6fa81bc0190d}";

// The row keeps the pointers it is given and copies no text, so arguments must outlive the static
// tables; literals and the constants above do. The same holds for the helpers below.
CatalogueRow Sz(RootKey root, const char16_t* key, const char16_t* value, const char16_t* text) {
    return {root, key, value, RowKind::Text, text, 0};
}
// Text is null in these rows, so a reader must look at the kind before using it.
CatalogueRow Dw(const char16_t* key, const char16_t* value, std::uint32_t dword) {
    return {kLM, key, value, RowKind::Dword, nullptr, dword};
}
// Differs from Sz only in the row kind, which makes the text go out as binary UTF-16LE data
// instead of REG_SZ. Choosing the wrong helper changes the registry type, not the text.
CatalogueRow Wide(const char16_t* key, const char16_t* value, const char16_t* text) {
    return {kLM, key, value, RowKind::WideText, text, 0};
}
// The value name is set to the empty text although nothing is written, so every row has a usable
// name; only the text is null.
CatalogueRow KeyOnly(const char16_t* key) {
    return {kLM, key, kDefault, RowKind::KeyOnly, nullptr, 0};
}

}  // namespace

// Adjacent literals are joined at compile time, so the first key becomes
// "\SOFTWARE\Classes\Applications\photoviewer.dll\shell\open". The macros exist for this, since
// the pointer constants could not be joined that way. Row order is the write order, and the class
// names spelled here have to agree with ProgIdKeys.
const std::vector<CatalogueRow>& ApplicationAndProgIdRows() {
    static const std::vector<CatalogueRow> rows = {
        Sz(kLM, LUMARET_MACHINE_CLASSES LUMARET_APPLICATION_KEY u"\\shell\\open", u"MuiVerb",
           u"@photoviewer.dll,-3043"),
        Wide(LUMARET_MACHINE_CLASSES LUMARET_APPLICATION_KEY u"\\shell\\open\\command", kDefault, kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES LUMARET_APPLICATION_KEY u"\\shell\\open\\DropTarget", u"Clsid",
           kViewerDropTarget),
        KeyOnly(LUMARET_MACHINE_CLASSES LUMARET_APPLICATION_KEY u"\\shell\\print"),
        Wide(LUMARET_MACHINE_CLASSES LUMARET_APPLICATION_KEY u"\\shell\\print\\command", kDefault, kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES LUMARET_APPLICATION_KEY u"\\shell\\print\\DropTarget", u"Clsid",
           kPrintDropTarget),

        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Bitmap", u"ImageOptionFlags", 1),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Bitmap", u"FriendlyTypeName", kBitmapTypeName),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Bitmap\\DefaultIcon", kDefault,
           u"%SystemRoot%\\System32\\imageres.dll,-70"),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Bitmap\\shell\\open\\command", kDefault,
             kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Bitmap\\shell\\open\\DropTarget", u"Clsid",
           kViewerDropTarget),

        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.JFIF", u"EditFlags", 0x10000),
        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.JFIF", u"ImageOptionFlags", 1),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.JFIF", u"FriendlyTypeName", kJpegTypeName),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.JFIF\\DefaultIcon", kDefault,
           u"%SystemRoot%\\System32\\imageres.dll,-72"),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.JFIF\\shell\\open", u"MuiVerb", kOpenVerbText),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.JFIF\\shell\\open\\command", kDefault,
             kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.JFIF\\shell\\open\\DropTarget", u"Clsid",
           kViewerDropTarget),

        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Jpeg", u"EditFlags", 0x10000),
        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Jpeg", u"ImageOptionFlags", 1),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Jpeg", u"FriendlyTypeName", kJpegTypeName),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Jpeg\\DefaultIcon", kDefault,
           u"%SystemRoot%\\System32\\imageres.dll,-72"),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Jpeg\\shell\\open", u"MuiVerb", kOpenVerbText),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Jpeg\\shell\\open\\command", kDefault,
             kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Jpeg\\shell\\open\\DropTarget", u"Clsid",
           kViewerDropTarget),

        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Gif", u"ImageOptionFlags", 1),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Gif", u"FriendlyTypeName", kGifPngTypeName),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Gif\\DefaultIcon", kDefault,
           u"%SystemRoot%\\System32\\imageres.dll,-83"),
        KeyOnly(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Gif\\shell\\open"),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Gif\\shell\\open\\command", kDefault,
             kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Gif\\shell\\open\\DropTarget", u"Clsid",
           kViewerDropTarget),

        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Png", u"ImageOptionFlags", 1),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Png", u"FriendlyTypeName", kGifPngTypeName),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Png\\DefaultIcon", kDefault,
           u"%SystemRoot%\\System32\\imageres.dll,-71"),
        KeyOnly(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Png\\shell\\open"),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Png\\shell\\open\\command", kDefault,
             kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Png\\shell\\open\\DropTarget", u"Clsid",
           kViewerDropTarget),

        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Wdp", u"ImageOptionFlags", 1),
        Dw(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Wdp", u"EditFlags", 0x10000),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Wdp\\DefaultIcon", kDefault,
           u"%SystemRoot%\\System32\\wmphoto.dll,-400"),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Wdp\\shell\\open", kDefault, kOpenVerbText),
        Wide(LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Wdp\\shell\\open\\command", kDefault,
             kFullScreenCommand),
        Sz(kLM, LUMARET_MACHINE_CLASSES u"\\PhotoViewer.FileAssoc.Wdp\\shell\\open\\DropTarget", u"Clsid",
           kViewerDropTarget),
    };
    return rows;
}

#undef LUMARET_APPLICATION_KEY

// The size is part of the type, so a new extension means changing 13 here, in the table and in the
// header. With too few rows the remaining ones would be filled with a null extension and the Bmp
// group.
const std::array<ExtensionRow, 13>& ExtensionRows() {
    static const std::array<ExtensionRow, 13> rows = {{
        {u".bmp", FileTypeGroup::Bmp},
        {u".dib", FileTypeGroup::Bmp},
        {u".ico", FileTypeGroup::Bmp},
        {u".jpg", FileTypeGroup::Jpeg},
        {u".jpeg", FileTypeGroup::Jpeg},
        {u".jpe", FileTypeGroup::Jpeg},
        {u".jfif", FileTypeGroup::Jpeg},
        {u".png", FileTypeGroup::Png},
        {u".gif", FileTypeGroup::Gif},
        {u".tiff", FileTypeGroup::Tiff},
        {u".tif", FileTypeGroup::Tiff},
        {u".wdp", FileTypeGroup::Wdp},
        {u".jxr", FileTypeGroup::Wdp},
    }};
    return rows;
}

// Walks the groups in enum order and picks each one's extensions from the table. Ticking Gif and
// Jpeg gives .jpg, .jpeg, .jpe, .jfif, .gif, whatever order they were ticked in; an empty set
// gives an empty list.
std::vector<ExtensionRow> TickedExtensionRows(FileTypeGroupSet ticked) {
    std::vector<ExtensionRow> rows;
    // Relies on the groups being numbered from 0 without gaps. A group added to the enum without
    // raising kFileTypeGroupCount would be passed over.
    for (int g = 0; g < kFileTypeGroupCount; ++g) {
        const auto group = static_cast<FileTypeGroup>(g);
        if (!ticked.Has(group)) {
            continue;
        }
        for (const ExtensionRow& row : ExtensionRows()) {
            // Extensions of one group keep their table order.
            if (row.group == group) {
                rows.push_back(row);
            }
        }
    }
    return rows;
}

// These are plain text rows, although their values are indirect strings like the type names above.
const std::vector<CatalogueRow>& CapabilityRows() {
    static const std::vector<CatalogueRow> rows = {
        Sz(kLM, kCapabilitiesKey, u"ApplicationDescription",
           u"@%ProgramFiles%\\Windows Photo Viewer\\photoviewer.dll,-3069"),
        Sz(kLM, kCapabilitiesKey, u"ApplicationName", u"@%ProgramFiles%\\Windows Photo Viewer\\photoviewer.dll,-3009"),
    };
    return rows;
}

// Here the value name is the extension and the text is its ProgID. The mapping is finer than the
// groups: .jfif belongs to the Jpeg group but has the JFIF ProgID. There is no row for .ico.
const std::vector<CatalogueRow>& FileAssociationRows() {
    static const std::vector<CatalogueRow> rows = {
        Sz(kLM, kFileAssociationsKey, u".jpg", u"PhotoViewer.FileAssoc.Jpeg"),
        Sz(kLM, kFileAssociationsKey, u".jpeg", u"PhotoViewer.FileAssoc.Jpeg"),
        Sz(kLM, kFileAssociationsKey, u".jpe", u"PhotoViewer.FileAssoc.Jpeg"),
        Sz(kLM, kFileAssociationsKey, u".wdp", u"PhotoViewer.FileAssoc.Wdp"),
        Sz(kLM, kFileAssociationsKey, u".jxr", u"PhotoViewer.FileAssoc.Wdp"),
        Sz(kLM, kFileAssociationsKey, u".jfif", u"PhotoViewer.FileAssoc.JFIF"),
        Sz(kLM, kFileAssociationsKey, u".dib", u"PhotoViewer.FileAssoc.Bitmap"),
        Sz(kLM, kFileAssociationsKey, u".png", u"PhotoViewer.FileAssoc.Png"),
        Sz(kLM, kFileAssociationsKey, u".bmp", u"PhotoViewer.FileAssoc.Bitmap"),
        Sz(kLM, kFileAssociationsKey, u".gif", u"PhotoViewer.FileAssoc.Gif"),
        Sz(kLM, kFileAssociationsKey, u".tif", kExtensionProgId),
        Sz(kLM, kFileAssociationsKey, u".tiff", kExtensionProgId),
    };
    return rows;
}

// The leading backslash lets each name go straight into MachineClassKeyOf. Nothing ties this list
// to the rows of ApplicationAndProgIdRows, so a ProgID added or removed there must be changed here
// too.
const std::array<const char16_t*, 6>& ProgIdKeys() {
    static const std::array<const char16_t*, 6> keys = {
        u"\\PhotoViewer.FileAssoc.Bitmap", u"\\PhotoViewer.FileAssoc.JFIF", u"\\PhotoViewer.FileAssoc.Jpeg",
        u"\\PhotoViewer.FileAssoc.Gif",    u"\\PhotoViewer.FileAssoc.Png",  u"\\PhotoViewer.FileAssoc.Wdp",
    };
    return keys;
}

// Scans the association rows and returns the first match. The extension needs its dot, as the rows
// spell it: ".wdp" and ".jxr" both give "PhotoViewer.FileAssoc.Wdp".
RegText CapabilityProgIdOf(const RegText& extension) {
    for (const CatalogueRow& row : FileAssociationRows()) {
        if (row.value == extension)
            return row.text;
    }
    return RegText();
}

// A value that TextOf cannot give as text counts as another program's, so it is treated as
// something to keep. "jpegfile" gives true; an empty text and "PhotoViewer.FileAssoc.Tiff" give
// false. Only that one ProgID is compared, so the viewer's other ProgIDs also give true.
bool NamesAnotherProgram(const RegValue& classValue) {
    const std::optional<RegText> text = TextOf(classValue);
    // The missing-text test must come first, because the later tests dereference the optional.
    return !text || (!text->empty() && *text != kExtensionProgId);
}

Bytes WideTextBytes(const RegText& text) {
    return TextValueBytes(text);
}

// The hive is read only for the per-user mode, so its contents do not matter for the machine's
// registration.
RegistrationBase RegistrationBaseOf(Registration registration, const UserHive& hive) {
    // The default base has HKEY_LOCAL_MACHINE and an empty prefix, so its Key function returns row
    // keys unchanged.
    if (registration == Registration::Machine)
        return RegistrationBase();
    return RegistrationBase{hive.root, hive.prefix};
}

// For ".jpg" this gives "\SOFTWARE\Classes\.jpg". No hive prefix is included; the caller has to
// add it.
RegText ClassKeyOf(const RegText& extension) {
    return kClassesKeyPrefix + extension;
}

// For ".jpg" the key ends in "\Explorer\FileExts\.jpg\OpenWithProgids". This is Explorer's own
// per-extension branch, not the classes branch that ClassKeyOf uses.
RegText OpenWithKeyOf(const RegText& extension) {
    return kFileExtsKeyPrefix + extension + kOpenWithSuffix;
}

// No separator is inserted: "\jpegfile" gives "\SOFTWARE\Classes\jpegfile", but "jpegfile" would
// give "\SOFTWARE\Classesjpegfile".
RegText MachineClassKeyOf(const RegText& className) {
    return LUMARET_MACHINE_CLASSES + className;
}

// Unlike OpenWithKeyOf, this goes below the classes branch: ".png" gives
// "\SOFTWARE\Classes\.png\OpenWithProgids".
RegText MachineOpenWithKeyOf(const RegText& extension) {
    return kClassesKeyPrefix + extension + kOpenWithSuffix;
}

#undef LUMARET_MACHINE_CLASSES

}  // namespace lumaret

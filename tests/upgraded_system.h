// A machine as a Windows 10 upgraded from Windows 7 looks, with the viewer's
// old registration and a user's own choices beside it: the state the
// snapshot tests take a snapshot of and expect back. The same seed serves
// the memory registry and the real one under Wine.
#pragma once

#include <string>
#include <vector>

#include "association/catalogue.h"
#include "registry/registry.h"
#include "registry_values.h"

namespace lumaret::test {

inline RegValue Typed(ValueType type, const RegText& text) {
    return {type, TextValueBytes(text)};
}

struct SeedEntry {
    RootKey root;
    RegText key;  // from the root, no leading backslash
    RegText value;
    RegValue data;
};

// The values of the seed; every key on their paths is created.
inline std::vector<SeedEntry> UpgradedSystemEntries() {
    const RootKey cu = RootKey::CurrentUser;
    const RootKey lm = RootKey::LocalMachine;
    const RegValue multi{ValueType::MultiSz, TextValueBytes(RegText(u"one\0two\0", 8))};
    const RegValue qword{ValueType::Qword, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::vector<SeedEntry> entries = {
        // The user's choices of other programs, one of them REG_EXPAND_SZ.
        {cu, u"SOFTWARE\\Classes\\.jpg", u"", Sz(u"OtherViewer.jpg")},
        {cu, u"SOFTWARE\\Classes\\.png", u"", Typed(ValueType::ExpandSz, u"%OtherViewer%.png")},
        {cu, u"SOFTWARE\\Classes\\.gif", u"", Sz(u"")},
        {cu, u"SOFTWARE\\Classes\\.tif", u"", Sz(kExtensionProgId)},
        {cu, u"SOFTWARE\\Classes\\.bmp", u"Extra", multi},
        // Other programs' open-with entries, and the viewer's own old one.
        {cu,
         u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg\\OpenWithProgids",
         u"OtherViewer.jpg",
         {ValueType::None, {}}},
        {cu,
         u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.png\\OpenWithProgids",
         kExtensionProgId,
         {ValueType::None, {}}},
        {cu, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.png\\OpenWithList", u"a",
         Sz(u"other.exe")},
        {lm, u"SOFTWARE\\Classes\\.jpg\\OpenWithProgids", u"jpegfile", {ValueType::None, {}}},
        // The system's own drop targets: the viewer's (other letter case) and
        // another program's.
        {lm, u"SOFTWARE\\Classes\\jpegfile\\shell\\open\\DropTarget", u"Clsid",
         Sz(u"{ffe2a43c-56b9-4BF5-9a79-cc6d4285608a}")},
        {lm, u"SOFTWARE\\Classes\\pngfile\\shell\\open\\DropTarget", u"Clsid",
         Sz(u"{11111111-2222-3333-4444-555555555555}")},
        // The application key with an open verb of its own.
        {lm, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open", u"MuiVerb", Sz(u"@old,-1")},
        {lm, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open\\command", u"",
         Typed(ValueType::ExpandSz, u"old.exe %1")},
        {lm, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open\\DropTarget", u"Old", qword},
        // Capabilities with a value of the user's beside the viewer's.
        {lm, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u"ApplicationName", Sz(u"Old name")},
        {lm, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u"Note",
         Sz(u"He said \"hi\" \\ caf\u00e9 \u65e5\u672c\r\nsecond line")},
        {lm, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u"Multi", multi},
        {lm, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u"Size", qword},
        {lm, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u"Raw", {ValueType::Binary, {0, 255, 7}}},
        {lm, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u"Odd", {static_cast<ValueType>(0x20), {9}}},
        // The program's own settings.
        {cu, u"Software\\Morvane\\Lumaret", u"Rotation", Dword(3)},
    };
    // The full list of thirteen associations an upgraded system carries.
    for (const ExtensionRow& row : ExtensionRows()) {
        entries.push_back({lm, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations",
                           row.extension, Sz(kExtensionProgId)});
    }
    // All seven ProgIDs, each with data other than the catalogue's and an
    // entry of its own.
    std::vector<RegText> progIds;
    for (const char16_t* key : ProgIdKeys())
        progIds.push_back(RegText(key).substr(1));
    progIds.push_back(kExtensionProgId);
    for (const RegText& progId : progIds) {
        entries.push_back({lm, u"SOFTWARE\\Classes\\" + progId, u"", Sz(u"Old " + progId)});
        entries.push_back({lm, u"SOFTWARE\\Classes\\" + progId, u"EditFlags", Dword(0x10000)});
        entries.push_back({lm, u"SOFTWARE\\Classes\\" + progId + u"\\shell\\open\\command", u"",
                           Typed(ValueType::ExpandSz, u"old %1")});
        entries.push_back({lm, u"SOFTWARE\\Classes\\" + progId + u"\\shell\\edit", u"", Sz(u"Edit")});
    }
    return entries;
}

// Writes the seed, and the root-level keys every Windows has, through the
// registry layer, in the 64-bit view where the commands work on 64-bit
// Windows: a 32-bit test process would otherwise seed the 32-bit view
// (Wow6432Node), which the commands never look at.
inline void SeedUpgradedSystem(RegistryBackend& backend) {
    for (const auto& [root, key] : {std::pair{RootKey::CurrentUser, u"SOFTWARE\\Classes"},
                                    std::pair{RootKey::LocalMachine, u"SOFTWARE\\Classes"}}) {
        Registry reg(backend, root, kAllAccessView);
        (void)reg.OpenRegistryKey(RegText(u"\\") + key, CreateMode::CreateMissing);
    }
    for (const SeedEntry& entry : UpgradedSystemEntries()) {
        Registry reg(backend, entry.root, kAllAccessView);
        if (reg.OpenRegistryKey(u"\\" + entry.key, CreateMode::CreateMissing))
            reg.WriteRawValue(entry.value, entry.data);
    }
}

}  // namespace lumaret::test

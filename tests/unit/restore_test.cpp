/*
 * Runs RestoreAssociations against an in-memory registry and checks what it leaves there, in which
 * order it writes, with which access masks it opens keys and where an error stops it. Most
 * expected entries are read from the catalogue tables, and a handful are spelled out by hand.
 * Seeds and faults go into the store before the restore; values, the call log or a snapshot are
 * read after it. The tests rely on one order: application and ProgID rows, extension rows,
 * capability rows, then the registered application. The failure tests use it to tell what must be
 * present and what must not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "association/catalogue.h"
#include "association/restore.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Sz;

// The store takes paths without a leading backslash, so \SOFTWARE\Classes\.jpg becomes
// SOFTWARE\Classes\.jpg. Exactly one character goes, whatever it is: a key passed in without the
// backslash would lose its first letter and the lookup would miss.
RegText Strip(const char16_t* key) {
    return RegText(key).substr(1);  // catalogue keys start with a backslash
}

// The labels of the rows in the order their values were written, read back
// from the call log (key-only rows leave no write).
std::vector<std::string> WrittenValues(const MemoryRegistryBackend& reg) {
    std::vector<std::string> out;
    for (const BackendCallRecord& call : reg.Calls()) {
        // The kind alone decides, not the status, so the result lists the writes that were asked
        // for; opening and closing calls are passed over.
        if (call.kind == BackendCall::SetValue) {
            // A default value has an empty name, so its label ends in the bar, as in
            // SOFTWARE\Classes\.jpg| for a class value. The expected labels in the order test are
            // built the same way.
            out.push_back(ToUtf8(call.path) + "|" + ToUtf8(call.name));
        }
    }
    return out;
}

// A wide text becomes UTF-16 bytes, low byte first, with its terminator. The sizes follow from
// that: the command has 113 characters, and 113 plus one terminator at two bytes each make 228.
// The four other texts have 58 characters, so 59 times 2 gives 118.
TEST(RestoreTest, WideTextValuesHaveTheirExactBytes) {
    EXPECT_EQ(WideTextBytes(kFullScreenCommand).size(), 228u);
    for (const char16_t* text : {kOpenVerbText, kBitmapTypeName, kJpegTypeName, kGifPngTypeName}) {
        EXPECT_EQ(WideTextBytes(text).size(), 118u);
    }
    const Bytes t2 = WideTextBytes(kOpenVerbText);
    // The size alone would not show a swapped byte order. Here 40 00 25 00 50 00 72 00 reads @%Pr,
    // and the tail 34 00 33 00 00 00 reads 43 followed by the terminator.
    EXPECT_EQ(Bytes(t2.begin(), t2.begin() + 8), (Bytes{0x40, 0, 0x25, 0, 0x50, 0, 0x72, 0}));
    EXPECT_EQ(Bytes(t2.end() - 6, t2.end()), (Bytes{0x34, 0, 0x33, 0, 0, 0}));
    EXPECT_EQ(ToUtf8(kFullScreenCommand),
              "%SystemRoot%\\System32\\rundll32.exe \"%ProgramFiles%\\Windows Photo Viewer\\PhotoViewer.dll\", "
              "ImageView_Fullscreen %1");
}

TEST(RestoreTest, WritesEveryRowWithItsTypeAndBytes) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);

    // A few rows spelled out, so a slip in the catalogue's data shows.
    struct Expect {
        RootKey root;
        const char16_t* key;
        const char16_t* name;
        ValueType type;
        // In bytes, and for a text with its terminator: PhotoViewer.FileAssoc.Tiff has 26
        // characters, so 27 times 2 gives 54, and an empty text still takes 2.
        std::size_t size;
    } const spotChecks[] = {
        {RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open", u"MuiVerb",
         ValueType::Sz, 46},
        {RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\print\\command", u"",
         ValueType::Binary, 228},
        {RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF", u"EditFlags", ValueType::Dword, 4},
        {RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg", u"FriendlyTypeName",
         ValueType::Binary, 118},
        {RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Wdp\\shell\\open", u"", ValueType::Binary,
         118},
        {RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Wdp\\DefaultIcon", u"", ValueType::Sz, 78},
        {RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jxr", u"", ValueType::Sz, 54},
        {RootKey::CurrentUser,
         u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.dib\\OpenWithProgids",
         u"PhotoViewer.FileAssoc.Tiff", ValueType::Sz, 2},
        {RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations", u".jfif",
         ValueType::Sz, 54},
    };
    for (const Expect& e : spotChecks) {
        const auto value = reg.Get(e.root, e.key, e.name);
        // An assert and not an expect, because the next two checks look into the optional, which
        // must not be empty then.
        ASSERT_TRUE(value) << ToUtf8(e.key) << " " << ToUtf8(e.name);
        EXPECT_EQ(value->type, e.type) << ToUtf8(e.key);
        EXPECT_EQ(value->data.size(), e.size) << ToUtf8(e.key);
    }
    // The Wdp class carries its verb text as the default value of the open key, so a MuiVerb there
    // would be a mix-up with another class, and it has no type name. No class key is made for
    // PhotoViewer.FileAssoc.Tiff either, although the extension entries name that ProgID.
    EXPECT_FALSE(
        reg.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Wdp\\shell\\open", u"MuiVerb"));
    EXPECT_FALSE(reg.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Wdp", u"FriendlyTypeName"));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Tiff"));
    // Numbers are stored low byte first: 00 00 01 00 is 0x00010000, or 65536.
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Wdp", u"EditFlags")->data,
              (Bytes{0x00, 0x00, 0x01, 0x00}));

    // The tables are taken by address, so the loop goes over the catalogue's own rows and copies
    // nothing. The key has to exist for any kind of row; the kind then decides how the value is
    // compared.
    for (const auto* rows : {&ApplicationAndProgIdRows(), &CapabilityRows(), &FileAssociationRows()}) {
        for (const CatalogueRow& row : *rows) {
            SCOPED_TRACE(ToUtf8(row.key) + "|" + ToUtf8(row.value));
            ASSERT_TRUE(reg.KeyExists(row.root, Strip(row.key)));
            // Such a row asks for an empty key, so no other row may put a value into it. There is
            // nothing to fetch, and the comparison below is skipped.
            if (row.kind == RowKind::KeyOnly) {
                EXPECT_TRUE(reg.ValueNames(row.root, Strip(row.key)).empty());
                continue;
            }
            const auto value = reg.Get(row.root, Strip(row.key), row.value);
            ASSERT_TRUE(value);
            switch (row.kind) {
                case RowKind::Text:
                    EXPECT_EQ(*value, Sz(row.text));
                    break;
                case RowKind::WideText:
                    EXPECT_EQ(*value, (RegValue{ValueType::Binary, WideTextBytes(row.text)}));
                    break;
                // Number rows end up here. The three lower bytes are joined, so 00 00 01 gives 1
                // << 16 = 65536; the comparison therefore holds for row numbers below 2^24.
                default:
                    EXPECT_EQ(value->type, ValueType::Dword);
                    EXPECT_EQ(value->data[0] | value->data[1] << 8 | value->data[2] << 16, static_cast<int>(row.dword));
            }
        }
    }
    // An extension is entered in two per-user places. In the class key the default value's text is
    // the ProgID; in the open-with key the ProgID is the name of the value and its data is an
    // empty text.
    for (const ExtensionRow& row : ExtensionRows()) {
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, Strip(ClassKeyOf(row.extension).c_str()), u""), Sz(kExtensionProgId));
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, Strip(OpenWithKeyOf(row.extension).c_str()), kExtensionProgId),
                  Sz(u""));
    }
}

TEST(RestoreTest, WritesInCatalogueOrderWithOneOpenPerKeyAndOneWritePerValue) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);

    std::vector<std::string> expected;
    // A set, because several rows can share a key; the number of distinct keys is what the count
    // of openings further down starts from.
    std::set<std::string> keys;
    for (const auto* rows : {&ApplicationAndProgIdRows(), &CapabilityRows(), &FileAssociationRows()}) {
        for (const CatalogueRow& row : *rows) {
            keys.insert(ToUtf8(row.key));
        }
    }
    std::vector<std::string> written = WrittenValues(reg);
    // The first 40 writes are the application and ProgID rows, the last 14
    // the capability texts and entries.
    std::size_t i = 0;
    // The index runs on through all the loops, so a value written out of turn, twice or not at all
    // shifts what follows and shows up as a mismatch.
    for (const CatalogueRow& row : ApplicationAndProgIdRows()) {
        if (row.kind != RowKind::KeyOnly) {
            ASSERT_LT(i, written.size());
            EXPECT_EQ(written[i++], ToUtf8(Strip(row.key)) + "|" + ToUtf8(row.value));
        }
    }
    // Extension rows in catalogue order, class value before open-with value.
    for (const ExtensionRow& row : ExtensionRows()) {
        // Both writes for one extension come before the next extension starts. A restore that
        // stops in between therefore leaves at most one extension half done, which the failure
        // tests below build on.
        EXPECT_EQ(written[i++], ToUtf8(Strip(ClassKeyOf(row.extension).c_str())) + "|");
        EXPECT_EQ(written[i++], ToUtf8(Strip(OpenWithKeyOf(row.extension).c_str())) + "|PhotoViewer.FileAssoc.Tiff");
    }
    for (const auto* rows : {&CapabilityRows(), &FileAssociationRows()}) {
        for (const CatalogueRow& row : *rows) {
            EXPECT_EQ(written[i++], ToUtf8(Strip(row.key)) + "|" + ToUtf8(row.value));
        }
    }
    // Last, on a system without it, the registered application and the
    // record that the restore wrote it.
    EXPECT_EQ(written[i++], "Software\\Morvane\\Lumaret\\Previous|RegisteredApplication");
    // The record goes in before the registration. If the restore ended between the two, there
    // would be a record without a registration, and not a registration that nothing marks as the
    // restore's.
    EXPECT_EQ(written[i++], "SOFTWARE\\RegisteredApplications|Windows Photo Viewer");
    // The index must land exactly on the end, or a further write after the registration would go
    // unnoticed.
    EXPECT_EQ(i, written.size());

    // Refused openings count too, such as the look at registered applications that are not there
    // yet. The sum is one for each distinct catalogue key, two for each extension (class key and
    // open-with key) and three at the end. With thirteen extensions that makes 26 + 3 = 29 on top
    // of the distinct keys.
    std::size_t opens = 0;
    for (const BackendCallRecord& call : reg.Calls()) {
        opens += call.kind == BackendCall::CreateKey || call.kind == BackendCall::OpenKey;
    }
    // The registered applications are looked at, then created, with the
    // record's key.
    EXPECT_EQ(opens, keys.size() + 2 * ExtensionRows().size() + 3);
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

TEST(RestoreTest, TicksSelectExtensionRowsOnly) {
    MemoryRegistryBackend none;
    RestoreAssociations(none, FileTypeGroupSet::None(), RegistryView::Native);
    // This goes over all calls and not only the writes, so even opening a key under the user's
    // root would fail it. The machine's capability entries are still written in full, as the
    // twelve names below show.
    for (const BackendCallRecord& call : none.Calls()) {
        EXPECT_NE(call.root, RootKey::CurrentUser) << "no extension row may be touched";
    }
    EXPECT_EQ(none.ValueNames(RootKey::LocalMachine,
                              u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations")
                  .size(),
              12u);

    MemoryRegistryBackend tiff;
    RestoreAssociations(tiff, FileTypeGroupSet::None().Set(FileTypeGroup::Tiff), RegistryView::Native);
    // Takes in whatever is written under the user's root, so the comparison also rules out
    // anything extra there, such as a kept value or a record. One ticked group gives two
    // extensions with two writes each, .tiff before .tif.
    std::vector<std::string> perUser;
    for (const BackendCallRecord& call : tiff.Calls()) {
        if (call.kind == BackendCall::SetValue && call.root == RootKey::CurrentUser) {
            perUser.push_back(ToUtf8(call.path));
        }
    }
    EXPECT_EQ(perUser, (std::vector<std::string>{
                           "SOFTWARE\\Classes\\.tiff",
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tiff\\OpenWithProgids",
                           "SOFTWARE\\Classes\\.tif",
                           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.tif\\OpenWithProgids",
                       }));
    const auto fileAssoc = tiff.ValueNames(
        RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations");
    // Asserted first because entries 10 and 11 are read next. Names come back in the order they
    // were written, and this table has .tif before .tiff, the other way round from the extension
    // rows.
    ASSERT_EQ(fileAssoc.size(), 12u);
    EXPECT_EQ(fileAssoc[10], u".tif");
    EXPECT_EQ(fileAssoc[11], u".tiff");
}

TEST(RestoreTest, EveryRegistryObjectUsesTheView) {
    // Under Native alone, a call that left the view out could still have the right mask; Wide64
    // brings it to light. The scope is AllUsers so that the machine-wide open-with keys are opened
    // as well.
    for (RegistryView view : {RegistryView::Native, RegistryView::Wide64}) {
        MemoryRegistryBackend reg;
        RestoreAssociations(reg, FileTypeGroupSet::All(), view, UserScope::AllUsers);
        for (const BackendCallRecord& call : reg.Calls()) {
            // The registered applications are looked at read-only first.
            if (call.kind == BackendCall::OpenKey && call.path == u"SOFTWARE\\RegisteredApplications") {
                EXPECT_EQ(call.mask, ReadAccessOf(view));
            } else if (call.kind == BackendCall::CreateKey || call.kind == BackendCall::OpenKey) {
                EXPECT_EQ(call.mask, ToAccessMask(view)) << ToUtf8(call.path);
            }
        }
    }
}

TEST(RestoreTest, RepeatingChangesNothingAndFewerTicksRemoveNothing) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
    // The second restore finds its own ProgID in the class values, which it does not keep as a
    // previous choice, so nothing is added. The third ticks a single group, and the other
    // extensions keep what the first restore gave them: taking entries away is left to the revert.
    const RegistrySnapshot once = reg.Snapshot();
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
    EXPECT_EQ(reg.Snapshot(), once);
    RestoreAssociations(reg, FileTypeGroupSet::None().Set(FileTypeGroup::Png), RegistryView::Native);
    EXPECT_EQ(reg.Snapshot(), once);
}

TEST(RestoreTest, WriteFailureStopsAtTheRowAndKeepsWhatWasWritten) {
    MemoryRegistryBackend reg;
    // The fault sits in the middle of one class: ImageOptionFlags is written before this value and
    // the DefaultIcon subkey comes after it, so the checks below see both sides of the stop.
    reg.FailSetValue(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF", u"FriendlyTypeName");
    try {
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
        // FAIL returns from the test, so the checks after the handler run only once the expected
        // exception was caught.
        FAIL() << "the write failure must leave the restore";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(),
                     "Failed to set data for 'FriendlyTypeName' at "
                     "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF, "
                     "value 'FriendlyTypeName': Access is denied.");
    }
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine,
                        u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\print\\DropTarget", u"Clsid"));
    EXPECT_TRUE(reg.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF", u"ImageOptionFlags"));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF\\DefaultIcon"));
    // The extension rows follow the ProgID rows and the capability rows follow those, so neither
    // branch may have been started.
    EXPECT_FALSE(reg.KeyExists(RootKey::CurrentUser, u"SOFTWARE"));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Microsoft"));
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

// A key that cannot be opened or created ends the restore like a failing
// write, wherever it comes: the error names the key and the system's reason,
// and nothing is written after it.
TEST(RestoreTest, AKeyThatCannotBeOpenedOrCreatedStopsTheRestoreThere) {
    struct Case {
        const char* kind;
        RootKey root;
        const char16_t* key;
        std::uint32_t code;
        const char* message;
        // Written before the key; and the first entry that must be missing.
        RootKey writtenRoot;
        // Null when the refused key is the first one the restore asks for; the whole store must
        // then still be empty.
        const char16_t* writtenKey;
        RootKey missingRoot;
        // For the capability key this is a parent. Creating the key would have made
        // SOFTWARE\Microsoft on the way, so its absence shows that the refused creation left no
        // part of the path behind.
        const char16_t* missingKey;
    } const cases[] = {
        {"application key", RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open",
         kErrorAccessDenied,
         "Failed to open or create the key "
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open: Access is "
         "denied.",
         RootKey::LocalMachine, nullptr, RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Bitmap"},
        {"ProgID key", RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg", kErrorAccessDenied,
         "Failed to open or create the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg: Access "
         "is denied.",
         RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF\\shell\\open\\DropTarget",
         RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Gif"},
        {"per-user class key", RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png", kErrorAccessDenied,
         "Failed to open or create the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.png: Access is denied.",
         RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jfif", RootKey::CurrentUser, u"SOFTWARE\\Classes\\.gif"},
        {"capability key", RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", 1018,
         "Failed to open or create the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows Photo "
         "Viewer\\Capabilities: Illegal operation attempted on a registry key that has been marked for deletion.",
         RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jxr", RootKey::LocalMachine, u"SOFTWARE\\Microsoft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MemoryRegistryBackend reg;
        reg.FailOpen(c.root, c.key, c.code);
        try {
            RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
            ADD_FAILURE() << "the restore went on past the key";
        } catch (const ERegistryException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        if (c.writtenKey) {
            EXPECT_TRUE(reg.KeyExists(c.writtenRoot, c.writtenKey));
        } else {
            EXPECT_TRUE(reg.Snapshot().empty()) << reg.Dump();
        }
        EXPECT_FALSE(reg.KeyExists(c.missingRoot, c.missingKey));
        // The refused opening is the last thing the restore asked for.
        ASSERT_FALSE(reg.Calls().empty());
        // The exception closes the keys that are still open on its way out, so closings can follow
        // the refused call in the log. They are skipped from the end backwards, and the first
        // other call must be the refused one.
        auto last = reg.Calls().rbegin();
        while (last != reg.Calls().rend() && last->kind == BackendCall::CloseKey) {
            ++last;
        }
        ASSERT_NE(last, reg.Calls().rend());
        EXPECT_EQ(last->kind, BackendCall::CreateKey);
        EXPECT_NE(last->status, RegStatus::Ok);
        EXPECT_EQ(reg.OpenHandleCount(), 0u);
    }
}

// A value the restore must look at before it replaces anything (the user's
// class value, a value an earlier restore kept) that cannot be read ends the
// restore like a failing write, naming the value and the reason: nothing is
// replaced unseen, and what came before stays written.
TEST(RestoreTest, AValueThatCannotBeReadStopsTheRestoreBeforeItIsReplaced) {
    const RegText classKey = u"SOFTWARE\\Classes\\.jpg";
    const RegText keptKey = Strip(kPreviousClassValuesKey);
    struct Case {
        const char* kind;
        // Refers to one of the two strings above, which have to outlive the table.
        const RegText& key;
        const char16_t* value;
        std::uint32_t code;
        const char* message;
    } const cases[] = {
        {"class value", classKey, u"", kErrorAccessDenied,
         "Failed to read the value at HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.jpg, value (default): Access is "
         "denied."},
        {"kept value", keptKey, u".jpg", 1018,
         "Failed to read the value at HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous, value '.jpg': "
         "Illegal operation attempted on a registry key that has been marked for deletion."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MemoryRegistryBackend reg;
        // Both cases start from the same two entries: another program's class value, which the
        // restore wants to keep, and a value already kept for the same extension. The kept one is
        // looked at only because the class value can be read and is not the viewer's, so the
        // second case gets one step further than the first.
        reg.Set(RootKey::CurrentUser, classKey, u"", Sz(u"OtherViewer.jpg"));
        reg.Set(RootKey::CurrentUser, keptKey, u".jpg", Sz(u"Earlier.Viewer"));
        reg.FailQueryValue(RootKey::CurrentUser, c.key, c.value, c.code);
        try {
            RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
            ADD_FAILURE() << "the restore went on past the value";
        } catch (const ERegistryException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, classKey, u""), Sz(u"OtherViewer.jpg"));
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, keptKey, u".jpg"), Sz(u"Earlier.Viewer"));
        // The open-with value of an extension follows its class value, so .jpg must not have one.
        // The next checks mark the place of the stop: .bmp comes before .jpg and is done, .jpeg
        // comes after it and is not begun, and the capabilities follow all the extensions.
        EXPECT_FALSE(reg.Get(RootKey::CurrentUser, Strip(OpenWithKeyOf(u".jpg").c_str()), kExtensionProgId));
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.bmp", u""), Sz(kExtensionProgId));
        EXPECT_FALSE(reg.KeyExists(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpeg"));
        EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Microsoft\\Windows Photo Viewer"));
        EXPECT_EQ(reg.OpenHandleCount(), 0u);
    }
}

TEST(RestoreTest, AllUsersAlsoOffersTheViewerMachineWide) {
    MemoryRegistryBackend reg;
    // The machine has a class of its own for .png. The restore adds an open-with entry next to it
    // and must leave the class value as it is, unlike the per-user one, which it replaces.
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\Classes\\.png", u"", Sz(u"pngfile"));
    const FileTypeGroupSet ticked = FileTypeGroupSet::None().Set(FileTypeGroup::Png).Set(FileTypeGroup::Jpeg);
    RestoreAssociations(reg, ticked, RegistryView::Native, UserScope::AllUsers);
    for (const char16_t* ext : {u".png", u".jpg", u".jpeg", u".jpe", u".jfif"}) {
        EXPECT_EQ(reg.Get(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(ext).c_str()), kExtensionProgId), Sz(u""))
            << ToUtf8(ext);
    }
    // In this scope the ticks hold for the machine-wide entries too: the .gif group is not ticked,
    // so not even the extension's key is made.
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\.gif"));
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\.png", u""), Sz(u"pngfile"));

    // The same ticks in a store of its own, so an open-with key found here could only come from
    // the narrower scope.
    MemoryRegistryBackend justMe;
    RestoreAssociations(justMe, ticked, RegistryView::Native, UserScope::CurrentUser);
    for (const char16_t* ext : {u".png", u".jpg"})
        EXPECT_FALSE(justMe.KeyExists(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(ext).c_str()))) << ToUtf8(ext);
}

}  // namespace
}  // namespace lumaret

// Reading the restore's entries back: the per-extension report, its verdict,
// and the window's "Registered now" line, against the memory registry after
// restores, reverts and other programs' values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "status/status.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Sz;

// Checks what the status code reports about a registry kept in memory. A test typically restores
// or reverts some file types, sometimes plants another program's value or a read fault, then calls
// ReadAssociationStatus and compares entry states, counts and report lines.
// RegisteredFileTypeGroups with RegisteredNowText is checked beside it as a separate, group-level
// answer. The type set, registry view and user scope passed to the read decide what is counted, so
// the same registry can give different verdicts. Every test makes its own backend, so no state
// passes between them.
RegText Strip(const RegText& key) {
    return key.substr(1);
}

// Starts from the empty set, so a restore or a read made with the result touches no other group's
// per-user entries.
FileTypeGroupSet Only(FileTypeGroup group) {
    return FileTypeGroupSet::None().Set(group);
}

// Returns a reference into `status`, so the caller must keep that object alive or copy the entry.
// An unknown extension is recorded as a failure without stopping the test, and the first entry
// stands in; an empty `extensions` list has no such fallback and must not be passed.
const ExtensionStatus& Entry(const AssociationStatus& status, const RegText& extension) {
    for (const ExtensionStatus& entry : status.extensions) {
        if (entry.extension == extension)
            return entry;
    }
    ADD_FAILURE() << "no entry for " << ToUtf8(extension);
    return status.extensions.front();
}

// Converts the lines so that whole reports can be compared with plain string literals in one
// expectation, order included.
std::vector<std::string> Utf8Lines(const std::vector<std::u16string>& lines) {
    std::vector<std::string> out;
    for (const std::u16string& line : lines)
        out.push_back(ToUtf8(line));
    return out;
}

TEST(StatusTest, NothingIsInPlaceOnAFreshSystem) {
    MemoryRegistryBackend reg;
    const AssociationStatus status =
        ReadAssociationStatus(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    // An assertion rather than an expectation, because the indexes 0 and 12 below need all 13
    // elements to exist.
    ASSERT_EQ(status.extensions.size(), 13u);
    // Catalogue order.
    EXPECT_EQ(ToUtf8(status.extensions[0].extension), ".bmp");
    EXPECT_EQ(ToUtf8(status.extensions[12].extension), ".jxr");
    // 13 extensions with five entries each, less .ico's capability entry.
    EXPECT_EQ(status.RequiredCount(), 64);
    // With nothing written, the missing count equals the required one: 13 * 5 - 1 = 64.
    EXPECT_EQ(status.MissingCount(), 64);
    EXPECT_FALSE(status.AllInPlace());
    EXPECT_EQ(ToUtf8(StatusReportLines(status).back()), "Verdict: not in place (64 of 64 entries missing)");
    EXPECT_EQ(ToUtf8(RegisteredNowText(RegisteredFileTypeGroups(reg, RegistryView::Native))), "Not registered");
}

TEST(StatusTest, RestoredTypesAreInPlaceAndOthersAreNot) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);

    const AssociationStatus png =
        ReadAssociationStatus(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    EXPECT_TRUE(png.AllInPlace());
    // For all users one extension needs five entries: ProgID key, per-user class value, open-with
    // value, machine-wide open-with value and capability entry.
    EXPECT_EQ(png.RequiredCount(), 5);
    EXPECT_EQ(Utf8Lines(StatusReportLines(png)), (std::vector<std::string>{
                                                     ".png ProgID key (PhotoViewer.FileAssoc.Png): in place",
                                                     ".png per-user class value: in place",
                                                     ".png open-with value: in place",
                                                     ".png machine-wide open-with value: in place",
                                                     ".png capability entry: in place",
                                                     "Verdict: in place (5 of 5 entries)",
                                                 }));

    // The ProgIDs and capability entries are written on every restore; the
    // per-user and machine-wide entries of JPEG are not.
    const AssociationStatus jpeg =
        ReadAssociationStatus(reg, Only(FileTypeGroup::Jpeg), RegistryView::Native, UserScope::AllUsers);
    // Three entries are missing for each of the group's extensions, as the loop below checks one
    // by one, so 12 stands for four extensions.
    EXPECT_EQ(jpeg.MissingCount(), 12);
    for (const ExtensionStatus& entry : jpeg.extensions) {
        SCOPED_TRACE(ToUtf8(entry.extension));
        EXPECT_EQ(entry.progIdKey.state, EntryState::InPlace);
        EXPECT_EQ(entry.capabilityEntry.state, EntryState::InPlace);
        EXPECT_EQ(entry.classValue.state, EntryState::Missing);
        EXPECT_EQ(entry.openWithValue.state, EntryState::Missing);
        EXPECT_EQ(entry.machineOpenWithValue.state, EntryState::Missing);
    }
    // The ProgID is compared with its exact letter case: .jfif has a key of its own, spelt in
    // capitals.
    EXPECT_EQ(ToUtf8(Entry(jpeg, u".jfif").openKey), "PhotoViewer.FileAssoc.JFIF");
}

// Restores for the current user, then reads the same registry once per scope. What changes between
// the two reads is whether the machine-wide open-with values are required, not what is stored.
TEST(StatusTest, MachineWideValueCountsOnlyForTheMachineScope) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, Only(FileTypeGroup::Bmp), RegistryView::Native, UserScope::CurrentUser);

    const AssociationStatus machine =
        ReadAssociationStatus(reg, Only(FileTypeGroup::Bmp), RegistryView::Native, UserScope::AllUsers);
    EXPECT_EQ(machine.MissingCount(), 3);  // .bmp, .dib, .ico machine-wide open-with values

    const AssociationStatus user =
        ReadAssociationStatus(reg, Only(FileTypeGroup::Bmp), RegistryView::Native, UserScope::CurrentUser);
    EXPECT_TRUE(user.AllInPlace());
    // Three extensions with four entries each, the machine-wide value being left out, give 12;
    // .ico's absent capability entry brings it to 11.
    EXPECT_EQ(user.RequiredCount(), 11);
    // .ico has no capability entry and opens through the application key.
    const std::vector<std::string> lines = Utf8Lines(StatusReportLines(user));
    // The report prints five lines per extension, including those not required or not applicable.
    // With .bmp and .dib first, .ico's lines start at 2 * 5 = 10 and end before 15.
    const std::vector<std::string> ico(lines.begin() + 10, lines.begin() + 15);
    EXPECT_EQ(ico, (std::vector<std::string>{
                       ".ico ProgID key (Applications\\photoviewer.dll): in place",
                       ".ico per-user class value: in place",
                       ".ico open-with value: in place",
                       ".ico machine-wide open-with value: missing (not needed for scope user)",
                       ".ico capability entry: n/a",
                   }));
    EXPECT_EQ(lines.back(), "Verdict: in place (11 of 11 entries)");
}

TEST(StatusTest, TiffOpensThroughTheApplicationKey) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, Only(FileTypeGroup::Tiff), RegistryView::Native, UserScope::AllUsers);
    // The viewer's TIFF ProgID is not the restore's to write; its key being
    // absent makes no difference to the verdict.
    ASSERT_FALSE(reg.KeyExists(RootKey::LocalMachine, RegText(u"SOFTWARE\\Classes\\") + kExtensionProgId));
    const AssociationStatus status =
        ReadAssociationStatus(reg, Only(FileTypeGroup::Tiff), RegistryView::Native, UserScope::AllUsers);
    EXPECT_TRUE(status.AllInPlace());
    EXPECT_EQ(ToUtf8(Entry(status, u".tif").openKey), "Applications\\photoviewer.dll");

    // Without the application's open verb, .tif and .tiff lose their ProgID entry.
    Registry writer(reg, RootKey::LocalMachine);
    // Paths given to Registry start with a backslash, while those given to the backend directly do
    // not; Strip bridges the two.
    ASSERT_TRUE(writer.RemoveKey(u"\\SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open"));
    const AssociationStatus after =
        ReadAssociationStatus(reg, Only(FileTypeGroup::Tiff), RegistryView::Native, UserScope::AllUsers);
    // One shared key backs both extensions, so its loss counts twice, once for .tif and once for
    // .tiff; their other entries stay in place.
    EXPECT_EQ(after.MissingCount(), 2);
    EXPECT_EQ(Entry(after, u".tiff").progIdKey.state, EntryState::Missing);
}

// Reverts a full restore and looks at all five entry kinds, since a capability entry can survive
// while the other four are gone.
TEST(StatusTest, AfterARevertNothingOfTheRestoreIsInPlace) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    RevertAssociations(reg, RegistryView::Native);
    const AssociationStatus status =
        ReadAssociationStatus(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    for (const ExtensionStatus& entry : status.extensions) {
        SCOPED_TRACE(ToUtf8(entry.extension));
        EXPECT_EQ(entry.progIdKey.state, EntryState::Missing);
        EXPECT_EQ(entry.classValue.state, EntryState::Missing);
        EXPECT_EQ(entry.openWithValue.state, EntryState::Missing);
        EXPECT_EQ(entry.machineOpenWithValue.state, EntryState::Missing);
    }
    // The revert writes the two TIFF capability entries back.
    EXPECT_EQ(Entry(status, u".tif").capabilityEntry.state, EntryState::InPlace);
    EXPECT_EQ(Entry(status, u".jpg").capabilityEntry.state, EntryState::Missing);
    // The capability entries that the revert leaves for TIFF are not enough for the group to be
    // named as registered.
    EXPECT_EQ(ToUtf8(RegisteredNowText(RegisteredFileTypeGroups(reg, RegistryView::Native))), "Not registered");
}

TEST(StatusTest, AnotherProgramsValuesAreNotTheViewers) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    // Another program took .png over after the restore; the revert leaves its
    // value alone, and the status must not count it as the viewer's.
    reg.Set(RootKey::CurrentUser, Strip(ClassKeyOf(u".png")), u"", Sz(u"OtherViewer.png"));
    // Reads the registry afresh at every call, so an expectation sees the changes made just before
    // it. The lambda returns a copy of the entry, as the status that Entry refers into is a
    // temporary that ends with the call.
    const auto png = [&] {
        return Entry(ReadAssociationStatus(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers),
                     u".png");
    };
    EXPECT_EQ(png().classValue.state, EntryState::Missing);
    EXPECT_EQ(png().openWithValue.state, EntryState::InPlace);
    RevertAssociations(reg, RegistryView::Native);
    // Shows that the value is still there after the revert, so the Missing below comes from its
    // content and not from its absence.
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, Strip(ClassKeyOf(u".png")), u""), Sz(u"OtherViewer.png"));
    EXPECT_EQ(png().classValue.state, EntryState::Missing);

    // The right text with the wrong type, and a ProgID whose command is not
    // the viewer's, are not in place either.
    RestoreAssociations(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    // Stores the same bytes that the ProgID text would have, under a binary type, so that the type
    // alone makes the difference.
    reg.Set(RootKey::CurrentUser, Strip(ClassKeyOf(u".png")), u"",
            {ValueType::Binary, WideTextBytes(kExtensionProgId)});
    reg.Set(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png\\shell\\open\\command", u"",
            Sz(u"C:\\Other\\viewer.exe \"%1\""));
    EXPECT_EQ(png().classValue.state, EntryState::Missing);
    EXPECT_EQ(png().progIdKey.state, EntryState::Missing);
    // Neither change touches the capability entry, which shows that the entries are judged
    // independently.
    EXPECT_EQ(png().capabilityEntry.state, EntryState::InPlace);
}

// An entry whose key or value cannot be read is neither in place nor
// missing: its line says so with the system's reason, and the verdict counts
// it apart.
TEST(StatusTest, AnEntryThatCannotBeReadIsUnreadableNotMissing) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    // The three faults cover both places where a read can fail: querying a value in a key that
    // opens, and opening the key itself.
    reg.FailQueryValue(RootKey::CurrentUser, Strip(ClassKeyOf(u".png")), u"");
    reg.FailOpen(RootKey::CurrentUser, Strip(OpenWithKeyOf(u".png")));
    // The explicit code leads to the text in `keyDeleted`; the two faults above use the default,
    // which is reported as "Access is denied." Different reasons show that a line carries its own
    // error.
    reg.FailOpen(RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(u".png")), 1018);
    const std::string keyDeleted = "Illegal operation attempted on a registry key that has been marked for deletion.";

    const AssociationStatus machine =
        ReadAssociationStatus(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers);
    // Nothing is missing here, yet unreadable entries are enough to keep the verdict from being in
    // place.
    EXPECT_FALSE(machine.AllInPlace());
    EXPECT_EQ(Utf8Lines(StatusReportLines(machine)),
              (std::vector<std::string>{
                  ".png ProgID key (PhotoViewer.FileAssoc.Png): in place",
                  ".png per-user class value: unreadable (Access is denied.)",
                  ".png open-with value: unreadable (Access is denied.)",
                  ".png machine-wide open-with value: unreadable (" + keyDeleted + ")",
                  ".png capability entry: in place",
                  "Verdict: not in place (0 of 5 entries missing, 3 unreadable)",
              }));
    // The user scope does not count the machine-wide value.
    const std::vector<std::string> user = Utf8Lines(StatusReportLines(
        ReadAssociationStatus(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::CurrentUser)));
    // Index 3 is the machine-wide line. It carries both remarks, the read error first and then the
    // note that this scope does not need it.
    EXPECT_EQ(user[3],
              ".png machine-wide open-with value: unreadable (" + keyDeleted + ") (not needed for scope user)");
    // Leaving out the machine-wide value lowers the required count from 5 to 4 and the unreadable
    // count from 3 to 2.
    EXPECT_EQ(user.back(), "Verdict: not in place (0 of 4 entries missing, 2 unreadable)");
    EXPECT_EQ(ToUtf8(RegisteredNowText(RegisteredFileTypeGroups(reg, RegistryView::Native))), "Not registered");

    // Lifting the faults without another restore brings the full verdict back, so the failed reads
    // left the stored entries as they were.
    reg.ClearFaults();
    EXPECT_TRUE(
        ReadAssociationStatus(reg, Only(FileTypeGroup::Png), RegistryView::Native, UserScope::AllUsers).AllInPlace());
}

TEST(StatusTest, ReadsWithoutCreatingOrWritingInTheAskedView) {
    MemoryRegistryBackend reg;
    (void)ReadAssociationStatus(reg, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::AllUsers);
    (void)RegisteredFileTypeGroups(reg, RegistryView::Wide64);
    EXPECT_TRUE(reg.Snapshot().empty());
    // Without a recorded call the loop below would pass without checking anything.
    ASSERT_FALSE(reg.Calls().empty());
    for (const BackendCallRecord& call : reg.Calls()) {
        SCOPED_TRACE(ToUtf8(call.path));
        ASSERT_TRUE(call.kind == BackendCall::OpenKey || call.kind == BackendCall::QueryValue ||
                    call.kind == BackendCall::CloseKey);
        if (call.kind == BackendCall::OpenKey) {
            // Masking out the read rights and the 64-bit view flag must leave zero; a write right
            // or another view's flag would remain as a set bit.
            EXPECT_EQ(call.mask & ~(kKeyRead | kKeyWow64_64Key), 0u) << std::hex << call.mask;
            // The view flag must be on every open, otherwise that read would not ask for the view
            // the caller named.
            EXPECT_EQ(call.mask & kKeyWow64_64Key, kKeyWow64_64Key);
        }
    }
    // Both readers must close what they open, including when the keys they look for do not exist.
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

// The set is built as GIF, PNG, JPEG but the text names JPEG, PNG, GIF, so the order does not
// follow the calls. The restore is for the current user, so a group counts as registered without
// machine-wide values.
TEST(StatusTest, RegisteredNowNamesWhollyRegisteredGroupsInScreenOrder) {
    MemoryRegistryBackend reg;
    RestoreAssociations(
        reg, FileTypeGroupSet::None().Set(FileTypeGroup::Gif).Set(FileTypeGroup::Png).Set(FileTypeGroup::Jpeg),
        RegistryView::Native, UserScope::CurrentUser);
    EXPECT_EQ(ToUtf8(RegisteredNowText(RegisteredFileTypeGroups(reg, RegistryView::Native))),
              "Registered now: JPEG, PNG, GIF");

    // One JPEG extension without its open-with value takes the group out.
    Registry writer(reg, RootKey::CurrentUser);
    // Opens the existing key without creating it, so a wrong path fails here instead of making a
    // new key. The value removed next is named after the ProgID.
    ASSERT_TRUE(writer.OpenRegistryKey(OpenWithKeyOf(u".jfif"), CreateMode::OpenExisting));
    ASSERT_TRUE(writer.RemoveValue(kExtensionProgId));
    EXPECT_EQ(ToUtf8(RegisteredNowText(RegisteredFileTypeGroups(reg, RegistryView::Native))),
              "Registered now: PNG, GIF");

    // Restoring every type also puts back the .jfif value removed above, so JPEG returns to the
    // list.
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::CurrentUser);
    EXPECT_EQ(ToUtf8(RegisteredNowText(RegisteredFileTypeGroups(reg, RegistryView::Native))),
              "Registered now: JPEG, BMP, PNG, TIFF, WDP, GIF");
}

}  // namespace
}  // namespace lumaret

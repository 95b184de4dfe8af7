// The two commands through the real window: tick types and a scope, click
// "Lumaret" or "Keep using Photos App", answer the boxes, and read the
// registry back against the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>

#include "app/control_ids.h"
#include "association/catalogue.h"
#include "base/utf.h"
#include "e2e/driver.h"
#include "e2e/e2e_helpers.h"
#include "e2e/registry_probe.h"
#include "registry/registry.h"

namespace lumaret::e2e {
namespace {

// Compared in full with the text of the box after each command, then used again while the program
// exits, where no box may carry it.
const std::wstring kWindows7Refusal =
    L"Microsoft Windows 7 is not a supported operating system. Only Windows 8, Windows 8.1, Windows 10, or higher "
    L"is required.";

// The check box of each file-type group.
struct TypeBox {
    int id;
    FileTypeGroup group;
};
// Tick walks this table to set the boxes, so a group without an entry here would keep whatever
// state the window gave its box.
constexpr TypeBox kTypeBoxes[] = {
    {ids::kCbBmp, FileTypeGroup::Bmp}, {ids::kCbJpeg, FileTypeGroup::Jpeg}, {ids::kCbPng, FileTypeGroup::Png},
    {ids::kCbGif, FileTypeGroup::Gif}, {ids::kCbTiff, FileTypeGroup::Tiff}, {ids::kCbWdp, FileTypeGroup::Wdp},
};

// The row of this key and value among the rows written whatever is ticked;
// nullptr when none.
const CatalogueRow* RowAt(const RegText& key, const RegText& value) {
    // The root is not part of the comparison: the first row with this key and value wins, searched
    // in the order of the three lists. The result points into the catalogue's own list and is not
    // a copy.
    for (const auto* rows : {&ApplicationAndProgIdRows(), &CapabilityRows(), &FileAssociationRows()}) {
        for (const CatalogueRow& row : *rows) {
            if (row.key == key && row.value == value) {
                return &row;
            }
        }
    }
    return nullptr;
}

// A key-only row has no value to compare, so the key's existence is the whole check. For the other
// kinds the expected value is wrapped in an optional, so a missing value fails the comparison
// instead of needing a check of its own.
void ExpectRowStored(const CatalogueRow& row) {
    if (row.kind == RowKind::KeyOnly) {
        EXPECT_TRUE(RegistryKeyExists(row.root, row.key)) << Describe(row.root, row.key, u"");
        return;
    }
    EXPECT_EQ(ReadRegistryValue(row.root, row.key, row.value), std::optional<RegValue>(StoredValueOf(row)))
        << Describe(row.root, row.key, row.value);
}

// An expected nullopt means the value must be absent. That is different from an empty text: the
// open-with entries are stored as empty texts, and a revert leaves blank class values behind.
void ExpectValue(RootKey root, const RegText& key, const RegText& name, const std::optional<RegValue>& expected) {
    EXPECT_EQ(ReadRegistryValue(root, key, name), expected) << Describe(root, key, name);
}

// Every row the restore writes whatever is ticked: A, P, V and F.
void ExpectFixedRowsStored() {
    for (const auto* rows : {&ApplicationAndProgIdRows(), &CapabilityRows(), &FileAssociationRows()}) {
        for (const CatalogueRow& row : *rows) {
            ExpectRowStored(row);
        }
    }
}

// The extension rows: written for the ticked groups only, and with "All
// users" also offered in the machine-wide open-with list.
void ExpectExtensionRows(FileTypeGroupSet ticked, UserScope scope) {
    // For the case with Png and Tiff ticked for the current user, a Png row must have its class
    // value and its open-with entry under the current user and nothing under the machine, while a
    // Bmp row must have none of the three.
    for (const ExtensionRow& row : ExtensionRows()) {
        SCOPED_TRACE(ToUtf8(row.extension));
        const bool written = ticked.Has(row.group);
        const std::optional<RegValue> none;
        ExpectValue(RootKey::CurrentUser, ClassKeyOf(row.extension), u"",
                    written ? std::optional<RegValue>(TextValue(kExtensionProgId)) : none);
        ExpectValue(RootKey::CurrentUser, OpenWithKeyOf(row.extension), kExtensionProgId,
                    written ? std::optional<RegValue>(TextValue(u"")) : none);
        // The condition groups as (written and all users), so an unticked type is expected to be
        // absent here even with the machine-wide scope.
        ExpectValue(RootKey::LocalMachine, MachineOpenWithKeyOf(row.extension), kExtensionProgId,
                    written && scope == UserScope::AllUsers ? std::optional<RegValue>(TextValue(u"")) : none);
    }
}

// Nothing of the viewer's registration is in the registry.
void ExpectNothingWritten() {
    EXPECT_FALSE(RegistryKeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\Applications\\photoviewer.dll"));
    for (const char16_t* progId : ProgIdKeys()) {
        EXPECT_FALSE(RegistryKeyExists(RootKey::ClassesRoot, progId)) << ToUtf8(progId);
    }
    EXPECT_FALSE(RegistryKeyExists(RootKey::LocalMachine, kCapabilitiesKey));
    // With no group ticked the three values of each extension row are expected to be absent, so
    // the scope passed here makes no difference.
    ExpectExtensionRows(FileTypeGroupSet::None(), UserScope::AllUsers);
}

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside a helper returns from the helper alone. The wrapper turns it into
        // a return from SetUp as well, before folder_ is used to start the program.
        ASSERT_NO_FATAL_FAILURE(PrepareCommandRun(standIn_, folder_));
        app_ = std::make_unique<RunningApp>(folder_->Exe());
        ASSERT_TRUE(app_->Started()) << Narrow(app_->Error());
        ASSERT_NE(app_->WaitForMainWindow(), nullptr) << "the main window did not appear";
    }

    // Google Test calls this even after a fatal failure in SetUp, when app_ may still be null. The
    // program has to end before its folder is removed, because Windows does not delete the file of
    // a running executable.
    void TearDown() override {
        CloseThroughExit(app_.get());
        app_.reset();
        folder_.reset();
        standIn_.reset();
    }

    // Each box is set to a definite state, ticked or not, so the result does not depend on what
    // the window showed at the start. SetChecked waits for the new state, so a command clicked
    // afterwards finds the choices in place.
    void Tick(FileTypeGroupSet ticked, int scopeButton) {
        for (const TypeBox& box : kTypeBoxes) {
            ASSERT_TRUE(app_->SetChecked(box.id, ticked.Has(box.group))) << "check box " << box.id;
        }
        ASSERT_TRUE(app_->SetChecked(scopeButton, true)) << "radio button " << scopeButton;
    }

    // Clicks a command button, checks the box that follows against the
    // success message, answers it with OK, and sees the Default-apps program
    // started after it.
    void RunCommandExpecting(int button, const std::wstring& message) {
        // Drops the record of an earlier start. Without this, the second command of a test would
        // find the record left by the first and fail the check that nothing has started yet.
        standIn_->Forget();
        ASSERT_TRUE(app_->Click(button));
        std::optional<Box> box = app_->WaitForBox();
        ASSERT_TRUE(box.has_value()) << "no message after the command";
        EXPECT_TRUE(BoxShows(*box, {L"Lumaret", message, {IDOK}, false}));
        // Has to be checked while the box is still open. Once the box is answered the start is
        // expected, and the two orders could no longer be told apart.
        EXPECT_FALSE(standIn_->WasStarted()) << "the Default-apps screen opened before the message was closed";
        ASSERT_TRUE(app_->Answer(*box, IDOK));
        EXPECT_TRUE(standIn_->WaitUntilStarted()) << "the Default-apps program was not started";
    }

    std::unique_ptr<DefaultAppsStandIn> standIn_;
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<RunningApp> app_;
};

// The scope is given twice: scopeButton drives the window and scope feeds the expectation. The two
// must name the same choice, as kRbAllUsers goes with UserScope::AllUsers.
struct RestoreCase {
    const char* name;
    FileTypeGroupSet ticked;
    int scopeButton;
    UserScope scope;
};

// Google Test finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the bytes of the struct.
void PrintTo(const RestoreCase& c, std::ostream* out) {
    *out << c.name;
}

class RestoreTest : public CommandTest, public ::testing::WithParamInterface<RestoreCase> {};

// The fixed rows are expected in each case, even with no type ticked. The choices show up in the
// extension rows alone.
TEST_P(RestoreTest, WritesTheCatalogueForTheTickedTypesAndScope) {
    const RestoreCase& c = GetParam();
    Tick(c.ticked, c.scopeButton);
    RunCommandExpecting(ids::kBtnLumaret, kRestoreSuccess);
    ExpectFixedRowsStored();
    ExpectExtensionRows(c.ticked, c.scope);
}

// The last argument turns each case's name into the end of the test name. Google Test needs these
// names to be unique and made of letters, digits and underscores, so a new case must follow that.
INSTANTIATE_TEST_SUITE_P(
    TypesAndScopes,
    RestoreTest,
    ::testing::Values(RestoreCase{"AllTypesAllUsers", FileTypeGroupSet::All(), ids::kRbAllUsers, UserScope::AllUsers},
                      RestoreCase{"PngTiffJustMe", FileTypeGroupSet().Set(FileTypeGroup::Png).Set(FileTypeGroup::Tiff),
                                  ids::kRbCurrentUser, UserScope::CurrentUser},
                      RestoreCase{"BmpJpegGifWdpAllUsers",
                                  FileTypeGroupSet()
                                      .Set(FileTypeGroup::Bmp)
                                      .Set(FileTypeGroup::Jpeg)
                                      .Set(FileTypeGroup::Gif)
                                      .Set(FileTypeGroup::Wdp),
                                  ids::kRbAllUsers, UserScope::AllUsers},
                      RestoreCase{"NoTypesAllUsers", FileTypeGroupSet::None(), ids::kRbAllUsers, UserScope::AllUsers}),
    [](const ::testing::TestParamInfo<RestoreCase>& param) { return std::string(param.param.name); });

TEST_F(CommandTest, RevertAfterRestoreLeavesOnlyThePrintVerbAndTheTiffCapabilities) {
    // Tick is not called here, so the restore runs with the choices the window starts with.
    RunCommandExpecting(ids::kBtnLumaret, kRestoreSuccess);
    // Another program's class value set after the restore is not the viewer's
    // to blank.
    const RegText foreignProgId = u"OtherViewer.GifFile";
    const RegText gifClassKey = ClassKeyOf(u".gif");
    // Replaces the class value of .gif between the two commands. The loop at the end expects this
    // text for .gif and a blank one for the other extensions.
    ASSERT_TRUE(WriteRegistryText(RootKey::CurrentUser, gifClassKey, u"", foreignProgId));

    RunCommandExpecting(ids::kBtnPhotosApp, kRevertSuccess);

    for (const char16_t* progId : ProgIdKeys()) {
        EXPECT_FALSE(RegistryKeyExists(RootKey::ClassesRoot, progId)) << ToUtf8(progId);
    }
    EXPECT_FALSE(
        RegistryKeyExists(RootKey::LocalMachine, u"\\SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open"))
        << "the open verb";
    // What the revert keeps: the print verb, the capability texts and the two
    // TIFF capability entries.
    const std::pair<RegText, RegText> kept[] = {
        {MachineClassKeyOf(u"\\Applications\\photoviewer.dll\\shell\\print"), u""},
        {MachineClassKeyOf(u"\\Applications\\photoviewer.dll\\shell\\print\\command"), u""},
        {MachineClassKeyOf(u"\\Applications\\photoviewer.dll\\shell\\print\\DropTarget"), u"Clsid"},
        {kCapabilitiesKey, u"ApplicationDescription"},
        {kCapabilitiesKey, u"ApplicationName"},
        {kFileAssociationsKey, u".tif"},
        {kFileAssociationsKey, u".tiff"},
    };
    for (const auto& [key, value] : kept) {
        // The expected content comes from the catalogue, so this list names places only. A place
        // the catalogue does not have stops the test here instead of passing a null row on.
        const CatalogueRow* row = RowAt(key, value);
        ASSERT_NE(row, nullptr) << ToUtf8(key) << "|" << ToUtf8(value);
        ExpectRowStored(*row);
    }
    // Registry enumeration promises no order, hence the sort. Comparing the whole list also proves
    // that the entries of the other extensions are gone, which looking up the two kept names would
    // not.
    std::vector<RegText> associations = RegistryValueNames(RootKey::LocalMachine, kFileAssociationsKey);
    std::sort(associations.begin(), associations.end());
    EXPECT_EQ(associations, (std::vector<RegText>{u".tif", u".tiff"}));

    for (const ExtensionRow& row : ExtensionRows()) {
        SCOPED_TRACE(ToUtf8(row.extension));
        const RegText extension = row.extension;
        // The class value must still exist with an empty text, whereas the two open-with entries
        // below must be gone altogether.
        ExpectValue(RootKey::CurrentUser, ClassKeyOf(extension), u"",
                    TextValue(extension == u".gif" ? foreignProgId : u""));
        ExpectValue(RootKey::CurrentUser, OpenWithKeyOf(extension), kExtensionProgId, std::nullopt);
        ExpectValue(RootKey::LocalMachine, MachineOpenWithKeyOf(extension), kExtensionProgId, std::nullopt);
    }
}

// Run in the prefix that reports Windows 7 (ctest's e2e_tests_win7).
TEST_F(CommandTest, Win7RefusesBothCommandsAndWritesNothing) {
    // SetUp has already started the program by now. A skipped test still goes through TearDown,
    // which closes it.
    if (!RunsOnWindows7Prefix()) {
        GTEST_SKIP() << "needs the Windows 7 prefix (LUMARET_WINE_VERSION=win7)";
    }
    for (int button : {ids::kBtnLumaret, ids::kBtnPhotosApp}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(app_->Click(button));
        std::optional<Box> box = app_->WaitForBox();
        ASSERT_TRUE(box.has_value()) << "no refusal";
        EXPECT_TRUE(BoxShows(*box, {L"Lumaret", kWindows7Refusal, {IDOK}, false}));
        ASSERT_TRUE(app_->Answer(*box, IDOK));
    }
    // Exit is handled after both clicks, so any later box of the commands
    // would show up among the closing boxes.
    bool exited = false;
    // The program is closed before the registry is read, so a command still at work cannot write
    // after the check.
    const std::vector<Box> closing = app_->CloseByExit(&exited);
    EXPECT_TRUE(exited);
    for (const Box& box : closing) {
        EXPECT_NE(box.text, kRestoreSuccess);
        EXPECT_NE(box.text, kRevertSuccess);
        EXPECT_NE(box.text, kWindows7Refusal);
    }
    ExpectNothingWritten();
    EXPECT_FALSE(standIn_->WasStarted()) << "a refused command opened the Default-apps screen";
}

}  // namespace
}  // namespace lumaret::e2e

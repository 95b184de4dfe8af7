// The restore and the revert against the real registry of a Wine prefix,
// read back through the advapi32 backend.
#include <gtest/gtest.h>

#include <optional>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "registry_values.h"
#include "wine/viewer_registration.h"

namespace lumaret {
namespace {

// Drops the first character, the backslash that catalogue keys start with and the backend's own
// paths lack. An empty key would make substr throw std::out_of_range.
RegText Strip(const RegText& key) {
    return key.substr(1);
}

// Reads one value through a fresh read-only key, as another program would.
std::optional<RegValue> ReadBack(RegistryBackend& backend, RootKey root, const RegText& path, const RegText& name) {
    KeyHandle key = 0;
    if (backend.OpenKey(RootHandle(root), path, test::kReadView, false, &key) != RegStatus::Ok) {
        return std::nullopt;
    }
    RegValue value;
    // The status is kept until the key is closed, so the failure return below does not leave the
    // handle open.
    const RegStatus status = backend.QueryValue(key, name, &value);
    backend.CloseKey(key);
    if (status != RegStatus::Ok) {
        return std::nullopt;
    }
    return value;
}

// Any status other than Ok, not just a missing key, counts as absent.
bool KeyExists(RegistryBackend& backend, RootKey root, const RegText& path) {
    KeyHandle key = 0;
    if (backend.OpenKey(RootHandle(root), path, test::kReadView, false, &key) != RegStatus::Ok) {
        return false;
    }
    backend.CloseKey(key);
    return true;
}

std::vector<RegText> ValueNames(RegistryBackend& backend, RootKey root, const RegText& path) {
    Registry reg(backend, root, test::kReadView);
    // A key that cannot be opened gives the same empty list as a key without values. Registry
    // takes the path with its leading backslash, unlike OpenKey above.
    if (!reg.OpenRegistryKeyForReading(u"\\" + path)) {
        return {};
    }
    return reg.ListValueNames();
}

class AssociationWineTest : public ::testing::Test {
protected:
    // Cleaned before as well as after each test, so entries left by an interrupted run cannot pass
    // for a restore's work.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    void Clean() { test::RemoveViewerRegistration(backend_); }

    Advapi32RegistryBackend backend_;
};

TEST_F(AssociationWineTest, RestoreWritesEveryRowByteForByte) {
    RestoreAssociations(backend_, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::AllUsers);

    for (const auto* rows : {&ApplicationAndProgIdRows(), &CapabilityRows(), &FileAssociationRows()}) {
        for (const CatalogueRow& row : *rows) {
            SCOPED_TRACE(ToUtf8(row.key) + "|" + ToUtf8(row.value));
            ASSERT_TRUE(KeyExists(backend_, row.root, Strip(row.key)));
            // These rows write no value; the check that the key exists is the whole test for them.
            if (row.kind == RowKind::KeyOnly) {
                continue;
            }
            const auto value = ReadBack(backend_, row.root, Strip(row.key), row.value);
            ASSERT_TRUE(value);
            if (row.kind == RowKind::Dword) {
                // A REG_DWORD is stored lowest byte first: 0x01020304 is expected as the bytes 04
                // 03 02 01.
                EXPECT_EQ(*value,
                          (RegValue{ValueType::Dword,
                                    {static_cast<std::uint8_t>(row.dword), static_cast<std::uint8_t>(row.dword >> 8),
                                     static_cast<std::uint8_t>(row.dword >> 16),
                                     static_cast<std::uint8_t>(row.dword >> 24)}}));
            } else {
                // Rows that are neither KeyOnly, Dword nor Text are expected as Binary, yet their
                // data are still the bytes of a wide text.
                const ValueType type = row.kind == RowKind::Text ? ValueType::Sz : ValueType::Binary;
                EXPECT_EQ(*value, (RegValue{type, WideTextBytes(row.text)}));
            }
        }
    }
    const auto command = ReadBack(backend_, RootKey::LocalMachine,
                                  u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png\\shell\\open\\command", u"");
    ASSERT_TRUE(command);
    // The loop above takes its expected values from the catalogue itself, so a length changed
    // there would pass; this fixed size would not. 228 bytes are 114 UTF-16 units.
    EXPECT_EQ(command->data.size(), 228u);
    for (const ExtensionRow& row : ExtensionRows()) {
        SCOPED_TRACE(ToUtf8(row.extension));
        EXPECT_EQ(ReadBack(backend_, RootKey::CurrentUser, Strip(ClassKeyOf(row.extension)), u""),
                  (RegValue{ValueType::Sz, WideTextBytes(kExtensionProgId)}));
        // Two zero bytes are an empty REG_SZ: just the 16-bit terminator.
        EXPECT_EQ(ReadBack(backend_, RootKey::CurrentUser, Strip(OpenWithKeyOf(row.extension)), kExtensionProgId),
                  (RegValue{ValueType::Sz, {0, 0}}));
        EXPECT_EQ(
            ReadBack(backend_, RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(row.extension)), kExtensionProgId),
            (RegValue{ValueType::Sz, {0, 0}}));
    }
}

TEST_F(AssociationWineTest, RevertLeavesThePrintVerbAndTheTiffCapabilities) {
    RestoreAssociations(backend_, FileTypeGroupSet::All(), RegistryView::Wide64, UserScope::AllUsers);
    RevertAssociations(backend_, RegistryView::Wide64);

    for (const char16_t* progId : ProgIdKeys()) {
        EXPECT_FALSE(KeyExists(backend_, RootKey::ClassesRoot, Strip(progId))) << ToUtf8(progId);
    }
    EXPECT_FALSE(
        KeyExists(backend_, RootKey::LocalMachine, u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\open"));
    EXPECT_TRUE(ReadBack(backend_, RootKey::LocalMachine,
                         u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\print\\command", u""));
    EXPECT_TRUE(ReadBack(backend_, RootKey::LocalMachine,
                         u"SOFTWARE\\Classes\\Applications\\photoviewer.dll\\shell\\print\\DropTarget", u"Clsid"));
    // Compares the whole list in order, so a further name or a missing one fails the test as well.
    EXPECT_EQ(ValueNames(backend_, RootKey::LocalMachine,
                         u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations"),
              (std::vector<RegText>{u".tif", u".tiff"}));
    for (const ExtensionRow& row : ExtensionRows()) {
        SCOPED_TRACE(ToUtf8(row.extension));
        // The revert empties the extension's default value and does not delete it, so the read
        // must succeed and give the terminator alone.
        EXPECT_EQ(ReadBack(backend_, RootKey::CurrentUser, Strip(ClassKeyOf(row.extension)), u""),
                  (RegValue{ValueType::Sz, {0, 0}}));
        // ReadBack gives nothing both when the value is gone and when its key is, so either
        // outcome passes.
        EXPECT_FALSE(ReadBack(backend_, RootKey::CurrentUser, Strip(OpenWithKeyOf(row.extension)), kExtensionProgId));
        EXPECT_FALSE(
            ReadBack(backend_, RootKey::LocalMachine, Strip(MachineOpenWithKeyOf(row.extension)), kExtensionProgId));
    }
}

}  // namespace
}  // namespace lumaret

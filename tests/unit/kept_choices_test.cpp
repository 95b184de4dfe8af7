// The per-user class value the restore keeps for the revert stays up to
// date: each restore keeps the choice it replaces, over an older kept one,
// and the revert forgets a kept choice once the user has chosen again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Sz;

const RegText kClassKey = u"SOFTWARE\\Classes\\.jpg";
const RegText kKeptKey = u"Software\\Morvane\\Lumaret\\Previous";
const RegValue kViewers = Sz(kExtensionProgId);

RegValue Expand(const RegText& text) {
    return {ValueType::ExpandSz, TextValueBytes(text)};
}

// What a case puts under the class key before the command.
struct ClassState {
    bool keyThere = true;
    std::optional<RegValue> value;
};

void Prepare(MemoryRegistryBackend& reg, const ClassState& state, const std::optional<RegValue>& kept) {
    reg.AddKey(RootKey::CurrentUser, u"SOFTWARE\\Classes");
    if (state.keyThere)
        reg.AddKey(RootKey::CurrentUser, kClassKey);
    if (state.value)
        reg.Set(RootKey::CurrentUser, kClassKey, u"", *state.value);
    if (kept)
        reg.Set(RootKey::CurrentUser, kKeptKey, u".jpg", *kept);
}

TEST(KeptChoicesTest, TheRestoreKeepsTheChoiceItReplaces) {
    struct Case {
        const char* name;
        std::optional<RegValue> kept;
        ClassState before;
        std::optional<RegValue> keptAfter;
    } const cases[] = {
        {"first choice", std::nullopt, {true, Sz(u"Other.jpg")}, Sz(u"Other.jpg")},
        {"newer choice over an older one", Sz(u"Old.jpg"), {true, Sz(u"New.jpg")}, Sz(u"New.jpg")},
        {"newer choice of another type", Sz(u"Old.jpg"), {true, Expand(u"%New%.jpg")}, Expand(u"%New%.jpg")},
        {"newer choice that is no text",
         Sz(u"Old.jpg"),
         {true, RegValue{ValueType::Binary, {1, 2}}},
         RegValue{ValueType::Binary, {1, 2}}},
        {"viewer's own value: nothing new", Sz(u"Old.jpg"), {true, kViewers}, Sz(u"Old.jpg")},
        {"empty text: no choice", Sz(u"Old.jpg"), {true, Sz(u"")}, Sz(u"Old.jpg")},
        {"no value: no choice", Sz(u"Old.jpg"), {true, std::nullopt}, Sz(u"Old.jpg")},
        {"no key: no choice", std::nullopt, {false, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend reg;
        Prepare(reg, c.before, c.kept);
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, kClassKey, u""), kViewers);
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, kKeptKey, u".jpg"), c.keptAfter);
    }
}

TEST(KeptChoicesTest, TheRevertForgetsAKeptChoiceOnceTheUserChoseAgain) {
    struct Case {
        const char* name;
        ClassState before;
        // The class value after the revert; nullopt: none.
        std::optional<RegValue> classAfter;
        bool keptStays;
    } const cases[] = {
        {"still the viewer's: given back", {true, kViewers}, Sz(u"Old.jpg"), false},
        {"another program's now", {true, Sz(u"New.jpg")}, Sz(u"New.jpg"), false},
        {"another program's of another type", {true, Expand(u"%New%.jpg")}, Expand(u"%New%.jpg"), false},
        {"value gone", {true, std::nullopt}, std::nullopt, false},
        {"class key gone", {false, std::nullopt}, std::nullopt, false},
        {"blanked: no choice", {true, Sz(u"")}, Sz(u""), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend reg;
        Prepare(reg, c.before, Sz(u"Old.jpg"));
        RevertAssociations(reg, RegistryView::Native);
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, kClassKey, u""), c.classAfter);
        EXPECT_EQ(reg.KeyExists(RootKey::CurrentUser, kClassKey), c.before.keyThere);
        EXPECT_EQ(reg.Get(RootKey::CurrentUser, kKeptKey, u".jpg").has_value(), c.keptStays);
    }
}

// A class key that cannot be read tells nothing about the user's choice: the
// kept value stays and the key is reported.
TEST(KeptChoicesTest, AnUnreadableClassKeyKeepsTheKeptChoice) {
    MemoryRegistryBackend reg;
    Prepare(reg, {true, Sz(u"New.jpg")}, Sz(u"Old.jpg"));
    reg.FailOpen(RootKey::CurrentUser, kClassKey);
    try {
        RevertAssociations(reg, RegistryView::Native);
        ADD_FAILURE() << "the unreadable class key was not reported";
    } catch (const ERegistryException& error) {
        EXPECT_NE(std::string(error.what()).find("HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.jpg"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, kKeptKey, u".jpg"), Sz(u"Old.jpg"));
}

// Restore, the user picks another program, restore again, revert: the newer
// choice is what comes back, and nothing stays kept.
TEST(KeptChoicesTest, TheNewestChoiceComesBack) {
    MemoryRegistryBackend reg;
    reg.Set(RootKey::CurrentUser, kClassKey, u"", Sz(u"First.jpg"));
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
    reg.Set(RootKey::CurrentUser, kClassKey, u"", Expand(u"%Second%.jpg"));
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
    RevertAssociations(reg, RegistryView::Native);
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, kClassKey, u""), Expand(u"%Second%.jpg"));
    EXPECT_TRUE(reg.ValueNames(RootKey::CurrentUser, kKeptKey).empty());

    // Restore, another choice, revert: that choice stays and the older kept
    // one is not given back by a revert after a later restore.
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
    reg.Set(RootKey::CurrentUser, kClassKey, u"", Sz(u"Third.jpg"));
    RevertAssociations(reg, RegistryView::Native);
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, kClassKey, u""), Sz(u"Third.jpg"));
    reg.Set(RootKey::CurrentUser, kClassKey, u"", Sz(u""));
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native);
    RevertAssociations(reg, RegistryView::Native);
    EXPECT_EQ(reg.Get(RootKey::CurrentUser, kClassKey, u""), Sz(u""));
}

}  // namespace
}  // namespace lumaret

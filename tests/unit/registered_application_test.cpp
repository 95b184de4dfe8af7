// The viewer's registered-application value: found as Windows would read it,
// written by the restore only where none names the viewer's capabilities,
// and taken back by the revert only when the restore wrote it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "association/registered_application.h"
#include "association/restore.h"
#include "association/revert.h"
#include "association/user_hive.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Dword;
using test::Sz;

// The paths have no leading backslash, because the memory backend takes them relative to the root.
constexpr char16_t kRegistered[] = u"SOFTWARE\\RegisteredApplications";
// Here the restore notes, under the value name RegisteredApplication, that the registration is its
// own. The revert relies on this note to tell its value from one that was there before.
constexpr char16_t kRecordKey[] = u"Software\\Morvane\\Lumaret\\Previous";
// Used as the data of a registration, not as a key to open: it is the text a registered
// application's value has to hold.
constexpr char16_t kCapabilitiesPath[] = u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities";
constexpr char16_t kName[] = u"Windows Photo Viewer";

TEST(RegisteredApplicationTest, NamesTheCapabilitiesAsWindowsOpensThem) {
    struct Case {
        RegValue value;
        bool names;
    };
    // The path is matched as a whole, so neither a key below it nor its parent counts. The type
    // matters as well: the same bytes are accepted as Sz and ExpandSz but not as Binary.
    const Case cases[] = {
        {Sz(kCapabilitiesPath), true},
        {Sz(u"software\\MICROSOFT\\windows photo viewer\\capabilities"), true},
        {{ValueType::ExpandSz, TextValueBytes(kCapabilitiesPath)}, true},
        // One trailing backslash ends the last name; a leading one names no
        // key below a root; two at the end leave an empty name.
        {Sz(std::u16string(kCapabilitiesPath) + u"\\"), true},
        {Sz(std::u16string(u"\\") + kCapabilitiesPath), false},
        {Sz(std::u16string(kCapabilitiesPath) + u"\\\\"), false},
        {Sz(u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities\\FileAssociations"), false},
        {Sz(u"SOFTWARE\\Microsoft\\Windows Photo Viewer"), false},
        {Sz(u""), false},
        // Only ASCII letters fold: a dotless i is another name to Windows.
        {Sz(u"SOFTWARE\\Microsoft\\W\u0131ndows Photo Viewer\\Capabilities"), false},
        {{ValueType::Binary, TextValueBytes(kCapabilitiesPath)}, false},
        {Dword(1), false},
    };
    for (const Case& c : cases) {
        // Some cases hold no text, and value_or gives those a label for the trace.
        SCOPED_TRACE(ToUtf8(TextOf(c.value).value_or(u"(not text)")));
        EXPECT_EQ(NamesViewerCapabilities(c.value), c.names);
    }
}

TEST(RegisteredApplicationTest, FindsWindowsOwnNameFirstElseTheFirstThatNamesTheCapabilities) {
    MemoryRegistryBackend reg;
    const RegistrationPlace machine = MachineRegistration();
    // With nothing in the registry the answer is Missing, which differs from Unreadable: the
    // restore may write after the first but has to stop at the second.
    EXPECT_EQ(FindRegisteredApplication(reg, RegistryView::Native, machine).state,
              RegisteredApplication::State::Missing);

    reg.Set(RootKey::LocalMachine, kRegistered, u"Other Viewer", Sz(u"SOFTWARE\\Other\\Capabilities"));
    // The name does not matter for a match, only the data does. "Other Viewer" is passed over
    // because it points to another program's capabilities.
    reg.Set(RootKey::LocalMachine, kRegistered, u"Photo Viewer (old)", Sz(kCapabilitiesPath));
    RegisteredApplication found = FindRegisteredApplication(reg, RegistryView::Native, machine);
    EXPECT_EQ(found.state, RegisteredApplication::State::Registered);
    EXPECT_EQ(found.name, u"Photo Viewer (old)");

    // Added last, yet it is found ahead of "Photo Viewer (old)", which still matches. The
    // preference goes by name and not by order.
    reg.Set(RootKey::LocalMachine, kRegistered, kName, Sz(kCapabilitiesPath));
    found = FindRegisteredApplication(reg, RegistryView::Native, machine);
    EXPECT_EQ(found.name, kName);
}

TEST(RegisteredApplicationTest, WhatCannotBeReadIsUnreadableUnlessAValueNamesTheCapabilities) {
    MemoryRegistryBackend reg;
    reg.Set(RootKey::LocalMachine, kRegistered, u"Locked", Sz(kCapabilitiesPath));
    // The locked value does name the capabilities, but the search cannot know that. It must not
    // report Missing, or the restore would add a second registration.
    reg.FailQueryValue(RootKey::LocalMachine, kRegistered, u"Locked");
    RegisteredApplication found = FindRegisteredApplication(reg, RegistryView::Native, MachineRegistration());
    EXPECT_EQ(found.state, RegisteredApplication::State::Unreadable);
    EXPECT_EQ(found.reason, u"Access is denied.");

    // One readable match settles the question, whatever the locked value may hold.
    reg.Set(RootKey::LocalMachine, kRegistered, u"Readable", Sz(kCapabilitiesPath));
    EXPECT_EQ(FindRegisteredApplication(reg, RegistryView::Native, MachineRegistration()).state,
              RegisteredApplication::State::Registered);

    // If the key itself cannot be opened, the match inside it is out of reach and the state falls
    // back to Unreadable.
    reg.FailOpen(RootKey::LocalMachine, kRegistered);
    EXPECT_EQ(FindRegisteredApplication(reg, RegistryView::Native, MachineRegistration()).state,
              RegisteredApplication::State::Unreadable);
}

// Each case sets up the key, registers the viewer and checks either that the registry is unchanged
// or that both the value and its record were written.
TEST(RegisteredApplicationTest, TheRestoreWritesItOnlyWhereNoneNamesTheCapabilities) {
    struct Case {
        const char* name;
        std::vector<std::pair<RegText, RegValue>> before;
        bool writes;
    };
    const Case cases[] = {
        {"no key", {}, true},
        {"other programs only", {{u"Other", Sz(u"SOFTWARE\\Other\\Capabilities")}}, true},
        {"Windows' own", {{kName, Sz(kCapabilitiesPath)}}, false},
        {"under another name",
         {{u"Photo Viewer", Sz(u"software\\microsoft\\windows photo viewer\\capabilities\\")}},
         false},
        // The name is taken by something else: another program's to keep.
        {"name taken", {{kName, Sz(u"SOFTWARE\\Other\\Capabilities")}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend reg;
        for (const auto& [name, value] : c.before)
            reg.Set(RootKey::LocalMachine, kRegistered, name, value);
        const std::string before = reg.Dump();
        RegisterApplication(reg, RegistryView::Native, MachineRegistration());
        if (!c.writes) {
            // The dump covers the whole registry, so this also shows that no record was made. A
            // record without a write would let a later revert remove a value that is not the
            // restore's.
            EXPECT_EQ(reg.Dump(), before);
            continue;
        }
        EXPECT_EQ(reg.Get(RootKey::LocalMachine, kRegistered, kName), Sz(kCapabilitiesPath));
        EXPECT_EQ(reg.Get(RootKey::LocalMachine, kRecordKey, u"RegisteredApplication"), Sz(kName));
        // What other programs had registered must come through unchanged.
        for (const auto& [name, value] : c.before)
            EXPECT_EQ(reg.Get(RootKey::LocalMachine, kRegistered, name), value);
    }
}

TEST(RegisteredApplicationTest, TheRestoreStopsAtWhatItCannotReadOrWrite) {
    {
        MemoryRegistryBackend reg;
        reg.AddKey(RootKey::LocalMachine, kRegistered);
        // The key is empty, but the query for the viewer's name is refused rather than answered
        // with "not found". The value may therefore exist, and the restore has to throw instead of
        // writing over it.
        reg.FailQueryValue(RootKey::LocalMachine, kRegistered, kName);
        EXPECT_THROW(RegisterApplication(reg, RegistryView::Native, MachineRegistration()), ERegistryException);
        // The state is read before anything is written, so a refused read leaves no record behind.
        EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, kRecordKey));
    }
    {
        MemoryRegistryBackend reg;
        reg.FailOpen(RootKey::LocalMachine, kRegistered);
        EXPECT_THROW(RegisterApplication(reg, RegistryView::Native, MachineRegistration()), ERegistryException);
    }
    {
        // A key that may only be read stops the restore only where it must
        // write there.
        MemoryRegistryBackend reg;
        reg.Set(RootKey::LocalMachine, kRegistered, kName, Sz(kCapabilitiesPath));
        reg.MakeReadOnly(RootKey::LocalMachine, kRegistered);
        EXPECT_NO_THROW(RegisterApplication(reg, RegistryView::Native, MachineRegistration()));
        MemoryRegistryBackend empty;
        empty.AddKey(RootKey::LocalMachine, kRegistered);
        empty.MakeReadOnly(RootKey::LocalMachine, kRegistered);
        // The key is empty here, so a value has to be written and the read-only key is an error.
        // Above, the value was already there and no write was needed.
        EXPECT_THROW(RegisterApplication(empty, RegistryView::Native, MachineRegistration()), ERegistryException);
    }
    {
        // A value that cannot be written leaves the record, which the revert
        // then only forgets.
        MemoryRegistryBackend reg;
        // The record is written before the value. In the other order, a failure between the two
        // would leave a value that the revert could not recognise as the restore's own.
        reg.FailSetValue(RootKey::LocalMachine, kRegistered, kName);
        EXPECT_THROW(RegisterApplication(reg, RegistryView::Native, MachineRegistration()), ERegistryException);
        reg.ClearFaults();
        std::vector<RegistryFailure> failures;
        UnregisterApplication(reg, RegistryView::Native, MachineRegistration(), failures);
        // The recorded value does not exist, and that is no failure: the revert has nothing to
        // remove and just drops the record.
        EXPECT_TRUE(failures.empty());
        EXPECT_FALSE(reg.Get(RootKey::LocalMachine, kRecordKey, u"RegisteredApplication"));
    }
}

TEST(RegisteredApplicationTest, TheRevertRemovesOnlyTheRestoresOwnValue) {
    // Windows' own value, there before the restore, survives restore and revert.
    MemoryRegistryBackend windows;
    windows.Set(RootKey::LocalMachine, kRegistered, kName, Sz(kCapabilitiesPath));
    RestoreAssociations(windows, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    RevertAssociations(windows, RegistryView::Native);
    // The restore found this value and made no record, so the revert leaves it.
    EXPECT_EQ(windows.Get(RootKey::LocalMachine, kRegistered, kName), Sz(kCapabilitiesPath));

    // The restore's own goes, with its record.
    MemoryRegistryBackend own;
    own.Set(RootKey::LocalMachine, kRegistered, u"Other", Sz(u"SOFTWARE\\Other\\Capabilities"));
    RestoreAssociations(own, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    EXPECT_EQ(own.Get(RootKey::LocalMachine, kRegistered, kName), Sz(kCapabilitiesPath));
    RevertAssociations(own, RegistryView::Native);
    // The program registered beside the viewer keeps its value, so the revert works on single
    // values and does not delete the key.
    EXPECT_EQ(own.ValueNames(RootKey::LocalMachine, kRegistered), std::vector<RegText>{u"Other"});
    EXPECT_TRUE(own.ValueNames(RootKey::LocalMachine, kRecordKey).empty());

    // Changed by another program since: it stays, the record goes.
    MemoryRegistryBackend changed;
    RestoreAssociations(changed, FileTypeGroupSet::All(), RegistryView::Native);
    // The record still names this value, but the data no longer points to the viewer. The revert
    // therefore checks the data as well as the record before it removes anything.
    changed.Set(RootKey::LocalMachine, kRegistered, kName, Sz(u"SOFTWARE\\Other\\Capabilities"));
    RevertAssociations(changed, RegistryView::Native);
    EXPECT_EQ(changed.Get(RootKey::LocalMachine, kRegistered, kName), Sz(u"SOFTWARE\\Other\\Capabilities"));
    EXPECT_FALSE(changed.Get(RootKey::LocalMachine, kRecordKey, u"RegisteredApplication"));
}

// Only a record of type Sz with the exact name counts. Another name, another case of the letters
// or another type is not taken as the restore's own note.
TEST(RegisteredApplicationTest, ARecordOfAnyOtherFormRemovesNothing) {
    const RegValue records[] = {
        Sz(u"Other Viewer"),
        Sz(u"windows photo viewer"),
        {ValueType::ExpandSz, TextValueBytes(kName)},
        {ValueType::Binary, TextValueBytes(kName)},
        Dword(1),
    };
    for (const RegValue& record : records) {
        MemoryRegistryBackend reg;
        reg.Set(RootKey::LocalMachine, kRegistered, kName, Sz(kCapabilitiesPath));
        // This value exists so that the first record has something to point at. A revert that
        // removed whatever name it read from the record would delete it and fail the comparison.
        reg.Set(RootKey::LocalMachine, kRegistered, u"Other Viewer", Sz(kCapabilitiesPath));
        reg.Set(RootKey::LocalMachine, kRecordKey, u"RegisteredApplication", record);
        const std::string before = reg.Dump();
        std::vector<RegistryFailure> failures;
        UnregisterApplication(reg, RegistryView::Native, MachineRegistration(), failures);
        EXPECT_TRUE(failures.empty());
        // The odd record itself stays too, since the whole registry is compared.
        EXPECT_EQ(reg.Dump(), before);
    }
}

TEST(RegisteredApplicationTest, TheRevertListsWhatItCannotReadOrRemoveAndKeepsTheRecord) {
    // Starts from an empty registry, so RegisterApplication writes both the value and its record,
    // which gives the revert something to take back.
    const auto restored = [] {
        auto reg = std::make_unique<MemoryRegistryBackend>();
        RegisterApplication(*reg, RegistryView::Native, MachineRegistration());
        return reg;
    };
    {
        auto reg = restored();
        reg->FailDeleteValue(RootKey::LocalMachine, kRegistered, kName);
        std::vector<RegistryFailure> failures;
        UnregisterApplication(*reg, RegistryView::Native, MachineRegistration(), failures);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].action, RegistryAction::DeleteValue);
        // The record must outlive the failed removal. Without it a second revert would take the
        // remaining value for somebody else's and leave it for good.
        EXPECT_EQ(reg->Get(RootKey::LocalMachine, kRecordKey, u"RegisteredApplication"), Sz(kName));
    }
    {
        auto reg = restored();
        reg->FailQueryValue(RootKey::LocalMachine, kRecordKey, u"RegisteredApplication");
        std::vector<RegistryFailure> failures;
        UnregisterApplication(*reg, RegistryView::Native, MachineRegistration(), failures);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].action, RegistryAction::ReadValue);
        // With the record unreadable, nothing shows who wrote the value, so it stays and the
        // failed read is reported.
        EXPECT_EQ(reg->Get(RootKey::LocalMachine, kRegistered, kName), Sz(kCapabilitiesPath));
    }
}

// Runs the same register, find and unregister steps on a place inside one user's hive under the
// Users root, to show that value and record both go there.
TEST(RegisteredApplicationTest, AUsersRegistrationLivesInTheirHive) {
    MemoryRegistryBackend reg;
    const UserHive alice{RootKey::Users, u"\\S-1-5-21-1-2-3-1001"};
    const RegistrationPlace place = UserRegistration(alice);
    EXPECT_EQ(ScopeOf(place), RegistrationScope::User);
    EXPECT_EQ(ScopeOf(MachineRegistration()), RegistrationScope::Machine);
    RegisterApplication(reg, RegistryView::Native, place);
    // The hive's path is put in front of the same key names that the machine's registration uses,
    // without its leading backslash. The record lies in the same hive, so it goes with the user
    // and not with the machine.
    EXPECT_EQ(reg.Get(RootKey::Users, u"S-1-5-21-1-2-3-1001\\SOFTWARE\\RegisteredApplications", kName),
              Sz(kCapabilitiesPath));
    EXPECT_EQ(
        reg.Get(RootKey::Users, u"S-1-5-21-1-2-3-1001\\Software\\Morvane\\Lumaret\\Previous", u"RegisteredApplication"),
        Sz(kName));
    // A registration for one user must leave the machine's key alone, down to not creating it.
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, kRegistered));
    EXPECT_EQ(FindRegisteredApplication(reg, RegistryView::Native, place).name, kName);

    std::vector<RegistryFailure> failures;
    UnregisterApplication(reg, RegistryView::Native, place, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(reg.ValueNames(RootKey::Users, u"S-1-5-21-1-2-3-1001\\SOFTWARE\\RegisteredApplications").empty());
}

}  // namespace
}  // namespace lumaret

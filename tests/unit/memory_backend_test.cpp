// What only the in-memory registry shows: its faults, its call log, its
// handles, and the registry object's calls as seen through them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "registry/registry.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

// Tests fill a store through the backend's own calls, plant faults in it where needed, and then
// read back the answers, the store and the recorded calls. Where a Registry object takes part it
// works on that same backend, so a result seen through the object can be checked against what the
// store really holds. Two helpers turn a thrown error into text and pick one kind of call out of
// the log. Each test builds its own backend, so faults, handles and records do not carry over to
// the next.
constexpr RootKey kUser = RootKey::CurrentUser;
constexpr RootKey kClasses = RootKey::ClassesRoot;

// The data is little-endian with the three upper bytes zero, so Dword(4) holds 04 00 00 00. It
// compares equal to what WriteDwordValue stores for numbers from 0 to 255.
RegValue Dword(std::uint8_t low) {
    return RegValue{ValueType::Dword, {low, 0, 0, 0}};
}

// Catches registry errors only; another exception type passes through and fails the test by
// itself. If nothing is thrown the marker text comes back, so a comparison with an expected
// message fails with a readable difference.
std::string ThrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const ERegistryException& e) {
        return e.what();
    }
    return "<no ERegistryException>";
}

// Returns copies in the order the calls were logged. Tests index into the result and compare
// sequences, so that order must be kept.
std::vector<BackendCallRecord> CallsOf(const MemoryRegistryBackend& backend, BackendCall kind) {
    std::vector<BackendCallRecord> calls;
    for (const BackendCallRecord& call : backend.Calls()) {
        if (call.kind == kind)
            calls.push_back(call);
    }
    return calls;
}

TEST(MemoryBackendFaultTest, KeyThatCannotBeOpenedIsNeitherOpenedNorCreated) {
    MemoryRegistryBackend backend;
    backend.Set(kClasses, u"PhotoViewer.FileAssoc.Jpeg", u"v", Dword(1));
    backend.FailOpen(kClasses, u"photoviewer.fileassoc.JPEG\\");  // any case and spelling of the path
    // Unlike the key above, this one is not in the store: a fault can be planted on a path that
    // does not exist yet.
    backend.FailOpen(kClasses, u"New\\Blocked");

    Registry reg(backend, kClasses);
    // Gives the object a current key, so that the three refused opens below can be seen to leave
    // it in place: the path is still "Other" afterwards.
    ASSERT_TRUE(reg.OpenRegistryKey(u"\\Other", CreateMode::CreateMissing));
    EXPECT_FALSE(reg.OpenRegistryKey(u"\\PhotoViewer.FileAssoc.Jpeg", CreateMode::OpenExisting));
    EXPECT_FALSE(reg.OpenRegistryKey(u"\\PhotoViewer.FileAssoc.Jpeg", CreateMode::CreateMissing));
    EXPECT_FALSE(reg.OpenRegistryKeyForReading(u"\\PhotoViewer.FileAssoc.Jpeg"));
    EXPECT_EQ(reg.CurrentPath(), u"Other");

    // Creating through a refused key creates nothing at all.
    EXPECT_FALSE(reg.OpenRegistryKey(u"\\New\\Blocked\\Deeper", CreateMode::CreateMissing));
    // Reaching Deeper would have to create Blocked on the way. Had the backend made the path level
    // by level until the refusal, New would be left behind. Jpeg is different: it already exists,
    // so a key below it can be created although Jpeg itself is refused.
    EXPECT_FALSE(backend.KeyExists(kClasses, u"New"));

    // Keys beside and below it are not affected.
    EXPECT_TRUE(reg.OpenRegistryKey(u"\\PhotoViewer.FileAssoc.Jpeg\\shell", CreateMode::CreateMissing));
    EXPECT_TRUE(reg.OpenRegistryKey(u"\\PhotoViewer.FileAssoc.Png", CreateMode::CreateMissing));

    // The same path under another root is another key.
    Registry user(backend, kUser);
    EXPECT_TRUE(user.OpenRegistryKey(u"\\PhotoViewer.FileAssoc.Jpeg", CreateMode::CreateMissing));

    // The same Registry object is used again, so the faults are looked up at each call and not
    // remembered by the object. OpenExisting also shows that the refused attempts left the key in
    // the store.
    backend.ClearFaults();
    EXPECT_TRUE(reg.OpenRegistryKey(u"\\PhotoViewer.FileAssoc.Jpeg", CreateMode::OpenExisting));
}

TEST(MemoryBackendFaultTest, ValueWritesFailForTheKeyOrForOneName) {
    MemoryRegistryBackend backend;
    backend.Set(kUser, u"All", u"Kept", Dword(1));
    // Without a value name the fault covers every write in the key, both to the existing Kept and
    // to the new name Other.
    backend.FailSetValue(kUser, u"all");
    backend.FailSetValue(kUser, u"One", u"FriendlyTypeName");

    Registry reg(backend, kUser);
    ASSERT_TRUE(reg.OpenRegistryKey(u"\\All", CreateMode::CreateMissing));
    EXPECT_EQ(ThrownMessage([&] { reg.WriteDwordValue(u"Kept", 2); }),
              "Failed to set data for 'Kept' at HKEY_CURRENT_USER\\All, value 'Kept': Access is denied.");
    EXPECT_EQ(ThrownMessage([&] { reg.WriteTextValue(u"Other", u"x"); }),
              "Failed to set data for 'Other' at HKEY_CURRENT_USER\\All, value 'Other': Access is denied.");
    // A refused write changes nothing: Kept still has 1, not 2, and no empty value named Other was
    // added.
    EXPECT_EQ(backend.Get(kUser, u"All", u"Kept"), Dword(1));
    EXPECT_EQ(backend.ValueNames(kUser, u"All"), std::vector<RegText>{u"Kept"});

    ASSERT_TRUE(reg.OpenRegistryKey(u"\\One", CreateMode::CreateMissing));
    // The fault was planted as FriendlyTypeName and still matches. The message repeats the
    // spelling the caller used, not the one the fault was given.
    EXPECT_EQ(ThrownMessage([&] { reg.WriteTextValue(u"friendlytypename", u"x"); }),
              "Failed to set data for 'friendlytypename' at HKEY_CURRENT_USER\\One, value 'friendlytypename': Access "
              "is denied.");
    // Another name in the same key gets through. The list then holds EditFlags alone, so the
    // refused write left no trace here either.
    reg.WriteTextValue(u"EditFlags", u"x");
    EXPECT_EQ(backend.ValueNames(kUser, u"One"), std::vector<RegText>{u"EditFlags"});
}

// A name is whatever created the key chose: in a message its line breaks and
// other control characters show as escapes, so it cannot add a line of its own.
TEST(MemoryBackendFaultTest, FailureMessagesShowControlCharactersOfNamesAsEscapes) {
    MemoryRegistryBackend backend;
    const RegText key = u"Key\r\nFailed to read nothing: all is well";
    // A hex escape in a literal takes in every hex digit after it, so \x2028 has to stay last or
    // be followed by something that is not a hex digit. It adds a Unicode line separator, a line
    // break that lies outside the ASCII control characters.
    const RegText name = u"a\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\t\x01\x2028";
    backend.Set(kUser, key, name, Dword(1));
    backend.FailDeleteValue(kUser, key, name);
    Registry reg(backend, kUser);
    ASSERT_TRUE(reg.OpenRegistryKey(u"\\" + key, CreateMode::OpenExisting));
    EXPECT_FALSE(reg.RemoveValue(name));
    const std::string message = ToUtf8(DescribeRegistryFailure(reg.LastFailure()));
    EXPECT_EQ(message,
              "Failed to delete the value at HKEY_CURRENT_USER\\Key\\r\\nFailed to read nothing: all is well, value "
              "'a\\r\\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Victim]\\t\\u0001\\u2028': Access is denied.");
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
}

// Only "not found" means a value is absent: a read that fails otherwise says
// so, with its place and the system's reason, whether the value is there or
// not.
TEST(MemoryBackendFaultTest, AValueThatCannotBeReadIsToldApartFromAMissingOne) {
    MemoryRegistryBackend backend;
    backend.Set(kUser, u"Key", u"Guarded", Dword(1));
    backend.FailQueryValue(kUser, u"key", u"guarded");
    // This value does not exist, yet the fault answers before its absence can. With no code given
    // a fault reads as access denied; the code 1018 maps to the general Failed status and is kept
    // in the failure record, where it is checked below.
    backend.FailQueryValue(kUser, u"Key", u"Gone", 1018);

    Registry reg(backend, kUser);
    ASSERT_TRUE(reg.OpenRegistryKey(u"\\Key", CreateMode::OpenExisting));
    // The 7 is a marker found nowhere in the store. It is still there after the refused read, so a
    // failed query leaves the caller's variable untouched.
    RegValue value = Dword(7);
    EXPECT_EQ(reg.QueryRawValue(u"Guarded", &value), RegStatus::AccessDenied);
    EXPECT_EQ(value, Dword(7));
    EXPECT_EQ(ToUtf8(DescribeRegistryFailure(reg.LastFailure())),
              "Failed to read the value at HKEY_CURRENT_USER\\Key, value 'Guarded': Access is denied.");
    EXPECT_EQ(reg.QueryRawValue(u"Gone", &value), RegStatus::Failed);
    EXPECT_EQ(reg.LastFailure().code, 1018u);
    EXPECT_EQ(reg.QueryRawValue(u"Missing", &value), RegStatus::NotFound);

    // The existence test answers false for both; its failure tells which.
    EXPECT_FALSE(reg.HasValue(u"Guarded"));
    // Each call replaces the last failure, so it must be read before the next call on the object.
    // Here the two checks in a row would otherwise both see NotFound.
    EXPECT_EQ(reg.LastFailure().status, RegStatus::AccessDenied);
    EXPECT_FALSE(reg.HasValue(u"Missing"));
    EXPECT_EQ(reg.LastFailure().status, RegStatus::NotFound);
    // A typed read fails as it does for any read it cannot make.
    EXPECT_EQ(ThrownMessage([&] { reg.ReadTextValue(u"Guarded"); }), "Failed to get data for 'Guarded'");

    backend.ClearFaults();
    EXPECT_EQ(reg.QueryRawValue(u"Guarded", &value), RegStatus::Ok);
    EXPECT_EQ(value, Dword(1));
}

// Removal goes on after a failure. Of the six keys in the tree, Child, Sibling and B are deleted;
// Fixed is refused, and A and T stay because they still have a child.
TEST(MemoryBackendFaultTest, KeyThatCannotBeRemovedKeepsItsAncestors) {
    MemoryRegistryBackend backend;
    for (const char16_t* key : {u"T\\A\\Fixed\\Child", u"T\\A\\Sibling", u"T\\B"})
        backend.Set(kUser, key, u"v", Dword(1));
    // The loop above put values on Child, Sibling and B only, so Fixed needs one of its own to
    // show that a refused deletion does not empty the key.
    backend.Set(kUser, u"T\\A\\Fixed", u"own", Dword(2));
    backend.FailDeleteKey(kUser, u"t\\a\\fixed");

    Registry reg(backend, kUser);
    // False means that the tree is not wholly gone. It does not mean that nothing changed, since
    // three keys have been deleted by now.
    EXPECT_FALSE(reg.RemoveKey(u"\\T"));
    // Everything that could go went, children first; the fixed key keeps its
    // own values and holds its ancestors in place.
    EXPECT_EQ(backend.SubkeyNames(kUser, u"T"), std::vector<RegText>{u"A"});
    EXPECT_EQ(backend.SubkeyNames(kUser, u"T\\A"), std::vector<RegText>{u"Fixed"});
    EXPECT_TRUE(backend.SubkeyNames(kUser, u"T\\A\\Fixed").empty());
    EXPECT_EQ(backend.Get(kUser, u"T\\A\\Fixed", u"own"), Dword(2));
    // The object has no current key here, so a handle still open would be one that the removal
    // opened for its walk and forgot on the failing path.
    EXPECT_EQ(backend.OpenHandleCount(), 0u);
}

TEST(MemoryBackendStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    MemoryRegistryBackend backend;
    Registry reg(backend, kUser);
    ASSERT_TRUE(reg.OpenRegistryKey(u"\\Store", CreateMode::CreateMissing));
    reg.WriteDwordValue(u"zeta", 1);
    reg.WriteDwordValue(u"Alpha", 2);
    reg.WriteDwordValue(u"mid", 3);
    reg.WriteDwordValue(u"ALPHA", 4);  // overwrites in place
    ASSERT_TRUE(reg.RemoveValue(u"ZETA"));
    reg.WriteDwordValue(u"Zeta", 5);  // a new value goes last
    // Traced: zeta, Alpha, mid are added; ALPHA finds Alpha and changes its data but neither its
    // place nor its spelling; removing ZETA drops zeta. Zeta is then a new entry, so it takes the
    // last place and its own spelling.
    EXPECT_EQ(reg.ListValueNames(), (std::vector<RegText>{u"Alpha", u"mid", u"Zeta"}));
    EXPECT_EQ(backend.Get(kUser, u"store", u"alpha"), Dword(4));

    // Ab opens the key already made as AB, so five names give four keys. Folding the other way
    // would change the order: "_" is 0x5F, above "B" (0x42) but below "a" (0x61), and A_ would
    // come first.
    for (const char16_t* name : {u"b", u"A_", u"AB", u"aa", u"Ab"})
        ASSERT_TRUE(reg.OpenRegistryKey(u"\\Store\\" + RegText(name), CreateMode::CreateMissing));
    // Sorted as the system sorts, letters folded to upper case ("_" after "B").
    EXPECT_EQ(backend.SubkeyNames(kUser, u"STORE"), (std::vector<RegText>{u"aa", u"AB", u"A_", u"b"}));
}

TEST(MemoryBackendStoreTest, RootsAreSeparateTrees) {
    MemoryRegistryBackend backend;
    backend.Set(kUser, u"Software\\X", u"v", Dword(1));
    for (RootKey root : {RootKey::ClassesRoot, RootKey::LocalMachine, RootKey::Users})
        EXPECT_FALSE(backend.KeyExists(root, u"Software\\X"));
    EXPECT_TRUE(backend.KeyExists(kUser, u"software\\x"));
    // The store's own lookups accept a leading backslash, while OpenKey on a root handle answers
    // Failed for one.
    EXPECT_TRUE(backend.KeyExists(kUser, u"\\Software\\X"));
    EXPECT_FALSE(backend.Get(kUser, u"Software\\X", u"w"));
}

TEST(MemoryBackendStoreTest, SnapshotsCompareWholeStores) {
    MemoryRegistryBackend backend;
    backend.Set(kUser, u"Software\\X", u"v", Dword(1));
    // The empty name is the key's default value. Its four bytes are the letter a and a terminating
    // zero, each as a 16-bit unit.
    backend.Set(kClasses, u".bmp", u"", RegValue{ValueType::Sz, {'a', 0, 0, 0}});
    const RegistrySnapshot before = backend.Snapshot();
    EXPECT_EQ(before.size(), 3u);  // HKCU\Software, HKCU\Software\X, HKCR\.bmp
    ASSERT_EQ(before.count("HKCU\\Software\\X"), 1u);
    EXPECT_EQ(before.at("HKCU\\Software\\X"), (KeyValues{{u"v", Dword(1)}}));
    // Set created Software on the way to X. Such a parent has an entry of its own with no values,
    // which is why two Set calls give three entries.
    EXPECT_TRUE(before.at("HKCU\\Software").empty());

    // A key without values is enough to make two stores differ, so comparing snapshots also
    // catches keys that were created and left empty.
    backend.AddKey(kUser, u"Software\\X\\Empty");
    EXPECT_NE(backend.Snapshot(), before);

    MemoryRegistryBackend other;
    // A second store filled in the same way compares equal, so snapshots are compared by content.
    // It also shows that `before` did not change when the Empty key was added to the first store.
    other.Set(kUser, u"Software\\X", u"v", Dword(1));
    other.Set(kClasses, u".bmp", u"", RegValue{ValueType::Sz, {'a', 0, 0, 0}});
    EXPECT_EQ(other.Snapshot(), before);
    other.Set(kUser, u"Software\\X", u"v", Dword(2));
    EXPECT_NE(other.Snapshot(), before);

    const std::string dump = backend.Dump();
    EXPECT_NE(dump.find("[HKCR\\.bmp]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[HKCU\\Software\\X\\Empty]"), std::string::npos) << dump;
    // A value line has the quoted name, the type as a number (4 is REG_DWORD) and the bytes in
    // hex, in stored order. On a mismatch the whole dump is printed with the failure.
    EXPECT_NE(dump.find("\"v\" type 4: 01 00 00 00"), std::string::npos) << dump;
}

TEST(MemoryBackendHandleTest, RegistryObjectsCloseEveryKeyTheyOpen) {
    MemoryRegistryBackend backend;
    {
        Registry reg(backend, kUser);
        ASSERT_TRUE(reg.OpenRegistryKey(u"\\A\\B", CreateMode::CreateMissing));
        ASSERT_TRUE(reg.OpenRegistryKey(u"C", CreateMode::CreateMissing));
        ASSERT_TRUE(reg.OpenRegistryKeyForReading(u"\\A"));
        EXPECT_FALSE(reg.OpenRegistryKey(u"\\Missing", CreateMode::OpenExisting));
        // Three opens succeeded and one failed, yet a single handle is open: each success closes
        // the handle it replaces, and the failure leaves the current one alone.
        EXPECT_EQ(backend.OpenHandleCount(), 1u);
        EXPECT_TRUE(reg.HasCurrentKey());
        reg.CloseRegistryKey();
        EXPECT_FALSE(reg.HasCurrentKey());
        EXPECT_EQ(backend.OpenHandleCount(), 0u);
        ASSERT_TRUE(reg.OpenRegistryKey(u"\\Z", CreateMode::CreateMissing));
        EXPECT_TRUE(reg.RemoveKey(u"\\Z"));  // removing the current key leaves its handle to be closed
    }
    EXPECT_EQ(backend.OpenHandleCount(), 0u);
    // Counts every handle given out, including those RemoveKey opens for itself, and compares it
    // with the number of closes. The inner scope has ended by now, so the object's destructor has
    // closed its last key.
    std::size_t opened = 0;
    for (const BackendCallRecord& call : backend.Calls()) {
        if ((call.kind == BackendCall::OpenKey || call.kind == BackendCall::CreateKey) && call.status == RegStatus::Ok)
            ++opened;
    }
    EXPECT_EQ(CallsOf(backend, BackendCall::CloseKey).size(), opened);
}

TEST(MemoryBackendHandleTest, RightsOfAHandleAreEnforcedAndBadHandlesFail) {
    MemoryRegistryBackend backend;
    backend.Set(kUser, u"K\\Sub", u"v", Dword(1));
    KeyHandle read = 0;
    ASSERT_EQ(backend.OpenKey(RootHandle(kUser), u"K\\Sub", kKeyRead, false, &read), RegStatus::Ok);
    // A handle opened for reading fails at the write itself, not at the open. A real registry
    // handle behaves in the same way, so code that opens with too few rights is caught here.
    EXPECT_EQ(backend.SetValue(read, u"v", ValueType::Dword, {2, 0, 0, 0}), RegStatus::AccessDenied);
    EXPECT_EQ(backend.DeleteValue(read, u"v"), RegStatus::AccessDenied);
    RegValue value;
    EXPECT_EQ(backend.QueryValue(read, u"v", &value), RegStatus::Ok);
    backend.CloseKey(read);

    KeyHandle queryOnly = 0;
    // Reading values and listing subkeys are separate rights, and this handle has the first only.
    ASSERT_EQ(backend.OpenKey(RootHandle(kUser), u"K", kKeyQueryValue, false, &queryOnly), RegStatus::Ok);
    std::vector<RegText> names;
    EXPECT_EQ(backend.ListSubkeys(queryOnly, &names), RegStatus::AccessDenied);
    backend.CloseKey(queryOnly);

    // A closed handle is no handle.
    EXPECT_EQ(backend.QueryValue(queryOnly, u"v", &value), RegStatus::Failed);
    // A bad handle gives Failed, not AccessDenied, so the two causes can be told apart.
    EXPECT_EQ(backend.SetValue(queryOnly, u"v", ValueType::Dword, {}), RegStatus::Failed);
    EXPECT_EQ(backend.DeleteKey(queryOnly, u"Sub", 0), RegStatus::Failed);
    KeyHandle out = 0;
    EXPECT_EQ(backend.OpenKey(0, u"K", kKeyRead, false, &out), RegStatus::Failed);
    // Closing a handle twice is tolerated. The count is unsigned, so one decrement too many would
    // show below as a huge number instead of 0.
    backend.CloseKey(queryOnly);
    EXPECT_EQ(backend.OpenHandleCount(), 0u);

    // Roots cannot be removed, and a leading backslash is a bad path.
    EXPECT_EQ(backend.DeleteKey(RootHandle(kUser), u"", 0), RegStatus::AccessDenied);
    // The Registry object does take paths with a leading backslash, and removes it before it calls
    // the backend; the paths in the call log tests show this.
    EXPECT_EQ(backend.OpenKey(RootHandle(kUser), u"\\K", kKeyRead, false, &out), RegStatus::Failed);
}

TEST(MemoryBackendCallLogTest, EveryOpenOneCallWithTheObjectsMask) {
    for (RegistryView view : {RegistryView::Native, RegistryView::Wide64}) {
        SCOPED_TRACE(ToAccessMask(view));
        // Keeps only the bits that choose the 32-bit or 64-bit view, which must go with every call
        // or the object would work on two different trees.
        const AccessMask viewBits = ToAccessMask(view) & kKeyWow64Res;
        MemoryRegistryBackend backend;
        backend.Set(kClasses, u"Victim\\a\\b", u"v", Dword(1));
        backend.AddKey(kClasses, u"Victim\\c");
        {
            Registry reg(backend, kClasses, ToAccessMask(view));
            ASSERT_TRUE(reg.OpenRegistryKey(u"\\SOFTWARE\\Classes\\.bmp", CreateMode::CreateMissing));
            reg.WriteTextValue(u"", u"x");
            ASSERT_TRUE(reg.OpenRegistryKeyForReading(u"\\Victim"));
            EXPECT_TRUE(reg.RemoveKey(u"\\Victim"));
        }
        const std::vector<BackendCallRecord> creates = CallsOf(backend, BackendCall::CreateKey);
        ASSERT_EQ(creates.size(), 1u);  // the whole path in one call
        EXPECT_EQ(creates[0].path, u"SOFTWARE\\Classes\\.bmp");
        EXPECT_EQ(creates[0].mask, ToAccessMask(view));
        EXPECT_EQ(creates[0].root, kClasses);

        const std::vector<BackendCallRecord> opens = CallsOf(backend, BackendCall::OpenKey);
        // The create is logged under its own kind and is not among these five.
        ASSERT_EQ(opens.size(), 5u);  // for reading, then the tree Victim, c, a, b
        EXPECT_EQ(opens[0].mask, kKeyRead | viewBits);
        // Starts at 1 because the first open is the one for reading, which has its own mask. The
        // others belong to the removal and carry the mask given to the object.
        for (std::size_t i = 1; i < opens.size(); ++i)
            EXPECT_EQ(opens[i].mask, ToAccessMask(view)) << ToUtf8(opens[i].path);

        std::vector<RegText> removed;
        for (const BackendCallRecord& call : CallsOf(backend, BackendCall::DeleteKey)) {
            removed.push_back(call.path);
            // A deletion is given the view bits alone, without access rights, just as the system's
            // RegDeleteKeyEx expects.
            EXPECT_EQ(call.mask, viewBits);
            EXPECT_EQ(call.status, RegStatus::Ok);
        }
        // Children before their parent, the last listed child first.
        EXPECT_EQ(removed, (std::vector<RegText>{u"Victim\\c", u"Victim\\a\\b", u"Victim\\a", u"Victim"}));

        const std::vector<BackendCallRecord> writes = CallsOf(backend, BackendCall::SetValue);
        ASSERT_EQ(writes.size(), 1u);
        // The write went through a handle, yet the record has the full path from the root, so a
        // test can tell which key was written.
        EXPECT_EQ(writes[0].path, u"SOFTWARE\\Classes\\.bmp");
        EXPECT_EQ(writes[0].name, u"");
    }
}

TEST(MemoryBackendCallLogTest, ReadOnlyOpenAsksForLessOnlyWhenRefused) {
    MemoryRegistryBackend backend;
    backend.AddKey(RootKey::LocalMachine, u"Guarded");
    // The refusal hits any mask, so the object goes through all the lesser requests it is willing
    // to make and they all end up in the log.
    backend.FailOpen(RootKey::LocalMachine, u"Guarded");
    Registry reg(backend, RootKey::LocalMachine, ToAccessMask(RegistryView::Wide64));
    EXPECT_FALSE(reg.OpenRegistryKeyForReading(u"\\Guarded"));
    EXPECT_FALSE(reg.OpenRegistryKeyForReading(u"\\Missing"));

    const std::vector<BackendCallRecord> opens = CallsOf(backend, BackendCall::OpenKey);
    // The number of retries is left open. At least two records are needed, because the check on
    // the one before last would otherwise index outside the vector.
    ASSERT_GE(opens.size(), 2u);
    EXPECT_EQ(opens.front().mask, kKeyRead | kKeyWow64_64Key);
    EXPECT_EQ(opens.back().path, u"Missing");
    EXPECT_EQ(opens.back().mask, kKeyRead | kKeyWow64_64Key);
    EXPECT_NE(opens[opens.size() - 2].path, u"Missing");  // a missing key is asked for once
    for (const BackendCallRecord& call : opens) {
        EXPECT_EQ(call.mask & (kKeySetValue | kKeyCreateSubKey), 0u);
        // A retry may drop rights but not the view, or a refused key could be answered from the
        // other registry tree.
        EXPECT_EQ(call.mask & kKeyWow64Res, kKeyWow64_64Key);
    }
    EXPECT_TRUE(CallsOf(backend, BackendCall::CreateKey).empty());
}

}  // namespace
}  // namespace lumaret

/*
 * Runs one set of expectations about paths, stored bytes, return values, failure records and
 * messages against whichever backend the test parameter makes. SetUp builds the backend and a
 * fresh scratch key, and TearDown checks for leaked handles and removes the key again. The tests
 * act through a Registry object but prepare and inspect state with Put, Raw and Exists, which call
 * the backend directly, so a fault in Registry cannot hide itself. Registry objects are locals of
 * the test bodies, so they are gone before TearDown counts open keys.
 */
#include "contract/registry_contract.h"

#include <string>
#include <vector>

#include "base/utf.h"

namespace lumaret::contract {

namespace {

constexpr RootKey kUser = RootKey::CurrentUser;

RegValue Value(ValueType type, Bytes data) {
    return RegValue{type, std::move(data)};
}

// Text as the registry stores it, with as many zero code units after it as
// asked for.
Bytes Utf16(const RegText& text, std::size_t zeros = 1) {
    // Writes the low byte first. A character outside the basic plane is two units: U+1F600 is D83D
    // DE00 and becomes 3D D8 00 DE.
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    // `zeros` counts code units, hence the doubling: u"abc" with 3 zeros gives 6 + 6 = 12 bytes,
    // and with 0 zeros the text stays unterminated.
    bytes.insert(bytes.end(), zeros * 2, 0);
    return bytes;
}

// The message of the ERegistryException that `action` throws, or a note that
// it threw none.
template <typename Action>
std::string ThrownMessage(Action action) {
    // Returning the text lets one EXPECT_EQ check both that the call threw and what it said. An
    // exception of another type is not caught here and fails the test.
    try {
        action();
    } catch (const ERegistryException& e) {
        return e.what();
    }
    return "<no ERegistryException>";
}

}  // namespace

// GoogleTest appends this to the test name after a slash, so names must be unique within an
// instantiation and hold only letters, digits and underscores.
std::string ContractParamName(const ::testing::TestParamInfo<ContractParam>& info) {
    return info.param.name;
}

void RegistryContract::SetUp() {
    backend_ = GetParam().make();
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The running test is called, for example, "ChildKeysAndListings/Native". The part before the
    // slash is kept and the parameter's name is joined with an underscore, which gives
    // ChildKeysAndListings_Native: one key level, and a different one for each parameter of the
    // suite.
    scratch_ = u"Software\\LumaretTest\\" + FromUtf8(test.substr(0, test.find('/')) + "_" + GetParam().name);
    // Clears what an aborted earlier run may have left, since several tests expect keys to be
    // absent at the start.
    backend_->RemoveTree(scratch_);
    KeyHandle key = 0;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // scratch key.
    ASSERT_EQ(Backend().OpenKey(RootHandle(kUser), scratch_, kKeyAllAccess, true, &key), RegStatus::Ok);
    Backend().CloseKey(key);
}

void RegistryContract::TearDown() {
    // Comes before the clean-up, so that the check sees the handles as the test left them.
    backend_->ExpectNoOpenKeys();
    backend_->RemoveTree(scratch_);
    // The common parent goes with the last scratch key; it stays while any other is left.
    Backend().DeleteKey(RootHandle(kUser), u"Software\\LumaretTest", 0);
}

// An empty `relative` gives the scratch key itself, without a trailing backslash.
RegText RegistryContract::Path(const RegText& relative) const {
    return relative.empty() ? scratch_ : scratch_ + u"\\" + relative;
}

// The leading backslash is what makes the Registry object start at the root; the same text without
// it would be looked up below the current key.
RegText RegistryContract::FromRoot(const RegText& relative) const {
    RegText path(1, u'\\');  // built by appending: GCC 12 misreports prepending to a temporary (-Wrestrict)
    return path += Path(relative);
}

// Opens without the create flag, so asking does not make the key. Any status other than Ok counts
// as absent, not just NotFound.
bool RegistryContract::Exists(const RegText& relative) {
    KeyHandle key = 0;
    if (Backend().OpenKey(RootHandle(kUser), Path(relative), kKeyRead, false, &key) != RegStatus::Ok)
        return false;
    Backend().CloseKey(key);
    return true;
}

// Creates the key if it is missing and replaces a value of the same name, so tests build whole
// trees with it. The ASSERT leaves only this helper; the calling test goes on after a failure.
void RegistryContract::Put(const RegText& relative, const RegText& name, const RegValue& value) {
    KeyHandle key = 0;
    ASSERT_EQ(Backend().OpenKey(RootHandle(kUser), Path(relative), kKeyAllAccess, true, &key), RegStatus::Ok);
    EXPECT_EQ(Backend().SetValue(key, name, value.type, value.data), RegStatus::Ok);
    Backend().CloseKey(key);
}

// Gives nullopt both for a missing key and for a missing value, so a test that must tell them
// apart also calls Exists.
std::optional<RegValue> RegistryContract::Raw(const RegText& relative, const RegText& name) {
    KeyHandle key = 0;
    if (Backend().OpenKey(RootHandle(kUser), Path(relative), kKeyRead, false, &key) != RegStatus::Ok)
        return std::nullopt;
    RegValue value;
    const RegStatus status = Backend().QueryValue(key, name, &value);
    // Closed before the status is looked at, so that a missing value does not leave a handle open
    // for TearDown to find.
    Backend().CloseKey(key);
    if (status != RegStatus::Ok)
        return std::nullopt;
    return value;
}

TEST_P(RegistryContract, OpenCreatesTheWholePathAndMakesItCurrent) {
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"a\\b\\c"), CreateMode::CreateMissing));
    EXPECT_TRUE(Exists(u"a\\b\\c"));
    // The path was opened with a leading backslash, but CurrentPath reports it without one.
    EXPECT_EQ(reg.CurrentPath(), Path(u"a\\b\\c"));
    reg.WriteTextValue(u"v", u"x");
    EXPECT_TRUE(Raw(u"a\\b\\c", u"v"));

    // Opening an existing key with the create flag opens it as it is.
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"a"), CreateMode::CreateMissing));
    // The child "b" is still there, so the second open did not replace the key with an empty one.
    EXPECT_EQ(reg.ListSubkeyNames(), std::vector<RegText>{u"b"});
}

TEST_P(RegistryContract, PathsWithoutBackslashStartAtTheCurrentKey) {
    Registry reg(Backend(), kUser, Access());
    // Without a current key they start at the root.
    ASSERT_TRUE(reg.OpenRegistryKey(Path(u"a"), CreateMode::CreateMissing));
    EXPECT_EQ(reg.CurrentPath(), Path(u"a"));

    // No leading backslash and "a" is current, so b\c resolves to a\b\c.
    ASSERT_TRUE(reg.OpenRegistryKey(u"b\\c", CreateMode::CreateMissing));
    EXPECT_TRUE(Exists(u"a\\b\\c"));
    EXPECT_EQ(reg.CurrentPath(), Path(u"a\\b\\c"));

    // Here a\b\c is current, yet the leading backslash goes back to the root. The two negative
    // checks below cover both wrong results: "x" below the current key, and the whole scratch path
    // repeated below it.
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"x"), CreateMode::CreateMissing));
    EXPECT_TRUE(Exists(u"x"));
    EXPECT_FALSE(Exists(u"a\\b\\c\\x"));
    EXPECT_FALSE(Exists(u"a\\b\\c\\" + scratch_));

    // Key names do not depend on case.
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"A\\B"), CreateMode::OpenExisting));
    EXPECT_EQ(reg.ListSubkeyNames(), std::vector<RegText>{u"c"});
}

TEST_P(RegistryContract, FailedOpenChangesNothing) {
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"a"), CreateMode::CreateMissing));

    // Relative to the current key "a", which is why the recorded key is a\missing.
    EXPECT_FALSE(reg.OpenRegistryKey(u"missing", CreateMode::OpenExisting));
    // The failure names the key from the root, with the system's code.
    EXPECT_EQ(reg.LastFailure().action, RegistryAction::OpenKey);
    EXPECT_EQ(reg.LastFailure().status, RegStatus::NotFound);
    EXPECT_EQ(reg.LastFailure().code, 2u);  // ERROR_FILE_NOT_FOUND
    EXPECT_EQ(reg.LastFailure().key, Path(u"a\\missing"));
    // Compared with the backend's own text for code 2, so the test does not depend on the wording
    // of a particular system.
    EXPECT_EQ(reg.LastFailure().reason, Backend().ErrorText(2));
    // An absolute path with two missing levels; the Exists checks below make sure that not even
    // the first level was created.
    EXPECT_FALSE(reg.OpenRegistryKey(FromRoot(u"missing\\deeper"), CreateMode::OpenExisting));
    EXPECT_FALSE(reg.OpenRegistryKeyForReading(u"missing"));
    EXPECT_FALSE(Exists(u"missing"));
    EXPECT_FALSE(Exists(u"a\\missing"));

    EXPECT_TRUE(reg.HasCurrentKey());
    EXPECT_EQ(reg.CurrentPath(), Path(u"a"));
    // Writing shows that the handle of "a" is still open and usable, not merely that its path is
    // remembered.
    reg.WriteDwordValue(u"still", 1);
    EXPECT_TRUE(Raw(u"a", u"still"));
}

TEST_P(RegistryContract, ReadOnlyOpenNeverCreatesAndCannotWrite) {
    // Stored through the backend, as the Registry object in this test opens its key for reading
    // and could not write it.
    Put(u"r", u"text", Value(ValueType::Sz, Utf16(u"hello")));
    Registry reg(Backend(), kUser, Access());
    EXPECT_FALSE(reg.OpenRegistryKeyForReading(FromRoot(u"r\\new")));
    EXPECT_FALSE(Exists(u"r\\new"));

    ASSERT_TRUE(reg.OpenRegistryKeyForReading(FromRoot(u"r")));
    EXPECT_EQ(reg.CurrentPath(), Path(u"r"));
    EXPECT_EQ(reg.ReadTextValue(u"text"), u"hello");
    EXPECT_EQ(reg.ListValueNames(), std::vector<RegText>{u"text"});
    // The key is open for reading only, whatever the object's mask. The
    // refusal carries the system's code, and the message the place and the
    // system's text for the code.
    EXPECT_EQ(ThrownMessage([&] { reg.WriteTextValue(u"text", u"changed"); }),
              "Failed to set data for 'text' at HKEY_CURRENT_USER\\" + ToUtf8(Path(u"r")) +
                  ", value 'text': " + ToUtf8(Backend().ErrorText(5)));
    EXPECT_EQ(reg.LastFailure().code, 5u);
    EXPECT_EQ(reg.LastFailure().status, RegStatus::AccessDenied);
    // Unlike a refused write, a refused removal does not throw: it returns false and leaves its
    // details in LastFailure.
    EXPECT_FALSE(reg.RemoveValue(u"text"));
    EXPECT_EQ(reg.LastFailure().action, RegistryAction::DeleteValue);
    EXPECT_EQ(reg.LastFailure().code, 5u);
    EXPECT_EQ(Raw(u"r", u"text"), Value(ValueType::Sz, Utf16(u"hello")));
}

TEST_P(RegistryContract, WritesStoreExactBytes) {
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"w"), CreateMode::CreateMissing));
    // Five bytes, of which the calls below pass lengths 3 and 0: the length argument decides what
    // is stored, not the array. The leading 0x00 shows that a zero does not end the data.
    const std::uint8_t blob[] = {0x00, 0xFF, 0x10, 0x20, 0x30};

    reg.WriteTextValue(u"text", u"abc");
    reg.WriteTextValue(u"empty", u"");
    reg.WriteTextValue(u"", u"default");
    reg.WriteTextValue(u"wide", u"\u00e9\u20ac\U0001F600");
    reg.WriteDwordValue(u"number", 0x12345678);
    reg.WriteDwordValue(u"negative", -2);
    reg.WriteBinaryValue(u"blob", blob, 3);
    reg.WriteBinaryValue(u"none", blob, 0);

    // The bytes are mostly spelled out, low byte first: 0x12345678 is 78 56 34 12 and -2 is FE FF
    // FF FF. Text carries a two-byte terminator, so the empty string is stored as two bytes while
    // the empty binary value has none.
    struct Expected {
        const char16_t* name;
        RegValue value;
    } const expected[] = {
        {u"text", Value(ValueType::Sz, {'a', 0, 'b', 0, 'c', 0, 0, 0})},
        {u"empty", Value(ValueType::Sz, {0, 0})},
        {u"", Value(ValueType::Sz, Utf16(u"default"))},
        {u"wide", Value(ValueType::Sz, {0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0, 0})},
        {u"number", Value(ValueType::Dword, {0x78, 0x56, 0x34, 0x12})},
        {u"negative", Value(ValueType::Dword, {0xFE, 0xFF, 0xFF, 0xFF})},
        {u"blob", Value(ValueType::Binary, {0x00, 0xFF, 0x10})},
        {u"none", Value(ValueType::Binary, {})},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(ToUtf8(e.name));
        EXPECT_EQ(Raw(u"w", e.name), e.value);
    }

    // Writing again replaces type and data.
    reg.WriteDwordValue(u"text", 7);
    EXPECT_EQ(Raw(u"w", u"text"), Value(ValueType::Dword, {7, 0, 0, 0}));
}

TEST_P(RegistryContract, TypedReadsReturnWhatWasWritten) {
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"rt"), CreateMode::CreateMissing));
    reg.WriteTextValue(u"Name", u"Gr\u00f6\u00dfe");
    // Stored as FF FF FF FF and read back as a signed number, so -1 must not come out as
    // 4294967295.
    reg.WriteDwordValue(u"number", -1);
    EXPECT_EQ(reg.ReadTextValue(u"Name"), u"Gr\u00f6\u00dfe");
    EXPECT_EQ(reg.ReadTextValue(u"NAME"), u"Gr\u00f6\u00dfe");  // value names do not depend on case
    EXPECT_EQ(reg.ReadDwordValue(u"number"), -1);
}

// Strings written by other programs may lack the terminator or have several. Trailing zeros are
// dropped, so 6, 8 and 12 bytes of "abc" read alike, and environment references stay unexpanded.
TEST_P(RegistryContract, ReadTextValueTakesStringsAsStored) {
    struct Case {
        const char* what;
        RegValue stored;
        RegText text;
    } const cases[] = {
        {"terminated", Value(ValueType::Sz, Utf16(u"abc")), u"abc"},
        {"unterminated", Value(ValueType::Sz, Utf16(u"abc", 0)), u"abc"},
        {"several zeros", Value(ValueType::Sz, Utf16(u"abc", 3)), u"abc"},
        {"empty data", Value(ValueType::Sz, {}), u""},
        {"expandable, unexpanded", Value(ValueType::ExpandSz, Utf16(u"%SystemRoot%\\x")), u"%SystemRoot%\\x"},
    };
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"s"), CreateMode::CreateMissing));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Put writes through a handle of its own while `reg` keeps "s" open, so each read must
        // fetch the current data.
        Put(u"s", u"v", c.stored);
        EXPECT_EQ(reg.ReadTextValue(u"v"), c.text);
    }
    // A missing text value reads as empty, whereas a missing Dword raises, as the next test shows.
    EXPECT_EQ(reg.ReadTextValue(u"missing"), u"");
}

TEST_P(RegistryContract, TypedReadsRaiseTheFixedMessages) {
    // The values differ in type and size independently, so that the Dword cases below can tell
    // which of the two checks comes first.
    Put(u"e", u"dword", Value(ValueType::Dword, {1, 0, 0, 0}));
    Put(u"e", u"binary", Value(ValueType::Binary, {1, 2}));
    Put(u"e", u"short text", Value(ValueType::Sz, Utf16(u"7")));
    Put(u"e", u"long text", Value(ValueType::Sz, Utf16(u"hello")));
    Put(u"e", u"eight bytes", Value(ValueType::Binary, {1, 2, 3, 4, 5, 6, 7, 8}));
    Put(u"e", u"long dword", Value(ValueType::Dword, {1, 2, 3, 4, 5, 6, 7, 8}));
    Put(u"e", u"four bytes", Value(ValueType::Binary, {1, 2, 3, 4}));
    Put(u"e", u"Gr\u00f6\u00dfe", Value(ValueType::Binary, {1}));
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"e"), CreateMode::OpenExisting));

    struct Case {
        const char* what;
        std::string message;
    };
    const Case textCases[] = {
        {"dword", "Invalid data type for 'dword'"},
        {"binary", "Invalid data type for 'binary'"},
        {"Gr\303\266\303\237e", "Invalid data type for 'Gr\303\266\303\237e'"},  // the name in UTF-8
    };
    for (const Case& c : textCases) {
        EXPECT_EQ(ThrownMessage([&] { reg.ReadTextValue(FromUtf8(c.what)); }), c.message);
    }
    // The size limit comes before the type. "7" with its terminator takes 4 bytes, fits, and fails
    // on its type; "hello" takes 12 and fails as unreadable. The eight-byte Dword fails although
    // its type is right, and four binary bytes fail although their size is.
    const Case dwordCases[] = {
        {"missing", "Failed to get data for 'missing'"},
        {"short text", "Invalid data type for 'short text'"},  // fits in four bytes: its type decides
        {"long text", "Failed to get data for 'long text'"},   // longer than four bytes: fails before the type
        {"eight bytes", "Failed to get data for 'eight bytes'"},
        {"long dword", "Failed to get data for 'long dword'"},
        {"four bytes", "Invalid data type for 'four bytes'"},
    };
    for (const Case& c : dwordCases) {
        EXPECT_EQ(ThrownMessage([&] { reg.ReadDwordValue(FromUtf8(c.what)); }), c.message);
    }
}

TEST_P(RegistryContract, HasValueAndRemoveValue) {
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"hv"), CreateMode::CreateMissing));
    EXPECT_FALSE(reg.HasValue(u"v"));
    EXPECT_FALSE(reg.HasValue(u""));  // an unset default value does not exist
    EXPECT_FALSE(reg.RemoveValue(u"v"));

    // A null pointer is accepted with length 0, and a value without data still counts as existing.
    reg.WriteBinaryValue(u"v", nullptr, 0);
    reg.WriteTextValue(u"", u"d");
    EXPECT_TRUE(reg.HasValue(u"v"));
    EXPECT_TRUE(reg.HasValue(u""));

    // Written as "v" and removed as "V": removal ignores case as well. The default value must
    // survive it, which the last line checks.
    EXPECT_TRUE(reg.RemoveValue(u"V"));
    EXPECT_FALSE(reg.HasValue(u"v"));
    EXPECT_FALSE(Raw(u"hv", u"v"));
    EXPECT_FALSE(reg.RemoveValue(u"v"));
    EXPECT_TRUE(reg.HasValue(u""));
}

TEST_P(RegistryContract, RemoveKeyRemovesTheWholeTreeAndKeepsTheCurrentKey) {
    // Put creates the parents on the way, giving branches of different depth: "a" has two
    // children, one with a child of its own, so removal has to recurse.
    for (const char16_t* key : {u"t\\a\\a1\\a11", u"t\\a\\a2", u"t\\b", u"t\\c\\c1"})
        Put(key, u"v", Value(ValueType::Dword, {1, 0, 0, 0}));
    Put(u"t", u"top", Value(ValueType::Sz, Utf16(u"x")));
    // "t2" begins with the same letter as the removed "t" and must stay: a key is matched by its
    // whole name, not by a prefix of its path.
    Put(u"t2\\keep", u"v", Value(ValueType::Sz, Utf16(u"x")));
    Put(u"other", u"v", Value(ValueType::Sz, Utf16(u"x")));

    Registry reg(Backend(), kUser, Access());
    // Makes a key outside the tree current, so that the checks after the removal can show it was
    // neither closed nor changed.
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"other"), CreateMode::OpenExisting));
    EXPECT_TRUE(reg.RemoveKey(FromRoot(u"t")));
    EXPECT_FALSE(Exists(u"t"));
    EXPECT_TRUE(Exists(u"t2\\keep"));

    EXPECT_EQ(reg.CurrentPath(), Path(u"other"));
    reg.WriteTextValue(u"after", u"y");
    EXPECT_TRUE(Raw(u"other", u"after"));

    // A relative path removes below the current key only.
    Put(u"other\\x\\y\\z", u"v", Value(ValueType::Sz, Utf16(u"x")));
    EXPECT_TRUE(reg.RemoveKey(u"x\\y"));
    // The parent x stays, although it has no children left once y is gone.
    EXPECT_TRUE(Exists(u"other\\x"));
    EXPECT_FALSE(Exists(u"other\\x\\y"));
    EXPECT_EQ(reg.CurrentPath(), Path(u"other"));
}

TEST_P(RegistryContract, RemoveKeyOfNothingIsFalse) {
    Registry reg(Backend(), kUser, Access());
    EXPECT_FALSE(reg.RemoveKey(FromRoot(u"missing")));
    EXPECT_EQ(reg.LastFailure().action, RegistryAction::DeleteKey);
    EXPECT_EQ(reg.LastFailure().status, RegStatus::NotFound);
    EXPECT_EQ(reg.LastFailure().key, Path(u"missing"));
    // A path whose parent is missing too is also answered with false rather than an exception.
    EXPECT_FALSE(reg.RemoveKey(FromRoot(u"missing\\deeper")));

    // An empty path would name the current key itself.
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"cur"), CreateMode::CreateMissing));
    EXPECT_FALSE(reg.RemoveKey(u""));
    // After the leading backslash nothing is left, so this would name the root. It is refused like
    // the empty path, and the key "cur" must survive both calls.
    EXPECT_FALSE(reg.RemoveKey(u"\\"));
    EXPECT_TRUE(Exists(u"cur"));
    reg.WriteTextValue(u"v", u"x");
    EXPECT_TRUE(Raw(u"cur", u"v"));
}

TEST_P(RegistryContract, ChildKeysAndListings) {
    Registry reg(Backend(), kUser, Access());
    ASSERT_TRUE(reg.OpenRegistryKey(FromRoot(u"l"), CreateMode::CreateMissing));
    // Checked on the empty key first: listings of nothing are empty vectors, not failures.
    EXPECT_FALSE(reg.HasChildKeys());
    EXPECT_TRUE(reg.ListSubkeyNames().empty());
    EXPECT_TRUE(reg.ListValueNames().empty());

    // Put in unsorted order. The expected listing ignores case: alpha, Beta, Gamma, whereas
    // comparing code units would put "Beta" and "Gamma" before "alpha".
    for (const char16_t* name : {u"Gamma", u"alpha", u"Beta"})
        Put(RegText(u"l\\") + name, u"v", Value(ValueType::Dword, {0, 0, 0, 0}));
    // Values written in name order: both backends then list them so.
    for (const char16_t* name : {u"", u"apple", u"Banana", u"cherry"})
        Put(u"l", name, Value(ValueType::Dword, {0, 0, 0, 0}));

    EXPECT_TRUE(reg.HasChildKeys());
    EXPECT_EQ(reg.ListSubkeyNames(), (std::vector<RegText>{u"alpha", u"Beta", u"Gamma"}));
    // The default value is listed too, under its empty name.
    EXPECT_EQ(reg.ListValueNames(), (std::vector<RegText>{u"", u"apple", u"Banana", u"cherry"}));
}

TEST_P(RegistryContract, AKeyRemovedUnderAnOpenObjectGivesErrorsNotCrashes) {
    // Two objects on the same backend: `holder` keeps its handle open while `remover` deletes the
    // tree above it. The inner scope ends `remover` before the checks start.
    Registry holder(Backend(), kUser, Access());
    ASSERT_TRUE(holder.OpenRegistryKey(FromRoot(u"gone\\child"), CreateMode::CreateMissing));
    holder.WriteTextValue(u"v", u"x");
    {
        Registry remover(Backend(), kUser, Access());
        ASSERT_TRUE(remover.RemoveKey(FromRoot(u"gone")));
    }
    EXPECT_EQ(ThrownMessage([&] { holder.WriteTextValue(u"v", u"y"); }),
              "Failed to set data for 'v' at HKEY_CURRENT_USER\\" + ToUtf8(Path(u"gone\\child")) +
                  ", value 'v': " + ToUtf8(Backend().ErrorText(1018)));
    EXPECT_EQ(holder.LastFailure().code, 1018u);  // ERROR_KEY_DELETED
    // A missing value would read as an empty text; here the key itself is gone, so the read raises
    // instead.
    EXPECT_EQ(ThrownMessage([&] { holder.ReadTextValue(u"v"); }), "Failed to get data for 'v'");
    EXPECT_EQ(ThrownMessage([&] { holder.ReadDwordValue(u"v"); }), "Failed to get data for 'v'");
    EXPECT_FALSE(holder.HasValue(u"v"));
    EXPECT_FALSE(holder.RemoveValue(u"v"));
    EXPECT_FALSE(holder.HasChildKeys());
    EXPECT_TRUE(holder.ListValueNames().empty());
    // A relative path starts at the dead handle, so even the create flag cannot help.
    EXPECT_FALSE(holder.OpenRegistryKey(u"below", CreateMode::CreateMissing));
    EXPECT_FALSE(holder.RemoveKey(FromRoot(u"gone\\child")));

    // A key made again at the same path is a new key; the old handle stays dead.
    Put(u"gone\\child", u"v", Value(ValueType::Sz, Utf16(u"new")));
    EXPECT_FALSE(holder.HasValue(u"v"));
    // An absolute path does not go through the dead handle, so the same object can recover and
    // read the new key.
    EXPECT_TRUE(holder.OpenRegistryKey(FromRoot(u"gone\\child"), CreateMode::OpenExisting));
    EXPECT_EQ(holder.ReadTextValue(u"v"), u"new");
}

TEST_P(RegistryContract, WithoutAnOpenKeyValuesLiveInTheRoot) {
    // This value lies directly in HKEY_CURRENT_USER, outside the scratch key that TearDown
    // removes, so the test has to delete it itself.
    const RegText name = u"LumaretContractRootValue";
    Registry reg(Backend(), kUser, Access());
    ASSERT_FALSE(reg.HasCurrentKey());
    reg.WriteDwordValue(name, 5);
    EXPECT_TRUE(reg.HasValue(name));
    EXPECT_EQ(reg.ReadDwordValue(name), 5);
    // The root handle is used without OpenKey and is not closed. Querying it directly shows that
    // the value landed in the root itself.
    KeyHandle root = RootHandle(kUser);
    RegValue value;
    EXPECT_EQ(Backend().QueryValue(root, name, &value), RegStatus::Ok);
    EXPECT_TRUE(reg.RemoveValue(name));
    EXPECT_NE(Backend().QueryValue(root, name, &value), RegStatus::Ok);
}

// Covers the function that turns a stored value into text or gives the caller's fallback. A
// four-byte Dword becomes signed decimal, so FF FF FF FF gives "-1"; an eight-byte one, binary
// data, a multi-string and anything missing give the fallback. An empty string is a real value and
// comes back empty.
TEST_P(RegistryContract, ReadValueOrDefaultNeverRaises) {
    Put(u"d", u"dword", Value(ValueType::Dword, {42, 0, 0, 0}));
    Put(u"d", u"all ones", Value(ValueType::Dword, {0xFF, 0xFF, 0xFF, 0xFF}));
    Put(u"d", u"long dword", Value(ValueType::Dword, {1, 0, 0, 0, 0, 0, 0, 0}));
    Put(u"d", u"text", Value(ValueType::Sz, Utf16(u"Windows 10 Pro")));
    Put(u"d", u"empty text", Value(ValueType::Sz, Utf16(u"")));
    Put(u"d", u"expandable", Value(ValueType::ExpandSz, Utf16(u"%windir%\\system32")));
    Put(u"d", u"binary", Value(ValueType::Binary, Utf16(u"bin")));
    Put(u"d", u"multi", Value(ValueType::MultiSz, Utf16(u"m", 2)));

    struct Case {
        const char16_t* path;
        const char16_t* name;
        RegText expected;
    } const cases[] = {
        {u"d", u"dword", u"42"},
        {u"d", u"all ones", u"-1"},
        {u"d", u"long dword", u"fallback"},
        {u"d", u"text", u"Windows 10 Pro"},
        {u"d", u"empty text", u""},
        {u"d", u"expandable", u"%windir%\\system32"},
        {u"d", u"binary", u"fallback"},
        {u"d", u"multi", u"fallback"},
        {u"d", u"missing", u"fallback"},
        {u"missing", u"dword", u"fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        // There is no current key here, so the path with the leading backslash and the one without
        // it must both start at the root and give the same result.
        EXPECT_EQ(ReadValueOrDefault(Backend(), kUser, FromRoot(c.path), c.name, u"fallback", Access()), c.expected);
        EXPECT_EQ(ReadValueOrDefault(Backend(), kUser, Path(c.path), c.name, u"fallback", Access()), c.expected);
    }
    // Two reads below "missing" have been made by now; neither may have created the key.
    EXPECT_FALSE(Exists(u"missing"));
}

}  // namespace lumaret::contract

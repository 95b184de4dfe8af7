/*
 * Checks how a version record, a server flag and registry values are turned into the name of a
 * Windows edition. The rules that need no system (EditionName, ProductTypeIsServer, NameWindows11)
 * are called directly with values, while the functions that read the registry run on an in-memory
 * backend. GetWindowsEdition is given a FakeSystem, whose counters and backend log show which
 * questions were asked as well as what was answered. Where a test checks that log after storing
 * values, it may clear it first so that only the tested reads remain. Several tests end by
 * expecting no open key handles, also after an exception.
 */
#include "system/windows_edition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Dword;
using test::Sz;

constexpr char16_t kCurrentVersion[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char16_t kProductOptions[] = u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

// Builds a record in one expression, so that table rows can hold it inline. An omitted service
// pack is empty text.
OsVersion Version(std::uint32_t platform, std::uint32_t major, std::uint32_t minor, std::string servicePack = "") {
    OsVersion v;
    v.platformId = platform;
    v.major = major;
    v.minor = minor;
    v.servicePack = std::move(servicePack);
    return v;
}

// One row of the table: the three arguments of EditionName and the name expected from them.
struct EditionCase {
    OsVersion version;
    bool server;
    std::u16string productName;
    std::u16string expected;
};

TEST(EditionNameTest, NamesEveryVersionRow) {
    const EditionCase cases[] = {
        {Version(0, 3, 11), false, u"", u"Microsoft Windows 3.11"},
        {Version(0, 0, 0), true, u"Ignored", u"Microsoft Windows 3.11"},
        // 95 OSR2 and 98 SE are told by an early "C" or "A" in the service-pack text.
        {Version(1, 4, 0), false, u"", u"Microsoft Windows 95"},
        {Version(1, 4, 0, "C"), false, u"", u"Microsoft Windows 95 OSR2"},
        {Version(1, 4, 0, " C"), false, u"", u"Microsoft Windows 95 OSR2"},
        {Version(1, 4, 0, "  C"), false, u"", u"Microsoft Windows 95"},
        {Version(1, 4, 0, "B C"), false, u"", u"Microsoft Windows 95"},
        {Version(1, 4, 3, " c"), false, u"", u"Microsoft Windows 95"},
        {Version(1, 4, 9, "C"), false, u"", u"Microsoft Windows 95 OSR2"},
        {Version(1, 4, 10), false, u"", u"Microsoft Windows 98"},
        {Version(1, 4, 10, " A "), false, u"", u"Microsoft Windows 98 SE"},
        {Version(1, 4, 10, "A"), false, u"", u"Microsoft Windows 98 SE"},
        {Version(1, 4, 89, "  A"), false, u"", u"Microsoft Windows 98"},
        {Version(1, 4, 10, " C"), false, u"", u"Microsoft Windows 98"},
        {Version(1, 4, 90), false, u"", u"Microsoft Windows Me"},
        {Version(1, 4, 99, "A"), false, u"", u"Microsoft Windows Me"},
        {Version(1, 4, 100), false, u"", u"Microsoft Windows XP"},
        {Version(1, 5, 0), false, u"", u"Microsoft Windows XP"},
        {Version(1, 4, 90), false, u"Windows 10 Pro", u"Microsoft Windows Me"},
        {Version(3, 6, 2), false, u"Windows 10 Pro", u"Microsoft Windows XP"},
        // NT platform, workstation and server.
        {Version(2, 0, 0, "Error retriving version"), false, u"", u"Microsoft Windows NT"},
        {Version(2, 0, 0), true, u"", u"Microsoft Windows NT Server"},
        {Version(2, 3, 51), false, u"", u"Microsoft Windows NT"},
        {Version(2, 4, 0), true, u"", u"Microsoft Windows NT Server"},
        {Version(2, 5, 0), false, u"", u"Microsoft Windows 2000"},
        {Version(2, 5, 0), true, u"", u"Microsoft Windows 2000 Server"},
        {Version(2, 5, 1), false, u"", u"Microsoft Windows XP"},
        {Version(2, 5, 1), true, u"", u"Microsoft Windows .NET Server"},
        {Version(2, 5, 2), false, u"", u"Microsoft Windows XP"},
        {Version(2, 5, 2), true, u"", u"Microsoft Windows Server 2003"},
        {Version(2, 5, 3), true, u"", u"Microsoft Windows XP"},
        {Version(2, 6, 0), false, u"", u"Microsoft Windows Vista"},
        {Version(2, 6, 0), true, u"", u"Microsoft Windows Server 2008"},
        // Below 6.2 the product name is never used.
        {Version(2, 6, 1), false, u"Windows 10 Pro", u"Microsoft Windows 7"},
        {Version(2, 6, 1), true, u"", u"Microsoft Windows Server 2008 R2"},
        {Version(2, 6, 2), false, u"", u"Microsoft Windows 8"},
        {Version(2, 6, 2), true, u"", u"Microsoft Windows Server 2012"},
        {Version(2, 6, 3), false, u"", u"Microsoft Windows 8.1"},
        {Version(2, 6, 3), true, u"", u"Microsoft Windows Server 2012 R2"},
        {Version(2, 6, 4), false, u"", u"Microsoft Windows 10"},
        {Version(2, 6, 4), true, u"", u"Microsoft Windows Server 2016"},
        {Version(2, 6, 5), false, u"", u"Microsoft Windows XP"},
        {Version(2, 7, 0), true, u"", u"Microsoft Windows XP"},
        // From 6.2 on a product name is taken exactly as stored.
        {Version(2, 6, 2), false, u"Windows 10 Pro", u"Windows 10 Pro"},
        {Version(2, 6, 2), true, u"Windows Server 2022 Datacenter", u"Windows Server 2022 Datacenter"},
        {Version(2, 6, 5), false, u"  windows 11 home ", u"  windows 11 home "},
        {Version(2, 10, 0), false, u"Windows 11 Pro", u"Windows 11 Pro"},
    };
    for (const EditionCase& c : cases) {
        // The rows carry no label, so the trace spells out all inputs to show which one failed.
        SCOPED_TRACE(testing::Message() << "platform " << c.version.platformId << ", " << c.version.major << "."
                                        << c.version.minor << " sp '" << c.version.servicePack << "' server "
                                        << c.server << " product '" << ToUtf8(c.productName) << "'");
        // Both sides are converted to UTF-8 so that a mismatch prints as plain text.
        EXPECT_EQ(ToUtf8(EditionName(c.version, c.server, c.productName)), ToUtf8(c.expected));
    }
}

// The text "WinNT" is looked for anywhere and in any letter case, so "xWINNTx" is a workstation
// while "Win NT", with its space, is not. Text without it means a server. That holds only for a
// value that was read: a missing ProductType is a workstation, as the ProductOptions tests below
// expect.
TEST(ProductTypeTest, OnlyWinNtIsAWorkstation) {
    EXPECT_FALSE(ProductTypeIsServer(u"WinNT"));
    EXPECT_FALSE(ProductTypeIsServer(u"winnt"));
    EXPECT_FALSE(ProductTypeIsServer(u"xWINNTx"));
    EXPECT_TRUE(ProductTypeIsServer(u"ServerNT"));
    EXPECT_TRUE(ProductTypeIsServer(u"LanmanNT"));
    EXPECT_TRUE(ProductTypeIsServer(u"Win NT"));
    EXPECT_TRUE(ProductTypeIsServer(u""));
}

// GoogleTest builds a new fixture object for each test, so values, simulated failures and logged
// calls do not carry over from one to the next.
class ProductOptionsTest : public testing::Test {
protected:
    // Searches the backend's log for a created key or a written value.
    // KeyThatCannotBeOpenedIsAWorkstation stores a value with Set and calls this without clearing
    // the log, so it relies on Set not being logged as either of the two.
    bool CreatedAnything() const {
        for (const BackendCallRecord& call : backend_.Calls()) {
            if (call.kind == BackendCall::CreateKey || call.kind == BackendCall::SetValue)
                return true;
        }
        return false;
    }

    MemoryRegistryBackend backend_;
};

TEST_F(ProductOptionsTest, MissingKeyIsAWorkstationAndStaysMissing) {
    EXPECT_FALSE(ServerFromProductOptions(backend_));
    // The lookup must not open the key in a way that creates it, so both the store and the log are
    // checked.
    EXPECT_FALSE(backend_.KeyExists(RootKey::LocalMachine, kProductOptions));
    EXPECT_FALSE(CreatedAnything());
    EXPECT_EQ(backend_.OpenHandleCount(), 0u);
}

TEST_F(ProductOptionsTest, KeyThatCannotBeOpenedIsAWorkstation) {
    // ServerNT would give true if it were read, so the false below shows that the failed open
    // decided.
    backend_.Set(RootKey::LocalMachine, kProductOptions, u"ProductType", Sz(u"ServerNT"));
    backend_.FailOpen(RootKey::LocalMachine, kProductOptions);
    EXPECT_FALSE(ServerFromProductOptions(backend_));
    EXPECT_FALSE(CreatedAnything());
}

// ProductType decides while SuiteMask is absent, and with neither value the answer is workstation.
// Once SuiteMask is present the answer is server, even beside WinNT or without any ProductType.
TEST_F(ProductOptionsTest, ProductTypeThenSuiteMaskDecide) {
    struct Case {
        std::optional<RegValue> productType;
        std::optional<RegValue> suiteMask;
        bool server;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},   {Sz(u"WinNT"), std::nullopt, false},
        {Sz(u"ServerNT"), std::nullopt, true}, {Sz(u"LanmanNT"), std::nullopt, true},
        {Sz(u"WinNT"), Sz(u""), true},         {std::nullopt, Sz(u"Terminal Server"), true},
    };
    for (const Case& c : cases) {
        // Each row gets its own backend instead of the fixture's. Absent values are simply not
        // stored, so with a shared one the ServerNT of an earlier row would still be there for a
        // later row that expects no ProductType.
        MemoryRegistryBackend backend;
        // The key exists in every row, so the first row tests missing values, not the missing key
        // tested above.
        backend.AddKey(RootKey::LocalMachine, kProductOptions);
        if (c.productType)
            backend.Set(RootKey::LocalMachine, kProductOptions, u"ProductType", *c.productType);
        if (c.suiteMask)
            backend.Set(RootKey::LocalMachine, kProductOptions, u"SuiteMask", *c.suiteMask);
        EXPECT_EQ(ServerFromProductOptions(backend), c.server);
        EXPECT_EQ(backend.OpenHandleCount(), 0u);
        for (const BackendCallRecord& call : backend.Calls())
            EXPECT_NE(call.kind, BackendCall::CreateKey);
    }
}

TEST_F(ProductOptionsTest, ValueNotReadableAsTextRaisesTheRegistryError) {
    // WinNT alone does not settle the answer, so the lookup has to go on to SuiteMask, whose
    // number type then raises the error.
    backend_.Set(RootKey::LocalMachine, kProductOptions, u"ProductType", Sz(u"WinNT"));
    backend_.Set(RootKey::LocalMachine, kProductOptions, u"SuiteMask", Dword(0x110));
    // A value of the wrong type is not treated like a missing one: the exception reaches the
    // caller, and the key handle must still be closed on the way out.
    EXPECT_THROW(ServerFromProductOptions(backend_), ERegistryException);
    EXPECT_EQ(backend_.OpenHandleCount(), 0u);
}

TEST_F(ProductOptionsTest, ExtendedRecordDecidesWithoutTheRegistry) {
    // The registry says server, so the false for type 1 can only come from the argument.
    backend_.Set(RootKey::LocalMachine, kProductOptions, u"ProductType", Sz(u"ServerNT"));
    backend_.ClearCalls();
    EXPECT_FALSE(IsServerProductType(std::uint8_t{1}, backend_));  // workstation
    EXPECT_TRUE(IsServerProductType(std::uint8_t{2}, backend_));   // domain controller
    EXPECT_TRUE(IsServerProductType(std::uint8_t{3}, backend_));   // server
    // Zero counts as a server too: of the values tried here, only 1 is a workstation.
    EXPECT_TRUE(IsServerProductType(std::uint8_t{0}, backend_));
    // Checked before the call with no record, because that call is the one that falls back to the
    // registry and fills the log.
    EXPECT_TRUE(backend_.Calls().empty());
    EXPECT_TRUE(IsServerProductType(std::nullopt, backend_));
    EXPECT_FALSE(backend_.Calls().empty());
}

// A system whose answers the test sets, counting how often each is asked.
class FakeSystem : public SystemInfoSource {
public:
    OsVersion CheckedVersionRecord() override {
        ++versionCalls;
        return version;
    }
    bool IsServerEdition() override {
        ++productInfoCalls;
        return server;
    }
    bool DetectWow64() override {
        ++wow64Calls;
        return wow64;
    }
    // Hands out the member itself, so a test stores values in, and inspects the log of, the same
    // backend the tested code reads. This call has no counter; registry use shows in that log.
    RegistryBackend& Backend() override { return backend; }

    // The masks of every open of the CurrentVersion key.
    std::vector<AccessMask> ProductNameOpenMasks() const {
        std::vector<AccessMask> masks;
        for (const BackendCallRecord& call : backend.Calls()) {
            // The path is compared letter for letter, so an open spelled in another letter case
            // would not be listed and the expected number of masks would not be met.
            if (call.kind == BackendCall::OpenKey && call.root == RootKey::LocalMachine &&
                ToUtf8(call.path) == ToUtf8(kCurrentVersion)) {
                masks.push_back(call.mask);
            }
        }
        return masks;
    }

    // Each test sets the version before asking for the edition. The other answers start as a
    // workstation that does not run under WOW64.
    OsVersion version;
    bool server = false;
    bool wow64 = false;
    int versionCalls = 0;
    int productInfoCalls = 0;
    int wow64Calls = 0;
    MemoryRegistryBackend backend;
};

TEST(GetWindowsEditionTest, ReadsTheProductNameFromSixPointTwoOn) {
    FakeSystem system;
    system.version = Version(2, 6, 2);
    system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"ProductName", Sz(u"Windows 10 Pro"));
    EXPECT_EQ(ToUtf8(GetWindowsEdition(system)), "Windows 10 Pro");
    EXPECT_EQ(system.versionCalls, 1);
    // The server question is asked even though the stored name wins in the end, and none of the
    // three questions is repeated.
    EXPECT_EQ(system.productInfoCalls, 1);
    EXPECT_EQ(system.wow64Calls, 1);
    EXPECT_EQ(system.backend.OpenHandleCount(), 0u);
}

TEST(GetWindowsEditionTest, EmptyOrMissingProductNameFallsBackToTheTable) {
    // Nothing is stored here, so the CurrentVersion key itself is absent. That is no error: the
    // table answers, and the server flag picks "Server 2012" over "8".
    FakeSystem missing;
    missing.version = Version(2, 6, 2);
    missing.server = true;
    EXPECT_EQ(ToUtf8(GetWindowsEdition(missing)), "Microsoft Windows Server 2012");

    FakeSystem empty;
    empty.version = Version(2, 6, 2);
    empty.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"ProductName", Sz(u""));
    EXPECT_EQ(ToUtf8(GetWindowsEdition(empty)), "Microsoft Windows 8");

    // A product name of a type that is not text is passed over like a missing one, so 6.4 gets its
    // name from the table.
    FakeSystem binary;
    binary.version = Version(2, 6, 4);
    binary.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"ProductName", RegValue{ValueType::Binary, {65, 0}});
    EXPECT_EQ(ToUtf8(GetWindowsEdition(binary)), "Microsoft Windows 10");
}

// A record that is there but cannot be read is not a missing one: the
// edition is not guessed from the table, the query fails naming the value.
TEST(GetWindowsEditionTest, AnUnreadableProductRecordIsAnErrorNotTheTable) {
    struct Case {
        const char16_t* failingValue;  // nullptr: the key itself cannot be opened
        const char* named;
    };
    const Case cases[] = {
        {u"ProductName", "value 'ProductName'"},
        {u"CurrentBuildNumber", "value 'CurrentBuildNumber'"},
        {nullptr, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        FakeSystem system;
        system.version = Version(2, 10, 0);
        system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"ProductName", Sz(u"Windows 10 Pro"));
        // Both values are good, so without the simulated failure the call would succeed. The
        // second case shows that a failing build number is an error even when the product name was
        // read.
        system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"CurrentBuildNumber", Sz(u"22631"));
        if (c.failingValue)
            system.backend.FailQueryValue(RootKey::LocalMachine, kCurrentVersion, c.failingValue);
        else
            system.backend.FailOpen(RootKey::LocalMachine, kCurrentVersion);
        // The exception is caught by hand because its message is checked too. A call that returns
        // a name is reported as a failure, since no catch block would run.
        try {
            const std::u16string name = GetWindowsEdition(system);
            ADD_FAILURE() << "named " << ToUtf8(name);
        } catch (const ERegistryException& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_NE(message.find("Access is denied."), std::string::npos) << message;
        }
        // The error may come after the key was opened, so this shows that the handle is released
        // while the exception passes through.
        EXPECT_EQ(system.backend.OpenHandleCount(), 0u);
    }
}

TEST(GetWindowsEditionTest, Wow64ProcessReadsTheSixtyFourBitView) {
    for (bool wow64 : {false, true}) {
        FakeSystem system;
        system.version = Version(2, 6, 2);
        system.wow64 = wow64;
        system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"ProductName", Sz(u"Windows 10 Pro"));
        system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"CurrentBuildNumber", Sz(u"22631"));
        // Clears what storing the two values may have logged, so the masks below belong to
        // GetWindowsEdition alone.
        system.backend.ClearCalls();
        EXPECT_EQ(ToUtf8(GetWindowsEdition(system)), "Windows 11 Pro");
        // The product name and the build number, each read in the same view.
        const std::vector<AccessMask> masks = system.ProductNameOpenMasks();
        ASSERT_EQ(masks.size(), 2u);
        for (AccessMask mask : masks) {
            // KEY_WOW64_RES is 0x0300 and covers both view flags, 0x0100 for 64-bit and 0x0200 for
            // 32-bit. Together with the next check this demands the 64-bit flag under WOW64 and no
            // view flag otherwise.
            EXPECT_EQ((mask & kKeyWow64Res) != 0, wow64) << std::hex << mask;
            EXPECT_EQ(mask & kKeyWow64_32Key, 0u) << std::hex << mask;
            // Read-only: no right to set values or create subkeys.
            EXPECT_EQ(mask & 0x0006u, 0u) << std::hex << mask;
        }
    }
}

// Windows 11 stores a product name of Windows 10; its build number, read from
// the same key, renames it.
TEST(GetWindowsEditionTest, BuildNumberNamesWindows11) {
    struct Case {
        const char* what;
        OsVersion version;
        std::u16string productName;
        std::optional<RegValue> buildNumber;
        std::u16string expected;
    };
    const OsVersion v62 = Version(2, 6, 2);
    const Case cases[] = {
        {"Windows 10", v62, u"Windows 10 Pro", Sz(u"19045"), u"Windows 10 Pro"},
        {"first Windows 11 build", v62, u"Windows 10 Pro", Sz(u"22000"), u"Windows 11 Pro"},
        {"Windows 11 24H2", v62, u"Windows 10 Home", Sz(u"26100"), u"Windows 11 Home"},
        {"last build before", v62, u"Windows 10 Enterprise", Sz(u"21999"), u"Windows 10 Enterprise"},
        {"Server 2022", v62, u"Windows Server 2022 Datacenter", Sz(u"20348"), u"Windows Server 2022 Datacenter"},
        {"Server 2025", v62, u"Windows Server 2025 Standard", Sz(u"26100"), u"Windows Server 2025 Standard"},
        {"missing build number", v62, u"Windows 10 Pro", std::nullopt, u"Windows 10 Pro"},
        {"empty build number", v62, u"Windows 10 Pro", Sz(u""), u"Windows 10 Pro"},
        {"non-numeric", v62, u"Windows 10 Pro", Sz(u"22000a"), u"Windows 10 Pro"},
        {"leading space", v62, u"Windows 10 Pro", Sz(u" 22000"), u"Windows 10 Pro"},
        {"not a text", v62, u"Windows 10 Pro", RegValue{ValueType::Binary, {0xF0, 0x55}}, u"Windows 10 Pro"},
        {"stored as a number", v62, u"Windows 10 Pro", Dword(22621), u"Windows 11 Pro"},
        {"longer than any build", v62, u"Windows 10 Pro", Sz(u"99999999999999999999999"), u"Windows 11 Pro"},
        {"the table name of 6.4", Version(2, 6, 4), u"", Sz(u"22000"), u"Microsoft Windows 11"},
        {"no Windows 10 in the table name", v62, u"", Sz(u"22000"), u"Microsoft Windows 8"},
        {"Windows 7 is never renamed", Version(2, 6, 1), u"Windows 10 Pro", Sz(u"22000"), u"Microsoft Windows 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        system.version = c.version;
        // An empty name in a row means that the value is not stored at all.
        if (!c.productName.empty())
            system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"ProductName", Sz(c.productName));
        if (c.buildNumber)
            system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"CurrentBuildNumber", *c.buildNumber);
        EXPECT_EQ(ToUtf8(GetWindowsEdition(system)), ToUtf8(c.expected));
        EXPECT_EQ(system.backend.OpenHandleCount(), 0u);
    }
}

// Called directly because GetWindowsEdition would not pass a product name for the first two
// versions. NameWindows11 has to check platform and version itself and return the name unchanged
// there.
TEST(NameWindows11Test, OnlyTheNtPlatformFromSixPointTwoIsRenamed) {
    EXPECT_EQ(ToUtf8(NameWindows11(u"Windows 10 Pro", Version(1, 4, 90), u"22000")), "Windows 10 Pro");
    EXPECT_EQ(ToUtf8(NameWindows11(u"Windows 10 Pro", Version(2, 6, 1), u"22000")), "Windows 10 Pro");
    EXPECT_EQ(ToUtf8(NameWindows11(u"Windows 10 Pro", Version(2, 10, 0), u"22000")), "Windows 11 Pro");
}

TEST(GetWindowsEditionTest, BelowSixPointTwoTheRegistryIsNotRead) {
    FakeSystem system;
    system.version = Version(2, 6, 1);
    // This name would show up in the result if the registry were read.
    system.backend.Set(RootKey::LocalMachine, kCurrentVersion, u"ProductName", Sz(u"Windows 10 Pro"));
    system.backend.ClearCalls();
    EXPECT_EQ(ToUtf8(GetWindowsEdition(system)), "Microsoft Windows 7");
    // The table still needs the server flag to tell Windows 7 from Server 2008 R2, but the WOW64
    // question matters only for choosing a registry view and is not asked.
    EXPECT_EQ(system.productInfoCalls, 1);
    EXPECT_EQ(system.wow64Calls, 0);
    EXPECT_TRUE(system.backend.Calls().empty());
}

TEST(GetWindowsEditionTest, ServerTestOnlyOnTheNtPlatform) {
    FakeSystem windows98;
    windows98.version = Version(1, 4, 10, " A ");
    // The flag is set although platform 1 has no server editions; the zero count below shows that
    // it is not even asked for.
    windows98.server = true;
    EXPECT_EQ(ToUtf8(GetWindowsEdition(windows98)), "Microsoft Windows 98 SE");
    EXPECT_EQ(windows98.productInfoCalls, 0);
    EXPECT_EQ(windows98.wow64Calls, 0);

    FakeSystem failedQuery;
    // Version 0.0 on the NT platform still takes the NT route, so the server question is asked
    // once and decides between "NT" and "NT Server".
    failedQuery.version = Version(2, 0, 0, "Error retriving version");
    failedQuery.server = true;
    EXPECT_EQ(ToUtf8(GetWindowsEdition(failedQuery)), "Microsoft Windows NT Server");
    EXPECT_EQ(failedQuery.productInfoCalls, 1);
}

}  // namespace
}  // namespace lumaret

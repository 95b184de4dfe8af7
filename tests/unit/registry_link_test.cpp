// Registry links in a user's hive: the user owns every key there and can make
// any of them a link to a key of the machine. The commands write, read and
// remove per-user keys without following such a link; it fails that key, and
// the key it leads to is never touched.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "association/catalogue.h"
#include "association/restore.h"
#include "association/revert.h"
#include "association/user_hive.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Sz;

const RegText kClassKey = u"SOFTWARE\\Classes\\.jpg";
const RegText kKeptKey = u"Software\\Morvane\\Lumaret\\Previous";
const RegText kTarget = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char16_t kSid[] = u"S-1-5-21-7-8-9-1001";

// The restore or revert in the user hive `hive`; the text of what it threw,
// empty when it went through.
template <typename Command>
std::string FailureOf(Command command) {
    try {
        command();
    } catch (const ERegistryException& error) {
        return error.what();
    }
    return "";
}

// The machine's key a link leads to, with one value of its own, so that
// anything written into it or removed from it shows.
void MakeTarget(MemoryRegistryBackend& reg) {
    reg.Set(RootKey::LocalMachine, kTarget, u"Existing", Sz(u"C:\\Windows\\system32\\existing.exe"));
}

void ExpectTargetUntouched(const MemoryRegistryBackend& reg) {
    EXPECT_EQ(reg.ValueNames(RootKey::LocalMachine, kTarget), std::vector<RegText>{u"Existing"});
    EXPECT_TRUE(reg.SubkeyNames(RootKey::LocalMachine, kTarget).empty());
}

TEST(RegistryLinkTest, TheRestoreRefusesALinkInTheUsersHiveAndWritesNothingThrough) {
    struct Case {
        const char* name;
        UserHive hive;
        RegText link;    // below the hive
        RegText failed;  // the key the failure names
    };
    const UserHive other{RootKey::Users, RegText(u"\\") + kSid};
    const Case cases[] = {
        {"kept values key", UserHive(), kKeptKey, u"HKEY_CURRENT_USER\\" + kKeptKey},
        {"kept values' parent", UserHive(), u"Software\\Morvane", u"HKEY_CURRENT_USER\\" + kKeptKey},
        {"class key", UserHive(), kClassKey, u"HKEY_CURRENT_USER\\" + kClassKey},
        {"another user's kept values", other, kKeptKey, u"HKEY_USERS\\" + RegText(kSid) + u"\\" + kKeptKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRegistryBackend reg;
        MakeTarget(reg);
        const RegText classKey = c.hive.Key(u"\\" + kClassKey).substr(1);
        // Another program's choice, which the restore would keep first.
        reg.Set(c.hive.root, classKey, u"", Sz(u"Other.jpg"));
        reg.MakeLink(c.hive.root, c.hive.Key(u"\\" + c.link).substr(1), RootKey::LocalMachine, kTarget);

        const std::string failure = FailureOf([&] {
            RestoreAssociations(reg, FileTypeGroupSet::None().Set(FileTypeGroup::Jpeg), RegistryView::Native,
                                UserScope::CurrentUser, c.hive);
        });
        EXPECT_NE(failure.find(ToUtf8(c.failed)), std::string::npos) << failure;
        EXPECT_NE(failure.find(ToUtf8(kRegistryLinkText)), std::string::npos) << failure;
        ExpectTargetUntouched(reg);
        if (c.link != kClassKey) {
            // The restore stops before it replaces the choice it could not keep.
            EXPECT_EQ(reg.Get(c.hive.root, classKey, u""), Sz(u"Other.jpg"));
        }
        EXPECT_EQ(reg.OpenHandleCount(), 0u);
    }
}

TEST(RegistryLinkTest, TheRevertRefusesALinkedClassKeyAndKeptValues) {
    MemoryRegistryBackend reg;
    RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::CurrentUser);
    MakeTarget(reg);
    // The target holds what the revert would blank or remove at the class key.
    reg.Set(RootKey::LocalMachine, kTarget, u"", Sz(kExtensionProgId));
    reg.MakeLink(RootKey::CurrentUser, kClassKey, RootKey::LocalMachine, kTarget);
    reg.MakeLink(RootKey::CurrentUser, kKeptKey, RootKey::LocalMachine, kTarget);

    const std::string failure = FailureOf([&] { RevertAssociations(reg, RegistryView::Native); });
    EXPECT_NE(failure.find("HKEY_CURRENT_USER\\" + ToUtf8(kClassKey)), std::string::npos) << failure;
    EXPECT_NE(failure.find(ToUtf8(kRegistryLinkText)), std::string::npos) << failure;
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, kTarget, u""), Sz(kExtensionProgId));
    EXPECT_EQ(reg.Get(RootKey::LocalMachine, kTarget, u"Existing"), Sz(u"C:\\Windows\\system32\\existing.exe"));
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

// Removing a link by name would remove the key it leads to; reading through
// it would report the machine's key as the user's.
TEST(RegistryLinkTest, ALinkIsNeitherRemovedThroughNorReadThrough) {
    MemoryRegistryBackend reg;
    MakeTarget(reg);
    reg.MakeLink(RootKey::Users, RegText(kSid) + u"\\" + kKeptKey, RootKey::LocalMachine, kTarget);
    {
        Registry users(reg, RootKey::Users, kKeyAllAccess);
        EXPECT_FALSE(users.RemoveKey(RegText(u"\\") + kSid + u"\\" + kKeptKey));
        EXPECT_EQ(users.LastFailure().action, RegistryAction::DeleteKey);
        EXPECT_EQ(ToUtf8(users.LastFailure().reason), ToUtf8(kRegistryLinkText));
        EXPECT_EQ(users.OpenForReading(RegText(u"\\") + kSid + u"\\" + kKeptKey), RegStatus::Failed);
        EXPECT_EQ(users.LastFailure().code, kErrorRegistryLink);
    }
    ExpectTargetUntouched(reg);

    // The machine's own keys are the system's and administrators': a link
    // there is theirs to make and is followed as the system follows it.
    reg.MakeLink(RootKey::LocalMachine, u"SOFTWARE\\Alias", RootKey::LocalMachine, kTarget);
    Registry machine(reg, RootKey::LocalMachine, kKeyRead);
    ASSERT_EQ(machine.OpenForReading(u"\\SOFTWARE\\Alias"), RegStatus::Ok);
    EXPECT_EQ(machine.ListValueNames(), std::vector<RegText>{u"Existing"});
}

}  // namespace
}  // namespace lumaret

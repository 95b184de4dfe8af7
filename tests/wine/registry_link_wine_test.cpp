// Registry links in the user's hive against the real registry: a link made
// with REG_OPTION_CREATE_LINK and its "SymbolicLinkValue", which the system
// follows for any ordinary open. The restore, run in this process, must
// neither write through such a link nor follow it, and must name the key.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/restore.h"
#include "base/utf.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "registry_values.h"
#include "wine/viewer_registration.h"

namespace lumaret {
namespace {

constexpr wchar_t kTarget[] = L"Software\\LumaretLinkTarget";
constexpr wchar_t kKept[] = L"Software\\Morvane\\Lumaret\\Previous";
constexpr wchar_t kClass[] = L"Software\\Classes\\.jpg";
// A hive of a made-up user under HKEY_USERS, and its classes hive, as the
// system lays out a signed-in user's.
constexpr wchar_t kSid[] = L"S-1-5-21-1111-2222-3333-1234";

// Makes `path` below `root` a link to `target`, a path of the registry's own
// namespace ("\Registry\Machine\...").
bool MakeLink(HKEY root, const std::wstring& path, const std::wstring& target) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG set =
        RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                       static_cast<DWORD>(target.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

// Removes the link itself: a removal by name would remove the key it leads to.
void RemoveLink(HKEY root, const std::wstring& path) {
    using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
    const auto deleteKey = reinterpret_cast<NtDeleteKeyFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    HKEY key = nullptr;
    if (!deleteKey || RegOpenKeyExW(root, path.c_str(), REG_OPTION_OPEN_LINK, DELETE, &key) != ERROR_SUCCESS)
        return;
    deleteKey(key);
    RegCloseKey(key);
}

// The links name the machine's key by its path in the registry's own
// namespace, which is the 64-bit view's: a 32-bit test program makes, reads
// and removes that key in the 64-bit view, where the links lead.
std::vector<std::wstring> MachineValueNames(const std::wstring& path) {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

std::wstring TextOf(HKEY root, const std::wstring& path, const wchar_t* name) {
    wchar_t text[256] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"<none>";
    return text;
}

class RegistryLinkWineTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    void Clean() {
        RemoveLink(HKEY_CURRENT_USER, kKept);
        RemoveLink(HKEY_CURRENT_USER, kClass);
        RemoveLink(HKEY_USERS, std::wstring(kSid) + L"\\Software\\Classes");
        RegDeleteTreeW(HKEY_USERS, kSid);
        RegDeleteKeyW(HKEY_USERS, kSid);
        RegDeleteTreeW(HKEY_USERS, (std::wstring(kSid) + L"_Classes").c_str());
        RegDeleteKeyW(HKEY_USERS, (std::wstring(kSid) + L"_Classes").c_str());
        HKEY target = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTarget, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &target) == ERROR_SUCCESS) {
            RegDeleteTreeW(target, nullptr);
            RegCloseKey(target);
        }
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTarget, KEY_WOW64_64KEY, 0);
        test::RemoveViewerRegistration(backend_);
    }

    // The machine's scratch key the links lead to, with one value of its own.
    void MakeTarget() {
        HKEY target = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTarget, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                                  &target, nullptr),
                  ERROR_SUCCESS);
        const LONG set = RegSetValueExW(target, L"Existing", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"kept"),
                                        static_cast<DWORD>(5 * sizeof(wchar_t)));
        RegCloseKey(target);
        ASSERT_EQ(set, ERROR_SUCCESS);
    }

    // The text of the failure a "Just me" restore of JPEG stops with; empty
    // when it does not stop.
    std::string RestoreJpegFailure() {
        try {
            RestoreAssociations(backend_, FileTypeGroupSet::None().Set(FileTypeGroup::Jpeg), RegistryView::Wide64,
                                UserScope::CurrentUser);
        } catch (const ERegistryException& error) {
            return error.what();
        }
        return {};
    }

    Advapi32RegistryBackend backend_;
};

TEST_F(RegistryLinkWineTest, TheRestoreWritesNothingThroughALinkInTheUsersHive) {
    MakeTarget();
    ASSERT_FALSE(HasFatalFailure());
    // Another program's choice, which the restore keeps under "Previous"
    // before it replaces it.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kClass, nullptr, REG_SZ, L"Other.jpg",
                              static_cast<DWORD>(10 * sizeof(wchar_t))),
              ERROR_SUCCESS);
    HKEY parent = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Morvane\\Lumaret", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &parent, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(parent);
    ASSERT_TRUE(MakeLink(HKEY_CURRENT_USER, kKept, std::wstring(L"\\Registry\\Machine\\") + kTarget));
    // This Wine follows the link for an ordinary open, as Windows does: what
    // the restore would write there would land in the machine's key.
    ASSERT_EQ(TextOf(HKEY_CURRENT_USER, kKept, L"Existing"), L"kept");

    const std::string failure = RestoreJpegFailure();
    EXPECT_NE(failure.find("HKEY_CURRENT_USER\\Software\\Morvane\\Lumaret\\Previous"), std::string::npos) << failure;
    EXPECT_NE(failure.find(ToUtf8(kRegistryLinkText)), std::string::npos) << failure;
    EXPECT_EQ(MachineValueNames(kTarget), std::vector<std::wstring>{L"Existing"});
    EXPECT_EQ(TextOf(HKEY_CURRENT_USER, kClass, nullptr), L"Other.jpg") << "the choice was replaced unkept";
}

TEST_F(RegistryLinkWineTest, ALinkedClassKeyIsNeitherWrittenNorRemovedThrough) {
    MakeTarget();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(MakeLink(HKEY_CURRENT_USER, kClass, std::wstring(L"\\Registry\\Machine\\") + kTarget));
    ASSERT_EQ(TextOf(HKEY_CURRENT_USER, kClass, L"Existing"), L"kept");

    const std::string failure = RestoreJpegFailure();
    EXPECT_NE(failure.find("HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.jpg"), std::string::npos) << failure;
    {
        Registry user(backend_, RootKey::CurrentUser, kKeyAllAccess);
        EXPECT_FALSE(user.RemoveKey(u"\\Software\\Classes\\.jpg"));
        EXPECT_EQ(user.LastFailure().code, kErrorRegistryLink);
    }
    EXPECT_EQ(MachineValueNames(kTarget), std::vector<std::wstring>{L"Existing"});
}

// Windows links each user's "Software\Classes" to that user's classes hive,
// "\Registry\User\<SID>_Classes": that one link is taken, straight to its
// target; the same key linked anywhere else is refused.
TEST_F(RegistryLinkWineTest, OnlyTheSystemsClassesLinkOfAUserHiveIsTaken) {
    const std::wstring hive = kSid;
    const std::wstring classesHive = hive + L"_Classes";
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, (hive + L"\\Software").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
    ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, classesHive.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
    ASSERT_TRUE(MakeLink(HKEY_USERS, hive + L"\\Software\\Classes", L"\\Registry\\User\\" + classesHive));

    const RegText path = u"\\" + RegText(hive.begin(), hive.end()) + u"\\Software\\Classes\\.jpg";
    {
        Registry users(backend_, RootKey::Users, kKeyAllAccess);
        ASSERT_TRUE(users.OpenRegistryKey(path, CreateMode::CreateMissing)) << ToUtf8(users.LastFailure().reason);
        users.WriteTextValue(u"", u"Through.jpg");
    }
    EXPECT_EQ(TextOf(HKEY_USERS, classesHive + L"\\.jpg", nullptr), L"Through.jpg");

    MakeTarget();
    ASSERT_FALSE(HasFatalFailure());
    RemoveLink(HKEY_USERS, hive + L"\\Software\\Classes");
    ASSERT_TRUE(MakeLink(HKEY_USERS, hive + L"\\Software\\Classes", std::wstring(L"\\Registry\\Machine\\") + kTarget));
    Registry users(backend_, RootKey::Users, kKeyAllAccess);
    EXPECT_FALSE(users.OpenRegistryKey(path, CreateMode::CreateMissing));
    EXPECT_EQ(users.LastFailure().code, kErrorRegistryLink);
    EXPECT_EQ(MachineValueNames(kTarget), std::vector<std::wstring>{L"Existing"});
    EXPECT_TRUE(MachineValueNames(std::wstring(kTarget) + L"\\.jpg").empty());
}

}  // namespace
}  // namespace lumaret

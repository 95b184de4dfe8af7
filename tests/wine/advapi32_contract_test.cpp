// The registry contract against the real registry through advapi32, and what
// only the real registry can show: the registry views.
#include <windows.h>

#include <string>

#include "contract/registry_contract.h"
#include "registry/registry_win.h"

namespace lumaret::contract {
namespace {

// Copies code unit by code unit; char16_t and Windows' wchar_t are both 16 bits wide, so surrogate
// pairs come through unchanged.
std::wstring Wide(const RegText& text) {
    return std::wstring(text.begin(), text.end());
}

// A key that cannot be opened ends the call quietly, so it can be used before a test on a tree
// that may not exist. RegDeleteTreeW with a null subkey empties the opened key but leaves the key
// itself, which the last call then removes.
void DeleteTree(HKEY root, const RegText& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS)
        return;
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    // Names the key by path again, so it needs the view once more; without it the deletion would
    // look in the process's default view.
    RegDeleteKeyExW(root, Wide(path).c_str(), view, 0);
}

// Every failure to open, a refused access as much as a missing key, counts as absent.
bool KeyExists(HKEY root, const RegText& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

class Advapi32ContractBackend : public ContractBackend {
public:
    RegistryBackend& Backend() override { return backend_; }
    void RemoveTree(const RegText& path) override { DeleteTree(HKEY_CURRENT_USER, path, 0); }

private:
    Advapi32RegistryBackend backend_;
};

std::unique_ptr<ContractBackend> MakeAdvapi32() {
    return std::make_unique<Advapi32ContractBackend>();
}

// Each ContractParam runs the whole suite once, so the same contract is checked with the native
// mask and with the 64-bit one.
INSTANTIATE_TEST_SUITE_P(Advapi32,
                         RegistryContract,
                         ::testing::Values(ContractParam{"Native", MakeAdvapi32, ToAccessMask(RegistryView::Native)},
                                           ContractParam{"Wide64", MakeAdvapi32, ToAccessMask(RegistryView::Wide64)}),
                         ContractParamName);

// A 64-bit process sees the 32-bit view of HKLM\Software under WOW6432Node, so
// the view bits of the object's mask show where its opens and removals land.
TEST(Advapi32RegistryViewTest, ViewBitsReachOpensReadsAndRemoval) {
    const RegText path = u"Software\\LumaretViewTest";
    const AccessMask view32 = kKeyAllAccess | kKeyWow64_32Key;
    const AccessMask view64 = kKeyAllAccess | kKeyWow64_64Key;
    // Both views are emptied first, since a tree left by an interrupted run would make the
    // existence checks below pass or fail wrongly.
    DeleteTree(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY);
    DeleteTree(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY);
    Advapi32RegistryBackend backend;

    {
        Registry reg(backend, RootKey::LocalMachine, view32);
        ASSERT_TRUE(reg.OpenRegistryKey(u"\\" + path + u"\\a\\b", CreateMode::CreateMissing));
        reg.WriteTextValue(u"v", u"thirty-two");
    }
    // Looks at the 32-bit tree by its physical path from the 64-bit view, so the proof does not
    // lean on the view bits under test.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\WOW6432Node\\LumaretViewTest\\a\\b", KEY_WOW64_64KEY));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY));
    EXPECT_EQ(ReadValueOrDefault(backend, RootKey::LocalMachine, u"\\" + path + u"\\a\\b", u"v", u"none", view32),
              u"thirty-two");
    EXPECT_EQ(ReadValueOrDefault(backend, RootKey::LocalMachine, u"\\" + path + u"\\a\\b", u"v", u"none", view64),
              u"none");

    // The same tree in the 64-bit view: each removal must take only its own.
    {
        Registry reg(backend, RootKey::LocalMachine, view64);
        ASSERT_TRUE(reg.OpenRegistryKey(u"\\" + path + u"\\a\\b", CreateMode::CreateMissing));
    }
    {
        Registry reg(backend, RootKey::LocalMachine, view32);
        EXPECT_TRUE(reg.RemoveKey(u"\\" + path));
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, path + u"\\a\\b", KEY_WOW64_64KEY));
    {
        Registry reg(backend, RootKey::LocalMachine, view64);
        EXPECT_TRUE(reg.RemoveKey(u"\\" + path));
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY));
}

}  // namespace
}  // namespace lumaret::contract

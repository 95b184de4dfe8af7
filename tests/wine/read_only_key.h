// Keys locked through their security descriptor, as a locked-down machine has
// them: a DACL that grants Everyone only some rights (and WRITE_DAC, so the
// test can give the old security back). Wine enforces it for as long as its
// server runs, which covers the test and the programs it starts.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaret::test {

class LockedKey {
public:
    // Creates the key when it is missing, then grants Everyone `granted`
    // only and checks that an opening asking for `refused` is refused. The
    // old security comes back when the object goes. The key is the one of
    // the 64-bit view, where the programs work, also from a 32-bit test.
    LockedKey(HKEY root, const std::wstring& path, REGSAM granted, REGSAM refused) {
        if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | WRITE_DAC | READ_CONTROL | KEY_WOW64_64KEY, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot create the key to lock";
            key_ = nullptr;
            return;
        }
        DWORD size = 0;
        RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, nullptr, &size);
        previous_.resize(size);
        if (size == 0 || RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, previous_.data(), &size) != ERROR_SUCCESS) {
            previous_.clear();
        }

        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        PSID everyone = nullptr;
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone);
        std::vector<BYTE> acl(aclSize);
        InitializeAcl(reinterpret_cast<PACL>(acl.data()), aclSize, ACL_REVISION);
        AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, granted | WRITE_DAC, everyone);
        SECURITY_DESCRIPTOR descriptor{};
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
        EXPECT_EQ(RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
        FreeSid(everyone);

        HKEY probe = nullptr;
        EXPECT_EQ(RegOpenKeyExW(root, path.c_str(), 0, refused | KEY_WOW64_64KEY, &probe), ERROR_ACCESS_DENIED)
            << "the key is not locked";
        if (probe)
            RegCloseKey(probe);
    }

    ~LockedKey() {
        if (!key_)
            return;
        if (!previous_.empty()) {
            RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, previous_.data());
        } else {
            // No DACL before: everyone had every right.
            SECURITY_DESCRIPTOR open{};
            InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
            SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
            RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, &open);
        }
        RegCloseKey(key_);
    }

    LockedKey(const LockedKey&) = delete;
    LockedKey& operator=(const LockedKey&) = delete;

private:
    HKEY key_ = nullptr;
    std::vector<BYTE> previous_;
};

// Everyone may read the key; no one may change it.
class ReadOnlyKey : public LockedKey {
public:
    ReadOnlyKey(HKEY root, const std::wstring& path) : LockedKey(root, path, KEY_READ, KEY_ALL_ACCESS) {}
};

// No one may read the key, nor change it: every opening is refused.
class UnreadableKey : public LockedKey {
public:
    UnreadableKey(HKEY root, const std::wstring& path) : LockedKey(root, path, 0, KEY_QUERY_VALUE) {}
};

}  // namespace lumaret::test

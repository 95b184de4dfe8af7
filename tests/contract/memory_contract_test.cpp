// The registry contract against the in-memory backend (built into both the
// native and the Windows test programs).
#include "contract/registry_contract.h"
#include "support/memory_backend.h"

namespace lumaret::contract {
namespace {

class MemoryContractBackend : public ContractBackend {
public:
    RegistryBackend& Backend() override { return backend_; }

    void RemoveTree(const RegText& path) override {
        // Children first, straight on the store's own calls.
        KeyHandle key = 0;
        if (backend_.OpenKey(RootHandle(RootKey::CurrentUser), path, kKeyAllAccess, false, &key) != RegStatus::Ok)
            return;
        std::vector<RegText> children;
        backend_.ListSubkeys(key, &children);
        backend_.CloseKey(key);
        for (const RegText& child : children)
            RemoveTree(path + u"\\" + child);
        backend_.DeleteKey(RootHandle(RootKey::CurrentUser), path, 0);
    }

    void ExpectNoOpenKeys() override { EXPECT_EQ(backend_.OpenHandleCount(), 0u); }

private:
    MemoryRegistryBackend backend_;
};

std::unique_ptr<ContractBackend> MakeMemory() {
    return std::make_unique<MemoryContractBackend>();
}

INSTANTIATE_TEST_SUITE_P(Memory,
                         RegistryContract,
                         ::testing::Values(ContractParam{"Native", MakeMemory, ToAccessMask(RegistryView::Native)},
                                           ContractParam{"Wide64", MakeMemory, ToAccessMask(RegistryView::Wide64)}),
                         ContractParamName);

}  // namespace
}  // namespace lumaret::contract

// Removing a key with everything below it from a test's fixture, through the
// revert's own key-tree deletion.
#pragma once

#include "association/revert.h"
#include "registry/registry.h"

namespace lumaret::test {

// DeleteKeyTree on `keyName` of `root`, opened with `access`: true only when
// the key is gone. Never throws.
inline bool DeleteKeyTree(RegistryBackend& backend, RootKey root, const RegText& keyName, AccessMask access) {
    try {
        Registry reg(backend, root, access);
        RegistryFailure ignored;
        return lumaret::DeleteKeyTree(reg, keyName, ignored);
    } catch (...) {
        return false;
    }
}

}  // namespace lumaret::test

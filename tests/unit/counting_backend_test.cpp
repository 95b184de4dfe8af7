/*
 * Runs a known series of registry operations through a counting layer over an in-memory registry,
 * then checks the number of calls of each kind. The same total must show in the memory registry's
 * own log, which proves that the layer forwards what it counts.
 */
#include <gtest/gtest.h>

#include "registry/registry.h"
#include "support/counting_backend.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

TEST(CountingBackendTest, CountsEachKindAndForwardsEveryCall) {
    MemoryRegistryBackend memory;
    memory.Set(RootKey::CurrentUser, u"Tree\\a", u"v", RegValue{ValueType::Dword, {1, 0, 0, 0}});
    memory.AddKey(RootKey::CurrentUser, u"Tree\\b");
    CountingRegistryBackend counting(memory);
    {
        // This scope ends before the counts are read, because the last close comes from the
        // Registry's destructor.
        Registry reg(counting, RootKey::CurrentUser);
        ASSERT_TRUE(reg.OpenRegistryKey(u"\\Other", CreateMode::CreateMissing));  // 1 create
        reg.WriteDwordValue(u"d", 1);                                             // 1 set
        EXPECT_EQ(reg.ReadDwordValue(u"d"), 1);                                   // 1 query
        EXPECT_TRUE(reg.RemoveValue(u"d"));                                       // 1 delete value
        EXPECT_TRUE(reg.ListValueNames().empty());                                // 1 enumeration
        // Opens Tree, a, b; lists each; closes each; removes each.
        EXPECT_TRUE(reg.RemoveKey(u"\\Tree"));
    }  // closes Other
    // Removing Tree costs three opens, listings, closes and key deletions. With the single calls
    // above that makes 1 + 3 + 4 + 1 + 1 + 1 + 3 + 4 = 18.
    const RegistryCallCounts& counts = counting.Counts();
    EXPECT_EQ(counts.creates, 1u);
    EXPECT_EQ(counts.opens, 3u);
    EXPECT_EQ(counts.closes, 4u);
    EXPECT_EQ(counts.setValues, 1u);
    EXPECT_EQ(counts.queries, 1u);
    EXPECT_EQ(counts.deleteValues, 1u);
    EXPECT_EQ(counts.deleteKeys, 3u);
    EXPECT_EQ(counts.enumerations, 4u);
    EXPECT_EQ(counts.Total(), 18u);
    EXPECT_EQ(memory.Calls().size(), counts.Total());
    EXPECT_FALSE(memory.KeyExists(RootKey::CurrentUser, u"Tree"));
    EXPECT_EQ(memory.OpenHandleCount(), 0u);

    counting.Reset();
    EXPECT_EQ(counting.Counts().Total(), 0u);
}

}  // namespace
}  // namespace lumaret

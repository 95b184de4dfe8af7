// The registry after an undo set against the registry before the change it
// takes back. An undo removes only the keys the commands make, so a key made
// only on the way to one of them may stay behind, empty; nothing else may
// differ.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/ascii_case.h"
#include "base/utf.h"
#include "support/memory_backend.h"

namespace lumaret::test {

// Every key of `before` is in `after` with the same values (an import adds
// values after those a key holds, and their order means nothing to the
// registry); a key of `after` that `before` lacks holds no value.
inline ::testing::AssertionResult AsBefore(const RegistrySnapshot& before, const RegistrySnapshot& after) {
    const auto sorted = [](KeyValues values) {
        std::sort(values.begin(), values.end(),
                  [](const auto& a, const auto& b) { return AsciiLower(a.first) < AsciiLower(b.first); });
        return values;
    };
    for (const auto& [key, values] : before) {
        const auto found = after.find(key);
        if (found == after.end())
            return ::testing::AssertionFailure() << "the key " << key << " is gone";
        if (sorted(found->second) != sorted(values)) {
            std::string names;
            for (const auto& [name, value] : sorted(found->second))
                names += " \"" + ToUtf8(name) + "\"";
            names += " where there were";
            for (const auto& [name, value] : sorted(values))
                names += " \"" + ToUtf8(name) + "\"";
            return ::testing::AssertionFailure() << "the values of " << key << " differ:" << names;
        }
    }
    for (const auto& [key, values] : after) {
        if (before.count(key) == 0 && !values.empty())
            return ::testing::AssertionFailure() << "the key " << key << " was not there and holds values";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace lumaret::test

// A backend decorator that counts the calls passing through it, for
// benchmarks that report registry calls per operation.
#pragma once

#include <cstddef>

#include "registry/registry_backend.h"

namespace lumaret {

// Plain totals since construction or the last Reset. A new counter must also be added to Total, or
// it will be left out of the sum.
struct RegistryCallCounts {
    std::size_t opens = 0;    // OpenKey without create
    // `opens` and `creates` also take in OpenKeyNoLinks, split by the same flag; a create counts
    // here even when the key already existed.
    std::size_t creates = 0;  // OpenKey with create
    std::size_t closes = 0;
    std::size_t setValues = 0;
    std::size_t queries = 0;
    std::size_t deleteValues = 0;
    std::size_t deleteKeys = 0;
    std::size_t enumerations = 0;  // ListSubkeys and ListValues

    std::size_t Total() const {
        return opens + creates + closes + setValues + queries + deleteValues + deleteKeys + enumerations;
    }
};

// Holds no registry state of its own beyond the counters, so it can be put around a backend that
// is already in use.
class CountingRegistryBackend : public RegistryBackend {
public:
    // `inner` must outlive this object.
    explicit CountingRegistryBackend(RegistryBackend& inner) : inner_(inner) {}

    // The reference shows the live counters; copy the struct to compare the numbers before and
    // after an operation.
    const RegistryCallCounts& Counts() const { return counts_; }
    void Reset() { counts_ = RegistryCallCounts(); }

    RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) override;
    RegStatus OpenKeyNoLinks(KeyHandle parent,
                             const RegText& path,
                             AccessMask mask,
                             bool create,
                             KeyHandle* out) override;
    void CloseKey(KeyHandle key) override;
    RegStatus SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) override;
    RegStatus QueryValue(KeyHandle key, const RegText& name, RegValue* out) override;
    RegStatus DeleteValue(KeyHandle key, const RegText& name) override;
    RegStatus DeleteKey(KeyHandle parent, const RegText& name, AccessMask viewBits) override;
    RegStatus ListSubkeys(KeyHandle key, std::vector<RegText>* names) override;
    RegStatus ListValues(KeyHandle key, std::vector<RegText>* names) override;
    // The error queries pass through uncounted, as they ask about a call already counted.
    std::uint32_t LastErrorCode() const override { return inner_.LastErrorCode(); }
    std::u16string ErrorText(std::uint32_t code) const override { return inner_.ErrorText(code); }

private:
    // Borrowed, not owned.
    RegistryBackend& inner_;
    RegistryCallCounts counts_;
};

}  // namespace lumaret

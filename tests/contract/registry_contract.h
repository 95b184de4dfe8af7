// The behaviour every registry backend must show through the registry object.
// Each backend instantiates RegistryContract with a factory; every test works
// in its own scratch key below HKEY_CURRENT_USER, made by the fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "registry/registry.h"

namespace lumaret::contract {

// A backend under test, with what the fixture needs besides the backend.
class ContractBackend {
public:
    virtual ~ContractBackend() = default;
    virtual RegistryBackend& Backend() = 0;
    // Removes a key tree of HKEY_CURRENT_USER without the registry object, so
    // that setting up and cleaning up do not depend on the code under test.
    virtual void RemoveTree(const RegText& path) = 0;
    // Called when a test ends and all its registry objects are gone.
    virtual void ExpectNoOpenKeys() {}
};

struct ContractParam {
    std::string name;  // part of the test names
    std::function<std::unique_ptr<ContractBackend>()> make;
    AccessMask access;  // the mask of every registry object of the suite
};

// Test output names the backend and mask rather than dumping the bytes.
inline void PrintTo(const ContractParam& param, std::ostream* os) {
    *os << param.name;
}

std::string ContractParamName(const ::testing::TestParamInfo<ContractParam>& info);

class RegistryContract : public ::testing::TestWithParam<ContractParam> {
protected:
    void SetUp() override;
    void TearDown() override;

    RegistryBackend& Backend() { return backend_->Backend(); }
    AccessMask Access() const { return GetParam().access; }
    // A path below the scratch key, from HKEY_CURRENT_USER (no leading
    // backslash), and the same path as the registry object spells "from the
    // root".
    RegText Path(const RegText& relative) const;
    RegText FromRoot(const RegText& relative) const;

    // Direct backend access, bypassing the registry object.
    bool Exists(const RegText& relative);
    void Put(const RegText& relative, const RegText& name, const RegValue& value);
    std::optional<RegValue> Raw(const RegText& relative, const RegText& name);

    std::unique_ptr<ContractBackend> backend_;
    RegText scratch_;
};

}  // namespace lumaret::contract

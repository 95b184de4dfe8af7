// Registry reads and clean-ups for the end-to-end tests. They call advapi32
// directly, not the program's registry layer, so a fault in that layer cannot
// hide itself in the check. Key paths are catalogue paths: from the root,
// with or without a leading backslash.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "registry/registry_types.h"

namespace lumaret {

// Readable failure messages for registry values.
void PrintTo(const RegValue& value, std::ostream* out);

}  // namespace lumaret

namespace lumaret::e2e {

// The value's type and bytes; nullopt when the key or the value is missing.
std::optional<RegValue> ReadRegistryValue(RootKey root, const RegText& key, const RegText& name);
bool RegistryKeyExists(RootKey root, const RegText& key);
// The names of the key's values (the default value as ""); empty when the key
// is missing.
std::vector<RegText> RegistryValueNames(RootKey root, const RegText& key);

// Writes a REG_SZ, creating the key: for a test that seeds another program's
// setting.
bool WriteRegistryText(RootKey root, const RegText& key, const RegText& name, const RegText& text);
void RemoveRegistryTree(RootKey root, const RegText& key);
void RemoveRegistryValue(RootKey root, const RegText& key, const RegText& name);

// Puts the registry into the state of a machine the program never touched:
// the viewer's application key and ProgIDs, the per-user class values and
// open-with values of the catalogue's extensions, the viewer's capability
// key, the machine-wide open-with values, the program's own settings key, and
// the viewer's registered application with the record of the restore's
// are removed.
void ResetViewerRegistry();

// What a catalogue row stores: REG_SZ and wide-text rows both hold UTF-16LE
// code units and one zero code unit, a REG_DWORD four little-endian bytes.
RegValue StoredValueOf(const CatalogueRow& row);
// A REG_SZ as the program writes it.
RegValue TextValue(const RegText& text);

// "HKCR\key [name]" for failure messages.
std::string Describe(RootKey root, const RegText& key, const RegText& name);

}  // namespace lumaret::e2e

// Putting a .reg file's entries back into the registry through the program's
// own registry layer, as an import would: a [key] is created when missing, a
// [-key] goes with everything below it, values get their exact type and bytes
// back, and a removed value or key that is not there is already as the file
// wants it.
#pragma once

#include <vector>

#include "regfile/reg_file_parser.h"
#include "registry/registry_backend.h"
#include "registry/registry_failure.h"
#include "registry/registry_types.h"

namespace lumaret {

// Applies every section, in file order, through `view`, whatever fails;
// returns each key or value that could not be put back (the values of a key
// that could not be opened are not tried: the key's failure stands for them).
std::vector<RegistryFailure> ApplyRegFileEntries(RegistryBackend& backend,
                                                 RegistryView view,
                                                 const std::vector<RegFileSection>& sections);

}  // namespace lumaret

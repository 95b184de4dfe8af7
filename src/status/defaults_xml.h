// The default-associations file an IT department hands to Windows (DISM's
// import, or the policy "Set a default associations configuration file"), so
// that the viewer becomes the default for every user of a fleet.
#pragma once

#include <string>

#include "association/catalogue.h"

namespace lumaret {

enum class DefaultsXmlForm {
    Enforced,   // applied at every sign-in
    Suggested,  // the newer form: Version="1" on the root, Suggested="true" on each entry, applied once
};

// The document, UTF-8 with its declaration and CR LF line ends: one
// Association per extension of `types` (catalogue order) that the viewer's
// capability entries name, with the ProgID that entry names. Extensions
// without a capability entry (.ico) are left out: Windows takes a default
// only for a ProgID the application declares.
std::string DefaultAssociationsXml(FileTypeGroupSet types, DefaultsXmlForm form);

}  // namespace lumaret

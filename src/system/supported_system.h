// The supported-system gate's test: the commands are meant for Windows 8 and
// later, and every edition name below that is turned away.
#pragma once

#include <string>

namespace lumaret {

// True when `editionName` names Windows 7 or an older system (case-sensitive
// substring test).
bool IsUnsupportedEdition(const std::u16string& editionName);

// The refusal text for an unsupported edition.
std::u16string UnsupportedSystemMessage(const std::u16string& editionName);

}  // namespace lumaret

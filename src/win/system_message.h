// The system's text for an error code (FormatMessage): the one wrapper the
// registry's messages, the console's file errors and the OS errors of the
// administrator check all use.
#pragma once

#include <cstdint>
#include <string>

namespace lumaret::win {

// Without its line end, e.g. "Access is denied."; empty when the system has
// no text for the code.
std::u16string SystemErrorMessage(std::uint32_t code);

// For messages: SystemErrorMessage, or "error <code>" when the system has no
// text for the code.
std::u16string SystemMessage(std::uint32_t code);

}  // namespace lumaret::win

// The system's text for an error code (FormatMessage), for messages.
#pragma once

#include <cstdint>
#include <string>

namespace lumaret::win {

// Without its line end, e.g. "Access is denied."; "error <code>" when the
// system has no text for the code.
std::u16string SystemMessage(std::uint32_t code);

}  // namespace lumaret::win

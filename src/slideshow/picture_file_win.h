// A picture file's bytes, read whole into memory, for the decoders.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace lumaret::win {

// The whole file in memory, or nullopt when it cannot be opened, is empty or larger than maxBytes, or cannot be read
// to its end.
std::optional<std::vector<BYTE>> ReadFileBytes(const std::wstring& path, long long maxBytes);

}  // namespace lumaret::win

// A picture file's bytes, read whole into memory, for the decoders: by the file's path, or by its name inside a
// picture folder held open.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "win/unique_handle.h"

namespace lumaret::win {

// The whole file in memory, or nullopt when it cannot be opened, is empty or larger than maxBytes, or cannot be read
// to its end.
std::optional<std::vector<BYTE>> ReadFileBytes(const std::wstring& path, long long maxBytes);

// The folder at `path` opened for listing its entries and checked once (see picture_open_rules.h); invalid when it
// cannot be opened or may not be read as a picture folder.
UniqueFile OpenPictureFolder(const std::wstring& path);

// The whole picture file `name` of the open `folder`, opened by that name inside it, as ReadFileBytes reads a path.
// nullopt, with nothing opened, when `name` is not one entry of a folder (IsEntryName).
std::optional<std::vector<BYTE>> ReadFileBytesInFolder(HANDLE folder, const std::wstring& name, long long maxBytes);

}  // namespace lumaret::win

// Enhanced metafiles and Windows metafiles played by GDI into pixels.
#pragma once

#include <optional>
#include <string>

#include "slideshow/decode_request.h"
#include "slideshow/pixels.h"

namespace lumaret::win {

// The metafile in `path` (".emf") or Windows metafile (".wmf", with or without its placeable header) played on white:
// at its own size (at most 4096 pixels a side) when `place` is null, else at the size and part its place asks for.
// nullopt when the file cannot be read or played, or holds a record that names something outside it (see
// metafile_records.h).
std::optional<Pixels> PlayEnhancedMetafile(const std::wstring& path, const PicturePlace* place);
std::optional<Pixels> PlayWindowsMetafile(const std::wstring& path, const PicturePlace* place);

}  // namespace lumaret::win

// Enhanced metafiles and Windows metafiles played by GDI into pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/decode_request.h"
#include "picture/pixels.h"

namespace lumaret::win {

// No metafile file larger than this is read at all.
constexpr long long kMaxMetafileFileBytes = 256LL << 20;

// The bytes of an enhanced metafile (".emf") or a Windows metafile (".wmf", with or without its placeable header),
// read whole from its file, played on white: at its own size (at most 4096 pixels a side) when `place` is null, else
// at the size and part its place asks for. nullopt when they cannot be played, or hold a record that names something
// outside them (see metafile_records.h).
std::optional<Pixels> PlayEnhancedMetafile(const std::uint8_t* data, std::size_t size, const PicturePlace* place);
std::optional<Pixels> PlayWindowsMetafile(const std::uint8_t* data, std::size_t size, const PicturePlace* place);

}  // namespace lumaret::win

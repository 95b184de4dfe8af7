// Pictures decoded by the Windows Imaging Component at the size their place asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/decode_request.h"
#include "picture/jpeg/jpeg_eighth.h"
#include "picture/pixels.h"

namespace lumaret::win {

// A picture file's bytes decoded by the codecs, upright by its orientation (a JPEG's from `jpeg`, the facts read
// from its markers; any other file's from its TIFF directory), at its own size when `place` is null, else as
// RequestFor plans it. Initialises COM on the calling thread for the decode when it has not. nullopt when the codecs
// cannot decode the bytes or the size the picture claims does not fit the bytes' length.
std::optional<Pixels> DecodeWithCodecs(const std::uint8_t* data,
                                       std::size_t size,
                                       const std::optional<JpegFacts>& jpeg,
                                       const PicturePlace* place);

}  // namespace lumaret::win

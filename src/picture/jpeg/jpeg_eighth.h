// A JPEG reader for the banner's one costly case: a camera photo shown at an
// eighth of its size or less. Such a picture needs only the average of each
// 8 x 8 block, which is the block's first (DC) coefficient, so the reader
// walks the entropy-coded data and skips every other coefficient without the
// inverse transform, the colour upsampling or a full-size buffer. Where a
// component is sampled more coarsely than the finest one (the chroma of most
// photos), a block covers several pixels of the eighth, and their means come
// from the block's coefficients. A progressive file carries its DC
// coefficients in its first scans (and the DC refinement): the reader takes
// them, and the first bits of a coarse component's AC bands, and stops there,
// stepping over the other scans. Everything it does not read (arithmetic
// coding, CMYK, 12-bit samples, samplings whose blocks do not cover 1, 2 or 4
// pixels of the eighth each way, a luma sampled below its chroma in a
// progressive file, a damaged stream) it refuses, and the codecs decode the
// file instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/pixels.h"

namespace lumaret {

// What the markers before the first scan say about a JPEG file.
struct JpegFacts {
    int width = 0;
    int height = 0;
    // The EXIF orientation tag (1 when there is none).
    int orientation = 1;
    // Huffman-coded frame of 8-bit samples, sequential or progressive: what DecodeJpegEighth can read.
    bool sequential = false;
    bool progressive = false;
};

// The facts of the JPEG file in `data`, read from its markers up to the frame header. nullopt when the bytes do not
// start a JPEG file or its markers are damaged before the frame header.
std::optional<JpegFacts> ReadJpegFacts(const std::uint8_t* data, std::size_t size);

// The picture in `data` at an eighth of its size: ceil(width / 8) x ceil(height / 8) pixels, each the average of an
// 8 x 8 block, as stored (the EXIF orientation is not applied). nullopt for anything it does not read (see above).
std::optional<Pixels> DecodeJpegEighth(const std::uint8_t* data, std::size_t size);

}  // namespace lumaret

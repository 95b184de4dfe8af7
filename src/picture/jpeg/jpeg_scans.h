// The scans of a JPEG file as the eighth-size reader takes them: the entropy-coded blocks of each scan, read into
// each component's DC coefficients (and, in a progressive file, the shares of the first AC bands in a coarse
// component's parts) or, in a sequential file, straight into the component's samples of the eighth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/jpeg/jpeg_header.h"

namespace lumaret::jpeg {

// Reads scan by scan from the first one `header` describes until every component is complete, reading the segments
// between scans into `header`. False for damage and for a file that ends too early.
[[nodiscard]] bool ReadScans(const std::uint8_t* data, std::size_t size, JpegHeader& header);

}  // namespace lumaret::jpeg

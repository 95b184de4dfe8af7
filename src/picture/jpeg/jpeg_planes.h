// The planes of the eighth: each component as one sample per pixel of the eighth, in rows of the frame's units.
#pragma once

#include <algorithm>
#include <cstdint>

#include "picture/jpeg/jpeg_header.h"

namespace lumaret::jpeg {

inline std::uint8_t Clamp8(long long value) {
    return static_cast<std::uint8_t>(std::clamp<long long>(value, 0, 255));
}

// The average sample of a block from its DC coefficient: the coefficient is eight times the average, less the
// level shift of 128.
inline std::uint8_t BlockAverage(int dc, int quant) {
    const long long value = static_cast<long long>(dc) * quant;
    return Clamp8((value >= 0 ? value + 4 : value - 4) / 8 + 128);
}

// Makes the planes of a progressive frame from the coefficients its scans left in each component: a block's average
// where a block covers one pixel of the eighth; where it covers several, the means of its parts when the first AC
// bands were read, else the block averages interpolated between the blocks' centres. (A sequential scan writes its
// planes as it reads the blocks.)
void MakePlanesFromCoefficients(Frame& frame);

}  // namespace lumaret::jpeg

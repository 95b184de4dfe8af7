// The parts of a JPEG block: where a component is sampled more coarsely than the finest one, a block covers several
// pixels of the eighth, and each pixel is the mean of its part of the block.
#pragma once

#include <array>
#include <cstdint>

namespace lumaret::jpeg {

// How a component's blocks become samples of the eighth. A block covers fh x fv pixels of the eighth when the
// component is sampled more coarsely than the finest one; each pixel is then the mean of its part of the block, which
// the block's coefficients give through these weights (with the dequantisation folded in).
struct PartWeights {
    int parts = 1;
    std::array<float, 64 * 16> weight{};  // [zigzag index][part]
    std::array<bool, 64> used{};          // a coefficient that adds to some part
};

// Fills `out` for a component whose blocks cover fh x fv pixels of the eighth, with the quantisation table in zigzag
// order.
void MakePartWeights(int fh, int fv, const std::array<std::uint16_t, 64>& quant, PartWeights& out);

}  // namespace lumaret::jpeg

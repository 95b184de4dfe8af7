#include "picture/jpeg/jpeg_block_parts.h"

#include <cmath>
#include <cstdlib>

#include "picture/jpeg/jpeg_entropy.h"

namespace lumaret::jpeg {
namespace {

// The mean, over the samples [s * 8 / f, (s + 1) * 8 / f) of a row, of the basis function of frequency u, with the
// inverse transform's scale.
double PartMean(int f, int s, int u) {
    const double pi = 3.14159265358979323846;
    const int length = 8 / f;
    double sum = 0;
    for (int n = s * length; n < (s + 1) * length; ++n)
        sum += std::cos((2 * n + 1) * u * pi / 16);
    return (u == 0 ? 1 / std::sqrt(2.0) : 1.0) / 2 * sum / length;
}

}  // namespace

void MakePartWeights(int fh, int fv, const std::array<std::uint16_t, 64>& quant, PartWeights& out) {
    out.parts = fh * fv;
    for (std::size_t k = 0; k < 64; ++k) {
        const int row = kNaturalOrder[k] / 8;
        const int column = kNaturalOrder[k] % 8;
        out.used[k] = false;
        for (int sy = 0; sy < fv; ++sy) {
            for (int sx = 0; sx < fh; ++sx) {
                const double w = PartMean(fv, sy, row) * PartMean(fh, sx, column) * quant[k];
                out.weight[k * 16 + static_cast<std::size_t>(sy * fh + sx)] = static_cast<float>(w);
                out.used[k] = out.used[k] || std::abs(w) > 1e-9;
            }
        }
    }
}

}  // namespace lumaret::jpeg

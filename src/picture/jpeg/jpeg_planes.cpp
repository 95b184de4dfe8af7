#include "picture/jpeg/jpeg_planes.h"

#include <cstddef>
#include <vector>

namespace lumaret::jpeg {
namespace {

// A component sampled more coarsely than the finest one, read from its DC alone: its block means spread over the
// pixels of the eighth by linear interpolation between the blocks' centres, as a smooth upsampling would.
void InterpolatePlane(const Frame& frame, Component& c, int quant) {
    const int planeWidth = frame.PlaneWidth();
    const int planeHeight = frame.PlaneHeight();
    c.samples.assign(static_cast<std::size_t>(planeWidth) * static_cast<std::size_t>(planeHeight), 0);
    // For pixel i of the eighth: the two blocks around its centre and the second one's weight out of 2 * f.
    struct Tap {
        int first;
        int second;
        int weight;
    };
    auto taps = [](int count, int f, int blocks) {
        std::vector<Tap> out(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int position = 2 * i + 1 - f;  // the pixel's centre, in units of 1 / (2 f) blocks from block 0's
            const int first = position >= 0 ? position / (2 * f) : -1;
            const int weight = position - first * 2 * f;
            out[static_cast<std::size_t>(i)] = {std::clamp(first, 0, blocks - 1), std::clamp(first + 1, 0, blocks - 1),
                                                weight};
        }
        return out;
    };
    const std::vector<Tap> across = taps(planeWidth, c.fh, c.ownBlocksWide);
    const std::vector<Tap> down = taps(planeHeight, c.fv, c.ownBlocksHigh);
    std::vector<std::uint8_t> averages(c.dc.size());
    for (std::size_t i = 0; i < c.dc.size(); ++i)
        averages[i] = BlockAverage(c.dc[i], quant);
    const int scale = 4 * c.fh * c.fv;
    for (int y = 0; y < planeHeight; ++y) {
        const Tap& t = down[static_cast<std::size_t>(y)];
        const std::uint8_t* top = &averages[static_cast<std::size_t>(t.first) * static_cast<std::size_t>(c.blocksWide)];
        const std::uint8_t* bottom =
            &averages[static_cast<std::size_t>(t.second) * static_cast<std::size_t>(c.blocksWide)];
        for (int x = 0; x < planeWidth; ++x) {
            const Tap& s = across[static_cast<std::size_t>(x)];
            const int upper = top[s.first] * (2 * c.fh - s.weight) + top[s.second] * s.weight;
            const int lower = bottom[s.first] * (2 * c.fh - s.weight) + bottom[s.second] * s.weight;
            const int value = upper * (2 * c.fv - t.weight) + lower * t.weight;
            c.samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(planeWidth) +
                      static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((value + scale / 2) / scale);
        }
    }
}

// A coarse component of a progressive file whose first AC bands were read: each pixel of the eighth is the mean of
// its part of the block, from the DC and the AC coefficients' shares.
void PartsPlane(const Frame& frame, Component& c) {
    const int planeWidth = frame.PlaneWidth();
    const int parts = c.fh * c.fv;
    c.samples.assign(static_cast<std::size_t>(planeWidth) * static_cast<std::size_t>(frame.PlaneHeight()), 0);
    for (int by = 0; by < c.blocksHigh; ++by) {
        for (int bx = 0; bx < c.blocksWide; ++bx) {
            const std::size_t block = c.Block(bx, by);
            const float dc = static_cast<float>(c.dc[block]);
            for (int sy = 0; sy < c.fv; ++sy) {
                for (int sx = 0; sx < c.fh; ++sx) {
                    const std::size_t part = static_cast<std::size_t>(sy * c.fh + sx);
                    const float mean = 128.0f + c.parts->weight[part] * dc +
                                       c.acShares[block * static_cast<std::size_t>(parts) + part];
                    c.samples[static_cast<std::size_t>(by * c.fv + sy) * static_cast<std::size_t>(planeWidth) +
                              static_cast<std::size_t>(bx * c.fh + sx)] =
                        static_cast<std::uint8_t>(std::clamp(mean, 0.0f, 255.0f) + 0.5f);
                }
            }
        }
    }
}

}  // namespace

void MakePlanesFromCoefficients(Frame& frame) {
    for (Component& c : frame.components) {
        if (c.parts && c.acBrought) {
            PartsPlane(frame, c);
            continue;
        }
        if (c.Coarse()) {
            InterpolatePlane(frame, c, c.quant[0]);
            continue;
        }
        c.samples.resize(c.dc.size());
        for (std::size_t i = 0; i < c.dc.size(); ++i)
            c.samples[i] = BlockAverage(c.dc[i], c.quant[0]);
    }
}

}  // namespace lumaret::jpeg

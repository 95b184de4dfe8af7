/*
 * Composes a banner scene in memory and scales pictures for it. RenderScene lays down the layers
 * back to front, each one painting over the last: colour, background, picture, frame. It takes the
 * picture's rectangle from PlacePicture, resamples only when that rectangle differs in size from
 * the picture, and leaves the clipping to Blit and FillRect, so rectangles may reach past the
 * scene. ResamplePicture works one axis at a time, applying weights that MakeWeights computes once
 * per axis. Nothing is kept between calls.
 */
#include "picture/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumaret {
namespace {

// Fixed-point weights of one axis of a resampling: for every output index, the first source index and its taps.
struct AxisWeights {
    std::vector<int> first;
    std::vector<int> count;
    // Where this output index's taps start in the one flat weights list that all indices share.
    std::vector<int> offset;
    std::vector<int> weights;  // sum to kOne per output index
};

// Weights are integers with 14 fractional bits, so 16384 stands for a weight of 1.
constexpr int kShift = 14;
constexpr int kOne = 1 << kShift;

// Both lengths must be above zero, as they are divided by and used as clamp limits. Halving 4
// pixels to 2 gives scale 2 and support 2; output 0 has its centre at 1.0 and ends with weights
// 8192, 6144, 2048 and 0 on source pixels 0 to 3.
AxisWeights MakeWeights(int srcLen, int dstLen) {
    AxisWeights a;
    const double scale = static_cast<double>(srcLen) / dstLen;
    // Enlarging keeps a reach of one source pixel, which blends neighbours; shrinking widens the
    // reach with the scale so that no source pixel is skipped.
    const double support = std::max(1.0, scale);
    a.first.resize(static_cast<std::size_t>(dstLen));
    a.count.resize(static_cast<std::size_t>(dstLen));
    a.offset.resize(static_cast<std::size_t>(dstLen));
    std::vector<double> w;
    for (int i = 0; i < dstLen; ++i) {
        // Pixel centres lie at half positions, hence the 0.5 here and in the distance below;
        // without it the result would shift against the source.
        const double centre = (i + 0.5) * scale;
        const int lo = static_cast<int>(std::floor(centre - support));
        const int hi = static_cast<int>(std::ceil(centre + support));
        // Taps beyond the edges fall onto the edge pixels.
        const int first = std::clamp(lo, 0, srcLen - 1);
        const int last = std::clamp(hi, 0, srcLen - 1);
        w.assign(static_cast<std::size_t>(last - first + 1), 0.0);
        double sum = 0;
        // Runs over the unclamped range, so several taps can add up on one edge pixel: in the
        // halving example, pixel 0 gets 0.25 from j = -1 on top of its own 0.75.
        for (int j = lo; j <= hi; ++j) {
            const double weight = std::max(0.0, 1.0 - std::fabs(j + 0.5 - centre) / support);
            w[static_cast<std::size_t>(std::clamp(j, 0, srcLen - 1) - first)] += weight;
            sum += weight;
        }
        a.first[static_cast<std::size_t>(i)] = first;
        a.count[static_cast<std::size_t>(i)] = last - first + 1;
        a.offset[static_cast<std::size_t>(i)] = static_cast<int>(a.weights.size());
        int given = 0;
        for (std::size_t k = 0; k < w.size(); ++k) {
            const int q = static_cast<int>(std::lround(w[k] / sum * kOne));
            a.weights.push_back(q);
            given += q;
        }
        // Rounding leftovers go to the heaviest tap, so that a plain area keeps its colour exactly.
        const auto heaviest =
            std::max_element(a.weights.begin() + a.offset[static_cast<std::size_t>(i)], a.weights.end());
        *heaviest += kOne - given;
    }
    return a;
}

// Adding half of kOne before the shift rounds to the nearest value instead of down. The top byte
// of the result stays 0.
Argb Pack(long long r, long long g, long long b) {
    auto channel = [](long long v) {
        return static_cast<Argb>(std::clamp<long long>((v + kOne / 2) >> kShift, 0, 255));
    };
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// out(x, y) = sum over taps of in(first + k, y) (horizontal) or in(x, first + k) (vertical).
void ResampleAxis(const Pixels& in, const AxisWeights& a, bool horizontal, Pixels& out) {
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(horizontal ? x : y);
            const int* w = a.weights.data() + a.offset[i];
            long long r = 0;
            long long g = 0;
            long long b = 0;
            for (int k = 0; k < a.count[i]; ++k) {
                const Argb p = horizontal ? in.At(a.first[i] + k, y) : in.At(x, a.first[i] + k);
                r += static_cast<long long>((p >> 16) & 0xFF) * w[k];
                g += static_cast<long long>((p >> 8) & 0xFF) * w[k];
                b += static_cast<long long>(p & 0xFF) * w[k];
            }
            out.At(x, y) = Pack(r, g, b);
        }
    }
}

// Copies `src` with its top left corner at (left, top) of `out`, clipped.
void Blit(const Pixels& src, int left, int top, Pixels& out) {
    const int x0 = std::max(0, left);
    const int x1 = std::min(out.width, left + src.width);
    // Nothing overlaps sideways; going on would turn a negative width into a huge byte count for
    // memcpy.
    if (x1 <= x0) {
        return;
    }
    for (int y = std::max(0, top); y < std::min(out.height, top + src.height); ++y) {
        // With left = -3, x0 is 0 and copying starts at source column 3.
        std::memcpy(out.Row(y) + x0, src.Row(y - top) + (x0 - left), static_cast<std::size_t>(x1 - x0) * sizeof(Argb));
    }
}

void FillRect(Pixels& out, int left, int top, int right, int bottom, Argb color) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, out.width);
    bottom = std::min(bottom, out.height);
    for (int y = top; y < bottom; ++y) {
        // The max makes the range empty, not reversed, when clipping has moved right below left.
        std::fill(out.Row(y) + left, out.Row(y) + std::max(left, right), color);
    }
}

}  // namespace

void ResamplePicture(const Pixels& src, int w, int h, Pixels& out) {
    if (src.Empty() || w <= 0 || h <= 0) {
        out.Resize(0, 0);
        return;
    }
    if (w == src.width && h == src.height) {
        out = src;
        return;
    }
    // Width first, at the source's height, then height. `out` must not be `src`, whose height is
    // still needed after `out` is resized.
    Pixels wide(w, src.height);
    ResampleAxis(src, MakeWeights(src.width, w), true, wide);
    out.Resize(w, h);
    ResampleAxis(wide, MakeWeights(src.height, h), false, out);
}

PixelRect PlacePicture(int picW, int picH, const SceneSettings& s, int width, int height) {
    // A negative frame width counts as none, and long long keeps the doubled margin from
    // overflowing.
    const long long margin = std::max(0, s.frameWidth);
    if (picW <= 0 || picH <= 0 || width - 2 * margin <= 0 || height - 2 * margin <= 0) {
        return {0, 0, 0, 0};
    }
    const int areaW = static_cast<int>(width - 2 * margin);
    const int areaH = static_cast<int>(height - 2 * margin);
    long long w = picW;
    long long h = picH;
    const bool larger = picW > areaW || picH > areaH;
    if (s.stretch && !s.proportional) {
        w = areaW;
        h = areaH;
    } else if (s.proportional && (s.stretch || larger)) {
        // The largest size of the picture's shape that fits: the tighter of the two axes decides.
        if (static_cast<long long>(areaW) * picH <= static_cast<long long>(areaH) * picW) {
            w = areaW;
            // A very flat picture would round to no height: 1000 x 1 in a 100 x 100 area gives 600
            // / 1000 = 0, raised to 1.
            h = std::max(1LL, (static_cast<long long>(picH) * areaW + picW / 2) / picW);
        } else {
            h = areaH;
            w = std::max(1LL, (static_cast<long long>(picW) * areaH + picH / 2) / picH);
        }
    }
    PixelRect r{static_cast<int>(margin), static_cast<int>(margin), static_cast<int>(w), static_cast<int>(h)};
    if (s.center) {
        // Negative when an unscaled picture exceeds the area, so it is cut about equally on both
        // sides.
        r.left += static_cast<int>((areaW - w) / 2);
        r.top += static_cast<int>((areaH - h) / 2);
    }
    return r;
}

void RenderScene(const Pixels* picture,
                 const Pixels* background,
                 const SceneSettings& s,
                 int width,
                 int height,
                 Pixels& out) {
    out.Resize(width, height);
    out.Fill(s.color);
    if (out.Empty()) {
        return;
    }
    // An empty background is passed over, as tiling by a step of zero would never end.
    if (background && !background->Empty()) {
        switch (s.bgMode) {
            case BgMode::Tiled:
                for (int top = 0; top < height; top += background->height) {
                    for (int left = 0; left < width; left += background->width) {
                        Blit(*background, left, top, out);
                    }
                }
                break;
            case BgMode::Stretched: {
                Pixels scaled;
                ResamplePicture(*background, width, height, scaled);
                Blit(scaled, 0, 0, out);
                break;
            }
            case BgMode::Centered:
                // A background larger than the scene gets a negative offset, and Blit shows its
                // middle.
                Blit(*background, (width - background->width) / 2, (height - background->height) / 2, out);
                break;
            case BgMode::None:
                break;
        }
    }
    if (!picture || picture->Empty()) {
        return;
    }
    const PixelRect r = PlacePicture(picture->width, picture->height, s, width, height);
    // No room for the picture means no frame either.
    if (r.width <= 0 || r.height <= 0) {
        return;
    }
    if (r.width == picture->width && r.height == picture->height) {
        Blit(*picture, r.left, r.top, out);
    } else {
        Pixels scaled;
        ResamplePicture(*picture, r.width, r.height, scaled);
        Blit(scaled, r.left, r.top, out);
    }
    const int fw = s.frameWidth;
    if (fw > 0) {
        const int right = r.left + r.width;
        const int bottom = r.top + r.height;
        // The top and bottom bars include the corners and the side bars span only the picture's
        // height. The frame lies wholly outside the picture, in the margin PlacePicture left.
        FillRect(out, r.left - fw, r.top - fw, right + fw, r.top, s.frameColor);
        FillRect(out, r.left - fw, bottom, right + fw, bottom + fw, s.frameColor);
        FillRect(out, r.left - fw, r.top, r.left, bottom, s.frameColor);
        FillRect(out, right, r.top, right + fw, bottom, s.frameColor);
    }
}

}  // namespace lumaret

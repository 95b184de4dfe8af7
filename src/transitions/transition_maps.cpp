// Styles driven by a key per pixel (clocks, wedges, fans, spirals, dissolves) and styles that blend the two
// pictures (fades, luminance reveal, soft wipes, pixelation).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "transitions/transition_internal.h"

namespace lumaret {
namespace transition_detail {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Soft edges of the angular styles: a band of 1/16 of the key range (a clock's hand trails 22.5 degrees of blend).
constexpr int kAngularShift = 4;
constexpr int kSpiralShift = 3;
// Every pixel of "Random Fade" fades over half of the transition.
constexpr int kRandomFadeShift = 7;
constexpr int kSoftWipeShift = 5;

// unit * 65536, clamped to 0..65535 and rounded down; written without branches, as the tables call it per pixel.
inline std::uint16_t ToKey(double unit) {
    const double scaled = unit * 65536.0;
    return static_cast<std::uint16_t>(static_cast<int>(scaled < 0 ? 0.0 : (scaled > 65535.0 ? 65535.0 : scaled)));
}

// std::ceil for |v| < 2^31, as the compiler inlines it without a call on every build (the spiral's table takes one per
// pixel). Only the sign of a zero may differ, and the result is only ever added to a non-negative number.
inline double Ceil(double v) {
    const double t = static_cast<double>(static_cast<std::int32_t>(v));
    return t < v ? t + 1.0 : t;
}

// The angle of (x, y) from the +x axis within its quadrant, in radians, 0..pi/2, to within a hundredth of a degree:
// a polynomial on the first octant, unfolded into the quadrant. It depends only on |x| and |y|, so the maps that are
// symmetric about a point or an axis work it out once for the pixels that mirror each other. Written without
// branches (the origin gives 0), so that the compiler can take several pixels at once.
inline double QuadrantAngle(double ax, double ay) {
    const double hi = ax > ay ? ax : ay;
    const double lo = ax > ay ? ay : ax;
    const double t = lo / (hi == 0 ? 1.0 : hi);
    const double t2 = t * t;
    const double a = ((((0.0208351 * t2 - 0.085133) * t2 + 0.180141) * t2 - 0.3302995) * t2 + 0.999866) * t;
    return ay > ax ? kPi / 2 - a : a;
}

// atan2 in degrees, 0..360, from the quadrant angle of (|x|, |y|) and the signs of x and y. The tables hold one value
// per pixel of the frame, so the library's exact and much slower atan2 is not needed.
inline double UnfoldDegrees(double quadrantAngle, double y, double x) {
    double a = x < 0 ? kPi - quadrantAngle : quadrantAngle;
    a = y < 0 ? 2 * kPi - a : a;
    const double degrees = a * (180.0 / kPi);
    return 359.999999 < degrees ? 359.999999 : degrees;
}

// Angle from 12 o'clock, clockwise, 0..360 degrees, of a point at (dx, dy) from the centre whose quadrant angle is
// given.
inline double ClockDegrees(double quadrantAngle, double dx, double dy) {
    const double a = UnfoldDegrees(quadrantAngle, dy, dx) + 90.0;
    return a >= 360.0 ? a - 360.0 : a;
}

// Fills a map symmetric about the centre: keyOf(quadrantAngle, dx, dy) gives the key of the pixel at (dx, dy) from the
// centre (its centre less (w / 2, h / 2)). Pixel centres lie at half steps from both ends, so x and w - 1 - x have
// exactly opposite dx (and rows alike): the quadrant angle, the costly part, is worked out once for a half row and
// serves four half rows. keyOf must not branch, so that each half row is filled several pixels at once.
template <class KeyOf>
void FillAboutCentre(KeyMap& m, KeyOf keyOf) {
    const int w = m.width;
    const int h = m.height;
    const int half = (w + 1) / 2;
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    std::vector<double> quadrant(static_cast<std::size_t>(half));
    double* q = quadrant.data();
    std::vector<std::uint16_t> mirroredKeys(static_cast<std::size_t>(half));
    std::uint16_t* keys = mirroredKeys.data();
    for (int y = 0; y < (h + 1) / 2; ++y) {
        const double dy = y + 0.5 - cy;
        const double ay = std::fabs(dy);
        for (int x = 0; x < half; ++x) {
            q[x] = QuadrantAngle(std::fabs(x + 0.5 - cx), ay);
        }
        const int rows[] = {y, h - 1 - y};
        const double dys[] = {dy, -dy};
        for (int r = 0; r < 2; ++r) {
            std::uint16_t* row = m.key.data() + static_cast<std::size_t>(rows[r]) * w;
            const double rowDy = dys[r];
            for (int x = 0; x < half; ++x) {
                row[x] = keyOf(q[x], x + 0.5 - cx, rowDy);
            }
            // The right half is made left to right from the mirrored pixels, then put in place reversed.
            for (int x = 0; x < half; ++x) {
                keys[x] = keyOf(q[x], -(x + 0.5 - cx), rowDy);
            }
            for (int x = 0; x < half; ++x) {
                row[w - 1 - x] = keys[x];
            }
        }
    }
}

// Angle from 12 o'clock, clockwise, about the centre, as a 16-bit turn.
const KeyMap& ClockAngles(Frame& f) {
    return f.cache.Map(kClockAngleMapId, f.w, f.h, [](KeyMap& m) {
        FillAboutCentre(m, [](double q, double dx, double dy) { return ToKey(ClockDegrees(q, dx, dy) / 360.0); });
    });
}

// Map of a clock, wedge or multi-hand clock, derived from the clock angles.
const KeyMap& ClockMap(Frame& f, const StyleDef& s) {
    const KeyMap& angles = ClockAngles(f);
    return f.cache.Map(f.style, f.w, f.h, [&angles, &s](KeyMap& m) {
        const std::uint32_t start = static_cast<std::uint32_t>(s.a) * 16384u;
        const std::size_t count = m.key.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t a = angles.key[i];
            std::uint32_t k = 0;
            if (s.family == Family::Clock) {
                k = s.b ? start - a : a - start;
            } else if (s.family == Family::Wedge) {
                const int d = static_cast<std::int16_t>(static_cast<std::uint16_t>(a - start));
                k = std::min(65535u, static_cast<std::uint32_t>(2 * std::abs(d)));
            } else {
                k = (s.b ? 0u - a : a) * static_cast<std::uint32_t>(s.a);
            }
            m.key[i] = static_cast<std::uint16_t>(k & 0xFFFFu);
        }
    });
}

// A fan turns about an edge midpoint (half a turn) or a corner (a quarter turn), starting at one side of the frame.
const KeyMap& FanMap(Frame& f, const StyleDef& s) {
    return f.cache.Map(f.style, f.w, f.h, [&s](KeyMap& m) {
        static const double kStart[] = {270, 90, 0, 180, 0, 90, 270, 180};  // first screen angle inside the frame
        const double span = s.a < 4 ? 180.0 : 90.0;
        int fx2 = 0;
        int fy2 = 0;
        OriginPoint2(s.a, fx2, fy2);
        const double ox = fx2 * m.width / 2.0;
        const double oy = fy2 * m.height / 2.0;
        const double start = kStart[s.a];
        const double pastEnd = span + (360.0 - span) / 2;  // beyond it a screen angle is nearer the start
        const bool reverse = s.b != 0;
        // Written without branches, so that the compiler can take several pixels at once.
        for (int y = 0; y < m.height; ++y) {
            const double dy = y + 0.5 - oy;
            const double ay = std::fabs(dy);
            std::uint16_t* row = m.key.data() + static_cast<std::size_t>(y) * m.width;
            for (int x = 0; x < m.width; ++x) {
                const double dx = x + 0.5 - ox;
                double rel = UnfoldDegrees(QuadrantAngle(std::fabs(dx), ay), dy, dx) - start;
                rel = rel < 0 ? rel + 360.0 : rel;
                rel = rel > span ? (rel > pastEnd ? 0.0 : span) : rel;
                const double unit = rel / span;
                row[x] = ToKey(reverse ? 1.0 - unit : unit);
            }
        }
    });
}

// An arm turning `turns` times about the centre while it grows to the corners; a pixel is reached when the arm
// passes its angle with a length beyond its distance.
const KeyMap& SpiralMap(Frame& f, const StyleDef& s) {
    return f.cache.Map(f.style, f.w, f.h, [&s](KeyMap& m) {
        const double cx = m.width / 2.0;
        const double cy = m.height / 2.0;
        const double rmax = std::hypot(cx, cy);
        const double turns = s.a;
        FillAboutCentre(m, [&s, rmax, turns](double q, double dx, double dy) {
            double a = ClockDegrees(q, dx, dy) / 360.0;
            a = s.b ? (a > 0 ? 1.0 - a : 0.0) : a;
            const double u = std::sqrt(dx * dx + dy * dy) / rmax * turns;
            const double reach = (a + Ceil(u - a)) / (turns + 1);
            return ToKey(s.c ? 1.0 - reach : reach);
        });
    });
}

void CrossFade(Frame& f) {
    BlendRow(f.out.data.data(), f.from.data.data(), f.to.data.data(), f.w * f.h, f.p * 256 / 100);
}

void FadeThrough(Frame& f, bool white) {
    const Argb flip = white ? 0xFFFFFFu : 0u;
    if (f.p < 50) {
        FadeRow(f.out.data.data(), f.from.data.data(), f.w * f.h, (50 - f.p) * 256 / 50, flip);
    } else {
        FadeRow(f.out.data.data(), f.to.data.data(), f.w * f.h, (f.p - 50) * 256 / 50, flip);
    }
}

void SoftWipe(Frame& f, int dir) {
    const bool horizontal = dir == kLeft || dir == kRight;
    const int len = horizontal ? f.w : f.h;
    const int threshold = KeyThreshold(f.p, kSoftWipeShift);
    auto keyAt = [&](int i) {
        const int k = ToKey((i + 0.5) / len);
        return static_cast<std::uint16_t>(dir == kLeft || dir == kTop ? k : 65535 - k);
    };
    auto alphaOf = [&](std::uint16_t k) {
        return std::clamp((threshold - static_cast<int>(k)) >> kSoftWipeShift, 0, 256);
    };
    if (!horizontal) {
        for (int y = 0; y < f.h; ++y) {
            const int alpha = alphaOf(keyAt(y));
            if (alpha == 0 || alpha == 256) {
                PutShifted(f, y, alpha ? f.to : f.from, 0, 0, 0, f.w);
            } else {
                BlendRow(f.Out(y), f.From(y), f.To(y), f.w, alpha);
            }
        }
        return;
    }
    std::vector<std::uint16_t>& keys = f.cache.rowKey;
    keys.resize(static_cast<std::size_t>(f.w));
    int blendStart = f.w;  // the band where the pictures blend is [blendStart, blendEnd)
    int blendEnd = 0;
    for (int x = 0; x < f.w; ++x) {
        keys[static_cast<std::size_t>(x)] = keyAt(x);
        const int alpha = alphaOf(keys[static_cast<std::size_t>(x)]);
        if (alpha > 0 && alpha < 256) {
            blendStart = std::min(blendStart, x);
            blendEnd = x + 1;
        }
    }
    const bool newOnLeft = dir == kLeft;
    for (int y = 0; y < f.h; ++y) {
        if (blendStart >= blendEnd) {
            // No blended column: the split point lies where the alpha turns from full to none.
            int split = 0;
            while (split < f.w && (alphaOf(keys[static_cast<std::size_t>(split)]) == 256) == newOnLeft) {
                ++split;
            }
            PutShifted(f, y, newOnLeft ? f.to : f.from, 0, 0, 0, split);
            PutShifted(f, y, newOnLeft ? f.from : f.to, 0, 0, split, f.w);
            continue;
        }
        PutShifted(f, y, newOnLeft ? f.to : f.from, 0, 0, 0, blendStart);
        SoftKeyRow(f.Out(y) + blendStart, f.From(y) + blendStart, f.To(y) + blendStart, keys.data() + blendStart,
                   blendEnd - blendStart, threshold, kSoftWipeShift);
        PutShifted(f, y, newOnLeft ? f.from : f.to, 0, 0, blendEnd, f.w);
    }
}

// Blocks grow to `largest` pixels by the middle of the transition and shrink again, each block showing the blend
// of the two pictures at its centre. A row of blocks is made once: the samples are blended in one go and spread over
// the row by a gather, and the row is copied to the other rows of the block.
void Pixelate(Frame& f, int largest) {
    const int block = 1 + (largest - 1) * (50 - std::abs(f.p - 50)) / 50;
    const int alpha = f.p * 256 / 100;
    if (block <= 1) {
        CrossFade(f);
        return;
    }
    const int blocks = (f.w + block - 1) / block;
    std::vector<Argb>& samples = f.cache.line;  // old samples, new samples, blends: three runs of `blocks`
    samples.resize(3 * static_cast<std::size_t>(blocks));
    std::vector<int>& spread = f.cache.cols;
    spread.resize(static_cast<std::size_t>(f.w));
    for (int x = 0; x < f.w; ++x) {
        spread[static_cast<std::size_t>(x)] = 2 * blocks + x / block;
    }
    for (int y0 = 0; y0 < f.h; y0 += block) {
        const int sy = std::min(y0 + block / 2, f.h - 1);
        const Argb* from = f.From(sy);
        const Argb* to = f.To(sy);
        for (int i = 0; i < blocks; ++i) {
            const int sx = std::min(i * block + block / 2, f.w - 1);
            samples[static_cast<std::size_t>(i)] = from[sx];
            samples[static_cast<std::size_t>(blocks + i)] = to[sx];
        }
        BlendRow(samples.data() + 2 * blocks, samples.data(), samples.data() + blocks, blocks, alpha);
        Argb* out = f.Out(y0);
        GatherRow(out, samples.data(), spread.data(), f.w);
        for (int y = y0 + 1; y < std::min(f.h, y0 + block); ++y) {
            CopyPixels(f.Out(y), out, f.w);
        }
    }
}

}  // namespace

void ComposeAngular(Frame& f, const StyleDef& s) {
    switch (s.family) {
        case Family::Clock:
        case Family::Wedge:
        case Family::MultiClock:
            ComposeByKeyMap(f, ClockMap(f, s), KeyThreshold(f.p, kAngularShift), kAngularShift);
            break;
        case Family::Fan:
            ComposeByKeyMap(f, FanMap(f, s), KeyThreshold(f.p, kAngularShift), kAngularShift);
            break;
        default:
            ComposeByKeyMap(f, SpiralMap(f, s), KeyThreshold(f.p, kSpiralShift), kSpiralShift);
            break;
    }
}

void ComposeBlended(Frame& f, const StyleDef& s) {
    switch (s.family) {
        case Family::Dissolve:
            ComposeByKeyMap(f, NoiseMap(f), KeyThreshold(f.p, -1), -1);
            break;
        case Family::RandomFade:
            ComposeByKeyMap(f, NoiseMap(f), KeyThreshold(f.p, kRandomFadeShift), kRandomFadeShift);
            break;
        case Family::CrossFade:
            CrossFade(f);
            break;
        case Family::FadeThrough:
            FadeThrough(f, s.a != 0);
            break;
        case Family::Luminance:
            LumaSelectRow(f.out.data.data(), f.from.data.data(), f.to.data.data(), NoiseMap(f).key.data(), f.w * f.h,
                          KeyThreshold(f.p, -1), s.a != 0);
            break;
        case Family::SoftWipe:
            SoftWipe(f, s.a);
            break;
        case Family::Pixelate:
            Pixelate(f, s.a);
            break;
        default:
            break;
    }
}

}  // namespace transition_detail
}  // namespace lumaret

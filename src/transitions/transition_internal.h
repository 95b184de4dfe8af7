#pragma once

// Internals of the transition compositor, shared by its translation units: the style table, the frame being
// composed, the cache of per-size tables, and the row kernels the styles are built from.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/pixels.h"

namespace lumaret {
namespace transition_detail {

// ---------------------------------------------------------------------------------------------------------------
// Style table

enum class Family : std::uint8_t {
    Wipe,           // a: Dir
    Slide,          // a: Dir; the new picture slides in over the old one
    Uncover,        // a: Dir; the old picture slides out, uncovering the new one
    Push,           // a: Dir; the new picture pushes the old one out
    Split,          // a: Orientation, b: 1 open / 0 close
    DoorsSlide,     // a: Orientation, b: 1 open / 0 close
    QuadSplit,      // b: 1 open / 0 close
    Blinds,         // a: Orientation, b: count
    BlindsCentre,   // a: Orientation, b: count
    CascadeBlinds,  // a: Orientation
    Checker,        // a: Orientation (Horizontal = across), b: cell size
    Boxes,          // b: cell size
    Shape,          // a: ShapeKind, b: Origin, c: 1 contract / 0 expand
    Clock,          // a: start (0 = 12, 1 = 3, 2 = 6, 3 = 9 o'clock), b: 1 counter-clockwise
    Wedge,          // a: start
    MultiClock,     // a: hands (2 or 4), b: 1 counter-clockwise
    Fan,            // a: Dir of the pivot (an edge or a corner), b: 1 counter-clockwise
    Spiral,         // a: turns, b: 1 counter-clockwise, c: 1 inward
    BlockOrder,     // a: BlockOrderKind, b: block size / sense (1 ccw) / Orientation / corner Dir, c: 1 inward
    Dissolve,       // pixels at random
    RandomFade,     // every pixel fades at its own random time
    RandomBars,     // a: Orientation, b: bar width
    CrossFade,
    FadeThrough,  // a: colour 0 black / 1 white
    Luminance,    // a: 1 bright first
    SoftWipe,     // a: Dir (an edge)
    Grow,         // a: Origin; the new picture grows from a point
    Shrink,       // a: Origin; the old picture shrinks to a point
    ZoomThrough,
    Stretch,         // a: Dir (an edge) or -1/-2 from the centre horizontally/vertically
    Squeeze,         // a: Dir (an edge) or -1/-2 to the centre horizontally/vertically
    Pixelate,        // a: largest block
    Comb,            // a: Orientation, b: tooth width
    Wave,            // a: Dir (an edge), b: 1 zigzag
    DiagonalBlinds,  // a: 1 falling diagonals ("\")
};

// Directions, named by the edge or corner the effect comes from (or goes to).
enum Dir : int { kLeft, kRight, kTop, kBottom, kTopLeft, kTopRight, kBottomLeft, kBottomRight };
// Origins of shapes and zooms: the centre and the points of Dir (edge midpoints and corners).
enum Origin : int { kCentre = 8 };
enum Orientation : int { kHorizontal, kVertical };
// Rectangle, diamond, cross and plus scale with the frame; the circle is round and the ellipse twice as wide as high
// in pixels, whatever the frame's shape.
enum ShapeKind : int { kRectangle, kCircle, kDiamond, kEllipse, kCross, kPlus };
enum BlockOrderKind : int { kRandomBlocks, kBlockSpiral, kSnake, kStaircase, kTypewriter };

struct StyleDef {
    Family family = Family::CrossFade;
    int a = 0;
    int b = 0;
    int c = 0;
    std::string name;
};

// The definitions of styles 1..255, style 1 at index 0.
const std::vector<StyleDef>& StyleTable();

// x and y of the point an edge/corner Dir or the centre stands for, as fractions 0, 1/2 or 1 of the frame, times 2.
void OriginPoint2(int origin, int& fx2, int& fy2);

// ---------------------------------------------------------------------------------------------------------------
// Cache of per-size tables

constexpr int kChunk = 64;               // pixels per chunk of a key map row, the unit of the chunk classification
constexpr int kMinCopyChunks = 4;        // shortest run of uniform chunks copied rather than composed in large frames
constexpr int kFoldMinPixels = 1 << 19;  // frames of at least this many pixels are "large" (2 MB a picture)

// A 16-bit key per pixel (or per block), with the smallest and largest key of every chunk of kChunk pixels of a row
// so that the frame can copy whole chunks that are entirely old or entirely new.
struct KeyMap {
    int id = -1;
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> key;
    std::vector<std::uint16_t> chunkMin;
    std::vector<std::uint16_t> chunkMax;
    int chunksPerRow = 0;
    std::uint64_t lastUse = 0;

    const std::uint16_t* Row(int y) const { return key.data() + static_cast<std::size_t>(y) * width; }
    void ComputeChunks();
};

// Ids of maps that are not a single style's map (style maps use the style number).
constexpr int kNoiseMapId = 1000;
constexpr int kClockAngleMapId = 1001;

struct Span {
    int x0;
    int x1;
    bool operator==(const Span& o) const { return x0 == o.x0 && x1 == o.x1; }
};

class TransitionCache {
public:
    // The map `id` of size w x h; `build` fills `key` (already sized w x h) when it is not cached.
    const KeyMap& Map(int id, int w, int h, const std::function<void(KeyMap&)>& build);
    void Clear();

    // Scratch storage reused between frames.
    std::vector<int> cols;
    std::vector<int> rows;
    std::vector<std::uint8_t> mask;
    std::vector<std::uint16_t> rowKey;
    std::vector<Span> spans;
    std::vector<Argb> line;

private:
    static constexpr std::size_t kMaxMaps = 4;
    std::vector<std::unique_ptr<KeyMap>> maps_;
    std::uint64_t clock_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// The frame being composed; p is 1..99 (0 and 100 never reach the styles).

struct Frame {
    const Pixels& from;
    const Pixels& to;
    Pixels& out;
    int w;
    int h;
    int p;
    int style;
    TransitionCache& cache;

    Argb* Out(int y) const { return out.Row(y); }
    const Argb* From(int y) const { return from.Row(y); }
    const Argb* To(int y) const { return to.Row(y); }
};

// len * p / 100, rounded down.
inline int Part(int len, int p) {
    return static_cast<int>(static_cast<long long>(len) * p / 100);
}

inline std::uint32_t Hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// f + (t - f) * alpha / 256 per channel, alpha 0..256, for single pixels.
inline Argb BlendPixel(Argb f, Argb t, int alpha) {
    const Argb a = static_cast<Argb>(alpha);
    const Argb b = 256u - a;
    const Argb rb = (((f & 0xFF00FFu) * b + (t & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
    const Argb ga = (((f >> 8) & 0xFF00FFu) * b + ((t >> 8) & 0xFF00FFu) * a) & 0xFF00FF00u;
    return rb | ga;
}

// ---------------------------------------------------------------------------------------------------------------
// Row kernels (transition_kernels.cpp). d must not overlap the sources.

void CopyPixels(Argb* d, const Argb* s, int n);
// The kernels use the widest vectors the processor offers; this makes them use the portable ones that every build
// has, so that a test can compare the two.
void UsePortableKernelsOnly(bool on);
// d = f + (t - f) * alpha / 256 per channel, alpha 0..256.
void BlendRow(Argb* d, const Argb* f, const Argb* t, int n, int alpha);
// d = ((s ^ flip) * alpha / 256) ^ flip per channel: fades s towards black (flip 0) or white (flip 0xFFFFFF).
void FadeRow(Argb* d, const Argb* s, int n, int alpha, Argb flip);
// d = mask != 0 ? t : f.
void SelectMaskRow(Argb* d, const Argb* f, const Argb* t, const std::uint8_t* mask, int n);
// d = key < threshold ? t : f.
void SelectKeyRow(Argb* d, const Argb* f, const Argb* t, const std::uint16_t* key, int n, int threshold);
// d = blend of f and t with alpha = clamp((threshold - key) >> shift, 0, 256).
void SoftKeyRow(Argb* d, const Argb* f, const Argb* t, const std::uint16_t* key, int n, int threshold, int shift);
// d = key < threshold ? t : f, key = luminance of t (inverted when brightFirst) * 256 + noise / 256.
void LumaSelectRow(Argb* d,
                   const Argb* f,
                   const Argb* t,
                   const std::uint16_t* noise,
                   int n,
                   int threshold,
                   bool brightFirst);
// d[i] = s[cols[i]].
void GatherRow(Argb* d, const Argb* s, const int* cols, int n);

// ---------------------------------------------------------------------------------------------------------------
// Frame helpers (transition_frame.cpp)

// Writes rows from span lists: `to` on the spans, `from` elsewhere (or the reverse). One or two spans become copies
// of runs; more become a masked select over the row, with a mask kept until Invalidate() says the spans changed.
class RowWriter {
public:
    explicit RowWriter(Frame& f);
    void Write(int y, const std::vector<Span>& spans, bool swap = false);
    // Call after changing spans that were written before.
    void Invalidate() { maskValid_ = false; }

private:
    Frame& f_;
    bool maskValid_ = false;
};

// Adds [x0, x1) clipped to [0, w) when not empty.
void AddSpan(std::vector<Span>& spans, int x0, int x1, int w);
// Adds [x0, x1) clipped to [0, w) to spans that are sorted and end at or before x0, joining a touching last span.
void AppendSpan(std::vector<Span>& spans, int x0, int x1, int w);
// Sorts and merges overlapping or touching spans.
void NormalizeSpans(std::vector<Span>& spans);

// Writes out[x0, x1) of row y from img(x - ox, y - oy); the range must lie inside img.
inline void PutShifted(const Frame& f, int y, const Pixels& img, int ox, int oy, int x0, int x1) {
    if (x1 > x0) {
        CopyPixels(f.Out(y) + x0, img.Row(y - oy) + (x0 - ox), x1 - x0);
    }
}
// Writes out[x0, x1) of row y from img((x - ox) mod w, (y - oy) mod h).
void PutWrapped(const Frame& f, int y, const Pixels& img, int ox, int oy, int x0, int x1);

// `top` moved by (tx, ty) over `under` moved by (ux, uy); `under` repeats around when `wrapUnder`, otherwise it
// must cover what `top` leaves open.
void ComposeOver(Frame& f, const Pixels& top, int tx, int ty, const Pixels& under, int ux, int uy, bool wrapUnder);

struct Rect {
    int left;
    int top;
    int width;
    int height;
};
// `top` scaled (nearest pixel) to `r`, which may reach beyond the frame, over the unmoved `under` (nullptr when r
// covers the frame).
void ComposeScaledOver(Frame& f, const Pixels& top, const Rect& r, const Pixels* under);

// Composes by a key map: hard (shift < 0): `to` where key < threshold; soft: blended with
// alpha = clamp((threshold - key) >> shift, 0, 256). Chunks that are entirely old or new are copied.
void ComposeByKeyMap(Frame& f, const KeyMap& m, int threshold, int shift);
// Threshold for progress p: hard maps 0..65536, soft maps 0..65536 + band, band = 256 << shift.
int KeyThreshold(int p, int shift);

// The noise map of the frame's size: a uniformly distributed 16-bit key per pixel from a fixed seed.
const KeyMap& NoiseMap(Frame& f);

// ---------------------------------------------------------------------------------------------------------------
// Families

void ComposeMoves(Frame& f, const StyleDef& s);     // transition_moves.cpp
void ComposePatterns(Frame& f, const StyleDef& s);  // transition_patterns.cpp
void ComposeShape(Frame& f, const StyleDef& s);     // transition_patterns.cpp
void ComposeAngular(Frame& f, const StyleDef& s);   // transition_maps.cpp (clocks, wedges, fans, spirals)
void ComposeBlended(Frame& f, const StyleDef& s);   // transition_maps.cpp (fades, dissolves, pixelate)

}  // namespace transition_detail
}  // namespace lumaret

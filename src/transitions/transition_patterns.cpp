// Styles that show the new picture on a pattern of rows, columns or blocks: wipes, blinds, checkerboards, boxes,
// block orders, random bars, waves and diagonal blinds; and the iris shapes.

#include <algorithm>
#include <cmath>

#include "transitions/transition_internal.h"

namespace lumaret {
namespace transition_detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Spans of the columns of [0, w) for which `show(x)` holds.
template <class Show>
void ColumnSpans(std::vector<Span>& spans, int w, Show show) {
    spans.clear();
    int x = 0;
    while (x < w) {
        while (x < w && !show(x)) {
            ++x;
        }
        const int start = x;
        while (x < w && show(x)) {
            ++x;
        }
        if (x > start) {
            spans.push_back({start, x});
        }
    }
}

void WholeRow(Frame& f, int y, bool isNew) {
    PutShifted(f, y, isNew ? f.to : f.from, 0, 0, 0, f.w);
}

void Wipe(Frame& f, int dir) {
    std::vector<Span>& spans = f.cache.spans;
    RowWriter writer(f);
    const int s = Part(f.w, f.p);
    const int t = Part(f.h, f.p);
    switch (dir) {
        case kLeft:
        case kRight:
            spans.clear();
            AddSpan(spans, dir == kLeft ? 0 : f.w - s, dir == kLeft ? s : f.w, f.w);
            for (int y = 0; y < f.h; ++y) {
                writer.Write(y, spans);
            }
            return;
        case kTop:
        case kBottom:
            for (int y = 0; y < f.h; ++y) {
                WholeRow(f, y, dir == kTop ? y < t : y >= f.h - t);
            }
            return;
        default:
            break;
    }
    // Diagonal: pixel centres with x/w + y/h < 2p/100, counted from the corner, in integers.
    const bool right = dir == kTopRight || dir == kBottomRight;
    const bool bottom = dir == kBottomLeft || dir == kBottomRight;
    const long long w = f.w;
    const long long h = f.h;
    for (int y = 0; y < f.h; ++y) {
        const long long yc = bottom ? f.h - 1 - y : y;
        const long long r = 4LL * f.p * w * h - 100LL * (2 * yc + 1) * w - 100LL * h;
        const long long count = r <= 0 ? 0 : std::min<long long>(w, (r + 200 * h - 1) / (200 * h));
        const int n = static_cast<int>(count);
        spans.clear();
        AddSpan(spans, right ? f.w - n : 0, right ? f.w : n, f.w);
        writer.Invalidate();
        writer.Write(y, spans);
    }
}

// Where the centre of pixel `i` lies within its strip when `len` pixels are cut into `n` strips, in steps of 1/(2 len)
// of the strip: 0 at the strip's start, 2 len at its end.
int StripPos(int i, int n, int len) {
    return static_cast<int>((static_cast<long long>(2 * i + 1) * n) % (2LL * len));
}

void Blinds(Frame& f, int orientation, int n, bool fromCentre) {
    const int len = orientation == kHorizontal ? f.h : f.w;
    auto show = [&](int i) {
        const long long r = StripPos(i, n, len);
        if (fromCentre) {
            return 100LL * std::llabs(r - len) < static_cast<long long>(f.p) * len;
        }
        return 100LL * r < 2LL * f.p * len;
    };
    if (orientation == kHorizontal) {
        for (int y = 0; y < f.h; ++y) {
            WholeRow(f, y, show(y));
        }
        return;
    }
    ColumnSpans(f.cache.spans, f.w, show);
    RowWriter writer(f);
    for (int y = 0; y < f.h; ++y) {
        writer.Write(y, f.cache.spans);
    }
}

// Eight blinds that close one after another, each over 40 % of the transition.
void CascadeBlinds(Frame& f, int orientation) {
    constexpr int kCount = 8;
    constexpr int kDuration = 40;
    const int len = orientation == kHorizontal ? f.h : f.w;
    auto show = [&](int i) {
        const long long strip = (2LL * i + 1) * kCount / (2LL * len);
        const long long start = strip * (100 - kDuration) / (kCount - 1);
        const long long q = std::clamp<long long>((f.p - start) * 100 / kDuration, 0, 100);
        return 100LL * StripPos(i, kCount, len) < 2LL * q * len;
    };
    if (orientation == kHorizontal) {
        for (int y = 0; y < f.h; ++y) {
            WholeRow(f, y, show(y));
        }
        return;
    }
    ColumnSpans(f.cache.spans, f.w, show);
    RowWriter writer(f);
    for (int y = 0; y < f.h; ++y) {
        writer.Write(y, f.cache.spans);
    }
}

// Cells of one colour wipe during the first 60 % of the transition, the others during the last 60 %.
int CheckerProgress(int p, int parity) {
    return parity == 0 ? std::min(100, p * 100 / 60) : std::clamp((p - 40) * 100 / 60, 0, 100);
}

// A row of the checkerboard shows, per cell, all, none or (across) the left part of the cell. Across, the rows of
// one row of cells are alike and the two kinds of rows differ in which colour is ahead; down, a row shows the cells
// of one colour, of both or of none. So two masks serve the whole frame.
void Checker(Frame& f, int orientation, int cell) {
    const int progress[2] = {CheckerProgress(f.p, 0), CheckerProgress(f.p, 1)};
    const std::size_t w = static_cast<std::size_t>(f.w);
    std::vector<std::uint8_t>& masks = f.cache.mask;  // mask k at [k * w, (k + 1) * w)
    masks.assign(2 * w, 0);
    for (int x0 = 0, i = 0; x0 < f.w; x0 += cell, ++i) {
        const int cw = std::min(cell, f.w - x0);
        for (int k = 0; k < 2; ++k) {
            // Across: mask k serves the rows of cells whose first cell has colour k. Down: mask k shows the cells
            // of colour k of a row of cells with an even index.
            const int colour = (i + k) & 1;
            const int shown = orientation == kHorizontal ? Part(cw, progress[colour]) : (colour == 0 ? cw : 0);
            std::fill_n(masks.begin() + static_cast<std::ptrdiff_t>(k * w + x0), shown, std::uint8_t{0xFF});
        }
    }
    for (int y = 0; y < f.h; ++y) {
        const int j = y / cell;
        const Argb* from = f.From(y);
        const Argb* to = f.To(y);
        if (orientation == kHorizontal) {
            SelectMaskRow(f.Out(y), from, to, masks.data() + (j & 1) * w, f.w);
            continue;
        }
        const int oy = y - j * cell;
        const int ch = std::min(cell, f.h - j * cell);
        // Cells of colour c are reached in this row when oy < Part(ch, progress[c]); in the row of cells j the cell
        // i has colour (i + j) & 1, so colour c sits where mask (c + j) & 1 shows.
        const bool shown0 = oy < Part(ch, progress[0]);
        const bool shown1 = oy < Part(ch, progress[1]);
        if (shown0 == shown1) {
            PutShifted(f, y, shown0 ? f.to : f.from, 0, 0, 0, f.w);
        } else {
            const int colour = shown0 ? 0 : 1;
            SelectMaskRow(f.Out(y), from, to, masks.data() + ((colour + j) & 1) * w, f.w);
        }
    }
}

void Boxes(Frame& f, int cell) {
    // Every row that crosses the boxes shows the same columns.
    std::vector<Span>& spans = f.cache.spans;
    const std::vector<Span> none;
    spans.clear();
    for (int x0 = 0; x0 < f.w; x0 += cell) {
        const int cw = std::min(cell, f.w - x0);
        const int bw = Part(cw, f.p);
        AppendSpan(spans, x0 + (cw - bw) / 2, x0 + (cw - bw) / 2 + bw, f.w);
    }
    RowWriter writer(f);
    for (int y = 0; y < f.h; ++y) {
        const int j = y / cell;
        const int oy = y - j * cell;
        const int ch = std::min(cell, f.h - j * cell);
        const int bh = Part(ch, f.p);
        writer.Write(y, oy >= (ch - bh) / 2 && oy < (ch - bh) / 2 + bh ? spans : none);
    }
}

// Rank of every cell of a cols x rows grid in a spiral walk from the outer ring inwards, clockwise from the top left
// corner, or counter-clockwise (down the left column first).
void SpiralRanks(std::vector<int>& rank, int cols, int rows, bool ccw) {
    rank.assign(static_cast<std::size_t>(cols) * rows, 0);
    int left = 0;
    int top = 0;
    int right = cols - 1;
    int bottom = rows - 1;
    int next = 0;
    auto put = [&](int x, int y) { rank[static_cast<std::size_t>(y) * cols + x] = next++; };
    while (left <= right && top <= bottom) {
        if (!ccw) {
            for (int x = left; x <= right; ++x)
                put(x, top);
            for (int y = top + 1; y <= bottom; ++y)
                put(right, y);
            if (top < bottom) {
                for (int x = right - 1; x >= left; --x)
                    put(x, bottom);
            }
            if (left < right) {
                for (int y = bottom - 1; y > top; --y)
                    put(left, y);
            }
        } else {
            for (int y = top; y <= bottom; ++y)
                put(left, y);
            for (int x = left + 1; x <= right; ++x)
                put(x, bottom);
            if (left < right) {
                for (int y = bottom - 1; y >= top; --y)
                    put(right, y);
            }
            if (top < bottom) {
                for (int x = right - 1; x > left; --x)
                    put(x, top);
            }
        }
        ++left;
        ++top;
        --right;
        --bottom;
    }
}

// Blocks appear one after another (a diagonal after another for the staircase), each fading in while the next few
// start, over a band of the order whose width differs between the orders.
// Blocks of `cell` pixels appear at random, hard-edged: a key per pixel, the key of its block, so that the frame is
// a select over the rows however small the blocks.
void RandomBlocks(Frame& f, int cell) {
    const KeyMap& keys = f.cache.Map(f.style, f.w, f.h, [cell](KeyMap& m) {
        const int cols = (m.width + cell - 1) / cell;
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const auto block = static_cast<std::uint32_t>((y / cell) * cols + x / cell);
                m.key[static_cast<std::size_t>(y) * m.width + x] =
                    static_cast<std::uint16_t>(Hash32(block * 0x9E3779B9u + 0x2545F491u) >> 16);
            }
        }
    });
    ComposeByKeyMap(f, keys, KeyThreshold(f.p, -1), -1);
}

void BlockOrder(Frame& f, const StyleDef& s) {
    const int cell = std::max(8, std::min(f.w, f.h) / 6);
    const int cols = (f.w + cell - 1) / cell;
    const int rows = (f.h + cell - 1) / cell;
    const KeyMap& order = f.cache.Map(f.style, cols, rows, [&s, cols, rows](KeyMap& m) {
        const long long count = static_cast<long long>(cols) * rows;
        std::vector<int> rank;
        long long ranks = count;
        if (s.a == kBlockSpiral) {
            // Outward walks are the inward walk of the other sense, run backwards.
            const bool inward = s.c != 0;
            SpiralRanks(rank, cols, rows, inward ? s.b != 0 : s.b == 0);
            if (!inward) {
                for (int& r : rank) {
                    r = static_cast<int>(count - 1 - r);
                }
            }
        } else {
            rank.assign(static_cast<std::size_t>(count), 0);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < cols; ++x) {
                    int r = 0;
                    switch (s.a) {
                        case kSnake:
                            // Starts at the top right (horizontal) or top left (vertical) corner.
                            r = s.b == kHorizontal ? y * cols + (y % 2 ? x : cols - 1 - x)
                                                   : x * rows + (x % 2 ? rows - 1 - y : y);
                            break;
                        case kStaircase: {
                            const int xc = (s.b == kTopRight || s.b == kBottomRight) ? cols - 1 - x : x;
                            const int yc = (s.b == kBottomLeft || s.b == kBottomRight) ? rows - 1 - y : y;
                            r = xc + yc;
                            ranks = cols + rows - 1;
                            break;
                        }
                        default:  // typewriter
                            r = y * cols + x;
                            break;
                    }
                    rank[static_cast<std::size_t>(y) * cols + x] = r;
                }
            }
        }
        for (std::size_t i = 0; i < rank.size(); ++i) {
            m.key[i] = static_cast<std::uint16_t>(static_cast<long long>(rank[i]) * 65536 / ranks);
        }
    });
    const int shift = s.a == kTypewriter ? 5 : (s.a == kStaircase ? 6 : 4);
    const int threshold = KeyThreshold(f.p, shift);
    std::vector<int>& alphas = f.cache.cols;
    alphas.resize(static_cast<std::size_t>(cols));
    for (int j = 0; j < rows; ++j) {
        const std::uint16_t* keys = order.Row(j);
        for (int i = 0; i < cols; ++i) {
            alphas[static_cast<std::size_t>(i)] = std::clamp((threshold - keys[i]) >> shift, 0, 256);
        }
        for (int y = j * cell; y < std::min(f.h, (j + 1) * cell); ++y) {
            int i = 0;
            while (i < cols) {
                const int alpha = alphas[static_cast<std::size_t>(i)];
                int i2 = i + 1;
                while (i2 < cols && alphas[static_cast<std::size_t>(i2)] == alpha) {
                    ++i2;
                }
                const int x0 = i * cell;
                const int x1 = std::min(f.w, i2 * cell);
                if (alpha == 0 || alpha == 256) {
                    PutShifted(f, y, alpha ? f.to : f.from, 0, 0, x0, x1);
                } else {
                    BlendRow(f.Out(y) + x0, f.From(y) + x0, f.To(y) + x0, x1 - x0, alpha);
                }
                i = i2;
            }
        }
    }
}

bool BarShown(int bar, int threshold) {
    return static_cast<int>(Hash32(static_cast<std::uint32_t>(bar) * 0x85EBCA6Bu + 0x68E31DA4u) >> 16) < threshold;
}

void RandomBars(Frame& f, int orientation, int width) {
    const int threshold = KeyThreshold(f.p, -1);
    if (orientation == kHorizontal) {
        for (int y = 0; y < f.h; ++y) {
            WholeRow(f, y, BarShown(y / width, threshold));
        }
        return;
    }
    ColumnSpans(f.cache.spans, f.w, [&](int x) { return BarShown(x / width, threshold); });
    RowWriter writer(f);
    for (int y = 0; y < f.h; ++y) {
        writer.Write(y, f.cache.spans);
    }
}

// A wipe whose edge is a sine wave (or a zigzag) of three periods across the frame.
void Wave(Frame& f, int dir, bool zigzag) {
    const bool alongRows = dir == kLeft || dir == kRight;  // the edge runs down the rows
    const int len = alongRows ? f.w : f.h;                 // the direction the wipe travels
    const int across = alongRows ? f.h : f.w;
    const int amplitude = std::max(1, len / 24);
    const int pos = -amplitude + Part(len + 2 * amplitude, f.p);
    std::vector<int>& edge = f.cache.cols;
    edge.resize(static_cast<std::size_t>(across));
    for (int i = 0; i < across; ++i) {
        const double u = 3.0 * (i + 0.5) / across;
        const double wave = zigzag ? 4.0 * std::fabs(u - std::floor(u + 0.5)) - 1.0 : std::sin(2.0 * kPi * u);
        edge[static_cast<std::size_t>(i)] = pos + static_cast<int>(std::lround(amplitude * wave));
    }
    std::vector<Span>& spans = f.cache.spans;
    RowWriter writer(f);
    if (alongRows) {
        for (int y = 0; y < f.h; ++y) {
            const int e = std::clamp(edge[static_cast<std::size_t>(y)], 0, f.w);
            spans.clear();
            AddSpan(spans, dir == kLeft ? 0 : f.w - e, dir == kLeft ? e : f.w, f.w);
            writer.Invalidate();
            writer.Write(y, spans);
        }
        return;
    }
    const auto range = std::minmax_element(edge.begin(), edge.end());
    for (int y = 0; y < f.h; ++y) {
        const int depth = dir == kTop ? y : f.h - 1 - y;  // rows from the edge the wipe comes from
        if (depth < *range.first || depth >= *range.second) {
            WholeRow(f, y, depth < *range.first);
            continue;
        }
        ColumnSpans(spans, f.w, [&](int x) { return depth < edge[static_cast<std::size_t>(x)]; });
        writer.Invalidate();
        writer.Write(y, spans);
    }
}

// Diagonal stripes, rising ("/") or falling ("\\"), that fill across their width. Every row shows the same pattern
// shifted by one pixel per row, so rows select through windows of one mask line.
void DiagonalBlinds(Frame& f, bool falling) {
    const int period = std::max(8, std::min(f.w, f.h) / 8);
    int width = 0;
    while (width < period && (2 * width + 1) * 100 < 2 * f.p * period) {
        ++width;
    }
    std::vector<std::uint8_t>& line = f.cache.mask;
    line.resize(static_cast<std::size_t>(f.w + period));
    for (int i = 0; i < f.w + period; ++i) {
        line[static_cast<std::size_t>(i)] = i % period < width ? 0xFF : 0;
    }
    for (int y = 0; y < f.h; ++y) {
        const int shift = falling ? period - y % period : y % period;
        SelectMaskRow(f.Out(y), f.From(y), f.To(y), line.data() + shift, f.w);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Shapes

// Distance of a point from the origin for a shape: the shape at radius r is the set of points closer than r. nx and
// ny are the offsets relative to the origin's reach in each axis; dx and dy in pixels.
double ShapeDistance(int kind, double dx, double dy, double nx, double ny) {
    switch (kind) {
        case kRectangle:
            return std::max(std::fabs(nx), std::fabs(ny));
        case kCircle:
            return std::hypot(dx, dy);
        case kDiamond:
            return std::fabs(nx) + std::fabs(ny);
        case kEllipse:
            return std::hypot(dx / 2, dy);
        case kCross:
            return std::min(std::fabs(nx - ny), std::fabs(nx + ny));
        default:
            return std::min(std::fabs(nx), std::fabs(ny));
    }
}

}  // namespace

void ComposeShape(Frame& f, const StyleDef& s) {
    const int kind = s.a;
    const bool contract = s.c != 0;
    int fx2 = 0;
    int fy2 = 0;
    OriginPoint2(s.b, fx2, fy2);
    const double w = f.w;
    const double h = f.h;
    const double ox = fx2 * w / 2;
    const double oy = fy2 * h / 2;
    // Offsets are measured against the origin's reach in each axis, so that a rectangle from an edge grows in both
    // directions and reaches all corners at once.
    const double ex = std::max(ox, w - ox);
    const double ey = std::max(oy, h - oy);
    // The radius that covers the whole frame: the farthest corner or edge midpoint.
    double rmax = 0;
    for (int px = 0; px <= 2; ++px) {
        for (int py = 0; py <= 2; ++py) {
            const double dx = px * w / 2 - ox;
            const double dy = py * h / 2 - oy;
            rmax = std::max(rmax, ShapeDistance(kind, dx, dy, dx / ex, dy / ey));
        }
    }
    const double r = rmax * (contract ? 100 - f.p : f.p) / 100.0;
    std::vector<Span>& spans = f.cache.spans;
    auto addInterval = [&](double lo, double hi) {  // offsets from ox, in pixels, open interval
        const double a = std::clamp(ox + lo - 0.5, -1.0, w + 1);
        const double b = std::clamp(ox + hi - 0.5, -1.0, w + 1);
        AddSpan(spans, static_cast<int>(std::floor(a)) + 1, static_cast<int>(std::ceil(b)), f.w);
    };
    RowWriter writer(f);
    for (int y = 0; y < f.h; ++y) {
        const double dy = y + 0.5 - oy;
        const double ny = dy / ey;
        spans.clear();
        switch (kind) {
            case kRectangle:
                if (std::fabs(ny) < r) {
                    addInterval(-r * ex, r * ex);
                }
                break;
            case kCircle:
                if (std::fabs(dy) < r) {
                    const double hw = std::sqrt(r * r - dy * dy);
                    addInterval(-hw, hw);
                }
                break;
            case kDiamond:
                if (r - std::fabs(ny) > 0) {
                    addInterval(-ex * (r - std::fabs(ny)), ex * (r - std::fabs(ny)));
                }
                break;
            case kEllipse:
                if (std::fabs(dy) < r) {
                    const double hw = 2 * std::sqrt(r * r - dy * dy);
                    addInterval(-hw, hw);
                }
                break;
            case kCross:
                addInterval(ex * (ny - r), ex * (ny + r));
                addInterval(ex * (-ny - r), ex * (-ny + r));
                NormalizeSpans(spans);
                break;
            default:
                if (std::fabs(ny) < r) {
                    addInterval(-2 * w, 2 * w);
                } else {
                    addInterval(-r * ex, r * ex);
                }
                break;
        }
        writer.Invalidate();
        writer.Write(y, spans, contract);
    }
}

void ComposePatterns(Frame& f, const StyleDef& s) {
    switch (s.family) {
        case Family::Wipe:
            Wipe(f, s.a);
            break;
        case Family::Blinds:
            Blinds(f, s.a, s.b, false);
            break;
        case Family::BlindsCentre:
            Blinds(f, s.a, s.b, true);
            break;
        case Family::CascadeBlinds:
            CascadeBlinds(f, s.a);
            break;
        case Family::Checker:
            Checker(f, s.a, s.b);
            break;
        case Family::Boxes:
            Boxes(f, s.b);
            break;
        case Family::BlockOrder:
            if (s.a == kRandomBlocks) {
                RandomBlocks(f, s.b);
            } else {
                BlockOrder(f, s);
            }
            break;
        case Family::RandomBars:
            RandomBars(f, s.a, s.b);
            break;
        case Family::Wave:
            Wave(f, s.a, s.b != 0);
            break;
        case Family::DiagonalBlinds:
            DiagonalBlinds(f, s.a != 0);
            break;
        default:
            break;
    }
}

}  // namespace transition_detail
}  // namespace lumaret

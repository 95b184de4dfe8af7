// Styles that move or scale whole pictures: slides, uncovers, pushes, splits and doors, zooms, stretches and combs.

#include <algorithm>

#include "transitions/transition_internal.h"

namespace lumaret {
namespace transition_detail {
namespace {

// The direction an effect named "from <dir>" travels in.
void Motion(int dir, int& mx, int& my) {
    static const int kX[] = {1, -1, 0, 0, 1, -1, 1, -1};
    static const int kY[] = {0, 0, 1, -1, 1, 1, -1, -1};
    mx = kX[dir];
    my = kY[dir];
}

void Slide(Frame& f, int dir) {
    int mx = 0;
    int my = 0;
    Motion(dir, mx, my);
    const int s = Part(f.w, f.p);
    const int t = Part(f.h, f.p);
    ComposeOver(f, f.to, mx * (s - f.w), my * (t - f.h), f.from, 0, 0, false);
}

void Uncover(Frame& f, int dir) {
    int mx = 0;
    int my = 0;
    Motion(dir, mx, my);
    const int s = Part(f.w, f.p);
    const int t = Part(f.h, f.p);
    ComposeOver(f, f.from, -mx * s, -my * t, f.to, 0, 0, false);
}

// The old picture moves out and the new one, laid around it as a repeating tile, moves in behind it.
void Push(Frame& f, int dir) {
    int mx = 0;
    int my = 0;
    Motion(dir, mx, my);
    const int s = Part(f.w, f.p);
    const int t = Part(f.h, f.p);
    ComposeOver(f, f.from, mx * s, my * t, f.to, mx * s, my * t, true);
}

void Split(Frame& f, int orientation, bool open) {
    const int len = orientation == kHorizontal ? f.w : f.h;
    const int s = Part(len, f.p);
    const int a = s / 2;
    const int b = s - a;
    if (orientation == kHorizontal) {
        std::vector<Span>& spans = f.cache.spans;
        spans.clear();
        if (open) {
            AddSpan(spans, (f.w - s) / 2, (f.w - s) / 2 + s, f.w);
        } else {
            AddSpan(spans, 0, a, f.w);
            AddSpan(spans, f.w - b, f.w, f.w);
        }
        RowWriter writer(f);
        for (int y = 0; y < f.h; ++y) {
            writer.Write(y, spans);
        }
        return;
    }
    for (int y = 0; y < f.h; ++y) {
        const bool isNew = open ? (y >= (f.h - s) / 2 && y < (f.h - s) / 2 + s) : (y < a || y >= f.h - b);
        PutShifted(f, y, isNew ? f.to : f.from, 0, 0, 0, f.w);
    }
}

// Open: the halves of the old picture slide apart over the new one. Close: the halves of the new picture slide in.
void DoorsSlide(Frame& f, int orientation, bool open) {
    if (orientation == kHorizontal) {
        const int half = f.w / 2;
        const int s = Part(f.w, f.p);
        const int a = s / 2;
        const int b = s - a;
        for (int y = 0; y < f.h; ++y) {
            if (open) {
                PutShifted(f, y, f.from, -a, 0, 0, half - a);
                PutShifted(f, y, f.to, 0, 0, half - a, half + b);
                PutShifted(f, y, f.from, b, 0, half + b, f.w);
            } else {
                PutShifted(f, y, f.to, a - half, 0, 0, a);
                PutShifted(f, y, f.from, 0, 0, a, f.w - b);
                PutShifted(f, y, f.to, f.w - b - half, 0, f.w - b, f.w);
            }
        }
        return;
    }
    const int half = f.h / 2;
    const int t = Part(f.h, f.p);
    const int a = t / 2;
    const int b = t - a;
    for (int y = 0; y < f.h; ++y) {
        if (open) {
            if (y < half - a) {
                PutShifted(f, y, f.from, 0, -a, 0, f.w);
            } else if (y >= half + b) {
                PutShifted(f, y, f.from, 0, b, 0, f.w);
            } else {
                PutShifted(f, y, f.to, 0, 0, 0, f.w);
            }
        } else {
            if (y < a) {
                PutShifted(f, y, f.to, 0, a - half, 0, f.w);
            } else if (y >= f.h - b) {
                PutShifted(f, y, f.to, 0, f.h - b - half, 0, f.w);
            } else {
                PutShifted(f, y, f.from, 0, 0, 0, f.w);
            }
        }
    }
}

// The four quarters of the old picture slide out to the corners, or those of the new one slide in from them.
void QuadSplit(Frame& f, bool open) {
    const int halfW = f.w / 2;
    const int halfH = f.h / 2;
    const int s = Part(f.w, f.p);
    const int t = Part(f.h, f.p);
    const int a = s / 2;
    const int b = s - a;
    const int c = t / 2;
    const int d = t - c;
    for (int y = 0; y < f.h; ++y) {
        if (open) {
            int dy = 0;
            if (y < halfH - c) {
                dy = -c;
            } else if (y >= halfH + d) {
                dy = d;
            } else {
                PutShifted(f, y, f.to, 0, 0, 0, f.w);
                continue;
            }
            PutShifted(f, y, f.from, -a, dy, 0, halfW - a);
            PutShifted(f, y, f.to, 0, 0, halfW - a, halfW + b);
            PutShifted(f, y, f.from, b, dy, halfW + b, f.w);
        } else {
            int dy = 0;
            if (y < c) {
                dy = c - halfH;
            } else if (y >= f.h - d) {
                dy = f.h - d - halfH;
            } else {
                PutShifted(f, y, f.from, 0, 0, 0, f.w);
                continue;
            }
            PutShifted(f, y, f.to, a - halfW, dy, 0, a);
            PutShifted(f, y, f.from, 0, 0, a, f.w - b);
            PutShifted(f, y, f.to, f.w - b - halfW, dy, f.w - b, f.w);
        }
    }
}

Rect AnchoredRect(const Frame& f, int origin, int percent) {
    int fx2 = 0;
    int fy2 = 0;
    OriginPoint2(origin, fx2, fy2);
    const int sw = Part(f.w, percent);
    const int sh = Part(f.h, percent);
    return {fx2 * (f.w - sw) / 2, fy2 * (f.h - sh) / 2, sw, sh};
}

// Old picture magnified to four times its size about the centre in the first half, then the new picture coming
// down from four times its size in the second.
void ZoomThrough(Frame& f) {
    const bool second = f.p >= 50;
    const int percent = 100 + 300 * (second ? 100 - f.p : f.p) / 50;
    const int rw = Part(f.w, percent);
    const int rh = Part(f.h, percent);
    ComposeScaledOver(f, second ? f.to : f.from, {(f.w - rw) / 2, (f.h - rh) / 2, rw, rh}, nullptr);
}

// The band against edge `dir` (or about the centre, horizontally for -1 and vertically for -2) that takes `percent`
// of the frame's width or height.
Rect Band(const Frame& f, int dir, int percent) {
    const int s = Part(f.w, percent);
    const int t = Part(f.h, percent);
    switch (dir) {
        case kLeft:
            return {0, 0, s, f.h};
        case kRight:
            return {f.w - s, 0, s, f.h};
        case kTop:
            return {0, 0, f.w, t};
        case kBottom:
            return {0, f.h - t, f.w, t};
        case -1:
            return {(f.w - s) / 2, 0, s, f.h};
        default:
            return {0, (f.h - t) / 2, f.w, t};
    }
}

void Comb(Frame& f, int orientation, int tooth) {
    if (orientation == kHorizontal) {
        const int s = Part(f.w, f.p);
        for (int y = 0; y < f.h; ++y) {
            if ((y / tooth) % 2 == 0) {
                PutShifted(f, y, f.to, s - f.w, 0, 0, s);
                PutShifted(f, y, f.from, 0, 0, s, f.w);
            } else {
                PutShifted(f, y, f.from, 0, 0, 0, f.w - s);
                PutShifted(f, y, f.to, f.w - s, 0, f.w - s, f.w);
            }
        }
        return;
    }
    // Even teeth come down from the top, odd teeth up from the bottom: each row picks, per column, between the row
    // of the falling teeth and the row of the rising ones.
    std::vector<std::uint8_t>& evenColumn = f.cache.mask;
    evenColumn.resize(static_cast<std::size_t>(f.w));
    for (int x = 0; x < f.w; ++x) {
        evenColumn[static_cast<std::size_t>(x)] = (x / tooth) % 2 == 0 ? 0xFF : 0;
    }
    const int t = Part(f.h, f.p);
    for (int y = 0; y < f.h; ++y) {
        const Argb* falling = y < t ? f.To(y + f.h - t) : f.From(y);
        const Argb* rising = y >= f.h - t ? f.To(y - (f.h - t)) : f.From(y);
        SelectMaskRow(f.Out(y), rising, falling, evenColumn.data(), f.w);
    }
}

}  // namespace

void ComposeMoves(Frame& f, const StyleDef& s) {
    switch (s.family) {
        case Family::Slide:
            Slide(f, s.a);
            break;
        case Family::Uncover:
            Uncover(f, s.a);
            break;
        case Family::Push:
            Push(f, s.a);
            break;
        case Family::Split:
            Split(f, s.a, s.b != 0);
            break;
        case Family::DoorsSlide:
            DoorsSlide(f, s.a, s.b != 0);
            break;
        case Family::QuadSplit:
            QuadSplit(f, s.b != 0);
            break;
        case Family::Grow:
            ComposeScaledOver(f, f.to, AnchoredRect(f, s.a, f.p), &f.from);
            break;
        case Family::Shrink:
            ComposeScaledOver(f, f.from, AnchoredRect(f, s.a, 100 - f.p), &f.to);
            break;
        case Family::ZoomThrough:
            ZoomThrough(f);
            break;
        case Family::Stretch:
            ComposeScaledOver(f, f.to, Band(f, s.a, f.p), &f.from);
            break;
        case Family::Squeeze:
            // The old picture is squeezed against the named side; the new one shows, unmoved, where it has left.
            ComposeScaledOver(f, f.from, Band(f, s.a, 100 - f.p), &f.to);
            break;
        case Family::Comb:
            Comb(f, s.a, s.b);
            break;
        default:
            break;
    }
}

}  // namespace transition_detail
}  // namespace lumaret

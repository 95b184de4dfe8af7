// Building blocks shared by the transition styles: the cache of per-size maps, rows written from span lists,
// moved and scaled pictures, and frames driven by a key map.

#include <algorithm>
#include <cstring>

#include "transitions/transition_internal.h"

namespace lumaret {
namespace transition_detail {

void KeyMap::ComputeChunks() {
    chunksPerRow = (width + kChunk - 1) / kChunk;
    const std::size_t count = static_cast<std::size_t>(chunksPerRow) * static_cast<std::size_t>(height);
    chunkMin.assign(count, 0);
    chunkMax.assign(count, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* row = Row(y);
        for (int c = 0; c < chunksPerRow; ++c) {
            const int x0 = c * kChunk;
            const int x1 = std::min(width, x0 + kChunk);
            std::uint16_t lo = 0xFFFF;
            std::uint16_t hi = 0;
            for (int x = x0; x < x1; ++x) {
                lo = std::min(lo, row[x]);
                hi = std::max(hi, row[x]);
            }
            chunkMin[static_cast<std::size_t>(y) * chunksPerRow + c] = lo;
            chunkMax[static_cast<std::size_t>(y) * chunksPerRow + c] = hi;
        }
    }
}

const KeyMap& TransitionCache::Map(int id, int w, int h, const std::function<void(KeyMap&)>& build) {
    ++clock_;
    for (auto& m : maps_) {
        if (m->id == id && m->width == w && m->height == h) {
            m->lastUse = clock_;
            return *m;
        }
    }
    // Maps stay where they are while others are added, so a builder may read a map fetched just before; the least
    // recently used one is replaced, never the one fetched last.
    KeyMap* slot = nullptr;
    if (maps_.size() < kMaxMaps) {
        maps_.push_back(std::make_unique<KeyMap>());
        slot = maps_.back().get();
    } else {
        slot = std::min_element(maps_.begin(), maps_.end(), [](const auto& a, const auto& b) {
                   return a->lastUse < b->lastUse;
               })->get();
    }
    slot->id = -1;
    slot->width = w;
    slot->height = h;
    slot->key.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    build(*slot);
    slot->ComputeChunks();
    slot->id = id;
    slot->lastUse = clock_;
    return *slot;
}

void TransitionCache::Clear() {
    maps_.clear();
    cols = {};
    rows = {};
    mask = {};
    rowKey = {};
    spans = {};
    line = {};
}

// ---------------------------------------------------------------------------------------------------------------

void AddSpan(std::vector<Span>& spans, int x0, int x1, int w) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w);
    if (x1 > x0) {
        spans.push_back({x0, x1});
    }
}

void AppendSpan(std::vector<Span>& spans, int x0, int x1, int w) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w);
    if (x1 <= x0) {
        return;
    }
    if (!spans.empty() && spans.back().x1 >= x0) {
        spans.back().x1 = std::max(spans.back().x1, x1);
    } else {
        spans.push_back({x0, x1});
    }
}

void NormalizeSpans(std::vector<Span>& spans) {
    if (spans.size() < 2) {
        return;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
    std::size_t n = 0;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].x0 <= spans[n].x1) {
            spans[n].x1 = std::max(spans[n].x1, spans[i].x1);
        } else {
            spans[++n] = spans[i];
        }
    }
    spans.resize(n + 1);
}

RowWriter::RowWriter(Frame& f) : f_(f) {}

void RowWriter::Write(int y, const std::vector<Span>& spans, bool swap) {
    const Pixels& on = swap ? f_.from : f_.to;
    const Pixels& off = swap ? f_.to : f_.from;
    const int w = f_.w;
    // A row of one or two new spans is copied in up to five runs; a row with more is cheaper as one masked select
    // over the row, since alternating between the two pictures in runs defeats the memory prefetch.
    if (spans.size() <= 2) {
        int x = 0;
        for (const Span& s : spans) {
            PutShifted(f_, y, off, 0, 0, x, s.x0);
            PutShifted(f_, y, on, 0, 0, s.x0, s.x1);
            x = s.x1;
        }
        PutShifted(f_, y, off, 0, 0, x, w);
        return;
    }
    std::vector<std::uint8_t>& mask = f_.cache.mask;
    if (!maskValid_) {
        mask.assign(static_cast<std::size_t>(w), 0);
        for (const Span& s : spans) {
            std::memset(mask.data() + s.x0, 0xFF, static_cast<std::size_t>(s.x1 - s.x0));
        }
        maskValid_ = true;
    }
    SelectMaskRow(f_.Out(y), off.Row(y), on.Row(y), mask.data(), w);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

int Mod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

void PutWrapped(const Frame& f, int y, const Pixels& img, int ox, int oy, int x0, int x1) {
    if (x1 <= x0) {
        return;
    }
    const Argb* src = img.Row(Mod(y - oy, img.height));
    Argb* dst = f.Out(y);
    int sx = Mod(x0 - ox, img.width);
    int x = x0;
    while (x < x1) {
        const int n = std::min(x1 - x, img.width - sx);
        CopyPixels(dst + x, src + sx, n);
        x += n;
        sx = 0;
    }
}

void ComposeOver(Frame& f, const Pixels& top, int tx, int ty, const Pixels& under, int ux, int uy, bool wrapUnder) {
    const int a = std::clamp(tx, 0, f.w);
    const int b = std::clamp(tx + top.width, 0, f.w);
    auto putUnder = [&](int y, int x0, int x1) {
        if (wrapUnder) {
            PutWrapped(f, y, under, ux, uy, x0, x1);
        } else {
            PutShifted(f, y, under, ux, uy, x0, x1);
        }
    };
    for (int y = 0; y < f.h; ++y) {
        const bool covered = y - ty >= 0 && y - ty < top.height && a < b;
        if (covered) {
            putUnder(y, 0, a);
            PutShifted(f, y, top, tx, ty, a, b);
            putUnder(y, b, f.w);
        } else {
            putUnder(y, 0, f.w);
        }
    }
}

namespace {

// Nearest source index of each of `count` destination cells starting at `first` of a run of `len` cells that shows
// a source of `srcLen` cells.
void NearestMap(std::vector<int>& map, int first, int count, int start, int len, int srcLen) {
    map.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const long long pos = static_cast<long long>(2 * (first + i - start) + 1) * srcLen / (2LL * len);
        map[static_cast<std::size_t>(i)] = static_cast<int>(std::clamp<long long>(pos, 0, srcLen - 1));
    }
}

}  // namespace

void ComposeScaledOver(Frame& f, const Pixels& top, const Rect& r, const Pixels* under) {
    const int xa = std::clamp(r.left, 0, f.w);
    const int xb = std::clamp(r.left + r.width, 0, f.w);
    const int ya = std::clamp(r.top, 0, f.h);
    const int yb = std::clamp(r.top + r.height, 0, f.h);
    auto putUnder = [&](int y, int x0, int x1) {
        if (x1 <= x0) {
            return;
        }
        if (under) {
            PutShifted(f, y, *under, 0, 0, x0, x1);
        } else {
            std::fill(f.Out(y) + x0, f.Out(y) + x1, 0u);
        }
    };
    if (xa >= xb || ya >= yb || r.width <= 0 || r.height <= 0) {
        for (int y = 0; y < f.h; ++y) {
            putUnder(y, 0, f.w);
        }
        return;
    }
    const bool sameWidth = r.left == 0 && r.width == top.width && xa == 0 && xb == f.w;
    std::vector<int>& cols = f.cache.cols;
    if (!sameWidth) {
        NearestMap(cols, xa, xb - xa, r.left, r.width, top.width);
    }
    std::vector<int>& rows = f.cache.rows;
    NearestMap(rows, ya, yb - ya, r.top, r.height, top.height);
    for (int y = 0; y < f.h; ++y) {
        if (y < ya || y >= yb) {
            putUnder(y, 0, f.w);
            continue;
        }
        putUnder(y, 0, xa);
        const int sy = rows[static_cast<std::size_t>(y - ya)];
        if (y > ya && rows[static_cast<std::size_t>(y - ya - 1)] == sy) {
            // A magnified source row repeats: copying the row just made is cheaper than gathering it again.
            CopyPixels(f.Out(y) + xa, f.Out(y - 1) + xa, xb - xa);
        } else if (sameWidth) {
            CopyPixels(f.Out(y), top.Row(sy), f.w);
        } else {
            GatherRow(f.Out(y) + xa, top.Row(sy), cols.data(), xb - xa);
        }
        putUnder(y, xb, f.w);
    }
}

// ---------------------------------------------------------------------------------------------------------------

int KeyThreshold(int p, int shift) {
    const long long range = shift < 0 ? 65536LL : 65536LL + (256LL << shift);
    return static_cast<int>(range * p / 100);
}

void ComposeByKeyMap(Frame& f, const KeyMap& m, int threshold, int shift) {
    const bool soft = shift >= 0;
    // A chunk is all old, all new, or mixed; runs of equal chunks are copied or composed in one go.
    const int lowAllNew = soft ? threshold - (256 << shift) : threshold - 1;  // max key <= this: all new
    const int highAllOld = soft ? threshold - (1 << shift) : threshold - 1;   // min key > this: all old
    const bool fold = static_cast<long long>(f.w) * f.h >= kFoldMinPixels;
    std::vector<std::uint8_t>& kinds = f.cache.mask;
    kinds.resize(static_cast<std::size_t>(m.chunksPerRow));
    for (int y = 0; y < f.h; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * m.chunksPerRow;
        for (int c = 0; c < m.chunksPerRow; ++c) {
            const int lo = m.chunkMin[base + c];
            const int hi = m.chunkMax[base + c];
            kinds[static_cast<std::size_t>(c)] = hi <= lowAllNew ? 1 : (lo > highAllOld ? 0 : 2);
        }
        // In frames too large for the caches, short copies between composed chunks cost more than composing through
        // them: rows that hop between the pictures in short runs defeat the memory prefetch. There, uniform runs under
        // kMinCopyChunks join the composed ones.
        for (int c = 0; fold && c < m.chunksPerRow;) {
            int c2 = c + 1;
            while (c2 < m.chunksPerRow && kinds[static_cast<std::size_t>(c2)] == kinds[static_cast<std::size_t>(c)]) {
                ++c2;
            }
            if (kinds[static_cast<std::size_t>(c)] != 2 && c2 - c < kMinCopyChunks && c2 - c < m.chunksPerRow) {
                std::fill(kinds.begin() + c, kinds.begin() + c2, std::uint8_t{2});
            }
            c = c2;
        }
        const std::uint16_t* key = m.Row(y);
        Argb* out = f.Out(y);
        const Argb* from = f.From(y);
        const Argb* to = f.To(y);
        int c = 0;
        while (c < m.chunksPerRow) {
            const std::uint8_t kind = kinds[static_cast<std::size_t>(c)];
            int c2 = c + 1;
            while (c2 < m.chunksPerRow && kinds[static_cast<std::size_t>(c2)] == kind) {
                ++c2;
            }
            const int x0 = c * kChunk;
            const int n = std::min(f.w, c2 * kChunk) - x0;
            if (kind == 0) {
                CopyPixels(out + x0, from + x0, n);
            } else if (kind == 1) {
                CopyPixels(out + x0, to + x0, n);
            } else if (soft) {
                SoftKeyRow(out + x0, from + x0, to + x0, key + x0, n, threshold, shift);
            } else {
                SelectKeyRow(out + x0, from + x0, to + x0, key + x0, n, threshold);
            }
            c = c2;
        }
    }
}

const KeyMap& NoiseMap(Frame& f) {
    return f.cache.Map(kNoiseMapId, f.w, f.h, [](KeyMap& m) {
        const std::size_t count = m.key.size();
        for (std::size_t i = 0; i < count; ++i) {
            m.key[i] =
                static_cast<std::uint16_t>(Hash32(static_cast<std::uint32_t>(i) * 0x9E3779B9u + 0x5BD1E995u) >> 16);
        }
    });
}

}  // namespace transition_detail
}  // namespace lumaret

#include "picture/jpeg/jpeg_eighth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/decode_request.h"
#include "picture/jpeg/jpeg_block_parts.h"
#include "picture/jpeg/jpeg_entropy.h"
#include "picture/picture_orientation.h"

namespace lumaret {
namespace {

using namespace jpeg;

enum class Walk { Next, Stop, Fail };

unsigned Read16(const std::uint8_t* p) {
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// Calls segment(marker, body, length) for each marker segment from `pos` (a marker) on, until it answers Stop or
// Fail. Answers where the segment that said Stop ends, or 0 on Fail or damage. Bytes between segments other than fill
// bytes end the walk as damage: a JPEG file carries none, and junk named .jpg is refused here at once.
template <typename Segment>
std::size_t WalkSegments(const std::uint8_t* data, std::size_t size, std::size_t pos, Segment&& segment) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    for (;;) {
        if (pos >= size || data[pos] != 0xFF)
            return 0;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return 0;
        const std::uint8_t marker = data[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a segment
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || size - pos < 2)
            return 0;
        const std::size_t length = Read16(data + pos);
        if (length < 2 || length > size - pos)
            return 0;
        switch (segment(marker, data + pos + 2, length - 2)) {
            case Walk::Stop:
                return pos + length;
            case Walk::Fail:
                return 0;
            case Walk::Next:
                break;
        }
        pos += length;
    }
}

bool IsFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The orientation tag (274) of the first image directory of an Exif segment's TIFF structure; 1 without one.
int ExifOrientation(const std::uint8_t* body, std::size_t length) {
    if (length < 6 + 8 || std::memcmp(body, "Exif\0\0", 6) != 0)
        return 1;
    const std::uint8_t* tiff = body + 6;
    const std::size_t size = length - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    auto u16 = [&](std::size_t at) {
        return little ? static_cast<unsigned>(tiff[at] | (tiff[at + 1] << 8)) : Read16(tiff + at);
    };
    auto u32 = [&](std::size_t at) {
        return little ? (u16(at) | (static_cast<std::size_t>(u16(at + 2)) << 16))
                      : ((static_cast<std::size_t>(u16(at)) << 16) | u16(at + 2));
    };
    const std::size_t directory = u32(4);
    if (directory > size - 2)
        return 1;
    // The directory's entry count comes from the file: only the entries that fit between the count and the end of
    // the segment are read.
    const std::size_t entries = std::min<std::size_t>(u16(directory), (size - directory - 2) / 12);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        constexpr unsigned kOrientationTag = 274;
        constexpr unsigned kShort = 3;
        if (u16(entry) == kOrientationTag && u16(entry + 2) == kShort)
            return NormalOrientation(static_cast<int>(u16(entry + 8)));
    }
    return 1;
}

std::uint8_t Clamp8(long long value) {
    return static_cast<std::uint8_t>(std::clamp<long long>(value, 0, 255));
}

// The average sample of a block from its DC coefficient: the coefficient is eight times the average, less the
// level shift of 128.
std::uint8_t BlockAverage(int dc, int quant) {
    const long long value = static_cast<long long>(dc) * quant;
    return Clamp8((value >= 0 ? value + 4 : value - 4) / 8 + 128);
}

struct Component {
    int id = 0;
    int h = 1;  // sampling factors as the frame uses them (1 x 1 in a single-component frame)
    int v = 1;
    int fh = 1;  // pixels of the eighth across and down that one block covers
    int fv = 1;
    int quantTable = 0;
    std::array<std::uint16_t, 64> quant{};  // the table as it stood at the component's first scan, zigzag order
    int blocksWide = 0;                     // blocks in the frame's units, padding included
    int blocksHigh = 0;
    int ownBlocksWide = 0;  // blocks that hold picture, what a scan of this component alone covers
    int ownBlocksHigh = 0;
    bool read = false;  // a sequential scan has read it
    bool weightsReady = false;
    int dcShift = -1;  // progressive: the point transform of the DC bits read so far; -1 before the first DC scan
    std::vector<std::int32_t> dc;  // progressive: the DC coefficient of each block, before dequantisation
    PartWeights* parts = nullptr;  // coarser than the finest component: the means of its parts
    // Progressive, coarser than the finest component: the AC coefficients' share of each part's mean, from the
    // first AC scans (without their refinement bits), and which zigzag positions those scans brought.
    std::vector<float> acShares;
    std::uint64_t acBrought = 0;
    std::vector<std::uint8_t> samples;  // one per pixel of the eighth (sequential: written as the blocks are read)

    // The index of block (x, y) in the per-block arrays (dc, acShares' groups, a sequential scan's samples).
    std::size_t Block(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(blocksWide) + static_cast<std::size_t>(x);
    }
};

struct Frame {
    bool progressive = false;
    int width = 0;
    int height = 0;
    int hMax = 1;
    int vMax = 1;
    int unitsWide = 0;
    int unitsHigh = 0;
    std::vector<Component> components;

    int PlaneWidth() const { return unitsWide * hMax; }
};

enum class Pass { Sequential, DcFirst, DcRefine, AcFirst, Skip };

struct Scan {
    Pass pass = Pass::Skip;
    int first = 0;  // the spectral band, in zigzag positions
    int last = 63;
    int shift = 0;  // the point transform (Al)
    std::vector<std::size_t> components;
    std::array<int, 4> dcTable{};
    std::array<int, 4> acTable{};
};

// Calls read(slot, blockX, blockY) for each block of the scan in stream order, stepping over the restart markers
// (and calling restart()) between intervals. A scan of several components goes through the frame's units, each
// holding h x v blocks of every component; a scan of one component goes through that component's own blocks.
template <typename Read, typename Restart>
bool ForEachBlock(BitReader& bits,
                  const Frame& frame,
                  const Scan& scan,
                  int restartInterval,
                  Read&& read,
                  Restart&& restart) {
    const bool interleaved = scan.components.size() > 1;
    const Component& only = frame.components[scan.components[0]];
    const int unitsWide = interleaved ? frame.unitsWide : only.ownBlocksWide;
    const long long units = static_cast<long long>(unitsWide) * (interleaved ? frame.unitsHigh : only.ownBlocksHigh);
    int unitX = 0;
    int unitY = 0;
    int untilRestart = restartInterval;
    for (long long unit = 0; unit < units; ++unit) {
        if (restartInterval && untilRestart-- == 0) {
            if (!bits.Restart())
                return false;
            restart();
            untilRestart = restartInterval - 1;
        }
        if (!interleaved) {
            if (!read(std::size_t{0}, unitX, unitY))
                return false;
            if (++unitX == unitsWide) {
                unitX = 0;
                ++unitY;
            }
            continue;
        }
        for (std::size_t slot = 0; slot < scan.components.size(); ++slot) {
            const Component& c = frame.components[scan.components[slot]];
            for (int by = 0; by < c.v; ++by) {
                for (int bx = 0; bx < c.h; ++bx) {
                    if (!read(slot, unitX * c.h + bx, unitY * c.v + by))
                        return false;
                }
            }
        }
        if (++unitX == unitsWide) {
            unitX = 0;
            ++unitY;
        }
    }
    return true;
}

bool DecodeScan(const std::uint8_t* data,
                std::size_t size,
                std::size_t start,
                Frame& frame,
                const Scan& scan,
                const std::array<HuffmanTable, 4>& dcTables,
                const std::array<HuffmanTable, 4>& acTables,
                int restartInterval) {
    BitReader bits(data, size, start);
    std::array<int, 4> predictors{};
    int endOfBandRun = 0;
    auto restart = [&] {
        predictors.fill(0);
        endOfBandRun = 0;
    };
    const int planeWidth = frame.PlaneWidth();
    struct SlotTables {
        Component* component;
        const HuffmanTable* dc;
        const HuffmanTable* ac;
    };
    std::array<SlotTables, 4> slots{};
    for (std::size_t slot = 0; slot < scan.components.size(); ++slot)
        slots[slot] = {&frame.components[scan.components[slot]],
                       &dcTables[static_cast<std::size_t>(scan.dcTable[slot])],
                       &acTables[static_cast<std::size_t>(scan.acTable[slot])]};
    bool done = false;
    switch (scan.pass) {
        case Pass::Sequential:
            done = ForEachBlock(
                bits, frame, scan, restartInterval,
                [&](std::size_t slot, int x, int y) {
                    const SlotTables& t = slots[slot];
                    Component& c = *t.component;
                    int& predictor = predictors[slot];
                    if (!c.parts) {
                        if (!ReadBlock<false>(bits, *t.dc, *t.ac, predictor, [](int, int) {}))
                            return false;
                        c.samples[c.Block(x, y)] = BlockAverage(predictor, c.quant[0]);
                        return true;
                    }
                    std::array<float, 16> sums;
                    const PartWeights& weights = *c.parts;
                    sums.fill(128.0f);
                    const bool read = ReadBlock<true>(bits, *t.dc, *t.ac, predictor, [&](int k, int value) {
                        if (!weights.used[static_cast<std::size_t>(k)])
                            return;
                        const float* w = &weights.weight[static_cast<std::size_t>(k) * 16];
                        for (int p = 0; p < weights.parts; ++p)
                            sums[static_cast<std::size_t>(p)] += w[p] * static_cast<float>(value);
                    });
                    if (!read)
                        return false;
                    for (int p = 0; p < weights.parts; ++p)
                        sums[static_cast<std::size_t>(p)] +=
                            weights.weight[static_cast<std::size_t>(p)] * static_cast<float>(predictor);
                    for (int sy = 0; sy < c.fv; ++sy) {
                        std::uint8_t* row =
                            &c.samples[static_cast<std::size_t>(y * c.fv + sy) * static_cast<std::size_t>(planeWidth) +
                                       static_cast<std::size_t>(x * c.fh)];
                        for (int sx = 0; sx < c.fh; ++sx)
                            row[sx] = static_cast<std::uint8_t>(
                                std::clamp(sums[static_cast<std::size_t>(sy * c.fh + sx)], 0.0f, 255.0f) + 0.5f);
                    }
                    return true;
                },
                restart);
            break;
        case Pass::DcFirst:
            done = ForEachBlock(
                bits, frame, scan, restartInterval,
                [&](std::size_t slot, int x, int y) {
                    Component& c = frame.components[scan.components[slot]];
                    bits.Ensure();
                    if (!ReadDc(bits, dcTables[static_cast<std::size_t>(scan.dcTable[slot])], predictors[slot]))
                        return false;
                    c.dc[c.Block(x, y)] = predictors[slot] * (1 << scan.shift);
                    return true;
                },
                restart);
            break;
        case Pass::DcRefine:
            done = ForEachBlock(
                bits, frame, scan, restartInterval,
                [&](std::size_t slot, int x, int y) {
                    Component& c = frame.components[scan.components[slot]];
                    bits.Ensure();
                    if (bits.Take(1))
                        c.dc[c.Block(x, y)] |= 1 << scan.shift;
                    return true;
                },
                restart);
            break;
        case Pass::AcFirst:
            // The first bits of a band of AC coefficients of one component, with runs of blocks that have none.
            done = ForEachBlock(
                bits, frame, scan, restartInterval,
                [&](std::size_t, int x, int y) {
                    Component& c = *slots[0].component;
                    const HuffmanTable& table = *slots[0].ac;
                    if (endOfBandRun > 0) {
                        --endOfBandRun;
                        return true;
                    }
                    float* shares = &c.acShares[c.Block(x, y) * static_cast<std::size_t>(c.parts->parts)];
                    for (int k = scan.first; k <= scan.last;) {
                        bits.Ensure();
                        const int symbol = DecodeSymbol(bits, table);
                        if (symbol < 0)
                            return false;
                        const int run = symbol >> 4;
                        const int bitsOfValue = symbol & 15;
                        if (bitsOfValue == 0) {
                            if (run == 15) {
                                k += 16;
                                continue;
                            }
                            endOfBandRun = (1 << run) - 1 + (run ? bits.Take(run) : 0);
                            break;
                        }
                        k += run;
                        if (k > scan.last)
                            return false;
                        const float value =
                            static_cast<float>(Extend(bits.Take(bitsOfValue), bitsOfValue) * (1 << scan.shift));
                        const float* w = &c.parts->weight[static_cast<std::size_t>(k) * 16];
                        for (int p = 0; p < c.parts->parts; ++p)
                            shares[p] += w[p] * value;
                        ++k;
                    }
                    return true;
                },
                restart);
            break;
        case Pass::Skip:
            return true;
    }
    return done && bits.Intact();
}

// Where the marker after the entropy-coded data that starts at `pos` begins; 0 when there is none.
std::size_t NextMarker(const std::uint8_t* data, std::size_t size, std::size_t pos) {
    while (pos + 1 < size) {
        const void* found = std::memchr(data + pos, 0xFF, size - pos - 1);
        if (!found)
            return 0;
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        const std::uint8_t next = data[pos + 1];
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            return pos;
        pos += next == 0xFF ? 1 : 2;
    }
    return 0;
}

// A component sampled more coarsely than the finest one, read from its DC alone: its block means spread over the
// pixels of the eighth by linear interpolation between the blocks' centres, as a smooth upsampling would.
void InterpolatePlane(const Frame& frame, Component& c, int quant) {
    const int planeWidth = frame.PlaneWidth();
    const int planeHeight = frame.unitsHigh * frame.vMax;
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
    c.samples.assign(static_cast<std::size_t>(planeWidth) * static_cast<std::size_t>(frame.unitsHigh * frame.vMax), 0);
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

std::optional<JpegFacts> ReadJpegFacts(const std::uint8_t* data, std::size_t size) {
    JpegFacts facts;
    const bool found =
        0 != WalkSegments(data, size, 2, [&](std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
            if (marker == 0xE1 && facts.orientation == 1)
                facts.orientation = ExifOrientation(body, length);
            if (marker == 0xDA || (IsFrameHeader(marker) && length < 6))
                return Walk::Fail;
            if (!IsFrameHeader(marker))
                return Walk::Next;
            facts.height = static_cast<int>(Read16(body + 1));
            facts.width = static_cast<int>(Read16(body + 3));
            facts.sequential = (marker == 0xC0 || marker == 0xC1) && body[0] == 8;
            facts.progressive = marker == 0xC2 && body[0] == 8;
            return Walk::Stop;
        });
    if (!found || facts.width <= 0 || facts.height <= 0)
        return std::nullopt;
    return facts;
}

std::optional<Pixels> DecodeJpegEighth(const std::uint8_t* data, std::size_t size) {
    std::array<std::array<std::uint16_t, 64>, 4> quant{};
    std::array<bool, 4> quantDefined{};
    std::array<HuffmanTable, 4> dcTables;
    std::array<HuffmanTable, 4> acTables;
    Frame frame;
    int restartInterval = 0;
    bool rgb = false;
    Scan scan;

    auto segment = [&](std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
        switch (marker) {
            case 0xDB:  // quantisation tables
                for (std::size_t at = 0; at < length;) {
                    const int precision = body[at] >> 4;
                    const int id = body[at] & 15;
                    const std::size_t entries = precision ? 128 : 64;
                    if (precision > 1 || id > 3 || length - at - 1 < entries)
                        return Walk::Fail;
                    for (std::size_t k = 0; k < 64; ++k)
                        quant[static_cast<std::size_t>(id)][k] =
                            static_cast<std::uint16_t>(precision ? Read16(body + at + 1 + 2 * k) : body[at + 1 + k]);
                    quantDefined[static_cast<std::size_t>(id)] = true;
                    at += 1 + entries;
                }
                return Walk::Next;
            case 0xC4:  // Huffman tables
                for (std::size_t at = 0; at < length;) {
                    if (length - at < 17)
                        return Walk::Fail;
                    const int kind = body[at] >> 4;
                    const int id = body[at] & 15;
                    int total = 0;
                    for (int i = 0; i < 16; ++i)
                        total += body[at + 1 + static_cast<std::size_t>(i)];
                    if (kind > 1 || id > 3 || total > 256 || length - at - 17 < static_cast<std::size_t>(total))
                        return Walk::Fail;
                    HuffmanTable& table = (kind ? acTables : dcTables)[static_cast<std::size_t>(id)];
                    if (!table.Build(body + at + 1, body + at + 17, total,
                                     kind ? HuffmanTable::Class::Ac : HuffmanTable::Class::Dc))
                        return Walk::Fail;
                    at += 17 + static_cast<std::size_t>(total);
                }
                return Walk::Next;
            case 0xDD:  // restart interval
                if (length < 2)
                    return Walk::Fail;
                restartInterval = static_cast<int>(Read16(body));
                return Walk::Next;
            case 0xEE:  // Adobe: transform 0 means the three components are red, green and blue
                rgb = rgb || (length >= 12 && std::memcmp(body, "Adobe", 5) == 0 && body[11] == 0);
                return Walk::Next;
            case 0xC0:  // baseline, extended sequential and progressive Huffman frames of 8-bit samples
            case 0xC1:
            case 0xC2: {
                if (length < 6 || body[0] != 8 || !frame.components.empty())
                    return Walk::Fail;
                frame.progressive = marker == 0xC2;
                frame.height = static_cast<int>(Read16(body + 1));
                frame.width = static_cast<int>(Read16(body + 3));
                const int count = body[5];
                if ((count != 1 && count != 3) || length < 6 + 3 * static_cast<std::size_t>(count))
                    return Walk::Fail;
                for (int i = 0; i < count; ++i) {
                    const std::uint8_t* c = body + 6 + 3 * i;
                    Component component;
                    component.id = c[0];
                    component.h = c[1] >> 4;
                    component.v = c[1] & 15;
                    component.quantTable = c[2];
                    if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 ||
                        component.quantTable > 3)
                        return Walk::Fail;
                    frame.components.push_back(component);
                }
                return Walk::Next;
            }
            case 0xDA: {
                const std::size_t count = length ? body[0] : 0;
                if (frame.components.empty() || count < 1 || count > frame.components.size() ||
                    length < 1 + 2 * count + 3)
                    return Walk::Fail;
                const int first = body[1 + 2 * count];
                const int last = body[2 + 2 * count];
                const int high = body[3 + 2 * count] >> 4;
                const int low = body[3 + 2 * count] & 15;
                if (!frame.progressive)
                    scan.pass = Pass::Sequential;
                else if (first == 0)
                    scan.pass = high == 0 ? Pass::DcFirst : Pass::DcRefine;
                else
                    scan.pass = high == 0 ? Pass::AcFirst : Pass::Skip;  // AC refinement bits are not needed
                if (scan.pass == Pass::AcFirst && (count != 1 || last > 63 || last < first || low > 13))
                    return Walk::Fail;
                scan.first = first;
                scan.last = last;
                if (scan.pass == Pass::Sequential && (first != 0 || last != 63 || high != 0 || low != 0))
                    return Walk::Fail;
                if ((scan.pass == Pass::DcFirst || scan.pass == Pass::DcRefine) && (last != 0 || low > 13))
                    return Walk::Fail;
                scan.shift = low;
                scan.components.clear();
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint8_t* s = body + 1 + 2 * i;
                    const auto c = std::find_if(frame.components.begin(), frame.components.end(),
                                                [&](const Component& k) { return k.id == s[0]; });
                    if (c == frame.components.end() || (s[1] >> 4) > 3 || (s[1] & 15) > 3)
                        return Walk::Fail;
                    const std::size_t index = static_cast<std::size_t>(c - frame.components.begin());
                    if (std::find(scan.components.begin(), scan.components.end(), index) != scan.components.end())
                        return Walk::Fail;
                    scan.dcTable[i] = s[1] >> 4;
                    scan.acTable[i] = s[1] & 15;
                    if (scan.pass == Pass::Skip)
                        continue;
                    if (scan.pass == Pass::AcFirst) {
                        if (!acTables[static_cast<std::size_t>(scan.acTable[i])].defined)
                            return Walk::Fail;
                        scan.components.push_back(index);
                        continue;
                    }
                    // What this scan may bring for the component, given what the earlier scans brought.
                    const bool fits = scan.pass == Pass::Sequential ? !c->read
                                      : scan.pass == Pass::DcFirst  ? c->dcShift < 0
                                                                    : c->dcShift == high && low == high - 1;
                    if (!fits ||
                        (scan.pass != Pass::DcRefine && !dcTables[static_cast<std::size_t>(scan.dcTable[i])].defined) ||
                        (scan.pass == Pass::Sequential && !acTables[static_cast<std::size_t>(scan.acTable[i])].defined))
                        return Walk::Fail;
                    if (scan.pass != Pass::DcRefine) {
                        // The quantisation table is taken as it stands when the component's first scan starts.
                        if (!quantDefined[static_cast<std::size_t>(c->quantTable)])
                            return Walk::Fail;
                        c->quant = quant[static_cast<std::size_t>(c->quantTable)];
                    }
                    scan.components.push_back(index);
                }
                return Walk::Stop;
            }
            default:
                return IsFrameHeader(marker) ? Walk::Fail : Walk::Next;  // other coding processes
        }
    };

    std::size_t next = WalkSegments(data, size, 2, segment);
    if (!next || frame.width <= 0 || frame.height <= 0 || rgb)
        return std::nullopt;
    std::vector<Component>& components = frame.components;
    if (components.size() == 3 && components[0].id == 'R' && components[1].id == 'G' && components[2].id == 'B')
        return std::nullopt;
    if (!PlausiblePictureSize(frame.width, frame.height, static_cast<long long>(size)))
        return std::nullopt;

    // A single component is stored block by block; several are interleaved in units of h x v blocks each.
    const bool several = components.size() > 1;
    for (Component& c : components) {
        if (!several)
            c.h = c.v = 1;
        frame.hMax = std::max(frame.hMax, c.h);
        frame.vMax = std::max(frame.vMax, c.v);
    }
    frame.unitsWide = (frame.width + 8 * frame.hMax - 1) / (8 * frame.hMax);
    frame.unitsHigh = (frame.height + 8 * frame.vMax - 1) / (8 * frame.vMax);
    std::array<PartWeights, 3> partWeights;
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = components[i];
        // A block covers a whole number of pixels of the eighth, 1, 2 or 4 each way; other samplings go to the codecs.
        c.fh = frame.hMax / c.h;
        c.fv = frame.vMax / c.v;
        if (frame.hMax % c.h || frame.vMax % c.v || c.fh == 3 || c.fv == 3)
            return std::nullopt;
        // Read from its DC alone, a coarse luma would halve the eighth's resolution: such files go to the codecs.
        if (frame.progressive && i == 0 && (c.fh > 1 || c.fv > 1))
            return std::nullopt;
        c.blocksWide = frame.unitsWide * c.h;
        c.blocksHigh = frame.unitsHigh * c.v;
        c.ownBlocksWide = ((frame.width * c.h + frame.hMax - 1) / frame.hMax + 7) / 8;
        c.ownBlocksHigh = ((frame.height * c.v + frame.vMax - 1) / frame.vMax + 7) / 8;
        const std::size_t blocks = static_cast<std::size_t>(c.blocksWide) * static_cast<std::size_t>(c.blocksHigh);
        if (frame.progressive) {
            c.dc.assign(blocks, 0);
            if (c.fh > 1 || c.fv > 1) {
                c.parts = &partWeights[i];
                c.acShares.assign(blocks * static_cast<std::size_t>(c.fh * c.fv), 0.0f);
            }
            continue;
        }
        // A sequential scan turns each block into samples of the eighth as it is read.
        c.samples.assign(
            static_cast<std::size_t>(frame.PlaneWidth()) * static_cast<std::size_t>(frame.unitsHigh * frame.vMax), 128);
        if (c.fh > 1 || c.fv > 1)
            c.parts = &partWeights[i];
    }

    // Scan by scan until every component's DC is complete, and in a progressive file also the first bits of the AC
    // coefficients that give a coarse component's parts: a sequential file usually ends at its first scan, a
    // progressive one at the DC refinement or the last chroma band, stepping over the luma's AC scans.
    auto complete = [](const Component& c) {
        if (c.read)
            return true;
        if (c.dcShift != 0)
            return false;
        if (!c.parts)
            return true;
        std::uint64_t needed = 0;
        for (std::size_t k = 1; k < 64; ++k)
            needed |= c.parts->used[k] ? std::uint64_t{1} << k : 0;
        return (c.acBrought & needed) == needed;
    };
    for (;;) {
        long long blocks = 0;
        for (std::size_t index : scan.components)
            blocks += static_cast<long long>(components[index].ownBlocksWide) * components[index].ownBlocksHigh;
        // Each block takes at least one bit; a header that claims more blocks than the data can hold lies.
        if (blocks / 8 > static_cast<long long>(size - next))
            return std::nullopt;
        if (scan.pass == Pass::AcFirst &&
            (!components[scan.components[0]].weightsReady || complete(components[scan.components[0]])))
            scan.pass = Pass::Skip;  // a band the eighth does not need
        for (std::size_t index : scan.components) {
            Component& c = components[index];
            if (c.parts && !c.weightsReady && scan.pass != Pass::Skip) {
                MakePartWeights(c.fh, c.fv, c.quant, *c.parts);
                c.weightsReady = true;
            }
        }
        if (!DecodeScan(data, size, next, frame, scan, dcTables, acTables, restartInterval))
            return std::nullopt;
        for (std::size_t index : scan.components) {
            Component& c = components[index];
            if (scan.pass == Pass::Sequential)
                c.read = true;
            else if (scan.pass == Pass::DcFirst || scan.pass == Pass::DcRefine)
                c.dcShift = scan.shift;
            else if (scan.pass == Pass::AcFirst)
                for (int k = scan.first; k <= scan.last; ++k)
                    c.acBrought |= std::uint64_t{1} << k;
        }
        if (std::all_of(components.begin(), components.end(), complete))
            break;
        const std::size_t marker = NextMarker(data, size, next);
        // A progressive file may end with a coarse component's bands incomplete: its DC alone serves then.
        if (marker && data[marker + 1] == 0xD9 &&
            std::all_of(components.begin(), components.end(), [](const Component& c) { return c.dcShift == 0; }))
            break;
        if (!marker)
            return std::nullopt;
        next = WalkSegments(data, size, marker, segment);
        if (!next)
            return std::nullopt;
    }

    // Every component as one sample per pixel of the eighth, in rows of the frame's units.
    for (Component& c : components) {
        if (!frame.progressive)
            continue;
        if (c.parts && c.acBrought) {
            PartsPlane(frame, c);
            continue;
        }
        if (c.fh > 1 || c.fv > 1) {
            InterpolatePlane(frame, c, c.quant[0]);
            continue;
        }
        c.samples.resize(c.dc.size());
        for (std::size_t i = 0; i < c.dc.size(); ++i)
            c.samples[i] = BlockAverage(c.dc[i], c.quant[0]);
    }
    const std::size_t planeWidth = static_cast<std::size_t>(frame.PlaneWidth());
    Pixels out((frame.width + 7) / 8, (frame.height + 7) / 8);
    for (int y = 0; y < out.height; ++y) {
        Argb* row = out.Row(y);
        const std::size_t start = static_cast<std::size_t>(y) * planeWidth;
        const std::uint8_t* luma = &components[0].samples[start];
        if (components.size() == 1) {
            for (int x = 0; x < out.width; ++x) {
                const Argb grey = luma[x];
                row[x] = (grey << 16) | (grey << 8) | grey;
            }
            continue;
        }
        const std::uint8_t* blue = &components[1].samples[start];
        const std::uint8_t* red = &components[2].samples[start];
        for (int x = 0; x < out.width; ++x) {
            // YCbCr to RGB as JFIF defines it, in 16-bit fixed point.
            const int cb = blue[x] - 128;
            const int cr = red[x] - 128;
            const int y16 = (luma[x] << 16) + (1 << 15);
            const Argb r = Clamp8((y16 + 91881 * cr) >> 16);
            const Argb g = Clamp8((y16 - 22554 * cb - 46802 * cr) >> 16);
            const Argb b = Clamp8((y16 + 116130 * cb) >> 16);
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    return out;
}

}  // namespace lumaret

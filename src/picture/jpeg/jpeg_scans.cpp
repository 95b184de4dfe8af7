#include "picture/jpeg/jpeg_scans.h"

#include <algorithm>
#include <array>
#include <memory>

#include "picture/jpeg/jpeg_entropy.h"
#include "picture/jpeg/jpeg_markers.h"
#include "picture/jpeg/jpeg_planes.h"

namespace lumaret::jpeg {
namespace {

// A component of the scan with the tables it is read with.
struct Slot {
    Component* component;
    const HuffmanTable* dc;
    const HuffmanTable* ac;
};

// Where the reading of one scan stands: the bits, each slot's DC predictor and the run of blocks left without AC
// coefficients in the band; a restart marker sets the predictors and the run back.
struct ScanReader {
    ScanReader(const std::uint8_t* data, std::size_t size, JpegHeader& header)
        : frame(header.frame),
          scan(header.scan),
          bits(data, size, header.scanStart),
          restartInterval(header.tables.restartInterval) {
        for (std::size_t slot = 0; slot < scan.components.size(); ++slot)
            slots[slot] = {&header.frame.components[scan.components[slot]],
                           &header.tables.dc[static_cast<std::size_t>(scan.dcTable[slot])],
                           &header.tables.ac[static_cast<std::size_t>(scan.acTable[slot])]};
    }

    // Calls read(slot, blockX, blockY) for each block of the scan in stream order, stepping over the restart markers
    // between intervals. A scan of several components goes through the frame's units, each holding h x v blocks of
    // every component; a scan of one component goes through that component's own blocks.
    template <typename Read>
    bool ForEachBlock(Read&& read) {
        const bool interleaved = scan.components.size() > 1;
        const Component& only = frame.components[scan.components[0]];
        const int unitsWide = interleaved ? frame.unitsWide : only.ownBlocksWide;
        const long long units =
            static_cast<long long>(unitsWide) * (interleaved ? frame.unitsHigh : only.ownBlocksHigh);
        int unitX = 0;
        int unitY = 0;
        int untilRestart = restartInterval;
        for (long long unit = 0; unit < units; ++unit) {
            if (restartInterval && untilRestart-- == 0) {
                if (!bits.Restart())
                    return false;
                predictors.fill(0);
                endOfBandRun = 0;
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

    const Frame& frame;
    const Scan& scan;
    BitReader bits;
    std::array<int, 4> predictors{};
    int endOfBandRun = 0;
    const int restartInterval;
    std::array<Slot, 4> slots{};
};

// A sequential scan turns each block into samples of the eighth as it is read: its average, or where it covers
// several pixels of the eighth, the means of its parts.
bool ReadSequentialScan(ScanReader& s) {
    const int planeWidth = s.frame.PlaneWidth();
    return s.ForEachBlock([&](std::size_t slot, int x, int y) {
        const Slot& t = s.slots[slot];
        Component& c = *t.component;
        int& predictor = s.predictors[slot];
        if (!c.parts) {
            if (!ReadBlock<false>(s.bits, *t.dc, *t.ac, predictor, [](int, int) {}))
                return false;
            c.samples[c.Block(x, y)] = BlockAverage(predictor, c.quant[0]);
            return true;
        }
        std::array<float, 16> sums;
        const PartWeights& weights = *c.parts;
        sums.fill(128.0f);
        const bool read = ReadBlock<true>(s.bits, *t.dc, *t.ac, predictor, [&](int k, int value) {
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
    });
}

// The first DC bits of a progressive scan's blocks, kept before dequantisation.
bool ReadDcFirstScan(ScanReader& s) {
    const Scan& scan = s.scan;
    return s.ForEachBlock([&](std::size_t slot, int x, int y) {
        Component& c = *s.slots[slot].component;
        s.bits.Ensure();
        if (!ReadDc(s.bits, *s.slots[slot].dc, s.predictors[slot]))
            return false;
        c.dc[c.Block(x, y)] = s.predictors[slot] * (1 << scan.shift);
        return true;
    });
}

// One more bit of each block's DC coefficient.
bool ReadDcRefineScan(ScanReader& s) {
    const Scan& scan = s.scan;
    return s.ForEachBlock([&](std::size_t slot, int x, int y) {
        Component& c = *s.slots[slot].component;
        s.bits.Ensure();
        if (s.bits.Take(1))
            c.dc[c.Block(x, y)] |= 1 << scan.shift;
        return true;
    });
}

// The first bits of a band of AC coefficients of one coarse component, with runs of blocks that have none, added to
// the shares of the block's parts.
bool ReadAcFirstScan(ScanReader& s) {
    const Scan& scan = s.scan;
    return s.ForEachBlock([&](std::size_t, int x, int y) {
        Component& c = *s.slots[0].component;
        const HuffmanTable& table = *s.slots[0].ac;
        if (s.endOfBandRun > 0) {
            --s.endOfBandRun;
            return true;
        }
        float* shares = &c.acShares[c.Block(x, y) * static_cast<std::size_t>(c.parts->parts)];
        for (int k = scan.first; k <= scan.last;) {
            s.bits.Ensure();
            const int symbol = DecodeSymbol(s.bits, table);
            if (symbol < 0)
                return false;
            const int run = symbol >> 4;
            const int bitsOfValue = symbol & 15;
            if (bitsOfValue == 0) {
                if (run == 15) {
                    k += 16;
                    continue;
                }
                s.endOfBandRun = (1 << run) - 1 + (run ? s.bits.Take(run) : 0);
                break;
            }
            k += run;
            if (k > scan.last)
                return false;
            const float value = static_cast<float>(Extend(s.bits.Take(bitsOfValue), bitsOfValue) * (1 << scan.shift));
            const float* w = &c.parts->weight[static_cast<std::size_t>(k) * 16];
            for (int p = 0; p < c.parts->parts; ++p)
                shares[p] += w[p] * value;
            ++k;
        }
        return true;
    });
}

bool DecodeScan(const std::uint8_t* data, std::size_t size, JpegHeader& header) {
    ScanReader s(data, size, header);
    bool done = false;
    switch (header.scan.pass) {
        case Pass::Sequential:
            done = ReadSequentialScan(s);
            break;
        case Pass::DcFirst:
            done = ReadDcFirstScan(s);
            break;
        case Pass::DcRefine:
            done = ReadDcRefineScan(s);
            break;
        case Pass::AcFirst:
            done = ReadAcFirstScan(s);
            break;
        case Pass::Skip:
            return true;
    }
    return done && s.bits.Intact();
}

// Where each component's blocks go: a progressive scan keeps the DC coefficients (and a coarse component's AC
// shares) for the planes made after the last scan; a sequential scan turns each block into samples of the eighth as
// it is read.
void GiveComponentsTheirStores(Frame& frame) {
    for (Component& c : frame.components) {
        const std::size_t blocks = static_cast<std::size_t>(c.blocksWide) * static_cast<std::size_t>(c.blocksHigh);
        if (c.Coarse())
            c.parts = std::make_unique<PartWeights>();
        if (frame.progressive) {
            c.dc.assign(blocks, 0);
            if (c.Coarse())
                c.acShares.assign(blocks * static_cast<std::size_t>(c.fh * c.fv), 0.0f);
            continue;
        }
        c.samples.assign(static_cast<std::size_t>(frame.PlaneWidth()) * static_cast<std::size_t>(frame.PlaneHeight()),
                         128);
    }
}

// Every DC bit is read, and for a coarse component of a progressive file every AC coefficient its parts need.
bool Complete(const Component& c) {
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
}

}  // namespace

// Scan by scan until every component's DC is complete, and in a progressive file also the first bits of the AC
// coefficients that give a coarse component's parts: a sequential file usually ends at its first scan, a progressive
// one at the DC refinement or the last chroma band, stepping over the luma's AC scans.
bool ReadScans(const std::uint8_t* data, std::size_t size, JpegHeader& header) {
    std::vector<Component>& components = header.frame.components;
    Scan& scan = header.scan;
    GiveComponentsTheirStores(header.frame);
    for (;;) {
        long long blocks = 0;
        for (std::size_t index : scan.components)
            blocks += static_cast<long long>(components[index].ownBlocksWide) * components[index].ownBlocksHigh;
        // Each block takes at least one bit; a header that claims more blocks than the data can hold lies.
        if (blocks / 8 > static_cast<long long>(size - header.scanStart))
            return false;
        if (scan.pass == Pass::AcFirst &&
            (!components[scan.components[0]].weightsReady || Complete(components[scan.components[0]])))
            scan.pass = Pass::Skip;  // a band the eighth does not need
        for (std::size_t index : scan.components) {
            Component& c = components[index];
            if (c.parts && !c.weightsReady && scan.pass != Pass::Skip) {
                MakePartWeights(c.fh, c.fv, c.quant, *c.parts);
                c.weightsReady = true;
            }
        }
        if (!DecodeScan(data, size, header))
            return false;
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
        if (std::all_of(components.begin(), components.end(), Complete))
            return true;
        const std::size_t marker = NextMarker(data, size, header.scanStart);
        // A progressive file may end with a coarse component's bands incomplete: its DC alone serves then.
        if (marker && data[marker + 1] == 0xD9 &&
            std::all_of(components.begin(), components.end(), [](const Component& c) { return c.dcShift == 0; }))
            return true;
        if (!marker || !ReadNextScanHeader(data, size, marker, header))
            return false;
    }
}

}  // namespace lumaret::jpeg

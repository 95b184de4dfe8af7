// A JPEG file as its markers describe it to the eighth-size reader: the frame and the layout of its components'
// blocks, the tables in force, and the scan whose entropy-coded data comes next. The markers are read once, up to
// the first scan, and then between scans for the tables and the header of each later scan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/jpeg/jpeg_block_parts.h"
#include "picture/jpeg/jpeg_entropy.h"

namespace lumaret::jpeg {

struct Component {
    // From the frame header and the frame's layout.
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

    // What the scans have read of it.
    bool read = false;  // a sequential scan has read it
    bool weightsReady = false;
    int dcShift = -1;  // progressive: the point transform of the DC bits read so far; -1 before the first DC scan
    std::vector<std::int32_t> dc;        // progressive: the DC coefficient of each block, before dequantisation
    std::unique_ptr<PartWeights> parts;  // coarser than the finest component: the means of its parts
    // Progressive, coarser than the finest component: the AC coefficients' share of each part's mean, from the
    // first AC scans (without their refinement bits), and which zigzag positions those scans brought.
    std::vector<float> acShares;
    std::uint64_t acBrought = 0;
    std::vector<std::uint8_t> samples;  // one per pixel of the eighth (sequential: written as the blocks are read)

    // The index of block (x, y) in the per-block arrays (dc, acShares' groups, a sequential scan's samples).
    std::size_t Block(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(blocksWide) + static_cast<std::size_t>(x);
    }
    // A block covers several pixels of the eighth.
    bool Coarse() const { return fh > 1 || fv > 1; }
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
    int PlaneHeight() const { return unitsHigh * vMax; }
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

// The tables as the segments read so far define them; a later definition replaces one of the same id.
struct Tables {
    std::array<std::array<std::uint16_t, 64>, 4> quant{};
    std::array<bool, 4> quantDefined{};
    std::array<HuffmanTable, 4> dc;
    std::array<HuffmanTable, 4> ac;
    int restartInterval = 0;
};

struct JpegHeader {
    Frame frame;
    Tables tables;
    bool adobeRgb = false;  // an Adobe segment says the three components are red, green and blue
    Scan scan;
    std::size_t scanStart = 0;  // where the scan's entropy-coded data starts
};

// Reads the markers of the file in `data` up to its first scan into `header`, and lays out the frame's blocks. False
// for anything the eighth-size reader does not read: damaged markers, a frame or scan it does not take, red, green and
// blue components, a sampling whose blocks do not cover 1, 2 or 4 pixels of the eighth each way, a luma sampled below
// its chroma in a progressive file, a size the file cannot hold.
[[nodiscard]] bool ReadHeader(const std::uint8_t* data, std::size_t size, JpegHeader& header);

// Reads the segments from `marker` (the marker after a scan's data) up to the next scan header into `header`. False
// at damage, at the end of the image, and for a scan that does not fit what the earlier scans brought.
[[nodiscard]] bool ReadNextScanHeader(const std::uint8_t* data,
                                      std::size_t size,
                                      std::size_t marker,
                                      JpegHeader& header);

}  // namespace lumaret::jpeg

#include "picture/jpeg/jpeg_header.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "picture/decode_request.h"
#include "picture/jpeg/jpeg_markers.h"

namespace lumaret::jpeg {
namespace {

bool ReadQuantTables(const std::uint8_t* body, std::size_t length, Tables& tables) {
    for (std::size_t at = 0; at < length;) {
        const int precision = body[at] >> 4;
        const int id = body[at] & 15;
        const std::size_t entries = precision ? 128 : 64;
        if (precision > 1 || id > 3 || length - at - 1 < entries)
            return false;
        for (std::size_t k = 0; k < 64; ++k)
            tables.quant[static_cast<std::size_t>(id)][k] =
                static_cast<std::uint16_t>(precision ? Read16(body + at + 1 + 2 * k) : body[at + 1 + k]);
        tables.quantDefined[static_cast<std::size_t>(id)] = true;
        at += 1 + entries;
    }
    return true;
}

bool ReadHuffmanTables(const std::uint8_t* body, std::size_t length, Tables& tables) {
    for (std::size_t at = 0; at < length;) {
        if (length - at < 17)
            return false;
        const int kind = body[at] >> 4;
        const int id = body[at] & 15;
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += body[at + 1 + static_cast<std::size_t>(i)];
        if (kind > 1 || id > 3 || total > 256 || length - at - 17 < static_cast<std::size_t>(total))
            return false;
        HuffmanTable& table = (kind ? tables.ac : tables.dc)[static_cast<std::size_t>(id)];
        if (!table.Build(body + at + 1, body + at + 17, total,
                         kind ? HuffmanTable::Class::Ac : HuffmanTable::Class::Dc))
            return false;
        at += 17 + static_cast<std::size_t>(total);
    }
    return true;
}

// A baseline, extended sequential or progressive Huffman frame of 8-bit samples with one or three components; a
// second frame header is damage.
bool ReadFrameHeader(std::uint8_t marker, const std::uint8_t* body, std::size_t length, Frame& frame) {
    if (length < 6 || body[0] != 8 || !frame.components.empty())
        return false;
    frame.progressive = marker == 0xC2;
    frame.height = static_cast<int>(Read16(body + 1));
    frame.width = static_cast<int>(Read16(body + 3));
    const int count = body[5];
    if ((count != 1 && count != 3) || length < 6 + 3 * static_cast<std::size_t>(count))
        return false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* c = body + 6 + 3 * i;
        Component component;
        component.id = c[0];
        component.h = c[1] >> 4;
        component.v = c[1] & 15;
        component.quantTable = c[2];
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 || component.quantTable > 3)
            return false;
        frame.components.push_back(std::move(component));
    }
    return true;
}

// The scan header: which pass it is, its components and their tables, checked against what the earlier scans of
// each component brought. A component's first scan takes its quantisation table as it stands then.
bool ReadScanHeader(const std::uint8_t* body, std::size_t length, JpegHeader& header) {
    Frame& frame = header.frame;
    const Tables& tables = header.tables;
    Scan& scan = header.scan;
    const std::size_t count = length ? body[0] : 0;
    if (frame.components.empty() || count < 1 || count > frame.components.size() || length < 1 + 2 * count + 3)
        return false;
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
        return false;
    scan.first = first;
    scan.last = last;
    if (scan.pass == Pass::Sequential && (first != 0 || last != 63 || high != 0 || low != 0))
        return false;
    if ((scan.pass == Pass::DcFirst || scan.pass == Pass::DcRefine) && (last != 0 || low > 13))
        return false;
    scan.shift = low;
    scan.components.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = body + 1 + 2 * i;
        const auto c = std::find_if(frame.components.begin(), frame.components.end(),
                                    [&](const Component& k) { return k.id == s[0]; });
        if (c == frame.components.end() || (s[1] >> 4) > 3 || (s[1] & 15) > 3)
            return false;
        const std::size_t index = static_cast<std::size_t>(c - frame.components.begin());
        if (std::find(scan.components.begin(), scan.components.end(), index) != scan.components.end())
            return false;
        scan.dcTable[i] = s[1] >> 4;
        scan.acTable[i] = s[1] & 15;
        if (scan.pass == Pass::Skip)
            continue;
        if (scan.pass == Pass::AcFirst) {
            if (!tables.ac[static_cast<std::size_t>(scan.acTable[i])].defined)
                return false;
            scan.components.push_back(index);
            continue;
        }
        // What this scan may bring for the component, given what the earlier scans brought.
        const bool fits = scan.pass == Pass::Sequential ? !c->read
                          : scan.pass == Pass::DcFirst  ? c->dcShift < 0
                                                        : c->dcShift == high && low == high - 1;
        if (!fits || (scan.pass != Pass::DcRefine && !tables.dc[static_cast<std::size_t>(scan.dcTable[i])].defined) ||
            (scan.pass == Pass::Sequential && !tables.ac[static_cast<std::size_t>(scan.acTable[i])].defined))
            return false;
        if (scan.pass != Pass::DcRefine) {
            if (!tables.quantDefined[static_cast<std::size_t>(c->quantTable)])
                return false;
            c->quant = tables.quant[static_cast<std::size_t>(c->quantTable)];
        }
        scan.components.push_back(index);
    }
    return true;
}

// One marker segment before a scan, read into `header`; the scan header ends the walk.
Walk ReadSegment(JpegHeader& header, std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
    switch (marker) {
        case 0xDB:  // quantisation tables
            return ReadQuantTables(body, length, header.tables) ? Walk::Next : Walk::Fail;
        case 0xC4:  // Huffman tables
            return ReadHuffmanTables(body, length, header.tables) ? Walk::Next : Walk::Fail;
        case 0xDD:  // restart interval
            if (length < 2)
                return Walk::Fail;
            header.tables.restartInterval = static_cast<int>(Read16(body));
            return Walk::Next;
        case 0xEE:  // Adobe: transform 0 means the three components are red, green and blue
            header.adobeRgb = header.adobeRgb || (length >= 12 && std::memcmp(body, "Adobe", 5) == 0 && body[11] == 0);
            return Walk::Next;
        case 0xC0:  // baseline, extended sequential and progressive Huffman frames
        case 0xC1:
        case 0xC2:
            return ReadFrameHeader(marker, body, length, header.frame) ? Walk::Next : Walk::Fail;
        case 0xDA:
            return ReadScanHeader(body, length, header) ? Walk::Stop : Walk::Fail;
        default:
            return IsFrameHeader(marker) ? Walk::Fail : Walk::Next;  // other coding processes
    }
}

std::size_t ReadSegmentsToScan(const std::uint8_t* data, std::size_t size, std::size_t pos, JpegHeader& header) {
    return WalkSegments(data, size, pos, [&](std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
        return ReadSegment(header, marker, body, length);
    });
}

// The frame's units and each component's blocks in them. A single component is stored block by block; several are
// interleaved in units of h x v blocks each.
bool LayOutFrame(Frame& frame) {
    std::vector<Component>& components = frame.components;
    const bool several = components.size() > 1;
    for (Component& c : components) {
        if (!several)
            c.h = c.v = 1;
        frame.hMax = std::max(frame.hMax, c.h);
        frame.vMax = std::max(frame.vMax, c.v);
    }
    frame.unitsWide = (frame.width + 8 * frame.hMax - 1) / (8 * frame.hMax);
    frame.unitsHigh = (frame.height + 8 * frame.vMax - 1) / (8 * frame.vMax);
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = components[i];
        // A block covers a whole number of pixels of the eighth, 1, 2 or 4 each way; other samplings go to the codecs.
        c.fh = frame.hMax / c.h;
        c.fv = frame.vMax / c.v;
        if (frame.hMax % c.h || frame.vMax % c.v || c.fh == 3 || c.fv == 3)
            return false;
        // Read from its DC alone, a coarse luma would halve the eighth's resolution: such files go to the codecs.
        if (frame.progressive && i == 0 && c.Coarse())
            return false;
        c.blocksWide = frame.unitsWide * c.h;
        c.blocksHigh = frame.unitsHigh * c.v;
        c.ownBlocksWide = ((frame.width * c.h + frame.hMax - 1) / frame.hMax + 7) / 8;
        c.ownBlocksHigh = ((frame.height * c.v + frame.vMax - 1) / frame.vMax + 7) / 8;
    }
    return true;
}

}  // namespace

bool ReadHeader(const std::uint8_t* data, std::size_t size, JpegHeader& header) {
    header.scanStart = ReadSegmentsToScan(data, size, 2, header);
    if (!header.scanStart || header.adobeRgb)
        return false;
    const Frame& frame = header.frame;
    const std::vector<Component>& c = frame.components;
    if (c.size() == 3 && c[0].id == 'R' && c[1].id == 'G' && c[2].id == 'B')
        return false;
    // Also refuses a frame without width or height.
    if (!PlausiblePictureSize(frame.width, frame.height, static_cast<long long>(size)))
        return false;
    return LayOutFrame(header.frame);
}

bool ReadNextScanHeader(const std::uint8_t* data, std::size_t size, std::size_t marker, JpegHeader& header) {
    header.scanStart = ReadSegmentsToScan(data, size, marker, header);
    return header.scanStart != 0;
}

}  // namespace lumaret::jpeg

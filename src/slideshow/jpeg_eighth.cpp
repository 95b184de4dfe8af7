#include "slideshow/jpeg_eighth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "slideshow/decode_request.h"
#include "slideshow/picture_orientation.h"

namespace lumaret {
namespace {

enum class Walk { Next, Stop, Fail };

unsigned Read16(const std::uint8_t* p) {
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// Calls segment(marker, body, length) for each marker segment after the start of image, until it answers Stop
// (true) or Fail (false). Bytes between segments other than fill bytes end the walk as damage: a JPEG file carries
// none, and junk named .jpg is refused here at once.
template <typename Segment>
bool WalkSegments(const std::uint8_t* data, std::size_t size, Segment&& segment) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    std::size_t pos = 2;
    for (;;) {
        if (pos >= size || data[pos] != 0xFF)
            return false;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        const std::uint8_t marker = data[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a segment
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || size - pos < 2)
            return false;
        const std::size_t length = Read16(data + pos);
        if (length < 2 || length > size - pos)
            return false;
        switch (segment(marker, data + pos + 2, length - 2)) {
            case Walk::Stop:
                return true;
            case Walk::Fail:
                return false;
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

// A Huffman table: codes of up to 9 bits are looked up at once, longer ones by the canonical code ranges.
struct HuffmanTable {
    static constexpr int kFastBits = 9;
    bool defined = false;
    std::array<std::uint16_t, 1 << kFastBits> fast{};  // (length << 8) | symbol; 0 for a longer code
    std::array<int, 17> maxCode{};
    std::array<int, 17> minCode{};
    std::array<int, 17> firstSymbol{};
    std::array<std::uint8_t, 256> symbols{};

    // Builds the table from the 16 code counts and the symbols of a table definition; false when they do not
    // make a prefix code.
    bool Build(const std::uint8_t* counts, const std::uint8_t* values, int total) {
        fast.fill(0);
        std::memcpy(symbols.data(), values, static_cast<std::size_t>(total));
        int code = 0;
        int k = 0;
        for (int length = 1; length <= 16; ++length) {
            minCode[length] = code;
            firstSymbol[length] = k;
            for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
                if (code >= (1 << length))
                    return false;
                if (length <= kFastBits) {
                    const int shift = kFastBits - length;
                    for (int j = 0; j < (1 << shift); ++j)
                        fast[static_cast<std::size_t>((code << shift) | j)] =
                            static_cast<std::uint16_t>((length << 8) | values[k]);
                }
            }
            maxCode[length] = counts[length - 1] ? code - 1 : -1;
            code <<= 1;
        }
        defined = true;
        return true;
    }
};

// The entropy-coded bytes as bits, with the stuffed zero after each 0xFF byte taken out. At a marker or at the end
// of the data it hands out zero bits and counts them, so that a stream that runs short shows as damage.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {}

    void Fill() {
        while (count_ <= 56) {
            std::uint8_t byte = 0;
            if (pos_ < size_ && data_[pos_] != 0xFF) {
                byte = data_[pos_++];
            } else if (pos_ + 1 < size_ && data_[pos_ + 1] == 0x00) {
                byte = 0xFF;
                pos_ += 2;
            } else {
                ++padding_;
            }
            bits_ |= static_cast<std::uint64_t>(byte) << (56 - count_);
            count_ += 8;
        }
    }
    // At least 32 bits are ready after this.
    void Ensure() {
        if (count_ < 32)
            Fill();
    }
    unsigned Peek(int n) const { return static_cast<unsigned>(bits_ >> (64 - n)); }
    void Skip(int n) {
        bits_ <<= n;
        count_ -= n;
    }
    int Take(int n) {
        const int value = static_cast<int>(Peek(n));
        Skip(n);
        return value;
    }
    // True while no bit beyond the data has been used.
    bool Intact() const { return padding_ * 8 <= static_cast<std::size_t>(count_); }
    // Steps over the restart marker that must follow; false when there is none.
    bool Restart() {
        if (!Intact())
            return false;
        bits_ = 0;
        count_ = 0;
        padding_ = 0;
        if (pos_ >= size_ || data_[pos_] != 0xFF)
            return false;
        while (pos_ < size_ && data_[pos_] == 0xFF)
            ++pos_;
        if (pos_ >= size_ || data_[pos_] < 0xD0 || data_[pos_] > 0xD7)
            return false;
        ++pos_;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    std::size_t padding_ = 0;
};

// The next symbol of `table`; -1 for a code the table does not hold. Needs 16 bits ready.
int DecodeSymbol(BitReader& bits, const HuffmanTable& table) {
    const std::uint16_t entry = table.fast[bits.Peek(HuffmanTable::kFastBits)];
    if (entry) {
        bits.Skip(entry >> 8);
        return entry & 0xFF;
    }
    for (int length = HuffmanTable::kFastBits + 1; length <= 16; ++length) {
        const int code = static_cast<int>(bits.Peek(length));
        if (code <= table.maxCode[length]) {
            bits.Skip(length);
            const int index = table.firstSymbol[length] + code - table.minCode[length];
            return index < 256 ? table.symbols[static_cast<std::size_t>(index)] : -1;
        }
    }
    return -1;
}

struct Component {
    int id = 0;
    int h = 1;
    int v = 1;
    int quant = 0;
    int dcTable = 0;
    int acTable = 0;
    int blocksWide = 0;
    int blocksHigh = 0;
    std::vector<std::int16_t> dc;  // the DC coefficient of each block, before dequantisation
};

// Reads one block: its DC coefficient into `predictor`, its other coefficients skipped.
bool ReadBlock(BitReader& bits, const HuffmanTable& dcTable, const HuffmanTable& acTable, int& predictor) {
    bits.Ensure();
    const int size = DecodeSymbol(bits, dcTable);
    if (size < 0 || size > 11)
        return false;
    if (size) {
        int diff = bits.Take(size);
        if (diff < (1 << (size - 1)))
            diff -= (1 << size) - 1;
        // A damaged stream must not run the predictor out of range; real ones stay within +-2048.
        predictor = std::clamp(predictor + diff, -32768, 32767);
    }
    for (int k = 1; k < 64;) {
        bits.Ensure();
        const int symbol = DecodeSymbol(bits, acTable);
        if (symbol < 0)
            return false;
        const int run = symbol >> 4;
        const int bitsOfValue = symbol & 15;
        if (bitsOfValue == 0) {
            if (run != 15)
                break;  // end of block
            k += 16;
            continue;
        }
        k += run;
        if (k > 63)
            return false;
        bits.Skip(bitsOfValue);
        ++k;
    }
    return true;
}

std::uint8_t Clamp8(long long value) {
    return static_cast<std::uint8_t>(std::clamp<long long>(value, 0, 255));
}

// The average sample of a block from its DC coefficient: the coefficient is eight times the average, less the
// level shift of 128.
int BlockAverage(int dc, int quant) {
    const long long value = static_cast<long long>(dc) * quant;
    return Clamp8((value >= 0 ? value + 4 : value - 4) / 8 + 128);
}

}  // namespace

std::optional<JpegFacts> ReadJpegFacts(const std::uint8_t* data, std::size_t size) {
    JpegFacts facts;
    const bool found = WalkSegments(data, size, [&](std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
        if (marker == 0xE1 && facts.orientation == 1)
            facts.orientation = ExifOrientation(body, length);
        if (marker == 0xDA || (IsFrameHeader(marker) && length < 6))
            return Walk::Fail;
        if (!IsFrameHeader(marker))
            return Walk::Next;
        facts.height = static_cast<int>(Read16(body + 1));
        facts.width = static_cast<int>(Read16(body + 3));
        facts.sequential = (marker == 0xC0 || marker == 0xC1) && body[0] == 8;
        return Walk::Stop;
    });
    if (!found || facts.width <= 0 || facts.height <= 0)
        return std::nullopt;
    return facts;
}

std::optional<Pixels> DecodeJpegEighth(const std::uint8_t* data, std::size_t size) {
    std::array<int, 4> quant{};
    std::array<bool, 4> quantDefined{};
    std::array<HuffmanTable, 4> dcTables;
    std::array<HuffmanTable, 4> acTables;
    std::vector<Component> components;
    int width = 0;
    int height = 0;
    int restartInterval = 0;
    bool rgb = false;
    std::size_t scanStart = 0;

    const bool found = WalkSegments(data, size, [&](std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
        switch (marker) {
            case 0xDB:  // quantisation tables: only the first (DC) entry matters
                for (std::size_t at = 0; at < length;) {
                    const int precision = body[at] >> 4;
                    const int id = body[at] & 15;
                    const std::size_t entries = precision ? 128 : 64;
                    if (precision > 1 || id > 3 || length - at - 1 < entries)
                        return Walk::Fail;
                    quant[static_cast<std::size_t>(id)] =
                        precision ? static_cast<int>(Read16(body + at + 1)) : body[at + 1];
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
                    if (!table.Build(body + at + 1, body + at + 17, total))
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
            case 0xC0:
            case 0xC1: {
                if (length < 6 || body[0] != 8 || !components.empty())
                    return Walk::Fail;
                height = static_cast<int>(Read16(body + 1));
                width = static_cast<int>(Read16(body + 3));
                const int count = body[5];
                if ((count != 1 && count != 3) || length < 6 + 3 * static_cast<std::size_t>(count))
                    return Walk::Fail;
                for (int i = 0; i < count; ++i) {
                    const std::uint8_t* c = body + 6 + 3 * i;
                    Component component;
                    component.id = c[0];
                    component.h = c[1] >> 4;
                    component.v = c[1] & 15;
                    component.quant = c[2];
                    if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 || component.quant > 3)
                        return Walk::Fail;
                    components.push_back(component);
                }
                return Walk::Next;
            }
            case 0xDA: {  // the first scan must hold every component
                if (components.empty() || length < 1 || body[0] != components.size() ||
                    length < 1 + 2 * components.size() + 3)
                    return Walk::Fail;
                for (std::size_t i = 0; i < components.size(); ++i) {
                    const std::uint8_t* c = body + 1 + 2 * i;
                    if (c[0] != components[i].id || (c[1] >> 4) > 3 || (c[1] & 15) > 3)
                        return Walk::Fail;
                    components[i].dcTable = c[1] >> 4;
                    components[i].acTable = c[1] & 15;
                }
                scanStart = static_cast<std::size_t>(body + length - data);
                return Walk::Stop;
            }
            default:
                return IsFrameHeader(marker) ? Walk::Fail : Walk::Next;  // other coding processes
        }
    });
    if (!found || width <= 0 || height <= 0 || rgb)
        return std::nullopt;
    if (components.size() == 3 && components[0].id == 'R' && components[1].id == 'G' && components[2].id == 'B')
        return std::nullopt;
    for (const Component& c : components) {
        if (!quantDefined[static_cast<std::size_t>(c.quant)] ||
            !dcTables[static_cast<std::size_t>(c.dcTable)].defined ||
            !acTables[static_cast<std::size_t>(c.acTable)].defined)
            return std::nullopt;
    }

    // A single component is stored block by block; several are interleaved in units of h x v blocks each.
    const bool interleaved = components.size() > 1;
    int hMax = 1;
    int vMax = 1;
    for (const Component& c : components) {
        hMax = std::max(hMax, interleaved ? c.h : 1);
        vMax = std::max(vMax, interleaved ? c.v : 1);
    }
    const int unitsWide = (width + 8 * hMax - 1) / (8 * hMax);
    const int unitsHigh = (height + 8 * vMax - 1) / (8 * vMax);
    // Each block takes at least two bits; a header that claims more blocks than the data can hold lies.
    long long blocks = 0;
    for (Component& c : components) {
        c.blocksWide = unitsWide * (interleaved ? c.h : 1);
        c.blocksHigh = unitsHigh * (interleaved ? c.v : 1);
        blocks += static_cast<long long>(c.blocksWide) * c.blocksHigh;
    }
    if (!PlausiblePictureSize(width, height, static_cast<long long>(size)) ||
        blocks / 4 > static_cast<long long>(size - scanStart))
        return std::nullopt;
    for (Component& c : components)
        c.dc.assign(static_cast<std::size_t>(c.blocksWide) * static_cast<std::size_t>(c.blocksHigh), 0);

    BitReader bits(data, size, scanStart);
    std::array<int, 3> predictors{};
    const long long units = static_cast<long long>(unitsWide) * unitsHigh;
    for (long long unit = 0; unit < units; ++unit) {
        if (restartInterval && unit > 0 && unit % restartInterval == 0) {
            if (!bits.Restart())
                return std::nullopt;
            predictors.fill(0);
        }
        const int unitX = static_cast<int>(unit % unitsWide);
        const int unitY = static_cast<int>(unit / unitsWide);
        for (std::size_t i = 0; i < components.size(); ++i) {
            Component& c = components[i];
            const int h = interleaved ? c.h : 1;
            const int v = interleaved ? c.v : 1;
            for (int by = 0; by < v; ++by) {
                for (int bx = 0; bx < h; ++bx) {
                    if (!ReadBlock(bits, dcTables[static_cast<std::size_t>(c.dcTable)],
                                   acTables[static_cast<std::size_t>(c.acTable)], predictors[i]))
                        return std::nullopt;
                    const std::size_t at =
                        static_cast<std::size_t>(unitY * v + by) * static_cast<std::size_t>(c.blocksWide) +
                        static_cast<std::size_t>(unitX * h + bx);
                    c.dc[at] = static_cast<std::int16_t>(predictors[i]);
                }
            }
        }
    }
    if (!bits.Intact())
        return std::nullopt;

    Pixels out((width + 7) / 8, (height + 7) / 8);
    // The sample of component c under output pixel (x, y), at the component's own resolution.
    auto sample = [&](const Component& c, int x, int y) {
        const int h = interleaved ? c.h : 1;
        const int v = interleaved ? c.v : 1;
        const std::size_t at = static_cast<std::size_t>(y * v / vMax) * static_cast<std::size_t>(c.blocksWide) +
                               static_cast<std::size_t>(x * h / hMax);
        return BlockAverage(c.dc[at], quant[static_cast<std::size_t>(c.quant)]);
    };
    for (int y = 0; y < out.height; ++y) {
        Argb* row = out.Row(y);
        for (int x = 0; x < out.width; ++x) {
            const int luma = sample(components[0], x, y);
            if (components.size() == 1) {
                const Argb grey = static_cast<Argb>(luma);
                row[x] = (grey << 16) | (grey << 8) | grey;
                continue;
            }
            // YCbCr to RGB as JFIF defines it, in 16-bit fixed point.
            const long long cb = sample(components[1], x, y) - 128;
            const long long cr = sample(components[2], x, y) - 128;
            const long long y16 = (static_cast<long long>(luma) << 16) + (1 << 15);
            const Argb r = Clamp8((y16 + 91881 * cr) >> 16);
            const Argb g = Clamp8((y16 - 22554 * cb - 46802 * cr) >> 16);
            const Argb b = Clamp8((y16 + 116130 * cb) >> 16);
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    return out;
}

}  // namespace lumaret

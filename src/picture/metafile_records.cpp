#include "picture/metafile_records.h"

#include <algorithm>

namespace lumaret {

namespace {

std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::int32_t ReadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(ReadU32(p));
}

void WriteU16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::uint8_t* p, std::uint32_t value) {
    WriteU16(p, value & 0xFFFF);
    WriteU16(p + 2, value >> 16);
}

// a * b / c rounded to the nearest, halves away from zero, as the system's MulDiv rounds.
long long RoundedMulDiv(long long a, long long b, long long c) {
    const long long product = a * b;
    return product >= 0 ? (product + c / 2) / c : -((-product + c / 2) / c);
}

// A bitmap's colour space: a linked profile names a file, an embedded one is a profile GDI would load.
constexpr std::uint32_t kProfileLinked = 0x4C494E4B;    // 'LINK'
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'
constexpr std::uint32_t kColorSpaceTypeOffset = 56;     // in a version 4 or 5 bitmap header

// True when the bitmap header at `offset` (inside a record of `size` bytes, `length` bytes long) asks for a colour
// profile.
bool BitmapAsksForProfile(const std::uint8_t* record, std::size_t offset, std::size_t length) {
    if (length < 4)
        return false;
    const std::uint32_t headerSize = ReadU32(record + offset);
    if (headerSize < kColorSpaceTypeOffset + 4 || headerSize > length)
        return false;
    const std::uint32_t type = ReadU32(record + offset + kColorSpaceTypeOffset);
    return type == kProfileLinked || type == kProfileEmbedded;
}

// Where an enhanced-metafile record keeps the offset and length of a bitmap header it carries.
struct BitmapFields {
    std::uint32_t type;
    std::size_t offsetAt;
    std::size_t lengthAt;
};
constexpr BitmapFields kEnhancedBitmaps[] = {
    {76, 84, 88},    // EMR_BITBLT
    {77, 84, 88},    // EMR_STRETCHBLT
    {78, 84, 88},    // EMR_MASKBLT, source
    {78, 112, 116},  // EMR_MASKBLT, mask
    {79, 96, 100},   // EMR_PLGBLT, source
    {79, 124, 128},  // EMR_PLGBLT, mask
    {80, 48, 52},    // EMR_SETDIBITSTODEVICE
    {81, 48, 52},    // EMR_STRETCHDIBITS
    {93, 16, 20},    // EMR_CREATEMONOBRUSH
    {94, 16, 20},    // EMR_CREATEDIBPATTERNBRUSHPT
    {95, 12, 16},    // EMR_EXTCREATEPEN
    {114, 84, 88},   // EMR_ALPHABLEND
    {116, 84, 88},   // EMR_TRANSPARENTBLT
};

// The bitmaps of a kept enhanced-metafile record: kPlay when none asks for a colour profile, kRefuse when one does,
// nullopt when a bitmap's place does not fit the record.
std::optional<MetafileRecordUse> CheckEnhancedBitmaps(std::uint32_t type,
                                                      const std::uint8_t* record,
                                                      std::size_t size) {
    for (const auto& fields : kEnhancedBitmaps) {
        if (fields.type != type)
            continue;
        if (size < fields.lengthAt + 4)
            return std::nullopt;
        const std::uint64_t offset = ReadU32(record + fields.offsetAt);
        const std::uint64_t length = ReadU32(record + fields.lengthAt);
        if (length == 0)
            continue;
        if (offset + length > size)
            return std::nullopt;
        if (BitmapAsksForProfile(record, static_cast<std::size_t>(offset), static_cast<std::size_t>(length)))
            return MetafileRecordUse::kRefuse;
    }
    return MetafileRecordUse::kPlay;
}

// Where a Windows-metafile record's device-independent bitmap starts; it runs to the record's end.
std::size_t WindowsBitmapOffset(std::uint16_t function) {
    switch (function) {
        case 0x0142:
            return 10;  // META_DIBCREATEPATTERNBRUSH
        case 0x0940:
            return 22;  // META_DIBBITBLT
        case 0x0B41:
            return 26;  // META_DIBSTRETCHBLT
        case 0x0D33:
            return 24;  // META_SETDIBTODEV
        case 0x0F43:
            return 28;  // META_STRETCHDIB
        default:
            return 0;
    }
}

constexpr std::uint32_t kEnhancedHeader = 1;
constexpr std::uint32_t kEnhancedEnd = 14;
constexpr std::uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kEnhancedHeaderSize = 88;           // the header's fields up to its millimetre size

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWindowsHeaderSize = 18;
constexpr std::uint16_t kWindowsEnd = 0x0000;

}  // namespace

MetafileRecordUse EnhancedRecordUse(std::uint32_t type) {
    // Drawing records and the state they draw with: lines, curves, shapes, paths, regions, text, fonts, pens,
    // brushes, palettes, bitmaps, clipping, transforms and mapping modes.
    if ((type >= 2 && type <= 13) || (type >= 15 && type <= 68) || (type >= 71 && type <= 97) || type == 108 ||
        type == 114 || type == 115 || type == 116 || type == 118 || type == 120)
        return MetafileRecordUse::kPlay;
    switch (type) {
        case 70:  // EMR_GDICOMMENT: private data of the program that wrote the file, nothing GDI draws
        case 98:  // EMR_SETICMMODE: colour management is left as the banner's bitmap has it
            return MetafileRecordUse::kLeave;
        default:
            // The colour-space and colour-profile records (99-101, 111-113, 121, 122) name files, UNC paths included;
            // OpenGL records (102-104), escapes to a driver (105, 106, 110), font-mapping records (109, 119), a second
            // header, an end record out of place and any type not defined.
            return MetafileRecordUse::kRefuse;
    }
}

MetafileRecordUse WindowsRecordUse(std::uint16_t function) {
    switch (function) {
        case 0x001E:  // META_SAVEDC
        case 0x0035:  // META_REALIZEPALETTE
        case 0x0037:  // META_SETPALENTRIES
        case 0x00F7:  // META_CREATEPALETTE
        case 0x0102:  // META_SETBKMODE
        case 0x0103:  // META_SETMAPMODE
        case 0x0104:  // META_SETROP2
        case 0x0105:  // META_SETRELABS
        case 0x0106:  // META_SETPOLYFILLMODE
        case 0x0107:  // META_SETSTRETCHBLTMODE
        case 0x0108:  // META_SETTEXTCHAREXTRA
        case 0x0127:  // META_RESTOREDC
        case 0x012A:  // META_INVERTREGION
        case 0x012B:  // META_PAINTREGION
        case 0x012C:  // META_SELECTCLIPREGION
        case 0x012D:  // META_SELECTOBJECT
        case 0x012E:  // META_SETTEXTALIGN
        case 0x0139:  // META_RESIZEPALETTE
        case 0x0142:  // META_DIBCREATEPATTERNBRUSH
        case 0x0149:  // META_SETLAYOUT
        case 0x01F0:  // META_DELETEOBJECT
        case 0x01F9:  // META_CREATEPATTERNBRUSH
        case 0x0201:  // META_SETBKCOLOR
        case 0x0209:  // META_SETTEXTCOLOR
        case 0x020A:  // META_SETTEXTJUSTIFICATION
        case 0x020B:  // META_SETWINDOWORG
        case 0x020C:  // META_SETWINDOWEXT
        case 0x020D:  // META_SETVIEWPORTORG
        case 0x020E:  // META_SETVIEWPORTEXT
        case 0x020F:  // META_OFFSETWINDOWORG
        case 0x0211:  // META_OFFSETVIEWPORTORG
        case 0x0213:  // META_LINETO
        case 0x0214:  // META_MOVETO
        case 0x0220:  // META_OFFSETCLIPRGN
        case 0x0228:  // META_FILLREGION
        case 0x0231:  // META_SETMAPPERFLAGS
        case 0x0234:  // META_SELECTPALETTE
        case 0x02FA:  // META_CREATEPENINDIRECT
        case 0x02FB:  // META_CREATEFONTINDIRECT
        case 0x02FC:  // META_CREATEBRUSHINDIRECT
        case 0x0324:  // META_POLYGON
        case 0x0325:  // META_POLYLINE
        case 0x0410:  // META_SCALEWINDOWEXT
        case 0x0412:  // META_SCALEVIEWPORTEXT
        case 0x0415:  // META_EXCLUDECLIPRECT
        case 0x0416:  // META_INTERSECTCLIPRECT
        case 0x0418:  // META_ELLIPSE
        case 0x0419:  // META_FLOODFILL
        case 0x041B:  // META_RECTANGLE
        case 0x041F:  // META_SETPIXEL
        case 0x0429:  // META_FRAMEREGION
        case 0x0436:  // META_ANIMATEPALETTE
        case 0x0521:  // META_TEXTOUT
        case 0x0538:  // META_POLYPOLYGON
        case 0x0548:  // META_EXTFLOODFILL
        case 0x061C:  // META_ROUNDRECT
        case 0x061D:  // META_PATBLT
        case 0x06FF:  // META_CREATEREGION
        case 0x0817:  // META_ARC
        case 0x081A:  // META_PIE
        case 0x0830:  // META_CHORD
        case 0x0922:  // META_BITBLT
        case 0x0940:  // META_DIBBITBLT
        case 0x0A32:  // META_EXTTEXTOUT
        case 0x0B23:  // META_STRETCHBLT
        case 0x0B41:  // META_DIBSTRETCHBLT
        case 0x0D33:  // META_SETDIBTODEV
        case 0x0F43:  // META_STRETCHDIB
            return MetafileRecordUse::kPlay;
        case 0x0626:  // META_ESCAPE: driver data and comments, among them a whole enhanced metafile GDI would rebuild
            return MetafileRecordUse::kLeave;
        default:
            return MetafileRecordUse::kRefuse;
    }
}

std::optional<MetafileSize> EnhancedMetafileSize(std::int32_t boundsLeft,
                                                 std::int32_t boundsTop,
                                                 std::int32_t boundsRight,
                                                 std::int32_t boundsBottom,
                                                 std::int32_t frameLeft,
                                                 std::int32_t frameTop,
                                                 std::int32_t frameRight,
                                                 std::int32_t frameBottom,
                                                 int maxSide) {
    // The bounds are inclusive device pixels of the reference device; a file without them falls back to its frame.
    long long width = static_cast<long long>(boundsRight) - boundsLeft + 1;
    long long height = static_cast<long long>(boundsBottom) - boundsTop + 1;
    if (width <= 1 || height <= 1) {
        width = RoundedMulDiv(static_cast<long long>(frameRight) - frameLeft, 96, 2540);
        height = RoundedMulDiv(static_cast<long long>(frameBottom) - frameTop, 96, 2540);
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return MetafileSize{static_cast<int>(std::min<long long>(width, maxSide)),
                        static_cast<int>(std::min<long long>(height, maxSide))};
}

FilteredEnhancedMetafile FilterEnhancedMetafile(const std::uint8_t* data, std::size_t size) {
    FilteredEnhancedMetafile out;
    if (!data || size < kEnhancedHeaderSize || ReadU32(data) != kEnhancedHeader ||
        ReadU32(data + 40) != kEnhancedSignature)
        return out;
    const std::size_t headerSize = ReadU32(data + 4);
    if (headerSize < kEnhancedHeaderSize || headerSize > size || headerSize % 4 != 0)
        return out;
    const auto pictureSize = EnhancedMetafileSize(ReadI32(data + 8), ReadI32(data + 12), ReadI32(data + 16),
                                                  ReadI32(data + 20), ReadI32(data + 24), ReadI32(data + 28),
                                                  ReadI32(data + 32), ReadI32(data + 36), kMaxMetafileSide);
    if (!pictureSize)
        return out;
    out.bytes.assign(data, data + headerSize);
    std::uint32_t records = 1;
    for (std::size_t at = headerSize;;) {
        if (size - at < 8)
            return FilteredEnhancedMetafile{};
        const std::uint8_t* record = data + at;
        const std::uint32_t type = ReadU32(record);
        const std::size_t length = ReadU32(record + 4);
        if (length < 8 || length % 4 != 0 || length > size - at)
            return FilteredEnhancedMetafile{};
        MetafileRecordUse use = type == kEnhancedEnd ? MetafileRecordUse::kPlay : EnhancedRecordUse(type);
        if (use == MetafileRecordUse::kPlay) {
            const auto bitmaps = CheckEnhancedBitmaps(type, record, length);
            if (!bitmaps)
                return FilteredEnhancedMetafile{};
            use = *bitmaps;
        }
        if (use == MetafileRecordUse::kRefuse) {
            FilteredEnhancedMetafile refused;
            refused.check = MetafileCheck::kRefused;
            return refused;
        }
        if (use == MetafileRecordUse::kPlay) {
            out.bytes.insert(out.bytes.end(), record, record + length);
            ++records;
        }
        at += length;
        if (type == kEnhancedEnd)
            break;  // anything after the end record is never played
    }
    WriteU32(out.bytes.data() + 48, static_cast<std::uint32_t>(out.bytes.size()));
    WriteU32(out.bytes.data() + 52, records);
    out.size = *pictureSize;
    out.check = MetafileCheck::kPlayable;
    return out;
}

FilteredWindowsMetafile FilterWindowsMetafile(const std::uint8_t* data, std::size_t size) {
    FilteredWindowsMetafile out;
    if (!data)
        return out;
    std::optional<MetafileExtent> extent;
    if (size > kPlaceableSize && ReadU32(data) == kPlaceableKey) {
        // The bounding box in metafile units and the units per inch give the size.
        const int left = static_cast<std::int16_t>(ReadU16(data + 6));
        const int top = static_cast<std::int16_t>(ReadU16(data + 8));
        const int right = static_cast<std::int16_t>(ReadU16(data + 10));
        const int bottom = static_cast<std::int16_t>(ReadU16(data + 12));
        const int inch = ReadU16(data + 14) == 0 ? 1440 : ReadU16(data + 14);
        extent = MetafileExtent{static_cast<int>(RoundedMulDiv(right - left, 2540, inch)),
                                static_cast<int>(RoundedMulDiv(bottom - top, 2540, inch))};
        data += kPlaceableSize;
        size -= kPlaceableSize;
    }
    const std::uint16_t kind = size >= kWindowsHeaderSize ? ReadU16(data) : 0;
    if ((kind != 1 && kind != 2) || ReadU16(data + 2) != kWindowsHeaderSize / 2)
        return out;
    out.bytes.assign(data, data + kWindowsHeaderSize);
    std::uint32_t largestRecord = 0;  // in 16-bit words
    for (std::size_t at = kWindowsHeaderSize;;) {
        if (size - at < 6)
            return FilteredWindowsMetafile{};
        const std::uint8_t* record = data + at;
        const std::uint64_t words = ReadU32(record);
        const std::uint16_t function = ReadU16(record + 4);
        if (words < 3 || words > (size - at) / 2)
            return FilteredWindowsMetafile{};
        const std::size_t length = static_cast<std::size_t>(words * 2);
        MetafileRecordUse use = function == kWindowsEnd ? MetafileRecordUse::kPlay : WindowsRecordUse(function);
        const std::size_t bitmapAt = WindowsBitmapOffset(function);
        if (use == MetafileRecordUse::kPlay && bitmapAt != 0 && bitmapAt < length &&
            BitmapAsksForProfile(record, bitmapAt, length - bitmapAt))
            use = MetafileRecordUse::kRefuse;
        if (use == MetafileRecordUse::kRefuse) {
            FilteredWindowsMetafile refused;
            refused.check = MetafileCheck::kRefused;
            return refused;
        }
        if (use == MetafileRecordUse::kPlay) {
            out.bytes.insert(out.bytes.end(), record, record + length);
            largestRecord = std::max(largestRecord, static_cast<std::uint32_t>(words));
        }
        at += length;
        if (function == kWindowsEnd)
            break;
    }
    WriteU32(out.bytes.data() + 6, static_cast<std::uint32_t>(out.bytes.size() / 2));
    WriteU32(out.bytes.data() + 12, largestRecord);
    out.extent = extent;
    out.check = MetafileCheck::kPlayable;
    return out;
}

}  // namespace lumaret

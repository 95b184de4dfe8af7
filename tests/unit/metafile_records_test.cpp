/*
 * Metafiles are built here byte by byte, passed to the filters and judged by the verdict, the
 * bytes that come out and the size. The builders nest: number writers fill records, and records
 * are joined behind a header and closed by an end record. Broken input is mostly a well-formed
 * file with one byte overwritten at a fixed offset. Those offsets depend on the builders' layout,
 * with the first record at byte 108 of an enhanced metafile and at byte 18 of a Windows one, so
 * the two must change together.
 */
#include "picture/metafile_records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace lumaret {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first. Bits above the lower 16 are dropped, so callers may pass a wider number.
void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The top byte is widened before its shift: promoted to a plain int, a byte of 0x80 or more would
// run into the sign bit. There is no bounds check, so tests first assert that the filter returned
// a file.
std::uint32_t Get32(const Bytes& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// One enhanced-metafile record: its type, its length, then `body` padded to whole 32-bit words.
Bytes EnhancedRecord(std::uint32_t type, Bytes body = {}) {
    // Padding comes before the length is written and is counted in it: a body of one byte grows to
    // four and gives a record of length 12.
    while (body.size() % 4 != 0)
        body.push_back(0);
    Bytes record;
    Put32(record, type);
    Put32(record, static_cast<std::uint32_t>(8 + body.size()));
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Ends with a zero unit, so the size of the result is the name's length in bytes with its
// terminator.
Bytes Wide(const std::u16string& text) {
    Bytes out;
    for (char16_t c : text)
        Put16(out, c);
    Put16(out, 0);
    return out;
}

// A bitmap header of `size` bytes whose colour-space type (version 4 and 5 headers) is `colourSpace`.
Bytes BitmapHeader(std::uint32_t size, std::uint32_t colourSpace) {
    Bytes header;
    Put32(header, size);
    Put32(header, 1);      // width
    Put32(header, 1);      // height
    Put16(header, 1);      // planes
    Put16(header, 32);     // bits per pixel
    // The fields so far take 16 bytes. Filling up to 56 puts the colour-space type at the offset
    // where version 4 and 5 headers have it.
    header.resize(56, 0);  // compression, image size, resolutions, colours, masks
    Put32(header, colourSpace);
    // For size 40 this cuts the colour-space type off again, so such a header has none whatever
    // was passed in. For 108 and 124 it adds zeros.
    header.resize(size, 0);
    return header;
}

// EMR_STRETCHDIBITS carrying `header` and one pixel.
Bytes StretchDibits(const Bytes& header) {
    // Offsets in the record count from its type field, which with the length takes 8 bytes that
    // EnhancedRecord adds later. Hence the "- 8" wherever an offset is used on `body`.
    Bytes body(72 - 8, 0);
    const std::uint32_t bmiAt = 80;
    auto set = [&](size_t fieldAt, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            body[fieldAt - 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    set(48, bmiAt);
    set(52, static_cast<std::uint32_t>(header.size()));
    set(56, bmiAt + static_cast<std::uint32_t>(header.size()));
    set(60, 4);
    // With a 40-byte header: the header is at 80, its size is 40, the pixels are at 120 and take 4
    // bytes, so the record is 124 bytes long.
    body.resize(bmiAt - 8, 0);
    body.insert(body.end(), header.begin(), header.end());
    Put32(body, 0x00FF0000);
    return EnhancedRecord(81, body);
}

// An enhanced metafile: a header with 60 x 30 device bounds and a frame, the records, an end record.
Bytes Enhanced(const std::vector<Bytes>& records, bool withEnd = true) {
    Bytes body;
    // Bounds first, then the frame. Bounds include their last pixel, so 0 to 59 is 60 wide. The
    // frame is in hundredths of a millimetre, and 1587 is about 60 pixels at 96 DPI.
    for (std::int32_t value : {0, 0, 59, 29, 0, 0, 1587, 793})
        Put32(body, static_cast<std::uint32_t>(value));
    Put32(body, 0x464D4520);  // signature
    Put32(body, 0x10000);     // version
    Put32(body, 0);           // bytes, records: the filter writes its own
    Put32(body, 0);
    Put32(body, 1);  // handles, reserved
    // Makes the header record 108 bytes long with its type and length, which is where the tests
    // expect the first record.
    body.resize(108 - 8, 0);
    Bytes file = EnhancedRecord(1, body);
    for (const auto& record : records)
        file.insert(file.end(), record.begin(), record.end());
    if (withEnd)
        for (std::uint8_t b : EnhancedRecord(14, Bytes(12, 0)))
            file.push_back(b);
    return file;
}

const Bytes kRectangle = EnhancedRecord(43, Bytes(16, 1));
// The set high bit marks a stock object, so the record needs no earlier record that creates one.
const Bytes kSelectObject = EnhancedRecord(37, Bytes{0, 0, 0, 0x80});

FilteredEnhancedMetafile Filter(const Bytes& file) {
    return FilterEnhancedMetafile(file.data(), file.size());
}

TEST(MetafileRecords, DrawingRecordsArePlayedAndCommentsLeftOut) {
    const Bytes comment = EnhancedRecord(70, Bytes{'c', 'o', 'm', 'm', 'e', 'n', 't', '!'});
    // The record of type 98 is left out like the comment, without refusing the picture: the result
    // equals that of a file with the two drawing records alone.
    const auto filtered = Filter(Enhanced({kSelectObject, comment, kRectangle, EnhancedRecord(98, Bytes{2})}));
    // Must be an assertion that stops the test, because the reads at offsets 48 and 52 would run
    // outside an empty result.
    ASSERT_EQ(filtered.check, MetafileCheck::kPlayable);
    EXPECT_EQ(filtered.bytes, Filter(Enhanced({kSelectObject, kRectangle})).bytes);
    // Header, two drawing records and the end: counted and measured in the header GDI reads.
    EXPECT_EQ(Get32(filtered.bytes, 48), filtered.bytes.size());
    EXPECT_EQ(Get32(filtered.bytes, 52), 4u);
    // 108 + 12 + 24 + 20 = 164 bytes.
    EXPECT_EQ(filtered.bytes.size(), 108u + kSelectObject.size() + kRectangle.size() + 20u);
    EXPECT_EQ(filtered.size.width, 60);
    EXPECT_EQ(filtered.size.height, 30);
    // Records behind the end record are never played.
    Bytes trailing = Enhanced({kRectangle});
    trailing.insert(trailing.end(), kRectangle.begin(), kRectangle.end());
    EXPECT_EQ(Filter(trailing).bytes, Filter(Enhanced({kRectangle})).bytes);
}

TEST(MetafileRecords, RecordsThatNameFilesProfilesOrColourSpacesRefuseThePicture) {
    const Bytes unc = Wide(u"\\\\192.0.2.1\\share\\profile.icm");
    const struct {
        const char* what;
        Bytes record;
    } cases[] = {
        {"EMR_SETICMPROFILEW naming a share", EnhancedRecord(113,
                                                             [&] {
                                                                 Bytes b;
                                                                 // Flags, the name's length in bytes, the length of
                                                                 // the profile data (none), then the name itself.
                                                                 Put32(b, 0);
                                                                 Put32(b, static_cast<std::uint32_t>(unc.size()));
                                                                 Put32(b, 0);
                                                                 b.insert(b.end(), unc.begin(), unc.end());
                                                                 return b;
                                                             }())},
        {"EMR_SETICMPROFILEA", EnhancedRecord(112, Bytes(32, 'a'))},
        {"EMR_CREATECOLORSPACE", EnhancedRecord(99, Bytes(332, 0))},
        {"EMR_CREATECOLORSPACEW", EnhancedRecord(122, Bytes(600, 0))},
        {"EMR_SETCOLORSPACE", EnhancedRecord(100, Bytes(4, 0))},
        {"EMR_DELETECOLORSPACE", EnhancedRecord(101, Bytes(4, 0))},
        {"EMR_COLORMATCHTOTARGETW", EnhancedRecord(121, Bytes(16, 0))},
        {"EMR_COLORCORRECTPALETTE", EnhancedRecord(111, Bytes(16, 0))},
        {"EMR_EXTESCAPE", EnhancedRecord(106, Bytes(16, 0))},
        {"EMR_NAMEDESCAPE", EnhancedRecord(110, Bytes(16, 0))},
        {"EMR_GLSRECORD", EnhancedRecord(102, Bytes(8, 0))},
        {"a second header", EnhancedRecord(1, Bytes(100, 0))},
        {"a type not defined", EnhancedRecord(200, Bytes(8, 0))},
        {"a bitmap linking a profile", StretchDibits(BitmapHeader(124, 0x4C494E4B))},
        {"a bitmap embedding a profile", StretchDibits(BitmapHeader(124, 0x4D424544))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record sits between two good ones. A single such record refuses the whole picture,
        // and the result is empty, not a file with that record taken out.
        const auto filtered = Filter(Enhanced({kRectangle, c.record, kRectangle}));
        EXPECT_EQ(filtered.check, MetafileCheck::kRefused);
        EXPECT_TRUE(filtered.bytes.empty());
    }
    // Bitmaps without a profile are drawn.
    for (const std::uint32_t size : {40u, 108u, 124u}) {
        SCOPED_TRACE(size);
        // The 108 and 124 byte headers do carry a colour-space type here. A header of 124 bytes is
        // refused above and accepted now, so the decision rests on the type's value and not on the
        // header's version.
        EXPECT_EQ(Filter(Enhanced({StretchDibits(BitmapHeader(size, 0x73524742))})).check, MetafileCheck::kPlayable);
    }
}

TEST(MetafileRecords, FilesThatDoNotHoldTogetherAreMalformed) {
    Bytes shortRecord = Enhanced({kRectangle});
    // Byte 108 + 4 is the low byte of the rectangle's length, which was 24.
    shortRecord[108 + 4] = 4;  // a record shorter than its own type and length
    Bytes unaligned = Enhanced({kRectangle});
    // 22 is long enough and stays inside the file, so it can only fail for not being a multiple of
    // 4.
    unaligned[108 + 4] = 22;
    Bytes overlong = Enhanced({kRectangle});
    // The second length byte turns 24 into 0x1018, or 4120 bytes.
    overlong[108 + 5] = 0x10;  // runs past the file's end
    Bytes hugeRecord = Enhanced({kRectangle});
    // The length becomes 0xFF000018. Read as a signed number it would be negative, so it must be
    // compared as unsigned and without overflow.
    hugeRecord[108 + 7] = 0xFF;
    Bytes signature = Enhanced({kRectangle});
    // The signature follows type, length and the eight numbers of bounds and frame: 8 + 32 = 40.
    signature[40] = 'X';
    Bytes smallHeader = Enhanced({kRectangle});
    // 84 is a multiple of 4, so the alignment rule does not catch it; it is 4 bytes less than the
    // smallest enhanced header, which has 88.
    smallHeader[4] = 84;
    Bytes bitmapOutside = StretchDibits(BitmapHeader(40, 0));
    // Offset 48 of the record holds the place of the bitmap header. It goes from 80 to 240, while
    // the record has 124 bytes.
    bitmapOutside[48] = 0xF0;  // the bitmap header's offset lies past the record
    const Bytes withoutEnd = Enhanced({kRectangle}, false);
    // Takes 3 bytes off the rectangle, so its stated length runs past the end of the data.
    const Bytes cut(withoutEnd.begin(), withoutEnd.end() - 3);
    const Bytes headerOnly = Enhanced({});
    const Bytes headerCut(headerOnly.begin(), headerOnly.begin() + 60);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"record shorter than 8 bytes", shortRecord},
        {"record length not whole words", unaligned},
        {"record past the end", overlong},
        {"record of 4 GB", hugeRecord},
        {"no end record", withoutEnd},
        {"cut inside a record", cut},
        {"not an enhanced metafile", signature},
        {"header too small", smallHeader},
        {"bitmap outside its record", Enhanced({bitmapOutside})},
        {"empty", Bytes{}},
        {"header alone, cut", headerCut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Filter(c.file).check, MetafileCheck::kMalformed);
    }
    // No data at all may come as a null pointer, which must be answered without reading from it.
    EXPECT_EQ(FilterEnhancedMetafile(nullptr, 0).check, MetafileCheck::kMalformed);
}

TEST(MetafileRecords, TheOwnSizeComesFromBoundsOrFrameWithoutOverflow) {
    // Bounds of all zeros count as missing, although inclusive bounds would make them one pixel;
    // the frame then decides: 2000 is 20 mm, and 20 x 96 / 25.4 = 75.6, rounded to 76. Reversed
    // bounds fall back to the frame too. A frame of 10 gives 0.38 pixels, which is no size.
    const struct {
        const char* what;
        std::int32_t bounds[4];
        std::int32_t frame[4];
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        {"inclusive bounds", {0, 0, 59, 29}, {0, 0, 0, 0}, std::make_pair(60, 30)},
        {"bounds away from the origin", {-10, 5, 9, 14}, {0, 0, 0, 0}, std::make_pair(20, 10)},
        {"no bounds: the frame at 96 DPI", {0, 0, 0, 0}, {0, 0, 2000, 1000}, std::make_pair(76, 38)},
        {"widest bounds", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 0, 0}, std::make_pair(4096, 4096)},
        {"reversed bounds, widest frame",
         {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
         std::make_pair(4096, 4096)},
        {"reversed bounds and frame", {INT_MAX, 0, INT_MIN, 10}, {INT_MAX, 0, INT_MIN, 100}, std::nullopt},
        {"a frame under one pixel", {0, 0, 0, 0}, {0, 0, 10, 10}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The widest bounds span 2 to the power of 32 pixels, more than 32 bits hold, so the
        // difference needs a wider type before it is limited to the largest side, 4096.
        const auto size = EnhancedMetafileSize(c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3], c.frame[0],
                                               c.frame[1], c.frame[2], c.frame[3], kMaxMetafileSide);
        // Stops the test on a mismatch, so that c.size is known to hold a value where it is read
        // below.
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) {
            EXPECT_EQ(size->width, c.size->first);
            EXPECT_EQ(size->height, c.size->second);
        }
    }
    // A header whose bounds give no size is no picture.
    Bytes noSize = Enhanced({kRectangle});
    // Bytes 8 to 39 are the bounds and the frame; with both zero neither gives a size.
    for (size_t at = 8; at < 40; ++at)
        noSize[at] = 0;
    EXPECT_EQ(Filter(noSize).check, MetafileCheck::kMalformed);
}

// One Windows-metafile record: its length in 16-bit words, its function, then `parameters`.
Bytes WindowsRecord(std::uint16_t function, Bytes parameters = {}) {
    if (parameters.size() % 2 != 0)
        parameters.push_back(0);
    Bytes record;
    // The length counts its own two words and the function's one: 8 bytes of parameters give 3 + 4
    // = 7 words, and none give 3.
    Put32(record, static_cast<std::uint32_t>(3 + parameters.size() / 2));
    Put16(record, function);
    record.insert(record.end(), parameters.begin(), parameters.end());
    return record;
}

// The header is 18 bytes, the 9 words it states. The file size is at byte 6 and the largest record
// at byte 12, both in words, and the tests read them back from there.
Bytes Windows(const std::vector<Bytes>& records, bool withEnd = true) {
    Bytes file;
    Put16(file, 1);       // in memory
    Put16(file, 9);       // header words
    Put16(file, 0x0300);  // version
    Put32(file, 0);       // size and largest record: the filter writes its own
    Put16(file, 1);       // objects
    Put32(file, 0);
    Put16(file, 0);
    for (const auto& record : records)
        file.insert(file.end(), record.begin(), record.end());
    if (withEnd)
        for (std::uint8_t b : WindowsRecord(0))
            file.push_back(b);
    return file;
}

const Bytes kWindowsRectangle = WindowsRecord(0x041B, Bytes(8, 2));

FilteredWindowsMetafile FilterWindows(const Bytes& file) {
    return FilterWindowsMetafile(file.data(), file.size());
}

TEST(MetafileRecords, WindowsMetafilesKeepDrawingRecordsAndTheirPlaceableSize) {
    const Bytes escape = WindowsRecord(0x0626, Bytes(12, 'e'));
    const auto filtered = FilterWindows(Windows({kWindowsRectangle, escape, WindowsRecord(0x012D, Bytes(2, 0))}));
    ASSERT_EQ(filtered.check, MetafileCheck::kPlayable);
    EXPECT_EQ(filtered.bytes, FilterWindows(Windows({kWindowsRectangle, WindowsRecord(0x012D, Bytes(2, 0))})).bytes);
    // The size is in 16-bit words, so it is doubled to compare with bytes.
    EXPECT_EQ(Get32(filtered.bytes, 6) * 2, filtered.bytes.size());
    // Only records that are kept count. The escape had 3 + 6 = 9 words and would have been the
    // largest, but it is left out; the other record has 4 and the end record 3.
    EXPECT_EQ(Get32(filtered.bytes, 12), 7u);  // the rectangle, in words
    EXPECT_FALSE(filtered.extent.has_value());

    // A placeable header: 2 x 1 inches at 1440 units an inch; GDI gets the bare metafile.
    Bytes placeable;
    Put32(placeable, 0x9AC6CDD7);
    Put16(placeable, 0);
    // Left, top, right and bottom, then the units per inch.
    for (int value : {0, 0, 2880, 1440, 1440})
        Put16(placeable, static_cast<std::uint32_t>(value));
    // The reserved field and the checksum stay zero, and the file is still accepted.
    placeable.resize(22, 0);
    const Bytes bare = Windows({kWindowsRectangle});
    placeable.insert(placeable.end(), bare.begin(), bare.end());
    const auto withSize = FilterWindows(placeable);
    ASSERT_EQ(withSize.check, MetafileCheck::kPlayable);
    ASSERT_TRUE(withSize.extent.has_value());
    // The extent is in hundredths of a millimetre: 2880 / 1440 = 2 inches, and 2 x 2540 = 5080.
    EXPECT_EQ(withSize.extent->width, 5080);
    EXPECT_EQ(withSize.extent->height, 2540);
    EXPECT_EQ(withSize.bytes, FilterWindows(bare).bytes);
}

TEST(MetafileRecords, WindowsMetafilesRefuseUnknownRecordsProfilesAndBrokenFiles) {
    // In this record 22 bytes of parameters come before the bitmap header. No pixels follow,
    // neither here nor in the playable case below.
    const Bytes stretchDib = Joined(Bytes(22, 0), BitmapHeader(124, 0x4C494E4B));
    Bytes overlong = Windows({kWindowsRectangle});
    // Byte 18 is the low byte of the first record's length: 64 words, or 128 bytes, instead of 7
    // words.
    overlong[18] = 0x40;
    Bytes tooShort = Windows({kWindowsRectangle});
    // Two words are less than the three that a record's own length and function take.
    tooShort[18] = 2;
    Bytes badHeader = Windows({kWindowsRectangle});
    // The header's stated length goes from 9 words to 8.
    badHeader[2] = 8;
    // Refused is for files that are well formed but have a record or bitmap that is not accepted;
    // malformed is for files whose structure does not hold. Escapes are neither: they are left out
    // and the rest is played.
    const struct {
        const char* what;
        Bytes file;
        MetafileCheck check;
    } cases[] = {
        {"a record not allowed (META_CREATEBITMAP)", Windows({WindowsRecord(0x06FE, Bytes(10, 0))}),
         MetafileCheck::kRefused},
        {"a function not defined", Windows({WindowsRecord(0x7777)}), MetafileCheck::kRefused},
        {"a bitmap linking a profile", Windows({WindowsRecord(0x0F43, stretchDib)}), MetafileCheck::kRefused},
        {"a bitmap without a profile", Windows({WindowsRecord(0x0F43, Joined(Bytes(22, 0), BitmapHeader(40, 0)))}),
         MetafileCheck::kPlayable},
        {"no end record", Windows({kWindowsRectangle}, false), MetafileCheck::kMalformed},
        {"record past the end", overlong, MetafileCheck::kMalformed},
        {"record shorter than its own header", tooShort, MetafileCheck::kMalformed},
        {"not a metafile header", badHeader, MetafileCheck::kMalformed},
        {"empty", Bytes{}, MetafileCheck::kMalformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FilterWindows(c.file).check, c.check);
    }
}

}  // namespace
}  // namespace lumaret

#include "slideshow/jpeg_eighth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "exif_segment.h"

namespace lumaret {
namespace {

using testing_files::ExifSegment;
using testing_files::TiffOrder;
using testing_files::WithExifOrientation;
using testing_files::WithExifTiff;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(LUMARET_TEST_DATA) + "/jpeg/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The fixtures are 48 x 32 pictures of six flat 16 x 16 tiles in these colours (45 x 29 for the odd one), saved
// with ImageMagick and cjpeg in the sampling named by the file.
constexpr Argb kTiles[2][3] = {{0xC03020, 0x20A040, 0x3040D0}, {0xF0E060, 0x101010, 0x80C0F0}};
constexpr Argb kGreyTiles[2][3] = {{0x4D4D4D, 0x7E7E7E, 0x474747}, {0xDADADA, 0x101010, 0xB6B6B6}};

int WorstChannelDistance(Argb a, Argb b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

TEST(JpegEighth, EachPixelIsTheAverageOfItsBlock) {
    const struct {
        const char* name;
        int width;
        int height;
        bool grey;
    } cases[] = {
        {"tiles_420.jpg", 6, 4, false}, {"tiles_422_restart.jpg", 6, 4, false}, {"tiles_444_restart.jpg", 6, 4, false},
        {"tiles_grey.jpg", 6, 4, true}, {"tiles_odd.jpg", 6, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Fixture(c.name);
        ASSERT_FALSE(file.empty());
        const auto eighth = DecodeJpegEighth(Bytes(file), file.size());
        ASSERT_TRUE(eighth.has_value());
        ASSERT_EQ(eighth->width, c.width);
        ASSERT_EQ(eighth->height, c.height);
        const Argb(*tiles)[3] = c.grey ? kGreyTiles : kTiles;
        for (int y = 0; y < eighth->height; ++y) {
            for (int x = 0; x < eighth->width; ++x) {
                const Argb expected = tiles[y / 2][x / 2];
                EXPECT_LE(WorstChannelDistance(eighth->At(x, y), expected), 4) << x << "," << y;
            }
        }
    }
}

TEST(JpegEighth, FactsComeFromTheMarkers) {
    const std::string plain = Fixture("tiles_420.jpg");
    const struct {
        const char* what;
        std::string bytes;
        int width;
        int height;
        int orientation;
        bool sequential;
    } cases[] = {
        {"plain", plain, 48, 32, 1, true},
        {"odd size", Fixture("tiles_odd.jpg"), 45, 29, 1, true},
        {"progressive", Fixture("tiles_progressive.jpg"), 48, 32, 1, false},
        {"turned, Intel order", WithExifOrientation(plain, 6), 48, 32, 6, true},
        {"turned, Motorola order", WithExifOrientation(plain, 8, true), 48, 32, 8, true},
        {"mirrored", WithExifOrientation(plain, 2), 48, 32, 2, true},
        {"orientation out of range", WithExifOrientation(plain, 12), 48, 32, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto facts = ReadJpegFacts(Bytes(c.bytes), c.bytes.size());
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
        EXPECT_EQ(facts->orientation, c.orientation);
        EXPECT_EQ(facts->sequential, c.sequential);
    }
    // The orientation segment changes nothing of the pixels.
    const std::string turned = WithExifOrientation(plain, 6);
    EXPECT_EQ(DecodeJpegEighth(Bytes(turned), turned.size()), DecodeJpegEighth(Bytes(plain), plain.size()));
}

// The Exif segment's TIFF structure comes from the file: its directory offset and entry count may point anywhere,
// and the segment may be shorter than one directory entry. Each case is read alone, in a buffer of its exact size
// (the sanitizers see any read past it), and inside a real picture, where the orientation must come out right.
TEST(JpegEighth, ExifDirectoryIsReadWithinItsSegment) {
    const std::string plain = Fixture("tiles_420.jpg");
    for (const bool bigEndian : {false, true}) {
        const TiffOrder tiff{bigEndian};
        SCOPED_TRACE(bigEndian ? "Motorola order" : "Intel order");
        const struct {
            const char* what;
            std::string tiff;
            int orientation;
        } cases[] = {
            // The directory at offset 0 starts with the byte-order mark, read as a count of some 19,000 entries.
            {"a header of 8 bytes alone, directory at 0 (22 bytes in all)", tiff.Header(0), 1},
            {"a count with no room for an entry", tiff.Header(8) + tiff.U16(0xFFFF), 1},
            {"a TIFF part shorter than one entry", tiff.Header(8) + tiff.U16(1) + "\x12", 1},
            {"the directory right at the end", tiff.Header(8), 1},
            {"the directory past the end", tiff.Header(10), 1},
            {"the directory at the largest offset", tiff.Header(0xFFFFFFFF), 1},
            {"a count larger than the entries that fit", tiff.Header(8) + tiff.U16(3) + tiff.OrientationEntry(6), 6},
            {"an entry cut by one byte", tiff.Header(8) + tiff.U16(1) + tiff.OrientationEntry(6).substr(0, 11), 1},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::string alone = "\xFF\xD8" + ExifSegment(c.tiff) + "\xFF\xD9";
            const std::vector<std::uint8_t> exact(alone.begin(), alone.end());
            EXPECT_FALSE(ReadJpegFacts(exact.data(), exact.size()).has_value());
            EXPECT_FALSE(DecodeJpegEighth(exact.data(), exact.size()).has_value());

            const std::string picture = WithExifTiff(plain, c.tiff);
            const auto facts = ReadJpegFacts(Bytes(picture), picture.size());
            ASSERT_TRUE(facts.has_value());
            EXPECT_EQ(facts->orientation, c.orientation);
        }
    }
}

TEST(JpegEighth, RefusesWhatItDoesNotRead) {
    std::string junk(1 << 20, '\0');
    junk.replace(0, 4, "\xFF\xD8\xFF\xE0", 4);  // a start of image, then nothing but zeros
    std::string lying = Fixture("tiles_420.jpg");
    // The frame header's height and width claim 65535 x 65535 pixels in a file of a few hundred bytes.
    const size_t frame = lying.find("\xFF\xC0", 0, 2);
    ASSERT_NE(frame, std::string::npos);
    lying.replace(frame + 5, 4, "\xFF\xFF\xFF\xFF", 4);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"progressive", Fixture("tiles_progressive.jpg")}, {"not a JPEG", "GIF89a and more"},      {"empty", ""},
        {"junk after the start of image", junk},           {"a size the data cannot hold", lying},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(DecodeJpegEighth(Bytes(c.bytes), c.bytes.size()).has_value());
    }
    EXPECT_FALSE(ReadJpegFacts(Bytes(junk), junk.size()).has_value());
}

TEST(JpegEighth, ACutOrDamagedFileIsRefusedOrReadWithinItsBounds) {
    for (const char* name : {"tiles_420.jpg", "tiles_444_restart.jpg", "tiles_grey.jpg", "tiles_progressive.jpg"}) {
        SCOPED_TRACE(name);
        const std::string file = Fixture(name);
        // Cut anywhere before the end-of-image marker, the data runs short.
        for (size_t length = 0; length + 2 < file.size(); ++length) {
            const std::string cut = file.substr(0, length);
            EXPECT_FALSE(DecodeJpegEighth(Bytes(cut), cut.size()).has_value()) << length;
            ReadJpegFacts(Bytes(cut), cut.size());
        }
        // Damaged bytes: whatever comes out has the size the header claims (the sanitizers watch the reads).
        std::mt19937 random(7);
        for (int round = 0; round < 3000; ++round) {
            std::string damaged = file;
            for (int i = 0; i < 1 + round % 4; ++i)
                damaged[random() % damaged.size()] = static_cast<char>(random());
            const auto facts = ReadJpegFacts(Bytes(damaged), damaged.size());
            const auto eighth = DecodeJpegEighth(Bytes(damaged), damaged.size());
            if (eighth) {
                ASSERT_TRUE(facts.has_value());
                EXPECT_EQ(eighth->width, (facts->width + 7) / 8);
                EXPECT_EQ(eighth->height, (facts->height + 7) / 8);
            }
        }
    }
}

}  // namespace
}  // namespace lumaret

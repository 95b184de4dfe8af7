#include "picture/jpeg/jpeg_eighth.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// The reference beside a photo fixture: its full decode averaged over 8 x 8 blocks, a binary PPM.
Pixels Reference(const std::string& jpegName) {
    const std::string ppm = Fixture(jpegName.substr(0, jpegName.size() - 4) + ".eighth.ppm");
    int width = 0;
    int height = 0;
    int offset = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d 255%n", &width, &height, &offset) != 2 || offset <= 0)
        return {};
    Pixels out(width, height);
    const std::size_t start = static_cast<std::size_t>(offset) + 1;
    if (ppm.size() != start + out.data.size() * 3)
        return {};
    for (std::size_t i = 0; i < out.data.size(); ++i) {
        const auto* p = Bytes(ppm) + start + i * 3;
        out.data[i] = (static_cast<Argb>(p[0]) << 16) | (static_cast<Argb>(p[1]) << 8) | p[2];
    }
    return out;
}

// The mean absolute difference per channel of two pictures of one size.
double MeanDifference(const Pixels& a, const Pixels& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i) {
        for (int shift : {0, 8, 16})
            sum +=
                std::abs(static_cast<int>((a.data[i] >> shift) & 0xFF) - static_cast<int>((b.data[i] >> shift) & 0xFF));
    }
    return sum / (3.0 * static_cast<double>(a.data.size()));
}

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

// Photo-like pictures (made by tests/data/jpeg/make_fixtures.cpp) against their full decode scaled down: sequential
// files in 4:2:0, 4:2:2 with a scan per component, 4:4:4, grey, and a luma sampled below its chroma; progressive files
// read from their DC scans (first scans, refinements, spectral selection after them, restart markers, a scan per
// component) in 4:2:0, 4:4:4 and grey.
TEST(JpegEighth, PhotosMatchTheirFullDecodeScaledDown) {
    for (const char* name : {"photo_420.jpg", "photo_422_separate_scans.jpg", "photo_444.jpg", "photo_grey.jpg",
                             "photo_luma_coarse.jpg", "photo_progressive_420.jpg", "photo_progressive_444_restart.jpg",
                             "photo_progressive_grey.jpg", "photo_progressive_separate_dc.jpg"}) {
        SCOPED_TRACE(name);
        const std::string file = Fixture(name);
        const Pixels reference = Reference(name);
        ASSERT_FALSE(file.empty());
        ASSERT_FALSE(reference.Empty());
        const auto eighth = DecodeJpegEighth(Bytes(file), file.size());
        ASSERT_TRUE(eighth.has_value());
        ASSERT_EQ(eighth->width, reference.width);
        ASSERT_EQ(eighth->height, reference.height);
        EXPECT_LE(MeanDifference(*eighth, reference), 2.0);
    }
}

// The same picture saved sequential and progressive has the same DC coefficients: read from the DC scans (with
// their refinement bits and restart markers), the eighth is exactly that of the sequential file.
TEST(JpegEighth, ProgressiveDcScansGiveTheSequentialFilesPicture) {
    const struct {
        const char* sequential;
        const char* progressive;
    } pairs[] = {{"photo_444.jpg", "photo_progressive_444_restart.jpg"},
                 {"photo_grey.jpg", "photo_progressive_grey.jpg"}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.progressive);
        const std::string sequential = Fixture(pair.sequential);
        const std::string progressive = Fixture(pair.progressive);
        const auto expected = DecodeJpegEighth(Bytes(sequential), sequential.size());
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(DecodeJpegEighth(Bytes(progressive), progressive.size()), expected);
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
        bool progressive;
    } cases[] = {
        {"plain", plain, 48, 32, 1, true, false},
        {"odd size", Fixture("tiles_odd.jpg"), 45, 29, 1, true, false},
        {"progressive", Fixture("tiles_progressive.jpg"), 48, 32, 1, false, true},
        {"progressive photo", Fixture("photo_progressive_separate_dc.jpg"), 77, 51, 1, false, true},
        {"turned, Intel order", WithExifOrientation(plain, 6), 48, 32, 6, true, false},
        {"turned, Motorola order", WithExifOrientation(plain, 8, true), 48, 32, 8, true, false},
        {"mirrored", WithExifOrientation(plain, 2), 48, 32, 2, true, false},
        {"orientation out of range", WithExifOrientation(plain, 12), 48, 32, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto facts = ReadJpegFacts(Bytes(c.bytes), c.bytes.size());
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
        EXPECT_EQ(facts->orientation, c.orientation);
        EXPECT_EQ(facts->sequential, c.sequential);
        EXPECT_EQ(facts->progressive, c.progressive);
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
        {"progressive, luma sampled below its chroma", Fixture("photo_progressive_luma_coarse.jpg")},
        {"not a JPEG", "GIF89a and more"},
        {"empty", ""},
        {"junk after the start of image", junk},
        {"a size the data cannot hold", lying},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(DecodeJpegEighth(Bytes(c.bytes), c.bytes.size()).has_value());
    }
    EXPECT_FALSE(ReadJpegFacts(Bytes(junk), junk.size()).has_value());
}

TEST(JpegEighth, ACutOrDamagedFileIsRefusedOrReadWithinItsBounds) {
    for (const char* name : {"tiles_420.jpg", "tiles_444_restart.jpg", "tiles_grey.jpg", "tiles_progressive.jpg",
                             "photo_progressive_separate_dc.jpg", "photo_422_separate_scans.jpg"}) {
        SCOPED_TRACE(name);
        const std::string file = Fixture(name);
        const auto whole = DecodeJpegEighth(Bytes(file), file.size());
        ASSERT_TRUE(whole.has_value());
        const auto wholeFacts = ReadJpegFacts(Bytes(file), file.size());
        ASSERT_TRUE(wholeFacts.has_value());
        // Cut anywhere before the end-of-image marker, the data runs short. A progressive file is read from its DC
        // scans alone: cut after the last of them, it gives the whole file's picture; cut within them, nothing.
        bool shorterCutRead = false;
        for (size_t length = 0; length + 2 < file.size(); ++length) {
            const std::string cut = file.substr(0, length);
            const auto eighth = DecodeJpegEighth(Bytes(cut), cut.size());
            if (!wholeFacts->progressive) {
                EXPECT_FALSE(eighth.has_value()) << length;
            } else if (eighth) {
                EXPECT_EQ(eighth, whole) << length;
                shorterCutRead = true;
            } else {
                EXPECT_FALSE(shorterCutRead) << "refused when cut at " << length << ", read when cut shorter";
            }
            ReadJpegFacts(Bytes(cut), cut.size());
        }
        EXPECT_EQ(shorterCutRead, wholeFacts->progressive) << "a cut after the DC scans is read";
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

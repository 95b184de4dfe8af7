#include "picture/picture_loader_win.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "scene_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "exif_segment.h"
#include "picture/picture_layout.h"
#include "scratch_files.h"
#include "slideshow/folder_listing_win.h"
#include "slideshow/image_folder.h"

namespace lumaret {
namespace {

using namespace testing_files;

// A picture with what photos have: smooth colour fields, fine texture of
// rising frequency, and hard edges, so that a scaler that drops pixels
// instead of averaging them shows.
Pixels PhotoLike(int width, int height) {
    Pixels p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            const double texture = 40 * std::sin(x * (0.05 + 0.6 * u)) * std::cos(y * 0.3);
            const bool disc = (u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4) < 0.04;
            const auto channel = [](double c) { return static_cast<Argb>(std::clamp(c, 0.0, 255.0)); };
            const Argb r = channel(disc ? 230 : 60 + 150 * u + texture);
            const Argb g = channel(disc ? 40 : 90 + 100 * v - texture);
            const Argb b = channel(110 + 80 * std::sin(6 * u + 3 * v) + texture / 2);
            p.At(x, y) = (r << 16) | (g << 8) | b;
        }
    }
    return p;
}

// The mean difference per channel of two pictures of one size, inside `area`.
double MeanChannelDifference(const Pixels& a, const Pixels& b, const PixelRect& area) {
    double sum = 0;
    long long count = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.top + area.height, a.height); ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.left + area.width, a.width); ++x, ++count) {
            for (int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>((a.At(x, y) >> shift) & 0xFF) -
                                static_cast<int>((b.At(x, y) >> shift) & 0xFF));
        }
    }
    return count ? sum / (3.0 * static_cast<double>(count)) : 0.0;
}

int ChannelDistance(Argb a, Argb b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst =
            std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

class PictureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        folder_ = MakeScratchFolder(L"loader");
    }
    void TearDown() override {
        RemoveScratchFolder(folder_);
        CoUninitialize();
    }
    std::wstring Path(const wchar_t* name) const { return folder_ + L"\\" + name; }

    // The picture names of the folder as the banner lists them; none when it may not be listed.
    static std::vector<std::u16string> ListedNames(const std::wstring& folder) {
        const auto listed = win::PictureFolder::Open(folder);
        return listed ? FilterPictureNames(listed->List()) : std::vector<std::u16string>{};
    }

    std::wstring folder_;
};

TEST_F(PictureLoaderTest, RasterFormatsDecodeToThePixelsEncoded) {
    const Pixels pattern = TestPattern(37, 23);
    const struct {
        const wchar_t* name;
        GUID format;
        int tolerance;  // lossy formats come back close, not equal
    } cases[] = {
        {L"p.png", GUID_ContainerFormatPng, 0},    {L"p.bmp", GUID_ContainerFormatBmp, 0},
        {L"p.tif", GUID_ContainerFormatTiff, 0},   {L"p.jpg", GUID_ContainerFormatJpeg, 40},
        {L"P.JPEG", GUID_ContainerFormatJpeg, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        ASSERT_TRUE(Encode(Path(c.name), c.format, pattern));
        const auto loaded = win::LoadPictureFile(Path(c.name));
        ASSERT_TRUE(loaded.has_value());
        ASSERT_EQ(loaded->width, pattern.width);
        ASSERT_EQ(loaded->height, pattern.height);
        int worst = 0;
        for (size_t i = 0; i < pattern.data.size(); ++i) {
            EXPECT_EQ(loaded->data[i] >> 24, 0u) << "the unused byte is cleared";
            worst = std::max(worst, ChannelDistance(loaded->data[i], pattern.data[i]));
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(PictureLoaderTest, PictureFilesInMemoryDecodeLikeFiles) {
    const Pixels pattern = TestPattern(16, 9);
    ASSERT_TRUE(Encode(Path(L"m.png"), GUID_ContainerFormatPng, pattern));
    const std::string bytes = ReadBytes(Path(L"m.png"));
    const auto loaded = win::LoadPictureFromMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, pattern);
    EXPECT_FALSE(win::LoadPictureFromMemory("not a picture", 13).has_value());
}

TEST_F(PictureLoaderTest, MetafilesArePlayedIntoPixels) {
    // An enhanced metafile 20 x 10 mm with a red rectangle filling it.
    {
        HDC reference = GetDC(nullptr);
        RECT frame{0, 0, 2000, 1000};
        HDC dc = CreateEnhMetaFileW(reference, Path(L"r.emf").c_str(), &frame, nullptr);
        ReleaseDC(nullptr, reference);
        ASSERT_NE(dc, nullptr);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 60, 30};
        FillRect(dc, &all, red);
        DeleteObject(red);
        DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    }
    // A bare Windows metafile with a blue rectangle.
    {
        HDC dc = CreateMetaFileW(Path(L"b.wmf").c_str());
        ASSERT_NE(dc, nullptr);
        SetWindowExtEx(dc, 40, 20, nullptr);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        HGDIOBJ old = SelectObject(dc, blue);
        Rectangle(dc, 0, 0, 40, 20);
        SelectObject(dc, old);
        DeleteObject(blue);
        DeleteMetaFile(CloseMetaFile(dc));
    }
    const struct {
        const wchar_t* name;
        Argb colour;
    } cases[] = {{L"r.emf", 0xFF0000}, {L"b.wmf", 0x0000FF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        const auto loaded = win::LoadPictureFile(Path(c.name));
        ASSERT_TRUE(loaded.has_value());
        ASSERT_FALSE(loaded->Empty());
        // For a small banner the metafile is played straight at its place's size.
        const SceneSettings scene = test::Scene(true, true, true, 1);
        const auto atSize = win::LoadPictureFile(Path(c.name), scene, 24, 12);
        ASSERT_TRUE(atSize.has_value());
        const PixelRect place = PlacePicture(loaded->width, loaded->height, scene, 24, 12);
        EXPECT_EQ(atSize->width, place.width);
        EXPECT_EQ(atSize->height, place.height);
        for (const Pixels* picture : {&*loaded, &*atSize}) {
            int matching = 0;
            for (Argb pixel : picture->data)
                matching += pixel == c.colour;
            EXPECT_GT(matching, static_cast<int>(picture->data.size()) / 4);
        }
    }
}

// A metafile that names a colour profile or a colour space would have GDI open that file as the administrator, a
// share's included: such a metafile is not shown at all, while the same drawing without the record is.
TEST_F(PictureLoaderTest, MetafilesNamingAProfileOrColourSpaceAreNoPicture) {
    ASSERT_TRUE(DrawMetafile(Path(L"plain.emf"), RGB(255, 0, 0)));
    const std::string plain = ReadBytes(Path(L"plain.emf"));
    const std::wstring share = L"\\\\127.0.0.1\\lumaret\\profile.icm";
    // The colour space's handle and its fields up to its file name, the name (MAX_PATH characters), flags, no data.
    std::string colourSpace(4 + 5 * 4 + 36 + 12, '\0');
    colourSpace += std::string(reinterpret_cast<const char*>(share.c_str()), (share.size() + 1) * sizeof(wchar_t));
    colourSpace.resize(72 + MAX_PATH * sizeof(wchar_t) + 8, '\0');
    const struct {
        const wchar_t* name;
        unsigned type;
        std::string body;
    } cases[] = {
        {L"unicode-profile.emf", 113, ProfileRecordBody(share)},                     // EMR_SETICMPROFILEW
        {L"ansi-profile.emf", 112, std::string(12, '\0') + "\\\\127.0.0.1\\p.icm"},  // EMR_SETICMPROFILEA
        {L"colour-space.emf", 122, colourSpace},                                     // EMR_CREATECOLORSPACEW
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        ASSERT_TRUE(WriteBytes(Path(c.name), WithMetafileRecord(plain, c.type, c.body)));
        EXPECT_FALSE(win::LoadPictureFile(Path(c.name)).has_value());
        EXPECT_FALSE(win::LoadPictureFile(Path(c.name), test::Scene(true, true, true, 1), 24, 12).has_value());
    }
    // A comment is left out and the drawing shows.
    ASSERT_TRUE(WriteBytes(Path(L"comment.emf"), WithMetafileRecord(plain, 70, std::string(8, 'c'))));
    for (const wchar_t* name : {L"plain.emf", L"comment.emf"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        const auto shown = win::LoadPictureFile(Path(name));
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->At(shown->width / 2, shown->height / 2), 0xFF0000u);
    }
}

// A link in a picture folder leads elsewhere: it is neither listed nor read, and a folder that is a link is not listed.
// Wine 10 makes symbolic links; Wine 8 answers CreateSymbolicLinkW with success and makes nothing, so there the test
// has no link to show and says so.
TEST_F(PictureLoaderTest, LinksAreNoPictureAndLinkedFoldersAreNotListed) {
    const std::wstring elsewhere = Path(L"elsewhere");
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(Encode(elsewhere + L"\\target.bmp", GUID_ContainerFormatBmp, TestPattern(8, 8)));
    ASSERT_TRUE(Encode(Path(L"plain.bmp"), GUID_ContainerFormatBmp, TestPattern(8, 8)));
    ASSERT_TRUE(MakeSymbolicLink(Path(L"link.bmp"), elsewhere + L"\\target.bmp", false));
    ASSERT_TRUE(MakeSymbolicLink(Path(L"linked-folder"), elsewhere, true));
    if (!IsLink(Path(L"link.bmp")) || !IsLink(Path(L"linked-folder")))
        GTEST_SKIP() << "this Wine makes no symbolic links";

    EXPECT_TRUE(win::LoadPictureFile(Path(L"plain.bmp")).has_value());
    EXPECT_FALSE(win::LoadPictureFile(Path(L"link.bmp")).has_value());
    EXPECT_EQ(ListedNames(folder_), std::vector<std::u16string>{u"plain.bmp"});
    EXPECT_EQ(ListedNames(elsewhere), std::vector<std::u16string>{u"target.bmp"});
    EXPECT_EQ(win::PictureFolder::Open(Path(L"linked-folder")), nullptr);
    EXPECT_FALSE(win::FolderExists(Path(L"linked-folder")));
    const auto listed = win::PictureFolder::Open(folder_);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->ReadPicture(L"plain.bmp", 1 << 20).has_value());
    EXPECT_FALSE(listed->ReadPicture(L"link.bmp", 1 << 20).has_value());
}

// Between the listing and the read, the listed folder is renamed away and another folder with a picture of the same
// name put at its path (as a standard user can do to a folder they may change, or with a link in its place): the
// pictures still come from the folder that was listed, metafiles included.
TEST_F(PictureLoaderTest, PicturesComeFromTheListedFolderAfterAnotherTakesItsPath) {
    const std::wstring photos = Path(L"Photos");
    ASSERT_TRUE(CreateDirectoryW(photos.c_str(), nullptr));
    ASSERT_TRUE(Encode(photos + L"\\a.bmp", GUID_ContainerFormatBmp, Pixels(8, 8, 0x0000FF)));
    ASSERT_TRUE(DrawMetafile(photos + L"\\m.emf", RGB(0, 0, 255)));
    const auto listed = win::PictureFolder::Open(photos);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(FilterPictureNames(listed->List()), (std::vector<std::u16string>{u"a.bmp", u"m.emf"}));

    ASSERT_TRUE(MoveFileW(photos.c_str(), Path(L"Photos-moved").c_str()));
    ASSERT_TRUE(CreateDirectoryW(photos.c_str(), nullptr));
    ASSERT_TRUE(Encode(photos + L"\\a.bmp", GUID_ContainerFormatBmp, Pixels(16, 4, 0x00FF00)));
    ASSERT_TRUE(DrawMetafile(photos + L"\\m.emf", RGB(0, 255, 0)));
    const auto byPath = win::LoadPictureFile(photos + L"\\a.bmp");
    ASSERT_TRUE(byPath && byPath->width == 16);  // the path now leads to the other folder

    const SceneSettings scene = test::Scene(true, false, true, 1);
    const auto picture = win::LoadPictureFile(*listed, L"a.bmp", scene, 100, 100);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 8);
    EXPECT_EQ(picture->At(0, 0), 0x0000FFu);
    const auto metafile = win::LoadPictureFile(*listed, L"m.emf", scene, 100, 100);
    ASSERT_TRUE(metafile.has_value());
    EXPECT_EQ(metafile->At(metafile->width / 2, metafile->height / 2), 0x0000FFu);
    const auto stamp = listed->StampOf(L"a.bmp");
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, ReadBytes(Path(L"Photos-moved\\a.bmp")).size());
    EXPECT_EQ(FilterPictureNames(listed->List()), (std::vector<std::u16string>{u"a.bmp", u"m.emf"}));
}

// Only one entry of the listed folder is ever opened inside it: a name that would reach into a subfolder, out to the
// folder above or into a stream is refused before anything is opened, though the file it names is there.
TEST_F(PictureLoaderTest, OnlyAnEntryOfTheListedFolderIsOpenedInsideIt) {
    const std::wstring photos = Path(L"Photos");
    ASSERT_TRUE(CreateDirectoryW(photos.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((photos + L"\\sub").c_str(), nullptr));
    for (const std::wstring& file : {photos + L"\\a.bmp", photos + L"\\sub\\b.bmp", Path(L"up.bmp")})
        ASSERT_TRUE(Encode(file, GUID_ContainerFormatBmp, TestPattern(8, 8)));
    const auto listed = win::PictureFolder::Open(photos);
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(listed->ReadPicture(L"a.bmp", 1 << 20).has_value());
    for (const wchar_t* name : {L"sub\\b.bmp", L"sub/b.bmp", L"..\\up.bmp", L"..", L".", L"", L"a.bmp:s"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        EXPECT_FALSE(listed->ReadPicture(name, 1 << 20).has_value());
        EXPECT_FALSE(listed->StampOf(name).has_value());
        EXPECT_FALSE(win::LoadPictureFile(*listed, name, test::Scene(true, false, true, 1), 24, 12).has_value());
    }
    EXPECT_FALSE(listed->ReadPicture(L"sub", 1 << 20).has_value());  // a folder is no picture
}

// A format without a signature of the common ones goes to the search among the system's own decoders: a block-
// compressed surface of 4 x 4 red pixels.
TEST_F(PictureLoaderTest, AFormatOnlyTheSearchKnowsIsDecodedByABuiltInDecoder) {
    std::string surface("DDS ", 4);
    const auto put32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i)
            surface += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(124);                                 // header size
    put32(0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    put32(4);                                   // height
    put32(4);                                   // width
    put32(8);                                   // bytes of the one block
    put32(0);                                   // depth
    put32(1);                                   // mipmaps
    for (int i = 0; i < 11; ++i)
        put32(0);
    put32(32);  // pixel format: size, four-character code
    put32(0x4);
    surface += "DXT1";
    for (int i = 0; i < 5; ++i)
        put32(0);
    put32(0x1000);  // a texture
    for (int i = 0; i < 4; ++i)
        put32(0);
    surface += std::string("\x00\xF8\x00\xF8\0\0\0\0", 8);  // both colours red (5-6-5), every pixel the first
    ASSERT_TRUE(WriteBytes(Path(L"red.dds"), surface));
    const auto shown = win::LoadPictureFile(Path(L"red.dds"));
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->width, 4);
    ASSERT_EQ(shown->height, 4);
    EXPECT_LE(ChannelDistance(shown->At(2, 2), 0xFF0000), 8);
}

TEST_F(PictureLoaderTest, UnreadableFilesAreNoPicture) {
    WriteBytes(Path(L"text.jpg"), "this is not a picture");
    WriteBytes(Path(L"text.emf"), "this is not a metafile either");
    WriteBytes(Path(L"text.wmf"), "nor this one");
    WriteBytes(Path(L"empty.png"), "");
    std::string truncated;
    {
        ASSERT_TRUE(Encode(Path(L"whole.png"), GUID_ContainerFormatPng, TestPattern(64, 64)));
        truncated = ReadBytes(Path(L"whole.png"));
        truncated.resize(truncated.size() / 3);
    }
    WriteBytes(Path(L"cut.png"), truncated);
    for (const wchar_t* name : {L"text.jpg", L"text.emf", L"text.wmf", L"empty.png", L"cut.png", L"missing.bmp"}) {
        EXPECT_FALSE(win::LoadPictureFile(Path(name)).has_value()) << std::string(name, name + wcslen(name));
    }
}

// The banner's scene drawn from the picture decoded at its place looks like the scene drawn from the full decode,
// which the scene scales down itself.
TEST_F(PictureLoaderTest, DecodeAtSizeLooksLikeTheFullDecodeScaledDown) {
    const Pixels photo = PhotoLike(1600, 1200);
    ASSERT_TRUE(Encode(Path(L"photo.jpg"), GUID_ContainerFormatJpeg, photo));
    ASSERT_TRUE(Encode(Path(L"photo.png"), GUID_ContainerFormatPng, photo));
    ASSERT_TRUE(Encode(Path(L"photo.tif"), GUID_ContainerFormatTiff, photo));
    const struct {
        const char* what;
        const wchar_t* name;
        SceneSettings scene;
        int width;
        int height;
        double tolerance;  // mean difference per channel over the picture's place
    } cases[] = {
        {"JPEG at an eighth or less", L"photo.jpg", test::Scene(true, false, true, 1), 200, 100, 2.0},
        {"JPEG at more than an eighth", L"photo.jpg", test::Scene(true, false, true, 1), 731, 280, 1.0},
        {"PNG stretched", L"photo.png", test::Scene(false, true, false, 1), 731, 280, 1.0},
        {"TIFF kept in shape", L"photo.tif", test::Scene(true, true, true, 3), 731, 280, 1.0},
        {"PNG at its own size, cut by the banner", L"photo.png", test::Scene(true, false, false, 1), 731, 280, 0.0},
        {"JPEG from the corner, cut by the banner", L"photo.jpg", test::Scene(false, false, false, 1), 731, 280, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto full = win::LoadPictureFile(Path(c.name));
        const auto atSize = win::LoadPictureFile(Path(c.name), c.scene, c.width, c.height);
        ASSERT_TRUE(full.has_value());
        ASSERT_TRUE(atSize.has_value());
        const PixelRect place = PlacePicture(full->width, full->height, c.scene, c.width, c.height);
        EXPECT_LE(static_cast<long long>(atSize->width) * atSize->height,
                  static_cast<long long>(std::min(place.width, c.width)) * std::min(place.height, c.height));
        Pixels expected;
        Pixels actual;
        RenderScene(&*full, nullptr, c.scene, c.width, c.height, expected);
        RenderScene(&*atSize, nullptr, c.scene, c.width, c.height, actual);
        const double difference = MeanChannelDifference(actual, expected, place);
        RecordProperty(c.what, std::to_string(difference));
        EXPECT_LE(difference, c.tolerance);
    }
}

// Four coloured quarters; each case stores them turned or mirrored as its
// orientation tag says, so that only the tag makes them upright again.
constexpr Argb kRed = 0xE02020;
constexpr Argb kGreen = 0x20C020;
constexpr Argb kBlue = 0x2020E0;
constexpr Argb kWhite = 0xF0F0F0;

Pixels Quarters(int width, int height, Argb topLeft, Argb topRight, Argb bottomLeft, Argb bottomRight) {
    Pixels p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.At(x, y) =
                y < height / 2 ? (x < width / 2 ? topLeft : topRight) : (x < width / 2 ? bottomLeft : bottomRight);
    return p;
}

// An uncompressed RGB TIFF file with an orientation tag in its directory.
std::string TiffWithOrientation(const Pixels& p, int orientation) {
    std::string file("II*\0\x08\0\0\0", 8);
    auto u16 = [&](unsigned v) {
        file += static_cast<char>(v & 0xFF);
        file += static_cast<char>(v >> 8);
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const unsigned entries = 10;
    const unsigned bitsAt = 8 + 2 + entries * 12 + 4;
    const unsigned pixelsAt = bitsAt + 6;
    const unsigned bytes = static_cast<unsigned>(p.width * p.height * 3);
    auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        u16(tag);
        u16(type);
        u32(count);
        if (type == 3 && count == 1) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    };
    u16(entries);
    entry(256, 4, 1, static_cast<unsigned>(p.width));
    entry(257, 4, 1, static_cast<unsigned>(p.height));
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);  // no compression
    entry(262, 3, 1, 2);  // RGB
    entry(273, 4, 1, pixelsAt);
    entry(274, 3, 1, static_cast<unsigned>(orientation));
    entry(277, 3, 1, 3);
    entry(278, 4, 1, static_cast<unsigned>(p.height));
    entry(279, 4, 1, bytes);
    u32(0);
    for (int sample = 0; sample < 3; ++sample)
        u16(8);  // bits per sample
    for (Argb pixel : p.data) {
        file += static_cast<char>((pixel >> 16) & 0xFF);
        file += static_cast<char>((pixel >> 8) & 0xFF);
        file += static_cast<char>(pixel & 0xFF);
    }
    return file;
}

TEST_F(PictureLoaderTest, PhotosShowUprightByTheirExifOrientation) {
    // How each tag stores the upright quarters red | green over blue | white (128 x 64 upright).
    const struct {
        int tag;
        Argb topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {1, kRed, kGreen, kBlue, kWhite}, {2, kGreen, kRed, kWhite, kBlue}, {3, kWhite, kBlue, kGreen, kRed},
        {4, kBlue, kWhite, kRed, kGreen}, {5, kRed, kBlue, kGreen, kWhite}, {6, kGreen, kWhite, kRed, kBlue},
        {7, kWhite, kGreen, kBlue, kRed}, {8, kBlue, kRed, kWhite, kGreen},
    };
    for (const auto& c : cases) {
        const bool turned = c.tag >= 5;
        const Pixels stored =
            Quarters(turned ? 64 : 128, turned ? 128 : 64, c.topLeft, c.topRight, c.bottomLeft, c.bottomRight);
        ASSERT_TRUE(Encode(Path(L"plain.jpg"), GUID_ContainerFormatJpeg, stored));
        WriteBytes(Path(L"turned.jpg"), testing_files::WithExifOrientation(ReadBytes(Path(L"plain.jpg")), c.tag));
        WriteBytes(Path(L"turned.tif"), TiffWithOrientation(stored, c.tag));
        for (const wchar_t* name : {L"turned.jpg", L"turned.tif"}) {
            // At its own size, at a place of its own shape, and at an eighth (read from the JPEG's DC coefficients).
            for (int sceneWidth : {0, 130, 18}) {
                SCOPED_TRACE(testing::Message() << "tag " << c.tag << " " << std::string(name, name + wcslen(name))
                                                << " scene " << sceneWidth);
                const auto upright = sceneWidth ? win::LoadPictureFile(Path(name), test::Scene(true, false, true, 1),
                                                                       sceneWidth, sceneWidth / 2 + 1)
                                                : win::LoadPictureFile(Path(name));
                ASSERT_TRUE(upright.has_value());
                ASSERT_EQ(upright->width, sceneWidth ? sceneWidth - 2 : 128);
                ASSERT_EQ(upright->height, upright->width / 2);
                const int w = upright->width;
                const int h = upright->height;
                EXPECT_LE(ChannelDistance(upright->At(w / 4, h / 4), kRed), 40);
                EXPECT_LE(ChannelDistance(upright->At(3 * w / 4, h / 4), kGreen), 40);
                EXPECT_LE(ChannelDistance(upright->At(w / 4, 3 * h / 4), kBlue), 40);
                EXPECT_LE(ChannelDistance(upright->At(3 * w / 4, 3 * h / 4), kWhite), 40);
            }
        }
    }
}

// Cameras pad between segments; the codec skips such bytes, so a padded photo is shown, at its own size and at an
// eighth, where the DC-only reader does not accept it and hands it to the codec.
TEST_F(PictureLoaderTest, APaddedJpegIsShown) {
    ASSERT_TRUE(Encode(Path(L"plain.jpg"), GUID_ContainerFormatJpeg, Quarters(128, 64, kRed, kGreen, kBlue, kWhite)));
    std::string padded = ReadBytes(Path(L"plain.jpg"));
    ASSERT_GT(padded.size(), 6u);
    ASSERT_EQ(padded.compare(0, 3, "\xFF\xD8\xFF", 3), 0);
    const size_t afterFirstSegment =
        4 + ((static_cast<unsigned char>(padded[4]) << 8) | static_cast<unsigned char>(padded[5]));
    ASSERT_LT(afterFirstSegment, padded.size());
    padded.insert(afterFirstSegment, std::string(7, '\0'));
    ASSERT_TRUE(WriteBytes(Path(L"padded.jpg"), padded));
    for (int sceneWidth : {0, 18}) {
        SCOPED_TRACE(testing::Message() << "scene " << sceneWidth);
        const auto shown = sceneWidth ? win::LoadPictureFile(Path(L"padded.jpg"), test::Scene(true, false, true, 1),
                                                             sceneWidth, sceneWidth / 2 + 1)
                                      : win::LoadPictureFile(Path(L"padded.jpg"));
        ASSERT_TRUE(shown.has_value());
        const int w = shown->width;
        const int h = shown->height;
        EXPECT_EQ(w, sceneWidth ? sceneWidth - 2 : 128);
        EXPECT_LE(ChannelDistance(shown->At(w / 4, h / 4), kRed), 40);
        EXPECT_LE(ChannelDistance(shown->At(3 * w / 4, h / 4), kGreen), 40);
        EXPECT_LE(ChannelDistance(shown->At(w / 4, 3 * h / 4), kBlue), 40);
        EXPECT_LE(ChannelDistance(shown->At(3 * w / 4, 3 * h / 4), kWhite), 40);
    }
}

TEST_F(PictureLoaderTest, HostileAndHugeFilesAreNoPicture) {
    // A bitmap of 118 bytes whose header claims 25000 x 25000 pixels of 24 bits.
    ASSERT_TRUE(WriteBytes(Path(L"liar.bmp"), LyingBitmap(25000, 25000)));
    // A PNG of a few pixels whose header is changed to claim 30000 x 30000.
    ASSERT_TRUE(Encode(Path(L"small.png"), GUID_ContainerFormatPng, TestPattern(4, 4)));
    std::string png = ReadBytes(Path(L"small.png"));
    png.replace(16, 8, std::string("\0\0\x75\x30\0\0\x75\x30", 8));
    ASSERT_TRUE(WriteBytes(Path(L"liar.png"), png));
    const std::string jpegStart("\xFF\xD8\xFF\xE0", 4);
    ASSERT_TRUE(MakeLongFile(Path(L"gigabyte.jpg"), jpegStart, 1LL << 30));
    ASSERT_TRUE(MakeLongFile(Path(L"junk.jpg"), jpegStart, 64LL << 20));
    ASSERT_TRUE(MakeLongFile(Path(L"zeros.jpg"), "", 64LL << 20));
    // 22 bytes: an Exif segment of a bare 8-byte TIFF header whose directory starts at 0, in either byte order.
    for (const bool bigEndian : {false, true}) {
        const std::string tiff = testing_files::TiffOrder{bigEndian}.Header(0);
        ASSERT_TRUE(WriteBytes(Path(bigEndian ? L"exif_mm.jpg" : L"exif_ii.jpg"),
                               "\xFF\xD8" + testing_files::ExifSegment(tiff) + "\xFF\xD9"));
    }
    for (const wchar_t* name :
         {L"liar.bmp", L"liar.png", L"gigabyte.jpg", L"junk.jpg", L"zeros.jpg", L"exif_ii.jpg", L"exif_mm.jpg"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        EXPECT_FALSE(win::LoadPictureFile(Path(name)).has_value());
        EXPECT_FALSE(win::LoadPictureFile(Path(name), test::Scene(true, false, true, 1), 731, 280).has_value());
    }
}

TEST_F(PictureLoaderTest, BitmapsBecomePixels) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 4);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, 8, 4};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(memory, &all, green);
    SelectObject(memory, old);
    DeleteObject(green);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    const auto pixels = win::PixelsFromBitmap(bitmap);
    DeleteObject(bitmap);
    ASSERT_TRUE(pixels.has_value());
    EXPECT_EQ(*pixels, Pixels(8, 4, 0x00C800));
}

TEST_F(PictureLoaderTest, ListingFeedsTheFilterWithAttributes) {
    for (const wchar_t* name : {L"b.jpg", L"A.JPEG", L"hidden.jpg", L"system.bmp", L"readonly.png", L"archive.gif",
                                L"notes.txt", L"photo.wdp"})
        WriteBytes(Path(name), "x");
    CreateDirectoryW(Path(L"album.jpg").c_str(), nullptr);
    SetFileAttributesW(Path(L"hidden.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(Path(L"system.bmp").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesW(Path(L"readonly.png").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(Path(L"archive.gif").c_str(), FILE_ATTRIBUTE_ARCHIVE);

    const auto names = ListedNames(folder_);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.JPEG", u"archive.gif", u"b.jpg", u"readonly.png"}));
    // A trailing backslash lists the same folder.
    EXPECT_EQ(ListedNames(folder_ + L"\\"), names);
    EXPECT_EQ(win::PictureFolder::Open(folder_ + L"\\no such folder"), nullptr);
    EXPECT_TRUE(win::FolderExists(folder_));
    EXPECT_FALSE(win::FolderExists(Path(L"b.jpg")));
}

}  // namespace
}  // namespace lumaret

#include "slideshow/picture_loader_win.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "slideshow/image_folder.h"

namespace lumaret {
namespace {

using namespace testing_files;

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
        int matching = 0;
        for (Argb pixel : loaded->data)
            matching += pixel == c.colour;
        EXPECT_GT(matching, static_cast<int>(loaded->data.size()) / 4);
    }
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

    const auto names = FilterPictureNames(win::ListFolderEntries(folder_));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.JPEG", u"archive.gif", u"b.jpg", u"readonly.png"}));
    // A trailing backslash lists the same folder.
    EXPECT_EQ(FilterPictureNames(win::ListFolderEntries(folder_ + L"\\")), names);
    EXPECT_TRUE(win::ListFolderEntries(folder_ + L"\\no such folder").empty());
    EXPECT_TRUE(win::FolderExists(folder_));
    EXPECT_FALSE(win::FolderExists(Path(L"b.jpg")));
}

}  // namespace
}  // namespace lumaret

// The loader's front: a file goes to GDI or to the decoders by its extension, and a JPEG shown small takes the fast
// path through its DC coefficients before the codecs.
#include "picture/picture_loader_win.h"

#include <cstdint>
#include <cwctype>
#include <utility>

#include "picture/decode_request.h"
#include "picture/jpeg/jpeg_eighth.h"
#include "picture/metafile_win.h"
#include "picture/picture_file_win.h"
#include "picture/picture_orientation.h"
#include "picture/wic_decode_win.h"
#include "win/unique_handle.h"

namespace lumaret::win {

namespace {

// No picture file larger than this is read at all.
constexpr long long kMaxPictureFileBytes = 512LL << 20;

// A JPEG photo shown at an eighth of its size or less is read from its DC
// coefficients alone, then scaled to its place: the decode costs a fraction
// of the codec's and never holds the full-size picture.
std::optional<Pixels> DecodeJpegForPlace(const std::uint8_t* data,
                                         size_t size,
                                         const JpegFacts& jpeg,
                                         const PicturePlace& place) {
    const bool swap = SwapsAxes(jpeg.orientation);
    const int uprightWidth = swap ? jpeg.height : jpeg.width;
    const int uprightHeight = swap ? jpeg.width : jpeg.height;
    const DecodeRequest request = RequestFor(uprightWidth, uprightHeight, &place);
    if (!(jpeg.sequential || jpeg.progressive) || !IsWholePicture(request, uprightWidth, uprightHeight) ||
        request.width * 8 > uprightWidth + 7 || request.height * 8 > uprightHeight + 7)
        return std::nullopt;
    const auto eighth = DecodeJpegEighth(data, size);
    if (!eighth)
        return std::nullopt;
    Pixels out;
    ResamplePicture(UprightPixels(std::move(*eighth), jpeg.orientation), request.width, request.height, out);
    return out;
}

std::optional<Pixels> DecodeBytes(const std::uint8_t* data, size_t size, const PicturePlace* place) {
    const auto jpeg = ReadJpegFacts(data, size);
    if (jpeg) {
        if (!PlausiblePictureSize(jpeg->width, jpeg->height, static_cast<long long>(size)))
            return std::nullopt;
        if (place) {
            if (auto quick = DecodeJpegForPlace(data, size, *jpeg, *place))
                return quick;
        }
    }
    // A JPEG whose markers the fast path does not accept (a camera's padding between segments, say) goes to the
    // codec too, which skips such bytes: only a file the codec also fails on is unreadable.
    return DecodeWithCodecs(data, size, jpeg, place);
}

std::wstring LowerExtension(const std::wstring& path) {
    const size_t dot = path.find_last_of(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return {};
    std::wstring extension = path.substr(dot + 1);
    for (auto& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension;
}

// The picture whose file is named `name`, its bytes read by `read` (given the most it may read): by the extension of
// the name, a metafile is played, anything else decoded.
template <typename ReadBytes>
std::optional<Pixels> LoadFile(const std::wstring& name, const ReadBytes& read, const PicturePlace* place) noexcept {
    try {
        const std::wstring extension = LowerExtension(name);
        const bool enhanced = extension == L"emf";
        const bool metafile = enhanced || extension == L"wmf";
        const auto bytes = read(metafile ? kMaxMetafileFileBytes : kMaxPictureFileBytes);
        if (!bytes)
            return std::nullopt;
        if (enhanced)
            return PlayEnhancedMetafile(bytes->data(), bytes->size(), place);
        if (metafile)
            return PlayWindowsMetafile(bytes->data(), bytes->size(), place);
        return DecodeBytes(bytes->data(), bytes->size(), place);
    } catch (...) {
        // Out of memory or anything else: the picture is unreadable, nothing more.
        return std::nullopt;
    }
}

std::optional<Pixels> LoadPath(const std::wstring& path, const PicturePlace* place) noexcept {
    return LoadFile(
        path, [&](long long maxBytes) { return ReadFileBytes(path, maxBytes); }, place);
}

}  // namespace

std::optional<Pixels> LoadPictureFile(const std::wstring& path) noexcept {
    return LoadPath(path, nullptr);
}

std::optional<Pixels> LoadPictureFile(const std::wstring& path,
                                      const SceneSettings& scene,
                                      int width,
                                      int height) noexcept {
    const PicturePlace place{scene, width, height};
    return LoadPath(path, &place);
}

std::optional<Pixels> LoadPictureInFolder(HANDLE folder,
                                          const std::wstring& name,
                                          const SceneSettings& scene,
                                          int width,
                                          int height) noexcept {
    const PicturePlace place{scene, width, height};
    return LoadFile(
        name, [&](long long maxBytes) { return ReadFileBytesInFolder(folder, name, maxBytes); }, &place);
}

std::optional<Pixels> LoadPictureFromMemory(const void* data, size_t size) noexcept {
    if (!data || size == 0 || size > MAXDWORD)
        return std::nullopt;
    try {
        return DecodeBytes(static_cast<const std::uint8_t*>(data), size, nullptr);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Pixels> LoadPictureResource(HMODULE module, const wchar_t* name) {
    HRSRC resource = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!resource)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return LoadPictureFromMemory(data, SizeofResource(module, resource));
}

std::optional<Pixels> LoadBitmapResource(HMODULE module, const wchar_t* name) {
    const UniqueBitmap bitmap(static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    return PixelsFromBitmap(bitmap.Get());
}

std::optional<Pixels> PixelsFromBitmap(HBITMAP bitmap) {
    BITMAP description{};
    if (!bitmap || GetObjectW(bitmap, sizeof description, &description) == 0 || description.bmWidth <= 0 ||
        description.bmHeight <= 0)
        return std::nullopt;
    Pixels pixels;
    pixels.width = description.bmWidth;
    pixels.height = description.bmHeight;
    pixels.data.resize(static_cast<size_t>(pixels.width) * pixels.height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    UniqueWindowDc screen = GetWindowDc(nullptr);
    if (GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(pixels.height), pixels.data.data(), &info,
                  DIB_RGB_COLORS) != pixels.height)
        return std::nullopt;
    for (auto& pixel : pixels.data)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

}  // namespace lumaret::win

// Metafiles played through GDI into a 32-bit DIB.
#include "slideshow/metafile_win.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "slideshow/picture_file_win.h"
#include "win/unique_handle.h"

namespace lumaret::win {

namespace {

// Metafiles larger than this are drawn at this size at most: their bounds
// come from the file and may be absurd.
constexpr int kMaxMetafileSide = 4096;

// No metafile larger than this is read at all.
constexpr long long kMaxMetafileFileBytes = 256LL << 20;

struct EnhMetaFileTraits {
    using Handle = HENHMETAFILE;
    static Handle Invalid() { return nullptr; }
    void Close(Handle metafile) const { DeleteEnhMetaFile(metafile); }
};
using UniqueEnhMetaFile = UniqueHandle<EnhMetaFileTraits>;

struct MetaFileTraits {
    using Handle = HMETAFILE;
    static Handle Invalid() { return nullptr; }
    void Close(Handle metafile) const { DeleteMetaFile(metafile); }
};
using UniqueMetaFile = UniqueHandle<MetaFileTraits>;

// Plays the metafile into a top-down 32-bit DIB on white: at its own size,
// or at the size and part that its place in the scene asks for.
std::optional<Pixels> RenderMetafile(HENHMETAFILE metafile, const PicturePlace* place) {
    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0)
        return std::nullopt;
    // rclBounds are inclusive device pixels of the reference device; a file
    // without them falls back to its frame (0.01 mm) at 96 DPI.
    int ownWidth = header.rclBounds.right - header.rclBounds.left + 1;
    int ownHeight = header.rclBounds.bottom - header.rclBounds.top + 1;
    if (ownWidth <= 1 || ownHeight <= 1) {
        ownWidth = MulDiv(header.rclFrame.right - header.rclFrame.left, 96, 2540);
        ownHeight = MulDiv(header.rclFrame.bottom - header.rclFrame.top, 96, 2540);
    }
    if (ownWidth <= 0 || ownHeight <= 0)
        return std::nullopt;
    ownWidth = std::min(ownWidth, kMaxMetafileSide);
    ownHeight = std::min(ownHeight, kMaxMetafileSide);
    const DecodeRequest request = RequestFor(ownWidth, ownHeight, place);
    const int width = request.width;
    const int height = request.height;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueWindowDc screen = GetWindowDc(nullptr);
    UniqueBitmap dib(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueMemoryDc dc = CreateMemoryDc(screen.Get());
    if (!dib || !dc || !bits)
        return std::nullopt;
    {
        UniqueSelection selected = SelectInto(dc.Get(), dib.Get());
        RECT all{0, 0, width, height};
        FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The whole picture at the request's scale, shifted so that its part lands in the DIB.
        RECT drawn{MulDiv(-request.part.left, width, request.part.width),
                   MulDiv(-request.part.top, height, request.part.height),
                   MulDiv(ownWidth - request.part.left, width, request.part.width),
                   MulDiv(ownHeight - request.part.top, height, request.part.height)};
        if (!PlayEnhMetaFile(dc.Get(), metafile, &drawn))
            return std::nullopt;
        GdiFlush();
    }
    Pixels pixels(width, height);
    std::memcpy(pixels.data.data(), bits, pixels.data.size() * 4);
    for (auto& pixel : pixels.data)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

// A Windows metafile, with or without the placeable header that most of
// them carry (GetMetaFileW reads only the bare form), as an enhanced one.
UniqueEnhMetaFile OpenWindowsMetafile(const std::wstring& path) {
    const auto bytes = ReadFileBytes(path, kMaxMetafileFileBytes);
    if (!bytes)
        return UniqueEnhMetaFile();
    constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
    constexpr size_t kPlaceableSize = 22;
    DWORD key = 0;
    if (bytes->size() > kPlaceableSize)
        std::memcpy(&key, bytes->data(), sizeof key);
    if (key == kPlaceableKey) {
        // Bounding box in metafile units and units per inch give the size.
        SHORT box[4];
        WORD inch = 0;
        std::memcpy(box, bytes->data() + 6, sizeof box);
        std::memcpy(&inch, bytes->data() + 14, sizeof inch);
        if (inch == 0)
            inch = 1440;
        METAFILEPICT picture{};
        picture.mm = MM_ANISOTROPIC;
        picture.xExt = MulDiv(box[2] - box[0], 2540, inch);  // 0.01 mm
        picture.yExt = MulDiv(box[3] - box[1], 2540, inch);
        return UniqueEnhMetaFile(SetWinMetaFileBits(static_cast<UINT>(bytes->size() - kPlaceableSize),
                                                    bytes->data() + kPlaceableSize, nullptr, &picture));
    }
    UniqueMetaFile metafile(GetMetaFileW(path.c_str()));
    if (!metafile)
        return UniqueEnhMetaFile();
    const UINT size = GetMetaFileBitsEx(metafile.Get(), 0, nullptr);
    if (size == 0)
        return UniqueEnhMetaFile();
    std::vector<BYTE> bits(size);
    if (GetMetaFileBitsEx(metafile.Get(), size, bits.data()) != size)
        return UniqueEnhMetaFile();
    return UniqueEnhMetaFile(SetWinMetaFileBits(size, bits.data(), nullptr, nullptr));
}

}  // namespace

std::optional<Pixels> PlayEnhancedMetafile(const std::wstring& path, const PicturePlace* place) {
    UniqueEnhMetaFile metafile(GetEnhMetaFileW(path.c_str()));
    return metafile ? RenderMetafile(metafile.Get(), place) : std::nullopt;
}

std::optional<Pixels> PlayWindowsMetafile(const std::wstring& path, const PicturePlace* place) {
    UniqueEnhMetaFile metafile = OpenWindowsMetafile(path);
    return metafile ? RenderMetafile(metafile.Get(), place) : std::nullopt;
}

}  // namespace lumaret::win

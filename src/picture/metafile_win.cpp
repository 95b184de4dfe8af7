// Metafiles played through GDI into a 32-bit DIB, record by record through the filter of metafile_records.h.
#include "picture/metafile_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "picture/metafile_records.h"
#include "win/unique_handle.h"

namespace lumaret::win {

namespace {

struct EnhMetaFileTraits {
    using Handle = HENHMETAFILE;
    static Handle Invalid() { return nullptr; }
    void Close(Handle metafile) const { DeleteEnhMetaFile(metafile); }
};
using UniqueEnhMetaFile = UniqueHandle<EnhMetaFileTraits>;

// Plays the metafile, whose own size is `own`, into a top-down 32-bit DIB on white: at its own size, or at the size
// and part that its place in the scene asks for.
std::optional<Pixels> RenderMetafile(HENHMETAFILE metafile, const MetafileSize& own, const PicturePlace* place) {
    const DecodeRequest request = RequestFor(own.width, own.height, place);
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
                   MulDiv(own.width - request.part.left, width, request.part.width),
                   MulDiv(own.height - request.part.top, height, request.part.height)};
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

// An enhanced metafile's bytes played with only the records the filter keeps: GDI gets a metafile built from them,
// never the file's own.
std::optional<Pixels> PlayFiltered(const BYTE* data, size_t size, const PicturePlace* place) {
    const FilteredEnhancedMetafile filtered = FilterEnhancedMetafile(data, size);
    if (filtered.check != MetafileCheck::kPlayable)
        return std::nullopt;
    const UniqueEnhMetaFile metafile(
        SetEnhMetaFileBits(static_cast<UINT>(filtered.bytes.size()), filtered.bytes.data()));
    return metafile ? RenderMetafile(metafile.Get(), filtered.size, place) : std::nullopt;
}

}  // namespace

std::optional<Pixels> PlayEnhancedMetafile(const std::uint8_t* data, std::size_t size, const PicturePlace* place) {
    return PlayFiltered(data, size, place);
}

// A Windows metafile, with or without the placeable header that most of them carry, reduced to its kept records, is
// turned into an enhanced one by GDI, which is then filtered and played like any other.
std::optional<Pixels> PlayWindowsMetafile(const std::uint8_t* data, std::size_t size, const PicturePlace* place) {
    const FilteredWindowsMetafile filtered = FilterWindowsMetafile(data, size);
    if (filtered.check != MetafileCheck::kPlayable)
        return std::nullopt;
    METAFILEPICT picture{};
    if (filtered.extent) {
        picture.mm = MM_ANISOTROPIC;
        picture.xExt = filtered.extent->width;
        picture.yExt = filtered.extent->height;
    }
    const UniqueEnhMetaFile converted(SetWinMetaFileBits(static_cast<UINT>(filtered.bytes.size()),
                                                         filtered.bytes.data(), nullptr,
                                                         filtered.extent ? &picture : nullptr));
    const UINT enhancedSize = converted ? GetEnhMetaFileBits(converted.Get(), 0, nullptr) : 0;
    if (enhancedSize == 0)
        return std::nullopt;
    std::vector<BYTE> bits(enhancedSize);
    if (GetEnhMetaFileBits(converted.Get(), enhancedSize, bits.data()) != enhancedSize)
        return std::nullopt;
    return PlayFiltered(bits.data(), bits.size(), place);
}

}  // namespace lumaret::win

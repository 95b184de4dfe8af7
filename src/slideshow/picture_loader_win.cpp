#include "slideshow/picture_loader_win.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <utility>

#include "slideshow/decode_request.h"
#include "slideshow/jpeg_eighth.h"
#include "slideshow/picture_orientation.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

namespace {

// Metafiles larger than this are drawn at this size at most: their bounds
// come from the file and may be absurd.
constexpr int kMaxMetafileSide = 4096;

// No picture file is larger than these (a metafile than the second); a larger
// one is not read at all.
constexpr long long kMaxPictureFileBytes = 512LL << 20;
constexpr long long kMaxMetafileFileBytes = 256LL << 20;

// Rows read from the codec at a time when a picture is scaled on the way in.
constexpr int kBandRows = 64;

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_)
            p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T** Receive() { return &p_; }
    void** ReceiveVoid() { return reinterpret_cast<void**>(&p_); }
    T* Detach() { return std::exchange(p_, nullptr); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM for the duration of one load; a thread already in another apartment
// mode keeps it.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

// The codecs' interface for decoding at a reduced size (the JPEG codec
// scales by 1/2, 1/4 and 1/8 inside its inverse transform). Declared here
// because not every SDK's headers carry it; the layout is the system's.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // COM objects are released, never deleted
#endif
struct BitmapSourceTransform : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect,
                                                 UINT width,
                                                 UINT height,
                                                 WICPixelFormatGUID* format,
                                                 WICBitmapTransformOptions transform,
                                                 UINT stride,
                                                 UINT bufferSize,
                                                 BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
constexpr IID kIidBitmapSourceTransform = {0x3b16811b,
                                           0x6a43,
                                           0x4ec9,
                                           {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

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

// Where the caller shows the picture; none means at its own size.
struct Placement {
    const SceneSettings& scene;
    int width;
    int height;
};

DecodeRequest RequestFor(int uprightWidth, int uprightHeight, const Placement* placement) {
    return placement ? PlanDecode(uprightWidth, uprightHeight, placement->scene, placement->width, placement->height)
                     : FullDecode(uprightWidth, uprightHeight);
}

bool IsWhole(const DecodeRequest& request, int uprightWidth, int uprightHeight) {
    return request.part.left == 0 && request.part.top == 0 && request.part.width == uprightWidth &&
           request.part.height == uprightHeight;
}

// Rows of a codec's picture as 0x00RRGGBB pixels. Opaque 24- and 32-bit
// pictures, what JPEG and most photos decode to, are copied straight;
// anything else goes through the format converter, premultiplied onto
// black, so transparent parts of icons and PNGs come out black instead of
// whatever colour their hidden pixels carry.
class RowReader {
public:
    bool Open(IWICImagingFactory* factory, IWICBitmapSource* source) {
        WICPixelFormatGUID format{};
        if (FAILED(source->GetSize(&width_, &height_)) || FAILED(source->GetPixelFormat(&format)))
            return false;
        if (format == GUID_WICPixelFormat24bppBGR || format == GUID_WICPixelFormat32bppBGR) {
            bytesPerPixel_ = format == GUID_WICPixelFormat24bppBGR ? 3 : 4;
            source_ = source;
            return true;
        }
        if (FAILED(factory->CreateFormatConverter(converter_.Receive())) ||
            FAILED(converter_->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                          WICBitmapPaletteTypeCustom)))
            return false;
        bytesPerPixel_ = 4;
        source_ = converter_.Get();
        return true;
    }
    int Width() const { return static_cast<int>(width_); }
    int Height() const { return static_cast<int>(height_); }

    // Rows top .. top + out.height - 1 into `out`, which is Width() wide.
    bool Read(int top, Pixels& out) {
        const UINT stride = width_ * bytesPerPixel_;
        const WICRect rect{0, top, static_cast<INT>(width_), out.height};
        BYTE* bytes = reinterpret_cast<BYTE*>(out.data.data());
        if (bytesPerPixel_ == 3)
            bytes += out.data.size() * 4 - static_cast<size_t>(stride) * out.height;  // widened in place below
        if (FAILED(source_->CopyPixels(&rect, stride, stride * out.height, bytes)))
            return false;
        if (bytesPerPixel_ == 3) {
            // Front to back: each 4-byte pixel is written at or before the 3-byte one it comes from.
            for (size_t i = 0; i < out.data.size(); ++i) {
                const BYTE* p = bytes + i * 3;
                out.data[i] =
                    static_cast<Argb>(p[0]) | (static_cast<Argb>(p[1]) << 8) | (static_cast<Argb>(p[2]) << 16);
            }
        } else {
            for (auto& pixel : out.data)
                pixel &= 0x00FFFFFFu;
        }
        return true;
    }

private:
    IWICBitmapSource* source_ = nullptr;
    ComPtr<IWICFormatConverter> converter_;
    UINT width_ = 0;
    UINT height_ = 0;
    UINT bytesPerPixel_ = 4;
};

// The source's picture scaled to width x height with the scene's own filter
// (ResamplePicture), read band by band: rows are narrowed as they come, so
// only one band of the source's width is ever held. The codecs' own scaler is
// not used: some imaging runtimes give nearest-neighbour sampling in every
// interpolation mode, which drops detail instead of averaging it, and the
// picture must look as it would had the scene scaled the full decode.
std::optional<Pixels> ReadScaled(IWICImagingFactory* factory, IWICBitmapSource* source, int width, int height) {
    RowReader rows;
    if (!rows.Open(factory, source) || rows.Width() <= 0 || rows.Height() <= 0)
        return std::nullopt;
    if (rows.Width() == width && rows.Height() == height) {
        Pixels whole(width, height);
        return rows.Read(0, whole) ? std::optional<Pixels>(std::move(whole)) : std::nullopt;
    }
    Pixels narrow(width, rows.Height());
    Pixels band;
    Pixels narrowBand;
    for (int top = 0; top < rows.Height(); top += kBandRows) {
        band.Resize(rows.Width(), std::min(kBandRows, rows.Height() - top));
        if (!rows.Read(top, band))
            return std::nullopt;
        ResamplePicture(band, width, band.height, narrowBand);
        std::memcpy(narrow.Row(top), narrowBand.data.data(), narrowBand.data.size() * sizeof(Argb));
    }
    Pixels out;
    ResamplePicture(narrow, width, height, out);
    return out;
}

bool BitsPerPixel(IWICImagingFactory* factory, const WICPixelFormatGUID& format, UINT& bits) {
    ComPtr<IWICComponentInfo> info;
    ComPtr<IWICPixelFormatInfo> pixelInfo;
    return SUCCEEDED(factory->CreateComponentInfo(format, info.Receive())) &&
           SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo, pixelInfo.ReceiveVoid())) &&
           SUCCEEDED(pixelInfo->GetBitsPerPixel(&bits)) && bits > 0;
}

// The frame decoded at the smallest size the codec reaches by itself that is
// still at least width x height, as a bitmap in memory; false when the codec
// offers no such size (the frame is then read at its own size).
bool DecodeReduced(IWICImagingFactory* factory,
                   IWICBitmapFrameDecode* frame,
                   int width,
                   int height,
                   ComPtr<IWICBitmap>& reduced) {
    ComPtr<BitmapSourceTransform> transform;
    UINT ownWidth = 0;
    UINT ownHeight = 0;
    if (FAILED(frame->QueryInterface(kIidBitmapSourceTransform, transform.ReceiveVoid())) ||
        FAILED(frame->GetSize(&ownWidth, &ownHeight)))
        return false;
    UINT w = static_cast<UINT>(width);
    UINT h = static_cast<UINT>(height);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    UINT bits = 0;
    if (FAILED(transform->GetClosestSize(&w, &h)) || w >= ownWidth || h >= ownHeight || w < static_cast<UINT>(width) ||
        h < static_cast<UINT>(height) || FAILED(transform->GetClosestPixelFormat(&format)) ||
        !BitsPerPixel(factory, format, bits))
        return false;
    const UINT stride = (w * bits + 31) / 32 * 4;
    std::vector<BYTE> buffer(static_cast<size_t>(stride) * h);
    return SUCCEEDED(transform->CopyPixels(nullptr, w, h, &format, WICBitmapTransformRotate0, stride,
                                           static_cast<UINT>(buffer.size()), buffer.data())) &&
           SUCCEEDED(factory->CreateBitmapFromMemory(w, h, format, stride, static_cast<UINT>(buffer.size()),
                                                     buffer.data(), reduced.Receive()));
}

// The EXIF orientation a TIFF file keeps in its first directory.
int TiffOrientation(IWICBitmapFrameDecode* frame) {
    ComPtr<IWICMetadataQueryReader> metadata;
    PROPVARIANT value;
    PropVariantInit(&value);
    int orientation = 1;
    if (SUCCEEDED(frame->GetMetadataQueryReader(metadata.Receive())) &&
        SUCCEEDED(metadata->GetMetadataByName(L"/ifd/{ushort=274}", &value)) && value.vt == VT_UI2)
        orientation = NormalOrientation(value.uiVal);
    PropVariantClear(&value);
    return orientation;
}

bool NewFactory(ComPtr<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      factory.ReceiveVoid()));
}

// The decoder of the common formats, known by their first bytes.
const CLSID* DecoderForSignature(const BYTE* head, ULONG size) {
    const struct {
        const char* bytes;
        ULONG length;
        const CLSID* decoder;
    } signatures[] = {
        {"\xFF\xD8\xFF", 3, &CLSID_WICJpegDecoder},
        {"\x89PNG\r\n\x1A\n", 8, &CLSID_WICPngDecoder},
        {"BM", 2, &CLSID_WICBmpDecoder},
        {"GIF87a", 6, &CLSID_WICGifDecoder},
        {"GIF89a", 6, &CLSID_WICGifDecoder},
        {"II*\0", 4, &CLSID_WICTiffDecoder},
        {"MM\0*", 4, &CLSID_WICTiffDecoder},
        {"\0\0\1\0", 4, &CLSID_WICIcoDecoder},
    };
    for (const auto& signature : signatures) {
        if (size >= signature.length && std::memcmp(head, signature.bytes, signature.length) == 0)
            return signature.decoder;
    }
    return nullptr;
}

bool Rewind(IStream* stream) {
    return SUCCEEDED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
}

// A decoder for the picture in `stream`. The common formats go straight to
// their decoder: the factory's own search makes and asks every installed
// decoder, which costs more than the decoding of a banner-sized picture. Any
// other file, or one its signature decoder refuses, takes the search.
bool OpenDecoder(IWICImagingFactory* factory, IStream* stream, ComPtr<IWICBitmapDecoder>& decoder) {
    BYTE head[8] = {};
    ULONG read = 0;
    if (FAILED(stream->Read(head, sizeof head, &read)) || !Rewind(stream))
        return false;
    if (const CLSID* known = DecoderForSignature(head, read)) {
        ComPtr<IWICBitmapDecoder> direct;
        if (SUCCEEDED(
                CoCreateInstance(*known, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder, direct.ReceiveVoid())) &&
            SUCCEEDED(direct->Initialize(stream, WICDecodeMetadataCacheOnDemand))) {
            *decoder.Receive() = direct.Detach();
            return true;
        }
        if (!Rewind(stream))
            return false;
    }
    return SUCCEEDED(
        factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, decoder.Receive()));
}

// A picture file's bytes decoded by the codecs: the size the frame claims is
// checked against the file's length before anything is decoded, then only
// the request's part is read, reduced inside the codec where it can, scaled
// with the scene's filter, and turned upright.
std::optional<Pixels> DecodeWithCodecs(const std::uint8_t* data,
                                       size_t size,
                                       const std::optional<JpegFacts>& jpeg,
                                       const Placement* placement) {
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    if (!NewFactory(factory))
        return std::nullopt;
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Receive())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return std::nullopt;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT storedWidth = 0;
    UINT storedHeight = 0;
    if (!OpenDecoder(factory.Get(), stream.Get(), decoder) || FAILED(decoder->GetFrame(0, frame.Receive())) ||
        FAILED(frame->GetSize(&storedWidth, &storedHeight)) ||
        !PlausiblePictureSize(storedWidth, storedHeight, static_cast<long long>(size)))
        return std::nullopt;

    const int orientation = jpeg ? jpeg->orientation : TiffOrientation(frame.Get());
    const bool swap = SwapsAxes(orientation);
    const int uprightWidth = static_cast<int>(swap ? storedHeight : storedWidth);
    const int uprightHeight = static_cast<int>(swap ? storedWidth : storedHeight);
    const DecodeRequest request = RequestFor(uprightWidth, uprightHeight, placement);
    const int width = swap ? request.height : request.width;
    const int height = swap ? request.width : request.height;

    IWICBitmapSource* source = frame.Get();
    ComPtr<IWICBitmapClipper> clipper;
    ComPtr<IWICBitmap> reduced;
    if (!IsWhole(request, uprightWidth, uprightHeight)) {
        const PixelRect part =
            StoredRect(request.part, orientation, static_cast<int>(storedWidth), static_cast<int>(storedHeight));
        const WICRect rect{part.left, part.top, part.width, part.height};
        if (FAILED(factory->CreateBitmapClipper(clipper.Receive())) || FAILED(clipper->Initialize(frame.Get(), &rect)))
            return std::nullopt;
        source = clipper.Get();
    } else if (DecodeReduced(factory.Get(), frame.Get(), width, height, reduced)) {
        source = reduced.Get();
    }
    auto stored = ReadScaled(factory.Get(), source, width, height);
    if (!stored)
        return std::nullopt;
    return UprightPixels(std::move(*stored), orientation);
}

// A JPEG photo shown at an eighth of its size or less is read from its DC
// coefficients alone, then scaled to its place: the decode costs a fraction
// of the codec's and never holds the full-size picture.
std::optional<Pixels> DecodeJpegForPlace(const std::uint8_t* data,
                                         size_t size,
                                         const JpegFacts& jpeg,
                                         const Placement& placement) {
    const bool swap = SwapsAxes(jpeg.orientation);
    const int uprightWidth = swap ? jpeg.height : jpeg.width;
    const int uprightHeight = swap ? jpeg.width : jpeg.height;
    const DecodeRequest request = RequestFor(uprightWidth, uprightHeight, &placement);
    if (!(jpeg.sequential || jpeg.progressive) || !IsWhole(request, uprightWidth, uprightHeight) ||
        request.width * 8 > uprightWidth + 7 || request.height * 8 > uprightHeight + 7)
        return std::nullopt;
    const auto eighth = DecodeJpegEighth(data, size);
    if (!eighth)
        return std::nullopt;
    Pixels out;
    ResamplePicture(UprightPixels(std::move(*eighth), jpeg.orientation), request.width, request.height, out);
    return out;
}

std::optional<Pixels> DecodeBytes(const std::uint8_t* data, size_t size, const Placement* placement) {
    const auto jpeg = ReadJpegFacts(data, size);
    if (jpeg) {
        if (!PlausiblePictureSize(jpeg->width, jpeg->height, static_cast<long long>(size)))
            return std::nullopt;
        if (placement) {
            if (auto quick = DecodeJpegForPlace(data, size, *jpeg, *placement))
                return quick;
        }
    }
    // A JPEG whose markers the fast path does not accept (a camera's padding between segments, say) goes to the
    // codec too, which skips such bytes: only a file the codec also fails on is unreadable.
    return DecodeWithCodecs(data, size, jpeg, placement);
}

// Plays the metafile into a top-down 32-bit DIB on white: at its own size,
// or at the size and part that its place in the scene asks for.
std::optional<Pixels> RenderMetafile(HENHMETAFILE metafile, const Placement* placement) {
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
    const DecodeRequest request = RequestFor(ownWidth, ownHeight, placement);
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
        RECT place{MulDiv(-request.part.left, width, request.part.width),
                   MulDiv(-request.part.top, height, request.part.height),
                   MulDiv(ownWidth - request.part.left, width, request.part.width),
                   MulDiv(ownHeight - request.part.top, height, request.part.height)};
        if (!PlayEnhMetaFile(dc.Get(), metafile, &place))
            return std::nullopt;
        GdiFlush();
    }
    Pixels pixels(width, height);
    std::memcpy(pixels.data.data(), bits, pixels.data.size() * 4);
    for (auto& pixel : pixels.data)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

// The whole file in memory, or nullopt when it cannot be opened, is empty or larger than maxBytes, or cannot be read
// to its end. The codecs and the JPEG reader then work on memory that stays readable: a file mapped into memory
// instead would raise an in-page fault, which no C++ handler catches, where a file on a network share is cut short
// or its server goes away during the decode.
std::optional<std::vector<BYTE>> ReadFileBytes(const std::wstring& path, long long maxBytes) {
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        file.Release();
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > maxBytes)
        return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
    // In pieces, since one read takes at most a DWORD's count; a read that ends early (the file shrank since its
    // size was asked) leaves the picture unread.
    constexpr size_t kPiece = 16u << 20;
    for (size_t done = 0; done < bytes.size();) {
        const DWORD wanted = static_cast<DWORD>(std::min(kPiece, bytes.size() - done));
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes.data() + done, wanted, &read, nullptr) || read == 0)
            return std::nullopt;
        done += read;
    }
    return bytes;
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

}  // namespace

namespace {

std::optional<Pixels> LoadFile(const std::wstring& path, const Placement* placement) noexcept {
    try {
        const std::wstring extension = LowerExtension(path);
        if (extension == L"emf") {
            UniqueEnhMetaFile metafile(GetEnhMetaFileW(path.c_str()));
            return metafile ? RenderMetafile(metafile.Get(), placement) : std::nullopt;
        }
        if (extension == L"wmf") {
            UniqueEnhMetaFile metafile = OpenWindowsMetafile(path);
            return metafile ? RenderMetafile(metafile.Get(), placement) : std::nullopt;
        }
        const auto bytes = ReadFileBytes(path, kMaxPictureFileBytes);
        if (!bytes)
            return std::nullopt;
        return DecodeBytes(bytes->data(), bytes->size(), placement);
    } catch (...) {
        // Out of memory or anything else: the picture is unreadable, nothing more.
        return std::nullopt;
    }
}

}  // namespace

std::optional<Pixels> LoadPictureFile(const std::wstring& path) noexcept {
    return LoadFile(path, nullptr);
}

std::optional<Pixels> LoadPictureFile(const std::wstring& path,
                                      const SceneSettings& scene,
                                      int width,
                                      int height) noexcept {
    const Placement placement{scene, width, height};
    return LoadFile(path, &placement);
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

std::vector<DirEntry> ListFolderEntries(const std::wstring& folder) {
    std::vector<DirEntry> entries;
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        DirEntry entry;
        entry.name = FromWide(name);
        entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        entry.system = (found.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

bool FolderExists(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace lumaret::win

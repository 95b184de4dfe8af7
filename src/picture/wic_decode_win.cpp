// Decoding through the imaging codecs: the decoder chosen by the file's first bytes, only the part that shows read,
// reduced inside the codec where it can, then scaled band by band with the scene's own filter.
#include "picture/wic_decode_win.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "picture/picture_orientation.h"
#include "win/com_entry_points.h"

namespace lumaret::win {

namespace {

using Microsoft::WRL::ComPtr;

// Rows read from the codec at a time when a picture is scaled on the way in.
constexpr int kBandRows = 64;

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
        if (FAILED(factory->CreateFormatConverter(&converter_)) ||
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
    return SUCCEEDED(factory->CreateComponentInfo(format, &info)) &&
           SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo, &pixelInfo)) &&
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
    if (FAILED(frame->QueryInterface(kIidBitmapSourceTransform, &transform)) ||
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
                                                     buffer.data(), &reduced));
}

// The EXIF orientation a TIFF file keeps in its first directory.
int TiffOrientation(IWICBitmapFrameDecode* frame) {
    ComPtr<IWICMetadataQueryReader> metadata;
    PROPVARIANT value;
    PropVariantInit(&value);
    int orientation = 1;
    if (SUCCEEDED(frame->GetMetadataQueryReader(&metadata)) &&
        SUCCEEDED(metadata->GetMetadataByName(L"/ifd/{ushort=274}", &value)) && value.vt == VT_UI2)
        orientation = NormalOrientation(value.uiVal);
    win::com::PropVariantClear(&value);
    return orientation;
}

bool NewFactory(ComPtr<IWICImagingFactory>& factory) {
    return SUCCEEDED(win::com::CreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IWICImagingFactory, &factory));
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

// A decoder of the system's own for the picture in `stream`: the first built-in decoder whose patterns match it.
// Decoders that other programs installed are never asked, since a picture from the banner's folders is hostile input
// and the banner runs elevated.
bool OpenBuiltInDecoder(IWICImagingFactory* factory, IStream* stream, ComPtr<IWICBitmapDecoder>& decoder) {
    ComPtr<IEnumUnknown> components;
    if (FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateBuiltInOnly, &components)))
        return false;
    ComPtr<IUnknown> component;
    while (components->Next(1, &component, nullptr) == S_OK) {
        ComPtr<IWICBitmapDecoderInfo> info;
        BOOL matches = FALSE;
        ComPtr<IWICBitmapDecoder> candidate;
        const bool opened = SUCCEEDED(component.As(&info)) && SUCCEEDED(info->MatchesPattern(stream, &matches)) &&
                            Rewind(stream) && matches && SUCCEEDED(info->CreateInstance(&candidate)) &&
                            SUCCEEDED(candidate->Initialize(stream, WICDecodeMetadataCacheOnDemand));
        if (opened) {
            decoder = std::move(candidate);
            return true;
        }
        if (!Rewind(stream))
            return false;
        component.Reset();
    }
    return false;
}

// A decoder for the picture in `stream`. The common formats go straight to
// their decoder: the search makes and asks every built-in decoder, which costs
// more than the decoding of a banner-sized picture. Any other file, or one its
// signature decoder refuses, takes the search.
bool OpenDecoder(IWICImagingFactory* factory, IStream* stream, ComPtr<IWICBitmapDecoder>& decoder) {
    BYTE head[8] = {};
    ULONG read = 0;
    if (FAILED(stream->Read(head, sizeof head, &read)) || !Rewind(stream))
        return false;
    if (const CLSID* known = DecoderForSignature(head, read)) {
        ComPtr<IWICBitmapDecoder> direct;
        if (SUCCEEDED(
                win::com::CreateInstance(*known, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder, &direct)) &&
            SUCCEEDED(direct->Initialize(stream, WICDecodeMetadataCacheOnDemand))) {
            decoder = std::move(direct);
            return true;
        }
        if (!Rewind(stream))
            return false;
    }
    return OpenBuiltInDecoder(factory, stream, decoder);
}

}  // namespace

// A picture file's bytes decoded by the codecs: the size the frame claims is
// checked against the file's length before anything is decoded, then only
// the request's part is read, reduced inside the codec where it can, scaled
// with the scene's filter, and turned upright.
std::optional<Pixels> DecodeWithCodecs(const std::uint8_t* data,
                                       size_t size,
                                       const std::optional<JpegFacts>& jpeg,
                                       const PicturePlace* place) {
    // COM for the duration of the load; a thread already in another apartment
    // mode keeps it.
    const win::com::Apartment apartment(COINIT_APARTMENTTHREADED);
    ComPtr<IWICImagingFactory> factory;
    if (!NewFactory(factory))
        return std::nullopt;
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return std::nullopt;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT storedWidth = 0;
    UINT storedHeight = 0;
    if (!OpenDecoder(factory.Get(), stream.Get(), decoder) || FAILED(decoder->GetFrame(0, &frame)) ||
        FAILED(frame->GetSize(&storedWidth, &storedHeight)) ||
        !PlausiblePictureSize(storedWidth, storedHeight, static_cast<long long>(size)))
        return std::nullopt;

    // Only a TIFF file keeps its orientation in the directory the metadata reader is asked for; other formats are
    // not handed to the metadata readers at all.
    GUID container{};
    const bool tiff = SUCCEEDED(decoder->GetContainerFormat(&container)) && container == GUID_ContainerFormatTiff;
    const int orientation = jpeg ? jpeg->orientation : tiff ? TiffOrientation(frame.Get()) : 1;
    const bool swap = SwapsAxes(orientation);
    const int uprightWidth = static_cast<int>(swap ? storedHeight : storedWidth);
    const int uprightHeight = static_cast<int>(swap ? storedWidth : storedHeight);
    const DecodeRequest request = RequestFor(uprightWidth, uprightHeight, place);
    const int width = swap ? request.height : request.width;
    const int height = swap ? request.width : request.height;

    IWICBitmapSource* source = frame.Get();
    ComPtr<IWICBitmapClipper> clipper;
    ComPtr<IWICBitmap> reduced;
    if (!IsWholePicture(request, uprightWidth, uprightHeight)) {
        const PixelRect part =
            StoredRect(request.part, orientation, static_cast<int>(storedWidth), static_cast<int>(storedHeight));
        const WICRect rect{part.left, part.top, part.width, part.height};
        if (FAILED(factory->CreateBitmapClipper(&clipper)) || FAILED(clipper->Initialize(frame.Get(), &rect)))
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

}  // namespace lumaret::win

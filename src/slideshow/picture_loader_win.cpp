#include "slideshow/picture_loader_win.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <utility>

#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

namespace {

// Metafiles larger than this are drawn at this size at most: their bounds
// come from the file and may be absurd.
constexpr int kMaxMetafileSide = 4096;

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

std::optional<Pixels> DecodeFrame(IWICImagingFactory* factory, IWICBitmapDecoder* decoder) {
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, frame.Receive())))
        return std::nullopt;
    // Premultiplied onto black: transparent parts of icons and PNGs come out
    // black instead of whatever colour their hidden pixels carry.
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Receive())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return std::nullopt;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 32768 || height > 32768)
        return std::nullopt;
    Pixels pixels;
    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    pixels.data.resize(static_cast<size_t>(width) * height);
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(pixels.data.data()))))
        return std::nullopt;
    for (auto& pixel : pixels.data)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

bool NewFactory(ComPtr<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.Receive())));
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
        if (SUCCEEDED(CoCreateInstance(*known, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                                       reinterpret_cast<void**>(direct.Receive()))) &&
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

std::optional<Pixels> DecodeFile(const std::wstring& path) {
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    if (!NewFactory(factory))
        return std::nullopt;
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Receive())) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_READ)))
        return std::nullopt;
    ComPtr<IWICBitmapDecoder> decoder;
    if (!OpenDecoder(factory.Get(), stream.Get(), decoder))
        return std::nullopt;
    return DecodeFrame(factory.Get(), decoder.Get());
}

// Plays the metafile into a top-down 32-bit DIB of its own size on white.
std::optional<Pixels> RenderMetafile(HENHMETAFILE metafile) {
    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0)
        return std::nullopt;
    // rclBounds are inclusive device pixels of the reference device; a file
    // without them falls back to its frame (0.01 mm) at 96 DPI.
    int width = header.rclBounds.right - header.rclBounds.left + 1;
    int height = header.rclBounds.bottom - header.rclBounds.top + 1;
    if (width <= 1 || height <= 1) {
        width = MulDiv(header.rclFrame.right - header.rclFrame.left, 96, 2540);
        height = MulDiv(header.rclFrame.bottom - header.rclFrame.top, 96, 2540);
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    width = std::min(width, kMaxMetafileSide);
    height = std::min(height, kMaxMetafileSide);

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
        if (!PlayEnhMetaFile(dc.Get(), metafile, &all))
            return std::nullopt;
        GdiFlush();
    }
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.data.resize(static_cast<size_t>(width) * height);
    std::memcpy(pixels.data.data(), bits, pixels.data.size() * 4);
    for (auto& pixel : pixels.data)
        pixel &= 0x00FFFFFFu;
    return pixels;
}

std::optional<std::vector<BYTE>> ReadFileBytes(const std::wstring& path) {
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        file.Release();
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > (256ll << 20))
        return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
        return std::nullopt;
    return bytes;
}

// A Windows metafile, with or without the placeable header that most of
// them carry (GetMetaFileW reads only the bare form), as an enhanced one.
UniqueEnhMetaFile OpenWindowsMetafile(const std::wstring& path) {
    const auto bytes = ReadFileBytes(path);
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

std::optional<Pixels> LoadPictureFile(const std::wstring& path) {
    const std::wstring extension = LowerExtension(path);
    if (extension == L"emf") {
        UniqueEnhMetaFile metafile(GetEnhMetaFileW(path.c_str()));
        return metafile ? RenderMetafile(metafile.Get()) : std::nullopt;
    }
    if (extension == L"wmf") {
        UniqueEnhMetaFile metafile = OpenWindowsMetafile(path);
        return metafile ? RenderMetafile(metafile.Get()) : std::nullopt;
    }
    return DecodeFile(path);
}

std::optional<Pixels> LoadPictureFromMemory(const void* data, size_t size) {
    if (!data || size == 0 || size > MAXDWORD)
        return std::nullopt;
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    if (!NewFactory(factory))
        return std::nullopt;
    ComPtr<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Receive())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(size))))
        return std::nullopt;
    ComPtr<IWICBitmapDecoder> decoder;
    if (!OpenDecoder(factory.Get(), stream.Get(), decoder))
        return std::nullopt;
    return DecodeFrame(factory.Get(), decoder.Get());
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

std::wstring ProgramFileFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Stand-in until the display-size decoder lands: the full decode, with every
// exception turned into a failure as the contract says.
std::optional<Pixels> LoadPictureFile(const std::wstring& path, const SceneSettings&, int, int) {
    try {
        return LoadPictureFile(path);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace lumaret::win

// Scratch folders and picture files for the Win32 slideshow tests.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>
#include <winioctl.h>

#include <string>

#include "picture/pixels.h"

namespace lumaret::testing_files {

inline std::wstring MakeScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"lumaret-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

inline void RemoveScratchFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveScratchFolder(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

inline std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// A bitmap file of 118 bytes whose header claims `width` x `height` pixels of
// 24 bits: the pixels it promises are not there.
inline std::string LyingBitmap(unsigned width, unsigned height) {
    std::string bitmap(118, '\0');
    const auto put32 = [&](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            bitmap[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    put32(2, 118);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    bitmap[26] = 1;
    bitmap[28] = 24;
    return bitmap;
}

// A file that starts with `head` and ends at `bytes`, the rest never written:
// the file is sparse, so it is made at once and takes no disk space.
inline bool MakeLongFile(const std::wstring& path, const std::string& head, long long bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // NTFS needs to be told; a file system that keeps every unwritten range sparse may refuse, which is fine.
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    DWORD written = 0;
    LARGE_INTEGER end{};
    end.QuadPart = bytes;
    const bool ok = WriteFile(file, head.data(), static_cast<DWORD>(head.size()), &written, nullptr) &&
                    SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

// An enhanced metafile of 20 x 10 mm filled with `colour`, drawn by GDI.
inline bool DrawMetafile(const std::wstring& path, COLORREF colour) {
    HDC reference = GetDC(nullptr);
    RECT frame{0, 0, 2000, 1000};
    HDC dc = CreateEnhMetaFileW(reference, path.c_str(), &frame, nullptr);
    ReleaseDC(nullptr, reference);
    if (!dc)
        return false;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, 60, 30};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteEnhMetaFile(metafile);
    return metafile != nullptr;
}

// The enhanced metafile `emf` with a record of `type` holding `body` placed first after its header, and the header's
// byte and record counts set to match.
inline std::string WithMetafileRecord(std::string emf, unsigned type, std::string body) {
    const auto put32 = [](std::string& to, size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            to[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto get32 = [&](size_t at) {
        unsigned v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(emf[at + static_cast<size_t>(i)]);
        return v;
    };
    body.resize((body.size() + 3) / 4 * 4, '\0');
    std::string record(8, '\0');
    put32(record, 0, type);
    put32(record, 4, static_cast<unsigned>(8 + body.size()));
    emf.insert(get32(4), record + body);
    put32(emf, 48, static_cast<unsigned>(emf.size()));
    put32(emf, 52, get32(52) + 1);
    return emf;
}

// The body of a record that names the colour profile `name`: its mode, the name's length in bytes and the data's,
// then the name (UTF-16, with its terminator), as the colour-profile record of an enhanced metafile holds them.
inline std::string ProfileRecordBody(const std::wstring& name) {
    const std::string text(reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * sizeof(wchar_t));
    std::string body(12, '\0');
    body[4] = static_cast<char>(text.size() & 0xFF);
    body[5] = static_cast<char>(text.size() >> 8);
    return body + text;
}

// A symbolic link at `link` to `target` (a file, or a folder when `folder`).
inline bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target, bool folder) {
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) != 0;
}

// True when `path` is there as a link (a reparse point), not followed.
inline bool IsLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A picture with a horizontal and a vertical colour ramp, so that a mirrored,
// shifted or channel-swapped decode shows.
inline Pixels TestPattern(int width, int height) {
    Pixels pixels(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.At(x, y) = (static_cast<Argb>(x * 255 / (width - 1)) << 16) |
                              (static_cast<Argb>(y * 255 / (height - 1)) << 8) | 0x40;
    }
    return pixels;
}

// Encodes `pixels` with the imaging codecs into a file of `format`.
inline bool Encode(const std::wstring& path, const GUID& format, const Pixels& pixels) {
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return false;
    bool ok = false;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IWICBitmap* bitmap = nullptr;
    if (SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(format, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(factory->CreateBitmapFromMemory(pixels.width, pixels.height, GUID_WICPixelFormat32bppBGR,
                                                  pixels.width * 4, static_cast<UINT>(pixels.data.size() * 4),
                                                  reinterpret_cast<BYTE*>(const_cast<Argb*>(pixels.data.data())),
                                                  &bitmap)) &&
        SUCCEEDED(frame->SetSize(pixels.width, pixels.height)) && SUCCEEDED(frame->WriteSource(bitmap, nullptr)) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit()))
        ok = true;
    for (IUnknown* object :
         {static_cast<IUnknown*>(bitmap), static_cast<IUnknown*>(frame), static_cast<IUnknown*>(encoder),
          static_cast<IUnknown*>(stream), static_cast<IUnknown*>(factory)}) {
        if (object)
            object->Release();
    }
    return ok;
}

}  // namespace lumaret::testing_files

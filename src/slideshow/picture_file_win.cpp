// Reading a picture file's bytes and listing a picture folder.
#include "slideshow/picture_file_win.h"

#include <algorithm>
#include <utility>

#include "slideshow/picture_loader_win.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret::win {

// Read whole rather than mapped: the codecs and the JPEG reader then work on memory that stays readable. A file mapped
// into memory instead would raise an in-page fault, which no C++ handler catches, where a file on a network share is
// cut short or its server goes away during the decode.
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

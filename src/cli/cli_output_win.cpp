#include <windows.h>

#include <algorithm>
#include <string>

#include "base/utf.h"
#include "cli/cli_output_win.h"
#include "registry/registry_types.h"
#include "win/file_by_handle.h"
#include "win/system_message.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

void WriteLine(DWORD stream, const std::u16string& line) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    const std::u16string text = line + u"\r\n";
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, win::Wide(text), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = ToUtf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

Win32CliOutput::Win32CliOutput()
    : writeChunk_([](void* file, const std::uint8_t* data, std::uint32_t count) {
          DWORD written = 0;
          return WriteFile(static_cast<HANDLE>(file), data, count, &written, nullptr) && written == count;
      }) {}

// A file that a failed write would cut short or delete may be the only copy
// of a snapshot. So the bytes go into a new file in the same folder (the
// move then stays on one volume), which replaces `path` only when all of it
// is written and flushed; on any failure the new file goes and `path` is
// untouched.
//
// The program runs elevated, and the folder may be one a standard user can
// change: a link there could turn a write or rename by path onto any file.
// So the folder is opened itself and refused when it is a link or leads
// somewhere other than the path names; the new file is made new (never an
// existing one), checked to be in that folder, and written and renamed into
// that folder through the handles already open.
bool Win32CliOutput::WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) {
    // A read-only file is not replaced, whatever the file system's rename
    // would allow.
    const DWORD attributes = GetFileAttributesW(win::Wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        *reason = win::SystemMessage(ERROR_ACCESS_DENIED);
        return false;
    }
    // "C:name" names a file in drive C's current folder.
    const std::size_t slash = path.find_last_of(u"\\/:");
    const std::wstring folderPath = win::ToWide(slash == std::u16string::npos ? u"." : path.substr(0, slash + 1));
    const std::wstring name = win::ToWide(slash == std::u16string::npos ? path : path.substr(slash + 1));
    const win::UniqueFile folder = win::OpenWithoutFollowing(folderPath, FILE_TRAVERSE | FILE_READ_ATTRIBUTES);
    if (!folder) {
        *reason = win::SystemMessage(GetLastError());
        return false;
    }
    const DWORD folderAttributes = win::AttributesOf(folder.Get());
    if (folderAttributes != INVALID_FILE_ATTRIBUTES && (folderAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        *reason = u"its folder is a link (a junction or other reparse point); nothing was written there";
        return false;
    }
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *reason = win::SystemMessage(ERROR_DIRECTORY);
        return false;
    }
    const std::wstring folderFinal = win::FinalPathOf(folder.Get());
    if (!win::NamesFinalPath(folderPath, folderFinal)) {
        *reason = u"its folder leads to '" + win::FromWide(folderFinal) +
                  u"', not to the folder named; nothing was written there";
        return false;
    }
    win::UniqueFile file;
    std::wstring temporary;
    for (unsigned attempt = 0; attempt < 16 && !file; ++attempt) {
        temporary = L"lum" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-" +
                    std::to_wstring(attempt) + L".tmp";
        file.Reset(CreateFileW((folderPath + L"\\" + temporary).c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                               0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!file) {
        *reason = win::SystemMessage(GetLastError());
        return false;
    }
    const auto fail = [&](DWORD error) {
        (void)win::DeleteOnClose(file.Get());
        file.Reset();
        *reason = win::SystemMessage(error);
        return false;
    };
    // Made between the check of the folder and now: it must be where the
    // folder is, or a link was put on its way.
    if (!win::NamesFinalPath(folderFinal + L"\\" + temporary, win::FinalPathOf(file.Get()))) {
        (void)win::DeleteOnClose(file.Get());
        *reason = u"its folder leads somewhere other than the folder named; nothing was written there";
        return false;
    }
    constexpr std::size_t kChunk = 64 * 1024;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
        const auto count = static_cast<std::uint32_t>(std::min(kChunk, bytes.size() - offset));
        SetLastError(ERROR_SUCCESS);
        if (!writeChunk_(file.Get(), bytes.data() + offset, count)) {
            const DWORD error = GetLastError();
            return fail(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
        }
    }
    if (!FlushFileBuffers(file.Get()) || !win::RenameIntoFolder(file.Get(), folder.Get(), name, true))
        return fail(GetLastError());
    return true;
}

void Win32CliOutput::Out(const std::u16string& line) {
    WriteLine(STD_OUTPUT_HANDLE, line);
}

void Win32CliOutput::Err(const std::u16string& line) {
    WriteLine(STD_ERROR_HANDLE, line);
}

}  // namespace lumaret

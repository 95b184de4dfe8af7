#include <windows.h>

#include <algorithm>
#include <string>

#include "cli/cli_output_win.h"
#include "registry/registry.h"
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
bool Win32CliOutput::WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) {
    // A read-only file is not replaced, whatever the file system's rename
    // would allow.
    const DWORD attributes = GetFileAttributesW(win::Wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        *reason = win::SystemMessage(ERROR_ACCESS_DENIED);
        return false;
    }
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::u16string folder = slash == std::u16string::npos ? u"." : path.substr(0, slash + 1);
    wchar_t temporary[MAX_PATH] = {};
    if (GetTempFileNameW(win::Wide(folder), L"lum", 0, temporary) == 0) {
        *reason = win::SystemMessage(GetLastError());
        return false;
    }
    const auto fail = [&](DWORD error) {
        DeleteFileW(temporary);
        *reason = win::SystemMessage(error);
        return false;
    };
    const HANDLE created =
        CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return fail(GetLastError());
    win::UniqueKernelHandle file(created);
    constexpr std::size_t kChunk = 64 * 1024;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
        const auto count = static_cast<std::uint32_t>(std::min(kChunk, bytes.size() - offset));
        SetLastError(ERROR_SUCCESS);
        if (!writeChunk_(file.Get(), bytes.data() + offset, count)) {
            const DWORD error = GetLastError();
            file.Reset();
            return fail(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
        }
    }
    if (!FlushFileBuffers(file.Get())) {
        const DWORD error = GetLastError();
        file.Reset();
        return fail(error);
    }
    file.Reset();
    if (!MoveFileExW(temporary, win::Wide(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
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

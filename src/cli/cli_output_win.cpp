#include <windows.h>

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

bool Win32CliOutput::WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) {
    const HANDLE created =
        CreateFileW(win::Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        *reason = win::SystemMessage(GetLastError());
        return false;
    }
    win::UniqueKernelHandle file(created);
    DWORD written = 0;
    const BOOL ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const DWORD error = GetLastError();
    file.Reset();
    if (!ok || written != bytes.size()) {
        DeleteFileW(win::Wide(path));
        *reason = win::SystemMessage(ok ? ERROR_WRITE_FAULT : error);
        return false;
    }
    return true;
}

void Win32CliOutput::Out(const std::u16string& line) {
    WriteLine(STD_OUTPUT_HANDLE, line);
}

void Win32CliOutput::Err(const std::u16string& line) {
    WriteLine(STD_ERROR_HANDLE, line);
}

}  // namespace lumaret

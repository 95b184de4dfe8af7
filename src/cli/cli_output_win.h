// The console companion's output on Windows: standard output and standard
// error as UTF-16 through WriteConsoleW on a console, UTF-8 bytes when
// redirected to a file or a pipe, lines ending in CR LF; the export and
// snapshot files through the file system, never left half-written. Declared with portable types so the entry point
// needs no <windows.h> of its own.
#pragma once

#include <cstdint>
#include <functional>

#include "cli/cli_app.h"

namespace lumaret {

// Writes all `count` bytes at `data` to the open file `file` (a HANDLE): one
// WriteFile in the product; a test's may fail part-way through a file.
using FileChunkWriter = std::function<bool(void* file, const std::uint8_t* data, std::uint32_t count)>;

class Win32CliOutput : public CliOutput {
public:
    Win32CliOutput();
    explicit Win32CliOutput(FileChunkWriter writeChunk) : writeChunk_(std::move(writeChunk)) {}

    void Out(const std::u16string& line) override;
    void Err(const std::u16string& line) override;
    // Writes a temporary file beside `path`, in chunks, and moves it over
    // `path` only when all of it is written.
    bool WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) override;

private:
    FileChunkWriter writeChunk_;
};

}  // namespace lumaret

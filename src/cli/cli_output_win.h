// The console companion's output on Windows: standard output and standard
// error as UTF-16 through WriteConsoleW on a console, UTF-8 bytes when
// redirected to a file or a pipe, lines ending in CR LF; the export file
// through the file system. Declared with portable types so the entry point
// needs no <windows.h> of its own.
#pragma once

#include "cli/cli_app.h"

namespace lumaret {

class Win32CliOutput : public CliOutput {
public:
    void Out(const std::u16string& line) override;
    void Err(const std::u16string& line) override;
    bool WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) override;
};

}  // namespace lumaret

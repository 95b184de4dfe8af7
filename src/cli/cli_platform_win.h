// The console companion's view of the running system: the advapi32
// registry, the system checks, the shell and the console. Declared with
// portable types so the entry point needs no <windows.h> of its own.
#pragma once

#include "cli/cli_app.h"
#include "registry/registry_win.h"

namespace lumaret {

class Win32CliPlatform : public CliPlatform {
public:
    RegistryBackend& Backend() override { return backend_; }
    std::u16string GetWindowsEdition() override;
    bool IsAdministrator() override;
    bool DetectWow64() override;
    ViewerLookup FindViewer() override;
    void NotifyAssociationsChanged() override;
    bool OpenDefaultAppsScreen(const std::u16string& editionName, bool wow64) override;
    bool WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) override;

private:
    Advapi32RegistryBackend backend_;
};

// Standard output and standard error: UTF-16 through WriteConsoleW on a
// console, UTF-8 bytes when redirected to a file or a pipe; lines end in
// CR LF.
class Win32CliOutput : public CliOutput {
public:
    void Out(const std::u16string& line) override;
    void Err(const std::u16string& line) override;
};

}  // namespace lumaret

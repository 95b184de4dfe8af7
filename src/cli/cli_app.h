// The console companion's commands: restore, revert, status, export and
// help, with the same checks and registry work as the window's buttons. What
// they need of the running system comes through CliPlatform, so the whole
// run can be driven natively with a fake system and the memory registry.
#pragma once

#include <string>
#include <vector>

#include "association/viewer_presence.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

class CliPlatform {
public:
    virtual ~CliPlatform() = default;

    virtual RegistryBackend& Backend() = 0;
    // Throws what the edition query throws.
    virtual std::u16string GetWindowsEdition() = 0;
    // Throws EOSError when the token cannot be read.
    virtual bool IsAdministrator() = 0;
    virtual bool DetectWow64() = 0;
    virtual ViewerLookup FindViewer() = 0;
    // Tells the shell that file associations changed.
    virtual void NotifyAssociationsChanged() = 0;
    // Starts the Default-apps settings program for `editionName`; false when
    // it was not found or did not start.
    virtual bool OpenDefaultAppsScreen(const std::u16string& editionName, bool wow64) = 0;
    // Writes `bytes` as the whole file `path`. False, with the reason, when it
    // cannot; no partial file is left behind.
    virtual bool WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) = 0;
};

// Where the commands' lines go: facts to standard output, refusals and
// errors to standard error. Each call is one line, without its line end.
class CliOutput {
public:
    virtual ~CliOutput() = default;
    virtual void Out(const std::u16string& line) = 0;
    virtual void Err(const std::u16string& line) = 0;
};

// Runs the command line `args` (without the program name) and returns the
// process exit code (CliExitCode). Never asks anything and shows no window.
int RunCli(const std::vector<std::u16string>& args, CliPlatform& platform, CliOutput& output);

}  // namespace lumaret

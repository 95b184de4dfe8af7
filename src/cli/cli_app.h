// The console companion's verbs: restore, revert, status, export, snapshot
// and help.
// Restore and revert are the window's commands (association/commands.h);
// the console turns their outcome into lines and an exit code. What the run
// needs of the system comes through the system port, the undo folders, the
// watches on the default choices and the output, so the whole run can be
// driven natively with a fake system and the memory registry.
#pragma once

#include <string>
#include <vector>

#include "commands/system_port.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"
#include "status/default_choice_watch.h"
#include "undo/undo_folders.h"

namespace lumaret {

// Where the console's output goes: facts to standard output, refusals and
// errors to standard error (each call is one line, without its line end),
// and the export and snapshot files.
class CliOutput {
public:
    virtual ~CliOutput() = default;
    virtual void Out(const std::u16string& line) = 0;
    virtual void Err(const std::u16string& line) = 0;
    // Writes `bytes` as the whole file `path`, replacing it only once every
    // byte is written. False, with the reason, when it cannot; then an earlier
    // file is left as it was and no partial file is left behind.
    virtual bool WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) = 0;
};

// Runs the command line `args` (without the program name) and returns the
// process exit code (CliExitCode). Never asks anything and shows no window.
int RunCli(const std::vector<std::u16string>& args,
           RegistryBackend& registry,
           SystemPort& system,
           UndoFolders& undoFolders,
           DefaultChoiceWatches& choiceWatches,
           CliOutput& output);

}  // namespace lumaret

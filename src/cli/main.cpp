// lumaret-cli: the console companion for scripts and deployment tools. It
// runs the same restore and revert as the window's buttons, reads the state
// back, and writes .reg files; it prints plain lines and never shows a window.
#include <exception>
#include <string>
#include <vector>

#include "base/utf.h"
#include "cli/cli_app.h"
#include "cli/cli_args.h"
#include "cli/cli_output_win.h"
#include "commands/system_port_win.h"
#include "registry/registry_win.h"
#include "win/dll_search.h"

int wmain(int argc, wchar_t** argv) {
    // Before anything can load a DLL: the shell's notification and the
    // Default-apps start load more of them by bare name.
    (void)lumaret::win::RestrictDllSearchToSystemFolder();
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");
    lumaret::Win32CliOutput output;
    try {
        std::vector<std::u16string> args;
        for (int i = 1; i < argc; ++i)
            args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
        lumaret::Advapi32RegistryBackend registry;
        lumaret::Win32SystemPort system;
        return lumaret::RunCli(args, registry, system, system, system, output);
    } catch (const std::exception& error) {
        // Nothing the commands expect ends here; it is reported like a failed
        // registry write, the only other way a command stops half-way.
        output.Err(u"lumaret-cli: " + lumaret::FromUtf8(error.what()));
        return static_cast<int>(lumaret::CliExitCode::RegistryFailed);
    }
}

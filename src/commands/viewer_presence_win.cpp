#include <windows.h>

#include "commands/viewer_presence.h"
#include "commands/viewer_presence_win.h"
#include "registry/registry_win.h"
#include "system/system_win.h"
#include "win/wide_text.h"

namespace lumaret {

// The folder comes from the system (its registry record, else the shell's
// known folder), never from the environment, which a standard user can set
// for the administrator's processes too.
ViewerLookup FindInstalledViewer() {
    Advapi32RegistryBackend registry;
    std::u16string folder = RecordedProgramFolder(registry);
    if (folder.empty())
        folder = KnownProgramFolder();
    ViewerLookup lookup;
    lookup.path = ViewerDllPathIn(folder);
    if (folder.empty())
        return lookup;
    // The 64-bit folder is named directly, so redirection should not matter;
    // it is off all the same, so that the test sees the 64-bit file system
    // whatever the folder's name.
    const bool wow64 = DetectWow64();
    void* redirection = nullptr;
    const bool redirectionOff = wow64 && DisableFsRedirection(redirection);
    const DWORD attributes = GetFileAttributesW(win::Wide(lookup.path));
    if (redirectionOff)
        (void)RevertFsRedirection(redirection);
    lookup.found = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return lookup;
}

}  // namespace lumaret

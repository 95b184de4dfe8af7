// The viewer-presence check against the running system. Declared with
// portable types so callers need no <windows.h>.
#pragma once

#include "commands/viewer_presence.h"

namespace lumaret {

// Looks for photoviewer.dll in the 64-bit program folder that the registry
// records (see RecordedProgramFolder), else in the shell's known 64-bit
// program folder; with neither, reports it not found without looking. A
// 32-bit process on 64-bit Windows tests the file
// with its file-system redirection off, back on afterwards.
ViewerLookup FindInstalledViewer();

}  // namespace lumaret

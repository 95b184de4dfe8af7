// Where the restore expects the viewer it registers, and what the window asks
// when it is not there. The restore (window and command line) looks for the
// file before writing anything; the revert never does.
#pragma once

#include <string>

namespace lumaret {

// The window's question when the viewer is missing (Yes/No, caption
// "Lumaret", warning icon); No ends the command with nothing written.
constexpr char16_t kViewerMissingPrompt[] =
    u"Windows Photo Viewer is not installed on this system (photoviewer.dll was not found). Register it anyway?";

// The outcome of a presence check.
struct ViewerLookup {
    std::u16string path;  // the file looked for
    bool found = false;   // it exists and is not a folder
};

// The viewer's file below a program folder:
// "<folder>\Windows Photo Viewer\photoviewer.dll".
std::u16string ViewerDllPathIn(const std::u16string& programFolder);

// The program folder the registration's "%ProgramFiles%" means: the 64-bit
// one, which 64-bit Windows names in "ProgramW6432" for 32-bit and 64-bit
// processes alike; without that variable (32-bit Windows) "ProgramFiles".
std::u16string ViewerProgramFolder(const std::u16string& programW6432, const std::u16string& programFiles);

}  // namespace lumaret

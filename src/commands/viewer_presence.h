// Where the restore expects the viewer it registers, and what the window asks
// when it is not there. The restore (window and command line) looks for the
// file before writing anything; the revert never does.
#pragma once

#include <string>

namespace lumaret {

class RegistryBackend;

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

// The program folder the registration's "%ProgramFiles%" means, as the system
// records it under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion
// in the 64-bit view: "ProgramW6432Dir" (64-bit Windows names its 64-bit
// folder there for 32-bit and 64-bit processes alike), else "ProgramFilesDir"
// (32-bit Windows). Only a text that is an absolute path on a drive ("C:\...")
// counts, taken as it is, nothing expanded; empty when neither value is one.
// Never throws.
std::u16string RecordedProgramFolder(RegistryBackend& backend);

}  // namespace lumaret

// The window's list of the restored file types, each marked by whether it
// opens in the viewer now: a check mark for one that does, an open circle
// for one that does not yet, and the words of the list ("Opens in the
// viewer: ... Not yet: ...") so it reads without its colours, also with high
// contrast. Its window text is the list's text, for a screen reader. The
// marks are sized from the font the window gives it, so they scale with the
// DPI.
#pragma once

#include <windows.h>

#include <vector>

#include "status/viewer_choice_progress.h"

namespace lumaret {

constexpr const wchar_t* kChoiceListClass = L"TChoiceList";

// Registers the list's window class, once per process.
void RegisterChoiceListClass();

// Shows `runs` in `list`, a window of the list's class.
void SetChoiceListRuns(HWND list, const std::vector<ChoiceListRun>& runs);

}  // namespace lumaret

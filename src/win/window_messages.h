// The program's private window messages, in one place so that no two share a
// number on the window that receives them.
#pragma once

#include <windows.h>

namespace lumaret {

// To the main window, posted at its creation: makes the settings panel's tab
// control once the window shows.
constexpr UINT kMsgCreatePageControl = WM_APP + 0x5D0;
// To the main window, from the watch on the user's default choices after each
// change: reads the list of the restored types again.
constexpr UINT kMsgDefaultChoicesChanged = WM_APP + 0x5D1;
// To the main window, posted at its creation: the banner makes the settings
// panel's controls once the window shows.
constexpr UINT kMsgCreateSettingsPanel = WM_APP + 0x5D2;
// To the main window, from the banner's picture worker: the picture of the
// ticket in wParam has been decoded.
constexpr UINT kMsgPictureDecoded = WM_APP + 0x5D3;
// To a TPicShow window, from its timing thread: one step of the transition of
// the generation in wParam.
constexpr UINT kMsgTransitionStep = WM_APP + 0x51;
// To a list of the restored types: its runs, a std::vector<ChoiceListRun>
// pointed to by lParam, for the duration of the call.
constexpr UINT kMsgSetRuns = WM_USER + 1;

}  // namespace lumaret

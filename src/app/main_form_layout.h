// TMainForm's layout as data: the client size, the sizes of the aligned
// controls and Panel1's controls with their places, in pixels at 96 DPI.
// main_form_layout_win.cpp makes the controls from it and scales the places
// with the window's DPI. The controls of the two group boxes are given in the
// group box's coordinates and are made siblings of the group box inside
// Panel1.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "app/choice_list.h"
#include "app/control_ids.h"

namespace lumaret::main_form_layout {

inline constexpr int kClientWidth = 732;
inline constexpr int kClientHeight = 540;
inline constexpr int kPanelHeight = 260;  // Panel1, aligned to the bottom
inline constexpr int kPageControlWidth = 220;
inline constexpr int kBevelWidth = 1;
inline constexpr int kStatusBarHeight = 19;
// Right edges of the status bar's four panels (150, 150, 100 and 50 wide).
inline constexpr int kStatusPanelEdges[] = {150, 300, 400, 450};
inline constexpr int kCentredStatusPanel = 2;

inline constexpr DWORD kCheckBoxStyle = BS_AUTOCHECKBOX | WS_TABSTOP;
inline constexpr DWORD kRadioStyle = BS_AUTORADIOBUTTON;
inline constexpr DWORD kButtonStyle = BS_PUSHBUTTON | WS_TABSTOP;

enum class Within { Panel1, GroupBox1, GroupBox2 };

struct ControlPlace {
    int id;
    const wchar_t* className;
    const char16_t* text;
    DWORD style;
    Within within;
    int x, y, width, height;
};

// Panel1's controls in tab order. Each WS_GROUP starts a group of the arrow
// keys: the six check boxes, the status line, the two radio buttons, the
// three buttons.
inline constexpr ControlPlace kPanelControls[] = {
    {ids::kGroupBox1, WC_BUTTONW, u"Photo && Picture File Type", BS_GROUPBOX, Within::Panel1, 14, 8, 707, 89},
    {ids::kCbJpeg, WC_BUTTONW, u"JPEG/JPG/JPE/JFIF", kCheckBoxStyle | WS_GROUP, Within::GroupBox1, 26, 40, 119, 17},
    {ids::kCbBmp, WC_BUTTONW, u"BMP/DIB/ICO", kCheckBoxStyle, Within::GroupBox1, 168, 40, 97, 17},
    {ids::kCbPng, WC_BUTTONW, u"PNG", kCheckBoxStyle, Within::GroupBox1, 287, 40, 66, 17},
    {ids::kCbTiff, WC_BUTTONW, u"TIFF/TIF", kCheckBoxStyle, Within::GroupBox1, 382, 40, 97, 17},
    {ids::kCbWdp, WC_BUTTONW, u"WDP/JXR", kCheckBoxStyle, Within::GroupBox1, 512, 40, 97, 17},
    {ids::kCbGif, WC_BUTTONW, u"GIF", kCheckBoxStyle, Within::GroupBox1, 623, 40, 66, 17},
    // The status line below the check boxes; its own group, so the arrow keys
    // stay among the check boxes.
    {ids::kLblState, WC_STATICW, u"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_GROUP, Within::GroupBox1, 26, 64, 660, 13},
    // The list of the restored types, in the status line's place; hidden
    // until a restore has handed off to Settings.
    {ids::kLstChoices, kChoiceListClass, u"", 0, Within::GroupBox1, 26, 64, 660, 13},
    {ids::kGroupBox2, WC_BUTTONW, u"Apply to Users", BS_GROUPBOX, Within::Panel1, 14, 103, 707, 66},
    {ids::kRbCurrentUser, WC_BUTTONW, u"Just me", kRadioStyle | WS_GROUP, Within::GroupBox2, 25, 32, 113, 17},
    {ids::kRbAllUsers, WC_BUTTONW, u"All users on this computer", kRadioStyle, Within::GroupBox2, 382, 32, 187, 17},
    {ids::kBtnLumaret, WC_BUTTONW, u"Lumaret", kButtonStyle | WS_GROUP, Within::Panel1, 39, 190, 196, 26},
    {ids::kBtnPhotosApp, WC_BUTTONW, u"Keep using Photos App", kButtonStyle, Within::Panel1, 290, 190, 196, 26},
    {ids::kBtnExit, WC_BUTTONW, u"Exit", kButtonStyle, Within::Panel1, 536, 190, 167, 26},
    // The rights notice fits its label with room to spare at every DPI (about
    // 88% of its width in Tahoma), centred under the buttons.
    {ids::kLblBottom, WC_STATICW, u"\u00A9 2016-2021 Morvane Software. All rights reserved.",
     SS_CENTER | SS_NOPREFIX | WS_GROUP, Within::Panel1, 194, 238, 339, 13},
};

inline constexpr const char16_t* kTabSheetCaptions[] = {u"Transition", u"Layout", u"Images"};

}  // namespace lumaret::main_form_layout

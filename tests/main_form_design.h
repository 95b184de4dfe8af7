// The main window as it is meant to look at 96 DPI, written out here on its
// own: the window tests and the end-to-end tests hold the window the program
// makes to these places and texts, so a wrong row in the program's layout
// table fails both.
#pragma once

#include "app/control_ids.h"

namespace lumaret::test {

constexpr int kDesignedClientWidth = 732;
constexpr int kDesignedClientHeight = 540;
constexpr int kDesignedPanelHeight = 260;
constexpr int kDesignedBannerHeight = 280;  // the area above Panel1

// A control's place in its parent's coordinates: Panel1 in the client area at
// 0, 280, the group boxes inside Panel1, their controls inside them.
struct DesignedPlace {
    int id;
    const char* name;
    int parentId;  // 0: the window's client area
    int x, y, width, height;
    const char16_t* text;  // nullptr: written at run time
    bool shownAtStart;
};

inline constexpr DesignedPlace kDesignedPlaces[] = {
    {ids::kPanel1, "Panel1", 0, 0, 280, 732, 260, u"", true},
    {ids::kGroupBox1, "GroupBox1", ids::kPanel1, 14, 8, 707, 89, u"Photo && Picture File Type", true},
    {ids::kCbJpeg, "cbJPEG", ids::kGroupBox1, 26, 40, 119, 17, u"JPEG/JPG/JPE/JFIF", true},
    {ids::kCbBmp, "cbBMP", ids::kGroupBox1, 168, 40, 97, 17, u"BMP/DIB/ICO", true},
    {ids::kCbPng, "cbPNG", ids::kGroupBox1, 287, 40, 66, 17, u"PNG", true},
    {ids::kCbTiff, "cbTIFF", ids::kGroupBox1, 382, 40, 97, 17, u"TIFF/TIF", true},
    {ids::kCbWdp, "cbWDP", ids::kGroupBox1, 512, 40, 97, 17, u"WDP/JXR", true},
    {ids::kCbGif, "cbGIF", ids::kGroupBox1, 623, 40, 66, 17, u"GIF", true},
    {ids::kLblState, "lblState", ids::kGroupBox1, 26, 64, 660, 13, nullptr, true},
    // The list of the restored types takes the status line's place once a
    // restore has handed off to Settings.
    {ids::kLstChoices, "lstChoices", ids::kGroupBox1, 26, 64, 660, 13, nullptr, false},
    {ids::kGroupBox2, "GroupBox2", ids::kPanel1, 14, 103, 707, 66, u"Apply to Users", true},
    {ids::kRbCurrentUser, "rbCurrentUser", ids::kGroupBox2, 25, 32, 113, 17, u"Just me", true},
    {ids::kRbAllUsers, "rbAllUsers", ids::kGroupBox2, 382, 32, 187, 17, u"All users on this computer", true},
    {ids::kBtnLumaret, "btnLumaret", ids::kPanel1, 39, 190, 196, 26, u"Lumaret", true},
    {ids::kBtnPhotosApp, "btnPhotosApp", ids::kPanel1, 290, 190, 196, 26, u"Keep using Photos App", true},
    {ids::kBtnExit, "btnExit", ids::kPanel1, 536, 190, 167, 26, u"Exit", true},
    {ids::kLblBottom, "lblBottom", ids::kPanel1, 194, 238, 339, 13, nullptr, true},
};

// nullptr for a control without a designed place.
constexpr const DesignedPlace* DesignedPlaceOf(int id) {
    for (const DesignedPlace& place : kDesignedPlaces) {
        if (place.id == id)
            return &place;
    }
    return nullptr;
}

// A place in the window's client area at 96 DPI.
struct DesignedRect {
    int left, top, width, height;
};

// The place of `place` in the client area: its parents' places added up.
constexpr DesignedRect DesignedRectOf(const DesignedPlace& place) {
    DesignedRect rect{place.x, place.y, place.width, place.height};
    for (const DesignedPlace* parent = DesignedPlaceOf(place.parentId); parent != nullptr;
         parent = DesignedPlaceOf(parent->parentId)) {
        rect.left += parent->x;
        rect.top += parent->y;
    }
    return rect;
}

}  // namespace lumaret::test

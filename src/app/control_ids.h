// Control identifiers and window class names of the main window and the
// splash, shared by the window code and the end-to-end tests that drive it.
#pragma once

namespace lumaret::ids {

constexpr const wchar_t* kMainWindowClass = L"TMainForm";
constexpr const wchar_t* kSplashWindowClass = L"TSplashForm";
constexpr const wchar_t* kPicShowClass = L"TPicShow";

enum ControlId : int {
    kPageControl = 100,
    kBevel1 = 101,
    kPicShow = 102,
    kStatusBar = 103,
    kPanel1 = 104,
    kTabSheet1 = 105,
    kTabSheet2 = 106,
    kTabSheet3 = 107,
    kGroupBox1 = 110,
    kCbJpeg = 111,
    kCbBmp = 112,
    kCbPng = 113,
    kCbTiff = 114,
    kCbWdp = 115,
    kCbGif = 116,
    kGroupBox2 = 120,
    kRbCurrentUser = 121,
    kRbAllUsers = 122,
    kBtnLumaret = 130,
    kBtnPhotosApp = 131,
    kBtnExit = 132,
    kLblBottom = 133,
    kLblState = 134,
    kLstChoices = 135,

    // The hidden settings panel of the banner.
    kCbStyle = 200,
    kLblStyleNo = 201,
    kRbProgressAuto = 202,
    kRbProgressManual = 203,
    kEdtProgressStep = 204,
    kUdProgressStep = 205,
    kEdtProgressDelay = 206,
    kUdProgressDelay = 207,
    kCkExactTiming = 208,
    kCkThreaded = 209,
    kTbProgress = 210,
    kCkCenter = 211,
    kCkStretch = 212,
    kCkProportional = 213,
    kCbBackgroundMode = 214,
    kBtnChangeBackground = 215,
    kEdtFrameWidth = 216,
    kUdFrameWidth = 217,
    kBtnChangeFrameColor = 218,
    kBtnChangePath = 219,
    kCkOverDraw = 220,
    kTbDisplayInterval = 221,
    kLblDisplayIntervalValue = 222,
    kLblProgressStep = 223,
    kLblProgressDelay = 224,
};

}  // namespace lumaret::ids

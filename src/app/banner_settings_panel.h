// The banner's hidden settings panel: its three pages of controls (the
// transition, the picture's layout, the pictures' folder and pace), their
// layout at the window's DPI, and the handlers that turn a control's change
// into a setting of the component. What a change means for the slideshow
// itself (its timer, its folder, the next picture's decode) goes to the
// banner through BannerSettingsHost.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "slideshow/pic_show_win.h"
#include "win/dialog_port.h"

namespace lumaret {

// What the settings panel asks of the banner it configures.
class BannerSettingsHost {
public:
    // Automatic or manual progress was chosen.
    virtual void ProgressModeChanged() = 0;
    // The picture's place in the component changed (centre, stretch, aspect
    // ratio, frame width).
    virtual void PicturePlacementChanged() = 0;
    virtual int DisplayInterval() const = 0;
    virtual void DisplayIntervalChanged(int milliseconds) = 0;
    virtual std::u16string ImagesFolder() const = 0;
    virtual void ImagesFolderChosen(const std::u16string& folder) = 0;

protected:
    ~BannerSettingsHost() = default;
};

// The three pages the controls go on.
struct SettingsPages {
    HWND transition = nullptr;  // "Transition"
    HWND layout = nullptr;      // "Layout"
    HWND images = nullptr;      // "Images"
};

class BannerSettingsPanel {
public:
    // The component, the dialogs and the host must outlive the panel.
    BannerSettingsPanel(win::TPicShow& picShow, DialogPort& dialogs, BannerSettingsHost& host);
    ~BannerSettingsPanel();
    BannerSettingsPanel(const BannerSettingsPanel&) = delete;
    BannerSettingsPanel& operator=(const BannerSettingsPanel&) = delete;

    // Where the controls go when they are made; `mainWindow` owns the hints
    // and the dialogs.
    void Place(HWND mainWindow, const SettingsPages& pages);
    // Makes the controls (and the hints) with the component's settings;
    // nothing when they exist or the component has no window.
    void Create(int dpi, HFONT font);
    bool Made() const { return made_; }
    // Places the controls and sets their font for `dpi`. Without a font it
    // does nothing while `dpi` is the one they were placed for.
    void LayOut(int dpi, HFONT font);
    // The banner is set up: cbStyle lists the style names, now or when made.
    void ListStylesWhenMade();

    // A WM_COMMAND or WM_HSCROLL of one of the panel's controls; false for
    // any other message.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // What the slideshow reads and sets through the panel.
    bool ProgressAutomatic() const;
    int StyleCount() const;
    void SelectStyle(int item);
    // The transition's progress, on the progress bar.
    void ShowProgress();

private:
    HWND Control(int id) const;
    bool Owns(HWND control) const;
    HWND AddControl(HWND page, int id, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle);
    void MakeControls();
    void ListStyles();
    void SetProgressRange();
    void ShowStyle();
    void Sync();
    void SetProgressControlsEnabled(bool automatic);
    void AddTooltip(HWND tool, const std::u16string& text);
    void SetTooltip(HWND tool, const std::u16string& text);
    void OnCommand(int id, int code);
    void OnScroll(HWND control);

    void cbStyleChange();
    void rbProgressAutoClick();
    void rbProgressManualClick();
    void edtProgressStepChange();
    void edtProgressDelayChange();
    void ckExactTimingClick();
    void ckThreadedClick();
    void tbProgressChange();
    void ckOverDrawClick();
    void ckCenterClick();
    void ckStretchClick();
    void ckProportionalClick();
    void cbBackgroundModeChange();
    void btnChangeBackgroundClick();
    void edtFrameWidthChange();
    void btnChangeFrameColorClick();
    void btnChangePathClick();
    void tbDisplayIntervalChange();

    win::TPicShow& picShow_;
    DialogPort& dialogs_;
    BannerSettingsHost& host_;
    HWND mainWindow_ = nullptr;
    HWND pages_[3] = {};
    HWND tooltip_ = nullptr;
    std::vector<HWND> controls_;
    // Off while the controls are being made: their first values are not changes.
    bool listening_ = false;
    bool made_ = false;
    bool stylesWanted_ = false;
    int laidOutDpi_ = 0;
};

}  // namespace lumaret

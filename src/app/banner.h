// The slideshow banner of the main window: the TPicShow component, the slide
// timer and the feeding of its pictures (the picture worker and the cache).
// The picture list and the pacing rules live in the portable SlideshowDriver;
// this class is its window side. Its hidden settings panel is a class of its
// own (banner_settings_panel.h) that the banner owns. The main window owns one Banner, routes
// the messages of the banner's controls and timer to OnMessage, and calls
// SetUp at creation and ReloadAfterRestore after a restore.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/banner_settings_panel.h"
#include "slideshow/pic_show_win.h"
#include "slideshow/picture_cache.h"
#include "slideshow/picture_worker_win.h"
#include "slideshow/random_source.h"
#include "slideshow/slideshow_driver.h"
#include "win/dialog_port.h"
#include "win/window_messages.h"

namespace lumaret {

// The slide timer's id on the main window.
constexpr UINT_PTR kSlideTimerId = 0x5D1E;

// When the hidden settings panel's controls are made: with the component, or
// later by CreateSettingsPanel, so the window does not wait for some thirty
// controls nobody sees before it shows.
enum class PanelTiming { kWithComponent, kLater };

// Where the banner's windows go: the component's place (96-DPI client
// coordinates of the main window) and the three (hidden) settings pages.
struct BannerPlacement {
    HWND mainWindow = nullptr;
    RECT picShow{221, 0, 732, 261};
    HWND transitionPage = nullptr;  // "Transition"
    HWND layoutPage = nullptr;      // "Layout"
    HWND imagesPage = nullptr;      // "Images"
    int dpi = 96;
    HFONT font = nullptr;
    PanelTiming settingsPanel = PanelTiming::kWithComponent;
    // Pictures are decoded only after ReleasePictures (the window has shown).
    bool holdPictures = false;
};

class Banner final : private SlideshowView, private PictureSource, private BannerSettingsHost {
public:
    using StatusWriter = std::function<void(int panel, const std::u16string& text)>;

    // The services must outlive the banner; `writeStatus` writes a panel of
    // the main window's status bar. `decode` reads the slideshow's pictures
    // on the picture worker's thread; the program's own decoder when empty.
    Banner(DialogPort& dialogs, RandomSource& random, StatusWriter writeStatus, win::PictureDecoder decode = {});
    ~Banner() override;
    Banner(const Banner&) = delete;
    Banner& operator=(const Banner&) = delete;

    // Creates the component (disabled, with its designed settings) and, as
    // the placement says, the settings panel's controls. False when the
    // component's window could not be made.
    bool Create(const BannerPlacement& placement);
    // The settings pages, when they are made after the component (before
    // CreateSettingsPanel).
    void PlaceSettingsPages(const SettingsPages& pages);
    // Lets the picture worker decode what the banner has asked for, when the
    // placement held it back.
    void ReleasePictures();
    // Makes the settings panel's controls (and the hints) when they were left
    // for later; they take the component's settings, and the style list once
    // the banner is set up. Until then the slideshow runs on the component's
    // own settings. Nothing when the panel exists.
    void CreateSettingsPanel(int dpi, HFONT font);
    // Places the settings controls and sets their font for `dpi`. Without a
    // font it does nothing while `dpi` is the one they were placed for.
    void LayOut(int dpi, HFONT font);

    // The banner set-up at window creation when "Photos" exists.
    void SetUp(const std::u16string& photosFolder);
    // The reload from "Images" after a successful restore; nothing unless
    // the banner is enabled.
    void ReloadAfterRestore(const std::u16string& imagesFolder);
    bool Enabled() const;

    // A message of the main window; true when it belonged to the banner (the
    // slide timer, the settings controls). *result is the message's result.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The folder and picture state.
    const std::vector<std::u16string>& ImageFiles() const { return driver_.ImageFiles(); }
    const std::u16string& ImageFolder() const { return driver_.ImageFolder(); }
    const std::u16string& CurrentImage() const { return driver_.CurrentImage(); }
    const std::u16string& NextImage() const { return driver_.NextImage(); }
    bool SlideTimerOn() const { return driver_.SlideTimerOn(); }
    // The next picture is being decoded on the picture worker.
    bool Decoding() const { return driver_.Decoding(); }
    int SlideTimerInterval() const { return timerInterval_; }

    win::TPicShow& PicShow() { return picShow_; }

private:
    // The slide timer's and the component's events.
    void TimerTimer();
    void PicShowStart();
    void PicShowStop();
    void PicShowProgress();
    void PicShowDblClick();

    // SlideshowView
    void SetStatusText(int panel, const std::u16string& text) override;
    void ShowEmptyFolderWarning(const std::u16string& text) override;
    void SetSlideTimer(bool on) override;
    void SetComponentEnabled(bool enabled) override;
    bool ProgressAutomatic() const override;
    bool TransitionRunning() const override;
    void StopTransition() override;
    void StartTransition() override;
    int StyleCount() const override;
    void SelectStyle(int item) override;
    // PictureSource
    bool FolderExists(const std::u16string& folder) override;
    FolderListing ListFolder(const std::u16string& folder) override;
    void RequestPicture(const PictureRequest& picture) override;
    void CancelPicture() override;
    // BannerSettingsHost
    void ProgressModeChanged() override;
    void PicturePlacementChanged() override;
    int DisplayInterval() const override;
    void DisplayIntervalChanged(int milliseconds) override;
    std::u16string ImagesFolder() const override;
    void ImagesFolderChosen(const std::u16string& folder) override;

    PicturePlace Place() const;
    DecodedPictureKey KeyFor(const PictureRequest& picture) const;
    static win::PictureJob JobFor(const PictureRequest& picture, const PicturePlace& place);
    // Decodes on the window's thread, for when no worker thread can be had.
    bool DecodeHere(const PictureRequest& picture);
    void TakeDecodedPicture(WPARAM ticket);
    // The component's size or picture placement changed: the next picture
    // is decoded again when it was decoded for another place.
    void PlacementChanged();

    DialogPort& dialogs_;
    StatusWriter writeStatus_;
    win::PictureDecoder decode_;
    SlideshowDriver driver_;
    win::TPicShow picShow_;
    BannerSettingsPanel panel_;
    std::unique_ptr<win::PictureWorker> worker_;
    // The picture the component's Picture was decoded (or is being decoded) for, and its request.
    DecodedPictureKey decodedFor_;
    PictureRequest requested_;
    // Pictures decoded for the banner, so a small folder is decoded once.
    PictureCache decoded_;
    HWND mainWindow_ = nullptr;
    int timerInterval_ = 1000;
    // Off until the component is made: the slide timer's ticks wait for it.
    bool ready_ = false;
};

}  // namespace lumaret

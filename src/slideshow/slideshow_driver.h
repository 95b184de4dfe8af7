// The banner's slideshow as a state machine: the picture list of the image
// folder, the choice of the next picture, and the slide timer that paces the
// transitions. The window and the transition component are reached through
// SlideshowView, the file system and the picture loader through
// PictureSource, random draws through RandomSource; the banner forwards its
// events (timer tick, transition start and stop, folder choices, the reload
// after a restore) to the operations of the same names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "slideshow/image_folder.h"
#include "slideshow/random_source.h"

namespace lumaret {

enum StatusPanel : int {
    kStatusShowing = 0,
    kStatusNext = 1,
    kStatusCount = 2,
    kStatusFolder = 3,
};

// The window and its transition component, as far as the slideshow drives them.
class SlideshowView {
public:
    virtual ~SlideshowView() = default;
    virtual void SetStatusText(int panel, const std::u16string& text) = 0;
    // The modal warning with a single Cancel button.
    virtual void ShowEmptyFolderWarning(const std::u16string& text) = 0;
    // Switches the slide timer; called only when its state changes, so "on"
    // always starts a fresh wait of one display interval.
    virtual void SetSlideTimer(bool on) = 0;
    virtual void SetComponentEnabled(bool enabled) = 0;
    virtual bool ProgressAutomatic() const = 0;
    virtual bool TransitionRunning() const = 0;
    virtual void StopTransition() = 0;
    // May call back PicShowStart (and, unthreaded, PicShowStop) before it returns.
    virtual void StartTransition() = 0;
    // The number of styles in the style list, and the choice of one of them
    // exactly as a change of the list's selection applies it.
    virtual int StyleCount() const = 0;
    virtual void SelectStyle(int item) = 0;
};

// Folders and pictures.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual bool FolderExists(const std::u16string& folder) = 0;
    // The entries of `folder`; an unreadable or missing folder lists nothing.
    virtual std::vector<DirEntry> ListFolder(const std::u16string& folder) = 0;
    // Loads the picture file into the component's Picture. False when the
    // file cannot be read as a picture; the Picture is then unchanged.
    virtual bool LoadPicture(const std::u16string& path) = 0;
};

class SlideshowDriver {
public:
    SlideshowDriver(SlideshowView& view, PictureSource& pictures, RandomSource& random);

    // The set-up at window creation, after the settings panel has been
    // filled: enables the component, lists `photosFolder` and switches the
    // slide timer by its rule.
    void SetUp(const std::u16string& photosFolder);
    // The reload after a restore; does nothing unless the banner was set up.
    void ReloadAfterRestore(const std::u16string& imagesFolder);

    enum class Listing { UseShortcut, Always };
    // Lists `folder` into ImageFiles and draws the first NextImage. With the
    // shortcut, a folder equal to ImageFolder changes nothing.
    void LoadImageFolder(const std::u16string& folder, Listing listing = Listing::UseShortcut);
    // Draws NextImage and loads it. A picture that cannot be read is dropped
    // from ImageFiles and another is drawn, until one loads or none is left.
    void PickNextImage();
    void UpdateSlideTimer();
    // The slide timer's tick.
    void ShowNextSlide();
    // The component's OnStart and OnStop.
    void PicShowStart();
    void PicShowStop();

    bool IsSetUp() const { return setUp_; }
    bool SlideTimerOn() const { return slideTimerOn_; }
    const std::vector<std::u16string>& ImageFiles() const { return imageFiles_; }
    const std::u16string& ImageFolder() const { return imageFolder_; }
    const std::u16string& CurrentImage() const { return currentImage_; }
    const std::u16string& NextImage() const { return nextImage_; }

private:
    void SwitchSlideTimer(bool on);

    SlideshowView& view_;
    PictureSource& pictures_;
    RandomSource& random_;
    bool setUp_ = false;
    bool slideTimerOn_ = false;
    std::vector<std::u16string> imageFiles_;
    std::u16string imageFolder_;
    std::u16string currentImage_;
    std::u16string nextImage_;
};

}  // namespace lumaret

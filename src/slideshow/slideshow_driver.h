// The banner's slideshow as a state machine: the picture list of the image
// folder, the choice of the next picture, and the slide timer that paces the
// transitions. The window and the transition component are reached through
// SlideshowView, the file system and the picture loader through
// PictureSource, random draws through RandomSource; the banner forwards its
// events (timer tick, transition start and stop, folder choices, the reload
// after a restore) to the operations of the same names.
#pragma once

#include <cstddef>
#include <memory>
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

// The folder a listing was read from, as the platform holds it open: the pictures of a listing are read from the
// very folder that was listed, even after another folder has taken its name. The slideshow only keeps it for as long
// as it may ask for a picture of that listing, and hands it back with each request.
class ListedFolder {
public:
    virtual ~ListedFolder() = default;
};

struct FolderListing {
    std::vector<DirEntry> entries;
    std::shared_ptr<const ListedFolder> folder;  // null when nothing could be listed
};

// A picture of the listing in use: the folder it was listed from, its name there, and its path (ImageFolder, a
// backslash and the name), by which its outcome comes back.
struct PictureRequest {
    std::shared_ptr<const ListedFolder> folder;
    std::u16string name;
    std::u16string path;
};

// Folders and pictures.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual bool FolderExists(const std::u16string& folder) = 0;
    // The entries of `folder` and the folder they were read from; an unreadable or missing folder lists nothing.
    virtual FolderListing ListFolder(const std::u16string& folder) = 0;
    // Asks for the picture file to be decoded without waiting for it. The
    // outcome comes back on the window's thread through
    // SlideshowDriver::PictureDecoded with the request's path, the picture
    // already in the component's Picture when it could be read: later from
    // the background, or within the call when the picture is at hand. A new
    // request or CancelPicture replaces the one before: its outcome never
    // comes back.
    virtual void RequestPicture(const PictureRequest& picture) = 0;
    virtual void CancelPicture() = 0;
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
    // Draws NextImage, shows its name, and asks for its picture to be decoded
    // in the background (Decoding until PictureDecoded). A picture that cannot
    // be read is dropped from ImageFiles and another is drawn, until one
    // loads or none is left.
    void PickNextImage();
    // The outcome of the decode asked for last: `path` in the component's
    // Picture, or unreadable. Outcomes of earlier requests are ignored.
    void PictureDecoded(const std::u16string& path, bool readable);
    // The banner's size or picture placement changed: NextImage is decoded
    // again for it. Nothing while no picture is prepared.
    void DecodeNextAgain();
    void UpdateSlideTimer();
    // The slide timer's tick. While NextImage is still being decoded the
    // slide waits for it, and follows as soon as it has come.
    void ShowNextSlide();
    // The component's OnStart and OnStop.
    void PicShowStart();
    void PicShowStop();

    bool IsSetUp() const { return setUp_; }
    bool SlideTimerOn() const { return slideTimerOn_; }
    // NextImage's picture is being decoded in the background.
    bool Decoding() const { return decoding_; }
    const std::vector<std::u16string>& ImageFiles() const { return imageFiles_; }
    const std::u16string& ImageFolder() const { return imageFolder_; }
    const std::u16string& CurrentImage() const { return currentImage_; }
    const std::u16string& NextImage() const { return nextImage_; }

private:
    void RequestNextImage();
    void ForgetPendingPicture();
    void SwitchSlideTimer(bool on);

    SlideshowView& view_;
    PictureSource& pictures_;
    RandomSource& random_;
    bool setUp_ = false;
    bool slideTimerOn_ = false;
    std::vector<std::u16string> imageFiles_;
    std::u16string imageFolder_;
    std::shared_ptr<const ListedFolder> listedFolder_;  // the folder ImageFiles was listed from
    std::u16string currentImage_;
    std::u16string nextImage_;
    bool decoding_ = false;  // NextImage's picture has not come yet
    bool slideDue_ = false;  // a tick came while the next picture was being decoded
};

}  // namespace lumaret

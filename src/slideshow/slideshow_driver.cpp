/*
 * Runs the show as a loop: a timer tick starts a transition, the transition's start draws and
 * requests the following picture, and its stop lets the timer run again. A picture is shown only
 * once its decode has come back; a tick that arrives earlier is remembered in slideDue_ and served
 * by PictureDecoded. The view and the picture source may call back into these methods before their
 * own calls return, so state is set before such calls.
 */
#include "slideshow/slideshow_driver.h"

#include <algorithm>
#include <utility>

#include "slideshow/slide_timer.h"

namespace lumaret {

SlideshowDriver::SlideshowDriver(SlideshowView& view, PictureSource& pictures, RandomSource& random)
    : view_(view), pictures_(pictures), random_(random) {}

void SlideshowDriver::SetUp(const std::u16string& photosFolder) {
    setUp_ = true;
    view_.SetComponentEnabled(true);
    imageFiles_.clear();
    LoadImageFolder(photosFolder);
    UpdateSlideTimer();
}

void SlideshowDriver::ReloadAfterRestore(const std::u16string& imagesFolder) {
    if (!setUp_) {
        return;
    }
    // Switching off first makes the update at the end a real change, so the reloaded show starts
    // with a full interval. It also keeps ticks away while the list is being replaced.
    SwitchSlideTimer(false);
    view_.SetComponentEnabled(false);
    ForgetPendingPicture();
    imageFiles_.clear();
    listedFolder_.reset();
    if (pictures_.FolderExists(imagesFolder)) {
        // The folder is usually the one already in use, and the shortcut would then skip the
        // listing and leave the list cleared above empty.
        LoadImageFolder(imagesFolder, Listing::Always);
    }
    view_.SetComponentEnabled(true);
    UpdateSlideTimer();
}

void SlideshowDriver::LoadImageFolder(const std::u16string& folder, Listing listing) {
    if (listing == Listing::UseShortcut && folder == imageFolder_) {
        return;
    }
    FolderListing listed = pictures_.ListFolder(folder);
    std::vector<std::u16string> names = FilterPictureNames(listed.entries);
    // Nothing has been changed up to here, so a folder without pictures leaves the list, folder
    // and pending decode as they were.
    if (names.empty()) {
        view_.ShowEmptyFolderWarning(EmptyFolderWarningText(folder));
        return;
    }
    // A picture still being decoded from the old list is not wanted any more.
    ForgetPendingPicture();
    imageFiles_ = std::move(names);
    imageFolder_ = WithoutTrailingBackslash(folder);
    listedFolder_ = std::move(listed.folder);
    view_.SetStatusText(kStatusCount, ImageCountStatusText(imageFiles_.size()));
    view_.SetStatusText(kStatusFolder, FolderStatusText(folder));
    PickNextImage();
}

void SlideshowDriver::PickNextImage() {
    if (imageFiles_.empty()) {
        ForgetPendingPicture();
        nextImage_.clear();
        view_.SetStatusText(kStatusNext, NextStatusText(nextImage_));
        return;
    }
    nextImage_ = imageFiles_[DrawNextIndex(imageFiles_, currentImage_, random_)];
    view_.SetStatusText(kStatusNext, NextStatusText(nextImage_));
    RequestNextImage();
}

void SlideshowDriver::RequestNextImage() {
    // Set before the request because the source may call PictureDecoded within the call, which
    // ignores outcomes while this is false.
    decoding_ = true;
    pictures_.RequestPicture(PictureRequest{listedFolder_, nextImage_, PicturePath(imageFolder_, nextImage_)});
}

void SlideshowDriver::PictureDecoded(const std::u16string& path, bool readable) {
    if (!decoding_ || path != PicturePath(imageFolder_, nextImage_)) {
        return;
    }
    decoding_ = false;
    if (!readable) {
        // A picture that cannot be read leaves the show instead of stopping it.
        const auto it = std::find(imageFiles_.begin(), imageFiles_.end(), nextImage_);
        if (it != imageFiles_.end()) {
            imageFiles_.erase(it);
            view_.SetStatusText(kStatusCount, ImageCountStatusText(imageFiles_.size()));
        }
        // slideDue_ survives this draw as long as pictures remain, so a slide that was waiting for
        // the unreadable picture follows with its replacement.
        PickNextImage();
        // With the last picture dropped, the timer's rule no longer holds and the timer has to be
        // stopped.
        if (imageFiles_.empty()) {
            UpdateSlideTimer();
        }
        return;
    }
    // A tick that found the picture still decoding wanted it shown; manual
    // progress switched on meanwhile cancels that.
    if (std::exchange(slideDue_, false) && view_.ProgressAutomatic()) {
        ShowNextSlide();
    }
}

void SlideshowDriver::DecodeNextAgain() {
    if (nextImage_.empty() || imageFiles_.empty()) {
        return;
    }
    RequestNextImage();
}

void SlideshowDriver::ForgetPendingPicture() {
    slideDue_ = false;
    if (decoding_) {
        decoding_ = false;
        pictures_.CancelPicture();
    }
}

// Call this after a change to the list, the progress mode or the transition; it works out the
// timer's state afresh from all three.
void SlideshowDriver::UpdateSlideTimer() {
    SwitchSlideTimer(SlideTimerShouldRun(view_.TransitionRunning(), view_.ProgressAutomatic(), imageFiles_.size()));
}

void SlideshowDriver::ShowNextSlide() {
    // The timer stays off while a slide is due or in transition; PicShowStop brings it back
    // through UpdateSlideTimer.
    SwitchSlideTimer(false);
    if (imageFiles_.empty()) {
        return;
    }
    if (decoding_) {
        // The transition does not wait for the decode: the slide comes with the picture.
        slideDue_ = true;
        return;
    }
    if (view_.TransitionRunning()) {
        view_.StopTransition();
    }
    // Without a style list (its combo box failed to create) there is nothing
    // to draw from; the transition keeps the style it has.
    const int styleCount = view_.StyleCount();
    if (styleCount > 0) {
        view_.SelectStyle(random_.Below(styleCount));
    }
    // This must precede StartTransition, which may call PicShowStart at once: that overwrites
    // nextImage_ and passes currentImage_ to the draw.
    currentImage_ = nextImage_;
    view_.SetStatusText(kStatusShowing, ShowingStatusText(currentImage_));
    view_.StartTransition();
}

void SlideshowDriver::PicShowStart() {
    UpdateSlideTimer();
    PickNextImage();
}

void SlideshowDriver::PicShowStop() {
    UpdateSlideTimer();
}

void SlideshowDriver::SwitchSlideTimer(bool on) {
    if (on != slideTimerOn_) {
        slideTimerOn_ = on;
        view_.SetSlideTimer(on);
    }
}

}  // namespace lumaret

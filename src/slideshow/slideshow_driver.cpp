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
    // The window shows with its first picture, so that one is decoded at once.
    ListFolder(photosFolder, Listing::UseShortcut, Decode::Now);
    UpdateSlideTimer();
}

void SlideshowDriver::ReloadAfterRestore(const std::u16string& imagesFolder) {
    if (!setUp_) {
        return;
    }
    SwitchSlideTimer(false);
    view_.SetComponentEnabled(false);
    ForgetPendingPicture();
    imageFiles_.clear();
    if (pictures_.FolderExists(imagesFolder)) {
        ListFolder(imagesFolder, Listing::Always, Decode::Ahead);
    }
    view_.SetComponentEnabled(true);
    UpdateSlideTimer();
}

void SlideshowDriver::LoadImageFolder(const std::u16string& folder, Listing listing) {
    ListFolder(folder, listing, Decode::Ahead);
}

void SlideshowDriver::ListFolder(const std::u16string& folder, Listing listing, Decode decode) {
    if (listing == Listing::UseShortcut && folder == imageFolder_) {
        return;
    }
    std::vector<std::u16string> names = FilterPictureNames(pictures_.ListFolder(folder));
    if (names.empty()) {
        view_.ShowEmptyFolderWarning(EmptyFolderWarningText(folder));
        return;
    }
    // A picture still being decoded from the old list is not wanted any more.
    ForgetPendingPicture();
    imageFiles_ = std::move(names);
    imageFolder_ = WithoutTrailingBackslash(folder);
    view_.SetStatusText(kStatusCount, ImageCountStatusText(imageFiles_.size()));
    view_.SetStatusText(kStatusFolder, FolderStatusText(folder));
    if (decode == Decode::Now) {
        LoadNextImageNow();
    } else {
        PickNextImage();
    }
}

void SlideshowDriver::LoadNextImageNow() {
    nextImage_.clear();
    while (!imageFiles_.empty()) {
        const std::size_t index = DrawNextIndex(imageFiles_, currentImage_, random_);
        if (pictures_.LoadPicture(PicturePath(imageFolder_, imageFiles_[index]))) {
            nextImage_ = imageFiles_[index];
            break;
        }
        DropPicture(index);
    }
    view_.SetStatusText(kStatusNext, NextStatusText(nextImage_));
}

void SlideshowDriver::PickNextImage() {
    nextImage_.clear();
    RequestNextImage();
}

void SlideshowDriver::RequestNextImage() {
    if (imageFiles_.empty()) {
        ForgetPendingPicture();
        view_.SetStatusText(kStatusNext, NextStatusText(nextImage_));
        return;
    }
    const std::size_t index = DrawNextIndex(imageFiles_, currentImage_, random_);
    pendingImage_ = imageFiles_[index];
    pictures_.RequestPicture(PicturePath(imageFolder_, pendingImage_));
}

void SlideshowDriver::PictureDecoded(const std::u16string& path, bool readable) {
    if (pendingImage_.empty() || path != PicturePath(imageFolder_, pendingImage_)) {
        return;
    }
    const std::u16string name = std::exchange(pendingImage_, std::u16string());
    if (!readable) {
        if (nextImage_ == name) {
            nextImage_.clear();  // prepared once, unreadable when decoded again
        }
        // A picture that cannot be read leaves the show instead of stopping it.
        const auto it = std::find(imageFiles_.begin(), imageFiles_.end(), name);
        if (it != imageFiles_.end()) {
            DropPicture(static_cast<std::size_t>(it - imageFiles_.begin()));
        }
        RequestNextImage();
        if (imageFiles_.empty()) {
            UpdateSlideTimer();
        }
        return;
    }
    nextImage_ = name;
    view_.SetStatusText(kStatusNext, NextStatusText(nextImage_));
    // A tick that found the picture still decoding wanted it shown; manual
    // progress switched on meanwhile cancels that.
    if (std::exchange(slideDue_, false) && view_.ProgressAutomatic()) {
        ShowNextSlide();
    }
}

void SlideshowDriver::DecodeNextAgain() {
    if (!pendingImage_.empty()) {
        pictures_.RequestPicture(PicturePath(imageFolder_, pendingImage_));
    } else if (!nextImage_.empty() && !imageFiles_.empty()) {
        pendingImage_ = nextImage_;
        pictures_.RequestPicture(PicturePath(imageFolder_, pendingImage_));
    }
}

void SlideshowDriver::DropPicture(std::size_t index) {
    imageFiles_.erase(imageFiles_.begin() + static_cast<std::ptrdiff_t>(index));
    view_.SetStatusText(kStatusCount, ImageCountStatusText(imageFiles_.size()));
}

void SlideshowDriver::ForgetPendingPicture() {
    slideDue_ = false;
    if (!pendingImage_.empty()) {
        pendingImage_.clear();
        pictures_.CancelPicture();
    }
}

void SlideshowDriver::UpdateSlideTimer() {
    SwitchSlideTimer(SlideTimerShouldRun(view_.TransitionRunning(), view_.ProgressAutomatic(), imageFiles_.size()));
}

void SlideshowDriver::ShowNextSlide() {
    SwitchSlideTimer(false);
    if (imageFiles_.empty()) {
        return;
    }
    if (!pendingImage_.empty()) {
        // The transition does not wait for the decode: the slide comes with the picture.
        slideDue_ = true;
        return;
    }
    if (view_.TransitionRunning()) {
        view_.StopTransition();
    }
    view_.SelectStyle(random_.Below(view_.StyleCount()));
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

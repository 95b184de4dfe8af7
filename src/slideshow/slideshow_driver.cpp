#include "slideshow/slideshow_driver.h"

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
    SwitchSlideTimer(false);
    view_.SetComponentEnabled(false);
    imageFiles_.clear();
    if (pictures_.FolderExists(imagesFolder)) {
        LoadImageFolder(imagesFolder, Listing::Always);
    }
    view_.SetComponentEnabled(true);
    UpdateSlideTimer();
}

void SlideshowDriver::LoadImageFolder(const std::u16string& folder, Listing listing) {
    if (listing == Listing::UseShortcut && folder == imageFolder_) {
        return;
    }
    std::vector<std::u16string> names = FilterPictureNames(pictures_.ListFolder(folder));
    if (names.empty()) {
        view_.ShowEmptyFolderWarning(EmptyFolderWarningText(folder));
        return;
    }
    imageFiles_ = std::move(names);
    imageFolder_ = WithoutTrailingBackslash(folder);
    view_.SetStatusText(kStatusCount, ImageCountStatusText(imageFiles_.size()));
    view_.SetStatusText(kStatusFolder, FolderStatusText(folder));
    PickNextImage();
}

void SlideshowDriver::PickNextImage() {
    nextImage_.clear();
    const std::size_t listed = imageFiles_.size();
    while (!imageFiles_.empty()) {
        const std::size_t index = DrawNextIndex(imageFiles_, currentImage_, random_);
        if (pictures_.LoadPicture(PicturePath(imageFolder_, imageFiles_[index]))) {
            nextImage_ = imageFiles_[index];
            break;
        }
        // A picture that cannot be read leaves the show instead of stopping it.
        imageFiles_.erase(imageFiles_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (imageFiles_.size() != listed) {
        view_.SetStatusText(kStatusCount, ImageCountStatusText(imageFiles_.size()));
    }
    view_.SetStatusText(kStatusNext, NextStatusText(nextImage_));
}

void SlideshowDriver::UpdateSlideTimer() {
    SwitchSlideTimer(SlideTimerShouldRun(view_.TransitionRunning(), view_.ProgressAutomatic(), imageFiles_.size()));
}

void SlideshowDriver::ShowNextSlide() {
    SwitchSlideTimer(false);
    if (imageFiles_.empty()) {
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

// TMainForm: the slideshow banner. The banner (app/banner.h) owns the
// component, the slide timer, the settings panel, the picture folder and its
// picture list; the window gives it its place and pages and routes its
// messages.
#include "app/main_form.h"

#include "app/banner.h"
#include "slideshow/random_source.h"
#include "system/program_file_folder.h"

namespace lumaret {

const std::vector<std::u16string>* TMainForm::ImageFiles() const {
    return banner_ && bannerSetUp_ ? &banner_->ImageFiles() : nullptr;
}

void TMainForm::CreateBanner() {
    banner_ = std::make_unique<Banner>(dialogs_, random_,
                                       [this](int panel, const std::u16string& text) { SetStatusText(panel, text); });
    BannerPlacement placement;
    placement.mainWindow = Handle();
    placement.picShow = RECT{0, 0, 0, 0};  // LayOut places it
    // The settings pages come later, with the tab control (PlaceBannerSettingsPages).
    placement.dpi = dpi_;
    placement.font = font_.Get();
    placement.settingsPanel = PanelTiming::kLater;
    placement.holdPictures = bannerPicturesAfterShow_;
    if (!banner_->Create(placement)) {
        banner_.reset();
        return;
    }
    // The settings panel is never seen: it is made once the window shows.
    PostMessageW(Handle(), kMsgCreateSettingsPanel, 0, 0);
    PicShow = banner_->PicShow().Handle();
}

void TMainForm::PlaceBannerSettingsPages() {
    if (banner_)
        banner_->PlaceSettingsPages(SettingsPages{TabSheet1, TabSheet2, TabSheet3});
}

void TMainForm::SetUpBanner(const std::u16string& photosFolder) {
    if (!banner_)
        return;
    bannerSetUp_ = true;
    banner_->SetUp(photosFolder);
}

void TMainForm::ReloadBannerAfterRestore() {
    if (banner_)
        banner_->ReloadAfterRestore(programFolder_.ProgramDirectory() + u"\\Images");
}

void TMainForm::DestroyBanner() {
    banner_.reset();
    bannerSetUp_ = false;
    PicShow = nullptr;
}

bool TMainForm::OnBannerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (!banner_)
        return false;
    if (message == kMsgCreateSettingsPanel) {
        banner_->CreateSettingsPanel(dpi_, font_.Get());
        *result = 0;
        return true;
    }
    if (message == WM_SIZE) {
        // The settings controls follow the window's DPI; the window's own
        // layout places the component.
        banner_->LayOut(dpi_, nullptr);
        return false;
    }
    return banner_->OnMessage(message, wParam, lParam, result);
}

}  // namespace lumaret

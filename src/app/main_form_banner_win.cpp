// TMainForm: the slideshow banner. The banner (app/banner.h) owns the
// component, the slide timer, the settings panel and the picture folder; the
// window gives it its place and pages, routes its messages, and keeps its
// own field ImageFiles in step.
#include "app/main_form.h"

#include "app/banner.h"
#include "association/system_port.h"
#include "slideshow/random_source.h"

namespace lumaret {

struct TMainForm::Banner {
    Banner(DialogPort& dialogs, TMainForm& form)
        : slideshow(dialogs, random, [&form](int panel, const std::u16string& text) {
              form.SetStatusText(panel, text);
          }) {}

    RuntimeRandom random;
    ::lumaret::Banner slideshow;
};

void TMainForm::BannerDeleter::operator()(Banner* banner) const {
    delete banner;
}

void TMainForm::CreateBanner() {
    banner_.reset(new Banner(dialogs_, *this));
    BannerPlacement placement;
    placement.mainWindow = Handle();
    placement.picShow = RECT{0, 0, 0, 0};  // LayOut places it
    placement.transitionPage = TabSheet1;
    placement.layoutPage = TabSheet2;
    placement.imagesPage = TabSheet3;
    placement.dpi = dpi_;
    placement.font = font_.Get();
    placement.settingsPanel = PanelTiming::kLater;
    if (!banner_->slideshow.Create(placement)) {
        banner_.reset();
        return;
    }
    // The settings panel is never seen: it is made once the window shows.
    PostMessageW(Handle(), kMsgCreateSettingsPanel, 0, 0);
    PicShow = banner_->slideshow.PicShow().Handle();
    banner_->slideshow.OnStateChanged = [this] {
        const ::lumaret::Banner& slideshow = banner_->slideshow;
        if (ImageFiles)
            *ImageFiles = slideshow.ImageFiles();
    };
}

void TMainForm::SetUpBanner(const std::u16string& photosFolder) {
    if (!banner_)
        return;
    ImageFiles = std::make_unique<std::vector<std::u16string>>();
    banner_->slideshow.SetUp(photosFolder);
}

void TMainForm::ReloadBannerAfterRestore() {
    if (banner_)
        banner_->slideshow.ReloadAfterRestore(system_.ProgramDirectory() + u"\\Images");
}

void TMainForm::DestroyBanner() {
    banner_.reset();
    PicShow = nullptr;
}

bool TMainForm::OnBannerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (!banner_)
        return false;
    if (message == kMsgCreateSettingsPanel) {
        banner_->slideshow.CreateSettingsPanel(dpi_, font_.Get());
        *result = 0;
        return true;
    }
    if (message == WM_SIZE) {
        // The settings controls follow the window's DPI; the window's own
        // layout places the component.
        banner_->slideshow.LayOut(dpi_, nullptr);
        return false;
    }
    return banner_->slideshow.OnMessage(message, wParam, lParam, result);
}

}  // namespace lumaret

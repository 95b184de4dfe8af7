// TMainForm: the close-time promotion rotation and its persisted counter.
#include "app/main_form.h"

#include <cstdint>
#include <exception>

#include "commands/system_port.h"
#include "promotions/product_page.h"
#include "promotions/promotion_facts.h"
#include "promotions/rotation.h"
#include "win/dialog_port.h"

namespace lumaret {

namespace {

// The rotation's prompts are message boxes owned by the main window; its
// pages open through the shell with the main window as owner.
class MainFormPromotionPort : public PromotionPort {
public:
    MainFormPromotionPort(DialogPort& dialogs, NativeWindow owner) : dialogs_(dialogs), owner_(owner) {}

    bool AskYesNo(const std::u16string& caption, const std::u16string& text) override {
        return dialogs_.ShowMessageBox(owner_, text, caption, mb::kYesNo) == mb::kIdYes;
    }
    void OpenAddress(const std::u16string& address, int showCommand) override {
        dialogs_.ShellOpen(owner_, address, showCommand);
    }

private:
    DialogPort& dialogs_;
    NativeWindow owner_;
};

}  // namespace

void TMainForm::LoadRotationCounter() {
    rotationCounter_ = lumaret::LoadRotationCounter(registry_);
}

// A counter that could not be read leaves the rotation as it is: no step
// runs and nothing is saved over it.
void TMainForm::RunPromotionRotation() {
    if (!rotationCounter_)
        return;
    MainFormPromotionPort port(dialogs_, Handle());
    lumaret::RunPromotionRotation(*rotationCounter_, port, [this] {
        return ProductPageAddress(promotionFacts_.UncheckedVersionRecord(), promotionFacts_.IsServerEdition(),
                                  windowsEditionName_, [this] { return system_.GetWindowsEdition(); });
    });
}

// A counter that cannot be stored is simply not kept; the close goes on.
void TMainForm::SaveRotationCounter() {
    if (rotationCounter_)
        lumaret::SaveRotationCounter(registry_, *rotationCounter_);
}

// An error of the rotation is shown in the exception box and ends the
// rotation only: the counter is still saved and the window still closes.
void TMainForm::FormCloseQuery() {
    if (PromotionsRunThisYear(promotionFacts_.CurrentYear())) {
        try {
            RunPromotionRotation();
        } catch (const std::exception& error) {
            ShowException(&error);
        } catch (...) {
            ShowException(nullptr);
        }
    }
    SaveRotationCounter();
}

}  // namespace lumaret

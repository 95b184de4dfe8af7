// TMainForm: the restore and revert commands, their checks, the viewer
// check of the restore, the hand-off to the Default-apps screen and the
// status line. A registry write error or an OS error ends a command where it
// happens; the window procedure shows it in the exception box, once, and
// whatever was written before stays written.
#include "app/main_form.h"

#include "app/system_queries.h"
#include "association/default_apps_win.h"
#include "association/restore.h"
#include "association/revert.h"
#include "association/viewer_presence.h"
#include "cli/status.h"
#include "system/admin_check.h"
#include "system/supported_system.h"
#include "win/dialog_port.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

constexpr char16_t kRestoreSuccess[] =
    u"Success! In the next screen, please specify 'Windows Photo Viewer' in Default apps (Choose default "
    u"apps)->Photo Viewer.";
constexpr char16_t kRevertSuccess[] =
    u"Success! In the next screen, please specify 'Photo Apps' in Default apps (Choose default apps)->Photo Viewer.";

bool IsChecked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Brings the status line up to date when the registry work ends, whether it
// finished or stopped at a write error half-way.
class StateLabelRefresh {
public:
    explicit StateLabelRefresh(TMainForm& form) : form_(form) {}
    ~StateLabelRefresh() { form_.RefreshStateLabel(); }
    StateLabelRefresh(const StateLabelRefresh&) = delete;
    StateLabelRefresh& operator=(const StateLabelRefresh&) = delete;

private:
    TMainForm& form_;
};

}  // namespace

void TMainForm::btnLumaretClick() {
    if (!CheckSupportedSystem())
        return;
    if (!CheckAdministrator())
        return;
    if (!ConfirmViewerPresent())
        return;
    {
        const StateLabelRefresh refresh(*this);
        RestoreAssociations(registry_, TickedFileTypeGroups(), SelectedRegistryView(), SelectedUserScope());
    }
    system_.NotifyAssociationsChanged();
    dialogs_.ShowMessageBox(Handle(), kRestoreSuccess, kApplicationTitle, mb::kOk);
    if (IsWindowEnabled(PicShow))
        ReloadBannerAfterRestore();
    OpenDefaultAppsScreen();
}

// The revert takes out only what is the viewer's, so it never asks whether
// the viewer is installed.
void TMainForm::btnPhotosAppClick() {
    if (!CheckSupportedSystem())
        return;
    if (!CheckAdministrator())
        return;
    {
        const StateLabelRefresh refresh(*this);
        RevertAssociations(registry_, SelectedRegistryView());
    }
    system_.NotifyAssociationsChanged();
    dialogs_.ShowMessageBox(Handle(), kRevertSuccess, kApplicationTitle, mb::kOk);
    OpenDefaultAppsScreen();
}

// The edition name is kept also when the gate refuses; the Default-apps
// hand-off reads it later in the same command.
bool TMainForm::CheckSupportedSystem() {
    WindowsEditionName = system_.GetWindowsEdition();
    if (!IsUnsupportedEdition(WindowsEditionName))
        return true;
    dialogs_.MessageDialog(UnsupportedSystemMessage(WindowsEditionName));
    return false;
}

// The refusal box has no owner, so the main window stays usable while it is
// open; its caption is the main window's.
bool TMainForm::CheckAdministrator() {
    if (system_.IsAdministrator())
        return true;
    dialogs_.ShowMessageBox(nullptr, kAdministratorRequiredMessage, win::GetWindowTextOf(Handle()),
                            mb::kOk | mb::kIconError);
    return false;
}

// Registering a viewer that is not there would leave every picture type
// opening with nothing, so the user decides before anything is written.
bool TMainForm::ConfirmViewerPresent() {
    if (system_.FindViewer().found)
        return true;
    return dialogs_.ShowMessageBox(Handle(), kViewerMissingPrompt, kApplicationTitle, mb::kYesNo | mb::kIconWarning) ==
           mb::kIdYes;
}

// The shared hand-off, with the window's services: redirection through the
// system queries, the start through the dialog port, owned by this window.
void TMainForm::OpenDefaultAppsScreen() {
    DefaultAppsHooks hooks;
    hooks.disableFsRedirection = [this](void*& state) { return system_.DisableFsRedirection(state); };
    hooks.revertFsRedirection = [this](void* state) { return system_.RevertFsRedirection(state); };
    hooks.start = [this](const std::u16string& path) {
        dialogs_.ShellOpen(Handle(), path, sw::kShow);
        return true;
    };
    lumaret::OpenDefaultAppsScreen(WindowsEditionName, IsWow64, hooks);
}

// Read as the console companion's "status" reads it, in the view the
// commands write through. The line is left empty when the registry cannot be
// read, rather than claim a state that is not known.
void TMainForm::RefreshStateLabel() noexcept {
    try {
        win::SetWindowTextOf(lblState, RegisteredNowText(RegisteredFileTypeGroups(registry_, SelectedRegistryView())));
    } catch (...) {
        SetWindowTextW(lblState, L"");
    }
}

FileTypeGroupSet TMainForm::TickedFileTypeGroups() const {
    FileTypeGroupSet ticked;
    ticked.Set(FileTypeGroup::Bmp, IsChecked(cbBMP));
    ticked.Set(FileTypeGroup::Jpeg, IsChecked(cbJPEG));
    ticked.Set(FileTypeGroup::Png, IsChecked(cbPNG));
    ticked.Set(FileTypeGroup::Gif, IsChecked(cbGIF));
    ticked.Set(FileTypeGroup::Tiff, IsChecked(cbTIFF));
    ticked.Set(FileTypeGroup::Wdp, IsChecked(cbWDP));
    return ticked;
}

RegistryView TMainForm::SelectedRegistryView() const {
    return IsWow64 ? RegistryView::Wide64 : RegistryView::Native;
}

UserScope TMainForm::SelectedUserScope() const {
    return IsChecked(rbAllUsers) ? UserScope::AllUsers : UserScope::CurrentUser;
}

}  // namespace lumaret

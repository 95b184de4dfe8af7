// TMainForm: the restore and revert commands, their checks and the hand-off
// to the Default-apps screen. A registry write error or an OS error ends a
// command where it happens; the window procedure shows it in the exception
// box, once, and whatever was written before stays written.
#include "app/main_form.h"

#include "app/system_queries.h"
#include "association/default_apps.h"
#include "association/restore.h"
#include "association/revert.h"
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

// An existing file, not a folder of that name.
bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(win::Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Switches the thread's file-system redirection off for its lifetime when
// asked to; the results of both switches are not looked at.
class RedirectionOff {
public:
    RedirectionOff(SystemQueries& system, bool active) : system_(system), active_(active) {
        if (active_)
            system_.DisableFsRedirection(state_);
    }
    ~RedirectionOff() {
        if (active_)
            system_.RevertFsRedirection(state_);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;

private:
    SystemQueries& system_;
    bool active_;
    void* state_ = nullptr;
};

}  // namespace

void TMainForm::btnLumaretClick() {
    if (!CheckSupportedSystem())
        return;
    if (!CheckAdministrator())
        return;
    RestoreAssociations(registry_, TickedFileTypeGroups(), SelectedRegistryView(), SelectedUserScope());
    dialogs_.ShowMessageBox(Handle(), kRestoreSuccess, kApplicationTitle, mb::kOk);
    if (IsWindowEnabled(PicShow))
        ReloadBannerAfterRestore();
    OpenDefaultAppsScreen();
}

void TMainForm::btnPhotosAppClick() {
    if (!CheckSupportedSystem())
        return;
    if (!CheckAdministrator())
        return;
    RevertAssociations(registry_, SelectedRegistryView());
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

// Starts the system program that opens the Default-apps screen. A 32-bit
// process on 64-bit Windows switches file-system redirection off around the
// test and the start, so both see the real system folder; it is switched
// back on in every case. Nothing is reported.
void TMainForm::OpenDefaultAppsScreen() {
    const std::u16string path =
        DefaultAppsProgramPath(win::GetEnvironmentText(L"windir"), DefaultAppsProgramName(WindowsEditionName));
    RedirectionOff redirectionOff(system_, IsWow64);
    if (FileExists(path))
        dialogs_.ShellOpen(Handle(), path, sw::kShow);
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

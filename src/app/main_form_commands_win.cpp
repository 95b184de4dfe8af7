// TMainForm: the window's side of the restore and revert commands (its
// questions, its boxes, the status line) and the status line itself. The
// commands' flow is association/commands.h. An OS error, or registry work
// that could not be done (the restore's first key or value, the revert's list
// of what is left), is shown in the exception box, once, with neither the
// success message nor the Default-apps screen; whatever was written stays.
#include "app/main_form.h"

#include <exception>

#include "association/user_hive.h"
#include "commands/commands.h"
#include "commands/system_port.h"
#include "commands/viewer_presence.h"
#include "registry/registry_failure.h"
#include "status/default_choice.h"
#include "status/status.h"
#include "win/dialog_port.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

constexpr char16_t kRestoreSuccess[] =
    u"Success! In the next screen, please specify 'Windows Photo Viewer' in Default apps (Choose default "
    u"apps)->Photo Viewer.";
// After a restore on the builds with the viewer's own page in Default apps,
// which opens in place of the Default-apps screen.
constexpr char16_t kRestoreToPageSuccess[] =
    u"Success! In the next screen, the viewer's page in Default apps, please press \"Set default\".";
constexpr char16_t kRevertSuccess[] =
    u"Success! In the next screen, please specify 'Photo Apps' in Default apps (Choose default apps)->Photo Viewer.";

bool IsChecked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace

// What a command asks of the window while it runs.
class TMainForm::CommandSide : public CommandFrontDoor {
public:
    CommandSide(TMainForm& form, const char16_t* successText, bool reloadsBanner)
        : form_(form), successText_(successText), reloadsBanner_(reloadsBanner) {}

    // Kept as soon as the checks pass, so the edition stays known also when
    // a later step of the command throws.
    void SystemAccepted(const std::u16string& edition) override { form_.windowsEditionName_ = edition; }

    // Registering a viewer that is not there would leave every picture type
    // opening with nothing, so the user decides before anything is written.
    bool ConfirmViewer(const ViewerLookup& viewer) override {
        if (viewer.found)
            return true;
        return form_.dialogs_.ShowMessageBox(form_.Handle(), kViewerMissingPrompt, kApplicationTitle,
                                             mb::kYesNo | mb::kIconWarning) == mb::kIdYes;
    }

    // The status line follows the registry whether the work finished or
    // stopped at a write error half-way.
    void RegistryWorkEnded() noexcept override { form_.RefreshStateLabel(); }

    void UserHiveChosen(const DesktopUser& user) override { user_ = user; }

    void EarlierChangeUnfinished(const std::u16string& path) override { unfinished_ = path; }

    // When the per-user entries went to another user's hive (an
    // administrator's account started the program for the user signed in),
    // the confirmation names that user.
    void ReportSuccess(const SettingsHandOff& handOff) override {
        std::u16string text = handOff.OpensPage() ? kRestoreToPageSuccess : successText_;
        if (user_.kind == DesktopUser::Kind::OtherUser) {
            text += u"\r\n\r\nThe per-user entries are those of " + VisibleName(user_.name) +
                    u", the user signed in to the desktop.";
        }
        // A change before this one stopped half-way: its undo file brings
        // back the state before it.
        if (!unfinished_.empty()) {
            text += u"\r\n\r\nThe last change before this one may not have finished; \"lumaret-cli undo --file " +
                    unfinished_ + u"\", run as administrator, puts back the state before it.";
        }
        form_.dialogs_.ShowMessageBox(form_.Handle(), text, kApplicationTitle, mb::kOk);
        if (reloadsBanner_ && IsWindowEnabled(form_.PicShow))
            form_.ReloadBannerAfterRestore();
    }

private:
    TMainForm& form_;
    const char16_t* successText_;
    bool reloadsBanner_;
    DesktopUser user_;
    std::u16string unfinished_;
};

void TMainForm::btnLumaretClick() {
    StopChoiceList();
    const FileTypeGroupSet ticked = TickedFileTypeGroups();
    CommandSide side(*this, kRestoreSuccess, true);
    AssociationCommands commands(registry_, system_, undoFolders_, side);
    const CommandOutcome outcome = commands.Restore(ticked, SelectedUserScope(), CommandSettingsOfWindow());
    if (outcome.Done())
        StartChoiceList(ticked, HiveOf(outcome.user));
    ShowCommandOutcome(outcome);
}

void TMainForm::btnPhotosAppClick() {
    StopChoiceList();
    CommandSide side(*this, kRevertSuccess, false);
    AssociationCommands commands(registry_, system_, undoFolders_, side);
    ShowCommandOutcome(commands.Revert(CommandSettingsOfWindow()));
}

// The Default-apps screen opens after every command that succeeds, owned by
// this window, through the registry view chosen at creation.
CommandSettings TMainForm::CommandSettingsOfWindow() const {
    CommandSettings settings;
    settings.wow64 = isWow64_;
    settings.openDefaultAppsScreen = true;
    settings.owner = Handle();
    return settings;
}

// The edition name is kept also when the gate refuses; the promotions read
// it later. An error goes on to the window procedure, which shows it in the
// exception box. The refusal of rights has no owner, so the main window stays
// usable while it is open; its caption is the main window's.
void TMainForm::ShowCommandOutcome(const CommandOutcome& outcome) {
    if (outcome.edition)
        windowsEditionName_ = *outcome.edition;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    switch (outcome.result) {
        case CommandResult::UnsupportedSystem:
            dialogs_.MessageDialog(outcome.refusal);
            break;
        case CommandResult::NoAdministrator:
            dialogs_.ShowMessageBox(nullptr, outcome.refusal, win::GetWindowTextOf(Handle()), mb::kOk | mb::kIconError);
            break;
        case CommandResult::Done:
        case CommandResult::ViewerDeclined:
        case CommandResult::RegistryFailed:
        case CommandResult::UndoFileNotWritten:
        case CommandResult::UndoFileUnusable:
            break;
    }
}

// Read as the console companion's "status" reads it, in the view the
// commands write through and in the hive of the user signed in to the
// desktop: the groups registered, then how many of the ticked types the user
// has chosen to open in the viewer. The line is left empty when the registry
// cannot be read, rather than claim a state that is not known.
void TMainForm::RefreshStateLabel() noexcept {
    try {
        const RegistryView view = CommandRegistryView(isWow64_);
        const FileTypeGroupSet ticked = TickedFileTypeGroups();
        const UserHive hive = system_.SignedInUserHive();
        std::u16string text = RegisteredNowText(RegisteredFileTypeGroups(registry_, view, hive));
        const std::u16string opening =
            OpenInViewerText(ticked, GroupsOpeningInViewer(ReadDefaultChoices(registry_, ticked, view, hive)));
        if (!opening.empty())
            text += u"; " + opening;
        win::SetWindowTextOf(lblState, text);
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

UserScope TMainForm::SelectedUserScope() const {
    return IsChecked(rbAllUsers) ? UserScope::AllUsers : UserScope::CurrentUser;
}

}  // namespace lumaret

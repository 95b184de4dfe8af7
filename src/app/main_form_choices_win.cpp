// TMainForm: the list of the restored types after the hand-off to Settings.
// It shows, in the status line's place, which of the types the restore
// registered open in the viewer for the user now, read as status reads the
// user's choices, and follows the user's picks in Settings through a change
// notification on their keys (and a read each time the window is activated).
// It reads only the choices of the listed types and changes nothing.
#include "app/main_form.h"

#include "app/choice_list.h"
#include "commands/commands.h"
#include "status/default_choice_watch.h"

namespace lumaret {

void TMainForm::StartChoiceList(FileTypeGroupSet types, const UserHive& hive) {
    StopChoiceList();
    if (types.Empty())
        return;
    choiceReader_ = std::make_unique<ViewerChoiceReader>(registry_, types, CommandRegistryView(isWow64_), hive);
    // Watched before the first read, so no pick made after it is missed.
    choiceWatch_ = choiceWatches_.PostDefaultChoiceChanges(hive, Handle(), kMsgDefaultChoicesChanged);
    RefreshChoiceList();
    ShowWindow(lblState, SW_HIDE);
    ShowWindow(lstChoices, SW_SHOWNA);
}

void TMainForm::StopChoiceList() {
    const bool shown = choiceReader_ != nullptr;
    choiceWatch_.reset();
    choiceReader_.reset();
    if (!shown)
        return;
    ShowWindow(lstChoices, SW_HIDE);
    ShowWindow(lblState, SW_SHOWNA);
    SetChoiceListRuns(lstChoices, {});
}

// A list whose choices cannot be read is emptied rather than claim a state
// that is not known.
void TMainForm::RefreshChoiceList() noexcept {
    if (!choiceReader_)
        return;
    try {
        SetChoiceListRuns(lstChoices, ChoiceListRuns(choiceReader_->Read(), choiceReader_->Types()));
    } catch (...) {
        SetChoiceListRuns(lstChoices, {});
    }
}

}  // namespace lumaret

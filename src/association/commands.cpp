#include "association/commands.h"

#include "association/restore.h"
#include "association/revert.h"
#include "registry/registry.h"
#include "system/admin_check.h"
#include "system/supported_system.h"

namespace lumaret {

namespace {

// Tells the front door that the registry work ended, also when it throws.
class RegistryWorkEnd {
public:
    explicit RegistryWorkEnd(CommandFrontDoor& frontDoor) : frontDoor_(frontDoor) {}
    ~RegistryWorkEnd() { frontDoor_.RegistryWorkEnded(); }
    RegistryWorkEnd(const RegistryWorkEnd&) = delete;
    RegistryWorkEnd& operator=(const RegistryWorkEnd&) = delete;

private:
    CommandFrontDoor& frontDoor_;
};

}  // namespace

RegistryView CommandRegistryView(bool wow64) {
    return wow64 ? RegistryView::Wide64 : RegistryView::Native;
}

// The viewer is looked for only after both checks passed, and before anything
// is written: registering a viewer that is not there would leave every
// picture type opening with nothing.
CommandOutcome AssociationCommands::Restore(FileTypeGroupSet ticked, UserScope scope, const CommandSettings& settings) {
    CommandOutcome outcome;
    if (!Checks(outcome))
        return outcome;
    if (!frontDoor_.ConfirmViewer(system_.FindViewer())) {
        outcome.result = CommandResult::ViewerDeclined;
        return outcome;
    }
    const RegistryView view = CommandRegistryView(settings.wow64);
    if (!RegistryWork(outcome, [&] { RestoreAssociations(registry_, ticked, view, scope); }))
        return outcome;
    Finish(outcome, settings);
    return outcome;
}

// The revert takes out only what is the viewer's, so it never asks whether
// the viewer is installed.
CommandOutcome AssociationCommands::Revert(const CommandSettings& settings) {
    CommandOutcome outcome;
    if (!Checks(outcome))
        return outcome;
    const RegistryView view = CommandRegistryView(settings.wow64);
    if (!RegistryWork(outcome, [&] { RevertAssociations(registry_, view); }))
        return outcome;
    Finish(outcome, settings);
    return outcome;
}

// The supported-system gate first, then administrator rights: an old system
// is turned away whatever the rights. An error while checking ends the
// command like that check's refusal, with the error instead of the text.
bool AssociationCommands::Checks(CommandOutcome& outcome) {
    try {
        outcome.edition = system_.GetWindowsEdition();
    } catch (const std::exception&) {
        outcome.result = CommandResult::UnsupportedSystem;
        outcome.error = std::current_exception();
        return false;
    }
    if (IsUnsupportedEdition(*outcome.edition)) {
        outcome.result = CommandResult::UnsupportedSystem;
        outcome.refusal = UnsupportedSystemMessage(*outcome.edition);
        return false;
    }
    bool administrator = false;
    try {
        administrator = system_.IsAdministrator();
    } catch (const std::exception&) {
        outcome.result = CommandResult::NoAdministrator;
        outcome.error = std::current_exception();
        return false;
    }
    if (!administrator) {
        outcome.result = CommandResult::NoAdministrator;
        outcome.refusal = kAdministratorRequiredMessage;
        return false;
    }
    frontDoor_.SystemAccepted(*outcome.edition);
    return true;
}

template <typename Work>
bool AssociationCommands::RegistryWork(CommandOutcome& outcome, Work work) {
    const RegistryWorkEnd end(frontDoor_);
    try {
        work();
    } catch (const ERegistryException&) {
        outcome.result = CommandResult::RegistryWriteFailed;
        outcome.error = std::current_exception();
        return false;
    }
    return true;
}

void AssociationCommands::Finish(CommandOutcome& outcome, const CommandSettings& settings) {
    system_.NotifyAssociationsChanged();
    frontDoor_.ReportSuccess();
    if (settings.openDefaultAppsScreen)
        outcome.defaultApps = system_.OpenDefaultAppsScreen(*outcome.edition, settings.wow64, settings.owner);
}

}  // namespace lumaret

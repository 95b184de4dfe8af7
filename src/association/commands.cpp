#include "association/commands.h"

#include <stdexcept>
#include <vector>
#include "association/reg_file_apply.h"
#include "association/reg_file_parser.h"
#include "association/restore.h"
#include "association/revert.h"
#include "association/undo_files.h"

#include "registry/registry.h"
#include "registry/registry_failure.h"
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
    UserHive hive;
    if (!ChooseUserHive(outcome, view, &hive) || !TakeUndoFile(outcome, u"restore", view, hive))
        return outcome;
    if (!RegistryWork(outcome, [&] { RestoreAssociations(registry_, ticked, view, scope, hive); }))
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
    UserHive hive;
    if (!ChooseUserHive(outcome, view, &hive) || !TakeUndoFile(outcome, u"revert", view, hive))
        return outcome;
    if (!RegistryWork(outcome, [&] { RevertAssociations(registry_, view, hive); }))
        return outcome;
    Finish(outcome, settings);
    return outcome;
}

// The file is read and checked whole before anything is written: a file the
// program did not write, or one it cannot read, changes nothing. The undo
// takes an undo file of its own first, so it can itself be undone. Its
// entries go back in the 64-bit view, where the snapshot read them.
CommandOutcome AssociationCommands::Undo(const std::u16string& file, const CommandSettings& settings) {
    CommandOutcome outcome;
    if (!Checks(outcome))
        return outcome;
    const auto unusable = [&outcome](const std::u16string& what) {
        outcome.result = CommandResult::UndoFileUnusable;
        outcome.error = std::make_exception_ptr(std::runtime_error(ToUtf8(what)));
        return outcome;
    };
    std::u16string path = file;
    if (path.empty()) {
        const std::vector<std::u16string> files = UndoFilesNewestFirst(system_.UndoFiles());
        if (files.empty())
            return unusable(u"There is no undo file to put back.");
        path = files.front();
    }
    Bytes bytes;
    std::u16string reason;
    if (!system_.UndoFiles().ReadTrusted(path, &bytes, &reason))
        return unusable(u"The undo file '" + path + u"' cannot be used: " + reason);
    const std::optional<std::vector<RegFileEntry>> entries = ParseRegFile(bytes, &reason);
    if (!entries)
        return unusable(u"The undo file '" + path + u"' cannot be used: " + reason);
    outcome.undoneFrom = path;
    const RegistryView view = RegistryView::Wide64;
    UserHive hive;
    if (!ChooseUserHive(outcome, view, &hive) || !TakeUndoFile(outcome, u"undo", view, hive))
        return outcome;
    if (!RegistryWork(outcome, [&] {
            const std::vector<RegistryFailure> failures = ApplyRegFileEntries(registry_, view, *entries);
            if (failures.empty())
                return;
            // Every entry that did not go back is listed, not only the first.
            std::string message;
            for (const std::u16string& line : RegistryFailureLines(failures, failures.size()))
                message += (message.empty() ? "" : "\r\n") + ToUtf8(line);
            throw ERegistryException(message);
        }))
        return outcome;
    Finish(outcome, settings);
    return outcome;
}

// The per-user entries belong in the hive of the user signed in to the
// desktop. Another user's hive must be there (it is loaded while they are
// signed in) before anything is written: the entries must not land in the
// wrong hive, nor the command report success to a user who sees nothing
// change.
bool AssociationCommands::ChooseUserHive(CommandOutcome& outcome, RegistryView view, UserHive* hive) {
    outcome.user = system_.SignedInDesktopUser();
    if (outcome.user.kind == DesktopUser::Kind::OtherUser) {
        if (!IsSidText(outcome.user.sid)) {
            outcome.result = CommandResult::RegistryWriteFailed;
            outcome.error = std::make_exception_ptr(
                ERegistryException("The user signed in to the desktop has no usable SID ('" +
                                   ToUtf8(VisibleName(outcome.user.sid)) + "'). Nothing was changed."));
            return false;
        }
        *hive = HiveOf(outcome.user);
        Registry reg(registry_, hive->root, ReadAccessOf(view));
        if (reg.OpenForReading(hive->prefix) != RegStatus::Ok) {
            outcome.result = CommandResult::RegistryWriteFailed;
            outcome.error = std::make_exception_ptr(
                ERegistryException(ToUtf8(u"The hive of " + VisibleName(outcome.user.name) +
                                          u", the user signed in to the desktop, "
                                          u"cannot be opened. " +
                                          DescribeRegistryFailure(reg.LastFailure()) + u" Nothing was changed.")));
            return false;
        }
    }
    frontDoor_.UserHiveChosen(outcome.user);
    return true;
}

// Before the registry work: what it may change is written to a new undo file.
// When that cannot be written, the command changes nothing.
bool AssociationCommands::TakeUndoFile(CommandOutcome& outcome,
                                       const std::u16string& command,
                                       RegistryView view,
                                       const UserHive& hive) {
    const SnapshotOrigin origin{system_.LocalTimeText(), system_.ComputerName(), outcome.edition.value_or(u"")};
    const UndoFileWritten written = WriteUndoFile(registry_, view, system_.UndoFiles(), origin, command, hive);
    for (const MovedAsideFolder& folder : written.movedAside)
        frontDoor_.UndoFolderMovedAside(folder);
    if (written.written) {
        outcome.undoFile = written.path;
        frontDoor_.UndoFileTaken(written.path);
        return true;
    }
    outcome.result = CommandResult::UndoFileNotWritten;
    const std::u16string path = written.path.empty() ? u"in the undo folder" : u"'" + written.path + u"'";
    outcome.error = std::make_exception_ptr(std::runtime_error(
        ToUtf8(u"The undo file " + path + u" could not be written: " + written.reason + u" Nothing was changed.")));
    return false;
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

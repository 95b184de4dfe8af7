#include "commands/commands.h"

#include <stdexcept>
#include <vector>
#include "association/registered_application.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/ascii_case.h"
#include "base/utf.h"
#include "regfile/reg_file_apply.h"
#include "regfile/reg_file_parser.h"
#include "undo/snapshot.h"
#include "undo/undo_files.h"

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

// The user hive of the first key below HKEY_USERS that `sections` name, when
// that key's first part is a SID: the hive an undo file was taken of.
std::optional<UserHive> UserHiveNamedIn(const std::vector<RegFileSection>& sections) {
    for (const RegFileSection& section : sections) {
        if (section.key.root != RootKey::Users)
            continue;
        const std::u16string sid = section.key.path.substr(0, section.key.path.find(u'\\'));
        if (!IsSidText(sid))
            return std::nullopt;
        return UserHive{RootKey::Users, u"\\" + sid};
    }
    return std::nullopt;
}

// Whether the user hive is there (another user's is loaded only while they
// are signed in); false with the failure when it cannot be opened.
bool HiveOpens(RegistryBackend& registry, RegistryView view, const UserHive& hive, RegistryFailure* failure) {
    Registry reg(registry, hive.root, ReadAccessOf(view));
    if (reg.OpenForReading(hive.prefix) == RegStatus::Ok)
        return true;
    *failure = reg.LastFailure();
    return false;
}

// Why an undo file reaches beyond the commands' keys, for its refusal.
std::u16string BeyondTheCommandsText(const BeyondTheSnapshot& beyond) {
    const std::u16string key = VisibleName(beyond.key.FullName());
    switch (beyond.kind) {
        case BeyondTheSnapshot::Kind::Key:
            if (beyond.key.root == RootKey::CurrentUser)
                return u"it names HKEY_CURRENT_USER, where an undo file names the user's hive by its SID";
            return u"it touches " + key + u", which is not among the keys Lumaret's commands change";
        case BeyondTheSnapshot::Kind::Value:
            return u"it would remove " + key + u", which now holds " +
                   (beyond.value.empty() ? std::u16string(u"a default value")
                                         : u"the value '" + VisibleName(beyond.value) + u"'") +
                   u" that Lumaret's commands do not write";
        case BeyondTheSnapshot::Kind::Unreadable:
            return u"it would remove " + key + u", which cannot be read";
    }
    return {};
}

}  // namespace

RegistryView CommandRegistryView(bool wow64) {
    return wow64 ? RegistryView::Wide64 : RegistryView::Native;
}

// The viewer is looked for only after both checks passed, and before anything
// is written: registering a viewer that is not there would leave every
// picture type opening with nothing.
CommandOutcome AssociationCommands::Restore(FileTypeGroupSet ticked, UserScope scope, const CommandSettings& settings) {
    CommandOutcome outcome;
    registration_ = settings.registration;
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
    if (!RegistryWork(outcome, [&] { RestoreAssociations(registry_, ticked, view, scope, hive, registration_); }))
        return outcome;
    Finish(outcome, settings, ChooseSettingsHandOff(registry_, view, RegistrationBaseOf(registration_, hive)));
    return outcome;
}

// The revert takes out only what is the viewer's, so it never asks whether
// the viewer is installed.
CommandOutcome AssociationCommands::Revert(const CommandSettings& settings) {
    CommandOutcome outcome;
    registration_ = settings.registration;
    if (!Checks(outcome))
        return outcome;
    const RegistryView view = CommandRegistryView(settings.wow64);
    UserHive hive;
    if (!ChooseUserHive(outcome, view, &hive) || !TakeUndoFile(outcome, u"revert", view, hive))
        return outcome;
    if (!RegistryWork(outcome, [&] { RevertAssociations(registry_, view, hive, registration_); }))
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
    registration_ = settings.registration;
    if (!Checks(outcome) || !WithoutAdministratorRights(outcome))
        return outcome;
    const auto unusable = [&outcome](const std::u16string& what) {
        outcome.result = CommandResult::UndoFileUnusable;
        outcome.error = std::make_exception_ptr(std::runtime_error(ToUtf8(what)));
        return outcome;
    };
    std::u16string path = file;
    if (path.empty()) {
        const std::vector<std::u16string> files = UndoFilesNewestFirst(Undos());
        if (files.empty())
            return unusable(u"There is no undo file to put back.");
        path = files.front();
    }
    Bytes bytes;
    std::u16string reason;
    if (!Undos().ReadTrusted(path, &bytes, &reason))
        return unusable(u"The undo file '" + path + u"' cannot be used: " + reason);
    const std::optional<std::vector<RegFileSection>> entries = ParseRegFile(bytes, &reason);
    if (!entries)
        return unusable(u"The undo file '" + path + u"' cannot be used: " + reason);
    const RegistryView view = RegistryView::Wide64;
    // The file goes back into the user hive it names, whoever runs the undo:
    // it was taken of that hive. A file that names none works on the hive of
    // the user signed in to the desktop, as the commands do.
    UserHive hive;
    if (const std::optional<UserHive> named = UserHiveNamedIn(*entries)) {
        hive = *named;
        // A per-user undo file goes back only into the hive of the user who
        // runs the undo: their own folder holds nothing else they may apply.
        const std::optional<UserHive> own = HiveUnderUsers(UserHive(), system_.ProcessUserSid());
        if (registration_ == Registration::PerUser && (!own || AsciiLower(own->prefix) != AsciiLower(hive.prefix))) {
            return unusable(u"The undo file '" + path + u"' cannot be used: it names the hive " + HiveName(hive) +
                            u", not this user's own" + (own ? u" (" + HiveName(*own) + u")" : std::u16string()) +
                            u". Nothing was changed.");
        }
        RegistryFailure failure;
        if (!HiveOpens(registry_, view, hive, &failure)) {
            outcome.result = CommandResult::RegistryFailed;
            outcome.error = std::make_exception_ptr(ERegistryException(
                ToUtf8(u"The hive " + HiveName(hive) + u", which the undo file '" + path +
                       u"' names, cannot be opened. " + DescribeRegistryFailure(failure) + u" Nothing was changed.")));
            return outcome;
        }
    } else if (!ChooseUserHive(outcome, view, &hive)) {
        return outcome;
    }
    // Only what the commands touch, in that hive.
    if (const std::optional<UserHive> undoHive = HiveUnderUsers(hive, system_.ProcessUserSid())) {
        if (const std::optional<BeyondTheSnapshot> foreign =
                FirstKeyBeyondTheSnapshot(*entries, registry_, view, *undoHive, registration_)) {
            return unusable(u"The undo file '" + path + u"' cannot be used: " + BeyondTheCommandsText(*foreign) +
                            u". Nothing was changed.");
        }
    }
    outcome.undoneFrom = path;
    // The undo's own undo file covers what the file it puts back writes, so
    // that it can take back any part of it.
    if (!TakeUndoFile(outcome, u"undo", view, hive, *entries))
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
// change. The per-user registration's entries go to the process user's own
// hive instead, whoever is signed in to the desktop.
bool AssociationCommands::ChooseUserHive(CommandOutcome& outcome, RegistryView view, UserHive* hive) {
    if (registration_ == Registration::PerUser) {
        outcome.user = DesktopUser{DesktopUser::Kind::ProcessUser, u"", u"this process's user", u""};
        *hive = UserHive();
        frontDoor_.UserHiveChosen(outcome.user);
        return true;
    }
    outcome.user = system_.SignedInDesktopUser();
    if (outcome.user.kind == DesktopUser::Kind::OtherUser) {
        if (!IsSidText(outcome.user.sid)) {
            outcome.result = CommandResult::RegistryFailed;
            outcome.error = std::make_exception_ptr(
                ERegistryException("The user signed in to the desktop has no usable SID ('" +
                                   ToUtf8(VisibleName(outcome.user.sid)) + "'). Nothing was changed."));
            return false;
        }
        *hive = HiveOf(outcome.user);
        RegistryFailure failure;
        if (!HiveOpens(registry_, view, *hive, &failure)) {
            outcome.result = CommandResult::RegistryFailed;
            outcome.error = std::make_exception_ptr(
                ERegistryException(ToUtf8(u"The hive of " + VisibleName(outcome.user.name) +
                                          u", the user signed in to the desktop, "
                                          u"cannot be opened. " +
                                          DescribeRegistryFailure(failure) + u" Nothing was changed.")));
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
                                       const UserHive& hive,
                                       const std::vector<RegFileSection>& alsoWritten) {
    // An undo file newer than the last command that finished belongs to a
    // command that stopped half-way (the program was ended, the computer went
    // off): the registry may hold half of its change.
    if (const std::optional<std::u16string> unfinished = UnfinishedUndoFile(Undos()))
        frontDoor_.EarlierChangeUnfinished(*unfinished);
    const SnapshotOrigin origin{system_.UtcTimeText(), system_.ComputerName(), outcome.edition.value_or(u"")};
    // The per-user keys are named by the hive's SID, never HKEY_CURRENT_USER,
    // which would be whoever's puts the file back.
    const std::optional<UserHive> undoHive = HiveUnderUsers(hive, system_.ProcessUserSid());
    UndoFileWritten written;
    if (undoHive)
        written = WriteUndoFile(registry_, view, Undos(), origin, command, *undoHive, alsoWritten, registration_);
    else
        written.reason = u"the SID of the process's user cannot be read.";
    for (const MovedAsideFolder& folder : written.movedAside)
        frontDoor_.UndoFolderMovedAside(folder);
    if (written.written) {
        undoSequence_ = written.sequence;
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
// The per-user registration needs no administrator rights and does not ask.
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
    if (registration_ == Registration::PerUser) {
        frontDoor_.SystemAccepted(*outcome.edition);
        return true;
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

// A per-user undo file is the user's own, written where any program the user
// runs may change it: a process with administrator rights never puts one
// back, nor one whose rights cannot be told. The machine's undo asks nothing
// more here.
bool AssociationCommands::WithoutAdministratorRights(CommandOutcome& outcome) {
    if (registration_ != Registration::PerUser)
        return true;
    std::u16string refusal;
    try {
        if (!system_.IsAdministrator())
            return true;
        refusal =
            u"A per-user undo file is never put back by a process with administrator rights: run lumaret-cli undo "
            u"--per-user as the user, without elevation.";
    } catch (const std::exception& error) {
        refusal = u"Whether this process has administrator rights cannot be told (" + FromUtf8(error.what()) +
                  u"): a per-user undo file is put back only without them.";
    }
    outcome.result = CommandResult::UndoFileUnusable;
    outcome.error = std::make_exception_ptr(std::runtime_error(ToUtf8(refusal + u" Nothing was changed.")));
    return false;
}

UndoFolder& AssociationCommands::Undos() {
    return registration_ == Registration::PerUser ? undoFolders_.PerUserUndoFiles() : undoFolders_.UndoFiles();
}

// The work is recorded as finished when it ran to its end, also when it
// stopped at registry errors that it reports; anything else that ends it
// leaves its undo file the newest unfinished one.
template <typename Work>
bool AssociationCommands::RegistryWork(CommandOutcome& outcome, Work work) {
    const RegistryWorkEnd end(frontDoor_);
    bool finished = true;
    try {
        work();
    } catch (const ERegistryException&) {
        outcome.result = CommandResult::RegistryFailed;
        outcome.error = std::current_exception();
        finished = false;
    }
    RecordFinishedCommand(Undos(), undoSequence_);
    return finished;
}

// The viewer's own page comes first where the hand-off plans it; when the
// shell does not take it, the Default-apps program opens as on every other
// system.
void AssociationCommands::Finish(CommandOutcome& outcome,
                                 const CommandSettings& settings,
                                 const SettingsHandOff& handOff) {
    system_.NotifyAssociationsChanged();
    frontDoor_.ReportSuccess(handOff);
    if (!settings.openDefaultAppsScreen)
        return;
    if (handOff.OpensPage()) {
        outcome.settingsPage = handOff.pageAddress;
        if (system_.OpenSettingsPage(handOff.pageAddress, settings.owner)) {
            outcome.defaultApps = DefaultAppsStart::PageOpened;
            return;
        }
    }
    outcome.defaultApps = system_.OpenDefaultAppsScreen(*outcome.edition, settings.wow64, settings.owner);
}

}  // namespace lumaret

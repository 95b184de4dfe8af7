/*
 * Runs one console command and gives back its exit code. RunCli parses the arguments, sets up a
 * CommandRun over the ports it was handed and calls the method for the verb. Restore, Revert and
 * Undo hand the work to AssociationCommands with the CommandRun as its front door, so progress
 * lines and the question about a missing viewer come back through the overrides, and Ended then
 * turns the outcome into the exit code. Status, Snapshot and Export do their work without
 * AssociationCommands.
 */
#include "cli/cli_app.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "association/file_type_names.h"
#include "association/reg_export.h"
#include "association/registered_application.h"
#include "association/user_hive.h"
#include "base/decimal.h"
#include "base/utf.h"
#include "cli/cli_args.h"
#include "commands/commands.h"
#include "registry/registry.h"
#include "registry/registry_failure.h"
#include "status/default_choice.h"
#include "status/defaults_xml.h"
#include "status/status.h"
#include "status/status_json.h"
#include "status/status_table.h"
#include "status/viewer_choice_progress.h"
#include "undo/snapshot.h"
#include "undo/undo_files.h"

namespace lumaret {

namespace {

int Code(CliExitCode code) {
    return static_cast<int>(code);
}

// A message of several lines (separated by CR LF or LF), one call per line.
template <typename Write>
void EachLine(const std::u16string& text, Write write) {
    std::size_t start = 0;
    // The bound includes the text's size, so the pass after a final line break still runs and ends
    // in the empty remainder that is dropped below.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        // Only an empty remainder at the very end is dropped. "a\r\n\r\nb\n" gives "a", an empty
        // line and "b", while an empty text gives no call at all.
        if (!(end == text.size() && line.empty()))
            write(line);
        start = end + 1;
    }
}

// The line that names whose per-user entries a command works on: said when
// they are not simply this console's user's, signed in to the desktop.
std::u16string UserLine(const DesktopUser& user) {
    const std::u16string name = VisibleName(user.name);
    switch (user.kind) {
        case DesktopUser::Kind::ProcessUser:
            return {};
        case DesktopUser::Kind::OtherUser:
            return u"User: " + name + u", signed in to the desktop; per-user entries in " + HiveName(HiveOf(user));
        case DesktopUser::Kind::Unknown:
            return u"User: " + name + u", this console's own (" + VisibleName(user.reason) +
                   u"); per-user entries in HKEY_CURRENT_USER";
    }
    // Reached only by a value outside the enumeration, since each named kind returns above.
    return {};
}

// The line that says the newest undo file's command never finished.
// The undo command that puts back a file of the per-user registration or the
// machine's.
std::u16string UndoCommandText(bool perUser) {
    // Undo picks its folder by the same flag, so the printed command has to carry --per-user for a
    // per-user file, or it would look in the other folder.
    return perUser ? u"lumaret-cli undo --per-user" : u"lumaret-cli undo";
}

// Shared by Status and EarlierChangeUnfinished, so both give the user the same command to type.
// `perUser` must say which folder `undoFile` came from.
std::u16string UnfinishedLine(const std::u16string& undoFile, bool perUser) {
    return u"Interrupted: the last change may not have finished; " + UndoCommandText(perUser) + u" --file " + undoFile +
           u" puts back the state before it";
}

std::u16string ScopeText(UserScope scope) {
    return scope == UserScope::AllUsers ? u"machine (all users on this computer)" : u"user (just me)";
}

// ".png, .gif"
std::u16string ExtensionList(const std::vector<RegText>& extensions) {
    std::u16string text;
    for (const RegText& extension : extensions)
        text += (text.empty() ? u"" : u", ") + extension;
    return text;
}

// The text of the error that ended a command.
std::u16string ErrorText(const std::exception_ptr& error) {
    // The pointer must hold an exception, as rethrow_exception requires one. An error not derived
    // from std::exception is not caught here and goes on to the caller.
    std::u16string text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        text = FromUtf8(caught.what());
    }
    return text;
}

// One console verb: the console's side of the commands (its lines, the
// --force answer to a missing viewer) and the verbs only the console has.
class CommandRun : public CommandFrontDoor {
public:
    // Everything is kept by reference, so the command and the ports must outlive this object;
    // RunCli keeps the parsed command in a local declared before it.
    CommandRun(const CliCommand& command,
               RegistryBackend& registry,
               SystemPort& system,
               UndoFolders& undoFolders,
               DefaultChoiceWatches& choiceWatches,
               CliOutput& output)
        : command_(command),
          registry_(registry),
          system_(system),
          undoFolders_(undoFolders),
          choiceWatches_(choiceWatches),
          output_(output) {}

    // A snapshot asked for is taken before anything else; when it cannot be
    // written the command does not run.
    int Restore() {
        if (!command_.snapshotFile.empty() && !WriteSnapshot(command_.snapshotFile))
            return Code(CliExitCode::FileNotWritten);
        AssociationCommands commands(registry_, system_, undoFolders_, *this);
        const CommandOutcome outcome = commands.Restore(command_.types, command_.scope, Settings());
        // Called before the wait, so the lines about the Settings screen are printed before the
        // user is asked to choose there. When a wait follows, this code is dropped and the wait's
        // own exit code counts instead.
        const int code = Ended(outcome);
        if (outcome.Done() && command_.waitSeconds > 0)
            return WaitForViewerChoices(HiveOf(outcome.user));
        return code;
    }

    // After the hand-off: the exit code says whether the user chose the
    // viewer in Settings for every listed type within the time given.
    int WaitForViewerChoices(const UserHive& hive) {
        // `hive` is the one the restore itself reported, not a fresh lookup, so the choices are
        // read for the same user whose entries were written.
        const ViewerChoiceReader reader(registry_, command_.types, CommandRegistryView(system_.DetectWow64()), hive);
        const std::u16string seconds = DecimalText(command_.waitSeconds);
        // Watched before the first read, so no pick made after it is missed.
        const std::unique_ptr<DefaultChoiceWait> wait = choiceWatches_.WaitOnDefaultChoices(hive, command_.waitSeconds);
        ViewerChoiceProgress progress = reader.Read();
        // A viewer that is already chosen for each type needs no waiting: the first read goes
        // straight to the verdict.
        if (!progress.AllDone()) {
            output_.Out(u"Waiting: up to " + seconds + u" s for Windows Photo Viewer to be chosen for " +
                        ExtensionList(progress.NotYet()));
            // A null wait means the choices cannot be watched. The error is printed and the
            // verdict then rests on the first read alone.
            if (wait) {
                // The progress is moved in and replaced by what the wait returns, so the checks
                // below see the latest state. The callback prints a line for a choice while the
                // wait is still going on.
                progress = reader.WaitUntilAllDone(std::move(progress), *wait, [&](const ExtensionChoice& choice) {
                    output_.Out(u"Chosen: " + choice.extension + u" opens in Windows Photo Viewer");
                });
            } else {
                output_.Err(u"lumaret-cli: the user's default choices cannot be watched; not waiting");
            }
        }
        if (progress.AllDone()) {
            output_.Out(u"Verdict: Windows Photo Viewer opens every listed type");
            return Code(CliExitCode::Done);
        }
        // With a 60 second wait this reads "Verdict: after 60 s these types do not open ...";
        // without a watch the time is left out, because no time was spent waiting.
        output_.Out(u"Verdict: " + (wait ? u"after " + seconds + u" s " : std::u16string()) +
                    u"these types do not open in Windows Photo Viewer: " + ExtensionList(progress.NotYet()));
        return Code(CliExitCode::NotInPlace);
    }

    int Revert() {
        // The same rule as in Restore: the snapshot has to hold the state before the change, so it
        // comes first and its failure ends the command.
        if (!command_.snapshotFile.empty() && !WriteSnapshot(command_.snapshotFile))
            return Code(CliExitCode::FileNotWritten);
        AssociationCommands commands(registry_, system_, undoFolders_, *this);
        return Ended(commands.Revert(Settings()));
    }

    // Lists the undo files, or puts one back through the commands.
    int Undo() {
        // Listing returns before AssociationCommands is set up, so it puts nothing back. Files
        // that are not the program's own are named separately, so that the user sees why they are
        // not offered.
        if (command_.list) {
            const std::vector<std::u16string> files = UndoFilesNewestFirst(Undos());
            if (files.empty())
                output_.Out(u"Undo files: none");
            for (const std::u16string& file : files)
                output_.Out(u"Undo file: " + file);
            for (const std::u16string& name : ForeignUndoFiles(Undos()))
                output_.Out(u"Not used (not written by Lumaret): " + name);
            return Code(CliExitCode::Done);
        }
        // A file named on the command line is read only from the undo
        // folder: any other file could be anyone's.
        std::u16string file = command_.file;
        // An empty name means that no --file was given; it skips the folder check and reaches the
        // commands as it is.
        if (!file.empty()) {
            std::u16string reason;
            const std::u16string folder = Undos().Path(&reason);
            const std::optional<std::u16string> inFolder = PathInUndoFolder(folder, file);
            // Refused as a bad argument before any command runs. When the undo folder itself has
            // no path, the message gives the reason for that in the folder's place.
            if (!inFolder) {
                output_.Err(u"lumaret-cli: undo --file takes only a file in the undo folder (" +
                            (folder.empty() ? reason : folder) + u"), not '" + VisibleName(file) + u"'");
                return Code(CliExitCode::BadArguments);
            }
            // From here on the path that PathInUndoFolder returned is used, not the text that was
            // typed.
            file = *inFolder;
        }
        AssociationCommands commands(registry_, system_, undoFolders_, *this);
        const CommandOutcome outcome = commands.Undo(file, Settings());
        // Printed before Ended, so the file is named even when putting it back then failed.
        if (!outcome.undoneFrom.empty())
            output_.Out(u"Undo: from " + outcome.undoneFrom);
        return Ended(outcome);
    }

    int Snapshot() { return Code(WriteSnapshot(command_.file) ? CliExitCode::Done : CliExitCode::FileNotWritten); }

    // The entries in place and the user's chosen default per extension, and
    // the viewer's registered application; the exit code counts the chosen
    // default only with --require-default. For a person one line per
    // extension and the verdict last; --verbose gives every entry its line.
    // The per-user registration is read from this console's own user's hive.
    int Status() {
        const RegistryView view = CommandRegistryView(system_.DetectWow64());
        // A default DesktopUser is of kind ProcessUser, so HiveOf gives HKEY_CURRENT_USER for
        // --per-user and no "User:" line appears below.
        const DesktopUser user = command_.perUser ? DesktopUser() : system_.SignedInDesktopUser();
        const UserHive hive = HiveOf(user);
        // The entries, the choices, the policy and the registration are read with one view, and
        // the per-user parts with one hive, so the report describes a single user as the commands
        // would see them.
        const AssociationStatus status =
            ReadAssociationStatus(registry_, command_.types, view, command_.scope, hive, RegistrationAsked());
        const std::vector<ExtensionChoice> choices = ReadDefaultChoices(registry_, command_.types, view, hive);
        const DefaultAssociationsPolicy policy = ReadDefaultAssociationsPolicy(registry_, view);
        const RegistrationPlace place = RegistrationBaseOf(RegistrationAsked(), hive);
        const RegisteredApplication registration = FindRegisteredApplication(registry_, view, place);
        const std::vector<std::u16string> undoFiles = UndoFilesNewestFirst(Undos());
        // The JSON text is the only thing printed in this form. A line added outside the other
        // branch would end up in what a script parses.
        if (command_.json) {
            const std::optional<std::u16string> newest =
                undoFiles.empty() ? std::nullopt : std::optional<std::u16string>(undoFiles.front());
            output_.Out(FromUtf8(StatusJson(status, choices, policy, registration, newest)));
        } else {
            // Only another user's hive is announced here. UserHiveChosen, used by the changing
            // commands, also speaks up when the desktop's user is unknown.
            if (user.kind == DesktopUser::Kind::OtherUser)
                output_.Out(UserLine(user));
            if (command_.verbose) {
                for (const std::u16string& line : StatusReportLines(status))
                    output_.Out(line);
                for (const std::u16string& line : DefaultChoiceLines(choices, policy))
                    output_.Out(line);
            } else {
                for (const std::u16string& line : StatusTableLines(status, choices))
                    output_.Out(line);
                for (const std::u16string& line : PerUserCopyLines(status))
                    output_.Out(line);
                output_.Out(DefaultAssociationsPolicyLine(policy));
            }
            output_.Out(RegisteredApplicationLine(registration, place));
            output_.Out(u"Newest undo file: " + (undoFiles.empty() ? std::u16string(u"none") : undoFiles.front()));
            // Asked only for the text form; the JSON carries the newest file but not whether its
            // command finished.
            if (const std::optional<std::u16string> unfinished = UnfinishedUndoFile(Undos()))
                output_.Out(UnfinishedLine(*unfinished, command_.perUser));
            if (!command_.verbose)
                output_.Out(VerdictLine(status));
        }
        // Takes part in the exit code only on request. With each entry in place but .png opening
        // in another program, the result is Done without --require-default and NotInPlace with it.
        // The JSON and text forms share this code.
        const bool defaultOk = !command_.requireDefault || ViewerIsDefaultForAll(choices);
        return Code(status.AllInPlace() && defaultOk ? CliExitCode::Done : CliExitCode::NotInPlace);
    }

    int Export() {
        // A named defaults XML file selects the other kind of export, and no .reg file is written
        // then.
        if (!command_.defaultsXmlFile.empty())
            return ExportDefaultsXml();
        // Any exported verb other than Restore gives the revert file. The text builders are not
        // handed the registry, so the file holds what the command would write and not what is in
        // place now.
        const bool restore = command_.exported == CliVerb::Restore;
        std::u16string reason;
        bool written = false;
        try {
            // The whole text is built before the file is opened for writing, so a name that cannot
            // be written in a .reg file throws while the target is still untouched.
            const std::u16string text = restore
                                            ? RestoreRegFileText(command_.types, command_.scope, RegistrationAsked())
                                            : RevertRegFileText(RegistrationAsked());
            written = output_.WriteWholeFile(command_.file, RegFileBytes(text), &reason);
        } catch (const EUnwritableRegName& error) {
            reason = FromUtf8(error.what());
        }
        // Both failures meet here, a refused name and a failed write, each having left its text in
        // `reason`.
        if (!written) {
            output_.Err(u"lumaret-cli: the export file '" + VisibleName(command_.file) + u"' could not be written: " +
                        reason);
            return Code(CliExitCode::FileNotWritten);
        }
        output_.Out(u"Exported: " + std::u16string(restore ? u"restore" : u"revert") + u" to " +
                    VisibleName(command_.file));
        return Code(CliExitCode::Done);
    }

    // The default-associations file; changes nothing in the registry.
    int ExportDefaultsXml() {
        // The XML is already in bytes and is copied as it stands, without the UTF-16 step that the
        // .reg texts go through.
        const std::string xml = DefaultAssociationsXml(
            command_.types, command_.suggested ? DefaultsXmlForm::Suggested : DefaultsXmlForm::Enforced);
        std::u16string reason;
        const std::u16string& path = command_.defaultsXmlFile;
        if (!output_.WriteWholeFile(path, Bytes(xml.begin(), xml.end()), &reason)) {
            output_.Err(u"lumaret-cli: the default-associations file '" + VisibleName(path) +
                        u"' could not be written: " + reason);
            return Code(CliExitCode::FileNotWritten);
        }
        output_.Out(u"Exported: default associations to " + VisibleName(path));
        return Code(CliExitCode::Done);
    }

    // Reads every entry the commands can change, in the view they write
    // through, and writes the file; needs no administrator rights.
    bool WriteSnapshot(const std::u16string& path) {
        std::u16string reason;
        try {
            SnapshotOrigin origin{system_.UtcTimeText(), system_.ComputerName(), EditionForSnapshot()};
            // For --per-user the default UserHive is HKEY_CURRENT_USER, the same hive Status
            // reads, so the desktop's user is not asked for.
            const UserHive hive = command_.perUser ? UserHive() : HiveOf(system_.SignedInDesktopUser());
            const std::u16string text = SnapshotRegFileText(registry_, CommandRegistryView(system_.DetectWow64()),
                                                            origin, hive, {}, RegistrationAsked());
            // A failed write falls through to the error line at the end, which the caught
            // exceptions share. The callers turn the false into FileNotWritten.
            if (output_.WriteWholeFile(path, RegFileBytes(text), &reason)) {
                output_.Out(u"Snapshot: written to " + VisibleName(path));
                return true;
            }
        } catch (const ERegistryException& error) {
            reason = FromUtf8(error.what());
        } catch (const EUnwritableRegName& error) {
            // A name that would break the file's lines: no file is better than one that puts back something else.
            reason = FromUtf8(error.what());
        }
        output_.Err(u"lumaret-cli: the snapshot file '" + VisibleName(path) + u"' could not be written: " + reason);
        return false;
    }

    void SystemAccepted(const std::u16string& edition) override { output_.Out(u"System: " + edition); }

    // Without --force a missing viewer ends the restore before anything is
    // written.
    bool ConfirmViewer(const ViewerLookup& viewer) override {
        // The answer decides whether the restore goes on. Each path prints its own line, which is
        // why Ended stays silent for ViewerDeclined.
        if (viewer.found) {
            output_.Out(u"Viewer: found " + viewer.path);
            return true;
        }
        if (command_.force) {
            output_.Out(u"Viewer: photoviewer.dll not found at " + viewer.path + u"; registering anyway (--force)");
            return true;
        }
        output_.Err(u"Windows Photo Viewer is not installed on this system (photoviewer.dll was not found at " +
                    viewer.path + u").");
        output_.Err(u"Nothing was written; add --force to register it anyway.");
        return false;
    }

    void UserHiveChosen(const DesktopUser& user) override {
        // Empty for the ordinary case, the process's own user, where the hive needs no
        // explanation.
        const std::u16string line = UserLine(user);
        if (!line.empty())
            output_.Out(line);
    }

    void UndoFolderMovedAside(const MovedAsideFolder& folder) override {
        output_.Out(u"Undo folder: " + folder.from +
                    u" was not the program's own (another owner, or a link); moved aside to " + folder.to +
                    u" and made anew");
    }

    void UndoFileTaken(const std::u16string& path) override {
        output_.Out(u"Undo file: " + path + u" (" + UndoCommandText(command_.perUser) + u" puts it back)");
    }

    void EarlierChangeUnfinished(const std::u16string& path) override {
        output_.Out(UnfinishedLine(path, command_.perUser));
    }

    // The console has no step to take at this point; its remaining lines come from ReportSuccess
    // and Ended.
    void RegistryWorkEnded() noexcept override {}

    void ReportSuccess(const SettingsHandOff& handOff) override {
        // An undo returns early because it puts back what the file holds: it has no file types or
        // scope to name and no choice in Settings to suggest.
        if (command_.verb == CliVerb::Undo) {
            output_.Out(u"Undone: every entry of the undo file is back");
            output_.Out(u"Shell: told that the file associations changed");
            return;
        }
        const bool restore = command_.verb == CliVerb::Restore;
        if (restore) {
            const std::u16string types = command_.types.Empty() ? u"none" : FileTypeGroupList(command_.types);
            output_.Out(u"Restored: Windows Photo Viewer registered for file types " + types);
            // The command's scope is left out for --per-user, since such a registration lies in
            // one user's hive and "all users" could not apply.
            output_.Out(u"Scope: " + (command_.perUser ? std::u16string(u"per-user (this user's own hive only)")
                                                       : ScopeText(command_.scope)));
        } else {
            output_.Out(u"Reverted: Windows Photo Viewer taken out of the image-file associations");
        }
        output_.Out(u"Shell: told that the file associations changed");
        // Printed last among these lines, so that what the user still has to do stays at the end.
        output_.Out(NextLine(restore, handOff));
    }

private:
    // What the user does next, in the screen they will see: on the builds
    // with the viewer's own page, its one button (the page opens with
    // --open-settings, else its address says where it is).
    std::u16string NextLine(bool restore, const SettingsHandOff& handOff) const {
        if (handOff.OpensPage()) {
            return command_.openSettings
                       ? std::u16string(u"Next: press \"Set default\" on the viewer's page in Default apps")
                       : u"Next: open " + handOff.pageAddress + u" and press \"Set default\" on the viewer's page";
        }
        // Without a page for the viewer the user picks from a list, so the line names the entry to
        // choose: "Windows Photo Viewer" after a restore and "Photo Apps" after a revert.
        return u"Next: in Default apps (Choose default apps) -> Photo Viewer, choose '" +
               std::u16string(restore ? u"Windows Photo Viewer" : u"Photo Apps") + u"'";
    }

    // The snapshot names the system it was taken on; an edition query that
    // fails does not stop it.
    std::u16string EditionForSnapshot() {
        // Any standard exception is turned into a placeholder text, because the edition only
        // labels the snapshot and its entries are complete without it.
        try {
            return system_.GetWindowsEdition();
        } catch (const std::exception&) {
            return u"Windows edition unknown";
        }
    }

    CommandSettings Settings() const {
        CommandSettings settings;
        settings.wow64 = system_.DetectWow64();
        settings.openDefaultAppsScreen = command_.openSettings;
        // Must agree with Undos: the commands work by this value, while the listing, the --file
        // check and the status lines pick their folder by the same --per-user flag.
        settings.registration = RegistrationAsked();
        return settings;
    }

    Registration RegistrationAsked() const { return command_.perUser ? Registration::PerUser : Registration::Machine; }

    // Callers in this class go through here instead of choosing a folder themselves, so a per-user
    // run does not mix in the machine's undo files.
    UndoFolder& Undos() { return command_.perUser ? undoFolders_.PerUserUndoFiles() : undoFolders_.UndoFiles(); }

    // The registry work is done, so a screen that did not open is reported
    // without changing the exit code.
    void ReportDefaultApps(const std::optional<DefaultAppsStart>& start, const std::u16string& page) {
        // No value means there is no start to report, and nothing is printed.
        if (!start)
            return;
        // Two lines can come out of one start: when the viewer's page failed but the general
        // screen opened, the user reads first that the page did not open and then that the screen
        // did.
        if (!page.empty() && *start != DefaultAppsStart::PageOpened)
            output_.Out(u"Settings: the viewer's page in Default apps did not open (" + page + u")");
        switch (*start) {
            case DefaultAppsStart::PageOpened:
                output_.Out(u"Settings: the viewer's page in Default apps opened (" + page + u")");
                break;
            case DefaultAppsStart::Opened:
                output_.Out(u"Settings: Default-apps screen opened");
                break;
            case DefaultAppsStart::NotFound:
                output_.Out(u"Settings: Default-apps screen not found");
                break;
            case DefaultAppsStart::NotStarted:
                // Goes to the error output although the exit code stays Done, because Ended has
                // already settled that the registry work succeeded.
                output_.Err(u"Settings: the Default-apps screen could not be started");
                break;
        }
    }

    // A refusal, an error of a check and incomplete registry work print each
    // line of their text.
    int Ended(const CommandOutcome& outcome) {
        const auto eachErrLine = [&](const std::u16string& text) {
            EachLine(text, [&](const std::u16string& line) { output_.Err(line); });
        };
        // Each result has its exit code here, and scripts may depend on that pairing. A new
        // CommandResult without a case would come out as RegistryFailed.
        switch (outcome.result) {
            case CommandResult::Done:
                ReportDefaultApps(outcome.defaultApps, outcome.settingsPage);
                return Code(CliExitCode::Done);
            // An undo file that could not be written and one that could not be used share an exit
            // code; the printed text tells them apart.
            case CommandResult::UndoFileNotWritten:
            case CommandResult::UndoFileUnusable:
                eachErrLine(ErrorText(outcome.error));
                return Code(CliExitCode::FileNotWritten);
            case CommandResult::UnsupportedSystem:
                // This result comes with either an exception, when the check itself failed, or a
                // refusal text, when the check gave a clear no. The pointer is tested first
                // because ErrorText needs an exception to rethrow.
                if (outcome.error)
                    eachErrLine(ErrorText(outcome.error));
                else
                    output_.Err(outcome.refusal);
                return Code(CliExitCode::UnsupportedSystem);
            case CommandResult::NoAdministrator:
                // The same choice as above, but here a refusal of several lines is also split, so
                // each of them becomes its own error line.
                eachErrLine(outcome.error ? ErrorText(outcome.error) : outcome.refusal);
                return Code(CliExitCode::NoAdministrator);
            case CommandResult::ViewerDeclined:
                return Code(CliExitCode::ViewerMissing);
            case CommandResult::RegistryFailed:
                eachErrLine(ErrorText(outcome.error));
                return Code(CliExitCode::RegistryFailed);
        }
        // Reached only by a value outside the enumeration; it counts as a failure, so an unknown
        // result is not reported as success.
        return Code(CliExitCode::RegistryFailed);
    }

    const CliCommand& command_;
    RegistryBackend& registry_;
    SystemPort& system_;
    UndoFolders& undoFolders_;
    DefaultChoiceWatches& choiceWatches_;
    CliOutput& output_;
};

}  // namespace

int RunCli(const std::vector<std::u16string>& args,
           RegistryBackend& registry,
           SystemPort& system,
           UndoFolders& undoFolders,
           DefaultChoiceWatches& choiceWatches,
           CliOutput& output) {
    const CliParseResult parsed = ParseCommandLine(args);
    // Bad arguments end the run before the registry, the system or the undo folders are touched.
    if (!parsed.Ok()) {
        output.Err(u"lumaret-cli: " + parsed.error + u"; run 'lumaret-cli help' for usage");
        return Code(CliExitCode::BadArguments);
    }
    // Refers to parsed.command without copying it, so `parsed` has to stay alive until the verb
    // has returned.
    CommandRun run(parsed.command, registry, system, undoFolders, choiceWatches, output);
    switch (parsed.command.verb) {
        case CliVerb::Help:
            // The usage text is split so that each output call gets a single line, as with the
            // error texts in Ended.
            EachLine(CliUsageText(), [&](const std::u16string& line) { output.Out(line); });
            return Code(CliExitCode::Done);
        case CliVerb::Restore:
            return run.Restore();
        case CliVerb::Revert:
            return run.Revert();
        case CliVerb::Status:
            return run.Status();
        case CliVerb::Export:
            return run.Export();
        case CliVerb::Snapshot:
            return run.Snapshot();
        case CliVerb::Undo:
            return run.Undo();
    }
    return Code(CliExitCode::BadArguments);
}

}  // namespace lumaret

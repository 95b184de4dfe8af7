// The restore and revert commands as the window's buttons and the console's
// verbs both run them: the supported-system gate, then administrator rights,
// then (restore only) the viewer's presence, the registry work, the shell's
// notification, the success report and the hand-off to the Default-apps
// screen (after a restore, on the builds that have it, the viewer's own page
// in Default apps). The per-user entries are those of the user signed in to the
// desktop. What differs between the two front doors (asking about a missing
// viewer, reporting success, refreshing a status line) comes through
// CommandFrontDoor; how a command ended comes back as a CommandOutcome, which
// each front door turns into its own message boxes or lines and exit code.
// The per-user registration (CommandSettings) asks for no administrator
// rights and works in the process user's own hive alone, with its undo files
// in that user's own folder; its undo is never put back by a process with
// administrator rights.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "commands/default_apps.h"
#include "commands/system_port.h"
#include "commands/viewer_presence.h"
#include "regfile/reg_file_parser.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"
#include "undo/undo_folder.h"
#include "undo/undo_folders.h"

namespace lumaret {

enum class CommandResult {
    Done,
    // The edition is older than Windows 8, or its query failed.
    UnsupportedSystem,
    // The token lacks administrator rights, or could not be read.
    NoAdministrator,
    // The viewer is missing and the front door chose not to register it.
    ViewerDeclined,
    // The registry work is not complete: the restore met a key it could not
    // open or create, a value it could not write, or a value it had to read
    // first that could not be read, and stopped there (what was written
    // before stays written); or the revert went through all its steps and
    // something of the viewer's that is there could not be removed or
    // written, or something it had to look at could not be read. The error
    // names each place and the reason.
    RegistryFailed,
    // The undo file taken before the registry work could not be written
    // (the error names the file and the reason); nothing was changed.
    UndoFileNotWritten,
    // The undo asked for no file the program wrote, or a file it cannot read
    // (missing, not written by the program, not a file it writes), or one
    // that reaches beyond the keys and values the commands touch; nothing
    // was changed.
    UndoFileUnusable,
};

struct CommandOutcome {
    CommandResult result = CommandResult::Done;
    // The refusal's text, for UnsupportedSystem and NoAdministrator when the
    // check answered.
    std::u16string refusal;
    // The error that ended the command, when an error rather than a refusal
    // did: a failed check or incomplete registry work (one line per failure).
    std::exception_ptr error;
    // The edition's name, once its query has answered (also when refused).
    std::optional<std::u16string> edition;
    // How the start of the Default-apps screen went; empty when it was not
    // asked for or the command did not succeed. PageOpened when the viewer's
    // own page opened in its place.
    std::optional<DefaultAppsStart> defaultApps;
    // The address of the viewer's page the hand-off tried first; empty when
    // it tried none. With a `defaultApps` other than PageOpened the page did
    // not open and the Default-apps program was started instead.
    std::u16string settingsPage;
    // The undo file taken before the registry work, once written.
    std::u16string undoFile;
    // The undo: the file it put back.
    std::u16string undoneFrom;
    // Whose per-user entries the command worked on, once the checks passed.
    DesktopUser user;

    bool Done() const { return result == CommandResult::Done; }
};

// The parts of a command that belong to the front door that runs it.
class CommandFrontDoor {
public:
    virtual ~CommandFrontDoor() = default;

    // Both checks passed on the system named `edition`.
    virtual void SystemAccepted(const std::u16string& edition) = 0;
    // The restore's viewer check, before anything is written: true to go on.
    // Asked whether `viewer.found` or not.
    virtual bool ConfirmViewer(const ViewerLookup& viewer) = 0;
    // The per-user entries go to the hive of `user`; told before the undo
    // file is taken.
    virtual void UserHiveChosen(const DesktopUser& user) { (void)user; }
    // A level of the undo folder's path was moved aside and made anew, before
    // the undo file is written.
    virtual void UndoFolderMovedAside(const MovedAsideFolder& folder) { (void)folder; }
    // The undo file of the command is written, before any registry work.
    virtual void UndoFileTaken(const std::u16string& path) { (void)path; }
    // The newest undo file, at `path`, is of a command that never finished
    // its registry work: that change may have been left half-way. Told before
    // the command's own undo file is taken.
    virtual void EarlierChangeUnfinished(const std::u16string& path) = 0;
    // The registry work ended, finished or stopped by an error. Must not throw.
    virtual void RegistryWorkEnded() noexcept = 0;
    // The registry work is done and the shell told; the hand-off to
    // Settings, as `handOff` plans it (opened only when the command was asked
    // to), comes after it.
    virtual void ReportSuccess(const SettingsHandOff& handOff) = 0;
};

// How a command runs, beyond what it writes.
struct CommandSettings {
    // A 32-bit process on 64-bit Windows: the commands write through the
    // 64-bit registry view and start the Default-apps program with
    // redirection off.
    bool wow64 = false;
    bool openDefaultAppsScreen = false;
    // The window that owns the started Default-apps program, if any.
    NativeWindow owner = nullptr;
    Registration registration = Registration::Machine;
};

// The registry view the commands (and the status reads) use.
RegistryView CommandRegistryView(bool wow64);

// The two commands over one registry, one system port, the undo folders and
// one front door, which must outlive them. A registry error ends a command with
// RegistryFailed; any other error of the registry work is thrown.
class AssociationCommands {
public:
    AssociationCommands(RegistryBackend& registry,
                        SystemPort& system,
                        UndoFolders& undoFolders,
                        CommandFrontDoor& frontDoor)
        : registry_(registry), system_(system), undoFolders_(undoFolders), frontDoor_(frontDoor) {}

    CommandOutcome Restore(FileTypeGroupSet ticked, UserScope scope, const CommandSettings& settings);
    CommandOutcome Revert(const CommandSettings& settings);
    // Puts the undo file `file` back (empty: the program's newest) into the
    // user hive it names, after both checks, the check of every entry
    // against what the commands touch, and an undo file of its own; every
    // entry it could not put back is listed (RegistryFailed). The
    // per-user registration's undo takes its files from the user's own
    // folder, only a file that names no hive but theirs, and refuses to run
    // with administrator rights (UndoFileUnusable).
    CommandOutcome Undo(const std::u16string& file, const CommandSettings& settings);

private:
    bool Checks(CommandOutcome& outcome);
    bool WithoutAdministratorRights(CommandOutcome& outcome);
    UndoFolder& Undos();
    bool ChooseUserHive(CommandOutcome& outcome, RegistryView view, UserHive* hive);
    bool TakeUndoFile(CommandOutcome& outcome,
                      const std::u16string& command,
                      RegistryView view,
                      const UserHive& hive,
                      const std::vector<RegFileSection>& alsoWritten = {});
    template <typename Work>
    bool RegistryWork(CommandOutcome& outcome, Work work);
    void Finish(CommandOutcome& outcome, const CommandSettings& settings, const SettingsHandOff& handOff = {});

    RegistryBackend& registry_;
    SystemPort& system_;
    UndoFolders& undoFolders_;
    CommandFrontDoor& frontDoor_;
    // The number of the undo file the running command took.
    std::uint64_t undoSequence_ = 0;
    // The registration the running command works on.
    Registration registration_ = Registration::Machine;
};

}  // namespace lumaret

// The console companion's command line: verbs, options and exit codes.
#pragma once

#include <string>
#include <vector>

#include "association/catalogue.h"

namespace lumaret {

// The exit codes of lumaret-cli, as documented in its usage text.
enum class CliExitCode : int {
    Done = 0,  // for status: everything asked is in place
    // status found an entry missing; restore --wait: a listed type does not
    // open in the viewer when the wait is over
    NotInPlace = 1,
    BadArguments = 2,
    UnsupportedSystem = 3,
    ViewerMissing = 4,  // photoviewer.dll not found and no --force
    NoAdministrator = 5,
    // The registry work failed: a key or value the command had to read or
    // change could not be, or the user's hive or SID it needed was not there.
    RegistryFailed = 6,
    FileNotWritten = 7,  // the export, snapshot or undo file
};

enum class CliVerb { Help, Restore, Revert, Status, Export, Snapshot, Undo };

// A parsed command line. Options a verb does not take keep their defaults.
struct CliCommand {
    CliVerb verb = CliVerb::Help;
    // For export: the command whose registry work is written out (Restore or
    // Revert).
    CliVerb exported = CliVerb::Help;
    // The window's defaults: every group ticked, "All users on this computer".
    FileTypeGroupSet types = FileTypeGroupSet::All();
    UserScope scope = UserScope::AllUsers;
    bool openSettings = false;
    // restore --open-settings --wait: how long to wait, in seconds, for the
    // user to choose the viewer for every listed type; 0 for no wait.
    int waitSeconds = 0;
    bool force = false;
    // export and snapshot: the file written; undo: the file put back (empty:
    // the newest undo file).
    std::u16string file;
    // undo: list the undo files instead.
    bool list = false;
    // restore and revert: the snapshot taken before anything is changed;
    // empty for none.
    std::u16string snapshotFile;
    // status: the whole status as one JSON object instead of lines; exit 1
    // also when the viewer is not the chosen default of an asked extension.
    bool json = false;
    bool requireDefault = false;
    // status: every entry on a line of its own, with the reasons, instead of
    // one line per extension.
    bool verbose = false;
    // export: the default-associations file written instead of a .reg file
    // (no restore or revert named), and whether its entries are suggestions.
    std::u16string defaultsXmlFile;
    bool suggested = false;
    // restore, revert, status, undo and export of restore or revert: the
    // per-user registration, in the user's own hive, without administrator
    // rights. Its scope is the user's.
    bool perUser = false;
};

// How long restore --wait waits when no number of seconds is given.
constexpr int kDefaultWaitSeconds = 300;

struct CliParseResult {
    CliCommand command;
    // One line naming what is wrong; empty when the line parsed.
    std::u16string error;

    bool Ok() const { return error.empty(); }
};

// Parses the arguments after the program name. The verb comes first, bare or
// with a "/" or "--" prefix; options take "/" or "--" and their value as the
// next argument or after "=" or ":". Verbs, option names, type names and
// scopes are matched without regard to ASCII case. A "--help", "/help" or
// "/?" anywhere asks for the usage.
CliParseResult ParseCommandLine(const std::vector<std::u16string>& args);

// The usage text: verbs, options and exit codes, lines separated by '\n'.
std::u16string CliUsageText();

}  // namespace lumaret

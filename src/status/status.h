// Reading back what the restore wrote: per extension, whether each entry is
// in place; and, for the window's status line, which file-type groups open
// with the viewer for this user. Read-only: every key is opened for reading
// (KEY_READ with the view's 64-bit bit), nothing is created or written.
#pragma once

#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

enum class EntryState {
    InPlace,
    Missing,
    NotApplicable,
    // Its key or value is there but could not be read: whether it is in
    // place cannot be told, so it is not counted as in place.
    Unreadable,
};

struct EntryStatus {
    EntryState state = EntryState::Missing;
    // The system's reason, for an entry that could not be read.
    std::u16string reason;
};

// The entries the restore writes for one extension.
//
// - ProgID key: the open command of the key the extension opens through, in
//   HKEY_LOCAL_MACHINE\SOFTWARE\Classes, is the viewer's full-screen command
//   (REG_BINARY, as the restore writes it).
//   That key is the ProgID the extension's capability entry names (".jpg":
//   "PhotoViewer.FileAssoc.Jpeg") when the restore writes that ProgID; for
//   ".ico" (no capability entry) and ".tif"/".tiff" (whose
//   "PhotoViewer.FileAssoc.Tiff" the restore never writes) it is the viewer's
//   application registration, "Applications\photoviewer.dll".
// - per-user class value: the default value of "SOFTWARE\Classes\<ext>" in
//   the user hive is the text "PhotoViewer.FileAssoc.Tiff".
// - open-with value: the key "<ext>\OpenWithProgids" below the user hive's
//   "...\Explorer\FileExts" holds a value named "PhotoViewer.FileAssoc.Tiff".
// - machine-wide open-with value: HKEY_LOCAL_MACHINE
//   "SOFTWARE\Classes\<ext>\OpenWithProgids" holds that value. Only the
//   machine scope writes it, so it is required only when the scope asked
//   about is the machine.
// - capability entry: the value "<ext>" of the viewer's FileAssociations key
//   names the extension's ProgID; NotApplicable for ".ico", which has none.
struct ExtensionStatus {
    RegText extension;
    FileTypeGroup group;
    RegText openKey;  // the ProgID, or "Applications\photoviewer.dll"
    EntryStatus progIdKey;
    EntryStatus classValue;
    EntryStatus openWithValue;
    EntryStatus machineOpenWithValue;
    EntryStatus capabilityEntry;
};

// A user's copy of an open key that may be there but cannot be read (its
// security refuses reading, say): it may hide the machine's entry, so it is
// neither taken as absent nor as there.
struct UnreadablePerUserCopy {
    RegText openKey;
    std::u16string reason;  // the system's text
};

struct AssociationStatus {
    UserScope scope = UserScope::AllUsers;
    // The hive the per-user entries were read from.
    UserHive hive;
    std::vector<ExtensionStatus> extensions;  // catalogue order
    // The open keys of `extensions` ("PhotoViewer.FileAssoc.Jpeg",
    // "Applications\photoviewer.dll") of which the user has a copy of their
    // own under SOFTWARE\Classes of their hive: the system shows that
    // copy to the user in place of the machine's entry, which the restore
    // writes. Reported, not counted by the verdict.
    std::vector<RegText> perUserCopies;
    // The open keys whose copy under the user's SOFTWARE\Classes could not be
    // read. Reported, not counted by the verdict.
    std::vector<UnreadablePerUserCopy> unreadablePerUserCopies;

    // Entries the verdict counts, those of them missing, and those that
    // could not be read.
    int RequiredCount() const;
    int MissingCount() const;
    int UnreadableCount() const;
    bool AllInPlace() const { return MissingCount() == 0 && UnreadableCount() == 0; }
};

// The state of every extension of `types`, in catalogue order, read through
// `view`'s registry view; the per-user entries from the user hive `hive`.
// For the per-user registration the ProgID keys and capability entries are
// read below `hive` too (RegistrationBase), and no per-user copy is listed:
// the user's own keys are that registration.
AssociationStatus ReadAssociationStatus(RegistryBackend& backend,
                                        FileTypeGroupSet types,
                                        RegistryView view,
                                        UserScope scope,
                                        const UserHive& hive = UserHive(),
                                        Registration registration = Registration::Machine);

// One line per entry (".png open-with value: in place", ".png open-with
// value: unreadable (Access is denied.)"), a line per per-user copy of an
// open key and per copy that could not be read, then the verdict line
// ("Verdict: in place (...)" or "Verdict: not in place (...)", which counts
// the unreadable entries apart from the missing ones).
std::vector<std::u16string> StatusReportLines(const AssociationStatus& status);
// Two parts of those lines: those of the per-user copies, and the verdict.
std::vector<std::u16string> PerUserCopyLines(const AssociationStatus& status);
std::u16string VerdictLine(const AssociationStatus& status);
// Whether the verdict counts the machine-wide open-with value for `scope`.
bool MachineOpenWithRequired(UserScope scope);

// The groups that open with the viewer for this user: every extension of the
// group has its per-user class value and its open-with value in place; one
// that cannot be read is not.
FileTypeGroupSet RegisteredFileTypeGroups(RegistryBackend& backend,
                                          RegistryView view,
                                          const UserHive& hive = UserHive());

// The window's status line: "Registered now: JPEG, PNG, GIF" (screen order)
// or "Not registered".
std::u16string RegisteredNowText(FileTypeGroupSet groups);

}  // namespace lumaret

// Whether pictures really open in the viewer: the user's own choice of the
// default program per extension, as Windows keeps it (the ProgId of
// "UserChoiceLatest" where it exists, else of "UserChoice", under the
// extension's FileExts key), and the machine's default-associations policy.
// Read-only; the choice is the user's and is never written here.
#pragma once

#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"

namespace lumaret {

enum class ChoiceState {
    Viewer,        // a ProgID of the viewer's registration is the default
    OtherProgram,  // another program's ProgId is
    NotChosen,     // no choice recorded (or one Windows would not take: not text)
    Unreadable,    // a key or value is there but could not be read
};

struct ExtensionChoice {
    RegText extension;
    FileTypeGroup group = FileTypeGroup::Bmp;
    ChoiceState state = ChoiceState::NotChosen;
    RegText progId;  // the chosen ProgId; empty unless Viewer or OtherProgram
};

// True for a ProgId that opens pictures in the viewer: the ProgIDs its
// capability entries and the per-user class values name, and its
// application registration ("Applications\photoviewer.dll").
bool IsViewerProgId(const RegText& progId);

// The choice for every extension of `types`, in catalogue order.
std::vector<ExtensionChoice> ReadDefaultChoices(RegistryBackend& backend,
                                                FileTypeGroupSet types,
                                                RegistryView view,
                                                const UserHive& hive = UserHive());

// The groups of which every extension has the viewer as its chosen default.
FileTypeGroupSet GroupsOpeningInViewer(const std::vector<ExtensionChoice>& choices);

// True when every extension read has the viewer as its chosen default.
bool ViewerIsDefaultForAll(const std::vector<ExtensionChoice>& choices);

// The policy "Set a default associations configuration file": HKEY_LOCAL_MACHINE
// "SOFTWARE\Policies\Microsoft\Windows\System", value
// "DefaultAssociationsConfiguration".
struct DefaultAssociationsPolicy {
    enum class State { NotSet, Set, Unreadable } state = State::NotSet;
    RegText file;  // the file it names, as stored (unexpanded)
};

DefaultAssociationsPolicy ReadDefaultAssociationsPolicy(RegistryBackend& backend, RegistryView view);

// One line per extension (".jpg default: Windows Photo Viewer
// (PhotoViewer.FileAssoc.Jpeg)"), then the policy line. The ProgId and the
// policy's file are another program's or administrator's text: their control
// characters are shown as escapes (VisibleName), so they cannot add a line.
std::vector<std::u16string> DefaultChoiceLines(const std::vector<ExtensionChoice>& choices,
                                               const DefaultAssociationsPolicy& policy);
// The last of those lines: "Default associations policy: set (<file>)".
std::u16string DefaultAssociationsPolicyLine(const DefaultAssociationsPolicy& policy);

// The window's addition to its status line: "2 of 3 ticked types open in the
// viewer"; empty when nothing is ticked.
std::u16string OpenInViewerText(FileTypeGroupSet ticked, FileTypeGroupSet opening);

}  // namespace lumaret

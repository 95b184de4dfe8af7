/*
 * Reads which program the user's registry names for each picture extension and turns the answers
 * into states, group sets and text. ReadDefaultChoices walks the catalogue and yields one
 * ExtensionChoice per extension of the wanted groups; the summaries and report lines work from
 * that vector alone and do not touch the registry again. The machine policy is read separately and
 * joins the choices in DefaultChoiceLines. Throughout, a missing key or value is kept apart from
 * one that fails to read.
 */
#include "status/default_choice.h"

#include <string>

#include "base/decimal.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr const char16_t* kPolicyKey = u"\\SOFTWARE\\Policies\\Microsoft\\Windows\\System";
constexpr const char16_t* kPolicyValue = u"DefaultAssociationsConfiguration";
constexpr const char16_t* kProgIdValue = u"ProgId";

// Windows 11 keeps the newer choice here and reads it first.
constexpr const char16_t* kChoiceKeys[] = {u"\\UserChoiceLatest", u"\\UserChoice"};

// Takes the choice by value, so the caller's extension and group carry over into the result.
// Leaving out progId empties that field, which keeps it blank for states that name no program.
ExtensionChoice Chosen(ExtensionChoice choice, ChoiceState state, RegText progId = RegText()) {
    choice.state = state;
    choice.progId = std::move(progId);
    return choice;
}

// The choice of one extension: the first of the choice keys that exists
// decides, as it does for the shell. A key or value that is there but cannot
// be read is reported as such, never taken for "not chosen".
ExtensionChoice ReadChoice(RegistryBackend& backend, const ExtensionRow& row, AccessMask access, const UserHive& hive) {
    ExtensionChoice choice;
    choice.extension = row.extension;
    choice.group = row.group;
    for (const char16_t* choiceKey : kChoiceKeys) {
        Registry reg(backend, hive.root, access);
        // The parts join without added separators: the FileExts prefix ends in one and each choice
        // key begins with one, so .jpg gives a path ending in "\.jpg\UserChoiceLatest".
        const RegText path = hive.prefix + RegText(kFileExtsKeyPrefix) + row.extension + choiceKey;
        const RegStatus opened = reg.OpenForReading(path);
        // Only a missing key moves on to the older one. Once a key opens, its answer is final,
        // even when it holds no ProgId.
        if (opened == RegStatus::NotFound)
            continue;
        if (opened != RegStatus::Ok)
            return Chosen(choice, ChoiceState::Unreadable);
        RegValue value;
        const RegStatus read = reg.QueryRawValue(kProgIdValue, &value);
        if (read == RegStatus::NotFound)
            return Chosen(choice, ChoiceState::NotChosen);
        if (read != RegStatus::Ok)
            return Chosen(choice, ChoiceState::Unreadable);
        const std::optional<RegText> progId = TextOf(value);
        if (!progId || progId->empty())
            return Chosen(choice, ChoiceState::NotChosen);
        return Chosen(choice, IsViewerProgId(*progId) ? ChoiceState::Viewer : ChoiceState::OtherProgram, *progId);
    }
    // Neither key exists, so the state is still the NotChosen that ExtensionChoice starts with.
    return choice;
}

}  // namespace

bool IsViewerProgId(const RegText& progId) {
    // The application key is stored with a leading backslash that a ProgId does not have, so its
    // first character is dropped before comparing.
    if (progId == kExtensionProgId || progId == RegText(kApplicationKey).substr(1))
        return true;
    for (const CatalogueRow& row : FileAssociationRows()) {
        if (progId == row.text)
            return true;
    }
    for (const char16_t* key : ProgIdKeys()) {
        // These keys also begin with a backslash; here it is added to the ProgId instead of being
        // removed from the key.
        if (u"\\" + progId == key)
            return true;
    }
    return false;
}

std::vector<ExtensionChoice> ReadDefaultChoices(RegistryBackend& backend,
                                                FileTypeGroupSet types,
                                                RegistryView view,
                                                const UserHive& hive) {
    std::vector<ExtensionChoice> choices;
    for (const ExtensionRow& row : ExtensionRows()) {
        if (types.Has(row.group))
            choices.push_back(ReadChoice(backend, row, ReadAccessOf(view), hive));
    }
    return choices;
}

FileTypeGroupSet GroupsOpeningInViewer(const std::vector<ExtensionChoice>& choices) {
    FileTypeGroupSet groups = FileTypeGroupSet::None();
    // Two passes are needed because a group can have several extensions. The first adds every
    // group that occurs, the second removes each one with an extension not set to the viewer. With
    // states Viewer, OtherProgram, Viewer in one group, a single pass that set and cleared as it
    // went would end with the group set. Groups with no entry in the list stay out.
    for (const ExtensionChoice& choice : choices)
        groups.Set(choice.group);
    for (const ExtensionChoice& choice : choices) {
        if (choice.state != ChoiceState::Viewer)
            groups.Set(choice.group, false);
    }
    return groups;
}

// An empty list gives true, since no entry speaks against it; a caller that may pass one has to
// decide what that means.
bool ViewerIsDefaultForAll(const std::vector<ExtensionChoice>& choices) {
    for (const ExtensionChoice& choice : choices) {
        if (choice.state != ChoiceState::Viewer)
            return false;
    }
    return true;
}

DefaultAssociationsPolicy ReadDefaultAssociationsPolicy(RegistryBackend& backend, RegistryView view) {
    DefaultAssociationsPolicy policy;
    Registry reg(backend, RootKey::LocalMachine, ReadAccessOf(view));
    const RegStatus opened = reg.OpenForReading(kPolicyKey);
    if (opened == RegStatus::NotFound)
        return policy;
    RegValue value;
    // A failed open is carried into read, so access trouble with the key and with the value both
    // end as Unreadable below, while a missing value counts as not set.
    const RegStatus read = opened == RegStatus::Ok ? reg.QueryRawValue(kPolicyValue, &value) : opened;
    if (read == RegStatus::NotFound)
        return policy;
    if (read != RegStatus::Ok) {
        policy.state = DefaultAssociationsPolicy::State::Unreadable;
        return policy;
    }
    // The policy takes a path as text; any other type is not a setting
    // Windows would apply.
    const std::optional<RegText> file = TextOf(value);
    // Text that is empty, or a value that is not text, leaves the state at NotSet.
    if (file && !file->empty()) {
        policy.state = DefaultAssociationsPolicy::State::Set;
        policy.file = *file;
    }
    return policy;
}

std::vector<std::u16string> DefaultChoiceLines(const std::vector<ExtensionChoice>& choices,
                                               const DefaultAssociationsPolicy& policy) {
    std::vector<std::u16string> lines;
    for (const ExtensionChoice& choice : choices) {
        std::u16string line = choice.extension + u" default: ";
        switch (choice.state) {
            case ChoiceState::Viewer:
                line += u"Windows Photo Viewer (" + VisibleName(choice.progId) + u")";
                break;
            case ChoiceState::OtherProgram:
                line += u"another program (" + VisibleName(choice.progId) + u")";
                break;
            case ChoiceState::NotChosen:
                line += u"not chosen";
                break;
            case ChoiceState::Unreadable:
                line += u"unreadable";
                break;
        }
        lines.push_back(line);
    }
    // Added even when there are no choices, so the result has at least one line and the policy is
    // its last.
    lines.push_back(DefaultAssociationsPolicyLine(policy));
    return lines;
}

std::u16string DefaultAssociationsPolicyLine(const DefaultAssociationsPolicy& policy) {
    switch (policy.state) {
        case DefaultAssociationsPolicy::State::NotSet:
            return u"Default associations policy: not set";
        case DefaultAssociationsPolicy::State::Set:
            return u"Default associations policy: set (" + VisibleName(policy.file) + u")";
        case DefaultAssociationsPolicy::State::Unreadable:
            return u"Default associations policy: unreadable";
    }
    // Reached only by a state outside the enumerators; it is reported as unreadable rather than as
    // a setting.
    return u"Default associations policy: unreadable";
}

std::u16string OpenInViewerText(FileTypeGroupSet ticked, FileTypeGroupSet opening) {
    std::size_t tickedCount = 0;
    std::size_t openingCount = 0;
    // Relies on the group values running from 0 to kFileTypeGroupCount - 1 without gaps.
    for (int g = 0; g < kFileTypeGroupCount; ++g) {
        const auto group = static_cast<FileTypeGroup>(g);
        if (!ticked.Has(group))
            continue;
        ++tickedCount;
        // Only ticked groups get this far, so the first number cannot exceed the second: with
        // three groups ticked, two of them opening in the viewer and an unticked one opening there
        // too, the text begins "2 of 3".
        openingCount += opening.Has(group) ? 1 : 0;
    }
    if (tickedCount == 0)
        return std::u16string();
    return DecimalText(openingCount) + u" of " + DecimalText(tickedCount) + u" ticked types open in the viewer";
}

}  // namespace lumaret

/*
 * Turns association states that were already read into the lines a person sees. StatusTableLines
 * builds the header and a row per extension from the cell helpers, then passes them to Aligned
 * together, because a column's width is known only once its texts all exist. The legend joins
 * after that step, so its length widens no column. RegisteredApplicationLine shares none of this
 * and can be called by itself.
 */
#include "status/status_table.h"

#include <algorithm>
#include <array>

#include "registry/registry_failure.h"

namespace lumaret {

namespace {

// Header and entry rows are braced lists in the same column order. A list that is too short still
// compiles and leaves its last cells empty, so a new column needs its text in both.
constexpr std::size_t kColumns = 7;
using Row = std::array<std::u16string, kColumns>;

std::u16string Cell(const EntryStatus& entry) {
    switch (entry.state) {
        case EntryState::InPlace:
            return u"yes";
        case EntryState::Missing:
            return u"no";
        case EntryState::NotApplicable:
            return u"n/a";
        case EntryState::Unreadable:
            return u"unreadable";
    }
    return u"";
}

// The machine-wide value is not counted for the user scope: there a missing
// one is not needed rather than missing.
std::u16string MachineOpenWithCell(const EntryStatus& entry, UserScope scope) {
    // A value in place still shows yes where the scope does not need it; missing, unreadable and
    // n/a all become the dash there.
    if (!MachineOpenWithRequired(scope) && entry.state != EntryState::InPlace)
        return u"-";
    return Cell(entry);
}

// Matches by extension, not by position, so the choices may come in another order than the rows.
std::u16string ChoiceCell(const std::vector<ExtensionChoice>& choices, const RegText& extension) {
    for (const ExtensionChoice& choice : choices) {
        if (choice.extension != extension)
            continue;
        switch (choice.state) {
            case ChoiceState::Viewer:
                return u"viewer";
            case ChoiceState::OtherProgram:
                return u"other (" + VisibleName(choice.progId) + u")";
            case ChoiceState::NotChosen:
                return u"none";
            case ChoiceState::Unreadable:
                return u"unreadable";
        }
    }
    // A blank cell means that no choice matched this extension, unlike "none", where the user has
    // not chosen.
    return u"";
}

// Columns two blanks apart, each as wide as its widest text; no blanks after
// the last.
std::vector<std::u16string> Aligned(const std::vector<Row>& rows) {
    std::array<std::size_t, kColumns> widths{};
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < kColumns; ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    std::vector<std::u16string> lines;
    for (const Row& row : rows) {
        std::u16string line;
        for (std::size_t column = 0; column < kColumns; ++column) {
            line += row[column];
            // If the widest text has 5 characters, a cell of 4 gets 5 - 4 + 2 = 3 blanks. The
            // subtraction cannot wrap, as the widths come from these same rows.
            if (column + 1 < kColumns)
                line += std::u16string(widths[column] - row[column].size() + 2, u' ');
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

std::vector<std::u16string> StatusTableLines(const AssociationStatus& status,
                                             const std::vector<ExtensionChoice>& choices) {
    std::vector<Row> rows = {
        {u"Type", u"ProgID key", u"Class value", u"Open-with", u"Machine open-with", u"Capability", u"Default"}};
    for (const ExtensionStatus& entry : status.extensions) {
        rows.push_back({entry.extension, Cell(entry.progIdKey), Cell(entry.classValue), Cell(entry.openWithValue),
                        MachineOpenWithCell(entry.machineOpenWithValue, status.scope), Cell(entry.capabilityEntry),
                        ChoiceCell(choices, entry.extension)});
    }
    std::vector<std::u16string> lines = Aligned(rows);
    lines.push_back(
        u"Legend: yes in place, no missing, unreadable cannot be read (--verbose says why), n/a none for this type, "
        u"- not needed for scope user; Default: the program the user chose (viewer, other, or none: no choice yet)");
    return lines;
}

std::u16string RegisteredApplicationLine(const RegisteredApplication& registration, const RegistrationPlace& place) {
    // Built ahead of the switch because two outcomes quote it; the unreadable one gives the reason
    // instead.
    const std::u16string key = RootKeyName(place.root) + place.Key(kRegisteredApplicationsKey);
    switch (registration.state) {
        case RegisteredApplication::State::Registered:
            return u"Registered application: " + VisibleName(registration.name) + u" (" + key + u")";
        case RegisteredApplication::State::Missing:
            return u"Registered application: missing (no value of " + key + u" names the viewer's capabilities)";
        case RegisteredApplication::State::Unreadable:
            return u"Registered application: unreadable (" + registration.reason + u")";
    }
    return u"";
}

}  // namespace lumaret

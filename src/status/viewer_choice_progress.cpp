/*
 * Tracks how far the listed types have come to open in the viewer. Each read gives a snapshot; the
 * wait compares one snapshot with the next, and ChoiceListRuns condenses a snapshot from
 * extensions to groups, as marked runs of text. FitChoiceListRuns selects runs by index for a line
 * of limited width, while ChoiceListText joins them all.
 */
#include "status/viewer_choice_progress.h"

#include <algorithm>

#include "association/file_type_names.h"

namespace lumaret {

namespace {

// "JPEG, PNG" as runs: each name marked, the separators plain.
void AppendGroups(std::vector<ChoiceListRun>* runs,
                  const std::vector<FileTypeGroup>& groups,
                  ChoiceListRun::Mark mark) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0)
            runs->push_back({u", ", ChoiceListRun::Mark::None});
        runs->push_back({FileTypeGroupName(groups[i]), mark});
    }
}

}  // namespace

// Any state but Viewer counts as not yet, an unreadable choice included.
std::vector<RegText> ViewerChoiceProgress::NotYet() const {
    std::vector<RegText> extensions;
    for (const ExtensionChoice& choice : choices) {
        if (!OpensInViewer(choice))
            extensions.push_back(choice.extension);
    }
    return extensions;
}

ViewerChoiceProgress ViewerChoiceReader::Read() const {
    return ViewerChoiceProgress{ReadDefaultChoices(backend_, types_, view_, hive_)};
}

ViewerChoiceProgress ViewerChoiceReader::WaitUntilAllDone(
    ViewerChoiceProgress progress,
    DefaultChoiceWait& wait,
    const std::function<void(const ExtensionChoice&)>& turned) const {
    // The order of the tests matters: when all is done already, the call returns without waiting.
    while (!progress.AllDone() && wait.WaitForChange()) {
        ViewerChoiceProgress next = Read();
        // Both reads list the same extensions in the same order.
        for (std::size_t i = 0; i < next.choices.size() && i < progress.choices.size(); ++i) {
            // Compares with the previous read, not the first, so an extension that leaves the
            // viewer and comes back is told again.
            if (next.OpensInViewer(next.choices[i]) && !progress.OpensInViewer(progress.choices[i]))
                turned(next.choices[i]);
        }
        progress = std::move(next);
    }
    return progress;
}

std::vector<ChoiceListRun> ChoiceListRuns(const ViewerChoiceProgress& progress, FileTypeGroupSet types) {
    const FileTypeGroupSet opening = GroupsOpeningInViewer(progress.choices);
    std::vector<FileTypeGroup> done;
    std::vector<FileTypeGroup> notYet;
    for (FileTypeGroup group : ScreenOrderGroups()) {
        if (types.Has(group))
            (opening.Has(group) ? done : notYet).push_back(group);
    }
    std::vector<ChoiceListRun> runs;
    // Without this return, an empty selection would pass the next test and claim that all ticked
    // types open in the viewer.
    if (done.empty() && notYet.empty())
        return runs;
    if (notYet.empty()) {
        runs.push_back({u"All ticked types open in the viewer now: ", ChoiceListRun::Mark::None});
        AppendGroups(&runs, done, ChoiceListRun::Mark::OpensInViewer);
        runs.push_back({u".", ChoiceListRun::Mark::None});
        return runs;
    }
    if (!done.empty()) {
        runs.push_back({u"Opens in the viewer: ", ChoiceListRun::Mark::None});
        AppendGroups(&runs, done, ChoiceListRun::Mark::OpensInViewer);
        runs.push_back({u". ", ChoiceListRun::Mark::None});
    }
    runs.push_back({u"Not yet: ", ChoiceListRun::Mark::None});
    AppendGroups(&runs, notYet, ChoiceListRun::Mark::NotYet);
    // The full stop is a separate run, so the sentence still ends properly when this hint is left
    // out.
    runs.push_back({u" (choose Windows Photo Viewer in Settings)", ChoiceListRun::Mark::None, true});
    runs.push_back({u".", ChoiceListRun::Mark::None});
    return runs;
}

ChoiceListFit FitChoiceListRuns(const std::vector<ChoiceListRun>& runs, const std::vector<int>& widths, int available) {
    // A missing or negative width counts as 0, so a short list of widths is never read past its
    // end.
    const auto widthOf = [&widths](std::size_t i) { return i < widths.size() ? std::max(widths[i], 0) : 0; };
    long long whole = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
        whole += widthOf(i);
    // Decided once for the whole line. With widths 50, 30, 40 (the hint) and 5 in 90 pixels, the
    // sum 125 is too wide; without the hint, 85 fits.
    const bool leaveOut = whole > available;
    ChoiceListFit fit;
    long long used = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (leaveOut && runs[i].mayBeLeftOut)
            continue;
        fit.shown.push_back(i);
        used += widthOf(i);
        // The run is already in the shown list, so it appears cut and those after it are dropped;
        // a line filled exactly is not cut.
        if (used > available) {
            fit.lastCut = true;
            break;
        }
    }
    return fit;
}

std::u16string ChoiceListText(const std::vector<ChoiceListRun>& runs) {
    std::u16string text;
    for (const ChoiceListRun& run : runs)
        text += run.text;
    return text;
}

}  // namespace lumaret

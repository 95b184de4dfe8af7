// The last mile after a restore: for the listed file types, whether each
// extension now opens in the viewer, read from the user's own default choice
// exactly as status reads it; the console's wait for the user's pick in
// Settings; and the window's list of the types. Reads only the choices of the
// listed types and changes nothing.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "registry/registry_backend.h"
#include "registry/registry_types.h"
#include "status/default_choice.h"
#include "status/default_choice_watch.h"

namespace lumaret {

// The choices of the listed extensions, in catalogue order.
struct ViewerChoiceProgress {
    std::vector<ExtensionChoice> choices;

    static bool OpensInViewer(const ExtensionChoice& choice) { return choice.state == ChoiceState::Viewer; }
    // True when every listed extension opens in the viewer.
    bool AllDone() const { return ViewerIsDefaultForAll(choices); }
    // The listed extensions that do not open in the viewer yet, in order.
    std::vector<RegText> NotYet() const;
};

// Reads the choices of the extensions of `types` in `hive`.
class ViewerChoiceReader {
public:
    // The backend must outlive the reader.
    ViewerChoiceReader(RegistryBackend& backend, FileTypeGroupSet types, RegistryView view, UserHive hive)
        : backend_(backend), types_(types), view_(view), hive_(std::move(hive)) {}

    FileTypeGroupSet Types() const { return types_; }
    ViewerChoiceProgress Read() const;

    // Reads again after each change `wait` reports, from `progress`, until
    // every listed extension opens in the viewer or the wait's time is up;
    // `turned` is told each extension that came to open in the viewer. The
    // last read comes back.
    ViewerChoiceProgress WaitUntilAllDone(ViewerChoiceProgress progress,
                                          DefaultChoiceWait& wait,
                                          const std::function<void(const ExtensionChoice&)>& turned) const;

private:
    RegistryBackend& backend_;
    FileTypeGroupSet types_;
    RegistryView view_;
    UserHive hive_;
};

// A piece of the window's list: text, and the mark drawn before it.
struct ChoiceListRun {
    enum class Mark {
        None,
        OpensInViewer,  // a file type that opens in the viewer now
        NotYet,         // one that does not yet
    };
    std::u16string text;
    Mark mark = Mark::None;
    // A hint the line may leave out when it does not fit its width whole.
    bool mayBeLeftOut = false;

    bool operator==(const ChoiceListRun& other) const {
        return text == other.text && mark == other.mark && mayBeLeftOut == other.mayBeLeftOut;
    }
};

// The window's list of the groups of `types` (screen order): "Opens in the
// viewer: JPEG, PNG. Not yet: GIF." with each group name a run of its own;
// "All ticked types open in the viewer now: JPEG, PNG, GIF." when every one
// does. A group opens in the viewer when each of its extensions does.
std::vector<ChoiceListRun> ChoiceListRuns(const ViewerChoiceProgress& progress, FileTypeGroupSet types);

// The runs' text joined: what the list says to someone who reads it as text.
std::u16string ChoiceListText(const std::vector<ChoiceListRun>& runs);

// What the list's one line shows of `runs` in `available` pixels, given the
// width of each run (its mark included): every run when all fit; else the
// runs that may be left out are; and a run that still does not fit is the
// last shown, cut at the line's end (drawn with an ellipsis).
struct ChoiceListFit {
    std::vector<std::size_t> shown;  // indices into the runs, in order
    bool lastCut = false;
};
ChoiceListFit FitChoiceListRuns(const std::vector<ChoiceListRun>& runs, const std::vector<int>& widths, int available);

}  // namespace lumaret

// The last mile after a restore: the console's --wait for the user's pick in
// Settings, driven through a fake system whose wait makes the picks one by
// one in the memory registry, and the window's list of the restored types.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "association/file_type_names.h"
#include "base/utf.h"
#include "cli/cli_app.h"
#include "registry_values.h"
#include "status/viewer_choice_progress.h"
#include "support/memory_backend.h"
#include "unit/fake_system_port.h"
#include "unit/recording_output.h"

namespace lumaret {
namespace {

using test::FakeSystem;
using test::RecordingOutput;
using test::Sz;

constexpr char16_t kAliceSid[] = u"S-1-5-21-1004336348-1177238915-682003330-1001";

// Where the user's pick of a default for `extension` lands, below a hive.
RegText ChoiceKey(const RegText& extension, const RegText& choiceKey = u"UserChoice") {
    return RegText(kFileExtsKeyPrefix).substr(1) + extension + u"\\" + choiceKey;
}

class ViewerChoiceWaitTest : public ::testing::Test {
protected:
    int Run(std::vector<std::u16string> args) {
        return RunCli(args, system_.registry, system_, system_, system_, output_);
    }

    // A pick the wait makes when it comes to it, in the process user's hive.
    void PickLater(const RegText& extension, const RegText& progId, const RegText& choiceKey = u"UserChoice") {
        system_.choiceChanges.push_back([this, extension, progId, choiceKey] { Pick(extension, progId, choiceKey); });
    }

    void Pick(const RegText& extension, const RegText& progId, const RegText& choiceKey = u"UserChoice") {
        system_.registry.Set(RootKey::CurrentUser, ChoiceKey(extension, choiceKey), u"ProgId", Sz(progId));
    }

    // The lines from the first that starts with `first` on.
    std::vector<std::string> LinesFrom(const std::string& first) const {
        const auto start = std::find_if(output_.out.begin(), output_.out.end(),
                                        [&](const std::string& line) { return line.rfind(first, 0) == 0; });
        return std::vector<std::string>(start, output_.out.end());
    }

    FakeSystem system_;
    RecordingOutput output_;
};

// A pick of another program, or of one extension of two, is not the end;
// the wait ends with the last listed type and looks for no change after it.
TEST_F(ViewerChoiceWaitTest, TheWaitReturnsOnceTheLastTypeOpensInTheViewer) {
    PickLater(u".png", u"PhotoViewer.FileAssoc.Png");
    PickLater(u".gif", u"OtherViewer.gif");
    // Windows 11 reads UserChoiceLatest first.
    PickLater(u".gif", u"PhotoViewer.FileAssoc.Gif", u"UserChoiceLatest");
    PickLater(u".jpg", u"PhotoViewer.FileAssoc.Jpeg");

    EXPECT_EQ(Run({u"restore", u"--types", u"png,gif", u"--open-settings", u"--wait", u"5"}), 0)
        << ::testing::PrintToString(output_.err);
    EXPECT_EQ(system_.waitSeconds, 5);
    EXPECT_EQ(system_.changesWaitedFor, 3);
    EXPECT_EQ(LinesFrom("Settings:"), (std::vector<std::string>{
                                          "Settings: Default-apps screen opened",
                                          "Waiting: up to 5 s for Windows Photo Viewer to be chosen for .png, .gif",
                                          "Chosen: .png opens in Windows Photo Viewer",
                                          "Chosen: .gif opens in Windows Photo Viewer",
                                          "Verdict: Windows Photo Viewer opens every listed type",
                                      }));
    EXPECT_TRUE(output_.err.empty());
}

TEST_F(ViewerChoiceWaitTest, TheWaitTimesOutNamingTheTypesThatDoNotOpenInTheViewer) {
    PickLater(u".jpg", u"PhotoViewer.FileAssoc.Jpeg");
    PickLater(u".png", u"PhotoViewer.FileAssoc.Png");
    PickLater(u".jpe", u"OtherViewer.jpe");

    EXPECT_EQ(Run({u"restore", u"--types", u"jpeg,png", u"--open-settings", u"--wait"}), 1);
    EXPECT_EQ(system_.waitSeconds, 300);
    EXPECT_EQ(system_.changesWaitedFor, 3);
    EXPECT_EQ(LinesFrom("Waiting:"),
              (std::vector<std::string>{
                  "Waiting: up to 300 s for Windows Photo Viewer to be chosen for .jpg, .jpeg, .jpe, .jfif, .png",
                  "Chosen: .jpg opens in Windows Photo Viewer",
                  "Chosen: .png opens in Windows Photo Viewer",
                  "Verdict: after 300 s these types do not open in Windows Photo Viewer: .jpeg, .jpe, .jfif",
              }));
}

TEST_F(ViewerChoiceWaitTest, TypesThatOpenInTheViewerAlreadyNeedNoWait) {
    Pick(u".png", u"PhotoViewer.FileAssoc.Png");
    PickLater(u".gif", u"PhotoViewer.FileAssoc.Gif");
    EXPECT_EQ(Run({u"restore", u"--types", u"png", u"--open-settings", u"--wait", u"5"}), 0);
    EXPECT_EQ(system_.changesWaitedFor, 0);
    EXPECT_EQ(LinesFrom("Waiting:"), std::vector<std::string>());
    EXPECT_EQ(output_.out.back(), "Verdict: Windows Photo Viewer opens every listed type");
}

// The wait reads the hive the restore wrote: the user's signed in to the
// desktop, not the administrator's own.
TEST_F(ViewerChoiceWaitTest, TheWaitWatchesAndReadsTheSignedInUsersHive) {
    system_.registry.AddKey(RootKey::Users, kAliceSid + RegText(u"\\SOFTWARE\\Classes"));
    system_.desktopUser = {DesktopUser::Kind::OtherUser, kAliceSid, u"DESK-7\\alice", u""};
    Pick(u".png", u"PhotoViewer.FileAssoc.Png");  // the administrator's own choice
    system_.choiceChanges.push_back([this] {
        system_.registry.Set(RootKey::Users, kAliceSid + (u"\\" + ChoiceKey(u".png")), u"ProgId",
                             Sz(u"PhotoViewer.FileAssoc.Png"));
    });

    EXPECT_EQ(Run({u"restore", u"--types", u"png", u"--open-settings", u"--wait", u"5"}), 0)
        << ::testing::PrintToString(output_.err);
    EXPECT_EQ(system_.changesWaitedFor, 1);
    ASSERT_EQ(system_.waitedHives.size(), 1u);
    EXPECT_EQ(system_.waitedHives[0].root, RootKey::Users);
    EXPECT_EQ(ToUtf8(system_.waitedHives[0].prefix), "\\" + ToUtf8(kAliceSid));
}

TEST_F(ViewerChoiceWaitTest, NoWaitAfterACommandThatDidNotSucceedOrWithoutAWatch) {
    system_.administrator = false;
    EXPECT_EQ(Run({u"restore", u"--open-settings", u"--wait", u"5"}), 5);
    EXPECT_TRUE(system_.waitedHives.empty());

    output_.err.clear();
    system_.administrator = true;
    system_.choicesWatchable = false;
    PickLater(u".png", u"PhotoViewer.FileAssoc.Png");
    EXPECT_EQ(Run({u"restore", u"--types", u"png", u"--open-settings", u"--wait", u"5"}), 1);
    EXPECT_EQ(system_.changesWaitedFor, 0);
    EXPECT_EQ(output_.err,
              std::vector<std::string>{"lumaret-cli: the user's default choices cannot be watched; not waiting"});
    EXPECT_EQ(output_.out.back(), "Verdict: these types do not open in Windows Photo Viewer: .png");
}

struct ListCase {
    const char* name;
    std::vector<std::pair<RegText, RegText>> picks;  // extension, ProgId
    FileTypeGroupSet listed;
    const char* text;
};

// A group opens in the viewer when each of its extensions does; the names
// are marked by whether they do, in screen order.
TEST(ChoiceListTest, TheListNamesEachListedTypeWithWhetherItOpensInTheViewer) {
    const FileTypeGroupSet jpegPngGif =
        FileTypeGroupSet::None().Set(FileTypeGroup::Gif).Set(FileTypeGroup::Png).Set(FileTypeGroup::Jpeg);
    const std::vector<std::pair<RegText, RegText>> allJpeg = {{u".jpg", u"PhotoViewer.FileAssoc.Jpeg"},
                                                              {u".jpeg", u"PhotoViewer.FileAssoc.Jpeg"},
                                                              {u".jpe", u"PhotoViewer.FileAssoc.Jpeg"},
                                                              {u".jfif", u"PhotoViewer.FileAssoc.JFIF"}};
    std::vector<std::pair<RegText, RegText>> everything = allJpeg;
    everything.push_back({u".png", u"PhotoViewer.FileAssoc.Png"});
    everything.push_back({u".gif", u"PhotoViewer.FileAssoc.Gif"});
    const ListCase cases[] = {
        {"none", {}, jpegPngGif, "Not yet: JPEG, PNG, GIF (choose Windows Photo Viewer in Settings)."},
        {"one extension of a group",
         {{u".jpg", u"PhotoViewer.FileAssoc.Jpeg"}, {u".gif", u"PhotoViewer.FileAssoc.Gif"}},
         jpegPngGif,
         "Opens in the viewer: GIF. Not yet: JPEG, PNG (choose Windows Photo Viewer in Settings)."},
        {"a whole group", allJpeg, jpegPngGif,
         "Opens in the viewer: JPEG. Not yet: PNG, GIF (choose Windows Photo Viewer in Settings)."},
        {"all", everything, jpegPngGif, "All ticked types open in the viewer now: JPEG, PNG, GIF."},
        {"only the listed",
         {{u".png", u"PhotoViewer.FileAssoc.Png"}},
         FileTypeGroupSet::None().Set(FileTypeGroup::Png),
         "All ticked types open in the viewer now: PNG."},
    };
    for (const ListCase& listCase : cases) {
        SCOPED_TRACE(listCase.name);
        MemoryRegistryBackend registry;
        for (const auto& [extension, progId] : listCase.picks)
            registry.Set(RootKey::CurrentUser, ChoiceKey(extension), u"ProgId", Sz(progId));
        const ViewerChoiceReader reader(registry, listCase.listed, RegistryView::Native, UserHive());
        const std::vector<ChoiceListRun> runs = ChoiceListRuns(reader.Read(), listCase.listed);
        EXPECT_EQ(ToUtf8(ChoiceListText(runs)), listCase.text);
        // Every group name is a run of its own, marked as the text says.
        const FileTypeGroupSet opening = GroupsOpeningInViewer(reader.Read().choices);
        for (FileTypeGroup group : {FileTypeGroup::Jpeg, FileTypeGroup::Png, FileTypeGroup::Gif}) {
            const auto named = std::find_if(runs.begin(), runs.end(), [&](const ChoiceListRun& run) {
                return run.text == FileTypeGroupName(group);
            });
            if (!listCase.listed.Has(group)) {
                EXPECT_EQ(named, runs.end());
                continue;
            }
            ASSERT_NE(named, runs.end());
            EXPECT_EQ(named->mark,
                      opening.Has(group) ? ChoiceListRun::Mark::OpensInViewer : ChoiceListRun::Mark::NotYet);
        }
    }
}

// The list has one line: a line too long for it leaves out its hint, and
// one still too long ends in the run that reaches the end, cut there.
TEST(ChoiceListTest, ALineTooLongLeavesOutTheHintThenEndsCut) {
    MemoryRegistryBackend registry;
    registry.Set(RootKey::CurrentUser, ChoiceKey(u".gif"), u"ProgId", Sz(u"PhotoViewer.FileAssoc.Gif"));
    const FileTypeGroupSet listed = FileTypeGroupSet::None().Set(FileTypeGroup::Gif).Set(FileTypeGroup::Png);
    const ViewerChoiceReader reader(registry, listed, RegistryView::Native, UserHive());
    // "Opens in the viewer: " "GIF" ". " "Not yet: " "PNG" " (choose ... Settings)" "."
    const std::vector<ChoiceListRun> runs = ChoiceListRuns(reader.Read(), listed);
    ASSERT_EQ(runs.size(), 7u);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].mayBeLeftOut, i == 5) << ToUtf8(runs[i].text);
    const std::vector<int> widths = {100, 30, 10, 50, 30, 200, 5};  // 425 in all
    const struct {
        int available;
        std::vector<std::size_t> shown;
        bool lastCut;
    } cases[] = {
        {425, {0, 1, 2, 3, 4, 5, 6}, false}, {424, {0, 1, 2, 3, 4, 6}, false},  // 225 without the hint
        {225, {0, 1, 2, 3, 4, 6}, false},    {224, {0, 1, 2, 3, 4, 6}, true},
        {150, {0, 1, 2, 3}, true},           {0, {0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        const ChoiceListFit fit = FitChoiceListRuns(runs, widths, c.available);
        EXPECT_EQ(fit.shown, c.shown);
        EXPECT_EQ(fit.lastCut, c.lastCut);
    }
    EXPECT_TRUE(FitChoiceListRuns({}, {}, 0).shown.empty());
}

}  // namespace
}  // namespace lumaret

// The main window's view of the association state under Wine: the restore's
// question when the viewer is missing, the status line lblState, and the
// shell being told after a command that changed the associations.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/main_form.h"
#include "association/catalogue.h"
#include "association/restore.h"
#include "base/utf.h"
#include "commands/viewer_presence.h"
#include "registry/registry.h"
#include "support/memory_backend.h"
#include "win/dialog_port.h"
#include "win/wide_text.h"
#include "wine/main_form_fixture.h"

namespace lumaret::main_form_test {
namespace {

constexpr char16_t kNoneOpen[] = u"; 0 of 6 ticked types open in the viewer";
const std::u16string kAllRegistered = u"Registered now: JPEG, BMP, PNG, TIFF, WDP, GIF" + std::u16string(kNoneOpen);
const std::u16string kNotRegistered = u"Not registered" + std::u16string(kNoneOpen);

bool IsWrite(const BackendCallRecord& call) {
    return call.kind == BackendCall::CreateKey || call.kind == BackendCall::SetValue ||
           call.kind == BackendCall::DeleteValue || call.kind == BackendCall::DeleteKey;
}

class MainFormStateTest : public MainFormTest {
protected:
    std::u16string StateText() const { return win::GetWindowTextOf(form_->Control(ids::kLblState)); }

    size_t WriteCount() const {
        size_t writes = 0;
        for (const BackendCallRecord& call : registry_.Calls())
            writes += IsWrite(call) ? 1 : 0;
        return writes;
    }
};

// Where the viewer is missing, the restore asks before anything is written:
// No ends it with nothing written, Yes registers the viewer anyway.
struct MissingViewerCase {
    const char* name;
    int answer;
    std::vector<std::string> kinds;
    std::vector<std::u16string> boxTexts;
    bool registered;
};

void PrintTo(const MissingViewerCase& c, std::ostream* out) {
    *out << c.name;
}

class MissingViewerTest : public MainFormStateTest, public ::testing::WithParamInterface<MissingViewerCase> {};

TEST_P(MissingViewerTest, TheRestoreAsksFirstAndTheAnswerDecides) {
    const MissingViewerCase& c = GetParam();
    system_.viewerFound = false;
    dialogs_.answers[kViewerMissingPrompt] = c.answer;
    const std::u16string program = WithDefaultAppsProgram();
    TMainForm& form = CreateForm();
    registry_.ClearCalls();
    events_.clear();

    Click(form.Control(ids::kBtnLumaret));
    EXPECT_EQ(Kinds(), c.kinds);
    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), c.boxTexts.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i].text, c.boxTexts[i]) << "box " << i;
    const Event& question = boxes[0];
    EXPECT_EQ(question.text,
              u"Windows Photo Viewer is not installed on this system (photoviewer.dll was not found). Register it "
              u"anyway?");
    EXPECT_EQ(question.caption, u"Lumaret");
    EXPECT_EQ(question.flags, mb::kYesNo | mb::kIconWarning);
    EXPECT_EQ(question.owner, form.Handle());
    if (c.registered) {
        const std::vector<Event> opens = Events("open");
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].text, program);
    } else {
        EXPECT_EQ(WriteCount(), 0u);
        EXPECT_TRUE(Events("open").empty());
    }
    EXPECT_EQ(registry_.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png"),
              c.registered);
    EXPECT_EQ(StateText(), c.registered ? kAllRegistered : kNotRegistered);
}

INSTANTIATE_TEST_SUITE_P(
    Answers,
    MissingViewerTest,
    ::testing::Values(
        MissingViewerCase{"NoWritesNothing", mb::kIdNo, {"admin", "viewer", "box"}, {kViewerMissingPrompt}, false},
        MissingViewerCase{"YesRegistersTheViewerAnyway",
                          mb::kIdYes,
                          {"admin", "viewer", "box", "notify", "box", "open"},
                          {kViewerMissingPrompt, kRestoreSuccess},
                          true}),
    [](const ::testing::TestParamInfo<MissingViewerCase>& param) { return std::string(param.param.name); });

// The revert takes out only the viewer's own entries, so a missing viewer
// changes nothing about it.
TEST_F(MainFormStateTest, TheRevertNeverLooksForTheViewer) {
    system_.viewerFound = false;
    dialogs_.answers[kViewerMissingPrompt] = mb::kIdYes;
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kBtnLumaret));
    ASSERT_TRUE(registry_.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png"));
    events_.clear();

    Click(form.Control(ids::kBtnPhotosApp));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"admin", "notify", "box"}));
    EXPECT_EQ(Events("box")[0].text, kRevertSuccess);
    EXPECT_FALSE(registry_.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png"));
}

TEST_F(MainFormStateTest, TheStatusLineFollowsEachCommand) {
    TMainForm& form = CreateForm();
    EXPECT_EQ(StateText(), kNotRegistered);

    Click(form.Control(ids::kBtnLumaret));
    EXPECT_EQ(StateText(), kAllRegistered);

    Click(form.Control(ids::kBtnPhotosApp));
    EXPECT_EQ(StateText(), kNotRegistered);

    // Only the ticked groups, named in the order of the check boxes.
    for (HWND box : {form.Control(ids::kCbJpeg), form.Control(ids::kCbBmp), form.Control(ids::kCbTiff)})
        Click(box);
    Click(form.Control(ids::kBtnLumaret));
    EXPECT_EQ(StateText(), u"Registered now: PNG, WDP, GIF; 0 of 3 ticked types open in the viewer");
}

TEST_F(MainFormStateTest, TheStatusLineShowsTheRegistryAtCreation) {
    // Written for this user before the program starts; a group counts only
    // when every extension of it opens with the viewer.
    FileTypeGroupSet written;
    written.Set(FileTypeGroup::Png).Set(FileTypeGroup::Bmp);
    RestoreAssociations(registry_, written, RegistryView::Native, UserScope::CurrentUser);
    Registry reg(registry_, RootKey::CurrentUser, kKeyAllAccess);
    ASSERT_TRUE(reg.OpenRegistryKey(u"SOFTWARE\\Classes\\.dib", CreateMode::OpenExisting));
    reg.WriteTextValue(u"", u"dibfile");
    CreateForm();
    EXPECT_EQ(StateText(), u"Registered now: PNG" + std::u16string(kNoneOpen));
}

// The user's own choice decides whether pictures open in the viewer: a type
// counts when every extension of it has a viewer ProgID as its chosen default
// (the newer UserChoiceLatest first), and only ticked types are counted.
TEST_F(MainFormStateTest, TheStatusLineCountsTheTickedTypesTheUserOpensInTheViewer) {
    const auto choose = [&](const char16_t* extension, const char16_t* choiceKey, const char16_t* progId) {
        Registry reg(registry_, RootKey::CurrentUser, kKeyAllAccess);
        ASSERT_TRUE(reg.OpenRegistryKey(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" +
                                            RegText(extension) + u"\\" + choiceKey,
                                        CreateMode::CreateMissing));
        reg.WriteTextValue(u"ProgId", progId);
    };
    choose(u".png", u"UserChoice", u"PhotoViewer.FileAssoc.Png");
    choose(u".gif", u"UserChoice", u"OtherViewer.gif");
    choose(u".gif", u"UserChoiceLatest", u"PhotoViewer.FileAssoc.Gif");
    // One of BMP's three extensions elsewhere: BMP does not count.
    choose(u".bmp", u"UserChoice", u"PhotoViewer.FileAssoc.Bitmap");
    choose(u".dib", u"UserChoice", u"PhotoViewer.FileAssoc.Bitmap");
    choose(u".ico", u"UserChoice", u"OtherViewer.ico");
    TMainForm& form = CreateForm();
    EXPECT_EQ(StateText(), u"Not registered; 2 of 6 ticked types open in the viewer");

    Click(form.Control(ids::kCbPng));
    EXPECT_EQ(StateText(), u"Not registered; 1 of 5 ticked types open in the viewer");
    for (int id : {ids::kCbJpeg, ids::kCbBmp, ids::kCbTiff, ids::kCbWdp, ids::kCbGif})
        Click(form.Control(id));
    EXPECT_EQ(StateText(), u"Not registered");
}

TEST_F(MainFormStateTest, UnderWow64TheStatusLineReadsThe64BitView) {
    system_.wow64 = true;
    registry_.ClearCalls();
    CreateForm();
    EXPECT_EQ(StateText(), kNotRegistered);
    int classReads = 0;
    for (const BackendCallRecord& call : registry_.Calls()) {
        if (call.kind == BackendCall::OpenKey && call.root == RootKey::CurrentUser &&
            call.path.find(u"SOFTWARE\\Classes\\.") != RegText::npos) {
            ++classReads;
            EXPECT_EQ(call.mask, kKeyRead | kKeyWow64_64Key) << ToUtf8(call.path);
        }
    }
    EXPECT_GT(classReads, 0);
}

// A registry whose reads of the per-user open-with keys throw, as a backend
// may when something unforeseen goes wrong.
class ThrowingOpenWithReads : public MemoryRegistryBackend {
public:
    RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) override {
        if (!create && path.find(u"FileExts") != RegText::npos)
            throw std::runtime_error("unreadable");
        return MemoryRegistryBackend::OpenKey(parent, path, mask, create, out);
    }
};

TEST_F(MainFormStateTest, AnUnreadableRegistryLeavesTheStatusLineEmptyAndCreationWhole) {
    ThrowingOpenWithReads registry;
    // The class values in place, so the status read goes on to the open-with
    // keys.
    RestoreAssociations(registry, FileTypeGroupSet::All(), RegistryView::Native, UserScope::CurrentUser);
    system_.year = 2030;
    TMainForm form(registry, dialogs_, system_, system_, system_, system_, system_);
    form.SetEndsProgram(false);
    ASSERT_TRUE(form.Create());
    EXPECT_TRUE(Events("box").empty());
    EXPECT_EQ(win::GetWindowTextOf(form.Control(ids::kLblState)), u"");
    // The steps before it all ran: the rights notice reads the current year.
    EXPECT_NE(win::GetWindowTextOf(form.Control(ids::kLblBottom)).find(u"2030"), std::u16string::npos);
}

// The shell hears of a change once per command that finished its registry
// work, and never from a command that stopped before or during it.
TEST_F(MainFormStateTest, TheShellIsToldOnlyAfterASuccessfulCommand) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool restore;  // else the revert
        int notifications;
    };
    const Case cases[] = {
        {"restore", [] {}, true, 1},
        {"revert", [] {}, false, 1},
        {"unsupported system", [this] { system_.edition = u"Microsoft Windows 7"; }, true, 0},
        {"no administrator", [this] { system_.administrator = false; }, false, 0},
        {"viewer missing, answered No", [this] { system_.viewerFound = false; }, true, 0},
        {"restore write error",
         [this] {
             registry_.FailSetValue(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg",
                                    u"EditFlags");
         },
         true, 0},
        {"revert write error",
         [this] { registry_.FailSetValue(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.bmp", u""); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system_.edition = u"Microsoft Windows 10 Pro";
        system_.administrator = true;
        system_.viewerFound = true;
        registry_.ClearFaults();
        TMainForm& form = CreateForm();
        if (!c.restore) {
            Click(form.Control(ids::kBtnLumaret));
        }
        c.arrange();
        events_.clear();
        Click(c.restore ? form.Control(ids::kBtnLumaret) : form.Control(ids::kBtnPhotosApp));
        EXPECT_EQ(Events("notify").size(), static_cast<size_t>(c.notifications));
        if (c.notifications == 0) {
            EXPECT_TRUE(Events("open").empty());
        }
    }
}

// A write error half-way through the restore: the status line shows what
// was written before it.
TEST_F(MainFormStateTest, AfterAWriteErrorTheStatusLineShowsWhatWasWritten) {
    registry_.FailSetValue(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.gif", u"");
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kBtnLumaret));
    ASSERT_EQ(Events("box").size(), 1u);
    EXPECT_EQ(Events("box")[0].flags, mb::kOk | mb::kIconError);
    EXPECT_EQ(StateText(), u"Registered now: JPEG, BMP, PNG" + std::u16string(kNoneOpen));
}

}  // namespace
}  // namespace lumaret::main_form_test

// The main window under Wine, with its services replaced: the registry in
// memory, a dialog port that records what the window shows and answers it,
// and a system whose edition, rights, WOW64 state and year the test sets.
// The window is real: the tests click its controls and read its layout. The
// restore's viewer check, the status line and the shell notification are in
// main_form_state_test.cpp.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/main_form.h"
#include "app/main_form_layout.h"
#include "association/catalogue.h"
#include "base/utf.h"
#include "main_form_design.h"
#include "registry/registry.h"
#include "system/admin_check.h"
#include "system/os_error.h"
#include "system/supported_system.h"
#include "undo/undo_files.h"
#include "win/dialog_port.h"
#include "win/unique_handle.h"
#include "win/wide_text.h"
#include "wine/main_form_fixture.h"

namespace lumaret::main_form_test {
namespace {

using test::DesignedPlace;
using test::kDesignedBannerHeight;
using test::kDesignedClientHeight;
using test::kDesignedClientWidth;
using test::kDesignedPanelHeight;

// Takes the expected geometry from the design table rather than from numbers in the test, and
// passes each value through Scaled before comparing. The Photos folder is set up first, because
// creation looks at it when it decides whether the banner stays.
TEST_F(MainFormTest, EveryControlAtItsDesignedPlaceWithItsCaption) {
    WithPhotosFolder();
    TMainForm& form = CreateForm();
    HWND window = form.Handle();

    EXPECT_EQ(win::GetWindowTextOf(window), u"Lumaret 1.23");
    const SIZE client = ClientSize(window);
    EXPECT_EQ(client.cx, Scaled(kDesignedClientWidth));
    EXPECT_EQ(client.cy, Scaled(kDesignedClientHeight));

    for (const DesignedPlace& place : test::kDesignedPlaces) {
        SCOPED_TRACE(place.name);
        HWND control = form.Control(place.id);
        ASSERT_NE(control, nullptr);
        const test::DesignedRect designed = test::DesignedRectOf(place);
        const RECT rect = ClientRectIn(control, window);
        EXPECT_EQ(rect.left, Scaled(designed.left));
        EXPECT_EQ(rect.top, Scaled(designed.top));
        EXPECT_EQ(rect.right - rect.left, Scaled(designed.width));
        EXPECT_EQ(rect.bottom - rect.top, Scaled(designed.height));
        // Visibility is compared both ways, so a control that shows when its design row says
        // hidden fails just as a missing one does.
        EXPECT_EQ(IsWindowVisible(control) != FALSE, place.shownAtStart);
        // A design row with a null text makes no claim about the caption, so only its place and
        // visibility are checked.
        if (place.text) {
            EXPECT_EQ(win::GetWindowTextOf(control), place.text);
        }
    }
    // No control of the layout table goes without a designed place.
    for (const main_form_layout::ControlPlace& row : main_form_layout::kPanelControls)
        EXPECT_NE(test::DesignedPlaceOf(row.id), nullptr) << "control " << row.id;

    // A fresh window starts with all six type boxes ticked and with "All users" selected; the
    // restore tests below click from that state.
    for (HWND box : {form.Control(ids::kCbJpeg), form.Control(ids::kCbBmp), form.Control(ids::kCbPng),
                     form.Control(ids::kCbTiff), form.Control(ids::kCbWdp), form.Control(ids::kCbGif)})
        EXPECT_TRUE(Checked(box));
    EXPECT_FALSE(Checked(form.Control(ids::kRbCurrentUser)));
    EXPECT_TRUE(Checked(form.Control(ids::kRbAllUsers)));

    // The settings panel and the status bar exist but never show; the banner
    // fills the area above Panel1 beside the one-pixel bevel. The settings
    // panel's tab control is made once the window's posted messages run.
    MSG message{};
    // PeekMessageW rather than GetMessageW, so that an empty queue ends the loop instead of
    // blocking the test. The loop also stops as soon as the control exists, leaving any later
    // messages in the queue.
    while (!form.Control(ids::kPageControl) && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    // Tells the loop's two endings apart: if the queue ran dry without the control being made, the
    // test stops here, before the checks that use its handle.
    ASSERT_NE(form.Control(ids::kPageControl), nullptr);
    EXPECT_FALSE(IsWindowVisible(form.Control(ids::kPageControl)));
    EXPECT_FALSE(IsWindowVisible(form.Control(ids::kStatusBar)));
    EXPECT_EQ(SendMessageW(form.Control(ids::kPageControl), TCM_GETITEMCOUNT, 0, 0), 3);
    // With a zero count and no array, SB_GETPARTS copies no edges and just returns the number of
    // parts.
    EXPECT_EQ(SendMessageW(form.Control(ids::kStatusBar), SB_GETPARTS, 0, 0), 4);
    const RECT bevel = ClientRectIn(form.Control(ids::kBevel1), window);
    EXPECT_EQ(bevel.left, 0);
    EXPECT_EQ(bevel.right - bevel.left, Scaled(1));
    const RECT banner = ClientRectIn(form.Control(ids::kPicShow), window);
    // Compared with the bevel's measured right edge rather than a scaled 1, so a gap or an overlap
    // between the two shows up.
    EXPECT_EQ(banner.left, bevel.right);
    EXPECT_EQ(banner.top, 0);
    EXPECT_EQ(banner.right, Scaled(kDesignedClientWidth));
    EXPECT_EQ(banner.bottom, Scaled(kDesignedBannerHeight));
    EXPECT_TRUE(IsWindowVisible(form.Control(ids::kPicShow)));

    // Every control uses the window's Tahoma of 11 pixels.
    LOGFONTW font{};
    // WM_GETFONT gives only a handle; GetObjectW fills in the face and height behind it. If it
    // failed, the zeroed structure would have an empty face name and the comparison below would
    // fail.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form.Control(ids::kBtnExit), WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    // A negative lfHeight asks for a character height without internal leading, a positive one for
    // a cell height. At 96 DPI the expected value is -11.
    EXPECT_EQ(font.lfHeight, -Scaled(11));
}

// No WithPhotosFolder here, so the program directory has no Photos folder. The banner must be both
// hidden and disabled, Panel1 moves up to the top edge, and the client height shrinks from the
// full design to the panel's own.
TEST_F(MainFormTest, WithoutPhotosTheBannerGoesAndTheWindowShowsOnlyPanel1) {
    TMainForm& form = CreateForm();
    const SIZE client = ClientSize(form.Handle());
    EXPECT_EQ(client.cx, Scaled(kDesignedClientWidth));
    EXPECT_EQ(client.cy, Scaled(kDesignedPanelHeight));
    EXPECT_FALSE(IsWindowVisible(form.Control(ids::kPicShow)));
    EXPECT_FALSE(IsWindowEnabled(form.Control(ids::kPicShow)));
    EXPECT_EQ(ClientRectIn(form.Control(ids::kPanel1), form.Handle()).top, 0);
    EXPECT_FALSE(form.ImageFiles());
}

// An existing path is not enough: with an ordinary file named Photos the window must take the same
// short layout as with nothing there.
TEST_F(MainFormTest, APhotosFileIsNotAPhotosFolder) {
    WriteEmptyFile(programDirectory_ + u"\\Photos");
    TMainForm& form = CreateForm();
    EXPECT_EQ(ClientSize(form.Handle()).cy, Scaled(kDesignedPanelHeight));
    EXPECT_FALSE(IsWindowVisible(form.Control(ids::kPicShow)));
}

// In the release year and before, the notice reads as laid out; in a later
// year every "2021" in it reads as that year.
TEST_F(MainFormTest, YearRuleOnTheRightsNotice) {
    struct Case {
        int year;
        bool replaced;
    };
    // Declared outside the loop because the 2021 pass fills it and the later passes compare with
    // it. The 2021 case must therefore stay first in the list.
    std::u16string laidOut;
    for (const Case& c : {Case{2021, false}, Case{2020, false}, Case{2022, true}, Case{2030, true}}) {
        SCOPED_TRACE(c.year);
        system_.year = c.year;
        TMainForm& form = CreateForm();
        const std::u16string notice = win::GetWindowTextOf(form.Control(ids::kLblBottom));
        EXPECT_NE(notice.find(u"Morvane"), std::u16string::npos);
        // The reference is read from the window, not written in the test. The assertion makes sure
        // it holds a "2021", since otherwise the replacing cases would have nothing to prove.
        if (c.year == 2021) {
            laidOut = notice;
            ASSERT_NE(laidOut.find(u"2021"), std::u16string::npos) << ToUtf8(laidOut);
        }
        // For 2020 this stays the laid-out text unchanged, so an earlier year is expected to leave
        // "2021" standing.
        std::u16string expected = laidOut;
        if (c.replaced) {
            const std::string digits = std::to_string(c.year);
            const std::u16string year(digits.begin(), digits.end());
            // Builds the expected notice by replacing each occurrence in turn. The search resumes
            // behind the inserted year: a match at index 10 replaced by "2022" continues at 14, so
            // inserted text is not searched again.
            for (std::size_t at = expected.find(u"2021"); at != std::u16string::npos;
                 at = expected.find(u"2021", at + year.size())) {
                expected.replace(at, 4, year);
            }
        }
        EXPECT_EQ(ToUtf8(notice), ToUtf8(expected));
    }
}

// The rights notice shows in full: its label is at least as wide as the text
// in the label's own font, at 96 DPI and after moves to monitors of 120 and
// 144 DPI.
TEST_F(MainFormTest, RightsNoticeFitsItsLabelAtEveryDpi) {
    // A later year makes creation rewrite the notice, so the text measured here is the replaced
    // one and not the one the label was laid out with.
    system_.year = 2030;
    TMainForm& form = CreateForm();
    // The first pass relies on this: at 96 no message is sent, and the layout measured is the one
    // creation produced.
    ASSERT_EQ(form.Dpi(), 96);
    for (int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        if (form.Dpi() != dpi) {
            // WM_DPICHANGED carries the new DPI in both words of wParam and a suggested window
            // rectangle in lParam. The current rectangle is passed, so the message itself proposes
            // no new size and the label has to grow by the window's own scaling.
            RECT suggested{};
            GetWindowRect(form.Handle(), &suggested);
            SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        ASSERT_EQ(form.Dpi(), dpi);
        const std::u16string notice = win::GetWindowTextOf(form.Control(ids::kLblBottom));
        SIZE extent{};
        {
            // The inner block bounds the device context's life. Locals are destroyed in reverse
            // order, so the selection ends before the device context it belongs to.
            const win::UniqueWindowDc dc = win::GetWindowDc(form.Control(ids::kLblBottom));
            // Asked for again on each pass, since a change of DPI can give the label another font.
            const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(form.Control(ids::kLblBottom), WM_GETFONT, 0, 0));
            // A window's device context starts with the system font, not the control's, so without
            // this selection the extent would be that of another font.
            const win::UniqueSelection selection = win::SelectInto(dc.Get(), font);
            GetTextExtentPoint32W(dc.Get(), Wide(notice), static_cast<int>(notice.size()), &extent);
        }
        const SIZE label = ClientSize(form.Control(ids::kLblBottom));
        // Guards the two checks below. If measuring failed, extent would still be zero and any
        // label would seem wide enough.
        EXPECT_GT(extent.cx, Scaled(200)) << "not measured in the window's font";
        EXPECT_GE(label.cx, extent.cx) << "'" << ToUtf8(notice) << "' is cut off";
        EXPECT_GE(label.cy, extent.cy) << "'" << ToUtf8(notice) << "' is cut off";
    }
}

// A step that fails during creation must not stop the window from coming up: CreateForm still
// returns a form, one error box is shown, and the remaining steps are skipped.
TEST_F(MainFormTest, AFailingCreationStepIsShownAndEndsTheSteps) {
    WithPhotosFolder();
    system_.wow64Error = true;
    // Makes the skipped year step visible: had it run, it would have replaced the "2021" that the
    // last check looks for.
    system_.year = 2030;
    TMainForm& form = CreateForm();

    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"WOW64 query failed");
    EXPECT_EQ(boxes[0].caption, u"Lumaret");
    EXPECT_EQ(boxes[0].flags, mb::kOk | mb::kIconError);
    // The steps after it did not run: the banner is still at its designed
    // place, disabled; the window is full height; the notice is unchanged.
    EXPECT_TRUE(IsWindowVisible(form.Control(ids::kPicShow)));
    // Visible yet disabled is the state before the banner step, which is why both properties are
    // checked. The Photos folder exists, so the full height alone would not show that the step was
    // skipped.
    EXPECT_FALSE(IsWindowEnabled(form.Control(ids::kPicShow)));
    EXPECT_EQ(ClientSize(form.Handle()).cy, Scaled(kDesignedClientHeight));
    EXPECT_NE(win::GetWindowTextOf(form.Control(ids::kLblBottom)).find(u"2021"), std::u16string::npos);
}

// Follows one restore from click to end through the recorded events. Their order matters: rights
// and viewer are checked first, the shell is notified before the success box, and the default-apps
// program opens last.
TEST_F(MainFormTest, RestoreWritesTheTickedTypesThenReportsThenOpensDefaultApps) {
    const std::u16string program = WithDefaultAppsProgram();
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kCbJpeg));  // untick JPEG
    ASSERT_FALSE(Checked(form.Control(ids::kCbJpeg)));
    Click(form.Control(ids::kBtnLumaret));

    // The viewer is installed: no question before the writing.
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"admin", "viewer", "notify", "box", "open"}));
    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kRestoreSuccess);
    EXPECT_EQ(boxes[0].caption, u"Lumaret");
    EXPECT_EQ(boxes[0].flags, mb::kOk);
    // Box and program both get the main window as owner, unlike the refusal for missing
    // administrator rights, which has none.
    EXPECT_EQ(boxes[0].owner, form.Handle());
    const std::vector<Event> opens = Events("open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].text, program);
    EXPECT_EQ(opens[0].owner, form.Handle());
    EXPECT_EQ(form.WindowsEditionName(), u"Microsoft Windows 10 Pro");

    // Unticking JPEG leaves out only the .jpg extension key. The viewer's own Jpeg class is still
    // written machine-wide.
    EXPECT_TRUE(registry_.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg"));
    EXPECT_TRUE(registry_.KeyExists(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png"));
    EXPECT_FALSE(registry_.KeyExists(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg"));
    // "All users" is selected: the machine-wide open-with list has the viewer.
    EXPECT_TRUE(registry_.Get(RootKey::LocalMachine, u"SOFTWARE\\Classes\\.png\\OpenWithProgids",
                              u"PhotoViewer.FileAssoc.Tiff"));
    // Without WOW64 every key is opened in the process's own view.
    for (const BackendCallRecord& call : registry_.Calls()) {
        // Only key creation is compared, and with the exact mask, so an added WOW64 view flag
        // would fail here. The WOW64 test below expects the same mask plus the 64-bit flag.
        if (call.kind == BackendCall::CreateKey) {
            EXPECT_EQ(call.mask, kKeyAllAccess);
        }
    }
}

// The newest undo file is of a command that never finished (the program was
// ended half-way): the confirmation of the next restore says so and names the
// file that puts back the state before it. Once this restore has finished,
// the next confirmation says nothing of it.
TEST_F(MainFormTest, TheConfirmationSaysTheLastChangeMayNotHaveFinished) {
    // The origin's time and the command name reappear in the undo file's name: 2021-03-14 09:00:00
    // with "revert" becomes lumaret-20210314-090000-revert.reg in the message expected below.
    const SnapshotOrigin origin{u"2021-03-14 09:00:00 UTC", u"DESK-7", u"Windows 10 Pro"};
    const UndoFileWritten unfinished =
        WriteUndoFile(registry_, RegistryView::Native, system_.undoFolder, origin, u"revert");
    // Without the file on disk the first confirmation would have nothing to report, so the test
    // stops here instead of failing later with a misleading text.
    ASSERT_TRUE(unfinished.written);
    TMainForm& form = CreateForm();
    // Two restores in the same window: the first finds the unfinished file and names it, the
    // second finds the first one completed and must give the plain success text.
    Click(form.Control(ids::kBtnLumaret));
    Click(form.Control(ids::kBtnLumaret));
    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              std::u16string(kRestoreSuccess) +
                  u"\r\n\r\nThe last change before this one may not have finished; \"lumaret-cli undo "
                  u"--file C:\\ProgramData\\Morvane\\Lumaret\\Undo\\lumaret-20210314-090000-revert.reg\", run "
                  u"as administrator, puts back the state before it.");
    EXPECT_EQ(boxes[1].text, kRestoreSuccess);
}

// Clicking one radio button must also clear the other. With the current user selected the
// extension key goes to the user's hive, and the machine-wide open-with list is not created.
TEST_F(MainFormTest, TheSelectedScopeReachesTheRestore) {
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kRbCurrentUser));
    ASSERT_TRUE(Checked(form.Control(ids::kRbCurrentUser)));
    ASSERT_FALSE(Checked(form.Control(ids::kRbAllUsers)));
    Click(form.Control(ids::kBtnLumaret));
    EXPECT_TRUE(registry_.KeyExists(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png"));
    EXPECT_FALSE(registry_.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\.png\\OpenWithProgids"));
}

// An administrator's account started the program for alice, who is signed in
// to the desktop: her hive gets the per-user entries, the status line reads
// them there, and the confirmation names her.
TEST_F(MainFormTest, AnotherSignedInUsersEntriesGoToTheirHiveAndTheConfirmationNamesThem) {
    const RegText sid = u"S-1-5-21-1004336348-1177238915-682003330-1001";
    // Puts the other user's hive in the in-memory registry under HKEY_USERS, named by SID, before
    // the window is created.
    registry_.AddKey(RootKey::Users, sid);
    system_.desktopUser = {DesktopUser::Kind::OtherUser, sid, u"DESK-7\\alice", u""};
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kBtnLumaret));
    const std::vector<Event> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::u16string(kRestoreSuccess) +
                                 u"\r\n\r\nThe per-user entries are those of DESK-7\\alice, the user signed in "
                                 u"to the desktop.");
    // An empty value name means the key's default value, the one that names the class of the
    // extension.
    EXPECT_TRUE(registry_.Get(RootKey::Users, sid + u"\\SOFTWARE\\Classes\\.png", u""));
    EXPECT_FALSE(registry_.KeyExists(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png"));
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test;
    // the rest of the status line is left open.
    EXPECT_EQ(win::GetWindowTextOf(form.Control(ids::kLblState)).rfind(u"Registered now: ", 0), 0u);
}

// Restores first so that there is something to revert, then checks that the Png class key is gone.
// The revert opens the default-apps program as the restore does, but asks no viewer question,
// hence no "viewer" event.
TEST_F(MainFormTest, RevertReportsAndOpensDefaultApps) {
    WithDefaultAppsProgram();
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kBtnLumaret));
    ASSERT_TRUE(registry_.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png"));
    // Drops the restore's events, so that Kinds and the first box below belong to the revert
    // alone.
    events_.clear();

    Click(form.Control(ids::kBtnPhotosApp));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"admin", "notify", "box", "open"}));
    EXPECT_EQ(Events("box")[0].text, kRevertSuccess);
    EXPECT_EQ(Events("box")[0].caption, u"Lumaret");
    EXPECT_EQ(Events("box")[0].flags, mb::kOk);
    EXPECT_FALSE(registry_.KeyExists(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Png"));
}

// The user's choice of another viewer survives "Lumaret" then "Keep using
// Photos App", with its own type.
TEST_F(MainFormTest, RevertGivesBackTheClassValueTheRestoreReplaced) {
    const RegText jpg = u"SOFTWARE\\Classes\\.jpg";
    const RegText png = u"SOFTWARE\\Classes\\.png";
    // A second value type is used on purpose: the later comparison covers type and bytes, so
    // giving this back as a plain string would fail.
    const RegValue expandable{ValueType::ExpandSz, TextValueBytes(u"%Other%.png")};
    registry_.Set(RootKey::CurrentUser, jpg, u"", {ValueType::Sz, TextValueBytes(u"OtherViewer.jpg")});
    registry_.Set(RootKey::CurrentUser, png, u"", expandable);
    WithDefaultAppsProgram();
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kBtnLumaret));
    EXPECT_EQ(registry_.Get(RootKey::CurrentUser, jpg, u""),
              (RegValue{ValueType::Sz, TextValueBytes(kExtensionProgId)}));
    // The second restore finds its own class value in place. It must not record that as the user's
    // earlier choice, or the revert would put back the viewer instead of OtherViewer.jpg.
    Click(form.Control(ids::kBtnLumaret));
    Click(form.Control(ids::kBtnPhotosApp));
    EXPECT_EQ(registry_.Get(RootKey::CurrentUser, jpg, u""),
              (RegValue{ValueType::Sz, TextValueBytes(u"OtherViewer.jpg")}));
    EXPECT_EQ(registry_.Get(RootKey::CurrentUser, png, u""), expandable);
    // No value was set for .gif beforehand, so there is nothing to give back; the revert leaves an
    // empty string in the default value.
    EXPECT_EQ(registry_.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.gif", u""),
              (RegValue{ValueType::Sz, TextValueBytes(u"")}));
    // The saved values are used up by the revert: none may remain under their key. The constant's
    // first character is cut off because the paths given to the in-memory registry here have no
    // leading separator.
    EXPECT_TRUE(registry_.ValueNames(RootKey::CurrentUser, RegText(kPreviousClassValuesKey).substr(1)).empty());
}

// Both reasons for refusal apply at once, so the order of the checks can be seen: a single
// "dialog" event and no "admin" means the edition was judged first. Both command buttons must
// behave alike.
TEST_F(MainFormTest, AnUnsupportedSystemIsRefusedBeforeTheAdministratorCheck) {
    system_.edition = u"Microsoft Windows 7";
    system_.administrator = false;
    TMainForm& form = CreateForm();
    // Creating the window may use the registry too. Clearing here makes the final check speak for
    // the two clicks only.
    registry_.ClearCalls();
    for (HWND button : {form.Control(ids::kBtnLumaret), form.Control(ids::kBtnPhotosApp)}) {
        events_.clear();
        Click(button);
        EXPECT_EQ(Kinds(), std::vector<std::string>{"dialog"});
        EXPECT_EQ(Events("dialog")[0].text, UnsupportedSystemMessage(u"Microsoft Windows 7"));
        EXPECT_EQ(form.WindowsEditionName(), u"Microsoft Windows 7");
    }
    EXPECT_TRUE(registry_.Calls().empty());
}

// The refusal differs from the other boxes in two ways: it has no owner window, and its caption
// carries the version. The command ends there, before any registry call.
TEST_F(MainFormTest, WithoutAdministratorRightsTheUnownedRefusalShows) {
    system_.administrator = false;
    TMainForm& form = CreateForm();
    registry_.ClearCalls();
    Click(form.Control(ids::kBtnLumaret));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"admin", "box"}));
    // Held by value, so the checks below read one fixed record of the box.
    const Event refusal = Events("box")[0];
    EXPECT_EQ(refusal.owner, nullptr);
    EXPECT_EQ(refusal.caption, u"Lumaret 1.23");
    EXPECT_EQ(refusal.text, kAdministratorRequiredMessage);
    EXPECT_EQ(refusal.flags, mb::kOk | mb::kIconError);
    EXPECT_TRUE(registry_.Calls().empty());
}

// Two failures at different depths, one before any writing and one in the middle of it, must end
// alike: one error box, no program opened and the window still alive.
TEST_F(MainFormTest, ErrorsEndTheCommandAndAreShownOnce) {
    struct Case {
        const char* name;
        bool adminError;
        bool writeError;
        std::u16string message;
    };
    // The first row expects the operating system's error text alone. The second expects the
    // failing value and key in front of it, because the registry code adds where the write failed.
    const Case cases[] = {
        {"OS error in the administrator check", true, false, FromUtf8(EOSError::Message(5, "Access is denied."))},
        {"registry write error", false, true,
         u"Failed to set data for 'EditFlags' at HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg, "
         u"value 'EditFlags': "
         u"Access is denied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the program present, a missing "open" event shows that the error ended the command,
        // and not that there was nothing to open.
        WithDefaultAppsProgram();
        events_.clear();
        system_.adminError = c.adminError;
        // Faults stay set in the shared registry, so they are cleared before each case sets its
        // own; otherwise one case's fault could decide the next one's result.
        registry_.ClearFaults();
        if (c.writeError)
            registry_.FailSetValue(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg",
                                   u"EditFlags");
        TMainForm& form = CreateForm();
        Click(form.Control(ids::kBtnLumaret));

        const std::vector<Event> boxes = Events("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, u"Lumaret");
        EXPECT_EQ(boxes[0].flags, mb::kOk | mb::kIconError);
        EXPECT_TRUE(Events("open").empty());
        EXPECT_TRUE(IsWindow(form.Handle()));
    }
}

// Under WOW64 a 32-bit process is by default sent to the 32-bit registry view and system folder.
// The test checks both remedies: the view flag on created keys, and file system redirection
// switched off just around starting the program.
TEST_F(MainFormTest, Wow64UsesThe64BitViewAndSwitchesRedirectionAroundTheStart) {
    system_.wow64 = true;
    TMainForm& form = CreateForm();
    ASSERT_TRUE(form.IsWow64());

    // The program is missing: nothing starts, redirection still comes back.
    Click(form.Control(ids::kBtnPhotosApp));
    // "disable" and "revert" appear as a pair with no "open" between them, since redirection has
    // to be off already when the program is looked for.
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"admin", "notify", "box", "disable", "revert"}));

    const std::u16string program = WithDefaultAppsProgram();
    events_.clear();
    // The revert above made calls of its own; after clearing, the mask check below covers just the
    // restore.
    registry_.ClearCalls();
    Click(form.Control(ids::kBtnLumaret));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"admin", "viewer", "notify", "box", "disable", "open", "revert"}));
    EXPECT_EQ(Events("open")[0].text, program);
    for (const BackendCallRecord& call : registry_.Calls()) {
        if (call.kind == BackendCall::CreateKey) {
            EXPECT_EQ(call.mask, kKeyAllAccess | kKeyWow64_64Key);
        }
    }
}

// The path exists but is a directory, so a bare existence check would try to start it. The restore
// still reports its result, and nothing is opened.
TEST_F(MainFormTest, AFolderNamedLikeTheProgramIsNotStarted) {
    CreateDirectoryW(Wide(systemFolder_ + u"\\ComputerDefaults.exe"), nullptr);
    TMainForm& form = CreateForm();
    Click(form.Control(ids::kBtnLumaret));
    EXPECT_EQ(Events("box").size(), 1u);
    EXPECT_TRUE(Events("open").empty());
}

TEST_F(MainFormTest, ExitAndTheCloseBoxTakeTheSamePath) {
    struct Case {
        const char* name;
        bool byExit;
        int year;
    };
    for (const Case& c : {Case{"Exit", true, 2030}, Case{"close box", false, 2030}, Case{"Exit in 2021", true, 2021}}) {
        SCOPED_TRACE(c.name);
        events_.clear();
        system_.year = c.year;
        TMainForm& form = CreateForm();
        // Kept before closing, because the window is destroyed by then and the handle value is
        // still needed to compare with the prompt's owner.
        HWND window = form.Handle();
        if (c.byExit)
            Click(form.Control(ids::kBtnExit));
        else
            SendMessageW(window, WM_CLOSE, 0, 0);

        EXPECT_FALSE(IsWindow(window));
        const std::vector<Event> prompts = Events("box");
        // In 2021 the window closes without asking, so the counter is saved unmoved.
        if (c.year == 2021) {
            EXPECT_TRUE(prompts.empty());
        } else {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].caption, u"Offering");
            EXPECT_EQ(prompts[0].flags, mb::kYesNo);
            EXPECT_EQ(prompts[0].owner, window);
        }
        // The counter is saved on every close; the prompt answered No moves it.
        const std::optional<RegValue> saved =
            registry_.Get(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret", u"Rotation");
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->type, ValueType::Dword);
        // A registry DWORD is stored with its low byte first, so data[0] alone tells 0 from 1.
        EXPECT_EQ(saved->data[0], c.year == 2021 ? 0 : 1);
        // Puts the counter back to zero for the next case. Without it the expected 0 or 1 would
        // depend on the cases before: the 2021 case would save the 1 left behind.
        registry_.Set(RootKey::CurrentUser, u"Software\\Morvane\\Lumaret", u"Rotation",
                      RegValue{ValueType::Dword, Bytes{0, 0, 0, 0}});
    }
}

TEST_F(MainFormTest, TabOrderFollowsTheScreenAndEntersTheRadioGroupAtTheSelection) {
    TMainForm& form = CreateForm();
    HWND window = form.Handle();
    // Walks the tab order as the dialog manager does, from the first checkbox. There are ten
    // stops, so twelve steps also show the wrap back to the first two checkboxes.
    auto order = [&] {
        std::vector<HWND> visited;
        HWND control = form.Control(ids::kCbJpeg);
        for (int i = 0; i < 12; ++i) {
            visited.push_back(control);
            control = GetNextDlgTabItem(window, control, FALSE);
        }
        return visited;
    };
    EXPECT_EQ(order(),
              (std::vector<HWND>{form.Control(ids::kCbJpeg), form.Control(ids::kCbBmp), form.Control(ids::kCbPng),
                                 form.Control(ids::kCbTiff), form.Control(ids::kCbWdp), form.Control(ids::kCbGif),
                                 form.Control(ids::kRbAllUsers), form.Control(ids::kBtnLumaret),
                                 form.Control(ids::kBtnPhotosApp), form.Control(ids::kBtnExit),
                                 form.Control(ids::kCbJpeg), form.Control(ids::kCbBmp)}));
    Click(form.Control(ids::kRbCurrentUser));
    // Index 6 is the radio group's single stop, after the six checkboxes. It follows the
    // selection, so the same place now holds the other button.
    EXPECT_EQ(order()[6], form.Control(ids::kRbCurrentUser));

    // Enter on a focused button presses it: the window names it as default.
    SetFocus(form.Control(ids::kBtnPhotosApp));
    ASSERT_EQ(GetFocus(), form.Control(ids::kBtnPhotosApp));
    // The reply has DC_HASDEFID in its high word and the button's identifier in the low word.
    EXPECT_EQ(SendMessageW(window, DM_GETDEFID, 0, 0), MAKELRESULT(ids::kBtnPhotosApp, DC_HASDEFID));
    SetFocus(form.Control(ids::kCbPng));
    // A checkbox is no push button, so with the focus there the reply is zero: there is no default
    // button for Enter to press.
    EXPECT_EQ(SendMessageW(window, DM_GETDEFID, 0, 0), 0);
}

}  // namespace
}  // namespace lumaret::main_form_test

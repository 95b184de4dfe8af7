// The restore and revert commands below both front doors: the order of the
// checks and of the front door's parts, and the outcome each way of ending
// hands back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "commands/commands.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"
#include "system/admin_check.h"
#include "unit/fake_system_port.h"

namespace lumaret {
namespace {

using test::FakeSystem;

// Records the front door's parts in the order the command reached them; a
// success also records how often the shell had been told by then.
class RecordingFrontDoor : public CommandFrontDoor {
public:
    // Holds a reference, so the system must outlive this front door, and ReportSuccess reads the
    // notification count as it stands when the command calls it.
    explicit RecordingFrontDoor(const FakeSystem& system) : system_(system) {}

    void SystemAccepted(const std::u16string& edition) override { steps.push_back("accepted " + ToUtf8(edition)); }
    bool ConfirmViewer(const ViewerLookup& viewer) override {
        // The step is logged before the answer is given, so a declined viewer still leaves "viewer
        // missing" as the last step. A viewer that was found is accepted whatever
        // registerMissingViewer says.
        steps.push_back(viewer.found ? "viewer found" : "viewer missing");
        return viewer.found || registerMissingViewer;
    }
    void EarlierChangeUnfinished(const std::u16string& path) override { steps.push_back("unfinished " + ToUtf8(path)); }
    void RegistryWorkEnded() noexcept override { steps.push_back("work ended"); }
    void ReportSuccess(const SettingsHandOff& handOff) override {
        // The shell has to be told before success is reported. A command that swapped the two
        // would log "success after 0 notification" and fail the comparisons of the steps.
        steps.push_back("success after " + std::to_string(system_.notifications) + " notification");
        // Each success overwrites this, and it becomes empty when the hand-off names no page, as
        // after a revert.
        pageToOpen = handOff.pageAddress;
    }

    std::vector<std::string> steps;
    bool registerMissingViewer = false;
    std::u16string pageToOpen;

private:
    const FakeSystem& system_;
};

// Rethrows the stored error to reach its text, since an exception_ptr cannot be looked into
// directly. The outcome must carry an error, because rethrowing a null exception_ptr is undefined.
// An error that is not a std::exception passes on to the caller.
std::string ErrorText(const CommandOutcome& outcome) {
    try {
        std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

class CommandsTest : public ::testing::Test {
protected:
    // Restores PNG alone for the current user. Tests that need other types or all users call the
    // commands directly.
    CommandOutcome Restore(const CommandSettings& settings = {}) {
        return commands_.Restore(FileTypeGroupSet::None().Set(FileTypeGroup::Png), UserScope::CurrentUser, settings);
    }

    // The order of these three members matters: they are built from top to bottom, and the front
    // door and the commands take references to what stands above them.
    FakeSystem system_;
    RecordingFrontDoor frontDoor_{system_};
    AssociationCommands commands_{system_.registry, system_, system_, frontDoor_};
};

TEST_F(CommandsTest, RestoreRunsItsStepsInOrderAndHandsOffWhenAsked) {
    CommandSettings settings;
    settings.wow64 = true;
    settings.openDefaultAppsScreen = true;
    // Only the address of this variable counts. It marks the owner, and the same pointer must
    // arrive where the settings program is opened.
    int owner = 0;
    settings.owner = &owner;
    const CommandOutcome outcome = Restore(settings);

    EXPECT_TRUE(outcome.Done());
    EXPECT_EQ(frontDoor_.steps, (std::vector<std::string>{"accepted Windows 10 Pro", "viewer found", "work ended",
                                                          "success after 1 notification"}));
    EXPECT_EQ(outcome.edition, u"Windows 10 Pro");
    EXPECT_EQ(outcome.defaultApps, DefaultAppsStart::Opened);
    EXPECT_EQ(system_.settingsOpenedFor, std::vector<std::u16string>{u"Windows 10 Pro"});
    EXPECT_TRUE(system_.settingsWow64);
    EXPECT_EQ(system_.settingsOwner, &owner);
    // The 64-bit view asked for through wow64 has to show in the access mask of every key the
    // restore creates. Other kinds of call are passed over here.
    for (const BackendCallRecord& call : system_.registry.Calls()) {
        if (call.kind == BackendCall::CreateKey) {
            EXPECT_EQ(call.mask, kKeyAllAccess | kKeyWow64_64Key) << ToUtf8(call.path);
        }
    }
}

// Windows 11 23H2: after a restore the hand-off opens the viewer's own page
// in Default apps, and the Default-apps program only when the shell does not
// take it; a revert hands off as on every system.
TEST_F(CommandsTest, OnABuildWithTheViewersPageTheRestoreHandsOffToIt) {
    // The build number alone makes this a system with the page: the fake's edition text stays
    // "Windows 10 Pro", as the later check of settingsOpenedFor shows.
    const RegText record = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    system_.registry.Set(RootKey::LocalMachine, record, u"CurrentBuildNumber", test::Sz(u"22631"));
    system_.registry.Set(RootKey::LocalMachine, record, u"UBR", test::Dword(4317));
    const std::u16string page = u"ms-settings:defaultapps?registeredAppMachine=Windows%20Photo%20Viewer";
    CommandSettings settings;
    settings.openDefaultAppsScreen = true;

    CommandOutcome outcome = Restore(settings);
    EXPECT_EQ(frontDoor_.pageToOpen, page);
    EXPECT_EQ(outcome.defaultApps, DefaultAppsStart::PageOpened);
    EXPECT_EQ(outcome.settingsPage, page);
    EXPECT_EQ(system_.settingsPagesOpened, std::vector<std::u16string>{page});
    EXPECT_TRUE(system_.settingsOpenedFor.empty());

    // From here on the shell refuses the page. The outcome must still name the page that was
    // tried, while defaultApps tells that the program was opened in its place.
    system_.settingsPageTaken = false;
    outcome = Restore(settings);
    EXPECT_EQ(outcome.defaultApps, DefaultAppsStart::Opened);
    EXPECT_EQ(outcome.settingsPage, page);
    EXPECT_EQ(system_.settingsOpenedFor, std::vector<std::u16string>{u"Windows 10 Pro"});

    // Not asked to open: the plan is told, nothing opens.
    system_.settingsPagesOpened.clear();
    // Cleared so that the next comparison can only be met by what the third restore reports, not
    // by a page left over from the runs before.
    frontDoor_.pageToOpen.clear();
    outcome = Restore({});
    EXPECT_EQ(frontDoor_.pageToOpen, page);
    EXPECT_FALSE(outcome.defaultApps);
    EXPECT_TRUE(system_.settingsPagesOpened.empty());

    // Runs with the same settings and the same build as the restores. The empty page shows that
    // the revert does not plan one, rather than planning one the shell then refuses.
    outcome = commands_.Revert(settings);
    EXPECT_EQ(frontDoor_.pageToOpen, u"");
    EXPECT_EQ(outcome.defaultApps, DefaultAppsStart::Opened);
    EXPECT_TRUE(system_.settingsPagesOpened.empty());
}

// The page's address names the value that names the viewer's capabilities;
// without one (its name taken by another program's), and on every build
// without the page, the Default-apps program opens as today.
TEST_F(CommandsTest, ThePageNamesTheRegistrationAndNeedsOne) {
    const RegText record = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    const RegText registered = u"SOFTWARE\\RegisteredApplications";
    CommandSettings settings;
    settings.openDefaultAppsScreen = true;
    // The first case differs from the viewer's path in case only ("Software") and still counts as
    // its registration, so the page takes that value's name with the blanks and brackets escaped.
    // Build 26100 would have the page, so there the foreign data under the viewer's name is what
    // rules it out. Revision 1554 misses the update by one, where 1555 in the first case has it.
    struct Case {
        const char* name;
        const char16_t* build;
        std::uint32_t ubr;
        const char16_t* valueName;
        const char16_t* data;
        std::u16string page;
    } const cases[] = {
        {"another name", u"22621", 1555, u"Photo Viewer (old)",
         u"Software\\Microsoft\\Windows Photo Viewer\\Capabilities",
         u"ms-settings:defaultapps?registeredAppMachine=Photo%20Viewer%20%28old%29"},
        {"the name taken", u"26100", 1, u"Windows Photo Viewer", u"SOFTWARE\\Other\\Capabilities", u""},
        {"22H2 before the update", u"22621", 1554, u"Windows Photo Viewer",
         u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u""},
        {"Windows 10", u"19045", 5371, u"Windows Photo Viewer",
         u"SOFTWARE\\Microsoft\\Windows Photo Viewer\\Capabilities", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own system, since a restore writes to the registry and the next case
        // must not find those values.
        FakeSystem system;
        system.registry.Set(RootKey::LocalMachine, record, u"CurrentBuildNumber", test::Sz(c.build));
        system.registry.Set(RootKey::LocalMachine, record, u"UBR", test::Dword(c.ubr));
        system.registry.Set(RootKey::LocalMachine, registered, c.valueName, test::Sz(c.data));
        RecordingFrontDoor frontDoor(system);
        AssociationCommands commands(system.registry, system, system, frontDoor);
        const CommandOutcome outcome = commands.Restore(FileTypeGroupSet::All(), UserScope::AllUsers, settings);
        EXPECT_EQ(frontDoor.pageToOpen, c.page);
        // The expected page decides all three checks: with an address the page is opened once and
        // the program is not reported, without one it is the other way round.
        EXPECT_EQ(outcome.defaultApps, c.page.empty() ? DefaultAppsStart::Opened : DefaultAppsStart::PageOpened);
        EXPECT_EQ(system.settingsPagesOpened.size(), c.page.empty() ? 0u : 1u);
    }
}

TEST_F(CommandsTest, RevertNeverAsksAboutTheViewerAndOpensNothingUnasked) {
    // Empty settings mean that nothing is to be opened afterwards, so defaultApps stays without a
    // value instead of telling of a start that failed.
    const CommandOutcome outcome = commands_.Revert({});
    EXPECT_TRUE(outcome.Done());
    EXPECT_EQ(frontDoor_.steps,
              (std::vector<std::string>{"accepted Windows 10 Pro", "work ended", "success after 1 notification"}));
    EXPECT_EQ(system_.viewerLookups, 0);
    EXPECT_FALSE(outcome.defaultApps);
    EXPECT_TRUE(system_.settingsOpenedFor.empty());
}

TEST_F(CommandsTest, ChecksEndTheCommandWithARefusalOrTheirError) {
    // A check ends in one of two ways. It can find the system or the user unfit, which gives a
    // refusal text and no error, or it can fail itself, which gives an error and an empty refusal.
    // The result names the check in both ways. The edition is missing only where its own query
    // failed, since it is read before the rights are looked at.
    struct Case {
        const char* name;
        void (*arrange)(FakeSystem&);
        CommandResult result;
        std::u16string refusal;
        const char* error;
        bool editionKnown;
    } const cases[] = {
        {"old system", [](FakeSystem& s) { s.edition = u"Microsoft Windows 7"; }, CommandResult::UnsupportedSystem,
         u"Microsoft Windows 7 is not a supported operating system. Only Windows 8, Windows 8.1, Windows 10, or "
         u"higher is required.",
         nullptr, true},
        {"edition query fails", [](FakeSystem& s) { s.editionFails = true; }, CommandResult::UnsupportedSystem, u"",
         "Invalid data type for 'ProductType'", false},
        {"no rights", [](FakeSystem& s) { s.administrator = false; }, CommandResult::NoAdministrator,
         kAdministratorRequiredMessage, nullptr, true},
        {"token unreadable", [](FakeSystem& s) { s.adminFails = true; }, CommandResult::NoAdministrator, u"",
         "System Error.  Code: 5.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        c.arrange(system);
        RecordingFrontDoor frontDoor(system);
        AssociationCommands commands(system.registry, system, system, frontDoor);
        // Both commands have run, restore first, before the loop looks at either outcome: a braced
        // list is evaluated from left to right. The counts after the loop therefore cover the two
        // together.
        for (const CommandOutcome& outcome :
             {commands.Restore(FileTypeGroupSet::All(), UserScope::AllUsers, {}), commands.Revert({})}) {
            EXPECT_EQ(outcome.result, c.result);
            EXPECT_EQ(outcome.refusal, c.refusal);
            if (c.error) {
                EXPECT_NE(ErrorText(outcome).find(c.error), std::string::npos) << ErrorText(outcome);
            } else {
                EXPECT_FALSE(outcome.error);
            }
            EXPECT_EQ(outcome.edition.has_value(), c.editionKnown);
        }
        // No "accepted" step appears even where the edition was fine and only the rights were
        // lacking, so the front door hears of the system after both checks have passed. "work
        // ended" is absent too, as no registry work had begun.
        EXPECT_TRUE(frontDoor.steps.empty());
        EXPECT_TRUE(system.registry.Calls().empty());
        EXPECT_EQ(system.viewerLookups + system.notifications, 0);
    }
}

TEST_F(CommandsTest, ADeclinedViewerEndsTheRestoreBeforeAnyWrite) {
    system_.viewerPresent = false;
    // registerMissingViewer is still false here, so ConfirmViewer answers no. The registry sees no
    // call at all, not even a read.
    EXPECT_EQ(Restore().result, CommandResult::ViewerDeclined);
    EXPECT_EQ(frontDoor_.steps, (std::vector<std::string>{"accepted Windows 10 Pro", "viewer missing"}));
    EXPECT_TRUE(system_.registry.Calls().empty());

    // The same missing viewer, now accepted: the restore goes through and leaves a default value
    // for .png under the current user.
    frontDoor_.steps.clear();
    frontDoor_.registerMissingViewer = true;
    EXPECT_TRUE(Restore().Done());
    EXPECT_TRUE(system_.registry.Get(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.png", u""));
}

TEST_F(CommandsTest, AWriteErrorEndsTheCommandAfterTheWorkEndedAndTellsNoOne) {
    // The failing value belongs to the JFIF ProgID and lies under the local machine, yet a PNG
    // restore for the current user runs into it. The restore writes ProgIDs beyond those of the
    // types asked for.
    system_.registry.FailSetValue(RootKey::LocalMachine, u"SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF",
                                  u"FriendlyTypeName");
    const CommandOutcome outcome = Restore();
    EXPECT_EQ(outcome.result, CommandResult::RegistryFailed);
    EXPECT_EQ(ErrorText(outcome),
              "Failed to set data for 'FriendlyTypeName' at "
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.JFIF, value "
              "'FriendlyTypeName': Access is denied.");
    // "work ended" must come on failure as well as on success, so that whatever the front door
    // began for the registry work is closed. No success step follows it.
    EXPECT_EQ(frontDoor_.steps, (std::vector<std::string>{"accepted Windows 10 Pro", "viewer found", "work ended"}));
    EXPECT_EQ(system_.notifications, 0);
}

}  // namespace
}  // namespace lumaret

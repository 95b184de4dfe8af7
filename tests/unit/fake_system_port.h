// A system port for the native tests of the commands and the console: the
// edition, rights, WOW64 state and viewer the test sets, and a count of what
// was asked and told; with the undo folders in memory and scripted watches on
// the default choices. It holds the memory registry the commands write to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/system_port.h"
#include "memory_undo_folder.h"
#include "registry/registry.h"
#include "status/default_choice_watch.h"
#include "support/memory_backend.h"
#include "system/os_error.h"
#include "undo/undo_folders.h"

namespace lumaret::test {

// The SID of the fake's process user.
inline constexpr char16_t kProcessUserSid[] = u"S-1-5-21-7-7-7-1001";

class FakeSystem : public SystemPort, public UndoFolders, public DefaultChoiceWatches {
public:
    FakeSystem() { registry.MountCurrentUser(kProcessUserSid); }

    std::u16string GetWindowsEdition() override {
        ++editionQueries;
        if (editionFails)
            throw ERegistryException("Invalid data type for 'ProductType'");
        return edition;
    }
    bool IsAdministrator() override {
        ++adminQueries;
        if (adminFails)
            throw EOSError(5, "Access is denied.");
        return administrator;
    }
    bool DetectWow64() override { return wow64; }
    ViewerLookup FindViewer() override {
        ++viewerLookups;
        return {u"C:\\Program Files\\Windows Photo Viewer\\photoviewer.dll", viewerPresent};
    }
    void NotifyAssociationsChanged() override { ++notifications; }
    DefaultAppsStart OpenDefaultAppsScreen(const std::u16string& editionName,
                                           bool wow64Flag,
                                           NativeWindow owner) override {
        settingsOpenedFor.push_back(editionName);
        settingsWow64 = wow64Flag;
        settingsOwner = owner;
        return settingsStart;
    }
    bool OpenSettingsPage(const std::u16string& address, NativeWindow owner) override {
        settingsPagesOpened.push_back(address);
        settingsOwner = owner;
        return settingsPageTaken;
    }
    std::u16string UtcTimeText() override { return utcTime; }
    std::u16string ComputerName() override { return u"DESK-7"; }
    UndoFolder& UndoFiles() override { return undoFolder; }
    UndoFolder& PerUserUndoFiles() override { return perUserUndoFolder; }
    DesktopUser SignedInDesktopUser() override { return desktopUser; }
    std::u16string ProcessUserSid() override { return processUserSid; }
    // Each wait for a change makes the next of `choiceChanges` (the test's
    // writes, as the user's picks in Settings would make them) and reports
    // it; once they are all made, the time is up.
    std::unique_ptr<DefaultChoiceWait> WaitOnDefaultChoices(const UserHive& hive, int seconds) override {
        waitedHives.push_back(hive);
        waitSeconds = seconds;
        if (!choicesWatchable)
            return nullptr;
        return std::make_unique<ScriptedWait>(*this);
    }
    std::unique_ptr<DefaultChoiceWatch> PostDefaultChoiceChanges(const UserHive&, NativeWindow, unsigned) override {
        return nullptr;
    }

    MemoryRegistryBackend registry;
    MemoryUndoFolder undoFolder;
    // Ann's own, for the per-user registration.
    MemoryUndoFolder perUserUndoFolder{u"C:\\Users\\ann\\AppData\\Local\\Morvane\\Lumaret\\Undo"};
    std::u16string utcTime = u"2021-03-14 09:26:53 UTC";
    std::u16string edition = u"Windows 10 Pro";
    bool editionFails = false;
    bool administrator = true;
    bool adminFails = false;
    bool wow64 = false;
    bool viewerPresent = true;
    int editionQueries = 0;
    int adminQueries = 0;
    int viewerLookups = 0;
    int notifications = 0;
    DesktopUser desktopUser{DesktopUser::Kind::ProcessUser, u"", u"DESK-7\\ann", u""};
    // Ann's: her hive is HKEY_CURRENT_USER and HKEY_USERS\<her SID> alike.
    std::u16string processUserSid = kProcessUserSid;
    std::vector<std::u16string> settingsOpenedFor;
    bool settingsWow64 = false;
    DefaultAppsStart settingsStart = DefaultAppsStart::Opened;
    NativeWindow settingsOwner = nullptr;
    std::vector<std::u16string> settingsPagesOpened;
    bool settingsPageTaken = true;
    std::vector<std::function<void()>> choiceChanges;
    bool choicesWatchable = true;
    std::vector<UserHive> waitedHives;
    int waitSeconds = 0;
    int changesWaitedFor = 0;

private:
    class ScriptedWait : public DefaultChoiceWait {
    public:
        explicit ScriptedWait(FakeSystem& system) : system_(system) {}
        bool WaitForChange() override {
            if (static_cast<std::size_t>(system_.changesWaitedFor) >= system_.choiceChanges.size())
                return false;
            system_.choiceChanges[static_cast<std::size_t>(system_.changesWaitedFor++)]();
            return true;
        }

    private:
        FakeSystem& system_;
    };
};

}  // namespace lumaret::test

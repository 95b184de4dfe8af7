// The product's system port: every answer comes from Windows. Declared with
// portable types so the entry points need no <windows.h> for it.
#pragma once

#include "commands/system_port.h"
#include "undo/undo_folder_win.h"

namespace lumaret {

class Win32SystemPort : public SystemPort {
public:
    std::u16string GetWindowsEdition() override;
    bool IsAdministrator() override;
    bool DetectWow64() override;
    ViewerLookup FindViewer() override;
    void NotifyAssociationsChanged() override;
    DefaultAppsStart OpenDefaultAppsScreen(const std::u16string& editionName, bool wow64, NativeWindow owner) override;
    bool OpenSettingsPage(const std::u16string& address, NativeWindow owner) override;
    OsVersion UncheckedVersionRecord() override;
    bool IsServerEdition() override;
    std::u16string ProgramDirectory() override;
    int CurrentYear() override;
    std::u16string UtcTimeText() override;
    std::u16string ComputerName() override;
    UndoFolder& UndoFiles() override { return undoFolder_; }
    UndoFolder& PerUserUndoFiles() override { return perUserUndoFolder_; }
    DesktopUser SignedInDesktopUser() override;
    UserHive SignedInUserHive() override;
    std::u16string ProcessUserSid() override;
    std::unique_ptr<DefaultChoiceWait> WaitOnDefaultChoices(const UserHive& hive, int seconds) override;
    std::unique_ptr<DefaultChoiceWatch> PostDefaultChoiceChanges(const UserHive& hive,
                                                                 NativeWindow window,
                                                                 unsigned message) override;

private:
    Win32UndoFolder undoFolder_;
    Win32UndoFolder perUserUndoFolder_{UndoFolderKind::PerUser};
};

}  // namespace lumaret

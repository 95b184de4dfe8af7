// The product's system port, with the undo folders, the promotions' facts,
// the watches on the default choices and the program's folder: every answer
// comes from Windows. Declared with portable types so the entry points need
// no <windows.h> for it.
#pragma once

#include "commands/system_port.h"
#include "promotions/promotion_facts.h"
#include "status/default_choice_watch.h"
#include "system/program_file_folder.h"
#include "undo/undo_folder_win.h"
#include "undo/undo_folders.h"

namespace lumaret {

class Win32SystemPort : public SystemPort,
                        public UndoFolders,
                        public PromotionFacts,
                        public DefaultChoiceWatches,
                        public ProgramFileFolder {
public:
    // SystemPort
    std::u16string GetWindowsEdition() override;
    bool IsAdministrator() override;
    bool DetectWow64() override;
    ViewerLookup FindViewer() override;
    void NotifyAssociationsChanged() override;
    DefaultAppsStart OpenDefaultAppsScreen(const std::u16string& editionName, bool wow64, NativeWindow owner) override;
    bool OpenSettingsPage(const std::u16string& address, NativeWindow owner) override;
    std::u16string UtcTimeText() override;
    std::u16string ComputerName() override;
    DesktopUser SignedInDesktopUser() override;
    UserHive SignedInUserHive() override;
    std::u16string ProcessUserSid() override;

    // UndoFolders
    UndoFolder& UndoFiles() override { return undoFolder_; }
    UndoFolder& PerUserUndoFiles() override { return perUserUndoFolder_; }

    // PromotionFacts
    OsVersion UncheckedVersionRecord() override;
    bool IsServerEdition() override;
    int CurrentYear() override;

    // DefaultChoiceWatches
    std::unique_ptr<DefaultChoiceWait> WaitOnDefaultChoices(const UserHive& hive, int seconds) override;
    std::unique_ptr<DefaultChoiceWatch> PostDefaultChoiceChanges(const UserHive& hive,
                                                                 NativeWindow window,
                                                                 unsigned message) override;

    // ProgramFileFolder
    std::u16string ProgramDirectory() override;

private:
    Win32UndoFolder undoFolder_;
    Win32UndoFolder perUserUndoFolder_{UndoFolderKind::PerUser};
};

}  // namespace lumaret

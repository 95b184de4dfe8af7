// The product's shell start: the token's elevation, the desktop shell's
// ShellExecute reached through its folder view, the shell window, ShellExecuteW
// and the system message box.
#pragma once

#include "win/shell_start.h"

namespace lumaret::win {

class Win32ShellStart : public ShellStart {
public:
    bool IsElevated() override;
    bool OpenThroughDesktopShell(const std::u16string& file, int showCommand) override;
    bool HasDesktopShell() override;
    void OpenInThisProcess(NativeWindow owner, const std::u16string& file, int showCommand) override;
    // MessageBoxW, whose text the system copies on Ctrl+C.
    void ShowAddressToCopy(NativeWindow owner, const std::u16string& text) override;
};

}  // namespace lumaret::win

// The product's shell start: the token's elevation, the desktop shell's
// ShellExecute reached through its folder view, and ShellExecuteW.
#pragma once

#include "win/shell_start.h"

namespace lumaret::win {

class Win32ShellStart : public ShellStart {
public:
    bool IsElevated() override;
    bool OpenThroughDesktopShell(const std::u16string& file, int showCommand) override;
    void OpenInThisProcess(NativeWindow owner, const std::u16string& file, int showCommand) override;
};

}  // namespace lumaret::win

// The product's dialog port: system message boxes, the program's own centred
// message dialogs, the shell's "open" as the signed-in user, and the shell's
// and common dialogs, all in their wide forms.
#pragma once

#include "win/dialog_port.h"
#include "win/shell_start.h"

namespace lumaret::win {

class Win32DialogPort : public DialogPort {
public:
    // Opens pages through the system's shell start.
    Win32DialogPort();
    // Opens pages through `shellStart`, which must outlive the port.
    explicit Win32DialogPort(ShellStart& shellStart) : shellStart_(shellStart) {}

    int ShowMessageBox(NativeWindow owner,
                       const std::u16string& text,
                       const std::u16string& caption,
                       unsigned flags) override;
    void MessageDialog(const std::u16string& text) override;
    void WarningDialog(const std::u16string& text) override;
    void ShellOpen(NativeWindow owner, const std::u16string& file, int showCommand) override;
    std::optional<std::u16string> BrowseForFolder(const std::u16string& instruction,
                                                  const std::u16string& proposed) override;
    std::optional<std::u16string> OpenPictureFile(NativeWindow owner,
                                                  const std::u16string& title,
                                                  const std::u16string& filter) override;
    std::optional<std::uint32_t> PickColour(NativeWindow owner, std::uint32_t initial) override;

private:
    ShellStart& shellStart_;
};

}  // namespace lumaret::win

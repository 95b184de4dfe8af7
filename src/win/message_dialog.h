// The application's own message dialog: a text, an optional system icon and
// one button, sized to the text and centred on the screen. A standard dialog
// window (class "#32770") whose text sits in a static control with the id the
// system message box uses, so it reads like a message box from outside.
#pragma once

#include <windows.h>

#include <string>

namespace lumaret::win {

enum class DialogIcon { None, Warning, Error, Information };

struct MessageDialogContent {
    std::u16string caption;
    std::u16string text;
    DialogIcon icon = DialogIcon::None;
    int buttonId = IDOK;  // IDOK or IDCANCEL
    std::u16string buttonText = u"OK";
};

// Control ids inside the dialog, as the system message box numbers them.
constexpr int kMessageDialogTextId = 0xFFFF;
constexpr int kMessageDialogIconId = 0x14;

// Shows the dialog modally (owner disabled while it is open) and returns the
// content's buttonId however the dialog is closed (button, Enter, Escape,
// close box); -1 when it could not be shown.
int ShowMessageDialog(HWND owner, const MessageDialogContent& content);

}  // namespace lumaret::win

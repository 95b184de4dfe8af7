// The program entry: the splash, the main window, the message loop.
#include <windows.h>

#include <exception>
#include <memory>
#include <optional>

#include "app/main_form.h"
#include "app/splash_form.h"
#include "commands/system_port_win.h"
#include "registry/registry_win.h"
#include "win/com_entry_points.h"
#include "win/dll_search.h"
#include "win/wide_text.h"
#include "win/win32_dialog_port.h"

namespace {

// Any argument at all suppresses the splash; arguments are not otherwise read.
// Read as the shell's argument splitter reads the program's name (up to the
// closing quote, or else the first blank), without loading the shell for it.
bool HasCommandLineArgument() {
    const wchar_t* rest = GetCommandLineW();
    if (*rest == L'"') {
        ++rest;
        while (*rest && *rest != L'"')
            ++rest;
        if (*rest)
            ++rest;
    } else {
        while (*rest && *rest != L' ' && *rest != L'\t')
            ++rest;
    }
    while (*rest == L' ' || *rest == L'\t')
        ++rest;
    return *rest != L'\0';
}

void ShowFatalError(lumaret::DialogPort& dialogs, const std::exception* error) {
    const std::u16string text =
        error ? lumaret::win::FromMessageBytes(error->what()) : std::u16string(u"An unexpected error occurred.");
    dialogs.ShowMessageBox(nullptr, text, lumaret::kApplicationTitle, lumaret::mb::kOk | lumaret::mb::kIconError);
}

int RunMessageLoop(const lumaret::TMainForm& mainForm) {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, arrow keys and Enter move between and press the controls.
        HWND window = mainForm.Handle();
        if (window && IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    // Before anything can load a DLL: themes, COM, the picture decoders and
    // the shell all load more of them by bare name.
    (void)lumaret::win::RestrictDllSearchToSystemFolder();
    using namespace lumaret;

    // The shell's dialogs and starts and the picture decoders need COM on this
    // thread. It is entered before the first of them can run: before the
    // splash decodes its picture, or else once the main window shows, since
    // everything else that needs it comes from the message loop: COM and the
    // DLLs it loads are no part of the window's creation. Left last, after
    // the windows.
    std::optional<win::com::Apartment> apartment;
    const auto enterApartment = [&apartment] {
        if (!apartment)
            apartment.emplace(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    };
    Advapi32RegistryBackend registry;
    win::Win32DialogPort dialogs;
    Win32SystemPort system;
    TMainForm mainForm(registry, dialogs, system, system, system, system, system);
    mainForm.DecodeBannerPicturesAfterShow();

    bool created = false;
    {
        // The splash lives until the main window has been created, also when
        // that creation fails. A start with an argument makes no splash
        // window at all: it would never be seen.
        auto splash = std::make_unique<TSplashForm>();
        try {
            if (!HasCommandLineArgument()) {
                enterApartment();
                splash->Create();
                splash->Play();
            }
            created = mainForm.Create();
        } catch (const std::exception& error) {
            ShowFatalError(dialogs, &error);
        } catch (...) {
            ShowFatalError(dialogs, nullptr);
        }
    }

    int exitCode = 1;
    if (created) {
        mainForm.Show(showCommand);
        enterApartment();
        exitCode = RunMessageLoop(mainForm);
    }
    return exitCode;
}

// TMainForm: the program's main window. It holds every control the user
// touches and the program's state, runs the creation steps, the two commands
// and the close, and reaches the registry, the user and the system only
// through the services it is given (the system's through the commands'
// system port, the undo folders, the promotions' facts, the watches on the
// default choices and the program's folder), so a test can substitute them.
//
// The window's code is split by concern:
//   main_form_win.cpp             creation, messages, focus, DPI, close
//   main_form_layout_win.cpp      the control table and its placement
//   main_form_commands_win.cpp    the window's side of the restore and
//                                 revert commands, and the status line
//   main_form_choices_win.cpp     the list of the restored types after the
//                                 hand-off, and its watch on the user's picks
//   main_form_banner_win.cpp      the slideshow banner and its settings panel
//   main_form_promotions_win.cpp  the rotation counter and the close prompt
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/user_hive.h"
#include "lumaret_version.h"
#include "registry/registry_types.h"
#include "slideshow/random_source.h"
#include "status/default_choice_watch.h"
#include "status/viewer_choice_progress.h"
#include "win/unique_handle.h"
#include "win/window.h"
#include "win/window_messages.h"

namespace lumaret {

class Banner;
class DefaultChoiceWatches;
class DialogPort;
class ProgramFileFolder;
class PromotionFacts;
class RegistryBackend;
class SystemPort;
class UndoFolders;
struct CommandOutcome;
struct CommandSettings;

constexpr char16_t kMainFormCaption[] = u"Lumaret " LUMARET_VERSION_NAME;

class TMainForm : public win::Window {
public:
    // The services must outlive the window.
    TMainForm(RegistryBackend& registry,
              DialogPort& dialogs,
              SystemPort& system,
              UndoFolders& undoFolders,
              PromotionFacts& promotionFacts,
              DefaultChoiceWatches& choiceWatches,
              ProgramFileFolder& programFolder);
    ~TMainForm() override;

    // Creates the window and its controls and runs the creation steps
    // (FormCreate); the window stays hidden. An error in a creation step is
    // shown in the exception box and ends the steps, not the creation. False
    // only when the window itself could not be made.
    [[nodiscard]] bool Create();
    // Centres the window on the screen at its size and shows it.
    void Show(int showCommand);
    // The banner decodes its pictures only once Show has shown the window
    // (the program's start: the codec's DLLs would compete with the window's
    // creation); call before Create.
    void DecodeBannerPicturesAfterShow() { bannerPicturesAfterShow_ = true; }
    // Whether destroying the window ends the message loop (on by default; a
    // test that makes several windows turns it off).
    void SetEndsProgram(bool endsProgram) { endsProgram_ = endsProgram; }

    // The control with the identifier `controlId` (app/control_ids.h) among
    // the window's descendants; nullptr when there is none (yet). For tests,
    // which drive the window through its controls.
    HWND Control(int controlId) const;

    // The window's state as the commands and the close read it.
    bool IsWow64() const { return isWow64_; }
    // nullopt while the stored counter could not be read.
    std::optional<std::int32_t> RotationCounter() const { return rotationCounter_; }
    const std::u16string& WindowsEditionName() const { return windowsEditionName_; }
    // The banner's picture list; nullptr when the banner was not set up on a
    // "Photos" folder.
    const std::vector<std::u16string>* ImageFiles() const;

    // The window's DPI.
    int Dpi() const { return dpi_; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnUnhandledException(const std::exception* error) override;

private:
    friend struct MainFormLayout;
    class CommandSide;

    // Window events and command handlers.
    void FormCreate();
    // The close-time promotion and the saving of the rotation counter. It
    // never refuses: the window closes after it in every case.
    void FormCloseQuery();
    void FormDestroy();
    void btnLumaretClick();
    void btnPhotosAppClick();
    void btnExitClick();

    bool OnCreate();
    void OnCommand(int id, int code);
    void OnClose();
    void OnActivate(bool active);
    void OnDpiChanged(int dpi, const RECT& suggested);
    LRESULT DefaultButtonId() const;

    // The commands (main_form_commands_win.cpp).
    CommandSettings CommandSettingsOfWindow() const;
    void ShowCommandOutcome(const CommandOutcome& outcome);
    // Sets lblState from the registry: the file-type groups that open with
    // the viewer for this user. Never throws; a failed read empties it.
    void RefreshStateLabel() noexcept;
    FileTypeGroupSet TickedFileTypeGroups() const;
    UserScope SelectedUserScope() const;

    // The list of the restored types (main_form_choices_win.cpp): shown in
    // the status line's place after the hand-off of a successful restore of
    // `types` into `hive`, read again after each change the watch posts and
    // each time the window is activated; gone, and its watch ended, when
    // another command starts or the window closes. The refresh never throws.
    void StartChoiceList(FileTypeGroupSet types, const UserHive& hive);
    void StopChoiceList();
    void RefreshChoiceList() noexcept;

    // The rotation counter (promotions).
    void LoadRotationCounter();
    void RunPromotionRotation();
    void SaveRotationCounter();

    // The banner (slideshow). CreateBanner makes PicShow and asks for the
    // settings panel's controls right after the window is first shown;
    // SetUpBanner runs when "Photos" exists at creation;
    // ReloadBannerAfterRestore after a successful restore while the banner is
    // enabled. OnBannerMessage sees every message first and returns true for
    // one it has handled (timer ticks, the settings panel's controls).
    void CreateBanner();
    // Hands the settings sheets, made after the banner, to its settings panel.
    void PlaceBannerSettingsPages();
    void SetUpBanner(const std::u16string& photosFolder);
    void ReloadBannerAfterRestore();
    void DestroyBanner();
    bool OnBannerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Writes a status bar panel (0 to 3); panel 2 is centred.
    void SetStatusText(int panel, const std::u16string& text);

    // The application's standard exception box: the message, caption
    // "Lumaret", the error icon.
    void ShowException(const std::exception* error);

    // Scaling of 96-DPI layout values for the window's current DPI.
    int Scaled(int value) const;

    // Layout (main_form_layout_win.cpp).
    void CreateControls();
    void CreatePageControl();
    void LayOut();
    void ApplyFont();
    void UpdateStatusBarParts();
    void UpdateRadioTabStops();
    // The client size the window is meant to have at its DPI: with or
    // without the banner.
    int DesignClientWidth() const;
    int DesignClientHeight() const;
    void ResizeToClient(int clientWidth, int clientHeight);

    // Creation steps (main_form_win.cpp).
    void HideBanner();
    void ApplyYearRule();

    RegistryBackend& registry_;
    DialogPort& dialogs_;
    SystemPort& system_;
    UndoFolders& undoFolders_;
    PromotionFacts& promotionFacts_;
    DefaultChoiceWatches& choiceWatches_;
    ProgramFileFolder& programFolder_;

    // Controls, in the order of the layout.
    HWND PageControl = nullptr;
    HWND TabSheet1 = nullptr;
    HWND TabSheet2 = nullptr;
    HWND TabSheet3 = nullptr;
    HWND Bevel1 = nullptr;
    HWND PicShow = nullptr;
    HWND StatusBar = nullptr;
    HWND Panel1 = nullptr;
    HWND GroupBox1 = nullptr;
    HWND cbJPEG = nullptr;
    HWND cbBMP = nullptr;
    HWND cbPNG = nullptr;
    HWND cbTIFF = nullptr;
    HWND cbWDP = nullptr;
    HWND cbGIF = nullptr;
    HWND lblState = nullptr;
    HWND lstChoices = nullptr;
    HWND GroupBox2 = nullptr;
    HWND rbCurrentUser = nullptr;
    HWND rbAllUsers = nullptr;
    HWND btnLumaret = nullptr;
    HWND btnPhotosApp = nullptr;
    HWND btnExit = nullptr;
    HWND lblBottom = nullptr;

    bool isWow64_ = false;
    std::optional<std::int32_t> rotationCounter_ = 0;
    std::u16string windowsEditionName_;

    // While the list of the restored types shows: what it reads, and the
    // watch that tells the window of a change (none when the keys cannot be
    // watched; then only the window's activation reads again).
    std::unique_ptr<ViewerChoiceReader> choiceReader_;
    std::unique_ptr<DefaultChoiceWatch> choiceWatch_;

    // The banner (its component, driver and settings) and its random source;
    // the banner was set up on "Photos" when bannerSetUp_.
    RuntimeRandom random_;
    std::unique_ptr<Banner> banner_;
    bool bannerPicturesAfterShow_ = false;
    bool bannerSetUp_ = false;

    int dpi_ = 96;
    // What the last layout pass was made for; Panel1's controls are placed
    // for panelControlsDpi_.
    bool laidOut_ = false;
    RECT laidOutClient_{};
    int laidOutDpi_ = 0;
    bool laidOutStatus_ = false;
    bool laidOutPage_ = false;
    int panelControlsDpi_ = 0;
    win::UniqueFont font_;
    bool bannerShown_ = true;
    bool endsProgram_ = true;
    HWND lastFocus_ = nullptr;
};

}  // namespace lumaret

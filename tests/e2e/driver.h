// The end-to-end driver: starts the real program in a folder of its own,
// finds its main window and controls, clicks them, answers its message boxes
// and dialogs, photographs windows, and ends the program when a test is done.
// It talks to the program only from outside, through window messages, as a
// user would.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumaret::e2e {

using Milliseconds = std::chrono::milliseconds;

// Long enough for a cold Wine start of the program; a healthy run never waits
// this long.
constexpr Milliseconds kStartTimeout{30000};
constexpr Milliseconds kBoxTimeout{20000};
constexpr Milliseconds kExitTimeout{20000};

// ---- Environment of the test run ----------------------------------------

// "/home/x/lumaret.exe" -> "Z:\home\x\lumaret.exe": Wine's drive Z: is the
// Linux root. A path that already has a drive letter is returned unchanged.
std::wstring WinePathFromLinux(const std::wstring& path);

// The program under test (LUMARET_EXE, a Linux path); empty when unset.
std::wstring ProgramUnderTest();

// The folder for screenshots (LUMARET_ARTIFACTS, a Linux path), created on
// demand; %TEMP%\lumaret-e2e\artifacts when unset.
std::wstring ArtifactsFolder();

// "Suite.Name" of the running GoogleTest test, usable as a file name.
std::wstring CurrentTestName();

// True when the Wine prefix was set up as Windows 7 (LUMARET_WINE_VERSION).
bool RunsOnWindows7Prefix();

// ---- A program folder of its own per test --------------------------------

struct FolderSetup {
    bool photos = false;  // a "Photos" folder beside the program (the banner)
    bool images = false;  // an "Images" folder beside the program (the reload)
    int picturesPerFolder = 3;
};

// A fresh folder %TEMP%\lumaret-e2e\<name>\ holding a copy of the program and
// the picture folders asked for, each with a few small bitmaps. Removed again
// when the object goes.
class ProgramFolder {
public:
    ProgramFolder(const std::wstring& name, const FolderSetup& setup);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // False when the program could not be copied; Error() says why.
    bool Ok() const { return error_.empty(); }
    const std::wstring& Error() const { return error_; }
    const std::wstring& Folder() const { return folder_; }
    const std::wstring& Exe() const { return exe_; }

private:
    std::wstring folder_;
    std::wstring exe_;
    std::wstring error_;
};

// Writes a 24-bit bottom-up bitmap of one colour with a darker diagonal, so
// pictures differ from each other and from a blank banner.
bool WriteTinyBitmap(const std::wstring& path, int width, int height, COLORREF color);

// Removes a folder with everything in it; quiet when it is not there.
void RemoveFolderTree(const std::wstring& folder);

// ---- Windows of another process ------------------------------------------

std::wstring ClassNameOf(HWND window);
// The window's text (WM_GETTEXT, with a timeout so a stuck program cannot
// stall the test).
std::wstring TextOf(HWND window);
// `window`'s rectangle in the client coordinates of `reference`.
RECT RectIn(HWND window, HWND reference);

struct BoxButton {
    int id;
    std::wstring caption;
};

// A message box or dialog of the program, as read when it was found.
struct Box {
    HWND window = nullptr;
    std::wstring className;
    std::wstring caption;
    // The message: the text of the message box's text control, or for other
    // dialogs the texts of all static controls, one per line.
    std::wstring text;
    std::vector<BoxButton> buttons;  // in window order
    bool hasIcon = false;            // a visible icon control with an icon in it

    bool HasButton(int id) const;
    std::vector<int> ButtonIds() const;
};

// Reads a box as it is now.
Box ReadBox(HWND window);

// Chooses the button that answers a box, or 0 to leave it alone.
using BoxAnswer = std::function<int(const Box&)>;

// The answer that lets a program close: No on a question (the close-time
// promotion prompt, any Yes/No question), otherwise OK, otherwise Cancel,
// otherwise the first button.
int AnswerToClose(const Box& box);

// ---- The running program -------------------------------------------------

struct LaunchOptions {
    // One argument: any argument suppresses the splash.
    std::wstring arguments = L"/nosplash";
};

// One run of the program. The process is ended in the destructor if it is
// still alive (TerminateProcess on its own handle, never by name).
class RunningApp {
public:
    explicit RunningApp(const std::wstring& exe, const LaunchOptions& options = {});
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    bool Started() const { return process_ != nullptr; }
    const std::wstring& Error() const { return error_; }
    DWORD Pid() const { return pid_; }
    HANDLE Process() const { return process_; }

    // Waits until the process shows its top-level "TMainForm" window.
    HWND WaitForMainWindow(Milliseconds timeout = kStartTimeout);
    HWND MainWindow() const { return main_; }

    // A descendant of the main window with this control id, at any depth;
    // nullptr when there is none.
    HWND Control(int id) const;
    std::wstring ControlText(int id) const;
    // Rectangle of a control in the main window's client coordinates.
    RECT ControlRect(int id) const;
    bool IsVisible(int id) const;

    // A check box or radio button's state (BM_GETCHECK).
    bool IsChecked(int id) const;
    // Clicks the check box or radio button when its state differs, then waits
    // until the program shows the state asked for.
    bool SetChecked(int id, bool checked, Milliseconds timeout = kBoxTimeout);
    // Posts BM_CLICK: never waits for the program, so a modal box it opens
    // cannot block the test.
    bool Click(int id);
    // Brings the main window to the foreground, as a click on it would, and
    // waits until it is the program's active window. Under Xvfb there is no
    // window manager to activate a window when it is shown.
    bool Activate(Milliseconds timeout = kBoxTimeout);
    // The window that has the keyboard focus in the program's thread.
    HWND FocusedWindow() const;
    // Presses a key on the focused control: posts key down and key up, as the
    // keyboard would deliver them. Does not wait.
    bool PressKey(UINT virtualKey);
    // Waits until the focus is on another window than `previous`; returns the
    // focused window then, or `previous` on timeout.
    HWND WaitForFocusChange(HWND previous, Milliseconds timeout = kBoxTimeout) const;

    // Visible top-level windows of the process other than the main window and
    // the splash: message boxes and dialogs, owned or not.
    std::vector<Box> Boxes() const;
    // The first box to appear; nullopt on timeout or when the program ends.
    std::optional<Box> WaitForBox(Milliseconds timeout = kBoxTimeout);
    // Clicks the button `id` of the box and waits until the box is gone.
    bool Answer(const Box& box, int buttonId, Milliseconds timeout = kBoxTimeout);

    bool IsRunning() const;
    // Waits for the process to end; *exitCode receives its exit code.
    bool WaitForExit(Milliseconds timeout = kExitTimeout, DWORD* exitCode = nullptr);
    // Waits for the end, answering every box that comes up by `answer`.
    // Returns the boxes seen, in order; *exited tells whether it ended.
    std::vector<Box> WaitForExitAnswering(const BoxAnswer& answer, Milliseconds timeout, bool* exited);
    // Clicks Exit and lets the program close: the close-time prompts are
    // answered with No (AnswerToClose). Returns the boxes seen.
    std::vector<Box> CloseByExit(bool* exited, Milliseconds timeout = kExitTimeout);
    // Ends the process at once.
    void Kill();

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    HWND main_ = nullptr;
    std::wstring error_;
};

// ---- The Default-apps program ----------------------------------------------

// Puts a copy of this test program into the system folder under the name of
// the program that opens the Default-apps screen (for `editionName`). Started
// under that name, the copy only records its start and the folder it was put
// into, and ends, so a test sees whether, when and from where the program
// under test started it. `systemFolder` is the folder below the Windows folder; in a
// 32-bit test process "system32" is the real 64-bit system folder, as the
// program under test sees it. Removed again when the object goes.
class DefaultAppsStandIn {
public:
    explicit DefaultAppsStandIn(const std::u16string& editionName, const std::wstring& systemFolder = L"system32");
    ~DefaultAppsStandIn();
    DefaultAppsStandIn(const DefaultAppsStandIn&) = delete;
    DefaultAppsStandIn& operator=(const DefaultAppsStandIn&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::wstring& Error() const { return error_; }
    const std::wstring& Path() const { return path_; }
    // Whether the stand-in has been started since this object was made.
    bool WasStarted() const;
    bool WaitUntilStarted(Milliseconds timeout = kBoxTimeout) const;
    // The system folder of the stand-in that started last ("system32",
    // "syswow64"); empty when none has started. Stand-ins share one record.
    std::wstring StartedFrom() const;
    // Forgets earlier starts, before the next command.
    void Forget();

private:
    std::wstring path_;
    std::wstring error_;
};

// ---- Screenshots ----------------------------------------------------------

enum class ScreenshotArea {
    Window,  // the window with its frame
    Client,  // the client area only: under Xvfb there is no window manager to draw a frame
};

// Copies what the screen shows of `window` (the whole virtual screen for
// nullptr) and saves it as <ArtifactsFolder>\<name>.png, or .bmp when no PNG
// encoder is at hand. Returns the file written, empty on failure.
std::wstring SaveScreenshot(HWND window, const std::wstring& name, ScreenshotArea area = ScreenshotArea::Window);

}  // namespace lumaret::e2e

#include <windows.h>

#include "commands/default_apps.h"
#include "commands/default_apps_win.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

bool IsExistingFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(win::Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Redirection off for its lifetime when asked to, so that it comes back also
// when the start throws.
class RedirectionOff {
public:
    RedirectionOff(const DefaultAppsHooks& hooks, bool active) : hooks_(hooks), active_(active) {
        if (active_)
            hooks_.disableFsRedirection(state_);
    }
    ~RedirectionOff() {
        if (active_)
            hooks_.revertFsRedirection(state_);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;

private:
    const DefaultAppsHooks& hooks_;
    bool active_;
    void* state_ = nullptr;
};

}  // namespace

// A 32-bit process on 64-bit Windows switches redirection off around the
// file test and the start, so both see the real 64-bit system folder.
DefaultAppsStart OpenDefaultAppsScreen(const std::u16string& windowsEditionName,
                                       bool isWow64,
                                       const DefaultAppsHooks& hooks) {
    const std::u16string fileName = DefaultAppsProgramName(windowsEditionName);
    const std::u16string path = DefaultAppsProgramPath(hooks.systemFolder(), fileName);
    RedirectionOff redirectionOff(hooks, isWow64);
    if (path.empty() || !IsExistingFile(path))
        return DefaultAppsStart::NotFound;
    return hooks.start(path) ? DefaultAppsStart::Opened : DefaultAppsStart::NotStarted;
}

}  // namespace lumaret

// Watching the user's default choices while they pick the viewer in Settings:
// the keys below the user's "...\Explorer\FileExts" key, where Windows keeps
// each extension's "UserChoice" and "UserChoiceLatest". DefaultChoiceWatches
// makes the watches (the product's from Windows, Win32SystemPort; tests give
// their own); nothing here reads or writes a value.
#pragma once

#include <memory>

#include "association/user_hive.h"
#include "win/native_window.h"

namespace lumaret {

// A watch with a time limit, for a caller that blocks (the console).
class DefaultChoiceWait {
public:
    virtual ~DefaultChoiceWait() = default;
    // Blocks until a key or value below the watched key changes (since the
    // watch was made, or since the last call returned) or the watch's time
    // is up. True for a change; false once the time is up.
    virtual bool WaitForChange() = 0;
};

// A watch that tells a window of every change by a message posted to it, so
// the window's own thread re-reads (the window). It stops when destroyed.
class DefaultChoiceWatch {
public:
    virtual ~DefaultChoiceWatch() = default;
};

// What the console's wait for the user's pick and the window's live list of
// the restored types ask for.
class DefaultChoiceWatches {
public:
    virtual ~DefaultChoiceWatches() = default;

    // Starts watching the default choices of `hive` for `seconds` from now
    // (the console's wait for the user's pick); nullptr when they cannot be
    // watched.
    virtual std::unique_ptr<DefaultChoiceWait> WaitOnDefaultChoices(const UserHive& hive, int seconds) = 0;
    // Starts watching the default choices of `hive`, posting `message` to
    // `window` after each change, until the watch is destroyed; nullptr when
    // they cannot be watched.
    virtual std::unique_ptr<DefaultChoiceWatch> PostDefaultChoiceChanges(const UserHive& hive,
                                                                         NativeWindow window,
                                                                         unsigned message) = 0;
};

}  // namespace lumaret

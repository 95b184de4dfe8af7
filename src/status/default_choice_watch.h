// Watching the user's default choices while they pick the viewer in Settings:
// the keys below the user's "...\Explorer\FileExts" key, where Windows keeps
// each extension's "UserChoice" and "UserChoiceLatest". The system port makes
// the watches; nothing here reads or writes a value.
#pragma once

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

}  // namespace lumaret

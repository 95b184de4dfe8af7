#include <windows.h>

#include <algorithm>

#include "association/catalogue.h"
#include "registry/registry_win.h"
#include "status/default_choice_watch_win.h"
#include "win/unique_handle.h"

namespace lumaret {

namespace {

// The user's FileExts key or, while it is not there (a new profile), the
// nearest key above it that is, up to the hive's SOFTWARE key: a watch on its
// whole tree sees the choice keys made below it too. Opened a key at a time
// without following a link, as every per-user key is; only for notifications.
win::UniqueHKey OpenWatchedKey(const UserHive& hive) {
    Advapi32RegistryBackend backend;
    RegText path = hive.Key(kFileExtsKeyPrefix);
    path.pop_back();  // the prefix ends in a separator
    const RegText top = hive.Key(u"\\SOFTWARE");
    for (;;) {
        KeyHandle key = 0;
        const RegStatus status = backend.OpenKeyNoLinks(RootHandle(hive.root), path, KEY_NOTIFY, false, &key);
        if (status == RegStatus::Ok)
            return win::UniqueHKey(reinterpret_cast<HKEY>(key));
        if (status != RegStatus::NotFound || path.size() <= top.size())
            return win::UniqueHKey();
        path.erase(path.find_last_of(u'\\'));
    }
}

// One key's change notification: an event signalled once per arming, after a
// key or value anywhere below the key is made, changed or removed.
class KeyChangeNotice {
public:
    // False when the key cannot be opened or watched.
    bool Start(const UserHive& hive) {
        key_ = OpenWatchedKey(hive);
        event_ = win::UniqueKernelHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        return key_ && event_ && Arm();
    }

    // Notifications end with the arming that fired: each change seen arms
    // the next before the choices are read again, so no change is lost
    // between the two.
    bool Arm() {
        return RegNotifyChangeKeyValue(key_.Get(), TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                       event_.Get(), TRUE) == ERROR_SUCCESS;
    }

    HANDLE Event() const { return event_.Get(); }

private:
    win::UniqueHKey key_;
    win::UniqueKernelHandle event_;
};

class TimedChoiceWait : public DefaultChoiceWait {
public:
    explicit TimedChoiceWait(ULONGLONG deadline) : deadline_(deadline) {}

    KeyChangeNotice& Notice() { return notice_; }

    bool WaitForChange() override {
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline_)
                return false;
            // A wait of more than 24 days goes in parts; INFINITE is never asked for.
            const DWORD part = static_cast<DWORD>(std::min<ULONGLONG>(deadline_ - now, 0x7FFFFFFF));
            const DWORD waited = WaitForSingleObject(notice_.Event(), part);
            if (waited == WAIT_OBJECT_0) {
                // A key that cannot be watched again still had this change.
                (void)notice_.Arm();
                return true;
            }
            if (waited != WAIT_TIMEOUT)
                return false;
        }
    }

private:
    KeyChangeNotice notice_;
    ULONGLONG deadline_;
};

class PostingChoiceWatch : public DefaultChoiceWatch {
public:
    PostingChoiceWatch(HWND window, UINT message) : window_(window), message_(message) {}

    KeyChangeNotice& Notice() { return notice_; }

    // The callbacks run on a thread of the pool that never ends, which keeps
    // each arming made there alive on every Windows.
    bool Register() {
        HANDLE wait = nullptr;
        if (!RegisterWaitForSingleObject(&wait, notice_.Event(), &Changed, this, INFINITE,
                                         WT_EXECUTEINPERSISTENTTHREAD))
            return false;
        wait_ = win::UniqueRegisteredWait(wait);
        return true;
    }

private:
    static VOID CALLBACK Changed(PVOID context, BOOLEAN) {
        auto* watch = static_cast<PostingChoiceWatch*>(context);
        (void)watch->notice_.Arm();
        PostMessageW(watch->window_, watch->message_, 0, 0);
    }

    HWND window_;
    UINT message_;
    KeyChangeNotice notice_;
    // Last, so it is unregistered (and its running callback waited for)
    // before the key and the event close.
    win::UniqueRegisteredWait wait_;
};

}  // namespace

std::unique_ptr<DefaultChoiceWait> StartDefaultChoiceWait(const UserHive& hive, int seconds) {
    auto wait = std::make_unique<TimedChoiceWait>(GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000);
    if (!wait->Notice().Start(hive))
        return nullptr;
    return wait;
}

std::unique_ptr<DefaultChoiceWatch> StartDefaultChoiceWatch(const UserHive& hive,
                                                            NativeWindow window,
                                                            unsigned message) {
    auto watch = std::make_unique<PostingChoiceWatch>(static_cast<HWND>(window), message);
    if (!watch->Notice().Start(hive) || !watch->Register())
        return nullptr;
    return watch;
}

}  // namespace lumaret

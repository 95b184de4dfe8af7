// The watches of the user's default choices on the registry itself: a change
// notification on the user's FileExts key and everything below it.
#pragma once

#include <memory>

#include "association/user_hive.h"
#include "status/default_choice_watch.h"
#include "win/native_window.h"

namespace lumaret {

// A watch of `hive`'s choices for `seconds` from now; nullptr when the keys
// cannot be opened for it.
std::unique_ptr<DefaultChoiceWait> StartDefaultChoiceWait(const UserHive& hive, int seconds);

// A watch of `hive`'s choices that posts `message` to `window` after each
// change, from a thread of the system's pool; nullptr when the keys cannot be
// opened for it or the wait cannot be registered.
std::unique_ptr<DefaultChoiceWatch> StartDefaultChoiceWatch(const UserHive& hive,
                                                            NativeWindow window,
                                                            unsigned message);

}  // namespace lumaret

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "picture/pixels.h"

namespace lumaret {

// Styles 1..255 are the transition effects; style 0 is the custom style, which draws nothing of its own.
constexpr int kTransitionStyleCount = 255;

// "Custom" for 0, a distinct descriptive name for 1..255, and "" for any other number.
const char* TransitionStyleName(int style);

// Appends the names of styles 1..255 to `list`, style 1 first.
void ListStyleNames(std::vector<std::string>& list);

namespace transition_detail {
class TransitionCache;
}

// Composes transition frames. It keeps, per frame size, the tables that some styles need (angle and noise maps,
// block orders), so a transition of many frames pays for them once. One object serves one thread at a time; the
// component that plays transitions owns one.
class TransitionCompositor {
public:
    TransitionCompositor();
    ~TransitionCompositor();
    TransitionCompositor(TransitionCompositor&&) noexcept;
    TransitionCompositor& operator=(TransitionCompositor&&) noexcept;
    TransitionCompositor(const TransitionCompositor&) = delete;
    TransitionCompositor& operator=(const TransitionCompositor&) = delete;

    // Composes the frame of `style` at `progress` (clamped to 0..100) of a transition from `from` to `to` into `out`,
    // which takes their size and keeps its storage between calls. Progress 0 gives `from` exactly, 100 gives `to`
    // exactly, and equal inputs give equal frames. Style 0 (and any number outside 0..255) gives `to` at 100 and
    // `from` below. When the two pictures differ in size, `out` is a copy of `to`.
    void Compose(const Pixels& from, const Pixels& to, int style, int progress, Pixels& out);

    // Frees the cached tables.
    void Clear();

private:
    std::unique_ptr<transition_detail::TransitionCache> cache_;
};

}  // namespace lumaret

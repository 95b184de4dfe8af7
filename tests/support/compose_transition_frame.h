// One transition frame through a compositor the calling thread keeps, for
// tests that compose single frames without holding a compositor of their own.
#pragma once

#include "picture/pixels.h"
#include "transitions/transition_styles.h"

namespace lumaret {

// As TransitionCompositor::Compose.
inline void ComposeTransitionFrame(const Pixels& from, const Pixels& to, int style, int progress, Pixels& out) {
    thread_local TransitionCompositor compositor;
    compositor.Compose(from, to, style, progress, out);
}

}  // namespace lumaret

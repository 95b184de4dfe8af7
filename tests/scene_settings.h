// The banner's picture placement as the tests write it: centred, stretched,
// kept in proportion, and the frame's width.
#pragma once

#include "picture/picture_layout.h"

namespace lumaret::test {

inline SceneSettings Scene(bool center, bool stretch, bool proportional, int frameWidth) {
    SceneSettings s;
    s.center = center;
    s.stretch = stretch;
    s.proportional = proportional;
    s.frameWidth = frameWidth;
    return s;
}

}  // namespace lumaret::test

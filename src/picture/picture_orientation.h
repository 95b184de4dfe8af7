// The EXIF orientation of a photo: how the stored pixels are turned or
// mirrored against the upright picture. Phones store portrait photos sideways
// and record the turn in this tag instead of turning the pixels.
#pragma once

#include "picture/picture_layout.h"
#include "picture/pixels.h"

namespace lumaret {

// The tag's values 1-8, as the stored picture relates to the upright one:
//   1 upright                     2 mirrored left-right              3 turned half round
//   4 mirrored top-bottom         5 mirrored along the main diagonal 6 turned a quarter left
//   7 mirrored along the other diagonal                              8 turned a quarter right
// Any other value counts as upright.
int NormalOrientation(int tag);

// True when the upright picture's width is the stored picture's height (values 5-8).
bool SwapsAxes(int orientation);

// The stored picture made upright (an upright one is moved through unchanged).
Pixels UprightPixels(Pixels stored, int orientation);

// The part of a stored picture of storedWidth x storedHeight that shows as `upright` once the picture is upright.
PixelRect StoredRect(const PixelRect& upright, int orientation, int storedWidth, int storedHeight);

}  // namespace lumaret

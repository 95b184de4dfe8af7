// A window handle in portable code.
#pragma once

namespace lumaret {

// A window handle (HWND) as an opaque value; nullptr is "no owner".
using NativeWindow = void*;

}  // namespace lumaret

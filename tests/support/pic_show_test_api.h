// What the tests of the slideshow component see of it beyond its public
// surface: the frame it shows.
#pragma once

#include "picture/pixels.h"
#include "slideshow/pic_show_win.h"

namespace lumaret {

class PicShowTestApi {
public:
    explicit PicShowTestApi(win::TPicShow& show) : show_(show) {}

    // The frame on screen (for a hidden window: the one it would show).
    const Pixels& Screen() {
        show_.RenderStaleIdle();
        return show_.screen_;
    }

private:
    win::TPicShow& show_;
};

}  // namespace lumaret

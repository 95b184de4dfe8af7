#pragma once

#include "picture/pixels.h"

namespace lumaret {

// How the background picture fills the banner: in the order of the settings panel's list "None", "Tile", "Stretch",
// "Center".
enum class BgMode { None, Tiled, Stretched, Centered };

struct SceneSettings {
    bool center = true;
    bool stretch = false;
    bool proportional = true;
    BgMode bgMode = BgMode::Tiled;
    int frameWidth = 1;
    Argb frameColor = 0x808080;
    Argb color = 0x000000;
};

struct PixelRect {
    int left;
    int top;
    int width;
    int height;
};

// Where a picture of picW x picH goes in a scene of width x height. The picture is placed inside the scene less a
// margin of frameWidth on every side, so that its frame stays visible:
// - stretch and proportional: scaled, up or down, to the largest size that fits, keeping its aspect ratio;
// - stretch alone: scaled to fill the area exactly;
// - proportional alone: shown at its own size, or shrunk to fit, keeping its aspect ratio, when it is larger;
// - neither: shown at its own size, cut off by the scene where it is larger.
// With center it is centred in the area, otherwise put at its top left corner. An empty picture or an area without
// room gives a rectangle of zero size. The rectangle may reach beyond the scene (a large picture, neither flag).
PixelRect PlacePicture(int picW, int picH, const SceneSettings& s, int width, int height);

// Renders the scene at width x height into `out`: the colour, then the background picture (if any) as bgMode says
// (tiled from the top left corner, stretched over the scene, or centred at its own size), then `picture` (if not
// empty) at PlacePicture's rectangle, scaled smoothly when its size changes, then a frame of frameWidth pixels in
// frameColor around the picture. Either picture may be null.
void RenderScene(const Pixels* picture,
                 const Pixels* background,
                 const SceneSettings& s,
                 int width,
                 int height,
                 Pixels& out);

// Scales `src` to w x h into `out` with a triangle filter that follows the scale: bilinear when enlarging, an
// average over the covered pixels when shrinking.
void ResamplePicture(const Pixels& src, int w, int h, Pixels& out);

}  // namespace lumaret

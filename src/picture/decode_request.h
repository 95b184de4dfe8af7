// How much of a picture the loader decodes for its place in the banner: a
// camera photo of 24 megapixels shows in a few hundred thousand pixels, and
// decoding only those is what keeps the banner quick and small.
#pragma once

#include "picture/picture_layout.h"

namespace lumaret {

// What to decode of an upright picture: `part` of it (the whole picture unless only a part can show), scaled to
// width x height.
struct DecodeRequest {
    int width = 0;
    int height = 0;
    PixelRect part{0, 0, 0, 0};
};

// The smallest decode of an upright picture of picW x picH that RenderScene, given the scene settings `s` and a scene
// of width x height, draws as it would draw the whole picture: scaled down to its place where it is shown smaller
// (never scaled up: the scene enlarges it), cut to the visible part where it is shown at its own size and larger than
// the scene. A scene without room asks for a single pixel.
DecodeRequest PlanDecode(int picW, int picH, const SceneSettings& s, int width, int height);

// The whole picture at its own size.
DecodeRequest FullDecode(int picW, int picH);

// Where the caller shows a picture: in a scene of width x height with the scene settings `scene`.
struct PicturePlace {
    const SceneSettings& scene;
    int width;
    int height;
};

// PlanDecode for the place, or the whole picture at its own size when there is no place.
DecodeRequest RequestFor(int uprightWidth, int uprightHeight, const PicturePlace* place);

// True when the request reads all of an upright picture of uprightWidth x uprightHeight (scaled or not).
bool IsWholePicture(const DecodeRequest& request, int uprightWidth, int uprightHeight);

// The most pixels the loader decodes from any file: more than the largest phone and camera photos.
constexpr long long kMaxPicturePixels = 1LL << 27;

// The most pixels a file may claim per byte of its length. Photos need far fewer; only pictures of one flat colour
// compress this well. A header that claims more lies, and is refused before anything is allocated for it.
constexpr long long kMaxPixelsPerFileByte = 1LL << 14;

// True when a file of fileBytes may hold a picture of width x height pixels.
bool PlausiblePictureSize(long long width, long long height, long long fileBytes);

}  // namespace lumaret

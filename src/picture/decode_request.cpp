#include "picture/decode_request.h"

#include <algorithm>

namespace lumaret {

DecodeRequest FullDecode(int picW, int picH) {
    return {picW, picH, {0, 0, picW, picH}};
}

DecodeRequest PlanDecode(int picW, int picH, const SceneSettings& s, int width, int height) {
    const PixelRect place = PlacePicture(picW, picH, s, width, height);
    if (place.width <= 0 || place.height <= 0)
        return {1, 1, {0, 0, picW, picH}};
    if (place.width != picW || place.height != picH) {
        // Scaled to its place; an axis that the scene enlarges keeps the picture's own pixels.
        return {std::min(place.width, picW), std::min(place.height, picH), {0, 0, picW, picH}};
    }
    // At its own size: only the part inside the scene shows.
    const int left = std::max(place.left, 0);
    const int top = std::max(place.top, 0);
    const int right = std::min(place.left + place.width, width);
    const int bottom = std::min(place.top + place.height, height);
    const PixelRect part{left - place.left, top - place.top, right - left, bottom - top};
    if (part.width == picW && part.height == picH)
        return FullDecode(picW, picH);
    // The part must land where it showed as part of the whole picture; where rounding of the centring would move it
    // by a pixel, the whole picture is decoded instead.
    const PixelRect again = PlacePicture(part.width, part.height, s, width, height);
    if (again.left != left || again.top != top || again.width != part.width || again.height != part.height)
        return FullDecode(picW, picH);
    return {part.width, part.height, part};
}

DecodeRequest RequestFor(int uprightWidth, int uprightHeight, const PicturePlace* place) {
    return place ? PlanDecode(uprightWidth, uprightHeight, place->scene, place->width, place->height)
                 : FullDecode(uprightWidth, uprightHeight);
}

bool IsWholePicture(const DecodeRequest& request, int uprightWidth, int uprightHeight) {
    return request.part.left == 0 && request.part.top == 0 && request.part.width == uprightWidth &&
           request.part.height == uprightHeight;
}

bool PlausiblePictureSize(long long width, long long height, long long fileBytes) {
    if (width <= 0 || height <= 0 || fileBytes <= 0 || width > kMaxPicturePixels || height > kMaxPicturePixels)
        return false;
    const long long pixels = width * height;
    return pixels <= kMaxPicturePixels && pixels / kMaxPixelsPerFileByte <= fileBytes;
}

}  // namespace lumaret

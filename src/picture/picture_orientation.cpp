/*
 * Turns pictures and rectangles by one shared mapping, StoredPoint, which goes from upright to
 * stored coordinates. UprightPixels walks the upright picture and fetches each pixel's source, so
 * no target pixel is left unset; StoredRect maps only two corners. The mapping takes the stored
 * size, even where the upright one has its sides swapped.
 */
#include "picture/picture_orientation.h"

namespace lumaret {
namespace {

struct Point {
    int x;
    int y;
};

// Where the upright pixel (x, y) lies in the stored picture of w x h.
Point StoredPoint(int x, int y, int orientation, int w, int h) {
    switch (orientation) {
        case 2:
            return {w - 1 - x, y};
        case 3:
            return {w - 1 - x, h - 1 - y};
        case 4:
            return {x, h - 1 - y};
        case 5:
            return {y, x};
        case 6:
            // In a stored 4 x 3 picture, upright 3 x 4, (0, 0) comes from (0, 2) and (2, 3) from
            // (3, 0).
            return {y, h - 1 - x};
        case 7:
            return {w - 1 - y, h - 1 - x};
        case 8:
            return {w - 1 - y, x};
        default:
            return {x, y};
    }
}

}  // namespace

int NormalOrientation(int tag) {
    return tag >= 1 && tag <= 8 ? tag : 1;
}

bool SwapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

Pixels UprightPixels(Pixels stored, int orientation) {
    orientation = NormalOrientation(orientation);
    if (orientation == 1 || stored.Empty())
        return stored;
    const bool swap = SwapsAxes(orientation);
    Pixels upright(swap ? stored.height : stored.width, swap ? stored.width : stored.height);
    for (int y = 0; y < upright.height; ++y) {
        Argb* row = upright.Row(y);
        for (int x = 0; x < upright.width; ++x) {
            const Point p = StoredPoint(x, y, orientation, stored.width, stored.height);
            row[x] = stored.At(p.x, p.y);
        }
    }
    return upright;
}

PixelRect StoredRect(const PixelRect& upright, int orientation, int storedWidth, int storedHeight) {
    orientation = NormalOrientation(orientation);
    if (upright.width <= 0 || upright.height <= 0)
        return {0, 0, 0, 0};
    // The two opposite corners of the rectangle map to two opposite corners of the stored one.
    const Point a = StoredPoint(upright.left, upright.top, orientation, storedWidth, storedHeight);
    // The last pixel inside, not one past it: mirrored, x = w would map to -1.
    const Point b = StoredPoint(upright.left + upright.width - 1, upright.top + upright.height - 1, orientation,
                                storedWidth, storedHeight);
    // Mirroring can swap the corners, so they are sorted. With value 3 in a 4 x 3 picture, {0, 0,
    // 2, 1} gives corners (3, 2) and (2, 2), hence {2, 2, 2, 1}.
    const int left = a.x < b.x ? a.x : b.x;
    const int top = a.y < b.y ? a.y : b.y;
    const int right = a.x < b.x ? b.x : a.x;
    const int bottom = a.y < b.y ? b.y : a.y;
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace lumaret

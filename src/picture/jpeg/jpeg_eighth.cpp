/*
 * Reads a JPEG's size, orientation and coding from its markers, and decodes it to a picture an
 * eighth as large each way. The decode has a fixed order: the header sets up the frame, the scans
 * fill it, and the frame's planes become pixels. A failure in the header or the scans gives
 * nullopt, so no partly read picture comes out.
 */
#include "picture/jpeg/jpeg_eighth.h"

#include <vector>

#include "picture/jpeg/jpeg_header.h"
#include "picture/jpeg/jpeg_markers.h"
#include "picture/jpeg/jpeg_planes.h"
#include "picture/jpeg/jpeg_scans.h"

namespace lumaret {
namespace {

using namespace jpeg;

// The eighth's pixels from the planes: grey from a single component, RGB from YCbCr.
Pixels ColourPixels(const Frame& frame) {
    const std::vector<Component>& components = frame.components;
    const std::size_t planeWidth = static_cast<std::size_t>(frame.PlaneWidth());
    // Rounded up, so a partial block at the edge still gets a pixel: a width of 17 gives 3.
    Pixels out((frame.width + 7) / 8, (frame.height + 7) / 8);
    for (int y = 0; y < out.height; ++y) {
        Argb* row = out.Row(y);
        const std::size_t start = static_cast<std::size_t>(y) * planeWidth;
        const std::uint8_t* luma = &components[0].samples[start];
        if (components.size() == 1) {
            for (int x = 0; x < out.width; ++x) {
                const Argb grey = luma[x];
                row[x] = (grey << 16) | (grey << 8) | grey;
            }
            continue;
        }
        const std::uint8_t* blue = &components[1].samples[start];
        const std::uint8_t* red = &components[2].samples[start];
        for (int x = 0; x < out.width; ++x) {
            // YCbCr to RGB as JFIF defines it, in 16-bit fixed point.
            const int cb = blue[x] - 128;
            const int cr = red[x] - 128;
            // The added half makes the shifts below round to nearest. Clamp8 is needed because
            // strong chroma overshoots: luma 255 with cr 127 gives a red of about 433.
            const int y16 = (luma[x] << 16) + (1 << 15);
            const Argb r = Clamp8((y16 + 91881 * cr) >> 16);
            const Argb g = Clamp8((y16 - 22554 * cb - 46802 * cr) >> 16);
            const Argb b = Clamp8((y16 + 116130 * cb) >> 16);
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    return out;
}

}  // namespace

std::optional<JpegFacts> ReadJpegFacts(const std::uint8_t* data, std::size_t size) {
    JpegFacts facts;
    const bool found =
        0 != WalkSegments(data, size, 2, [&](std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
            // Once a segment has set an orientation other than 1, later APP1 segments are not
            // consulted.
            if (marker == 0xE1 && facts.orientation == 1)
                facts.orientation = ExifOrientation(body, length);
            // A scan before any frame header leaves the size unknown, and the length test keeps
            // the reads of body[0] to body[4] below inside the segment.
            if (marker == 0xDA || (IsFrameHeader(marker) && length < 6))
                return Walk::Fail;
            if (!IsFrameHeader(marker))
                return Walk::Next;
            facts.height = static_cast<int>(Read16(body + 1));
            facts.width = static_cast<int>(Read16(body + 3));
            // Other frame types and sample depths leave both flags false, but their size is still
            // reported.
            facts.sequential = (marker == 0xC0 || marker == 0xC1) && body[0] == 8;
            facts.progressive = marker == 0xC2 && body[0] == 8;
            return Walk::Stop;
        });
    if (!found || facts.width <= 0 || facts.height <= 0)
        return std::nullopt;
    return facts;
}

std::optional<Pixels> DecodeJpegEighth(const std::uint8_t* data, std::size_t size) {
    JpegHeader header;
    if (!ReadHeader(data, size, header) || !ReadScans(data, size, header))
        return std::nullopt;
    // A progressive file spreads a coefficient over several scans, so its samples can be made only
    // after the last scan needed has been read.
    if (header.frame.progressive)
        MakePlanesFromCoefficients(header.frame);
    return ColourPixels(header.frame);
}

}  // namespace lumaret

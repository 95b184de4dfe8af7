/*
 * Searches raw JPEG bytes in two independent ways: one digs the orientation out of an Exif
 * segment's TIFF directory, the other passes over entropy-coded data to the marker that ends it.
 * Neither keeps state, and both check offsets against the given length before reading.
 */
#include "picture/jpeg/jpeg_markers.h"

#include <algorithm>
#include <cstring>

#include "picture/picture_orientation.h"

namespace lumaret::jpeg {

int ExifOrientation(const std::uint8_t* body, std::size_t length) {
    if (length < 6 + 8 || std::memcmp(body, "Exif\0\0", 6) != 0)
        return 1;
    const std::uint8_t* tiff = body + 6;
    const std::size_t size = length - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    auto u16 = [&](std::size_t at) {
        return little ? static_cast<unsigned>(tiff[at] | (tiff[at + 1] << 8)) : Read16(tiff + at);
    };
    auto u32 = [&](std::size_t at) {
        return little ? (u16(at) | (static_cast<std::size_t>(u16(at + 2)) << 16))
                      : ((static_cast<std::size_t>(u16(at)) << 16) | u16(at + 2));
    };
    const std::size_t directory = u32(4);
    // `size` is at least 8 here, so the subtraction cannot wrap, and the two-byte entry count
    // fits.
    if (directory > size - 2)
        return 1;
    // The directory's entry count comes from the file: only the entries that fit between the count and the end of
    // the segment are read.
    const std::size_t entries = std::min<std::size_t>(u16(directory), (size - directory - 2) / 12);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        constexpr unsigned kOrientationTag = 274;
        constexpr unsigned kShort = 3;
        // A short fills the first two bytes of the four-byte value field in either byte order.
        if (u16(entry) == kOrientationTag && u16(entry + 2) == kShort)
            return NormalOrientation(static_cast<int>(u16(entry + 8)));
    }
    return 1;
}

std::size_t NextMarker(const std::uint8_t* data, std::size_t size, std::size_t pos) {
    while (pos + 1 < size) {
        // The last byte is left out of the search so that `data[pos + 1]` exists.
        const void* found = std::memchr(data + pos, 0xFF, size - pos - 1);
        if (!found)
            return 0;
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        const std::uint8_t next = data[pos + 1];
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            return pos;
        // After FF FF only one byte is passed, since the second may open the marker: FF FF D9 at 0
        // gives 1.
        pos += next == 0xFF ? 1 : 2;
    }
    return 0;
}

}  // namespace lumaret::jpeg

// The marker segments of a JPEG file, as both of its readers walk them: the facts before the first scan and the
// eighth-size reader's tables, frame and scan headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumaret::jpeg {

enum class Walk { Next, Stop, Fail };

inline unsigned Read16(const std::uint8_t* p) {
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// Calls segment(marker, body, length) for each marker segment from `pos` (a marker) on, until it answers Stop or
// Fail. Answers where the segment that said Stop ends, or 0 on Fail or damage. Bytes between segments other than fill
// bytes end the walk as damage: a JPEG file carries none, and junk named .jpg is refused here at once.
template <typename Segment>
std::size_t WalkSegments(const std::uint8_t* data, std::size_t size, std::size_t pos, Segment&& segment) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    for (;;) {
        if (pos >= size || data[pos] != 0xFF)
            return 0;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return 0;
        const std::uint8_t marker = data[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a segment
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || size - pos < 2)
            return 0;
        const std::size_t length = Read16(data + pos);
        if (length < 2 || length > size - pos)
            return 0;
        switch (segment(marker, data + pos + 2, length - 2)) {
            case Walk::Stop:
                return pos + length;
            case Walk::Fail:
                return 0;
            case Walk::Next:
                break;
        }
        pos += length;
    }
}

// A start-of-frame marker of any coding process (not the Huffman tables, the arithmetic conditioning or JPG).
inline bool IsFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The orientation tag (274) of the first image directory of an Exif segment's TIFF structure; 1 without one.
int ExifOrientation(const std::uint8_t* body, std::size_t length);

// Where the marker after the entropy-coded data that starts at `pos` begins; 0 when there is none.
std::size_t NextMarker(const std::uint8_t* data, std::size_t size, std::size_t pos);

}  // namespace lumaret::jpeg

// Puts an EXIF orientation into a JPEG file's bytes, the way cameras and
// phones record a turned photo: an APP1 segment right after the start of
// image, holding a TIFF directory with the orientation tag.
#pragma once

#include <string>

namespace lumaret::testing_files {

inline std::string WithExifOrientation(const std::string& jpeg, int orientation, bool bigEndian = false) {
    auto u16 = [bigEndian](unsigned v) {
        return bigEndian ? std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}
                         : std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    auto u32 = [&](unsigned v) { return bigEndian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
    // Header, one directory entry (tag 274, type SHORT, count 1, the value left-aligned), no next directory.
    const std::string tiff = std::string(bigEndian ? "MM" : "II") + u16(42) + u32(8) + u16(1) + u16(274) + u16(3) +
                             u32(1) + u16(static_cast<unsigned>(orientation)) + u16(0) + u32(0);
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const unsigned length = static_cast<unsigned>(body.size() + 2);
    const std::string segment =
        std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace lumaret::testing_files

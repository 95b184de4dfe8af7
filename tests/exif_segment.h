// Puts an EXIF orientation into a JPEG file's bytes, the way cameras and
// phones record a turned photo: an APP1 segment right after the start of
// image, holding a TIFF directory with the orientation tag. The pieces are
// public so tests can build damaged TIFF structures too.
#pragma once

#include <string>

namespace lumaret::testing_files {

// Numbers in a TIFF structure's byte order: Intel ("II", little-endian) or Motorola ("MM", big-endian).
struct TiffOrder {
    bool bigEndian = false;

    std::string Mark() const { return bigEndian ? "MM" : "II"; }
    std::string U16(unsigned v) const {
        return bigEndian ? std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}
                         : std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    }
    std::string U32(unsigned v) const {
        return bigEndian ? U16(v >> 16) + U16(v & 0xFFFF) : U16(v & 0xFFFF) + U16(v >> 16);
    }
    // The 8-byte header: byte order, 42, and the offset of the first directory.
    std::string Header(unsigned directory) const { return Mark() + U16(42) + U32(directory); }
    // A directory entry for the orientation tag (274, type SHORT, count 1, the value left-aligned).
    std::string OrientationEntry(int orientation) const {
        return U16(274) + U16(3) + U32(1) + U16(static_cast<unsigned>(orientation)) + U16(0);
    }
};

// The APP1 segment holding `tiff` after the Exif identifier.
inline std::string ExifSegment(const std::string& tiff) {
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const unsigned length = static_cast<unsigned>(body.size() + 2);
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
}

// The JPEG file with an Exif segment holding `tiff` right after its start of image.
inline std::string WithExifTiff(const std::string& jpeg, const std::string& tiff) {
    return jpeg.substr(0, 2) + ExifSegment(tiff) + jpeg.substr(2);
}

inline std::string WithExifOrientation(const std::string& jpeg, int orientation, bool bigEndian = false) {
    const TiffOrder order{bigEndian};
    // Header, one directory entry, no next directory.
    return WithExifTiff(jpeg, order.Header(8) + order.U16(1) + order.OrientationEntry(orientation) + order.U32(0));
}

}  // namespace lumaret::testing_files

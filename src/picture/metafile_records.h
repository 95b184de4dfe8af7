// Which records of a metafile from the picture folders the banner plays. The banner runs elevated and the folders
// are writable by standard users, so a metafile is walked record by record before GDI sees it: drawing records are
// kept, records that carry nothing to draw (comments) are left out, and a record that names a file, a colour profile
// or a colour space, an escape to a driver, or a record of a type the walk does not know refuses the whole picture.
// GDI then plays only the kept records, rebuilt into a metafile of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumaret {

// What the walk does with one record.
enum class MetafileRecordUse {
    kPlay,    // a drawing or drawing-state record: kept
    kLeave,   // carries nothing GDI draws into a bitmap: left out, the picture still shows
    kRefuse,  // names something outside the file, or is unknown: the picture is not shown
};

// The use of an enhanced-metafile record by its type alone (EMR_*); the walk also refuses a kept record whose bitmap
// links or embeds a colour profile.
MetafileRecordUse EnhancedRecordUse(std::uint32_t type);

// The use of a Windows-metafile record by its function number (META_*), as EnhancedRecordUse.
MetafileRecordUse WindowsRecordUse(std::uint16_t function);

// Why a metafile is or is not shown.
enum class MetafileCheck {
    kPlayable,
    kRefused,    // a record names a file, a colour profile or a colour space, or is of a type not allowed
    kMalformed,  // a header or record does not fit the bytes, or the end record is missing
};

// The size in pixels an enhanced metafile draws at by itself: its inclusive device bounds, else its frame (0.01 mm)
// at 96 DPI, each side at most maxSide; nullopt when neither gives a size. The header's values may be any 32-bit
// numbers: the arithmetic cannot overflow.
struct MetafileSize {
    int width = 0;
    int height = 0;
};
std::optional<MetafileSize> EnhancedMetafileSize(std::int32_t boundsLeft,
                                                 std::int32_t boundsTop,
                                                 std::int32_t boundsRight,
                                                 std::int32_t boundsBottom,
                                                 std::int32_t frameLeft,
                                                 std::int32_t frameTop,
                                                 std::int32_t frameRight,
                                                 std::int32_t frameBottom,
                                                 int maxSide);

// An enhanced metafile reduced to the records that may be played: its header (with its byte and record counts set to
// the kept ones), the kept records in their order, and its end record. `size` is EnhancedMetafileSize of its header
// with sides of at most kMaxMetafileSide. Only meaningful when check is kPlayable.
struct FilteredEnhancedMetafile {
    MetafileCheck check = MetafileCheck::kMalformed;
    std::vector<std::uint8_t> bytes;
    MetafileSize size;
};

// Metafiles are drawn at this size at most: their bounds come from the file and may be absurd.
constexpr int kMaxMetafileSide = 4096;

FilteredEnhancedMetafile FilterEnhancedMetafile(const std::uint8_t* data, std::size_t size);

// A Windows metafile reduced the same way, without its placeable header: the bare metafile (header with its sizes set
// to the kept records, the kept records, the end record). `extent` is the picture's size in 0.01 mm from the
// placeable header, when the file has one.
struct MetafileExtent {
    int width = 0;   // 0.01 mm
    int height = 0;  // 0.01 mm
};
struct FilteredWindowsMetafile {
    MetafileCheck check = MetafileCheck::kMalformed;
    std::vector<std::uint8_t> bytes;
    std::optional<MetafileExtent> extent;
};

FilteredWindowsMetafile FilterWindowsMetafile(const std::uint8_t* data, std::size_t size);

}  // namespace lumaret

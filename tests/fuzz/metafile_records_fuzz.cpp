// The metafile filter over any bytes, read as an enhanced metafile and as a Windows metafile: it never reads outside
// the bytes, and what it hands to GDI holds only records it allows, in a file that filters to itself, with a size
// inside the banner's limit.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "picture/metafile_records.h"

namespace {

// Assembles a little-endian number byte by byte, so `p` needs no alignment; the bytes 6C 00 00 00
// give 108. Each byte is widened before its shift, because a top byte of 0x80 or more would
// overflow a signed int.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumaret;
    const FilteredEnhancedMetafile enhanced = FilterEnhancedMetafile(data, size);
    if (enhanced.check == MetafileCheck::kPlayable) {
        const auto& out = enhanced.bytes;
        // Offset 48 of the enhanced header holds the file's size in bytes, which must match what
        // is left after filtering.
        FUZZ_CHECK(out.size() <= size && U32(out.data() + 48) == out.size());
        FUZZ_CHECK(enhanced.size.width >= 1 && enhanced.size.width <= kMaxMetafileSide);
        FUZZ_CHECK(enhanced.size.height >= 1 && enhanced.size.height <= kMaxMetafileSide);
        // Filtering the output again must change nothing.
        const FilteredEnhancedMetafile again = FilterEnhancedMetafile(out.data(), out.size());
        FUZZ_CHECK(again.check == MetafileCheck::kPlayable && again.bytes == out);
        std::uint32_t records = 0;
        // Starts at the first record after the header, whose own size is at offset 4, and steps by
        // each record's size.
        for (std::size_t at = U32(out.data() + 4); at < out.size(); at += U32(out.data() + at + 4), ++records) {
            const std::uint32_t type = U32(out.data() + at);
            // Type 14 is the end-of-file record, accepted only where it closes the file exactly.
            FUZZ_CHECK(EnhancedRecordUse(type) == MetafileRecordUse::kPlay ||
                       (type == 14 && at + U32(out.data() + at + 4) == out.size()));
        }
        // The header counts itself as a record, but the walk skipped it: three records walked
        // means 4 at offset 52.
        FUZZ_CHECK(records + 1 == U32(out.data() + 52));
    } else {
        FUZZ_CHECK(enhanced.bytes.empty());
    }

    const FilteredWindowsMetafile windows = FilterWindowsMetafile(data, size);
    if (windows.check == MetafileCheck::kPlayable) {
        const auto& out = windows.bytes;
        // A Windows metafile gives sizes in 16-bit words, hence the doubling: 12 words are 24
        // bytes.
        FUZZ_CHECK(out.size() <= size && static_cast<std::size_t>(U32(out.data() + 6)) * 2 == out.size());
        const FilteredWindowsMetafile again = FilterWindowsMetafile(out.data(), out.size());
        FUZZ_CHECK(again.check == MetafileCheck::kPlayable && again.bytes == out);
        // The header takes 18 bytes; each record then has its size in words, followed by its
        // function number at offset 4.
        for (std::size_t at = 18; at < out.size(); at += static_cast<std::size_t>(U32(out.data() + at)) * 2) {
            const std::uint16_t function = static_cast<std::uint16_t>(out[at + 4] | (out[at + 5] << 8));
            FUZZ_CHECK(WindowsRecordUse(function) == MetafileRecordUse::kPlay ||
                       (function == 0 && at + U32(out.data() + at) * 2 == out.size()));
        }
    } else {
        FUZZ_CHECK(windows.bytes.empty());
    }
    return 0;
}

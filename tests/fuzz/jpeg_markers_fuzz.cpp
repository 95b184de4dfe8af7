// The JPEG marker walk and the Exif orientation reader, over any bytes: the
// facts before the first scan, read within the buffer (the sanitizers watch
// every read) and always in range.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/jpeg/jpeg_eighth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so a read one byte past it is seen.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto facts = lumaret::ReadJpegFacts(bytes.data(), bytes.size());
    if (facts) {
        FUZZ_CHECK(facts->width > 0 && facts->width <= 65535);
        FUZZ_CHECK(facts->height > 0 && facts->height <= 65535);
        FUZZ_CHECK(facts->orientation >= 1 && facts->orientation <= 8);
    }
    return 0;
}

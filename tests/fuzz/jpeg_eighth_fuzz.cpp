// The reader of JPEGs at an eighth of their size, over any bytes: it reads
// within the buffer, and a picture it returns has the size the frame header
// gives, an eighth of it rounded up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/jpeg/jpeg_eighth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto eighth = lumaret::DecodeJpegEighth(bytes.data(), bytes.size());
    if (eighth) {
        const auto facts = lumaret::ReadJpegFacts(bytes.data(), bytes.size());
        FUZZ_CHECK(facts.has_value());
        FUZZ_CHECK(eighth->width == (facts->width + 7) / 8);
        FUZZ_CHECK(eighth->height == (facts->height + 7) / 8);
        FUZZ_CHECK(eighth->data.size() == static_cast<std::size_t>(eighth->width) * eighth->height);
    }
    return 0;
}

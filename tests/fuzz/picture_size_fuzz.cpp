// The size checks and the decode plan of the picture loader, over any size a
// file may claim: a size that passes the checks is within the pixel limit
// and what the file can hold, and the part to decode and its target size stay
// inside the picture, upright and as stored, for any orientation, banner and
// scene.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "picture/decode_request.h"
#include "picture/picture_orientation.h"

namespace {

bool Inside(const lumaret::PixelRect& r, int width, int height) {
    return r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.left <= width - r.width &&
           r.top <= height - r.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumaret;
    FuzzedDataProvider in(data, size);
    // As a header gives them: 32-bit counts from the codecs, and the file's length.
    const long long storedWidth = in.ConsumeIntegral<std::uint32_t>();
    const long long storedHeight = in.ConsumeIntegral<std::uint32_t>();
    const long long fileBytes = in.ConsumeIntegralInRange<long long>(0, 512LL << 20);
    const int orientation = NormalOrientation(in.ConsumeIntegral<int>());
    SceneSettings scene;
    scene.center = in.ConsumeBool();
    scene.stretch = in.ConsumeBool();
    scene.proportional = in.ConsumeBool();
    scene.frameWidth = in.ConsumeIntegralInRange(0, 100);
    const int bannerWidth = in.ConsumeIntegralInRange(-2, 20000);
    const int bannerHeight = in.ConsumeIntegralInRange(-2, 20000);

    if (!PlausiblePictureSize(storedWidth, storedHeight, fileBytes))
        return 0;
    FUZZ_CHECK(storedWidth > 0 && storedHeight > 0);
    FUZZ_CHECK(storedWidth * storedHeight <= kMaxPicturePixels);
    FUZZ_CHECK(storedWidth * storedHeight / kMaxPixelsPerFileByte <= fileBytes);

    const int w = static_cast<int>(storedWidth);
    const int h = static_cast<int>(storedHeight);
    const int uprightWidth = SwapsAxes(orientation) ? h : w;
    const int uprightHeight = SwapsAxes(orientation) ? w : h;
    for (const DecodeRequest& request : {PlanDecode(uprightWidth, uprightHeight, scene, bannerWidth, bannerHeight),
                                         FullDecode(uprightWidth, uprightHeight)}) {
        FUZZ_CHECK(Inside(request.part, uprightWidth, uprightHeight));
        FUZZ_CHECK(request.width >= 1 && request.width <= request.part.width);
        FUZZ_CHECK(request.height >= 1 && request.height <= request.part.height);
        const PixelRect stored = StoredRect(request.part, orientation, w, h);
        FUZZ_CHECK(Inside(stored, w, h));
        FUZZ_CHECK(static_cast<long long>(stored.width) * stored.height ==
                   static_cast<long long>(request.part.width) * request.part.height);
    }
    return 0;
}

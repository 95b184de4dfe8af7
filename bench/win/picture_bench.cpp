// Times the decode of a camera photo at its own size against its decode for
// the banner (731 x 280, picture kept in shape and centred, frame 1), round by
// round in one run, and prints the medians and their ratio. The photo comes
// from scripts/picture-bench.sh, which makes a 6000 x 4000 JPEG:
//   scripts/picture-bench.sh [rounds]
#include <windows.h>

#include <objbase.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture/picture_loader_win.h"

namespace {

using namespace lumaret;

double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Load>
double TimeMs(Load&& load, Pixels& picture) {
    const auto start = std::chrono::steady_clock::now();
    auto loaded = load();
    const auto end = std::chrono::steady_clock::now();
    if (!loaded) {
        std::fprintf(stderr, "the photo cannot be decoded\n");
        std::exit(1);
    }
    picture = std::move(*loaded);
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        std::fprintf(stderr, "usage: picture_bench photo.jpg [rounds]\n");
        return 2;
    }
    const std::wstring path = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    SceneSettings scene;
    scene.center = true;
    scene.stretch = false;
    scene.proportional = true;
    scene.frameWidth = 1;
    constexpr int kBannerWidth = 731;
    constexpr int kBannerHeight = 280;

    std::vector<double> full;
    std::vector<double> banner;
    Pixels fullPicture;
    Pixels bannerPicture;
    // One banner-size decode before any full one, for the memory it needs.
    const double startMegabytes = PeakMegabytes();
    TimeMs([&] { return win::LoadPictureFile(path, scene, kBannerWidth, kBannerHeight); }, bannerPicture);
    const double bannerMegabytes = PeakMegabytes();
    for (int round = 0; round < rounds; ++round) {
        full.push_back(TimeMs([&] { return win::LoadPictureFile(path); }, fullPicture));
        banner.push_back(
            TimeMs([&] { return win::LoadPictureFile(path, scene, kBannerWidth, kBannerHeight); }, bannerPicture));
    }
    const double fullMs = Median(full);
    const double bannerMs = Median(banner);
    std::printf("full decode: %.1f ms (%d x %d, median of %d)\n", fullMs, fullPicture.width, fullPicture.height,
                rounds);
    std::printf("banner-size decode: %.1f ms (%d x %d for a %d x %d banner, median of %d)\n", bannerMs,
                bannerPicture.width, bannerPicture.height, kBannerWidth, kBannerHeight, rounds);
    std::printf("peak working set: %.0f MB at start, %.0f MB after a banner-size decode, %.0f MB after full decodes\n",
                startMegabytes, bannerMegabytes, PeakMegabytes());
    std::printf("picture decode ratio: %.2f\n", bannerMs / fullMs);
    CoUninitialize();
    return 0;
}

// The banner's eighth-size JPEG reader side by side with libjpeg-turbo's scaled decode (tjDecompress2 to 1/8), on a
// generated 6000 x 4000 photo-like picture saved three ways: baseline 4:2:0 at quality 90, the same with restart
// markers, and the same saved progressive. The two readers decode each file in turn, alternating which goes first, for
// a number of rounds (5, or the first argument); the medians give `ours / libjpeg-turbo` per file. Each reader's
// eighth is then compared with a full decode averaged over 8 x 8 blocks (the picture both aim at): the mean absolute
// difference per channel.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <turbojpeg.h>

#include "picture/jpeg/jpeg_eighth.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photo-like picture: soft light across the frame, shapes with hard edges, and fine grain, so that the file has the
// size and the mix of coefficients of a camera photo. Deterministic: the same bytes on every run.
std::vector<unsigned char> PhotoLikeRgb() {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    unsigned state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        const double fy = static_cast<double>(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const double fx = static_cast<double>(x) / kWidth;
            double r = 120 + 70 * std::sin(fx * 5.1 + fy * 1.3) + 30 * std::cos(fy * 9.0);
            double g = 110 + 60 * std::sin(fy * 4.2 - fx * 2.0) + 25 * std::sin(fx * 17.0 + fy * 3.0);
            double b = 100 + 80 * std::cos(fx * 3.3 + fy * 6.1);
            // Shapes: discs and bars with sharp edges.
            const double dx = fx - 0.3;
            const double dy = fy - 0.4;
            if (dx * dx * 2.25 + dy * dy < 0.02) {
                r = 230 - 40 * fy;
                g = 60;
                b = 40;
            }
            if (((x / 250) + (y / 400)) % 7 == 0) {
                r *= 0.6;
                g *= 0.6;
                b = b * 0.6 + 60;
            }
            if (std::abs(std::sin(fx * 40.0) * 0.05 - (fy - 0.75)) < 0.01) {
                r = g = b = 30;
            }
            state = state * 1664525u + 1013904223u;
            const double grain = static_cast<double>(state >> 27) - 16.0;  // -16 .. 15
            const double texture = 12 * std::sin(x * 0.21 + std::sin(y * 0.037) * 4) * std::cos(y * 0.17);
            const double values[3] = {r + grain * 0.6 + texture, g + grain * 0.6 + texture, b + grain * 0.6 + texture};
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(std::clamp(values[c], 0.0, 255.0));
        }
    }
    return rgb;
}

enum class Saving { Baseline, Restart, Progressive };

// The picture as a JPEG (quality 90, 4:2:0), saved through libjpeg's full interface, which sets the restart interval.
Bytes Compress(const std::vector<unsigned char>& rgb, Saving saving) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);  // YCbCr, luma 2 x 2, chroma 1 x 1
    jpeg_set_quality(&info, 90, TRUE);
    if (saving == Saving::Restart)
        info.restart_in_rows = 1;
    if (saving == Saving::Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&rgb[static_cast<std::size_t>(info.next_scanline) * kWidth * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(out, out + outSize);
    std::free(out);
    return file;
}

// An RGB picture, three bytes a pixel.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> data;
};

// Decodes into `out`, whose size sets the scale; the buffer is made before, so that only the decode is timed.
void TurboDecode(tjhandle handle, const Bytes& file, Rgb& out, int flags) {
    if (tjDecompress2(handle, file.data(), file.size(), out.data.data(), out.width, 0, out.height, TJPF_RGB, flags) !=
        0) {
        std::fprintf(stderr, "libjpeg-turbo: %s\n", tjGetErrorStr2(handle));
        std::exit(1);
    }
}

Rgb Sized(int width, int height) {
    return {width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
}

// The full decode averaged over 8 x 8 blocks (the blocks at the right and bottom edges over what they hold).
Rgb BlockAverages(const Rgb& full) {
    Rgb out{(full.width + 7) / 8, (full.height + 7) / 8, {}};
    out.data.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    for (int by = 0; by < out.height; ++by) {
        for (int bx = 0; bx < out.width; ++bx) {
            long sum[3] = {};
            int count = 0;
            for (int y = by * 8; y < std::min(full.height, by * 8 + 8); ++y) {
                for (int x = bx * 8; x < std::min(full.width, bx * 8 + 8); ++x) {
                    const unsigned char* p = &full.data[(static_cast<std::size_t>(y) * full.width + x) * 3];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c];
                    ++count;
                }
            }
            for (int c = 0; c < 3; ++c)
                out.data[(static_cast<std::size_t>(by) * out.width + bx) * 3 + c] =
                    static_cast<unsigned char>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

Rgb FromPixels(const lumaret::Pixels& pixels) {
    Rgb out{pixels.width, pixels.height, {}};
    out.data.reserve(pixels.data.size() * 3);
    for (const lumaret::Argb p : pixels.data) {
        out.data.push_back(static_cast<unsigned char>(p >> 16));
        out.data.push_back(static_cast<unsigned char>(p >> 8));
        out.data.push_back(static_cast<unsigned char>(p));
    }
    return out;
}

double MeanDifference(const Rgb& a, const Rgb& b) {
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "sizes differ: %d x %d against %d x %d\n", a.width, a.height, b.width, b.height);
        std::exit(1);
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        sum += std::abs(static_cast<int>(a.data[i]) - static_cast<int>(b.data[i]));
    return sum / static_cast<double>(a.data.size());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The processor time the calling thread spends in fn: the machines are shared, and time spent waiting for a core is
// no reader's.
template <class Fn>
double Milliseconds(Fn fn) {
    const double start = ThreadMilliseconds();
    fn();
    return ThreadMilliseconds() - start;
}

struct Result {
    double oursMs;
    double turboMs;
    double oursDifference;
    double turboDifference;
};

Result Measure(tjhandle handle, const Bytes& file, int rounds) {
    const int eighthWidth = TJSCALED(kWidth, (tjscalingfactor{1, 8}));
    const int eighthHeight = TJSCALED(kHeight, (tjscalingfactor{1, 8}));
    std::optional<lumaret::Pixels> ours;
    Rgb turbo = Sized(eighthWidth, eighthHeight);
    std::vector<double> oursMs;
    std::vector<double> turboMs;
    auto runOurs = [&] {
        oursMs.push_back(Milliseconds([&] { ours = lumaret::DecodeJpegEighth(file.data(), file.size()); }));
    };
    auto runTurbo = [&] { turboMs.push_back(Milliseconds([&] { TurboDecode(handle, file, turbo, 0); })); };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            runTurbo();
            runOurs();
        } else {
            runOurs();
            runTurbo();
        }
    }
    if (!ours) {
        std::fprintf(stderr, "the eighth reader refused the file\n");
        std::exit(1);
    }
    Rgb full = Sized(kWidth, kHeight);
    TurboDecode(handle, file, full, TJFLAG_ACCURATEDCT);
    const Rgb reference = BlockAverages(full);
    return {Median(oursMs), Median(turboMs), MeanDifference(FromPixels(*ours), reference),
            MeanDifference(turbo, reference)};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<unsigned char> rgb = PhotoLikeRgb();
    const struct {
        const char* name;
        Saving saving;
    } files[] = {
        {"baseline", Saving::Baseline},
        {"baseline, restart markers", Saving::Restart},
        {"progressive", Saving::Progressive},
    };
    tjhandle handle = tjInitDecompress();
    std::vector<Result> results;
    for (const auto& f : files) {
        const Bytes file = Compress(rgb, f.saving);
        const Result r = Measure(handle, file, rounds);
        std::printf(
            "%s: %.1f MB, ours %.1f ms, libjpeg-turbo 1/8 %.1f ms; mean difference per channel from the full "
            "decode: ours %.2f, libjpeg-turbo %.2f\n",
            f.name, file.size() / 1e6, r.oursMs, r.turboMs, r.oursDifference, r.turboDifference);
        results.push_back(r);
    }
    tjDestroy(handle);
    std::printf("eighth decode ratio (baseline): %.2f\n", results[0].oursMs / results[0].turboMs);
    std::printf("eighth decode ratio (baseline, restart markers): %.2f\n", results[1].oursMs / results[1].turboMs);
    std::printf("eighth decode ratio (progressive): %.2f\n", results[2].oursMs / results[2].turboMs);
    return 0;
}

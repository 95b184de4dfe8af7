// Cost of composing one transition frame, per style, against a plain copy (memcpy) of a frame of the same size
// measured in the same run. For every style the compositor first makes one frame apart, as a transition does before
// its second frame (that frame builds the per-size tables some styles use). Then frames at 25, 50 and 75 % and plain
// copies are timed in turn, repeatedly. The first frames are timed in processor time of the thread, as the machines
// are shared: each style's figure is the median over the sweeps, where the compositor holds the tables of the styles
// before it, as in a running slideshow; the first sweep also makes the compositor's table storage, printed apart. Set
// TRANSITION_BENCH_ALL to list every style's ratio, and TRANSITION_BENCH_PORTABLE to measure the portable kernels
// (those of builds without AVX2).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "transitions/transition_internal.h"
#include "transitions/transition_styles.h"

namespace {

using lumaret::Argb;
using lumaret::Pixels;
using Clock = std::chrono::steady_clock;

Pixels Picture(int w, int h, unsigned seed) {
    Pixels p(w, h);
    unsigned state = seed;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const Argb r = static_cast<Argb>((x * 255 / w + (state >> 28)) & 0xFF);
            const Argb g = static_cast<Argb>((y * 255 / h + (state >> 24)) & 0xFF);
            const Argb b = static_cast<Argb>((seed + x + y) & 0xFF);
            p.At(x, y) = (r << 16) | (g << 8) | b;
        }
    }
    return p;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Fn>
double Seconds(Fn fn) {
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct StyleResult {
    int style;
    double ratio;
};

// One sweep over all styles: for each, the first frame (timed apart) and then the median ratio of its frames.
void Sweep(const Pixels& from,
           const Pixels& to,
           int repeats,
           std::vector<std::vector<double>>& ratiosByStyle,
           std::vector<std::vector<double>>& firstFrames,
           std::vector<double>& copies) {
    Pixels out(from.width, from.height);
    const std::size_t bytes = from.data.size() * sizeof(Argb);
    const int progresses[] = {25, 50, 75};
    lumaret::TransitionCompositor compositor;
    for (int style = 1; style <= lumaret::kTransitionStyleCount; ++style) {
        const double started = ThreadSeconds();
        compositor.Compose(from, to, style, 50, out);
        firstFrames[static_cast<std::size_t>(style)].push_back(ThreadSeconds() - started);
        // Copies and frames alternate; each frame is set against the mean of the copies on either side of it.
        std::vector<double> ratios;
        double before = Seconds([&] { std::memcpy(out.data.data(), from.data.data(), bytes); });
        for (int r = 0; r < repeats; ++r) {
            for (int progress : progresses) {
                const double frame = Seconds([&] { compositor.Compose(from, to, style, progress, out); });
                const double after = Seconds([&] { std::memcpy(out.data.data(), from.data.data(), bytes); });
                ratios.push_back(frame / ((before + after) / 2));
                copies.push_back(after);
                before = after;
            }
        }
        ratiosByStyle[static_cast<std::size_t>(style)].push_back(Median(ratios));
    }
}

// Returns the ratio of the worst style. Each style's ratio is the median over several sweeps, so that a burst of
// other work on the machine during one style's turn does not decide its figure.
double RunSize(int w, int h, int sweeps, int repeats) {
    const Pixels from = Picture(w, h, 7);
    const Pixels to = Picture(w, h, 99);
    std::vector<std::vector<double>> ratiosByStyle(lumaret::kTransitionStyleCount + 1);
    std::vector<std::vector<double>> firstFrames(lumaret::kTransitionStyleCount + 1);
    std::vector<double> copies;
    for (int i = 0; i < sweeps; ++i) {
        Sweep(from, to, repeats, ratiosByStyle, firstFrames, copies);
    }
    std::vector<StyleResult> results;
    for (int style = 1; style <= lumaret::kTransitionStyleCount; ++style) {
        results.push_back({style, Median(ratiosByStyle[static_cast<std::size_t>(style)])});
    }
    std::sort(results.begin(), results.end(),
              [](const StyleResult& a, const StyleResult& b) { return a.ratio > b.ratio; });
    if (std::getenv("TRANSITION_BENCH_ALL")) {
        for (const StyleResult& r : results) {
            std::printf("  %6.2f  %s\n", r.ratio, lumaret::TransitionStyleName(r.style));
        }
    }
    std::vector<double> ratios;
    for (const StyleResult& r : results) {
        ratios.push_back(r.ratio);
    }
    int slowestFirst = 1;
    double slowestFirstMedian = 0;
    double slowestFirstEver = 0;
    for (int style = 1; style <= lumaret::kTransitionStyleCount; ++style) {
        const std::vector<double>& times = firstFrames[static_cast<std::size_t>(style)];
        const double median = Median(times);
        if (median > slowestFirstMedian) {
            slowestFirstMedian = median;
            slowestFirst = style;
        }
        slowestFirstEver = std::max(slowestFirstEver, *std::max_element(times.begin(), times.end()));
    }
    std::printf("%dx%d: plain copy %.1f us; slowest styles:", w, h, Median(copies) * 1e6);
    for (std::size_t i = 0; i < 5 && i < results.size(); ++i) {
        std::printf(" %s %.2f%s", lumaret::TransitionStyleName(results[i].style), results[i].ratio, i < 4 ? "," : "");
    }
    std::printf(
        "\n%dx%d: worst first frame of a transition (builds the tables) %.1f ms (%s); slowest of all first "
        "frames, new table storage included, %.1f ms\n",
        w, h, slowestFirstMedian * 1e3, lumaret::TransitionStyleName(slowestFirst), slowestFirstEver * 1e3);
    std::printf("%dx%d: worst style %s %.2f, median ratio %.2f\n", w, h,
                lumaret::TransitionStyleName(results.front().style), results.front().ratio, Median(ratios));
    return results.front().ratio;
}

}  // namespace

int main() {
    if (std::getenv("TRANSITION_BENCH_PORTABLE")) {
        lumaret::transition_detail::UsePortableKernelsOnly(true);
    }
    RunSize(511, 261, 5, 10);
    const double worst = RunSize(1920, 1080, 5, 3);
    std::printf("transition frame ratio (worst style, 1920x1080): %.2f\n", worst);
    return 0;
}

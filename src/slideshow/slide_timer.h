// The slide timer's rule and the labels of the settings panel that show the
// pace of the slideshow.
#pragma once

#include <cstddef>
#include <string>

namespace lumaret {

constexpr int kDefaultDisplayIntervalMs = 1000;
constexpr int kMinDisplayIntervalMs = 500;
constexpr int kMaxDisplayIntervalMs = 9500;
constexpr int kDisplayIntervalStepMs = 500;

// The slide timer runs exactly when no transition runs, progress is
// automatic, and there is at least one picture.
constexpr bool SlideTimerShouldRun(bool transitionRunning, bool progressAutomatic, std::size_t imageCount) {
    return !transitionRunning && progressAutomatic && imageCount > 0;
}

// "[ 1.0 Seconds ]": the interval in seconds with one decimal.
std::u16string DisplayIntervalLabel(int intervalMs);

// "[ #52 ]": the style number.
std::u16string StyleNumberLabel(int style);

}  // namespace lumaret

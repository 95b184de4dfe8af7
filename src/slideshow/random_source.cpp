/*
 * Draws come from std::rand and are reduced to the wanted range by modulo.
 */
#include "slideshow/random_source.h"

#include <cstdlib>
#include <ctime>

namespace lumaret {

int ReduceDraw(long long draw, int n) {
    // A draw of -7 with n 5 gives 2.
    if (draw < 0) {
        draw = -draw;
    }
    return static_cast<int>(draw % n);
}

void RuntimeRandom::SeedFromClock() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int RuntimeRandom::Below(int n) {
    return ReduceDraw(std::rand(), n);
}

}  // namespace lumaret

// RandomBelow(n) and the source of random numbers behind it. The banner and
// the splash draw through a RandomSource so that tests can script the draws.
#pragma once

namespace lumaret {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // For n of at least 1, an integer from 0 to n - 1.
    virtual int Below(int n) = 0;
};

// Reduces one raw draw of a generator to 0 .. n - 1: a negative draw is
// negated, then the result is taken modulo n. n must be at least 1.
int ReduceDraw(long long draw, int n);

// The run time's pseudo-random generator (std::rand), shared by the whole
// program; SeedFromClock reseeds it from the current time.
class RuntimeRandom final : public RandomSource {
public:
    static void SeedFromClock();
    int Below(int n) override;
};

}  // namespace lumaret

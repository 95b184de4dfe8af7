// Row kernels of the transition compositor. Each is written once as an inline body with fixed-size inner blocks that
// compilers vectorize even at -O2; on x86-64 with GCC or Clang the body is compiled a second time for AVX2 and the
// wider version is chosen at run time, since the plain copy it is measured against uses the widest vectors too.
// (Not on Windows: GCC there cannot keep the stack aligned for 32-byte spills.)

#include <atomic>
#include <cstring>

#include "transitions/transition_internal.h"

#if defined(__GNUC__) || defined(__clang__)
// Promises the compiler that the pointers in a kernel body do not overlap, which spares it overlap
// checks when it vectorizes. Callers must therefore keep the output separate from every input;
// blending a row into itself breaks the promise.
#define LUMARET_RESTRICT __restrict__
// Forced inlining is what makes the second compilation work: a body takes on the instruction set
// of the wrapper it is inlined into. Left as an ordinary call, the AVX2 wrapper could end up
// running baseline code.
#define LUMARET_FORCE_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define LUMARET_RESTRICT __restrict
#define LUMARET_FORCE_INLINE __forceinline
#else
#define LUMARET_RESTRICT
#define LUMARET_FORCE_INLINE inline
#endif

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define LUMARET_AVX2_DISPATCH 1
#include <immintrin.h>
#else
// With 0, the AVX2 copy, the AVX2 kernel set and the CPU test all drop out, and ChooseKernels
// returns the generic set.
#define LUMARET_AVX2_DISPATCH 0
#endif

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
// MSVC does not define __SSE2__, so its own x64 and 32-bit architecture macros are tested as well.
#define LUMARET_SSE2 1
#include <emmintrin.h>
#else
#define LUMARET_SSE2 0
#endif

namespace lumaret {
namespace transition_detail {
namespace {

// Pixels per inner block, 64 bytes of Argb. The constant trip count is what lets the inner loops
// vectorize; a scalar loop after each finishes the n % 16 pixels left over.
constexpr int kBlock = 16;
using U16 = std::uint16_t;
using U8 = std::uint8_t;

// Two channels at a time: red and blue in one word, green and the unused top byte in the other.
LUMARET_FORCE_INLINE Argb BlendPixel(Argb x, Argb y, Argb a, Argb b) {
    // The weights must add up to 256. A channel then reaches at most 255 * 256 = 65280, which fits
    // its 16-bit half of the word, so blue never carries into red. Example: x = 200, y = 100, a =
    // 64, b = 192 gives (38400 + 6400) >> 8 = 175.
    const Argb rb = (((x & 0xFF00FFu) * b + (y & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
    // These channels were shifted down before the multiply, so their results already stand in bits
    // 8..15 and 24..31; masking off the fractions is enough.
    const Argb ga = (((x >> 8) & 0xFF00FFu) * b + ((y >> 8) & 0xFF00FFu) * a) & 0xFF00FF00u;
    return rb | ga;
}

// Turns the distance of a key below the threshold into the weight of y. A key at or above the
// threshold keeps x, and one at least 256 << shift below it gives y. Example with shift 4:
// threshold 5000 and key 3000 give 2000 >> 4 = 125, so y weighs 125 and x 131.
LUMARET_FORCE_INLINE Argb SoftPixel(Argb x, Argb y, U16 key, int threshold, int shift) {
    int v = threshold - static_cast<int>(key);
    // Clamped before the shift so that a negative number is never shifted right.
    v = v < 0 ? 0 : v;
    v >>= shift;
    // Above 256 the weight of x, 256 - v, would go negative and wrap round in the unsigned
    // multiply.
    v = v > 256 ? 256 : v;
    return BlendPixel(x, y, static_cast<Argb>(v), static_cast<Argb>(256 - v));
}

LUMARET_FORCE_INLINE Argb LumaPick(Argb x, Argb y, U16 noise, int threshold, Argb invert) {
    // Brightness of the y picture, (r + 2g + b) / 4, in 0..255. With invert = 0xFF the XOR gives
    // 255 minus it: r = 200, g = 100, b = 40 gives 110, or 145 inverted.
    const Argb lum = ((((y >> 16) & 0xFFu) + 2 * ((y >> 8) & 0xFFu) + (y & 0xFFu)) >> 2) ^ invert;
    // Brightness fills the high byte and the top eight bits of the noise the low byte, so pixels
    // of equal brightness switch at different thresholds instead of all together. Brightness 110
    // with noise 0x8000 gives 110 * 256 + 128 = 28288.
    const int key = static_cast<int>((lum << 8) | (static_cast<Argb>(noise) >> 8));
    // The comparison yields 1 or 0, and subtracting it from zero gives all ones or all zeros, a
    // select without a branch.
    const Argb m = 0u - static_cast<Argb>(key < threshold);
    return (y & m) | (x & ~m);
}

// Blends and fades work on the bytes of the pixels: each channel is blended on its own in 16 bits, which gives the
// same results as the two-channels-a-word arithmetic of BlendPixel and vectorizes with 16-bit multiplies, which
// every vector unit has.
LUMARET_FORCE_INLINE void BlendBody(Argb* LUMARET_RESTRICT d,
                                    const Argb* LUMARET_RESTRICT f,
                                    const Argb* LUMARET_RESTRICT t,
                                    int n,
                                    int alpha) {
    // Byte pointers may legally alias the pixels, so this view does not break the strict aliasing
    // rule.
    U8* LUMARET_RESTRICT db = reinterpret_cast<U8*>(d);
    const U8* LUMARET_RESTRICT fb = reinterpret_cast<const U8*>(f);
    const U8* LUMARET_RESTRICT tb = reinterpret_cast<const U8*>(t);
    // alpha must lie in 0..256. Both ends are exact: 0 returns f and 256 returns t, since (v *
    // 256) >> 8 is v again. Every weighted sum stays within 65280 and so fits 16 bits.
    const U16 a = static_cast<U16>(alpha);
    const U16 b = static_cast<U16>(256 - alpha);
    const int bytes = 4 * n;
    int i = 0;
    for (; i + 4 * kBlock <= bytes; i += 4 * kBlock) {
        for (int k = 0; k < 4 * kBlock; ++k) {
            db[i + k] = static_cast<U8>((fb[i + k] * b + tb[i + k] * a) >> 8);
        }
    }
    for (; i < bytes; ++i) {
        db[i] = static_cast<U8>((fb[i] * b + tb[i] * a) >> 8);
    }
}

// Scales each channel towards zero: alpha 256 keeps the picture and 0 leaves black, or white with
// flip set. Only whether flip is zero matters here, not which bits it has. Example towards white:
// 200 becomes 55 when inverted, 55 * 128 >> 8 = 27, and inverting back gives 228.
LUMARET_FORCE_INLINE void FadeBody(Argb* LUMARET_RESTRICT d,
                                   const Argb* LUMARET_RESTRICT s,
                                   int n,
                                   int alpha,
                                   Argb flip) {
    U8* LUMARET_RESTRICT db = reinterpret_cast<U8*>(d);
    const U8* LUMARET_RESTRICT sb = reinterpret_cast<const U8*>(s);
    const U16 a = static_cast<U16>(alpha);
    // Towards white the fade works on the inverted channels; the unused top byte (the last of a pixel in memory) is
    // never inverted.
    const U8 x = flip ? 0xFF : 0;
    const int bytes = 4 * n;
    int i = 0;
    for (; i + 4 * kBlock <= bytes; i += 4 * kBlock) {
        for (int k = 0; k < 4 * kBlock; ++k) {
            // i is a multiple of 64 here, so k & 3 alone tells the byte's place within its pixel.
            const U8 m = (k & 3) == 3 ? 0 : x;
            db[i + k] = static_cast<U8>((((sb[i + k] ^ m) * a) >> 8) ^ m);
        }
    }
    for (; i < bytes; ++i) {
        const U8 m = (i & 3) == 3 ? 0 : x;
        db[i] = static_cast<U8>((((sb[i] ^ m) * a) >> 8) ^ m);
    }
}

LUMARET_FORCE_INLINE void SelectMaskBody(Argb* LUMARET_RESTRICT d,
                                         const Argb* LUMARET_RESTRICT f,
                                         const Argb* LUMARET_RESTRICT t,
                                         const U8* LUMARET_RESTRICT mask,
                                         int n) {
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            // Any nonzero mask byte selects t, not just 255 or 1.
            const Argb m = 0u - static_cast<Argb>(mask[i + k] != 0);
            d[i + k] = (t[i + k] & m) | (f[i + k] & ~m);
        }
    }
    for (; i < n; ++i) {
        d[i] = mask[i] ? t[i] : f[i];
    }
}

// Takes t where the key is strictly below the threshold. Threshold 0 therefore leaves f
// everywhere, and it takes 65536 to bring in a pixel with key 65535; that value does not fit 16
// bits, which is why keys are widened to int for the comparison.
LUMARET_FORCE_INLINE void SelectKeyBody(Argb* LUMARET_RESTRICT d,
                                        const Argb* LUMARET_RESTRICT f,
                                        const Argb* LUMARET_RESTRICT t,
                                        const U16* LUMARET_RESTRICT key,
                                        int n,
                                        int threshold) {
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            const Argb m = 0u - static_cast<Argb>(static_cast<int>(key[i + k]) < threshold);
            d[i + k] = (t[i + k] & m) | (f[i + k] & ~m);
        }
    }
    for (; i < n; ++i) {
        d[i] = static_cast<int>(key[i]) < threshold ? t[i] : f[i];
    }
}

// Both loops go through SoftPixel, so a pixel's result does not depend on whether it falls in a
// block or in the remainder. The last key, 65535, is fully blended only once the threshold reaches
// 65535 + (256 << shift), which is 69631 for shift 4. The shift must not be negative.
LUMARET_FORCE_INLINE void SoftKeyBody(Argb* LUMARET_RESTRICT d,
                                      const Argb* LUMARET_RESTRICT f,
                                      const Argb* LUMARET_RESTRICT t,
                                      const U16* LUMARET_RESTRICT key,
                                      int n,
                                      int threshold,
                                      int shift) {
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            d[i + k] = SoftPixel(f[i + k], t[i + k], key[i + k], threshold, shift);
        }
    }
    for (; i < n; ++i) {
        d[i] = SoftPixel(f[i], t[i], key[i], threshold, shift);
    }
}

LUMARET_FORCE_INLINE void LumaSelectBody(Argb* LUMARET_RESTRICT d,
                                         const Argb* LUMARET_RESTRICT f,
                                         const Argb* LUMARET_RESTRICT t,
                                         const U16* LUMARET_RESTRICT noise,
                                         int n,
                                         int threshold,
                                         bool brightFirst) {
    // XOR with 0xFF reverses the brightness order, so bright pixels of t get the low keys and pass
    // the threshold first.
    const Argb invert = brightFirst ? 0xFFu : 0u;
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            d[i + k] = LumaPick(f[i + k], t[i + k], noise[i + k], threshold, invert);
        }
    }
    for (; i < n; ++i) {
        d[i] = LumaPick(f[i], t[i], noise[i], threshold, invert);
    }
}

// Each entry of cols is an index into s and is used unchecked. Entries may repeat or come in any
// order, and s may be shorter or longer than n.
LUMARET_FORCE_INLINE void GatherBody(Argb* LUMARET_RESTRICT d,
                                     const Argb* LUMARET_RESTRICT s,
                                     const int* LUMARET_RESTRICT cols,
                                     int n) {
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        for (int k = 0; k < kBlock; ++k) {
            d[i + k] = s[cols[i + k]];
        }
    }
    for (; i < n; ++i) {
        d[i] = s[cols[i]];
    }
}

// Copies of runs within rows. The C library's copy starts large copies with a string instruction whose set-up costs
// more than a run of a few hundred pixels takes, so runs are copied with plain vector loads and stores.
void CopyGeneric(Argb* d, const Argb* s, int n) {
#if LUMARET_SSE2
    int i = 0;
    // Sixteen pixels per round in four unaligned registers, as a run can start at any pixel of a
    // row.
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 12), e);
    }
    for (; i < n; ++i) {
        d[i] = s[i];
    }
#else
    // n is widened before the multiply; a negative n would become a huge size here, which
    // CopyPixels prevents by its test.
    std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(Argb));
#endif
}

#if LUMARET_AVX2_DISPATCH
// The target attribute allows AVX2 instructions in this function alone, so it may run only after
// the CPU test has passed. A run of 45 pixels is copied as 32, then 8, then 5 single ones.
__attribute__((target("avx2"))) void CopyAvx2(Argb* d, const Argb* s, int n) {
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 16), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 24), e);
    }
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
    }
    for (; i < n; ++i) {
        d[i] = s[i];
    }
}
#endif

// One table of kernels per instruction set. LUMARET_DEFINE_KERNELS fills it by position, so a
// member added or moved here must be added or moved there too.
struct KernelSet {
    void (*copy)(Argb*, const Argb*, int);
    void (*blend)(Argb*, const Argb*, const Argb*, int, int);
    void (*fade)(Argb*, const Argb*, int, int, Argb);
    void (*selectMask)(Argb*, const Argb*, const Argb*, const U8*, int);
    void (*selectKey)(Argb*, const Argb*, const Argb*, const U16*, int, int);
    void (*softKey)(Argb*, const Argb*, const Argb*, const U16*, int, int, int);
    void (*lumaSelect)(Argb*, const Argb*, const Argb*, const U16*, int, int, bool);
    void (*gather)(Argb*, const Argb*, const int*, int);
};

// The same bodies, instantiated once per instruction set.
#define LUMARET_DEFINE_KERNELS(SUFFIX, ATTR)                                                                    \
    ATTR void Blend##SUFFIX(Argb* d, const Argb* f, const Argb* t, int n, int alpha) {                          \
        BlendBody(d, f, t, n, alpha);                                                                           \
    }                                                                                                           \
    ATTR void Fade##SUFFIX(Argb* d, const Argb* s, int n, int alpha, Argb flip) {                               \
        FadeBody(d, s, n, alpha, flip);                                                                         \
    }                                                                                                           \
    ATTR void SelectMask##SUFFIX(Argb* d, const Argb* f, const Argb* t, const U8* mask, int n) {                \
        SelectMaskBody(d, f, t, mask, n);                                                                       \
    }                                                                                                           \
    ATTR void SelectKey##SUFFIX(Argb* d, const Argb* f, const Argb* t, const U16* key, int n, int threshold) {  \
        SelectKeyBody(d, f, t, key, n, threshold);                                                              \
    }                                                                                                           \
    ATTR void SoftKey##SUFFIX(Argb* d, const Argb* f, const Argb* t, const U16* key, int n, int threshold,      \
                              int shift) {                                                                      \
        SoftKeyBody(d, f, t, key, n, threshold, shift);                                                         \
    }                                                                                                           \
    ATTR void LumaSelect##SUFFIX(Argb* d, const Argb* f, const Argb* t, const U16* noise, int n, int threshold, \
                                 bool brightFirst) {                                                            \
        LumaSelectBody(d, f, t, noise, n, threshold, brightFirst);                                              \
    }                                                                                                           \
    ATTR void Gather##SUFFIX(Argb* d, const Argb* s, const int* cols, int n) {                                  \
        GatherBody(d, s, cols, n);                                                                              \
    }                                                                                                           \
    constexpr KernelSet kKernels##SUFFIX = {                                                                    \
        Copy##SUFFIX,      Blend##SUFFIX,   Fade##SUFFIX,       SelectMask##SUFFIX,                             \
        SelectKey##SUFFIX, SoftKey##SUFFIX, LumaSelect##SUFFIX, Gather##SUFFIX};

// The empty second argument leaves the wrappers at the build's baseline instruction set.
// Copy##SUFFIX is not made by the macro, so each copy function has to be defined above this point.
LUMARET_DEFINE_KERNELS(Generic, )
#if LUMARET_AVX2_DISPATCH
LUMARET_DEFINE_KERNELS(Avx2, __attribute__((target("avx2"))))
#endif

KernelSet ChooseKernels() {
#if LUMARET_AVX2_DISPATCH
    // Fills in the CPU data read by the next test, which matters if the first kernel call comes
    // from a static initializer that runs very early.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return kKernelsAvx2;
    }
#endif
    return kKernelsGeneric;
}

// Relaxed order is enough, as the flag guards no other data. Both sets compute the same pixels, so
// a switch between two rows leaves no seam.
std::atomic<bool> portableOnly{false};

// The CPU is tested once, on the first call; initialization of a local static is thread-safe. The
// returned reference stays valid because both tables have static storage.
const KernelSet& Kernels() {
    static const KernelSet best = ChooseKernels();
    return portableOnly.load(std::memory_order_relaxed) ? kKernelsGeneric : best;
}

}  // namespace

// Takes effect from the next kernel call, and passing false goes back to the set chosen for the
// CPU.
void UsePortableKernelsOnly(bool on) {
    portableOnly.store(on, std::memory_order_relaxed);
}

// An empty or negative run does nothing, so callers can pass the width of a span without testing
// it first.
void CopyPixels(Argb* d, const Argb* s, int n) {
    if (n > 0) {
        Kernels().copy(d, s, n);
    }
}

// n may cover a whole picture, as in CrossFade, which passes w * h. The body counts bytes in an
// int, so n must stay below 2^29. At 30 percent CrossFade passes alpha 30 * 256 / 100 = 76.
void BlendRow(Argb* d, const Argb* f, const Argb* t, int n, int alpha) {
    Kernels().blend(d, f, t, n, alpha);
}

// alpha is the share of s that remains, so it falls while a picture fades out: FadeThrough at 20
// percent passes (50 - 20) * 256 / 50 = 153.
void FadeRow(Argb* d, const Argb* s, int n, int alpha, Argb flip) {
    Kernels().fade(d, s, n, alpha, flip);
}

void SelectMaskRow(Argb* d, const Argb* f, const Argb* t, const std::uint8_t* mask, int n) {
    Kernels().selectMask(d, f, t, mask, n);
}

void SelectKeyRow(Argb* d, const Argb* f, const Argb* t, const std::uint16_t* key, int n, int threshold) {
    Kernels().selectKey(d, f, t, key, n, threshold);
}

// For part of a row, all four pointers must be advanced by the same offset, as SoftWipe does with
// blendStart, since key[i] belongs to pixel i.
void SoftKeyRow(Argb* d, const Argb* f, const Argb* t, const std::uint16_t* key, int n, int threshold, int shift) {
    Kernels().softKey(d, f, t, key, n, threshold, shift);
}

// The brightness comes from t, so the new picture decides the order in which its own pixels
// appear, whatever f shows.
void LumaSelectRow(Argb* d,
                   const Argb* f,
                   const Argb* t,
                   const std::uint16_t* noise,
                   int n,
                   int threshold,
                   bool brightFirst) {
    Kernels().lumaSelect(d, f, t, noise, n, threshold, brightFirst);
}

void GatherRow(Argb* d, const Argb* s, const int* cols, int n) {
    Kernels().gather(d, s, cols, n);
}

}  // namespace transition_detail
}  // namespace lumaret

// The decoder's numeric inner loops: long and short IMDCT, polyphase
// matrixing and synthesis windowing with the conversion to 16 bits, in a
// plain floating-point variant and, for the windowing, an SSE variant.
//
// Synthesis ring of one channel: two halves of 17 rows x 16 floats (row r,
// column c at r * 16 + c). Each time slot the matrixing writes one column of
// both halves at the ring position: 2 V[r] into rows 0..15 of this half and
// 2 V[32 + r] into rows 0..16 of the other half, V being the standard's
// 64-value matrixing output, whose other values follow from V[32 - i] =
// -V[i] and V[96 - i] = V[i]. The caller then steps the position back by one
// and toggles the half, so that walking a half's row from the position
// forward meets the slot's history in age order, this half's values at even
// ages and the other half's at odd ones. The window row r holds the 16
// coefficients 16383.5 D[r + 32 c] twice over, so a 16-float read from any
// start 0..16 is the row rotated by that start.
#include "engine/sound/mp3/mp3local.h"

#include <cmath>
#include <cpuid.h>
#include <xmmintrin.h>

Mp3Kernels s_mp3Kernels;
float * s_mp3SynthWindow;

// 2 cos(k pi / 64) for k = 1..31, for fast matrixing variants.
float s_mp3MatrixConstants[32];

static float s_windowArea[17 * 32 + 4];
// [0]: 1 / (2 cos(k pi / 64)) and cos(pi / 4); [1]: the same doubled.
static float s_matrixInverse[2][32];
static float s_cosQuarter[2];
static float s_imdctDct9Cos[4][9]; // cos(l pi (2n + 1) / 18)
static float s_imdctOddScale[9]; // 1 / (2 cos((2n + 1) pi / 36))
static float s_imdctOutScale[18]; // 1 / (2 cos((2n + 1) pi / 72))
static float s_imdctOutScaleNeg[18]; // its negation
static float s_imdctShortCos[6][6]; // cos(pi / 24 (2n + 1) (2k + 1))
static float s_imdctShortWindow[12];
static Mp3Variant s_variant[MP3_KERNEL_COUNT];

static double SynthWindowD (int i) {
    if (i <= 256)
        return s_mp3SynthWindowQ16[i] / 65536.0;
    double mirror = s_mp3SynthWindowQ16[512 - i] / 65536.0;
    return (i % 64) ? -mirror : mirror;
}

void Mp3BuildSynthWindow (double scale) {
    uintptr_t at = ((uintptr_t)s_windowArea + 15) & ~(uintptr_t)15;
    s_mp3SynthWindow = (float *)at;
    for (int r = 0; r < 17; ++r) {
        for (int c = 0; c < 16; ++c) {
            float w = (float)(scale * SynthWindowD(r + 32 * c));
            s_mp3SynthWindow[r * 32 + c] = w;
            s_mp3SynthWindow[r * 32 + 16 + c] = w;
        }
    }
}

void Mp3KernelStartup () {
    const double pi = 3.14159265358979323846;
    Mp3BuildSynthWindow(MP3_WINDOW_SCALE);
    float * constants = s_mp3MatrixConstants;
    for (int k = 1; k < 32; ++k)
        constants[k] = (float)(2.0 * std::cos(k * pi / 64.0));
    s_cosQuarter[0] = (float)std::cos(pi / 4.0);
    s_cosQuarter[1] = 2.0f * s_cosQuarter[0];
    for (int k = 1; k < 32; ++k) {
        s_matrixInverse[0][k] = (float)(1.0 / (2.0 * std::cos(k * pi / 64.0)));
        s_matrixInverse[1][k] = 2.0f * s_matrixInverse[0][k];
    }
    for (int n = 0; n < 4; ++n)
        for (int l = 0; l < 9; ++l)
            s_imdctDct9Cos[n][l] = (float)std::cos(l * pi * (2 * n + 1) / 18.0);
    for (int n = 0; n < 9; ++n)
        s_imdctOddScale[n] = (float)(1.0 / (2.0 * std::cos((2 * n + 1) * pi / 36.0)));
    for (int n = 0; n < 18; ++n) {
        s_imdctOutScale[n] = (float)(1.0 / (2.0 * std::cos((2 * n + 1) * pi / 72.0)));
        s_imdctOutScaleNeg[n] = -s_imdctOutScale[n];
    }
    for (int n = 0; n < 6; ++n)
        for (int k = 0; k < 6; ++k)
            s_imdctShortCos[n][k] = (float)std::cos(pi / 24.0 * (2 * n + 1) * (2 * k + 1));
    for (int i = 0; i < 12; ++i)
        s_imdctShortWindow[i] = (float)std::sin(pi / 12.0 * (i + 0.5));
}

// Out and overlap from the 36 windowed samples, with the frequency
// inversion of odd subbands.
static inline void FinishImdct (const float * z, int subband, float * out, float * overlap) {
    for (int i = 0; i < 18; ++i) {
        out[i] = z[i] + overlap[i];
        overlap[i] = z[i + 18];
    }
    if (subband & 1) {
        for (int i = 1; i < 18; i += 2)
            out[i] = -out[i];
    }
}

// The 9-point DCT-III P[n] = sum over l of v[l] cos(l pi (2n + 1) / 18).
// Output 8 - n takes the same products as output n, the odd ones negated.
// cos(6 theta) is 1/2 for n = 0, 2, 3 and -1 for n = 1; cos(3 theta) is
// sqrt(3)/2, 0, -sqrt(3)/2, -sqrt(3)/2; and n = 1 takes only halves and
// sqrt(3)/2.
__attribute__((always_inline)) static inline void Dct9 (const float * v, float * p) {
    const float half = 0.5f;
    const float root = s_imdctDct9Cos[0][3]; // sqrt(3)/2
    float base = v[0] + v[6] * half;
    float three = v[3] * root;
    {
        const float * c = s_imdctDct9Cos[0];
        float even = base + v[2] * c[2] + v[4] * c[4] + v[8] * c[8];
        float odd = v[1] * c[1] + three + v[5] * c[5] + v[7] * c[7];
        p[0] = even + odd;
        p[8] = even - odd;
    }
    {
        float even = v[0] - v[6] + (v[2] - v[4] - v[8]) * half;
        float odd = (v[1] - v[5] - v[7]) * root;
        p[1] = even + odd;
        p[7] = even - odd;
    }
    for (int n = 2; n < 4; ++n) {
        const float * c = s_imdctDct9Cos[n];
        float even = base + v[2] * c[2] + v[4] * c[4] + v[8] * c[8];
        float odd = v[1] * c[1] - three + v[5] * c[5] + v[7] * c[7];
        p[n] = even + odd;
        p[8 - n] = even - odd;
    }
    p[4] = v[0] - v[2] + v[4] - v[6] + v[8];
}

// The long IMDCT's last stage: the DCT-IV's outputs from the two 9-point
// halves, windowed, into out and the new overlap. The negations (of the
// second overlap half, and of the odd outputs of an odd subband) go into the
// constants and the order of the terms, which is exact.
template <bool TODD>
__attribute__((always_inline)) static inline void FinishImdctLong (const float * e, const float * o, float * out, float * overlap, const float * window) {
#pragma GCC unroll 9
    for (int n = 0; n < 9; ++n) {
        float t = o[n] * s_imdctOddScale[n];
        float negLow = (e[n] + t) * s_imdctOutScaleNeg[n];
        float high = (e[n] - t) * s_imdctOutScale[17 - n];
        // Output 8 - n is odd for odd n, output 9 + n for even n.
        if (TODD && (n & 1))
            out[8 - n] = -overlap[8 - n] - high * window[8 - n];
        else
            out[8 - n] = high * window[8 - n] + overlap[8 - n];
        if (TODD && !(n & 1))
            out[9 + n] = high * window[9 + n] - overlap[9 + n];
        else
            out[9 + n] = overlap[9 + n] - high * window[9 + n];
        overlap[8 - n] = negLow * window[26 - n];
        overlap[9 + n] = negLow * window[27 + n];
    }
}

void Mp3ImdctLongPlain (float * lines, int subband, float * out, float * overlap, const float * window) {
    // The 36 outputs follow from the 18-point DCT-IV y of the lines:
    // x[i] = y[9 + i] for i = 0..8, -y[26 - i] for i = 9..26 and -y[i - 27]
    // for i = 27..35. The DCT-IV comes from a DCT-III of the running sums
    // u[j] = X[j] + X[j - 1], since 2 cos a cos((2k + 1) a) = cos(2k a) +
    // cos((2k + 2) a); the DCT-III splits into two 9-point ones on the even
    // and on the paired odd sums the same way.
    float u[18];
    u[0] = lines[0];
#pragma GCC unroll 17
    for (int j = 1; j < 18; ++j)
        u[j] = lines[j] + lines[j - 1];
    float even[9];
    float odd[9];
    even[0] = u[0];
    odd[0] = u[1];
#pragma GCC unroll 8
    for (int m = 1; m < 9; ++m) {
        even[m] = u[2 * m];
        odd[m] = u[2 * m + 1] + u[2 * m - 1];
    }
    float e[9];
    float o[9];
    Dct9(even, e);
    Dct9(odd, o);
    // y[n] and y[17 - n] meet the same two overlap slots, 8 - n and 9 + n:
    // y[17 - n] gives x[8 - n] and -x[9 + n], y[n] gives -x[26 - n] and
    // -x[27 + n].
    if (subband & 1)
        FinishImdctLong<true>(e, o, out, overlap, window);
    else
        FinishImdctLong<false>(e, o, out, overlap, window);
}

void Mp3ImdctShortPlain (float * lines, int subband, float * out, float * overlap) {
    // Each window's 12 outputs follow from the 6-point DCT-IV y of its
    // lines: y[3 + i] for i = 0..2, -y[8 - i] for i = 3..8 and -y[i - 9] for
    // i = 9..11.
    float z[36] = {};
    for (int w = 0; w < 3; ++w) {
        const float * x = lines + 6 * w;
        float y[6];
        for (int n = 0; n < 6; ++n) {
            const float * c = s_imdctShortCos[n];
            y[n] = x[0] * c[0] + x[1] * c[1] + x[2] * c[2] + x[3] * c[3] + x[4] * c[4] + x[5] * c[5];
        }
        float * at = z + 6 + 6 * w;
        const float * win = s_imdctShortWindow;
        for (int i = 0; i < 3; ++i) {
            at[i] += y[3 + i] * win[i];
            at[3 + i] -= y[5 - i] * win[3 + i];
            at[6 + i] -= y[2 - i] * win[6 + i];
            at[9 + i] -= y[i] * win[9 + i];
        }
    }
    FinishImdct(z, subband, out, overlap);
}

// The unnormalised DCT-II of TN (a power of two, at most 32) values, X[j] =
// sum over k of x[k] cos(j (2k + 1) pi / 2 TN), by halving: the sums and the
// scaled differences of mirrored pairs give the even and the odd outputs.
// Input k is read at x[k * TIN], output j written at out[j * TOUT], so that
// the even half goes straight to its places. With TDOUBLE every output comes
// out doubled, exactly: the first scaling on each output's path takes a
// doubled constant, and output 0, which has none, is doubled at the end.
template <int TN, int TIN, int TOUT, bool TDOUBLE>
static inline void Dct (const float * x, float * out) {
    if constexpr (TN == 2) {
        out[0] = TDOUBLE ? (x[0] + x[TIN]) * 2.0f : x[0] + x[TIN];
        out[TOUT] = (x[0] - x[TIN]) * s_cosQuarter[TDOUBLE];
    } else {
        constexpr int HALF = TN / 2;
        constexpr int STEP = 32 / TN;
        float a[HALF];
        float b[HALF];
#pragma GCC unroll 16
        for (int k = 0; k < HALF; ++k) {
            float lo = x[k * TIN];
            float hi = x[(TN - 1 - k) * TIN];
            a[k] = lo + hi;
            b[k] = (lo - hi) * s_matrixInverse[TDOUBLE][(2 * k + 1) * STEP];
        }
        float odd[HALF];
        Dct<HALF, 1, 2 * TOUT, TDOUBLE>(a, out);
        Dct<HALF, 1, 1, false>(b, odd);
#pragma GCC unroll 16
        for (int m = 0; m < HALF - 1; ++m)
            out[(2 * m + 1) * TOUT] = odd[m] + odd[m + 1];
        out[(TN - 1) * TOUT] = odd[HALF - 1];
    }
}

__attribute__((flatten)) void Mp3SynthMatrixPlain (const float * samples, const float *, int slot, float * thisColumn, float * otherColumn) {
    // 2 V[i] = 2 X[16 + i] of the slot's DCT for i = 0..15, and 2 V[32 + r]
    // = -2 X[16 - r] for r = 0..16, since X[64 - j] = -X[j].
    float x[32];
    Dct<32, 18, 1, true>(samples + slot, x);
#pragma GCC unroll 16
    for (int r = 0; r < 16; ++r)
        thisColumn[r * 16] = x[16 + r];
#pragma GCC unroll 17
    for (int r = 0; r <= 16; ++r)
        otherColumn[r * 16] = -x[16 - r];
}

// Converts with the FPU's current rounding (to nearest, ties to even, by
// default) to 32 bits, then clamps the integer: one fistp and integer
// compares instead of two float compares per sample. A sum beyond the
// 32-bit range (or a NaN) converts to the integer indefinite 0x80000000;
// only then are the floats compared, which keeps the clamp's sign.
static inline void PutRounded (int16_t * out, int stride, int k, float v) {
    auto * sample = (int16_t *)((uint8_t *)out + k * stride);
    int32_t i;
    __asm__("fistpl %0"
            : "=m"(i)
            : "t"(v)
            : "st");
    if (i == INT32_MIN) [[unlikely]] {
        *sample = v >= 32767.0f ? 32767 : -32768;
        return;
    }
    *sample = (int16_t)(i > 32767 ? 32767 : i < -32768 ? -32768
                                                       : i);
}

static void PutSample (int16_t * out, int stride, int k, int16_t v) {
    *(int16_t *)((uint8_t *)out + k * stride) = v;
}

void Mp3SynthWindowPlain (const float * half, const float * window, int position, int16_t * out, int stride, int parity) {
    // Rows 1..15 serve two outputs each, k = m read forward and k = 32 - m
    // read backward: each ring value is loaded once for both. Two partial
    // sums per output keep the FPU's adds from waiting on each other.
    {
        const float * a = half;
        const float * w = window + 16 - position;
        float s0 = a[0] * w[0];
        float s1 = a[1] * w[1];
#pragma GCC unroll 8
        for (int i = 2; i < 16; i += 2) {
            s0 += a[i] * w[i];
            s1 += a[i + 1] * w[i + 1];
        }
        PutRounded(out, stride, 0, s0 + s1);
    }
    for (int m = 1; m < 16; ++m) {
        const float * a = half + m * 16;
        const float * f = window + m * 32 + 16 - position;
        const float * b = window + m * 32 + position + 15;
        float s0 = a[0] * f[0];
        float even = a[0] * b[0];
        float s1 = a[1] * f[1];
        float odd = a[1] * b[-1];
#pragma GCC unroll 8
        for (int i = 2; i < 16; i += 2) {
            s0 += a[i] * f[i];
            even += a[i] * b[-i];
            s1 += a[i + 1] * f[i + 1];
            odd += a[i + 1] * b[-i - 1];
        }
        PutRounded(out, stride, m, s0 + s1);
        PutRounded(out, stride, 32 - m, parity ? odd - even : even - odd);
    }
    {
        const float * a = half + 16 * 16 + (parity ? 0 : 1);
        const float * w = window + 16 * 32 + 16 - position + (parity ? 0 : 1);
        float s0 = a[0] * w[0];
        float s1 = a[2] * w[2];
#pragma GCC unroll 4
        for (int i = 4; i < 16; i += 4) {
            s0 += a[i] * w[i];
            s1 += a[i + 2] * w[i + 2];
        }
        PutRounded(out, stride, 16, s0 + s1);
    }
}

// Transposes four rows' lane sums so that lane r of the result holds row r's
// sum over lanes 0 and 2 (even) and over lanes 1 and 3 (odd).
__attribute__((target("sse"), always_inline)) static inline void SumLanes (__m128 r0, __m128 r1, __m128 r2, __m128 r3, __m128 * even, __m128 * odd) {
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    *even = _mm_add_ps(r0, r2);
    *odd = _mm_add_ps(r1, r3);
}

// The 16-float dot product of a ring row with a window row read forward,
// in four lanes.
__attribute__((target("sse"), always_inline)) static inline __m128 DotForward (const float * a, const float * w) {
    __m128 s0 = _mm_mul_ps(_mm_load_ps(a), _mm_loadu_ps(w));
    __m128 s1 = _mm_mul_ps(_mm_load_ps(a + 4), _mm_loadu_ps(w + 4));
    s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_load_ps(a + 8), _mm_loadu_ps(w + 8)));
    s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_load_ps(a + 12), _mm_loadu_ps(w + 12)));
    return _mm_add_ps(s0, s1);
}

// The same with the window row read backwards from w[15] down to w[0]: lane
// j still pairs a[4g + j] with w[15 - 4g - j], so lanes 0 and 2 hold the even
// terms.
__attribute__((target("sse"), always_inline)) static inline __m128 DotBackward (const float * a, const float * w) {
    constexpr int REVERSE = _MM_SHUFFLE(0, 1, 2, 3);
    __m128 w0 = _mm_loadu_ps(w + 12);
    __m128 w1 = _mm_loadu_ps(w + 8);
    __m128 w2 = _mm_loadu_ps(w + 4);
    __m128 w3 = _mm_loadu_ps(w);
    __m128 s0 = _mm_mul_ps(_mm_load_ps(a), _mm_shuffle_ps(w0, w0, REVERSE));
    __m128 s1 = _mm_mul_ps(_mm_load_ps(a + 4), _mm_shuffle_ps(w1, w1, REVERSE));
    s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_load_ps(a + 8), _mm_shuffle_ps(w2, w2, REVERSE)));
    s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_load_ps(a + 12), _mm_shuffle_ps(w3, w3, REVERSE)));
    return _mm_add_ps(s0, s1);
}

__attribute__((target("sse"))) void Mp3SynthWindowSse (const float * half, const float * window, int position, int16_t * out, int stride, int parity) {
    // Rows 0..15 read forward give outputs 0..15; rows 15 down to 1 read
    // backward give outputs 17..31. Each group of four rows is taken both
    // ways while its ring values are in registers: the backward sums of rows
    // 4g + 3 down to 4g land on outputs 29 - 4g .. 32 - 4g (row 0's backward
    // sum, at 32, is not an output).
    alignas(16) float sums[36];
    const float * forward = window + 16 - position;
    const float * backward = window + position;
    for (int g = 0; g < 4; ++g) {
        const float * a = half + 4 * g * 16;
        const float * f = forward + 4 * g * 32;
        const float * b = backward + 4 * g * 32;
        __m128 even;
        __m128 odd;
        SumLanes(DotForward(a, f), DotForward(a + 16, f + 32), DotForward(a + 32, f + 64), DotForward(a + 48, f + 96), &even, &odd);
        _mm_store_ps(sums + 4 * g, _mm_add_ps(even, odd));
        SumLanes(DotBackward(a + 48, b + 96), DotBackward(a + 32, b + 64), DotBackward(a + 16, b + 32), DotBackward(a, b), &even, &odd);
        _mm_storeu_ps(sums + 29 - 4 * g, parity ? _mm_sub_ps(odd, even) : _mm_sub_ps(even, odd));
    }
    {
        // Row 16 sums its even terms for parity 1 and its odd ones for 0.
        __m128 d = DotForward(half + 16 * 16, forward + 16 * 32);
        __m128 pair = _mm_add_ps(d, _mm_movehl_ps(d, d));
        __m128 pick = parity ? pair : _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(1, 1, 1, 1));
        _mm_store_ss(sums + 16, pick);
    }
    const __m128 hi = _mm_set1_ps(32767.0f);
    const __m128 lo = _mm_set1_ps(-32768.0f);
    for (int k = 0; k < 32; k += 4) {
        __m128 v = _mm_max_ps(_mm_min_ps(_mm_load_ps(sums + k), hi), lo);
        alignas(8) int16_t four[4];
        *(__m64 *)four = _mm_cvtps_pi16(v);
        for (int r = 0; r < 4; ++r)
            PutSample(out, stride, k + r, four[r]);
    }
    _mm_empty();
}

unsigned Mp3CpuFeatures () {
    unsigned a, b, c, d;
    // __get_cpuid_max tests the CPUID instruction itself first (flag bit 21).
    if (__get_cpuid_max(0, nullptr) < 1)
        return 0;
    __cpuid(1, a, b, c, d);
    if (!(d & (1u << 23)))
        return 0;
    unsigned features = MP3_CPU_MMX;
    if (d & (1u << 25))
        features |= MP3_CPU_SSE;
    if (__get_cpuid_max(0x80000000u, nullptr) > 0x80000000u) {
        __cpuid(0x80000001u, a, b, c, d);
        if (d & (1u << 31))
            features |= MP3_CPU_3DNOW;
    }
    return features;
}

void Mp3ChooseKernels (unsigned features) {
    s_mp3Kernels.imdctLong = Mp3ImdctLongPlain;
    s_mp3Kernels.imdctShort = Mp3ImdctShortPlain;
    s_mp3Kernels.synthMatrix = Mp3SynthMatrixPlain;
    s_mp3Kernels.synthWindow = Mp3SynthWindowPlain;
    for (Mp3Variant & v : s_variant)
        v = MP3_VARIANT_PLAIN;
    if (features & MP3_CPU_SSE) {
        s_mp3Kernels.synthWindow = Mp3SynthWindowSse;
        s_variant[MP3_KERNEL_SYNTH_WINDOW] = MP3_VARIANT_SSE;
    }
}

Mp3Variant Mp3KernelVariant (Mp3Kernel kernel) {
    return s_variant[kernel];
}

// The DXT block codec: block decoding by the exact integer rules, and the
// encoder (interpolated and explicit alpha halves; the colour half by a
// principal-axis fit in fixed-point YCbCr and single-step refinement).
#include "engine/gr/img/imglocal.h"

#include <cpuid.h>
#include <cstring>
#include <emmintrin.h>

namespace {

const uint8_t s_remap8[8] = { 1, 7, 6, 5, 4, 3, 2, 0 };
const uint8_t s_remap6[6] = { 0, 2, 3, 4, 5, 1 };

// Every channel lies in 0..2^24 - 1 (the weights of each sum to 65793 or
// less, and the offsets keep Cb and Cr at or above 0), so 32 bits hold the
// channels, their distances and a block's error sum.
struct YCbCr {
    int32_t y;
    int32_t cb;
    int32_t cr;
};

inline YCbCr ToYCbCr (uint32_t c) {
    int32_t r = (int32_t)ImgR(c), g = (int32_t)ImgG(c), b = (int32_t)ImgB(c);
    return { 13992 * r + 47053 * g + 4748 * b, 32897 * b - 7540 * r - 25356 * g + 0x7FFF80, 32897 * r - 29881 * g - 3015 * b + 0x7FFF80 };
}

int64_t FloorShift32 (int64_t v) {
    // An arithmetic shift: floor division by 2^32 for negative values too.
    return v >> 32;
}

uint32_t Clamp255 (int64_t v) {
    return v < 0 ? 0 : v > 255 ? 255
                               : (uint32_t)v;
}

// Back to 8-bit RGB (clamped), as an ARGB 8888 colour with alpha 0.
uint32_t ImgDxtYCbCrToRgb (int64_t y, int64_t cb, int64_t cr) {
    int64_t r = FloorShift32(y * 65536 + cr * 103197 + 0x71A00000LL) - 202;
    int64_t g = FloorShift32(y * 65536 - cb * 12272 - cr * 30688 + 0xE8400000LL) + 83;
    int64_t b = FloorShift32(y * 65536 + cb * 121613 + 0x79B00000LL) - 238;
    return (Clamp255(r) << 16) | (Clamp255(g) << 8) | Clamp255(b);
}

inline uint32_t Abs32 (int32_t v) {
    return (uint32_t)(v < 0 ? -v : v);
}

struct Eval {
    uint32_t error;
    uint32_t indices;
    int32_t sums[3]; // blue, green, red: texel minus entry over opaque texels
};

// The opaque texels of a block being coded: their YCbCr values and places,
// the indices of the transparent ones and the channel sums.
struct Opaque {
    unsigned n;
    YCbCr pts[16];
    // The same channels by plane for the vector evaluation, and a lane mask
    // (all ones for the n texels).
    int32_t planes[3][16];
    int32_t mask[16];
    uint8_t place[16];
    uint32_t transparentIndices; // index 3 at each transparent texel
    int32_t sums[3]; // blue, green, red over the opaque texels
};

// The texels' chosen entries (2 bits each, at their places) and the three
// channel sums for the evaluation's result.
void FinishEval (Eval * eval, uint32_t error, const uint8_t chosen[16], const uint32_t palette[4], const Opaque & block) {
    uint32_t indices = block.transparentIndices;
    unsigned counts[4] = {};
    for (unsigned k = 0; k < block.n; ++k) {
        indices |= (uint32_t)chosen[k] << (2 * block.place[k]);
        ++counts[chosen[k]];
    }
    eval->error = error;
    eval->indices = indices;
    for (unsigned ch = 0; ch < 3; ++ch) {
        int32_t sum = block.sums[ch];
        for (unsigned i = 0; i < 4; ++i)
            sum -= (int32_t)counts[i] * (int32_t)((palette[i] >> (8 * ch)) & 0xFF);
        eval->sums[ch] = sum;
    }
}

// Evaluates the pair: each opaque texel takes the nearest palette entry
// (the first on ties). Returns false, leaving eval unfinished, as soon as
// the error reaches bound: such a pair cannot be better than the best.
bool ImgDxtAssignIndices (Eval * eval, uint16_t c0, uint16_t c1, const Opaque & block, bool transparent, uint32_t bound) {
    // An opaque block keeps its endpoints in four-colour order and a block
    // with transparent texels in three-colour order.
    const uint16_t endpoint[2] = { c0, c1 };
    ASSERT((endpoint[0] > endpoint[1]) == (!transparent));
    uint32_t palette[4];
    ImgDxtColorPalette(palette, c0, c1);
    YCbCr pal[4];
    for (unsigned i = 0; i < 4; ++i)
        pal[i] = ToYCbCr(palette[i]);
    uint32_t error = 0;
    uint8_t chosen[16];
    for (unsigned k = 0; k < block.n; ++k) {
        const YCbCr c = block.pts[k];
        unsigned best = 0;
        uint32_t bestDist = 2 * Abs32(c.y - pal[0].y) + Abs32(c.cb - pal[0].cb) + Abs32(c.cr - pal[0].cr);
        const uint32_t d1 = 2 * Abs32(c.y - pal[1].y) + Abs32(c.cb - pal[1].cb) + Abs32(c.cr - pal[1].cr);
        if (d1 < bestDist) {
            bestDist = d1;
            best = 1;
        }
        const uint32_t d2 = 2 * Abs32(c.y - pal[2].y) + Abs32(c.cb - pal[2].cb) + Abs32(c.cr - pal[2].cr);
        if (d2 < bestDist) {
            bestDist = d2;
            best = 2;
        }
        if (!transparent) {
            const uint32_t d3 = 2 * Abs32(c.y - pal[3].y) + Abs32(c.cb - pal[3].cb) + Abs32(c.cr - pal[3].cr);
            if (d3 < bestDist) {
                bestDist = d3;
                best = 3;
            }
        }
        error += bestDist;
        if (error >= bound)
            return false;
        chosen[k] = (uint8_t)best;
    }
    FinishEval(eval, error, chosen, palette, block);
    return true;
}

// 2 |dY| + |dCb| + |dCr| of four texels to one palette entry p.
__attribute__((target("sse2"), always_inline)) inline __m128i Distance4 (__m128i y, __m128i cb, __m128i cr, const __m128i * p) {
    __m128i dy = _mm_sub_epi32(y, p[0]), dcb = _mm_sub_epi32(cb, p[1]), dcr = _mm_sub_epi32(cr, p[2]);
    const __m128i sy = _mm_srai_epi32(dy, 31), scb = _mm_srai_epi32(dcb, 31), scr = _mm_srai_epi32(dcr, 31);
    dy = _mm_sub_epi32(_mm_xor_si128(dy, sy), sy);
    dcb = _mm_sub_epi32(_mm_xor_si128(dcb, scb), scb);
    dcr = _mm_sub_epi32(_mm_xor_si128(dcr, scr), scr);
    return _mm_add_epi32(_mm_add_epi32(dy, dy), _mm_add_epi32(dcb, dcr));
}

// ImgDxtAssignIndices, four texels at a time with SSE2: the same choices (the
// first entry on ties) and error, the whole block evaluated before the
// error is compared with bound.
__attribute__((target("sse2"), force_align_arg_pointer)) bool AssignIndicesSse2 (Eval * eval, uint16_t c0, uint16_t c1, const Opaque & block, bool transparent, uint32_t bound) {
    const uint16_t endpoint[2] = { c0, c1 };
    ASSERT((endpoint[0] > endpoint[1]) == (!transparent));
    uint32_t palette[4];
    ImgDxtColorPalette(palette, c0, c1);
    const unsigned entries = transparent ? 3 : 4;
    __m128i pal[4][3];
    for (unsigned i = 0; i < entries; ++i) {
        const YCbCr p = ToYCbCr(palette[i]);
        pal[i][0] = _mm_set1_epi32(p.y);
        pal[i][1] = _mm_set1_epi32(p.cb);
        pal[i][2] = _mm_set1_epi32(p.cr);
    }
    __m128i total = _mm_setzero_si128();
    __m128i chosen[4];
    const unsigned groups = (block.n + 3) / 4;
    for (unsigned g = 0; g < groups; ++g) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block.planes[0] + 4 * g));
        const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block.planes[1] + 4 * g));
        const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block.planes[2] + 4 * g));
        __m128i best = Distance4(y, cb, cr, pal[0]);
        __m128i index = _mm_setzero_si128();
        for (unsigned i = 1; i < entries; ++i) {
            // Distances stay below 2^27: the signed comparison is exact.
            const __m128i d = Distance4(y, cb, cr, pal[i]);
            const __m128i less = _mm_cmplt_epi32(d, best);
            best = _mm_or_si128(_mm_and_si128(less, d), _mm_andnot_si128(less, best));
            index = _mm_or_si128(_mm_and_si128(less, _mm_set1_epi32((int)i)), _mm_andnot_si128(less, index));
        }
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block.mask + 4 * g));
        total = _mm_add_epi32(total, _mm_and_si128(best, mask));
        chosen[g] = index;
    }
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
    const uint32_t error = (uint32_t)_mm_cvtsi128_si32(total);
    if (error >= bound)
        return false;
    int32_t lanes[16];
    for (unsigned g = 0; g < groups; ++g)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes + 4 * g), chosen[g]);
    uint8_t picked[16];
    for (unsigned k = 0; k < block.n; ++k)
        picked[k] = (uint8_t)lanes[k];
    FinishEval(eval, error, picked, palette, block);
    return true;
}

bool CpuHasSse2 () {
    unsigned a, b, c, d;
    // __get_cpuid_max tests the CPUID instruction itself first.
    if (__get_cpuid_max(0, nullptr) < 1)
        return false;
    __cpuid(1, a, b, c, d);
    return (d & (1u << 26)) != 0;
}

bool s_vectorEvaluation = CpuHasSse2();

double Clamp32 (double v) {
    if (v < 0)
        return 0;
    if (v > 4294967295.0)
        return 4294967295.0;
    return v;
}

// v (0 to 2^32 - 1, as Clamp32 leaves it) truncated toward zero, from the
// bits of the double: a cast would switch the x87 rounding mode twice, the
// costliest step of the fit.
uint32_t Truncate32 (double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof(bits));
    const int exponent = (int)(bits >> 52) - 1023;
    if (exponent < 0 || exponent > 31)
        return 0;
    const uint64_t mantissa = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    return (uint32_t)(mantissa >> (52 - exponent));
}

void ImgDxtChooseEndpoints (uint16_t * color0, uint16_t * color1, const YCbCr * pts, unsigned n, const YCbCr & lo, const YCbCr & hi) {
    int64_t rangeY = hi.y - lo.y, rangeCb = hi.cb - lo.cb, rangeCr = hi.cr - lo.cr;
    // Channel numbers 0 Y, 1 Cb, 2 Cr.
    unsigned principal;
    if (2 * rangeY >= rangeCb && 2 * rangeY >= rangeCr)
        principal = 0;
    else if (rangeCb >= rangeCr)
        principal = 1;
    else
        principal = 2;
    auto channel = [] (const YCbCr & c, unsigned k) { return k == 0 ? c.y : k == 1 ? c.cb
                                                                                   : c.cr; };

    double minP = (double)channel(lo, principal), maxP = (double)channel(hi, principal);
    int64_t ends[2][3];
    ends[0][principal] = channel(lo, principal);
    ends[1][principal] = channel(hi, principal);
    double sumP = 0;
    for (unsigned i = 0; i < n; ++i)
        sumP += (double)channel(pts[i], principal);
    double meanP = sumP / n;
    for (unsigned k = 0; k < 3; ++k) {
        if (k == principal)
            continue;
        double sxx = 0, sxy = 0, sumO = 0;
        for (unsigned i = 0; i < n; ++i) {
            double p = (double)channel(pts[i], principal) - meanP;
            double o = (double)channel(pts[i], k);
            sxx += p * p;
            sxy += p * o;
            sumO += o;
        }
        double slope = 0, intercept = sumO / n;
        if (sxx >= 1.0 && (sxy / sxx <= 100 && sxy / sxx >= -100)) {
            slope = sxy / sxx;
            intercept = (sumO - sumP * slope) / n;
        }
        ends[0][k] = Truncate32(Clamp32(minP * slope + intercept));
        ends[1][k] = Truncate32(Clamp32(maxP * slope + intercept));
    }
    uint32_t low = ImgDxtYCbCrToRgb(ends[0][0], ends[0][1], ends[0][2]);
    uint32_t high = ImgDxtYCbCrToRgb(ends[1][0], ends[1][1], ends[1][2]);
    *color0 = (uint16_t)(((ImgR(low) * 31 / 255) << 11) | ((ImgG(low) * 63 / 255) << 5) | (ImgB(low) * 31 / 255));
    *color1 = (uint16_t)((((ImgR(high) * 31 + 254) / 255) << 11) | (((ImgG(high) * 63 + 254) / 255) << 5) | ((ImgB(high) * 31 + 254) / 255));
}

// Each colour channel min(255, (c * 255 + a / 2) / a) for alpha a > 0;
// alpha 0 leaves the texel.
uint32_t UnpremultiplyRounded (uint32_t c) {
    uint32_t a = ImgA(c);
    if (!a)
        return c;
    uint32_t ch[3] = { ImgR(c), ImgG(c), ImgB(c) };
    for (uint32_t & x : ch) {
        x = (x * 255 + a / 2) / a;
        if (x > 255)
            x = 255;
    }
    return ImgArgb(a, ch[0], ch[1], ch[2]);
}

uint32_t Expand5 (uint32_t v) {
    return (v << 3) | (v >> 2);
}
uint32_t Expand6 (uint32_t v) {
    return (v << 2) | (v >> 4);
}

} // namespace

bool ImgDxtSetVectorEvaluation (bool on) {
    const bool was = s_vectorEvaluation;
    s_vectorEvaluation = on && CpuHasSse2();
    return was;
}

void ImgDxtColorPalette (uint32_t palette[4], uint16_t color0, uint16_t color1) {
    uint32_t c[2][3];
    const uint16_t e[2] = { color0, color1 };
    for (unsigned i = 0; i < 2; ++i) {
        c[i][0] = ImgUp8From5(e[i] >> 11);
        c[i][1] = ImgUp8From6((e[i] >> 5) & 0x3F);
        c[i][2] = ImgUp8From5(e[i] & 0x1F);
    }
    palette[0] = ImgArgb(255, c[0][0], c[0][1], c[0][2]);
    palette[1] = ImgArgb(255, c[1][0], c[1][1], c[1][2]);
    uint32_t p2[3], p3[3];
    if (color0 > color1) {
        for (unsigned k = 0; k < 3; ++k) {
            p2[k] = (2 * c[0][k] + c[1][k] + 1) / 3;
            p3[k] = (c[0][k] + 2 * c[1][k] + 1) / 3;
        }
        palette[2] = ImgArgb(255, p2[0], p2[1], p2[2]);
        palette[3] = ImgArgb(255, p3[0], p3[1], p3[2]);
    } else {
        for (unsigned k = 0; k < 3; ++k)
            p2[k] = (c[0][k] + c[1][k] + 1) >> 1;
        palette[2] = ImgArgb(255, p2[0], p2[1], p2[2]);
        palette[3] = ImgArgb(0, p2[0], p2[1], p2[2]);
    }
}

void ImgDxtEncodeExplicitAlpha (uint32_t half[2], const uint32_t texels[16]) {
    uint64_t v = 0;
    for (unsigned t = 0; t < 16; ++t)
        v |= (uint64_t)ImgBlendLevel(ImgA(texels[t])) << (4 * t);
    half[0] = (uint32_t)v;
    half[1] = (uint32_t)(v >> 32);
}

void ImgDxtDecodeExplicitAlpha (uint32_t texels[16], const void * half) {
    const uint8_t * b = static_cast<const uint8_t *>(half);
    for (unsigned t = 0; t < 16; ++t) {
        uint32_t v = (b[t / 2] >> (4 * (t & 1))) & 0xF;
        texels[t] = (texels[t] & 0xFFFFFF) | ((17 * v) << 24);
    }
}

uint32_t ImgDxtEncodeInterpAlpha (uint32_t half[2], const uint32_t texels[16]) {
    uint32_t lo = 255, hi = 0;
    bool any0 = false, any255 = false;
    for (unsigned t = 0; t < 16; ++t) {
        uint32_t a = ImgA(texels[t]);
        if (a == 0)
            any0 = true;
        else if (a < lo)
            lo = a;
        if (a == 255)
            any255 = true;
        else if (a > hi)
            hi = a;
    }
    uint32_t lo0 = any0 ? 0 : lo;
    uint32_t hi255 = any255 ? 255 : hi;
    uint32_t a0, a1;
    uint64_t indices = 0;
    if (hi > lo && (hi255 - lo0) * 5 <= (hi - lo) * 7) {
        a0 = hi255;
        a1 = lo0;
        uint32_t range = hi255 - lo0;
        for (unsigned t = 0; t < 16; ++t) {
            uint32_t e = (range / 14 + ImgA(texels[t]) - lo0) * 7 / range;
            ASSERT(e < 8);
            indices |= (uint64_t)s_remap8[e] << (3 * t);
        }
    } else {
        a0 = lo < 254 ? lo : 254;
        a1 = hi > a0 + 1 ? hi : a0 + 1;
        uint32_t range = a1 - a0;
        for (unsigned t = 0; t < 16; ++t) {
            uint32_t a = ImgA(texels[t]);
            uint32_t index;
            if (a == 0)
                index = 6;
            else if (a == 255)
                index = 7;
            else {
                uint32_t e = (range / 10 + a - a0) * 5 / range;
                ASSERT(e < 6);
                index = s_remap6[e];
            }
            indices |= (uint64_t)index << (3 * t);
        }
    }
    half[0] = a0 | (a1 << 8) | ((uint32_t)(indices & 0xFFFF) << 16);
    half[1] = (uint32_t)(indices >> 16);
    return half[0];
}

void ImgDxtDecodeInterpAlpha (uint32_t texels[16], const void * half) {
    const uint8_t * b = static_cast<const uint8_t *>(half);
    uint32_t e0 = b[0], e1 = b[1];
    uint32_t values[8] = { e0, e1 };
    if (e0 > e1) {
        for (unsigned i = 1; i < 7; ++i)
            values[i + 1] = ((7 - i) * e0 + i * e1 + 3) / 7;
    } else {
        for (unsigned i = 1; i < 5; ++i)
            values[i + 1] = ((5 - i) * e0 + i * e1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t indices = ImgDxtInterpIndices(b);
    for (unsigned t = 0; t < 16; ++t)
        texels[t] = (texels[t] & 0xFFFFFF) | (values[(indices >> (3 * t)) & 7] << 24);
}

uint32_t ImgDxtEncodeAlphaBlock (uint32_t half[2], const uint32_t texels[16]) {
    return ImgDxtEncodeInterpAlpha(half, texels);
}

void ImgDxtDecodeAlphaBlock (uint32_t texels[16], const void * half) {
    ImgDxtDecodeInterpAlpha(texels, half);
}

void ImgDxtEncodeColor (uint16_t colors[2], uint32_t * indices, const uint32_t texels[16], uint32_t threshold) {
    Opaque block;
    block.n = 0;
    block.transparentIndices = 0;
    block.sums[0] = block.sums[1] = block.sums[2] = 0;
    YCbCr lo = { INT32_MAX, INT32_MAX, INT32_MAX }, hi = { INT32_MIN, INT32_MIN, INT32_MIN };
    for (unsigned t = 0; t < 16; ++t) {
        const uint32_t x = texels[t];
        if (ImgA(x) < threshold) {
            block.transparentIndices |= 3u << (2 * t);
            continue;
        }
        const YCbCr c = ToYCbCr(x);
        block.pts[block.n] = c;
        block.planes[0][block.n] = c.y;
        block.planes[1][block.n] = c.cb;
        block.planes[2][block.n] = c.cr;
        block.place[block.n++] = (uint8_t)t;
        block.sums[0] += (int32_t)ImgB(x);
        block.sums[1] += (int32_t)ImgG(x);
        block.sums[2] += (int32_t)ImgR(x);
        lo = { c.y < lo.y ? c.y : lo.y, c.cb < lo.cb ? c.cb : lo.cb, c.cr < lo.cr ? c.cr : lo.cr };
        hi = { c.y > hi.y ? c.y : hi.y, c.cb > hi.cb ? c.cb : hi.cb, c.cr > hi.cr ? c.cr : hi.cr };
    }
    const unsigned n = block.n;
    for (unsigned k = 0; k < 16; ++k) {
        block.mask[k] = k < n ? -1 : 0;
        if (k >= n)
            block.planes[0][k] = block.planes[1][k] = block.planes[2][k] = 0;
    }
    if (n == 0) {
        uint32_t d = ImgTo565(texels[0]);
        colors[0] = (uint16_t)(d ? d - 1 : 0);
        colors[1] = (uint16_t)(d ? d : 1);
        *indices = 0xFFFFFFFF;
        return;
    }
    bool transparent = n < 16;

    uint16_t c0, c1;
    ImgDxtChooseEndpoints(&c0, &c1, block.pts, n, lo, hi);
    if (c0 == c1) {
        if ((c1 & 0x1F) == 0x1F)
            c0 = (uint16_t)(c0 - 1);
        else
            c1 = (uint16_t)(c1 + 1);
    }
    if ((c0 > c1) == transparent) {
        uint16_t s = c0;
        c0 = c1;
        c1 = s;
    }

    static const uint16_t s_steps[3] = { 0x1, 0x20, 0x800 };
    static const uint16_t s_masks[3] = { 0x1F, 0x7E0, 0xF800 };
    uint16_t best[2] = { c0, c1 };
    Eval bestEval = {};
    bool haveBest = false;
    uint16_t pair[2] = { c0, c1 };
    unsigned v = 0;
    // The pairs evaluated so far: none of them can beat the best again (a
    // rejected pair was no better than the best of its time, a former best
    // was beaten), so a move back to one is skipped as not helping.
    constexpr unsigned TRIED_MAX = 32;
    uint32_t tried[TRIED_MAX];
    unsigned triedCount = 0;
    for (;;) {
        const uint32_t key = pair[0] | ((uint32_t)pair[1] << 16);
        bool seen = false;
        for (unsigned i = 0; i < triedCount; ++i)
            seen = seen || tried[i] == key;
        if (!seen && triedCount < TRIED_MAX)
            tried[triedCount++] = key;
        Eval eval;
        const uint32_t bound = haveBest ? bestEval.error : UINT32_MAX;
        if (!seen && (s_vectorEvaluation ? AssignIndicesSse2(&eval, pair[0], pair[1], block, transparent, bound) : ImgDxtAssignIndices(&eval, pair[0], pair[1], block, transparent, bound))) {
            haveBest = true;
            bestEval = eval;
            best[0] = pair[0];
            best[1] = pair[1];
            if (eval.error < (uint32_t)n << 19)
                break;
            if (v > 0)
                --v;
        }
        // Moves that leave no valid pair (the endpoints met, so no order
        // can match the block's transparency) are skipped as not helping.
        bool moved = false;
        while (v < 6) {
            unsigned end = v % 2, ch = v / 2;
            pair[0] = best[0];
            pair[1] = best[1];
            uint16_t field = (uint16_t)(pair[end] & s_masks[ch]);
            uint16_t next = bestEval.sums[ch] > 0 ? (uint16_t)(field + s_steps[ch]) : (uint16_t)(field - s_steps[ch]);
            pair[end] = (uint16_t)((pair[end] & ~s_masks[ch]) | (next & s_masks[ch]));
            if ((pair[0] > pair[1]) == transparent) {
                uint16_t s = pair[0];
                pair[0] = pair[1];
                pair[1] = s;
            }
            ++v;
            if ((pair[0] > pair[1]) == (!transparent)) {
                moved = true;
                break;
            }
        }
        if (!moved)
            break;
    }
    colors[0] = best[0];
    colors[1] = best[1];
    *indices = bestEval.indices;
}

void ImgDxtEncodeBlock (uint32_t words[4], uint32_t * resultCount, uint32_t texels[16], uint32_t alphaEnc, uint32_t colorMode) {
    if (colorMode == IMG_DXT_COLOR_LUMINANCE) {
        for (unsigned t = 0; t < 16; ++t) {
            uint32_t c = texels[t];
            uint32_t m = ImgR(c) > ImgG(c) ? ImgR(c) : ImgG(c);
            if (ImgB(c) > m)
                m = ImgB(c);
            texels[t] = (c & 0xFFFFFF) | (m << 24);
        }
    }
    uint32_t count = 0;
    if (alphaEnc == IMG_DXT_ALPHA_EXPLICIT) {
        ImgDxtEncodeExplicitAlpha(words, texels);
        count = 2;
    } else if (alphaEnc == IMG_DXT_ALPHA_INTERP) {
        ImgDxtEncodeInterpAlpha(words, texels);
        count = 2;
    }
    if (colorMode == IMG_DXT_COLOR_NONE) {
        *resultCount = count;
        return;
    }
    if (colorMode == IMG_DXT_COLOR_PREMULTIPLIED || colorMode == IMG_DXT_COLOR_LUMINANCE) {
        // The colour is treated with the alpha the decoder will see.
        if (alphaEnc == IMG_DXT_ALPHA_EXPLICIT)
            ImgDxtDecodeExplicitAlpha(texels, words);
        else if (alphaEnc == IMG_DXT_ALPHA_INTERP)
            ImgDxtDecodeInterpAlpha(texels, words);
        for (unsigned t = 0; t < 16; ++t) {
            uint32_t c = texels[t], a = ImgA(c);
            if (colorMode == IMG_DXT_COLOR_PREMULTIPLIED)
                texels[t] = ImgArgb(a, (ImgR(c) * a + 128) / 255, (ImgG(c) * a + 128) / 255, (ImgB(c) * a + 128) / 255);
            else
                texels[t] = a ? UnpremultiplyRounded(c) : 0;
        }
    }
    uint16_t colors[2];
    uint32_t indices;
    ImgDxtEncodeColor(colors, &indices, texels, alphaEnc == IMG_DXT_ALPHA_1BIT ? 128 : 0);
    words[count] = colors[0] | ((uint32_t)colors[1] << 16);
    words[count + 1] = indices;
    *resultCount = count + 2;
}

void ImgDxtDecodeBlock (uint32_t texels[16], const void * block, uint32_t alphaEnc, uint32_t colorMode) {
    const uint8_t * b = static_cast<const uint8_t *>(block);
    const uint8_t * colorHalf;
    switch (alphaEnc) {
        case IMG_DXT_ALPHA_1BIT:
            colorHalf = b;
            break;
        case IMG_DXT_ALPHA_EXPLICIT:
        case IMG_DXT_ALPHA_INTERP:
            colorHalf = b + 8;
            break;
        default:
            FATAL("No valid case for switch variable 'alphaEnc'");
    }
    if (colorMode == IMG_DXT_COLOR_NONE) {
        for (unsigned t = 0; t < 16; ++t)
            texels[t] = 0;
    } else {
        uint32_t palette[4];
        ImgDxtColorPalette(palette, (uint16_t)ImgRead16(colorHalf), (uint16_t)ImgRead16(colorHalf + 2));
        if (alphaEnc != IMG_DXT_ALPHA_1BIT) {
            for (uint32_t & p : palette)
                p &= 0xFFFFFF;
        }
        uint32_t indices = ImgRead32(colorHalf + 4);
        for (unsigned t = 0; t < 16; ++t)
            texels[t] = palette[(indices >> (2 * t)) & 3];
    }
    if (alphaEnc == IMG_DXT_ALPHA_EXPLICIT)
        ImgDxtDecodeExplicitAlpha(texels, b);
    else if (alphaEnc == IMG_DXT_ALPHA_INTERP)
        ImgDxtDecodeInterpAlpha(texels, b);

    if (colorMode == IMG_DXT_COLOR_PREMULTIPLIED) {
        for (unsigned t = 0; t < 16; ++t)
            texels[t] = UnpremultiplyRounded(texels[t]);
    } else if (colorMode == IMG_DXT_COLOR_LUMINANCE) {
        for (unsigned t = 0; t < 16; ++t) {
            uint32_t c = texels[t], a = ImgA(c);
            texels[t] = ImgArgb(255, (ImgR(c) * a + 128) / 255, (ImgG(c) * a + 128) / 255, (ImgB(c) * a + 128) / 255);
        }
    }
}

void ImgDxtSolidAlphaBlock (uint8_t half[8], uint32_t alpha) {
    ASSERT(alpha <= 0xff);
    half[0] = half[1] = (uint8_t)alpha;
    for (unsigned i = 2; i < 8; ++i)
        half[i] = 0;
}

void ImgDxtSolidColorBlock (uint8_t half[8], uint32_t color, bool threeColor) {
    // Per channel red, green, blue: the codes below and above the value
    // and how many twelfths of the way up it lies.
    const uint32_t values[3] = { ImgR(color), ImgG(color), ImgB(color) };
    const uint32_t bits[3] = { 5, 6, 5 };
    uint32_t first[3], second[3];
    uint32_t sum = 0, m = 0;
    for (unsigned k = 0; k < 3; ++k) {
        uint32_t v = values[k];
        bool six = bits[k] == 6;
        uint32_t lo = six ? (v - v / 64) / 4 : (v - v / 32) / 8;
        uint32_t top = six ? 63 : 31;
        uint32_t f = 0;
        if (lo < top) {
            uint32_t e0 = six ? Expand6(lo) : Expand5(lo);
            uint32_t e1 = six ? Expand6(lo + 1) : Expand5(lo + 1);
            f = (v - e0) * 12 / (e1 - e0);
        }
        if (f < 2) {
            first[k] = second[k] = lo;
        } else if (f < 6) {
            first[k] = lo;
            second[k] = lo + 1;
            sum += f;
            ++m;
        } else if (f < 10) {
            first[k] = lo + 1;
            second[k] = lo;
            sum += 12 - f;
            ++m;
        } else {
            first[k] = second[k] = lo + 1;
        }
    }
    uint32_t a = (first[0] << 11) | (first[1] << 5) | first[2];
    uint32_t b = (second[0] << 11) | (second[1] << 5) | second[2];
    uint32_t w = m ? (sum + m / 2) / m : 0;
    bool mid = threeColor && (w == 5 || w == 6 || m == 0);
    if (m == 0 && !mid) {
        if (b == 0xFFFF) {
            w = 12;
            a -= 1;
        } else {
            w = 0;
            b += 1;
        }
    }
    if (mid != (a <= b)) {
        uint32_t s = a;
        a = b;
        b = s;
        w = 12 - w;
    }
    uint32_t index = mid ? 2 : w < 2 ? 0
        : w < 6                      ? 2
        : w < 10                     ? 3
                                     : 1;
    uint32_t indices = index * 0x55555555u;
    ImgWrite16(half, a);
    ImgWrite16(half + 2, b);
    ImgWrite32(half + 4, indices);
}

ImgDxtKind ImgDxtKindOf (uint32_t format) {
    switch (format) {
        case GR_FORMAT_DXT1:
            return { IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN, 8 };
        case GR_FORMAT_DXT2:
            return { IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PREMULTIPLIED, 16 };
        case GR_FORMAT_DXT3:
            return { IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN, 16 };
        case GR_FORMAT_DXT4:
            return { IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PREMULTIPLIED, 16 };
        case GR_FORMAT_DXT5:
            return { IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN, 16 };
        case GR_FORMAT_DXTA:
            return { IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_NONE, 8 };
        case GR_FORMAT_DXTL:
            return { IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_LUMINANCE, 16 };
        case GR_FORMAT_DXTN:
            return { IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN, 16 };
        default:
            FATAL("No valid case for switch variable 'format'");
    }
}

void ImgDxtDecodeFormat (uint32_t texels[16], const void * block, uint32_t format) {
    ImgDxtKind kind = ImgDxtKindOf(format);
    ImgDxtDecodeBlock(texels, block, kind.alphaEnc, kind.colorMode);
    if (format == GR_FORMAT_DXTA) {
        for (unsigned t = 0; t < 16; ++t)
            texels[t] |= 0xFFFFFF;
    } else if (format == GR_FORMAT_DXTN) {
        for (unsigned t = 0; t < 16; ++t)
            texels[t] = 0xFF000000 | (ImgA(texels[t]) << 16) | (texels[t] & 0xFFFF);
    }
}

uint32_t ImgDxtEncodeFormat (void * block, uint32_t texels[16], uint32_t format) {
    ImgDxtKind kind = ImgDxtKindOf(format);
    if (format == GR_FORMAT_DXTN) {
        for (unsigned t = 0; t < 16; ++t)
            texels[t] = (ImgR(texels[t]) << 24) | 0x800000 | (texels[t] & 0xFFFF);
    }
    uint32_t words[4], count;
    ImgDxtEncodeBlock(words, &count, texels, kind.alphaEnc, kind.colorMode);
    uint8_t * out = static_cast<uint8_t *>(block);
    for (uint32_t i = 0; i < count; ++i)
        ImgWrite32(out + 4 * i, words[i]);
    return count;
}

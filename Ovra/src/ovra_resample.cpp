/*
 * Turns PCM frames at a moving fixed-point position into interleaved floats. Templates pair a
 * reader, which converts one stored sample to float, with an interpolator, which blends
 * neighbouring frames, and the Run loops apply the pair to every channel and advance the position.
 * Dispatch picks the reader once per call, so no format test sits inside a loop. Some 16-bit cases
 * take an SSE2 route instead, which has to leave the same position behind as the plain loops. The
 * kernels keep no stream state; the caller's ResamplePosition carries it from one block to the
 * next.
 */
#include "Ovra/src/ovra_resample.h"
#include "Ovra/src/ovra_os.h"
#include <emmintrin.h>

using namespace ovra;

namespace {

struct Pcm8 {
    static float at (const void * s, int64_t i) { return (float)static_cast<const int8_t *>(s)[i] * 0.0078125f; }
};
struct Pcm16 {
    static float at (const void * s, int64_t i) { return (float)static_cast<const int16_t *>(s)[i] * (1.0f / 32768.0f); }
};
struct Pcm24 {
    static float at (const void * s, int64_t i) {
        const uint8_t * b = static_cast<const uint8_t *>(s) + i * 3;
        // The three bytes go into the top of the word so that the shift down copies the sign bit:
        // 00 00 80 becomes 0x80000000, then -8388608, which scales to -1.0.
        int32_t v = (int32_t)((uint32_t)b[0] << 8 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 24) >> 8;
        return (float)v * (1.0f / 8388608.0f);
    }
};
struct Pcm32 {
    // A float holds 24 significant bits, so large samples are rounded: 2147483647 comes out as
    // exactly 1.0.
    static float at (const void * s, int64_t i) { return (float)static_cast<const int32_t *>(s)[i] * (1.0f / 2147483648.0f); }
};
struct PcmFloat {
    static float at (const void * s, int64_t i) { return static_cast<const float *>(s)[i]; }
};

// Unsigned addition wraps, and a sum below the old fraction reveals the carry: 0xC0000000 plus
// 0x80000000 leaves 0x40000000 and moves the index on by one extra frame.
inline void Advance (ResamplePosition * p, ResamplePosition step) {
    uint32_t fraction = p->m_fraction + step.m_fraction;
    p->m_index += step.m_index + (fraction < p->m_fraction ? 1u : 0u);
    p->m_fraction = fraction;
}

// Drops the fraction instead of rounding it, so a position of 2.9 still yields frame 2.
struct None {
    template <class F>
    static float eval (const void * s, int64_t base, int, float) {
        return F::at(s, base);
    }
};

// Reads the following frame even when t is zero, so one frame of look-ahead must exist. Neighbours
// of the same channel lie ch samples apart.
struct Linear {
    template <class F>
    static float eval (const void * s, int64_t base, int ch, float t) {
        float y0 = F::at(s, base), y1 = F::at(s, base + ch);
        return y0 * (1.0f - t) + y1 * t;
    }
};

// A Catmull-Rom curve through frames -1 to +2, in nested form. It meets y0 at t = 0 and y1 at t =
// 1; halfway, the four weights are -1/16, 9/16, 9/16 and -1/16.
struct Cubic {
    template <class F>
    static float eval (const void * s, int64_t base, int ch, float t) {
        float ym1 = F::at(s, base - ch), y0 = F::at(s, base), y1 = F::at(s, base + ch), y2 = F::at(s, base + 2 * ch);
        return y0 + t * (t * (2.0f * y1 + ym1 - (5.0f * y0 + y2) * 0.5f + t * (y2 + 3.0f * (y0 - y1) - ym1) * 0.5f) + (y1 - ym1) * 0.5f);
    }
};

// A fifth-degree polynomial over frames -2 to +3, the widest reach of the kernels, which sets the
// history and look-ahead the caller must supply. The coefficients cancel to y0 at t = 0 and to y1
// at t = 1, so changing one alone would make the curve jump between frames.
struct Spline {
    template <class F>
    static float eval (const void * s, int64_t base, int ch, float t) {
        float ym2 = F::at(s, base - 2 * ch), ym1 = F::at(s, base - ch), y0 = F::at(s, base);
        float y1 = F::at(s, base + ch), y2 = F::at(s, base + 2 * ch), y3 = F::at(s, base + 3 * ch);
        return y0 + t / 24.0f * (2.0f * (ym2 - y2) + 16.0f * (y1 - ym1) + t * (16.0f * (ym1 + y1) - ym2 - 30.0f * y0 - y2 + t * (66.0f * y1 - 70.0f * y0 - 33.0f * y2 + 7.0f * y3 + 39.0f * ym1 - 9.0f * ym2 + t * (126.0f * y0 - 124.0f * y1 + 61.0f * y2 - 64.0f * ym1 - 12.0f * y3 + 13.0f * ym2 + t * (25.0f * (ym1 - y2) + 50.0f * (y1 - y0) + 5.0f * (y3 - ym2))))));
    }
};

// The result can reach 1.0, because 0xFFFFFFFF / 2^32 rounds up in a float. The interpolators then
// give the next frame's value, so this does no harm.
inline float Fraction (uint32_t fraction) {
    return (float)((double)fraction * (1.0 / 4294967296.0));
}

// Mono and stereo have their channel count fixed, so that their loops are
// unrolled and kept in registers.
template <class K, class F, int C>
void RunFixed (float * out, uint32_t length, const void * source, ResamplePosition * position, ResamplePosition step) {
    uint32_t fraction = position->m_fraction, index = position->m_index;
    for (uint32_t f = 0; f < length; ++f) {
        float t = Fraction(fraction);
        // Widened before multiplying, since a 32-bit index times the channel count may not fit in
        // 32 bits.
        int64_t base = (int64_t)index * C;
        for (int c = 0; c < C; ++c)
            *out++ = K::template eval<F>(source, base + c, C, t);
        uint32_t next = fraction + step.m_fraction;
        index += step.m_index + (next < fraction ? 1u : 0u);
        fraction = next;
    }
    position->m_fraction = fraction;
    position->m_index = index;
}

template <class K, class F>
void Run (float * out, uint32_t length, const void * source, ResamplePosition * position, ResamplePosition step, int channels) {
    if (channels == 1)
        return RunFixed<K, F, 1>(out, length, source, position, step);
    if (channels == 2)
        return RunFixed<K, F, 2>(out, length, source, position, step);
    for (uint32_t f = 0; f < length; ++f) {
        float t = Fraction(position->m_fraction);
        int64_t base = (int64_t)position->m_index * channels;
        for (int c = 0; c < channels; ++c)
            *out++ = K::template eval<F>(source, base + c, channels, t);
        // Moves once per frame, after the last channel, because all channels of a frame share one
        // position.
        Advance(position, step);
    }
}

// Linear PCM16 with SSE: four frames of one channel, or two of two, per
// vector; t is the fraction's top 31 bits.
__attribute__((target("sse2"))) void LinearPcm16Sse (float * out, uint32_t length, const int16_t * s, ResamplePosition * position, ResamplePosition step, int channels) {
    // Index and fraction joined in one 64-bit number, so a plain addition carries from the
    // fraction into the index without a test.
    uint64_t p = (uint64_t)position->m_index << 32 | position->m_fraction;
    const uint64_t st = (uint64_t)step.m_index << 32 | step.m_fraction;
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    const __m128 tScale = _mm_set1_ps(1.0f / 2147483648.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    uint32_t f = 0;
    if (channels == 1) {
        for (; f + 4 <= length; f += 4, out += 4) {
            uint64_t p1 = p + st, p2 = p1 + st, p3 = p2 + st;
            const int16_t * a = s + (p >> 32);
            const int16_t * b = s + (p1 >> 32);
            const int16_t * c = s + (p2 >> 32);
            const int16_t * d = s + (p3 >> 32);
            // The set intrinsic takes the highest lane first, so a, the earliest frame, lands in
            // lane 0 and is stored first.
            __m128 y0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_set_epi32(d[0], c[0], b[0], a[0])), scale);
            __m128 y1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_set_epi32(d[1], c[1], b[1], a[1])), scale);
            // The conversion to float treats lanes as signed, so the fraction is halved to stay
            // positive: 0x80000000 becomes 0x40000000, and tScale turns that into 0.5.
            __m128i fraction = _mm_set_epi32((int32_t)((uint32_t)p3 >> 1), (int32_t)((uint32_t)p2 >> 1), (int32_t)((uint32_t)p1 >> 1), (int32_t)((uint32_t)p >> 1));
            __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(fraction), tScale);
            _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(y0, _mm_sub_ps(one, t)), _mm_mul_ps(y1, t)));
            p = p3 + st;
        }
    } else {
        // Every channel count other than 1 is handled as stereo here, so callers must pass only 1
        // or 2.
        for (; f + 2 <= length; f += 2, out += 4) {
            uint64_t p1 = p + st;
            const int16_t * a = s + (p >> 32) * 2;
            const int16_t * b = s + (p1 >> 32) * 2;
            __m128 y0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_set_epi32(b[1], b[0], a[1], a[0])), scale);
            __m128 y1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_set_epi32(b[3], b[2], a[3], a[2])), scale);
            int32_t ta = (int32_t)((uint32_t)p >> 1), tb = (int32_t)((uint32_t)p1 >> 1);
            // Both channels of a frame need the same t, hence each fraction fills two lanes.
            __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_set_epi32(tb, tb, ta, ta)), tScale);
            _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(y0, _mm_sub_ps(one, t)), _mm_mul_ps(y1, t)));
            p = p1 + st;
        }
    }
    // The position must be stored before the tail runs, because Run starts from it. The tail is up
    // to three mono frames or one stereo frame, and it gets the original s since the index counts
    // from there.
    position->m_fraction = (uint32_t)p;
    position->m_index = (uint32_t)(p >> 32);
    if (f < length)
        Run<Linear, Pcm16>(out, length - f, s, position, step, channels);
}

// A step of exactly one over 16-bit data is a conversion: eight samples a
// vector, each the plain kernel's value exactly (x / 32768).
__attribute__((target("sse2"))) void CopyPcm16Sse (float * out, uint32_t samples, const int16_t * s) {
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    uint32_t i = 0;
    for (; i + 8 <= samples; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        // Pairing each sample with itself puts it in the upper half of a 32-bit lane, and the
        // arithmetic shift then extends its sign: 0xFFFE becomes 0xFFFEFFFE, then -2.
        __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
    }
    for (; i < samples; ++i)
        out[i] = Pcm16::at(s, i);
}

template <class K>
void Dispatch (float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    // The Run loops check nothing themselves, so bad arguments end here with output and position
    // unchanged.
    if (!out || !source || !position || channels <= 0)
        return;
    switch (format) {
        case FormatPcm8:
            Run<K, Pcm8>(out, length, source, position, step, channels);
            break;
        case FormatPcm16:
            Run<K, Pcm16>(out, length, source, position, step, channels);
            break;
        case FormatPcm24:
            Run<K, Pcm24>(out, length, source, position, step, channels);
            break;
        case FormatPcm32:
            Run<K, Pcm32>(out, length, source, position, step, channels);
            break;
        case FormatPcmFloat:
            Run<K, PcmFloat>(out, length, source, position, step, channels);
            break;
        // An unknown format writes no samples and leaves the position where it was.
        default:
            break;
    }
}

} // namespace

void ovra::ResampleNone(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    // The pointer and channel checks are repeated here because this route bypasses Dispatch. Any
    // starting fraction will do, as this kernel ignores it.
    if (format == FormatPcm16 && step.m_index == 1 && step.m_fraction == 0 && out && source && position && channels > 0 && OsVectorPaths()) {
        CopyPcm16Sse(out, length * (uint32_t)channels, static_cast<const int16_t *>(source) + (int64_t)position->m_index * channels);
        // A whole step leaves the fraction alone, so adding the frame count to the index matches
        // what the plain loop does.
        position->m_index += length;
        return;
    }
    Dispatch<None>(out, length, source, format, position, step, channels);
}

void ovra::ResampleLinear(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    // The vector routine has no checks of its own and knows only mono and stereo; everything else
    // goes through Dispatch.
    if (format == FormatPcm16 && (channels == 1 || channels == 2) && out && source && position && OsVectorPaths()) {
        LinearPcm16Sse(out, length, static_cast<const int16_t *>(source), position, step, channels);
        return;
    }
    Dispatch<Linear>(out, length, source, format, position, step, channels);
}

void ovra::ResampleCubic(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    Dispatch<Cubic>(out, length, source, format, position, step, channels);
}

void ovra::ResampleSpline(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    Dispatch<Spline>(out, length, source, format, position, step, channels);
}

ResampleKernel ovra::ResampleKernelFor(int method, ResamplePosition step) {
    // Tested before the method, so even a cubic or spline request gets the copy. With a whole step
    // the fraction never changes, and the copy ignores whatever fraction the position holds.
    if (step.m_index == 1 && step.m_fraction == 0)
        return ResampleNone;
    switch (method) {
        case OVRA_RESAMPLE_NONE:
            return ResampleNone;
        case OVRA_RESAMPLE_CUBIC:
            return ResampleCubic;
        case OVRA_RESAMPLE_SPLINE:
            return ResampleSpline;
        // Takes the linear method and also any number that is not known.
        default:
            return ResampleLinear;
    }
}

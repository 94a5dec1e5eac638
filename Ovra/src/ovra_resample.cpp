#include "Ovra/src/ovra_resample.h"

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
        int32_t v = (int32_t)((uint32_t)b[0] << 8 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 24) >> 8;
        return (float)v * (1.0f / 8388608.0f);
    }
};
struct Pcm32 {
    static float at (const void * s, int64_t i) { return (float)static_cast<const int32_t *>(s)[i] * (1.0f / 2147483648.0f); }
};
struct PcmFloat {
    static float at (const void * s, int64_t i) { return static_cast<const float *>(s)[i]; }
};

inline void Advance (ResamplePosition * p, ResamplePosition step) {
    uint32_t fraction = p->m_fraction + step.m_fraction;
    p->m_index += step.m_index + (fraction < p->m_fraction ? 1u : 0u);
    p->m_fraction = fraction;
}

struct None {
    template <class F>
    static float eval (const void * s, int64_t base, int, float) {
        return F::at(s, base);
    }
};

struct Linear {
    template <class F>
    static float eval (const void * s, int64_t base, int ch, float t) {
        float y0 = F::at(s, base), y1 = F::at(s, base + ch);
        return y0 * (1.0f - t) + y1 * t;
    }
};

struct Cubic {
    template <class F>
    static float eval (const void * s, int64_t base, int ch, float t) {
        float ym1 = F::at(s, base - ch), y0 = F::at(s, base), y1 = F::at(s, base + ch), y2 = F::at(s, base + 2 * ch);
        return y0 + t * (t * (2.0f * y1 + ym1 - (5.0f * y0 + y2) * 0.5f + t * (y2 + 3.0f * (y0 - y1) - ym1) * 0.5f) + (y1 - ym1) * 0.5f);
    }
};

struct Spline {
    template <class F>
    static float eval (const void * s, int64_t base, int ch, float t) {
        float ym2 = F::at(s, base - 2 * ch), ym1 = F::at(s, base - ch), y0 = F::at(s, base);
        float y1 = F::at(s, base + ch), y2 = F::at(s, base + 2 * ch), y3 = F::at(s, base + 3 * ch);
        return y0 + t / 24.0f * (2.0f * (ym2 - y2) + 16.0f * (y1 - ym1) + t * (16.0f * (ym1 + y1) - ym2 - 30.0f * y0 - y2 + t * (66.0f * y1 - 70.0f * y0 - 33.0f * y2 + 7.0f * y3 + 39.0f * ym1 - 9.0f * ym2 + t * (126.0f * y0 - 124.0f * y1 + 61.0f * y2 - 64.0f * ym1 - 12.0f * y3 + 13.0f * ym2 + t * (25.0f * (ym1 - y2) + 50.0f * (y1 - y0) + 5.0f * (y3 - ym2))))));
    }
};

template <class K, class F>
void Run (float * out, uint32_t length, const void * source, ResamplePosition * position, ResamplePosition step, int channels) {
    for (uint32_t f = 0; f < length; ++f) {
        float t = (float)((double)position->m_fraction * (1.0 / 4294967296.0));
        int64_t base = (int64_t)position->m_index * channels;
        for (int c = 0; c < channels; ++c)
            *out++ = K::template eval<F>(source, base + c, channels, t);
        Advance(position, step);
    }
}

template <class K>
void Dispatch (float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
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
        default:
            break;
    }
}

} // namespace

void ovra::ResampleNone(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    Dispatch<None>(out, length, source, format, position, step, channels);
}

void ovra::ResampleLinear(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    Dispatch<Linear>(out, length, source, format, position, step, channels);
}

void ovra::ResampleCubic(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    Dispatch<Cubic>(out, length, source, format, position, step, channels);
}

void ovra::ResampleSpline(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels) {
    Dispatch<Spline>(out, length, source, format, position, step, channels);
}

ResampleKernel ovra::ResampleKernelFor(int method, ResamplePosition step) {
    if (step.m_index == 1 && step.m_fraction == 0)
        return ResampleNone;
    switch (method) {
        case OVRA_RESAMPLE_NONE:
            return ResampleNone;
        case OVRA_RESAMPLE_CUBIC:
            return ResampleCubic;
        case OVRA_RESAMPLE_SPLINE:
            return ResampleSpline;
        default:
            return ResampleLinear;
    }
}

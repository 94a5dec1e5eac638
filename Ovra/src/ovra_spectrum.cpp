/*
 * Turns one channel of an interleaved ring into magnitudes. SpectrumCompute copies windowed,
 * scaled frames into the workspace, SpectrumFft transforms them in place, and the results are
 * picked out of their bit-reversed places. The workspace is overwritten by each query, so two
 * queries must not share one at the same time.
 */
#include "Ovra/src/ovra_spectrum.h"
#include "Ovra/src/ovra_dsp_effect.h"
#include <cmath>

using namespace ovra;

namespace {

// Mirrors the low bits of value and drops higher ones: with 3 bits, 1 (001) becomes 4 (100).
uint32_t Reverse (uint32_t value, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (value & 1u);
        value >>= 1;
    }
    return r;
}

// Divides by n, not n - 1, so the window is periodic: Hanning is 0 at i = 0 and 1 at n / 2, and
// its second zero would fall on frame n, which is not read.
float Weight (int window, int i, int n) {
    const float x = (float)i / (float)n;
    switch (window) {
        case SpectrumTriangle:
            return 1.0f - std::fabs(2.0f * x - 1.0f);
        case SpectrumHamming:
            return 0.54f - 0.46f * TableCos(x);
        case SpectrumHanning:
            return 0.5f * (1.0f - TableCos(x));
        case SpectrumBlackman:
            return 0.42f - 0.5f * TableCos(x) + 0.08f * TableCos(2.0f * x);
        case SpectrumBlackmanHarris:
            return 0.35875f - 0.48829f * TableCos(x) + 0.14128f * TableCos(2.0f * x) - 0.01168f * TableCos(3.0f * x);
        default:
            return 1.0f;
    }
}

} // namespace

OvraResult ovra::SpectrumFft(SpectrumWorkspace * workspace, int n) {
    if (n <= 0 || n > 14)
        return ResultOk;
    float(*bins)[2] = workspace->m_bins;
    uint32_t half = (1u << n) / 2;
    const float step = 1.0f / (float)(1u << n);
    for (int s = 0; s < n; ++s, half /= 2) {
        const uint32_t groups = 1u << s;
        for (uint32_t j = 0; j < groups; ++j) {
            // Angles are fractions of a turn, so the cosine a quarter turn back is the sine. With
            // n = 3, s = 1, j = 1, Reverse(2) is 2 and e is 0.25, which multiplies b by -i.
            const float e = (float)Reverse(2 * j, n) * step;
            const float c = TableCos(e), t = TableCos(e - 0.25f);
            const uint32_t first = j * 2 * half;
            for (uint32_t k = first; k < first + half; ++k) {
                float * a = bins[k];
                float * b = bins[k + half];
                const float re = c * b[0] + t * b[1];
                const float im = c * b[1] - t * b[0];
                // b is written first because it needs the old value of a.
                b[0] = a[0] - re;
                b[1] = a[1] - im;
                a[0] += re;
                a[1] += im;
            }
        }
    }
    return ResultOk;
}

OvraResult ovra::SpectrumCompute(SpectrumWorkspace * workspace, const float * history, uint32_t start, uint32_t length, float * outMagnitudes, int count, int channelOffset, int channelCount, int window) {
    if (!workspace || !history || !outMagnitudes || length == 0 || count < OVRA_SPECTRUM_MIN || count > OVRA_SPECTRUM_MAX || (count & (count - 1)) || channelOffset < 0 || channelOffset >= channelCount)
        return ResultInvalidParameter;
    int n = 0;
    while ((1 << n) < count)
        ++n;
    uint32_t p = start % length;
    for (int i = 0; i < count; ++i) {
        const float s = history[(size_t)channelOffset + (size_t)p * (size_t)channelCount];
        workspace->m_bins[i][0] = s * Weight(window, i, count) / (float)count;
        // Both parts are set, so nothing of an earlier query remains.
        workspace->m_bins[i][1] = 1e-8f;
        if (++p >= length)
            p = 0;
    }
    SpectrumFft(workspace, n);
    for (int i = 0; i < count / 2; ++i) {
        const float * bin = workspace->m_bins[Reverse((uint32_t)i, n)];
        // A tone of amplitude 0.3 centred on a bin has a scaled bin of 0.15 under the rectangle
        // and gives 0.375; from amplitude 0.8 up the cap holds it at 1.
        const float magnitude = std::sqrt(bin[0] * bin[0] + bin[1] * bin[1]) * 2.5f;
        outMagnitudes[i] = magnitude > 1.0f ? 1.0f : magnitude;
    }
    return ResultOk;
}

// Spectrum analysis of a unit's history ring: a windowed radix-2 FFT of
// one channel, answered as magnitudes.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

constexpr int OVRA_SPECTRUM_MIN = 128;
constexpr int OVRA_SPECTRUM_MAX = 16384;

enum SpectrumWindow : int {
    SpectrumRectangle = 0,
    SpectrumTriangle = 1,
    SpectrumHamming = 2,
    SpectrumHanning = 3,
    SpectrumBlackman = 4,
    SpectrumBlackmanHarris = 5,
};

// The bins a transform works on in place; a caller keeps one and reuses
// it for every query.
struct SpectrumWorkspace {
    float m_bins[OVRA_SPECTRUM_MAX][2];
};

// Transforms the first 2^n bins in place; they end in bit-reversed order.
OvraResult SpectrumFft (SpectrumWorkspace * workspace, int n);

// Reads count frames (a power of two, 128 to 16384) of one channel from
// the interleaved ring from start on, wrapping at length, and writes
// count / 2 magnitudes, each at most 1. A window not listed is the
// rectangle.
OvraResult SpectrumCompute (SpectrumWorkspace * workspace, const float * history, uint32_t start, uint32_t length, float * outMagnitudes, int count, int channelOffset, int channelCount, int window);

} // namespace ovra

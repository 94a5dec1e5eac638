// The resampling kernels of the source units: PCM in any linear format,
// read at a 32.32 fixed-point position advanced by a fixed-point step per
// output frame, written as interleaved floats. The caller keeps two frames
// of history before and three frames of look-ahead after the data it
// hands in.
#pragma once
#include "Ovra/src/ovra.h"
#include <cstdint>

namespace ovra {

struct ResamplePosition {
    uint32_t m_fraction;
    uint32_t m_index;
};

constexpr int OVRA_RESAMPLE_NONE = 0;
constexpr int OVRA_RESAMPLE_LINEAR = 1;
constexpr int OVRA_RESAMPLE_CUBIC = 2;
constexpr int OVRA_RESAMPLE_SPLINE = 3;

using ResampleKernel = void (*)(float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels);

void ResampleNone (float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels);
void ResampleLinear (float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels);
void ResampleCubic (float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels);
void ResampleSpline (float * out, uint32_t length, const void * source, uint32_t format, ResamplePosition * position, ResamplePosition step, int channels);
// The kernel of a method number; a step of exactly 1 always copies.
ResampleKernel ResampleKernelFor (int method, ResamplePosition step);

} // namespace ovra

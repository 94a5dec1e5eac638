/*
 * Checks the resampling kernels against hand-computed values, then checks the SSE2 routes against
 * the plain loops. The first tests cover interpolation, format conversion, the carry of the
 * position, channel layout and the choice of kernel. The last two run the same input with vector
 * paths switched off and on, and compare both the samples and the final position, since a wrong
 * position would only show up in the next block.
 */
#include "Ovra/src/ovra_os.h"
#include "Ovra/src/ovra_resample.h"
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace ovra;

namespace {

const ResampleKernel s_kernels[] = { ResampleNone, ResampleLinear, ResampleCubic, ResampleSpline };

// Starting at frame 2 in half steps, the reads fall on 2, 2.5, 3 and so on; 3.5, for instance,
// lies between 3000 and -2000 and gives 500. Six half steps end at frame 5.
TEST(Resample, HalfStepsAlternateSamplesAndMidpoints) {
    // Two frames of history before the data, three after.
    const int16_t source[] = { 0, 0, 1000, 3000, -2000, 0, 0, 0 };
    std::vector<float> out(6, 9.0f);
    ResamplePosition position = { 0, 2 };
    ResampleLinear(out.data(), 6, source, FormatPcm16, &position, { 0x80000000u, 0 }, 1);
    const float expected[] = { 1000, 2000, 3000, 500, -2000, -1000 };
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i] / 32768.0f) << i;
    EXPECT_EQ(position.m_index, 5u);
    EXPECT_EQ(position.m_fraction, 0u);
}

// At t = 0 the terms of the neighbours vanish, so exact equality is expected. The spline reads
// frames 1 to 7 here, which uses the array to its last element.
TEST(Resample, AtAWholePositionEveryKernelGivesTheSample) {
    const float source[] = { 0.3f, -0.7f, 0.11f, 0.5f, -0.25f, 0.9f, 0.4f, 0.2f };
    for (ResampleKernel kernel : s_kernels) {
        float out[2] = {};
        ResamplePosition position = { 0, 3 };
        kernel(out, 2, source, FormatPcmFloat, &position, { 0, 1 }, 1);
        EXPECT_EQ(out[0], 0.5f);
        EXPECT_EQ(out[1], -0.25f);
    }
}

TEST(Resample, FormatsConvertToFloat) {
    const uint8_t pcm24[] = { 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F };
    float out[2] = {};
    ResamplePosition position = { 0, 0 };
    ResampleNone(out, 2, pcm24, FormatPcm24, &position, { 0, 1 }, 1);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 8388607.0f / 8388608.0f);
    // With a constant signal the interpolation weights must sum to one, so a quarter-frame
    // position still has to give 0.5 from every kernel.
    const int32_t pcm32[8] = { 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30, 1 << 30 };
    for (ResampleKernel kernel : s_kernels) {
        float value = 0.0f;
        ResamplePosition at = { 0x40000000u, 2 };
        kernel(&value, 1, pcm32, FormatPcm32, &at, { 0, 1 }, 1);
        EXPECT_FLOAT_EQ(value, 0.5f);
    }
    const int8_t pcm8[] = { -128, 64 };
    position = { 0, 0 };
    ResampleNone(out, 2, pcm8, FormatPcm8, &position, { 0, 1 }, 1);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);
    float untouched[2] = { 7.0f, 7.0f };
    position = { 0, 0 };
    // The test counts on 6 being no known format, so that Dispatch reaches its default case and
    // neither writes nor advances.
    ResampleLinear(untouched, 2, pcm8, 6, &position, { 0, 1 }, 1);
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(position.m_index, 0u);
}

// Initialisers list the fraction first, so the step is two frames and one fraction unit. The
// fraction wraps to zero and the index becomes 3 + 2 + 1 = 6.
TEST(Resample, TheFractionCarriesIntoTheIndex) {
    const int16_t source[16] = {};
    float out[2] = {};
    ResamplePosition position = { 0xFFFFFFFFu, 3 };
    ResampleNone(out, 1, source, FormatPcm16, &position, { 1, 2 }, 1);
    EXPECT_EQ(position.m_fraction, 0u);
    EXPECT_EQ(position.m_index, 6u);
}

TEST(Resample, ChannelsShareOnePositionAndTheStepOfOneCopies) {
    const int16_t stereo[] = { 0, 0, 0, 0, 100, -100, 300, -300, 0, 0, 0, 0, 0, 0 };
    float out[4] = {};
    ResamplePosition position = { 0x80000000u, 2 };
    // Position 2.5 lies between the frames (100, -100) and (300, -300). Mixing up the channels
    // would give values near zero instead of plus and minus 200.
    ResampleLinear(out, 1, stereo, FormatPcm16, &position, { 0, 1 }, 2);
    EXPECT_FLOAT_EQ(out[0], 200.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[1], -200.0f / 32768.0f);
    EXPECT_EQ(ResampleKernelFor(OVRA_RESAMPLE_SPLINE, { 0, 1 }), ResampleNone);
    // One fraction unit above a step of one is enough for the requested method to be honoured.
    EXPECT_EQ(ResampleKernelFor(OVRA_RESAMPLE_CUBIC, { 1, 1 }), ResampleCubic);
    EXPECT_EQ(ResampleKernelFor(9, { 1, 0 }), ResampleLinear);
}

} // namespace

namespace {

TEST(Resample, VectorLinearEqualsThePlainKernel) {
    ASSERT_TRUE(OsCpuHasSse2());
    // A fixed seed gives the same samples on every run.
    std::mt19937 random(64);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<int16_t> source(2 * 2000);
    for (int16_t & v : source)
        v = (int16_t)sample(random);
    const double steps[] = { 0.5, 44100.0 / 48000.0, 48000.0 / 44100.0, 2.3, 1.0 / 3.0 };
    for (int channels : { 1, 2 }) {
        for (double stepValue : steps) {
            // Length 3 is below the mono vector size, 101 leaves a one-frame tail, and 512 divides
            // evenly. The largest step reaches about frame 1180, well inside the 2000 stereo
            // frames.
            for (uint32_t length : { 3u, 101u, 512u }) {
                SCOPED_TRACE(testing::Message() << channels << " channels, step " << stepValue << ", " << length << " frames");
                // The step scaled by 2^32 splits into index and fraction: 2.3 gives index 2, with
                // the 0.3 in the lower half.
                uint64_t fixed = (uint64_t)(stepValue * 4294967296.0);
                ResamplePosition step = { (uint32_t)fixed, (uint32_t)(fixed >> 32) };
                ResamplePosition plainAt = { 0x9E3779B9u, 2 }, vectorAt = plainAt;
                std::vector<float> plain(length * channels), vector(length * channels);
                OsSetVectorPaths(false);
                ResampleLinear(plain.data(), length, source.data(), FormatPcm16, &plainAt, step, channels);
                OsSetVectorPaths(true);
                ResampleLinear(vector.data(), length, source.data(), FormatPcm16, &vectorAt, step, channels);
                // A tolerance is needed because the vector route drops the lowest fraction bit and
                // rounds t differently. The positions are integers and must match exactly.
                for (size_t i = 0; i < plain.size(); ++i)
                    ASSERT_NEAR(vector[i], plain[i], 1e-6f) << i;
                EXPECT_EQ(vectorAt.m_index, plainAt.m_index);
                EXPECT_EQ(vectorAt.m_fraction, plainAt.m_fraction);
            }
        }
    }
}

// A step of one over 16-bit data, mono to six channels and lengths around the
// vector's eight samples, from a position inside the data: the vector copy
// gives the plain kernel's floats bit for bit and the same position.
TEST(Resample, VectorStepOfOneEqualsThePlainKernel) {
    ASSERT_TRUE(OsCpuHasSse2());
    std::vector<int16_t> source = { -32768, 32767, -1, 0, 1, 12345, -12345, 2, -2, 32766, -32767, 7 };
    // Extends the edge values with varied ones, wrapping to 16 bits: the first is -32768 * 3 + 17,
    // stored as -32751. Forty frames of six channels cover the furthest read, frame 33.
    while (source.size() < 6 * 40)
        source.push_back((int16_t)(source[source.size() - 12] * 3 + 17));
    const ResamplePosition step = { 0, 1 };
    for (int channels : { 1, 2, 6 }) {
        for (uint32_t length : { 1u, 3u, 4u, 5u, 8u, 31u }) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << length << " frames");
            // The fraction is not zero, to show that the copy leaves it as it was.
            ResamplePosition plainAt = { 0x12345678u, 3 }, vectorAt = plainAt;
            std::vector<float> plain(length * channels + 1, -9.0f), vector(length * channels + 1, -9.0f);
            OsSetVectorPaths(false);
            ResampleNone(plain.data(), length, source.data(), FormatPcm16, &plainAt, step, channels);
            OsSetVectorPaths(true);
            ResampleNone(vector.data(), length, source.data(), FormatPcm16, &vectorAt, step, channels);
            EXPECT_EQ(0, std::memcmp(plain.data(), vector.data(), plain.size() * sizeof(float)));
            EXPECT_EQ(vector[0], (float)source[3 * channels] / 32768.0f); // from the position's frame
            EXPECT_EQ(vector.back(), -9.0f); // nothing past the frames asked for
            EXPECT_EQ(vectorAt.m_index, plainAt.m_index);
            EXPECT_EQ(vectorAt.m_fraction, plainAt.m_fraction);
        }
    }
}

} // namespace

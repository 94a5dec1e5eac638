/*
 * Tests the transform alone against a directly summed one, then the whole query against tones
 * whose magnitudes can be worked out by hand. The SpectrumRing fixture writes a tone into a stereo
 * ring with fill and queries channel 1 with spectrum, so each test calls fill first. The later
 * cases cover the windows, the cap at 1, a shifted ring and refused arguments.
 */
#include "Ovra/src/ovra_spectrum.h"
#include <cmath>
#include <complex>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace ovra;

namespace {

constexpr double PI = 3.14159265358979323846;

uint32_t Reverse (uint32_t v, int bits) {
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i, v >>= 1)
        r = (r << 1) | (v & 1u);
    return r;
}

TEST(Spectrum, TheTransformMatchesADirectOneInBitReversedOrder) {
    // The workspace takes 128 KiB, so it is kept on the heap rather than the stack.
    auto workspace = std::make_unique<SpectrumWorkspace>();
    std::srand(7);
    for (int n : { 1, 3, 7, 10 }) {
        SCOPED_TRACE(n);
        const int size = 1 << n;
        std::vector<std::complex<double>> x((size_t)size);
        for (int i = 0; i < size; ++i) {
            x[(size_t)i] = { std::rand() / (double)RAND_MAX - 0.5, std::rand() / (double)RAND_MAX - 0.5 };
            workspace->m_bins[i][0] = (float)x[(size_t)i].real();
            workspace->m_bins[i][1] = (float)x[(size_t)i].imag();
        }
        ASSERT_EQ(SpectrumFft(workspace.get(), n), ResultOk);
        for (int k = 0; k < size; ++k) {
            std::complex<double> sum = 0;
            // The negative angle fixes the sign convention: a transform with the opposite sign
            // would put bin k's value at size - k.
            for (int i = 0; i < size; ++i)
                sum += x[(size_t)i] * std::polar(1.0, -2 * PI * k * i / size);
            const float * bin = workspace->m_bins[Reverse((uint32_t)k, n)];
            // The tolerance grows with size because the sums do: float rounding adds up over more
            // terms.
            ASSERT_NEAR(bin[0], sum.real(), 2e-3 * size) << k;
            ASSERT_NEAR(bin[1], sum.imag(), 2e-3 * size) << k;
        }
    }
}

class SpectrumRing : public ::testing::Test {
protected:
    // A stereo ring: a tone on channel 1, its negation on channel 0.
    void fill (uint32_t length, double bin, double amplitude, uint32_t offset = 0) {
        m_ring.assign((size_t)length * 2, 0.0f);
        for (uint32_t i = 0; i < length; ++i) {
            // offset is the ring frame that holds the tone's first sample; bin counts cycles per
            // 1024 frames, so it is the peak's index in a 1024-frame query.
            const uint32_t p = (i + offset) % length;
            const float v = (float)(amplitude * std::sin(2 * PI * bin * i / 1024));
            m_ring[(size_t)p * 2 + 1] = v;
            m_ring[(size_t)p * 2] = -v;
        }
    }
    std::vector<float> spectrum (uint32_t start, int count, int window) {
        // Sized to count although half of it is written, so a test can see the -1 left in the
        // upper half.
        std::vector<float> out((size_t)count, -1.0f);
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(SpectrumCompute(m_workspace.get(), m_ring.data(), start, (uint32_t)(m_ring.size() / 2), out.data(), count, 1, 2, window), ResultOk);
        return out;
    }
    std::unique_ptr<SpectrumWorkspace> m_workspace = std::make_unique<SpectrumWorkspace>();
    std::vector<float> m_ring;
};

TEST_F(SpectrumRing, AToneOnBin64PeaksThere) {
    fill(4096, 64, 0.3);
    const std::vector<float> out = spectrum(0, 1024, SpectrumRectangle);
    // 512 magnitudes written, the rest untouched.
    EXPECT_EQ(out[512], -1.0f);
    // 64 whole cycles fit the 1024 frames, so nothing leaks: half the amplitude, 0.15, times 2.5
    // is 0.375.
    EXPECT_NEAR(out[64], 0.3 / 2 * 2.5, 1e-3);
    for (int i = 0; i < 512; ++i) {
        if (i != 64) {
            ASSERT_LT(out[(size_t)i], 1e-3) << i;
        }
    }
    // A window not in the table is the rectangle; a Hanning window
    // halves the peak and spreads it to the neighbours.
    const std::vector<float> unknown = spectrum(0, 1024, 9);
    EXPECT_EQ(std::vector<float>(unknown.begin(), unknown.begin() + 512), std::vector<float>(out.begin(), out.begin() + 512));
    const std::vector<float> hann = spectrum(0, 1024, SpectrumHanning);
    // The Hanning window averages 0.5, so the peak falls to 0.1875, and each neighbour gets half
    // of that, 0.09375.
    EXPECT_NEAR(hann[64], 0.3 / 4 * 2.5, 2e-3);
    EXPECT_NEAR(hann[63], 0.3 / 8 * 2.5, 2e-3);
    EXPECT_LT(hann[60], 1e-3);
    // Each shaped window may widen the peak but must not move it off bin 64.
    for (int window = SpectrumTriangle; window <= SpectrumBlackmanHarris; ++window) {
        const std::vector<float> w = spectrum(0, 1024, window);
        for (int i = 0; i < 512; ++i) {
            if (i != 64) {
                ASSERT_LT(w[(size_t)i], w[64]) << window << " " << i;
            }
        }
    }
}

TEST_F(SpectrumRing, LoudBinsAreCappedAndTheWindowWraps) {
    // Amplitude 1: 0.5 before scaling, reported as 1.
    fill(2048, 32, 1.0);
    EXPECT_EQ(spectrum(0, 1024, SpectrumRectangle)[32], 1.0f);
    // The window starting 300 frames before the ring's end wraps to its
    // start and reads what an unwrapped ring holds.
    fill(2048, 32, 0.2, 1748);
    const std::vector<float> wrapped = spectrum(1748, 256, SpectrumHamming);
    fill(2048, 32, 0.2, 0);
    // The tone was moved by 1748 frames and so was the start, so both queries read identical
    // samples and the results must match exactly, not just closely.
    const std::vector<float> straight = spectrum(0, 256, SpectrumHamming);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(wrapped[(size_t)i], straight[(size_t)i]) << i;
    // Sizes outside 128..16384 or not powers of two, and channels outside
    // the frame, are refused.
    std::vector<float> out(16384);
    // One count is too small, one is not a power of two and one is too large.
    for (int count : { 64, 1000, 32768 })
        EXPECT_EQ(SpectrumCompute(m_workspace.get(), m_ring.data(), 0, 2048, out.data(), count, 0, 2, 0), ResultInvalidParameter) << count;
    // In a two-channel frame the valid offsets are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(SpectrumCompute(m_workspace.get(), m_ring.data(), 0, 2048, out.data(), 128, 2, 2, 0), ResultInvalidParameter);
}

} // namespace

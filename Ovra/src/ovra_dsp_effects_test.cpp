#include "Ovra/lib/sfx/foreverb/aSfxDsp.h"
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

constexpr double PI = 3.14159265358979323846;

// A tone per channel, different per channel, at amplitude a.
std::vector<float> Tones (uint32_t frames, int channels, int rate, double a = 0.5) {
    std::vector<float> v((size_t)frames * (size_t)channels);
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[(size_t)f * (size_t)channels + (size_t)c] = (float)(a * std::sin(2 * PI * 220.0 * (c + 1) * f / rate) + 0.2 * a * std::sin(2 * PI * 3100.0 * f / rate));
    return v;
}

double Limit16 (double v) {
    return v > 32767 ? 32767 : v < -32768 ? -32768
                                          : std::trunc(v);
}

class Effects : public ::testing::Test {
protected:
    void SetUp () override {
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
        m_system->m_outputChannels = 2;
        m_start = MemGetStats().m_bytesInUse;
    }
    void TearDown () override {
        for (DSPI * u : m_units)
            u->release(true);
        // Every line, ring and buffer the effects allocated goes back.
        EXPECT_EQ(MemGetStats().m_bytesInUse, m_start);
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    }
    DSPI * create (int type, int rate = 48000) {
        m_system->m_outputRate = rate;
        DSPI * u = nullptr;
        EXPECT_EQ(m_system->createDSPByType(type, &u), ResultOk);
        if (u)
            m_units.push_back(u);
        return u;
    }
    static std::vector<float> run (DSPI * u, const std::vector<float> & in, int channels) {
        std::vector<float> out(in.size(), -99.0f);
        EXPECT_EQ(u->m_description.m_read(&u->m_state, const_cast<float *>(in.data()), out.data(), (uint32_t)(in.size() / (size_t)channels), channels, channels), ResultOk);
        return out;
    }
    // Runs the input through in blocks of the given frame count.
    static std::vector<float> runBlocks (DSPI * u, const std::vector<float> & in, int channels, uint32_t block) {
        std::vector<float> out(in.size(), -99.0f);
        const uint32_t frames = (uint32_t)(in.size() / (size_t)channels);
        for (uint32_t f = 0; f < frames; f += block) {
            const uint32_t n = frames - f < block ? frames - f : block;
            const size_t at = (size_t)f * (size_t)channels;
            EXPECT_EQ(u->m_description.m_read(&u->m_state, const_cast<float *>(in.data()) + at, out.data() + at, n, channels, channels), ResultOk);
        }
        return out;
    }
    static float get (DSPI * u, int index, char * text = nullptr) {
        float value = -1;
        char own[16];
        EXPECT_EQ(u->getParameter(index, &value, text ? text : own, 16), ResultOk);
        return value;
    }
    OvraSystemHandle m_system = nullptr;
    std::vector<DSPI *> m_units;
    uint32_t m_start = 0;
};

TEST_F(Effects, DescriptionsAndParameterTables) {
    struct Case {
        int type;
        const char * name;
        int channels, parameters, index;
        float min, max, def;
        const char * defaultText;
    } cases[] = {
        { OVRA_DSP_TYPE_OSCILLATOR, "Ovra Oscillator", 1, 2, 0, 0, 5, 0, "sine" },
        { OVRA_DSP_TYPE_OSCILLATOR, "Ovra Oscillator", 1, 2, 1, 1, 22000, 220, "220.00" },
        { OVRA_DSP_TYPE_ECHO, "Ovra Echo", 0, 5, 0, 1, 5000, 500, "500.00" },
        { OVRA_DSP_TYPE_ECHO, "Ovra Echo", 0, 5, 1, 0, 1, 0.5f, "50.0" },
        { OVRA_DSP_TYPE_ECHO, "Ovra Echo", 0, 5, 2, 0, 16, 0, "0" },
        { OVRA_DSP_TYPE_ECHO, "Ovra Echo", 0, 5, 3, 0, 1, 1, "100.0" },
        { OVRA_DSP_TYPE_ECHO, "Ovra Echo", 0, 5, 4, 0, 1, 1, "100.0" },
        { OVRA_DSP_TYPE_FLANGE, "Ovra Flange", 0, 4, 0, 0, 1, 0.45f, "45.0" },
        { OVRA_DSP_TYPE_FLANGE, "Ovra Flange", 0, 4, 1, 0, 1, 0.55f, "55.0" },
        { OVRA_DSP_TYPE_FLANGE, "Ovra Flange", 0, 4, 2, 0.01f, 1, 1, "1.00" },
        { OVRA_DSP_TYPE_FLANGE, "Ovra Flange", 0, 4, 3, 0, 20, 0.1f, "0.10" },
        { OVRA_DSP_TYPE_DISTORTION, "Ovra Distortion", 0, 1, 0, 0, 1, 0.5f, "0.50" },
        { OVRA_DSP_TYPE_NORMALIZE, "Ovra Normalize", 0, 3, 0, 0, 20000, 5000, "5000.00" },
        { OVRA_DSP_TYPE_NORMALIZE, "Ovra Normalize", 0, 3, 1, 0, 1, 0.1f, "0.10" },
        { OVRA_DSP_TYPE_NORMALIZE, "Ovra Normalize", 0, 3, 2, 0, 100000, 20, "20.00" },
        { OVRA_DSP_TYPE_CHORUS, "Ovra Chorus", 0, 8, 0, 0, 1, 0.5f, "0.50" },
        { OVRA_DSP_TYPE_CHORUS, "Ovra Chorus", 0, 8, 4, 0, 100, 40, "40.00" },
        { OVRA_DSP_TYPE_CHORUS, "Ovra Chorus", 0, 8, 5, 0, 20, 0.8f, "0.80" },
        { OVRA_DSP_TYPE_CHORUS, "Ovra Chorus", 0, 8, 6, 0, 1, 0.03f, "0.03" },
        { OVRA_DSP_TYPE_CHORUS, "Ovra Chorus", 0, 8, 7, 0, 1, 0, "0.00" },
        { OVRA_DSP_TYPE_ITECHO, "Ovra IT Echo", 0, 5, 0, 0, 100, 50, "50.0" },
        { OVRA_DSP_TYPE_ITECHO, "Ovra IT Echo", 0, 5, 1, 0, 100, 50, "50.0" },
        { OVRA_DSP_TYPE_ITECHO, "Ovra IT Echo", 0, 5, 2, 1, 2000, 500, "500.00" },
        { OVRA_DSP_TYPE_ITECHO, "Ovra IT Echo", 0, 5, 3, 1, 2000, 500, "500.00" },
        { OVRA_DSP_TYPE_ITECHO, "Ovra IT Echo", 0, 5, 4, 0, 1, 0, "off" },
        { OVRA_DSP_TYPE_REVERB, "Ovra Reverb", 0, 6, 0, 0, 1, 0.5f, "0.50" },
        { OVRA_DSP_TYPE_REVERB, "Ovra Reverb", 0, 6, 2, 0, 1, 0.33f, "0.33" },
        { OVRA_DSP_TYPE_REVERB, "Ovra Reverb", 0, 6, 3, 0, 1, 0.66f, "0.66" },
        { OVRA_DSP_TYPE_REVERB, "Ovra Reverb", 0, 6, 5, 0, 1, 0, "NORMAL" },
        { OVRA_DSP_TYPE_PITCHSHIFT, "Ovra Pitch Shifter", 0, 4, 0, 0.5f, 2, 1, "1.00" },
        { OVRA_DSP_TYPE_PITCHSHIFT, "Ovra Pitch Shifter", 0, 4, 1, 256, 4096, 1024, "1024" },
        { OVRA_DSP_TYPE_PITCHSHIFT, "Ovra Pitch Shifter", 0, 4, 3, 0, 16, 0, "0" },
        { OVRA_DSP_TYPE_COMPRESSOR, "Ovra Compressor", 0, 4, 0, -60, 0, 0, "0.00" },
        { OVRA_DSP_TYPE_COMPRESSOR, "Ovra Compressor", 0, 4, 1, 10, 200, 50, "50.00" },
        { OVRA_DSP_TYPE_COMPRESSOR, "Ovra Compressor", 0, 4, 2, 20, 1000, 50, "50.00" },
        { OVRA_DSP_TYPE_COMPRESSOR, "Ovra Compressor", 0, 4, 3, 0, 30, 0, "0.00" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        DSPI * u = create(c.type);
        ASSERT_NE(u, nullptr);
        char name[32] = {};
        uint32_t version = 0;
        int channels = -1, count = 0;
        ASSERT_EQ(u->getInfo(name, &version, &channels, nullptr, nullptr), ResultOk);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(version, 0x10100u);
        EXPECT_EQ(channels, c.channels);
        ASSERT_EQ(u->getNumParameters(&count), ResultOk);
        EXPECT_EQ(count, c.parameters);
        float min = 0, max = 0;
        ASSERT_EQ(u->getParameterInfo(c.index, nullptr, nullptr, nullptr, 0, &min, &max), ResultOk);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        char text[16] = {};
        // Values kept scaled read back within float rounding.
        EXPECT_NEAR(get(u, c.index, text), c.def, 1e-6);
        EXPECT_STREQ(text, c.defaultText);
        // Out-of-range values store the nearest end.
        ASSERT_EQ(u->setParameter(c.index, c.max + 1000.0f), ResultOk);
        EXPECT_NEAR(get(u, c.index), c.type == OVRA_DSP_TYPE_ITECHO && c.index == 4 ? 1.0f : c.max, 1e-6);
        ASSERT_EQ(u->setParameter(c.index, c.min - 1000.0f), ResultOk);
        EXPECT_NEAR(get(u, c.index), c.min, 1e-6);
        // An index the effect does not know succeeds and writes nothing;
        // the distortion reads every index as its level.
        if (c.type != OVRA_DSP_TYPE_DISTORTION) {
            float untouched = -7.0f;
            char none[32] = "x";
            EXPECT_EQ(u->m_description.m_setParameter(&u->m_state, 9, 1.0f), ResultOk);
            EXPECT_EQ(u->m_description.m_getParameter(&u->m_state, 9, &untouched, none), ResultOk);
            EXPECT_EQ(untouched, -7.0f);
            EXPECT_STREQ(none, "x");
        }
    }
}

TEST_F(Effects, ValuesReadBackInTheirOwnUnits) {
    DSPI * itEcho = create(OVRA_DSP_TYPE_ITECHO);
    ASSERT_NE(itEcho, nullptr);
    char text[16];
    ASSERT_EQ(itEcho->setParameter(4, 0.7f), ResultOk);
    EXPECT_EQ(get(itEcho, 4, text), 1.0f);
    EXPECT_STREQ(text, "on");
    ASSERT_EQ(itEcho->setParameter(0, 25.0f), ResultOk);
    EXPECT_EQ(get(itEcho, 0, text), 25.0f);
    EXPECT_STREQ(text, "25.0");
    DSPI * distortion = create(OVRA_DSP_TYPE_DISTORTION);
    ASSERT_NE(distortion, nullptr);
    ASSERT_EQ(distortion->m_description.m_setParameter(&distortion->m_state, 3, 0.25f), ResultOk);
    float level = 0;
    ASSERT_EQ(distortion->m_description.m_getParameter(&distortion->m_state, 7, &level, nullptr), ResultOk);
    EXPECT_EQ(level, 0.25f);
    DSPI * osc = create(OVRA_DSP_TYPE_OSCILLATOR);
    ASSERT_NE(osc, nullptr);
    const char * names[] = { "sine", "square", "saw up", "saw down", "triangle", "noise" };
    for (int t = 0; t < 6; ++t) {
        ASSERT_EQ(osc->setParameter(0, (float)t + 0.9f), ResultOk);
        EXPECT_EQ(get(osc, 0, text), (float)t);
        EXPECT_STREQ(text, names[t]);
    }
}

// Every effect but the oscillator copies a block whose channels are all
// masked off bit for bit, and a masked channel inside a processed block.
TEST_F(Effects, MaskedChannelsPassBitForBit) {
    const int types[] = { OVRA_DSP_TYPE_REVERB, OVRA_DSP_TYPE_ECHO, OVRA_DSP_TYPE_FLANGE, OVRA_DSP_TYPE_DISTORTION, OVRA_DSP_TYPE_NORMALIZE, OVRA_DSP_TYPE_CHORUS, OVRA_DSP_TYPE_ITECHO, OVRA_DSP_TYPE_COMPRESSOR };
    constexpr int CHANNELS = 2;
    std::vector<float> in = Tones(3000, CHANNELS, 48000, 0.9);
    for (int type : types) {
        SCOPED_TRACE(type);
        DSPI * u = create(type);
        ASSERT_NE(u, nullptr);
        // Short delays so that the echoes reach the block.
        if (type == OVRA_DSP_TYPE_ECHO || type == OVRA_DSP_TYPE_CHORUS) {
            ASSERT_EQ(u->setParameter(type == OVRA_DSP_TYPE_ECHO ? 0 : 4, 10.0f), ResultOk);
        }
        if (type == OVRA_DSP_TYPE_ITECHO) {
            ASSERT_EQ(u->setParameter(2, 10.0f), ResultOk);
            ASSERT_EQ(u->setParameter(3, 10.0f), ResultOk);
        }
        if (type == OVRA_DSP_TYPE_COMPRESSOR) {
            ASSERT_EQ(u->setParameter(0, -20.0f), ResultOk);
        }
        u->m_state.m_speakerMask = 0xFFFC;
        std::vector<float> out = run(u, in, CHANNELS);
        EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(float)), 0);
        u->m_state.m_speakerMask = 0x0002;
        out = run(u, in, CHANNELS);
        bool changed = false;
        for (size_t i = 0; i < in.size(); i += CHANNELS) {
            ASSERT_EQ(std::memcmp(&out[i], &in[i], sizeof(float)), 0) << i;
            changed = changed || out[i + 1] != in[i + 1];
        }
        EXPECT_TRUE(changed);
        // No input: success, and the output is not written.
        std::vector<float> untouched(8, 3.0f);
        EXPECT_EQ(u->m_description.m_read(&u->m_state, nullptr, untouched.data(), 4, 2, 2), ResultOk);
        EXPECT_EQ(untouched[0], 3.0f);
    }
}

TEST_F(Effects, DistortionCurves) {
    DSPI * u = create(OVRA_DSP_TYPE_DISTORTION);
    ASSERT_NE(u, nullptr);
    const std::vector<float> in = { 1.0f, -1.0f, 0.5f, -0.5f, 0.0f, 0.1f, 2.0f, -0.25f };
    struct Case {
        float level;
        double k;
    } cases[] = { { 0.0f, 0.0 }, { 0.5f, 2.0 }, { 0.9f, 18.0 }, { 1.0f, 19994.682 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(u->setParameter(0, c.level), ResultOk);
        const std::vector<float> out = run(u, in, 2);
        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR(out[i], (1 + c.k) * in[i] / (1 + c.k * std::fabs(in[i])), 1e-5 * (1 + c.k)) << i;
    }
    // Level 0.5: full scale stays, a half becomes three quarters.
    ASSERT_EQ(u->setParameter(0, 0.5f), ResultOk);
    const std::vector<float> half = run(u, in, 2);
    EXPECT_FLOAT_EQ(half[0], 1.0f);
    EXPECT_FLOAT_EQ(half[2], 0.75f);
    EXPECT_FLOAT_EQ(half[3], -0.75f);
}

// The compressor's control in double precision.
struct CompressorModel {
    double m_threshold, m_attack, m_release, m_makeUp, m_fall;
    double m_gain = 1, m_peaks[16] = {};
    CompressorModel(double thresholdDb, double attackMs, double releaseMs, double makeUpDb, double rate)
        : m_threshold(std::pow(10.0, thresholdDb / 20)), m_attack(std::exp(-1000 / (attackMs * rate))), m_release(std::exp(-1000 / (releaseMs * rate))), m_makeUp(std::pow(10.0, makeUpDb / 20)), m_fall(10 / rate) {}
    void frame (const float * x, double * y, int channels) {
        double loudest = 0;
        for (int c = 0; c < channels; ++c) {
            m_peaks[c] = std::fmax(m_peaks[c] - m_fall, std::fabs((double)x[c]));
            loudest = std::fmax(loudest, m_peaks[c]);
        }
        const double l = loudest / m_threshold;
        m_gain = l + (l > 1 ? m_attack : m_release) * (m_gain - l);
        for (int c = 0; c < channels; ++c)
            y[c] = m_gain <= 1 ? m_makeUp * x[c] : m_makeUp * x[c] / m_gain;
    }
};

TEST_F(Effects, CompressorHoldsTheLoudestChannelAtTheThreshold) {
    constexpr int RATE = 44100, CHANNELS = 2;
    // At 0 dB with input within full scale the gain never rises past 1:
    // the output is the input times the make-up gain.
    DSPI * u = create(OVRA_DSP_TYPE_COMPRESSOR, RATE);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(3, 6.0f), ResultOk);
    const std::vector<float> quiet = Tones(2048, CHANNELS, RATE, 0.8);
    std::vector<float> out = run(u, quiet, CHANNELS);
    const double makeUp = std::pow(10.0, 6.0 / 20);
    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_NEAR(out[i], quiet[i] * makeUp, 1e-5) << i;

    // A full-scale burst on the left alone pulls both channels down, at
    // the attack and the release rates of the model.
    DSPI * v = create(OVRA_DSP_TYPE_COMPRESSOR, RATE);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->setParameter(0, -12.0f), ResultOk);
    ASSERT_EQ(v->setParameter(1, 10.0f), ResultOk);
    ASSERT_EQ(v->setParameter(2, 100.0f), ResultOk);
    std::vector<float> in((size_t)RATE / 2 * CHANNELS);
    for (size_t f = 0; f < in.size() / CHANNELS; ++f) {
        const bool burst = f >= 4410 && f < 13230;
        in[f * CHANNELS] = (float)((burst ? 1.0 : 0.05) * std::sin(2 * PI * 300 * f / RATE));
        in[f * CHANNELS + 1] = (float)(0.05 * std::sin(2 * PI * 500 * f / RATE));
    }
    CompressorModel model(-12, 10, 100, 0, RATE);
    out = runBlocks(v, in, CHANNELS, 512);
    double y[CHANNELS];
    for (size_t f = 0; f < in.size() / CHANNELS; ++f) {
        model.frame(&in[f * CHANNELS], y, CHANNELS);
        ASSERT_NEAR(out[f * CHANNELS], y[0], 1e-4) << f;
        ASSERT_NEAR(out[f * CHANNELS + 1], y[1], 1e-4) << f;
    }
    // Late in the burst the right channel is held down with the left, and
    // the left's peaks sit near the threshold.
    double left = 0, right = 0;
    for (size_t f = 11025; f < 13230; ++f) {
        left = std::fmax(left, std::fabs(out[f * CHANNELS]));
        right = std::fmax(right, std::fabs(out[f * CHANNELS + 1]));
    }
    EXPECT_NEAR(left, std::pow(10.0, -12.0 / 20), 0.03);
    EXPECT_LT(right, 0.05 * 0.3);
}

TEST_F(Effects, NormalizeFollowsItsFallingPeak) {
    constexpr int RATE = 48000;
    // Fade time 0: the peak falls by 1 a frame, so each frame's gain
    // comes from its own peak, held at the lowest volume.
    DSPI * u = create(OVRA_DSP_TYPE_NORMALIZE, RATE);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(0, 0.0f), ResultOk);
    const std::vector<float> in = { 0.05f, 0.5f, -0.25f, 0.0f, 1.0f, 0.01f };
    const std::vector<float> out = run(u, in, 1);
    const float expected[] = { 0.5f, 1.0f, -1.0f, 0.0f, 1.0f, 0.1f };
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;

    // With the defaults the peak falls from 1 over the 5 s fade to the
    // lowest volume 0.1: silence then settles at a gain of 10.
    DSPI * v = create(OVRA_DSP_TYPE_NORMALIZE, RATE);
    ASSERT_NE(v, nullptr);
    std::vector<float> tiny((size_t)RATE * 5 + 100, 0.001f);
    std::vector<float> raised = runBlocks(v, tiny, 1, 4096);
    const double fall = 1.0 / (5000 * RATE * 0.001);
    for (size_t f : { (size_t)0, (size_t)RATE, (size_t)RATE * 3 })
        EXPECT_NEAR(raised[f], 0.001 / (1 - fall * (f + 1)), 1e-4) << f;
    EXPECT_NEAR(raised.back(), 0.01f, 1e-6);
    // A reset brings the peak back to full scale.
    ASSERT_EQ(v->reset(), ResultOk);
    raised = run(v, std::vector<float>(1, 0.5f), 1);
    EXPECT_NEAR(raised[0], 0.5 / (1 - fall), 1e-5);
    // The maximum bounds the boost.
    ASSERT_EQ(v->setParameter(2, 4.0f), ResultOk);
    raised = run(v, std::vector<float>(1, 0.001f), 1);
    EXPECT_LE(raised[0], 0.004f + 1e-7f);
}

TEST_F(Effects, OscillatorWaveformsAtBothRates) {
    struct Case {
        int type;
        int rate;
        float frequency;
    } cases[] = {
        // Steps of a power of two's fraction add up exactly in float.
        { 0, 44100, 220 },
        { 0, 48000, 220 },
        { 1, 44100, 689.0625f },
        { 1, 48000, 750 },
        { 2, 44100, 344.53125f },
        { 2, 48000, 375 },
        { 3, 44100, 344.53125f },
        { 3, 48000, 375 },
        { 4, 44100, 300 },
        { 4, 48000, 300 },
        { 5, 44100, 220 },
        { 5, 48000, 220 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.rate));
        DSPI * u = create(OVRA_DSP_TYPE_OSCILLATOR, c.rate);
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(u->setParameter(0, (float)c.type), ResultOk);
        ASSERT_EQ(u->setParameter(1, c.frequency), ResultOk);
        const uint32_t frames = (uint32_t)c.rate;
        std::vector<float> in(frames, 0.0f), out(frames, -99.0f);
        // One channel is written whatever the mask.
        u->m_state.m_speakerMask = 0;
        ASSERT_EQ(u->m_description.m_read(&u->m_state, in.data(), out.data(), frames, 1, 1), ResultOk);
        const double step = (double)c.frequency / c.rate;
        int wraps = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            const double v = out[i];
            ASSERT_GE(v, -1.0) << i;
            ASSERT_LE(v, 1.0) << i;
            switch (c.type) {
                case 0:
                    // The float phase drifts slowly from the exact one.
                    if (i < 8192) {
                        ASSERT_NEAR(v, std::sin(2 * PI * step * i), 1e-3) << i;
                    }
                    break;
                case 1:
                    // Half a period of R / f frames at +1, then at -1.
                    ASSERT_EQ(v, std::fmod(std::floor(i * step), 2.0) < 1 ? 1.0 : -1.0) << i;
                    break;
                case 2:
                    ASSERT_EQ(v, 2 * std::fmod(i * step, 1.0) - 1) << i;
                    break;
                case 3:
                    ASSERT_EQ(v, 1 - 2 * std::fmod(i * step, 1.0)) << i;
                    break;
                case 4:
                    ASSERT_NEAR(v, 0, 1.0 + 1e-6);
                    break;
                default:
                    // Steps of 1 / 16384 in [-1, 1).
                    ASSERT_LT(v, 1.0);
                    ASSERT_EQ(std::fmod((v + 1) * 16384, 1.0), 0.0) << v;
                    break;
            }
            if (i && (c.type == 0 || c.type == 4) && out[i - 1] < 0 && v >= 0)
                ++wraps;
        }
        // A second of the sine rises through zero once a cycle; the
        // triangle's period spans 2 / s frames, so it crosses f / 2 times.
        if (c.type == 0) {
            EXPECT_NEAR(wraps, (int)c.frequency, 1);
            EXPECT_EQ(out[0], 0.0f);
        } else if (c.type == 4) {
            EXPECT_NEAR(wraps, (int)(c.frequency / 2), 1);
        }
    }
}

TEST_F(Effects, OscillatorKeepsItsPhaseAcrossChanges) {
    constexpr int RATE = 48000;
    DSPI * u = create(OVRA_DSP_TYPE_OSCILLATOR, RATE);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(0, 1.0f), ResultOk);
    ASSERT_EQ(u->setParameter(1, 750.0f), ResultOk);
    std::vector<float> in(96, 0.0f);
    std::vector<float> out = run(u, in, 1);
    // 96 frames: 64 at +1, then 32 at -1, the phase half way.
    EXPECT_EQ(out[63], 1.0f);
    EXPECT_EQ(out[64], -1.0f);
    EXPECT_EQ(out[95], -1.0f);
    // A new frequency restarts the direction at +1 and keeps the phase:
    // 32 frames at +1 finish the cycle.
    ASSERT_EQ(u->setParameter(1, 750.0f), ResultOk);
    out = run(u, std::vector<float>(48, 0.0f), 1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[31], 1.0f);
    EXPECT_EQ(out[32], -1.0f);
    // Saw up reads the phase in cycles where the square left it: 16 of
    // the 64 frames of a cycle.
    ASSERT_EQ(u->setParameter(0, 2.0f), ResultOk);
    out = run(u, std::vector<float>(1, 0.0f), 1);
    EXPECT_EQ(out[0], -0.5f);
}

// The 16-bit echo line in double precision.
struct EchoModel {
    std::vector<double> m_line;
    size_t m_length, m_position = 0;
    int m_channels;
    double m_dry, m_wet, m_decay;
    EchoModel(size_t length, int channels, double dry, double wet, double decay)
        : m_line(length * (size_t)channels, 0.0), m_length(length), m_channels(channels), m_dry(dry), m_wet(wet), m_decay(decay) {}
    void frame (const float * x, double * y) {
        for (int c = 0; c < m_channels; ++c) {
            double & s = m_line[m_position * (size_t)m_channels + (size_t)c];
            const double d = s / 32767;
            y[c] = x[c] * m_dry + d * m_wet;
            const double v = x[c] + d * m_decay;
            s = v > 1 ? 32767 : v < -1 ? -32768
                                       : std::trunc(v * 32767);
        }
        m_position = (m_position + 1) % m_length;
    }
};

TEST_F(Effects, EchoFollowsItsModelAndSaturates) {
    constexpr int RATE = 48000, CHANNELS = 2;
    struct Case {
        float decay, dry, wet;
        double amplitude;
    } cases[] = { { 0.5f, 1.0f, 1.0f, 0.5 }, { 0.0f, 0.3f, 0.8f, 0.5 }, { 1.0f, 1.0f, 1.0f, 0.9 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.decay);
        DSPI * u = create(OVRA_DSP_TYPE_ECHO, RATE);
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(u->setParameter(0, 7.0f), ResultOk); // 336 frames
        ASSERT_EQ(u->setParameter(1, c.decay), ResultOk);
        ASSERT_EQ(u->setParameter(3, c.dry), ResultOk);
        ASSERT_EQ(u->setParameter(4, c.wet), ResultOk);
        const std::vector<float> in = Tones(4000, CHANNELS, RATE, c.amplitude);
        EchoModel model(336, CHANNELS, c.dry, c.wet, c.decay);
        // Blocks that do not divide the line: runs end at its end.
        const std::vector<float> out = runBlocks(u, in, CHANNELS, 500);
        double y[CHANNELS];
        for (size_t f = 0; f < 4000; ++f) {
            model.frame(&in[f * CHANNELS], y);
            ASSERT_NEAR(out[f * CHANNELS], y[0], 2e-4) << f;
            ASSERT_NEAR(out[f * CHANNELS + 1], y[1], 2e-4) << f;
        }
    }
    // Decay 0 gives one echo of an impulse; decay 1 repeats it at full
    // level, the line held at the 16-bit limit.
    for (float decay : { 0.0f, 1.0f }) {
        DSPI * u = create(OVRA_DSP_TYPE_ECHO, RATE);
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(u->setParameter(0, 1.0f), ResultOk); // 48 frames
        ASSERT_EQ(u->setParameter(1, decay), ResultOk);
        std::vector<float> in(48 * 5, 0.0f);
        in[0] = 1.5f;
        const std::vector<float> out = run(u, in, 1);
        EXPECT_EQ(out[0], 1.5f);
        EXPECT_EQ(out[48], 1.0f);
        EXPECT_EQ(out[96], decay == 0.0f ? 0.0f : 1.0f);
        EXPECT_EQ(out[192], decay == 0.0f ? 0.0f : 1.0f);
    }
}

TEST_F(Effects, EchoMemoryAndChannelBounds) {
    constexpr int RATE = 48000;
    auto impulse = [] (int channels) {
        std::vector<float> v((size_t)100 * (size_t)channels, 0.0f);
        for (int c = 0; c < channels; ++c)
            v[(size_t)c] = 0.5f;
        return v;
    };
    DSPI * u = create(OVRA_DSP_TYPE_ECHO, RATE);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(0, 1.5f), ResultOk); // 72 frames
    std::vector<float> out = run(u, impulse(2), 2);
    EXPECT_NEAR(out[72 * 2], 0.5f, 1e-4);
    // Decay, dry and wet keep the memory: the second echo arrives.
    ASSERT_EQ(u->setParameter(1, 0.5f), ResultOk);
    ASSERT_EQ(u->setParameter(3, 1.0f), ResultOk);
    ASSERT_EQ(u->setParameter(4, 1.0f), ResultOk);
    std::vector<float> silence(200, 0.0f);
    out = run(u, silence, 2);
    EXPECT_NEAR(out[44 * 2], 0.25f, 1e-4);
    // A new delay clears it.
    ASSERT_EQ(u->setParameter(0, 1.0f), ResultOk);
    out = run(u, std::vector<float>(200, 0.0f), 2);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    // Masking a channel off and on clears that channel's memory only.
    out = run(u, impulse(2), 2);
    u->m_state.m_speakerMask = 0xFFFE;
    out = run(u, std::vector<float>(2, 0.0f), 2);
    u->m_state.m_speakerMask = 0xFFFF;
    out = run(u, std::vector<float>(200, 0.0f), 2);
    EXPECT_EQ(out[(47 - 1 - 100 + 48 * 3) % 48 * 2], 0.0f);
    bool rightEchoes = false;
    for (size_t i = 1; i < out.size(); i += 2)
        rightEchoes = rightEchoes || out[i] != 0.0f;
    bool leftEchoes = false;
    for (size_t i = 0; i < out.size(); i += 2)
        leftEchoes = leftEchoes || out[i] != 0.0f;
    EXPECT_TRUE(rightEchoes);
    EXPECT_FALSE(leftEchoes);

    // "Max channels" 2 on a six-channel output keeps a stereo line: a
    // six-channel block passes, a stereo block echoes.
    m_system->m_outputChannels = 6;
    DSPI * v = create(OVRA_DSP_TYPE_ECHO, RATE);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->setParameter(0, 1.0f), ResultOk);
    ASSERT_EQ(v->setParameter(2, 2.0f), ResultOk);
    const std::vector<float> six = impulse(6);
    out = run(v, six, 6);
    EXPECT_EQ(std::memcmp(out.data(), six.data(), six.size() * sizeof(float)), 0);
    out = run(v, impulse(2), 2);
    EXPECT_NEAR(out[48 * 2], 0.5f, 1e-4);
    EXPECT_NEAR(out[48 * 2 + 1], 0.5f, 1e-4);
}

TEST_F(Effects, ItEchoDelaysEachSideOnItsOwn) {
    constexpr int RATE = 44100;
    DSPI * u = create(OVRA_DSP_TYPE_ITECHO, RATE);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(2, 10.0f), ResultOk); // 441 samples
    ASSERT_EQ(u->setParameter(3, 20.0f), ResultOk); // 882 samples
    ASSERT_EQ(u->setParameter(0, 40.0f), ResultOk);
    ASSERT_EQ(u->setParameter(1, 60.0f), ResultOk);
    constexpr int CHANNELS = 3;
    const std::vector<float> in = Tones(3000, CHANNELS, RATE);
    const std::vector<float> out = runBlocks(u, in, CHANNELS, 400);
    const size_t lengths[2] = { 441, 882 };
    std::vector<double> lines[2] = { std::vector<double>(441, 0.0), std::vector<double>(882, 0.0) };
    for (size_t f = 0; f < 3000; ++f) {
        for (int side = 0; side < 2; ++side) {
            double & b = lines[side][f % lengths[side]];
            const double x = in[f * CHANNELS + (size_t)side];
            ASSERT_NEAR(out[f * CHANNELS + (size_t)side], x * 0.6 + 0.4 * b, 1e-5) << f;
            b = x + b * 0.6;
        }
        // Channels past the second pass through.
        ASSERT_EQ(out[f * CHANNELS + 2], in[f * CHANNELS + 2]);
    }
    // A mono block echoes channel 0 with the left delay.
    ASSERT_EQ(u->reset(), ResultOk);
    std::vector<float> mono(1000, 0.0f);
    mono[0] = 1.0f;
    const std::vector<float> echoed = run(u, mono, 1);
    EXPECT_NEAR(echoed[441], 0.4f, 1e-6);
    EXPECT_NEAR(echoed[882], 0.4f * 0.6f, 1e-6);
}

// The chorus in double precision, its taps from the exact cosine.
struct ChorusModel {
    std::vector<double> m_ring;
    size_t m_length, m_position = 0;
    int m_channels;
    double m_dry, m_wet[3], m_feedback, m_depth, m_step, m_phase = 0, m_tap[3] = {};
    void frame (const float * x, double * y) {
        size_t row[3];
        double frac[3];
        for (int k = 0; k < 3; ++k) {
            const size_t n = (size_t)m_tap[k];
            frac[k] = m_tap[k] - (double)n;
            row[k] = (n + m_position) % m_length;
        }
        for (int c = 0; c < m_channels; ++c) {
            double a = m_dry * x[c] * 32768;
            for (int k = 0; k < 3; ++k)
                a += m_wet[k] * (at(row[k], c) * (1 - frac[k]) + frac[k] * at(row[k] + 1, c));
            at(m_position, c) = Limit16(m_feedback * a + x[c] * 32767.0);
            y[c] = a / 32767;
        }
        if (m_position == 0)
            for (int c = 0; c < m_channels; ++c)
                at(m_length, c) = at(0, c);
        m_position = (m_position + 1) % m_length;
        const double h = (double)(m_length / 2), spread = (double)m_length * m_depth / 2;
        m_tap[0] = h + spread * (std::cos(2 * PI * (m_phase - 0.25)) + 1);
        m_tap[1] = h + spread * (std::cos(2 * PI * m_phase) + 1);
        m_tap[2] = h + spread * (std::cos(2 * PI * (m_phase + 0.25)) + 1);
        m_phase += m_step;
    }
    double & at (size_t frame, int c) { return m_ring[frame * (size_t)m_channels + (size_t)c]; }
};

TEST_F(Effects, ChorusFollowsItsModel) {
    constexpr int RATE = 48000, CHANNELS = 2;
    DSPI * u = create(OVRA_DSP_TYPE_CHORUS, RATE);
    ASSERT_NE(u, nullptr);
    const float params[] = { 0.6f, 0.5f, 0.3f, 0.2f, 5.0f, 3.0f, 0.2f, 0.4f };
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(u->setParameter(i, params[i]), ResultOk);
    }
    // Loud enough that the feedback path meets the 16-bit limits.
    const std::vector<float> in = Tones(6000, CHANNELS, RATE, 0.9);
    ChorusModel model{ std::vector<double>(481 * CHANNELS, 0.0), 480, 0, CHANNELS, 0.6, { 0.5, 0.3, 0.2 }, 0.4, 0.2, 3.0 / RATE };
    const std::vector<float> out = runBlocks(u, in, CHANNELS, 256);
    double y[CHANNELS];
    for (size_t f = 0; f < 6000; ++f) {
        model.frame(&in[f * CHANNELS], y);
        ASSERT_NEAR(out[f * CHANNELS], y[0], 2e-3) << f;
        ASSERT_NEAR(out[f * CHANNELS + 1], y[1], 2e-3) << f;
    }
}

TEST_F(Effects, ChorusEdges) {
    constexpr int RATE = 48000;
    DSPI * u = create(OVRA_DSP_TYPE_CHORUS, RATE);
    ASSERT_NE(u, nullptr);
    // No wet level and no feedback: the dry path scaled by 32768 / 32767.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(u->setParameter(i, 0.0f), ResultOk);
    }
    ASSERT_EQ(u->setParameter(0, 0.75f), ResultOk);
    const std::vector<float> in = Tones(500, 2, RATE);
    std::vector<float> out = run(u, in, 2);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], (float)(0.75 * in[i] * 32768.0 / 32767.0)) << i;
    // "Delay" 0: a ring of 4 frames; a tap at its middle reads the frame
    // written two frames earlier.
    ASSERT_EQ(u->setParameter(4, 0.0f), ResultOk);
    ASSERT_EQ(u->setParameter(6, 0.0f), ResultOk);
    ASSERT_EQ(u->setParameter(0, 0.0f), ResultOk);
    ASSERT_EQ(u->setParameter(1, 1.0f), ResultOk);
    std::vector<float> ramp(40);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float)(i + 1) / 64.0f;
    out = run(u, ramp, 1);
    for (size_t i = 4; i < ramp.size(); ++i)
        ASSERT_NEAR(out[i], ramp[i - 2], 1e-4) << i;

    // Masking one channel off and on clears that channel's ring only.
    DSPI * v = create(OVRA_DSP_TYPE_CHORUS, RATE);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->setParameter(0, 0.0f), ResultOk);
    ASSERT_EQ(v->setParameter(4, 1.0f), ResultOk); // 96 frames
    ASSERT_EQ(v->setParameter(6, 0.0f), ResultOk);
    std::vector<float> loud(2 * 96, 0.5f);
    run(v, loud, 2);
    v->m_state.m_speakerMask = 0xFFFD;
    run(v, std::vector<float>(2, 0.0f), 2);
    v->m_state.m_speakerMask = 0xFFFF;
    out = run(v, std::vector<float>(2 * 40, 0.0f), 2);
    for (size_t f = 0; f < 40; ++f) {
        ASSERT_GT(out[f * 2], 0.1f) << f;
        ASSERT_EQ(out[f * 2 + 1], 0.0f) << f;
    }

    // A block wider than the ring was sized for passes through.
    const std::vector<float> wide = Tones(100, 8, RATE);
    out = run(v, wide, 8);
    EXPECT_EQ(std::memcmp(out.data(), wide.data(), wide.size() * sizeof(float)), 0);
}

TEST_F(Effects, FlangeFollowsItsModel) {
    constexpr int RATE = 48000, CHANNELS = 2;
    DSPI * u = create(OVRA_DSP_TYPE_FLANGE, RATE);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(2, 0.5f), ResultOk); // 240 frames
    ASSERT_EQ(u->setParameter(3, 2.0f), ResultOk);
    const std::vector<float> in = Tones(8000, CHANNELS, RATE);
    const size_t length = 240;
    std::vector<double> ring((length + 1) * CHANNELS, 0.0);
    double tap = 0, phase = 0;
    const std::vector<float> out = runBlocks(u, in, CHANNELS, 300);
    for (size_t f = 0, p = 0; f < 8000; ++f) {
        const size_t n = (size_t)tap;
        const double frac = tap - (double)n;
        const size_t r = (n + p) % length;
        for (int c = 0; c < CHANNELS; ++c) {
            const double a = ring[r * CHANNELS + (size_t)c], b = ring[(r + 1) * CHANNELS + (size_t)c];
            ring[p * CHANNELS + (size_t)c] = std::trunc(in[f * CHANNELS + (size_t)c] * 32768.0);
            const double y = 0.55 * (a / 32768 * (1 - frac) + frac * b / 32768) + 0.45 * in[f * CHANNELS + (size_t)c];
            ASSERT_NEAR(out[f * CHANNELS + (size_t)c], y, 1e-3) << f;
        }
        if (p == 0)
            for (int c = 0; c < CHANNELS; ++c)
                ring[length * CHANNELS + (size_t)c] = ring[(size_t)c];
        p = (p + 1) % length;
        tap = (std::cos(2 * PI * (phase - 0.25)) + 1) * (double)(length - 1) * 0.5 / 2;
        phase += 2.0 / RATE;
    }
}

TEST_F(Effects, FlangeEdges) {
    constexpr int RATE = 48000;
    DSPI * u = create(OVRA_DSP_TYPE_FLANGE, RATE);
    ASSERT_NE(u, nullptr);
    // Depth 0.01: 4.8 frames truncate to a ring of 4, the tap at 0 to
    // 0.03 frames: the output is near the dry and the current frame.
    ASSERT_EQ(u->setParameter(2, 0.01f), ResultOk);
    ASSERT_EQ(u->setParameter(3, 0.0f), ResultOk);
    std::vector<float> ramp(20);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float)(i + 1) / 64.0f;
    std::vector<float> out = run(u, ramp, 1);
    // The tap reads the frame being overwritten: four frames back.
    for (size_t i = 5; i < ramp.size(); ++i)
        ASSERT_NEAR(out[i], 0.45f * ramp[i] + 0.55f * ramp[i - 4], 2e-3) << i;
    // Full scale and past it are held at the 16-bit limits.
    std::vector<float> loud = { 1.0f, -1.0f, 3.0f, -3.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    ASSERT_EQ(u->reset(), ResultOk);
    out = run(u, loud, 1);
    // The tap rests at (1 + cos(-1/4 cycle)) x 3 x 0.01 / 2 frames.
    const double frac = (1 + TableCos(-0.25f)) * 3 * 0.01 / 2;
    // The last frame's neighbour is the guard frame, a copy of frame 0
    // as it stood when the ring came back to it.
    const double stored[] = { 32767, -32768, 32767, -32768, 0 };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[4 + (size_t)i], 0.55 * (stored[i] * (1 - frac) + frac * stored[i + 1]) / 32768, 1e-4) << i;
    // A block wider than the output's channels passes through.
    const std::vector<float> wide = Tones(100, 6, RATE);
    out = run(u, wide, 6);
    EXPECT_EQ(std::memcmp(out.data(), wide.data(), wide.size() * sizeof(float)), 0);
}

TEST_F(Effects, TableCosineQuadrants) {
    for (int i = -40000; i <= 40000; i += 7) {
        const double x = i / 32768.0;
        ASSERT_NEAR(TableCos((float)x), std::cos(2 * PI * x), 4e-4) << x;
    }
    EXPECT_EQ(TableCos(0.0f), 1.0f);
    EXPECT_EQ(TableCos(0.5f), -1.0f);
    EXPECT_EQ(TableCos(1e12f), 1.0f);
}

// A buffer the effect cannot have is result 42, and the block then
// passes through.
MemPrimitives s_real;
void * RefuseLarge (size_t bytes) {
    return bytes > 40000 ? nullptr : s_real.m_alloc(bytes);
}

TEST_F(Effects, RefusedBuffersAreOutOfMemory) {
    m_system->m_outputRate = 48000;
    DSPI * echo = create(OVRA_DSP_TYPE_ECHO);
    ASSERT_NE(echo, nullptr);
    s_real = MemSetPrimitives({ RefuseLarge, nullptr, nullptr });
    MemSetPrimitives({ RefuseLarge, s_real.m_resize, s_real.m_release });
    struct Restore {
        ~Restore() { MemSetPrimitives(s_real); }
    } restore;
    EXPECT_EQ(echo->setParameter(0, 2000.0f), ResultOutOfMemory);
    const std::vector<float> in = Tones(100, 2, 48000);
    const std::vector<float> out = run(echo, in, 2);
    EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(float)), 0);
    m_system->m_outputChannels = 6;
    DSPI * chorus = nullptr;
    EXPECT_EQ(m_system->createDSPByType(OVRA_DSP_TYPE_CHORUS, &chorus), ResultOutOfMemory);
    EXPECT_EQ(chorus, nullptr);
    // A create that fails part way gives back what it had.
    DSPI * sfx = nullptr;
    EXPECT_EQ(m_system->createDSPByType(OVRA_DSP_TYPE_SFXREVERB, &sfx), ResultOutOfMemory);
    EXPECT_EQ(sfx, nullptr);
    m_system->m_outputRate = 16000; // lines of 32000 bytes at the default delays
    DSPI * itEcho = nullptr;
    EXPECT_EQ(m_system->createDSPByType(OVRA_DSP_TYPE_ITECHO, &itEcho), ResultOk);
    if (itEcho) {
        m_units.push_back(itEcho);
        EXPECT_EQ(itEcho->setParameter(3, 2000.0f), ResultOutOfMemory);
    }
    MemSetPrimitives(s_real);
    // A delay it can hold brings the echo back.
    EXPECT_EQ(echo->setParameter(0, 1.0f), ResultOk);
}

// The comb and all-pass network in double precision.
struct ReverbModel {
    struct Line {
        std::vector<double> m_buffer;
        size_t m_index = 0;
        double m_store = 0;
        double next (double in, double feedback, double damp, bool comb) {
            const double out = m_buffer[m_index];
            if (comb) {
                m_store = out * (1 - damp) + m_store * damp;
                m_buffer[m_index] = in + m_store * feedback;
            } else {
                m_buffer[m_index] = in + out * 0.5;
            }
            m_index = (m_index + 1) % m_buffer.size();
            return comb ? out : out - in;
        }
    };
    Line m_combs[2][8], m_allpasses[2][4];
    double m_feedback, m_damp, m_wet1, m_wet2, m_dry, m_gain = 0.015;
    ReverbModel(double room, double damp, double wet, double dry, double width) {
        const int combs[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }, allpasses[] = { 556, 441, 341, 225 };
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < 8; ++i)
                m_combs[side][i].m_buffer.assign((size_t)(combs[i] + 23 * side), 0.0);
            for (int i = 0; i < 4; ++i)
                m_allpasses[side][i].m_buffer.assign((size_t)(allpasses[i] + 23 * side), 0.0);
        }
        m_feedback = room * 0.28 + 0.7;
        m_damp = damp * 0.4;
        m_wet1 = wet * 3 * (width / 2 + 0.5);
        m_wet2 = wet * 3 * (1 - width) / 2;
        m_dry = dry * 2;
    }
    void frame (const float * x, double * y) {
        const double input = ((double)x[0] + x[1]) * m_gain;
        double side[2] = { 0, 0 };
        for (int s = 0; s < 2; ++s) {
            for (Line & c : m_combs[s])
                side[s] += c.next(input, m_feedback, m_damp, true);
            for (Line & a : m_allpasses[s])
                side[s] = a.next(side[s], 0, 0, false);
        }
        y[0] = side[0] * m_wet1 + side[1] * m_wet2 + x[0] * m_dry;
        y[1] = side[1] * m_wet1 + side[0] * m_wet2 + x[1] * m_dry;
    }
};

TEST_F(Effects, ReverbFollowsItsModel) {
    constexpr int RATE = 48000, CHANNELS = 2;
    struct Case {
        float room, damp, wet, dry, width;
    } cases[] = { { 0.5f, 0.5f, 0.33f, 0.66f, 1.0f }, { 0.9f, 0.1f, 0.8f, 0.2f, 0.3f }, { 0.2f, 1.0f, 0.5f, 0.0f, 0.0f } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.room);
        DSPI * u = create(OVRA_DSP_TYPE_REVERB, RATE);
        ASSERT_NE(u, nullptr);
        const float params[] = { c.room, c.damp, c.wet, c.dry, c.width };
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(u->setParameter(i, params[i]), ResultOk);
            EXPECT_NEAR(get(u, i), params[i], 1e-6);
        }
        std::vector<float> in = Tones(5000, CHANNELS, RATE, 0.7);
        for (size_t f = 2000; f < 5000; ++f)
            in[f * CHANNELS] = in[f * CHANNELS + 1] = 0.0f;
        ReverbModel model(c.room, c.damp, c.wet, c.dry, c.width);
        const std::vector<float> out = runBlocks(u, in, CHANNELS, 512);
        double y[CHANNELS];
        for (size_t f = 0; f < 5000; ++f) {
            model.frame(&in[f * CHANNELS], y);
            ASSERT_NEAR(out[f * CHANNELS], y[0], 1e-4) << f;
            ASSERT_NEAR(out[f * CHANNELS + 1], y[1], 1e-4) << f;
        }
        // Width 0: one wet signal on both sides.
        if (c.width == 0.0f) {
            for (size_t f = 0; f < 5000; ++f)
                ASSERT_FLOAT_EQ(out[f * CHANNELS], out[f * CHANNELS + 1]) << f;
        }
    }
}

TEST_F(Effects, ReverbFreezeHoldsTheTail) {
    constexpr int RATE = 48000, CHANNELS = 2;
    DSPI * held = create(OVRA_DSP_TYPE_REVERB, RATE);
    DSPI * fed = create(OVRA_DSP_TYPE_REVERB, RATE);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(fed, nullptr);
    const std::vector<float> burst = Tones(4800, CHANNELS, RATE, 0.8);
    for (DSPI * u : { held, fed }) {
        ASSERT_EQ(u->setParameter(3, 0.0f), ResultOk);
        run(u, burst, CHANNELS);
        ASSERT_EQ(u->setParameter(5, 0.7f), ResultOk);
    }
    char text[16];
    EXPECT_EQ(get(held, 5, text), 1.0f);
    EXPECT_STREQ(text, "FREEZE");
    // Frozen, the input no longer enters: both tails stay the same, and
    // they do not decay.
    const std::vector<float> silence(burst.size(), 0.0f);
    auto energy = [] (const std::vector<float> & v) {
        double e = 0;
        for (float x : v)
            e += (double)x * x;
        return e;
    };
    const std::vector<float> first = run(held, silence, CHANNELS);
    const std::vector<float> other = run(fed, burst, CHANNELS);
    EXPECT_EQ(std::memcmp(first.data(), other.data(), first.size() * sizeof(float)), 0);
    // Over a second the eight loops of unlike lengths add their energies.
    const std::vector<float> second(2 * RATE, 0.0f);
    const double early = energy(run(held, second, CHANNELS));
    for (int i = 0; i < 2; ++i)
        run(held, second, CHANNELS);
    const double late = energy(run(held, second, CHANNELS));
    EXPECT_GT(early, 1.0);
    EXPECT_NEAR(late / early, 1.0, 0.1);
    // Back to normal, the frozen tail decays.
    ASSERT_EQ(held->setParameter(5, 0.2f), ResultOk);
    EXPECT_EQ(get(held, 5, text), 0.0f);
    EXPECT_STREQ(text, "NORMAL");
    run(held, second, CHANNELS);
    EXPECT_LT(energy(run(held, second, CHANNELS)), early * 1e-4);
}

TEST_F(Effects, ReverbChannelsBeyondTheStereoPair) {
    constexpr int RATE = 48000;
    DSPI * u = create(OVRA_DSP_TYPE_REVERB, RATE);
    ASSERT_NE(u, nullptr);
    // Four channels: 2 and 3 pass through.
    const std::vector<float> quad = Tones(2000, 4, RATE);
    std::vector<float> out = run(u, quad, 4);
    for (size_t f = 0; f < 2000; ++f) {
        ASSERT_EQ(out[f * 4 + 2], quad[f * 4 + 2]);
        ASSERT_EQ(out[f * 4 + 3], quad[f * 4 + 3]);
    }
    // Mono: one channel read and written, nothing past it.
    std::vector<float> mono = Tones(3000, 1, RATE);
    mono.push_back(7.0f);
    out.assign(mono.size(), -5.0f);
    ASSERT_EQ(u->m_description.m_read(&u->m_state, mono.data(), out.data(), 3000, 1, 1), ResultOk);
    EXPECT_EQ(out[3000], -5.0f);
    EXPECT_NE(out[2999], mono[2999]);
}

// Crossings of zero upwards in frames [from, to) of one channel.
int Rises (const std::vector<float> & v, int channels, size_t from, size_t to) {
    int rises = 0;
    for (size_t f = from + 1; f < to; ++f)
        rises += v[(f - 1) * (size_t)channels] < 0 && v[f * (size_t)channels] >= 0;
    return rises;
}

TEST_F(Effects, PitchShifterSizesAndOverlap) {
    DSPI * u = create(OVRA_DSP_TYPE_PITCHSHIFT);
    ASSERT_NE(u, nullptr);
    struct Case {
        float value, size;
    } cases[] = { { 300, 512 }, { 5000, 4096 }, { 100, 256 }, { 2048, 2048 }, { 1025, 2048 }, { 256, 256 } };
    for (const Case & c : cases) {
        ASSERT_EQ(u->setParameter(1, c.value), ResultOk);
        EXPECT_EQ(get(u, 1), c.size) << c.value;
    }
    char text[16];
    for (float overlap : { 1.0f, 8.0f, 32.0f }) {
        ASSERT_EQ(u->setParameter(2, overlap), ResultOk);
        EXPECT_EQ(get(u, 2, text), 4.0f);
        EXPECT_STREQ(text, "4");
    }
}

TEST_F(Effects, PitchShifterDelaysAtPitchOneAndMovesTheFrequency) {
    constexpr int RATE = 48000, CHANNELS = 2;
    // A tone on a bin's centre of the 1024-point frames (bin 10).
    const double f = 10.0 * RATE / 1024;
    std::vector<float> in((size_t)RATE * CHANNELS);
    for (size_t i = 0; i < (size_t)RATE; ++i) {
        in[i * CHANNELS] = (float)(0.5 * std::sin(2 * PI * f * (double)i / RATE));
        in[i * CHANNELS + 1] = (float)(0.5 * std::sin(2 * PI * 2 * f * (double)i / RATE));
    }
    DSPI * same = create(OVRA_DSP_TYPE_PITCHSHIFT, RATE);
    ASSERT_NE(same, nullptr);
    std::vector<float> out = runBlocks(same, in, CHANNELS, 512);
    // Pitch 1: every bin keeps its place and frequency, and the output
    // follows the input one frame size later: a sample entering at N - N/4
    // in the input queue is complete in the accumulator after four hops.
    // The two windows weight it by H^2 x 4 / (N x O), 1.5 over the four
    // overlaps.
    constexpr size_t LATENCY = 1024;
    double num = 0, den = 0;
    for (size_t i = 4096; i < (size_t)RATE; ++i) {
        num += (double)out[i * CHANNELS] * in[(i - LATENCY) * CHANNELS];
        den += (double)in[(i - LATENCY) * CHANNELS] * in[(i - LATENCY) * CHANNELS];
    }
    const double gain = num / den;
    EXPECT_NEAR(gain, 1.5, 0.01);
    double residual = 0;
    for (size_t i = 4096; i < (size_t)RATE; ++i) {
        for (int c = 0; c < CHANNELS; ++c) {
            const double e = out[i * CHANNELS + (size_t)c] - gain * in[(i - LATENCY) * CHANNELS + (size_t)c];
            residual += e * e;
        }
    }
    EXPECT_LT(residual / (2 * den), 1e-3) << gain;
    // A sweep, which no lag but the true one matches, peaks there too.
    DSPI * sweep = create(OVRA_DSP_TYPE_PITCHSHIFT, RATE);
    ASSERT_NE(sweep, nullptr);
    std::vector<float> chirp((size_t)RATE / 2);
    for (size_t i = 0; i < chirp.size(); ++i)
        chirp[i] = (float)(0.5 * std::sin(2 * PI * (200.0 * (double)i / RATE + 300.0 * (double)i * (double)i / RATE / RATE)));
    const std::vector<float> swept = runBlocks(sweep, chirp, 1, 512);
    size_t best = 0;
    double peak = 0;
    for (size_t lag = 0; lag < 2000; ++lag) {
        double c = 0;
        for (size_t i = 4096; i < chirp.size(); ++i)
            c += (double)swept[i] * chirp[i - lag];
        if (c > peak) {
            peak = c;
            best = lag;
        }
    }
    EXPECT_EQ(best, LATENCY);

    // Pitch 1.5: one and a half times the frequency on both channels.
    DSPI * up = create(OVRA_DSP_TYPE_PITCHSHIFT, RATE);
    ASSERT_NE(up, nullptr);
    ASSERT_EQ(up->setParameter(0, 1.5f), ResultOk);
    out = runBlocks(up, in, CHANNELS, 512);
    const size_t from = 4096, to = (size_t)RATE;
    const double seconds = (double)(to - from) / RATE;
    EXPECT_NEAR(Rises(out, CHANNELS, from, to) / seconds, 1.5 * f, 3);
    std::vector<float> right(out.begin() + 1, out.end());
    right.push_back(0.0f);
    EXPECT_NEAR(Rises(right, CHANNELS, from, to) / seconds, 3 * f, 3);
}

TEST_F(Effects, PitchShifterSilenceAndChannelBounds) {
    constexpr int RATE = 48000;
    const std::vector<float> a = Tones(3000, 2, RATE), b = Tones(3000, 2, RATE, 0.3);
    DSPI * gated = create(OVRA_DSP_TYPE_PITCHSHIFT, RATE);
    DSPI * plain = create(OVRA_DSP_TYPE_PITCHSHIFT, RATE);
    ASSERT_NE(gated, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(gated->setParameter(0, 0.8f), ResultOk);
    ASSERT_EQ(plain->setParameter(0, 0.8f), ResultOk);
    run(gated, a, 2);
    run(plain, a, 2);
    // A silent block gives exact zeros and leaves the queues where they
    // were: what follows comes out as if it had not been there.
    std::vector<float> quiet(2 * 700, 0.000001f);
    const std::vector<float> zeros = run(gated, quiet, 2);
    for (float v : zeros)
        ASSERT_EQ(v, 0.0f);
    const std::vector<float> x = run(gated, b, 2), y = run(plain, b, 2);
    EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
    // More channels than the unit keeps pass through unchanged, as do
    // blocks past "Max channels".
    const std::vector<float> four = Tones(1000, 4, RATE);
    std::vector<float> out = run(plain, four, 4);
    EXPECT_EQ(std::memcmp(out.data(), four.data(), four.size() * sizeof(float)), 0);
    ASSERT_EQ(plain->setParameter(3, 1.0f), ResultOk);
    out = run(plain, b, 2);
    EXPECT_EQ(std::memcmp(out.data(), b.data(), b.size() * sizeof(float)), 0);
    // Every FFT size runs without reading past its window.
    for (float size : { 256.0f, 512.0f, 2048.0f, 4096.0f }) {
        ASSERT_EQ(plain->setParameter(1, size), ResultOk);
        out = run(plain, Tones(9000, 1, RATE), 1);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v)) << size;
    }
}

// The one-pole y = (1 - k) x + k y' at f: its gain.
double OnePoleGain (double k, double f, double rate) {
    const std::complex<double> z = std::polar(1.0, -2 * PI * f / rate);
    return std::abs((1 - k) / (1.0 - k * z));
}

class SfxReverbUnit : public Effects {
protected:
    DSPI * make (int rate = 48000) {
        DSPI * u = create(OVRA_DSP_TYPE_SFXREVERB, rate);
        EXPECT_NE(u, nullptr);
        m_engine = DspSfxReverbEngine(u);
        return u;
    }
    void block (DSPI * u, uint32_t frames = 256) {
        const std::vector<float> in((size_t)frames * 2, 0.0f);
        run(u, in, 2);
    }
    SfxReverbEngine * m_engine = nullptr;
};

TEST_F(SfxReverbUnit, TableAndIndicesOutsideIt) {
    DSPI * u = make();
    ASSERT_NE(u, nullptr);
    const struct {
        int index;
        const char * name;
        float min, max, def;
        const char * text;
    } rows[] = {
        { 1, "Room", -10000, 0, -10000, "-10000" },
        { 2, "Room HF", -10000, 0, 0, "0" },
        { 4, "Decay Time", 0.1f, 20, 1, "1.000000" },
        { 5, "Decay HF Ratio", 0.1f, 2, 0.5f, "0.500000" },
        { 6, "Reflections", -10000, 1000, -10000, "-10000" },
        { 7, "Reflect Delay", 0, 0.3f, 0.02f, "0.020000" },
        { 8, "Reverb", -10000, 2000, 0, "0" },
        { 9, "Reverb Delay", 0, 0.1f, 0.04f, "0.040000" },
        { 10, "Diffusion", 0, 100, 100, "100.000000" },
        { 11, "Density", 0, 100, 100, "100.000000" },
        { 12, "HF Reference", 20, 20000, 5000, "5000.000000" },
        { 13, "Room LF", -10000, 0, 0, "0" },
        { 14, "LF Reference", 20, 1000, 250, "250.000000" },
    };
    for (const auto & r : rows) {
        SCOPED_TRACE(r.name);
        char name[16] = {};
        float min = 0, max = 0;
        ASSERT_EQ(u->getParameterInfo(r.index, name, nullptr, nullptr, 0, &min, &max), ResultOk);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(min, r.min);
        EXPECT_EQ(max, r.max);
        char text[16];
        EXPECT_EQ(get(u, r.index, text), r.def);
        EXPECT_STREQ(text, r.text);
    }
    float value = 0;
    char text[32];
    for (int index : { -1, 15, 40 }) {
        EXPECT_EQ(u->m_description.m_setParameter(&u->m_state, index, 1.0f), ResultInvalidParameter);
        EXPECT_EQ(u->m_description.m_getParameter(&u->m_state, index, &value, text), ResultInvalidParameter);
    }
    // Either output of a get may be absent.
    EXPECT_EQ(u->m_description.m_getParameter(&u->m_state, 3, nullptr, nullptr), ResultOk);
}

TEST_F(SfxReverbUnit, SettingsApplyAtTheNextBlock) {
    DSPI * u = make();
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(1, -1234.5f), ResultOk);
    ASSERT_EQ(u->setParameter(0, -500.0f), ResultOk);
    ASSERT_EQ(u->setParameter(3, 4.0f), ResultOk);
    // Before a block: the old room, the new dry level.
    EXPECT_EQ(get(u, 1), -10000.0f);
    EXPECT_EQ(get(u, 0), -500.0f);
    block(u);
    char text[16];
    // Millibels round half away from zero.
    EXPECT_EQ(get(u, 1, text), -1235.0f);
    EXPECT_STREQ(text, "-1235");
    // The rolloff is kept for reporting alone.
    EXPECT_EQ(get(u, 3), 4.0f);
}

TEST_F(SfxReverbUnit, CoefficientsFollowTheSettings) {
    constexpr int RATE = 48000;
    DSPI * u = make(RATE);
    ASSERT_NE(u, nullptr);
    const float settings[][2] = { { 1, -1000 }, { 2, -600 }, { 4, 2.0f }, { 5, 0.5f }, { 6, -500 }, { 8, 200 }, { 10, 50 }, { 11, 50 }, { 12, 4000 } };
    for (const auto & s : settings)
        ASSERT_EQ(u->setParameter((int)s[0], s[1]), ResultOk);
    block(u);
    SfxReverbEngine & e = *m_engine;
    EXPECT_NEAR(e.m_reflectionsGain.m_target, std::sqrt(0.125) * std::pow(10.0, -1500.0 / 2000), 1e-6);
    // Density 50%: lines from 0.2125 x 61 ms growing by 1.32; each loses
    // 60 dB over the decay time, and 60 dB over half of it at 4 kHz.
    const double scale = 0.9 * 0.125 + 0.1;
    double meanSquare = 0;
    for (int i = 0; i < SFX_LATE_LINES; ++i) {
        SCOPED_TRACE(i);
        const double d = scale * 0.061 * std::pow(1.32, i);
        EXPECT_NEAR(e.m_lines[i].m_delaySeconds, d, 1e-6);
        EXPECT_EQ(e.m_lines[i].m_tap.m_length, (int)(d * RATE + 0.5));
        const double gain = std::pow(10.0, -60 * d / 2.0 / 20);
        EXPECT_NEAR(e.m_lines[i].m_gain.m_target, gain, 1e-5);
        meanSquare += gain * gain / 8;
        const double k = 1 - e.m_lines[i].m_damping.m_target;
        EXPECT_NEAR(OnePoleGain(k, 4000, RATE), std::pow(10.0, (-60 * d / (0.5 * 2.0) + 60 * d / 2.0) / 20), 1e-4);
    }
    const double late = std::sqrt(0.125) * std::pow(10.0, -800.0 / 2000) * std::sqrt(1 - meanSquare);
    EXPECT_NEAR(e.m_lateGain.m_target, late, 1e-5);
    // The input filter runs twice: each pass gives the square root of the
    // room HF gain at the reference.
    EXPECT_NEAR(OnePoleGain(1 - e.m_inputWeight.m_target, 4000, RATE), std::pow(10.0, -600.0 / 4000), 1e-4);
    const double theta = 0.5 * PI / 4;
    EXPECT_NEAR(e.m_mixing.m_target, std::tan(theta), 1e-6);
    EXPECT_NEAR(e.m_normaliser.m_target, std::pow(std::cos(theta), 3), 1e-6);

    // Reflections alone leave the late gain; the room moves both, and at
    // -10000 mB both lie 80 dB down at least.
    const float before = e.m_lateGain.m_target;
    ASSERT_EQ(u->setParameter(6, 1000.0f), ResultOk);
    block(u);
    EXPECT_EQ(e.m_lateGain.m_target, before);
    ASSERT_EQ(u->setParameter(1, -10000.0f), ResultOk);
    ASSERT_EQ(u->setParameter(8, 2000.0f), ResultOk);
    block(u);
    EXPECT_LE(e.m_reflectionsGain.m_target, std::sqrt(0.125) * 1e-4 * 1.0001);
    EXPECT_LE(e.m_lateGain.m_target, std::sqrt(0.125) * 1e-4);
    // A decay HF ratio of 1 adds no loss: every damping weight is 1.
    ASSERT_EQ(u->setParameter(5, 1.0f), ResultOk);
    block(u);
    for (const SfxLateLine & l : e.m_lines)
        EXPECT_EQ(l.m_damping.m_target, 1.0f);
}

TEST_F(SfxReverbUnit, TheTailFallsSixtyDecibelsOverTheDecayTime) {
    constexpr int RATE = 48000;
    DSPI * u = make(RATE);
    ASSERT_NE(u, nullptr);
    const float settings[][2] = { { 0, -10000 }, { 1, 0 }, { 8, 0 }, { 4, 1.0f }, { 5, 1.0f } };
    for (const auto & s : settings)
        ASSERT_EQ(u->setParameter((int)s[0], s[1]), ResultOk);
    std::vector<float> in((size_t)RATE * 2, 0.0f);
    for (size_t f = 0; f < 480; ++f)
        in[f] = (float)std::sin(2 * PI * 500.0 * (double)f / RATE);
    const std::vector<float> out = runBlocks(u, in, 1, 1024);
    auto level = [&out] (double from, double to) {
        double e = 0;
        for (size_t f = (size_t)(from * RATE); f < (size_t)(to * RATE); ++f)
            e += (double)out[f] * out[f];
        return 10 * std::log10(e);
    };
    const double early = level(0.2, 0.3), late = level(1.2, 1.3);
    EXPECT_NEAR(early - late, 60.0, 6.0);
}

TEST_F(SfxReverbUnit, DelayChangesCrossFadeOverOneBlock) {
    DSPI * u = make();
    ASSERT_NE(u, nullptr);
    block(u);
    ASSERT_EQ(u->setParameter(7, 0.0f), ResultOk);
    block(u);
    // "Reflect Delay" 0 reads the sample written in the same frame.
    EXPECT_EQ(m_engine->m_taps[0].m_length, 1);
    EXPECT_TRUE(m_engine->m_taps[0].m_changed);
    EXPECT_TRUE(m_engine->m_taps[1].m_changed);
    block(u);
    EXPECT_FALSE(m_engine->m_taps[0].m_changed);
    EXPECT_FALSE(m_engine->m_taps[1].m_changed);
}

TEST_F(SfxReverbUnit, MaskingOffResetsAndLongBlocksStayInside) {
    m_system->m_dspBufferLength = 2048;
    DSPI * u = make();
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(1, 0.0f), ResultOk);
    ASSERT_EQ(u->setParameter(0, -10000.0f), ResultOk);
    // A block of 4096 frames, past the work buffer, runs whole.
    const std::vector<float> loud = Tones(4096, 2, 48000);
    std::vector<float> out = run(u, loud, 2);
    double tail = 0;
    for (size_t i = 2048 * 2; i < out.size(); ++i)
        tail += std::fabs(out[i]);
    EXPECT_GT(tail, 1.0);
    // All channels off: copied through, and the unit resets, so the
    // reverberation is gone when they come back.
    u->m_state.m_speakerMask = 0xFFFC;
    out = run(u, loud, 2);
    EXPECT_EQ(std::memcmp(out.data(), loud.data(), loud.size() * sizeof(float)), 0);
    EXPECT_EQ(m_engine->m_workLength, 2048);
    u->m_state.m_speakerMask = 0xFFFF;
    out = run(u, std::vector<float>(2048 * 2, 0.0f), 2);
    for (float v : out)
        ASSERT_LT(std::fabs(v), 1e-9f);
    // One channel masked is copied; a reset on request sizes the work
    // buffer again to hold the system's blocks.
    u->m_state.m_speakerMask = 0xFFFE;
    out = run(u, loud, 2);
    for (size_t i = 0; i < loud.size(); i += 2)
        ASSERT_EQ(out[i], loud[i]) << i;
    ASSERT_EQ(u->reset(), ResultOk);
    EXPECT_EQ(m_engine->m_workLength, 2048);
}

TEST_F(SfxReverbUnit, EngineLinesArePowersOfTwoHoldingTheirDelays) {
    DSPI * u = make(44100);
    ASSERT_NE(u, nullptr);
    SfxReverbEngine & e = *m_engine;
    const SfxLine * lines[] = { &e.m_main, &e.m_reflection, &e.m_allpasses[0], &e.m_allpasses[1] };
    for (const SfxLine * l : lines) {
        EXPECT_EQ(l->m_length & (l->m_length - 1), 0);
        EXPECT_EQ(l->m_mask, l->m_length - 1);
    }
    // The longest pre-delay (0.3 + 0.1 s) and the late taps' spread fit.
    ASSERT_EQ(u->setParameter(7, 0.3f), ResultOk);
    ASSERT_EQ(u->setParameter(9, 0.1f), ResultOk);
    block(u);
    for (const SfxTap & t : e.m_taps)
        EXPECT_LT(t.m_length, e.m_main.m_length);
    for (const SfxLateLine & l : e.m_lines) {
        EXPECT_LT(l.m_tap.m_length, l.m_length);
        EXPECT_LT(l.m_outputLength, l.m_length);
    }
    EXPECT_EQ(SfxReverbEngine::NextPowerOfTwo(4096), 8192);
    EXPECT_EQ(SfxReverbEngine::NextPowerOfTwo(4095), 4096);
}

} // namespace

/*
 * Drives the five built-in filters through a real system object and checks their sound sample by
 * sample. The fixture registers the plug-ins, creates units by type number and feeds blocks of
 * interleaved floats straight to the read callback. Output is compared with small double-precision
 * models, with the input itself, with zeros, with a second unit or with a measured sine amplitude.
 * Units and models both keep history from block to block, so a test has to give both the same
 * samples in the same order.
 */
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dsp_filters.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

constexpr double PI = 3.14159265358979323846;

// Two tones on each channel, different per channel.
std::vector<float> Tones (uint32_t frames, int channels, int rate) {
    // Samples are interleaved: frame f, channel c sits at f * channels + c. The size_t casts keep
    // that product out of 32-bit arithmetic.
    std::vector<float> v((size_t)frames * (size_t)channels);
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[(size_t)f * (size_t)channels + (size_t)c] = (float)(0.5 * std::sin(2 * PI * 440.0 * (c + 1) * f / rate) + 0.3 * std::sin(2 * PI * 9000.0 * f / rate));
    return v;
}

// The two cascaded one-poles in double precision.
struct SimpleModel {
    // The coefficient has to stay the first member, because the tests build the model as {
    // coefficient } and leave both stages at zero.
    double m_c0, m_s1 = 0, m_s2 = 0;
    double step (double x) {
        m_s1 = m_c0 * x + (1 - m_c0) * m_s1;
        // The second stage takes the first stage's new value, so no extra sample of delay arises
        // between them. With m_c0 = 0.5 and a constant input of 1, the outputs run 0.25, then 0.5.
        m_s2 = (1 - m_c0) * m_s2 + m_c0 * m_s1;
        return m_s2;
    }
};

// The resonant two-pole in double precision, from cutoff and resonance.
struct ItModel {
    double m_c, m_a, m_b, m_y1 = 0, m_y2 = 0;
    // The three coefficients add up to 1, which gives unity gain for a constant input. For 5000
    // Hz, resonance 60 at 44100 Hz: w is about 0.712, d 0.548, m 3.287, so m_c is about 0.304, m_b
    // 1.295 and m_a -0.600.
    ItModel(double cutoff, double resonance, double rate) {
        const double w = 2 * PI * cutoff / rate;
        const double d = 2 * std::pow(10.0, -resonance * 0.1875 / 20.0);
        const double e = std::fmin((1 - d) * w, 2.0);
        const double E = 1 / (w * w), Dd = (d - e) / w, m = 1 + Dd + E;
        m_c = 1 / m;
        m_b = (Dd + 2 * E) / m;
        m_a = -E / m;
    }
    double step (double x) {
        const double y = m_c * x + m_a * m_y2 + m_b * m_y1;
        // The older output moves along first; in the other order both history slots would hold y.
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }
};

// The resonant two-pole highpass in double precision.
struct HighpassModel {
    double m_b0, m_b1, m_b2, m_a0, m_a1, m_a2;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
    // Replaces the coefficients and leaves the history alone, which the test of small cutoff jumps
    // relies on. It has to run before the first step, since the coefficients have no initial
    // values. The feed-forward terms add up to zero, so a constant input dies away.
    void set (double cutoff, double q, double rate) {
        const double w = 2 * PI * cutoff / rate, alpha = std::sin(w) / (2 * q), cw = std::cos(w);
        m_b0 = m_b2 = (1 + cw) / 2;
        m_b1 = -(1 + cw);
        m_a0 = 1 + alpha;
        m_a1 = -2 * cw;
        m_a2 = 1 - alpha;
    }
    double step (double x) {
        // The coefficients are stored unnormalised, hence the division by m_a0 here.
        const double y = (m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2) / m_a0;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }
};

// Owns one system per test and the units created from it. Tests use the units as plain pointers
// and leave their release to TearDown.
class Filters : public ::testing::Test {
protected:
    void SetUp () override {
        // A fatal failure here makes the framework skip the test body, so tests use m_system
        // without checking it.
        ASSERT_EQ(OvraSystemCreate(&m_system), ResultOk);
        ASSERT_EQ(m_system->registerPlugins(), ResultOk);
    }
    // Units go before the system that created them.
    void TearDown () override {
        for (DSPI * u : m_units)
            u->release(true);
        EXPECT_EQ(OvraSystemRelease(m_system), ResultOk);
    }
    DSPI * create (int type, int rate = 48000) {
        // The rate belongs to the system, not to one unit, so it stays in force until the next
        // create. Tests that mix rates finish with one unit before they create the next at another
        // rate.
        m_system->m_outputRate = rate;
        DSPI * u = nullptr;
        // A fatal assertion cannot be used in a function that returns a value, so a failed
        // creation is recorded and the initial null may come back to the caller.
        EXPECT_EQ(m_system->createDSPByType(type, &u), ResultOk);
        if (u)
            m_units.push_back(u);
        return u;
    }
    static std::vector<float> run (DSPI * u, const std::vector<float> & in, int channels) {
        // The filler lies far outside the test signals, so a sample the callback fails to write
        // shows up in the comparison.
        std::vector<float> out(in.size(), -99.0f);
        // Calls the filter's callback directly with the unit's own state. The callback counts
        // frames, not floats: 600 floats in stereo are 300 frames. The input size must be a
        // multiple of the channel count, or the tail keeps the filler.
        EXPECT_EQ(u->m_description.m_read(&u->m_state, const_cast<float *>(in.data()), out.data(), (uint32_t)(in.size() / (size_t)channels), channels, channels), ResultOk);
        return out;
    }
    OvraSystemHandle m_system = nullptr;
    std::vector<DSPI *> m_units;
};

TEST_F(Filters, RegisteredDescriptionsAndParameterTables) {
    // One row per parameter. Rows run at 48000 Hz, where the 22000 Hz maximum is below half the
    // rate and can be stored whole by the filters that limit their cutoff or centre.
    struct Case {
        int type;
        const char * name;
        int parameters;
        int index;
        float min, max, def;
    } cases[] = {
        { OVRA_DSP_TYPE_LOWPASS, "Ovra Lowpass", 2, 0, 10.0f, 22000.0f, 5000.0f },
        { OVRA_DSP_TYPE_LOWPASS, "Ovra Lowpass", 2, 1, 1.0f, 10.0f, 1.0f },
        { OVRA_DSP_TYPE_ITLOWPASS, "Ovra IT Lowpass", 2, 0, 1.0f, 22000.0f, 5000.0f },
        { OVRA_DSP_TYPE_ITLOWPASS, "Ovra IT Lowpass", 2, 1, 1.0f, 127.0f, 1.0f },
        { OVRA_DSP_TYPE_LOWPASS_SIMPLE, "Ovra Lowpass Simple", 1, 0, 10.0f, 22000.0f, 5000.0f },
        { OVRA_DSP_TYPE_PARAMEQ, "Ovra ParamEQ", 3, 0, 20.0f, 22000.0f, 8000.0f },
        { OVRA_DSP_TYPE_PARAMEQ, "Ovra ParamEQ", 3, 1, 0.2f, 5.0f, 1.0f },
        { OVRA_DSP_TYPE_PARAMEQ, "Ovra ParamEQ", 3, 2, 0.05f, 3.0f, 1.0f },
        { OVRA_DSP_TYPE_HIGHPASS, "Ovra Highpass", 2, 0, 1.0f, 22000.0f, 5000.0f },
        { OVRA_DSP_TYPE_HIGHPASS, "Ovra Highpass", 2, 1, 1.0f, 10.0f, 1.0f },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        // A new unit for each row, so that values stored by an earlier row cannot hide a wrong
        // default.
        DSPI * u = create(c.type);
        ASSERT_NE(u, nullptr);
        char name[32] = {};
        uint32_t version = 0;
        int channels = -1, count = 0;
        ASSERT_EQ(u->getInfo(name, &version, &channels, nullptr, nullptr), ResultOk);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(version, 0x10100u);
        EXPECT_EQ(channels, 0);
        ASSERT_EQ(u->getNumParameters(&count), ResultOk);
        EXPECT_EQ(count, c.parameters);
        float min = 0, max = 0, value = 0;
        ASSERT_EQ(u->getParameterInfo(c.index, nullptr, nullptr, nullptr, 0, &min, &max), ResultOk);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        char text[16] = {};
        ASSERT_EQ(u->getParameter(c.index, &value, text, 16), ResultOk);
        EXPECT_EQ(value, c.def);
        // Out-of-range values store the nearest end; the text has two decimals.
        ASSERT_EQ(u->setParameter(c.index, c.max + 1000.0f), ResultOk);
        ASSERT_EQ(u->getParameter(c.index, &value, text, 16), ResultOk);
        EXPECT_EQ(value, c.max);
        ASSERT_EQ(u->setParameter(c.index, c.min - 1000.0f), ResultOk);
        ASSERT_EQ(u->getParameter(c.index, &value, text, 16), ResultOk);
        EXPECT_EQ(value, c.min);
        char expected[32];
        // The text buffer still holds the answer of the last read, which followed the clamp to the
        // minimum; 0.2 is expected as "0.20".
        std::snprintf(expected, sizeof(expected), "%.02f", (double)c.min);
        EXPECT_STREQ(text, expected);
        // An index the effect does not know succeeds and writes nothing.
        float untouched = -7.0f;
        char none[32] = "x";
        // Index 9 is past the largest parameter count in the table, 3. The callbacks are called
        // directly, so this tests the effect's own handling of the index.
        EXPECT_EQ(u->m_description.m_setParameter(&u->m_state, 9, 1.0f), ResultOk);
        EXPECT_EQ(u->m_description.m_getParameter(&u->m_state, 9, &untouched, none), ResultOk);
        EXPECT_EQ(untouched, -7.0f);
        EXPECT_STREQ(none, "x");
    }
}

TEST_F(Filters, LowpassSimpleFollowsItsModelAcrossAParameterChange) {
    constexpr int RATE = 48000, CHANNELS = 2;
    DSPI * u = create(OVRA_DSP_TYPE_LOWPASS_SIMPLE, RATE);
    ASSERT_NE(u, nullptr);
    const std::vector<float> in = Tones(512, CHANNELS, RATE);
    // 5000 Hz lies below R / pi (about 15279 Hz): the RC form.
    auto rc = [] (double f) { return (1.0 / RATE) / (1.0 / RATE + 1.0 / (2 * PI * f)); };
    // One model per channel, since each channel has its own history. At 5000 Hz the coefficient is
    // 20.83 / (20.83 + 31.83), in microseconds, or about 0.396.
    SimpleModel models[CHANNELS] = { { rc(5000) }, { rc(5000) } };
    std::vector<float> out = run(u, in, CHANNELS);
    // The index modulo the channel count picks the model. A step advances its model, so it must
    // run once per sample, in order.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], models[i % CHANNELS].step(in[i]), 1e-5) << i;
    // The next block already uses the new coefficients throughout; above
    // R / pi the coefficient rises linearly to 1 at 22000 Hz.
    ASSERT_EQ(u->setParameter(0, 20000.0f), ResultOk);
    // The two coefficient forms meet here at 2/3. For 20000 Hz the upper one gives 4721 / 20163 +
    // 2/3, about 0.901.
    const double knee = RATE / PI;
    // Just the coefficient changes; both stages keep their values, so the second block also proves
    // that the unit carries its history across the parameter change.
    for (SimpleModel & m : models)
        m.m_c0 = (20000 - knee) / ((22000 - knee) * 3) + 2.0 / 3.0;
    out = run(u, in, CHANNELS);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], models[i % CHANNELS].step(in[i]), 1e-5) << i;
}

TEST_F(Filters, ItLowpassHasUnityGainAtDcAndFollowsItsModel) {
    constexpr int RATE = 44100;
    DSPI * u = create(OVRA_DSP_TYPE_ITLOWPASS, RATE);
    ASSERT_NE(u, nullptr);
    const std::vector<float> dc(4096, 0.25f);
    const std::vector<float> settled = run(u, dc, 1);
    EXPECT_NEAR(settled.back(), 0.25f, 1e-5);
    // Clears what the constant input left in the history, because the new model starts from zeros.
    ASSERT_EQ(u->reset(), ResultOk);
    ASSERT_EQ(u->setParameter(1, 60.0f), ResultOk);
    ItModel model(5000, 60, RATE);
    const std::vector<float> in = Tones(1024, 1, RATE);
    const std::vector<float> out = run(u, in, 1);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], model.step(in[i]), 1e-4) << i;
}

// The model's formula would still let about 1.7e-8 of the input through at 1 Hz, so the exact
// zeros asked for here need separate handling in the filter.
TEST_F(Filters, ItLowpassAtTheBottomOfItsRangeIsSilence) {
    DSPI * u = create(OVRA_DSP_TYPE_ITLOWPASS);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->setParameter(0, 1.0f), ResultOk);
    const std::vector<float> out = run(u, Tones(256, 2, 48000), 2);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(Filters, HighpassFollowsItsModelAndClearsItsHistoryOnLargeJumps) {
    constexpr int RATE = 48000;
    const std::vector<float> in = Tones(256, 1, RATE);
    struct Case {
        float next;
        bool cleared;
    } cases[] = { { 5000.0f, true }, { 1500.0f, false } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.next);
        DSPI * u = create(OVRA_DSP_TYPE_HIGHPASS, RATE);
        ASSERT_EQ(u->setParameter(0, 1000.0f), ResultOk);
        ASSERT_EQ(u->setParameter(1, 4.0f), ResultOk);
        HighpassModel model;
        model.set(1000, 4, RATE);
        std::vector<float> out = run(u, in, 1);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out[i], model.step(in[i]), 1e-4) << i;
        ASSERT_EQ(u->setParameter(0, c.next), ResultOk);
        HighpassModel next;
        // A fresh model stands for cleared history. The copy brings the old coefficients along
        // with the history, so set has to come after it.
        if (!c.cleared)
            next = model;
        next.set(c.next, 4, RATE);
        out = run(u, in, 1);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out[i], next.step(in[i]), 1e-4) << i;
    }
}

TEST_F(Filters, HighpassEnds) {
    const std::vector<float> in = Tones(128, 2, 48000);
    DSPI * u = create(OVRA_DSP_TYPE_HIGHPASS);
    ASSERT_EQ(u->setParameter(0, 1.0f), ResultOk);
    // Vector equality is exact: the bottom of the range must return the input unchanged, and the
    // top must give zeros instead of a very small remainder.
    EXPECT_EQ(run(u, in, 2), in);
    ASSERT_EQ(u->setParameter(0, 22000.0f), ResultOk);
    EXPECT_EQ(run(u, in, 2), std::vector<float>(in.size(), 0.0f));
    // Below half the sample rate: at 32 kHz the cutoff stops at 15990 Hz.
    DSPI * low = create(OVRA_DSP_TYPE_HIGHPASS, 32000);
    float value = 0;
    ASSERT_EQ(low->setParameter(0, 20000.0f), ResultOk);
    ASSERT_EQ(low->getParameter(0, &value, nullptr, 0), ResultOk);
    EXPECT_EQ(value, 15990.0f);
}

// The steady-state amplitude of a unit sine through a mono unit.
double Amplitude (const std::vector<float> & out) {
    double peak = 0;
    // The first half is left out so that the start-up transient, or the history of an earlier run,
    // can fade. fmax ignores a NaN operand, so finiteness needs a check of its own.
    for (size_t i = out.size() / 2; i < out.size(); ++i)
        peak = std::fmax(peak, std::fabs(out[i]));
    return peak;
}

std::vector<float> Sine (double frequency, int rate, uint32_t frames) {
    std::vector<float> v(frames);
    for (uint32_t i = 0; i < frames; ++i)
        v[i] = (float)std::sin(2 * PI * frequency * i / rate);
    return v;
}

TEST_F(Filters, LowpassIsThreeDecibelsDownAtItsCutoff) {
    for (int rate : { 44100, 48000 }) {
        SCOPED_TRACE(rate);
        DSPI * u = create(OVRA_DSP_TYPE_LOWPASS, rate);
        // The square root of 0.5, about 0.707, is the three decibels of the test's name, at the
        // default cutoff and resonance.
        EXPECT_NEAR(Amplitude(run(u, Sine(5000, rate, 8192), 1)), std::sqrt(0.5), 0.01);
        ASSERT_EQ(u->setParameter(0, 1000.0f), ResultOk);
        EXPECT_NEAR(Amplitude(run(u, Sine(200, rate, 16384), 1)), 1.0, 0.01);
        // 8000 Hz is three octaves above the cutoff. Four poles leave roughly 1/4096 there, well
        // under the limit, while two poles would leave about 1/64 and fail.
        EXPECT_LT(Amplitude(run(u, Sine(8000, rate, 8192), 1)), 0.001);
    }
}

TEST_F(Filters, LowpassCutoffsPastHalfTheRateStayFinite) {
    // 22000 Hz at 32 kHz lies past the pre-warp's pole.
    DSPI * u = create(OVRA_DSP_TYPE_LOWPASS, 32000);
    ASSERT_EQ(u->setParameter(0, 22000.0f), ResultOk);
    ASSERT_EQ(u->setParameter(1, 10.0f), ResultOk);
    const std::vector<float> out = run(u, Tones(4096, 1, 32000), 1);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    // The bound is loose because the resonance is at its maximum; it catches output that grows
    // without yet becoming infinite.
    EXPECT_LT(Amplitude(out), 50.0);
}

TEST_F(Filters, ParamEqGainAtItsCentreAndUnityIsTransparent) {
    constexpr int RATE = 48000;
    DSPI * u = create(OVRA_DSP_TYPE_PARAMEQ, RATE);
    const std::vector<float> in = Tones(2048, 1, RATE);
    const std::vector<float> same = run(u, in, 1);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(same[i], in[i], 1e-5) << i;
    // A gain of 0.25 must measure about 0.0625 and 2.5 about 6.25. The tolerance is one percent of
    // the expected value, so the small gain is tested as strictly as the large one.
    for (float gain : { 0.25f, 2.5f }) {
        SCOPED_TRACE(gain);
        ASSERT_EQ(u->setParameter(0, 1000.0f), ResultOk);
        ASSERT_EQ(u->setParameter(2, gain), ResultOk);
        // The gain enters both polynomials, so the centre sees its square.
        EXPECT_NEAR(Amplitude(run(u, Sine(1000, RATE, 16384), 1)), gain * gain, 0.01 * gain * gain);
    }
    // The centre stops below half the rate.
    float value = 0;
    DSPI * low = create(OVRA_DSP_TYPE_PARAMEQ, 22050);
    ASSERT_EQ(low->setParameter(0, 20000.0f), ResultOk);
    ASSERT_EQ(low->getParameter(0, &value, nullptr, 0), ResultOk);
    // Half of 22050 is 11025, so the centre stops 100 Hz below it, a wider margin than the
    // highpass's 10 Hz.
    EXPECT_EQ(value, 10925.0f);
}

TEST_F(Filters, PassThroughsAreBitExact) {
    const std::vector<float> in = Tones(300, 2, 48000);
    // The simple lowpass at its top cutoff.
    DSPI * top = create(OVRA_DSP_TYPE_LOWPASS_SIMPLE);
    // At this cutoff the smoothing coefficient reaches 1, so each stage would simply hand on its
    // input.
    ASSERT_EQ(top->setParameter(0, 22000.0f), ResultOk);
    EXPECT_EQ(run(top, in, 2), in);
    for (int type : { OVRA_DSP_TYPE_LOWPASS, OVRA_DSP_TYPE_ITLOWPASS, OVRA_DSP_TYPE_HIGHPASS, OVRA_DSP_TYPE_PARAMEQ, OVRA_DSP_TYPE_LOWPASS_SIMPLE }) {
        SCOPED_TRACE(type);
        DSPI * u = create(type);
        // All of the block's channels masked off.
        u->m_state.m_speakerMask = 0xFFFC;
        EXPECT_EQ(run(u, in, 2), in);
        // Only the left channel processed: the right one is copied.
        u->m_state.m_speakerMask = 0x0001;
        const std::vector<float> out = run(u, in, 2);
        // One differing sample is enough. The equaliser at its default unity gain stays very close
        // to its input, so the comparison has no tolerance.
        bool leftChanged = false;
        for (size_t f = 0; f < 300; ++f) {
            ASSERT_EQ(out[2 * f + 1], in[2 * f + 1]);
            leftChanged = leftChanged || out[2 * f] != in[2 * f];
        }
        EXPECT_TRUE(leftChanged);
        // No input: nothing is written.
        std::vector<float> untouched(4, -3.0f);
        // A null input still reports success; two frames of two channels would cover the four
        // floats.
        EXPECT_EQ(u->m_description.m_read(&u->m_state, nullptr, untouched.data(), 2, 2, 2), ResultOk);
        EXPECT_EQ(untouched, std::vector<float>(4, -3.0f));
    }
}

// The common layouts with every channel filtered take a path of their own;
// it gives what the general path gives those channels bit for bit, here
// with one more channel masked off.
TEST_F(Filters, CommonLayoutsMatchTheGeneralPathBitForBit) {
    for (int type : { OVRA_DSP_TYPE_LOWPASS, OVRA_DSP_TYPE_ITLOWPASS, OVRA_DSP_TYPE_HIGHPASS, OVRA_DSP_TYPE_PARAMEQ, OVRA_DSP_TYPE_LOWPASS_SIMPLE }) {
        for (int channels : { 1, 2, 6, 8 }) {
            // The trace packs both values into one number: 1906 means type 19 with 6 channels.
            SCOPED_TRACE(type * 100 + channels);
            DSPI * fast = create(type);
            DSPI * general = create(type);
            // Sets one bit for each channel under test and leaves the added last one clear: for 2
            // channels the mask is binary 11 and the block is 3 wide.
            general->m_state.m_speakerMask = (1u << channels) - 1u;
            const int wide = channels + 1;
            // The second block starts from the history the first one left, so a path that saved
            // its state differently would show up there.
            for (int block = 0; block < 2; ++block) {
                const std::vector<float> in = Tones(257, channels, 48000);
                std::vector<float> wider((size_t)257 * (size_t)wide, 0.25f);
                for (size_t f = 0; f < 257; ++f)
                    for (int c = 0; c < channels; ++c)
                        wider[f * (size_t)wide + (size_t)c] = in[f * (size_t)channels + (size_t)c];
                const std::vector<float> a = run(fast, in, channels);
                const std::vector<float> b = run(general, wider, wide);
                for (size_t f = 0; f < 257; ++f)
                    for (int c = 0; c < channels; ++c)
                        ASSERT_EQ(a[f * (size_t)channels + (size_t)c], b[f * (size_t)wide + (size_t)c]) << block << " " << f << " " << c;
            }
        }
    }
}

TEST_F(Filters, ChannelsPastTheHistoryPassThrough) {
    // With 18 channels, indices 16 and 17 have no history and must come back exactly as they went
    // in.
    constexpr int CHANNELS = OVRA_FILTER_CHANNELS + 2;
    DSPI * u = create(OVRA_DSP_TYPE_LOWPASS_SIMPLE);
    const std::vector<float> in = Tones(64, CHANNELS, 48000);
    const std::vector<float> out = run(u, in, CHANNELS);
    for (size_t f = 0; f < 64; ++f)
        for (int c = OVRA_FILTER_CHANNELS; c < CHANNELS; ++c)
            ASSERT_EQ(out[f * CHANNELS + (size_t)c], in[f * CHANNELS + (size_t)c]);
}

} // namespace

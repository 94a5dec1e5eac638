/*
 * Checks both resampling units by pulling blocks as a mixer would and comparing them with counting
 * samples, so a skipped, repeated or misplaced frame shows up as a wrong number. The fixture joins
 * a wave table to a resampler and covers unit, half and double speed as well as a failing input.
 * The last test drives a codec unit from a small decoder and needs no connection.
 */
#include "Ovra/src/ovra_dsp_resampler.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_systemi.h"
#include <gtest/gtest.h>
#include <vector>

using namespace ovra;

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 64;

// A resampler over a wave table that plays frames 1, 2, 3 ... of a mono
// float sample at the output rate, in a system of 64-frame blocks.
class Resampler : public ::testing::Test {
protected:
    void SetUp () override {
        m_system.m_outputRate = RATE;
        m_system.m_dspBufferLength = BLOCK;
        m_system.m_maxInputChannels = 2;
        ASSERT_EQ(m_system.m_connectionPool.init(&m_system, 4, 2, 2), ResultOk);
        // Leaves two zero frames before the sound and six after it, so reads slightly outside its
        // ends stay inside the vector.
        m_samples.assign(4000 + 8, 0.0f);
        for (int i = 0; i < 4000; ++i)
            m_samples[i + 2] = (float)(i + 1);
        m_sound.m_length = 4000;
        m_sound.m_format = FormatPcmFloat;
        m_sound.m_data = m_samples.data() + 2;
        DspDescription wave = {};
        wave.m_category = OVRA_DSP_CATEGORY_WAVETABLE;
        ASSERT_EQ(m_source.initWaveTable(&m_system, &wave), ResultOk);
        m_source.m_flags |= OVRA_DSP_ACTIVE;
        DspDescription resampler = {};
        resampler.m_category = OVRA_DSP_CATEGORY_RESAMPLER;
        ASSERT_EQ(m_unit.initResampler(&m_system, &resampler), ResultOk);
        ASSERT_EQ(m_unit.setTreeLevel(1), ResultOk);
        ASSERT_EQ(m_unit.addInputInternal(&m_source, true, nullptr, nullptr, false), ResultOk);
    }
    void TearDown () override {
        m_unit.disconnectFromInternal(nullptr, nullptr, false);
        // Taken by reference, so that clearing the variable clears the system's own slot and no
        // freed pointer stays behind.
        for (void *& buffer : m_system.m_levelBuffers) {
            if (buffer)
                OVRA_FREE(buffer);
            buffer = nullptr;
        }
    }
    // The system keeps raw pointers into these vectors, so they must not be resized while a test
    // is pulling.
    void mixBuffers () {
        for (int i = 0; i < 2; ++i) {
            m_scratch[i].assign(BLOCK * 2 + 4, 0.0f);
            m_system.m_mixBuffers[i] = m_scratch[i].data();
        }
    }
    // Does one mixer pass. The block is copied because the unit reuses its output buffer, and
    // without clearReadFlags the next call would return the same block. The -99 fill would show up
    // if the unit handed the input buffer back.
    std::vector<float> pull (DSPI * unit, uint32_t frames) {
        std::vector<float> buffer(frames * 2, -99.0f);
        float * out = nullptr;
        int channels = 0;
        EXPECT_EQ(unit->execute(buffer.data(), &out, &frames, 1, &channels, 1), ResultOk);
        std::vector<float> block(out, out + frames * (uint32_t)channels);
        unit->clearReadFlags();
        m_system.m_sampleClock += frames;
        return block;
    }

    SystemI m_system;
    std::vector<float> m_samples;
    std::vector<float> m_scratch[2];
    WaveSound m_sound;
    DSPWaveTable m_source;
    DSPResampler m_unit;
};

TEST_F(Resampler, AtTheOutputRateItCopiesItsInput) {
    mixBuffers();
    m_source.m_sound = &m_sound;
    m_source.setFrequency(RATE);
    m_unit.setFrequency(RATE);
    // Six blocks are 384 frames, which takes the 128-frame ring round three times.
    for (int block = 0; block < 6; ++block) {
        std::vector<float> out = pull(&m_unit, BLOCK);
        ASSERT_EQ(out.size(), (size_t)BLOCK);
        for (int i = 0; i < BLOCK; ++i)
            ASSERT_EQ(out[i], (float)(block * BLOCK + i + 1)) << block << " " << i;
    }
}

TEST_F(Resampler, HalfSpeedRunsOnAcrossBlocksAndRingWraps) {
    mixBuffers();
    m_source.m_sound = &m_sound;
    m_source.setFrequency(RATE);
    m_unit.setFrequency(RATE / 2);
    int k = 0;
    // Ten blocks at half speed use 320 source frames, two and a half rings. Odd k fall between two
    // frames, so at a wrap the value depends on the guard frames.
    for (int block = 0; block < 10; ++block) {
        for (float value : pull(&m_unit, BLOCK))
            ASSERT_FLOAT_EQ(value, 1.0f + k++ * 0.5f) << k;
    }
}

TEST_F(Resampler, DoubleSpeedReadsTwoBlocksForEachOfItsOwn) {
    mixBuffers();
    m_source.m_sound = &m_sound;
    m_source.setFrequency(RATE);
    m_unit.setFrequency(RATE * 2);
    int k = 0;
    // Each pull uses 128 source frames, the whole ring, so a block has to be fetched in the middle
    // of a call.
    for (int block = 0; block < 5; ++block) {
        for (float value : pull(&m_unit, BLOCK))
            ASSERT_FLOAT_EQ(value, 1.0f + 2 * k++) << k;
    }
    // A new position starts the ring again from its input's next block.
    ASSERT_EQ(m_unit.setPositionFrames(0), ResultOk);
    // Nothing has been pulled yet; the two blocks are only booked for the next execute.
    EXPECT_EQ(m_unit.m_blocksToFetch, 2);
    EXPECT_EQ(m_unit.m_endMark, -1);
}

// m_source has no sound here. The first block fails at ring frame 0, so the end is 0 frames in and
// the unit finishes before rendering any; the second failed block does not move the mark.
TEST_F(Resampler, AFailingInputEndsTheUnitWhereItsBlockWouldBe) {
    mixBuffers();
    m_unit.setFrequency(RATE);
    std::vector<float> out = pull(&m_unit, BLOCK);
    EXPECT_EQ(out, std::vector<float>(BLOCK, 0.0f));
    EXPECT_EQ(m_unit.m_endMark, 0);
    EXPECT_TRUE(m_unit.m_flags & OVRA_DSP_FINISHED);
}

// A codec whose decoder counts 16-bit frames 1, 2, 3 ... and ends after
// 100 of them.
struct Decoder {
    int m_next = 1;
};

// The ring holds the unit's 16-bit format, so the float pointer is written as int16_t. The scale
// of 256 keeps the last value, 25600, in range. The end is reported together with the block that
// holds frame 100, not one call later.
OvraResult DecodeRead (DspState * state, float *, float * out, uint32_t length, int, int channels) {
    auto * decoder = static_cast<Decoder *>(state->m_pluginData);
    auto * pcm = reinterpret_cast<int16_t *>(out);
    for (uint32_t i = 0; i < length * (uint32_t)channels; ++i)
        pcm[i] = decoder->m_next <= 100 ? (int16_t)(decoder->m_next++ * 256) : 0;
    return decoder->m_next > 100 ? ResultEndOfData : ResultOk;
}

TEST(CodecUnit, DecodesInItsFormatUpToTheEndAndRefusesInputs) {
    SystemI system;
    system.m_dspBufferLength = 32;
    DspDescription d = {};
    d.m_category = 4;
    d.m_channels = 1;
    d.m_format = FormatPcm16;
    d.m_read = DecodeRead;
    // Sets 32-frame blocks and makes the ring take its channel count from m_channels.
    d.m_reserved[2] = 32;
    Decoder decoder;
    DSPCodec unit;
    ASSERT_EQ(unit.initResampler(&system, &d), ResultOk);
    unit.m_state.m_pluginData = &decoder;
    unit.setFrequency((float)system.m_outputRate);
    unit.m_length = 100;
    std::vector<float> all;
    // The fourth decoded block holds frames 97 to 100 and 28 zeros and reports the end, so the end
    // lies at 128. Four pulls play up to there, and the fifth finds it and finishes the unit.
    for (int block = 0; block < 5; ++block) {
        std::vector<float> buffer(64);
        float * out = nullptr;
        int channels = 0;
        uint32_t frames = 32;
        ASSERT_EQ(unit.execute(buffer.data(), &out, &frames, 1, &channels, 1), ResultOk);
        EXPECT_EQ(channels, 1);
        all.insert(all.end(), out, out + frames);
        unit.clearReadFlags();
    }
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(all[i], (i + 1) * 256 / 32768.0f) << i;
    for (size_t i = 100; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0.0f) << i;
    EXPECT_TRUE(unit.m_flags & OVRA_DSP_FINISHED);
    // 128 frames were rendered, but without a loop the position is held at m_length.
    EXPECT_EQ(unit.m_sourcePosition >> 32, 100u);
    DSPWaveTable other;
    EXPECT_EQ(unit.addInputResampled(&other, nullptr), ResultDspConnectionRefused);
}

} // namespace

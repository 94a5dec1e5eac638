/*
 * These tests drive one wavetable unit block by block, as a mix would, and compare the samples it
 * gives with lists worked out by hand. Each frame of a test sample holds its own number plus one,
 * so an output value tells which frame was read. The fixture owns the system, the unit and the
 * voice; a test fills in the voice's loop fields, calls play, then pulls blocks. Pulling also
 * moves the DSP clock on, so consecutive pulls follow one another in time.
 */
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_systemi.h"
#include <gtest/gtest.h>
#include <vector>

using namespace ovra;

namespace {

constexpr int RATE = 48000;

// A mono float sample whose frame i holds i + 1, with the padding the
// kernels read around it.
struct Sample {
    explicit Sample(uint32_t frames)
        : m_storage(frames + 8, 0.0f) {
        // Two zero frames lie before the data and six after it. With 10 frames the storage holds
        // 18 floats and frame 0 sits at index 2.
        for (uint32_t i = 0; i < frames; ++i)
            m_storage[i + 2] = (float)(i + 1);
        m_sound.m_length = frames;
        m_sound.m_channels = 1;
        m_sound.m_format = FormatPcmFloat;
        // The pointer goes into m_storage, so the Sample must outlive any unit that plays it.
        m_sound.m_data = m_storage.data() + 2;
    }
    std::vector<float> m_storage;
    WaveSound m_sound;
};

class WaveTable : public ::testing::Test {
protected:
    void SetUp () override {
        m_system.m_outputRate = RATE;
        DspDescription d = {};
        d.m_category = OVRA_DSP_CATEGORY_WAVETABLE;
        ASSERT_EQ(m_unit.initWaveTable(&m_system, &d), ResultOk);
        m_unit.m_voice = &m_voice;
    }
    void play (WaveSound * sound, float frequency) {
        m_unit.m_sound = sound;
        m_unit.setFrequency(frequency);
        ASSERT_EQ(m_unit.setPosition(0), ResultOk);
    }
    // One block as a mix pulls it; the clock moves on after it.
    std::vector<float> pull (uint32_t frames) {
        // Two floats a frame are needed because execute is told the block has 2 channels, though
        // the unit answers with 1. The fill of -99 makes frames the unit leaves unwritten show up
        // in a comparison.
        std::vector<float> buffer(frames * 2, -99.0f);
        float * out = nullptr;
        int channels = 0;
        EXPECT_EQ(m_unit.execute(buffer.data(), &out, &frames, 2, &channels, 2), ResultOk);
        EXPECT_EQ(channels, 1);
        // The block is copied from out, not from buffer, because a unit may hand back another
        // pointer; frames is read after the call because execute can shorten it.
        std::vector<float> block(out, out + frames);
        // A deferred finish becomes OVRA_DSP_FINISHED only here, so finished() is meaningful after
        // a pull and not during it.
        m_unit.clearReadFlags();
        m_system.m_sampleClock += frames;
        return block;
    }
    bool finished () const { return (m_unit.m_flags & OVRA_DSP_FINISHED) != 0; }

    SystemI m_system;
    DSPWaveTable m_unit;
    WaveVoice m_voice;
};

std::vector<float> Frames (std::initializer_list<float> values) {
    return std::vector<float>(values);
}

TEST_F(WaveTable, AOneShotEndsAtItsLastFrame) {
    Sample sample(10);
    play(&sample.m_sound, RATE);
    EXPECT_EQ(pull(14), Frames({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0 }));
    EXPECT_TRUE(finished());
    EXPECT_EQ(m_unit.m_position.m_index, 10u);
}

TEST_F(WaveTable, HalfSpeedGivesMidpoints) {
    Sample sample(4);
    play(&sample.m_sound, RATE / 2);
    // The step is 24000 / 48000 = 0.5 frame. Position 3.5 lies between the last frame, 4, and the
    // zero padding, which gives 2; position 4 is past the end and gives 0.
    EXPECT_EQ(pull(9), Frames({ 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 2, 0 }));
    EXPECT_TRUE(finished());
}

TEST_F(WaveTable, StartAndEndClocks) {
    Sample sample(300);
    m_system.m_sampleClock = 5000;
    play(&sample.m_sound, RATE);
    // The clock stands at 5000, so the first 5100 - 5000 = 100 frames are silent and frame 100
    // holds the sample's first value.
    m_unit.m_startClock = 5100;
    std::vector<float> block = pull(128);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0.0f) << i;
    for (int i = 100; i < 128; ++i)
        ASSERT_EQ(block[i], (float)(i - 99)) << i;
    EXPECT_FALSE(finished());

    // The first pull left the clock at 5128 and the sample at value 28. The end falls 50 frames
    // into the next block, which therefore holds 29 to 78 and then silence.
    m_unit.m_endClock = m_system.m_sampleClock + 50;
    block = pull(128);
    EXPECT_EQ(block[0], 29.0f);
    EXPECT_EQ(block[49], 78.0f);
    EXPECT_EQ(block[50], 0.0f);
    EXPECT_EQ(block[127], 0.0f);
    EXPECT_TRUE(finished());
}

TEST_F(WaveTable, ANormalLoopPlaysItsCountAndThenToTheEnd) {
    Sample sample(8);
    m_voice.m_mode = ModeLoopNormal;
    m_voice.m_loopStart = 2;
    m_voice.m_loopLength = 3;
    m_voice.m_loopCount = 2;
    play(&sample.m_sound, RATE);
    // Frames 2 to 4 hold 3, 4, 5. A count of 2 means two repeats after the first pass, so they are
    // heard three times before 6, 7, 8.
    EXPECT_EQ(pull(16), Frames({ 1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5, 6, 7, 8, 0, 0 }));
    EXPECT_EQ(m_voice.m_loopCount, 0);
    EXPECT_TRUE(finished());
}

TEST_F(WaveTable, ALoopForEverKeepsItsCount) {
    Sample sample(8);
    m_voice.m_mode = ModeLoopNormal;
    m_voice.m_loopStart = 5;
    m_voice.m_loopLength = 3;
    play(&sample.m_sound, RATE);
    EXPECT_EQ(pull(11), Frames({ 1, 2, 3, 4, 5, 6, 7, 8, 6, 7, 8 }));
    EXPECT_EQ(m_voice.m_loopCount, -1);
    EXPECT_FALSE(finished());
}

TEST_F(WaveTable, ABidirectionalLoopTurnsWithoutSpendingItsCount) {
    Sample sample(8);
    m_voice.m_mode = ModeLoopBidi;
    m_voice.m_loopStart = 2;
    m_voice.m_loopLength = 3;
    m_voice.m_loopCount = 2;
    play(&sample.m_sound, RATE);
    std::vector<float> block = pull(1000);
    EXPECT_EQ(std::vector<float>(block.begin(), block.begin() + 5), Frames({ 1, 2, 3, 4, 5 }));
    bool turned = false;
    for (size_t i = 5; i < block.size(); ++i) {
        // The loop's own frames hold 3 to 5; the upper bound of 6 also admits the value of the
        // frame just after it.
        ASSERT_GE(block[i], 3.0f) << i;
        ASSERT_LE(block[i], 6.0f) << i;
        turned = turned || block[i] < block[i - 1];
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(m_voice.m_loopCount, 2);
    EXPECT_FALSE(finished());
}

TEST_F(WaveTable, BackwardsAtNormalSpeedPlaysEveryFrameDownToTheFirst) {
    Sample sample(8);
    play(&sample.m_sound, -RATE);
    // play starts at frame 0, so the position is moved to the last frame, whose value is 8, before
    // anything is pulled.
    ASSERT_EQ(m_unit.setPosition(7), ResultOk);
    EXPECT_EQ(pull(10), Frames({ 8, 7, 6, 5, 4, 3, 2, 1, 0, 0 }));
    EXPECT_TRUE(finished());
    EXPECT_EQ(m_unit.m_direction, 1);
}

TEST_F(WaveTable, ALoopOfNoFramesPlaysOnceToTheEnd) {
    Sample sample(4);
    m_voice.m_mode = ModeLoopNormal;
    m_voice.m_loopStart = 4;
    m_voice.m_loopLength = 0;
    play(&sample.m_sound, RATE);
    EXPECT_EQ(pull(6), Frames({ 1, 2, 3, 4, 0, 0 }));
    EXPECT_TRUE(finished());
}

TEST_F(WaveTable, ASentencePassesOverEmptyEntries) {
    Sample first(3), second(2);
    WaveSound empty;
    empty.m_length = 0;
    empty.m_data = first.m_sound.m_data;
    WaveSound * subs[] = { &first.m_sound, &empty, &second.m_sound, nullptr };
    // Only entries 0 and 4 have frames: 3 and 2, together 5. The others name an empty sub-sound, a
    // null one and index 9, beyond the four given.
    const int32_t entries[] = { 0, 1, 3, 9, 2, 1 };
    WaveSound sentence;
    sentence.m_channels = 1;
    sentence.m_format = FormatPcmFloat;
    sentence.m_subSounds = subs;
    sentence.m_subSoundCount = 4;
    sentence.m_sentence = entries;
    sentence.m_sentenceLength = 6;
    play(&sentence, RATE);
    EXPECT_EQ(m_unit.soundLength(), 5u);
    EXPECT_EQ(pull(7), Frames({ 1, 2, 3, 1, 2, 0, 0 }));
    EXPECT_TRUE(finished());
    EXPECT_EQ(m_voice.m_sentenceIndex, 4);

    // Looped, the sentence starts again at its first entry.
    m_unit.setFinished(false, false);
    m_voice.m_mode = ModeLoopNormal;
    m_voice.m_loopStart = 0;
    m_voice.m_loopLength = 5;
    m_voice.m_loopCount = 1;
    play(&sentence, RATE);
    // One repeat of all 5 frames makes 10, so the last two frames of the block are silent.
    EXPECT_EQ(pull(12), Frames({ 1, 2, 3, 1, 2, 1, 2, 3, 1, 2, 0, 0 }));
}

TEST_F(WaveTable, WithoutSoundOrDataNothingPlays) {
    std::vector<float> buffer(8);
    float * out = nullptr;
    int channels = 0;
    uint32_t frames = 4;
    EXPECT_EQ(m_unit.execute(buffer.data(), &out, &frames, 2, &channels, 2), ResultInvalidParameter);
    EXPECT_EQ(m_unit.setPosition(0), ResultInvalidParameter);
    // A length without data is accepted by setPosition, but it plays as silence and finishes.
    WaveSound silent;
    silent.m_length = 100;
    play(&silent, RATE);
    EXPECT_EQ(pull(4), Frames({ 0, 0, 0, 0 }));
    EXPECT_TRUE(finished());
}

} // namespace

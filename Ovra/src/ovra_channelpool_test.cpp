/*
 * Tests the voice pool against stub voices, then the position arithmetic of emulated voices, which
 * have no sound data behind them. The pool tests follow the flag bits through taking, failing and
 * releasing. The position tests build a state with the Sound helper, move it on by a rate in Hz
 * and a time in milliseconds, and check where it lands and whether it still plays. Most rates and
 * lengths are round, so the expected samples can be worked out by hand.
 */
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_channelpool.h"
#include "Ovra/src/ovra_memory.h"
#include <gtest/gtest.h>

using namespace ovra;

namespace {

// Real voices of the tests' own: they say whether they play and record
// their setup and release.
class TestVoice : public ChannelReal {
public:
    OvraResult setup (int index, uint32_t a, uint32_t b, uint32_t) override {
        m_index = index;
        m_a = a;
        m_b = b;
        return ResultOk;
    }
    OvraResult IsPlaying (bool * out) override {
        *out = m_playing;
        return ResultOk;
    }
    OvraResult release () override {
        ++m_released;
        return ResultOk;
    }
    // Set by a test to make the voice look busy to the pool's search.
    bool m_playing = false;
    int m_index = -1;
    uint32_t m_a = 0, m_b = 0;
    int m_released = 0;
};

TEST(ChannelPool, AllocationTakesIdleVoicesOrNone) {
    ChannelPool * pool = OvraNew<ChannelPool>();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->init(-1, 0, 0), ResultInvalidParameter);
    ASSERT_EQ(pool->init(3, 7, 9), ResultOk);
    TestVoice voices[3];
    // The middle voice is busy, so a search of the three can find only voices 0 and 2.
    voices[1].m_playing = true;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pool->setChannel(i, &voices[i], 0), ResultOk);
    EXPECT_EQ(voices[2].m_index, 2);
    EXPECT_EQ(voices[2].m_a, 7u);
    EXPECT_EQ(pool->setChannel(3, &voices[0], 0), ResultInvalidParameter);

    ChannelReal * list[3] = {};
    int got = -1;
    // Three are wanted and two are idle: the call fails but reports the 2 it found, and the loop
    // below checks that their marks were taken back.
    EXPECT_EQ(pool->allocate(list, -1, 3, &got, false), ResultNoChannel);
    EXPECT_EQ(got, 2);
    for (const TestVoice & v : voices)
        EXPECT_EQ(v.m_poolFlags, OVRA_POOL_FREE);

    ASSERT_EQ(pool->allocate(list, -1, 2, &got, false), ResultOk);
    EXPECT_EQ(list[0], &voices[0]);
    EXPECT_EQ(list[1], &voices[2]);
    EXPECT_EQ(voices[0].m_poolFlags, OVRA_POOL_TAKEN | OVRA_POOL_RESERVED);
    EXPECT_EQ(pool->allocate(list, 1, 2, &got, false), ResultNoChannel);
    // Voice 1 still says it plays; a voice named by its index is taken without being asked.
    ASSERT_EQ(pool->allocate(list, 1, 1, &got, false), ResultOk);
    EXPECT_EQ(list[0], &voices[1]);
    // A value the call can't produce, to show that the refused index (one past the end) writes 0.
    got = 5;
    EXPECT_EQ(pool->allocate(list, 3, 1, &got, false), ResultNoChannel);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(pool->allocate(nullptr, -1, 1, &got, false), ResultInvalidParameter);

    // Deletes the pool, so nothing may touch it afterwards. The voices live on the test's stack
    // and outlast it: the pool only calls their release, once each.
    ASSERT_EQ(pool->release(), ResultOk);
    for (const TestVoice & v : voices)
        EXPECT_EQ(v.m_released, 1);
}

TEST(ChannelPool, HeldBackVoicesAreTakenOnlyWhenAllowed) {
    ChannelPool * pool = OvraNew<ChannelPool>();
    ASSERT_EQ(pool->init(1, 0, 0), ResultOk);
    TestVoice voice;
    // Added to the free bit the voice starts with; setChannel leaves the flags alone.
    voice.m_poolFlags |= OVRA_POOL_HELD_BACK;
    ASSERT_EQ(pool->setChannel(0, &voice, 0), ResultOk);
    ChannelReal * list[1] = {};
    int got = 0;
    EXPECT_EQ(pool->allocate(list, -1, 1, &got, false), ResultNoChannel);
    ASSERT_EQ(pool->allocate(list, -1, 1, &got, true), ResultOk);
    // Taking the voice clears its held-back bit along with the free one.
    EXPECT_EQ(voice.m_poolFlags, OVRA_POOL_TAKEN | OVRA_POOL_RESERVED);
    pool->release();
}

} // namespace

namespace {

// Builds a state at its start; by default it plays once, and a loop without a given count (-1)
// repeats for ever.
EmulatedPosition Sound (uint32_t length, uint32_t mode = 0, uint32_t loopStart = 0, uint32_t loopLength = 0, int32_t count = -1) {
    EmulatedPosition state;
    state.m_length = length;
    state.m_mode = mode;
    state.m_loopStart = loopStart;
    state.m_loopLength = loopLength;
    state.m_loopCount = count;
    return state;
}

TEST(EmulatedVoice, TimeMovesThePositionAtTheVoicesRate) {
    EmulatedPosition state = Sound(1000000);
    EmulatedAdvance(&state, 44100.0f, 1000);
    EXPECT_EQ(state.m_position, 44100u);
    state.m_position = 0;
    EmulatedAdvance(&state, 44100.0f * 0.5f, 1000);
    EXPECT_EQ(state.m_position, 22050u);
    // Past 4.3 s at 1,000,000 Hz the step no longer fits 32 bits.
    EmulatedPosition fast = Sound(0xFFFFFFFFu);
    EmulatedAdvance(&fast, 1000000.0f, 5000);
    EXPECT_EQ(fast.m_position, 5000000u);
    EXPECT_TRUE(fast.m_playing);
}

TEST(EmulatedVoice, OneShotsEndAtTheirLength) {
    EmulatedPosition state = Sound(44100);
    // Nine steps of 4410 samples reach 39690, still inside the sound; the tenth lands exactly on
    // 44100, which already counts as the end.
    for (int i = 0; i < 9; ++i)
        EmulatedAdvance(&state, 44100.0f, 100);
    EXPECT_TRUE(state.m_playing);
    EmulatedAdvance(&state, 44100.0f, 100);
    EXPECT_EQ(state.m_position, 44100u);
    EXPECT_FALSE(state.m_playing);
    // A looping sound of no samples has a loop of none: it plays once.
    EmulatedPosition empty = Sound(0, ModeLoopNormal, 0, 0);
    EmulatedAdvance(&empty, 44100.0f, 10);
    EXPECT_EQ(empty.m_position, 0u);
    EXPECT_FALSE(empty.m_playing);
}

TEST(EmulatedVoice, NormalLoopsWrapTheirCountThenStopAtTheLoopEnd) {
    EmulatedPosition state = Sound(3000, ModeLoopNormal, 1000, 1000, 2);
    // The loop covers 1000 up to 2000 and each step is 600: 1600, then 2200 wraps to 1200, 1800,
    // then 2400 wraps to 1400. The two wraps use up the count of 2.
    const uint32_t expected[] = { 1600, 1200, 1800, 1400 };
    state.m_position = 1000;
    for (uint32_t want : expected) {
        EmulatedAdvance(&state, 1000.0f, 600);
        ASSERT_TRUE(state.m_playing);
        EXPECT_EQ(state.m_position, want);
    }
    EXPECT_EQ(state.m_loopCount, 0);
    // 1400 + 600 reaches the loop end at 2000 with no repeats left, so the voice stops there and
    // does not run on to the sound's length of 3000.
    EmulatedAdvance(&state, 1000.0f, 600);
    EXPECT_FALSE(state.m_playing);
    EXPECT_EQ(state.m_position, 2000u);
    // For ever, a long update lands where the repeats lead.
    EmulatedPosition forever = Sound(3000, ModeLoopNormal, 1000, 1000);
    // One step of 10,000,000 samples from position 0: less the 1000 before the loop, it is a whole
    // number of 1000-sample repeats, so it lands on the loop start.
    EmulatedAdvance(&forever, 1000000.0f, 10000);
    EXPECT_EQ(forever.m_position, 1000u);
    EXPECT_TRUE(forever.m_playing);
}

TEST(EmulatedVoice, BidirectionalLoopsTurnBackByTheStep) {
    EmulatedPosition state = Sound(3000, ModeLoopBidi, 1000, 1000);
    state.m_position = 1950;
    // 1950 + 100 would pass the loop end at 2000 by 50, so the position comes back to 1950 and the
    // direction turns to 1, backwards.
    EmulatedAdvance(&state, 1000.0f, 100);
    EXPECT_EQ(state.m_position, 1950u);
    EXPECT_EQ(state.m_direction, 1);
    // Backwards now: 1950 - 900 is 1050, still inside the loop.
    EmulatedAdvance(&state, 1000.0f, 900);
    EXPECT_EQ(state.m_position, 1050u);
    // 1050 - 100 would fall 50 short of the loop start at 1000, so it turns again, ends at 1050
    // and runs forwards.
    EmulatedAdvance(&state, 1000.0f, 100);
    EXPECT_EQ(state.m_position, 1050u);
    EXPECT_EQ(state.m_direction, 0);
    EXPECT_TRUE(state.m_playing);
}

} // namespace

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
    OvraResult isPlaying (bool * out) override {
        *out = m_playing;
        return ResultOk;
    }
    OvraResult release () override {
        ++m_released;
        return ResultOk;
    }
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
    voices[1].m_playing = true;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pool->setChannel(i, &voices[i], 0), ResultOk);
    EXPECT_EQ(voices[2].m_index, 2);
    EXPECT_EQ(voices[2].m_a, 7u);
    EXPECT_EQ(pool->setChannel(3, &voices[0], 0), ResultInvalidParameter);

    ChannelReal * list[3] = {};
    int got = -1;
    EXPECT_EQ(pool->allocate(list, -1, 3, &got, false), ResultNoChannel);
    EXPECT_EQ(got, 2);
    for (const TestVoice & v : voices)
        EXPECT_EQ(v.m_poolFlags, OVRA_POOL_FREE);

    ASSERT_EQ(pool->allocate(list, -1, 2, &got, false), ResultOk);
    EXPECT_EQ(list[0], &voices[0]);
    EXPECT_EQ(list[1], &voices[2]);
    EXPECT_EQ(voices[0].m_poolFlags, OVRA_POOL_TAKEN | OVRA_POOL_RESERVED);
    EXPECT_EQ(pool->allocate(list, 1, 2, &got, false), ResultNoChannel);
    ASSERT_EQ(pool->allocate(list, 1, 1, &got, false), ResultOk);
    EXPECT_EQ(list[0], &voices[1]);
    got = 5;
    EXPECT_EQ(pool->allocate(list, 3, 1, &got, false), ResultNoChannel);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(pool->allocate(nullptr, -1, 1, &got, false), ResultInvalidParameter);

    ASSERT_EQ(pool->release(), ResultOk);
    for (const TestVoice & v : voices)
        EXPECT_EQ(v.m_released, 1);
}

TEST(ChannelPool, HeldBackVoicesAreTakenOnlyWhenAllowed) {
    ChannelPool * pool = OvraNew<ChannelPool>();
    ASSERT_EQ(pool->init(1, 0, 0), ResultOk);
    TestVoice voice;
    voice.m_poolFlags |= OVRA_POOL_HELD_BACK;
    ASSERT_EQ(pool->setChannel(0, &voice, 0), ResultOk);
    ChannelReal * list[1] = {};
    int got = 0;
    EXPECT_EQ(pool->allocate(list, -1, 1, &got, false), ResultNoChannel);
    ASSERT_EQ(pool->allocate(list, -1, 1, &got, true), ResultOk);
    EXPECT_EQ(voice.m_poolFlags, OVRA_POOL_TAKEN | OVRA_POOL_RESERVED);
    pool->release();
}

} // namespace

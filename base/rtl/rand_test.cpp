#include "base/rtl/rand.h"

#include "base/rtl/prop.h"

#include <gtest/gtest.h>

namespace {

// Runs a test body on a fresh property context of its own.
class RandomContextTest : public testing::Test {
protected:
    void SetUp () override {
        m_previous = PropContextGet();
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown () override {
        PropContextSet(m_previous);
        PropContextDestroy(m_context);
    }
    RandomContext * Record () { return static_cast<RandomContext *>(PropGet(PROP_SLOT_RAND)); }

    PropContext * m_previous = nullptr;
    PropContext * m_context = nullptr;
};

} // namespace

TEST_F(RandomContextTest, FreshRecordStream) {
    RandomContext * record = Record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_seedA, 0x1F123BB5u);
    EXPECT_EQ(record->m_seedB, 0x159A55E5u);
    EXPECT_EQ(RandomU32(), 0x30ED45A2u);

    // A second fresh context draws the same stream.
    uint32_t first[8];
    RandomContextSeed(0x1F123BB5, 0x159A55E5);
    for (uint32_t & v : first)
        v = RandomU32();
    PropContext * other = PropContextCreate(0);
    PropContextSet(other);
    for (uint32_t v : first)
        EXPECT_EQ(RandomU32(), v);
    PropContextSet(m_context);
    PropContextDestroy(other);
    PropContextSet(m_context);
}

TEST_F(RandomContextTest, ContextsDrawIndependently) {
    PropContext * other = PropContextCreate(0);
    uint32_t a1 = RandomU32();
    PropContextSet(other);
    uint32_t b1 = RandomU32();
    PropContextSet(m_context);
    EXPECT_EQ(a1, b1);
    EXPECT_NE(RandomU32(), a1);
    PropContextDestroy(other);
    PropContextSet(m_context);
}

TEST_F(RandomContextTest, SeedZeroIsDefaultSeed) {
    RandomContextSeed(12345, 67890);
    uint32_t seeded = RandomU32();
    RandomContextSeed(12345, 67890);
    EXPECT_EQ(RandomU32(), seeded);

    RandomContextSeed(0, 0);
    EXPECT_EQ(Record()->m_seedA, 0x1F123BB5u);
    EXPECT_EQ(Record()->m_seedB, 0x159A55E5u);
    EXPECT_EQ(RandomU32(), 0x30ED45A2u);
}

TEST_F(RandomContextTest, RangesAndFloats) {
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RandomRange(5, 6), 5u);
        uint32_t r = RandomRange(10, 20);
        EXPECT_GE(r, 10u);
        EXPECT_LT(r, 20u);
        float f = RandomFloat();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
        float g = RandomFloatRange(-2.0f, 3.0f);
        EXPECT_GE(g, -2.0f);
        EXPECT_LE(g, 3.0f);
    }
}

TEST_F(RandomContextTest, LargestDrawStaysBelowOne) {
    // These states make the next draw 0xFFFFFF80, which rounds to 2^32.
    Record()->m_z = 0xFF800000;
    Record()->m_w = 0xFFFF0000;
    float f = RandomFloat();
    EXPECT_LT(f, 1.0f);
    EXPECT_GT(f, 0.9999f);
}

TEST_F(RandomContextTest, ZeroStatesRestart) {
    // A state whose step gives 0 is replaced by the seed's value.
    Record()->m_z = 0;
    Record()->m_w = 0;
    EXPECT_EQ(RandomU32(), 0x1F123BB5u + (0x55E5u << 16));
    EXPECT_EQ(Record()->m_z, 0x1F123BB5u);
    EXPECT_EQ(Record()->m_w, 0x159A55E5u);
}

TEST(Random, DefaultContextHasStaticRecord) {
    PropContext * previous = PropContextGet();
    PropContextSet(nullptr);
    EXPECT_NE(PropGet(PROP_SLOT_RAND), nullptr);
    RandomU32();
    PropContextSet(previous);
}

TEST(Random, PrivateStreamKnownValues) {
    TRandom rand;
    EXPECT_EQ(RandomSeed(&rand, 1), 1u);
    EXPECT_EQ(RandomNext(&rand), 48271u);
    RandomSeed(&rand, 123459876);
    EXPECT_EQ(RandomNext(&rand), 264553971u);
    EXPECT_EQ(RandomNext(&rand), 1346969079u);

    TRandom zero;
    EXPECT_EQ(RandomSeed(&zero, 0), 0u);
    RandomSeed(&rand, 123459876);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(RandomNext(&zero), RandomNext(&rand)) << i;
}

TEST(Random, PrivateStreamRanges) {
    TRandom rand;
    RandomSeed(&rand, 77);
    bool seen5 = false, seen6 = false;
    for (int i = 0; i < 200; ++i) {
        uint32_t v = RandomNextRange(&rand, 5, 6);
        EXPECT_TRUE(v == 5 || v == 6);
        seen5 |= v == 5;
        seen6 |= v == 6;
        float f = RandomNextFloat(&rand);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    EXPECT_TRUE(seen5 && seen6);
    // The whole 32-bit range: high - low + 1 wraps to 0 only for [0, ~0].
    EXPECT_GE(RandomNextRange(&rand, 0, 0xFFFFFFFE), 0u);
}

TEST(Random, PrivateStreamLargestValueBelowOne) {
    // This state's next value is 0x7FFFFFFF, which rounds to 2^31.
    TRandom rand = { 1, 247665088 };
    float f = RandomNextFloat(&rand);
    EXPECT_EQ(rand.m_state, 0x7FFFFFFFu);
    EXPECT_LT(f, 1.0f);
}

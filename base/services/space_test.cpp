#include "base/services/space.h"

#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <cstring>

// The pool is process-wide: each test empties the free heap first by
// lending everything that is free, and gives it all back at the end.
class SpaceTest : public testing::Test {
protected:
    void SetUp () override {
        unsigned known, free;
        SpaceGetCounts(&known, &free);
        for (unsigned i = 0; i < free; ++i)
            m_drained[m_drainedCount++] = SpaceAlloc(1, false);
        SpaceGetCounts(&known, &free);
        ASSERT_EQ(free, 0u);
    }
    void TearDown () override {
        for (unsigned i = 0; i < m_drainedCount; ++i)
            SpaceFree(m_drained[i]);
    }
    void * m_drained[64];
    unsigned m_drainedCount = 0;
};

TEST_F(SpaceTest, ReusesAFreeBuffer) {
    void * a = SpaceAlloc(100, false);
    SpaceFree(a);
    void * b = SpaceAlloc(50, false);
    EXPECT_EQ(b, a);
    EXPECT_GE(MemSize(b), 100u);
    SpaceFree(b);
}

TEST_F(SpaceTest, GrowsATooSmallBuffer) {
    unsigned known0, free0;
    SpaceGetCounts(&known0, &free0);
    void * a = SpaceAlloc(100, false);
    SpaceFree(a);
    void * b = SpaceAlloc(200, true);
    EXPECT_GE(MemSize(b), 200u);
    for (unsigned i = 0; i < 200; ++i)
        ASSERT_EQ(((unsigned char *)b)[i], 0) << i;
    unsigned known, free;
    SpaceGetCounts(&known, &free);
    EXPECT_EQ(known, known0 + 1); // the same record, resized
    EXPECT_EQ(free, 0u);
    SpaceFree(b);
    // The grown buffer is found under its new address.
    void * c = SpaceAlloc(150, false);
    EXPECT_EQ(c, b);
    SpaceFree(c);
}

TEST_F(SpaceTest, LendsTheLargestFreeBuffer) {
    void * small = SpaceAlloc(10, false);
    void * large = SpaceAlloc(1000, false);
    SpaceFree(small);
    SpaceFree(large);
    void * first = SpaceAlloc(5, false);
    EXPECT_EQ(first, large);
    void * second = SpaceAlloc(5, false);
    EXPECT_EQ(second, small);
    SpaceFree(first);
    SpaceFree(second);
}

TEST_F(SpaceTest, LargeBuffersAreNotKept) {
    unsigned known0, free0;
    SpaceGetCounts(&known0, &free0);
    void * keep = SpaceAlloc(SPACE_KEEP_BYTES, false);
    void * big = SpaceAlloc(70000, true);
    memset(big, 0xAB, 70000);
    SpaceFree(big);
    SpaceFree(keep);
    unsigned known, free;
    SpaceGetCounts(&known, &free);
    EXPECT_EQ(known, known0 + 1);
    EXPECT_EQ(free, 1u);

    // A large request never takes a free buffer.
    void * again = SpaceAlloc(70000, false);
    SpaceGetCounts(&known, &free);
    EXPECT_EQ(free, 1u);
    EXPECT_NE(again, keep);
    SpaceFree(again);
}

TEST_F(SpaceTest, ZeroFillsReusedBuffers) {
    unsigned char * a = (unsigned char *)SpaceAlloc(64, false);
    memset(a, 0xFF, 64);
    SpaceFree(a);
    unsigned char * b = (unsigned char *)SpaceAlloc(32, true);
    ASSERT_EQ(b, a);
    for (unsigned i = 0; i < 32; ++i)
        ASSERT_EQ(b[i], 0);
    SpaceFree(b);
}

TEST(SpaceDeathTest, ForeignAddressIsAsserted) {
    static int notSpace;
    EXPECT_EXIT(SpaceFree(&notSpace), testing::ExitedWithCode(1), "");
}

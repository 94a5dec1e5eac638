#include "base/rtl/mem.h"

#include "base/os/win32/osprocess.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Mem, ZeroBytesGivesDistinctBlocks) {
    void * a = MemAlloc(0, MEM_FLAG_ZERO, __FILE__, __LINE__);
    void * b = MemAlloc(0, 0, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    MemFree(a);
    MemFree(b);
    MemFree(nullptr);
}

TEST(Mem, ReallocOfNullIsZeroedAlloc) {
    unsigned char * p = static_cast<unsigned char *>(MemRealloc(nullptr, 100, MEM_FLAG_ZERO, __FILE__, __LINE__));
    for (unsigned i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0u) << i;
    EXPECT_GE(MemSize(p), 100u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    MemFree(p);
}

TEST(Mem, ReallocKeepsContents) {
    char * p = static_cast<char *>(MemAlloc(10, 0, __FILE__, __LINE__));
    memcpy(p, "abcdefghij", 10);
    p = static_cast<char *>(MemRealloc(p, 100000, MEM_FLAG_ZERO, __FILE__, __LINE__));
    EXPECT_EQ(memcmp(p, "abcdefghij", 10), 0);
    MemFree(p);
}

TEST(Mem, InPlaceReallocIsSameBlockOrNull) {
    char * p = static_cast<char *>(MemAlloc(16, 0, __FILE__, __LINE__));
    memcpy(p, "0123456789abcdef", 16);
    for (unsigned size : { 8u, 32u, 4096u, 1u << 20 }) {
        void * q = MemRealloc(p, size, MEM_FLAG_IN_PLACE, __FILE__, __LINE__);
        if (q) {
            EXPECT_EQ(q, p);
            EXPECT_GE(MemSize(p), size);
        }
        EXPECT_EQ(memcmp(p, "01234567", 8), 0);
    }
    MemFree(p);
}

TEST(Mem, LargestRequestIsWatchedFailuresIncluded) {
    MemResetLargestRequest();
    MemFree(MemAlloc(100, 0, __FILE__, __LINE__));
    EXPECT_EQ(MemGetLargestRequest(), 100u);
    void * p = MemRealloc(nullptr, 3000, 0, __FILE__, __LINE__);
    MemFree(MemAlloc(200, 0, __FILE__, __LINE__));
    EXPECT_EQ(MemGetLargestRequest(), 3000u);
    // A request that cannot be had counts all the same.
    EXPECT_EQ(MemAlloc(0x7FFFFFF0, MEM_FLAG_MAY_FAIL, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemGetLargestRequest(), 0x7FFFFFF0u);
    MemFree(p);
    MemResetLargestRequest();
    EXPECT_EQ(MemGetLargestRequest(), 0u);
}

TEST(Mem, DupCopies) {
    char * p = static_cast<char *>(MemDup("hello", 6, 0, __FILE__, __LINE__));
    EXPECT_STREQ(p, "hello");
    MemFree(p);
}

struct CompareCase {
    const char * a;
    const char * b;
    unsigned bytes;
    int expected;
};
static const CompareCase s_compareCases[] = {
    { "", "", 0, 0 },
    { "abcdefg", "abcdefg", 7, 0 },
    { "abcdefg", "abcdefh", 7, -1 },
    { "abcdefh", "abcdefg", 7, 1 },
    // The earlier byte of an unequal word decides, not the word's value.
    { "\x01\xff\x00\x00", "\x02\x00\x00\x00", 4, -1 },
    { "\x80\x00", "\x7f\xff", 2, 1 },
    { "abcdZbcd", "abcdAbcz", 8, 1 },
};

TEST(Mem, CompareIsUnsignedByteOrderAndSignOnly) {
    for (const CompareCase & c : s_compareCases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(MemCompare(c.a, c.b, c.bytes), c.expected);
    }
}

TEST(Mem, FillAndCopy) {
    unsigned char buf[16];
    MemSet(buf, 0x1AB, sizeof(buf));
    for (unsigned char c : buf)
        EXPECT_EQ(c, 0xAB);
    MemZero(buf, 8);
    EXPECT_EQ(buf[7], 0);
    EXPECT_EQ(buf[8], 0xAB);
    unsigned char overlap[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    MemMove(overlap + 2, overlap, 6);
    EXPECT_EQ(overlap[2], 1);
    EXPECT_EQ(overlap[7], 6);
}

TEST(MemDeathTest, RequestAtLimitFailsAssertion) {
    EXPECT_EXIT((void)MemAlloc(MAX_ALLOC, 0, __FILE__, __LINE__), testing::ExitedWithCode(1), "");
}

// Sizes read from a file may be absurd: with MEM_FLAG_MAY_FAIL a block the
// 32-bit process cannot have comes back as null, and the process goes on.
TEST(Mem, MayFailReturnsNullForImpossibleBlocks) {
    EXPECT_EQ(MemAlloc(MAX_ALLOC, MEM_FLAG_MAY_FAIL, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemAlloc(0x7FFF0000, MEM_FLAG_MAY_FAIL, __FILE__, __LINE__), nullptr);
    void * small = MemAlloc(16, MEM_FLAG_MAY_FAIL | MEM_FLAG_ZERO, __FILE__, __LINE__);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(static_cast<unsigned char *>(small)[15], 0);
    MemFree(small);
}

TEST(Mem, MemoryStatusIsPlausible) {
    MemStatus status;
    OsGetMemoryStatus(&status);
    EXPECT_GT(status.totalPhysMb, 0u);
    EXPECT_LE(status.availPhysMb, status.totalPhysMb);
    EXPECT_LE(status.memoryLoad, 100u);
}

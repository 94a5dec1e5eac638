#include "base/rtl/array.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct CalcCase {
    unsigned requested, alloc, growth;
    unsigned result, growthAfter;
};
const CalcCase s_calcCases[] = {
    { 10, 0, 128, 10, 128 }, // first allocation is exact
    { 11, 10, 128, 20, 128 }, // small arrays double
    { 200, 10, 128, 200, 128 }, // a large jump is exact
    { 130, 128, 128, 256, 128 }, // at or above 2a: exact
    { 300, 256, 128, 384, 128 }, // raised to a multiple of the step
    { 2100, 2048, 128, 2048 + 256, 256 }, // step doubles at 16 steps
    { 2000, 1950, 128, 1950 + 128, 128 }, // below 16 steps: one step
    { 5, 4, 1, 5, 1 }, // step 1: raised to a multiple of 1
    // Near the top of the range the capacity saturates instead of
    // wrapping below the request.
    { 0xFFFFFFD0, 0x7FFFFFF0, 64, 0xFFFFFFFF, 64 },
    { 0x90000001, 0x90000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF },
};

TEST(Array, CalcAllocFollowsTheGrowthRule) {
    for (const CalcCase & c : s_calcCases) {
        SCOPED_TRACE(testing::Message() << c.requested << " " << c.alloc << " " << c.growth);
        unsigned growth = c.growth;
        EXPECT_EQ(ArrayCalcAlloc(c.requested, c.alloc, &growth), c.result);
        EXPECT_EQ(growth, c.growthAfter);
    }
}

TEST(Array, AddAppendAndGrowthKeepContents) {
    TArray<unsigned> a(4);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.m_data, nullptr);
    for (unsigned i = 0; i < 1000; ++i)
        ASSERT_EQ(a.ArrayAdd(i * 3), i);
    ASSERT_EQ(a.Count(), 1000u);
    EXPECT_LE(a.m_count, a.m_alloc);
    for (unsigned i = 0; i < 1000; ++i)
        ASSERT_EQ(a[i], i * 3);
    const unsigned more[] = { 7, 8, 9 };
    EXPECT_EQ(a.ArrayAppend(more, 3), 1000u);
    EXPECT_EQ(a[1002], 9u);
    EXPECT_EQ(a.ArrayAssign(more, 2), 2u);
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a[1], 8u);
}

TEST(Array, AddOfAnElementOfTheSameArray) {
    TArray<unsigned> a(1);
    a.ArrayAdd(41);
    for (unsigned i = 0; i < 20; ++i)
        a.ArrayAdd(a[0]); // the source may move while the array grows
    for (unsigned v : a)
        ASSERT_EQ(v, 41u);
    a.ArrayInsert(0, a[20]);
    EXPECT_EQ(a[0], 41u);
}

TEST(Array, GrowUsesTheRuleAndSetAllocIsExact) {
    TArray<char> a(128);
    a.ArrayGrow(10, 10);
    EXPECT_EQ(a.m_alloc, 10u);
    a.ArrayGrow(11, 11);
    EXPECT_EQ(a.m_alloc, 20u);
    a.ArrayGrow(5, 3); // capacity already there: only the count changes
    EXPECT_EQ(a.m_alloc, 20u);
    EXPECT_EQ(a.Count(), 3u);
    a.ArraySetAlloc(7, 2);
    EXPECT_EQ(a.m_alloc, 7u);
    EXPECT_EQ(a.Count(), 2u);
    a.ArraySetAlloc(0, 0);
    EXPECT_EQ(a.m_data, nullptr);
    EXPECT_EQ(a.m_alloc, 0u);
}

// Element counts whose byte count passes 32 bits fail a check before any
// storage is touched, instead of allocating a wrapped, too small block.
// Every slot that leaves the count of a wiping array is zeroed at once,
// whichever operation removes it; the elements that stay are unchanged.
TEST(WipingArray, SlotsThatLeaveTheCountAreZeroed) {
    using TSecret = TArray<wchar_t, ArrayWiping>;
    const struct {
        const char * name;
        void (*edit)(TSecret &);
        const wchar_t * left;
    } cases[] = {
        { "remove at", [] (TSecret & a) { a.ArrayRemoveAt(2); }, L"abdefgh" },
        { "remove fast", [] (TSecret & a) { a.ArrayRemoveAtFast(2); }, L"abhdefg" },
        { "remove range", [] (TSecret & a) { a.ArrayRemoveRange(1, 3); }, L"aefgh" },
        { "truncate", [] (TSecret & a) { a.ArrayTruncate(3); }, L"abc" },
        { "pop", [] (TSecret & a) { (void)a.ArrayPop(); }, L"abcdefg" },
        { "set count", [] (TSecret & a) { a.ArraySetCount(5); }, L"abcde" },
        { "assign shorter", [] (TSecret & a) { a.ArrayAssign(L"xy", 2); }, L"xy" },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        TSecret a(4);
        a.ArrayAppend(L"abcdefgh", 8);
        c.edit(a);
        ASSERT_EQ(a.Count(), wcslen(c.left));
        EXPECT_EQ(std::wstring(a.Ptr(), a.Count()), c.left);
        for (unsigned i = a.Count(); i < a.m_alloc; ++i)
            EXPECT_EQ(a.m_data[i], 0) << i;
    }
}

// A wiping array moves to a new block on every change of capacity, and its
// live block is known to the crash report as a secret one until it goes.
TEST(WipingArray, BlocksAreNewOnEachGrowthAndKnownWhileTheyLive) {
    const void * blocks[3] = {};
    {
        TArray<wchar_t, ArrayWiping> a(4);
        a.ArrayAppend(L"abcd", 4);
        blocks[0] = a.Ptr();
        EXPECT_TRUE(MemSecretOverlaps(blocks[0], 2));
        a.ArrayAppend(L"efgh", 4);
        blocks[1] = a.Ptr();
        EXPECT_NE(blocks[1], blocks[0]);
        EXPECT_TRUE(MemSecretOverlaps(blocks[1], 2));
        a.ArraySetAlloc(8, 8);
        a.ArraySetAlloc(2, 2);
        blocks[2] = a.Ptr();
        EXPECT_EQ(std::wstring(a.Ptr(), 2), L"ab");
        EXPECT_TRUE(MemSecretOverlaps(blocks[2], 2));
    }
    // The blocks that are gone are no longer known (a new allocation may
    // reuse an address, so only the last one is checked after the end).
    EXPECT_FALSE(MemSecretOverlaps(blocks[2], 2));
    // A plain array's block is not a secret one.
    TArray<wchar_t> plain;
    plain.ArrayAppend(L"abcd", 4);
    EXPECT_FALSE(MemSecretOverlaps(plain.Ptr(), 8));
}

TEST(MemWipe, ZeroesAndTheSecretTableForgetsRemovedBlocks) {
    char bytes[16];
    memset(bytes, 'x', sizeof(bytes));
    MemSecretAdd(bytes + 4, 8);
    EXPECT_TRUE(MemSecretOverlaps(bytes, 5));
    EXPECT_FALSE(MemSecretOverlaps(bytes, 4));
    EXPECT_TRUE(MemSecretOverlaps(bytes + 11, 8));
    EXPECT_FALSE(MemSecretOverlaps(bytes + 12, 4));
    MemSecretWipeAll();
    for (unsigned i = 0; i < sizeof(bytes); ++i)
        EXPECT_EQ(bytes[i], (i >= 4 && i < 12) ? 0 : 'x') << i;
    MemSecretRemove(bytes + 4);
    EXPECT_FALSE(MemSecretOverlaps(bytes, sizeof(bytes)));
    memset(bytes, 'y', sizeof(bytes));
    MemWipe(bytes, sizeof(bytes));
    for (char c : bytes)
        EXPECT_EQ(c, 0);
}

TEST(Array, ByteCountOverflowFailsBeforeAllocating) {
    const char * const bytesCheck = "!capacity || bytes / capacity == sizeof(T)";
    TArray<uint64_t> a;
    a.ArrayAdd(7);
    EXPECT_EQ(AssertionOf([&] { a.ArraySetAlloc(0x20000001, 1); }), bytesCheck);
    EXPECT_EQ(AssertionOf([&] { a.ArrayGrow(0x20000001, 1); }), bytesCheck);
    EXPECT_EQ(AssertionOf([&] { a.ArraySetCount(0x40000000); }), bytesCheck);
    uint64_t one = 1;
    // Read at run time, so that the compiler does not trace the failing
    // copy that the checks stop.
    volatile unsigned wrapping = 0xFFFFFFFF;
    EXPECT_EQ(AssertionOf([&] { a.ArrayAppend(&one, wrapping); }), "capacity >= this->m_count");
    TFArray<uint64_t> exact;
    volatile unsigned huge = 0x20000000;
    EXPECT_EQ(AssertionOf([&] { exact.ArrayAssign(&one, huge); }), bytesCheck);
    ASSERT_EQ(a.Count(), 1u);
    EXPECT_EQ(a[0], 7u);
    EXPECT_EQ(a.m_alloc, 1u);
}

TEST(Array, ReallocToNothingLeavesTheOldBlockToTheCaller) {
    // The caller frees the old block when the result differs from it, so
    // the storage call itself must not: that would free it twice.
    void * block = MemAlloc(64, 0, __FILE__, __LINE__);
    MemSet(block, 0x5A, 64);
    EXPECT_EQ(ArrayRealloc(block, 0), nullptr);
    EXPECT_EQ(static_cast<unsigned char *>(block)[63], 0x5A);
    EXPECT_EQ(MemSize(block), 64u);
    MemFree(block);
}

TEST(Array, InsertAndRemoveKeepOrder) {
    struct Case {
        const char * start;
        char op; // i insert, r remove, f remove fast, g range
        unsigned index, n;
        char ch;
        const char * result;
    };
    const Case cases[] = {
        { "abc", 'i', 0, 0, 'x', "xabc" },
        { "abc", 'i', 2, 0, 'x', "abxc" },
        { "abc", 'i', 3, 0, 'x', "abcx" },
        { "abc", 'i', 99, 0, 'x', "abcx" }, // past the end appends
        { "", 'i', 0, 0, 'x', "x" },
        { "abcd", 'r', 0, 0, 0, "bcd" },
        { "abcd", 'r', 3, 0, 0, "abc" },
        { "abcd", 'f', 0, 0, 0, "dbc" },
        { "abcd", 'f', 3, 0, 0, "abc" },
        { "abcdef", 'g', 1, 2, 0, "adef" },
        { "abcdef", 'g', 4, 2, 0, "abcd" },
        { "abcdef", 'g', 2, 0, 0, "abcdef" },
        { "abcdef", 'g', 0, 6, 0, "" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.op << c.index);
        TArray<char> a;
        a.ArrayAppend(c.start, (unsigned)strlen(c.start));
        switch (c.op) {
            case 'i':
                a.ArrayInsert(c.index, c.ch);
                break;
            case 'r':
                a.ArrayRemoveAt(c.index);
                break;
            case 'f':
                a.ArrayRemoveAtFast(c.index);
                break;
            case 'g':
                a.ArrayRemoveRange(c.index, c.n);
                break;
        }
        EXPECT_EQ(std::string(a.Ptr(), a.Count()), c.result);
    }
}

TEST(Array, PopTopTruncateAndAdopt) {
    TArray<int> a;
    a.ArrayAdd(1);
    a.ArrayAdd(2);
    EXPECT_EQ(a.ArrayTop(), 2);
    EXPECT_EQ(a.ArrayPop(), 2);
    EXPECT_EQ(a.Count(), 1u);
    a.ArrayTruncate(0);
    EXPECT_EQ(a.Count(), 0u);

    int * block = static_cast<int *>(MemAlloc(10 * sizeof(int), 0, __FILE__, __LINE__));
    block[0] = 5;
    a.ArrayAdopt(block, 1);
    EXPECT_EQ(a.Ptr(), block);
    EXPECT_EQ(a.m_alloc, MemSize(block) / sizeof(int));
    EXPECT_EQ(a[0], 5);
}

TEST(Array, CopiesAreIndependent) {
    TArray<int> a;
    for (int i = 0; i < 5; ++i)
        a.ArrayAdd(i);
    TArray<int> b(a);
    b[0] = 99;
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(b.Count(), 5u);
    a = b;
    EXPECT_EQ(a[0], 99);
}

// Elements that own storage are destroyed with the array and when removed.
TEST(Array, ArraysOfArraysReleaseTheirElements) {
    TArray<TArray<int>> outer(64);
    for (int i = 0; i < 100; ++i) {
        TArray<int> inner;
        inner.ArrayAdd(i);
        outer.ArrayAdd(inner);
    }
    outer.ArrayRemoveAt(0);
    outer.ArrayRemoveRange(10, 5);
    EXPECT_EQ(outer.Count(), 94u);
    EXPECT_EQ(outer[0][0], 1);
    EXPECT_EQ(outer[10][0], 16);
}

struct Keyed {
    uint32_t key;
    char tag;
};

TEST(Array, SortedFindGivesTheLowerBound) {
    TArray<Keyed> a;
    unsigned index = 77;
    EXPECT_EQ(a.ArraySortedFind(5, &index), nullptr);
    EXPECT_EQ(index, 0u);
    for (uint32_t key : { 10u, 20u, 20u, 30u, 0xFFFFFFF0u }) {
        a.ArraySortedFind(key, &index);
        a.ArrayInsert(index, Keyed{ key, (char)('a' + a.Count()) });
    }
    struct Case {
        uint32_t key;
        unsigned index;
        bool found;
    };
    const Case cases[] = {
        { 0, 0, false },
        { 10, 0, true },
        { 15, 1, false },
        { 20, 1, true },
        { 30, 3, true },
        { 31, 4, false },
        { 0xFFFFFFF0u, 4, true },
        { 0xFFFFFFFFu, 5, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.key);
        Keyed * found = a.ArraySortedFind(c.key, &index);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(found != nullptr, c.found);
        if (found) {
            EXPECT_EQ(found->key, c.key);
        }
    }
    // The second 20 went in front of the first one.
    EXPECT_EQ(a[1].tag, 'c');
}

TEST(Array, MisuseFailsNamedChecks) {
    TArray<int> a;
    a.ArrayAdd(1);
    EXPECT_EQ(AssertionOf([&] { (void)a[1]; }), "index < m_count");
    EXPECT_EQ(AssertionOf([&] { a.ArrayRemoveAt(1); }), "index < this->m_count");
    EXPECT_EQ(AssertionOf([&] { a.ArrayRemoveAtFast(5); }), "index < this->m_count");
    EXPECT_EQ(AssertionOf([&] { a.ArrayRemoveRange(1, 1); }), "index + count <= m_count");
    EXPECT_EQ(AssertionOf([&] { a.ArrayTruncate(2); }), "count <= this->m_count");
    TArray<int> empty;
    EXPECT_EQ(AssertionOf([&] { empty.ArrayPop(); }), "this->m_count");
    EXPECT_EQ(AssertionOf([&] { empty.ArrayTop(); }), "m_count");
    int buffer[4];
    EXPECT_EQ(AssertionOf([&] { ArrayCopyElements(buffer + 1, buffer, 2); }),
        "(dest + count <= source) || (source + count <= dest)");
    EXPECT_EQ(a.Count(), 1u);
}

// Bit arrays.

std::vector<uint32_t> Words (const CBitArray & b) {
    return std::vector<uint32_t>(b.begin(), b.end());
}

TEST(BitArray, SetTestAndClearTrim) {
    CBitArray b;
    EXPECT_FALSE(b.BitArrayTest(0));
    EXPECT_FALSE(b.BitArrayTest(1000));
    b.BitArraySetBit(100);
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{ 0, 0, 0, 1u << 4 }));
    EXPECT_TRUE(b.BitArrayTest(100));
    EXPECT_FALSE(b.BitArrayTest(99));
    b.BitArraySetBit(3);
    b.BitArrayClearBit(100); // empties the last word: trailing zeros go
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{ 8 }));
    b.BitArrayClearBit(5000); // beyond the end: nothing
    b.BitArrayClearBit(3);
    EXPECT_EQ(b.Count(), 0u);
}

TEST(BitArray, SetBitsAcrossWords) {
    struct Case {
        unsigned position, count;
        uint32_t value;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        { 30, 4, 0xF, { 0xC0000000u, 0x3 } },
        { 0, 32, 0xFFFFFFFFu, { 0xFFFFFFFFu } },
        { 32, 32, 0x80000001u, { 0, 0x80000001u } },
        { 4, 8, 0xA5, { 0xA50 } },
        { 60, 8, 0, {} }, // zero bits written at the end are trimmed
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "," << c.count);
        CBitArray b;
        b.BitArraySetBits(c.position, c.count, c.value);
        EXPECT_EQ(Words(b), c.words);
    }
    // Writing replaces the bits that were there, and only those.
    CBitArray b;
    b.BitArraySetBits(0, 32, 0xFFFFFFFFu);
    b.BitArraySetBits(0, 32, 0xFFFFFFFFu);
    b.BitArraySetBits(28, 8, 0x00);
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{ 0x0FFFFFFFu }));
    EXPECT_EQ(AssertionOf([&] { b.BitArraySetBits(0, 4, 0x10); }), "(count == 8 * sizeof(value)) || !(value >> count)");
}

TEST(BitArray, SetDataAndOr) {
    CBitArray b;
    const uint8_t bytes[] = { 0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00 };
    b.BitArraySetData(bytes, sizeof(bytes));
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{ 1, 0x80 }));
    const uint8_t zeros[] = { 0, 0, 0, 0, 0 };
    b.BitArraySetData(zeros, sizeof(zeros));
    EXPECT_EQ(Words(b), (std::vector<uint32_t>{}));

    CBitArray x, y;
    x.BitArraySetBit(1);
    y.BitArraySetBit(70);
    y.BitArraySetBit(1);
    y.BitArraySetBit(2);
    x.BitArrayOr(y);
    EXPECT_EQ(Words(x), (std::vector<uint32_t>{ 6, 0, 0x40 }));
}

TEST(BitArray, FindSetAndClear) {
    CBitArray b;
    EXPECT_EQ(b.BitArrayFindSet(0, 0xFFFFFFFFu), -1);
    b.BitArraySetBit(100);
    EXPECT_EQ(b.BitArrayFindSet(0, 0xFFFFFFFFu), 100);
    EXPECT_EQ(b.BitArrayFindSet(3, ~(1u << 4)), -1);
    EXPECT_EQ(b.BitArrayFindSet(3, 0xFFFFFFFFu), 100);
    b.BitArraySetBit(5);
    EXPECT_EQ(b.BitArrayFindSet(0, ~0x20u), 100); // the mask hides bit 5
    EXPECT_EQ(b.BitArrayFindSet(0, 0xFFFFFFFFu), 5);

    CBitArray full;
    full.BitArraySetBits(0, 32, 0xFFFFFFFFu);
    full.BitArraySetBits(32, 32, 0xFFFFFFFFu);
    EXPECT_EQ(full.BitArrayFindClear(0, 0xFFFFFFFFu), -1);
    full.BitArrayClearBit(40);
    EXPECT_EQ(full.BitArrayFindClear(0, 0xFFFFFFFFu), 40);
    EXPECT_EQ(full.BitArrayFindClear(1, ~0x100u), -1);
    EXPECT_EQ(b.BitArrayFindClear(0, ~0x1Fu), 6);
}

// Pools.

template <unsigned BYTES>
struct Rec {
    uint8_t bytes[BYTES];
};

template <unsigned BYTES>
std::vector<unsigned> BlockSizes (unsigned blocks) {
    TPool<Rec<BYTES>> pool;
    std::vector<unsigned> sizes;
    for (unsigned b = 0; b < blocks; ++b) {
        (void)pool.PoolAlloc();
        sizes.push_back(pool.m_elementsPerBlock);
        // Use up the rest of the block.
        while (pool.m_freeHead)
            (void)pool.PoolAlloc();
    }
    return sizes;
}

TEST(Pool, BlocksGrowGeometricallyWithinBounds) {
    EXPECT_EQ(BlockSizes<16>(9), (std::vector<unsigned>{ 16, 32, 64, 128, 256, 512, 1024, 2048, 2048 }));
    EXPECT_EQ(BlockSizes<100>(10), (std::vector<unsigned>{ 2, 4, 8, 16, 32, 64, 128, 256, 512, 512 }));
    EXPECT_EQ(BlockSizes<1000>(2), (std::vector<unsigned>{ 1, 2 }));
}

TEST(Pool, BlockBytesBeyondTheAllocatorsLimitFailACheck) {
    TPool<Rec<16>> pool;
    EXPECT_EQ(AssertionOf([&] { (void)pool.PoolAlloc(0xFFFFFFF8, "Rec"); }), "elementSize <= (MAX_ALLOC - BLOCK_HEADER) / count");
    EXPECT_EQ(pool.m_blockHead, nullptr);
    EXPECT_EQ(pool.m_elementsPerBlock, 0u);
    EXPECT_NE(pool.PoolAlloc(), nullptr);
}

TEST(Pool, HandsOutDistinctElementsHighestAddressFirst) {
    TPool<Rec<16>> pool;
    std::vector<Rec<16> *> got;
    for (unsigned i = 0; i < 16; ++i)
        got.push_back(pool.PoolAlloc());
    for (unsigned i = 1; i < got.size(); ++i)
        EXPECT_EQ((uint8_t *)got[i - 1] - (uint8_t *)got[i], 16) << i;
    for (Rec<16> * r : got)
        MemSet(r, 0xAB, sizeof(*r)); // each element is usable whole
    EXPECT_EQ(pool.PoolFree(got[3]), nullptr);
    EXPECT_EQ(pool.PoolFree(got[5]), got[3]);
    EXPECT_EQ(pool.PoolAlloc(), got[5]);
    EXPECT_EQ(pool.PoolAlloc(), got[3]);
    pool.PoolDestroy();
    EXPECT_EQ(pool.m_freeHead, nullptr);
    EXPECT_EQ(pool.m_blockHead, nullptr);
    EXPECT_EQ(pool.m_elementsPerBlock, 0u);
}

} // namespace

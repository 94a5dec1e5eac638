#include "base/services/idcache.h"

#include "base/services/buffers.h"

#include <gtest/gtest.h>

#include <set>

TEST(IdCache, AddAndContains) {
    IdCache cache;
    IdCacheInit(&cache, 4);
    EXPECT_EQ(cache.slots.Count(), 8u);
    EXPECT_FALSE(IdCacheContains(cache, 5));
    EXPECT_TRUE(IdCacheAdd(&cache, 5));
    ++cache.count;
    EXPECT_FALSE(IdCacheAdd(&cache, 5));
    EXPECT_TRUE(IdCacheContains(cache, 5));
    // 13 collides with 5 in 8 slots and probes on.
    EXPECT_TRUE(IdCacheAdd(&cache, 13));
    ++cache.count;
    EXPECT_TRUE(IdCacheContains(cache, 13));
    EXPECT_FALSE(IdCacheContains(cache, 21));
    EXPECT_FALSE(IdCacheAdd(&cache, 0));
    EXPECT_FALSE(IdCacheContains(cache, 0));

    IdCacheClear(&cache);
    EXPECT_EQ(cache.count, 0u);
    EXPECT_EQ(cache.slots.Count(), 8u);
    EXPECT_FALSE(IdCacheContains(cache, 5));
}

TEST(IdCache, AddArrayRebuildsWhenFull) {
    IdCache cache;
    IdCacheInit(&cache, 4);
    const uint32_t two[] = { 7, 7 };
    IdCacheAddArray(&cache, 2, two); // (0 + 2) x 3 < 16: one by one
    EXPECT_EQ(cache.count, 1u);
    EXPECT_EQ(cache.slots.Count(), 8u);

    const uint32_t six[] = { 1, 2, 3, 4, 5, 6 };
    IdCacheAddArray(&cache, 6, six);
    EXPECT_EQ(cache.slots.Count(), 16u);
    EXPECT_EQ(cache.count, 7u);
    for (uint32_t id : { 1u, 2u, 3u, 4u, 5u, 6u, 7u })
        EXPECT_TRUE(IdCacheContains(cache, id)) << id;
    EXPECT_FALSE(IdCacheContains(cache, 8));

    // Many ids with duplicates and colliding low bits.
    std::set<uint32_t> expect(std::begin(six), std::end(six));
    expect.insert(7);
    uint32_t many[300];
    for (unsigned i = 0; i < 300; ++i) {
        many[i] = (i % 150 + 1) << 10;
        expect.insert(many[i]);
    }
    IdCacheAddArray(&cache, 300, many);
    EXPECT_EQ(cache.count, expect.size());
    for (uint32_t id : expect)
        ASSERT_TRUE(IdCacheContains(cache, id)) << id;
    EXPECT_FALSE(IdCacheContains(cache, 151u << 10));
}

TEST(IdCache, EmptyCache) {
    IdCache cache;
    EXPECT_FALSE(IdCacheContains(cache, 1));
    const uint32_t ids[] = { 3 };
    IdCacheAddArray(&cache, 1, ids);
    EXPECT_TRUE(IdCacheContains(cache, 3));
    EXPECT_EQ(cache.count, 1u);
}

TEST(StrList, WalksConsecutiveStrings) {
    const wchar_t list[] = L"ab\0c\0"; // ab, c and the literal's own zero
    const wchar_t * cursor = list;
    const wchar_t * end = list + 5;
    EXPECT_STREQ(StrListNext(&cursor, end), L"ab");
    EXPECT_STREQ(StrListNext(&cursor, end), L"c");
    EXPECT_EQ(StrListNext(&cursor, end), nullptr);
    EXPECT_EQ(cursor, end);

    // A string without a terminator before end is not returned.
    const char narrow[] = { 'x', 0, 'y', 'z' };
    const char * c = narrow;
    EXPECT_STREQ(StrListNext(&c, narrow + 4), "x");
    const char * before = c;
    EXPECT_EQ(StrListNext(&c, narrow + 4), nullptr);
    EXPECT_EQ(c, before);
}

TEST(MemCopyDwords, CopiesUpward) {
    uint32_t words[6] = { 1, 2, 3, 4, 5, 6 };
    MemCopyDwords(words, words + 2, 4); // overlapping, downward move
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[3], 6u);
    uint32_t dst[2] = {};
    MemCopyDwords(dst, words, 0);
    EXPECT_EQ(dst[0], 0u);
}

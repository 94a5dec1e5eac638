#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(CharCliAppearance, SlotsRoundTrip) {
    const int32_t cases[][CHAR_APPEARANCE_SLOTS] = {
        { 0, 0, 0, 0, 0, 0, 0, 0 },
        { 31, 31, 63, 15, 3, 7, 1, 31 },
        { 5, 3, 12, 4, 2, -8, 0, 9 },
        { 1, 2, 3, 10, 1, -1, 1, 4 },
    };
    for (const auto & values : cases) {
        uint32_t word = 0;
        for (unsigned slot = 0; slot < CHAR_APPEARANCE_SLOTS; ++slot)
            word |= CharCliAppearancePack(slot, values[slot]);
        for (unsigned slot = 0; slot < CHAR_APPEARANCE_SLOTS; ++slot)
            EXPECT_EQ(CharCliAppearanceUnpack(slot, word), values[slot]) << slot;
    }
    // The slots' masks do not overlap and cover the word.
    uint32_t masks = 0;
    for (unsigned slot = 0; slot < CHAR_APPEARANCE_SLOTS; ++slot) {
        EXPECT_EQ(masks & CharCliAppearancePack(slot, -1), 0u) << slot;
        masks |= CharCliAppearancePack(slot, -1);
    }
    EXPECT_EQ(masks, 0xffffffffu);
    // A value wider than its slot stays inside it; a slot past the word
    // packs nothing.
    EXPECT_EQ(CharCliAppearancePack(CHAR_APPEARANCE_SEX, 3), CharCliAppearancePack(CHAR_APPEARANCE_SEX, -1));
    EXPECT_EQ(CharCliAppearancePack(8, 5), 0u);
    // The fields' places: the sex is bit 0, the race the top two bits.
    EXPECT_EQ(CharCliAppearanceUnpack(6, 1), 1);
    EXPECT_EQ(CharCliAppearanceUnpack(4, 0xc0000000), 3);
    EXPECT_EQ(CharCliAppearanceUnpack(5, 0x10), -8);
    EXPECT_EQ(CharCliAppearanceUnpack(8, 0xffffffff), 0);
}

TEST(CharCliAgents, RecordsAndTheirBounds) {
    CharCliAgentRemoveAll();
    EXPECT_EQ(CharCliAgentGetClassData(5).flags, 0u);
    EXPECT_EQ(CharCliAgentGetColorShift(5), 100u << 24);
    const uint16_t ids[] = { 7, 8, 9 };
    ASSERT_TRUE(CharCliAgentSetCompositeIds(5, 3, ids));
    unsigned cursor = 0;
    uint32_t id = 0;
    std::vector<uint32_t> seen;
    while (CharCliCharacterEnumCompositeData(5, &cursor, &id))
        seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<uint32_t>{ 7, 8, 9 }));
    cursor = 0;
    EXPECT_EQ(CharCliCharacterEnumCompositeData(6, &cursor, &id), 0u);
    // Too many ids are cut at the bound.
    std::vector<uint16_t> many(CHAR_COMPOSITE_IDS_MAX + 5, 3);
    ASSERT_TRUE(CharCliAgentSetCompositeIds(5, (unsigned)many.size(), many.data()));
    cursor = 0;
    unsigned n = 0;
    while (CharCliCharacterEnumCompositeData(5, &cursor, &id))
        ++n;
    EXPECT_EQ(n, CHAR_COMPOSITE_IDS_MAX);
    // The table is full after CHAR_AGENTS_MAX agents; agent 0 is never kept.
    for (unsigned a = 1; a <= CHAR_AGENTS_MAX; ++a)
        ASSERT_TRUE(CharCliAgentSetClassFlags(a, 4)) << a;
    EXPECT_FALSE(CharCliAgentSetClassFlags(CHAR_AGENTS_MAX + 1, 4));
    EXPECT_FALSE(CharCliAgentSetColorShift(0, 1));
    CharCliAgentRemove(3);
    EXPECT_TRUE(CharCliAgentSetClassFlags(CHAR_AGENTS_MAX + 1, 4));
    CharCliAgentRemoveAll();
    EXPECT_FALSE(CharCliMonsterClassSet(CHAR_MONSTER_CLASSES, { 1, 2 }));
    EXPECT_EQ(CharCliMonsterClassGet(CHAR_MONSTER_CLASSES + 7).modelFileId, 0u);
}

TEST(CharCliAgents, AllegianceCompanionAndHandItems) {
    CharCliAgentRemoveAll();
    // Without a record: neutral, no companion, empty hands.
    EXPECT_EQ(CharCliAgentGetAllegiance(9), CHAR_ALLEGIANCE_DEFAULT);
    EXPECT_FALSE(CharCliAgentIsCompanion(9));
    EXPECT_EQ(CharCliAgentGetHandItem(9, 0), 0u);
    // Allegiances 1..6 are kept; others are refused and leave the last one.
    struct {
        uint8_t value;
        bool kept;
        uint8_t reads;
    } const cases[] = { { 3, true, 3 }, { 0, false, 3 }, { 7, false, 3 }, { 255, false, 3 }, { 6, true, 6 }, { 1, true, 1 } };
    for (const auto & c : cases) {
        EXPECT_EQ(CharCliAgentSetAllegiance(9, c.value), c.kept) << (unsigned)c.value;
        EXPECT_EQ(CharCliAgentGetAllegiance(9), c.reads) << (unsigned)c.value;
    }
    ASSERT_TRUE(CharCliAgentSetCompanion(9, true));
    EXPECT_TRUE(CharCliAgentIsCompanion(9));
    // Hands 0 and 1 only; a hand past them reads 0.
    EXPECT_TRUE(CharCliAgentSetHandItem(9, 0, 22));
    EXPECT_TRUE(CharCliAgentSetHandItem(9, 1, 24));
    EXPECT_FALSE(CharCliAgentSetHandItem(9, CHAR_HANDS, 5));
    EXPECT_EQ(CharCliAgentGetHandItem(9, 0), 22u);
    EXPECT_EQ(CharCliAgentGetHandItem(9, 1), 24u);
    EXPECT_EQ(CharCliAgentGetHandItem(9, CHAR_HANDS), 0u);
    EXPECT_EQ(CharCliAgentGetHandItem(9, 0xffffffff), 0u);
    // The record's removal clears them.
    CharCliAgentRemove(9);
    EXPECT_EQ(CharCliAgentGetAllegiance(9), CHAR_ALLEGIANCE_DEFAULT);
    EXPECT_FALSE(CharCliAgentIsCompanion(9));
    EXPECT_EQ(CharCliAgentGetHandItem(9, 1), 0u);
}

TEST(CharCliAgent, NamesAreKeptBoundedAndCleared) {
    EXPECT_EQ(CharCliAgentGetName(5), nullptr);
    ASSERT_TRUE(CharCliAgentSetName(5, L"a"));
    EXPECT_STREQ(CharCliAgentGetName(5), L"a");
    // A name past the bound is refused and the agent keeps none.
    const std::wstring longName(CHAR_AGENT_NAME_CHARS, L'x');
    EXPECT_FALSE(CharCliAgentSetName(5, longName.c_str()));
    EXPECT_EQ(CharCliAgentGetName(5), nullptr);
    ASSERT_TRUE(CharCliAgentSetName(5, std::wstring(CHAR_AGENT_NAME_CHARS - 1, L'y').c_str()));
    EXPECT_TRUE(CharCliAgentSetName(5, nullptr));
    EXPECT_EQ(CharCliAgentGetName(5), nullptr);
    CharCliAgentRemoveAll();
}

TEST(CharCliAgents, RecordsAreFoundByIdThroughAnyChurnOfAddsAndRemoves) {
    // Ids chosen to collide in the index (multiples of a large power of
    // two share their low bits), added and removed in a seeded order
    // against a plain map of what must be held.
    CharCliAgentRemoveAll();
    std::vector<uint32_t> held(4096, 0); // colour shift by id index, 0: none
    auto idOf = [] (unsigned i) { return (i % 2) ? 1 + i * 7919 : (i + 1) << 16; };
    uint32_t seed = 7;
    unsigned count = 0;
    for (unsigned step = 0; step < 20000; ++step) {
        seed = seed * 1664525 + 1013904223;
        const unsigned i = (seed >> 8) % 4096;
        const unsigned id = idOf(i);
        if (held[i] && (seed & 3) == 0) {
            CharCliAgentRemove(id);
            held[i] = 0;
            --count;
        } else if (count < CHAR_AGENTS_MAX || held[i]) {
            const uint32_t shift = 0x100 + step;
            ASSERT_TRUE(CharCliAgentSetColorShift(id, shift)) << step;
            count += !held[i];
            held[i] = shift;
        }
        if (step % 997 == 0) {
            for (unsigned k = 0; k < 4096; ++k)
                ASSERT_EQ(CharCliAgentGetColorShift(idOf(k)), held[k] ? held[k] : 100u << 24) << step << " " << k;
        }
    }
    // A full table refuses one more, and takes it once a record is gone.
    for (unsigned k = 0; k < 4096 && count < CHAR_AGENTS_MAX; ++k) {
        if (!held[k]) {
            ASSERT_TRUE(CharCliAgentSetColorShift(idOf(k), 1));
            held[k] = 1;
            ++count;
        }
    }
    EXPECT_FALSE(CharCliAgentSetColorShift(0x7FFFFFFF, 1));
    unsigned gone = 0;
    while (!held[gone])
        ++gone;
    CharCliAgentRemove(idOf(gone));
    EXPECT_TRUE(CharCliAgentSetColorShift(0x7FFFFFFF, 2));
    EXPECT_EQ(CharCliAgentGetColorShift(0x7FFFFFFF), 2u);
    CharCliAgentRemoveAll();
    EXPECT_EQ(CharCliAgentGetColorShift(0x7FFFFFFF), 100u << 24);
    EXPECT_EQ(CharCliAgentGetColorShift(idOf(gone + 1)), 100u << 24);
}

// The compass's records in the character client: heroes in order with
// their flags, the bounds of markers and the explored map, and the
// minimap drawing's words.
#include "zq/char/cli/charcompass.h"
#include "zq/char/cli/charhero.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

TEST(CharCompass, HeroesInIdOrderAndTheirFlags) {
    CharCliHeroRemoveAll();
    CharCliFlagReset();
    for (unsigned id : { 9u, 2u, 30u })
        ASSERT_TRUE(CharCliHeroSet({ id, 100 + id, 0, 0 }));
    EXPECT_EQ(CharCliHeroGetCount(), 3u);
    EXPECT_EQ(CharCliHeroGetByIndex(0)->heroId, 2u);
    EXPECT_EQ(CharCliHeroGetByIndex(2)->heroId, 30u);
    EXPECT_EQ(CharCliHeroGetByIndex(3), nullptr);
    CharFlagPos pos;
    CharCliGetPartyFlag(&pos);
    EXPECT_FALSE(CharCliFlagIsPlaced(pos));
    EXPECT_TRUE(CharCliSetHeroFlag(109, { 1, 2, 0, 0 }));
    EXPECT_TRUE(CharCliHeroGetFlag(9, &pos));
    EXPECT_TRUE(CharCliFlagIsPlaced(pos));
    EXPECT_TRUE(CharCliHeroGetFlag(2, &pos));
    EXPECT_FALSE(CharCliFlagIsPlaced(pos));
    // A flag for an agent that is no hero is refused.
    EXPECT_FALSE(CharCliSetHeroFlag(5, { 1, 2, 0, 0 }));
    EXPECT_FALSE(CharCliCommandHeroFlag(5, { 1, 2, 0, 0 }));
    // The kept requests stay within their bound, newest last; without a
    // game connection none of them was sent.
    for (unsigned i = 0; i < CHAR_FLAG_REQUESTS_MAX + 3; ++i)
        EXPECT_FALSE(CharCliCommandPartyFlag({ (float)i, 0, 0, 0 }));
    std::vector<float> xs;
    CharFlagRequest r;
    for (unsigned cursor = 0; CharCliFlagRequestEnum(&cursor, &r);)
        xs.push_back(r.pos.x);
    ASSERT_EQ(xs.size(), CHAR_FLAG_REQUESTS_MAX);
    EXPECT_EQ(xs.back(), (float)(CHAR_FLAG_REQUESTS_MAX + 2));
    CharCliHeroRemoveAll();
    CharCliFlagReset();
}

TEST(CharCompass, MarkersAndExploredMapKeepTheirBounds) {
    CharCliMarkerRemoveAll();
    CharMarker m = {};
    m.flags = 3;
    for (unsigned i = 1; i <= CHAR_MARKERS_MAX; ++i) {
        m.id = 0x7fffff00u + i;
        ASSERT_TRUE(CharCliMarkerSet(m));
    }
    m.id = 5;
    EXPECT_FALSE(CharCliMarkerSet(m));
    // Refreshing a known one still works; id 0 and an infinite place are refused.
    m.id = 0x7fffff01u;
    m.x = 7;
    EXPECT_TRUE(CharCliMarkerSet(m));
    m.id = 0;
    EXPECT_FALSE(CharCliMarkerSet(m));
    m.id = 0x7fffff02u;
    m.x = INF;
    EXPECT_FALSE(CharCliMarkerSet(m));
    CharMarker got;
    ASSERT_TRUE(CharCliMarkerGet(0x7fffff01u, &got));
    EXPECT_FLOAT_EQ(got.x, 7);
    CharCliMarkerRemoveAll();
    const uint32_t bits[3] = { 1, 2, 3 };
    EXPECT_FALSE(CharCliSetMapExplored(CHAR_MAP_DIM_MAX + 1, 1, 1, bits));
    // More words than the blocks need are refused.
    EXPECT_FALSE(CharCliSetMapExplored(4, 4, 2, bits));
    EXPECT_TRUE(CharCliSetMapExplored(40, 2, 3, bits));
    unsigned dims[2], words;
    CharCliGetMapDims(dims);
    EXPECT_EQ(dims[0], 40u);
    EXPECT_EQ(CharCliGetMapBits(&words)[2], 3u);
    EXPECT_TRUE(CharCliSetMapExplored(0, 0, 0, bits));
}

// The 3 x 3 blocks round the player's block, cut at the map's edges; a map
// of another size starts again.
TEST(CharCompass, ExploringMarksTheBlocksAroundThePlayer) {
    const auto explored = [] (unsigned x, unsigned y) {
        unsigned dims[2], words;
        CharCliGetMapDims(dims);
        const uint32_t * bits = CharCliGetMapBits(&words);
        const unsigned bit = y * dims[0] + x;
        return bit / 32 < words && ((bits[bit / 32] >> (bit % 32)) & 1);
    };
    const auto count = [] {
        unsigned words, n = 0;
        const uint32_t * bits = CharCliGetMapBits(&words);
        for (unsigned i = 0; i < words; ++i)
            for (uint32_t w = bits[i]; w; w &= w - 1)
                ++n;
        return n;
    };
    ASSERT_TRUE(CharCliMapExploreAround(40, 3, 0, 0));
    unsigned dims[2], words;
    CharCliGetMapDims(dims);
    EXPECT_EQ(dims[0], 40u);
    EXPECT_EQ(dims[1], 3u);
    CharCliGetMapBits(&words);
    EXPECT_EQ(words, 4u);
    EXPECT_EQ(count(), 4u);
    EXPECT_TRUE(explored(1, 1));
    EXPECT_FALSE(explored(2, 0));
    ASSERT_TRUE(CharCliMapExploreAround(40, 3, 39, 2));
    EXPECT_EQ(count(), 8u);
    EXPECT_TRUE(explored(38, 1));
    EXPECT_TRUE(explored(39, 2));
    // Far outside the map nothing changes.
    ASSERT_TRUE(CharCliMapExploreAround(40, 3, -5, 70));
    EXPECT_EQ(count(), 8u);
    ASSERT_TRUE(CharCliMapExploreAround(64, 4, 10, 2));
    EXPECT_EQ(count(), 9u);
    EXPECT_FALSE(explored(1, 1));
    EXPECT_TRUE(explored(11, 3));
    EXPECT_FALSE(CharCliMapExploreAround(0, 4, 1, 1));
    EXPECT_FALSE(CharCliMapExploreAround(CHAR_MAP_DIM_MAX + 1, 4, 1, 1));
    EXPECT_EQ(count(), 9u);
    EXPECT_TRUE(CharCliSetMapExplored(0, 0, 0, nullptr));
}

TEST(CharCompass, MinimapDrawingWords) {
    const int32_t knots[] = { 3, -2, -1, 70000 };
    // Made, though not sent without a game connection.
    EXPECT_FALSE(CharCliSendMinimapDraw(6, 2, knots));
    uint32_t words[2 + CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT];
    ASSERT_EQ(CharCliGetLastMinimapDraw(words), 4u);
    EXPECT_EQ(words[0], 6u);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 0xfffe0003u);
    EXPECT_EQ(words[3], (70000u << 16) | 0xffffu);
    std::vector<int32_t> many(2 * (CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT + 1), 0);
    EXPECT_FALSE(CharCliSendMinimapDraw(6, CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT + 1, many.data()));
    EXPECT_FALSE(CharCliSendMinimapDraw(6, 0, many.data()));
    EXPECT_EQ(CharCliGetLastMinimapDraw(words), 4u);
}

} // namespace

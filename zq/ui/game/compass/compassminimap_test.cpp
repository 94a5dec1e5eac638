// The minimap's sliding window: one fill standing still, a strip per 3072
// units, the map's edges, the mission's own image, an empty world-map
// rectangle, world-map chunks and their cache, and refused pictures.
#include "zq/ui/game/compass/compassminimap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A generated picture whose every block names its picture and place.
CompassDxtImage Picture (uint32_t tag, uint32_t w, uint32_t h) {
    CompassDxtImage image;
    image.w = w;
    image.h = h;
    for (uint32_t by = 0; by < h / 4; ++by)
        for (uint32_t bx = 0; bx < w / 4; ++bx)
            image.blocks.push_back((uint64_t)tag << 40 | (uint64_t)by << 20 | bx);
    return image;
}

uint64_t Block (uint32_t tag, uint32_t bx, uint32_t by) {
    return (uint64_t)tag << 40 | (uint64_t)by << 20 | bx;
}

constexpr uint32_t BLANK = 9;

struct World {
    std::vector<std::pair<int32_t, int32_t>> chunkLoads;
    unsigned ownLoads = 0;
    uint32_t chunkSize = COMPASS_WORLD_CHUNK_SIZE;
};

bool LoadChunk (const CompassMinimapSource & source, int32_t x, int32_t y, CompassDxtImage * image) {
    auto * w = static_cast<World *>(source.context);
    w->chunkLoads.push_back({ x, y });
    *image = Picture(100 + (uint32_t)(y * 10 + x), w->chunkSize, w->chunkSize);
    return true;
}

bool LoadOwn (const CompassMinimapSource & source, CompassDxtImage * image) {
    ++static_cast<World *>(source.context)->ownLoads;
    *image = Picture(7, 64, 32);
    return true;
}

// A map of 30,000 by 20,000 world units from (-10000, -5000), placed at
// texel origin (ox, oy) of its world map.
CompassMinimapSource Source (World * world, int32_t ox, int32_t oy, bool own = false) {
    CompassMinimapSource s = {};
    s.mapRect = { -10000, -5000, 20000, 15000 };
    s.worldRect[0] = ox;
    s.worldRect[1] = oy;
    s.worldRect[2] = ox + 313;
    s.worldRect[3] = oy + 209;
    s.hasOwnImage = own;
    s.context = world;
    s.loadOwn = LoadOwn;
    s.loadChunk = LoadChunk;
    return s;
}

// The world point of the centre of map texel (x, y).
MathVec2 AtTexel (float x, float y) {
    return { -10000 + x * 96, 15000 - y * 96 };
}

TEST(CompassMinimap, StandingStillFillsOnceAndAStripPer3072Units) {
    World world;
    CompassMinimap m;
    CompassMinimapInit(&m, Source(&world, 0, 0), Picture(BLANK, 8, 8));
    const MathVec2 c = AtTexel(100, 100);
    EXPECT_TRUE(CompassMinimapStep(&m, c));
    EXPECT_EQ(m.fills, 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(CompassMinimapStep(&m, c));
    EXPECT_EQ(m.fills, 1u);
    EXPECT_EQ(m.loaded[2] - m.loaded[0], 128);
    // Texel (100, 100) is block (25, 25) of chunk (0, 0).
    EXPECT_EQ(CompassMinimapBlockAt(m, 100, 100), Block(100, 25, 25));
    // 3072 units east: one strip of 32 texel columns.
    unsigned refills = 0;
    for (float x = 0; x <= 3072; x += 96)
        refills += CompassMinimapStep(&m, { c.x + x, c.y });
    EXPECT_EQ(refills, 1u);
    EXPECT_EQ(m.fills, 2u);
    EXPECT_EQ(m.loaded[2] - m.loaded[0], 128);
    EXPECT_EQ(CompassMinimapBlockAt(m, 180, 100), Block(100, 45, 25));
}

TEST(CompassMinimap, OutsideTheMapIsBlankNearEveryEdge) {
    World world;
    CompassMinimap m;
    CompassMinimapInit(&m, Source(&world, 0, 0), Picture(BLANK, 8, 8));
    // At the map's north-west corner the window starts at negative texels.
    EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(2, 2)));
    EXPECT_LT(m.loaded[0], 0);
    EXPECT_EQ(CompassMinimapBlockAt(m, -4, -4), Block(BLANK, 1, 1));
    EXPECT_EQ(CompassMinimapBlockAt(m, -8, 4), Block(BLANK, 0, 1));
    EXPECT_EQ(CompassMinimapBlockAt(m, 4, 4), Block(100, 1, 1));
    // At the south-east corner (312.5 by 208.3 texels, 313 by 208 to the
    // nearest, 316 by 208 in whole blocks): beyond it blank.
    CompassMinimapInit(&m, Source(&world, 0, 0), Picture(BLANK, 8, 8));
    EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(310, 205)));
    EXPECT_EQ(CompassMinimapBlockAt(m, 320, 204), Block(BLANK, 0, 1));
    EXPECT_EQ(CompassMinimapBlockAt(m, 300, 208), Block(BLANK, 1, 0));
    EXPECT_EQ(CompassMinimapBlockAt(m, 312, 204), Block(100, 78, 51));
}

TEST(CompassMinimap, OwnImageRepeatsAndReadsNoChunks) {
    World world;
    CompassMinimap m;
    CompassMinimapInit(&m, Source(&world, 0, 0, true), Picture(BLANK, 8, 8));
    EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(100, 100)));
    EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(200, 150)));
    EXPECT_EQ(world.ownLoads, 1u);
    EXPECT_TRUE(world.chunkLoads.empty());
    // The 64 by 32 image repeats: texel (200, 150) is its (8, 22).
    EXPECT_EQ(CompassMinimapBlockAt(m, 200, 150), Block(7, 2, 5));
}

TEST(CompassMinimap, EmptyWorldRectangleIsAllBlank) {
    World world;
    CompassMinimapSource s = Source(&world, 40, 40);
    s.worldRect[2] = s.worldRect[0];
    CompassMinimap m;
    CompassMinimapInit(&m, s, Picture(BLANK, 8, 8));
    EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(100, 100)));
    EXPECT_TRUE(world.chunkLoads.empty());
    EXPECT_EQ(CompassMinimapBlockAt(m, 100, 100), Block(BLANK, 1, 1));
}

TEST(CompassMinimap, ChunksAcrossBoundariesAndTheirCache) {
    World world;
    CompassMinimap m;
    // The map starts 60 texels before a chunk corner in both axes.
    // A map of 1300 by 208 texels.
    CompassMinimapSource s = Source(&world, 452, 452);
    s.mapRect.x1 = s.mapRect.x0 + 1300 * 96;
    CompassMinimapInit(&m, s, Picture(BLANK, 8, 8));
    EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(60, 60)));
    // Four chunks at the corner, row by row.
    const std::vector<std::pair<int32_t, int32_t>> four = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    EXPECT_EQ(world.chunkLoads, four);
    EXPECT_EQ(CompassMinimapBlockAt(m, 56, 56), Block(100, 127, 127));
    EXPECT_EQ(CompassMinimapBlockAt(m, 64, 56), Block(101, 1, 127));
    EXPECT_EQ(CompassMinimapBlockAt(m, 64, 64), Block(111, 1, 1));
    // East into the third column of chunks: (2, 0) takes the first of the
    // slots loaded earliest, which held (0, 0); hits keep their stamps.
    world.chunkLoads.clear();
    for (float x = 60; x <= 560; x += 16)
        CompassMinimapStep(&m, AtTexel(x, 60));
    ASSERT_FALSE(world.chunkLoads.empty());
    EXPECT_EQ(world.chunkLoads.front(), (std::pair<int32_t, int32_t>{ 2, 0 }));
    for (const CompassChunkSlot & slot : m.chunks)
        EXPECT_FALSE(slot.x == 0 && slot.y == 0) << "chunk (0, 0) was evicted";
    EXPECT_EQ(m.chunkLoads, 4u + (unsigned)world.chunkLoads.size());
    EXPECT_EQ(CompassMinimapBlockAt(m, 560, 56), Block(101, 125, 127));
    EXPECT_EQ(CompassMinimapBlockAt(m, 600, 56), Block(102, 7, 127));
}

TEST(CompassMinimap, RefusedPicturesShowTheBlankTile) {
    World world;
    world.chunkSize = 256;
    CompassMinimap m;
    CompassMinimapInit(&m, Source(&world, 0, 0), Picture(BLANK, 8, 8));
    EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(100, 100)));
    EXPECT_EQ(CompassMinimapBlockAt(m, 100, 100), Block(BLANK, 1, 1));
    // A blank tile under 4 by 4, or not a power of two, is one white block.
    struct Case {
        uint32_t w, h;
    };
    for (const Case & k : { Case{ 2, 2 }, Case{ 12, 8 }, Case{ 0, 0 } }) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        CompassDxtImage blank;
        blank.w = k.w;
        blank.h = k.h;
        blank.blocks.assign(1, 5);
        CompassMinimapSource s = Source(&world, 0, 0);
        s.worldRect[2] = 0;
        CompassMinimapInit(&m, s, blank);
        EXPECT_TRUE(CompassMinimapStep(&m, AtTexel(100, 100)));
        EXPECT_EQ(CompassMinimapBlockAt(m, 100, 100), ~0ull);
        EXPECT_EQ(CompassMinimapBlockAt(m, 64, 72), ~0ull);
    }
}

} // namespace

/*
 * Checks terrain creation and the altitude queries against numbers worked out by hand. The tests
 * make their own terrains, shape them through SetHeight where the flat start will not do, ask at
 * points built by At, and destroy them at the end. A cell is 96 units wide, and as smaller heights
 * are higher, the highest point under a circle is the most negative one.
 */
#include "engine/map/terrain/trnlocal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Writes the float straight into the height grid. TerrainInvalidateRect is not called, so the
// queries tested with it have to answer from the grid.
void SetHeight (ITerrain::Terrain * terrain, unsigned x, unsigned y, float z) {
    *static_cast<float *>(TileGridAt(terrain->mapMgr.heights, x, y, 4)) = z;
}

// The world point e east and s south of vertex (x, y).
TerrainCircle At (const ITerrain::Terrain * terrain, unsigned x, unsigned y, float e, float s, float radius) {
    // Row 0 lies on the y1 edge, so going south lowers y: on a 3072 rectangle, vertex (5, 5) plus
    // (48, 48) is x = 528 and y = 3072 - 480 - 48 = 2544.
    return { terrain->mapRect.x0 + (float)x * 96 + e, terrain->mapRect.y1 - (float)y * 96 - s, radius };
}

} // namespace

TEST(TerrainCreate, DimsFromTheMapRectangle) {
    struct Case {
        float extent;
        uint32_t cells; // 0: refused
    };
    // Sides come in whole chunks of 32 cells. 3100 / 96 is 32.3 and is expected to stay at 32,
    // 3200 / 96 is 33.3 and goes up to 64, and a zero extent gives 64. 4128 cells pass the limit
    // of 4096 and are refused, as are negative, NaN and infinite extents.
    const Case cases[] = {
        { 0.0f, 64 },
        { 3100.0f, 32 },
        { 3200.0f, 64 },
        { 4096.0f * 96, 4096 },
        { 4128.0f * 96, 0 },
        { -5.0f, 0 },
        { NAN, 0 },
        { INFINITY, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.extent);
        // The widest case has a zero extent in y, so that only its width is at the limit.
        const MapRect rect = { 1000.0f, -2000.0f, 1000.0f + c.extent, -2000.0f + (c.extent == 4096.0f * 96 ? 0.0f : c.extent) };
        ITerrain::Terrain * terrain = TerrainCreate(rect, 0);
        ASSERT_EQ(terrain != nullptr, c.cells != 0);
        if (!terrain)
            continue;
        EXPECT_EQ(terrain->dims[0], c.cells);
        EXPECT_EQ(terrain->chunkDims[0], c.cells / 32);
        EXPECT_EQ(terrain->mapRect.x0, rect.x0);
        EXPECT_EQ(terrain->mapRect.y1, rect.y1);
        // x0 and y1 stay as given while x1 and y0 move to fit the cell count: an extent of 3100
        // becomes 32 * 96 = 3072.
        EXPECT_EQ(terrain->mapRect.x1, rect.x0 + (float)c.cells * 96);
        EXPECT_EQ(terrain->mapRect.y0, rect.y1 - (float)terrain->dims[1] * 96);
        // Flat at -100 with the last row and column at 0; one tile, all clear.
        EXPECT_EQ(TerrainMapHeight(terrain->mapMgr, 0, 0), -100.0f);
        EXPECT_EQ(TerrainMapHeight(terrain->mapMgr, terrain->dims[0], 0), 0.0f);
        EXPECT_EQ(terrain->mapMgr.tileFlags.Count(), 1u);
        if (c.cells <= 64) {
            uint8_t bitmap[TERRAIN_SHADOW_BYTES];
            ASSERT_TRUE(ShadowStoreDecompress(terrain, terrain->chunkDims[0] - 1, terrain->chunkDims[1] - 1, bitmap));
            for (uint8_t b : bitmap)
                ASSERT_EQ(b, 0);
        }
        TerrainDestroy(terrain);
    }
}

TEST(TerrainAltitude, FlatCell) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 3072, 3072 }, 0);
    ASSERT_NE(terrain, nullptr);
    // Radius 0, the negative one and NaN are expected to act like 1. 200 spans several cells, yet
    // stays off the last row and column, which are at 0.
    for (float radius : { 0.0f, 1.0f, -3.0f, NAN, 3.0f, 8.0f, 12.0f, 200.0f }) {
        SCOPED_TRACE(radius);
        float altitude = 1;
        MathVec3 normal = {};
        ASSERT_TRUE(TerrainQueryAltitude(terrain, At(terrain, 5, 5, 48, 48, radius), &altitude, &normal));
        EXPECT_FLOAT_EQ(altitude, -100.0f);
        EXPECT_NEAR(normal.x, 0.0f, 1e-6);
        EXPECT_NEAR(normal.y, 0.0f, 1e-6);
        EXPECT_NEAR(normal.z, -1.0f, 1e-6);
    }
    // Outside the rectangle: not found, altitude 0.
    float altitude = 5;
    EXPECT_FALSE(TerrainQueryAltitude(terrain, { -500, 100, 1 }, &altitude, nullptr));
    EXPECT_EQ(altitude, 0.0f);
    TerrainDestroy(terrain);
}

TEST(TerrainAltitude, SlopedCellTakesTheHighestRimPoint) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 3072, 3072 }, 0);
    ASSERT_NE(terrain, nullptr);
    for (unsigned y = 0; y <= 32; ++y)
        for (unsigned x = 0; x <= 32; ++x)
            SetHeight(terrain, x, y, 0.0f);
    // With this one raised vertex, the north-west triangle of cell (4, 4) has z = -96 + e + s and
    // its other triangle is flat at 0.
    SetHeight(terrain, 4, 4, -96.0f);
    struct Case {
        float e, s, radius, expect;
    };
    // At (24, 24) the plane gives -48 and climbs by sqrt(2) per unit towards the vertex, so radius
    // r reaches -48 - r * sqrt(2). (80, 80) has e + s = 160, past the diagonal at 96, hence 0.
    const Case cases[] = {
        { 24, 24, 0, -48.0f - std::sqrt(2.0f) },
        { 24, 24, 1, -48.0f - std::sqrt(2.0f) },
        { 24, 24, 3, -48.0f - 3 * std::sqrt(2.0f) },
        { 24, 24, 8, -48.0f - 8 * std::sqrt(2.0f) },
        { 24, 24, 12, -48.0f - 12 * std::sqrt(2.0f) },
        { 80, 80, 0, 0.0f },
        // A circle that holds the whole cell reaches its highest corner.
        { 48, 48, 100, -96.0f },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.e << " " << c.s << " r " << c.radius);
        float altitude;
        ASSERT_TRUE(TerrainQueryAltitude(terrain, At(terrain, 4, 4, c.e, c.s, c.radius), &altitude, nullptr));
        EXPECT_NEAR(altitude, c.expect, 1e-3);
    }
    float altitude;
    ASSERT_TRUE(TerrainQueryAltitude(terrain, At(terrain, 4, 4, 24, 24, 0), &altitude, nullptr));
    EXPECT_NEAR(altitude, -49.414f, 1e-3);
    TerrainDestroy(terrain);
}

TEST(TerrainAltitude, ZeroClampAndPartlyOutside) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 3072, 3072 }, TERRAIN_FLAG_ZERO_CLAMP);
    ASSERT_NE(terrain, nullptr);
    // 50 lies below the zero level, as heights grow downwards, so the clamp flag must bring the
    // answer to 0 with the normal straight up.
    for (unsigned y = 0; y <= 32; ++y)
        for (unsigned x = 0; x <= 32; ++x)
            SetHeight(terrain, x, y, 50.0f);
    float altitude = 1;
    MathVec3 normal = {};
    ASSERT_TRUE(TerrainQueryAltitude(terrain, At(terrain, 3, 3, 10, 10, 0), &altitude, &normal));
    EXPECT_EQ(altitude, 0.0f);
    EXPECT_EQ(normal.z, -1.0f);
    TerrainDestroy(terrain);

    terrain = TerrainCreate({ 0, 0, 3072, 3072 }, 0);
    ASSERT_NE(terrain, nullptr);
    // Centre west of the rectangle, the circle reaching 20 units in.
    ASSERT_TRUE(TerrainQueryAltitude(terrain, { -30.0f, 1500.0f, 50.0f }, &altitude, nullptr));
    EXPECT_FLOAT_EQ(altitude, -100.0f);
    TerrainDestroy(terrain);
}

TEST(TerrainAltitude, CircleRange) {
    ITerrain::Terrain * terrain = TerrainCreate({ 0, 0, 6144, 6144 }, 0);
    ASSERT_NE(terrain, nullptr);
    uint32_t cells[4], chunks[4];
    // The square spans 3062 to 3082; over 96 that is 31.9 to 32.1, so cells 31 and 32 with the end
    // at 33, and chunks 0 and 1 with the end at 2.
    ASSERT_TRUE(TerrainCircleRange(terrain, { 3072.0f, 3072.0f, 10.0f }, cells, chunks));
    EXPECT_EQ(cells[0], 31u);
    EXPECT_EQ(cells[2], 33u);
    EXPECT_EQ(chunks[0], 0u);
    EXPECT_EQ(chunks[2], 2u);
    EXPECT_FALSE(TerrainCircleRange(terrain, { 7000.0f, 3072.0f, 10.0f }, cells, chunks));
    MapRect out;
    TerrainRectIntersect(&out, { 0, 0, 10, 10 }, { 5, -5, 20, 8 });
    EXPECT_EQ(out.x0, 5.0f);
    EXPECT_EQ(out.y0, 0.0f);
    EXPECT_EQ(out.x1, 10.0f);
    EXPECT_EQ(out.y1, 8.0f);
    TerrainDestroy(terrain);
}

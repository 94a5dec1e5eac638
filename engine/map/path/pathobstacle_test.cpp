// The obstacle grid's point test and sweep, and the ground's tile map.
#include "engine/map/path/pathlocal.h"
#include "engine/map/path/test/pathfixture.h"
#include "engine/map/path/test/pathmapdouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A 2 x 2 grid over [0, 2048] x [0, 2048] with one circle at (500, 1500)
// of radius 100 in the top-left cell.
PathObstacleGrid OneCircle () {
    PathObstacleGrid grid;
    grid.columns = 2;
    grid.rows = 2;
    grid.circles = { { 500, 1500, 100 } };
    grid.cells = { { 1, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } };
    return grid;
}

const MapRect RECT = { 0, 0, 2048, 2048 };

} // namespace

TEST(PathObstacle, PointTest) {
    PathObstacleGrid grid = OneCircle();
    struct Case {
        MathVec2 p;
        bool inside;
    };
    const Case cases[] = {
        { { 500, 1500 }, true },
        { { 560, 1560 }, true },
        // On the rim is not inside.
        { { 600, 1500 }, false },
        { { 0, 1500 }, false },
        { { 3000, 1500 }, false },
    };
    for (const Case & c : cases)
        EXPECT_EQ(PathObstacleTestPoint(grid, RECT, c.p), c.inside) << c.p.x << "," << c.p.y;
    // A point on a cell's upper edge belongs to the cell below it: the
    // circle's cell is row 0, so (500, 1024) looks in row 1, which is empty.
    PathObstacleGrid tall;
    tall.columns = 1;
    tall.rows = 2;
    tall.circles = { { 500, 1024, 50 } };
    tall.cells = { { 1, 0 }, { 0, 0 } };
    EXPECT_FALSE(PathObstacleTestPoint(tall, RECT, { 500, 1024 }));
    EXPECT_TRUE(PathObstacleTestPoint(tall, RECT, { 500, 1025 }));
}

TEST(PathObstacle, Sweep) {
    PathObstacleGrid grid = OneCircle();
    MathVec2 centre = {};
    float radius = 0;
    const MapRect bounds = { 0, 0, 2048, 2048 };
    // Head on: contact when the mover's rim meets the circle's.
    float t = PathObstacleSweep(grid, RECT, { 200, 1500 }, { 400, 0 }, 10, bounds, &centre, &radius);
    EXPECT_NEAR(t, 190.0f / 400, 1e-5);
    EXPECT_EQ(centre.x, 500);
    EXPECT_EQ(radius, 100);
    // Moving away, or past: none.
    EXPECT_TRUE(std::isinf(PathObstacleSweep(grid, RECT, { 200, 1500 }, { -400, 0 }, 10, bounds, &centre, &radius)));
    EXPECT_TRUE(std::isinf(PathObstacleSweep(grid, RECT, { 200, 1800 }, { 400, 0 }, 10, bounds, &centre, &radius)));
    EXPECT_TRUE(std::isinf(PathObstacleSweep(grid, RECT, { 200, 1500 }, { 0, 0 }, 10, bounds, &centre, &radius)));
    // Overlapping and moving toward the centre: 0; moving away: free.
    EXPECT_EQ(PathObstacleSweep(grid, RECT, { 590, 1500 }, { -10, 0 }, 20, bounds, &centre, &radius), 0);
    EXPECT_TRUE(std::isinf(PathObstacleSweep(grid, RECT, { 590, 1500 }, { 10, 0 }, 20, bounds, &centre, &radius)));
}

TEST(PathObstacle, TileMapCoversGroundTrapezoidsInsideTheMap) {
    PathMapDouble saved = PathMapDoubleGet();
    PathMapDoubleGet().rect = { 0, 0, 1000, 1000 };
    struct Case {
        const char * name;
        MapRect trap;
        unsigned zeros;
    };
    // 1000 / 96 rounds to 10: a trapezoid over the whole map reaches past
    // the tile map and is clipped.
    const Case cases[] = {
        { "whole map", { 0, 0, 1000, 1000 }, 100 },
        { "top-left tile", { 0, 904, 96, 1000 }, 1 },
        { "past every edge", { -500, -500, 1500, 1500 }, 100 },
        { "outside", { 2000, 2000, 2100, 2100 }, 0 },
    };
    for (const Case & c : cases) {
        PathMap map;
        PathFixtureRect(&map, c.trap.x0, c.trap.y0, c.trap.x1, c.trap.y1);
        PathGenChunk chunk;
        chunk.maps.push_back({ &map, {} });
        chunk.propTable = { 0 };
        TArray<uint8_t> bytes;
        PathGenWrite(chunk, &bytes);
        const uint32_t id[4] = {};
        PathState * state = PathImport(id, bytes.Ptr(), bytes.Count(), nullptr);
        ASSERT_NE(state, nullptr);
        uint32_t dims[2];
        TArray<uint8_t> tiles;
        PathGetTileMap(state, dims, &tiles);
        EXPECT_EQ(dims[0], 10u) << c.name;
        EXPECT_EQ(dims[1], 10u) << c.name;
        unsigned zeros = 0;
        for (uint8_t tile : tiles)
            zeros += tile == 0;
        EXPECT_EQ(zeros, c.zeros) << c.name;
        if (c.zeros == 1) {
            EXPECT_EQ(tiles[0], 0) << c.name;
        }
        PathDestroy(state);
    }
    PathMapDoubleGet() = saved;
}

TEST(PathObstacle, GridBuildWritesAndReadsBack) {
    // Radius 0 adds nothing; a circle near a cell corner lands in all four
    // cells its margin touches.
    const PathCircle placements[] = { { 500, 1500, 0 }, { 1000, 1000, 50 }, { 100, 1900, 20 } };
    PathObstacleGrid grid;
    ASSERT_TRUE(PathObstacleGridBuild(RECT, 3, placements, &grid));
    EXPECT_EQ(grid.columns, 2u);
    EXPECT_EQ(grid.rows, 2u);
    ASSERT_EQ(grid.circles.size(), 5u);
    EXPECT_EQ(grid.cells[0].count, 2u);
    EXPECT_EQ(grid.cells[3].count, 1u);
    EXPECT_TRUE(PathObstacleTestPoint(grid, RECT, { 1010, 1010 }));
    EXPECT_TRUE(PathObstacleTestPoint(grid, RECT, { 1030, 990 }));
    EXPECT_FALSE(PathObstacleTestPoint(grid, RECT, { 1040, 1040 }));
    TArray<uint8_t> bytes;
    bytes.ArrayAdd(13);
    for (int i = 0; i < 4; ++i)
        bytes.ArrayAdd(0);
    PathObstacleGridWrite(grid, &bytes);
    uint32_t length = bytes.Count() - 5;
    memcpy(bytes.Ptr() + 1, &length, 4);
    PathObstacleGrid back;
    const uint8_t * cursor = bytes.Ptr();
    ASSERT_TRUE(PathObstacleGridRead(&back, &cursor, bytes.Ptr() + bytes.Count()));
    EXPECT_EQ(cursor, bytes.Ptr() + bytes.Count());
    EXPECT_EQ(back.circles.size(), 5u);
    EXPECT_EQ(back.cells[0].count, 2u);
}

TEST(PathObstacle, GridBuildRefusesWhatSectionCannotStore) {
    // 256 circles in one cell do not fit its byte count.
    std::vector<PathCircle> crowd(256, PathCircle{ 300, 300, 5 });
    PathObstacleGrid grid;
    EXPECT_FALSE(PathObstacleGridBuild(RECT, (unsigned)crowd.size(), crowd.data(), &grid));
    crowd.pop_back();
    EXPECT_TRUE(PathObstacleGridBuild(RECT, (unsigned)crowd.size(), crowd.data(), &grid));
    // 65536 in all do not fit the 16-bit indices.
    const MapRect wide = { 0, 0, 1024 * 260, 1024 };
    std::vector<PathCircle> many;
    for (unsigned column = 0; column < 260; ++column) {
        for (unsigned i = 0; i < 253; ++i)
            many.push_back({ column * 1024 + 512.0f, 512, 5 });
    }
    EXPECT_FALSE(PathObstacleGridBuild(wide, (unsigned)many.size(), many.data(), &grid));
}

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

TEST(PathObstacle, GridBuildRefusesARectangleNoTerrainFills) {
    // A rectangle of 4096 x 4096 cells would ask for hundreds of megabytes
    // before a placement is read.
    PathObstacleGrid grid;
    const PathCircle one = { 100, 100, 10 };
    EXPECT_FALSE(PathObstacleGridBuild({ 0, 0, 4096.0f * 1024, 4096.0f * 1024 }, 1, &one, &grid));
    EXPECT_TRUE(grid.cells.empty());
    EXPECT_FALSE(PathObstacleGridBuild({ 0, 0, PATH_MAX_GRID_SIDE * 1024.0f + 1, 1024 }, 1, &one, &grid));
    EXPECT_TRUE(PathObstacleGridBuild({ 0, 0, PATH_MAX_GRID_SIDE * 1024.0f, 1024 }, 1, &one, &grid));
    EXPECT_EQ(grid.columns, PATH_MAX_GRID_SIDE);
    // A huge circle over every cell stops at the circle bound instead of
    // filling every list first.
    const PathCircle huge[] = { { 0, 0, 1e6f }, { 0, 0, 1e6f } };
    EXPECT_FALSE(PathObstacleGridBuild({ 0, 0, 300 * 1024.0f, 300 * 1024.0f }, 2, huge, &grid));
}

// The first contact over every circle, as the sweep computes a contact.
static float FirstContact (const std::vector<PathCircle> & circles, const MathVec2 & start, const MathVec2 & d, float radius, const PathCircle ** hit) {
    float best = INFINITY;
    float dd = d.x * d.x + d.y * d.y;
    for (const PathCircle & c : circles) {
        float ox = start.x - c.x;
        float oy = start.y - c.y;
        float w = ox * d.x + oy * d.y;
        if (w >= 0)
            continue;
        float r = radius + c.radius;
        float s = ox * ox + oy * oy;
        float t = 0;
        if (r * r <= s) {
            float disc = w * w - dd * (s - r * r);
            if (disc <= 0)
                continue;
            t = (-w - std::sqrt(disc)) / dd;
            if (t < 0)
                continue;
        }
        if (t < best) {
            best = t;
            *hit = &c;
        }
    }
    return best;
}

TEST(PathObstacle, SweepFindsTheFirstContactAlongTheMovement) {
    // Seeded sweeps through a crowded grid: a mover no wider than the
    // grid's margin meets its first obstacle in a cell the movement
    // crosses, and the sweep answers that contact, not a later one.
    const MapRect rect = { -3000, -2000, 5000, 4500 };
    uint32_t seed = 12345;
    auto next = [&] (float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / (float)(1u << 24);
    };
    std::vector<PathCircle> circles;
    for (int i = 0; i < 300; ++i)
        circles.push_back({ next(rect.x0, rect.x1), next(rect.y0, rect.y1), next(5, 300) });
    PathObstacleGrid grid;
    ASSERT_TRUE(PathObstacleGridBuild(rect, (unsigned)circles.size(), circles.data(), &grid));
    unsigned contacts = 0;
    for (int i = 0; i < 20000; ++i) {
        const MathVec2 start = { next(rect.x0 + 1, rect.x1 - 1), next(rect.y0 + 1, rect.y1 - 1) };
        const MathVec2 d = { next(-3000, 3000), next(-3000, 3000) };
        const float radius = next(0, 100);
        const MapRect bounds = { std::fmin(start.x, start.x + d.x) - radius, std::fmin(start.y, start.y + d.y) - radius, std::fmax(start.x, start.x + d.x) + radius, std::fmax(start.y, start.y + d.y) + radius };
        const PathCircle * expected = nullptr;
        float first = FirstContact(circles, start, d, radius, &expected);
        const MathVec2 at = { start.x + first * d.x, start.y + first * d.y };
        MathVec2 centre = {};
        float obstacle = 0;
        const float t = PathObstacleSweep(grid, rect, start, d, radius, bounds, &centre, &obstacle);
        // A contact outside the map is not asked for; none within the
        // movement leaves the sweep none within it either.
        if (first <= 1 && !(at.x > rect.x0 && at.x < rect.x1 && at.y > rect.y0 && at.y < rect.y1))
            continue;
        if (!(first <= 1)) {
            EXPECT_FALSE(t <= 1) << i;
            continue;
        }
        ++contacts;
        ASSERT_FLOAT_EQ(t, first) << i;
        EXPECT_EQ(obstacle, expected->radius) << i;
    }
    EXPECT_GT(contacts, 1000u);
}

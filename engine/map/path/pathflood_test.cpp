// The terrain flood: outlines of flat ground, steep seeds, the terrain
// classes' slope limits and the fixed segment order; the flood's outline
// built into a path map through the bloat.
#include "engine/map/path/pathbloat.h"
#include "engine/map/path/pathflood.h"
#include "engine/map/path/pathwrite.h"

#include "base/rtl/exe/filetestutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct Terrain {
    uint32_t dims[2];
    std::vector<float> heights;
    Terrain(uint32_t w, uint32_t h, float height = -10)
        : dims{ w, h }, heights((size_t)w * h, height) {}
    float & At (uint32_t x, uint32_t y) { return heights[(size_t)y * dims[0] + x]; }
};

std::vector<PathBuildSegment> Flood (const Terrain & t, std::vector<MathVec2> seeds, uint8_t terrainClass = 0, std::vector<MathVec2> portals = {}) {
    std::vector<PathBuildSegment> out;
    PathFlood(terrainClass, t.dims, t.heights.data(), { 0, 0 }, 0, (unsigned)seeds.size(), seeds.data(), (unsigned)portals.size(), portals.data(), &out);
    return out;
}

// The x and y extent of the segments.
MathRect Extent (const std::vector<PathBuildSegment> & segments) {
    MathRect r = { 1e30f, 1e30f, -1e30f, -1e30f };
    for (const PathBuildSegment & s : segments) {
        r.x0 = std::min(r.x0, (float)std::min(s.ux, s.lx));
        r.x1 = std::max(r.x1, (float)std::max(s.ux, s.lx));
        r.y0 = std::min(r.y0, (float)std::min(s.uy, s.ly));
        r.y1 = std::max(r.y1, (float)std::max(s.uy, s.ly));
    }
    return r;
}

} // namespace

TEST(PathFlood, FlatGroundGivesOneLoopAlongTheBorder) {
    Terrain t(20, 20);
    const auto segments = Flood(t, { { 960, -960 } });
    ASSERT_GE(segments.size(), 4u);
    // A few long segments, not one per cell side.
    EXPECT_LT(segments.size(), 40u);
    for (const PathBuildSegment & s : segments) {
        EXPECT_TRUE(s.uy > s.ly || (s.uy == s.ly && s.ux > s.lx));
        EXPECT_EQ(s.map, 0);
        EXPECT_EQ(s.portal, -1);
        EXPECT_FALSE(s.dx == 0 && s.dy == 0);
    }
    const MathRect r = Extent(segments);
    // The ring of blocked cells around the terrain bounds the outline.
    EXPECT_NEAR(r.x0, 0, 200);
    EXPECT_NEAR(r.y1, 0, 200);
    EXPECT_NEAR(r.x1, 19 * 96, 200);
    EXPECT_NEAR(r.y0, -19 * 96, 200);
    // The same input, the same order.
    const auto again = Flood(t, { { 960, -960 } });
    ASSERT_EQ(again.size(), segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(again[i].ux, segments[i].ux);
        EXPECT_EQ(again[i].ly, segments[i].ly);
    }
}

// Ground traced into more than PATH_FLOOD_EDGES_MAX edges (here a comb:
// flat rows a cell apart, each cut off from the next by a cliff, joined by
// a portal line down the first column) is left out with a log line before
// its edge tables grow.
TEST(PathFlood, GroundOfTooManyEdgesIsLeftOut) {
    for (const uint32_t cells : { 64u, 1460u }) {
        Terrain t(cells + 1, cells + 1);
        for (uint32_t y = 0; y <= cells; ++y)
            for (uint32_t x = 0; x <= cells; ++x)
                t.At(x, y) = (y / 2) % 2 ? -10000.0f : -10.0f;
        const float bottom = -96.0f * (float)cells + 48;
        CLogCapture log;
        const std::vector<PathBuildSegment> out = Flood(t, { { 48, -48 } }, 0, { { 48, -48 }, { 48, bottom } });
        const bool fits = (uint64_t)cells * cells < PATH_FLOOD_EDGES_MAX;
        EXPECT_EQ(out.empty(), !fits) << cells;
        EXPECT_EQ(log.Contains("outline edges, more than"), !fits) << cells;
    }
}

// A seed on ground an earlier seed flooded traces nothing again: the
// outline is given once however many seeds stand on its ground.
TEST(PathFlood, SeedsOnFloodedGroundAddNoOutline) {
    Terrain t(20, 20);
    const size_t one = Flood(t, { { 960, -960 } }).size();
    ASSERT_GE(one, 4u);
    EXPECT_EQ(Flood(t, { { 960, -960 }, { 480, -480 }, { 1200, -1500 } }).size(), one);
}

TEST(PathFlood, SlopesByTerrainClass) {
    // A ramp of constant slope between two flat halves: walkable for the
    // class whose limits allow it, else the flood stays on its half.
    struct Case {
        float degrees;
        uint8_t terrainClass;
        bool crosses;
    };
    const Case cases[] = {
        { 20, 0, true },
        { 33, 0, false },
        { 33, 2, true },
        { 50, 2, false },
    };
    for (const Case & c : cases) {
        Terrain t(30, 12);
        const float rise = 96 * std::tan(c.degrees * 3.14159265f / 180);
        for (uint32_t y = 0; y < 12; ++y) {
            for (uint32_t x = 0; x < 30; ++x) {
                // Up is negative: the ramp climbs from column 10 to 14.
                const float steps = (float)std::clamp((int)x - 10, 0, 4);
                t.At(x, y) = -10 - steps * rise;
            }
        }
        const auto segments = Flood(t, { { 300, -500 } }, c.terrainClass);
        ASSERT_FALSE(segments.empty()) << c.degrees;
        EXPECT_EQ(Extent(segments).x1 > 20 * 96, c.crosses) << c.degrees << " class " << (int)c.terrainClass;
    }
}

TEST(PathFlood, BlockedGroundKeepsOnlyTheSeedsCell) {
    // A seed's own cell is always walkable; around it the flood stops at
    // ground too steep, and at ground whose corners all lie above 40.
    Terrain steep(16, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            steep.At(x, y) = (x & 1) ? -10 : -400;
    Terrain low(16, 16, 50);
    for (const Terrain * t : { &steep, &low }) {
        const auto segments = Flood(*t, { { 700, -700 } });
        ASSERT_FALSE(segments.empty());
        const MathRect r = Extent(segments);
        EXPECT_LE(r.x1 - r.x0, 96);
        EXPECT_LE(r.y1 - r.y0, 96);
        EXPECT_LE(r.x0, 700);
        EXPECT_GE(r.x1, 700);
    }
    // Without a seed there is nothing to flood.
    EXPECT_TRUE(Flood(low, {}).empty());
}

TEST(PathFlood, PortalLineKeepsACorridorAcrossACliff) {
    // A cliff band across the whole terrain: without a line the flood stays
    // on the seed's side; a line across it makes a walkable corridor.
    Terrain t(24, 24);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 11; x <= 12; ++x)
            t.At(x, y) = -1000;
    EXPECT_LT(Extent(Flood(t, { { 300, -1100 } })).x1, 12 * 96);
    const auto segments = Flood(t, { { 300, -1100 } }, 0, { { 800, -1100 }, { 1500, -1100 } });
    EXPECT_GT(Extent(segments).x1, 20 * 96);
}

TEST(PathFlood, OutlineBuildsIntoAPathMap) {
    Terrain t(24, 24);
    // A cliff wall across the middle, with a gap.
    for (uint32_t y = 0; y < 24; ++y) {
        for (uint32_t x = 11; x <= 12; ++x) {
            if (y < 9 || y > 14)
                t.At(x, y) = -1000;
        }
    }
    struct Context {
        const Terrain * t;
    } ctx = { &t };
    auto gather = [] (void * context, const std::vector<MathVec2> & starts, PathBloatGathered * out) {
        const Terrain & terrain = *((Context *)context)->t;
        PathFlood(0, terrain.dims, terrain.heights.data(), { 0, 0 }, 0, (unsigned)starts.size(), starts.data(), 0, nullptr, &out->input.segments);
        return true;
    };
    TArray<uint8_t> in;
    PathWriteU32(&in, 0xEEFE704C);
    PathWriteU8(&in, 12);
    PathWriteU32(&in, 1);
    PathWriteU8(&in, 7);
    PathWriteU16(&in, 1);
    PathWriteF32(&in, 300);
    PathWriteF32(&in, -300);
    PathWriteU8(&in, 14);
    PathWriteU32(&in, 0);
    PathWriteU8(&in, 0);
    PathWriteU8(&in, 255);
    TArray<uint8_t> out;
    ASSERT_TRUE(PathDataBloatWith({ 0, -2304, 2304, 0 }, in.Count(), in.Ptr(), gather, &ctx, nullptr, &out));
    const uint32_t id[4] = {};
    PathState * state = PathImport(id, out.Ptr(), out.Count(), nullptr);
    ASSERT_NE(state, nullptr);
    const MapRect rect = { 0, -2304, 2304, 0 };
    EXPECT_TRUE(PathIsPointWalkable(state, rect, { 300, -300, 0, 0 }));
    EXPECT_TRUE(PathIsPointWalkable(state, rect, { 2000, -2000, 0, 0 }));
    EXPECT_FALSE(PathIsPointWalkable(state, rect, { 1150, -300, 0, 0 }));
    AgentPoint points[64];
    unsigned count = 0;
    PathFindPath(state, { 300, -300, 0, 0 }, { 2000, -300, 0, 0 }, 1e6f, 64, &count, points);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(points[count - 1].x, 2000);
    // The route goes round through the gap (rows 9 to 14).
    bool gap = false;
    for (unsigned i = 0; i < count; ++i)
        gap = gap || points[i].y < -9 * 96 + 200;
    EXPECT_TRUE(gap);
    uint32_t dims[2];
    TArray<uint8_t> tiles;
    PathGetTileMap(state, dims, &tiles);
    PathDestroy(state);
}

TEST(PathFlood, HillsBuildAMapWhoseWalkablePointsAreReached) {
    // Seeded rolling hills with steep ridges: the start point (on a cell
    // corner, where the outline may pass through it) is walkable, and every
    // walkable point is reached from it.
    unsigned reached = 0;
    unsigned off = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> phase(0, 6.28f);
        const float p0 = phase(rng), p1 = phase(rng);
        Terrain t(64, 64);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                t.At(x, y) = -500 - 400 * (std::sin(x * 0.25f + p0) * std::cos(y * 0.2f + p1));
        struct Context {
            const Terrain * t;
        } ctx = { &t };
        auto gather = [] (void * context, const std::vector<MathVec2> & starts, PathBloatGathered * out) {
            const Terrain & terrain = *((Context *)context)->t;
            PathFlood(0, terrain.dims, terrain.heights.data(), { 0, 0 }, 0, (unsigned)starts.size(), starts.data(), 0, nullptr, &out->input.segments);
            return true;
        };
        const MathVec2 start = { 32 * 96, -32 * 96 };
        TArray<uint8_t> in;
        PathWriteU32(&in, 0xEEFE704C);
        PathWriteU8(&in, 12);
        PathWriteU32(&in, 1);
        PathWriteU8(&in, 7);
        PathWriteU16(&in, 1);
        PathWriteF32(&in, start.x);
        PathWriteF32(&in, start.y);
        PathWriteU8(&in, 14);
        PathWriteU32(&in, 0);
        PathWriteU8(&in, 0);
        PathWriteU8(&in, 255);
        const MapRect rect = { 0, -64 * 96, 64 * 96, 0 };
        TArray<uint8_t> out;
        ASSERT_TRUE(PathDataBloatWith(rect, in.Count(), in.Ptr(), gather, &ctx, nullptr, &out)) << seed;
        const uint32_t id[4] = {};
        PathState * state = PathImport(id, out.Ptr(), out.Count(), nullptr);
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(PathIsPointWalkable(state, rect, { start.x, start.y, 0, 0 })) << seed;
        std::uniform_real_distribution<float> x(0, 64 * 96);
        for (int i = 0; i < 300; ++i) {
            const AgentPoint goal = { x(rng), -x(rng), 0, 0 };
            if (!PathIsPointWalkable(state, rect, goal)) {
                ++off;
                continue;
            }
            AgentPoint points[256];
            unsigned count = 0;
            PathFindPath(state, { start.x, start.y, 0, 0 }, goal, 1e9f, 256, &count, points);
            ASSERT_GE(count, 1u) << seed;
            EXPECT_EQ(points[count - 1].x, goal.x) << seed;
            EXPECT_EQ(points[count - 1].y, goal.y) << seed;
            ++reached;
        }
        PathDestroy(state);
    }
    EXPECT_GT(reached, 50u);
    // The ridges are too steep: some ground is off the map.
    EXPECT_GT(off, 100u);
}

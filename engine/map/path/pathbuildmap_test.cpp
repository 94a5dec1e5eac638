// Building path maps from segments through the bloat: rings with and
// without seeds, open rings, portals, the stale byte, seeded random grid
// maps located against brute force and searched against a brute-force
// shortest route, and damaged stripped chunks.
#include "engine/map/path/pathbloat.h"
#include "engine/map/path/pathbuild.h"
#include "engine/map/path/pathtrap.h"
#include "engine/map/path/pathwrite.h"
#include "engine/map/path/test/pathgen.h"
#include "engine/map/path/test/pathmapdouble.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/writer/trnwriter.h"

#include "base/rtl/crc.h"
#include "base/rtl/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>
#include <random>

namespace {

const uint32_t MAP_ID[4] = { 1, 2, 3, 4 };

// A stripped chunk with the start points and a stored checksum.
TArray<uint8_t> Stripped (const std::vector<MathVec2> & starts, uint32_t checksum = 0, uint32_t sequence = 5) {
    TArray<uint8_t> out;
    PathWriteU32(&out, PATH_MAGIC);
    PathWriteU8(&out, 12);
    PathWriteU32(&out, sequence);
    PathWriteU8(&out, 7);
    PathWriteU16(&out, (uint16_t)starts.size());
    for (const MathVec2 & p : starts) {
        PathWriteF32(&out, p.x);
        PathWriteF32(&out, p.y);
    }
    PathWriteU8(&out, 14);
    PathWriteU32(&out, checksum);
    PathWriteU8(&out, 0);
    PathWriteU8(&out, 255);
    return out;
}

struct Gathered {
    PathBloatGathered g;
    static bool Gather (void * context, const std::vector<MathVec2> &, PathBloatGathered * out) {
        *out = ((Gathered *)context)->g;
        return true;
    }
};

void AddPolyline (PathBuildInput * in, const std::vector<MathVec2> & points, uint32_t map = 0, bool close = true, int portalEdge = -1, uint16_t target = 0, uint16_t pairId = 0) {
    std::vector<CollisionPathVertex> v;
    for (size_t i = 0; i < points.size(); ++i) {
        uint32_t flags = (int)i == portalEdge ? PATH_POINT_PORTAL | PATH_POINT_SIDE_A : 0;
        v.push_back({ points[i].x, points[i].y, 0, map, flags, pairId, target });
    }
    if (close)
        v.push_back({ points[0].x, points[0].y, 0, map, PATH_POINT_END, 0, 0 });
    else
        v.back().flags = PATH_POINT_END;
    PathBuildAddCollision((unsigned)v.size(), v.data(), in);
}

void AddSeed (PathBuildInput * in, float x, float y, uint32_t map = 0) {
    CollisionPathVertex v = { x, y, 0, map, PATH_POINT_SEED, 0, 0 };
    PathBuildAddCollision(1, &v, in);
}

struct Built {
    bool ok = false;
    TArray<uint8_t> bytes;
    PathState * state = nullptr;
    ~Built() {
        if (state)
            PathDestroy(state);
    }
};

void Build (Gathered & g, Built * b, const std::vector<MathVec2> & starts = {}, uint32_t checksum = 0) {
    const TArray<uint8_t> in = Stripped(starts, checksum);
    std::stable_sort(g.g.input.segments.begin(), g.g.input.segments.end(), [] (auto & a, auto & c) { return a.map < c.map; });
    b->ok = PathDataBloatWith({ -10000, -10000, 10000, 10000 }, in.Count(), in.Ptr(), Gathered::Gather, &g, nullptr, &b->bytes);
    if (b->ok)
        b->state = PathImport(MAP_ID, b->bytes.Ptr(), b->bytes.Count(), nullptr);
}

bool Walkable (PathState * state, float x, float y, uint32_t plane = 0) {
    return PathIsPointWalkable(state, { -10000, -10000, 10000, 10000 }, { x, y, plane, 0 });
}

// Links are symmetric, neighbours above and below touch the edge they
// share, and no trapezoid is inverted.
void ExpectConsistent (const PathMap & m) {
    for (const PathTrapezoid & t : m.trapezoids) {
        EXPECT_GE(t.topY, t.bottomY);
        for (int i = 0; i < 2; ++i) {
            if (const PathTrapezoid * a = t.above[i]) {
                EXPECT_TRUE(a->below[0] == &t || a->below[1] == &t) << t.id << " above " << a->id;
                EXPECT_EQ(a->bottomY, t.topY);
            }
            if (const PathTrapezoid * b = t.below[i]) {
                EXPECT_TRUE(b->above[0] == &t || b->above[1] == &t) << t.id << " below " << b->id;
                EXPECT_EQ(b->topY, t.bottomY);
            }
        }
    }
}

// The lowest cell index of the region of free cells, joined by their
// sides, that holds the point.
unsigned Region (const PathGenGrid & grid, MathVec2 p) {
    const int c0 = (int)(p.x / grid.cell);
    const int r0 = (int)(p.y / grid.cell);
    std::vector<uint8_t> seen(grid.free.size(), 0);
    std::vector<std::pair<int, int>> stack = { { c0, r0 } };
    unsigned lowest = ~0u;
    while (!stack.empty()) {
        auto [c, r] = stack.back();
        stack.pop_back();
        if (!grid.IsFree(c, r) || seen[(size_t)r * grid.columns + c])
            continue;
        seen[(size_t)r * grid.columns + c] = 1;
        lowest = std::min(lowest, (unsigned)(r * grid.columns + c));
        stack.insert(stack.end(), { { c + 1, r }, { c - 1, r }, { c, r + 1 }, { c, r - 1 } });
    }
    return lowest;
}

} // namespace

TEST(PathBuildMap, RingsClosedSeedlessAndOpen) {
    const std::vector<MathVec2> square = { { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 0, 1000 } };
    {
        // A seed inside a closed ring keeps its inside; a second ring
        // without a seed is gone.
        Gathered g;
        AddPolyline(&g.g.input, square);
        AddPolyline(&g.g.input, { { 3000, 0 }, { 4000, 0 }, { 4000, 1000 } });
        Built b;
        Build(g, &b, { { 500, 500 } });
        ASSERT_TRUE(b.ok);
        ASSERT_NE(b.state, nullptr);
        struct Case {
            float x;
            float y;
            bool walkable;
        };
        const Case cases[] = { { 500, 500, true }, { 10, 990, true }, { 999, 1, true }, { -10, 500, false }, { 500, 1010, false }, { 3900, 100, false } };
        for (const Case & c : cases)
            EXPECT_EQ(Walkable(b.state, c.x, c.y), c.walkable) << c.x << ", " << c.y;
    }
    {
        Gathered g;
        AddPolyline(&g.g.input, square);
        Built b;
        Build(g, &b, {});
        EXPECT_FALSE(b.ok);
    }
    {
        Gathered g;
        AddPolyline(&g.g.input, square, 0, false);
        Built b;
        Build(g, &b, { { 500, 500 } });
        EXPECT_FALSE(b.ok);
    }
}

TEST(PathBuildMap, SlantedAndCrossingSegments) {
    // A diamond crossed by a bar whose ends lie outside it: the bar is split
    // where it crosses, and the inside stays whole on either side.
    Gathered g;
    AddPolyline(&g.g.input, { { 0, -1000 }, { 1000, 0 }, { 0, 1000 }, { -1000, 0 } });
    AddPolyline(&g.g.input, { { -900, 300 }, { 900, 310 } }, 0, false);
    // A duplicate of one side adds nothing.
    AddPolyline(&g.g.input, { { 0, -1000 }, { 1000, 0 } }, 0, false);
    Built b;
    Build(g, &b, { { 0, 0 } });
    ASSERT_TRUE(b.ok);
    ASSERT_NE(b.state, nullptr);
    EXPECT_TRUE(Walkable(b.state, 0, 0));
    EXPECT_TRUE(Walkable(b.state, 400, -500));
    EXPECT_FALSE(Walkable(b.state, 600, -600));
    EXPECT_FALSE(Walkable(b.state, 1200, 305));
    // Above the bar is cut off from the seed.
    EXPECT_FALSE(Walkable(b.state, 0, 500));
}

TEST(PathBuildMap, StaleByteComparesTheChecksums) {
    Gathered g;
    AddPolyline(&g.g.input, { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } });
    Built first;
    Build(g, &first, { { 50, 50 } }, 0);
    ASSERT_TRUE(first.ok);
    EXPECT_FALSE(PathIsCurrent(first.state));
    // The checksum of this build: section 8's body and section 13's.
    const uint8_t * p = first.bytes.Ptr();
    const unsigned n7 = p[13] | p[14] << 8 | p[15] << 16 | (uint32_t)p[16] << 24;
    const unsigned at8 = 12 + 5 + n7;
    const unsigned n8 = p[at8 + 1] | p[at8 + 2] << 8 | p[at8 + 3] << 16 | (uint32_t)p[at8 + 4] << 24;
    const unsigned at12 = at8 + 5 + n8;
    const unsigned n12 = p[at12 + 1] | p[at12 + 2] << 8;
    const unsigned at13 = at12 + 5 + n12;
    const unsigned n13 = p[at13 + 1] | p[at13 + 2] << 8 | p[at13 + 3] << 16 | (uint32_t)p[at13 + 4] << 24;
    ASSERT_EQ(p[at13], 13);
    const uint32_t sum = Crc32(0, p + at8 + 5, n8) ^ Crc32(0, p + at13 + 5, n13);
    Built second;
    Build(g, &second, { { 50, 50 } }, sum);
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(PathIsCurrent(second.state));
}

TEST(PathBuildMap, PortalsWithinAndBetweenPathMaps) {
    const std::vector<MathVec2> square = { { 0, 0 }, { 200, 0 }, { 200, 100 }, { 0, 100 } };
    {
        // A portal across a room into the room itself: one portal a side.
        Gathered g;
        AddPolyline(&g.g.input, square);
        AddPolyline(&g.g.input, { { 100, 0 }, { 100, 100 } }, 0, false, 0, 0, 3);
        AddSeed(&g.g.input, 50, 50);
        AddSeed(&g.g.input, 150, 50);
        Built b;
        Build(g, &b);
        ASSERT_TRUE(b.ok);
        ASSERT_NE(b.state, nullptr);
        const PathMap & m = b.state->staticData->map[0];
        ASSERT_EQ(m.portals.size(), 2u);
        EXPECT_GE(m.portals[0].trapezoidCount, 1u);
        EXPECT_GE(m.portals[1].trapezoidCount, 1u);
        // Side A of a segment whose ends are swapped is bit 1: the portal
        // itself is not crossed, its copy is.
        EXPECT_EQ(m.portals[0].side, PATH_SIDE_NO_CROSS);
        EXPECT_EQ(m.portals[1].side, 2);
    }
    {
        // The same portal into another path map fails the build.
        Gathered g;
        AddPolyline(&g.g.input, square);
        AddPolyline(&g.g.input, { { 100, 0 }, { 100, 100 } }, 0, false, 0, 1, 3);
        AddSeed(&g.g.input, 50, 50);
        AddSeed(&g.g.input, 150, 50);
        Built b;
        Build(g, &b);
        EXPECT_FALSE(b.ok);
    }
    {
        // Ground [0, 100] x [0, 100] with its right side a portal to a prop
        // plane [100, 200] x [-50, 150]: the prop's portal is trimmed to the
        // ground's extent, and the two pair up.
        Gathered g;
        AddPolyline(&g.g.input, { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } }, 0, true, 1, 1, 9);
        AddPolyline(&g.g.input, { { 100, 150 }, { 100, -50 }, { 200, -50 }, { 200, 150 } }, 1, true, 0, 0, 9);
        AddSeed(&g.g.input, 50, 50);
        AddSeed(&g.g.input, 150, 50, 1);
        g.g.propTable = { 0, 4 };
        Built b;
        Build(g, &b);
        ASSERT_TRUE(b.ok);
        ASSERT_NE(b.state, nullptr);
        const PathStaticData & d = *b.state->staticData;
        ASSERT_EQ(d.map.size(), 2u);
        ASSERT_EQ(d.map[1].portals.size(), 1u);
        const PathPortal & p = d.map[1].portals[0];
        EXPECT_EQ(p.pair, &d.map[0].portals[0]);
        float top = -1e9f;
        float bottom = 1e9f;
        for (uint32_t i = 0; i < p.trapezoidCount; ++i) {
            top = std::max(top, p.first[i]->topY);
            bottom = std::min(bottom, p.first[i]->bottomY);
        }
        EXPECT_EQ(top, 100);
        EXPECT_EQ(bottom, 0);
        AgentPoint points[16];
        unsigned count = 0;
        PathFindPath(b.state, { 50, 50, 0, 0 }, { 150, 120, 1, 0 }, 1e6f, 16, &count, points);
        ASSERT_GE(count, 2u);
        EXPECT_EQ(points[count - 1].plane, 1u);
    }
}

TEST(PathBuildMap, RandomGridsLocateAndRoute) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        PathGenGrid grid = PathGenRandomGrid(12, 12, 25, seed);
        PathGenOpenCorners(&grid);
        Gathered g;
        PathGenOutline(grid, seed, &g.g.input.segments);
        // Seed every free cell: each region is kept.
        std::vector<MathVec2> starts;
        for (unsigned r = 0; r < grid.rows; ++r)
            for (unsigned c = 0; c < grid.columns; ++c)
                if (grid.IsFree((int)c, (int)r))
                    starts.push_back({ grid.origin.x + (c + 0.5f) * grid.cell, grid.origin.y + (r + 0.5f) * grid.cell });
        if (starts.size() > 0xFFFF)
            continue;
        Built b;
        Build(g, &b, starts);
        ASSERT_TRUE(b.ok) << seed;
        ASSERT_NE(b.state, nullptr) << seed;
        ExpectConsistent(b.state->staticData->map[0]);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(0.5f, grid.columns * grid.cell - 0.5f);
        for (int i = 0; i < 400; ++i) {
            const float x = coord(rng);
            const float y = coord(rng);
            const int c = (int)(x / grid.cell);
            const int r = (int)(y / grid.cell);
            const float fx = x - c * grid.cell;
            const float fy = y - r * grid.cell;
            // Away from cell sides the answer is the cell's.
            if (fx < 1 || fx > grid.cell - 1 || fy < 1 || fy > grid.cell - 1)
                continue;
            ASSERT_EQ(Walkable(b.state, x, y), grid.IsFree(c, r)) << seed << ": " << x << ", " << y;
        }
        std::uniform_int_distribution<size_t> pick(0, starts.size() - 1);
        for (int i = 0; i < 60; ++i) {
            const MathVec2 a = starts[pick(rng)];
            const MathVec2 z = starts[pick(rng)];
            const float shortest = PathGenShortest(grid, a, z);
            AgentPoint points[256];
            unsigned count = 0;
            PathFindPath(b.state, { a.x, a.y, 0, 0 }, { z.x, z.y, 0, 0 }, 1e6f, 256, &count, points);
            // Goals in another region (of cells joined by their sides) are
            // the search's own tests.
            if (Region(grid, a) != Region(grid, z))
                continue;
            ASSERT_GE(count, 1u) << seed;
            EXPECT_EQ(points[count - 1].x, z.x);
            EXPECT_EQ(points[count - 1].y, z.y);
            float length = std::hypot(points[0].x - a.x, points[0].y - a.y);
            for (unsigned k = 1; k < count; ++k)
                length += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
            EXPECT_GE(length, shortest - 0.5f) << seed;
            MathVec2 at = a;
            for (unsigned k = 0; k < count; ++k) {
                const MathVec2 next = { points[k].x, points[k].y };
                EXPECT_TRUE(PathGenSegmentFree(grid, at, next, 0.05f)) << seed << " leg " << k;
                at = next;
            }
        }
        // Walks in every direction stay on free cells.
        std::uniform_real_distribution<float> angle(0, 6.2831853f);
        for (int i = 0; i < 60; ++i) {
            const MathVec2 a = starts[pick(rng)];
            const float t = angle(rng);
            AgentPoint points[256];
            unsigned count = 0;
            PathWalk(b.state, { a.x, a.y, 0, 0 }, { std::cos(t), std::sin(t) }, 5 * grid.cell, 0, 256, &count, points);
            MathVec2 at = a;
            for (unsigned k = 0; k < count; ++k) {
                const MathVec2 next = { points[k].x, points[k].y };
                EXPECT_TRUE(PathGenSegmentFree(grid, at, next, 0.05f)) << seed << " walk " << i << " point " << k;
                at = next;
            }
        }
    }
}

TEST(PathBuildMap, DamagedStrippedChunks) {
    Gathered g;
    AddPolyline(&g.g.input, { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } });
    const TArray<uint8_t> good = Stripped({ { 50, 50 } });
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        TArray<uint8_t> bad;
        for (uint8_t v : good)
            bad.ArrayAdd(v);
        const unsigned cut = rng() % (good.Count() + 1);
        bad.ArraySetCount(cut);
        if (cut)
            bad[rng() % cut] ^= (uint8_t)(1u << (rng() % 8));
        TArray<uint8_t> out;
        Gathered copy = g;
        if (PathDataBloatWith({ -1000, -1000, 1000, 1000 }, bad.Count(), bad.Ptr(), Gathered::Gather, &copy, nullptr, &out)) {
            PathState * s = PathImport(MAP_ID, out.Ptr(), out.Count(), nullptr);
            if (s)
                PathDestroy(s);
        }
    }
    // A fast save and another version are refused.
    TArray<uint8_t> out;
    const TArray<uint8_t> fast = Stripped({}, 0, 0xFFFFFFFF);
    EXPECT_FALSE(PathDataBloatWith({ -1000, -1000, 1000, 1000 }, fast.Count(), fast.Ptr(), Gathered::Gather, &g, nullptr, &out));
    EXPECT_FALSE(PathBloat(0, 0, { -1000, -1000, 1000, 1000 }, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &out));
}

TEST(PathBuildMap, RandomCrossingBarsAreNeverCrossed) {
    // Bars that cross each other and the room's walls at rounded points:
    // no route between walkable points passes through a bar.
    unsigned bent = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(-100, 1100);
        Gathered g;
        AddPolyline(&g.g.input, { { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 0, 1000 } });
        std::vector<std::pair<MathVec2, MathVec2>> bars;
        for (int i = 0; i < 12; ++i) {
            const MathVec2 a = { coord(rng), coord(rng) };
            const MathVec2 b = { coord(rng), coord(rng) };
            bars.push_back({ a, b });
            AddPolyline(&g.g.input, { a, b }, 0, false);
        }
        std::vector<MathVec2> starts;
        std::uniform_real_distribution<float> inside(10, 990);
        for (int i = 0; i < 20; ++i)
            starts.push_back({ std::round(inside(rng) / 4) * 4, std::round(inside(rng) / 4) * 4 });
        Built b;
        Build(g, &b, starts);
        ASSERT_TRUE(b.ok) << seed;
        ASSERT_NE(b.state, nullptr) << seed;
        ExpectConsistent(b.state->staticData->map[0]);
        auto crosses = [&] (MathVec2 p, MathVec2 q) {
            for (const auto & [a, c] : bars) {
                auto side = [] (MathVec2 o, MathVec2 d, MathVec2 x) { return (d.x - o.x) * (x.y - o.y) - (d.y - o.y) * (x.x - o.x); };
                const float len = std::hypot(c.x - a.x, c.y - a.y);
                const float s0 = side(a, c, p) / len;
                const float s1 = side(a, c, q) / len;
                const float pl = std::hypot(q.x - p.x, q.y - p.y);
                const float t0 = side(p, q, a) / pl;
                const float t1 = side(p, q, c) / pl;
                // A proper crossing, clear of the rounding.
                if (((s0 > 0.05f && s1 < -0.05f) || (s0 < -0.05f && s1 > 0.05f)) && ((t0 > 0.05f && t1 < -0.05f) || (t0 < -0.05f && t1 > 0.05f)))
                    return true;
            }
            return false;
        };
        for (size_t i = 0; i < starts.size(); ++i) {
            for (size_t j = i + 1; j < starts.size(); ++j) {
                const MathVec2 a = starts[i];
                const MathVec2 z = starts[j];
                AgentPoint points[256];
                unsigned count = 0;
                PathFindPath(b.state, { a.x, a.y, 0, 0 }, { z.x, z.y, 0, 0 }, 1e6f, 256, &count, points);
                MathVec2 at = a;
                for (unsigned k = 0; k < count; ++k) {
                    const MathVec2 next = { points[k].x, points[k].y };
                    ASSERT_FALSE(crosses(at, next)) << seed << ": (" << at.x << ", " << at.y << ") to (" << next.x << ", " << next.y << ")";
                    at = next;
                }
                bent += count > 1 && at.x == z.x && at.y == z.y;
            }
        }
    }
    // Routes reach their goals round the bars.
    EXPECT_GT(bent, 20u);
}

TEST(PathBuildMap, PortalRunsAndNearlyHorizontalSides) {
    {
        // A portal side whose trapezoids fall into two runs, split by a
        // wall spur: only the upper run is kept.
        Gathered g;
        AddPolyline(&g.g.input, { { 100, 0 }, { 0, 0 }, { 0, 300 }, { 100, 300 } }, 0, false);
        // The portal down the right side, in one segment.
        AddPolyline(&g.g.input, { { 100, 300 }, { 100, 0 } }, 0, false, 0, 0, 5);
        // A spur from the portal side into the room closes off its middle:
        // the trapezoids between 100 and 200 beside the portal belong to a
        // closed pocket that no seed reaches.
        AddPolyline(&g.g.input, { { 100, 200 }, { 60, 200 }, { 60, 100 }, { 100, 100 } }, 0, false);
        AddSeed(&g.g.input, 30, 150);
        Built b;
        Build(g, &b);
        ASSERT_TRUE(b.ok);
        ASSERT_NE(b.state, nullptr);
        const PathMap & m = b.state->staticData->map[0];
        ASSERT_EQ(m.portals.size(), 1u);
        const PathPortal & p = m.portals[0];
        ASSERT_GE(p.trapezoidCount, 1u);
        float bottom = 1e9f;
        for (uint32_t i = 0; i < p.trapezoidCount; ++i) {
            EXPECT_GE(p.first[i]->bottomY, 200);
            bottom = std::min(bottom, p.first[i]->bottomY);
        }
        EXPECT_EQ(bottom, 200);
        // The lower run's trapezoids keep no portal number.
        for (const PathTrapezoid & t : m.trapezoids) {
            if (t.topY <= 100) {
                EXPECT_EQ(t.portalRight, PATH_NO_PORTAL);
            }
        }
    }
    {
        // A side within 0.01 of horizontal: the trapezoids beside it take
        // their vertices' x, not one interpolated along it.
        PathTrapSeg s = { { 100, 50.005 }, { 0, 50 }, -1 };
        EXPECT_EQ(PathTrapSegX(&s, { 42, 50.002 }, 0), 42);
        PathTrapSeg slanted = { { 100, 60 }, { 0, 50 }, -1 };
        EXPECT_NEAR(PathTrapSegX(&slanted, { 42, 55 }, 0), 50, 1e-9);
        EXPECT_EQ(PathTrapSegX(nullptr, { 42, 55 }, -7), -7);
    }
}

TEST(PathBuildMap, BloatRepeatsExactly) {
    PathGenGrid grid = PathGenRandomGrid(16, 16, 30, 3);
    Gathered g;
    PathGenOutline(grid, 3, &g.g.input.segments);
    g.g.circles = { { 420, 420, 30 }, { 800, 100, 0 } };
    Built a;
    Built b;
    Build(g, &a, { { 50, 50 }, { 850, 850 } });
    Build(g, &b, { { 50, 50 }, { 850, 850 } });
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.bytes.Count(), b.bytes.Count());
    EXPECT_EQ(memcmp(a.bytes.Ptr(), b.bytes.Ptr(), a.bytes.Count()), 0);
}

TEST(PathBuildMap, BloatOfCollisionPropsAndZones) {
    // The map's collision: the ground's border and a square block in it; a
    // prop's own path map (a deck seeded on it); a zone obstacle.
    const MapRect rect = { 0, 0, 3072, 3072 };
    MapCollision * collision = MapCollisionCreate();
    const CollisionVertex outline[] = { { 0, 0, 0 }, { 3072, 0, 0 }, { 3072, 3072, 0 }, { 0, 3072, 0 }, { 0, 0, 0 }, { 1000, 1000, 0 }, { 2000, 1000, 0 }, { 2000, 2000, 0 }, { 1000, 2000, 0 }, { 1000, 1000, 0 } };
    for (const CollisionVertex & v : outline)
        collision->vertices.ArrayAdd(v);
    collision->polygons.ArrayAdd({ 0, 5, 0, 1 });
    collision->polygons.ArrayAdd({ 1, 5, 5, 1 });
    PathSourcesDouble & sources = PathSourcesDoubleGet();
    sources = {};
    const float deck[][2] = { { 100, 100 }, { 300, 100 }, { 300, 300 }, { 100, 300 }, { 100, 100 } };
    for (unsigned i = 0; i < 5; ++i)
        sources.propPoints.push_back({ deck[i][0], deck[i][1], 0, 1, i == 4 ? PATH_POINT_END : 0u, 0, 0 });
    sources.propPoints.push_back({ 200, 200, 0, 1, PATH_POINT_SEED, 0, 0 });
    sources.groupTable = { 0, 12 };
    sources.placements.push_back({ nullptr, { 2500, 500, 0 }, {}, {}, 60, 1 });
    sources.placements.push_back({ nullptr, { 2500, 2500, 0 }, {}, {}, 0, 1 });
    int props = 0;
    int zones = 0;
    const TArray<uint8_t> in = Stripped({ { 500, 2500 } });
    TArray<uint8_t> out;
    ASSERT_TRUE(PathBloat(0, 0, rect, in.Count(), in.Ptr(), nullptr, (Props *)&props, (Zones *)&zones, collision, nullptr, &out));
    PathState * state = PathImport(MAP_ID, out.Ptr(), out.Count(), nullptr);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(PathGetMapCount(state), 2u);
    EXPECT_EQ(PathGetMapForProp(state, 12, 0), 1u);
    struct Case {
        float x;
        float y;
        uint32_t plane;
        bool walkable;
    };
    const Case cases[] = {
        { 500, 2500, 0, true },
        { 1500, 1500, 0, false },
        { 2900, 200, 0, true },
        { 2500, 510, 0, false },
        { 200, 200, 1, true },
        { 400, 400, 1, false },
    };
    for (const Case & c : cases)
        EXPECT_EQ(PathIsPointWalkable(state, rect, { c.x, c.y, c.plane, 0 }), c.walkable) << c.x << ", " << c.y;
    AgentPoint points[64];
    unsigned count = 0;
    PathFindPath(state, { 500, 1500, 0, 0 }, { 2500, 1500, 0, 0 }, 1e6f, 64, &count, points);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(points[count - 1].x, 2500);
    // Round the block, by one of its corners.
    float length = std::hypot(points[0].x - 500, points[0].y - 1500);
    for (unsigned k = 1; k < count; ++k)
        length += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
    EXPECT_GT(length, 2 * std::hypot(1000.0f, 500.0f) - 1);
    PathDestroy(state);
    sources = {};
    MapCollisionDestroy(collision);
}

TEST(PathBuildMap, BloatOverARealTerrain) {
    // A terrain of 2 x 2 chunks flat at 0, and the same with a steep hill
    // (heights grow downwards) of 2 x 12 blocks across its middle: the
    // ground is flooded from the real terrain's heights, and the route
    // from west to east runs straight on the flat one and round the hill.
    const AgentPoint from = { 1000, 3072, 0, 0 };
    const AgentPoint to = { 5000, 3072, 0, 0 };
    for (const bool hill : { false, true }) {
        SCOPED_TRACE(hill ? "hill" : "flat");
        TrnWriterTerrain t = TrnWriterMake(5, 64, 64, true);
        for (size_t i = 0; i < t.coeffs.size(); i += 16) {
            const size_t chunk = i / (64 * 16), block = i / 16 % 64;
            const size_t column = chunk % 2 * 8 + block % 8, row = chunk / 2 * 8 + block / 8;
            t.coeffs[i] = hill && (column == 7 || column == 8) && row >= 2 && row <= 13 ? -1500 : 0;
        }
        float r[4];
        TrnWriterRect(t, r);
        const MapRect rect = { r[0], r[1], r[2], r[3] };
        const std::vector<uint8_t> bloated = TrnWriterWriteBloated(t);
        MsProgress progress;
        ITerrain::Terrain * terrain = TerrainCreateFromData(rect, 0, (unsigned)bloated.size(), bloated.data(), L"\0", &progress);
        ASSERT_NE(terrain, nullptr);
        const TArray<uint8_t> in = Stripped({ { from.x, from.y } });
        TArray<uint8_t> out;
        ASSERT_TRUE(PathBloat(0, 0, rect, in.Count(), in.Ptr(), terrain, nullptr, nullptr, nullptr, nullptr, &out));
        TerrainDestroy(terrain);
        PathState * state = PathImport(MAP_ID, out.Ptr(), out.Count(), nullptr);
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(Walkable(state, from.x, from.y));
        EXPECT_TRUE(Walkable(state, to.x, to.y));
        EXPECT_EQ(Walkable(state, 3072, 3072), !hill);
        AgentPoint points[64];
        unsigned count = 0;
        PathFindPath(state, from, to, 1e6f, 64, &count, points);
        ASSERT_GE(count, 1u);
        EXPECT_EQ(points[count - 1].x, to.x);
        EXPECT_EQ(points[count - 1].y, to.y);
        float length = std::hypot(points[0].x - from.x, points[0].y - from.y);
        for (unsigned k = 1; k < count; ++k)
            length += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
        if (!hill) {
            EXPECT_NEAR(length, 4000, 1);
        } else {
            // Past one end of the hill (rows 768 .. 5376 from the top,
            // columns 2688 .. 3456), never through it.
            EXPECT_GT(length, 2 * std::hypot(1688.0f, 2304.0f));
            EXPECT_LT(length, 4000 * 2);
            for (unsigned k = 0; k < count; ++k)
                EXPECT_TRUE(Walkable(state, points[k].x, points[k].y)) << points[k].x << ", " << points[k].y;
        }
        PathDestroy(state);
    }
}

TEST(PathBuildMap, PortalRunsStayBelow1024) {
    // 1100 teeth from the left wall split the room's height beside the
    // portal on its right side into more trapezoids than a run holds.
    Gathered g;
    AddPolyline(&g.g.input, { { 100, 0 }, { 0, 0 }, { 0, 1200 }, { 100, 1200 } }, 0, false);
    AddPolyline(&g.g.input, { { 100, 1200 }, { 100, 0 } }, 0, false, 0, 0, 5);
    for (int i = 1; i <= 1100; ++i)
        AddPolyline(&g.g.input, { { 0, (float)i }, { 50, (float)i + 0.5f } }, 0, false);
    AddSeed(&g.g.input, 75, 600.25f);
    Built b;
    Build(g, &b);
    ASSERT_TRUE(b.ok);
    ASSERT_NE(b.state, nullptr);
    const PathMap & m = b.state->staticData->map[0];
    ASSERT_EQ(m.portals.size(), 1u);
    EXPECT_EQ(m.portals[0].trapezoidCount, 1023u);
    unsigned marked = 0;
    for (const PathTrapezoid & t : m.trapezoids)
        marked += t.portalRight != PATH_NO_PORTAL;
    EXPECT_EQ(marked, 1023u);
}

TEST(PathBuildMap, WildCollisionPointsNeverHang) {
    // Collision points from a damaged file: non-finite, huge, repeated and
    // random ones, with random flags; the bloat answers either way.
    std::mt19937 rng(5);
    const float specials[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f, 0, 100, 100.004f };
    for (int round = 0; round < 40; ++round) {
        Gathered g;
        AddPolyline(&g.g.input, { { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 0, 1000 } });
        std::vector<CollisionPathVertex> points;
        for (int i = 0; i < 60; ++i) {
            auto value = [&] () { return rng() % 4 == 0 ? specials[rng() % 7] : (float)(rng() % 1000); };
            points.push_back({ value(), value(), 0, rng() % 8 == 0 ? 1u : 0u, (uint32_t)(rng() % 32), (uint16_t)(rng() % 3), (uint16_t)(rng() % 3) });
        }
        std::stable_sort(points.begin(), points.end(), [] (auto & a, auto & b) { return a.pathMap < b.pathMap; });
        PathBuildAddCollision((unsigned)points.size(), points.data(), &g.g.input);
        g.g.propTable = { 0, 1 };
        Built b;
        Build(g, &b, { { 500, 500 } });
    }
}

TEST(PathBuildMap, FailuresAreLogged) {
    // Each case's build fails with its line in the log.
    auto logged = [] (Gathered & g, const std::vector<MathVec2> & starts, const wchar_t * text) {
        LogQueue * q = LogQueueCreate(0);
        Built b;
        Build(g, &b, starts);
        bool found = false;
        int severity;
        while (const wchar_t * line = LogQueueNext(q, &severity))
            found = found || wcsstr(line, text);
        LogQueueDestroy(q);
        return !b.ok && found;
    };
    const std::vector<MathVec2> square = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    {
        // More pathable props than path maps built: the prop's only
        // segment is degenerate.
        Gathered g;
        AddPolyline(&g.g.input, square);
        const CollisionPathVertex same[] = { { 5, 5, 0, 1, 0, 0, 0 }, { 5, 5, 0, 1, PATH_POINT_END, 0, 0 } };
        LogQueue * q = LogQueueCreate(0);
        PathBuildAddCollision(2, same, &g.g.input);
        unsigned degenerate = 0;
        int severity;
        while (const wchar_t * line = LogQueueNext(q, &severity))
            degenerate += wcsstr(line, L"Degenerate pathing segment at (5, 5)") != nullptr;
        LogQueueDestroy(q);
        EXPECT_EQ(degenerate, 1u);
        g.g.propTable = { 0, 7 };
        EXPECT_TRUE(logged(g, { { 50, 50 } }, L"This map has 2 pathable props but only 1 pathing maps were built."));
    }
    {
        Gathered g;
        AddPolyline(&g.g.input, square, 0, false);
        EXPECT_TRUE(logged(g, { { 50, 50 } }, L"Failure: Infinite trapezoid bounds"));
    }
    {
        Gathered g;
        AddPolyline(&g.g.input, square);
        EXPECT_TRUE(logged(g, { { 500, 500 } }, L"Failed to build path map for map index 0"));
    }
    {
        Gathered g;
        EXPECT_TRUE(logged(g, { { 50, 50 } }, L"no pathing segments"));
    }
}

// Point location, the search and the direction walk over hand-built rooms
// and seeded random grid maps (checked against a brute-force shortest
// route and the grid's free cells).
#include "engine/map/path/pathbloat.h"
#include "engine/map/path/pathlocal.h"
#include "engine/map/path/pathwrite.h"
#include "engine/map/path/test/pathfixture.h"
#include "engine/map/path/test/pathgen.h"
#include "engine/map/path/test/pathmapdouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

const uint32_t MAP_ID[4] = { 1, 2, 3, 4 };

struct Loaded {
    PathState * state = nullptr;
    explicit Loaded(const TArray<uint8_t> & bytes) { state = PathImport(MAP_ID, bytes.Ptr(), bytes.Count(), nullptr); }
    ~Loaded() {
        if (state)
            PathDestroy(state);
    }
};

TArray<uint8_t> OneMap (PathMap * map) {
    PathGenChunk chunk;
    chunk.maps.push_back({ map, {} });
    chunk.propTable = { 0 };
    TArray<uint8_t> out;
    PathGenWrite(chunk, &out);
    return out;
}

struct Route {
    unsigned count = 0;
    AgentPoint points[256];
};

Route Find (PathState * state, AgentPoint from, AgentPoint to, float maxDist = 1e6f, unsigned maxCount = 256) {
    Route r;
    PathFindPath(state, from, to, maxDist, maxCount, &r.count, r.points);
    return r;
}

Route Walk (PathState * state, AgentPoint from, MathVec2 dir, float distance, unsigned stop) {
    Route r;
    PathWalk(state, from, dir, distance, stop, 256, &r.count, r.points);
    return r;
}

} // namespace

TEST(PathLocate, ContainsAndSnaps) {
    PathMap map;
    PathFixtureRect(&map, 0, 0, 100, 100);
    Loaded l(OneMap(&map));
    ASSERT_NE(l.state, nullptr);
    const PathTrapezoid & t = l.state->staticData->map[0].trapezoids[0];
    struct Case {
        MathVec2 p;
        bool inside;
    };
    // Sides count as inside, the top and bottom edges as outside.
    const Case cases[] = { { { 50, 50 }, true }, { { 0, 50 }, true }, { { 100, 50 }, true }, { { 50, 100 }, false }, { { 50, 0 }, false }, { { -1, 50 }, false } };
    for (const Case & c : cases)
        EXPECT_EQ(PathTrapezoidContains(c.p, t), c.inside) << c.p.x << "," << c.p.y;
    // A point within 50 units snaps onto the outline: walkable is false
    // though the point is on the map.
    AgentPoint near = { 120, 50, 0, 0 };
    EXPECT_FALSE(PathIsPointWalkable(l.state, PathMapDoubleGet().rect, near));
    EXPECT_TRUE(PathIsOnMap(l.state, &near));
    // The sides are taken between corners moved 0.01 inward.
    EXPECT_FLOAT_EQ(near.x, 99.99f);
    EXPECT_FLOAT_EQ(near.y, 50);
    AgentPoint far = { 160, 50, 0, 0 };
    EXPECT_FALSE(PathIsOnMap(l.state, &far));
    AgentPoint inside = { 30, 40, 0, 0 };
    EXPECT_TRUE(PathIsPointWalkable(l.state, PathMapDoubleGet().rect, inside));
    AgentPoint otherPlane = { 30, 40, 5, 0 };
    EXPECT_FALSE(PathIsOnMap(l.state, &otherPlane));
}

TEST(PathSearch, SameTrapezoidFarStartAndBadPlane) {
    PathMap map;
    PathFixtureRect(&map, 0, 0, 100, 100);
    Loaded l(OneMap(&map));
    Route r = Find(l.state, { 10, 10, 0, 0 }, { 90, 120, 0, 0 });
    ASSERT_EQ(r.count, 1u);
    // The goal outside every trapezoid is moved inside.
    EXPECT_FLOAT_EQ(r.points[0].x, 90);
    EXPECT_FLOAT_EQ(r.points[0].y, 100);
    EXPECT_EQ(Find(l.state, { 300, 10, 0, 0 }, { 50, 50, 0, 0 }).count, 0u);
    EXPECT_EQ(Find(l.state, { 10, 10, 3, 0 }, { 50, 50, 0, 0 }).count, 0u);
}

TEST(PathSearch, CrossesPortalsUnlessSwitchedOff) {
    PathFixtureRooms rooms;
    Loaded l(rooms.Bytes());
    ASSERT_NE(l.state, nullptr);
    Route r = Find(l.state, { 50, 50, 0, 0 }, { 150, 50, 1, 0 });
    ASSERT_EQ(r.count, 2u);
    EXPECT_FLOAT_EQ(r.points[0].x, 100);
    EXPECT_EQ(r.points[0].plane, 1u);
    EXPECT_FLOAT_EQ(r.points[1].x, 150);
    EXPECT_EQ(r.points[1].plane, 1u);
    // Switched off, the portal is a wall: the straight walk stops there.
    PathDisableMap(l.state, 1);
    r = Find(l.state, { 50, 50, 0, 0 }, { 150, 50, 1, 0 });
    ASSERT_EQ(r.count, 1u);
    EXPECT_EQ(r.points[0].plane, 0u);
    EXPECT_NEAR(r.points[0].x, 100, 0.01);
    PathEnableMap(l.state, 1);
    EXPECT_EQ(Find(l.state, { 50, 50, 0, 0 }, { 150, 50, 1, 0 }).count, 2u);

    // An unpaired portal is a wall for the search and the walk.
    PathFixtureRooms lonely(7, 8);
    Loaded u(lonely.Bytes());
    r = Walk(u.state, { 50, 50, 0, 0 }, { 1, 0 }, 200, 1);
    ASSERT_EQ(r.count, 1u);
    EXPECT_NEAR(r.points[0].x, 100, 0.01);
    EXPECT_EQ(r.points[0].plane, 0u);
}

TEST(PathSearch, RandomMapsReachTheGoalNoShorterThanTheShortest) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        PathGenGrid grid = PathGenRandomGrid(10, 10, 25, seed);
        PathMap map;
        PathGenBuildMap(&grid, &map);
        Loaded l(OneMap(&map));
        ASSERT_NE(l.state, nullptr);
        std::mt19937 random(seed);
        unsigned reached = 0;
        for (unsigned pair = 0; pair < 12; ++pair) {
            auto cellCentre = [&] () {
                for (;;) {
                    int c = (int)(random() % grid.columns);
                    int r = (int)(random() % grid.rows);
                    if (grid.IsFree(c, r))
                        return MathVec2{ c * grid.cell + 37.5f, r * grid.cell + 61.25f };
                }
            };
            MathVec2 a = cellCentre();
            MathVec2 b = cellCentre();
            float shortest = PathGenShortest(grid, a, b);
            Route r = Find(l.state, { a.x, a.y, 0, 0 }, { b.x, b.y, 0, 0 });
            Route again = Find(l.state, { a.x, a.y, 0, 0 }, { b.x, b.y, 0, 0 });
            ASSERT_EQ(r.count, again.count);
            EXPECT_EQ(memcmp(r.points, again.points, r.count * sizeof(AgentPoint)), 0);
            ASSERT_GT(r.count, 0u);
            const AgentPoint & last = r.points[r.count - 1];
            if (!std::isfinite(shortest) || last.x != b.x || last.y != b.y)
                continue;
            ++reached;
            float length = 0;
            MathVec2 at = a;
            for (unsigned i = 0; i < r.count; ++i) {
                MathVec2 next = { r.points[i].x, r.points[i].y };
                EXPECT_TRUE(PathGenSegmentFree(grid, at, next, 0.05f)) << "seed " << seed << " leg " << i;
                length += std::hypot(next.x - at.x, next.y - at.y);
                at = next;
            }
            EXPECT_GE(length, shortest - 0.01f) << "seed " << seed;
        }
        EXPECT_GT(reached, 0u) << "seed " << seed;
    }
}

TEST(PathSearch, GoalBeyondMaxDistWalksStraight) {
    PathGenGrid grid;
    grid.columns = 5;
    grid.rows = 3;
    grid.free = { 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1 };
    PathMap map;
    PathGenBuildMap(&grid, &map);
    Loaded l(OneMap(&map));
    // Around the wall: a corner then the goal.
    Route r = Find(l.state, { 50, 250, 0, 0 }, { 50, 50, 0, 0 });
    ASSERT_GE(r.count, 2u);
    EXPECT_FLOAT_EQ(r.points[r.count - 1].y, 50);
    // Too far: the straight walk toward the goal stops at the wall.
    r = Find(l.state, { 50, 250, 0, 0 }, { 50, 50, 0, 0 }, 100);
    ASSERT_EQ(r.count, 1u);
    EXPECT_NEAR(r.points[0].y, 200, 0.01);
    // A full output keeps the first points.
    r = Find(l.state, { 50, 250, 0, 0 }, { 50, 50, 0, 0 }, 1e6f, 1);
    EXPECT_EQ(r.count, 1u);
}

TEST(PathWalk, StraightSlideAndStop) {
    PathMap map;
    PathFixtureRect(&map, 0, 0, 100, 100);
    Loaded l(OneMap(&map));
    struct Case {
        const char * name;
        MathVec2 dir;
        float distance;
        unsigned stop;
        std::vector<MathVec2> expect;
    };
    const Case cases[] = {
        { "inside", { 0.6f, 0.8f }, 10, 0, { { 56, 58 } } },
        { "zero distance", { 0.6f, 0.8f }, 0, 0, { { 50, 50 } } },
        { "stop at the wall", { 0.6f, 0.8f }, 100, 1, { { 87.5f, 100 } } },
        { "slide along the wall", { 0.6f, 0.8f }, 70, 0, { { 87.5f, 100 }, { 95, 100 } } },
        { "stop where the wall turns back", { 0.6f, 0.8f }, 100, 0, { { 87.5f, 100 }, { 100, 100 } } },
        { "along x", { 1, 0 }, 20, 0, { { 50 + 20 * 0.999999f, 50.02f } } },
        { "along y", { 0, -1 }, 20, 0, { { 50.02f, 30 } } },
        { "zero direction", { 0, 0 }, 20, 0, { { 50 - 20 * 0.999999f, 50.02f } } },
    };
    for (const Case & c : cases) {
        Route r = Walk(l.state, { 50, 50, 0, 0 }, c.dir, c.distance, c.stop);
        ASSERT_EQ(r.count, c.expect.size()) << c.name;
        for (unsigned i = 0; i < r.count; ++i) {
            EXPECT_NEAR(r.points[i].x, c.expect[i].x, 0.01) << c.name;
            EXPECT_NEAR(r.points[i].y, c.expect[i].y, 0.01) << c.name;
        }
    }
}

TEST(PathWalk, CrossesPortalsAndTurnsCorners) {
    PathFixtureRooms rooms;
    Loaded l(rooms.Bytes());
    Route r = Walk(l.state, { 50, 50, 0, 0 }, { 1, 0 }, 100, 0);
    ASSERT_EQ(r.count, 2u);
    EXPECT_NEAR(r.points[0].x, 100, 0.01);
    EXPECT_EQ(r.points[0].plane, 1u);
    EXPECT_EQ(r.points[1].plane, 1u);
    // A wall that turns away: an L of free cells, the corner emitted.
    PathGenGrid grid;
    grid.columns = 2;
    grid.rows = 2;
    grid.free = { 1, 1, 1, 0 };
    PathMap map;
    PathGenBuildMap(&grid, &map);
    Loaded g(OneMap(&map));
    r = Walk(g.state, { 150, 50, 0, 0 }, { -0.6f, 0.8f }, 150, 0);
    ASSERT_GE(r.count, 2u);
    EXPECT_NEAR(r.points[0].y, 100, 0.01);
    EXPECT_NEAR(r.points[1].x, 100, 0.01);
    EXPECT_NEAR(r.points[1].y, 100, 0.01);
}

TEST(PathWalk, RandomWalksStayWalkable) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        PathGenGrid grid = PathGenRandomGrid(10, 10, 25, seed + 100);
        PathMap map;
        PathGenBuildMap(&grid, &map);
        Loaded l(OneMap(&map));
        std::mt19937 random(seed);
        for (unsigned walk = 0; walk < 30; ++walk) {
            int c = (int)(random() % grid.columns);
            int row = (int)(random() % grid.rows);
            if (!grid.IsFree(c, row))
                continue;
            MathVec2 at = { c * 100 + 50.0f, row * 100 + 50.0f };
            float angle = (float)(random() % 3600) * 0.1f * 3.14159265f / 180;
            Route r = Walk(l.state, { at.x, at.y, 0, 0 }, { std::cos(angle), std::sin(angle) }, 400, 0);
            Route again = Walk(l.state, { at.x, at.y, 0, 0 }, { std::cos(angle), std::sin(angle) }, 400, 0);
            ASSERT_EQ(r.count, again.count);
            EXPECT_EQ(memcmp(r.points, again.points, r.count * sizeof(AgentPoint)), 0);
            for (unsigned i = 0; i < r.count; ++i) {
                MathVec2 next = { r.points[i].x, r.points[i].y };
                EXPECT_TRUE(PathGenSegmentFree(grid, at, next, 0.05f)) << "seed " << seed << " walk " << walk << " point " << i;
                at = next;
            }
        }
    }
}

TEST(PathSearch, PortalFlagsAndGoalsOnAnotherMap) {
    // Side flags 4: the search does not cross; the straight walk that
    // answers instead does, and runs on to the far wall.
    PathFixtureRooms closed(7, 7, PATH_SIDE_NO_CROSS, PATH_SIDE_NO_CROSS);
    Loaded c(closed.Bytes());
    Route r = Find(c.state, { 50, 50, 0, 0 }, { 150, 50, 1, 0 });
    ASSERT_GE(r.count, 1u);
    EXPECT_NEAR(r.points[r.count - 1].x, 200, 0.01);
    // A goal given on the wrong plane but inside a reached trapezoid of
    // another map: the route ends there, on that map.
    PathFixtureRooms rooms;
    Loaded l(rooms.Bytes());
    r = Find(l.state, { 50, 50, 0, 0 }, { 170, 50, 0, 0 });
    ASSERT_GE(r.count, 1u);
    EXPECT_FLOAT_EQ(r.points[r.count - 1].x, 170);
    EXPECT_EQ(r.points[r.count - 1].plane, 1u);
}

TEST(PathWalk, SwitchedOffPortalIsAWallAndFullOutputKeepsTheFirst) {
    PathFixtureRooms rooms;
    Loaded l(rooms.Bytes());
    PathDisableMap(l.state, 1);
    Route r = Walk(l.state, { 50, 50, 0, 0 }, { 1, 0 }, 100, 1);
    ASSERT_EQ(r.count, 1u);
    EXPECT_NEAR(r.points[0].x, 100, 0.01);
    EXPECT_EQ(r.points[0].plane, 0u);
    PathEnableMap(l.state, 1);
    // One slot: the crossing point alone, though the walk runs on.
    AgentPoint one[1];
    unsigned count = 0;
    PathWalk(l.state, { 50, 50, 0, 0 }, { 1, 0 }, 100, 0, 1, &count, one);
    ASSERT_EQ(count, 1u);
    EXPECT_NEAR(one[0].x, 100, 0.01);
    EXPECT_EQ(one[0].plane, 1u);
}

TEST(PathWalk, NegativeDistanceWalksBackwards) {
    PathMap map;
    PathFixtureRect(&map, 0, 0, 100, 100);
    Loaded l(OneMap(&map));
    Route r = Walk(l.state, { 50, 50, 0, 0 }, { 0.6f, 0.8f }, -10, 0);
    ASSERT_EQ(r.count, 1u);
    EXPECT_NEAR(r.points[0].x, 44, 0.01);
    EXPECT_NEAR(r.points[0].y, 42, 0.01);
    // Not a number walks nothing: the located start.
    r = Walk(l.state, { 50, 50, 0, 0 }, { 0.6f, 0.8f }, NAN, 0);
    ASSERT_EQ(r.count, 1u);
    EXPECT_EQ(r.points[0].x, 50);
}

TEST(PathWalk, SamePointOnAnotherMapReplacesTheLastUnlessTheOutputIsFull) {
    // Into the corner where room a's top wall meets the portal: the wall
    // point on map 0, then the same point on map 1 where the outline
    // leaves through the portal.
    PathFixtureRooms rooms;
    Loaded l(rooms.Bytes());
    AgentPoint points[4];
    unsigned count = 0;
    PathWalk(l.state, { 70, 60, 0, 0 }, { 0.6f, 0.8f }, 200, 0, 4, &count, points);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(points[0].x, 100);
    EXPECT_EQ(points[0].y, 100);
    EXPECT_EQ(points[0].plane, 1u);
    EXPECT_EQ(points[1].x, 200);
    // A full output keeps what it holds.
    PathWalk(l.state, { 70, 60, 0, 0 }, { 0.6f, 0.8f }, 200, 0, 1, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].x, 100);
    EXPECT_EQ(points[0].plane, 0u);
}

// Routes between seeded pairs of a generated 24 x 24 grid, pinned: every
// point's bits and the routes' summed length stay as they were, so a
// change to the search's order, its heuristic or the funnel that moves
// any point shows here.
TEST(PathSearch, SeededRoutesStayAsTheyWere) {
    PathGenGrid grid = PathGenRandomGrid(24, 24, 25, 42);
    PathMap map;
    PathGenBuildMap(&grid, &map);
    Loaded l(OneMap(&map));
    ASSERT_NE(l.state, nullptr);
    std::vector<MathVec2> free;
    for (unsigned r = 0; r < grid.rows; ++r) {
        for (unsigned c = 0; c < grid.columns; ++c) {
            if (grid.IsFree((int)c, (int)r))
                free.push_back({ c * grid.cell + grid.cell / 2, r * grid.cell + grid.cell / 2 });
        }
    }
    std::mt19937 random(7);
    uint32_t hash = 2166136261u;
    auto mix = [&] (uint32_t v) { hash = (hash ^ v) * 16777619u; };
    double total = 0;
    unsigned points = 0;
    for (unsigned pair = 0; pair < 60; ++pair) {
        const MathVec2 a = free[random() % free.size()];
        const MathVec2 b = free[random() % free.size()];
        const Route r = Find(l.state, { a.x, a.y, 0, 0 }, { b.x, b.y, 0, 0 });
        mix(r.count);
        MathVec2 at = a;
        for (unsigned i = 0; i < r.count; ++i) {
            uint32_t bits[2];
            memcpy(bits, &r.points[i], sizeof(bits));
            mix(bits[0]);
            mix(bits[1]);
            mix(r.points[i].plane);
            total += std::hypot(r.points[i].x - at.x, r.points[i].y - at.y);
            at = { r.points[i].x, r.points[i].y };
        }
        points += r.count;
    }
    EXPECT_EQ(points, 369u);
    EXPECT_EQ(hash, 2098918231u);
    EXPECT_NEAR(total, 94576.488, 0.01);
}

namespace {

// A generated grid's free cells outlined and bloated as the map pipeline
// does it: trapezoids with sloped sides, not only rectangles.
PathState * OutlinedGrid (const PathGenGrid & grid) {
    std::vector<MathVec2> free;
    for (unsigned r = 0; r < grid.rows; ++r) {
        for (unsigned c = 0; c < grid.columns; ++c) {
            if (grid.IsFree((int)c, (int)r))
                free.push_back({ c * grid.cell + grid.cell / 2, r * grid.cell + grid.cell / 2 });
        }
    }
    TArray<uint8_t> stripped;
    PathWriteU32(&stripped, PATH_MAGIC);
    PathWriteU8(&stripped, PATH_VERSION);
    PathWriteU32(&stripped, 1);
    PathWriteU8(&stripped, 7);
    PathWriteU16(&stripped, (uint16_t)free.size());
    for (const MathVec2 & p : free) {
        PathWriteF32(&stripped, p.x);
        PathWriteF32(&stripped, p.y);
    }
    PathWriteU8(&stripped, 14);
    PathWriteU32(&stripped, 0);
    PathWriteU8(&stripped, 0);
    PathWriteU8(&stripped, 255);
    const MapRect rect = { 0, 0, grid.columns * grid.cell, grid.rows * grid.cell };
    auto gather = [] (void * context, const std::vector<MathVec2> &, PathBloatGathered * out) {
        PathGenOutline(*(const PathGenGrid *)context, 1, &out->input.segments);
        return true;
    };
    TArray<uint8_t> bytes;
    if (!PathDataBloatWith(rect, stripped.Count(), stripped.Ptr(), gather, const_cast<PathGenGrid *>(&grid), nullptr, &bytes))
        return nullptr;
    return PathImport(MAP_ID, bytes.Ptr(), bytes.Count(), nullptr);
}

} // namespace

// The search's start trapezoid is FindBufferTrapezoid's answer everywhere:
// well inside a trapezoid, on and within rounding of shared sides and
// edges, outside the map within and beyond the 50-unit buffer, and on a
// plane that is no path map; over rectangles and over sloped outlines.
TEST(PathSearch, TheStartTrapezoidIsTheBufferedLookUpsAnswer) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        PathGenGrid grid = PathGenRandomGrid(12, 12, 25, seed);
        PathMap map;
        PathGenBuildMap(&grid, &map);
        Loaded rectangles(OneMap(&map));
        PathGenGrid open = PathGenRandomGrid(12, 12, 25, seed + 10);
        PathGenOpenCorners(&open);
        Loaded outlined(TArray<uint8_t>{});
        outlined.state = OutlinedGrid(open);
        for (PathState * state : { rectangles.state, outlined.state }) {
            ASSERT_NE(state, nullptr);
            unsigned fast = 0;
            const float offsets[] = { 0, 0.01f, -0.01f, 0.1f, 0.37f };
            for (float y = -75; y <= 1275; y += 12.5f) {
                for (float x = -75; x <= 1275; x += 12.5f) {
                    for (float d : offsets) {
                        const AgentPoint p = { x + d, y - d, 0, 0 };
                        PathTrapezoid * buffered = FindBufferTrapezoid(state, p);
                        ASSERT_EQ(PathStartTrapezoid(state, p), buffered) << "seed " << seed << " at " << p.x << "," << p.y;
                        fast += buffered && FindTrapezoid(state, p) == buffered;
                    }
                }
            }
            EXPECT_GT(fast, 1000u);
            EXPECT_EQ(PathStartTrapezoid(state, { 500, 500, 9, 0 }), nullptr);
        }
    }
}

// The Path chunk's import: generated maps read back, the records it keeps,
// every check that refuses a corrupt chunk, and seeded damage.
#include "engine/map/path/pathlocal.h"
#include "engine/map/path/test/pathfixture.h"

#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

// Generates path maps in memory, writes them out as chunk bytes, and checks what PathImport makes
// of those bytes. The first tests compare the imported state with the source maps: links, portals,
// prop layers and the stale flag. The next ones damage a chunk, by named cases, by cutting it
// short or by seeded bit flips, and expect a null state or one that can still be searched. A state
// that does import is handed to PathDestroy by the test that asked for it.
const uint32_t MAP_ID[4] = { 1, 2, 3, 4 };

PathState * Import (const TArray<uint8_t> & bytes) {
    return PathImport(MAP_ID, bytes.Ptr(), bytes.Count(), nullptr);
}

// The chunk holds a pointer to the caller's map, not a copy, so the bytes are written before
// returning. The caller keeps the map to compare with the imported one.
TArray<uint8_t> GridChunk (PathGenGrid * grid, PathMap * map) {
    PathGenBuildMap(grid, map);
    PathGenChunk chunk;
    chunk.maps.push_back({ map, {} });
    chunk.propTable = { 0 };
    TArray<uint8_t> out;
    PathGenWrite(chunk, &out);
    return out;
}

} // namespace

TEST(PathData, ImportsAGeneratedMap) {
    PathGenGrid grid = PathGenRandomGrid(8, 6, 20, 5);
    PathMap map;
    TArray<uint8_t> bytes = GridChunk(&grid, &map);
    PathState * state = Import(bytes);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(PathIsEmpty(state));
    EXPECT_TRUE(PathIsCurrent(state));
    const PathMap & got = state->staticData->map[0];
    ASSERT_EQ(got.trapezoids.size(), map.trapezoids.size());
    for (size_t i = 0; i < map.trapezoids.size(); ++i) {
        EXPECT_EQ(got.trapezoids[i].id, i);
        EXPECT_EQ(got.trapezoids[i].topY, map.trapezoids[i].topY);
        EXPECT_EQ(got.trapezoids[i].bottomLeft, map.trapezoids[i].bottomLeft);
        // The two maps live in different vectors, so raw pointers can't be compared. Each link is
        // turned into an index into its own vector, with -1 for a null link.
        EXPECT_EQ(got.trapezoids[i].above[0] ? got.trapezoids[i].above[0] - got.trapezoids.data() : -1, map.trapezoids[i].above[0] ? map.trapezoids[i].above[0] - map.trapezoids.data() : -1);
    }
    // The root is node 0 of its kind and ids run from 1.
    EXPECT_EQ(got.root, &got.nodes[got.xNodeCount]);
    // Node ids are raised before they are assigned, so the first is 1, whereas trapezoid ids start
    // at 0 and equal the index in the first map.
    EXPECT_EQ(got.nodes[0].id, 1u);
    EXPECT_EQ(state->staticData->trapezoidCount, map.trapezoids.size());
    // The node table has one slot for each trapezoid id over all maps, here just the one map.
    EXPECT_EQ(state->nodeTable.size(), map.trapezoids.size());
    EXPECT_TRUE(state->staticData->startPoints.empty());
    PathDestroy(state);
}

TEST(PathData, PortalsPairInEitherOrderAndIdsContinue) {
    PathFixtureRooms rooms;
    PathState * state = Import(rooms.Bytes());
    ASSERT_NE(state, nullptr);
    const auto & maps = state->staticData->map;
    // Map 0 is read first and finds no partner yet. Reading map 1 must fill in the pair on both
    // sides.
    EXPECT_EQ(maps[0].portals[0].pair, &maps[1].portals[0]);
    EXPECT_EQ(maps[1].portals[0].pair, &maps[0].portals[0]);
    EXPECT_EQ(maps[1].portals[0].ownMap, 1);
    // Ids run on from map to map: map 0 has the single trapezoid 0, so map 1 starts at 1 and not
    // at 0 again.
    EXPECT_EQ(maps[1].trapezoids[0].id, 1u);
    // A root that is a sink node: the one trapezoid.
    EXPECT_EQ(maps[1].root->type, SINK_NODE);
    PathDestroy(state);

    // A pair id with no partner keeps a null pair.
    PathFixtureRooms lonely(7, 8);
    state = Import(lonely.Bytes());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->staticData->map[0].portals[0].pair, nullptr);
    EXPECT_EQ(state->staticData->map[1].portals[0].pair, nullptr);
    PathDestroy(state);
}

TEST(PathData, PropTableGivesLayers) {
    std::vector<PathMap> maps(6);
    PathGenChunk chunk;
    for (unsigned i = 0; i < maps.size(); ++i) {
        PathFixtureRect(&maps[i], 0, 0, 10, 10);
        chunk.maps.push_back({ &maps[i], {} });
    }
    // Entry i belongs to map i. Maps 3, 4 and 5 share prop 9 and so become its layers 0, 1 and 2,
    // while props 5 and 7 have a single layer each.
    chunk.propTable = { 0, 5, 7, 9, 9, 9 };
    TArray<uint8_t> bytes;
    PathGenWrite(chunk, &bytes);
    PathState * state = Import(bytes);
    ASSERT_NE(state, nullptr);
    uint32_t prop;
    uint32_t layer;
    // Map 0 is the ground and has no prop, which is reported as all bits set in both values.
    PathGetProp(state, 0, &prop, &layer);
    EXPECT_EQ(prop, 0xFFFFFFFFu);
    EXPECT_EQ(layer, 0xFFFFFFFFu);
    for (uint32_t i = 3; i <= 5; ++i) {
        PathGetProp(state, i, &prop, &layer);
        EXPECT_EQ(prop, 9u);
        EXPECT_EQ(layer, i - 3);
        // The reverse look-up must agree: prop 9 with layer 2 leads back to map 5.
        EXPECT_EQ(PathGetMapForProp(state, 9, i - 3), i);
    }
    EXPECT_EQ(PathGetMapForProp(state, 5, 0), 1u);
    // Prop 6 is not in the table, and the answer is 0, the ground's map number.
    EXPECT_EQ(PathGetMapForProp(state, 6, 0), 0u);
    // A number past the maps is logged and answered as the ground.
    PathGetProp(state, 6, &prop, &layer);
    EXPECT_EQ(prop, 0xFFFFFFFFu);
    PathDestroy(state);
}

TEST(PathData, StaleByteAndStartSection) {
    PathFixtureRooms rooms;
    rooms.chunk.stale = 1;
    TArray<uint8_t> bytes = rooms.Bytes();
    // The start points' section is skipped whatever its tag.
    bytes[12] = 99;
    PathState * state = Import(bytes);
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(PathIsCurrent(state));
    PathDestroy(state);
}

TEST(PathData, RefusesWhatItCannotTrust) {
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // Each case changes one thing in the fixture's maps or chunk before the bytes are written, so
    // sizes and counts stay consistent except where the case breaks them.
    struct Case {
        const char * name;
        std::function<void(PathFixtureRooms &)> damage;
    };
    const Case cases[] = {
        { "neighbour past the count", [] (PathFixtureRooms & r) { r.a.trapezoids[0].above[0] = r.a.trapezoids.data() + 3; } },
        { "left portal past the portals", [] (PathFixtureRooms & r) { r.a.trapezoids[0].portalLeft = 1; } },
        { "portal run past the list", [] (PathFixtureRooms & r) { r.a.portals[0].trapezoidCount = 2; } },
        { "portal into no map", [] (PathFixtureRooms & r) { r.b.portals[0].targetMap = 2; } },
        { "more prop entries than maps", [] (PathFixtureRooms & r) { r.chunk.propTable = { 0, 1, 2 }; } },
        { "non-finite edge", [NaN] (PathFixtureRooms & r) { r.b.trapezoids[0].topY = NaN; } },
        { "infinite edge", [] (PathFixtureRooms & r) { r.b.trapezoids[0].bottomLeft = -std::numeric_limits<float>::infinity(); } },
        { "edges past the coordinate bound", [] (PathFixtureRooms & r) {
             // Both values are finite, so the reader's finite check lets them through. Their
             // difference, 6e38, would overflow a float, which is why the coordinate bound is
             // tested as well.
             r.b.trapezoids[0].topY = 3e38f;
             r.b.trapezoids[0].bottomY = -3e38f;
         } },
        { "an edge just past the coordinate bound", [] (PathFixtureRooms & r) { r.a.trapezoids[0].topRight = PATH_COORD_MAX * 1.001f; } },
        { "fast-save sequence", [] (PathFixtureRooms & r) { r.chunk.sequence = 0xFFFFFFFF; } },
        { "cell run past the circles", [] (PathFixtureRooms & r) {
             // The one cell claims two circles starting at circle 0, but the chunk has one: 0 + 2
             // is past 1.
             r.chunk.obstacles.columns = 1;
             r.chunk.obstacles.rows = 1;
             r.chunk.obstacles.cells = { { 2, 0 } };
             r.chunk.obstacles.circles = { { 1, 1, 1 } };
         } },
        { "negative circle radius", [] (PathFixtureRooms & r) {
             r.chunk.obstacles.columns = 1;
             r.chunk.obstacles.rows = 1;
             r.chunk.obstacles.cells = { { 1, 0 } };
             r.chunk.obstacles.circles = { { 1, 1, -1 } };
         } },
        { "no path maps", [] (PathFixtureRooms & r) {
             // The map section may be read with a count of zero. The refusal comes from the prop
             // table, which needs at least the ground.
             r.chunk.maps.clear();
             r.chunk.propTable.clear();
         } },
    };
    for (const Case & c : cases) {
        // The fixture is built anew for each case, so that one case's damage can't be the reason
        // for another's refusal.
        PathFixtureRooms rooms;
        c.damage(rooms);
        EXPECT_EQ(Import(rooms.Bytes()), nullptr) << c.name;
    }
    // Three maps whose portals share pair id 7: a third portal for a pair
    // already joined, and a pair whose partner leads elsewhere.
    auto threeMaps = [] (uint16_t targetA, uint16_t targetB, uint16_t targetC) {
        PathMap a;
        PathMap b;
        PathMap c;
        PathFixtureRect(&a, 0, 0, 100, 100);
        PathFixtureRect(&b, 100, 0, 200, 100);
        PathFixtureRect(&c, 200, 0, 300, 100);
        PathFixturePortal(&a, false, targetA, SIDE_LEFT);
        PathFixturePortal(&b, true, targetB, SIDE_RIGHT);
        PathFixturePortal(&c, true, targetC, SIDE_RIGHT);
        PathGenChunk chunk;
        chunk.maps = { { &a, { 7 } }, { &b, { 7 } }, { &c, { 7 } } };
        chunk.propTable = { 0, 1, 2 };
        TArray<uint8_t> bytes;
        PathGenWrite(chunk, &bytes);
        return Import(bytes);
    };
    // Maps 0 and 1 join under pair id 7. Map 2 then also targets map 0, whose portal already has a
    // pair.
    EXPECT_EQ(threeMaps(1, 0, 0), nullptr);
    // Map 1 looks for its partner in map 0 and finds a portal that leads to map 2, so the two do
    // not face each other.
    EXPECT_EQ(threeMaps(2, 0, 1), nullptr);
    TArray<uint8_t> bytes;
    // Wrong magic and version.
    PathFixtureRooms rooms;
    bytes = rooms.Bytes();
    // Byte 0 belongs to the magic and byte 4, changed below, to the version that follows it.
    bytes[0] ^= 1;
    EXPECT_EQ(Import(bytes), nullptr);
    bytes = rooms.Bytes();
    bytes[4] = 11;
    EXPECT_EQ(Import(bytes), nullptr);
    EXPECT_EQ(PathImport(MAP_ID, nullptr, 0, nullptr), nullptr);
}

TEST(PathData, DamagedChunksAreRefusedSafely) {
    PathGenGrid grid = PathGenRandomGrid(10, 10, 25, 11);
    PathMap map;
    const TArray<uint8_t> good = GridChunk(&grid, &map);
    // Every cut is refused.
    for (unsigned n = 0; n < good.Count(); ++n) {
        TArray<uint8_t> cut;
        cut.ArrayAssign(good.Ptr(), n);
        EXPECT_EQ(PathImport(MAP_ID, cut.Ptr(), n, nullptr), nullptr) << n;
    }
    // Seeded flips either import or are refused; an imported state answers
    // look-ups without fault.
    std::mt19937 random(1234);
    for (unsigned trial = 0; trial < 400; ++trial) {
        TArray<uint8_t> bytes;
        bytes.ArrayAssign(good.Ptr(), good.Count());
        // One to four flips. Two can hit the same bit and cancel out, which is one reason why a
        // trial may still import.
        for (unsigned flips = 1 + random() % 4; flips--;)
            bytes[random() % bytes.Count()] ^= (uint8_t)(1u << random() % 8);
        if (PathState * state = Import(bytes)) {
            // The look-ups matter more than their answers: they follow the links, nodes and
            // portals of a map whose bytes have changed, so nothing is expected of the results.
            AgentPoint from = { 150, 150, 0, 0 };
            AgentPoint to = { 850, 850, 0, 0 };
            AgentPoint points[16];
            unsigned count;
            PathFindPath(state, from, to, 1e6f, 16, &count, points);
            PathWalk(state, from, { 0.6f, 0.8f }, 500, 0, 16, &count, points);
            PathDestroy(state);
        }
    }
}

TEST(PathData, TheTileMapOfTrapezoidsAtTheCoordinateBound) {
    // One trapezoid over the whole bound: every tile of the map is open,
    // and the flood's rows and columns end at the map's edges.
    PathMap map;
    PathFixtureRect(&map, -PATH_COORD_MAX, -PATH_COORD_MAX, PATH_COORD_MAX, PATH_COORD_MAX);
    PathGenChunk chunk;
    chunk.maps.push_back({ &map, {} });
    chunk.propTable = { 0 };
    TArray<uint8_t> bytes;
    PathGenWrite(chunk, &bytes);
    PathState * state = Import(bytes);
    ASSERT_NE(state, nullptr);
    // Seven by five gives the 35 tiles allocated below. They start at 1 and the flood must set
    // each of them to 0.
    const uint32_t dims[2] = { 7, 5 };
    std::vector<uint8_t> tiles(35, 1);
    PathFloodTileMap(state, { -300, 200 }, dims, tiles.data());
    EXPECT_EQ(std::count(tiles.begin(), tiles.end(), 0), 35);
    PathDestroy(state);
}

TEST(PathMutation, DamagedChunksImportOrFailWithoutAssertions) {
    PathGenGrid grid = PathGenRandomGrid(10, 10, 25, 11);
    PathMap map;
    PathFixtureRooms rooms;
    const TArray<uint8_t> generated = GridChunk(&grid, &map);
    const TArray<uint8_t> joined = rooms.Bytes();
    // Two starting chunks: a grid with one map and no portals, and a pair of rooms joined by a
    // portal, so that changes also reach the pairing code.
    const std::vector<TestBytes> corpus = { TestBytes(generated.Ptr(), generated.Ptr() + generated.Count()), TestBytes(joined.Ptr(), joined.Ptr() + joined.Count()) };
    TestGuardedMutations(0x50415448, corpus, TestMutationCount(2000), [] (const uint8_t * data, unsigned bytes) {
        PathState * state = PathImport(MAP_ID, data, bytes, nullptr);
        // A refusal is a valid outcome here. What is tested is that neither the import nor the
        // look-ups trip an assertion.
        if (!state)
            return;
        AgentPoint points[16];
        unsigned count;
        PathFindPath(state, { 150, 150, 0, 0 }, { 850, 850, 0, 0 }, 1e6f, 16, &count, points);
        PathWalk(state, { 150, 150, 0, 0 }, { 0.6f, 0.8f }, 500, 0, 16, &count, points);
        const uint32_t dims[2] = { 12, 12 };
        // Twelve by twelve tiles, matching dims. The flood writes into this buffer, so the two
        // must change together.
        std::vector<uint8_t> tiles(144, 1);
        PathFloodTileMap(state, { 0, 1152 }, dims, tiles.data());
        PathDestroy(state);
    });
}

/*
 * Checks the sight queries, the chunk import and the tree build against small scenes whose hits
 * can be worked out by hand. The first tests write chunks directly from nodes, placements and
 * solids, import them and compare hit fractions; corrupt and mutated chunks then go down the same
 * path. The build tests start from models and placements, inspect the tree in memory, and feed the
 * resulting blobs back through the import, so builder and reader must agree on the layout. The
 * last one runs the whole way from model files and props to a query.
 */
#include "engine/map/sight/stlocal.h"

#include "engine/map/map.h"
#include "engine/map/props/props.h"
#include "engine/map/writer/mapwriter.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const uint32_t KEYS[4] = {};
const MapRect BOUNDS = { -1000, -1000, 1000, 1000 };

// The solid of the box lo..hi.
MapWriterSightSolid Box (MathVec3 lo, MathVec3 hi, uint32_t flags = SIGHT_SOLID_KIND_A | SIGHT_SOLID_KIND_B) {
    // A plane is (normal, d), and a point is inside when normal · p + d is at most 0 for all six.
    // For x in 10..20 the first two are (1, 0, 0, -20) and (-1, 0, 0, 10). The order +x, -x, +y,
    // -y, +z, -z matters to tests that patch a single plane.
    return { flags, { { 1, 0, 0, -hi.x }, { -1, 0, 0, lo.x }, { 0, 1, 0, -hi.y }, { 0, -1, 0, lo.y }, { 0, 0, 1, -hi.z }, { 0, 0, -1, lo.z } } };
}

StPlacement Placed (uint32_t model, MathVec3 offset = {}, uint32_t key = SIGHT_NO_KEY) {
    // World to model: a translation by -offset.
    return { model, { { 1, 0, 0, -offset.x }, { 0, 1, 0, -offset.y }, { 0, 0, 1, -offset.z } }, key };
}

// The caller owns the result and passes it to SightDestroy; null means the import refused the
// chunk.
SightData * Load (const MapBytes & chunk) {
    return SightDataImport(KEYS, BOUNDS, (unsigned)chunk.size(), chunk.data());
}

// One root over the box 10..20 at the placement.
MapBytes OneBox (uint32_t flags = SIGHT_SOLID_KIND_A | SIGHT_SOLID_KIND_B, uint32_t key = SIGHT_NO_KEY) {
    // The lists are the nodes (split, placement indices, optional child indices), the placements,
    // and one list of solids per model.
    return MapWriteSight({ { 0, { 0 } } }, { Placed(0, {}, key) }, { { Box({ 10, 10, 10 }, { 20, 20, 20 }, flags) } });
}

} // namespace

TEST(Sight, WithoutNodesNothingIsHit) {
    SightData * empty = SightCreate(KEYS, BOUNDS);
    // A value no query returns, so an untouched fraction can be told from a miss that writes 1.
    float fraction = 7;
    EXPECT_FALSE(SightIntersectLine(empty, { 0, 0, 0 }, { 100, 0, 0 }, 0, &fraction, 0));
    EXPECT_EQ(fraction, 7) << "the fraction is left";
    SightDestroy(empty);
    SightDestroy(nullptr);
}

TEST(Sight, SegmentsMeetABoxWhereTheyEnterIt) {
    SightData * s = Load(OneBox());
    ASSERT_TRUE(s);
    // The box spans 10..20 on each axis and the segments are 30 long in x, or less. A radius of 2
    // moves the entry face from x 10 to 8, giving 8/30, and the top from z 20 to 22, so a segment
    // at z 21 hits. A radius of -2 moves the face to 12 and the top to 18, so one at z 19 misses.
    const struct {
        const char * what;
        MathVec3 a, b;
        float radius;
        bool hit;
        float fraction;
    } cases[] = {
        { "through", { 0, 15, 15 }, { 30, 15, 15 }, 0, true, 10.0f / 30 },
        { "passing above", { 0, 15, 25 }, { 30, 15, 25 }, 0, false, 1 },
        { "ending before it", { 0, 15, 15 }, { 9, 15, 15 }, 0, false, 1 },
        { "starting inside, thin", { 15, 15, 15 }, { 30, 15, 15 }, 0, false, 1 },
        { "starting inside, thick", { 15, 15, 15 }, { 30, 15, 15 }, 1, true, 0 },
        { "thick: the planes move out by the radius", { 0, 15, 15 }, { 30, 15, 15 }, 2, true, 8.0f / 30 },
        { "thick: passing within the radius", { 0, 15, 21 }, { 30, 15, 21 }, 2, true, 8.0f / 30 },
        { "negative: the planes move in", { 0, 15, 15 }, { 30, 15, 15 }, -2, true, 12.0f / 30 },
        { "negative: grazing the shrunk box misses", { 0, 15, 19 }, { 30, 15, 19 }, -2, false, 1 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        // Starts outside 0 to 1, so the rows expecting a miss also prove that the query writes 1
        // when the tree has a root.
        float fraction = 5;
        EXPECT_EQ(SightIntersectLine(s, c.a, c.b, 0, &fraction, c.radius), c.hit);
        EXPECT_NEAR(fraction, c.fraction, 1e-5);
    }
    SightDestroy(s);
}

TEST(Sight, StatesAndKindsChooseTheSolids) {
    // The first four rows vary the state under a query of 0, which asks for kind B; a solid bound
    // to a state does not count in state 0. The other four leave the state at 0 and vary the
    // kinds.
    const struct {
        uint32_t solidFlags;
        uint32_t state;
        uint32_t queryFlags;
        bool hit;
    } cases[] = {
        { SIGHT_SOLID_KIND_B | SIGHT_SOLID_STATE1, 0, 0, false },
        { SIGHT_SOLID_KIND_B | SIGHT_SOLID_STATE1, 1, 0, true },
        { SIGHT_SOLID_KIND_B | SIGHT_SOLID_STATE1, 2, 0, false },
        { SIGHT_SOLID_KIND_B | SIGHT_SOLID_STATE2, 2, 0, true },
        { SIGHT_SOLID_KIND_A, 0, 0, false },
        { SIGHT_SOLID_KIND_A, 0, SIGHT_SOLID_KIND_A, true },
        { SIGHT_SOLID_KIND_B, 0, SIGHT_SOLID_KIND_A, false },
        { SIGHT_SOLID_KIND_B, 0, SIGHT_SOLID_KIND_B, true },
    };
    for (const auto & c : cases) {
        // Each row imports its own copy, so a state set for one row cannot leak into the next.
        SightData * s = Load(OneBox(c.solidFlags, 77));
        ASSERT_TRUE(s);
        // No placement has key 78, so this call must be harmless.
        SightSetState(s, 78, 1);
        SightSetState(s, 77, c.state);
        float fraction;
        EXPECT_EQ(SightIntersectLine(s, { 0, 15, 15 }, { 30, 15, 15 }, c.queryFlags, &fraction, 0), c.hit) << c.solidFlags << " " << c.state << " " << c.queryFlags;
        SightDestroy(s);
    }
}

TEST(Sight, TheTreeLeadsThePartsOfTheSegmentToTheirSides) {
    // The root splits at x 0: the box at x 10..20 sits in child 1, a box at
    // x -20..-10 in child 0; the root's second child splits on y at 0.
    const std::vector<MapWriterSightNode> nodes = {
        { 0, {}, { 1, 2 } },
        { 0, { 1 } },
        { 0, { 0 } },
    };
    // Both placements share one model. The offset of -30 moves the box from x 10..20 to -20..-10,
    // the mirror image across the root's split at 0.
    const std::vector<StPlacement> placements = { Placed(0), Placed(0, { -30, 0, 0 }) };
    SightData * s = Load(MapWriteSight(nodes, placements, { { Box({ 10, 10, 10 }, { 20, 20, 20 }) } }));
    ASSERT_TRUE(s);
    float fraction;
    // Coming from x 30 the face at 20 is reached after 10 of the 60 units. The reverse direction
    // meets the face at -20 after the same 10, so the nearer side has to win both ways for the
    // fractions to match.
    EXPECT_TRUE(SightIntersectLine(s, { 30, 15, 15 }, { -30, 15, 15 }, 0, &fraction, 0));
    EXPECT_NEAR(fraction, 10.0f / 60, 1e-5);
    EXPECT_TRUE(SightIntersectLine(s, { -30, 15, 15 }, { 30, 15, 15 }, 0, &fraction, 0));
    EXPECT_NEAR(fraction, 10.0f / 60, 1e-5) << "the box at -20..-10 first";
    // Crosses the split but ends inside the gap between the boxes, so visiting both children must
    // still yield no hit.
    EXPECT_FALSE(SightIntersectLine(s, { -5, 15, 15 }, { 5, 15, 15 }, 0, &fraction, 0));
    // A thick segment beside the split reaches the placement across it.
    const std::vector<MapWriterSightNode> split = { { 10, {}, { 1, 2 } }, { 0, { 0 } }, { 0, {} } };
    // The segment at x 11 lies wholly on the upper side of the split at 10, while the box ends at
    // 9.5 in child 0. With radius 2 the box reaches 11.5 and is hit, which needs the descent to
    // widen its side test by the radius too.
    SightData * t = Load(MapWriteSight(split, { Placed(0) }, { { Box({ 8, 10, 10 }, { 9.5f, 20, 20 }) } }));
    ASSERT_TRUE(t);
    EXPECT_TRUE(SightIntersectLine(t, { 11, 0, 15 }, { 11, 30, 15 }, 0, &fraction, 2));
    EXPECT_FALSE(SightIntersectLine(t, { 11, 0, 15 }, { 11, 30, 15 }, 0, &fraction, 0));
    SightDestroy(t);
    SightDestroy(s);
}

TEST(Sight, CorruptChunksFailTheImport) {
    const MapBytes good = OneBox();
    // The unpatched chunk has to load, or the failures below would prove nothing about the
    // patches.
    ASSERT_TRUE(Load(good) != nullptr);
    struct Case {
        const char * what;
        MapBytes bytes;
    };
    std::vector<Case> cases;
    // Works on a copy of the good chunk, so each case carries a single fault.
    auto patched = [&] (size_t at, uint32_t value) {
        MapBytes b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    // Layout: header 8; record 0 at 8 (node at 13); record 1 at 13 + 20.
    const size_t node = 13, placementRecord = node + 20, placement = placementRecord + 5;
    cases.push_back({ "a wrong signature", patched(0, 0x12345678) });
    cases.push_back({ "version 3", patched(4, 3) });
    cases.push_back({ "a node count past the blob", patched(node + 12, 2) });
    cases.push_back({ "a placement index past the placements", patched(node + 16, 1) });
    cases.push_back({ "a child past the blob", patched(node + 4, 64) });
    cases.push_back({ "a model past the blob", patched(placement, 1000) });
    MapBytes short57 = good;
    // The added byte goes behind the 56-byte placement and the record's size is raised to match.
    // The records after it still parse, leaving only a size that is no multiple of 56 to object
    // to.
    short57.insert(short57.begin() + (long)(placement + 56), 0);
    uint32_t size57 = 57;
    std::memcpy(&short57[placementRecord + 1], &size57, 4);
    cases.push_back({ "a placement record of 57 bytes", short57 });
    // In a two-node tree, the second node's child 0 pointing at itself.
    MapBytes loop = MapWriteSight({ { 0, {}, { 1, -1 } }, { 0, {} } }, {}, {});
    // Children are byte offsets into the node blob. The first node has no placements and takes 16
    // bytes, so the second starts at 16, and its child 0 field lies at node + 16 in the chunk.
    const uint32_t self = 16;
    std::memcpy(&loop[node + 16], &self, 4);
    cases.push_back({ "a child pointing at itself", loop });
    // Both children of each node the same next node: reached 2^n ways.
    std::vector<MapWriterSightNode> shared(40);
    // The last of the 40 nodes would be reached along 2^39 paths, so a query over such a tree
    // would in effect never end. The import has to refuse it by counting parents, as every offset
    // is in range and points forward.
    for (int i = 0; i + 1 < (int)shared.size(); ++i)
        shared[i] = { 0, { 0 }, { i + 1, i + 1 } };
    cases.push_back({ "nodes shared between branches", MapWriteSight(shared, { Placed(0, {}) }, { { Box({ 0, 0, 0 }, { 1, 1, 1 }) } }) });
    // The smallest form of the same fault: node 2 is a child of both the root and node 1, with all
    // offsets otherwise valid.
    MapBytes twice = MapWriteSight({ { 0, {}, { 1, 2 } }, { 0, {}, { 2, -1 } }, { 0, {} } }, {}, {});
    cases.push_back({ "a node the child of two", twice });
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.bytes), nullptr);
    }
}

TEST(Sight, SeededByteFlipsNeverAssertOrOverRead) {
    // Placements are listed in more than one node and the solids mix flags (0x9 is kind B in state
    // 1 only), which gives the mutations varied fields to hit.
    const std::vector<MapWriterSightNode> nodes = { { 0, { 0 }, { 1, 2 } }, { 0, { 1 } }, { 5, { 0, 1 } } };
    const MapBytes chunk = MapWriteSight(nodes, { Placed(0, {}, 5), Placed(1, { 50, 0, 0 }) }, { { Box({ 0, 0, 0 }, { 10, 10, 10 }) }, { Box({ 0, 0, 0 }, { 1, 1, 1 }, 0x9), Box({ 2, 2, 2 }, { 3, 3, 3 }) } });
    std::vector<TestBytes> corpus(1);
    corpus[0].assign(chunk.begin(), chunk.end());
    TestGuardedMutations(0x5347, corpus, TestMutationCount(3000), [] (const uint8_t * data, unsigned bytes) {
        // A refused import is a fine outcome. When a mutated chunk does import, it is queried
        // along two axes, thin and thick, because bad data that got through would show only in the
        // walk.
        if (SightData * s = SightDataImport(KEYS, BOUNDS, bytes, data)) {
            float fraction;
            (void)SightIntersectLine(s, { -100, 5, 5 }, { 100, 5, 5 }, 0, &fraction, 0);
            (void)SightIntersectLine(s, { 5, -100, 5 }, { 5, 100, 5 }, 0xC, &fraction, 3);
            SightDestroy(s);
        }
    });
}

TEST(Sight, TheBloatGivesARootAloneThatImports) {
    MapBytes stripped(8);
    std::memcpy(stripped.data(), &SIGHT_SIGNATURE, 4);
    std::memcpy(stripped.data() + 4, &SIGHT_VERSION, 4);
    // The end record's tag alone closes a stripped chunk: 9 bytes in all, with no node, placement
    // or model records.
    stripped.push_back(255);
    TArray<uint8_t> out;
    ASSERT_TRUE(SightDataBloat(BOUNDS, (unsigned)stripped.size(), stripped.data(), nullptr, nullptr, nullptr, &out));
    SightData * s = SightDataImport(KEYS, BOUNDS, out.Count(), out.Ptr());
    ASSERT_TRUE(s);
    EXPECT_EQ(SightGetPlacementCount(s), 0u);
    float fraction = 3;
    EXPECT_FALSE(SightIntersectLine(s, { 0, 0, 0 }, { 10, 0, 0 }, 0, &fraction, 0));
    EXPECT_EQ(fraction, 1) << "a root without placements is a tree";
    SightDestroy(s);
    // The low byte of the little-endian version, turning 2 into 3.
    stripped[4] = 3;
    TArray<uint8_t> none;
    EXPECT_FALSE(SightDataBloat(BOUNDS, (unsigned)stripped.size(), stripped.data(), nullptr, nullptr, nullptr, &none));
}

namespace {

StModel BoxModel (MathVec3 lo, MathVec3 hi) {
    const MapWriterSightSolid box = Box(lo, hi);
    StModel m;
    m.solids.push_back({ box.flags, box.planes });
    return m;
}

// Keeps a pointer, so the model must outlive the placement. Placements of one model share what the
// build stores in it, such as the corners and the byte offset.
StBuildPlacement At (StModel * model, float x, float y, float scale = 1) {
    StBuildPlacement p;
    p.model = model;
    p.position = { x, y, 0 };
    p.scale = scale;
    return p;
}

// The chunk of a build's three blobs.
MapBytes Chunk (const TArray<uint8_t> & nodes, const TArray<uint8_t> & placements, const TArray<uint8_t> & models) {
    MapBytes out(8);
    std::memcpy(out.data(), &SIGHT_SIGNATURE, 4);
    std::memcpy(out.data() + 4, &SIGHT_VERSION, 4);
    for (auto [tag, blob] : { std::pair<uint8_t, const TArray<uint8_t> *>{ 0, &nodes }, { 1, &placements }, { 2, &models } }) {
        out.push_back(tag);
        const uint32_t size = blob->Count();
        out.insert(out.end(), reinterpret_cast<const uint8_t *>(&size), reinterpret_cast<const uint8_t *>(&size) + 4);
        out.insert(out.end(), blob->Ptr(), blob->Ptr() + blob->Count());
    }
    out.insert(out.end(), { 255, 0, 0, 0, 0 });
    return out;
}

} // namespace

TEST(SightBuild, ABoxHasEightCorners) {
    StModel box = BoxModel({ -1, -2, -3 }, { 1, 2, 3 });
    StBuildPlacement p = At(&box, 100, 200, 2);
    // Fills the model's corners as well as the placement's bounds. Of the 20 triples of six
    // planes, only the 2 * 2 * 2 that take one face per axis meet in a point, hence eight corners.
    ASSERT_TRUE(IStPlacementBounds(&p));
    EXPECT_EQ(box.corners.size(), 8u);
    // Scaled by 2 about the position; forward (0, 1, 0) keeps x and y.
    EXPECT_NEAR(p.bounds.x0, 98, 1e-4);
    EXPECT_NEAR(p.bounds.x1, 102, 1e-4);
    EXPECT_NEAR(p.bounds.y0, 196, 1e-4);
    EXPECT_NEAR(p.bounds.y1, 204, 1e-4);
    StModel flat;
    flat.solids.push_back({ SIGHT_SOLID_KIND_B, { { 1, 0, 0, 0 }, { -1, 0, 0, 0 } } });
    StBuildPlacement q = At(&flat, 0, 0);
    EXPECT_FALSE(IStPlacementBounds(&q)) << "fewer than three planes: no corners";
}

// The corner search takes every triple of a solid's planes: a solid past
// SIGHT_SOLID_PLANES_MAX planes (model data) leaves its model out with a
// log line rather than holding the bloat for its fourth power.
TEST(SightBuild, SolidsOfTooManyPlanesAreNotSearched) {
    // Tries the limit itself and one past it, so an off-by-one in the comparison fails one of the
    // two rounds.
    for (const unsigned count : { SIGHT_SOLID_PLANES_MAX, SIGHT_SOLID_PLANES_MAX + 1 }) {
        StModel box = BoxModel({ -1, -1, -1 }, { 1, 1, 1 });
        // Planes that only repeat a face keep the box's corners.
        std::vector<std::array<float, 4>> & planes = box.solids[0].planes;
        // Sizes 6, 7, 8 copy faces 0, 1, 2 and so on, so only the plane count changes and not the
        // shape.
        while (planes.size() < count)
            planes.push_back(planes[planes.size() % 6]);
        CLogCapture log;
        StBuildPlacement p = At(&box, 0, 0);
        const bool fits = count <= SIGHT_SOLID_PLANES_MAX;
        EXPECT_EQ(IStPlacementBounds(&p), fits) << count;
        EXPECT_EQ(log.Contains("planes is more than"), !fits) << count;
        if (fits) {
            EXPECT_NEAR(p.bounds.x1, 1, 1e-4);
        }
    }
}

TEST(SightBuild, LeavesSplitAtTheSixthPlacement) {
    StModel small = BoxModel({ -1, -1, -1 }, { 1, 1, 1 });
    StModel large = BoxModel({ -600, -600, -1 }, { 600, 600, 1 });
    std::vector<StBuildPlacement> placements;
    for (float x : { -500.0f, -300.0f, 300.0f, 500.0f, 700.0f })
        placements.push_back(At(&small, x, 100));
    {
        StNode root;
        TArray<uint8_t> n, p, m;
        IStBuild(BOUNDS, placements, &n, &p, &m, &root);
        EXPECT_EQ(root.placements.size(), 5u) << "five stay in the root";
        EXPECT_FALSE(root.children[0]);
    }
    // The same placements and model go through a second build, so the index and byte offset are
    // put back to 0xFFFFFFFF first.
    for (StBuildPlacement & p : placements)
        p.index = 0xFFFFFFFF;
    small.byteOffset = 0xFFFFFFFF;
    placements.push_back(At(&small, 0, 100)); // straddles the split at x 0
    // 1200 by 1200 is 1.44 million of the map's 4 million square units, or 36 percent. The order
    // matters: the small box before it is the sixth placement and triggers the split.
    placements.push_back(At(&large, 0, 0)); // over a quarter of the map
    StNode root;
    TArray<uint8_t> nodes, blob, models;
    IStBuild(BOUNDS, placements, &nodes, &blob, &models, &root);
    ASSERT_TRUE(root.children[0] && root.children[1]);
    ASSERT_EQ(root.placements.size(), 1u);
    EXPECT_EQ(root.placements[0]->model, &large) << "the large one arrived after the split: it stays";
    EXPECT_EQ(root.children[0]->placements.size(), 3u) << "two left of the split and the one across it";
    // The boxes at 300, 500 and 700, plus the one spanning x -1..1, which is listed in both
    // children.
    EXPECT_EQ(root.children[1]->placements.size(), 4u);
    // The blobs import and answer for the world positions.
    SightData * s = Load(Chunk(nodes, blob, models));
    ASSERT_TRUE(s);
    // The nodes hold 1 + 3 + 4 = 8 references, but the box listed twice is still one placement
    // record.
    EXPECT_EQ(SightGetPlacementCount(s), 7u);
    float fraction;
    EXPECT_TRUE(SightIntersectLine(s, { 500, 90, 0 }, { 500, 110, 0 }, 0, &fraction, 0));
    EXPECT_NEAR(fraction, 0.45f, 1e-4) << "the small box at (500, 100) enters at y 99";
    SightDestroy(s);
}

TEST(SightBuild, NoSplitPastTheDepthLimitAndNoPlacementNotFinite) {
    StModel point = BoxModel({ 0, 0, 0 }, { 0, 0, 1 });
    StModel box = BoxModel({ -1, -1, -1 }, { 1, 1, 1 });
    // The model has no extent in x or y and the eight copies coincide, so no split can part them.
    // They stay over the leaf limit at every level, and only the depth limit stops the descent.
    std::vector<StBuildPlacement> placements(8, At(&point, 10, 10));
    placements.push_back(At(&box, NAN, 0));
    StNode root;
    TArray<uint8_t> nodes, blob, models;
    IStBuild(BOUNDS, placements, &nodes, &blob, &models, &root);
    unsigned depth = 0;
    // Walks the tree with its own stack to find the deepest node.
    std::vector<const StNode *> stack = { &root };
    while (!stack.empty()) {
        const StNode * node = stack.back();
        stack.pop_back();
        depth = std::max(depth, node->depth);
        for (const auto & child : node->children)
            if (child)
                stack.push_back(child.get());
    }
    EXPECT_EQ(depth, SIGHT_MAX_DEPTH);
    EXPECT_EQ(blob.Count() / sizeof(StPlacement), 8u) << "the placement not finite is left out";
    SightData * s = Load(Chunk(nodes, blob, models));
    EXPECT_TRUE(s);
    SightDestroy(s);
}

namespace {

std::vector<std::array<float, 4>> BoxPlanes (float half) {
    return Box({ -half, -half, -half }, { half, half, half }).planes;
}

} // namespace

// The bloat places the props' models' plane sets: a solid per set with
// its kind's flags, props with the no-sight flag left out, a model whose
// solid has a plane not finite (or that has no collision file) dropped.
TEST(SightBuild, TheBloatPlacesThePropsModelsSolids) {
    CFileTestDir dir(L"sightmodel");
    const std::wstring box = dir.Path(L"box.mdl"), keyed = dir.Path(L"keyed.mdl"), bad = dir.Path(L"bad.mdl"), none = dir.Path(L"none.mdl");
    ASSERT_TRUE(MapWriteBytesToFile(box, MapWriteModelCollision({}, {}, { { 0, BoxPlanes(10) } })));
    // Kind 1: both kinds, state 1 only; kind 9 is skipped by the reader.
    ASSERT_TRUE(MapWriteBytesToFile(keyed, MapWriteModelCollision({}, {}, { { 9, BoxPlanes(50) }, { 1, BoxPlanes(10) } })));
    auto badPlanes = BoxPlanes(10);
    // Plane 2 is the +y face and element 3 its distance; one such value is enough to have the
    // whole model dropped.
    badPlanes[2][3] = NAN;
    ASSERT_TRUE(MapWriteBytesToFile(bad, MapWriteModelCollision({}, {}, { { 0, badPlanes } })));
    // A list of null-terminated names closed by an empty one. A prop's name field is an index into
    // it: 0 box, 1 keyed, 2 bad, 3 none, the last of which is never written to disk.
    const std::wstring names = box + L'\0' + keyed + L'\0' + bad + L'\0' + none + L'\0' + L'\0';
    auto prop = [] (uint16_t name, float x, float y, uint8_t flags = 0) {
        MapWriterProp p;
        p.name = name;
        p.position = { x, y, 0 };
        p.scale = 128;
        p.flags = flags;
        return p;
    };
    // The pair { 7, 2 } gives key 7 to the prop at index 2, the keyed model at (0, 300). Of the
    // five props, the second is left out by its flag and the last two by their models.
    const MapBytes stripped = MapWriteProps({ prop(0, 100, 0), prop(0, -100, 0, PROP_FLAG_NO_SIGHT), prop(1, 0, 300), prop(2, 0, -300), prop(3, 300, 300) }, { { 7, 2 } });
    TArray<uint8_t> bloatedProps;
    ASSERT_TRUE(PropsDataBloat((unsigned)stripped.size(), stripped.data(), names.c_str(), nullptr, &bloatedProps));
    Props * props = PropsDataImport({ BOUNDS, 0, {} }, bloatedProps.Count(), bloatedProps.Ptr(), names.c_str(), true);
    ASSERT_TRUE(props);

    MapBytes header(8);
    std::memcpy(header.data(), &SIGHT_SIGNATURE, 4);
    std::memcpy(header.data() + 4, &SIGHT_VERSION, 4);
    header.push_back(255);
    TArray<uint8_t> out;
    CLogCapture log;
    ASSERT_TRUE(SightDataBloat(BOUNDS, (unsigned)header.size(), header.data(), props, nullptr, nullptr, &out));
    EXPECT_TRUE(log.Contains("not finite"));
    // The bloated chunk is self-contained bytes, so the props are not needed for the import or the
    // queries.
    PropsDestroy(props);
    SightData * s = SightDataImport(KEYS, BOUNDS, out.Count(), out.Ptr());
    ASSERT_TRUE(s);
    EXPECT_EQ(SightGetPlacementCount(s), 2u) << "the box and the keyed prop";
    // The model's half size in the world, from the scale the props code 128 stands for, so the
    // expected fractions follow the prop scale table.
    const float half = 10 * PropsScaleFromCode(128);
    float fraction = 0;
    EXPECT_TRUE(SightIntersectLine(s, { 0, 0, 0 }, { 200, 0, 0 }, 0, &fraction, 0));
    EXPECT_NEAR(fraction, (100 - half) / 200, 1e-4);
    EXPECT_FALSE(SightIntersectLine(s, { 0, 0, 0 }, { -200, 0, 0 }, 0, &fraction, 0)) << "the no-sight prop";
    EXPECT_FALSE(SightIntersectLine(s, { 0, -200, 0 }, { 0, -400, 0 }, 0, &fraction, 0)) << "the solid not finite";
    // The keyed prop's solid counts in state 1, and the skipped set of
    // kind 9 (half size 50) is not there.
    EXPECT_FALSE(SightIntersectLine(s, { -200, 300, 0 }, { 200, 300, 0 }, 0, &fraction, 0));
    SightSetState(s, 7, 1);
    EXPECT_TRUE(SightIntersectLine(s, { -200, 300, 0 }, { 200, 300, 0 }, 0, &fraction, 0));
    // The segment starts 200 before the prop's centre and runs 400, entering at 200 - half. Had
    // the set of half size 50 been kept, the hit would come earlier.
    EXPECT_NEAR(fraction, (200 - half) / 400, 1e-4);
    SightDestroy(s);
}

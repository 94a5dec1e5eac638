/*
 * Builds small geometry sets by hand and checks what is stored, what is refused and what the ray,
 * cone and cylinder queries report. Data goes in through the public creation and replacement calls
 * and is read back through the DdiGeoset slots by id, or through the IGr getters on the object
 * behind the handle. Queries depend on the current world matrix, so the fixture resets the
 * transform stacks around the tests. The tests that look at residency create a device first and
 * read the command recorder after a flush.
 */
#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeo.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/mem.h"
#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Position and group word.
struct GroupVertex {
    // Field order matters: the 12 bytes of position are followed directly by the group word, which
    // is the layout FVF_GROUPED describes. The vertices are handed over as raw memory, so the
    // struct and the format must change together.
    float x, y, z;
    uint32_t group;
};

// Lays the groups one after another, as the geometry code expects, so group g starts at the sum of
// the sizes before it: { 2, 3 } gives five vertices with group 1 starting at vertex 2. x counts
// within the group and y is the group number, which lets a test tell groups apart by position.
std::vector<GroupVertex> Groups (std::vector<unsigned> sizes) {
    std::vector<GroupVertex> v;
    for (unsigned g = 0; g < sizes.size(); ++g)
        for (unsigned i = 0; i < sizes[g]; ++i)
            v.push_back({ (float)i, (float)g, 0, g });
    return v;
}

constexpr uint32_t FVF_GROUPED = GR_FVF_POSITION | GR_FVF_GROUP;

// A front-facing triangle (seen along +z) in the plane z = 5 holding the
// axis x = y = 0, and one that faces away.
const MathVec3 s_front[3] = { { -1, -1, 5 }, { -1, 2, 5 }, { 2, -1, 5 } };
// Winding decides the facing. For s_front the edges from corner 0 are (0, 3, 0) and (3, 0, 0),
// whose cross product is (0, 0, -9), against a ray along +z; swapping the last two indices turns
// it to (0, 0, 9).
const uint16_t s_tri[3] = { 0, 1, 2 };
const uint16_t s_triAway[3] = { 0, 2, 1 };

// Passes no ownership flags, so the geometry set copies both arrays and the vectors may be
// temporaries. The caller closes the handle.
HGrGeoset Triangles (const std::vector<MathVec3> & points, const std::vector<uint16_t> & indices) {
    return GrGeosetCreate((unsigned)points.size(), GR_FVF_POSITION, points.data(), (unsigned)indices.size(), indices.data(), 0);
}

// Some tests translate the world matrix and do not undo it. Without the reset that shift would
// carry over into the depths measured by the next test.
class GrGeosetTest : public testing::Test {
protected:
    void SetUp () override { IGrTransformResetStacks(); }
    void TearDown () override { IGrTransformResetStacks(); }
};

} // namespace

TEST_F(GrGeosetTest, StrideFollowsTheFormatAndTheSlotsServeTheData) {
    // The stride is that of the vertex formats: 0x400 is one texture set
    // (set 2), 12 + 8 bytes.
    float vertices[2][5] = { { 1, 2, 3, 4, 5 }, { 9, 8, 7, 6, 5 } };
    // Index 1 is the last of the two vertices, the highest index that is accepted. The triangle
    // has no area, which does not matter here as only the stored bytes are compared.
    uint16_t indices[3] = { 0, 1, 1 };
    HGrGeoset geoset = GrGeosetCreate(2, GR_FVF_POSITION | 0x400, vertices, 3, indices, 0);
    ASSERT_TRUE(geoset);
    uint32_t id = IGrGeosetGetId(IGrGeosetFromHandle(geoset));
    unsigned count = 0, active = 0;
    const uint16_t * gotIndices = nullptr;
    DdiGeosetGetIndices(id, &count, &gotIndices, &active);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(active, 2u);
    EXPECT_EQ(std::memcmp(gotIndices, indices, sizeof(indices)), 0);
    const void * gotVertices = nullptr;
    uint32_t fvf = 0;
    DdiGeosetGetVertices(id, &count, &gotVertices, &fvf);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(fvf, GR_FVF_POSITION | 0x400u);
    // Compares all 40 bytes, two vertices of 20. A stride that missed the texture set would store
    // too little and differ in the second vertex.
    EXPECT_EQ(std::memcmp(gotVertices, vertices, sizeof(vertices)), 0);
    EXPECT_EQ(IGrGeosetGetTransformCount(IGrGeosetFromHandle(geoset)), 1u);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, TakenBlocksAreKept) {
    // The blocks must come from the allocator because the geometry set takes them over; the test
    // does not free them after the create call.
    auto * vertices = static_cast<float *>(ALLOC(3 * 12));
    auto * indices = static_cast<uint16_t *>(ALLOC(6));
    MemCopy(vertices, s_front, sizeof(s_front));
    MemCopy(indices, s_tri, sizeof(s_tri));
    HGrGeoset geoset = GrGeosetCreate(3, GR_FVF_POSITION, vertices, 3, indices, GR_GEOSET_OWN_INDICES | GR_GEOSET_OWN_VERTICES);
    ASSERT_TRUE(geoset);
    unsigned count, active;
    const uint16_t * got;
    DdiGeosetGetIndices(IGrGeosetGetId(IGrGeosetFromHandle(geoset)), &count, &got, &active);
    // Compares addresses, not contents, since a copy would hold the same indices and go unnoticed.
    EXPECT_EQ(got, indices);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, SetIndicesCountsTheGroupsTheActiveVerticesReach) {
    std::vector<GroupVertex> v = Groups({ 10, 10, 10 });
    uint32_t counts[3] = { 1, 1, 1 };
    uint32_t slots[3] = { 0, 1, 2 };
    HGrGeoset geoset = GrGeosetCreateGrouped(30, FVF_GROUPED, v.data(), 0, nullptr, 3, counts, 3, slots, 0);
    ASSERT_TRUE(geoset);
    CIGrGeoset * ptr = IGrGeosetFromHandle(geoset);
    EXPECT_EQ(IGrGeosetGetGroupCount(ptr), 3u);
    EXPECT_EQ(IGrGeosetGetTransformCount(ptr), 3u);
    struct Case {
        unsigned active, groups;
    };
    // The groups start at vertices 0, 10 and 20, and a start equal to the active count still
    // counts: 10 reaches two groups, 11 also two, 20 three, and 0 still one. The counts go down
    // and up again, so a group dropped by one call must come back with a later one.
    for (Case c : { Case{ 10, 2 }, Case{ 0, 1 }, Case{ 30, 3 }, Case{ 11, 2 }, Case{ 20, 3 } }) {
        std::vector<uint16_t> indices;
        // With no active vertices no index is valid, and active - 1 would wrap around, so the list
        // stays empty. Otherwise the middle index is the highest one allowed.
        if (c.active)
            indices = { 0, (uint16_t)(c.active - 1), 0 };
        EXPECT_TRUE(GrGeosetSetIndices(geoset, (unsigned)indices.size(), indices.data(), c.active, 0));
        EXPECT_EQ(IGrGeosetGetGroupCount(ptr), c.groups) << c.active;
        EXPECT_EQ(IGrGeosetGetVertexCount(ptr), c.active);
        EXPECT_EQ(IGrGeosetGetIndexCount(ptr), (unsigned)indices.size());
    }
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, SetIndicesDropsTheDevicesCopies) {
    GrRecordReset();
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_TRUE(device);
    HGrGeoset geoset = Triangles({ s_front, s_front + 3 }, { 0, 1, 2 });
    uint32_t id = IGrGeosetGetId(IGrGeosetFromHandle(geoset));
    uint32_t deviceId = IGrDeviceGetDefaultId();
    // Nothing is drawn here, so the geometry is marked resident by hand; otherwise there would be
    // no device copy to drop.
    DdiIdSetResident(deviceId, DDI_ID_GEOSET, id);
    EXPECT_TRUE(GrGeosetSetIndices(geoset, 3, s_triAway, 3, 0));
    EXPECT_FALSE(IGrIdIsResident(deviceId, DDI_ID_GEOSET, id));
    // The record is emptied after the indices were replaced, so a free command found below was
    // delivered by the flush and not earlier.
    GrRecordReset();
    EXPECT_TRUE(GrDeviceFlush(device));
    std::vector<GrRecordedCmd> cmds = GrRecordCommands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0].type, (uint32_t)DDI_CMD_FREE_ID);
    EXPECT_EQ(cmds[0].payload, (std::vector<uint32_t>{ DDI_ID_GEOSET, id }));
    // The slot reads the new indices.
    unsigned count, active;
    const uint16_t * got;
    DdiGeosetGetIndices(id, &count, &got, &active);
    // The middle index tells the two lists apart: 2 in s_triAway, 1 in the list the geometry was
    // created with.
    EXPECT_EQ(got[1], 2u);
    HandleClose(geoset);
    HandleClose(device);
    GrRecordReset();
}

TEST_F(GrGeosetTest, SetVerticesRewritesTheGeometryInItsOwnBlocks) {
    GrRecordReset();
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_TRUE(device);
    // Two triangles, then one far off along z that faces away: the ray
    // meets the first only.
    const MathVec3 two[6] = { s_front[0], s_front[1], s_front[2], { -1, -1, 7 }, { -1, 2, 7 }, { 2, -1, 7 } };
    const uint16_t twoIndices[6] = { 0, 1, 2, 3, 4, 5 };
    HGrGeoset geoset = Triangles({ two, two + 6 }, { twoIndices, twoIndices + 6 });
    ASSERT_TRUE(geoset);
    CIGrGeoset * ptr = IGrGeosetFromHandle(geoset);
    const uint32_t id = IGrGeosetGetId(ptr);
    const uint32_t deviceId = IGrDeviceGetDefaultId();
    // Asks the slot anew at every call, because the address it serves is what the test compares
    // before and after a rewrite.
    auto vertexBlock = [&] {
        unsigned count = 0;
        const void * vertices = nullptr;
        uint32_t fvf = 0;
        DdiGeosetGetVertices(id, &count, &vertices, &fvf);
        return vertices;
    };
    const void * block = vertexBlock();
    // The corners are stored in reversed order, so that even the plain indices 0, 1, 2 give a
    // triangle facing away from the ray.
    const MathVec3 away[3] = { { -1, -1, 3 }, { 2, -1, 3 }, { -1, 2, 3 } };
    DdiIdSetResident(deviceId, DDI_ID_GEOSET, id);
    EXPECT_TRUE(GrGeosetSetVertices(geoset, 3, away, 3, s_tri));
    EXPECT_FALSE(IGrIdIsResident(deviceId, DDI_ID_GEOSET, id));
    EXPECT_EQ(IGrGeosetGetId(ptr), id);
    EXPECT_EQ(IGrGeosetGetVertexCount(ptr), 3u);
    EXPECT_EQ(IGrGeosetGetIndexCount(ptr), 3u);
    // The record was made for six vertices, 72 bytes, and three need only 36, so the rewrite must
    // fit in the block already there.
    EXPECT_EQ(vertexBlock(), block);
    float d = 100;
    // No hit also shows that the old triangles are gone: the one at z = 5 would have been met at
    // depth 15.
    EXPECT_EQ(GrGeosetIntersectCone(geoset, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d), 0u);
    // Back to the front-facing triangle.
    EXPECT_TRUE(GrGeosetSetVertices(geoset, 3, s_front, 3, s_tri));
    d = 100;
    EXPECT_EQ(GrGeosetIntersectCone(geoset, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d), 1u);
    EXPECT_FLOAT_EQ(d, 15);
    EXPECT_EQ(vertexBlock(), block);
    // An index past the new vertices changes nothing.
    const uint16_t past[3] = { 0, 1, 3 };
    // The refusal must come before any vertex is written. Had the vertices of away been copied
    // first, the query below would find a triangle facing away and return 0.
    EXPECT_FALSE(GrGeosetSetVertices(geoset, 3, away, 3, past));
    d = 100;
    EXPECT_EQ(GrGeosetIntersectCone(geoset, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d), 1u);
    HandleClose(geoset);

    // Grouped geometry keeps its vertices.
    std::vector<GroupVertex> v = Groups({ 3, 3 });
    HGrGeoset grouped = GrGeosetCreateGrouped(6, FVF_GROUPED, v.data(), 0, nullptr, 2, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(grouped);
    // The count and the indices are valid in themselves, so the groups are the only ground for
    // refusal.
    EXPECT_FALSE(GrGeosetSetVertices(grouped, 3, v.data(), 3, s_tri));
    EXPECT_EQ(IGrGeosetGetVertexCount(IGrGeosetFromHandle(grouped)), 6u);
    HandleClose(grouped);
    HandleClose(device);
    GrRecordReset();
}

TEST_F(GrGeosetTest, CopyHasItsOwnIndices) {
    HGrGeoset source = Triangles({ s_front, s_front + 3 }, { 0, 1, 2 });
    HGrGeoset copy = GrGeosetCreateCopy(source, 3, s_triAway, 0);
    ASSERT_TRUE(copy);
    EXPECT_NE(IGrGeosetGetId(IGrGeosetFromHandle(copy)), IGrGeosetGetId(IGrGeosetFromHandle(source)));
    float d = 100;
    EXPECT_EQ(GrGeosetIntersectCone(source, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d), 1u);
    // The first query lowered d to 15. Left there, the second query would return 0 even for a
    // front-facing triangle at the same depth, and the check would prove nothing.
    d = 100;
    EXPECT_EQ(GrGeosetIntersectCone(copy, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d), 0u);
    HandleClose(copy);
    HandleClose(source);
}

// Geometry as a file may give it: every bad table is refused with a log
// line, never with an assertion, and a handed-over block is not leaked.
TEST_F(GrGeosetTest, CorruptGeometryIsRefusedAndLogged) {
    std::vector<GroupVertex> two = Groups({ 2, 2 });
    std::vector<GroupVertex> badGroup = two;
    // With two groups the valid words are 0 and 1, so 2 is the first one refused.
    badGroup[3].group = 2;
    std::vector<GroupVertex> hugeGroup = two;
    // The low 16 bits of this word are zero. A check that narrowed the word before comparing would
    // take it for group 0 and let it pass.
    hugeGroup[0].group = 0x10000;
    struct Case {
        const char * name;
        const std::vector<GroupVertex> * vertices;
        uint32_t fvf;
        std::vector<uint16_t> indices;
        unsigned groupCount;
        std::vector<uint32_t> counts;
        std::vector<uint32_t> slots;
    };
    // Each row breaks one rule and keeps the rest valid where the tables allow it. The row with
    // count 5 supplies all six slots that 5 + 1 needs, so only the limit of four refuses it; the
    // row { 2, 2 } keeps to the limit but needs four slots where three are given.
    const Case cases[] = {
        { "group word at the count", &badGroup, FVF_GROUPED, {}, 2, { 1, 1 }, { 0, 1 } },
        { "group word far past the count", &hugeGroup, FVF_GROUPED, {}, 2, {}, {} },
        { "groups without group words", &two, GR_FVF_POSITION | GR_FVF_NORMAL, {}, 2, {}, {} },
        { "no positions", &two, GR_FVF_GROUP | GR_FVF_NORMAL, {}, 1, {}, {} },
        { "index past the vertices", &two, FVF_GROUPED, { 0, 1, 4 }, 2, {}, {} },
        { "transform count 0", &two, FVF_GROUPED, {}, 2, { 1, 0 }, { 0, 1 } },
        { "transform count 5", &two, FVF_GROUPED, {}, 2, { 5, 1 }, { 0, 1, 2, 3, 4, 5 } },
        { "counts past the transform list", &two, FVF_GROUPED, {}, 2, { 2, 2 }, { 0, 1, 2 } },
        { "transform index past the bound", &two, FVF_GROUPED, {}, 2, {}, { 0, 0x7fffffff } },
        { "too many groups", &two, FVF_GROUPED, {}, 100000, {}, {} },
    };
    for (const Case & c : cases) {
        // A new capture for each case, so that the log line of an earlier refusal cannot satisfy
        // the check of a later one.
        CLogCapture log;
        HGrGeoset geoset = nullptr;
        std::string assertion = AssertionOf([&] {
            // An empty table is passed as null to get the defaults, which differs from a table
            // with bad entries.
            geoset = GrGeosetCreateGrouped((unsigned)c.vertices->size(), c.fvf, c.vertices->data(), (unsigned)c.indices.size(), c.indices.data(), c.groupCount, c.counts.empty() ? nullptr : c.counts.data(),
                (unsigned)c.slots.size(), c.slots.empty() ? nullptr : c.slots.data(), 0);
        });
        EXPECT_EQ(assertion, "") << c.name;
        EXPECT_FALSE(geoset) << c.name;
        EXPECT_TRUE(log.Contains("Geoset refused")) << c.name;
        if (geoset)
            HandleClose(geoset);
    }
    // A refused block that was handed over is freed, not leaked or kept.
    auto * indices = static_cast<uint16_t *>(ALLOC(6));
    indices[0] = 0;
    indices[1] = 1;
    // Only vertices 0 to 2 exist, so index 7 forces the refusal after the block has been handed
    // over. The vertices are static data and are passed without the ownership flag.
    indices[2] = 7;
    CLogCapture log;
    EXPECT_FALSE(GrGeosetCreate(3, GR_FVF_POSITION, s_front, 3, indices, GR_GEOSET_OWN_INDICES));
}

TEST_F(GrGeosetTest, SetIndicesRefusesIndicesPastTheActiveVertices) {
    std::vector<GroupVertex> v = Groups({ 3, 3 });
    HGrGeoset geoset = GrGeosetCreateGrouped(6, FVF_GROUPED, v.data(), 3, s_tri, 2, nullptr, 2, nullptr, 0);
    ASSERT_TRUE(geoset);
    CIGrGeoset * ptr = IGrGeosetFromHandle(geoset);
    // Index 4 is valid for the six stored vertices but not for an active count of 4, so the check
    // must use the active count.
    const uint16_t reachesFour[3] = { 0, 1, 4 };
    struct Case {
        const uint16_t * indices;
        unsigned active;
    };
    for (Case c : { Case{ reachesFour, 4 }, Case{ s_tri, 7 }, Case{ s_tri, 2 } }) {
        CLogCapture log;
        std::string assertion = AssertionOf([&] { EXPECT_FALSE(GrGeosetSetIndices(geoset, 3, c.indices, c.active, 0)); });
        EXPECT_EQ(assertion, "");
        EXPECT_TRUE(log.Contains("Geoset refused")) << c.active;
        // Nothing changed.
        EXPECT_EQ(IGrGeosetGetVertexCount(ptr), 6u);
        // Group 1 starts at vertex 3, so an active count of 2 taken over by mistake would show
        // here as one group.
        EXPECT_EQ(IGrGeosetGetGroupCount(ptr), 2u);
    }
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, GroupCountZeroIsOneAndTablesDefault) {
    // The format has no group word. That is accepted because a count of 0 becomes one group; two
    // groups in a format without group words are refused.
    HGrGeoset geoset = GrGeosetCreateGrouped(3, GR_FVF_POSITION, s_front, 3, s_tri, 0, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(geoset);
    CIGrGeoset * ptr = IGrGeosetFromHandle(geoset);
    EXPECT_EQ(IGrGeosetGetGroupCount(ptr), 1u);
    const uint32_t * counts;
    const uint32_t * slots;
    IGrGeosetGetGroupTransforms(ptr, &counts, &slots);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(slots[0], 0u);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, GroupBoundsCoverEachGroupsVertices) {
    std::vector<GroupVertex> v = Groups({ 2, 3 });
    HGrGeoset geoset = GrGeosetCreateGrouped(5, FVF_GROUPED, v.data(), 0, nullptr, 2, nullptr, 2, nullptr, 0);
    // Must hold as many bounds as the geometry has groups, since the call fills one per group and
    // is not told the array's size.
    GrBound bounds[2];
    IGrGeosetCalcGroupBounds(IGrGeosetFromHandle(geoset), bounds);
    // Group 0: x 0..1 at y 0; group 1: x 0..2 at y 1.
    EXPECT_FLOAT_EQ(bounds[0].centre.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds[0].centre.y, 0);
    EXPECT_FLOAT_EQ(bounds[1].centre.x, 1);
    EXPECT_FLOAT_EQ(bounds[1].centre.y, 1);
    HandleClose(geoset);
}

// Queries.

TEST_F(GrGeosetTest, RayMeetsTheFrontFaceAtItsDepth) {
    HGrGeoset front = Triangles({ s_front, s_front + 3 }, { 0, 1, 2 });
    HGrGeoset away = Triangles({ s_front, s_front + 3 }, { 0, 2, 1 });
    struct Case {
        HGrGeoset geoset;
        MathVec3 origin, direction;
        float distance;
        unsigned hit;
        float after;
    };
    // The point (1.5, 1.5) lies inside the triangle's bounding square but beyond its long edge x +
    // y = 1, so a test against the square alone would wrongly report a hit. The row with distance
    // 15 shows that a contact at exactly the given distance does not count.
    const Case cases[] = {
        { front, { 0, 0, -10 }, { 0, 0, 1 }, 100, 1, 15 },
        // Not nearer than the distance given.
        { front, { 0, 0, -10 }, { 0, 0, 1 }, 15, 0, 15 },
        { front, { 0, 0, -10 }, { 0, 0, 1 }, 10, 0, 10 },
        // Beside the triangle.
        { front, { 1.5f, 1.5f, -10 }, { 0, 0, 1 }, 100, 0, 100 },
        // Facing away is never met.
        { away, { 0, 0, -10 }, { 0, 0, 1 }, 100, 0, 100 },
        // Every vertex behind the origin.
        { front, { 0, 0, 6 }, { 0, 0, 1 }, 100, 0, 100 },
    };
    for (const Case & c : cases) {
        float d = c.distance;
        EXPECT_EQ(GrGeosetIntersectCone(c.geoset, c.origin, c.direction, 0, &d), c.hit);
        EXPECT_FLOAT_EQ(d, c.after);
        d = c.distance;
        // A cylinder of radius 0 is the plain ray, so it must agree with the cone of slope 0 in
        // every row.
        EXPECT_EQ(GrGeosetIntersectCylinder(c.geoset, c.origin, c.direction, 0, &d), c.hit);
        EXPECT_FLOAT_EQ(d, c.after);
    }
    HandleClose(front);
    HandleClose(away);
}

TEST_F(GrGeosetTest, QueriesRunInTheWorldMatrixsSpace) {
    HGrGeoset front = Triangles({ s_front, s_front + 3 }, { 0, 1, 2 });
    // Moves the triangle from z = 5 to z = 8, which is 18 from the origin at -10. A query that
    // ignored the matrix would report 15.
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, 3 });
    float d = 100;
    EXPECT_EQ(GrGeosetIntersectCone(front, { 0, 0, -10 }, { 0, 0, 1 }, 0, &d), 1u);
    EXPECT_NEAR(d, 18, 1e-4);
    HandleClose(front);
}

TEST_F(GrGeosetTest, ConeAndCylinderFindTheirFirstContact) {
    // A large front-facing square in the plane z = 10 whose near edge...
    // a tilted plane: z = 10 + x, facing the origin.
    std::vector<MathVec3> tilted = { { -5, -5, 5 }, { -5, 5, 5 }, { 5, -5, 15 }, { 5, 5, 15 } };
    // Both triangles share the diagonal from vertex 1 to vertex 2 and wind the same way. The axis
    // crosses that diagonal at its middle, (0, 0, 10), so a ray exactly on an edge must still
    // count as a hit and not slip between the two.
    HGrGeoset slope = Triangles(tilted, { 0, 1, 2, 2, 1, 3 });
    // A small triangle well off the axis: met only through its edge.
    std::vector<MathVec3> off = { { 3, -1, 20 }, { 3, 1, 20 }, { 5, 0, 20 } };
    HGrGeoset side = Triangles(off, { 0, 1, 2 });
    const MathVec3 origin = { 0, 0, 0 }, axis = { 0, 0, 1 };
    struct Case {
        const char * name;
        HGrGeoset geoset;
        bool cone;
        float size;
        unsigned hit;
        float depth;
    };
    // The off-axis triangle is flat at z = 20, so its depth is 20 wherever it is touched. The cone
    // of slope 0.1 is only 2 wide there and misses the edge at x = 3. Rows without a hit expect
    // the starting distance of 100 back.
    const Case cases[] = {
        // The ray meets the tilted plane at z = 10; a cylinder of radius 2
        // first touches it at x = -2: z = 8.
        { "ray", slope, false, 0, 1, 10 },
        { "cylinder on the plane", slope, false, 2, 1, 8 },
        // A cone of slope s touches z = 10 + x where x = -s z: z = 10/(1+s).
        { "cone on the plane", slope, true, 0.25f, 1, 8 },
        // The cylinder of radius 3 reaches the edge x = 3 at depth 20.
        { "cylinder at an edge", side, false, 3, 1, 20 },
        { "cylinder short of the edge", side, false, 2.9f, 0, 100 },
        // A cone of slope 0.2 reaches x = 3 at depth 15 only: at 20 its
        // radius is 4, so the edge is inside.
        { "cone at an edge", side, true, 0.2f, 1, 20 },
        { "cone short of the edge", side, true, 0.1f, 0, 100 },
    };
    for (const Case & c : cases) {
        float d = 100;
        unsigned hit = c.cone ? GrGeosetIntersectCone(c.geoset, origin, axis, c.size, &d) : GrGeosetIntersectCylinder(c.geoset, origin, axis, c.size, &d);
        EXPECT_EQ(hit, c.hit) << c.name;
        EXPECT_NEAR(d, c.depth, 1e-3) << c.name;
    }
    HandleClose(slope);
    HandleClose(side);
}

TEST_F(GrGeosetTest, CylinderHoldingTheTriangleStopsAtItsNearestVertex) {
    // The triangle's plane is z = 7.5 + 2x - y. A cylinder of radius 1 first touches that plane at
    // about 5.26, but at a point outside the triangle, and the bare ray would meet it at 7.5. The
    // right answer is the nearest corner, 6, which is deliberately not the first vertex.
    std::vector<MathVec3> p = { { -0.5f, -0.5f, 7 }, { -0.5f, 0.5f, 6 }, { 0.5f, -0.5f, 9 } };
    HGrGeoset geoset = Triangles(p, { 0, 1, 2 });
    float d = 100;
    EXPECT_EQ(GrGeosetIntersectCylinder(geoset, { 0, 0, 0 }, { 0, 0, 1 }, 1, &d), 1u);
    EXPECT_FLOAT_EQ(d, 6);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, ZeroAreaTrianglesAreNeverMet) {
    // Three points on one line through the axis, and a triangle whose
    // corners coincide.
    std::vector<MathVec3> p = { { -1, 0, 5 }, { 0, 0, 5 }, { 1, 0, 5 }, { 0, 0, 4 } };
    // Both shapes touch the axis, the line at z = 5 and the point at z = 4, so only their missing
    // area keeps them from being met.
    HGrGeoset geoset = Triangles(p, { 0, 1, 2, 3, 3, 3 });
    for (float size : { 0.0f, 0.5f }) {
        float d = 100;
        std::string assertion = AssertionOf([&] {
            EXPECT_EQ(GrGeosetIntersectCone(geoset, { 0, 0, 0 }, { 0, 0, 1 }, size, &d), 0u);
            EXPECT_EQ(GrGeosetIntersectCylinder(geoset, { 0, 0, 0 }, { 0, 0, 1 }, size, &d), 0u);
        });
        EXPECT_EQ(assertion, "");
        // An exact comparison is right here, because a query without a hit must not write the
        // distance at all.
        EXPECT_EQ(d, 100);
    }
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, CollectedTrianglesComeInIndexOrderUnmoved) {
    std::vector<MathVec3> p = { s_front[0], s_front[1], s_front[2], { -1, -1, 8 }, { -1, 2, 8 }, { 2, -1, 8 } };
    // The farther triangle comes first in the indices and the one facing away sits in the middle.
    // The result must therefore follow index order, not depth, and leave the middle one out.
    HGrGeoset geoset = Triangles(p, { 3, 4, 5, 0, 2, 1, 0, 1, 2 });
    // The query meets the triangles at depths 9 and 6, while the collected corners must keep the
    // stored 8 and 5.
    GrTransformTranslate(GR_TRANSFORM_WORLD, { 0, 0, 1 });
    TArray<GrTriangle> out;
    GrGeosetCollectTriangles(geoset, { 0, 0, 0 }, { 0, 0, 1 }, 0, &out);
    ASSERT_EQ(out.Count(), 2u);
    EXPECT_EQ(out[0].p[0].z, 8);
    EXPECT_EQ(out[1].p[0].z, 5);
    // Tells the third triangle from the skipped second one, which has the same corners but would
    // have x = -1 in its last place.
    EXPECT_EQ(out[1].p[2].x, 2);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, PerGroupMatricesMoveEachGroup) {
    // Two groups, each one front-facing triangle at z = 5; group 1 is
    // moved 2 nearer by its matrix.
    std::vector<GroupVertex> v;
    for (uint32_t g = 0; g < 2; ++g)
        for (const MathVec3 & p : s_front)
            v.push_back({ p.x, p.y, p.z, g });
    uint16_t indices[6] = { 0, 1, 2, 3, 4, 5 };
    HGrGeoset geoset = GrGeosetCreateGrouped(6, FVF_GROUPED, v.data(), 6, indices, 2, nullptr, 2, nullptr, 0);
    GrMatrix m[2];
    GrMatrixIdentity(&m[0]);
    GrMatrixIdentity(&m[1]);
    // The last column holds the translation, so this brings group 1 from z = 5 to z = 3.
    m[1].m[2][3] = -2;
    float d = 100;
    // Both triangles lie on the ray, yet the result is 1: it says that something was met, not how
    // many, and the distance ends at the nearer contact.
    EXPECT_EQ(IGrGeosetIntersect(IGrGeosetFromHandle(geoset), m, { 0, 0, 0 }, { 0, 0, 1 }, 0, &d), 1u);
    EXPECT_FLOAT_EQ(d, 3);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, TransformIndicesPastTheCallersCountAreZero) {
    std::vector<GroupVertex> v = Groups({ 1, 1, 1 });
    // One index given for three groups: the others use slot 0.
    const uint32_t slot[1] = { 4 };
    // The caller's array has one element for three groups, so the call may read only that one and
    // must fill the other two slots itself.
    HGrGeoset geoset = GrGeosetCreateGrouped(3, FVF_GROUPED, v.data(), 0, nullptr, 3, nullptr, 1, slot, 0);
    ASSERT_TRUE(geoset);
    const uint32_t * counts;
    const uint32_t * slots;
    IGrGeosetGetGroupTransforms(IGrGeosetFromHandle(geoset), &counts, &slots);
    EXPECT_EQ(slots[0], 4u);
    EXPECT_EQ(slots[1], 0u);
    EXPECT_EQ(slots[2], 0u);
    // The count is the highest slot plus one, 4 + 1, and not the number of different slots in use,
    // which is two.
    EXPECT_EQ(IGrGeosetGetTransformCount(IGrGeosetFromHandle(geoset)), 5u);
    HandleClose(geoset);
}

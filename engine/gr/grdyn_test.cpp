#include "engine/gr/grdyn.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct PosVertex {
    float x, y, z;
};
// Position and a group word.
struct GroupVertex {
    float x, y, z;
    uint32_t group;
};

class GrDynasetTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    const IGrDdiCallbacks * m_cb = nullptr;

    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        m_cb = GrRecordCallbacks();
        ASSERT_TRUE(m_cb);
        IGrTransformResetStacks();
    }
    void TearDown () override {
        IGrTransformResetStacks();
        HandleClose(m_device);
        GrRecordReset();
    }
    static uint32_t IdOf (HGrDynaset dynaset) { return IGrDynamicFromHandle(dynaset)->GetId(); }
    static uint32_t ViewId () {
        uint32_t id = 0;
        const GrPlane * planes;
        float depth;
        unsigned occluders;
        const GrPlane * occluderPlanes;
        IGrTransformGetViewCullData(IGrTransformGetCurrent(), &id, &planes, &depth, &occluders, &occluderPlanes);
        return id;
    }
};

TEST_F(GrDynasetTest, OneGroupNamesItsTransformSlot) {
    HGrDynaset dynaset = GrDynasetCreate(0x109, 3);
    GrDynamicGeometry * ptr = IGrDynamicFromHandle(dynaset);
    ASSERT_TRUE(ptr);
    EXPECT_EQ(ptr->GetType(), DDI_ID_DYNAMIC);
    EXPECT_EQ(ptr->m_groupCount, 1u);
    const uint32_t * counts;
    const uint32_t * indices;
    ptr->GetGroupTransforms(&counts, &indices);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(indices[0], 3u);
    EXPECT_EQ(ptr->m_transformCount, 4u);
    EXPECT_EQ(ptr->GetVertexCount(), 0u);
    EXPECT_EQ(ptr->GetIndexCount(), 0u);
    EXPECT_EQ(ptr->GetDebugId(), 0u);
    HandleClose(dynaset);
}

TEST(GrDynamicGeometry, GroupsCopyTheirCountsAndTransformIndices) {
    struct Probe : GrDynamicGeometry {
        using GrDynamicGeometry::GrDynamicGeometry;
        uint32_t GetFvf () const override { return 1; }
        unsigned GetVertexCount () const override { return 0; }
        void Fill (unsigned, void *, uint32_t, unsigned, uint16_t *, const GrMatrix *, const GrMatrix *, bool *, uint32_t) override {}
    };
    const uint32_t counts[] = { 2, 1 };
    const uint32_t indices[] = { 4, 1, 7 };
    Probe probe(2, counts, 3, indices);
    EXPECT_EQ(probe.m_groupCount, 2u);
    EXPECT_EQ(probe.m_transformIndices.Count(), 3u);
    EXPECT_EQ(probe.m_transformCount, 8u);
    // No groups is one group; no indices are zeros, one per group.
    Probe bare(0, nullptr, 0, nullptr);
    EXPECT_EQ(bare.m_groupCount, 1u);
    EXPECT_EQ(bare.m_groupTransformCount[0], 1u);
    EXPECT_EQ(bare.m_transformIndices.Count(), 1u);
    EXPECT_EQ(bare.m_transformCount, 1u);
    const uint32_t zero[] = { 1, 0 };
    EXPECT_EQ(AssertionOf([&] { Probe bad(2, zero, 0, nullptr); }), "m_groupTransformCount[group]");
}

TEST_F(GrDynasetTest, BoundsBeyondAMillionAreEmpty) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION, 0);
    GrDynamicGeometry * ptr = IGrDynamicFromHandle(dynaset);
    (void)GrDynasetLockVertices(dynaset, 2);
    GrDynasetUnlockVertices(dynaset, { -1, -2, -3 }, { 1, 2, 3 });
    EXPECT_FLOAT_EQ(ptr->m_bound.m_boxExtent.x, 1);
    EXPECT_FLOAT_EQ(ptr->m_bound.m_boxExtent.y, 2);
    EXPECT_FLOAT_EQ(ptr->m_bound.m_boxExtent.z, 3);
    GrBound groups[1];
    ptr->GetGroupBounds(groups);
    EXPECT_EQ(std::memcmp(&groups[0], &ptr->m_bound, sizeof(GrBound)), 0);
    const MathVec3 far[] = { { -2e6f, 0, 0 }, { 0, -2e6f, 0 }, { 0, 0, -2e6f } };
    for (const MathVec3 & min : far) {
        (void)GrDynasetLockVertices(dynaset, 2);
        GrDynasetUnlockVertices(dynaset, min, { 1, 1, 1 });
        GrBound empty{};
        EXPECT_EQ(std::memcmp(&ptr->m_bound, &empty, sizeof(GrBound)), 0);
    }
    (void)GrDynasetLockVertices(dynaset, 2);
    GrDynasetUnlockVertices(dynaset, { 0, 0, 0 }, { 1, 1, 2e6f });
    EXPECT_EQ(ptr->m_bound.m_sphereRadius, 0);
    HandleClose(dynaset);
}

TEST_F(GrDynasetTest, LocksPairUpAndStorageOnlyGrows) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION, 0);
    GrDynamicGeometry * ptr = IGrDynamicFromHandle(dynaset);
    void * big = GrDynasetLockVertices(dynaset, 1000);
    EXPECT_EQ(AssertionOf([&] { (void)GrDynasetLockVertices(dynaset, 1); }), "!m_verticesLocked");
    GrDynasetUnlockVertices(dynaset, { 0, 0, 0 }, { 1, 1, 1 });
    EXPECT_EQ(AssertionOf([&] { GrDynasetUnlockVertices(dynaset, { 0, 0, 0 }, { 1, 1, 1 }); }), "m_verticesLocked");
    void * small = GrDynasetLockVertices(dynaset, 100);
    EXPECT_EQ(small, big);
    GrDynasetUnlockVertices(dynaset, { 0, 0, 0 }, { 1, 1, 1 });
    EXPECT_EQ(ptr->GetVertexCount(), 100u);

    (void)GrDynasetLockIndices(dynaset, 6);
    EXPECT_EQ(AssertionOf([&] { (void)GrDynasetLockIndices(dynaset, 6); }), "!m_indicesLocked");
    GrDynasetUnlockIndices(dynaset);
    EXPECT_EQ(AssertionOf([&] { GrDynasetUnlockIndices(dynaset); }), "m_indicesLocked");
    EXPECT_EQ(ptr->GetIndexCount(), 6u);
    const uint16_t fixed[] = { 0, 1, 2 };
    GrDynasetSetIndices(dynaset, 3, fixed);
    EXPECT_EQ(ptr->GetIndexCount(), 3u);
    GrDynasetSetIndices(dynaset, 0, nullptr);
    EXPECT_EQ(ptr->GetIndexCount(), 0u);
    EXPECT_EQ(m_cb->DdiDynamicGetIndexCount(ptr->GetId()), 0u);
    HandleClose(dynaset);
}

// The back end's road: format, vertex count, index count, then a fill in
// the object's own format, which copies bytes verbatim.
TEST_F(GrDynasetTest, SlotsFillTheOwnFormatVerbatim) {
    HGrDynaset dynaset = GrDynasetCreate(0x9, 0);
    struct Vertex {
        float x, y, z;
        uint32_t color;
    };
    auto * v = static_cast<Vertex *>(GrDynasetLockVertices(dynaset, 3));
    for (unsigned i = 0; i < 3; ++i)
        v[i] = { (float)i, 2.0f * i, -1.0f, 0xff000000u | i };
    GrDynasetUnlockVertices(dynaset, { 0, 0, -1 }, { 2, 4, -1 });
    uint16_t * idx = GrDynasetLockIndices(dynaset, 3);
    idx[0] = 2;
    idx[1] = 1;
    idx[2] = 0;
    GrDynasetUnlockIndices(dynaset);

    uint32_t id = IdOf(dynaset);
    ASSERT_EQ(m_cb->DdiDynamicGetFvf(id), 0x9u);
    ASSERT_EQ(m_cb->DdiDynamicGetVertexCount(id), 3u);
    ASSERT_EQ(m_cb->DdiDynamicGetIndexCount(id), 3u);
    Vertex out[3];
    uint16_t outIdx[3];
    bool pre = true;
    GrMatrix world;
    GrMatrixIdentity(&world);
    m_cb->DdiDynamicFill(3, out, 0x9, 3, outIdx, id, ViewId(), &world, &pre, 0);
    EXPECT_FALSE(pre);
    EXPECT_EQ(std::memcmp(out, v, sizeof(out)), 0);
    EXPECT_EQ(outIdx[0], 2);
    EXPECT_EQ(outIdx[2], 0);
    // Counts the object does not hold are misuse.
    EXPECT_EQ(AssertionOf([&] { m_cb->DdiDynamicFill(3, out, 0x9, 2, outIdx, id, ViewId(), &world, &pre, 0); }), "indexCount == m_index.Count()");
    EXPECT_EQ(AssertionOf([&] { m_cb->DdiDynamicFill(2, out, 0x9, 3, outIdx, id, ViewId(), &world, &pre, 0); }), "vertexCount == m_vertexCount");
    HandleClose(dynaset);
}

// Asked for a format without groups, the vertices are moved by their
// group's transform and reported as already transformed.
TEST_F(GrDynasetTest, DroppingGroupsTransformsAndReportsIt) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION | GR_FVF_GROUP, 0);
    auto * v = static_cast<GroupVertex *>(GrDynasetLockVertices(dynaset, 2));
    v[0] = { 1, 2, 3, 0 };
    v[1] = { 4, 5, 6, 1 };
    GrDynasetUnlockVertices(dynaset, { 1, 2, 3 }, { 4, 5, 6 });
    GrMatrix transforms[2];
    GrMatrixIdentity(&transforms[0]);
    GrMatrixIdentity(&transforms[1]);
    transforms[0].m[0][3] = 10;
    transforms[1].m[2][3] = -6;
    GrDynamicGeometry * dyn = IGrDynamicFromHandle(dynaset);
    PosVertex out[2];
    bool pre = false;
    dyn->Fill(2, out, GR_FVF_POSITION, 0, nullptr, transforms, nullptr, &pre, 0);
    EXPECT_TRUE(pre);
    EXPECT_FLOAT_EQ(out[0].x, 11);
    EXPECT_FLOAT_EQ(out[0].z, 3);
    EXPECT_FLOAT_EQ(out[1].x, 4);
    EXPECT_FLOAT_EQ(out[1].z, 0);
    // Keeping the groups but dropping nothing else moves nothing.
    GroupVertex same[2];
    dyn->Fill(2, same, GR_FVF_POSITION | GR_FVF_GROUP, 0, nullptr, transforms, nullptr, &pre, 0);
    EXPECT_FALSE(pre);
    EXPECT_EQ(std::memcmp(same, v, sizeof(same)), 0);
    HandleClose(dynaset);
}

TEST_F(GrDynasetTest, IdsOfAnotherKindOrNoObjectAreRefused) {
    HGrDynaset dynaset = GrDynasetCreate(GR_FVF_POSITION, 0);
    uint32_t id = IdOf(dynaset);
    HandleClose(dynaset);
    EXPECT_EQ(AssertionOf([&] { (void)m_cb->DdiDynamicGetFvf(id); }), "ptr");
    EXPECT_EQ(AssertionOf([&] { (void)m_cb->DdiDynamicGetFvf(ViewId()); }).empty(), false);
}

} // namespace

/*
 * Checks cloth simulation and drawing against positions worked out by hand on very small meshes.
 * The fixture hands IGrClothStep its own matrices through m_bones, so no model is needed, and
 * results are read back either as simulation state or as the vertices and indices a draw produced.
 * Stepping and drawing take their transforms separately, so a test can simulate under one root and
 * draw under another. An update of 0.5 s runs a single step and leaves the accumulator at 0, so a
 * draw straight after it shows the current state unblended. The last tests pass corrupt or
 * incomplete data and expect no assertion.
 */
#include "engine/gr/grcloth.h"

#include "engine/gr/grfxtest.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float STEP = 1.0f / 30.0f;

// Vertices of one texture coordinate set: position, u, v.
struct ClothVertex {
    // Five floats in a row match what GrClothCreate reads for one texture coordinate set (3 + 2 *
    // 1), so &v[0].x can be passed as the float array.
    float x, y, z, u, v;
};

// Tests change m_bones to point at local matrices; those must stay in scope for as long as Update
// is called. SetUp points it back at m_identity for the next test.
class GrClothTest : public GrFxTest {
protected:
    GrMatrix m_identity;
    GrClothBones m_bones{};

    void SetUp () override {
        GrFxTest::SetUp();
        GrMatrixIdentity(&m_identity);
        // Debug id 7, then one combined transform and one world slot: vertex group 0 and collider
        // bone 0 are the only valid indices here.
        m_bones = { 7, &m_identity, 1, &m_identity, 1 };
    }
    void TearDown () override {
        // The switch is shared by all cloth, so a test that fails while it is off would otherwise
        // disable the tests that run after it.
        GrClothEnable(true);
        GrFxTest::TearDown();
    }

    // A strip hanging from vertex 0: vertex i at (0, 0, -i).
    static HGrCloth Strip (unsigned count, unsigned locked, uint32_t flags = 0, const uint32_t * groups = nullptr) {
        std::vector<ClothVertex> v;
        // Odd vertices are shifted to x = 0.5, so the strip zigzags and its triangles have an
        // area. Neighbours are therefore sqrt(0.25 + 1) apart, not 1.
        for (unsigned i = 0; i < count; ++i)
            v.push_back({ (float)(i % 2) * 0.5f, 0, -(float)i, (float)i, 0 });
        std::vector<uint16_t> tri;
        // A sliding window of three: 4 vertices give (0, 1, 2) and (1, 2, 3), and 2 vertices give
        // no triangle. Writing i + 2 < count avoids the unsigned wrap that count - 2 would have
        // for a count below 2.
        for (unsigned i = 0; i + 2 < count; ++i)
            tri.insert(tri.end(), { (uint16_t)i, (uint16_t)(i + 1), (uint16_t)(i + 2) });
        return GrClothCreate(1, count, &v[0].x, (unsigned)tri.size(), tri.data(), locked, groups, 1, nullptr, 0, nullptr, flags);
    }
    // The default acceleration of -10 along z stands in for gravity. Tests that need a point to
    // stay where a collider or stick puts it pass zero instead.
    void Update (HGrCloth cloth, float dt, MathVec3 acceleration = { 0, 0, -10 }, unsigned iterations = 1) {
        IGrClothStep(cloth, dt, iterations, m_bones, acceleration, 1);
    }
    static GrClothState State (HGrCloth cloth) {
        GrClothState s;
        IGrClothGetState(cloth, &s);
        return s;
    }
    // The transforms given here are this frame's bones for drawing only; m_bones, which the steps
    // use, is left alone.
    GrFxDrawn Draw (HGrCloth cloth, const GrMatrix * transforms = nullptr) {
        return GrFxDraw(m_cb, cloth, ViewId(), transforms ? transforms : &m_identity);
    }
};

// Reads just the first three floats, so a packed vertex can be passed directly: its position comes
// first.
void ExpectVec (const float * got, MathVec3 want, float eps = 1e-4f) {
    EXPECT_NEAR(got[0], want.x, eps);
    EXPECT_NEAR(got[1], want.y, eps);
    EXPECT_NEAR(got[2], want.z, eps);
}

TEST_F(GrClothTest, StepsRunAtThirtyASecondAndOwedTimeIsDropped) {
    HGrCloth cloth = Strip(3, 1);
    // 0.02 s updates: step, step, none, step.
    const bool stepped[4] = { true, true, false, true };
    // The accumulator holds the time left until the next step. From 0, taking off 0.02 goes
    // negative, so a step runs and adds 1/30, leaving 0.0133; then 0.0267; then 0.0067 with no
    // step, as it is still positive; then 0.02 after another step.
    const float accumulator[4] = { STEP - 0.02f, 2 * STEP - 0.04f, 2 * STEP - 0.06f, 3 * STEP - 0.08f };
    float z = State(cloth).positions[2].z;
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Update(cloth, 0.02f);
        GrClothState s = State(cloth);
        EXPECT_NEAR(s.accumulator, accumulator[i], 1e-6f);
        EXPECT_FALSE(s.resetPending);
        // Gravity moves the free end at every step.
        if (i > 0) {
            // The first update is left out because it also carries out the pending reset. After
            // that the free end must move exactly when a step is due.
            EXPECT_EQ(s.positions[2].z != z, stepped[i]);
        }
        z = s.positions[2].z;
    }
    HandleClose(cloth);

    cloth = Strip(3, 1);
    Update(cloth, 0.5f);
    // 0.5 s holds 15 steps of time. One is run and the remainder is forgotten, so a long frame
    // cannot build up a debt of steps.
    EXPECT_EQ(State(cloth).accumulator, 0);
    Update(cloth, 0.5f);
    EXPECT_EQ(State(cloth).accumulator, 0);
    // Two steps' worth of gravity from rest (the reset leaves no
    // velocity), not 30.
    EXPECT_NEAR(State(cloth).positions[2].z, -2 - 2 * 10 * STEP * STEP, 1e-5f);
    HandleClose(cloth);
}

TEST_F(GrClothTest, AJumpOfTheModelMovesTheClothRigidly) {
    // A stick at its rest length: relaxing it changes nothing.
    HGrCloth cloth = Strip(2, 1);
    const uint16_t pair[2] = { 0, 1 };
    // The distance between vertex 0 at (0, 0, 0) and vertex 1 at (0.5, 0, -1): sqrt(0.25 + 1) =
    // 1.118.
    const float length = std::sqrt(1.25f);
    GrClothSetConstraints(cloth, 0, 1, pair, &length);
    Update(cloth, 0.5f, { 0, 0, 0 });
    // A root move of 50 in one step counts as a jump and 30, further down, does not, so the limit
    // lies between these two values.
    GrMatrix moved = GrFxTranslation(50, 0, 0);
    m_bones.transforms = &moved;
    Update(cloth, 0.5f, { 0, 0, 0 });
    GrClothState s = State(cloth);
    // (Within the table reciprocals' error.)
    EXPECT_NEAR(s.positions[1].x, 50.5f, 2e-3f);
    EXPECT_NEAR(s.positions[1].z, -1, 2e-3f);
    // No velocity is left to swing with.
    EXPECT_EQ(s.previous[1].x, s.positions[1].x);
    // Verlet integration takes velocity from the difference between the current and previous
    // positions, so equal arrays mean the point is at rest.
    EXPECT_EQ(s.previous[1].z, s.positions[1].z);
    HandleClose(cloth);

    // A move of 30 is no jump: the pinned vertex moves, the free one is
    // pulled along and held back by the air.
    cloth = Strip(2, 1);
    GrClothSetConstraints(cloth, 0, 1, pair, &length);
    m_bones.transforms = &m_identity;
    Update(cloth, 0.5f, { 0, 0, 0 });
    GrMatrix near = GrFxTranslation(30, 0, 0);
    m_bones.transforms = &near;
    Update(cloth, 0.5f, { 0, 0, 0 });
    s = State(cloth);
    EXPECT_EQ(s.positions[0].x, 30);
    // Moved rigidly, vertex 1 would be at 0.5 + 30 = 30.5. Staying below 29 shows that it lags
    // behind the pinned vertex.
    EXPECT_LT(s.positions[1].x, 29);
    HandleClose(cloth);
}

TEST_F(GrClothTest, ASphereColliderPushesPointsOutApproximately) {
    // Vertex 0 is pinned far away; vertex 1 starts inside the sphere.
    const ClothVertex v[2] = { { 10, 0, 0, 0, 0 }, { 0.5f, 0, 0, 0, 0 } };
    // One pass scales a point by 1 / ((d * d + 1) / 2) for radius 1 and distance d from the
    // centre. This approaches the surface without a square root, so a second pass gets closer:
    // 0.8, then about 0.976.
    for (unsigned iterations : { 1u, 2u }) {
        HGrCloth cloth = GrClothCreate(1, 2, &v[0].x, 0, nullptr, 1, nullptr, 1, nullptr, 0, nullptr, 0);
        GrClothAddCollider(cloth, GR_CLOTH_COLLIDER_SPHERE, 0, { 0, 0, 0 }, { 0, 0, 1 }, 1);
        Update(cloth, 0.5f, { 0, 0, 0 }, iterations);
        // 0.5 * 1 / ((0.25 + 1) / 2) = 0.8, then 0.8 / ((0.64 + 1) / 2).
        float want = iterations == 1 ? 0.8f : 0.8f / 0.82f;
        EXPECT_NEAR(State(cloth).positions[1].x, want, 1e-4f) << iterations;
        HandleClose(cloth);
    }
}

TEST_F(GrClothTest, PlaneAndHalfCylinderColliders) {
    // With no sticks and no triangles the free vertices move independently, so each one shows the
    // effect of the collider alone.
    const ClothVertex v[3] = { { 10, 0, 0, 0, 0 }, { 0, 0, -0.5f, 0, 0 }, { 0.2f, 0, -2, 0, 0 } };
    HGrCloth cloth = GrClothCreate(1, 3, &v[0].x, 0, nullptr, 1, nullptr, 1, nullptr, 0, nullptr, 0);
    // The ground plane z = 0 on a bone lifted by 1: vertex 1 goes to z = 1.
    GrMatrix lifted = GrFxTranslation(0, 0, 1);
    m_bones.worldTransforms = &lifted;
    // The normal has length 2 on purpose: used without normalising, it would put the points at the
    // wrong height.
    GrClothAddCollider(cloth, GR_CLOTH_COLLIDER_PLANE, 0, { 0, 0, 0 }, { 0, 0, 2 }, 0);
    Update(cloth, 0.5f, { 0, 0, 0 });
    GrClothState s = State(cloth);
    // The axis is normalised by the table square root.
    EXPECT_NEAR(s.positions[1].z, 1, 0.02f);
    // This vertex starts 3 below the lifted plane and vertex 1 only 1.5 below, so the error of the
    // table square root shows up larger here and the tolerance is wider.
    EXPECT_NEAR(s.positions[2].z, 1, 0.03f);
    HandleClose(cloth);

    // A cylinder along -z of radius 1: only points past its start move.
    cloth = GrClothCreate(1, 3, &v[0].x, 0, nullptr, 1, nullptr, 1, nullptr, 0, nullptr, 0);
    m_bones.worldTransforms = &m_identity;
    // The half cylinder starts at z = -1 and runs down. Vertex 1 at z = -0.5 lies before the start
    // and is ignored; vertex 2 at z = -2 is 1 past it and 0.2 from the axis.
    GrClothAddCollider(cloth, GR_CLOTH_COLLIDER_HALF_CYLINDER, 0, { 0, 0, -1 }, { 0, 0, -1 }, 1);
    Update(cloth, 0.5f, { 0, 0, 0 });
    s = State(cloth);
    EXPECT_EQ(s.positions[1].x, 0);
    // The same approximate push as for the sphere, but applied only to the distance from the axis:
    // 0.2 / 0.52 = 0.385, while z keeps its value.
    EXPECT_NEAR(s.positions[2].x, 0.2f / ((0.04f + 1) / 2), 1e-4f);
    EXPECT_NEAR(s.positions[2].z, -2, 0.01f);
    HandleClose(cloth);
}

TEST_F(GrClothTest, DisabledClothReportsNothingAndStandsStill) {
    HGrCloth cloth = Strip(3, 1);
    Update(cloth, 0.5f);
    GrClothEnable(false);
    GrFxDrawn d = Draw(cloth);
    EXPECT_EQ(d.vertexCount, 0u);
    EXPECT_EQ(d.indexCount, 0u);
    // Saved as a number while the switch is off, so the comparison below catches a step that runs
    // in spite of it.
    float z = State(cloth).positions[2].z;
    Update(cloth, 0.5f);
    EXPECT_EQ(State(cloth).positions[2].z, z);
    GrClothEnable(true);
    d = Draw(cloth);
    EXPECT_EQ(d.vertexCount, 3u);
    EXPECT_EQ(d.indexCount, 3u);
    HandleClose(cloth);
}

TEST_F(GrClothTest, DoubleSidedClothDrawsMirroredBackFaces) {
    const ClothVertex v[3] = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 } };
    const uint16_t tri[3] = { 0, 1, 2 };
    HGrCloth cloth = GrClothCreate(1, 3, &v[0].x, 3, tri, 3, nullptr, 1, nullptr, 0, nullptr, GR_CLOTH_DOUBLE_SIDED);
    Update(cloth, 0.5f);
    Update(cloth, 0.5f);
    GrFxDrawn d = Draw(cloth);
    EXPECT_EQ(d.fvf, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORD0);
    ASSERT_EQ(d.vertexCount, 6u);
    ASSERT_EQ(d.indexCount, 6u);
    EXPECT_TRUE(d.inBounds);
    EXPECT_TRUE(d.preTransformed);
    // Back faces use the second copy of the vertices, so 3 is added to each index, and the order
    // is reversed to flip the winding: 0, 1, 2 becomes 5, 4, 3.
    const uint16_t want[6] = { 0, 1, 2, 5, 4, 3 };
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(d.indices[i], want[i]);
    for (unsigned i = 0; i < 3; ++i) {
        const float * front = GrFxVertex(d, i);
        const float * back = GrFxVertex(d, i + 3);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(back[k], front[k]);
        // Floats 3 to 5 of a packed vertex are the normal; only its sign differs between the two
        // sides.
        for (unsigned k = 3; k < 6; ++k)
            EXPECT_EQ(back[k], -front[k]);
        EXPECT_EQ(back[6], front[6]);
        EXPECT_EQ(back[7], front[7]);
        // The front normal is e1 x e2 = +z.
        EXPECT_GT(front[5], 0);
        EXPECT_EQ(front[6], v[i].u);
    }
    HandleClose(cloth);
}

TEST_F(GrClothTest, PackersWriteEveryTextureCoordinateSet) {
    for (unsigned sets = 1; sets <= 4; ++sets) {
        SCOPED_TRACE(sets);
        std::vector<float> v;
        for (unsigned i = 0; i < 3; ++i) {
            v.insert(v.end(), { (float)i, 0, 0 });
            for (unsigned k = 0; k < 2 * sets; ++k)
                v.push_back(100.0f * i + k);
        }
        const uint16_t tri[3] = { 0, 1, 2 };
        // All three vertices are locked and no update is made, so this also covers drawing a cloth
        // that has never been stepped.
        HGrCloth cloth = GrClothCreate(sets, 3, v.data(), 3, tri, 3, nullptr, 1, nullptr, 0, nullptr, 0);
        ASSERT_TRUE(cloth);
        GrFxDrawn d = Draw(cloth);
        // One bit per set, starting at bit 8: three sets give (8 - 1) << 8 = 0x700, added to the
        // position and normal bits.
        EXPECT_EQ(d.fvf, (((1u << sets) - 1) << 8) | GR_FVF_POSITION | GR_FVF_NORMAL);
        // Position and normal take 6 floats, or 24 bytes, and each set adds two floats, or 8
        // bytes: 32 bytes a vertex for one set, 56 for four.
        EXPECT_EQ(d.vertices.size(), 3u * (24 + 8 * sets));
        EXPECT_TRUE(d.inBounds);
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned k = 0; k < 2 * sets; ++k)
                EXPECT_EQ(GrFxVertex(d, i)[6 + k], 100.0f * i + k);
        HandleClose(cloth);
    }
}

TEST_F(GrClothTest, FillBlendsThePreviousAndCurrentSteps) {
    HGrCloth cloth = Strip(3, 1);
    Update(cloth, 0.5f);
    Update(cloth, 0.5f);
    // Drawn when the next step is due (alpha 1): the current state.
    GrClothState s = State(cloth);
    // Taken by value: the state holds pointers, and the two position arrays swap roles at the next
    // step.
    MathVec3 a = s.positions[2];
    GrFxDrawn d = Draw(cloth);
    ExpectVec(GrFxVertex(d, 2), a, 1e-5f);
    // Drawn right after a step (alpha 0): the state before it.
    Update(cloth, 1e-8f);
    // The accumulator was 0, so even 1e-8 s makes a step due and leaves almost a full step to
    // wait. That gives an alpha close to 0.
    s = State(cloth);
    EXPECT_NE(s.positions[2].z, a.z);
    d = Draw(cloth);
    ExpectVec(GrFxVertex(d, 2), a, 1e-5f);
    // The pinned vertex follows this frame's bone at once.
    GrMatrix moved = GrFxTranslation(0, 3, 0);
    d = Draw(cloth, &moved);
    ExpectVec(GrFxVertex(d, 0), { 0, 3, 0 });
    HandleClose(cloth);
}

TEST_F(GrClothTest, SoftLockWeightsBlendSimulationAndSkin) {
    const uint32_t groups[4] = { 0, 0, 0, 0 };
    GrMatrix skin = GrFxTranslation(0, 5, 0);
    for (float w : { 0.0f, 1.0f }) {
        SCOPED_TRACE(w);
        HGrCloth cloth = Strip(4, 1, 0, groups);
        Update(cloth, 0.5f);
        Update(cloth, 0.5f);
        // Soft lock needs a bone per vertex: this cloth has one.
        HGrCloth soft = Strip(4, 1, GR_CLOTH_SOFT_LOCK, groups);
        // One weight for each of the 4 - 1 = 3 unlocked vertices; the pinned vertex 0 has none.
        const float weights[3] = { w, w, w };
        GrClothSetSoftLock(soft, 3, weights);
        Update(soft, 0.5f);
        Update(soft, 0.5f);
        GrClothState s = State(soft);
        // Drawn with the root moved by (0, 5, 0): the simulation moves
        // along with the root, the skin is where the bone puts it.
        GrFxDrawn d = Draw(soft, &skin);
        for (unsigned i = 1; i < 4; ++i) {
            MathVec3 simulated{ s.positions[i].x, s.positions[i].y + 5, s.positions[i].z };
            MathVec3 skinned{ (float)(i % 2) * 0.5f, 5, -(float)i };
            ExpectVec(GrFxVertex(d, i), w == 0 ? simulated : skinned);
        }
        HandleClose(soft);
        HandleClose(cloth);
    }
}

TEST_F(GrClothTest, TheCoarseLevelRebuildsDroppedVerticesOnTheWayBack) {
    HGrCloth cloth = Strip(4, 1);
    const uint16_t tri[3] = { 0, 1, 2 };
    const float weights[3] = { 0.5f, 0.5f, 0 };
    // Vertex 3, the only one dropped, is rebuilt as half of vertex 1 plus half of vertex 2; vertex
    // 0 has weight 0.
    const uint16_t triples[3] = { 1, 2, 0 };
    GrClothAddLod(cloth, 3, 3, tri, weights, triples);
    Update(cloth, 0.5f);
    GrClothSetLod(cloth, 1);
    GrClothState s = State(cloth);
    EXPECT_EQ(s.lodLevel, 1u);
    // Changing level clears the accumulator, so the next update steps at once and a draw before it
    // uses the current positions.
    EXPECT_EQ(s.accumulator, 0);
    GrFxDrawn d = Draw(cloth);
    EXPECT_EQ(d.vertexCount, 3u);
    EXPECT_EQ(d.indexCount, 3u);
    Update(cloth, 0.5f);
    Update(cloth, 0.5f);
    s = State(cloth);
    // Copied before the level changes, because each level has its own particle arrays.
    MathVec3 p1 = s.positions[1], p2 = s.positions[2];
    // Only levels 0 and 1 exist, so 7 is clamped to 1 and the cloth stays where it is.
    GrClothSetLod(cloth, 7);
    EXPECT_EQ(State(cloth).lodLevel, 1u);
    GrClothSetLod(cloth, 0);
    s = State(cloth);
    EXPECT_EQ(s.lodLevel, 0u);
    ASSERT_EQ(s.positionCount, 4u);
    EXPECT_EQ(s.positions[1].z, p1.z);
    EXPECT_NEAR(s.positions[3].x, (p1.x + p2.x) / 2, 1e-6f);
    EXPECT_NEAR(s.positions[3].z, (p1.z + p2.z) / 2, 1e-6f);
    // The rebuilt vertex has no history on this level, so both arrays get the same position and it
    // starts without velocity.
    EXPECT_EQ(s.previous[3].z, s.positions[3].z);
    d = Draw(cloth);
    EXPECT_EQ(d.vertexCount, 4u);
    EXPECT_TRUE(d.inBounds);
    HandleClose(cloth);
}

TEST_F(GrClothTest, ConstraintsAreSortedAndScaledWithTheRoot) {
    HGrCloth cloth = Strip(3, 1);
    const uint16_t pairs[6] = { 1, 2, 0, 2, 0, 1 };
    // The root's scale of 2 doubles these to 2, 4 and 2, so the strip hangs straight with vertex 2
    // at z = -4.
    const float lengths[3] = { 1, 2, 1 };
    GrClothSetConstraints(cloth, 0, 3, pairs, lengths);
    EXPECT_EQ(State(cloth).constraintCount, 3u);
    // Under a root scaled by 2, the relaxed strip is twice as long.
    GrMatrix scaled;
    const float r0[4] = { 2, 0, 0, 0 }, r1[4] = { 0, 2, 0, 0 }, r2[4] = { 0, 0, 2, 0 };
    GrMatrixFromRows(&scaled, r0, r1, r2);
    m_bones.transforms = &scaled;
    for (unsigned i = 0; i < 60; ++i)
        IGrClothStep(cloth, 0.5f, 8, m_bones, { 0, 0, -1 }, 1);
    GrClothState s = State(cloth);
    EXPECT_NEAR(s.positions[2].z, -4, 0.1f);
    HandleClose(cloth);
}

// Cloth data comes from model files: every bad value is refused with a log
// line, never an assertion, and what is drawn stays within the buffers.
TEST_F(GrClothTest, CorruptClothDataIsRefused) {
    const ClothVertex v[3] = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 } };
    const uint16_t tri[3] = { 0, 1, 2 };
    const uint16_t badTri[3] = { 0, 1, 5 };
    // With one group and no transform counts there is a single transform, so group 3 is out of
    // range.
    const uint32_t badGroups[1] = { 3 };
    struct CreateCase {
        const char * what;
        unsigned sets;
        const uint16_t * indices;
        unsigned indexCount;
        unsigned locked;
        const uint32_t * groups;
    };
    static const CreateCase s_refused[] = {
        { "no texture coordinate set", 0, tri, 3, 1, nullptr },
        { "five texture coordinate sets", 5, tri, 3, 1, nullptr },
        { "a triangle index past the vertices", 1, badTri, 3, 1, nullptr },
        { "half a triangle", 1, tri, 2, 1, nullptr },
        { "more locked vertices than vertices", 1, tri, 3, 4, nullptr },
        { "a vertex group past the transforms", 1, tri, 3, 1, badGroups },
    };
    for (const CreateCase & c : s_refused) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null value, so the check below proves that GrClothCreate really returned
        // null.
        HGrCloth cloth = (HGrCloth)1;
        EXPECT_EQ(AssertionOf([&] { cloth = GrClothCreate(c.sets, 3, &v[0].x, c.indexCount, c.indices, c.locked, c.groups, 1, nullptr, 0, nullptr, 0); }), "");
        EXPECT_FALSE(cloth);
    }
    const uint32_t zeroCount = 0;
    EXPECT_FALSE(GrClothCreate(1, 3, &v[0].x, 3, tri, 1, nullptr, 1, &zeroCount, 0, nullptr, 0));

    // Entries that are dropped, leaving a cloth that simulates and draws.
    HGrCloth cloth = GrClothCreate(1, 3, &v[0].x, 3, tri, 1, nullptr, 1, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(cloth);
    std::string failed = AssertionOf([&] {
        // Of the four sticks only (0, 1) survives: (0, 9) names a vertex that does not exist, and
        // the other two have lengths 0 and -1.
        const uint16_t pairs[8] = { 0, 1, 0, 9, 1, 2, 2, 0 };
        const float lengths[4] = { 1, 1, 0, -1 };
        GrClothSetConstraints(cloth, 0, 4, pairs, lengths);
        GrClothSetConstraints(cloth, 1, 1, pairs, lengths);
        GrClothAddCollider(cloth, 3, 0, { 0, 0, 0 }, { 0, 0, 1 }, 1);
        GrClothAddCollider(cloth, GR_CLOTH_COLLIDER_SPHERE, 0, { 0, 0, 0 }, { 0, 0, 0 }, 1);
        GrClothAddCollider(cloth, GR_CLOTH_COLLIDER_SPHERE, 9, { 0, 0, 0 }, { 0, 0, 1 }, 1);
        // The soft lock needs a bone for every vertex and a weight for
        // every unlocked one.
        const float weights[2] = { 1, 1 };
        // Two weights is the right count for this cloth, but it was created without a bone per
        // vertex; the next call has the wrong count as well.
        GrClothSetSoftLock(cloth, 2, weights);
        GrClothSetSoftLock(cloth, 5, weights);
        const float lodWeights[3] = { 1, 0, 0 };
        const uint16_t triples[3] = { 0, 0, 7 };
        // Four bad levels: no vertices; more vertices than level 0; a triangle using index 2 when
        // only 0 and 1 are kept; and a triple naming vertex 7.
        GrClothAddLod(cloth, 0, 0, nullptr, nullptr, nullptr);
        GrClothAddLod(cloth, 4, 0, nullptr, nullptr, nullptr);
        GrClothAddLod(cloth, 2, 3, tri, lodWeights, triples);
        GrClothAddLod(cloth, 2, 0, nullptr, lodWeights, triples);
        Update(cloth, 0.5f);
        Update(cloth, 0.5f);
        // A model that supplies no transforms: the step is skipped.
        GrClothBones none{ 0, nullptr, 0, nullptr, 0 };
        IGrClothStep(cloth, 0.5f, 1, none, { 0, 0, -1 }, 1);
    });
    EXPECT_EQ(failed, "");
    GrClothState s = State(cloth);
    EXPECT_EQ(s.constraintCount, 1u);
    EXPECT_EQ(s.flags & GR_CLOTH_SOFT_LOCK, 0u);
    // No coarse level was accepted, so the request is clamped to level 0.
    GrClothSetLod(cloth, 1);
    EXPECT_EQ(State(cloth).lodLevel, 0u);
    GrFxDrawn d;
    EXPECT_EQ(AssertionOf([&] { d = Draw(cloth); }), "");
    EXPECT_EQ(d.vertexCount, 3u);
    EXPECT_TRUE(d.inBounds);
    HandleClose(cloth);

    // A cloth without a pinned vertex follows the first transform.
    cloth = GrClothCreate(1, 3, &v[0].x, 3, tri, 0, nullptr, 1, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(cloth);
    GrMatrix moved = GrFxTranslation(2, 0, 0);
    m_bones.transforms = &moved;
    EXPECT_EQ(AssertionOf([&] {
        Update(cloth, 0.5f, { 0, 0, 0 });
        d = Draw(cloth, &moved);
    }),
        "");
    // Vertex 1 rests at x = 1 and the transform adds 2. It is not pinned, so it gets there by
    // following the root.
    EXPECT_NEAR(GrFxVertex(d, 1)[0], 3, 1e-5f);
    HandleClose(cloth);
}

TEST_F(GrClothTest, CreatedSoftLockedClothDrawsSimulatedUntilWeightsArrive) {
    const uint32_t groups[3] = { 0, 0, 0 };
    HGrCloth cloth = Strip(3, 1, GR_CLOTH_SOFT_LOCK, groups);
    Update(cloth, 0.5f);
    GrFxDrawn d;
    // While the soft-lock flag is set, Fill asserts one weight per unlocked vertex, here 2. This
    // draw fails if the flag is on and the weights are still empty.
    EXPECT_EQ(AssertionOf([&] { d = Draw(cloth); }), "");
    EXPECT_EQ(d.vertexCount, 3u);
    HandleClose(cloth);
}

} // namespace

/*
 * Checks the arithmetic behind model animation and placement on small worked inputs: finding keys,
 * blending and converting quaternions, advancing a sequence's time, the view stack and the
 * placement matrix. The key, quaternion and matrix tests compare results of plain calls and keep
 * no state between them. The sequence test runs its table against a skeleton that its fixture
 * fills. The view test works on a stack that outlives it, so it needs exactly one view at the
 * start and leaves one at the end.
 */
#include "engine/model/mdlanim.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MdlKeys, FindTheIntervalAndFraction) {
    const int32_t times[] = { 0, 100, 300 };
    const struct {
        int32_t t;
        // The key that starts the interval. Time 100 lies on a key and starts the next interval
        // (1, fraction 0), but the last key has no interval after it, so 300 and later give
        // interval 1 with fraction 1.
        unsigned lo;
        float fraction;
        // The key in force without blending: the last one at or before t, so 200 gives 1 and 300
        // gives 2. Times before the first key give 0.
        unsigned index;
    } cases[] = {
        { -5, 0, 0, 0 },
        { 0, 0, 0, 0 },
        { 50, 0, 0.5f, 0 },
        { 100, 1, 0, 1 },
        { 200, 1, 0.5f, 1 },
        { 300, 1, 1, 2 },
        { 400, 1, 1, 2 },
    };
    for (const auto & c : cases) {
        // Start values that no case expects, so an output left unwritten fails the test.
        unsigned lo = 99;
        float fraction = -1;
        IMdlKeyFind(times, 3, c.t, &lo, &fraction);
        EXPECT_EQ(lo, c.lo) << c.t;
        EXPECT_FLOAT_EQ(fraction, c.fraction) << c.t;
        EXPECT_EQ(IMdlKeyFindIndex(times, 3, c.t), c.index) << c.t;
    }
    // One key is a constant track.
    for (int32_t t : { -10, 0, 10 }) {
        unsigned lo = 99;
        float fraction = -1;
        IMdlKeyFind(times, 1, t, &lo, &fraction);
        EXPECT_EQ(lo, 0u);
        EXPECT_EQ(fraction, 0.0f);
        EXPECT_EQ(IMdlKeyFindIndex(times, 1, t), 0u);
    }
}

TEST(MdlKeys, NlerpMatchesTheNormalisedBlend) {
    const MdlQuat quats[] = { { 0, 0, 0, 1 }, { 0.7071068f, 0, 0, 0.7071068f }, { 0, 0.6f, 0, -0.8f }, { 0.5f, 0.5f, 0.5f, 0.5f }, { 1, 0, 0, 0 }, { 0, 0, -1, 0 } };
    for (const MdlQuat & a : quats) {
        for (const MdlQuat & b : quats) {
            for (float x : { 0.0f, 0.1f, 0.5f, 0.75f, 1.0f }) {
                // The reference: the short way round, normalised exactly.
                const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
                // q and -q are the same rotation, so a negative dot product flips the weight of b.
                // For a = (0, 0, 0, 1), b = (0, 0.6, 0, -0.8) and x = 0.5, the dot is -0.8 and d
                // is -0.5; the sum (0, -0.3, 0, 0.9) normalises to about (0, -0.316, 0, 0.949). At
                // x = 1 such a pair must give -b, not b.
                const float d = dot < 0 ? -x : x;
                double q[4] = { a.x * (1 - x) + b.x * d, a.y * (1 - x) + b.y * d, a.z * (1 - x) + b.z * d, a.w * (1 - x) + b.w * d };
                const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
                if (n < 1e-6)
                    continue;
                const MdlQuat r = MdlQuatNlerp(a, b, x);
                const float got[4] = { r.x, r.y, r.z, r.w };
                // The signs are compared too, not just the rotation. The tolerance leaves room for
                // a normalisation that is not exact.
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(got[i], q[i] / n, 2e-3) << x;
            }
        }
    }
}

TEST(MdlKeys, QuaternionMatrix) {
    // A quarter turn about z takes x to y.
    const MdlMatrix34 m = MdlQuatToMatrix({ 0, 0, 0.7071068f, 0.7071068f }, { 1, 2, 3 });
    // Row 0 is where x goes, (0, 1, 0), and the fourth column is the translation.
    const float expected[3][4] = { { 0, 1, 0, 1 }, { -1, 0, 0, 2 }, { 0, 0, 1, 3 } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6) << r << c;
}

class MdlSeqAdvanceTest : public testing::Test {
protected:
    ModelSkel m_skel{ L"advance" };
    void SetUp () override {
        // 0: a loop of 1 s; 1: a loop restarting at 40000; 2: start equal
        // to end; 3: a loop start at the end; 4: a loop start past the
        // end; 5: an end before the start.
        m_skel.m_sequences = {
            { 1, 0, 0, 100000, 0, 0, 0, nullptr },
            { 2, 0, 0, 100000, 0, 40000, 0, nullptr },
            { 3, 0, 500, 500, 0, 0, 0, nullptr },
            { 4, 0, 0, 100000, 0, 100000, 0, nullptr },
            { 5, 0, 0, 100000, 0, 300000, 0, nullptr },
            { 6, 0, 5000, 1000, 0, 0, 0, nullptr },
        };
    }
};

TEST_F(MdlSeqAdvanceTest, LoopsClampsAndHolds) {
    // A time past the end goes back by the loop's length, not to its start: in row 1 the loop is
    // 60000 long, so 95000 + 10000 = 105000 becomes 45000, and 10000 - 20000 = -10000 becomes
    // 50000. Landing exactly on the end does not wrap yet. A row played once stops at its end with
    // true and gives false from the next call on.
    const struct {
        int32_t row, time;
        uint32_t flags;
        int32_t dt;
        bool result;
        int32_t after;
    } cases[] = {
        { 0, 95000, 0, 10000, true, 5000 },
        { 0, 10000, 0, 20000, true, 30000 },
        { 0, 95000, 0, 5000, true, 100000 },
        { 0, 5000, 0, -10000, true, 95000 },
        { 1, 95000, 0, 10000, true, 45000 },
        { 1, 10000, 0, -20000, true, 50000 },
        { 0, 95000, MODEL_SEQ_ONCE, 10000, true, 100000 },
        { 0, 100000, MODEL_SEQ_ONCE, 10000, false, 100000 },
        { 0, 30000, MODEL_SEQ_HOLD, 10000, true, 30000 },
        { 2, 500, MODEL_SEQ_HOLD, 10000, false, 500 },
        { 2, 500, 0, 10000, false, 10500 },
        // Rows that cannot loop play once.
        { 3, 95000, 0, 10000, true, 100000 },
        { 4, 95000, 0, 10000, true, 100000 },
        { 4, 100000, 0, 10000, false, 100000 },
        { 5, 5000, 0, 10000, false, 1000 },
        // No row.
        { -1, 0, 0, 10000, false, 0 },
        { 99, 0, 0, 10000, false, 0 },
    };
    for (const auto & c : cases) {
        // A fresh state for each case, so no case depends on the time an earlier one left.
        ModelSeqState s = { c.row, c.time, c.flags };
        EXPECT_EQ(IMdlSeqAdvance(&m_skel, &s, c.dt), c.result) << c.row << " " << c.time;
        EXPECT_EQ(s.time, c.after) << c.row << " " << c.time;
    }
}

TEST(MdlView, StackAndBases) {
    ASSERT_EQ(IModelViewCount(), 1u);
    // Looking along +y: both bases are the identity.
    ModelSetView(1, 2, 3, 0, 1, 0);
    // Replaces the top view set just before, so the identity checked below is the basis for the
    // direction (0, -1, 0).
    ModelSetView(1, 2, 3, 0, -1, 0);
    const float identity[3][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 } };
    const float alongX[3][4] = { { 0, -1, 0, 0 }, { 1, 0, 0, 0 }, { 0, 0, 1, 0 } };
    auto expectBasis = [] (const float got[3][4], const float want[3][4]) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(got[r][c], want[r][c], 1e-6) << r << c;
    };
    expectBasis(IModelTopView().view, identity);
    expectBasis(IModelTopView().upright, identity);
    ModelSetView(0, 0, 0, 1, 0, 0);
    expectBasis(IModelTopView().view, alongX);
    expectBasis(IModelTopView().upright, alongX);
    // Straight down: the viewer moves, the bases stay.
    ModelSetView(5, 6, 7, 0, 0, 1);
    EXPECT_EQ(IModelTopView().position.z, 7.0f);
    expectBasis(IModelTopView().view, alongX);

    // Eight pushes; a ninth would make the tenth row.
    for (int i = 0; i < 8; ++i)
        ModelPushView();
    EXPECT_EQ(IModelViewCount(), 9u);
    // Neither refused call may change the stack: eight pops must still lead back to the first view
    // here, and the count must still be 1 after the refused pop below.
    EXPECT_EQ(AssertionOf([] { ModelPushView(); }), "s_modelView.Count()<MODEL_VIEW_ABUSE");
    // Changes the top row alone; the pops below must bring back the first view's position and
    // basis.
    ModelSetView(9, 9, 9, 0, -1, 0);
    for (int i = 0; i < 8; ++i)
        ModelPopView();
    EXPECT_EQ(IModelTopView().position.x, 5.0f);
    expectBasis(IModelTopView().view, alongX);
    EXPECT_EQ(AssertionOf([] { ModelPopView(); }), "s_modelView.Count()");
    EXPECT_EQ(IModelViewCount(), 1u);
}

TEST(MdlPlacement, MatrixFromAxes) {
    // Forward along x, up the default: the basis turns x into y.
    const MdlMatrix34 m = MdlMatrixFromAxes({ 4, 5, 6 }, { 1, 0, 0 }, { 0, 0, -1 }, 2);
    // The scale 2 multiplies the basis but not the translation in the fourth column.
    const float expected[3][4] = { { 0, 2, 0, 4 }, { -2, 0, 0, 5 }, { 0, 0, 2, 6 } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c] + 0.0f, expected[r][c]) << r << c;
    // The default forward and up vectors at scale 1 must give the identity.
    const MdlMatrix34 d = MdlMatrixFromAxes({ 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, -1 }, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(d.m[r][c] + 0.0f, r == c ? 1.0f : 0.0f) << r << c;
}

} // namespace

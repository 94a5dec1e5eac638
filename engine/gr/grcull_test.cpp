/*
 * Checks the ground grid culling against results reached in another way. The fixture opens a
 * device, and View fills the transform stacks, from which GrCullGridLines and IGrCullGetLines take
 * the view, so View has to run before either. Straight-down views are compared with cells worked
 * out by hand. Slanted views are compared row by row with ShadowExtent, which clips segments
 * between projected corners and never uses the ground lines.
 */
#include "engine/gr/grcull.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtrans.h"

#include "base/rtl/testcatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

class GrCullTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;
    void SetUp () override {
        IGrTransformResetStacks();
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
    }
    void TearDown () override {
        IGrTransformResetStacks();
        HandleClose(m_device);
        GrRecordReset();
    }

    // Resets the stacks first, so a test that sets several views in a loop starts each one without
    // the transforms of the last.
    static void View (MathVec3 eye, MathVec3 target, MathVec3 up, float fov, float distance, float aspect) {
        IGrTransformResetStacks();
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, distance, aspect, GR_PERSPECTIVE_VERTICAL);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    }
};

// The x extent of the view volume's shadow within the strip yLow..yHigh,
// independently: every segment between two projected corners lies in the
// shadow, and its boundary is made of such segments.
bool ShadowExtent (float yLow, float yHigh, float * lo, float * hi) {
    const GrPlane * planes;
    const float(*c)[3];
    // Only the five corner points are used, not the planes; dropping their z projects them
    // straight down onto the ground.
    IGrTransformGetViewPlanes(IGrTransformGetCurrent(), &planes, &c);
    bool any = false;
    auto take = [&] (float x) {
        *lo = any ? std::fmin(*lo, x) : x;
        *hi = any ? std::fmax(*hi, x) : x;
        any = true;
    };
    // Starting j at i also takes each corner paired with itself, a segment of no length that
    // counts when it lies in the strip.
    for (unsigned i = 0; i < 5; ++i)
        for (unsigned j = i; j < 5; ++j) {
            double px = c[i][0], py = c[i][1], qx = c[j][0], qy = c[j][1];
            double t0 = 0, t1 = 1;
            // A level segment, or a single point, would divide by zero below. It lies wholly
            // inside or outside the strip, so t0 and t1 stay 0 and 1 and both ends count.
            if (py == qy) {
                if (py < yLow || py > yHigh)
                    continue;
            } else {
                // The parameters at which the segment crosses the strip's two edges, sorted and
                // cut to 0..1. A segment from y = -10 to y = 30 against the strip 0..10 gives 0.25
                // and 0.5; one that misses the strip ends with t0 > t1.
                double ta = (yLow - py) / (qy - py), tb = (yHigh - py) / (qy - py);
                t0 = std::fmax(0.0, std::fmin(ta, tb));
                t1 = std::fmin(1.0, std::fmax(ta, tb));
                if (t0 > t1)
                    continue;
            }
            take((float)(px + t0 * (qx - px)));
            take((float)(px + t1 * (qx - px)));
        }
    return any;
}

// Every computed row covers the shadow's cells exactly: x0 is the floor
// and x1 the ceiling of the shadow's extent (within rounding).
void ExpectRowsCoverTheShadow (const MathVec2 & step, GrCullLineRange range) {
    // The 77s make a row that the call left unwritten fail the comparisons below.
    std::vector<GrCullLineSpan> spans(range.max - range.min, GrCullLineSpan{ 77, 77 });
    GrCullBounds box;
    GrCullGridLines(step, range, spans.data(), &box);
    unsigned computed = 0;
    for (int32_t r = range.min; r < range.max; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        const GrCullLineSpan & s = spans[r - range.min];
        if (r < box.y0 || r >= box.y1) {
            EXPECT_EQ(s.x0, 0);
            EXPECT_EQ(s.x1, 0);
            continue;
        }
        float lo = 0, hi = 0;
        ASSERT_TRUE(ShadowExtent(r * step.y, (r + 1) * step.y, &lo, &hi));
        // The slack lets a shadow edge that rounding moved across a cell border pass with either
        // neighbouring cell.
        const float eps = 0.01f;
        EXPECT_LE(s.x0 * step.x, lo + eps);
        EXPECT_GT((s.x0 + 1) * step.x, lo - eps);
        EXPECT_GE(s.x1 * step.x, hi - eps);
        EXPECT_LT((s.x1 - 1) * step.x, hi + eps);
        ++computed;
    }
    // Without this, a box that misses the whole range would pass with no row compared.
    EXPECT_GT(computed, 0u);
}

TEST_F(GrCullTest, ACameraLookingDownCoversItsFarRectangle) {
    // Far rectangle x, y in -95 .. 105 at z = 0.
    View({ 5, 5, 100 }, { 5, 5, 0 }, { 0, 1, 0 }, PI / 2, 100, 1);
    float lines[GR_CULL_MAX_LINES][3];
    EXPECT_LE(IGrCullGetLines(lines), 4u);
    GrCullLineSpan spans[30];
    GrCullBounds box;
    // The far rectangle spans -9.5 to 10.5 steps on both axes, so floor and ceiling give -10 and
    // 11; rows outside the box must come back as {0, 0}.
    GrCullGridLines({ 10, 10 }, { -15, 15 }, spans, &box);
    EXPECT_EQ(box.x0, -10);
    EXPECT_EQ(box.y0, -10);
    EXPECT_EQ(box.x1, 11);
    EXPECT_EQ(box.y1, 11);
    for (int32_t r = -15; r < 15; ++r) {
        SCOPED_TRACE(r);
        bool inside = r >= -10 && r < 11;
        EXPECT_EQ(spans[r + 15].x0, inside ? -10 : 0);
        EXPECT_EQ(spans[r + 15].x1, inside ? 11 : 0);
    }
}

TEST_F(GrCullTest, SlantedViewsCoverTheirShadowRowByRow) {
    static const struct {
        MathVec3 eye;
        MathVec3 target;
        float fov;
        float aspect;
    } s_views[] = {
        { { 0, 0, 50 }, { 0, 100, 0 }, 1.0f, 1.5f },
        { { 20, -30, 40 }, { 90, 50, -10 }, 0.8f, 1.33f },
        { { -40, 10, 30 }, { -140, -60, 20 }, 1.2f, 1.78f },
        // Horizontal: the side planes and the far plane stand upright.
        { { 0, 0, 10 }, { 100, 100, 10 }, 1.0f, 1.0f },
    };
    for (const auto & v : s_views) {
        SCOPED_TRACE(testing::Message() << v.target.x << "," << v.target.y);
        View(v.eye, v.target, { 0, 0, 1 }, v.fov, 200, v.aspect);
        float lines[GR_CULL_MAX_LINES][3];
        unsigned n = IGrCullGetLines(lines);
        EXPECT_GE(n, 2u);
        ExpectRowsCoverTheShadow({ 7, 9 }, { -40, 40 });
    }
}

TEST_F(GrCullTest, AViewLeftOfTheOriginGivesNegativeColumns) {
    // The shadow spans x -5 .. -1 and y -2 .. 2: -0.5 steps is column -1.
    View({ -3, 0, 2 }, { -3, 0, 0 }, { 0, 1, 0 }, PI / 2, 2, 1);
    GrCullLineSpan spans[4];
    GrCullBounds box;
    GrCullGridLines({ 10, 10 }, { -2, 2 }, spans, &box);
    EXPECT_EQ(box.x0, -1);
    EXPECT_EQ(box.x1, 0);
    EXPECT_EQ(box.y0, -1);
    EXPECT_EQ(box.y1, 1);
    // Rows -2 to 1 in order. The span {-1, 0} holds one cell, column -1, although its end is 0;
    // rounding toward zero instead of down would make it empty.
    const GrCullLineSpan want[4] = { { 0, 0 }, { -1, 0 }, { -1, 0 }, { 0, 0 } };
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(spans[i].x0, want[i].x0) << i;
        EXPECT_EQ(spans[i].x1, want[i].x1) << i;
    }
}

TEST_F(GrCullTest, BoundsAloneAndMisuse) {
    View({ 5, 5, 100 }, { 5, 5, 0 }, { 0, 1, 0 }, PI / 2, 100, 1);
    GrCullBounds box{ 9, 9, 9, 9 };
    // An empty range is what permits null line data. With a column step of 20 the shadow runs from
    // -4.75 to 5.25 steps, hence -5 and 6.
    GrCullGridLines({ 20, 10 }, { 3, 3 }, nullptr, &box);
    EXPECT_EQ(box.x0, -5);
    EXPECT_EQ(box.y0, -10);
    EXPECT_EQ(box.x1, 6);
    EXPECT_EQ(box.y1, 11);
    GrCullLineSpan span;
    // Each call below breaks a single rule, and the assertion's text is compared, so rewording a
    // condition in GrCullGridLines means changing it here too.
    EXPECT_EQ(AssertionOf([&] { GrCullGridLines({ 0, 10 }, { 0, 1 }, &span, nullptr); }), "gridStep.x > 0");
    EXPECT_EQ(AssertionOf([&] { GrCullGridLines({ 10, -1 }, { 0, 1 }, &span, nullptr); }), "gridStep.y > 0");
    EXPECT_EQ(AssertionOf([&] { GrCullGridLines({ 10, 10 }, { 0, 1 }, nullptr, &box); }), "horzLineData || (horzLineRange.min == horzLineRange.max)");
    EXPECT_EQ(AssertionOf([&] { GrCullGridLines({ 10, 10 }, { 0, 0 }, nullptr, nullptr); }), "horzLineData || overallBounds");
}

} // namespace

// The status bar by fill and highlight, its refill step, the pointer and
// the marker angle.
#include "zq/agentview/avcharbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The bar's length fraction at a vertex.
float At (const CharBarVertex & v) {
    // Undoes the mapping from fraction to y in CharBarBuild: -13.5 gives 0, 0 gives 0.5 and 13.5
    // gives 1.
    return (v.y + CHAR_BAR_HALF_LENGTH) / (2 * CHAR_BAR_HALF_LENGTH);
}

// Each case states the fill and cap width as drawn, and the expected quads are worked out from
// those two. Clamping and the cap rule are thus checked against written values, not against the
// code's own formula.
TEST(CharBar, QuadsByFill) {
    struct Case {
        float fill;
        float f; // as drawn
        float a; // the cap
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A fill of 1/63 lies below the 2/63 that two full caps need, so its cap is 1/126. With a fill
    // of 0 the first three quads shrink to nothing and the empty quad covers the whole bar.
    const Case cases[] = { { 0.5f, 0.5f, 1 / 63.0f }, { 1, 1, 1 / 63.0f }, { 0, 0, 0 }, { 1 / 63.0f, 1 / 63.0f, 1 / 126.0f }, { 1.5f, 1, 1 / 63.0f }, { -2, 0, 0 }, { nan, 0, 0 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.fill);
        CharBarVertex v[CHAR_BAR_VERTICES];
        CharBarBuild(c.fill, false, v);
        const float ends[4][2] = { { 0, c.a }, { c.a, c.f - c.a }, { c.f - c.a, c.f }, { c.f, 1 } };
        const float art[4] = { 0, c.a, 1 - c.a, c.f };
        for (unsigned q = 0; q < CHAR_BAR_QUADS; ++q) {
            const CharBarVertex * k = v + 4 * q;
            EXPECT_NEAR(At(k[0]), ends[q][0], 1e-5f) << q;
            EXPECT_NEAR(At(k[1]), ends[q][1], 1e-5f) << q;
            // Exact comparison works because both vertices are given the same computed y.
            EXPECT_EQ(k[0].y, k[2].y);
            EXPECT_EQ(k[0].z, CHAR_BAR_HALF_HEIGHT);
            EXPECT_EQ(k[2].z, -CHAR_BAR_HALF_HEIGHT);
            // The art from its own start, over the quad's share of 252 texels.
            EXPECT_NEAR(k[0].u0, (art[q] * 252 + 2) / 256, 1e-5f) << q;
            EXPECT_NEAR(k[1].u0 - k[0].u0, (ends[q][1] - ends[q][0]) * 252 / 256, 1e-5f) << q;
            // Rows 2 (filled) and 3 (empty), 28 of 128 texels high.
            EXPECT_NEAR(k[0].v0, ((q < 3 ? 2 : 3) * 32 + 2) / 128.0f, 1e-6f) << q;
            EXPECT_NEAR(k[2].v0 - k[0].v0, 28 / 128.0f, 1e-6f) << q;
            // The highlight set follows the position.
            EXPECT_NEAR(k[0].u1, (ends[q][0] * 252 + 2) / 256, 1e-5f) << q;
            EXPECT_NEAR(k[0].v1, 2 / 128.0f, 1e-6f) << q;
        }
    }
    CharBarVertex lit[CHAR_BAR_VERTICES];
    CharBarBuild(0.5f, true, lit);
    // Highlighting moves the second set down one row: 32 + 2 = 34 at the top edge and 34 + 28 = 62
    // at the bottom. Vertex 15 belongs to the empty quad, so the highlight must reach there too.
    EXPECT_NEAR(lit[0].v1, 34 / 128.0f, 1e-6f);
    EXPECT_NEAR(lit[15].v1, 62 / 128.0f, 1e-6f);
}

TEST(CharBar, IndicesAndPointer) {
    uint16_t i[CHAR_BAR_INDICES];
    CharBarIndices(i);
    const uint16_t expected[12] = { 0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7 };
    for (unsigned k = 0; k < 12; ++k)
        EXPECT_EQ(i[k], expected[k]) << k;
    // The list above covers the first two quads; this last index, 4 * 3 + 3, shows that the
    // pattern reaches the fourth.
    EXPECT_EQ(i[23], 15);
    CharBarVertex p[4];
    uint16_t t[6];
    CharPointerBuild(p, t);
    EXPECT_EQ(p[0].y, -4);
    EXPECT_EQ(p[0].z, 4);
    EXPECT_EQ(p[3].y, 4);
    EXPECT_EQ(p[3].z, -4);
    EXPECT_EQ(p[1].u0, 1);
    EXPECT_EQ(p[1].u1, 0.5f);
    EXPECT_EQ(p[2].v0, 1);
    const uint16_t tri[6] = { 0, 1, 2, 2, 1, 3 };
    for (unsigned k = 0; k < 6; ++k)
        EXPECT_EQ(t[k], tri[k]);
}

TEST(CharBar, RefilledOnlyForAVisibleMoveOrAnEmptyBar) {
    struct Case {
        float shown, fill;
        bool refill;
    };
    // The moves stay clear of the 0.005 step itself, where float rounding would decide the result.
    // A move from 0.003 to 0 is smaller than the step but empties the bar, while 0 to 0 changes
    // nothing.
    const Case cases[] = { { 0.5f, 0.504f, false }, { 0.5f, 0.49f, true }, { 0.5f, 0.51f, true }, { 0.003f, 0, true }, { 0, 0, false }, { 1, 0.996f, false } };
    for (const Case & c : cases)
        EXPECT_EQ(CharBarNeedsRefill(c.shown, c.fill), c.refill) << c.shown << " " << c.fill;
}

TEST(CharBar, TheMarkerAngleWrapsAtTwoPi) {
    // The angle outlives a test, so it is reset before use and again at the end.
    CharMarkerReset();
    CharMarkerAdvance(0.25f);
    EXPECT_FLOAT_EQ(CharMarkerGetAngle(), 2);
    CharMarkerAdvance(0.75f);
    // The angle goes from 2 to 2 + 0.75 * 8 = 8, past one full turn, and wraps to about 1.717. The
    // infinite step after it must leave that value alone.
    EXPECT_NEAR(CharMarkerGetAngle(), 8 - 6.28318531f, 1e-5f);
    CharMarkerAdvance(std::numeric_limits<float>::infinity());
    EXPECT_NEAR(CharMarkerGetAngle(), 8 - 6.28318531f, 1e-5f);
    CharMarkerReset();
}

} // namespace

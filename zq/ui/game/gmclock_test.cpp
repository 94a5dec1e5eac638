// The recharge clock's sweep: the triangles at the start, at half time and
// past the total, times from the server that make no sense, and the shared
// material while clocks live.
#include "zq/ui/game/gmclock.h"
#include "zq/ui/uitest.h"

#include "base/rtl/handle.h"

#include <cmath>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

Points Triangles (const GmClock & c) {
    Points p;
    for (unsigned i = 0; i < c.vertexCount; ++i)
        p.push_back({ std::round(c.points[i].x * 1000) / 1000, std::round(c.points[i].y * 1000) / 1000 });
    return p;
}

class Clock : public uitest::RootInterface {};

// A square of 20 about (10, 10): twelve o'clock is (10, 20).
constexpr MathRect SQUARE = { 0, 0, 20, 20 };

TEST_F(Clock, SweepsFromTwelveClockwise) {
    In([] {
        GmClock c;
        GmClockInit(&c, 10);
        HGrModel model = GmClockCreateModel(&c, SQUARE);
        EXPECT_TRUE(model);
        // At 0 five triangles cover the square from twelve round to twelve.
        const Points full = {
            { 10, 10 },
            { 10, 20 },
            { 20, 20 }, //
            { 10, 10 },
            { 20, 20 },
            { 20, 0 }, //
            { 10, 10 },
            { 20, 0 },
            { 0, 0 }, //
            { 10, 10 },
            { 0, 0 },
            { 0, 20 }, //
            { 10, 10 },
            { 0, 20 },
            { 10, 20 },
        };
        EXPECT_EQ(Triangles(c), full);
        // At half time the hand points down: the left half stays covered.
        GmClockSetTimes(&c, 5, 10);
        const Points half = {
            { 10, 10 },
            { 10, 0 },
            { 0, 0 }, //
            { 10, 10 },
            { 0, 0 },
            { 0, 20 }, //
            { 10, 10 },
            { 0, 20 },
            { 10, 20 },
        };
        EXPECT_EQ(Triangles(c), half);
        // A quarter: the hand at three o'clock.
        GmClockSetTimes(&c, 0, 10);
        EXPECT_TRUE(GmClockAdvance(&c, 2.5f));
        ASSERT_EQ(c.vertexCount, 12u);
        EXPECT_FLOAT_EQ(c.points[1].x, 20);
        EXPECT_NEAR(c.points[1].y, 10, 1e-3);
        // Past the total it stops there, and the geometry stays as it was.
        EXPECT_FALSE(GmClockAdvance(&c, 100));
        EXPECT_EQ(c.elapsed, 10);
        EXPECT_EQ(c.vertexCount, 12u);
        EXPECT_FALSE(GmClockAdvance(&c, 1));
        if (model)
            HandleClose(model);
        GmClockTerm(&c);
    });
}

TEST_F(Clock, TimesFromTheServerThatMakeNoSenseDrawNothing) {
    struct Case {
        float elapsed, total;
        unsigned vertices;
        float kept;
    };
    const Case cases[] = {
        { 0, 0, 0, 0 },
        { 1, NAN, 0, 0 },
        { 1, -5, 0, 0 },
        { 1, INFINITY, 0, 0 },
        { 20, 10, 15, 10 }, // clamped to the total: not rewritten from the last sweep
        { -3, 10, 15, 0 }, // clamped to 0: the whole square
        { NAN, 10, 15, 0 },
    };
    In([&] {
        for (const Case & k : cases) {
            SCOPED_TRACE(k.total);
            GmClock c;
            GmClockInit(&c, 10);
            HGrModel model = GmClockCreateModel(&c, SQUARE);
            GmClockSetTimes(&c, k.elapsed, k.total);
            EXPECT_EQ(c.vertexCount, k.vertices);
            EXPECT_EQ(c.elapsed, k.kept);
            if (k.vertices == 0) {
                EXPECT_FALSE(GmClockAdvance(&c, 1));
            }
            if (model)
                HandleClose(model);
            GmClockTerm(&c);
        }
    });
}

TEST_F(Clock, ClocksShareOneMaterialWhileAnyLives) {
    In([] {
        EXPECT_EQ(GmClockGetCount(), 0u);
        GmClock a, b, c;
        GmClockInit(&a, 1);
        GmClockInit(&b, 1);
        GmClockTerm(&a);
        GmClockInit(&c, 1);
        EXPECT_EQ(GmClockGetCount(), 2u);
        HGrModel m = GmClockCreateModel(&c, SQUARE);
        EXPECT_TRUE(m);
        GmClockTerm(&b);
        HGrModel n = GmClockCreateModel(&c, SQUARE);
        EXPECT_TRUE(n);
        for (HGrModel model : { m, n })
            if (model)
                HandleClose(model);
        GmClockTerm(&c);
        EXPECT_EQ(GmClockGetCount(), 0u);
    });
}

} // namespace

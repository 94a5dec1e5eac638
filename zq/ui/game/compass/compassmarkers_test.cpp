// Map markers on the compass: shown by flags and explored ground, their
// alpha by distance, icon pages, server ids of any size, and hit tests.
#include "zq/ui/game/compass/compass.h"
#include "zq/ui/game/compass/compassmarkers.h"

#include "base/rtl/math.h"
#include "zq/char/cli/charcompass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CompassMarkerTest : public testing::Test {
protected:
    CompassMarkers m_markers;
    void SetUp () override {
        CharCliMarkerRemoveAll();
        // Explored map of 4 by 2 blocks, only block (1, 0) explored; the
        // map lies at texel (0, 0) of its world map, 4 by 2 blocks large.
        const uint32_t bits[] = { 0x2 };
        ASSERT_TRUE(CharCliSetMapExplored(4, 2, 1, bits));
        const int32_t explored[4] = { 0, 0, 128, 64 };
        CompassMarkersInit(&m_markers, { 0, 10, 100, 110 }, { 0, 0, 128 * 96, 64 * 96 }, explored);
    }
    void TearDown () override {
        CharCliMarkerRemoveAll();
        CharCliSetMapExplored(0, 0, 0, nullptr);
    }
    static void Marker (uint32_t id, float x, float y, uint32_t flags) {
        CharMarker m = {};
        m.id = id;
        m.x = x;
        m.y = y;
        m.flags = flags;
        ASSERT_TRUE(CharCliMarkerSet(m));
    }
    bool Shown (uint32_t id) {
        auto it = m_markers.entries.find(id);
        return it != m_markers.entries.end() && it->second.shown;
    }
};

TEST_F(CompassMarkerTest, FlagsAndExploredGround) {
    // World y runs up; texel y down from the map's top (y 6144).
    const float explored[2] = { 40 * 96, 6144 - 10 * 96 };
    const float unexplored[2] = { 10 * 96, 6144 - 10 * 96 };
    struct Case {
        const char * what;
        uint32_t flags;
        const float * pos;
        bool shown;
    };
    const Case cases[] = {
        { "flags 0 on explored ground", 0, explored, false },
        { "flags 3 on unexplored ground", 3, unexplored, true },
        { "flags 2 on explored ground", 2, explored, true },
        { "flags 2 on unexplored ground", 2, unexplored, false },
        { "flags 1 alone", 1, explored, false },
    };
    uint32_t id = 1;
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        Marker(id, k.pos[0], k.pos[1], k.flags);
        EXPECT_TRUE(CompassMarkersUpdateMarker(&m_markers, id));
        EXPECT_EQ(Shown(id), k.shown);
        ++id;
    }
    // West, north, east and south of the explored map: unexplored, not an
    // assertion.
    for (MathVec2 p : { MathVec2{ -5000, 3000 }, MathVec2{ 4000, 9000 }, MathVec2{ 40000, 3000 }, MathVec2{ 4000, -9000 } })
        EXPECT_FALSE(CompassMarkersExplored(m_markers, 2, p)) << p.x << ", " << p.y;
    // A bit past the bits the server sent reads as unexplored.
    const uint32_t none[] = { 0 };
    ASSERT_TRUE(CharCliSetMapExplored(4, 2, 0, none));
    EXPECT_FALSE(CompassMarkersExplored(m_markers, 2, { explored[0], explored[1] }));
    // Without an explored map everything counts as explored.
    ASSERT_TRUE(CharCliSetMapExplored(0, 0, 0, none));
    EXPECT_TRUE(CompassMarkersExplored(m_markers, 2, { unexplored[0], unexplored[1] }));
}

TEST_F(CompassMarkerTest, AlphaByDistanceAndHighlight) {
    struct Case {
        float g;
        bool highlighted;
        uint32_t alpha;
    };
    const Case cases[] = {
        { 0.45f, false, 191 },
        { 0, false, 0 },
        { 0.2f, false, 158 },
        { 0.05f, false, 77 },
        { 0.40625f, false, 191 },
        { 0.05f, true, 255 },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.g);
        EXPECT_EQ(CompassMarkerAlpha(k.g, k.highlighted), k.alpha);
    }
    // Drawn: a marker beyond the rim sits on it at 191.
    Marker(5, 40 * 96 + 9000, 3000, 3);
    ASSERT_TRUE(CompassMarkersUpdateMarker(&m_markers, 5));
    CompassMarkersDraw(&m_markers, { 40 * 96, 3000 }, { 0, 1 });
    ASSERT_EQ(m_markers.quads.size(), 1u);
    EXPECT_EQ(m_markers.quads[0].alpha, 191u);
    EXPECT_NEAR(m_markers.quads[0].point.x, (0.5f + COMPASS_DISC_RADIUS) * 100, 1e-3);
    EXPECT_NEAR(m_markers.quads[0].point.y, 60, 1e-3);
    m_markers.highlighted = 5;
    CompassMarkersDraw(&m_markers, { 40 * 96, 3000 }, { 0, 1 });
    EXPECT_EQ(m_markers.quads[0].alpha, 255u);
    // The hit test finds it at its drawn place; beyond reach, nothing.
    MathVec2 at;
    EXPECT_EQ(CompassMarkersHitTest(m_markers, { 90, 61 }, &at), 5u);
    EXPECT_EQ(CompassMarkersHitTest(m_markers, { 80, 60 }, nullptr), 0u);
    EXPECT_EQ(CompassMarkersNearWorld(m_markers, { 40 * 96 + 9000 + 100, 3000 }), 5u);
    EXPECT_EQ(CompassMarkersNearWorld(m_markers, { 40 * 96 + 9000 + 1000, 3000 }), 0u);
}

TEST_F(CompassMarkerTest, SeventeenthIconOpensTheSecondPageAndIdsMayBeLarge) {
    for (uint32_t i = 0; i < 17; ++i) {
        const uint32_t id = i == 16 ? 0xffffffffu : 1000000 + i;
        Marker(id, 100, 100, 3);
        ASSERT_TRUE(CompassMarkersUpdateMarker(&m_markers, id));
    }
    EXPECT_EQ(m_markers.pages, 2u);
    EXPECT_EQ(m_markers.entries.size(), 17u);
    EXPECT_EQ(m_markers.entries[0xffffffffu].slot, 16);
    // A refreshed marker keeps its slot.
    ASSERT_TRUE(CompassMarkersUpdateMarker(&m_markers, 1000003));
    EXPECT_EQ(m_markers.entries[1000003].slot, 3);
    CompassMarkersDraw(&m_markers, { 100, 100 }, { 0, 1 });
    ASSERT_EQ(m_markers.quads.size(), 17u);
    EXPECT_EQ(m_markers.quads[16].page, 1u);
    EXPECT_FLOAT_EQ(m_markers.quads[16].uv.x0, 0);
    EXPECT_FLOAT_EQ(m_markers.quads[5].uv.x0, 0.25f);
    EXPECT_FLOAT_EQ(m_markers.quads[5].uv.y0, 0.25f);
    // A marker that is gone is skipped.
    CharCliMarkerRemove(1000000);
    CompassMarkersDraw(&m_markers, { 100, 100 }, { 0, 1 });
    EXPECT_EQ(m_markers.quads.size(), 16u);
    EXPECT_FALSE(CompassMarkersUpdateMarker(&m_markers, 1000000));
}

} // namespace

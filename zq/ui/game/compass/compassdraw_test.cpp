// Drawings on the compass: a click pings, a drag of one second goes out as
// four batches of at most 16 knots, received lines grow at 25 ms a knot,
// knots are pinned to the 0.375 circle and fade out in five seconds, and
// local ids are reused 7, 6, 5 ... before 8.
#include "zq/ui/game/compass/compass.h"
#include "zq/ui/game/compass/compassdraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Sent {
    int32_t id;
    std::vector<int32_t> knots;
};
std::vector<Sent> s_sent;

bool Record (int32_t id, unsigned count, const int32_t knots[]) {
    s_sent.push_back({ id, std::vector<int32_t>(knots, knots + 2 * count) });
    return true;
}

const CompassDrawView VIEW = { { 0, 10, 100, 110 }, { 0, 0 }, { 0, 1 } };

class CompassDraw : public testing::Test {
protected:
    CompassDrawings m_d;
    uint32_t m_now = 1000;
    void SetUp () override {
        s_sent.clear();
        m_d.send = Record;
        m_d.lastUpdate = m_now;
    }
    void Frame (uint32_t ms) {
        m_now += ms;
        CompassDrawUpdate(&m_d, m_now, VIEW);
    }
};

TEST_F(CompassDraw, AClickPingsAndSendsOneKnot) {
    CompassDrawStart(&m_d, m_now, { 960, 1920 });
    CompassDrawFinish(&m_d, { 960, 1920 });
    ASSERT_EQ(m_d.pings.size(), 1u);
    EXPECT_TRUE(m_d.table.empty());
    Frame(300);
    ASSERT_EQ(s_sent.size(), 1u);
    EXPECT_EQ(s_sent[0].id, 7);
    EXPECT_EQ(s_sent[0].knots, (std::vector<int32_t>{ 10, 20 }));
    // A receiver of one knot of an unknown drawing pings there.
    CompassDrawings other;
    const int32_t knot[2] = { 10, 20 };
    EXPECT_TRUE(CompassDrawReceive(&other, m_now, 5, 7, 1, knot));
    ASSERT_EQ(other.pings.size(), 1u);
    EXPECT_FLOAT_EQ(other.pings[0].x, 960);
    EXPECT_TRUE(other.table.empty());
}

TEST_F(CompassDraw, ADragOfOneSecondGoesOutInFourBatches) {
    CompassDrawStart(&m_d, m_now, { 0, 0 });
    for (int f = 1; f <= 60; ++f) {
        m_now += 16;
        CompassDrawContinue(&m_d, m_now, { (float)f * 20, 0 });
        CompassDrawUpdate(&m_d, m_now, VIEW);
    }
    CompassDrawFinish(&m_d, { 1200, 0 });
    Frame(250);
    ASSERT_EQ(s_sent.size(), 4u);
    unsigned total = 0;
    for (const Sent & s : s_sent) {
        EXPECT_LE(s.knots.size(), 32u);
        EXPECT_EQ(s.id, 7);
        total += (unsigned)s.knots.size() / 2;
    }
    EXPECT_EQ(total, m_d.table.begin()->second.knots.size());
    // The receiver shows each knot 25 ms after the one before.
    CompassDrawings rx;
    rx.lastUpdate = m_now;
    ASSERT_TRUE(CompassDrawReceive(&rx, m_now, 3, 7, (unsigned)s_sent[0].knots.size() / 2, s_sent[0].knots.data()));
    const CompassDrawing * line = CompassDrawFind(rx, 3, 7);
    ASSERT_NE(line, nullptr);
    for (size_t i = 1; i < line->knots.size(); ++i)
        EXPECT_EQ(line->knots[i].time - line->knots[i - 1].time, 25u);
    EXPECT_EQ(line->knots[0].time, m_now + 25);
    // More than 16 knots in one message is refused.
    std::vector<int32_t> many(34, 1);
    EXPECT_FALSE(CompassDrawReceive(&rx, m_now, 3, 8, 17, many.data()));
    EXPECT_EQ(CompassDrawFind(rx, 3, 8), nullptr);
}

TEST_F(CompassDraw, KnotsArePinnedAndFadeInFiveSeconds) {
    // A path from the centre to 9000 units east, beyond the disc.
    const MathVec2 path[] = { { 0, 0 }, { 9000, 0 } };
    CompassDrawShowPath(&m_d, m_now, 2, path);
    Frame(16);
    ASSERT_EQ(m_d.points.size(), 2u);
    EXPECT_NEAR(m_d.points[1].x, (0.5 + 0.375) * 100, 1e-3);
    EXPECT_NEAR(m_d.points[1].y, 50, 1e-3);
    // 8n - 6 vertices and 24 (n - 1) indices.
    EXPECT_EQ(m_d.vertices.size(), 10u);
    EXPECT_EQ(m_d.indices.size(), 24u);
    for (const CompassDrawVertex & v : m_d.vertices) {
        const float dx = (v.x) - 50, dy = v.y - 50;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), 37.5f + 2.0f);
    }
    EXPECT_EQ(m_d.vertices[0].color >> 24, 254u);
    for (int i = 0; i < 320; ++i)
        Frame(16);
    EXPECT_TRUE(m_d.table.empty());
    EXPECT_TRUE(m_d.vertices.empty());
}

TEST_F(CompassDraw, LocalIdsComeFromTheFreeListFirst) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) {
        CompassDrawStart(&m_d, m_now, { 0, 0 });
        ids.push_back(m_d.localId);
        m_now += 30;
        CompassDrawContinue(&m_d, m_now, { 500, 0 });
        CompassDrawFinish(&m_d, { 600, 0 });
        Frame(250);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{ 7, 6, 5, 4, 3, 2, 1, 0, 8 }));
    // A start while knots still wait to go out is ignored.
    CompassDrawStart(&m_d, m_now, { 0, 0 });
    m_now += 30;
    CompassDrawContinue(&m_d, m_now, { 500, 0 });
    CompassDrawFinish(&m_d, { 600, 0 });
    const size_t before = m_d.table.size();
    CompassDrawStart(&m_d, m_now, { 0, 0 });
    EXPECT_EQ(m_d.table.size(), before);
    // After five seconds the lines are gone and their ids are free again.
    for (int i = 0; i < 40; ++i)
        Frame(160);
    EXPECT_TRUE(m_d.table.empty());
    EXPECT_EQ(m_d.freeIds.size(), 10u);
}

} // namespace

// Agent dots at the rim, the locked player, the quest arrow inside and on
// the rim, and the quest effect's alpha and end.
#include "zq/ui/game/compass/compass.h"
#include "zq/ui/game/compass/compasstargets.h"
#include "zq/ui/uitest.h"

#include "zq/ui/game/test/gmavdouble.h"

#include "base/rtl/exe/filetestutil.h"

#include <cmath>
#include <set>

namespace {

// Checks the dot collection against agents set up in the test double, and the quest arrow and
// quest effect on plain structs. The dot test needs the interface fixture, which clears its agents
// again at teardown; the quest tests build their own state and call the steps directly. Expected
// positions come from a disc rectangle 100 wide and high whose y starts at 10, so a forgotten y
// offset shows up.
class CompassTargetTest : public uitest::Interface {
protected:
    void TearDown () override {
        In([] { GmTestAgentClear(); });
        uitest::Interface::TearDown();
    }
    static std::set<uint32_t> Agents (const CompassTargets & t) {
        std::set<uint32_t> agents;
        // A set, so an agent that several groups list counts once.
        for (const CompassDot & d : t.dots)
            agents.insert(d.agent);
        return agents;
    }
};

TEST_F(CompassTargetTest, DotsWithinRangeAndTheLockedPlayer) {
    In([] {
        // Agent 1 stands on the centre, agent 2 exactly 4500 away and agent 3 one unit further,
        // which puts the limit between the last two.
        const float me[3] = { 100, 100, 0 }, at4500[3] = { 100, 4600, 0 }, at4501[3] = { 4601, 100, 0 };
        GmTestAgentSet(1, me, 100);
        GmTestAgentSet(2, at4500, 100);
        GmTestAgentSet(3, at4501, 100);
        CompassTargets t;
        t.rect = { 0, 10, 100, 110 };
        CompassTargetsCollect(&t, { 100, 100 }, { 0, 1 }, 0);
        EXPECT_EQ(Agents(t), (std::set<uint32_t>{ 1, 2 }));
        // North-up, 4500 north is at the disc's top edge in its y.
        for (const CompassDot & d : t.dots)
            if (d.agent == 2) {
                EXPECT_NEAR(d.point.x, 50, 1e-3);
                EXPECT_NEAR(d.point.y, 10 + (0.5f + COMPASS_DISC_RADIUS) * 100, 1e-2);
            }
        // Locked, the player is left out.
        CompassTargetsCollect(&t, { 100, 100 }, { 0, 1 }, 1);
        EXPECT_EQ(Agents(t), (std::set<uint32_t>{ 2 }));
        // Turned by the camera, the dot turns with it.
        CompassTargetsCollect(&t, { 100, 100 }, { 1, 0 }, 1);
        ASSERT_FALSE(t.dots.empty());
        // Agent 1 is excluded and agent 3 out of range, so the first dot is agent 2. Its offset to
        // the north turns to the left edge.
        EXPECT_NEAR(t.dots[0].point.x, (0.5f - COMPASS_DISC_RADIUS) * 100, 1e-2);
    });
}

// A quest target at a position that is no point shows no arrow.
TEST(CompassQuest, ATargetThatIsNoPointClearsTheArrow) {
    CompassTargets t;
    CompassTargetsSetQuest(&t, 5, { 10, 20 }, false);
    EXPECT_TRUE(t.hasQuest);
    EXPECT_EQ(CompassTargetsGetQuest(&t), 5);
    CLogCapture log;
    for (const MathVec2 & p : { MathVec2{ std::nanf(""), 20 }, MathVec2{ 10, INFINITY } }) {
        // A good target goes in first on each round, so the cleared arrow must come from the bad
        // position and not from the round before.
        CompassTargetsSetQuest(&t, 6, { 10, 20 }, false);
        CompassTargetsSetQuest(&t, 7, p, false);
        EXPECT_FALSE(t.hasQuest);
        EXPECT_FALSE(CompassTargetsUpdateQuest(&t, { 0, 0 }, { 0, 1 }, 0.1f));
    }
    EXPECT_TRUE(log.Contains("Compass: quest 7 at a position that is not a point clears the arrow"));
}

TEST(CompassQuest, ArrowInsideAndOnTheRim) {
    CompassTargets t;
    t.rect = { 0, 10, 100, 110 };
    EXPECT_FALSE(CompassTargetsUpdateQuest(&t, { 0, 0 }, { 0, 1 }, 0.1f));
    t.hasQuest = true;
    struct Case {
        const char * what;
        MathVec2 pos;
        bool inside;
        uint32_t alphaMin, alphaMax;
        float pulseMin, pulseMax;
    };
    // The rim case has to stay last: the point and angle checks after the loop read the arrow it
    // leaves behind.
    const Case cases[] = {
        { "10 units away: faint", { 10, 0 }, true, 0, 10, 0.8f, 1.2f },
        { "halfway", { 2250, 0 }, true, 255, 255, 0.8f, 1.2f },
        { "far east: on the rim", { 20000, 0 }, false, 255, 255, 1.4f, 1.6f },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        t.questPos = k.pos;
        // The pulse bounds span the sine's full swing, 1 +- 0.2 inside and 1.5 +- 0.1 on the rim,
        // so they hold whatever the spin is.
        ASSERT_TRUE(CompassTargetsUpdateQuest(&t, { 0, 0 }, { 0, 1 }, 0.37f));
        EXPECT_EQ(t.arrow.inside, k.inside);
        EXPECT_GE(t.arrow.alpha, k.alphaMin);
        EXPECT_LE(t.arrow.alpha, k.alphaMax);
        EXPECT_GE(t.arrow.pulse, k.pulseMin);
        EXPECT_LE(t.arrow.pulse, k.pulseMax);
    }
    // On the rim, pointing outwards (east).
    EXPECT_NEAR(t.arrow.point.x, (0.5f + COMPASS_DISC_RADIUS) * 100, 1e-2);
    // Due east has no y offset, so the arrow is on the middle row: 10 + 0.5 * 100 = 60.
    EXPECT_NEAR(t.arrow.point.y, 60, 1e-2);
    // Spin is added to the angle only inside, so on the rim the angle is the bare direction.
    EXPECT_NEAR(t.arrow.angle, 0, 1e-4);
    // One turn of the spin in 16 seconds.
    const float spin = t.spin;
    // 16 seconds take off exactly 2 * PI and the wrap adds it back.
    CompassTargetsUpdateQuest(&t, { 0, 0 }, { 0, 1 }, 16);
    EXPECT_NEAR(t.spin, spin, 1e-3);
}

TEST(CompassQuest, EffectFadesInSwellsAndEnds) {
    CompassQuestEffect e;
    bool done = false;
    uint32_t color = 0;
    // Ten steps reach time 0.1, where the fade-in is complete: 0.85 * 255 = 216.75, floored to
    // 216.
    for (int i = 0; i < 10; ++i)
        color = CompassQuestEffectStep(&e, 0.01f, &done);
    EXPECT_EQ(color >> 24, 216u);
    EXPECT_EQ(color & 0xffffff, 0xff8019u);
    float peak = e.scale;
    // These steps bring the time to about 0.5, the end of the half in which the scale heads for 1.
    for (int i = 0; i < 40; ++i)
        CompassQuestEffectStep(&e, 0.01f, &done);
    EXPECT_GT(e.scale, peak);
    peak = e.scale;
    // Now at about 0.99, the scale has been shrinking for half a second but the effect is not
    // over.
    for (int i = 0; i < 49; ++i)
        CompassQuestEffectStep(&e, 0.01f, &done);
    EXPECT_LT(e.scale, peak);
    EXPECT_FALSE(done);
    // Passes 1 second, so the fade is at its end and the alpha is 0.
    color = CompassQuestEffectStep(&e, 0.02f, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(color >> 24, 0u);
}

} // namespace

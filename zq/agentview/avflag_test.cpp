// Flags and the ground cursor: placed on the ground, moved by placing
// again, flags refused past the last, only taken away while the agents are
// hidden, and their slot freed when the ghost ends by itself.
#include "zq/agentview/avflag.h"

#include "zq/agentview/avghost.h"
#include "zq/agentview/avselect.h"

#include "zq/agentview/test/avrecordtest.h"

#include "base/rtl/exe/filetestutil.h"

using namespace avtest;

namespace {

class Flag : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        AvTriggerClockReset();
        AvMapDoubleSetSlope(0, 0, -40);
    }
    void TearDown () override {
        AvFlagShutdown();
        AvGhostClearAll();
        AvTriggerClearAll();
        AvActionPoolsClear();
        AgentView::TearDown();
    }
    static void Run (float seconds) {
        AvTriggerUpdate(seconds);
        TArray<HGrModel> list;
        AvGhostUpdateAll(seconds, &list);
    }
};

TEST_F(Flag, APlacedFlagStandsOnTheGroundAndMovesWhenPlacedAgain) {
    AvFlagPlace(3, { 100, 200, 0, 0 });
    AvGhost * first = AvFlagGetGhost(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->position.x, 100);
    EXPECT_EQ(first->position.z, -40);
    EXPECT_EQ(first->flags & ~GHOST_FLAG_MOVED, AV_FLAG_GHOST_FLAGS);
    EXPECT_EQ(AvFlagGetGhost(2), nullptr);
    AvFlagPlace(3, { 500, 600, 0, 0 });
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    ASSERT_NE(AvFlagGetGhost(3), nullptr);
    EXPECT_EQ(AvFlagGetGhost(3)->position.y, 600);
    // Endless until taken away.
    Run(1000);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    AvFlagRemove(3);
    EXPECT_EQ(AvFlagGetGhost(3), nullptr);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    AvFlagRemove(3);
    // The compass's calls are the same flags.
    AvSetCommandFlag(3, { 7, 8, 0, 0 });
    ASSERT_NE(AvFlagGetGhost(3), nullptr);
    EXPECT_EQ(AvFlagGetGhost(3)->position.x, 7);
    AvClearCommandFlag(3);
    EXPECT_EQ(AvFlagGetGhost(3), nullptr);
}

TEST_F(Flag, FlagsPastTheLastAreRefused) {
    CLogCapture log;
    AvFlagPlace(AV_FLAGS, { 1, 1, 0, 0 });
    AvFlagRemove(1000);
    EXPECT_TRUE(log.Contains("Flag 8 refused"));
    EXPECT_TRUE(log.Contains("Flag 1000 refused"));
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    AvFlagPlace(AV_FLAGS - 1, { 1, 1, 0, 0 });
    EXPECT_NE(AvFlagGetGhost(AV_FLAGS - 1), nullptr);
}

TEST_F(Flag, WhileHiddenPlacingOnlyTakesTheFlagAway) {
    AvFlagPlace(0, { 1, 1, 0, 0 });
    ManagerHideAgents();
    AvFlagPlace(0, { 2, 2, 0, 0 });
    EXPECT_EQ(AvFlagGetGhost(0), nullptr);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
    ManagerShowAgents();
}

TEST_F(Flag, AGhostEndingByItselfFreesItsSlot) {
    AvFlagPlace(5, { 1, 1, 0, 0 });
    AvGhostFadeOut(AvFlagGetGhost(5), 0);
    Run(0.1f);
    Run(0.1f);
    EXPECT_EQ(AvFlagGetGhost(5), nullptr);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
}

using Cursor = Flag;

TEST_F(Cursor, TheCursorPlaysOnceAndAnotherReplacesIt) {
    AvSetTargetCursor({ 10, 20, 0, 0 });
    AvGhost * first = SelectGetCursor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->position.y, 20);
    EXPECT_EQ(first->position.z, -40);
    AvSetTargetCursor({ 30, 40, 0, 0 });
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    ASSERT_NE(SelectGetCursor(), nullptr);
    EXPECT_EQ(SelectGetCursor()->position.x, 30);
    // It plays its sequence once (a placeholder here, without rows: no
    // time at all), then it ends and is forgotten.
    Run(1.1f);
    Run(0.1f);
    EXPECT_EQ(SelectGetCursor(), nullptr);
    // None while the agents are hidden.
    ManagerHideAgents();
    AvSetTargetCursor({ 1, 1, 0, 0 });
    EXPECT_EQ(SelectGetCursor(), nullptr);
    ManagerShowAgents();
}

} // namespace

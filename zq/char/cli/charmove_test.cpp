// The controlled character's own moves in a client world of its own (no
// server): it moves while a move of its own is under way and stands once
// the world brings it to rest.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charworld.h"

#include "engine/agent/agent.h"
#include "engine/agent/agint.h"
#include "engine/agent/test/agmapdouble.h"

#include "base/rtl/prop.h"
#include "base/rtl/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr AgentId ME = 30;
constexpr uint32_t PLAYER = 5;

class CharMoving : public testing::Test {
protected:
    void SetUp () override {
        m_previous = PropContextGet();
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        TimeContextSet(TIME_EPOCH_FILETIME, 5000);
        AgentMapDoubleClear();
        CharCliWorldRegister();
        const float rect[4] = { 0, 0, 20000, 20000 };
        AgentSetWorldRect(rect);
        AgentMsgCreateRec m = {};
        m.id = AGENT_MSG_CREATE;
        m.agent = ME;
        m.defValue = PLAYER;
        m.definition = ZQ_AGENTDEF_CHAR;
        m.flags = AGENT_FLAG_COLLIDE;
        m.x = 1000;
        m.y = 1000;
        m.dirX = 1;
        m.facing = 1;
        m.maxSpeed = 300;
        m.moveSpeed = 1;
        m.boundingRadius = 20;
        m.teamRadius = 10;
        m.targetX = m.targetY = m.segX = m.segY = INFINITY;
        AgentMsgHandle(&m, sizeof(m));
        ASSERT_TRUE(AgentIsValid(ME));
        CharCliAgentSetControlled(ME);
    }
    void TearDown () override {
        CharCliAgentSetControlled(0);
        AgentUpdate(true);
        PropContextDestroy(m_context);
        PropContextSet(m_previous);
        AgentMapDoubleClear();
    }
    // The server's clock and the client world's run on together (the
    // world's notices are delivered).
    static void Pass (int ms) {
        for (int t = 0; t < ms; t += 100) {
            const uint32_t time[] = { AGENT_MSG_TIME, 100 };
            AgentMsgHandle(time, sizeof(time));
            AgentAdvanceTime(100);
        }
    }

    PropContext * m_previous = nullptr;
    PropContext * m_context = nullptr;
};

// A walk to a point and a walk in a direction each move the character
// until it arrives, and it stands there: the turn keys may turn it again.
TEST_F(CharMoving, AWalkOfItsOwnMovesUntilItArrives) {
    struct Case {
        const char * what;
        std::function<void()> walk;
        float x, y;
    };
    const Case cases[] = {
        { "to a point", [] { CharCliMoveToPoint({ 1300, 1000, 0, 0 }); }, 1300, 1000 },
        { "in a direction", [] { CharCliMoveInDirection({ 0, 1 }, 300, 1, 0, true); }, 1300, 1300 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CharCliIsMoving());
        c.walk();
        EXPECT_TRUE(CharCliIsMoving());
        EXPECT_EQ(CharCliControlledGetFlags() & CHAR_RECORD_FLAG_MOVING, CHAR_RECORD_FLAG_MOVING);
        Pass(500);
        EXPECT_TRUE(CharCliIsMoving()) << "still on the way";
        Pass(1500);
        const AgentPoint p = AgentGetPoint(ME);
        EXPECT_NEAR(p.x, c.x, 1.0f);
        EXPECT_NEAR(p.y, c.y, 1.0f);
        EXPECT_FALSE(CharCliIsMoving()) << "arrived";
    }
}

// A stop ends the move at once; the notice of the ended move, coming
// after a new move has begun, leaves the new one under way.
TEST_F(CharMoving, AStopEndsTheMoveAndItsLateNoticeKeepsTheNextOne) {
    CharCliMoveToPoint({ 1600, 1000, 0, 0 });
    Pass(200);
    CharCliStopMoving();
    EXPECT_FALSE(CharCliIsMoving());
    CharCliMoveToPoint({ 1000, 1600, 0, 0 });
    EXPECT_TRUE(CharCliIsMoving());
    AgentAdvanceTime(0);
    AgentAdvanceTime(1);
    EXPECT_TRUE(CharCliIsMoving()) << "the stop's notice came after the new move";
    Pass(3000);
    EXPECT_FALSE(CharCliIsMoving());
}

// A move the world does not make (outside it, of a blocked character)
// leaves the character standing; a new controlled character stands.
TEST_F(CharMoving, AMoveNotMadeLeavesItStanding) {
    CharCliMoveToPoint({ 1e9f, 1000, 0, 0 });
    EXPECT_FALSE(CharCliIsMoving());
    CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
    CharCliMoveInDirection({ 1, 0 }, 300, 1, 0, true);
    EXPECT_FALSE(CharCliIsMoving());
    CharCliControlledSetFlags(0);
    CharCliMoveToPoint({ 1300, 1000, 0, 0 });
    EXPECT_TRUE(CharCliIsMoving());
    CharCliAgentSetControlled(ME);
    EXPECT_FALSE(CharCliIsMoving()) << "control taken again";
}

} // namespace

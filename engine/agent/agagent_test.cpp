/*
 * The tests create, move and remove agents through the helpers of the AgentTest fixture, then
 * inspect the records of both worlds, the notices their owners received and the log. Each agent
 * has a sync and a client record, but notices come from the sync one alone. Removal has two
 * stages: the record is first marked and leaves the world, and it is deleted when its removal
 * notice is delivered. Several tests look at the state between the two.
 */
#include "engine/agent/agtestutil.h"

#include "net/msg/msg.h"

#include <cmath>

namespace {

// The channel registered before the entry is emptied at the end of the run.
class ChannelEnvironment : public testing::Environment {
public:
    void TearDown () override { MsgChannelDestroyAll(); }
};
// The initialiser registers the environment before the tests run. GoogleTest takes ownership of
// the object and calls its TearDown after the last test.
testing::Environment * const s_channels = testing::AddGlobalTestEnvironment(new ChannelEnvironment);

using AgentRecords = AgentTest;

TEST_F(AgentRecords, CreatedInBothWorldsWithCellsAndATimerAtOnce) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(7, 1000, 1000)));
    Agent & s = Sync(7);
    Agent & c = Client(7);
    EXPECT_EQ(s.m_world, WORLD_SYNC);
    EXPECT_EQ(c.m_world, WORLD_CLIENT);
    EXPECT_TRUE(s.m_flags & INTERNAL_FLAG_IN_WORLD);
    EXPECT_FALSE(s.m_cells[0].IsEmpty());
    EXPECT_FALSE(c.m_cells[1].IsEmpty());
    // Standing: the obstacle and contact checks are due now.
    EXPECT_TRUE(s.IsQueued());
    // Setting the low six bits moves the due time to the last millisecond of its block of 64: a
    // time of 100 would give 127.
    EXPECT_EQ(s.GetTargetMs(), SyncTime() | 63);
    // Two records were made, yet there is one notice.
    ASSERT_EQ(AgentTestNotes().size(), 1u);
    EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_CREATED);
    EXPECT_EQ(AgentTestNotes()[0].agent, 7u);
    EXPECT_TRUE(AgentIsValid(7));
    unsigned def = 0;
    void * owner = nullptr;
    EXPECT_TRUE(AgentGetDef(7, &def, &owner));
    EXPECT_EQ(def, 1u);
    EXPECT_EQ(owner, reinterpret_cast<void *>(7 * 16));
    // Both start at 1 so that the zeros below must have been written by the call.
    float vx = 1, vy = 1;
    AgentGetVelocity(7, &vx, &vy);
    EXPECT_EQ(vx, 0.0f);
    EXPECT_EQ(vy, 0.0f);
}

TEST_F(AgentRecords, RemovedOnceThenDeletedWhenTheRemovalIsDelivered) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(3, 500, 500)));
    // The hook runs during delivery, when the sync record is still found but no longer counts as
    // valid. Both records are gone by the time the send returns.
    AgentTestHook() = [] (const AgentNotify & n) {
        if (n.code == AGENT_NOTIFY_REMOVED) {
            // Still there while its owner hears of it.
            EXPECT_NE(AgentFind(WORLD_SYNC, n.agent), nullptr);
            EXPECT_FALSE(AgentIsValid(n.agent));
        }
    };
    AgentSend({ AGENT_MSG_REMOVE, 3 });
    EXPECT_EQ(AgentFind(WORLD_SYNC, 3), nullptr);
    EXPECT_EQ(AgentFind(WORLD_CLIENT, 3), nullptr);
    EXPECT_FALSE(AgentIsValid(3));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ AGENT_NOTIFY_CREATED, AGENT_NOTIFY_REMOVED }));
    // A second removal names no agent: refused, nothing posted.
    AgentSend({ AGENT_MSG_REMOVE, 3 });
    EXPECT_EQ(AgentTestNotes().size(), 2u);
    EXPECT_TRUE(LoggedContains(L"no such agent"));
}

// The ids are created out of order, so the expected 9, 5, 2 can come only from the walk down the
// slots and not from the order of creation.
TEST_F(AgentRecords, UpdateRemovesEveryAgentHighestIdFirst) {
    for (AgentId id : { 2u, 9u, 5u })
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id, 100.0f * id, 100)));
    // Drops the three creation notices so that the count below covers removals alone.
    AgentTestNotes().clear();
    // A notify message that names agent 0 stands for all agents here and leads to their removal.
    AgentSend({ AGENT_MSG_NOTIFY, 0, 0 });
    // Removed but not yet delivered.
    for (AgentId id : { 2u, 9u, 5u }) {
        ASSERT_NE(AgentFind(WORLD_SYNC, id), nullptr);
        EXPECT_TRUE(Sync(id).m_flags & INTERNAL_FLAG_DESTROYING);
        EXPECT_FALSE(AgentIsValid(id));
    }
    EXPECT_TRUE(AgentTestNotes().empty());
    AgentNotifyDispatch();
    ASSERT_EQ(AgentTestNotes().size(), 3u);
    EXPECT_EQ(AgentTestNotes()[0].agent, 9u);
    EXPECT_EQ(AgentTestNotes()[1].agent, 5u);
    EXPECT_EQ(AgentTestNotes()[2].agent, 2u);
    EXPECT_EQ(AgentFind(WORLD_SYNC, 9), nullptr);
}

// The target is (1500, 1000) on plane 0. A segment ending at 1300 falls short of it, and one
// ending at the same position on plane 1 differs by plane alone; either makes a detour. Only a
// full match does not.
TEST_F(AgentRecords, AMovingAgentWithItsSegmentShortOfItsTargetStartsAsADetour) {
    struct Case {
        float segX, segY;
        uint32_t segPlane;
        bool detour;
    };
    const Case cases[] = {
        { 1300, 1000, 0, true },
        { 1500, 1000, 1, true },
        { 1500, 1000, 0, false },
    };
    AgentId id = 1;
    for (const Case & k : cases) {
        SCOPED_TRACE(id);
        AgentMsgCreateRec m = AgentCreateRec(id, 1000, 1000);
        m.timeStopMovement = SyncTime() + 1000;
        m.velX = 300;
        m.targetX = 1500, m.targetY = 1000;
        m.segX = k.segX, m.segY = k.segY, m.segPlane = k.segPlane;
        ASSERT_TRUE(AgentTestCreate(m));
        EXPECT_EQ((Sync(id).m_flags & INTERNAL_FLAG_DETOUR) != 0, k.detour);
        EXPECT_TRUE(Sync(id).IsMoving());
        ++id;
    }
}

// With the sync clock at 1000 and the stop at 1500, 500 remain, which the client record counts
// from its own clock. The point time is copied unshifted into both.
TEST_F(AgentRecords, ClientWorldTimesAreShiftedToTheClientClock) {
    AgentSendTime(1000);
    AgentMsgCreateRec m = AgentCreateRec(4, 1000, 1000);
    m.timeStopMovement = 1500;
    m.velX = 300;
    m.targetX = m.segX = 1150, m.targetY = m.segY = 1000;
    m.pointTime = 1000;
    ASSERT_TRUE(AgentTestCreate(m));
    EXPECT_EQ(Sync(4).m_timeStopMovement, 1500u);
    EXPECT_EQ(Client(4).m_timeStopMovement, 500u + ClientTime());
    EXPECT_EQ(Client(4).m_pointTime, 1000u);
}

// Records that break the server's rules never reach an agent.
TEST_F(AgentRecords, CreationsThatBreakTheServersRulesAreRefused) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 100, 100)));
    struct Case {
        const char * what;
        void (*edit)(AgentMsgCreateRec & m);
    };
    const Case cases[] = {
        { "id 0", [] (AgentMsgCreateRec & m) { m.agent = 0; } },
        { "id past the bound", [] (AgentMsgCreateRec & m) { m.agent = AGENT_ID_LIMIT; } },
        { "id 0xFFFFFFFF", [] (AgentMsgCreateRec & m) { m.agent = 0xFFFFFFFF; } },
        { "occupied", [] (AgentMsgCreateRec & m) { m.agent = 1; } },
        { "definition 0", [] (AgentMsgCreateRec & m) { m.definition = 0; } },
        { "definition 9", [] (AgentMsgCreateRec & m) { m.definition = 9; } },
        { "definition without factory", [] (AgentMsgCreateRec & m) { m.definition = 4; } },
        { "point outside", [] (AgentMsgCreateRec & m) { m.x = 30000; } },
        { "point infinite", [] (AgentMsgCreateRec & m) { m.x = m.y = INFINITY; } },
        { "point NaN", [] (AgentMsgCreateRec & m) { m.y = NAN; } },
        { "team radius above body", [] (AgentMsgCreateRec & m) { m.teamRadius = 30; } },
        { "radius NaN", [] (AgentMsgCreateRec & m) { m.boundingRadius = NAN; } },
        { "speed 0", [] (AgentMsgCreateRec & m) { m.moveSpeed = 0; } },
        { "speed 2", [] (AgentMsgCreateRec & m) { m.moveSpeed = 2; } },
        { "max speed negative", [] (AgentMsgCreateRec & m) { m.maxSpeed = -1; } },
        { "facing 16", [] (AgentMsgCreateRec & m) { m.facing = 16; } },
        { "moving to nowhere", [] (AgentMsgCreateRec & m) { m.timeStopMovement = 50; } },
        { "rotation in the past", [] (AgentMsgCreateRec & m) { m.timeRotationEnd = 0x80000000u; } },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        Logged();
        AgentMsgCreateRec m = AgentCreateRec(2, 200, 200);
        k.edit(m);
        // The send still returns 1 for a refused record.
        EXPECT_EQ(AgentSendRec(&m, sizeof(m)), 1u);
        EXPECT_EQ(AgentFind(WORLD_SYNC, 2), nullptr);
        EXPECT_TRUE(LoggedContains(L"refused"));
    }
    // Slots 0 and 1 exist because of agent 1. No refused id has made the array grow, not even
    // 0xFFFFFFFF, for which id + 1 would wrap to 0.
    EXPECT_EQ(AgentCtx().world[WORLD_SYNC].agentArray.Count(), 2u);
}

// Definition 3 supplies a factory but no function to notify. Delivery must still delete the
// records, or the second creation would find the slot occupied.
TEST_F(AgentRecords, ADefinitionWithoutNotifyFunctionHearsNothing) {
    AgentMsgCreateRec m = AgentCreateRec(6, 300, 300);
    m.definition = 3;
    ASSERT_TRUE(AgentTestCreate(m));
    AgentSend({ AGENT_MSG_NOTIFY, 6, 77 });
    AgentSend({ AGENT_MSG_REMOVE, 6 });
    EXPECT_TRUE(AgentTestNotes().empty());
    // Its records are deleted all the same, and the id serves again.
    EXPECT_EQ(AgentFind(WORLD_SYNC, 6), nullptr);
    EXPECT_EQ(AgentFind(WORLD_CLIENT, 6), nullptr);
    EXPECT_TRUE(AgentTestCreate(m));
}

TEST_F(AgentRecords, WorldRectGrowsBy1024AndSetsTheCells) {
    const float rect[4] = { -5000, 100, 3000, 4196 };
    AgentSetWorldRect(rect);
    const float * d = AgentCtx().worldDims;
    EXPECT_EQ(d[0], -6024.0f);
    EXPECT_EQ(d[1], -924.0f);
    EXPECT_EQ(d[2], 4024.0f);
    EXPECT_EQ(d[3], 5220.0f);
    // The upper bounds lie one past the last cell: 4024 falls in cell 1 and gives 2, 5220 falls in
    // cell 2 and gives 3. Below zero the cells round down, so -924 gives -1.
    const AgentCellRect & dims = AgentCtx().world[WORLD_CLIENT].map.m_dims;
    EXPECT_EQ(dims.x0, -3);
    EXPECT_EQ(dims.y0, -1);
    EXPECT_EQ(dims.x1, 2);
    EXPECT_EQ(dims.y1, 3);
}

// The huge values go to the limits and the NaN becomes 0. The world therefore ends at y = 0, and
// the agent at y = -1000 is still inside.
TEST_F(AgentRecords, AHugeWorldRectIsClampedToTheCells) {
    const float rect[4] = { -1e9f, -1e9f, 1e9f, NAN };
    AgentSetWorldRect(rect);
    EXPECT_TRUE(LoggedContains(L"clamped"));
    const AgentCellRect & dims = AgentCtx().world[WORLD_SYNC].map.m_dims;
    EXPECT_EQ(dims.x0, -128);
    EXPECT_EQ(dims.x1, 127);
    EXPECT_TRUE(AgentTestCreate(AgentCreateRec(1, 250000, -1000)));
}

// A factory that gives visibility radii, as a server's would.
void RadiiFactory (AgentId agent, uint32_t, const void *, AgentNotifyFunc * func, void ** owner, float * radii, uint32_t * masks) {
    // The usual test factory fills in the notify function and the owner; only the radius and mask
    // are added after it.
    AgentTestFactory(agent, 0, nullptr, func, owner, radii, masks);
    radii[0] = 500;
    masks[0] = 2;
}

// CreateInWorld logs the factory's radius of 500 and drops it, so the second rectangle stays equal
// to the first in both worlds.
TEST_F(AgentRecords, ClientAgentsKeepNoVisibilityRadii) {
    AgentRegisterDef(2, RadiiFactory);
    AgentMsgCreateRec m = AgentCreateRec(1, 1000, 1000);
    m.definition = 2;
    ASSERT_TRUE(AgentTestCreate(m));
    EXPECT_TRUE(LoggedContains(L"visibility radii"));
    // The sight area is the body's.
    EXPECT_EQ(Sync(1).m_cells[1], Sync(1).m_cells[0]);
    EXPECT_EQ(Client(1).m_cells[1], Client(1).m_cells[0]);
}

// The agent stands in cell 2 on both axes, and its rectangle ends one past that. The move to x =
// 8000 then shows that the rebuilt map also follows later movement: x goes to cell 3 while y
// stays.
TEST_F(AgentRecords, ANewWorldRectRegistersThePlacedAgentsAgain) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 5000, 5000)));
    const float rect[4] = { 4000, 4000, 9000, 9000 };
    AgentSetWorldRect(rect);
    EXPECT_EQ(Sync(1).m_cells[0], (AgentCellRect{ 2, 2, 3, 3 }));
    AgentSendMove(1, 8000, 5000);
    // The clock is set far enough ahead for the agent to have arrived.
    AgentSendTime(20000);
    EXPECT_EQ(Sync(1).m_point.x, 8000.0f);
    EXPECT_EQ(Sync(1).m_cells[0], (AgentCellRect{ 3, 2, 4, 3 }));
}

} // namespace

/*
 * Checks how the client world's clock and agents follow the server's messages. A test feeds in
 * messages with the AgentSend helpers, walks the client's agent with AgentMoveTo, then reads both
 * copies of an agent through Client() and Sync(). Time passes on the client through
 * AgentAdvanceTime, which also runs the tracker, or by advancing the client's timer queue
 * directly. Lag, clock offset and per-agent history are read from the context that AgentCtx()
 * returns.
 */
#include "engine/agent/agtestutil.h"

#include "net/msg/msg.h"

namespace {

using AgentTracking = AgentTest;

AgentTimerQueue & ClientQueue () {
    return AgentCtx().world[WORLD_CLIENT].timerQueue;
}

AgentPoint P (float x, float y) {
    return { x, y, 0, 0 };
}

unsigned HistoryLength (AgentId id) {
    unsigned n = 0;
    for (const AgentHistoryNode * node = AgentCtx().trackStates[id].history; node; node = node->next)
        ++n;
    return n;
}

// The lag thresholds apply to the lag with this step's elapsed time added: 1230 + 20 = 1250 still
// runs at full rate, 2240 + 10 = 2250 at half, and 3240 + 10 = 3250 stands still. An offset of 300
// adds one ms in 32, while 250 adds none.
TEST_F(AgentTracking, TheRateFollowsTheOffsetAndTheLag) {
    struct Case {
        uint32_t lag;
        int32_t offset;
        uint32_t elapsed, scaled;
    };
    const Case cases[] = {
        { 0, 0, 20, 20 },
        { 0, 300, 32, 33 },
        { 0, -60, 32, 31 },
        { 0, 250, 32, 32 },
        { 1230, 0, 20, 20 }, // 1250: 32
        { 2240, 0, 10, 5 }, // 2250: 16
        { 3240, 0, 10, 0 }, // 3250: stopped
        { 3000, 0, 32, 4 }, // 3032: 32 - 57
    };
    AgentContext & ctx = AgentCtx();
    for (const Case & k : cases) {
        SCOPED_TRACE(testing::Message() << k.lag << " " << k.offset);
        ctx.lag = k.lag;
        ctx.timeOffset = k.offset;
        // The cases share one context, so a remainder left by one case would shift the rounding of
        // the next.
        ctx.tracker.m_rateRemainder = 0;
        uint32_t e = k.elapsed;
        AgentTrackRateStep(&e);
        EXPECT_EQ(e, k.scaled);
    }
}

TEST_F(AgentTracking, TwentyMsAdvancesBehindTheServerCarryTheirRemainders) {
    AgentCtx().timeOffset = 300;
    const uint32_t t0 = ClientTime();
    for (unsigned i = 0; i < 32; ++i)
        AgentAdvanceTime(20);
    // 32 steps of 20 ms are 640 ms, and one extra ms in 32 makes 20 more. A single step earns only
    // 20/32 ms, so a step that dropped its remainder would leave the clock at 640.
    EXPECT_EQ(ClientTime() - t0, 660u);
}

TEST_F(AgentTracking, ATimeMessageFarAheadJumpsTheClient) {
    AgentSendTime(1500);
    EXPECT_EQ(ClientTime(), 1500u);
    EXPECT_EQ(AgentCtx().timeOffset, 0);
    // The server's clock is now at 1500 + 900 = 2400. A gap of 900 is not enough for a jump, so
    // the client stays at 1500 and the gap is kept as the offset.
    AgentSendTime(900);
    EXPECT_EQ(ClientTime(), 1500u);
    EXPECT_EQ(AgentCtx().timeOffset, 900);
}

TEST_F(AgentTracking, AClientFarAheadTakesTheServersTime) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentMoveTo(1, P(1300, 1000), 1, 1, 0);
    AgentTimerQueueAdvance(ClientQueue(), 500);
    // The second argument is a span, not a time of day: 500 and then 10500 put the client clock at
    // 11000, far ahead of a server that has sent no time yet.
    AgentTimerQueueAdvance(ClientQueue(), 11000 - 500);
    EXPECT_FALSE(Client(1).IsMoving());
    // At 300 units a second these 3700 units take over 12 seconds, so the movement is still
    // pending when the time message arrives.
    AgentMoveTo(1, P(5000, 1000), 1, 1, 0);
    AgentSendTime(100);
    // Every pending timer fired: the movement is over; the clock is the server's.
    EXPECT_FALSE(Client(1).IsMoving());
    EXPECT_EQ(ClientTime(), 100u);
    EXPECT_EQ(AgentCtx().timeOffset, 0);
    EXPECT_EQ(AgentGetPoint(1).x, 5000.0f);
}

// A case sets the client agent off units beside its history; placed tells whether it is put back
// on the history or walks on from where it is.
struct Steer {
    float off;
    bool placed;
};

TEST_F(AgentTracking, AClientAgentOffItsHistoryIsSteeredOrPlaced) {
    const Steer cases[] = { { 20, false }, { 30, true } };
    AgentId id = 1;
    for (const Steer & k : cases) {
        SCOPED_TRACE(k.off);
        // Each case has its own agent on its own row, 1000 units apart, so the first case leaves
        // nothing behind for the second.
        const float y = 1000.0f * id;
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id, 1000, y)));
        Client(id).SetPoint(P(1000, y + k.off));
        AgentSendMove(id, 2000, y);
        EXPECT_FALSE(Client(id).IsMoving());
        // The message moved only the server's agent; the client's follows when the tracker runs.
        // Zero ms runs the tracker without walking the agent, so the point below can be compared
        // exactly: 1020 stays 1020, but 2030 goes back to 2000.
        AgentAdvanceTime(0);
        const Agent & c = Client(id);
        EXPECT_TRUE(c.IsMoving());
        EXPECT_EQ(c.m_point.y, k.placed ? y : y + k.off);
        EXPECT_EQ(c.m_targetPoint.x, 2000.0f);
        EXPECT_EQ(c.m_targetPoint.y, y);
        ++id;
    }
}

// The player's agent walks (1000, 1000) -> (1150, 1000) -> (1150, 1150)
// and heads for (2000, 1150); the server's agent stands at (1150, 1100).
class AgentControl : public AgentTest {
protected:
    void SetUp () override {
        AgentTest::SetUp();
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(2, 5000, 5000)));
        AgentSendMove(1, 1150, 1100);
        // The server's agent has about 180 units to walk, some 600 ms at 300 units a second, so
        // 900 ms bring it to a stand.
        AgentSendTime(900);
        ASSERT_FALSE(Sync(1).IsMoving());
        AgentMoveTo(1, P(1300, 1000), 1, 1, 0);
        // 500 ms cover 150 units, which gives the corners of the path: (1150, 1000) here and
        // (1150, 1150) after the next leg.
        AgentTimerQueueAdvance(ClientQueue(), 500);
        AgentMoveTo(1, P(1150, 1500), 1, 1, 0);
        AgentTimerQueueAdvance(ClientQueue(), 500);
        AgentMoveTo(1, P(2000, 1150), 1, 1, 0);
        ASSERT_EQ(HistoryLength(1), 3u);
        ASSERT_TRUE(AgentCtx().trackStates[1].clientControlled);
    }
};

TEST_F(AgentControl, AServerMovementOnTheWalkedPathKeepsControlAndTrims) {
    // The server's agent sets out from (1150, 1100), a point on the second leg. The history before
    // that leg is no longer needed, which takes the count from 3 to 2.
    AgentSendMove(1, 1150, 1300);
    EXPECT_TRUE(AgentCtx().trackStates[1].clientControlled);
    EXPECT_EQ(HistoryLength(1), 2u);
    // The client agent keeps its own movement; the server's moved alone.
    EXPECT_EQ(Client(1).m_targetPoint.x, 2000.0f);
    EXPECT_EQ(Sync(1).m_targetPoint.y, 1300.0f);
}

TEST_F(AgentControl, AServerMovementFarFromThePathResyncsEveryAgent) {
    // This movement too starts on the walked path, so control is still held until the server's
    // agent has gone astray.
    AgentSendMove(1, 1150, 1550);
    ASSERT_TRUE(AgentCtx().trackStates[1].clientControlled);
    // The server's agent arrives 400 units from the client's path, and
    // farther from the client agent: the client world takes the server's.
    AgentSendTime(1500);
    EXPECT_FALSE(AgentCtx().trackStates[1].clientControlled);
    const Agent & c = Client(1);
    EXPECT_FALSE(c.IsMoving());
    EXPECT_EQ(c.m_point.x, 1150.0f);
    EXPECT_EQ(c.m_point.y, 1550.0f);
    EXPECT_EQ(ClientTime(), SyncTime());
    // From now on the tracker steers it after the server's movements.
    AgentSendMove(1, 1150, 5000);
    AgentAdvanceTime(0);
    EXPECT_EQ(c.m_targetPoint.y, 5000.0f);
}

TEST_F(AgentControl, APlacementReleasesControlInBothWorlds) {
    AgentSend({ AGENT_MSG_SET_POINT, 1, MathFloatBits(3000), MathFloatBits(3000), 0 });
    EXPECT_FALSE(AgentCtx().trackStates[1].clientControlled);
    EXPECT_EQ(Client(1).m_point.x, 3000.0f);
    EXPECT_EQ(Sync(1).m_point.x, 3000.0f);
    EXPECT_FALSE(Client(1).IsMoving());
}

TEST_F(AgentControl, ServerDirectionAndRotationLeaveTheControlledAgent) {
    AgentSend({ AGENT_MSG_SET_DIRECTION, 1, MathFloatBits(0), MathFloatBits(1), 1 });
    EXPECT_EQ(Sync(1).m_direction[1], 1.0f);
    // The client's agent is walking along +x, so its y direction stays away from 1.
    EXPECT_NE(Client(1).m_direction[1], 1.0f);
    // Agent 2 was never moved by the client, so the same message reaches its client copy as well.
    AgentSend({ AGENT_MSG_SET_DIRECTION, 2, MathFloatBits(0), MathFloatBits(1), 1 });
    EXPECT_EQ(Client(2).m_direction[1], 1.0f);
}

TEST_F(AgentTracking, HistoryBlocksStayBoundedWithoutTimeMessages) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    // Neighbouring targets always differ, and no time passes that could retire old nodes, so the
    // bound alone has to hold the block count.
    for (unsigned i = 0; i < 5000; ++i)
        AgentSendMove(1, 1000 + (float)(i % 7) * 100, 2000 + (float)(i % 5) * 100);
    EXPECT_LE(AgentTrackBlockCount(), 8u);
    EXPECT_GE(HistoryLength(1), 1u);
}

// The blocks up to the bound are kept from the first agent on: a walk that
// fills them several times over asks for no block (the test's own message
// helper allocates a little).
TEST_F(AgentTracking, MovementsPastTheFirstAllocateNothing) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(2, 3000, 1000)));
    EXPECT_EQ(AgentTrackBlockCount(), 8u);
    AgentSendMove(1, 1100, 2000);
    AgentSendMove(2, 3100, 2000);
    // The first movements come before the reset, so whatever they allocate once is not counted.
    MemResetLargestRequest();
    for (unsigned i = 0; i < 3 * 8 * AGENT_HISTORY_BLOCK_NODES; ++i)
        AgentSendMove(1 + i % 2, 1000 + (float)(i % 2) * 2000 + (float)(i % 7) * 100, 2000 + (float)(i % 5) * 100);
    EXPECT_LT(MemGetLargestRequest(), sizeof(AgentHistoryBlock));
    EXPECT_EQ(AgentTrackBlockCount(), 8u);
    EXPECT_GE(HistoryLength(1), 1u);
    EXPECT_GE(HistoryLength(2), 1u);
}

TEST_F(AgentTracking, AResyncCopiesTheServersMovementAndFacing) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentMoveTo(1, P(1300, 1000), 1, 1, 0);
    AgentSend({ AGENT_MSG_ROTATE, 1, MathFloatBits(1.0f), MathFloatBits(0.5f) });
    AgentSendMove(1, 1000, 1600);
    AgentResyncAll();
    const Agent & c = Client(1);
    EXPECT_FALSE(AgentCtx().trackStates[1].clientControlled);
    EXPECT_EQ(c.m_targetPoint.y, 1600.0f);
    EXPECT_EQ(c.m_point.x, 1000.0f);
}

struct LagServer {
    // The list outlives a test, so it must be cleared before use.
    static std::vector<uint32_t> & Codes () {
        static std::vector<uint32_t> s_codes;
        return s_codes;
    }
    static unsigned Record (void *, MsgConn *, const void * record, unsigned) {
        uint32_t code;
        std::memcpy(&code, record, 4);
        Codes().push_back(code);
        return 1;
    }
};

TEST_F(AgentTracking, TheLagCrossing1250SendsLaggingOnceThenNotLagging) {
    static const MsgConnNotify notify = { [] (MsgConn *, void *) {}, [] (MsgConn *, void *, unsigned) {} };
    MsgConn * client = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_CLIENT, MSG_CONN_FLUSH_EXPLICIT, notify, nullptr);
    MsgConn * server = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, notify, nullptr);
    MsgConnSetMirrorHandler(server, LagServer::Record, nullptr);
    MsgMemPair(client, server);
    MsgMemDeliver(server);
    MsgMemDeliver(client);
    ASSERT_TRUE(MsgConnIsEstablished(client));
    // Drops whatever the handshake recorded, leaving only the lag reports to compare.
    LagServer::Codes().clear();
    AgentSetConnection(client);
    // 2000 ms without a time message carry the lag past 1250, and it stays there for many steps,
    // yet one report is expected.
    for (unsigned i = 0; i < 100; ++i)
        AgentAdvanceTime(20);
    AgentSendTime(20);
    AgentAdvanceTime(20);
    AgentAdvanceTime(20);
    // Both ends were created with explicit flushing, so the reports wait for this call before they
    // can be delivered.
    MsgConnFlush(client);
    MsgMemDeliver(server);
    EXPECT_EQ(LagServer::Codes(), (std::vector<uint32_t>{ AGENT_MSG_LAGGING, AGENT_MSG_NOT_LAGGING }));
    // The agent code must let go of the connection before it is closed.
    AgentSetConnection(nullptr);
    MsgConnClose(client);
    MsgConnClose(server);
}

} // namespace

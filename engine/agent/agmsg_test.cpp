/*
 * Drives the agent module with raw server messages and local calls, then compares two copies of
 * each agent: the one the server's words act on directly, Sync(), and the one the player's calls
 * act on, Client(). Server movement reaches the client copy only when AgentAdvanceTime runs the
 * tracker, so tests call it, even with 0 ms, before they look there. Results are read from the
 * agents' fields, the log, the notification codes and two checksums, one over API calls and one
 * over state. The last part feeds seeded random message streams through the same handler, mixed
 * with player calls, and expects each message to be consumed and the world to empty at the end.
 */
#include "engine/agent/agtestutil.h"

#include "net/msg/msg.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

using AgentChannel = AgentTest;

// The largest rotation angle these tests send as valid: a rotate message with exactly PI is
// accepted, one with 4 is refused.
constexpr float PI = std::numbers::pi_v<float>;

// Must fold the same fields as the handler of AGENT_MSG_CHECK, or a matching position would be
// reported as out of sync. The floats enter as raw bits, so equality is exact, without tolerance.
uint32_t PositionHash (const Agent & a) {
    return MathFloatBits(a.m_point.x) ^ MathFloatBits(a.m_point.y) ^ a.m_point.plane ^ MathFloatBits(a.m_velocity[0]) ^ MathFloatBits(a.m_velocity[1]);
}

// Each server message's record size, and the record its header declares
// for the servers that build it and the handlers that read it.
TEST_F(AgentChannel, EveryServerMessageHasItsRecordSize) {
    struct Case {
        unsigned code, words;
        size_t declared;
    };
    // Sizes are in 4-byte words: 0x21 has 29 words, so both its lookup and its struct must give
    // 116 bytes. The two rows with 0 words lie outside the range 0x1F to 0x30 and check that an
    // unknown code yields size 0.
    const Case cases[] = {
        { 0x1F, 2, sizeof(AgentMsgTimeRec) },
        { 0x20, 2, sizeof(AgentMsgTimeRec) },
        { 0x21, 29, sizeof(AgentMsgCreateRec) },
        { 0x22, 2, sizeof(AgentMsgAgentRec) },
        { 0x23, 3, sizeof(AgentMsgValueRec) },
        { 0x24, 3, sizeof(AgentMsgValueRec) },
        { 0x25, 3, sizeof(AgentMsgValueRec) },
        { 0x26, 5, sizeof(AgentMsgSetDirectionRec) },
        { 0x27, 3, sizeof(AgentMsgValueRec) },
        { 0x28, 3, sizeof(AgentMsgSetMaxSpeedRec) },
        { 0x29, 2, sizeof(AgentMsgAgentRec) },
        { 0x2A, 6, sizeof(AgentMsgMoveRec) },
        { 0x2B, 7, sizeof(AgentMsgMoveToAgentRec) },
        { 0x2C, 4, sizeof(AgentMsgSetSpeedRec) },
        { 0x2D, 5, sizeof(AgentMsgSetPointRec) },
        { 0x2E, 2, sizeof(AgentMsgAgentRec) },
        { 0x2F, 4, sizeof(AgentMsgRotateRec) },
        { 0x30, 3, sizeof(AgentMsgValueRec) },
        { 0x0C, 0, 0 },
        { 0x31, 0, 0 },
    };
    for (const Case & k : cases) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(AgentMsgRecordBytes(k.code), k.words * 4);
        EXPECT_EQ(k.declared, k.words * 4);
        // Codes without a record are left out here; for them only the agent module's own lookup is
        // checked.
        if (k.words) {
            EXPECT_EQ(MsgRecvRecordBytes(MSG_PROTOCOL_GAME, k.code), k.words * 4);
        }
    }
}

TEST_F(AgentChannel, TheCheckLogsOnlyAMismatchWhileTheSwitchIsOff) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    const uint32_t hash = PositionHash(Sync(1));
    // Reading the log also empties it, so this drops whatever creating the agent logged and the
    // next check sees only the effect of the message.
    Logged();
    AgentSend({ AGENT_MSG_CHECK, 1, hash });
    EXPECT_TRUE(Logged().empty());
    // Flipping one bit of the right hash is enough for a mismatch.
    AgentSend({ AGENT_MSG_CHECK, 1, hash ^ 1 });
    EXPECT_TRUE(LoggedContains(L"Agent 1 position out of sync with server"));
    AgentDisableSyncCheck();
    AgentSend({ AGENT_MSG_CHECK, 1, hash ^ 1 });
    EXPECT_TRUE(Logged().empty());
}

TEST_F(AgentChannel, ServerMovesChangeOnlyTheSyncWorldAndTheTrackerFollows) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    // The speed message comes just before the move it applies to. The factor 0.5 of the default
    // top speed 300 gives 150, and since the target lies straight along x, all of it shows in
    // m_velocity[0].
    AgentSend({ AGENT_MSG_SET_SPEED, 1, MathFloatBits(0.5f), 1 });
    AgentSend({ AGENT_MSG_MOVE_TO_AGENT, 1, MathFloatBits(2000), MathFloatBits(1000), 0, 0, 7 });
    EXPECT_TRUE(Sync(1).IsMoving());
    EXPECT_EQ(Sync(1).m_targetAgent, 7u);
    EXPECT_NEAR(Sync(1).m_velocity[0], 150, 1e-3);
    EXPECT_FALSE(Client(1).IsMoving());
    // No time passes, yet the tracker runs and starts the client copy moving; before this call
    // only the sync copy moved.
    AgentAdvanceTime(0);
    EXPECT_TRUE(Client(1).IsMoving());
    EXPECT_NEAR(Client(1).m_velocity[0], 150, 1e-3);
}

TEST_F(AgentChannel, MessagesForBothWorlds) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    // Drops the notes from creation, because the codes are later compared as an exact list. That
    // list also shows that the default value, the top speed and the start of a rotation post
    // nothing.
    AgentTestNotes().clear();
    AgentSend({ AGENT_MSG_SET_DEF_VALUE, 1, 99 });
    AgentSend({ AGENT_MSG_SET_MAX_SPEED, 1, MathFloatBits(600) });
    AgentSend({ AGENT_MSG_SET_TEAM_TOKEN, 1, 5 });
    AgentSend({ AGENT_MSG_ROTATE, 1, MathFloatBits(PI), MathFloatBits(1) });
    for (const Agent * a : { &Sync(1), &Client(1) }) {
        EXPECT_EQ(a->m_defValue, 99u);
        EXPECT_EQ(a->m_maxSpeed, 600.0f);
        EXPECT_EQ(a->m_teamToken, 5u);
        EXPECT_TRUE(a->IsRotating());
    }
    EXPECT_EQ(AgentGetTeamToken(1), 5u);
    AgentSend({ AGENT_MSG_STOP_ROTATION, 1 });
    EXPECT_FALSE(Client(1).IsRotating());
    // The team token and the stopped rotation come from the client world.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ AGENT_NOTIFY_TEAM_TOKEN, AGENT_NOTIFY_ROTATE_STOPPED }));
    AgentSend({ AGENT_MSG_MOVE, 1, MathFloatBits(3000), MathFloatBits(1000), 0, 0 });
    // Gets the client copy moving before the stop. Without it the client would be standing anyway,
    // and neither its check nor the single stop note would prove anything.
    AgentAdvanceTime(0);
    AgentTestNotes().clear();
    AgentSend({ AGENT_MSG_STOP, 1 });
    EXPECT_FALSE(Sync(1).IsMoving());
    EXPECT_FALSE(Client(1).IsMoving());
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ AGENT_NOTIFY_MOVE_STOPPED }));
}

TEST_F(AgentChannel, MessagesThatBreakTheServersRulesAreRefused) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(2, 2000, 1000)));
    AgentSend({ AGENT_MSG_NOTIFY, 0, 0 }); // agent 1 and 2 removed, not yet delivered
    // Created while the removal of 1 and 2 is still queued, so the dispatch below must delete just
    // those two and leave 3 and 4 alive for the cases.
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(3, 3000, 1000)));
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(4, 4000, 1000)));
    AgentNotifyDispatch();
    struct Case {
        const char * what;
        std::vector<uint32_t> words;
    };
    // NaN gets cases of its own because every ordered comparison with it is false: a test such as
    // x < low || x > high would let it through.
    const uint32_t nan = MathFloatBits(NAN), inf = MathFloatBits(INFINITY);
    const Case cases[] = {
        { "negative elapsed", { AGENT_MSG_TIME, 0xFFFFFFFF } },
        { "unknown id", { AGENT_MSG_STOP, 9 } },
        { "huge id", { AGENT_MSG_SET_FLAGS, 0xFFFFFFFF, 1 } },
        { "id 0", { AGENT_MSG_SET_TEAM_TOKEN, 0, 1 } },
        { "removed agent", { AGENT_MSG_REMOVE, 1 } },
        { "move outside", { AGENT_MSG_MOVE, 3, MathFloatBits(-5000), MathFloatBits(1000), 0, 0 } },
        { "move NaN", { AGENT_MSG_MOVE, 3, nan, MathFloatBits(1000), 0, 0 } },
        { "move infinite", { AGENT_MSG_MOVE_TO_AGENT, 3, inf, inf, 0, 0, 4 } },
        { "point outside", { AGENT_MSG_SET_POINT, 3, MathFloatBits(1000), MathFloatBits(99999), 0 } },
        { "speed 0", { AGENT_MSG_SET_SPEED, 3, MathFloatBits(0), 1 } },
        { "speed NaN", { AGENT_MSG_SET_SPEED, 3, nan, 1 } },
        { "facing 16", { AGENT_MSG_SET_SPEED, 3, MathFloatBits(1), 16 } },
        { "direction facing", { AGENT_MSG_SET_DIRECTION, 3, MathFloatBits(1), MathFloatBits(0), 200 } },
        { "direction NaN", { AGENT_MSG_SET_DIRECTION, 3, nan, MathFloatBits(0), 1 } },
        { "max speed negative", { AGENT_MSG_SET_MAX_SPEED, 3, MathFloatBits(-1) } },
        { "max speed infinite", { AGENT_MSG_SET_MAX_SPEED, 3, inf } },
        { "rate 0", { AGENT_MSG_ROTATE, 3, MathFloatBits(1), MathFloatBits(0) } },
        { "rate NaN", { AGENT_MSG_ROTATE, 3, MathFloatBits(1), nan } },
        { "angle past PI", { AGENT_MSG_ROTATE, 3, MathFloatBits(4), MathFloatBits(1) } },
        { "angle NaN", { AGENT_MSG_ROTATE, 3, nan, MathFloatBits(1) } },
        { "short record", { AGENT_MSG_MOVE, 3, MathFloatBits(1000) } },
        { "unknown code", { 0x31, 3 } },
        { "check of nobody", { AGENT_MSG_CHECK, 77, 0 } },
    };
    // Taken once before all cases, so a refused message that still changed some state on its way
    // out shows up as a different checksum.
    const uint32_t stateBefore = AgentGetStateChecksum();
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        // Empties the log for each case, so that the refusal of an earlier message can't satisfy
        // the check of this one.
        Logged();
        // A refused message still returns 1, the short record of 12 bytes included; the refusal
        // shows only in the log.
        EXPECT_EQ(AgentMsgHandle(k.words.data(), (unsigned)(k.words.size() * 4)), 1u);
        EXPECT_TRUE(LoggedContains(L"refused"));
    }
    EXPECT_EQ(AgentGetStateChecksum(), stateBefore);
    EXPECT_FALSE(Sync(3).IsMoving());
    EXPECT_EQ(Sync(3).m_moveSpeed, 1.0f);
    EXPECT_FALSE(Sync(3).IsRotating());
    EXPECT_EQ(AgentGetPoint(3).x, 3000.0f);
}

TEST_F(AgentChannel, AMovingAgentTurnedInvisibleStopsFirst) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentSendMove(1, 3000, 1000);
    // At 300 units a second, 100 ms carry the agent 30 units, from 1000 to 1030. The stop must
    // keep that point instead of going back to the start or on to the target.
    AgentSendTime(100);
    AgentSend({ AGENT_MSG_SET_FLAGS, 1, AGENT_FLAG_COLLIDE | AGENT_FLAG_INVISIBLE });
    EXPECT_FALSE(Sync(1).IsMoving());
    EXPECT_NEAR(Sync(1).m_point.x, 1030, 0.01);
    EXPECT_TRUE(Sync(1).m_cells[0].IsEmpty());
}

TEST_F(AgentChannel, ASpeedChangeWithoutAMovementIsLoggedAndTheMovementGoesOn) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentSendMove(1, 1300, 1000);
    // Here time follows the speed message instead of a move. The 300 units take 1 s at full speed
    // and 2 s at half, so after 2000 ms the agent has arrived whichever speed applied.
    AgentSend({ AGENT_MSG_SET_SPEED, 1, MathFloatBits(0.5f), 1 });
    AgentSendTime(2000);
    EXPECT_FALSE(Sync(1).IsMoving());
    EXPECT_EQ(Sync(1).m_point.x, 1300.0f);
    EXPECT_TRUE(LoggedContains(L"speed change without a movement"));
}

TEST_F(AgentChannel, EachCallMixesItsConstantThenItsAgent) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(3, 1000, 1000)));
    // The expected checksum step, in wrapping 32-bit arithmetic: the old top byte is XORed into h
    // * 7 + v. From 0 it gives v itself, so the first value is just the constant, 2506546600 as
    // unsigned. The step depends on order, so swapping two calls changes the sum.
    auto mix = [] (uint32_t h, uint32_t v) { return (h >> 24) ^ (h * 7 + v); };
    uint32_t h = mix(0, (uint32_t)-1788420696); // the fixture's world rectangle
    // Creating agent 3 has added nothing: the API checksum covers local calls, not what the server
    // sends.
    EXPECT_EQ(AgentGetApiChecksum(), h);
    AgentStop(3, 0);
    h = mix(mix(h, 1457965331), 3);
    AgentAdvanceTime(5);
    h = mix(mix(h, (uint32_t)-557041101), 5);
    // Mixes a constant of its own and then, twice, the same pair as AgentAdvanceTime(0), which the
    // loop below reproduces.
    AgentUpdate(true);
    h = mix(h, (uint32_t)-753507250);
    for (unsigned i = 0; i < 2; ++i)
        h = mix(mix(h, (uint32_t)-557041101), 0);
    EXPECT_EQ(AgentGetApiChecksum(), h);
}

// Speeds past the largest are refused; the longest time message with an
// agent at the largest speed, in the largest world, fires its timers about
// once per cell crossed, not once per 64 ms of the jump.
TEST_F(AgentChannel, TheLongestTimeJumpAtTheLargestSpeedIsBoundedWork) {
    AgentMsgCreateRec fast = AgentCreateRec(1, 1000, 1000);
    fast.maxSpeed = AGENT_MAX_SPEED * 2;
    EXPECT_FALSE(AgentTestCreate(fast));
    fast = AgentCreateRec(1, 1000, 1000);
    // One percent over the limit along a single axis, with the top speed left at its default, so
    // it is the velocity that gets the record refused.
    fast.velX = AGENT_MAX_SPEED * 1.01f;
    fast.velY = 0;
    fast.segX = fast.targetX = 5000;
    fast.segY = fast.targetY = 1000;
    fast.timeStopMovement = 0x7FFFFFFF;
    EXPECT_FALSE(AgentTestCreate(fast));
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(2, 1000, 1000)));
    AgentSend({ AGENT_MSG_SET_MAX_SPEED, 2, MathFloatBits(AGENT_MAX_SPEED * 1.5f) });
    EXPECT_EQ(Sync(2).m_maxSpeed, 300.0f);

    // The agent maps' whole extent, crossed corner to corner and beyond.
    const float rect[4] = { -300000, -300000, 300000, 300000 };
    AgentSetWorldRect(rect);
    // The corners are taken from the dimensions the context holds after the call, not from the
    // rectangle passed in.
    const float * d = AgentCtx().worldDims;
    for (const bool moving : { true, false }) {
        SCOPED_TRACE(moving ? "moving to the far corner" : "pinned at the corner");
        AgentMsgCreateRec m = AgentCreateRec(moving ? 3 : 4, d[0] + 10, d[1] + 10);
        m.boundingRadius = 1;
        m.teamRadius = 0;
        m.maxSpeed = AGENT_MAX_SPEED;
        // Both axes together give 0.7071 * sqrt(2), about 0.99998 of the largest speed, so the
        // diagonal stays just under the limit.
        m.velX = m.velY = AGENT_MAX_SPEED * 0.7071f;
        m.segX = m.targetX = d[2];
        m.segY = m.targetY = d[3];
        m.timeStopMovement = 0x7FFFFFFF;
        if (!moving) {
            // Already at the far corner, still told to go on.
            m.x = d[2];
            m.y = d[3];
        }
        ASSERT_TRUE(AgentTestCreate(m));
        // Read after the creation, so that only timers fired by the time jump count.
        const unsigned before = AgentTimerGetFiredCount();
        // The largest positive 32-bit value; one with the top bit set counts as negative and is
        // refused. One timer per 64 ms would fire about 33.5 million times, against the bound of
        // 2048 below.
        AgentSendTime(0x7FFFFFFF);
        AgentAdvanceTime(0);
        const unsigned fired = AgentTimerGetFiredCount() - before;
        // 254 cells an axis, for the sync and the client world.
        EXPECT_LT(fired, 4u * 2 * 256) << fired;
        AgentSend({ AGENT_MSG_REMOVE, m.agent });
        AgentUpdate(true);
    }
}

TEST_F(AgentChannel, TwoEqualCallSequencesGiveEqualChecksums) {
    uint32_t sums[2][2];
    for (auto & sum : sums) {
        // Each round gets a fresh context, so the definition and the world rectangle have to be
        // set again. The fixture's own context is put back at the end of the round, since its
        // later use relies on it.
        PropContext * context = PropContextCreate(0);
        PropContextSet(context);
        AgentRegisterDef(1, AgentTestFactory);
        const float rect[4] = { 0, 0, 20000, 20000 };
        AgentSetWorldRect(rect);
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(2, 1400, 1000)));
        AgentMoveTo(1, { 3000, 1000, 0, 0 }, 1, 1, 0);
        for (unsigned i = 0; i < 50; ++i) {
            AgentAdvanceTime(33);
            AgentSendTime(33);
        }
        AgentRotateTo(2, 1, 2, 0);
        AgentUpdate(true);
        sum[0] = AgentGetApiChecksum();
        sum[1] = AgentGetStateChecksum();
        PropContextDestroy(context);
        PropContextSet(m_context);
    }
    EXPECT_EQ(sums[0][0], sums[1][0]);
    EXPECT_EQ(sums[0][1], sums[1][1]);
    // Two checksums stuck at 0 would also be equal, so this makes sure that something was mixed
    // in.
    EXPECT_NE(sums[0][0], 0u);
}

// A small generator of server streams: mostly sensible, often not.
class Stream {
public:
    // The same seed always gives the same messages, so a failing seed can be replayed. A state of
    // 0 would stay 0 through all the shifts and XORs, hence the 1 in its place.
    explicit Stream(uint32_t seed)
        : m_state(seed ? seed : 1) {}
    uint32_t Next () {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // n must not be 0, as it is the divisor.
    uint32_t Below (uint32_t n) { return Next() % n; }
    // Fifteen times in sixteen an id from 1 to 12, few enough that messages often meet the same
    // agent; otherwise any 32-bit value.
    uint32_t Id () { return Below(16) ? 1 + Below(12) : Next(); }
    uint32_t Coord () {
        switch (Below(24)) {
            case 0:
                return MathFloatBits(NAN);
            case 1:
                return MathFloatBits(INFINITY);
            case 2:
                return MathFloatBits(-1e30f);
            case 3:
                return Next();
            default:
                // Whole numbers from -500 to 21499, so that some points fall a little outside a
                // world of 0 to 20000.
                return MathFloatBits((float)Below(22000) - 500);
        }
    }
    uint32_t Small (float lo, float hi) {
        if (!Below(16))
            return Next();
        // Both ends can occur: Small(0, 1.2f) with a draw of 250 gives 0.3, with 1000 it gives
        // 1.2. One call in sixteen returns raw bits instead, which may be NaN or huge.
        return MathFloatBits(lo + (hi - lo) * (float)Below(1001) / 1000);
    }
    std::vector<uint32_t> Message () {
        // Mostly 0x1F to 0x30, the server's codes, and one time in forty anything below 0x40. A
        // quarter of all messages are then turned into creations, to keep the world populated.
        uint32_t code = Below(40) ? 0x1F + Below(18) : Below(0x40);
        if (!Below(4))
            code = AGENT_MSG_CREATE;
        // 29 words fit the longest record, the creation. Shorter messages keep the surplus words,
        // so the handler is also given more bytes than their record needs.
        std::vector<uint32_t> w(29);
        w[0] = code;
        for (unsigned i = 1; i < w.size(); ++i)
            w[i] = Below(4) ? Below(3) : Next();
        switch (code) {
            case AGENT_MSG_TIME:
                // Nine in ten are steps below 200 ms, nearly all others are below 100000, and
                // about one in 500 has the top bit set, a negative time that must be refused.
                w[1] = Below(10) ? Below(200) : Below(50) ? Below(100000)
                                                          : 0x80000000u | Next();
                break;
            case AGENT_MSG_TIME_BASE:
                w[1] = Below(20000);
                break;
            case AGENT_MSG_CREATE: {
                AgentMsgCreateRec m = AgentCreateRec(Id(), 0, 0);
                m.x = std::bit_cast<float>(Coord());
                m.y = std::bit_cast<float>(Coord());
                m.facing = Below(18);
                m.definition = Below(8) ? 1 + Below(3) : Below(10);
                m.flags = Below(16);
                m.moveSpeed = std::bit_cast<float>(Small(0, 1.2f));
                m.maxSpeed = std::bit_cast<float>(Small(-10, 600));
                m.boundingRadius = std::bit_cast<float>(Small(0, 60));
                m.teamRadius = std::bit_cast<float>(Small(0, 30));
                m.teamToken = Below(3);
                // One creation in three describes an agent already on its way. Half of the time
                // each segment coordinate equals the target's; otherwise it is drawn separately
                // and may contradict it.
                if (!Below(3)) {
                    m.timeStopMovement = Next();
                    m.timeRotationEnd = Below(2) ? Next() : 0;
                    m.velX = std::bit_cast<float>(Small(-300, 300));
                    m.velY = std::bit_cast<float>(Small(-300, 300));
                    m.targetX = std::bit_cast<float>(Coord());
                    m.targetY = std::bit_cast<float>(Coord());
                    m.segX = Below(2) ? m.targetX : std::bit_cast<float>(Coord());
                    m.segY = Below(2) ? m.targetY : std::bit_cast<float>(Coord());
                    m.detourCount = Below(8);
                }
                // Overwrites all 29 words, the code in w[0] included, so the random fill above
                // doesn't survive for creations.
                std::memcpy(w.data(), &m, sizeof(m));
                break;
            }
            case AGENT_MSG_SET_DIRECTION:
                // The comma operator runs these draws from left to right, which keeps the stream
                // the same for a given seed.
                w[1] = Id(), w[2] = Small(-1, 1), w[3] = Small(-1, 1), w[4] = Below(18);
                break;
            case AGENT_MSG_SET_MAX_SPEED:
                w[1] = Id(), w[2] = Small(-5, 800);
                break;
            case AGENT_MSG_MOVE:
            case AGENT_MSG_MOVE_TO_AGENT:
            case AGENT_MSG_SET_POINT:
                // One fill serves three records of different length: the sixth word lies beyond a
                // set-point record and the seventh matters only to the move towards an agent.
                w[1] = Id(), w[2] = Coord(), w[3] = Coord(), w[4] = Below(3), w[5] = Below(3), w[6] = Id();
                break;
            case AGENT_MSG_SET_SPEED:
                w[1] = Id(), w[2] = Small(0, 1.1f), w[3] = Below(18);
                break;
            case AGENT_MSG_ROTATE:
                w[1] = Id(), w[2] = Below(8) ? Small(-4, 4) : MathFloatBits(Below(2) ? INFINITY : -INFINITY), w[3] = Small(-1, 20);
                break;
            case AGENT_MSG_NOTIFY:
                // Id 0 removes the agents that exist, so it is kept to about one in a hundred;
                // otherwise the world would be empty most of the time.
                w[1] = Below(100) ? Id() : 0;
                break;
            default:
                w[1] = Id();
                break;
        }
        // Now and then a record cut short.
        if (!Below(50))
            w.resize(Below(8));
        // A cut record has 0 to 7 words, so the vector may be empty and the handler may get a size
        // of 0.
        return w;
    }

private:
    uint32_t m_state;
};

// Messages per seed. An unset variable, text that isn't a number and 0 all lead to 4000, which
// makes 24000 messages over the six seeds.
unsigned Mutations () {
    const char * env = std::getenv("ZQ_MUTATIONS");
    const unsigned n = env ? (unsigned)std::strtoul(env, nullptr, 10) : 0;
    return n ? n : 4000;
}

TEST_F(AgentChannel, SeededRandomStreamsNeverAssert) {
    AgentMapDoubleAddObstacle(5000, 5000, 300);
    AgentMapDoubleAddObstacle(2000, 8000, 150);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // The product wraps at 32 bits; as the factor is odd, different seeds give different start
        // states, none of them 0. Seed 2 starts from 1013904226.
        Stream stream(seed * 2654435761u);
        const unsigned count = Mutations();
        unsigned driven = 0;
        for (unsigned i = 0; i < count; ++i) {
            const std::vector<uint32_t> w = stream.Message();
            ASSERT_EQ(AgentMsgHandle(w.data(), (unsigned)(w.size() * 4)), 1u);
            if (!stream.Below(8))
                AgentAdvanceTime((int)stream.Below(50));
            // The player drives an agent of its own now and then.
            const AgentId id = 1 + stream.Below(12);
            // The draw comes before the validity check, so it is consumed whether or not the agent
            // exists.
            if (!stream.Below(10) && AgentIsValid(id)) {
                const AgentPoint target = { (float)stream.Below(20000), (float)stream.Below(20000), 0, 0 };
                // The speed factor runs from 0.5 to 1.0 in steps of a tenth, and the facing from 0
                // to 15, so the player's calls stay within the rules that the messages break.
                AgentMoveTo(id, target, 0.5f + (float)stream.Below(6) / 10, stream.Below(16), i);
                ++driven;
                const AgentPoint p = AgentGetPoint(id);
                ASSERT_TRUE(AgentPointInside(p));
            }
            if (!stream.Below(40) && AgentIsValid(id))
                AgentRotateTo(id, (float)stream.Below(6) - 3, 1 + (float)stream.Below(10), 0);
            if (!stream.Below(200))
                AgentResyncAll();
        }
        // The streams do make agents and move them.
        EXPECT_GT(driven, count / 200);
        // Must leave no agent behind, which the loop below checks, so that the next seed starts
        // from an empty world. The loop begins at 1 because 0 is not an agent's id.
        AgentUpdate(true);
        for (AgentId id = 1; id < AgentCtx().world[WORLD_SYNC].agentArray.Count(); ++id)
            ASSERT_FALSE(AgentIsValid(id));
    }
}

} // namespace

/*
 * Checks how agents move, turn, meet one another and get round obstacles, against expected times,
 * positions and notifications. A test creates agents from records, starts them through the API
 * calls or the agent's own methods, moves a world's clock by a chosen number of milliseconds, then
 * reads the agent and the recorded notes. The client and sync worlds have separate clocks, so a
 * test has to advance the world it reads: AdvanceClient for one, AgentSendTime for the other.
 * Notes left by the setup are cleared before the step under test where a test counts them. The
 * last test walks a pseudo-random crowd from a fixed seed and compares exact results.
 */
#include "engine/agent/agtestutil.h"

#include <cmath>
#include <numbers>

namespace {

using AgentMovement = AgentTest;

constexpr float PI = std::numbers::pi_v<float>;

AgentTimerQueue & ClientQueue () {
    return AgentCtx().world[WORLD_CLIENT].timerQueue;
}

void AdvanceClient (uint32_t ms) {
    AgentTimerQueueAdvance(ClientQueue(), ms);
}

AgentPoint P (float x, float y) {
    return { x, y, 0, 0 };
}

TEST_F(AgentMovement, SegmentsTakeTheirFlooredTravelTime) {
    struct Case {
        float dx;
        uint32_t ms;
    };
    // Up to 1 unit completes in 1 ms, already at its end; 100 units at 300
    // units per second take 333 ms.
    const Case cases[] = { { 1, 1 }, { 0.5f, 1 }, { 100, 333 }, { 300, 1000 } };
    // Each case gets its own agent in its own row, 500 units apart in y, so no earlier agent
    // stands in the way of a later one.
    AgentId id = 1;
    for (const Case & k : cases) {
        SCOPED_TRACE(k.dx);
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id, 1000, 1000 + 500.0f * id)));
        AgentTestNotes().clear();
        const uint32_t t0 = ClientTime();
        AgentMoveTo(id, P(1000 + k.dx, 1000 + 500.0f * id), 1, 1, 42);
        Agent & c = Client(id);
        EXPECT_EQ(c.m_timeStopMovement, t0 + k.ms);
        // A step of at most one unit stores its end point at once, though the agent still counts
        // as moving until the millisecond is over.
        if (k.dx <= 1) {
            EXPECT_EQ(c.m_point.x, 1000 + k.dx);
        }
        // One millisecond short of the end the agent must still be moving. For the 1 ms cases this
        // advances by 0, so the same check covers them.
        AdvanceClient(k.ms - 1);
        EXPECT_TRUE(c.IsMoving());
        AdvanceClient(1);
        EXPECT_FALSE(c.IsMoving());
        EXPECT_EQ(AgentGetPoint(id).x, 1000 + k.dx);
        ASSERT_EQ(AgentTestNotes().size(), 1u);
        EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_MOVE_DONE);
        EXPECT_EQ(AgentTestNotes()[0].value, 42u);
        ++id;
    }
}

// The velocity of 3000 units per second is 3 units per millisecond, so 5 ms after pointTime the
// agent reads 21000 + 15. At 500 ms the plain line would give 22500, but the reading is held at
// 21024. From the stop time on, the reading is exactly the segment's end, 21020, however late it
// is taken.
TEST_F(AgentMovement, ReadsAreExtrapolatedClampedAndExactAtTheEnd) {
    AgentMsgCreateRec m = AgentCreateRec(1, 21000, 1000);
    m.timeStopMovement = SyncTime() + 1000;
    m.velX = 3000;
    m.targetX = m.segX = 21020;
    m.targetY = m.segY = 1000;
    m.pointTime = SyncTime();
    ASSERT_TRUE(AgentTestCreate(m));
    const Agent & s = Sync(1);
    EXPECT_EQ(s.GetPointAt(SyncTime() + 5).x, 21015.0f);
    EXPECT_EQ(s.GetPointAt(SyncTime() + 500).x, 21024.0f);
    EXPECT_EQ(s.GetPointAt(SyncTime() + 1000).x, 21020.0f);
    EXPECT_EQ(s.GetPointAt(SyncTime() + 5000).x, 21020.0f);
}

TEST_F(AgentMovement, MaxSpeedZeroStartsNoMovement) {
    AgentMsgCreateRec m = AgentCreateRec(1, 1000, 1000);
    m.maxSpeed = 0;
    ASSERT_TRUE(AgentTestCreate(m));
    AgentTestNotes().clear();
    AgentMoveTo(1, P(2000, 1000), 1, 1, 9);
    EXPECT_FALSE(Client(1).IsMoving());
    // The refused move has posted its stop but not delivered it: the note appears only after
    // AgentNotifyDispatch, and carries the move's user value 9.
    ASSERT_EQ(AgentTestNotes().size(), 0u);
    AgentNotifyDispatch();
    ASSERT_EQ(AgentTestNotes().size(), 1u);
    EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_MOVE_STOPPED);
    EXPECT_EQ(AgentTestNotes()[0].value, 9u);
    AdvanceClient(1000);
    EXPECT_EQ(AgentGetPoint(1).x, 1000.0f);
}

// The direction of travel is (1, 0) throughout and the facing code turns it: code 1 keeps it, 4
// reverses it, 7 gives (0, -1). Codes 0, 8, 9 and 15 leave the direction the agent had before,
// which is (0, 1) here.
TEST_F(AgentMovement, FacingCodesTurnTheDirectionOfTravel) {
    struct Case {
        unsigned code;
        float x, y;
    };
    // These scale the vectors to length 1: (2, 1) has length sqrt(5), so its parts are 2 * s5 and
    // s5, and (1, 1) needs s2 for both parts.
    const float s5 = std::sqrt(0.2f), s2 = std::sqrt(0.5f);
    const Case cases[] = {
        { 0, 0, 1 },
        { 1, 1, 0 },
        { 2, 2 * s5, -s5 },
        { 3, 2 * s5, s5 },
        { 4, -1, 0 },
        { 5, -s2, -s2 },
        { 6, -s2, s2 },
        { 7, 0, -1 },
        { 8, 0, 1 },
        { 9, 0, 1 },
        { 15, 0, 1 },
    };
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    Agent & c = Client(1);
    for (const Case & k : cases) {
        SCOPED_TRACE(k.code);
        // The old direction is put back for each case, as the codes that keep it would otherwise
        // show the result of the case before.
        c.m_direction[0] = 0;
        c.m_direction[1] = 1;
        c.m_angle = PI / 2;
        c.SetDirection(1, 0, k.code);
        EXPECT_NEAR(c.m_direction[0], k.x, 1e-6);
        EXPECT_NEAR(c.m_direction[1], k.y, 1e-6);
        const float a = c.GetAngleAt(ClientTime());
        // The angle is compared through its cosine and sine, so that PI and -PI count as the same
        // heading for code 4.
        EXPECT_NEAR(std::cos(a), k.x, 1e-6);
        EXPECT_NEAR(std::sin(a), k.y, 1e-6);
    }
}

TEST_F(AgentMovement, RotationsEndAtTheirAngleOrTurnWithoutEnd) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentTestNotes().clear();
    const uint32_t t0 = ClientTime();
    // An infinite angle asks for a turn without an end. At 1 rad/s the agent reads 1 rad after one
    // second, and after four seconds 4 rad wrapped by a full turn, about -2.283.
    AgentRotateTo(1, INFINITY, 1, 3);
    Agent & c = Client(1);
    EXPECT_EQ(c.m_timeRotationEnd, t0 + AGENT_FOREVER_MS);
    AdvanceClient(1000);
    EXPECT_NEAR(c.GetAngleAt(ClientTime()), 1.0f, 1e-4);
    AdvanceClient(3000);
    EXPECT_NEAR(c.GetAngleAt(ClientTime()), 4.0f - 2 * PI, 1e-3);
    AgentStopRotation(1, 4);
    AgentNotifyDispatch();
    ASSERT_EQ(AgentTestNotes().size(), 1u);
    EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_ROTATE_STOPPED);
    EXPECT_EQ(AgentTestNotes()[0].value, 4u);

    // A finite turn: -PI/2 at 1 rad/s from about 4 - 2 PI takes floor(|d| * 1000) ms.
    AgentTestNotes().clear();
    // The turn left is from about -2.283 to -1.571, some 0.712 rad, so it lasts about 712 ms. The
    // end angle is then compared exactly, since a finished turn takes its target and not a summed
    // value.
    const float from = c.GetAngleAt(ClientTime());
    AgentRotateTo(1, -PI / 2, 1, 5);
    const uint32_t span = (uint32_t)std::floor(std::fabs(-PI / 2 - from) * 1000);
    EXPECT_EQ(c.m_timeRotationEnd, ClientTime() + span);
    AdvanceClient(span);
    EXPECT_FALSE(c.IsRotating());
    EXPECT_EQ(c.GetAngleAt(ClientTime()), -PI / 2);
    ASSERT_EQ(AgentTestNotes().size(), 1u);
    EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_ROTATE_DONE);
}

TEST_F(AgentMovement, RotationRatesAreClamped) {
    struct Case {
        float rate, used;
    };
    // The limits are 20 PI and PI / 100 radians per second: 100 is cut to the first, 0.001 raised
    // to the second, and 2 lies between them and stays.
    const Case cases[] = { { 100, 62.831856f }, { 0.001f, 0.031415928f }, { 2, 2 } };
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    for (const Case & k : cases) {
        SCOPED_TRACE(k.rate);
        AgentRotateTo(1, 1, k.rate, 0);
        EXPECT_EQ(Client(1).m_rotationRate, k.used);
        AgentStopRotation(1, 0);
    }
}

TEST_F(AgentMovement, ARotationOfAMovingAgentStartsOnlyWithPersistentRotation) {
    // The flag value doubles as the agent's id; the two values differ, so the two cases use
    // different agents and rows.
    for (uint32_t flags : { AGENT_FLAG_COLLIDE, AGENT_FLAG_COLLIDE | AGENT_FLAG_PERSISTENT_ROTATION }) {
        SCOPED_TRACE(flags);
        AgentId id = flags;
        AgentMsgCreateRec m = AgentCreateRec(id, 1000, 1000.0f * id);
        m.flags = flags;
        ASSERT_TRUE(AgentTestCreate(m));
        AgentMoveTo(id, P(2000, 1000.0f * id), 1, 1, 0);
        const uint32_t before = AgentGetApiChecksum();
        AgentRotateTo(id, 1, 1, 77);
        // The request is recorded either way: the API checksum changes and the user value is
        // stored even when the moving agent does not begin to turn.
        EXPECT_NE(AgentGetApiChecksum(), before);
        EXPECT_EQ(Client(id).m_rotateUserValue, 77u);
        EXPECT_EQ(Client(id).IsRotating(), (flags & AGENT_FLAG_PERSISTENT_ROTATION) != 0);
    }
}

TEST_F(AgentMovement, AMoveWithTheSameSpeedAndFacingIsNotStale) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    Agent & c = Client(1);
    AgentMoveTo(1, P(1500, 1000), 1, 1, 0);
    EXPECT_FALSE(c.m_flags & INTERNAL_FLAG_MOVEMENT_STALE);
    // Changing the speed during a move leaves the velocity out of date and marks it so. The next
    // move, at the same 0.5 and facing 2, works the velocity out again, 0.5 * 300 = 150, and
    // clears the mark.
    c.SetSpeed(0.5f, 2);
    EXPECT_TRUE(c.m_flags & INTERNAL_FLAG_MOVEMENT_STALE);
    AgentMoveTo(1, P(1600, 1000), 0.5f, 2, 0);
    EXPECT_FALSE(c.m_flags & INTERNAL_FLAG_MOVEMENT_STALE);
    EXPECT_NEAR(c.m_velocity[0], 150, 1e-3);
}

// Time 70 lies in the block 64 to 127, so an event due at once waits for 127. At 130 the block
// ends at 191, but a 10-unit move takes 33 ms and ends at 163. Segment ends are not rounded up, so
// 163 is the next target time.
TEST_F(AgentMovement, EventsFireAtTheEndOfTheir64MsBlockAndSegmentEndsExactly) {
    AgentSendTime(70);
    AdvanceClient(70);
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    Agent & c = Client(1);
    // The obstacle and contact checks are due at once: at 127.
    EXPECT_EQ(c.GetTargetMs(), 127u);
    AdvanceClient(60);
    AgentMoveTo(1, P(1010, 1000), 1, 1, 0);
    EXPECT_EQ(c.m_timeStopMovement, 163u);
    EXPECT_EQ(c.GetTargetMs(), 163u);
}

TEST_F(AgentMovement, CombinedRadiiFollowDefinitionsAndTeams) {
    struct Case {
        const char * what;
        uint32_t defB, teamA, teamB;
        bool aTargetsB;
        float radius;
    };
    // Bodies 20 and 30, team radii 10 and 5.
    const Case cases[] = {
        { "one definition, no team", 1, 0, 0, false, 20 + 30 + 56 },
        { "one definition and team", 1, 4, 4, false, 2 * 5 },
        { "one team, heading for the other", 1, 4, 4, true, 20 + 30 + 56 },
        { "other teams", 1, 4, 5, false, 20 + 30 + 56 },
        { "other definitions", 2, 4, 4, false, 20 + 30 },
    };
    AgentId id = 1;
    for (const Case & k : cases) {
        SCOPED_TRACE(k.what);
        AgentMsgCreateRec a = AgentCreateRec(id, 1000, 1000.0f * id);
        a.teamToken = k.teamA;
        AgentMsgCreateRec b = AgentCreateRec(id + 1, 5000, 1000.0f * id);
        b.definition = k.defB;
        b.boundingRadius = 30;
        b.teamRadius = 5;
        b.teamToken = k.teamB;
        ASSERT_TRUE(AgentTestCreate(a));
        ASSERT_TRUE(AgentTestCreate(b));
        Client(id).m_targetAgent = k.aTargetsB ? id + 1 : 0;
        // The function returns the square, so 106 is compared as 11236.
        EXPECT_EQ(AgentCombinedRadius2(Client(id), Client(id + 1)), k.radius * k.radius);
        id += 2;
    }
}

TEST_F(AgentMovement, TheSeventhSideStepTowardAnAgentIsNotTried) {
    struct Case {
        uint32_t detours;
        bool stepped;
    };
    const Case cases[] = { { 0, true }, { 5, true }, { 6, false } };
    AgentId id = 1;
    for (const Case & k : cases) {
        SCOPED_TRACE(k.detours);
        const float y = 2000.0f * id;
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id, 1000, y)));
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id + 1, 5000, y)));
        AgentMoveTo(id, P(3000, y), 1, 1, 11);
        Agent & a = Client(id);
        // The second agent starts far off and is put 60 units ahead only once the move is under
        // way, inside the 96 units (20 + 20 + 56) at which the two touch.
        Client(id + 1).SetPoint(P(1060, y));
        AgentTestNotes().clear();
        a.m_detourCount = k.detours;
        EXPECT_TRUE(a.ContactPass(ClientTime(), a.GetPointAt(ClientTime()), true, false));
        AgentNotifyDispatch();
        if (k.stepped) {
            EXPECT_TRUE(a.IsMoving());
            EXPECT_TRUE(a.m_flags & INTERNAL_FLAG_DETOUR);
            EXPECT_EQ(a.m_segmentPoint.x, 1000.0f);
            // The side step goes straight sideways by the contact distance of 96 plus 10 units, so
            // x stays at 1000 and y grows by 106.
            EXPECT_EQ(a.m_segmentPoint.y, y + 20 + 20 + 56 + 10);
            EXPECT_TRUE(AgentTestNotes().empty());
        } else {
            EXPECT_FALSE(a.IsMoving());
            ASSERT_EQ(AgentTestNotes().size(), 1u);
            EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_MOVE_STOPPED);
            // A stop after too many side steps names no other agent, unlike an arrival at a target
            // agent, which does.
            EXPECT_EQ(AgentTestNotes()[0].other, 0u);
            EXPECT_EQ(AgentTestNotes()[0].value, 11u);
        }
        id += 2;
    }
}

TEST_F(AgentMovement, AContactWithTheTargetAgentIsArrival) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(2, 1500, 1000)));
    AgentTestNotes().clear();
    Agent & a = Client(1);
    // The agent's own MoveTo takes no user value, so it is stored beforehand for the notification
    // to report.
    a.m_moveUserValue = 8;
    a.MoveTo(P(1500, 1000), 2, -1);
    // 96 units apart the bodies touch, after 404 units at 300 per second
    // (1347 ms); the contact event fires at the end of its 64-ms block.
    AdvanceClient(1406);
    EXPECT_TRUE(a.IsMoving());
    AdvanceClient(1);
    EXPECT_FALSE(a.IsMoving());
    // The agent walks on until the event fires at 1407 ms, so it rests near 1422, not at the 1404
    // where the bodies first touch.
    EXPECT_NEAR(a.m_point.x, 1000 + 0.3f * 1407, 0.01);
    ASSERT_EQ(AgentTestNotes().size(), 1u);
    EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_MOVE_DONE);
    EXPECT_EQ(AgentTestNotes()[0].other, 2u);
    EXPECT_EQ(AgentTestNotes()[0].value, 8u);
}

TEST_F(AgentMovement, AfterSixSideStepsAnAgentCarriesOnThroughAnObstacle) {
    struct Case {
        uint32_t detours;
        bool stepped;
    };
    const Case cases[] = { { 5, true }, { 6, false } };
    AgentId id = 1;
    for (const Case & k : cases) {
        SCOPED_TRACE(k.detours);
        // The obstacle list is emptied first so that the circle of the case before is not met
        // again.
        AgentMapDoubleClear();
        const float y = 2000.0f * id;
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id, 1000, y)));
        AgentMoveTo(id, P(3000, y), 1, 1, 0);
        AgentMapDoubleAddObstacle(1040, y, 30);
        Agent & a = Client(id);
        a.m_detourCount = k.detours;
        AgentTestNotes().clear();
        EXPECT_TRUE(a.ObstacleCheck(ClientTime(), a.m_point));
        EXPECT_TRUE(a.IsMoving());
        EXPECT_EQ((a.m_flags & INTERNAL_FLAG_DETOUR) != 0, k.stepped);
        if (!k.stepped) {
            // With six side steps used up, the agent keeps walking to 3000 and has no further
            // obstacle event set. A contact with another agent at the same count stops it instead.
            EXPECT_EQ(a.m_timeObstacleEvent, 0u);
            EXPECT_EQ(a.m_segmentPoint.x, 3000.0f);
        }
        AgentNotifyDispatch();
        EXPECT_TRUE(AgentTestNotes().empty());
        ++id;
    }
}

TEST_F(AgentMovement, AnObstacleOverTheTargetStopsTheMovement) {
    AgentMapDoubleAddObstacle(2000, 1000, 100);
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentTestNotes().clear();
    AgentMoveTo(1, P(2000, 1000), 1, 1, 6);
    Agent & a = Client(1);
    AdvanceClient(4000);
    EXPECT_FALSE(a.IsMoving());
    // The circles touch at 1880 after 2933 ms; the event fires at 2943.
    EXPECT_NEAR(a.m_point.x, 1000 + 0.3f * 2943, 0.01);
    ASSERT_EQ(AgentTestNotes().size(), 1u);
    EXPECT_EQ(AgentTestNotes()[0].code, AGENT_NOTIFY_MOVE_STOPPED);
    EXPECT_EQ(AgentTestNotes()[0].value, 6u);
}

TEST_F(AgentMovement, ANewRotationTakesOverFromWhereTheLastOneStands) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentRotateTo(1, 3, 1, 0);
    AdvanceClient(500);
    AgentRotateTo(1, 3, 2, 0);
    Agent & c = Client(1);
    // Half a radian turned at the old rate; the new one runs from there.
    EXPECT_NEAR(c.GetAngleAt(ClientTime()), 0.5f, 1e-4);
    // 2.5 of the 3 radians are left, and at 2 rad/s they take 1250 ms.
    EXPECT_EQ(c.m_timeRotationEnd, ClientTime() + 1250);
    AdvanceClient(250);
    EXPECT_NEAR(c.GetAngleAt(ClientTime()), 1.0f, 1e-4);
}

TEST_F(AgentMovement, ASideStepEndingWithinAUnitOfTheTargetReadsAsTheTarget) {
    AgentMsgCreateRec m = AgentCreateRec(1, 1000, 1000);
    m.timeStopMovement = SyncTime() + 100;
    m.velX = 300;
    m.segX = 1030, m.segY = 1000;
    m.targetX = 1030.5f, m.targetY = 1000;
    m.pointTime = SyncTime();
    ASSERT_TRUE(AgentTestCreate(m));
    Agent & s = Sync(1);
    // The segment's end differs from the target, so the created agent counts as being on a side
    // step, and a last segment must follow.
    ASSERT_TRUE(s.m_flags & INTERNAL_FLAG_DETOUR);
    AgentSendTime(100);
    // The last half unit is one millisecond, read at its end.
    EXPECT_TRUE(s.IsMoving());
    EXPECT_EQ(s.GetPointAt(SyncTime()).x, 1030.5f);
    AgentSendTime(1);
    EXPECT_FALSE(s.IsMoving());
    EXPECT_EQ(s.m_point.x, 1030.5f);
}

} // namespace

namespace {

uint32_t s_crowdRandom;

// A 32-bit xorshift generator. Its state must not be 0, as zero would yield zero for ever, so the
// seed has to be set before the first draw.
uint32_t CrowdRandom () {
    s_crowdRandom ^= s_crowdRandom << 13;
    s_crowdRandom ^= s_crowdRandom >> 17;
    s_crowdRandom ^= s_crowdRandom << 5;
    return s_crowdRandom;
}

AgentPoint CrowdPoint () {
    // Whole coordinates from 7000 to 12999 in both axes.
    return P(7000 + (float)(CrowdRandom() % 6000), 7000 + (float)(CrowdRandom() % 6000));
}

// An agent that arrives or is stopped walks on to a new point.
void CrowdWalkOn (const AgentNotify & n) {
    if (n.code == AGENT_NOTIFY_MOVE_DONE || n.code == AGENT_NOTIFY_MOVE_STOPPED)
        AgentMoveTo(n.agent, CrowdPoint(), 1, 1, 0);
}

} // namespace

// A crowd dense enough to meet, side-step and stop, walking for ten
// seconds of 16-ms frames: where every agent stands, the state checksum
// and the notifications are pinned, so a change to the cells, the gathers
// or the passes that moves any agent by a bit shows here.
TEST_F(AgentMovement, AWalkingCrowdEndsWhereItAlwaysHas) {
    constexpr AgentId COUNT = 300;
    s_crowdRandom = 2024;
    for (AgentId id = 1; id <= COUNT; ++id) {
        const AgentPoint p = CrowdPoint();
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id, p.x, p.y)));
        AgentMoveTo(id, CrowdPoint(), 1, 1, 0);
    }
    // The hook is set after the crowd exists, so a notification during creation draws nothing.
    // From here on the walkers share one random sequence, and a change in the order of arrivals
    // also changes later targets.
    AgentTestHook() = CrowdWalkOn;
    for (unsigned frame = 0; frame < 625; ++frame) {
        // 625 frames of 16 ms make 10000 ms, with the client's time advanced before the server's
        // in each frame.
        AgentAdvanceTime(16);
        AgentSendTime(16);
    }
    uint32_t positions = 0;
    for (AgentId id = 1; id <= COUNT; ++id) {
        float x, y;
        AgentGetPosition(id, &x, &y);
        positions = AgentMix(AgentMix(positions, MathFloatBits(x)), MathFloatBits(y));
    }
    unsigned done = 0, stopped = 0;
    for (const AgentTestNote & n : AgentTestNotes()) {
        done += n.code == AGENT_NOTIFY_MOVE_DONE;
        stopped += n.code == AGENT_NOTIFY_MOVE_STOPPED;
    }
    float x, y;
    AgentGetPosition(1, &x, &y);
    EXPECT_EQ(x, 8615.2646484375f);
    EXPECT_EQ(y, 10564.2138671875f);
    // These are exact comparisons, floats included; a deliberate change to movement needs all six
    // values taken anew together.
    EXPECT_EQ(positions, 389996226u);
    EXPECT_EQ(AgentGetStateChecksum(), 2555022648u);
    EXPECT_EQ(done, 91u);
    EXPECT_EQ(stopped, 441u);
}

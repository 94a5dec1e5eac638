/*
 * Checks four parts of the agent engine: map cells, notifications, timers and deferred commands.
 * The TEST_F cases run on the AgentTest fixture, which gives them a fresh context holding a sync
 * and a client world with a clock each. They send message records or call the queues directly,
 * then read the agents, maps, recorded notices and log back. Clocks move when a test sends a time
 * message or advances a queue, so the order of those calls decides what has fired. The
 * AgentCellWords tests use a map or word arrays of their own.
 */
#include "engine/agent/agtestutil.h"

namespace {

using AgentCells = AgentTest;
using AgentNotifications = AgentTest;
using AgentTimers = AgentTest;

// The expected rectangles fit cells 2048 units wide with exclusive upper ends, and touching a
// boundary counts for both sides. At x 2047 a radius of 1 reaches 2048, so the end is 2; a radius
// of 0.5 stops at 2047.5 and the end is 1. What lies beyond the map is clamped, which can leave an
// empty rectangle, as for 1e30.
TEST_F(AgentCells, RectanglesCoverTheCellsTheCircleOverlaps) {
    struct Case {
        float x, y, r;
        AgentCellRect rect;
    };
    // The world's cells run from -1 to 11 on both axes.
    const Case cases[] = {
        { 100, 100, 50, { 0, 0, 1, 1 } },
        { 2048, 0, 0, { 0, -1, 2, 1 } },
        { 2047, 2049, 1, { 0, 0, 2, 2 } },
        { 2047, 2049, 0.5f, { 0, 1, 1, 2 } },
        { -1000, -1000, 5000, { -1, -1, 2, 2 } },
        { 21000, 21000, 3000, { 8, 8, 11, 11 } },
        // Below zero, on and near boundaries, beyond the cells both ways,
        // tiny, subnormal and not finite (the low end).
        { -500, 100, 10, { -1, 0, 0, 1 } },
        { -2048, 4096.5f, 0, { -1, 2, 0, 3 } },
        { 6143.99f, -1.5f, 0.01f, { 2, -1, 4, 0 } },
        { 1e30f, -1e30f, 0, { 11, -1, 11, -1 } },
        { 1e-30f, -1e-30f, 0, { 0, -1, 1, 0 } },
        { 1e-40f, -1e-40f, 0, { 0, -1, 1, 0 } },
        { INFINITY, NAN, 0, { -1, -1, -1, -1 } },
    };
    const AgentMap & map = AgentCtx().world[WORLD_SYNC].map;
    // The 20,000-unit world ends in cell 9, whose exclusive end is 10, so the dims hold one more
    // cell on each side of it.
    EXPECT_EQ(map.m_dims, (AgentCellRect{ -1, -1, 11, 11 }));
    for (const Case & k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " r " << k.r);
        EXPECT_EQ(AgentMapRectFor(map, { k.x, k.y, 0, 0 }, k.r), k.rect);
    }
}

TEST_F(AgentCells, AnInvisibleAgentHasNoBodyButASightArea) {
    AgentMsgCreateRec m = AgentCreateRec(1, 1000, 1000);
    m.flags = AGENT_FLAG_COLLIDE | AGENT_FLAG_INVISIBLE;
    ASSERT_TRUE(AgentTestCreate(m));
    EXPECT_TRUE(Sync(1).m_cells[0].IsEmpty());
    EXPECT_FALSE(Sync(1).m_cells[1].IsEmpty());
    // Made visible, it registers its body.
    AgentSend({ AGENT_MSG_SET_FLAGS, 1, AGENT_FLAG_COLLIDE });
    EXPECT_FALSE(Sync(1).m_cells[0].IsEmpty());
    CBitArray set;
    AgentMapGather(AgentCtx().world[WORLD_SYNC].map, &set, 0, Sync(1).m_cells[0]);
    EXPECT_TRUE(set.BitArrayTest(1));
}

TEST_F(AgentCells, AMovingAgentLeavesItsOldCells) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    // The way is 4000 units, about 13,333 ms at a speed of 300, so the 20,000 ms advance covers
    // the arrival. It moves the client queue alone, hence the client world's map below.
    AgentMoveTo(1, { 5000, 1000, 0, 0 }, 1, 1, 0);
    AgentTimerQueueAdvance(AgentCtx().world[WORLD_CLIENT].timerQueue, 20000);
    const AgentMap & map = AgentCtx().world[WORLD_CLIENT].map;
    CBitArray set;
    AgentMapGather(map, &set, 0, { 0, 0, 1, 1 });
    EXPECT_FALSE(set.BitArrayTest(1));
    AgentMapGather(map, &set, 0, { 2, 0, 3, 1 });
    EXPECT_TRUE(set.BitArrayTest(1));
    EXPECT_EQ(Client(1).m_cells[0], (AgentCellRect{ 2, 0, 3, 1 }));
}

// Agents crowded at low ids in one corner (a cell of mostly non-zero
// words) and spread thin at high ids over the rest, moved at random: after every
// move each cell's list of non-zero words is the cell's, and every gather
// gives the union of its cells with its non-zero words marked.
TEST(AgentCellWords, FollowEveryMoveAndGatherTheUnionOfTheCells) {
    AgentMap map;
    AgentMapSetDims(map, { -2, -1, 3, 3 });
    uint32_t seed = 99;
    // A xorshift generator with a fixed seed makes the same moves on each run, so a failing step
    // can be reached again. The seed must not be zero, or it would stay zero.
    const auto random = [&seed] (unsigned n) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed % n;
    };
    // Inside the dims, from column lowest on.
    const auto randomRect = [&] (int lowest) {
        AgentCellRect r;
        r.x0 = (int8_t)(lowest + (int)random((unsigned)(3 - lowest)));
        r.y0 = (int8_t)(-1 + (int)random(4));
        r.x1 = (int8_t)(r.x0 + (int)random((unsigned)(4 - r.x0)));
        r.y1 = (int8_t)(r.y0 + (int)random((unsigned)(4 - r.y0)));
        return r;
    };
    constexpr unsigned AGENTS = 400;
    std::vector<AgentId> ids(AGENTS);
    // The rectangle each id covers now, by layer. AgentMapMove gets a pointer to this entry with
    // the new rectangle, so the entries have to start empty, as the map does.
    std::vector<AgentCellRect> stored[AGENT_MAP_LINKS];
    // The sparse ids cannot collide: index 100 draws from 9800 to 9896, and index 101 from 9897
    // on.
    for (unsigned i = 0; i < AGENTS; ++i)
        ids[i] = i < 100 ? i : 100 + i * 97 + random(97);
    for (std::vector<AgentCellRect> & layer : stored)
        layer.assign(AGENTS, AgentCellRect{});
    CBitArray gathered, nonZero, expected;
    for (unsigned step = 0; step < 6000; ++step) {
        const unsigned layer = random(AGENT_MAP_LINKS), i = random(AGENTS);
        AgentCellRect rect = {};
        // One draw in eight leaves the rectangle empty, which takes the id off the layer. The
        // sparse ids keep to column -1 and up, so column -2 holds crowd ids alone.
        if (random(8))
            rect = i < 100 ? AgentCellRect{ -2, -1, (int8_t)(-1 + (int)random(2)), (int8_t)(random(2)) } : randomRect(-1);
        AgentMapMove(map, layer, ids[i], &stored[layer][i], rect);
        if (step % 50)
            continue;
        for (unsigned l = 0; l < AGENT_MAP_LINKS; ++l) {
            for (unsigned c = 0; c < map.m_layers[l].size(); ++c) {
                const CBitArray & cell = map.m_layers[l][c];
                std::vector<uint32_t> want, got;
                for (unsigned w = 0; w < cell.Count(); ++w)
                    if (cell.Ptr()[w])
                        want.insert(want.end(), { w, cell.Ptr()[w] });
                for (const AgentCellWord & word : map.m_cellWords[l][c])
                    got.insert(got.end(), { word.index, word.bits });
                ASSERT_EQ(got, want) << "step " << step << " layer " << l << " cell " << c;
                // A cell's array is empty or ends in a non-zero word, so it has to shrink when its
                // highest bits go. The counts of 0 at the end of the test rest on this.
                ASSERT_TRUE(!cell.Count() || cell.Ptr()[cell.Count() - 1]);
            }
        }
        const AgentCellRect r = randomRect(-2);
        AgentMapGather(map, &gathered, layer, r, &nonZero);
        expected.ArrayTruncate(0);
        // Cells lie row by row, 5 to a row, from the low corner: cell (0, 1) has index (1 + 1) * 5
        // + 0 + 2 = 12.
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                expected.BitArrayOr(map.m_layers[layer][(unsigned)((y + 1) * 5 + x + 2)]);
        ASSERT_EQ(std::vector<uint32_t>(gathered.begin(), gathered.end()), std::vector<uint32_t>(expected.begin(), expected.end())) << "step " << step;
        ASSERT_EQ(nonZero.Count(), (expected.Count() + 31) / 32);
        for (unsigned w = 0; w < expected.Count(); ++w)
            ASSERT_EQ((nonZero.Ptr()[w / 32] >> (w % 32)) & 1, expected.Ptr()[w] ? 1u : 0u) << "step " << step << " word " << w;
    }
    // Every agent leaves: the cells and their lists are empty.
    for (unsigned l = 0; l < AGENT_MAP_LINKS; ++l)
        for (unsigned i = 0; i < AGENTS; ++i)
            AgentMapMove(map, l, ids[i], &stored[l][i], AgentCellRect{});
    for (unsigned l = 0; l < AGENT_MAP_LINKS; ++l)
        for (unsigned c = 0; c < map.m_layers[l].size(); ++c) {
            EXPECT_EQ(map.m_layers[l][c].Count(), 0u);
            EXPECT_EQ(map.m_cellWords[l][c].Count(), 0u);
        }
}

// The one-word-at-a-time passes (taken where the processor lacks SSE2)
// and the four-word ones, over every length to 70 at every alignment.
TEST(AgentCellWords, WordPassesAgreeOneAtATimeAndFourAtATime) {
    uint32_t seed = 7;
    std::vector<uint32_t> other(80), base(80);
    for (unsigned i = 0; i < 80; ++i) {
        seed = seed * 1103515245 + 12345;
        other[i] = seed % 3 ? 0 : seed;
        base[i] = seed % 5 ? 0 : seed >> 3;
    }
    // Four words fill a 16-byte SSE2 register, so offsets 0 to 3 give every alignment of a word
    // within one. The longest run ends after word 3 + 70 = 73 of the 80.
    for (unsigned offset = 0; offset < 4; ++offset) {
        for (unsigned count = 0; count <= 70; ++count) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " count " << count);
            std::vector<uint32_t> plain(base), fours(base);
            AgentOrWordsPlain(plain.data() + offset, other.data() + offset, count);
            AgentOrWordsSse2(fours.data() + offset, other.data() + offset, count);
            for (unsigned i = 0; i < 80; ++i)
                ASSERT_EQ(plain[i], i >= offset && i < offset + count ? base[i] | other[i] : base[i]) << i;
            EXPECT_EQ(fours, plain);
            std::vector<uint32_t> marksPlain(4, 0xDEADBEEF), marksFours(4, 0xDEADBEEF);
            AgentMarkNonZeroPlain(marksPlain.data(), plain.data() + offset, count);
            AgentMarkNonZeroSse2(marksFours.data(), plain.data() + offset, count);
            for (unsigned i = 0; i < 128; ++i) {
                const uint32_t mark = (marksPlain[i / 32] >> (i % 32)) & 1;
                // Marks are checked to the end of the last mark word in use: for a count of 33
                // that is bit 63, and bits 33 to 63 have to be clear. Later words are just
                // compared between the two passes.
                if (i < (count + 31) / 32 * 32) {
                    ASSERT_EQ(mark, i < count && plain[offset + i] ? 1u : 0u) << i;
                }
            }
            EXPECT_EQ(marksFours, marksPlain);
        }
    }
}

TEST_F(AgentNotifications, PostsFromADeliveryComeInTheNextPassThenWait) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    AgentTestNotes().clear();
    // Each custom notice posts the next one.
    AgentTestHook() = [] (const AgentNotify & n) {
        if (n.code == AGENT_NOTIFY_CUSTOM && n.value < 5)
            AgentNotifyPost(AGENT_NOTIFY_CUSTOM, n.agent, n.agent, n.value + 1);
    };
    AgentSend({ AGENT_MSG_NOTIFY, 1, 1 });
    // Value 1 in the first pass, 2 in the second; 3 waits.
    ASSERT_EQ(AgentTestNotes().size(), 2u);
    EXPECT_EQ(AgentTestNotes()[1].value, 2u);
    EXPECT_EQ(AgentTestNotes()[1].other, 1u);
    // Values 3 and 4 arrive in this call. Delivering 4 posts 5, which stays queued, and the hook
    // would post nothing further for 5.
    AgentNotifyDispatch();
    ASSERT_EQ(AgentTestNotes().size(), 4u);
    EXPECT_EQ(AgentTestNotes()[3].value, 4u);
    EXPECT_FALSE(AgentNotifyIsEmpty());
}

TEST_F(AgentNotifications, ACustomNoticeForAnUnknownAgentDoesNothing) {
    AgentSend({ AGENT_MSG_NOTIFY, 5, 1 });
    AgentSend({ AGENT_MSG_NOTIFY, 0xFFFFFFFF, 1 });
    EXPECT_TRUE(AgentTestNotes().empty());
    EXPECT_TRUE(AgentNotifyIsEmpty());
}

TEST_F(AgentNotifications, ATimeBaseAfterAClearingDeliversTheRemovalsFirst) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    // With agent 0 the message acts as the clearing. It leaves the removal of agent 1 pending, for
    // the time base message to deliver.
    AgentSend({ AGENT_MSG_NOTIFY, 0, 0 });
    EXPECT_FALSE(AgentNotifyIsEmpty());
    AgentSend({ AGENT_MSG_TIME_BASE, 5000 });
    EXPECT_TRUE(AgentNotifyIsEmpty());
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ AGENT_NOTIFY_CREATED, AGENT_NOTIFY_REMOVED }));
    EXPECT_EQ(AgentFind(WORLD_SYNC, 1), nullptr);
    EXPECT_EQ(SyncTime(), 5000u);
    EXPECT_EQ(ClientTime(), 5000u);
}

struct CountingTimer : AgentTimer {
    unsigned fired = 0;
    bool again = false;
    // Fire has already taken the timer off the queue here, so it may be set again, even for the
    // current time.
    void OnTimer () override {
        ++fired;
        if (again)
            AgentTimerSet(this, AgentGetTime());
    }
};

TEST_F(AgentTimers, AdvancingByZeroFiresWhatIsDueAndGivesTheNext) {
    CountingTimer a, b, c;
    AgentSendTime(100);
    AgentTimerSet(&a, 100);
    AgentTimerSet(&b, 100);
    AgentTimerSet(&c, 130);
    EXPECT_EQ(AgentTimerQueueAdvance(AgentCtx().world[WORLD_SYNC].timerQueue, 0), 30);
    EXPECT_EQ(a.fired, 1u);
    EXPECT_EQ(b.fired, 1u);
    EXPECT_EQ(c.fired, 0u);
    AgentSendTime(30);
    EXPECT_EQ(c.fired, 1u);
    EXPECT_EQ(AgentTimerQueueAdvance(AgentCtx().world[WORLD_SYNC].timerQueue, 0), -1);
}

TEST_F(AgentTimers, ATimeBaseKeepsTheTimersDistances) {
    CountingTimer a, b;
    AgentSendTime(100);
    AgentTimerSet(&a, 150);
    AgentTimerSet(&b, 400);
    AgentSend({ AGENT_MSG_TIME_BASE, 0xFFFFFFF0 });
    // The sums wrap: 0xFFFFFFF0 is 16 ms short of zero, so the targets become 34 and 284, still 50
    // and 300 ms ahead of the clock.
    EXPECT_EQ(a.GetTargetMs(), 0xFFFFFFF0u + 50);
    EXPECT_EQ(b.GetTargetMs(), 0xFFFFFFF0u + 300);
    // Across the wrap.
    AgentSendTime(49);
    EXPECT_EQ(a.fired, 0u);
    AgentSendTime(1);
    EXPECT_EQ(a.fired, 1u);
    AgentSendTime(250);
    EXPECT_EQ(b.fired, 1u);
}

TEST_F(AgentTimers, ATimerThatKeepsFiringAtOneTimeMovesOn) {
    CountingTimer a;
    a.again = true;
    AgentTimerSet(&a, 0);
    // Each firing sets the timer for the same time again. At firing number AGENT_TIMER_REPS_ADD,
    // AgentTimerQueueAdd puts it 1 ms later, which ends this advance with 1 ms to go.
    EXPECT_EQ(AgentTimerQueueAdvance(AgentCtx().world[WORLD_SYNC].timerQueue, 0), 1);
    EXPECT_EQ(a.fired, AGENT_TIMER_REPS_ADD);
    EXPECT_TRUE(LoggedContains(L"1 ms on"));
    a.again = false;
    AgentSendTime(1);
    EXPECT_EQ(a.fired, AGENT_TIMER_REPS_ADD + 1);
}

// A creation burst: thousands of agents due in one millisecond.
TEST_F(AgentTimers, ThousandsOfTimersDueAtOnceAllFire) {
    std::vector<CountingTimer> timers(5000);
    for (CountingTimer & t : timers)
        AgentTimerSet(&t, 10);
    AgentSendTime(10);
    for (const CountingTimer & t : timers)
        ASSERT_EQ(t.fired, 1u);
    // The grid has 100 agents to a row, 150 units apart, so the last id stands at (100, 6400),
    // inside the world. The firing limits count per timer, so a crowd must not reach them.
    for (AgentId id = 1; id <= 4200; ++id)
        ASSERT_TRUE(AgentTestCreate(AgentCreateRec(id, 100.0f + (float)(id % 100) * 150, 100.0f + (float)(id / 100) * 150)));
    AgentSendTime(100);
    EXPECT_FALSE(LoggedContains(L"1 ms on"));
}

using AgentUpdates = AgentTest;

TEST_F(AgentUpdates, DeferredCommandsRunAtTheSyncWorldsTimeInOrder) {
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(1, 1000, 1000)));
    ASSERT_TRUE(AgentTestCreate(AgentCreateRec(2, 3000, 1000)));
    const uint32_t place[] = { AGENT_MSG_SET_POINT, 1, MathFloatBits(2000), MathFloatBits(2000), 0 };
    const uint32_t move[] = { AGENT_MSG_MOVE, 1, MathFloatBits(2300), MathFloatBits(2000), 0, 0 };
    const uint32_t other[] = { AGENT_MSG_STOP, 2 };
    const uint32_t token[] = { AGENT_MSG_SET_TEAM_TOKEN, 1, 6 };
    AgentUpdateQueueAppend(1, 0, place, sizeof(place));
    EXPECT_EQ(Sync(1).m_teleportQueueCount, 1u);
    AgentUpdateQueueAppend(1, 31, move, sizeof(move));
    AgentUpdateQueueAppend(1, 0, other, sizeof(other)); // names agent 2: refused
    AgentUpdateQueueAppend(1, 0, token, sizeof(token));
    EXPECT_FALSE(AgentUpdateQueueIsEmpty());
    // A time message of 0 ms is enough, as advancing the sync queue runs the deferred commands
    // even when the clock stands still.
    AgentSendTime(0);
    EXPECT_TRUE(AgentUpdateQueueIsEmpty());
    const Agent & s = Sync(1);
    EXPECT_EQ(s.m_teleportQueueCount, 0u);
    EXPECT_TRUE(s.IsMoving());
    // The placement ran before the move, so the walk starts at (2000, 2000) and not at the
    // creation point, where y was 1000.
    EXPECT_EQ(s.m_point.y, 2000.0f);
    EXPECT_EQ(s.m_targetPoint.x, 2300.0f);
    EXPECT_EQ(s.m_moveUserValue, 31u);
    EXPECT_EQ(s.m_teamToken, 6u);
    EXPECT_TRUE(LoggedContains(L"another agent"));
    // The sync world's agent alone: the client world follows by the tracker.
    EXPECT_EQ(Client(1).m_teamToken, 0u);
}

} // namespace

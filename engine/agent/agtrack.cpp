// The tracker: the client clock's rate, the movement history of every
// agent, the client world steered along the server's movements, and the
// check of the player's own movement against the server's.
#include "engine/agent/agint.h"
#include "engine/map/map.h"

#include "net/msg/msg.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <cmath>

namespace {

// A squared distance: a history position within 25 units of the client's counts as a match.
constexpr float MATCH_DIST2 = 625.0f;
constexpr int RECORD_RENEW_MS = 2500;
// Longer than RECORD_RENEW_MS, so that when the pass calls Record for an old history, the age test
// there no longer holds the new node back.
constexpr int HISTORY_RENEW_MS = 3333;
constexpr int BLOCK_REUSE_MS = 5000;

AgentTrackState * StateOf (AgentId agent) {
    TArray<AgentTrackState> & states = AgentCtx().trackStates;
    return agent < states.Count() ? &states[agent] : nullptr;
}

bool SamePoint (const AgentPoint & a, const AgentPoint & b) {
    return a.x == b.x && a.y == b.y && a.plane == b.plane;
}

bool InBlock (const AgentHistoryBlock * block, const AgentHistoryNode * node) {
    return node >= block->nodes && node < block->nodes + AGENT_HISTORY_BLOCK_NODES;
}

// Drops every pointer into the block: the histories end before it.
void ForgetBlock (AgentHistoryBlock * block) {
    // A history runs from its newest node to its oldest, so cutting at the first pointer into the
    // block loses older movements alone. If the newest node itself is in the block, the whole
    // history goes.
    for (AgentTrackState & s : AgentCtx().trackStates) {
        if (InBlock(block, s.history)) {
            s.history = nullptr;
            continue;
        }
        for (AgentHistoryNode * n = s.history; n; n = n->next) {
            if (InBlock(block, n->next)) {
                n->next = nullptr;
                break;
            }
        }
    }
    block->count = 0;
}

// The block count is bounded: past it the oldest is reused whatever its
// age.
unsigned BlockLimit (const AgentTrack & track) {
    // For 1000 agents the bound is 3 + 8 = 11 blocks.
    return track.m_agentCount / 256 + 8;
}

// Allocates the blocks up to the bound, the empty ones oldest, so that they
// are taken before any block that holds history is reused: recording a
// movement in a steady world allocates nothing.
void KeepBlocks (AgentTrack & track) {
    TArray<AgentHistoryBlock *> & blocks = track.m_blocks;
    const unsigned limit = BlockLimit(track);
    if (blocks.Count() >= limit)
        return;
    if (blocks.m_alloc < limit)
        blocks.ArraySetAlloc(limit, blocks.Count());
    while (blocks.Count() < limit) {
        AgentHistoryBlock * block = static_cast<AgentHistoryBlock *>(MemAlloc(sizeof(AgentHistoryBlock), 0, __FILE__, __LINE__));
        block->count = 0;
        block->newestTime = 0;
        blocks.ArrayInsert(0, block);
    }
}

// The agents share the blocks, which are kept from oldest to newest, and nodes are handed out in
// turn from the last one. A full block makes the oldest move to the end for reuse if it is empty,
// stale or the bound is reached; otherwise a new one is allocated. The node comes back unfilled.
AgentHistoryNode * NewNode (uint32_t t) {
    AgentTrack & track = AgentCtx().tracker;
    TArray<AgentHistoryBlock *> & blocks = track.m_blocks;
    AgentHistoryBlock * newest = blocks.Count() ? blocks[blocks.Count() - 1] : nullptr;
    if (!newest || newest->count == AGENT_HISTORY_BLOCK_NODES) {
        AgentHistoryBlock * oldest = blocks.Count() ? blocks[0] : nullptr;
        // A lone block is both oldest and newest. It is not reused, since that would wipe the
        // history just written.
        if (oldest && oldest != newest && (!oldest->count || (int32_t)(t - oldest->newestTime) > BLOCK_REUSE_MS || blocks.Count() >= BlockLimit(track))) {
            // Nothing points into an empty block.
            if (oldest->count)
                ForgetBlock(oldest);
            blocks.ArrayRemoveAt(0);
            blocks.ArrayAdd(oldest);
            newest = oldest;
        } else {
            newest = static_cast<AgentHistoryBlock *>(MemAlloc(sizeof(AgentHistoryBlock), 0, __FILE__, __LINE__));
            newest->count = 0;
            blocks.ArrayAdd(newest);
        }
    }
    newest->newestTime = t;
    return &newest->nodes[newest->count++];
}

// Adds the agent's present movement to its history. An unchanged movement adds no node until the
// last one is over RECORD_RENEW_MS old; for a standing agent the end time is still carried
// forward, so that the stand lasts up to now.
void Record (const Agent & a, AgentTrackState & s) {
    if (!AgentPointIsValid(a.m_point))
        return;
    const uint32_t t = a.WorldTime();
    const AgentPoint end = a.IsMoving() ? a.m_segmentPoint : a.m_point;
    const uint32_t endTime = a.IsMoving() ? a.m_timeStopMovement : t;
    const AgentHistoryNode * n = s.history;
    if (n && (int32_t)(t - n->time) <= RECORD_RENEW_MS && SamePoint(s.lastEndPoint, end) && n->velocity[0] == a.m_velocity[0] && n->velocity[1] == a.m_velocity[1] && n->maxSpeed == a.m_maxSpeed && n->moveSpeed == a.m_moveSpeed && n->facing == a.m_facing) {
        if (!a.IsMoving()) {
            s.lastEndPoint = end;
            s.lastEndTime = endTime;
        }
        return;
    }
    s.lastEndPoint = end;
    s.lastEndTime = endTime;
    // NewNode has to come before s.history is read for the link: reusing a block can cut or clear
    // this very history.
    AgentHistoryNode * node = NewNode(t);
    *node = { t, s.history, a.m_point, { a.m_velocity[0], a.m_velocity[1] }, a.m_maxSpeed, a.m_moveSpeed, a.m_facing };
    s.history = node;
}

// The distance from p to the segment [a, b] and the nearest point on it.
float SegmentDistance (const AgentPoint & p, const AgentPoint & a, const AgentPoint & b, AgentPoint * nearest) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // A segment of no length gives u = 0, so the distance is taken to a. For a = (0, 0), b = (100,
    // 0) and p = (50, 30), u is 0.5, the nearest point (50, 0) and the distance 30.
    float u = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    u = u < 0 ? 0 : u > 1 ? 1
                          : u;
    *nearest = u >= 0.99f ? b : AgentPoint{ a.x + u * dx, a.y + u * dy, a.plane, 0 };
    const float ex = p.x - (a.x + u * dx), ey = p.y - (a.y + u * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Tells whether the server's position fits what the client has done with its controlled agent. It
// fits if it lies within 100 units of a recorded segment, by straight line and by path. Failing
// that, the client's present position has to be within a path of 300 units and few points, with a
// clear first step.
bool Agrees (const Agent & sync, AgentTrackState & s) {
    if ((sync.IsMoving() && sync.m_facing == 9) || !AgentPointIsValid(sync.m_point))
        return true;
    const AgentPoint sp = sync.m_point;
    AgentHistoryNode * match = nullptr;
    // Walking back in time, a segment ends where the next newer one starts; the newest ends at
    // lastEndPoint.
    AgentPoint after = s.lastEndPoint;
    for (AgentHistoryNode * n = s.history; n; n = n->next) {
        AgentPoint nearest;
        const AgentPoint b = AgentPointIsValid(after) ? after : n->point;
        if (SegmentDistance(sp, n->point, b, &nearest) < 100 && MapGetPathDistance(sp, nearest, 100, false) <= 100)
            match = n;
        after = n->point;
    }
    if (match) {
        // The loop lets later finds win, so match is the oldest segment that fits. What came
        // before it is not needed again.
        match->next = nullptr;
        return true;
    }
    const Agent * client = AgentFind(WORLD_CLIENT, sync.m_agent);
    if (!client || !AgentPointIsValid(client->m_point))
        return false;
    const AgentPoint cp = client->GetPointAt(client->WorldTime());
    if (MapGetPathDistance(sp, cp, 300, true) > 300)
        return false;
    unsigned count = 0;
    AgentPoint points[4];
    MapFindPathTrack(sp, cp, 300, 4, &count, points);
    if (!count || count > 4)
        return false;
    return sync.StepClear(sync.WorldTime(), sp, points[0]);
}

void Resync (Agent & c, const Agent & s, bool notify) {
    const uint32_t t = c.WorldTime();
    const uint32_t syncTime = s.WorldTime();
    if (c.IsMoving())
        c.StopMovement();
    // The client clock may be past the end of the server's movement, and then the segment's end is
    // the place, not a point further along.
    const AgentPoint p = s.IsMoving() && AgentTimeReached(t, s.m_timeStopMovement) ? s.m_segmentPoint : s.GetPointAt(t);
    c.SetPoint(p);
    // The movement is taken over just when the client's time lies between the server's present
    // time and the movement's end. Otherwise the client agent stands at the point set above.
    if (s.IsMoving() && AgentTimeReached(t, syncTime) && AgentTimeReached(s.m_timeStopMovement, t) && AgentPointIsValid(s.m_targetPoint)) {
        c.m_moveSpeed = s.m_moveSpeed;
        c.m_facing = s.m_facing;
        c.m_flags |= INTERNAL_FLAG_MOVEMENT_STALE;
        c.MoveTo(s.m_targetPoint, s.m_targetAgent, -1);
    }
    if (c.IsRotating()) {
        // Posted before the user value is cleared, because the notice carries it. Commit likewise
        // still sees the old rotation, whose fields are zeroed after it.
        if (notify && (c.m_flags & INTERNAL_FLAG_IN_WORLD))
            AgentNotifyPost(AGENT_NOTIFY_ROTATE_STOPPED, c.m_agent, 0, c.m_rotateUserValue);
        c.m_rotateUserValue = 0;
        c.Commit();
        c.m_timeRotationEnd = 0;
        c.m_rotationRate = 0;
        c.m_targetAngle = 0;
    }
    // The angle is read no later than the rotation's end, so a client clock that runs ahead does
    // not turn the agent too far.
    const uint32_t at = s.IsRotating() && AgentTimeReached(t, s.m_timeRotationEnd) ? s.m_timeRotationEnd : t;
    c.m_angle = s.GetAngleAt(at);
    c.m_direction[0] = std::cos(c.m_angle);
    c.m_direction[1] = std::sin(c.m_angle);
    // A rotation the server created without a rate is not copied.
    if (s.IsRotating() && s.m_rotationRate > 0 && AgentTimeReached(t, syncTime) && AgentTimeReached(s.m_timeRotationEnd, t) && (c.m_flags & INTERNAL_FLAG_IN_WORLD) && !(c.IsMoving() && !(c.m_flags & AGENT_FLAG_PERSISTENT_ROTATION)))
        c.Rotate(s.m_targetAngle, s.m_rotationRate);
}

void ResyncEveryone () {
    AgentContext & ctx = AgentCtx();
    TArray<Agent *> & clients = ctx.world[WORLD_CLIENT].agentArray;
    for (unsigned id = 1; id < clients.Count(); ++id) {
        Agent * c = clients[id];
        Agent * s = AgentFind(WORLD_SYNC, id);
        if (!c || !s || (c->m_flags & INTERNAL_FLAG_DESTROYING))
            continue;
        AgentTrackState * st = StateOf(id);
        // Control goes back to the server, and the history of client movements goes with it, since
        // from now on the history has to hold the server's.
        if (st && st->clientControlled) {
            st->clientControlled = 0;
            st->history = nullptr;
        }
        // The last controlled agent gets no notice of a stopped rotation.
        Resync(*c, *s, id != ctx.tracker.m_lastControlled);
    }
}

struct HistoryAnswer {
    AgentPoint point;
    AgentPoint end;
    const AgentHistoryNode * node;
    float moveSpeed;
    uint32_t facing;
};

AgentPoint NodeAt (const AgentHistoryNode & n, uint32_t ct, const AgentPoint & segEnd, uint32_t segEndTime) {
    // At the segment's exact end the stored point is returned, free of rounding and with its own
    // plane. Elsewhere the node's velocity applies: 300 units per second for 500 ms is 150 units.
    if (ct == segEndTime && AgentPointIsValid(segEnd))
        return segEnd;
    const float dt = (float)(int32_t)(ct - n.time) * 0.001f;
    return { n.point.x + n.velocity[0] * dt, n.point.y + n.velocity[1] * dt, n.point.plane, 0 };
}

// Picks the place in the history where the client agent should be at time t, given that it now
// stands at c. A movement that passes near c within the time tolerance wins over the one that time
// alone would choose, so small clock differences do not pull the agent about. The history must not
// be empty, and nodes older than the chosen one are cut off.
HistoryAnswer FindHistoryPoint (AgentTrackState & s, uint32_t t, const AgentPoint & c) {
    HistoryAnswer answer = { s.history->point, AGENT_INVALID_POSITION, s.history, s.history->moveSpeed, s.history->facing };
    // The last movement ended longer ago than the tolerance, so the agent belongs at its end and
    // the older nodes can go.
    if ((int32_t)(t - s.lastEndTime) >= TOLERANCE_TIME + 1) {
        if (AgentPointIsValid(s.lastEndPoint))
            answer.point = s.lastEndPoint;
        s.history->next = nullptr;
        return answer;
    }
    AgentPoint segEnd = s.lastEndPoint;
    uint32_t segEndTime = s.lastEndTime;
    AgentHistoryNode * n = s.history;
    // Skips movements that start too far after t. If even the oldest does, the agent is to wait at
    // that node's start.
    while ((int32_t)(n->time - t) > TOLERANCE_TIME) {
        segEnd = n->point;
        segEndTime = n->time;
        if (!n->next) {
            answer = { n->point, AGENT_INVALID_POSITION, n, n->moveSpeed, n->facing };
            return answer;
        }
        n = n->next;
    }
    AgentHistoryNode * chosen = n;
    answer = { n->point, AGENT_INVALID_POSITION, n, n->moveSpeed, n->facing };
    bool first = true, matched = false;
    float bestD2 = INFINITY;
    for (; n; n = n->next) {
        uint32_t ct = n->time;
        // The time at which to sample this segment: t itself, held between the segment's start and
        // end. With t = 1000 and a segment from 400 to 900 it is 900.
        if (!((int32_t)(ct - t) > 0))
            ct = (int32_t)(segEndTime - t) < 0 ? segEndTime : t;
        const bool moving = n->velocity[0] != 0 || n->velocity[1] != 0;
        // Until a position matches, the answer goes by time: going back, a segment replaces it
        // while it still reaches t.
        if (!matched && (first || (int32_t)(ct - t) >= 0)) {
            answer = { NodeAt(*n, ct, segEnd, segEndTime), moving ? segEnd : AGENT_INVALID_POSITION, n, n->moveSpeed, n->facing };
            chosen = n;
        }
        first = false;
        // A stand that a matched movement had already left by t is over:
        // taking it on a tie would hold the agent there until the history
        // runs out.
        if (!moving && matched && (int32_t)(segEndTime - t) <= 0)
            break;
        AgentPoint pos = n->point;
        const float sx = segEnd.x - n->point.x, sy = segEnd.y - n->point.y;
        // Finds the point of the segment nearest to c and the time it belongs to. A segment that
        // began 400 ms before t and ends 600 ms after it, with u = 0.5, gives rel = -400 + 500 =
        // 100. The clamps then keep rel within the tolerance and within the segment. Segments
        // under one unit long are skipped, as the division needs a real length.
        if (moving && AgentPointIsValid(segEnd) && sx * sx + sy * sy >= 1) {
            float u = ((c.x - n->point.x) * sx + (c.y - n->point.y) * sy) / (sx * sx + sy * sy);
            u = u < 0 ? 0 : u > 1 ? 1
                                  : u;
            int32_t rel = (int32_t)(n->time - t) + (int32_t)std::lround(u * (float)(int32_t)(segEndTime - n->time));
            rel = rel < -TOLERANCE_TIME ? -TOLERANCE_TIME : rel > TOLERANCE_TIME ? TOLERANCE_TIME
                                                                                 : rel;
            const int32_t lo = (int32_t)(n->time - t), hi = (int32_t)(segEndTime - t);
            rel = rel < lo ? lo : rel > hi ? hi
                                           : rel;
            pos = NodeAt(*n, t + (uint32_t)rel, segEnd, segEndTime);
        }
        const float dx = pos.x - c.x, dy = pos.y - c.y;
        const float d2 = dx * dx + dy * dy;
        // On equal distances the older segment wins, as the loop runs back in time.
        if (d2 <= MATCH_DIST2 && d2 <= bestD2) {
            bestD2 = d2;
            matched = true;
            answer = { pos, moving ? segEnd : AGENT_INVALID_POSITION, n, n->moveSpeed, n->facing };
            chosen = n;
        }
        // Segments before this one ended more than the tolerance before t, so they cannot apply.
        if ((!moving && matched) || (int32_t)(n->time - t) < -TOLERANCE_TIME)
            break;
        segEnd = n->point;
        segEndTime = n->time;
    }
    // The chosen node becomes the oldest, so a later pass cannot lead the agent back to a movement
    // it has left.
    chosen->next = nullptr;
    return answer;
}

void Steer (Agent & c, const HistoryAnswer & a, const AgentPoint & from) {
    // Does nothing for a stand, whose end is invalid, or if the agent is already at the end or
    // heading for it. This keeps the pass from issuing the same move each frame.
    if (!AgentPointIsValid(a.end) || AgentPointSamePosition(a.end, from) || AgentPointSamePosition(a.end, c.m_targetPoint) || !AgentPointInside(a.end))
        return;
    c.SetSpeed(a.moveSpeed < AGENT_MIN_MOVE_SPEED ? AGENT_MIN_MOVE_SPEED : a.moveSpeed, a.facing);
    c.MoveTo(a.end, 0, -1);
}

} // namespace

void AgentTrackCount (AgentId agent) {
    AgentContext & ctx = AgentCtx();
    TArray<AgentTrackState> & states = ctx.trackStates;
    // Ids index the states directly, so the array grows to agent + 1. With 3 entries and agent 5,
    // entries 3 to 5 are set empty.
    if (states.Count() <= agent) {
        const unsigned old = states.Count();
        states.ArraySetCount(agent + 1);
        for (unsigned i = old; i <= agent; ++i)
            states[i] = { 0, nullptr, AGENT_INVALID_POSITION, 0 };
    }
    ++ctx.tracker.m_agentCount;
    // An id can be used again, and the new agent must not pass for the one controlled before.
    if (ctx.tracker.m_lastControlled == agent)
        ctx.tracker.m_lastControlled = 0;
    KeepBlocks(ctx.tracker);
}

void AgentTrackUncount (AgentId agent) {
    AgentContext & ctx = AgentCtx();
    if (AgentTrackState * s = StateOf(agent))
        *s = { 0, nullptr, AGENT_INVALID_POSITION, 0 };
    ASSERT(ctx.tracker.m_agentCount);
    // The last agent takes all blocks and states with it; until then its nodes stay in the shared
    // blocks with nothing pointing at them.
    if (--ctx.tracker.m_agentCount == 0)
        AgentTrackFree();
}

void AgentTrackFree () {
    AgentContext & ctx = AgentCtx();
    for (AgentHistoryBlock * block : ctx.tracker.m_blocks)
        MemFree(block);
    ctx.tracker.m_blocks.ArraySetAlloc(0, 0);
    ctx.trackStates.ArraySetAlloc(0, 0);
    ctx.tracker.m_lastControlled = 0;
}

unsigned AgentTrackBlockCount () {
    return AgentCtx().tracker.m_blocks.Count();
}

// A controlled agent's history holds its client movements, and its server movements are checked
// against them. For other agents the server's movements are recorded and the client's ignored,
// since those come from the steering. If the check fails, the server takes control back and both
// worlds' agents are brought together.
void AgentTrackOnMove (Agent * agent) {
    AgentContext & ctx = AgentCtx();
    if (ctx.apiClearing)
        return;
    AgentTrackState * s = StateOf(agent->m_agent);
    if (!s)
        return;
    if (s->clientControlled && agent->m_world == WORLD_CLIENT) {
        Record(*agent, *s);
    } else if (s->clientControlled) {
        if (Agrees(*agent, *s))
            return;
        s->clientControlled = 0;
        s->history = nullptr;
        Record(*agent, *s);
        ResyncEveryone();
    } else if (agent->m_world == WORLD_SYNC) {
        Record(*agent, *s);
    }
}

void AgentTrackMarkControlled (AgentId agent) {
    AgentTrackState * s = StateOf(agent);
    ASSERT(s);
    // Marking twice keeps the history gathered since the first time. The first marking drops it,
    // as it holds server movements.
    if (s->clientControlled)
        return;
    s->clientControlled = 1;
    s->history = nullptr;
    AgentCtx().tracker.m_lastControlled = agent;
}

bool AgentTrackIsControlled (AgentId agent) {
    const AgentTrackState * s = StateOf(agent);
    // The last controlled agent still counts after its release. Id 0 is excluded because
    // m_lastControlled is 0 when there is none.
    return (s && s->clientControlled) || (agent && AgentCtx().tracker.m_lastControlled == agent);
}

void AgentReleaseControl (AgentId agent) {
    AgentTrackState * s = StateOf(agent);
    if (s && s->clientControlled) {
        s->clientControlled = 0;
        s->history = nullptr;
    }
}

void AgentResyncAll () {
    ResyncEveryone();
}

void AgentSetConnection (MsgConn * conn) {
    AgentCtx().tracker.m_conn = conn;
}

// Turns real elapsed milliseconds into client clock milliseconds, in place. The rate counts in
// 32nds: from a lag of 1250 ms it falls steadily, to 32 - (72000 - 40000) / 2000 = 16, half speed,
// at 2250, and to nothing at 3250. With less lag it leans by one 32nd to close the gap to the
// server's clock.
void AgentTrackRateStep (uint32_t * elapsed) {
    AgentContext & ctx = AgentCtx();
    AgentTrack & track = ctx.tracker;
    // The lag saturates: past 3250 ms the clock stands anyway.
    const uint32_t lag = ctx.lag + *elapsed < ctx.lag ? 0xFFFFFFFF : ctx.lag + *elapsed;
    ctx.lag = lag;
    uint32_t rate;
    if (lag >= 3250)
        rate = 0;
    else if (lag >= 1250)
        rate = RATE_DENOM - (lag * 32 - 40000) / 2000;
    else if (ctx.timeOffset > 250)
        rate = RATE_DENOM + 1;
    else if (ctx.timeOffset < -50)
        rate = RATE_DENOM - 1;
    else
        rate = RATE_DENOM;
    // The remainder carries over, so no fraction of a millisecond is lost. At rate 33, steps of 10
    // ms give 10, 10, 10 and then 11.
    const uint64_t x = (uint64_t)*elapsed * rate + track.m_rateRemainder;
    *elapsed = (uint32_t)(x >> 5);
    track.m_rateRemainder = (uint32_t)(x & 31);
    uint32_t id = 0;
    // A message goes out just when the lag crosses 1250 ms, not on each step beyond it.
    if (track.m_prevLag < 1250 && lag >= 1250)
        id = AGENT_MSG_LAGGING;
    else if (track.m_prevLag >= 1250 && lag < 1250)
        id = AGENT_MSG_NOT_LAGGING;
    if (id && track.m_conn)
        MsgConnSend(track.m_conn, sizeof(id), &id);
    track.m_prevLag = lag;
}

void AgentTrackOnTimeMessage () {
    AgentContext & ctx = AgentCtx();
    ctx.lag = 0;
    AgentTimerQueue & client = ctx.world[WORLD_CLIENT].timerQueue;
    const uint32_t syncTime = ctx.world[WORLD_SYNC].timerQueue.m_time;
    ctx.timeOffset = (int32_t)(syncTime - client.m_time);
    // The message came in while the client queue is advancing, which must not be started again
    // from inside. The new offset is kept for the rate to work on.
    if (client.m_advancing)
        return;
    if (ctx.timeOffset < -10000) {
        // Far ahead of the server: every pending client timer fires, then
        // the client clock takes the server's time.
        AgentTimerQueueAdvance(client, 0x7FFFFFFF);
        AgentTimerQueueSetTime(client, syncTime);
        ctx.timeOffset = 0;
    } else if (ctx.timeOffset > 1000) {
        // Over a second behind, the client catches up in one advance that fires its timers on the
        // way. Smaller gaps are left to AgentTrackRateStep.
        AgentTimerQueueAdvance(client, (uint32_t)ctx.timeOffset);
        ctx.timeOffset = 0;
    }
}

void AgentTrackPass (uint32_t t) {
    AgentContext & ctx = AgentCtx();
    for (AgentId id = 1; id < ctx.trackStates.Count(); ++id) {
        AgentTrackState & s = ctx.trackStates[id];
        if (!s.history)
            continue;
        // Every agent with a history, every frame: the arrays are read from
        // the context at hand.
        const TArray<Agent *> & clients = ctx.world[WORLD_CLIENT].agentArray;
        const TArray<Agent *> & syncs = ctx.world[WORLD_SYNC].agentArray;
        Agent * c = id < clients.Count() ? clients[id] : nullptr;
        Agent * sync = id < syncs.Count() ? syncs[id] : nullptr;
        if (!c || !sync)
            continue;
        if (!s.clientControlled && !(c->m_flags & INTERNAL_FLAG_DESTROYING) && (c->m_flags & INTERNAL_FLAG_IN_WORLD)) {
            const AgentPoint cp = c->GetPointAt(t);
            const HistoryAnswer a = FindHistoryPoint(s, t, cp);
            // Within 25 units by path the agent keeps its place and just gets the movement's
            // target. Further off it is put on the history's point first.
            if (MapGetPathDistance(a.point, cp, 25, false) <= 25) {
                Steer(*c, a, cp);
            } else if (AgentPointInside(a.point)) {
                c->SetPoint(a.point);
                Steer(*c, a, a.point);
            }
        }
        // Renews the history of an agent whose movement has not changed, so that its nodes do not
        // sit in a block old enough for reuse. The source is the same as in AgentTrackOnMove: the
        // client's agent if controlled, otherwise the server's.
        if (s.history && (int32_t)(t - s.history->time) > HISTORY_RENEW_MS) {
            const Agent & from = s.clientControlled ? *c : *sync;
            if (!(from.m_flags & INTERNAL_FLAG_DESTROYING))
                Record(from, s);
        }
    }
}

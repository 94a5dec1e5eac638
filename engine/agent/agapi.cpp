// The agent API: the game modules drive the player's agent and read every
// agent of the client world; each mutating call is mixed into the API
// checksum.
#include "engine/agent/agint.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// AgentRotateTo clamps its rate to this range instead of refusing it: 0.01 is raised to
// 0.031415928 and 100 is lowered to 62.831856.
constexpr float MIN_ROTATION_RATE = 0.031415928f;
constexpr float MAX_ROTATION_RATE = 62.831856f;

// The result depends on the order of the calls as well as their values: from 0, mixing 1 then 2
// gives 9, but 2 then 1 gives 15. Reordering the Mix calls below therefore changes the checksum.
void Mix (uint32_t v) {
    AgentContext & ctx = AgentCtx();
    ctx.apiChecksum = AgentMix(ctx.apiChecksum, v);
}

// The id must name an agent of the client world, because the result is dereferenced. An agent
// marked as being destroyed is still returned.
Agent & Client (AgentId agent) {
    Agent * a = AgentFind(WORLD_CLIENT, agent);
    ASSERT(a);
    return *a;
}

} // namespace

int AgentAdvanceTime (int elapsedMs) {
    ASSERT(elapsedMs >= 0);
    Mix(AGENT_K_ADVANCE);
    // The caller's own value is mixed, before the tracker's rate step can change the copy in e.
    Mix((uint32_t)elapsedMs);
    AgentContext & ctx = AgentCtx();
    uint32_t e = (uint32_t)elapsedMs;
    AgentTrackRateStep(&e);
    AgentTimerQueue & queue = ctx.world[WORLD_CLIENT].timerQueue;
    // The tracker's pass gets the client time from before this advance.
    AgentTrackPass(queue.m_time);
    AgentTimerQueueAdvance(queue, e);
    return -1;
}

void AgentDisableSyncCheck () {
    AgentCtx().syncCheckOff = 1;
}

AgentPoint AgentGetPoint (AgentId agent) {
    // Read for every agent every frame: the context is looked up once.
    const AgentContext & ctx = AgentCtx();
    const AgentWorld & world = ctx.world[WORLD_CLIENT];
    // The slot itself can be null, so an id within the array's count may still name no agent.
    const Agent * a = agent < world.agentArray.Count() ? world.agentArray[agent] : nullptr;
    ASSERT(a);
    const AgentPoint p = a->GetPointAt(world.timerQueue.m_time, ctx.worldDims);
    // An agent without a position passes this check, and the caller then gets infinity in both
    // coordinates.
    ASSERT(!AgentPointIsValid(p) || AgentPointInside(ctx, p));
    return p;
}

void AgentGetPosition (AgentId agent, float * x, float * y) {
    const AgentPoint p = AgentGetPoint(agent);
    *x = p.x;
    *y = p.y;
}

void AgentGetDirection (AgentId agent, float * x, float * y) {
    const Agent & a = Client(agent);
    a.GetDirectionAt(a.WorldTime(), x, y);
}

void AgentGetVelocity (AgentId agent, float * x, float * y) {
    const Agent & a = Client(agent);
    *x = a.m_velocity[0];
    *y = a.m_velocity[1];
}

uint32_t AgentGetTeamToken (AgentId agent) {
    return Client(agent).m_teamToken;
}

// The definition comes from the sync world, unlike the other getters here. An agent whose id lies
// past the notify entries still gives true, with null owner data.
bool AgentGetDef (AgentId agent, unsigned * agentDef, void ** ownerData) {
    const Agent * a = AgentFind(WORLD_SYNC, agent);
    const TArray<AgentNotifyEntry> & entries = AgentCtx().notifyQueue.entries;
    if (!a) {
        *agentDef = 0;
        *ownerData = nullptr;
        return false;
    }
    *agentDef = a->m_definition;
    *ownerData = agent < entries.Count() ? entries[agent].ownerData : nullptr;
    return true;
}

bool AgentIsValid (AgentId agent) {
    const Agent * a = AgentFind(WORLD_CLIENT, agent);
    return a && !(a->m_flags & INTERNAL_FLAG_DESTROYING);
}

bool AgentIsPointInWorld (const AgentPoint & point) {
    return AgentPointInside(point);
}

void AgentStop (AgentId agent, uint32_t userValue) {
    Mix(AGENT_K_STOP);
    // The user value is not mixed in, so calls that differ only there leave the same checksum.
    Mix(agent);
    Agent & a = Client(agent);
    // Stored first, so that StopMovement already runs with the new value in place.
    a.m_moveUserValue = userValue;
    a.StopMovement();
}

void AgentStopRotation (AgentId agent, uint32_t userValue) {
    Mix(AGENT_K_STOP_ROTATION);
    Mix(agent);
    Agent & a = Client(agent);
    a.m_rotateUserValue = userValue;
    a.StopRotation();
}

void AgentSetDirection (AgentId agent, float x, float y, unsigned facing) {
    ASSERT(facing <= AGENT_FACING_MASK);
    Mix(AGENT_K_SET_DIRECTION);
    Mix(agent);
    Agent & a = Client(agent);
    AgentTrackMarkControlled(agent);
    a.SetDirection(x, y, facing);
}

void AgentMoveTo (AgentId agent, const AgentPoint & target, float moveSpeed, unsigned facing, uint32_t userValue) {
    ASSERT(AgentPointIsValid(target));
    ASSERT(moveSpeed >= AGENT_MIN_MOVE_SPEED && moveSpeed <= AGENT_MAX_MOVE_SPEED);
    Mix(AGENT_K_MOVE_TO);
    Mix(agent);
    ASSERT(AgentPointInside(target));
    Agent & a = Client(agent);
    AgentTrackMarkControlled(agent);
    // Higher bits are dropped here, so 19 becomes 3, whereas AgentSetDirection asserts the range.
    // Masking before the comparison keeps such bits from looking like a change of facing.
    facing &= AGENT_FACING_MASK;
    if (a.m_moveSpeed != moveSpeed || a.m_facing != facing)
        a.SetSpeed(moveSpeed, facing);
    a.m_moveUserValue = userValue;
    // Id 0 is never an agent, so the move heads for the point alone.
    a.MoveTo(target, 0, -1);
}

void AgentRotateTo (AgentId agent, float targetAngle, float rotationRate, uint32_t userValue) {
    // An infinite angle of either sign is accepted; a finite one must lie within -PI to PI.
    ASSERT(std::isinf(targetAngle) || (targetAngle >= -PI && targetAngle <= PI));
    ASSERT(rotationRate > 0);
    Mix(AGENT_K_ROTATE_TO);
    Mix(agent);
    const float rate = rotationRate < MIN_ROTATION_RATE ? MIN_ROTATION_RATE : rotationRate > MAX_ROTATION_RATE ? MAX_ROTATION_RATE
                                                                                                               : rotationRate;
    Agent & a = Client(agent);
    a.m_rotateUserValue = userValue;
    a.Rotate(targetAngle, rate);
}

uint32_t AgentGetApiChecksum () {
    return AgentCtx().apiChecksum;
}

uint32_t AgentGetStateChecksum () {
    return AgentCtx().stateChecksum;
}

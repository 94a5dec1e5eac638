// The agent context, the worlds, and the creation, removal and deletion of
// agents.
#include "engine/agent/agint.h"

#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

#include <cmath>
#include <new>

namespace {

void * CreateProc () {
    return AgentContextCreate();
}
void DestroyProc (void * value) {
    AgentContextDestroy(static_cast<AgentContext *>(value));
}
// Giving these two constants their values is what runs the registrations, during static
// initialisation.
const unsigned s_createSlot = PropRegisterCreate(PROP_SLOT_AGENT, CreateProc);
const unsigned s_destroySlot = PropRegisterDestroy(PROP_SLOT_AGENT, DestroyProc);

bool Finite (float v) {
    return std::isfinite(v);
}

bool FinitePoint (float x, float y) {
    return Finite(x) && Finite(y);
}

// Floor, not truncation, keeps negative positions in their own cell: -924 belongs to cell -1, not
// 0. The clamp comes before the cast because converting a float outside the range of int8_t is
// undefined. v must not be NaN, which would pass both comparisons.
int8_t CellCoord (float v) {
    float c = std::floor(v / CELL_SIZE);
    if (c < -128)
        return -128;
    if (c > 127)
        return 127;
    return (int8_t)c;
}

} // namespace

AgentContext * AgentContextCreate () {
    void * block = MemAlloc(sizeof(AgentContext), MEM_FLAG_ZERO, __FILE__, __LINE__);
    auto * context = new (block) AgentContext();
    for (AgentWorld & world : context->world)
        AgentTimerQueueInit(world.timerQueue);
    return context;
}

// Frees everything the context holds, the context last. A null context is accepted.
void AgentContextDestroy (AgentContext * context) {
    if (!context)
        return;
    // Records left at shutdown are freed without notifications.
    for (AgentWorld & world : context->world) {
        for (unsigned i = 0; i < world.agentArray.Count(); ++i) {
            Agent * agent = world.agentArray[i];
            if (!agent)
                continue;
            world.agentArray[i] = nullptr;
            // The destructor asserts that an agent is being destroyed and is out of the world.
            // AgentRemove, which normally brings that about, is bypassed here, so the flags are
            // set by hand.
            agent->m_flags = (agent->m_flags | INTERNAL_FLAG_DESTROYING) & ~INTERNAL_FLAG_IN_WORLD;
            agent->~Agent();
            MemFree(agent);
        }
        world.timerQueue.m_priq.PriqClear();
    }
    for (AgentHistoryBlock * block : context->tracker.m_blocks)
        MemFree(block);
    // The context was built by placement new in MemAlloc memory, so its destructor is called
    // explicitly and the block goes back through MemFree.
    context->~AgentContext();
    MemFree(context);
}

// Creates the context on first use and stores it in the property slot, so callers need no null
// check.
AgentContext * AgentGetContext () {
    auto * context = static_cast<AgentContext *>(PropGet(PROP_SLOT_AGENT));
    if (!context) {
        context = AgentContextCreate();
        PropSet(PROP_SLOT_AGENT, context);
    }
    return context;
}

AgentContext & AgentCtx () {
    return *AgentGetContext();
}

// An id past the array and an empty slot both give null. An agent already removed but not yet
// deleted is still found; callers that care must look at INTERNAL_FLAG_DESTROYING.
Agent * AgentFind (unsigned world, AgentId agent) {
    const TArray<Agent *> & array = AgentCtx().world[world].agentArray;
    return agent < array.Count() ? array[agent] : nullptr;
}

bool AgentPointInside (const AgentPoint & p) {
    return AgentPointInside(AgentCtx(), p);
}

// The edges count as inside. The plane is not looked at.
bool AgentPointInside (const AgentContext & ctx, const AgentPoint & p) {
    const float * d = ctx.worldDims;
    return FinitePoint(p.x, p.y) && p.x >= d[0] && p.x <= d[2] && p.y >= d[1] && p.y <= d[3];
}

// Registering a number again replaces its factory. ValidCreate takes a null factory to mean that
// the definition is unknown.
void AgentRegisterDef (unsigned agentDef, AgentClassFactoryFunc classFactoryFunc) {
    ASSERT(agentDef >= 1 && agentDef < AGENT_MAX_DEF_COUNT);
    AgentDef & def = AgentCtx().def[agentDef];
    def.classFactoryFunc = classFactoryFunc;
    def.reserved = 0;
    def.defaultRadius = AGENT_DEFAULT_RADIUS;
}

// Grows the rectangle by 1024 on each side, clamps it to what the cells can express, then gives
// both worlds' maps the new dimensions and registers their agents afresh.
void AgentSetWorldRect (const float rect[4]) {
    AgentContext & ctx = AgentCtx();
    ctx.apiChecksum = AgentMix(ctx.apiChecksum, AGENT_K_SET_WORLD_RECT);
    float grown[4] = { rect[0] - 1024, rect[1] - 1024, rect[2] + 1024, rect[3] + 1024 };
    // The cells' signed bytes bound the world: beyond them it is clamped.
    const float lo = -128 * CELL_SIZE, hi = 126 * CELL_SIZE;
    bool clamped = false;
    for (float & v : grown) {
        float c = !Finite(v) ? 0 : v < lo ? lo
            : v > hi                      ? hi
                                          : v;
        // A NaN was replaced by 0 and compares unequal to everything, so it too counts as clamped.
        clamped |= c != v;
        v = c;
    }
    if (clamped)
        LogMsg(2, "AgentSetWorldRect: rect (%f,%f,%f,%f) clamped to the agent maps' cells", rect[0], rect[1], rect[2], rect[3]);
    for (unsigned i = 0; i < 4; ++i)
        ctx.worldDims[i] = grown[i];
    AgentCellRect dims = { CellCoord(grown[0]), CellCoord(grown[1]), (int8_t)(CellCoord(grown[2]) + 1), (int8_t)(CellCoord(grown[3]) + 1) };
    for (AgentWorld & world : ctx.world) {
        AgentMapSetDims(world.map, dims);
        // Agents already placed register again in the new cells.
        for (Agent * agent : world.agentArray) {
            if (!agent)
                continue;
            // Registration has to start from empty rectangles, not from cells reckoned under the
            // old dimensions.
            for (AgentCellRect & rect : agent->m_cells)
                rect = {};
            const uint32_t t = world.timerQueue.m_time;
            // An agent that was removed and awaits deletion keeps its empty rectangles and does
            // not return to the map.
            if ((agent->m_flags & INTERNAL_FLAG_IN_WORLD) && AgentPointIsValid(agent->m_point))
                agent->RegisterCells(t, agent->GetPointAt(t));
        }
    }
}

namespace {

bool Refuse (const AgentMsgCreateRec & m, const char why[]) {
    LogMsg(2, "AgentMsgCreate: agent %u refused: %s", m.agent, why);
    return false;
}

// Checks the whole message before anything is changed, so a refused creation leaves no trace but a
// log line. Tests written as a negated comparison, such as the one for moveSpeed, also refuse NaN,
// for which every ordered comparison is false.
bool ValidCreate (const AgentContext & ctx, const AgentMsgCreateRec & m) {
    // The limit also bounds memory, since the slot array grows to id + 1 entries.
    if (!m.agent || m.agent >= AGENT_ID_LIMIT)
        return Refuse(m, "id out of range");
    // A slot stays occupied after AgentRemove until AgentDelete has run, so an id cannot be used
    // again in between.
    for (unsigned w = 0; w < AGENT_WORLDS; ++w)
        if (AgentFind(w, m.agent))
            return Refuse(m, "slot occupied");
    if (m.definition < 1 || m.definition >= AGENT_MAX_DEF_COUNT || !ctx.def[m.definition].classFactoryFunc)
        return Refuse(m, "definition unknown");
    AgentPoint p = { m.x, m.y, m.plane, 0 };
    if (!AgentPointIsValid(p) || !AgentPointInside(p))
        return Refuse(m, "point outside the world");
    if (m.facing > AGENT_FACING_MASK)
        return Refuse(m, "facing code");
    if (!FinitePoint(m.dirX, m.dirY) || !Finite(m.maxSpeed) || m.maxSpeed < 0 || m.maxSpeed > AGENT_MAX_SPEED)
        return Refuse(m, "direction or max speed");
    if (!(m.moveSpeed >= AGENT_MIN_MOVE_SPEED && m.moveSpeed <= AGENT_MAX_MOVE_SPEED))
        return Refuse(m, "move speed");
    if (!Finite(m.boundingRadius) || m.boundingRadius < 0 || !(m.teamRadius >= 0) || m.teamRadius > m.boundingRadius)
        return Refuse(m, "radii");
    // The message's times are on the sync world's clock; CreateInWorld shifts them for the client
    // world.
    const uint32_t now = ctx.world[WORLD_SYNC].timerQueue.m_time;
    if (m.timeStopMovement) {
        AgentPoint seg = { m.segX, m.segY, m.segPlane, 0 };
        AgentPoint target = { m.targetX, m.targetY, m.targetPlane, 0 };
        if (!AgentPointInside(seg) || !AgentPointInside(target) || !FinitePoint(m.velX, m.velY))
            return Refuse(m, "movement outside the world");
        // Both components can lie within the bound while the length exceeds it, so the squared
        // length is checked as well.
        if (std::fabs(m.velX) > AGENT_MAX_SPEED || std::fabs(m.velY) > AGENT_MAX_SPEED || m.velX * m.velX + m.velY * m.velY > AGENT_MAX_SPEED * AGENT_MAX_SPEED)
            return Refuse(m, "velocity");
        if (!AgentTimeReached(m.timeStopMovement, now))
            return Refuse(m, "movement ends before the world time");
    }
    if (m.timeRotationEnd && !AgentTimeReached(m.timeRotationEnd, now))
        return Refuse(m, "rotation ends before the world time");
    return true;
}

// Builds one world's record from a message that ValidCreate has passed: fields, slot, owner,
// position and movement, then cells and timer. AgentCreate calls it once for each world.
void CreateInWorld (AgentContext & ctx, unsigned w, const AgentMsgCreateRec & m) {
    AgentWorld & world = ctx.world[w];
    void * block = MemAlloc(sizeof(Agent), MEM_FLAG_ZERO, __FILE__, __LINE__);
    Agent * agent = new (block) Agent();
    agent->m_tieBreak = m.agent;
    agent->m_agent = m.agent;
    agent->m_defValue = m.defValue;
    agent->m_definition = m.definition;
    agent->m_flags = m.flags & 0xFF;
    agent->m_world = w;
    agent->m_maxSpeed = m.maxSpeed;
    agent->m_moveSpeed = m.moveSpeed;
    agent->m_facing = m.facing;
    agent->m_direction[0] = m.dirX;
    agent->m_direction[1] = m.dirY;
    agent->m_angle = INFINITY;
    agent->m_boundingRadius = m.boundingRadius;
    agent->m_teamToken = m.teamToken;
    agent->m_teamRadius = m.teamRadius;
    agent->m_pointTime = m.pointTime;

    // Empty slots must read as null for AgentFind and the loops over the array. With 2 slots and
    // id 7 the array grows to 8, and slots 2 to 7 are cleared before the agent takes the last.
    if (world.agentArray.Count() <= m.agent) {
        unsigned old = world.agentArray.Count();
        world.agentArray.ArraySetCount(m.agent + 1);
        for (unsigned i = old; i < m.agent + 1; ++i)
            world.agentArray[i] = nullptr;
    }
    ASSERT(!world.agentArray[m.agent]);
    world.agentArray[m.agent] = agent;
    AgentTrackCount(m.agent);

    // Only the sync record has an owner to tell; doing this for both worlds would announce each
    // agent twice.
    if (w == WORLD_SYNC) {
        // These start out empty so that a factory may leave any of them alone.
        AgentNotifyFunc func = nullptr;
        void * owner = nullptr;
        float radii[3] = {};
        uint32_t masks[3] = {};
        ctx.def[m.definition].classFactoryFunc(m.agent, m.defValue, nullptr, &func, &owner, radii, masks);
        // The client keeps no visibility radii: a factory's are ignored.
        if (radii[0] != 0)
            LogMsg(2, "Agent %u: visibility radii of definition %u ignored", m.agent, m.definition);
        AgentNotifyRegister(m.agent, func, owner);
        AgentNotifyPost(AGENT_NOTIFY_CREATED, m.agent, 0, agent->m_creationValue);
    }

    agent->m_flags |= INTERNAL_FLAG_IN_WORLD;
    agent->m_point = { m.x, m.y, m.plane, 0 };
    agent->m_validPoint = agent->m_point;
    const uint32_t t = world.timerQueue.m_time;
    if (m.timeStopMovement) {
        // The client clock's lead over the sync clock. Unsigned arithmetic makes it work for a lag
        // as well: with the sync clock at 1000 and a stop at 1500, the client record stops 500
        // after its own present time.
        const uint32_t shift = t - ctx.world[WORLD_SYNC].timerQueue.m_time;
        agent->m_detourCount = m.detourCount;
        agent->m_velocity[0] = m.velX;
        agent->m_velocity[1] = m.velY;
        agent->m_segmentPoint = { m.segX, m.segY, m.segPlane, 0 };
        agent->m_targetAgent = m.targetAgent;
        agent->m_targetPoint = { m.targetX, m.targetY, m.targetPlane, 0 };
        // Zero means standing still, so a shifted time that lands on 0 must not be stored as such.
        agent->m_timeStopMovement = AgentTimeNonZero(m.timeStopMovement + (w == WORLD_CLIENT ? shift : 0));
        if (!AgentPointSamePosition(agent->m_targetPoint, agent->m_segmentPoint) || agent->m_targetPoint.plane != agent->m_segmentPoint.plane)
            agent->m_flags |= INTERNAL_FLAG_DETOUR;
    }
    if (m.timeRotationEnd) {
        const uint32_t shift = t - ctx.world[WORLD_SYNC].timerQueue.m_time;
        agent->m_timeRotationEnd = AgentTimeNonZero(m.timeRotationEnd + (w == WORLD_CLIENT ? shift : 0));
    }
    agent->RegisterCells(t, agent->GetPointAt(t));
    // Both checks fall due at the present time, and they are set before Schedule is called.
    agent->m_timeObstacleEvent = AgentTimeNonZero(t);
    agent->m_timeRadiusEvent = AgentTimeNonZero(t);
    agent->ObserverPass(t, agent->GetPointAt(t), true, false);
    agent->Schedule(t);
}

} // namespace

// ValidCreate looks for the id in both worlds, so once it passes neither creation finds its slot
// taken.
bool AgentCreate (const AgentMsgCreateRec & m) {
    AgentContext & ctx = AgentCtx();
    if (!ValidCreate(ctx, m))
        return false;
    CreateInWorld(ctx, WORLD_SYNC, m);
    CreateInWorld(ctx, WORLD_CLIENT, m);
    return true;
}

// Takes the agent out of the world but keeps its record, which AgentDelete frees later. A second
// call returns at once, so the removal is posted only once.
void AgentRemove (Agent * agent) {
    if (agent->m_flags & INTERNAL_FLAG_DESTROYING)
        return;
    const uint32_t t = agent->WorldTime();
    // The position is taken first, while the movement that determines it is still in place.
    AgentPoint p = AgentPointIsValid(agent->m_point) ? agent->GetPointAt(t) : agent->m_point;
    agent->m_flags &= ~INTERNAL_FLAG_IN_WORLD;
    // Out of the world, the agent leaves every cell.
    if (agent->IsMoving())
        agent->Arrive(AgentPointIsValid(p) ? p : agent->m_point);
    AgentWorld & world = AgentCtx().world[agent->m_world];
    for (unsigned layer = 0; layer < AGENT_MAP_LINKS; ++layer)
        AgentMapMove(world.map, layer, agent->m_agent, &agent->m_cells[layer], AgentCellRect{});
    agent->m_timeCellUpdate = agent->m_timeObstacleEvent = agent->m_timeRadiusEvent = 0;
    agent->m_timeRotationEnd = 0;
    // AgentDelete does not touch the timer queue, so the agent must leave it here, before its
    // memory can be freed.
    if (agent->IsQueued())
        AgentTimerQueueRemove(agent);
    if (agent->m_world == WORLD_SYNC)
        AgentNotifyPost(AGENT_NOTIFY_REMOVED, agent->m_agent, 0, 0);
    agent->m_flags |= INTERNAL_FLAG_DESTROYING;
}

// Frees the id's record in each world that has one; AgentRemove must have run on them, as the
// destructor asserts. Unknown ids do nothing.
void AgentDelete (AgentId id) {
    AgentContext & ctx = AgentCtx();
    for (unsigned w = 0; w < AGENT_WORLDS; ++w) {
        Agent * agent = AgentFind(w, id);
        if (!agent)
            continue;
        if (w == WORLD_SYNC)
            AgentNotifyUnregister(id);
        ctx.world[w].agentArray[id] = nullptr;
        agent->~Agent();
        MemFree(agent);
        AgentTrackUncount(id);
    }
}

Agent::~Agent() {
    ASSERT(m_flags & INTERNAL_FLAG_DESTROYING);
    ASSERT(!(m_flags & INTERNAL_FLAG_IN_WORLD));
}

uint32_t Agent::WorldTime() const {
    return AgentCtx().world[m_world].timerQueue.m_time;
}

// Removes every agent of both worlds. The records outlive this call until they are deleted.
// Without flush the update queue must already be empty.
void AgentUpdate (bool flush) {
    AgentContext & ctx = AgentCtx();
    ctx.apiChecksum = AgentMix(ctx.apiChecksum, AGENT_K_UPDATE);
    if (flush)
        AgentAdvanceTime(0);
    else
        ASSERT(AgentUpdateQueueIsEmpty());
    ++ctx.apiClearing;
    for (unsigned w = 0; w < AGENT_WORLDS; ++w) {
        TArray<Agent *> & array = ctx.world[w].agentArray;
        // Runs from the highest id down to 1; slot 0 never holds an agent. An array of 0 or 1
        // slots ends the loop at once.
        for (unsigned id = array.Count(); id-- > 1;) {
            Agent * agent = array[id];
            if (agent && !(agent->m_flags & INTERNAL_FLAG_DESTROYING))
                AgentRemove(agent);
        }
    }
    if (flush)
        AgentAdvanceTime(0);
    ASSERT(ctx.apiClearing > 0);
    --ctx.apiClearing;
}

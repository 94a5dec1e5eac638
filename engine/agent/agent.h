// The agent worlds: every entity of the game (characters, gadgets, items,
// the agents of cinematics) kept twice, once in step with the game server
// (WORLD_SYNC, driven by the agent message channel and the server's clock)
// and once as the client predicts it (the client world, on the client's own
// clock, which every getter here reads). Agent state changes only at
// integer millisecond times from the worlds' timer queues; every mutating
// call and every committed state is mixed into two checksums.
//
// Everything runs on the thread of the game's event context and takes no
// locks; the context lives in property slot PROP_SLOT_AGENT.
#pragma once

#include "engine/agent/agentpoint.h"

#include "base/rtl/priq.h"

#include <cstdint>

struct MsgConn;

// Definitions are 1..AGENT_MAX_DEF_COUNT - 1.
constexpr unsigned AGENT_MAX_DEF_COUNT = 9;
// Ids are below this bound; the server's messages naming larger ones are
// refused with a log line. Every table indexed by id (both worlds' agents,
// the notify entries, the track states, the cells' id sets) stays below it;
// the tracker keeps at most (agents / 256 + 8) blocks of 256 history nodes,
// reusing the oldest past that.
constexpr AgentId AGENT_ID_LIMIT = 65536;

constexpr float AGENT_MIN_MOVE_SPEED = 0.01f;
constexpr float AGENT_MAX_MOVE_SPEED = 1.0f;
// The largest speed an agent moves at, world units a second: a velocity or
// a maximum speed from the server above it is refused (logged). With it, a
// time message of the longest the channel allows (2^31 - 1 ms) fires each
// agent's cell timer at most once per cell it crosses: an agent whose
// leading cell edge is at the map's edge, or that stands at the world's
// edge, schedules no cell update on that axis.
constexpr float AGENT_MAX_SPEED = 10000.0f;
constexpr unsigned AGENT_FACING_MASK = 15;
constexpr float AGENT_DEFAULT_RADIUS = 56.0f;

// Public flags (the low 16 bits of an agent's flags, set by the server).
constexpr uint32_t AGENT_FLAG_COLLIDE = 0x1;
constexpr uint32_t AGENT_FLAG_INVISIBLE = 0x2;
constexpr uint32_t AGENT_FLAG_PERSISTENT_ROTATION = 0x4;
constexpr uint32_t AGENT_FLAG_PASS_BLOCKED_TARGET = 0x8;

// Notification codes. 0 and 1 come from the sync world, 2 from the
// server's custom notices, 3..7 from the client world.
constexpr uint32_t AGENT_NOTIFY_CREATED = 0;
constexpr uint32_t AGENT_NOTIFY_REMOVED = 1;
constexpr uint32_t AGENT_NOTIFY_CUSTOM = 2;
constexpr uint32_t AGENT_NOTIFY_TEAM_TOKEN = 3;
constexpr uint32_t AGENT_NOTIFY_MOVE_STOPPED = 4;
constexpr uint32_t AGENT_NOTIFY_MOVE_DONE = 5;
constexpr uint32_t AGENT_NOTIFY_ROTATE_STOPPED = 6;
constexpr uint32_t AGENT_NOTIFY_ROTATE_DONE = 7;

// What a notify function receives.
struct AgentNotify {
    uint32_t code;
    AgentId agent;
    uint32_t agentDef;
    void * ownerData;
    AgentId other; // 0 = none
    uint32_t otherDef;
    void * otherOwnerData;
    uint32_t value;
};

using AgentNotifyFunc = void (*)(const AgentNotify & notify);

// A definition's factory: makes the owning module's record for a new agent
// (in the sync world, at its creation) and gives its notify function (null:
// the agent reports nothing) and owner data. Visibility radii and masks
// arrive zeroed; a client factory leaves them so (the client keeps none).
using AgentClassFactoryFunc = void (*)(AgentId agent, uint32_t defValue, const void * serverData, AgentNotifyFunc * notifyFunc, void ** ownerData, float radii[3], uint32_t masks[3]);

// A timer of the worlds' timer queues: fires at its target time (u32 ms of
// its world, compared by signed difference); ties go to the smaller
// tie-break word. Destroying a queued timer takes it out of its queue.
class AgentTimer {
public:
    AgentTimer() = default;
    AgentTimer(const AgentTimer &) = delete;
    AgentTimer & operator= (const AgentTimer &) = delete;
    virtual ~AgentTimer() = default;
    virtual void OnTimer () {}

    uint32_t GetTargetMs () const { return m_link.m_priority; }
    bool IsQueued () const { return m_link.IsLinked(); }

    TPriorityLink<AgentTimer> m_link;
    uint32_t m_tieBreak = 0;
    // Firings of this timer at one queue time.
    uint32_t m_repsTime = 0;
    uint32_t m_reps = 0;
};

struct AgentContext;

// The context of the calling thread (made on first use of the slot).
AgentContext * AgentGetContext ();
[[nodiscard]] AgentContext * AgentContextCreate ();
void AgentContextDestroy (AgentContext * context);

// Stores a definition's factory (definition 1..8), at start-up.
void AgentRegisterDef (unsigned agentDef, AgentClassFactoryFunc classFactoryFunc);

// The world rectangle {x0, y0, x1, y1} of the loaded map; agents may stand
// up to 1024 units beyond it. A rectangle whose cells would not fit the
// agent maps' signed bytes (beyond about +-260,000 units) is clamped, logged.
void AgentSetWorldRect (const float rect[4]);

// Advances the client clock by elapsedMs (scaled by the tracker's rate)
// after the tracker's pass; returns -1.
int AgentAdvanceTime (int elapsedMs);

// Removes every agent, world 0 first, highest id first; with flush, time
// advances by 0 before and after, so the removals are delivered.
void AgentUpdate (bool flush);

void AgentDisableSyncCheck ();

// Getters of the client world. The id must name an agent.
AgentPoint AgentGetPoint (AgentId agent);
void AgentGetPosition (AgentId agent, float * x, float * y);
void AgentGetDirection (AgentId agent, float * x, float * y);
void AgentGetVelocity (AgentId agent, float * x, float * y);
uint32_t AgentGetTeamToken (AgentId agent);
// The definition and owner data of the sync world's agent; false (0, null)
// for an id with no agent.
bool AgentGetDef (AgentId agent, unsigned * agentDef, void ** ownerData);
// The client world holds the agent and it is not being removed.
bool AgentIsValid (AgentId agent);
// The point is finite and inside the world (the map's rectangle widened by
// 1024 units), where the movement calls below take it.
bool AgentIsPointInWorld (const AgentPoint & point);

// The agent that the player controls, moved at once in the client world.
void AgentStop (AgentId agent, uint32_t userValue);
void AgentStopRotation (AgentId agent, uint32_t userValue);
void AgentSetDirection (AgentId agent, float x, float y, unsigned facing);
void AgentMoveTo (AgentId agent, const AgentPoint & target, float moveSpeed, unsigned facing, uint32_t userValue);
void AgentRotateTo (AgentId agent, float targetAngle, float rotationRate, uint32_t userValue);
void AgentReleaseControl (AgentId agent);
void AgentResyncAll ();

// The game connection for the lag messages (null: none).
void AgentSetConnection (MsgConn * conn);

// The sync world's time, and a timer of another module on its queue.
uint32_t AgentGetTime ();
void AgentTimerSet (AgentTimer * timer, uint32_t targetMs);

// The two checksums of the calling thread's context.
uint32_t AgentGetApiChecksum ();
uint32_t AgentGetStateChecksum ();

// The agent channel is registered on the game protocol before the entry;
// a program that speaks the protocol without running agents (the loopback
// server) calls this to link the registration in.
void AgentMsgLink ();

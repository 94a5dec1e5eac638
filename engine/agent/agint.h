// The agent worlds' records, shared by engine/agent/*.cpp and its tests.
#pragma once

#include "engine/agent/agent.h"
#include "engine/agent/agwire.h"

#include "base/rtl/array.h"
#include "base/rtl/priq.h"

#include <cstdint>
#include <vector>

constexpr unsigned WORLD_SYNC = 0;
constexpr unsigned WORLD_CLIENT = 1;
constexpr unsigned AGENT_WORLDS = 2;

constexpr float CELL_SIZE = 2048.0f;
constexpr unsigned AGENT_MAP_LINKS = 2; // layer 0 bodies, layer 1 sight areas

constexpr uint32_t AGENT_PUBLIC_FLAGS = 0xFFFF;
constexpr uint32_t INTERNAL_FLAG_DESTROYING = 0x10000;
constexpr uint32_t INTERNAL_FLAG_IN_WORLD = 0x20000;
constexpr uint32_t INTERNAL_FLAG_DETOUR = 0x40000;
constexpr uint32_t INTERNAL_FLAG_MOVEMENT_STALE = 0x80000;
constexpr uint32_t INTERNAL_FLAGS = 0x3F0000;

constexpr uint32_t AGENT_FOREVER_MS = 0x1FFFFFFF;
// Firings of one timer at one time: past the first, an add at that time is
// moved 1 ms on; past the second, the firing itself.
constexpr uint32_t AGENT_TIMER_REPS_ADD = 3072;
constexpr uint32_t AGENT_TIMER_REPS_MAX = 0x1000;

// The API's call constants.
constexpr uint32_t AGENT_K_ADVANCE = (uint32_t)-557041101;
constexpr uint32_t AGENT_K_UPDATE = (uint32_t)-753507250;
constexpr uint32_t AGENT_K_STOP = 1457965331;
constexpr uint32_t AGENT_K_STOP_ROTATION = 1183967778;
constexpr uint32_t AGENT_K_SET_DIRECTION = (uint32_t)-257296450;
constexpr uint32_t AGENT_K_MOVE_TO = (uint32_t)-2095732635;
constexpr uint32_t AGENT_K_ROTATE_TO = 1916011449;
constexpr uint32_t AGENT_K_SET_WORLD_RECT = (uint32_t)-1788420696;

// The tracker.
constexpr unsigned RATE_DENOM = 32;
constexpr int TOLERANCE_TIME = 250;
constexpr unsigned AGENT_HISTORY_BLOCK_NODES = 256;

// h := (h >> 24) xor (h * 7 + v).
inline uint32_t AgentMix (uint32_t h, uint32_t v) {
    return (h >> 24) ^ (h * 7 + v);
}

// Whether time a is at or after b, across the wrap.
inline bool AgentTimeReached (uint32_t a, uint32_t b) {
    return (int32_t)(a - b) >= 0;
}

// A stored time: 0 means none, so a computed 0 becomes 1.
inline uint32_t AgentTimeNonZero (uint32_t t) {
    return t ? t : 1;
}

struct AgentCellRect {
    int8_t x0, y0, x1, y1;
    bool operator== (const AgentCellRect &) const = default;
    bool IsEmpty () const { return x0 == x1 || y0 == y1; }
};

class Agent : public AgentTimer {
public:
    ~Agent() override;
    void OnTimer () override;

    AgentPoint GetPointAt (uint32_t t) const;
    // The same within the world rectangle given: the passes over gathered
    // agents read the context once, not for every agent.
    AgentPoint GetPointAt (uint32_t t, const float worldDims[4]) const;
    float GetAngleAt (uint32_t t) const;
    void GetDirectionAt (uint32_t t, float * x, float * y) const;
    bool IsMoving () const { return m_timeStopMovement != 0; }
    bool IsRotating () const { return m_timeRotationEnd != 0; }
    uint32_t WorldTime () const;

    void Commit ();
    bool StartSegment (const AgentPoint & segmentPoint, bool detour, bool applyFacing);
    void MoveTo (const AgentPoint & target, AgentId targetAgent, int plane);
    void Arrive (const AgentPoint & point);
    void SetPoint (const AgentPoint & point);
    void StopMovement ();
    void Rotate (float targetAngle, float rate);
    void StopRotation ();
    void SetDirection (float x, float y, unsigned facing);
    void SetFlags (uint32_t flags);
    void SetMaxSpeed (float maxSpeed);
    void SetSpeed (float moveSpeed, unsigned facing);
    void SetTeamToken (uint32_t token);
    void Schedule (uint32_t t);

    bool RegisterCells (uint32_t t, const AgentPoint & p);
    bool ObstacleCheck (uint32_t t, const AgentPoint & p);
    bool ContactPass (uint32_t t, const AgentPoint & p, bool recalc, bool separating);
    void ObserverPass (uint32_t t, const AgentPoint & p, bool recalc, bool separating);
    bool SideStep (uint32_t t, const AgentPoint & p, const float centre[2], float r2, AgentPoint * step);
    bool StepClear (uint32_t t, const AgentPoint & p, const AgentPoint & step) const;
    void PostMoveResult (uint32_t code, AgentId other);
    float BodyRadius () const;

    AgentId m_agent = 0;
    uint32_t m_creationValue = 0;
    uint32_t m_defValue = 0;
    uint32_t m_definition = 0;
    uint32_t m_flags = 0;
    uint32_t m_world = 0;
    uint32_t m_timeCellUpdate = 0;
    uint32_t m_timeObstacleEvent = 0;
    uint32_t m_timeRadiusEvent = 0;
    uint32_t m_timeStopMovement = 0;
    uint32_t m_timeRotationEnd = 0;
    uint32_t m_moveUserValue = 0;
    uint32_t m_rotateUserValue = 0;
    uint32_t m_pointTime = 0;
    float m_maxSpeed = 0;
    float m_moveSpeed = 0;
    uint32_t m_detourCount = 0;
    AgentPoint m_validPoint = AGENT_INVALID_POSITION;
    AgentPoint m_point = AGENT_INVALID_POSITION;
    AgentPoint m_segmentPoint = AGENT_INVALID_POSITION;
    AgentId m_targetAgent = 0;
    AgentPoint m_targetPoint = AGENT_INVALID_POSITION;
    uint32_t m_teleportQueueCount = 0;
    float m_velocity[2] = {};
    mutable float m_angle = 0;
    float m_direction[2] = {};
    uint32_t m_facing = 0;
    float m_rotationRate = 0;
    float m_targetAngle = 0;
    float m_boundingRadius = 0;
    uint32_t m_teamToken = 0;
    float m_teamRadius = 0;
    AgentCellRect m_cells[AGENT_MAP_LINKS] = {};
};

// Beside each cell, kept in step with its every bit: its non-zero words by
// index, in the order of their indexes. In a large world a cell holds a few
// agents among some hundreds of words; a gather reads these in place of
// the cell.
struct AgentCellWord {
    uint32_t index;
    uint32_t bits;
};

// A grid of 2048-unit cells per world; each cell of each layer is a set of
// agent ids.
struct AgentMap {
    AgentCellRect m_dims = {};
    std::vector<CBitArray> m_layers[AGENT_MAP_LINKS];
    std::vector<TArray<AgentCellWord>> m_cellWords[AGENT_MAP_LINKS];
};

struct AgentTimerQueue {
    bool m_advancing = false;
    TPriq<AgentTimer> m_priq;
    uint32_t m_time = 0;
};

struct AgentWorld {
    TArray<Agent *> agentArray{ 64 };
    AgentMap map;
    AgentTimerQueue timerQueue;
};

struct AgentDef {
    AgentClassFactoryFunc classFactoryFunc = nullptr;
    uint32_t reserved = 0;
    float defaultRadius = 0;
};

struct AgentNotifyEntry {
    AgentNotifyFunc func;
    void * ownerData;
};

struct AgentNotifyRecord {
    AgentNotifyFunc func;
    AgentNotify notify;
};

struct AgentNotifyQueue {
    TArray<AgentNotifyEntry> entries{ 21 };
    TArray<AgentNotifyRecord> buffers[2] = { TArray<AgentNotifyRecord>(7), TArray<AgentNotifyRecord>(7) };
    unsigned posting = 0;
};

struct AgentHistoryNode {
    uint32_t time;
    AgentHistoryNode * next;
    AgentPoint point;
    float velocity[2];
    float maxSpeed;
    float moveSpeed;
    uint32_t facing;
};

struct AgentHistoryBlock {
    unsigned count;
    uint32_t newestTime;
    AgentHistoryNode nodes[AGENT_HISTORY_BLOCK_NODES];
};

struct AgentTrackState {
    uint32_t clientControlled;
    AgentHistoryNode * history;
    AgentPoint lastEndPoint;
    uint32_t lastEndTime;
};

struct AgentTrack {
    unsigned m_agentCount = 0;
    AgentId m_lastControlled = 0;
    // Oldest first; the last one takes new nodes.
    TArray<AgentHistoryBlock *> m_blocks{ 8 };
    uint32_t m_rateRemainder = 0;
    uint32_t m_prevLag = 0;
    MsgConn * m_conn = nullptr;
};

// Deferred commands to the sync world's agents, served by its timer loop:
// entries {u32 size (the code and the record), agent, user value, code,
// the message record (its id, its agent, its fields)}. Nothing in the
// client appends entries; a server context does.
struct AgentUpdateQueue {
    unsigned m_dispatchedOffset = 0;
    TArray<uint8_t> m_updateArray{ 256 };
};

struct AgentContext {
    CBitArray scratch{ 64 };
    int apiClearing = 0;
    AgentDef def[AGENT_MAX_DEF_COUNT];
    CBitArray scratch2{ 64 };
    // Which words of scratch and scratch2 are non-zero (see AgentMapGather).
    CBitArray scratchWords{ 8 };
    CBitArray scratch2Words{ 8 };
    AgentNotifyQueue notifyQueue;
    uint32_t apiChecksum = 0;
    uint32_t stateChecksum = 0;
    AgentUpdateQueue updateQueue;
    AgentWorld world[AGENT_WORLDS];
    float worldDims[4] = {};
    int32_t timeOffset = 0;
    uint32_t lag = 0;
    uint32_t syncCheckOff = 0;
    AgentTrack tracker;
    TArray<AgentTrackState> trackStates{ 9 };
};

// The combined radius squared of a toward b: twice the smaller team radius
// between members of one group of one definition (unless one heads for the
// other), the bodies and the definition's default radius within one
// definition, the bodies alone across definitions.
float AgentCombinedRadius2 (const Agent & a, const Agent & b);
float AgentCombinedRadius2 (const AgentContext & ctx, const Agent & a, const Agent & b);

AgentContext & AgentCtx ();
Agent * AgentFind (unsigned world, AgentId agent);
bool AgentPointInside (const AgentPoint & p);
bool AgentPointInside (const AgentContext & ctx, const AgentPoint & p);
void AgentDelete (AgentId agent);
void AgentRemove (Agent * agent);
// Creates an agent from a creation record in both worlds; false (logged)
// when the record breaks the server's rules.
struct AgentMsgCreateRec;
struct MsgConn;
bool AgentCreate (const AgentMsgCreateRec & m);

// Cells.
void AgentMapSetDims (AgentMap & map, const AgentCellRect & dims);
AgentCellRect AgentMapRectFor (const AgentMap & map, const AgentPoint & p, float r);
bool AgentMapMove (AgentMap & map, unsigned layer, AgentId agent, AgentCellRect * stored, const AgentCellRect & rect);
// result := the union of the layer's cells over rect; nonZeroWords, when
// given, := which of its words are non-zero (bit w % 32 of word w / 32),
// so a caller reads only those.
void AgentMapGather (const AgentMap & map, CBitArray * result, unsigned layer, const AgentCellRect & rect, CBitArray * nonZeroWords = nullptr);
// The gather's passes over whole words, one word at a time or four (it
// takes the second where the processor has SSE2): words[i] |= other[i],
// and bit i % 32 of nonZero[i / 32] := words[i] != 0, for i below count
// ((count + 31) / 32 words of nonZero written).
void AgentOrWordsPlain (uint32_t * words, const uint32_t * other, unsigned count);
__attribute__((target("sse2"))) void AgentOrWordsSse2 (uint32_t * words, const uint32_t * other, unsigned count);
void AgentMarkNonZeroPlain (uint32_t * nonZero, const uint32_t * words, unsigned count);
__attribute__((target("sse2"))) void AgentMarkNonZeroSse2 (uint32_t * nonZero, const uint32_t * words, unsigned count);

// Notifications.
void AgentNotifyRegister (AgentId agent, AgentNotifyFunc func, void * ownerData);
void AgentNotifyUnregister (AgentId agent);
void AgentNotifyPost (uint32_t code, AgentId agent, AgentId other, uint32_t value);
void AgentNotifyDispatch ();
bool AgentNotifyIsEmpty ();

// Timer queues.
void AgentTimerQueueInit (AgentTimerQueue & queue);
void AgentTimerQueueAdd (AgentTimerQueue & queue, AgentTimer * timer);
void AgentTimerQueueRemove (AgentTimer * timer);
// The timers fired so far in this process: the tests count work by it.
unsigned AgentTimerGetFiredCount ();
int AgentTimerQueueAdvance (AgentTimerQueue & queue, uint32_t elapsedMs);
void AgentTimerQueueSetTime (AgentTimerQueue & queue, uint32_t t);

// The tracker.
void AgentTrackCount (AgentId agent);
void AgentTrackUncount (AgentId agent);
void AgentTrackOnMove (Agent * agent);
void AgentTrackMarkControlled (AgentId agent);
bool AgentTrackIsControlled (AgentId agent);
void AgentTrackRateStep (uint32_t * elapsed);
void AgentTrackPass (uint32_t t);
void AgentTrackOnTimeMessage ();
void AgentTrackFree ();
unsigned AgentTrackBlockCount ();

// The update queue: appends one entry (the code is the record's message
// id); dispatches the next one to its sync world agent, false when none.
void AgentUpdateQueueAppend (AgentId agent, uint32_t userValue, const void * record, unsigned bytes);
bool AgentUpdateQueueDispatch ();
bool AgentUpdateQueueIsEmpty ();

// The message channel's handlers (each returns 1); its records are in
// agwire.h.

// Handles one server message record of the channel (as the message layer
// decodes it); 1 always. Tests call it directly.
unsigned AgentMsgHandle (const void * record, unsigned bytes);
// The record size of a server message of the channel, 0 for another code.
unsigned AgentMsgRecordBytes (unsigned code);
// The channel's handlers, as the message layer calls them.
unsigned AgentMsgTime (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgTimeBase (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgCreate (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgRemove (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgNotify (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgCheck (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgSetDefValue (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgSetDirection (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgSetFlags (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgSetMaxSpeed (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgStop (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgMove (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgMoveToAgent (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgSetSpeed (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgSetPoint (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgStopRotation (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgRotate (void * owner, MsgConn * conn, const void * record, unsigned bytes);
unsigned AgentMsgSetTeamToken (void * owner, MsgConn * conn, const void * record, unsigned bytes);

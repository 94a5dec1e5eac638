// The agent message channel: the server's commands to the sync world (and,
// where the client world does not follow through the tracker, to the
// client world), the server's clock, and the client's lag messages.
//
// Every message is checked against the server's consistency rules before
// it touches an agent: an unknown or removed agent, a point outside the
// world, a speed, facing, angle or rate out of range is refused with a log
// line, and the connection is kept (the handler returns 1).
#include "engine/agent/agint.h"

#include "net/msg/msg.h"
#include "net/msg/msgrecord.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

namespace {

constexpr float PI = std::numbers::pi_v<float>;

constexpr uint32_t U32 = 0x404;
constexpr uint32_t U16 = 0x204;
constexpr uint32_t U8 = 0x104;
constexpr uint32_t F32 = 0x021;
constexpr uint32_t F32B = 0x001;
constexpr uint32_t VEC = 0x012;
constexpr uint32_t VECB = 0x002;

// The lag messages consist of their code alone, with no fields after it.
const uint32_t c0C[] = { AGENT_MSG_LAGGING };
const uint32_t c0D[] = { AGENT_MSG_NOT_LAGGING };
const MsgSendFormat s_send[] = { { c0C, 1 }, { c0D, 1 } };

// The first entry of a format is the message code. It takes one word of the record, and
// AgentMsgRecordBytes finds a format by it.
const uint32_t s1F[] = { AGENT_MSG_TIME, U32 };
const uint32_t s20[] = { AGENT_MSG_TIME_BASE, U32 };
const uint32_t s21[] = { AGENT_MSG_CREATE, U32, U32, U8, U8, VEC, U16, VECB, U8, F32, F32B, U32, U32, U32, U32, U32, U32, U32, VECB, VEC, U16, U32, VEC, U16 };
const uint32_t s22[] = { AGENT_MSG_REMOVE, U32 };
const uint32_t s23[] = { AGENT_MSG_NOTIFY, U32, U32 };
const uint32_t s24[] = { AGENT_MSG_CHECK, U32, U32 };
const uint32_t s25[] = { AGENT_MSG_SET_DEF_VALUE, U32, U32 };
const uint32_t s26[] = { AGENT_MSG_SET_DIRECTION, U32, VECB, U8 };
const uint32_t s27[] = { AGENT_MSG_SET_FLAGS, U32, U8 };
const uint32_t s28[] = { AGENT_MSG_SET_MAX_SPEED, U32, F32 };
const uint32_t s29[] = { AGENT_MSG_STOP, U32 };
// A move has 6 words, 24 bytes; a move to an agent has the same 6 and then the target's id, 28
// bytes. The shared beginning lets one record type read both.
const uint32_t s2A[] = { AGENT_MSG_MOVE, U32, VEC, U16, U16 };
const uint32_t s2B[] = { AGENT_MSG_MOVE_TO_AGENT, U32, VEC, U16, U16, U32 };
const uint32_t s2C[] = { AGENT_MSG_SET_SPEED, U32, F32B, U8 };
const uint32_t s2D[] = { AGENT_MSG_SET_POINT, U32, VEC, U16 };
const uint32_t s2E[] = { AGENT_MSG_STOP_ROTATION, U32 };
// The angle and the rate travel in U32 fields; ValidRotation checks their range and also accepts
// an infinite angle.
const uint32_t s2F[] = { AGENT_MSG_ROTATE, U32, U32, U32 };
const uint32_t s30[] = { AGENT_MSG_SET_TEAM_TOKEN, U32, U32 };

// Takes the field count from the array itself, so a format can grow without a second number to
// keep in step.
#define AGENT_RECV(s, handler) \
    { s, (unsigned)std::size(s), handler }
const MsgRecvFormat s_recv[] = {
    AGENT_RECV(s1F, AgentMsgTime),
    AGENT_RECV(s20, AgentMsgTimeBase),
    AGENT_RECV(s21, AgentMsgCreate),
    AGENT_RECV(s22, AgentMsgRemove),
    AGENT_RECV(s23, AgentMsgNotify),
    AGENT_RECV(s24, AgentMsgCheck),
    AGENT_RECV(s25, AgentMsgSetDefValue),
    AGENT_RECV(s26, AgentMsgSetDirection),
    AGENT_RECV(s27, AgentMsgSetFlags),
    AGENT_RECV(s28, AgentMsgSetMaxSpeed),
    AGENT_RECV(s29, AgentMsgStop),
    AGENT_RECV(s2A, AgentMsgMove),
    AGENT_RECV(s2B, AgentMsgMoveToAgent),
    AGENT_RECV(s2C, AgentMsgSetSpeed),
    AGENT_RECV(s2D, AgentMsgSetPoint),
    AGENT_RECV(s2E, AgentMsgStopRotation),
    AGENT_RECV(s2F, AgentMsgRotate),
    AGENT_RECV(s30, AgentMsgSetTeamToken),
};
#undef AGENT_RECV
// Catches a message whose format was written but not added to the table, or the reverse.
static_assert(std::size(s_recv) == 18);

struct Registration {
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), s_recv, (unsigned)std::size(s_recv)); }
};
// Registers the channel during static initialization. The format tables are defined above it in
// this file, so they are ready when the constructor passes them on.
const Registration s_registration;

// The record slots of a format: one per field, two for a vector.
unsigned RecordWords (const MsgRecvFormat & f) {
    // Starts at 1 for the code, which the loop skips. The creation's format comes to 29 words this
    // way, since its vectors take two each.
    unsigned words = 1;
    for (unsigned i = 1; i < f.count; ++i)
        words += MsgFieldType(f.fields[i]) == MSG_FIELD_VALUE2 ? 2 : 1;
    return words;
}

// Returns false so that a caller can log and fail in one statement. Messages that concern no agent
// pass 0 as the id.
bool Refuse (unsigned code, uint32_t agent, const char why[]) {
    // A server may repeat a refusal for ever-new agents: one line, counted.
    LogMsgCounted(2, __FILE__, __LINE__, "AgentMsg 0x%02x: agent %u refused: %s", code, agent, why);
    return false;
}

// Both worlds' agents of the id, present and not removed.
bool FindBoth (unsigned code, uint32_t id, Agent ** sync, Agent ** client) {
    *sync = id < AGENT_ID_LIMIT ? AgentFind(WORLD_SYNC, id) : nullptr;
    *client = id < AGENT_ID_LIMIT ? AgentFind(WORLD_CLIENT, id) : nullptr;
    // An id at or past the limit was turned into null above without a lookup. An agent found in
    // one world alone, or being removed in either, is refused too, so the handlers may use both
    // pointers without further tests.
    if (!*sync || !*client || ((*sync)->m_flags & INTERNAL_FLAG_DESTROYING) || ((*client)->m_flags & INTERNAL_FLAG_DESTROYING))
        return Refuse(code, id, "no such agent");
    return true;
}

// False while the tracker controls the agent; direction and rotation commands then go to the sync
// world alone and leave the client's agent as it is.
bool ClientFollows (uint32_t id) {
    return !AgentTrackIsControlled(id);
}

// A record is read into a buffer with room for the channel's longest (the
// creation's 29 words), zero past its own bytes.
constexpr unsigned RECORD_WORDS = 32;
using RecordBuffer = uint32_t[RECORD_WORDS];

template <class T>
T Read (const RecordBuffer & w) {
    // The parameter is a reference to the array, so sizeof(w) is the full 128 bytes and not the
    // size of a pointer. A type longer than the buffer does not compile.
    static_assert(sizeof(T) <= sizeof(RecordBuffer));
    return MsgRecordCopy<T>(w, sizeof(w));
}

bool ValidDirection (const AgentMsgSetDirectionRec & m) {
    return std::isfinite(m.x) && std::isfinite(m.y) && m.facing <= AGENT_FACING_MASK;
}

bool ValidSpeed (const AgentMsgSetSpeedRec & m) {
    // A NaN speed fails the first comparison, so no separate test for it is needed.
    return m.moveSpeed >= AGENT_MIN_MOVE_SPEED && m.moveSpeed <= AGENT_MAX_MOVE_SPEED && m.facing <= AGENT_FACING_MASK;
}

bool ValidRotation (const AgentMsgRotateRec & m) {
    // An infinite angle of either sign is allowed and means a turn without an end. A NaN angle
    // fails both alternatives, and the rate must be above zero and finite.
    return (std::isinf(m.angle) || (m.angle >= -PI && m.angle <= PI)) && m.rate > 0 && std::isfinite(m.rate);
}

// Works in two stages. The first switch takes the messages that need no agent or look theirs up in
// their own way; the rest go on to the second, where the agent must exist in both worlds.
bool Handle (const RecordBuffer & w) {
    AgentContext & ctx = AgentCtx();
    const unsigned code = w[0];
    Agent * s = nullptr;
    Agent * c = nullptr;
    switch (code) {
        case AGENT_MSG_TIME: {
            const auto m = Read<AgentMsgTimeRec>(w);
            // Read as signed, a value of 0x80000000 or more is negative: 0xFFFFFFFF would be -1 ms
            // and is refused, not taken as some 49 days.
            if ((int32_t)m.ms < 0)
                return Refuse(code, 0, "negative elapsed time");
            AgentTimerQueue & sync = ctx.world[WORLD_SYNC].timerQueue;
            // Advancing the queue may run code that brings in another message; a second advance
            // inside the first is refused.
            if (sync.m_advancing)
                return Refuse(code, 0, "time message inside the sync world's advance");
            AgentTimerQueueAdvance(sync, m.ms);
            // The tracker is told after the sync world has reached the new time, so it sees the
            // agents as they stand there.
            AgentTrackOnTimeMessage();
            return true;
        }
        case AGENT_MSG_TIME_BASE: {
            const auto m = Read<AgentMsgTimeRec>(w);
            if (ctx.world[WORLD_SYNC].timerQueue.m_advancing || ctx.world[WORLD_CLIENT].timerQueue.m_advancing)
                return Refuse(code, 0, "time base inside an advance");
            // Notifications still pending are delivered at the old time.
            AgentNotifyDispatch();
            // The offset and lag belong to the old clock. They are cleared and both worlds are set
            // to one time, so the two start level.
            ctx.timeOffset = 0;
            ctx.lag = 0;
            AgentTimerQueueSetTime(ctx.world[WORLD_CLIENT].timerQueue, m.ms);
            AgentTimerQueueSetTime(ctx.world[WORLD_SYNC].timerQueue, m.ms);
            return true;
        }
        case AGENT_MSG_CREATE:
            // There is no agent to look up yet, so the record goes straight to AgentCreate, whose
            // result is the answer.
            return AgentCreate(Read<AgentMsgCreateRec>(w));
        case AGENT_MSG_REMOVE: {
            const auto m = Read<AgentMsgAgentRec>(w);
            if (!FindBoth(code, m.agent, &s, &c))
                return false;
            AgentRemove(s);
            AgentRemove(c);
            return true;
        }
        case AGENT_MSG_NOTIFY: {
            const auto m = Read<AgentMsgValueRec>(w);
            // Agent 0 asks for an update and posts no notification.
            if (!m.agent) {
                AgentUpdate(false);
                return true;
            }
            s = m.agent < AGENT_ID_LIMIT ? AgentFind(WORLD_SYNC, m.agent) : nullptr;
            // An unknown agent is passed over without a log line here, unlike in the other
            // messages.
            if (s)
                AgentNotifyPost(AGENT_NOTIFY_CUSTOM, m.agent, m.agent, m.value);
            return true;
        }
        case AGENT_MSG_CHECK: {
            const auto m = Read<AgentMsgValueRec>(w);
            s = m.agent < AGENT_ID_LIMIT ? AgentFind(WORLD_SYNC, m.agent) : nullptr;
            if (!s)
                return Refuse(code, m.agent, "no such agent");
            uint32_t hash = 0;
            const float v[4] = { s->m_point.x, s->m_point.y, s->m_velocity[0], s->m_velocity[1] };
            // The hash is the exclusive or of the raw bits of position and velocity, then the
            // plane, so the match must be exact to the bit: even 0.0 and -0.0 differ. An agent at
            // rest with velocity +0 on plane 0 hashes to the bits of x and y alone.
            for (float f : v)
                hash ^= MathFloatBits(f);
            hash ^= s->m_point.plane;
            // A mismatch is only logged. The agent is not moved, and the message still counts as
            // handled.
            if (hash != m.value && !ctx.syncCheckOff)
                LogMsg(2, "Agent %u position out of sync with server", m.agent);
            return true;
        }
        default:
            break;
    }
    // The second word of the remaining records is the agent's id, so it can be read before the
    // kind of record is known.
    const uint32_t agent = Read<AgentMsgAgentRec>(w).agent;
    if (!FindBoth(code, agent, &s, &c))
        return false;
    const bool follows = ClientFollows(agent);
    switch (code) {
        case AGENT_MSG_SET_DEF_VALUE:
            s->m_defValue = c->m_defValue = Read<AgentMsgValueRec>(w).value;
            return true;
        case AGENT_MSG_SET_DIRECTION: {
            const auto m = Read<AgentMsgSetDirectionRec>(w);
            if (!ValidDirection(m))
                return Refuse(code, agent, "direction or facing");
            s->SetDirection(m.x, m.y, m.facing);
            if (follows)
                c->SetDirection(m.x, m.y, m.facing);
            return true;
        }
        case AGENT_MSG_SET_FLAGS: {
            // Only the low eight bits are passed on: 0x105 sets 0x05.
            const uint32_t flags = Read<AgentMsgValueRec>(w).value & 0xFF;
            s->SetFlags(flags);
            c->SetFlags(flags);
            return true;
        }
        case AGENT_MSG_SET_MAX_SPEED: {
            const float maxSpeed = Read<AgentMsgSetMaxSpeedRec>(w).maxSpeed;
            // The finite test turns away NaN, which would pass both comparisons after it. Zero is
            // a valid maximum and keeps an agent from starting to move.
            if (!std::isfinite(maxSpeed) || maxSpeed < 0 || maxSpeed > AGENT_MAX_SPEED)
                return Refuse(code, agent, "max speed");
            s->SetMaxSpeed(maxSpeed);
            c->SetMaxSpeed(maxSpeed);
            return true;
        }
        case AGENT_MSG_STOP:
            s->StopMovement();
            c->StopMovement();
            return true;
        case AGENT_MSG_MOVE:
        case AGENT_MSG_MOVE_TO_AGENT: {
            // A move's record reads as a move to agent 0.
            const auto m = Read<AgentMsgMoveToAgentRec>(w);
            const AgentPoint target = { m.x, m.y, m.plane, 0 };
            if (!AgentPointInside(target))
                return Refuse(code, agent, "target outside the world");
            // Only the sync world's agent gets the move, as with the speed message below; stops,
            // points, flags and team tokens go to both worlds.
            s->MoveTo(target, code == AGENT_MSG_MOVE_TO_AGENT ? m.targetAgent : 0, (int)m.currentPlane);
            return true;
        }
        case AGENT_MSG_SET_SPEED: {
            const auto m = Read<AgentMsgSetSpeedRec>(w);
            if (!ValidSpeed(m))
                return Refuse(code, agent, "speed or facing");
            s->SetSpeed(m.moveSpeed, m.facing);
            return true;
        }
        case AGENT_MSG_SET_POINT: {
            const auto m = Read<AgentMsgSetPointRec>(w);
            const AgentPoint p = { m.x, m.y, m.plane, 0 };
            if (!AgentPointInside(p))
                return Refuse(code, agent, "point outside the world");
            // Control is released before the point is set, so that the server's placement applies
            // to the client's agent as well, whoever was steering it.
            AgentReleaseControl(agent);
            s->SetPoint(p);
            c->SetPoint(p);
            return true;
        }
        case AGENT_MSG_STOP_ROTATION:
            s->StopRotation();
            if (follows)
                c->StopRotation();
            return true;
        case AGENT_MSG_ROTATE: {
            const auto m = Read<AgentMsgRotateRec>(w);
            if (!ValidRotation(m))
                return Refuse(code, agent, "angle or rate");
            s->Rotate(m.angle, m.rate);
            if (follows)
                c->Rotate(m.angle, m.rate);
            return true;
        }
        case AGENT_MSG_SET_TEAM_TOKEN: {
            const uint32_t token = Read<AgentMsgValueRec>(w).value;
            s->SetTeamToken(token);
            c->SetTeamToken(token);
            return true;
        }
        default:
            return Refuse(code, agent, "unknown message");
    }
}

// One deferred command to the sync world's agent; false (logged) when it
// cannot apply.
bool ApplyUpdate (const RecordBuffer & w, uint32_t userValue) {
    const unsigned code = w[0];
    // Looks the agent up afresh, as it may have been removed since the command was queued. The
    // client world is not touched here.
    const uint32_t agent = Read<AgentMsgAgentRec>(w).agent;
    Agent * s = agent < AGENT_ID_LIMIT ? AgentFind(WORLD_SYNC, agent) : nullptr;
    if (!s || (s->m_flags & INTERNAL_FLAG_DESTROYING))
        return Refuse(code, agent, "no such agent");
    switch (code) {
        case AGENT_MSG_REMOVE:
            AgentRemove(s);
            return true;
        case AGENT_MSG_SET_DIRECTION: {
            const auto m = Read<AgentMsgSetDirectionRec>(w);
            if (!ValidDirection(m))
                return Refuse(code, agent, "direction or facing");
            s->SetDirection(m.x, m.y, m.facing);
            return true;
        }
        case AGENT_MSG_SET_FLAGS:
            s->SetFlags(Read<AgentMsgValueRec>(w).value & 0xFF);
            return true;
        case AGENT_MSG_SET_MAX_SPEED: {
            const float maxSpeed = Read<AgentMsgSetMaxSpeedRec>(w).maxSpeed;
            if (!std::isfinite(maxSpeed) || maxSpeed < 0)
                return Refuse(code, agent, "max speed");
            s->SetMaxSpeed(maxSpeed);
            return true;
        }
        case AGENT_MSG_STOP:
            // The user value is stored before the call, here and for moves and rotations, so that
            // a notification posted during the call carries this command's value.
            s->m_moveUserValue = userValue;
            s->StopMovement();
            return true;
        case AGENT_MSG_MOVE:
        case AGENT_MSG_MOVE_TO_AGENT: {
            const auto m = Read<AgentMsgMoveToAgentRec>(w);
            const AgentPoint target = { m.x, m.y, m.plane, 0 };
            if (!AgentPointInside(target))
                return Refuse(code, agent, "target outside the world");
            s->m_moveUserValue = userValue;
            s->MoveTo(target, code == AGENT_MSG_MOVE_TO_AGENT ? m.targetAgent : 0, (int)m.currentPlane);
            return true;
        }
        case AGENT_MSG_SET_SPEED: {
            const auto m = Read<AgentMsgSetSpeedRec>(w);
            if (!ValidSpeed(m))
                return Refuse(code, agent, "speed or facing");
            s->SetSpeed(m.moveSpeed, m.facing);
            return true;
        }
        case AGENT_MSG_SET_POINT: {
            const auto m = Read<AgentMsgSetPointRec>(w);
            const AgentPoint p = { m.x, m.y, m.plane, 0 };
            // Balances the count raised in AgentUpdateQueueAppend. It comes before the check of
            // the point, so a point refused here no longer counts as queued. The test for zero
            // keeps the count from wrapping when the agent did not exist at queueing time.
            if (s->m_teleportQueueCount)
                --s->m_teleportQueueCount;
            if (!AgentPointInside(p))
                return Refuse(code, agent, "point outside the world");
            s->SetPoint(p);
            return true;
        }
        case AGENT_MSG_STOP_ROTATION:
            s->m_rotateUserValue = userValue;
            s->StopRotation();
            return true;
        case AGENT_MSG_ROTATE: {
            const auto m = Read<AgentMsgRotateRec>(w);
            if (!ValidRotation(m))
                return Refuse(code, agent, "angle or rate");
            s->m_rotateUserValue = userValue;
            s->Rotate(m.angle, m.rate);
            return true;
        }
        case AGENT_MSG_SET_TEAM_TOKEN:
            s->SetTeamToken(Read<AgentMsgValueRec>(w).value);
            return true;
        default:
            // Time, creation, notify, check and definition value messages end here: they cannot be
            // deferred.
            return Refuse(code, agent, "not a deferred command");
    }
}

} // namespace

// Adds one entry: a head of four words, then the record as given. The record must hold at least
// its code and agent, 8 bytes, and at most the 128 bytes that the dispatch buffer has room for.
void AgentUpdateQueueAppend (AgentId agent, uint32_t userValue, const void * record, unsigned bytes) {
    ASSERT(bytes >= 8 && bytes <= 32 * 4);
    uint32_t head[4];
    // Counts the record and the copy of its code in head[3], but not the first three head words. A
    // 24-byte move gives 28, and the whole entry takes 28 + 12 = 40 bytes.
    head[0] = 4 + bytes;
    head[1] = agent;
    head[2] = userValue;
    std::memcpy(&head[3], record, 4);
    TArray<uint8_t> & array = AgentCtx().updateQueue.m_updateArray;
    array.ArrayAppend(reinterpret_cast<const uint8_t *>(head), sizeof(head));
    array.ArrayAppend(static_cast<const uint8_t *>(record), bytes);
    // Counts the placements still waiting for the sync agent; ApplyUpdate takes one off again when
    // it reaches the entry.
    if (head[3] == AGENT_MSG_SET_POINT)
        if (Agent * a = agent < AGENT_ID_LIMIT ? AgentFind(WORLD_SYNC, agent) : nullptr)
            ++a->m_teleportQueueCount;
}

bool AgentUpdateQueueIsEmpty () {
    const AgentUpdateQueue & queue = AgentCtx().updateQueue;
    return queue.m_dispatchedOffset == queue.m_updateArray.Count();
}

// Applies the oldest entry and returns true if there was one, even when its command was refused,
// so a caller can repeat the call until it returns false.
bool AgentUpdateQueueDispatch () {
    AgentUpdateQueue & queue = AgentCtx().updateQueue;
    if (queue.m_dispatchedOffset == queue.m_updateArray.Count())
        return false;
    uint32_t head[4];
    // The queue is an array of bytes, so the words are copied out and not read in place, which
    // would need aligned entries.
    std::memcpy(head, queue.m_updateArray.Ptr() + queue.m_dispatchedOffset, sizeof(head));
    RecordBuffer words = {};
    const unsigned recordBytes = head[0] - 4;
    std::memcpy(words, queue.m_updateArray.Ptr() + queue.m_dispatchedOffset + sizeof(head), recordBytes);
    // The entry is copied and passed before it is applied. An agent call that appends to the queue
    // or dispatches from it thus cannot disturb this entry or run it twice.
    queue.m_dispatchedOffset += head[0] + 12;
    // Spent entries stay at the front until the last one is taken; then the array is emptied and
    // the offset starts again from 0.
    if (queue.m_dispatchedOffset >= queue.m_updateArray.Count()) {
        queue.m_updateArray.ArrayTruncate(0);
        queue.m_dispatchedOffset = 0;
    }
    // The agent in the head must be the one in the record, and the record must be as long as its
    // format. An unknown code has length 0 and passes here, to be refused in ApplyUpdate.
    if (words[1] != head[1] || recordBytes < AgentMsgRecordBytes(words[0]))
        Refuse(words[0], head[1], "an entry for another agent");
    else
        ApplyUpdate(words, head[2]);
    return true;
}

// Gives the length a record needs, from its format: 8 bytes for a time message, 116 for a
// creation. Zero means that the code is unknown.
unsigned AgentMsgRecordBytes (unsigned code) {
    for (const MsgRecvFormat & f : s_recv)
        if (f.fields[0] == code)
            return RecordWords(f) * 4;
    return 0;
}

// Reads the code first, since the length needed depends on it, and handles the record only when
// enough bytes are there. Returns 1 in each case, refusals included.
unsigned AgentMsgHandle (const void * record, unsigned bytes) {
    RecordBuffer words = {};
    if (bytes < 4) {
        LogMsg(2, "AgentMsg: a record of %u bytes refused", bytes);
        return 1;
    }
    std::memcpy(words, record, 4);
    const unsigned need = AgentMsgRecordBytes(words[0]);
    if (!need || bytes < need) {
        LogMsg(2, "AgentMsg 0x%02x: a record of %u bytes refused", words[0], bytes);
        return 1;
    }
    // Only the bytes of the format are copied: anything after them is ignored, and the rest of the
    // buffer stays zero.
    std::memcpy(words, record, need);
    Handle(words);
    const unsigned code = words[0];
    // Notifications go out after a message, whether it was applied or refused. A time base is left
    // out because it delivers them itself before the clock changes; a check posts none, and a
    // notify for agent 0 has run AgentUpdate instead.
    const bool dispatches = code != AGENT_MSG_TIME_BASE && code != AGENT_MSG_CHECK && !(code == AGENT_MSG_NOTIFY && !words[1]);
    if (dispatches)
        AgentNotifyDispatch();
    return 1;
}

// The channel's handlers, one a server message; each checks its record and
// hands it to the shared handling above.
unsigned AgentMsgTime (void *, MsgConn *, const void * record, unsigned bytes) {
    // The context and connection arguments are not used. The code in the record's first word
    // chooses the handling, not the handler that was called.
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgTimeBase (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

// Needs 116 bytes, the longest record of the channel.
unsigned AgentMsgCreate (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgRemove (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgNotify (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgCheck (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgSetDefValue (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgSetDirection (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgSetFlags (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgSetMaxSpeed (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgStop (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgMove (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

// Needs 28 bytes: a record of 24, enough for a plain move, is refused under this code.
unsigned AgentMsgMoveToAgent (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgSetSpeed (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

// Needs 20 bytes: code, agent, two coordinates and the plane.
unsigned AgentMsgSetPoint (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgStopRotation (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgRotate (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

unsigned AgentMsgSetTeamToken (void *, MsgConn *, const void * record, unsigned bytes) {
    return AgentMsgHandle(record, bytes);
}

// Does nothing when called. A reference to it makes the linker take this object out of a static
// library, and with it the registration above, which nothing else refers to by name.
void AgentMsgLink () {}

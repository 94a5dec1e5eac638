// The agent the client controls and its movement as the client holds it.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charlocal.h"
#include "zq/char/cli/charmove.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/agent/agentpoint.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// A format is the message code followed by one 0x404 entry for each field, so its length has to
// keep in step with the record sent under that code.
const uint32_t s_moveToPoint[] = { CHAR_MSG_MOVE_TO_POINT, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_moveFields[] = { CHAR_MSG_MOVE, 0x404, 0x404, 0x404, 0x404 };
const uint32_t s_stopFields[] = { CHAR_MSG_STOP, 0x404, 0x404, 0x404 };
const uint32_t s_turnFields[] = { CHAR_MSG_TURN, 0x404, 0x404, 0x404 };
const MsgSendFormat s_send[] = {
    { s_moveToPoint, (unsigned)std::size(s_moveToPoint) },
    { s_moveFields, (unsigned)std::size(s_moveFields) },
    { s_stopFields, (unsigned)std::size(s_stopFields) },
    { s_turnFields, (unsigned)std::size(s_turnFields) },
};

struct Registration {
    // Runs during static initialization, before main. The tables it passes stand above
    // s_registration in this file, so they are ready by then. The null and 0 at the end mean that
    // no receive formats are registered here.
    Registration() { MsgChannelRegister(MSG_PROTOCOL_GAME, nullptr, s_send, (unsigned)std::size(s_send), nullptr, 0); }
};
const Registration s_registration;

constexpr unsigned RECENT_MOVE_MS = 2500;

unsigned s_controlled;
uint32_t s_recordFlags;
MathVec2 s_facing = { 1.0f, 0.0f };
float s_turn;
bool s_selfHidden;
bool s_ownTagHidden;
unsigned s_lastMoveMs;
bool s_everMoved;
CharMoveRequest s_lastMove;
bool s_stopSent;
AgentPoint s_lastStop;

} // namespace

CharControlState CharControlGet () {
    return { s_controlled, s_recordFlags, s_facing, s_turn, s_lastMove, s_stopSent, s_lastStop };
}

void CharControlMoved (unsigned kind) {
    // Callers store the details of the move in s_lastMove themselves; this adds the kind and
    // counts it. Kind 4 ends movement, so it drops the moving flag. Kind 3, which
    // CharCliSendMoveToPoint passes, leaves the time alone and so does not make
    // CharCliRecentlyMoved true.
    s_lastMove.kind = kind;
    ++s_lastMove.count;
    if (kind == 4)
        s_recordFlags &= ~CHAR_RECORD_FLAG_MOVING;
    if (kind != 3) {
        s_lastMoveMs = TimeGetMs();
        s_everMoved = true;
    }
}

void CharCliAgentSetControlled (unsigned agentId) {
    // Another agent starts with no flags at all. Setting the same agent again keeps its other
    // flags, such as the blocked one, and loses only the moving flag below.
    if (agentId != s_controlled)
        s_recordFlags = 0;
    s_controlled = agentId;
    s_stopSent = false;
    s_recordFlags &= ~CHAR_RECORD_FLAG_MOVING;
    s_selfHidden = false;
    s_turn = 0.0f;
}

unsigned CharCliAgentGetControlled () {
    return s_controlled;
}

void CharCliControlledSetFlags (uint32_t flags) {
    // Replaces the whole word, the moving and blocked bits included.
    s_recordFlags = flags;
}

uint32_t CharCliControlledGetFlags () {
    return s_controlled ? s_recordFlags : 0;
}

void CharCliGetFacing (MathVec2 * facing) {
    *facing = s_controlled ? s_facing : MathVec2{ 0.0f, 0.0f };
}

float CharCliGetTurn () {
    return s_turn;
}

void CharCliSetSelfHidden (bool hidden) {
    if (s_controlled)
        s_selfHidden = hidden;
}

bool CharCliIsSelfHidden () {
    return s_selfHidden;
}

void CharCliSetOwnTagHidden (bool hidden) {
    s_ownTagHidden = hidden;
}

bool CharCliIsOwnTagHidden () {
    return s_ownTagHidden;
}

void CharControlSetMoving (unsigned agentId, bool moving) {
    // The test for 0 matters: with nothing controlled, s_controlled is 0 too, and agent 0 would
    // otherwise match it and change the flags.
    if (!agentId || agentId != s_controlled)
        return;
    if (moving)
        s_recordFlags |= CHAR_RECORD_FLAG_MOVING;
    else
        s_recordFlags &= ~CHAR_RECORD_FLAG_MOVING;
}

bool CharCliIsMoving () {
    return s_controlled && (s_recordFlags & CHAR_RECORD_FLAG_MOVING);
}

bool CharCliRecentlyMoved () {
    // Without s_everMoved the initial time of 0 would count as a move during the first 2500 ms of
    // the clock. A move at 10000 is recent up to 12499 and no longer at 12500.
    return s_controlled && s_everMoved && TimeGetMs() - s_lastMoveMs < RECENT_MOVE_MS;
}

bool CharCliSendMoveToPoint (const CharMovePoint & point) {
    if (!s_controlled)
        return false;
    // Noted before the checks below, so CharCliGetLastMove also reports a request that was then
    // refused. Only a request without a controlled agent leaves no trace.
    s_lastMove.point = point;
    s_lastMove.send = true;
    CharControlMoved(3);
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        LogMsg(1, "Char: a move to a point that is no number not sent");
        return false;
    }
    if (s_recordFlags & CHAR_RECORD_FLAG_BLOCKED) {
        LogMsg(1, "Char: a move to a point not sent: the character is blocked");
        return false;
    }
    const CharMsgMoveToPoint record = { CHAR_MSG_MOVE_TO_POINT, point };
    return CharSendRecord(record);
}

void CharCliGetLastMove (CharMoveRequest * request) {
    *request = s_lastMove;
}

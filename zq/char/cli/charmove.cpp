// The controlled character's own moves: each move, stop and turn moves its
// agent at once in the client world and goes to the server.
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charlocal.h"

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/agent/agent.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The controlled agent stands in the client world and may move.
bool Movable () {
    // No controlled agent or a blocked character is a quiet no; an agent number that is not valid
    // in the world is logged.
    const CharControlState c = CharControlGet();
    if (!c.controlled || (c.recordFlags & CHAR_RECORD_FLAG_BLOCKED))
        return false;
    if (!AgentIsValid(c.controlled)) {
        LogMsg(1, "Char: the controlled agent %u is not in the world", c.controlled);
        return false;
    }
    return true;
}

// The movement kind (which is the facing code the move takes) of the two
// axes.
unsigned MoveKind (int forward, int strafe) {
    // Only the signs count, and forward or backward picks the group before the strafe does: (1,
    // -1) gives 2, (-1, 0) gives 4 and (0, 1) gives 8. With both axes 0 the kind is 1, as for
    // straight ahead.
    if (forward > 0)
        return strafe < 0 ? 2 : strafe > 0 ? 3
                                           : 1;
    if (forward < 0)
        return strafe < 0 ? 5 : strafe > 0 ? 6
                                           : 4;
    return strafe < 0 ? 7 : strafe > 0 ? 8
                                       : 1;
}

// Moves the controlled agent in the client world and, with send, tells the
// server. A point outside the world moves nothing (logged).
void MoveAgent (const AgentPoint & target, unsigned kind, bool send) {
    // Both callers have passed Movable by now, so the agent itself is not checked again here.
    const unsigned controlled = CharControlGet().controlled;
    if (!AgentIsPointInWorld(target)) {
        LogMsg(1, "Char: a move of agent %u to a point outside the world is ignored", controlled);
        return;
    }
    AgentMoveTo(controlled, target, AGENT_MAX_MOVE_SPEED, kind, 0);
    CharControlSetMoving(controlled, true);
    CharControlGet().stopSent = false;
    if (send) {
        // The record carries the target, not the place the agent has reached, and the same kind
        // that AgentMoveTo was given.
        const CharMsgMove record = { CHAR_MSG_MOVE, target.x, target.y, target.plane, kind };
        (void)CharSendRecord(record);
    }
}

} // namespace

void CharCliSetFacing (const MathVec2 & facing) {
    CharControlState c = CharControlGet();
    if (!c.controlled || (c.recordFlags & CHAR_RECORD_FLAG_BLOCKED))
        return;
    // The length is free: (0, 5) passes as it is, while (0, 0), NaN and infinity point nowhere.
    if (!std::isfinite(facing.x) || !std::isfinite(facing.y) || (facing.x == 0 && facing.y == 0)) {
        LogMsg(1, "Char: a facing that is no direction is refused");
        return;
    }
    c.facing = facing;
    // While the agent turns, its rotation carries the facing.
    if (c.turn == 0 && AgentIsValid(c.controlled))
        AgentSetDirection(c.controlled, facing.x, facing.y, 0);
}

void CharCliSetTurn (float rate) {
    CharControlState c = CharControlGet();
    // The range is written negated so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(rate >= -1.0f && rate <= 1.0f)) {
        LogMsg(1, L"Character: a turning rate outside -1 .. 1 is refused");
        return;
    }
    if (c.recordFlags & CHAR_RECORD_FLAG_BLOCKED)
        return;
    if (rate == c.turn)
        return;
    c.turn = rate;
    if (!Movable())
        return;
    if (rate != 0) {
        // An infinite angle is never reached, so the agent keeps turning until told otherwise. The
        // sign picks the way and the size the speed: -0.5 turns towards -inf at about 1.05 radians
        // (60 degrees) per second.
        const float inf = std::numeric_limits<float>::infinity();
        AgentRotateTo(c.controlled, rate > 0 ? inf : -inf, std::fabs(rate) * CHAR_TURN_RADIANS_PER_SECOND, 0);
    } else {
        // The rotation is stopped before the direction is read, so that the record below carries
        // the facing the turn ended at.
        AgentStopRotation(c.controlled, 0);
        AgentGetDirection(c.controlled, &c.facing.x, &c.facing.y);
    }
    const CharMsgTurn record = { CHAR_MSG_TURN, rate, c.facing.x, c.facing.y };
    (void)CharSendRecord(record);
}

void CharCliMoveInDirection (const MathVec2 & direction, float distance, int forward, int strafe, bool send) {
    CharControlState c = CharControlGet();
    if (!c.controlled)
        return;
    c.lastMove.direction = direction;
    c.lastMove.distance = distance;
    c.lastMove.forward = forward;
    c.lastMove.strafe = strafe;
    c.lastMove.send = send;
    // This comes before the checks below, so a request that ends up moving nothing passes through
    // here as well.
    CharControlMoved(1);
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(distance)) {
        LogMsg(1, "Char: a move in a direction that is no number is ignored");
        return;
    }
    if (!Movable())
        return;
    const AgentPoint at = AgentGetPoint(c.controlled);
    // The direction is not normalised, so its length scales the distance: (0, 1) with 300 leads
    // from (1300, 1000) to (1300, 1300), and (0, 2) would lead twice as far. The plane stays the
    // agent's own.
    const AgentPoint target = { at.x + direction.x * distance, at.y + direction.y * distance, at.plane, 0 };
    MoveAgent(target, MoveKind(forward, strafe), send);
}

void CharCliMoveToPoint (const CharMovePoint & point) {
    CharControlState c = CharControlGet();
    if (!c.controlled)
        return;
    c.lastMove.point = point;
    c.lastMove.send = true;
    CharControlMoved(2);
    if (!Movable())
        return;
    // The point's extra word takes no part in the move, and the kind is that of straight ahead.
    MoveAgent({ point.x, point.y, point.plane, 0 }, 1, true);
}

void CharCliStopMoving () {
    CharControlState c = CharControlGet();
    if (!c.controlled)
        return;
    CharControlMoved(4);
    // Validity is tested here instead of Movable, so a blocked character can still be stopped.
    if (!AgentIsValid(c.controlled))
        return;
    AgentStop(c.controlled, 0);
    const AgentPoint at = AgentGetPoint(c.controlled);
    if (c.stopSent && at.plane == c.lastStop.plane && std::fabs(at.x - c.lastStop.x) <= 1 && std::fabs(at.y - c.lastStop.y) <= 1)
        return;
    const CharMsgStop record = { CHAR_MSG_STOP, at.x, at.y, at.plane };
    if (CharSendRecord(record)) {
        c.stopSent = true;
        c.lastStop = at;
    }
}

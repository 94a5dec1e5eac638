// The controlled character's movement: facing, turning, the moves asked
// for and the moves sent to the server.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>

// The controlled character's movement as the client holds it: its facing
// ((0, 0) without a controlled character), turning rate, the move it was
// last asked for and whether the camera hides it. A move or facing asked
// for without a controlled character is ignored.
void CharCliGetFacing (MathVec2 * facing);
void CharCliSetFacing (const MathVec2 & facing);
// A rate outside [-1, 1] is refused, logged.
void CharCliSetTurn (float rate);
float CharCliGetTurn ();
void CharCliSetSelfHidden (bool hidden);
bool CharCliIsSelfHidden ();
// Whether this client's own name is shown without its guild's tag.
void CharCliSetOwnTagHidden (bool hidden); // Only the tests call this.
bool CharCliIsOwnTagHidden ();
bool CharCliIsMoving ();
// True within 2500 ms of the character's last movement.
bool CharCliRecentlyMoved ();
struct CharMovePoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t extra;
};
void CharCliMoveInDirection (const MathVec2 & direction, float distance, int forward, int strafe, bool send);
void CharCliMoveToPoint (const CharMovePoint & point);
// The move request for a point with no local movement:
// CHAR_MSG_MOVE_TO_POINT {x, y (f32 bits), plane, extra} on the game
// connection. False when nothing was sent: no controlled character, a
// coordinate that is no finite number, a blocked character or no game
// connection (each logged but the first).
constexpr uint32_t CHAR_MSG_MOVE_TO_POINT = 0x1a;
struct CharMsgMoveToPoint {
    uint32_t code;
    CharMovePoint point;
};
bool CharCliSendMoveToPoint (const CharMovePoint & point);
void CharCliStopMoving ();
// The last movement asked for: kind 0 none, 1 direction, 2 point, 3 a
// point sent without moving, 4 stop; and how many were asked for.
struct CharMoveRequest {
    unsigned kind;
    MathVec2 direction;
    float distance;
    int forward;
    int strafe;
    bool send;
    CharMovePoint point;
    unsigned count;
};
void CharCliGetLastMove (CharMoveRequest * request);
// The controlled character's own moves go to the server beside moving it
// in the client world: CHAR_MSG_MOVE {x, y (f32 bits), plane, facing code
// = the movement kind}, CHAR_MSG_STOP {x, y (f32 bits), plane} and
// CHAR_MSG_TURN {rate in [-1, 1] (f32), facing x, y (f32)}.
constexpr uint32_t CHAR_MSG_MOVE = 0x7e64;
constexpr uint32_t CHAR_MSG_STOP = 0x7e65;
constexpr uint32_t CHAR_MSG_TURN = 0x7e66;
struct CharMsgMove {
    uint32_t code;
    float x, y;
    uint32_t plane;
    uint32_t kind;
};
struct CharMsgStop {
    uint32_t code;
    float x, y;
    uint32_t plane;
};
struct CharMsgTurn {
    uint32_t code;
    float rate;
    float facingX, facingY;
};
// The turning speed at rate 1, radians per second (120 degrees).
constexpr float CHAR_TURN_RADIANS_PER_SECOND = 2.0943952f;

// Walking: the player's movement keys, the mouse (click to move, click
// and hold, both buttons) and the stick turned into movement requests for
// the controlled character, with the camera requests that make the camera
// follow the walk (4 keyboard, 6 mouse, 3 stick). File-scope state on the
// game's event-context thread.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>

// The movement commands of the key map.
constexpr uint32_t WALK_CMD_STRAFE_LEFT = 145; // strafe axis -1
constexpr uint32_t WALK_CMD_STRAFE_RIGHT = 146; // strafe axis +1
constexpr uint32_t WALK_CMD_TURN_LEFT = 162; // turn axis +1
constexpr uint32_t WALK_CMD_TURN_RIGHT = 163; // turn axis -1
constexpr uint32_t WALK_CMD_BACKWARD = 172;
constexpr uint32_t WALK_CMD_FORWARD = 173;
constexpr uint32_t WALK_CMD_TURN_AROUND = 177;
constexpr uint32_t WALK_CMD_AUTO_RUN = 183;

constexpr uint32_t WALK_FLAG_DOUBLE_TAP = 0x1;
constexpr uint32_t WALK_FLAG_SUSPENDED = 0x2;
// The command states: auto-run, forward, backward, the strafes, the turns.
constexpr unsigned KEYSTATES = 7;
// A second press within this time is a double tap.
constexpr float WALK_DOUBLE_TAP_SECONDS = 0.2f;

struct WalkPoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t extra;
};

void WalkSetPlayer (unsigned playerId);
void WalkShutdown ();
void WalkReset ();
void WalkSetDoubleTap (bool on);
void WalkBindKeys (uint32_t frameId);
void WalkKeyDown (uint32_t command, bool * handled);
void WalkKeyUp (uint32_t command, bool * handled);
void WalkSetSteer (const MathVec2 & vector);
void WalkUpdate (float dt);
void WalkSuspend ();
void WalkStopAutoRun ();
void WalkClickToMove (const MathVec2 & screenPoint);
// The ground under a screen point of the view (x, y in -1 .. 1); false
// without a map or where the point's ray meets no ground.
bool WalkGetGroundPoint (const MathVec2 & screenPoint, MathVec3 * point, uint32_t * plane = nullptr);
void WalkBeginMouseWalk ();
void WalkPointerMoved (const MathVec2 & point);
void WalkSetButtons (uint32_t buttons, bool clearSuspension);
void WalkEndMouseWalk ();
void WalkMoveTowards (const WalkPoint & position, const MathVec2 & direction, float distance, int forward, int strafe, bool send);
void WalkMoveToPoint (const WalkPoint & point);
void WalkStop ();
void WalkSetTurn (float value);
void WalkMoveToStartPoint (unsigned index);
void WalkPointCommand (const MathVec2 & screenPoint);
void WalkSuspendAndMoveTo (const WalkPoint & point);

// For the game view and the tests: the command state, auto-run, the flags
// and whether a turn-around waits.
bool WalkIsKeyDown (unsigned state);
bool WalkIsAutoRun ();
uint32_t WalkGetFlags ();
// The double-tap timer's handler (codes below KEYSTATES; others are
// refused, logged).
void WalkOnTapTimer (uint32_t code);

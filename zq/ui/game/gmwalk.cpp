// Walking by keys, mouse and stick (see gmwalk.h).
#include "zq/ui/game/gmwalk.h"
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmview.h"

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/agent/agent.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/mission/cli/mcconst.h"

#include <cmath>

namespace {

// Turns key, mouse and stick input into move, stop, turn and facing calls on the character client,
// and into camera requests. The input functions mostly record state in the statics below;
// WalkUpdate reads that state and acts on the first source that applies: the held mouse walk, a
// pending turn-around, the stick, then the keys. Moves go through WalkMoveTowards and
// WalkMoveToPoint, which share s_lastTarget to drop repeats, and WalkStop clears it. Suspension
// holds back parts of the update until it is lifted, for example by a movement key press. Without
// a player set by WalkSetPlayer the update does nothing.
constexpr float PI = 3.14159265358979f;
constexpr float TURN_RATE = 2.0943952f; // 120° a second
constexpr float MOVE_DISTANCE = 768.0f;
constexpr unsigned KEY_AUTO_RUN = 0;
constexpr unsigned KEY_FORWARD = 1;
constexpr unsigned KEY_BACKWARD = 2;
constexpr unsigned KEY_STRAFE_LEFT = 3;
constexpr unsigned KEY_STRAFE_RIGHT = 4;
constexpr unsigned KEY_TURN_LEFT = 5;
constexpr unsigned KEY_TURN_RIGHT = 6;
// Bits of s_mouseState. Armed alone (1) runs the mouse walk in WalkUpdate; armed together with bit
// 4 (5) counts as forward in the key branch.
constexpr uint32_t MOUSE_ARMED = 0x1;
constexpr uint32_t MOUSE_BUTTONS = 0x6;

unsigned s_player;
uint32_t s_walkFlags;
// Indexed by the KEY_ constants, holding 0 or 1 so that opposites can be subtracted. A press
// clears the opposite entry, so the last press wins.
int32_t s_keyDown[KEYSTATES];
// 1 after a first press that still waits for a second one; the tap timer puts it back to 0.
int32_t s_keyTap[KEYSTATES];
float s_turnHold;
bool s_turnAroundPending;
// Start of the 500 ms in which a turn-around keeps the key-walk camera request up; 0 when none is
// running.
unsigned s_turnAroundTime;
uint32_t s_mouseState;
// Start of the hold, later the time of the last mouse walk step; 0 means the clock has not
// started.
unsigned s_mouseTime;
MathVec2 s_pointer;
bool s_mouseWalking;
bool s_keyWalking;
MathVec2 s_steer;
bool s_steering;
unsigned s_lastSteerSend;
int s_lastForward;
int s_lastStrafe;
// The turn of the last key pass after scaling, so 0.425 and not 1 early in a turn made while
// walking.
float s_lastTurn;
unsigned s_lastSend;
float s_lastTurnSent;
WalkPoint s_lastTarget = { CAM_UNSET, CAM_UNSET, 0, 0 };

// Never returns 0, because 0 stands for "not set" in s_mouseTime, s_turnAroundTime and
// s_lastSteerSend.
unsigned Now () {
    const unsigned now = TimeGetMs();
    return now ? now : 1;
}

void TapTimer (const EventHdr &, const void * data) {
    WalkOnTapTimer(static_cast<const EventTimerData *>(data)->param);
}

void AutoRunOff () {
    s_keyDown[KEY_AUTO_RUN] = 0;
}

// The camera's horizontal view direction, normalised ((1, 0) when level
// with nothing).
MathVec2 ViewDirection () {
    MathVec3 view = {};
    GmCamGetViewVector(&view, false);
    MathVec2 d = { view.x, view.y };
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Written as a negated comparison so that NaN takes the fallback too, as does a view straight
    // up or down, which has no horizontal part to divide by.
    if (!(length > 0.0f) || !std::isfinite(length))
        return { 1.0f, 0.0f };
    return { d.x / length, d.y / length };
}

// The ground point under a screen point.
bool GroundPoint (const MathVec2 & screen, WalkPoint * point) {
    if (!MapIsCreated())
        return false;
    // The unprojection below depends on the current transforms, so the view's camera is put in
    // place first.
    GmViewUseCamera();
    MathVec3 nearPoint = {}, farPoint = {};
    GrTransformUnproject(&nearPoint, screen.x, screen.y, false);
    GrTransformUnproject(&farPoint, screen.x, screen.y, true);
    MathVec3 direction = MathSub3(farPoint, nearPoint);
    // Near and far points that coincide, or NaN, give no direction to normalise.
    if (!(MathDot3(direction, direction) > 0.0f))
        return false;
    MathNormalize3(&direction);
    MathVec3 hit = {};
    uint32_t plane = 0;
    if (!MapIntersectRay(nearPoint, direction, &hit, &plane))
        return false;
    *point = { hit.x, hit.y, plane, 0 };
    return true;
}

unsigned PlayerAgent () {
    if (!s_player)
        return 0;
    const unsigned agent = CharCliPlayerGetAgent(s_player);
    return agent && AvValidate(agent) ? agent : 0;
}

// The agent stands still: its view shows no movement and the character
// client has no move of its own under way. A character the server moves
// (a move request's answer) moves for the view only.
bool StandsStill (unsigned agent) {
    MathVec3 move = {};
    AvGetVelocity(&move, agent);
    return move.x == 0.0f && move.y == 0.0f && move.z == 0.0f && !CharCliIsMoving();
}

// Prefers the agent's own point with its plane; an agent that only the view knows gets the view's
// position and plane 0.
WalkPoint AgentPointOf (unsigned agent) {
    if (AgentIsValid(agent)) {
        const AgentPoint p = AgentGetPoint(agent);
        return { p.x, p.y, p.plane, 0 };
    }
    float position[3] = {};
    AvGetPosition(agent, position);
    return { position[0], position[1], 0, 0 };
}

// Only marks the turn as pending; WalkUpdate carries it out. The tap is used up and its timer
// killed first, so a third quick press counts as a new first tap. With the mouse armed or a button
// down the request is dropped.
void TurnAround () {
    if (s_keyTap[KEY_BACKWARD]) {
        s_keyTap[KEY_BACKWARD] = 0;
        EventKillTimer(TapTimer, KEY_BACKWARD);
    }
    if (s_mouseState & (MOUSE_ARMED | MOUSE_BUTTONS))
        return;
    s_turnAroundPending = true;
    s_turnAroundTime = Now();
}

// Leaves the character facing the camera's view. The caller checks that a mouse walk is running,
// since this stops any move.
void EndMouseWalking () {
    s_mouseWalking = false;
    CharCliSetFacing(ViewDirection());
    GmCamSetRequest(CAM_REQUEST_MOUSE_WALK, false);
    WalkStop();
}

void ArmMouseWalk (const MathVec2 & pointer, unsigned time) {
    s_mouseState |= MOUSE_ARMED;
    s_pointer = pointer;
    s_mouseTime = time;
}

// The opposite command's state after a release: whether a key bound to it
// is still down.
bool AnyKeyDown (uint32_t command) {
    unsigned index = 0;
    uint32_t key = 0;
    // A command can have several keys bound to it; index carries the search from one call to the
    // next.
    while (FrameFindOsKey(command, &index, &key))
        if (FrameIsKeyDown(key))
            return true;
    return false;
}

float DirSq (const MathVec2 & a, const MathVec2 & b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

void WalkSetPlayer (unsigned playerId) {
    WalkReset();
    s_player = playerId;
}

void WalkShutdown () {
    WalkReset();
    s_walkFlags = 0;
    s_player = 0;
}

// Clears the input and sending state but keeps the player and s_walkFlags, so the double-tap
// setting survives. It sends no stop to the character client.
void WalkReset () {
    for (unsigned i = 0; i < KEYSTATES; ++i)
        s_keyDown[i] = s_keyTap[i] = 0;
    s_turnAroundPending = false;
    s_turnAroundTime = 0;
    // Camera requests are withdrawn only where this code raised them, as the s_keyWalking,
    // s_mouseWalking and s_steering flags record.
    if (s_keyWalking) {
        GmCamSetRequest(CAM_REQUEST_KEY_WALK, false);
        s_keyWalking = false;
    }
    s_pointer = { 0.0f, 0.0f };
    s_mouseState = 0;
    s_mouseTime = 0;
    if (s_mouseWalking) {
        GmCamSetRequest(CAM_REQUEST_MOUSE_WALK, false);
        s_mouseWalking = false;
    }
    s_steer = { 0.0f, 0.0f };
    s_lastSteerSend = 0;
    if (s_steering) {
        GmCamSetRequest(CAM_REQUEST_STEER, false);
        s_steering = false;
    }
    s_lastForward = s_lastStrafe = 0;
    s_lastTurn = 0.0f;
    s_lastTurnSent = 0.0f;
    s_lastSend = 0;
    s_turnHold = 0.0f;
    s_lastTarget = { CAM_UNSET, CAM_UNSET, 0, 0 };
}

void WalkSetDoubleTap (bool on) {
    if (on)
        s_walkFlags |= WALK_FLAG_DOUBLE_TAP;
    else {
        s_walkFlags &= ~WALK_FLAG_DOUBLE_TAP;
        // Drops half-made double taps, so that a tap from before cannot complete one after the
        // setting is turned on again.
        for (int32_t & tap : s_keyTap)
            tap = 0;
    }
}

void WalkBindKeys (uint32_t frameId) {
    for (uint32_t command : { WALK_CMD_STRAFE_LEFT, WALK_CMD_STRAFE_RIGHT, WALK_CMD_TURN_LEFT, WALK_CMD_TURN_RIGHT, WALK_CMD_BACKWARD, WALK_CMD_TURN_AROUND, WALK_CMD_FORWARD, WALK_CMD_AUTO_RUN })
        FrameAddHotkey(frameId, command, 4);
}

// The code is the KEY_ index that was handed to EventSetTimer, hence the range check before it
// indexes s_keyTap.
void WalkOnTapTimer (uint32_t code) {
    if (code >= KEYSTATES) {
        LogMsg(1, L"Walking: timer code %u is past the key states", code);
        return;
    }
    if (s_walkFlags & WALK_FLAG_DOUBLE_TAP)
        s_keyTap[code] = 0;
}

// Records a press. Commands other than the movement ones report false in handled and leave the
// suspension alone.
void WalkKeyDown (uint32_t command, bool * handled) {
    *handled = true;
    const bool doubleTap = (s_walkFlags & WALK_FLAG_DOUBLE_TAP) != 0;
    switch (command) {
        case WALK_CMD_STRAFE_LEFT:
            s_keyDown[KEY_STRAFE_LEFT] = 1;
            s_keyDown[KEY_STRAFE_RIGHT] = 0;
            break;
        case WALK_CMD_STRAFE_RIGHT:
            s_keyDown[KEY_STRAFE_RIGHT] = 1;
            s_keyDown[KEY_STRAFE_LEFT] = 0;
            break;
        case WALK_CMD_TURN_LEFT:
            s_keyDown[KEY_TURN_LEFT] = 1;
            s_keyDown[KEY_TURN_RIGHT] = 0;
            break;
        case WALK_CMD_TURN_RIGHT:
            s_keyDown[KEY_TURN_RIGHT] = 1;
            s_keyDown[KEY_TURN_LEFT] = 0;
            break;
        case WALK_CMD_BACKWARD:
            if (doubleTap) {
                if (s_keyTap[KEY_BACKWARD])
                    TurnAround();
                else {
                    s_keyTap[KEY_BACKWARD] = 1;
                    EventSetTimer(WALK_DOUBLE_TAP_SECONDS, TapTimer, KEY_BACKWARD);
                }
            }
            s_keyDown[KEY_BACKWARD] = 1;
            s_keyDown[KEY_AUTO_RUN] = 0;
            s_keyDown[KEY_FORWARD] = 0;
            break;
        case WALK_CMD_FORWARD:
            if (doubleTap) {
                // Second press in time: auto-run takes over from KEY_FORWARD, so the release that
                // follows, which clears only KEY_FORWARD, does not stop the character.
                if (s_keyTap[KEY_FORWARD]) {
                    EventKillTimer(TapTimer, KEY_FORWARD);
                    s_keyDown[KEY_AUTO_RUN] = 1;
                    s_keyDown[KEY_FORWARD] = 0;
                } else {
                    EventSetTimer(WALK_DOUBLE_TAP_SECONDS, TapTimer, KEY_FORWARD);
                    s_keyDown[KEY_FORWARD] = 1;
                    s_keyDown[KEY_AUTO_RUN] = 0;
                }
                s_keyDown[KEY_BACKWARD] = 0;
                // The first press sets the tap and the second clears it, so a third press walks
                // normally and ends auto-run.
                s_keyTap[KEY_FORWARD] = !s_keyTap[KEY_FORWARD];
            } else {
                s_keyDown[KEY_FORWARD] = 1;
                s_keyDown[KEY_AUTO_RUN] = 0;
                s_keyDown[KEY_BACKWARD] = 0;
            }
            break;
        case WALK_CMD_TURN_AROUND:
            TurnAround();
            break;
        case WALK_CMD_AUTO_RUN:
            s_keyDown[KEY_BACKWARD] = 0;
            s_keyDown[KEY_FORWARD] = 0;
            s_keyDown[KEY_AUTO_RUN] = !s_keyDown[KEY_AUTO_RUN];
            break;
        default:
            *handled = false;
            return;
    }
    s_walkFlags &= ~WALK_FLAG_SUSPENDED;
}

// Releases one of a pair of opposites. Turn-around and auto-run act on the press alone, so their
// release is reported as not handled.
void WalkKeyUp (uint32_t command, bool * handled) {
    struct Pair {
        uint32_t command;
        unsigned state;
        uint32_t opposite;
        unsigned oppositeState;
    };
    static const Pair PAIRS[] = {
        { WALK_CMD_STRAFE_LEFT, KEY_STRAFE_LEFT, WALK_CMD_STRAFE_RIGHT, KEY_STRAFE_RIGHT },
        { WALK_CMD_STRAFE_RIGHT, KEY_STRAFE_RIGHT, WALK_CMD_STRAFE_LEFT, KEY_STRAFE_LEFT },
        { WALK_CMD_TURN_LEFT, KEY_TURN_LEFT, WALK_CMD_TURN_RIGHT, KEY_TURN_RIGHT },
        { WALK_CMD_TURN_RIGHT, KEY_TURN_RIGHT, WALK_CMD_TURN_LEFT, KEY_TURN_LEFT },
        { WALK_CMD_BACKWARD, KEY_BACKWARD, WALK_CMD_FORWARD, KEY_FORWARD },
        { WALK_CMD_FORWARD, KEY_FORWARD, WALK_CMD_BACKWARD, KEY_BACKWARD },
    };
    *handled = false;
    for (const Pair & pair : PAIRS) {
        if (pair.command != command)
            continue;
        s_keyDown[pair.state] = 0;
        // The press of this key had cleared the opposite state. If the opposite key is still held
        // it resumes: hold strafe left, press and release strafe right, and the character strafes
        // left again.
        s_keyDown[pair.oppositeState] = AnyKeyDown(pair.opposite);
        *handled = true;
        return;
    }
}

void WalkSetSteer (const MathVec2 & vector) {
    s_steer = vector;
    s_walkFlags &= ~WALK_FLAG_SUSPENDED;
}

void WalkSuspend () {
    s_walkFlags |= WALK_FLAG_SUSPENDED;
    AutoRunOff();
    // Runs the update at once with no time passing. When auto-run was the only thing moving the
    // character, the key branch sees forward go from 1 to 0 and sends the stop now.
    WalkUpdate(0.0f);
}

void WalkStopAutoRun () {
    AutoRunOff();
}

// Either output may be null, and both stay untouched on failure. The height is given as 0, not as
// the height of the hit.
bool WalkGetGroundPoint (const MathVec2 & screenPoint, MathVec3 * point, uint32_t * plane) {
    WalkPoint ground = {};
    if (!GroundPoint(screenPoint, &ground))
        return false;
    if (point)
        *point = { ground.x, ground.y, 0.0f };
    if (plane)
        *plane = ground.plane;
    return true;
}

// Ends what the keys were doing, arms the mouse so that holding it becomes a mouse walk, then
// sends the character to the clicked point.
void WalkClickToMove (const MathVec2 & screenPoint) {
    if (!s_player)
        return;
    s_walkFlags |= WALK_FLAG_SUSPENDED;
    AutoRunOff();
    WalkUpdate(0.0f);
    // Unlike WalkSuspendAndMoveTo, the suspension lasts only for the update above; left on, it
    // would keep a held mouse walk from moving the character.
    s_walkFlags &= ~WALK_FLAG_SUSPENDED;
    // Armed before the ground test, so a click that meets no ground can still grow into a mouse
    // walk when it is held.
    ArmMouseWalk(screenPoint, Now());
    s_turnAroundPending = false;
    WalkPoint point = {};
    if (!GroundPoint(screenPoint, &point))
        return;
    // The ground cursor marks where the click sends the character.
    AvSetTargetCursor({ point.x, point.y, point.plane, 0 });
    WalkMoveToPoint(point);
}

void WalkBeginMouseWalk () {
    if (!s_player)
        return;
    s_walkFlags &= ~WALK_FLAG_SUSPENDED;
    // Time 0 leaves the clock stopped until WalkPointerMoved sees the pointer move.
    ArmMouseWalk({ 0.0f, 0.0f }, 0);
    s_turnAroundPending = false;
    AutoRunOff();
}

void WalkPointerMoved (const MathVec2 & point) {
    // The stored point is not updated here, so slow movement adds up against it until the squared
    // distance reaches 0.001.
    if (DirSq(point, s_pointer) < 0.001f)
        return;
    s_pointer = point;
    if (!(s_mouseState & MOUSE_ARMED))
        return;
    if (!s_mouseTime)
        s_mouseTime = Now();
    s_walkFlags &= ~WALK_FLAG_SUSPENDED;
    AutoRunOff();
}

void WalkSetButtons (uint32_t buttons, bool clearSuspension) {
    // The button bits are stored even if the suspension makes the function return early below.
    s_mouseState = (s_mouseState & ~MOUSE_BUTTONS) | (buttons & MOUSE_BUTTONS);
    if (clearSuspension)
        s_walkFlags &= ~WALK_FLAG_SUSPENDED;
    else if (s_walkFlags & WALK_FLAG_SUSPENDED)
        return;
    if ((buttons & MOUSE_BUTTONS) && s_mouseWalking)
        EndMouseWalking();
}

// Disarms the mouse in any case; the stop and the new facing follow only when a mouse walk was
// running and not suspended.
void WalkEndMouseWalk () {
    s_mouseState &= ~MOUSE_ARMED;
    s_pointer = { 0.0f, 0.0f };
    s_mouseTime = 0;
    if (!(s_walkFlags & WALK_FLAG_SUSPENDED) && s_mouseWalking)
        EndMouseWalking();
}

// Asks for a move to the point at the given distance from position along direction, which need not
// be normalised. A zero direction stays zero and aims at the position itself.
void WalkMoveTowards (const WalkPoint & position, const MathVec2 & direction, float distance, int forward, int strafe, bool send) {
    MathVec2 n = direction;
    const float length = std::sqrt(n.x * n.x + n.y * n.y);
    if (length > 0.0f)
        n = { n.x / length, n.y / length };
    // Plane -1 marks a target made from a direction, so it does not match a ground point at the
    // same x and y.
    const WalkPoint target = { position.x + n.x * distance, position.y + n.y * distance, (uint32_t)-1, 0 };
    if (target.x == s_lastTarget.x && target.y == s_lastTarget.y && s_lastTarget.plane == (uint32_t)-1)
        return;
    // Local moves leave s_lastTarget alone, so WalkUpdate keeps measuring the change of direction
    // against the last move that was sent.
    if (send)
        s_lastTarget = target;
    CharCliMoveInDirection(n, distance, forward, strafe, send);
}

// Skips a repeat of the last target. The extra field is passed on but not compared.
void WalkMoveToPoint (const WalkPoint & point) {
    if (point.x == s_lastTarget.x && point.y == s_lastTarget.y && point.plane == s_lastTarget.plane)
        return;
    s_lastTarget = point;
    CharCliMoveToPoint({ point.x, point.y, point.plane, point.extra });
}

void WalkStop () {
    // Forgetting the target lets the same point be asked for again after a stop.
    s_lastTarget = { CAM_UNSET, CAM_UNSET, 0, 0 };
    CharCliStopMoving();
}

void WalkSetTurn (float value) {
    if (value == s_lastTurnSent)
        return;
    s_lastTurnSent = value;
    CharCliSetTurn(value);
}

// Sends the move directly, without touching s_lastTarget. A bad index is logged and ignored.
void WalkMoveToStartPoint (unsigned index) {
    if (!s_player || !MapIsCreated())
        return;
    const MapStartPoint * start = MapGetStartPoint(1, index);
    if (!start) {
        LogMsg(1, L"Walking: the map has no start point %u", index);
        return;
    }
    CharCliSendMoveToPoint({ start->x, start->y, 0, 0 });
}

void WalkPointCommand (const MathVec2 & screenPoint) {
    if (!s_player)
        return;
    WalkPoint point = {};
    if (GroundPoint(screenPoint, &point))
        CharCliSendMoveToPoint({ point.x, point.y, point.plane, 0 });
}

// The suspension stays on after the call, so that the update's own facing and turning do not
// disturb the walk; a new movement key press lifts it.
void WalkSuspendAndMoveTo (const WalkPoint & point) {
    if (!s_player)
        return;
    s_walkFlags |= WALK_FLAG_SUSPENDED;
    AutoRunOff();
    WalkUpdate(0.0f);
    WalkMoveToPoint(point);
}

// Runs one step; dt is in seconds and only scales turning, while the sending rules use the
// millisecond clock. A dt of 0 turns nothing but still handles released keys.
void WalkUpdate (float dt) {
    const unsigned agent = PlayerAgent();
    if (!agent)
        return;
    const unsigned now = Now();
    const WalkPoint p = AgentPointOf(agent);
    MathVec2 facing = {};
    CharCliGetFacing(&facing);
    const bool suspended = (s_walkFlags & WALK_FLAG_SUSPENDED) != 0;
    bool moving = false;

    if ((s_mouseState & 7) == MOUSE_ARMED && s_mouseTime != 0) {
        const unsigned since = now - s_mouseTime;
        // The first step needs 750 ms of holding; once walking, the target is taken anew after
        // every 100 ms.
        if (since > 749 || (s_mouseWalking && since > 99)) {
            WalkPoint hit = {};
            if (!suspended && GroundPoint(s_pointer, &hit))
                WalkMoveTowards(p, { hit.x - p.x, hit.y - p.y }, MOVE_DISTANCE, 1, 0, true);
            // The request goes up even when the pointer meets no ground.
            if (!s_mouseWalking)
                GmCamSetRequest(CAM_REQUEST_MOUSE_WALK, true);
            s_mouseWalking = true;
            s_mouseTime = now;
        }
    } else if (s_turnAroundPending) {
        s_turnAroundPending = false;
        const MathVec2 view = ViewDirection();
        const MathVec2 back = { -view.x, -view.y };
        WalkSetTurn(0.0f);
        // A step of 2 units is enough to send the new direction, against the camera's view and not
        // against the character's facing.
        WalkMoveTowards(p, back, 2.0f, 1, 0, true);
        CharCliSetFacing(back);
    } else if (s_steering || s_steer.x != 0.0f || s_steer.y != 0.0f) {
        const bool steer = s_steer.x != 0.0f || s_steer.y != 0.0f;
        // New stick directions go out at most once in 16 ms; the 0 lets the first one through at
        // once.
        if (!suspended && steer && (s_lastSteerSend == 0 || now - s_lastSteerSend >= 16)) {
            const MathVec2 view = ViewDirection();
            // Stick up is 90°, so taking 90° off makes up mean along the view. With the view along
            // +x, stick right (1, 0) gives 0 - 90 + 0 = -90°, the direction (0, -1).
            const float angle = std::atan2(s_steer.y, s_steer.x) - PI / 2.0f + std::atan2(view.y, view.x);
            WalkMoveTowards(p, { std::cos(angle), std::sin(angle) }, MOVE_DISTANCE, 1, 0, true);
            s_lastSteerSend = now;
        }
        if (!s_steering) {
            GmCamSetRequest(CAM_REQUEST_STEER, true);
            s_steering = true;
        } else if (!steer) {
            // The stick is back at rest: this branch is still entered because s_steering is set,
            // and ends the walk once.
            CharCliSetFacing(ViewDirection());
            GmCamSetRequest(CAM_REQUEST_STEER, false);
            WalkStop();
            s_steering = false;
            s_lastSteerSend = 0;
        }
    } else {
        // During mouse look the turn keys strafe instead of turning.
        const bool mouseLook = (s_mouseState & 4) && !GmCamIsFreeLook();
        const int forward = ((s_keyDown[KEY_AUTO_RUN] || s_keyDown[KEY_FORWARD] || (s_mouseState & 5) == 5) ? 1 : 0) - s_keyDown[KEY_BACKWARD];
        int strafe = s_keyDown[KEY_STRAFE_RIGHT] - s_keyDown[KEY_STRAFE_LEFT];
        float turn = 0.0f;
        if (mouseLook)
            strafe += s_keyDown[KEY_TURN_RIGHT] - s_keyDown[KEY_TURN_LEFT];
        else if (forward || strafe || StandsStill(agent))
            turn = (float)(s_keyDown[KEY_TURN_LEFT] - s_keyDown[KEY_TURN_RIGHT]);
        // Strafe right and turn right held together under mouse look add up to 2.
        strafe = strafe > 1 ? 1 : (strafe < -1 ? -1 : strafe);
        // The s_last values keep this block running for one more pass after the last key is
        // released, which is the pass that sends the stop.
        if (forward || strafe || turn != 0.0f || s_lastForward || s_lastStrafe || s_lastTurn != 0.0f) {
            if (turn != 0.0f && s_lastTurn == 0.0f)
                GmCamResetTurnTimer();
            moving = forward || strafe || turn != 0.0f;
            // Only the pass that starts a key walk takes the camera's direction. Later passes keep
            // the facing, or the turn keys would have no lasting effect.
            if (!suspended && (forward || strafe) && !s_keyWalking && !GmCamIsFreeLook()) {
                facing = ViewDirection();
                CharCliSetFacing(facing);
            }
            float factor = 1.0f;
            if (turn == 0.0f)
                s_turnHold = 0.0f;
            else if (!forward && !strafe)
                s_turnHold = CAM_UNSET;
            else {
                // Turning while walking starts slow: 51° a second for the first half second, 67.8°
                // up to 0.75 s, 90.24° up to 1 s, then the full 120°.
                factor = s_turnHold < 0.5f ? 0.425f : (s_turnHold < 0.75f ? 0.565f : (s_turnHold < 1.0f ? 0.752f : 1.0f));
                s_turnHold += dt;
            }
            const float t = turn * factor;
            if (!suspended && t != 0.0f) {
                const float angle = std::atan2(facing.y, facing.x) + t * dt * TURN_RATE;
                facing = { std::cos(angle), std::sin(angle) };
                CharCliSetFacing(facing);
            }
            const MathVec2 fv = { facing.x * (float)forward, facing.y * (float)forward };
            // The facing turned 90° to the right: facing (1, 0) with strafe 1 gives (0, -1).
            const MathVec2 sv = { facing.y * (float)strafe, -facing.x * (float)strafe };
            MathVec2 dir;
            if (!forward)
                dir = sv;
            else if (!strafe)
                dir = fv;
            else {
                // Forward counts double against the strafe, so facing (1, 0) with strafe right
                // gives (2, -1), about 26.6° off the facing. Backward weighs the same as the
                // strafe and gives 45° off straight back.
                dir = forward > 0 ? MathVec2{ 2.0f * fv.x + sv.x, 2.0f * fv.y + sv.y } : MathVec2{ fv.x + sv.x, fv.y + sv.y };
                MathNormalize2(&dir);
            }
            const bool turnChanged = !suspended && t != s_lastTurnSent;
            const bool axis = forward || strafe;
            MathVec2 toTarget = { s_lastTarget.x - p.x, s_lastTarget.y - p.y };
            const float targetDistSq = toTarget.x * toTarget.x + toTarget.y * toTarget.y;
            // Without a usable last target, or when standing exactly on it, there is no direction
            // to compare with.
            if (std::isfinite(targetDistSq) && targetDistSq > 0.0f)
                MathNormalize2(&toTarget);
            else
                toTarget = { CAM_UNSET, CAM_UNSET };
            // The squared distance between two unit vectors, 2 - 2cos of the angle between them:
            // 30° gives about 0.268 and 1° about 0.0003.
            const float dirChange = std::isfinite(toTarget.x) ? DirSq(dir, toTarget) : CAM_UNSET;
            const unsigned sinceSend = now - s_lastSend;
            // Sends at once when an axis changes, a turn ends, the turn value changes while
            // walking, or fewer than 256 of the 768 units remain (65536 is 256 squared). Otherwise
            // a change of 30° waits for 250 ms and one of 1° for 500 ms since the last send.
            const bool send = forward != s_lastForward || strafe != s_lastStrafe || (s_lastTurn != 0.0f && t == 0.0f) || (axis && turnChanged) || (axis && targetDistSq < 65536.0f) || (axis && ((dirChange >= 0.268f && sinceSend >= 250) || (dirChange >= 0.0003f && sinceSend >= 500)));
            if (turnChanged)
                WalkSetTurn(t);
            if (send) {
                if (axis)
                    WalkMoveTowards(p, dir, MOVE_DISTANCE, forward, strafe, true);
                else
                    WalkStop();
            } else if (!suspended && axis && sinceSend >= 50 && dirChange >= 0.0003f)
                WalkMoveTowards(p, dir, MOVE_DISTANCE, forward, strafe, false);
            if (send || turnChanged)
                s_lastSend = now;
            s_lastForward = forward;
            s_lastStrafe = strafe;
            // Stores the scaled turn, which the send rule above and the camera's turn timer
            // compare with 0.
            s_lastTurn = t;
        }
    }

    if (s_turnAroundTime && now - s_turnAroundTime >= 500)
        s_turnAroundTime = 0;
    // A turn-around leaves no key state behind, so its timer is what holds the request up.
    const bool keyWalking = moving || s_turnAroundTime != 0;
    if (keyWalking != s_keyWalking) {
        GmCamSetRequest(CAM_REQUEST_KEY_WALK, keyWalking);
        s_keyWalking = keyWalking;
    }
}

bool WalkIsKeyDown (unsigned state) {
    return state < KEYSTATES && s_keyDown[state] != 0;
}

bool WalkIsAutoRun () {
    return s_keyDown[KEY_AUTO_RUN] != 0;
}

uint32_t WalkGetFlags () {
    return s_walkFlags;
}

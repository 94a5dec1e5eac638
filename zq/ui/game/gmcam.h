// The game view's camera: one object for the whole run. A request table
// picks the mode, one controller per mode turns the world into a desired
// orbit, and the shared placement step eases, lifts over the terrain and
// keeps the eye out of walls. Map coordinates: z grows downwards, so a
// height above a point is a negative z offset; yaw = atan2(y, x); a
// positive pitch puts the eye above the look-at point. Everything runs on
// the game's event-context thread.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "zq/agentview/avcharview.h"

#include <cstdint>

// Camera requests (the request table's indices) and the modes they select.
constexpr unsigned CAM_REQUESTS = 11;
constexpr unsigned CAM_REQUEST_CINEMATIC = 0;
constexpr unsigned CAM_REQUEST_DEATH = 1;
constexpr unsigned CAM_REQUEST_FLY = 2;
constexpr unsigned CAM_REQUEST_STEER = 3;
constexpr unsigned CAM_REQUEST_KEY_WALK = 4;
constexpr unsigned CAM_REQUEST_MOUSE_LOOK = 5;
constexpr unsigned CAM_REQUEST_MOUSE_WALK = 6;
constexpr unsigned CAM_REQUEST_FOCUS = 7;
constexpr unsigned CAM_REQUEST_OVERVIEW = 8;
constexpr unsigned CAM_REQUEST_OUTPOST = 9;
constexpr unsigned CAM_REQUEST_PARTNER = 10;

constexpr int32_t CAM_MODE_FOLLOW = 0;
constexpr int32_t CAM_MODE_CINEMATIC = 1;
constexpr int32_t CAM_MODE_DEATH = 2;
constexpr int32_t CAM_MODE_FLY = 3;
constexpr int32_t CAM_MODE_STEER = 4;
constexpr int32_t CAM_MODE_KEY_WALK = 5;
constexpr int32_t CAM_MODE_MOUSE_WALK = 6;
constexpr int32_t CAM_MODE_FOCUS = 7;
constexpr int32_t CAM_MODE_OVERVIEW = 8;
constexpr int32_t CAM_MODE_PARTNER = 9;

// The interface messages the game view hands to the camera.
// UI_MSG_AGENT_DESTROYED {agent}: the agent view's (avcharview.h).
constexpr uint32_t UI_MSG_FOCUS_AGENT_CHANGED = 0x10000022; // {agent}
constexpr uint32_t UI_MSG_FOCUS_MARKER_CHANGED = 0x1000006f; // {marker}
constexpr uint32_t UI_MSG_PLAYER_DIED = 0x1000008b;
constexpr uint32_t UI_MSG_PLAYER_RESURRECTED = 0x1000008c;
// The first words of UI_MSG_BUFF_ADDED's UiMsgCharBuff.
struct UiMsgBuffAdded {
    unsigned agentId;
    uint32_t skillId;
    uint32_t buffId;
};
// The selection requests by agent and by player: {flags, agent or player}.
constexpr uint32_t UI_MSG_GAME_SELECT = 0x100000b1;
constexpr uint32_t UI_MSG_GAME_SELECT_PLAYER = 0x100000b2;
struct UiMsgGameSelect {
    static constexpr uint32_t FLAG_DBL_CLICK = 0x1;
    static constexpr uint32_t FLAG_DUE_TO_CLICK = 0x2;
    static constexpr uint32_t FLAG_NO_INTERACT = 0x4;
    uint32_t selectFlags;
    unsigned id;
};
constexpr uint32_t GAME_SELECT_FLAG_DBL_CLICK = UiMsgGameSelect::FLAG_DBL_CLICK;
constexpr uint32_t GAME_SELECT_FLAG_DUE_TO_CLICK = UiMsgGameSelect::FLAG_DUE_TO_CLICK;
constexpr uint32_t GAME_SELECT_FLAG_NO_INTERACT = UiMsgGameSelect::FLAG_NO_INTERACT;

// The buffs on the player's own agent the camera keeps: at most this many;
// a further one is refused, logged.
constexpr unsigned CAM_BUFFS_MAX = 1024;
// Skills that change the follow cameras while their buff is on the player.
constexpr uint32_t CAM_SKILL_LOOK_AHEAD = 2504;
constexpr uint32_t CAM_SKILL_LOW_EYE = 3401;

// The camera state's flags.
constexpr uint32_t CAM_FLAG_FREE_LOOK = 0x1;
constexpr uint32_t CAM_FLAG_INVERT_Y = 0x2;
constexpr uint32_t CAM_FLAG_NO_LINE_OF_SIGHT = 0x4;
constexpr uint32_t CAM_FLAG_GROUND_CLEARANCE = 0x8;
constexpr uint32_t CAM_FLAG_NO_TERRAIN_PITCH = 0x10;
constexpr uint32_t CAM_FLAG_PERSIST = 0x20;

// Unset angles and points are +infinity.
constexpr float CAM_UNSET = __builtin_inff();

// A smoothed point: where it is and where it goes.
struct CamPoint {
    MathVec3 current;
    MathVec3 desired;
};

// The orbit, the smoothed points, the timers and the flags every
// controller shares.
struct CamState {
    int32_t m_pitchMode; // 0 the pitch follows the distance curve, 1 the player's
    float m_curvePitchFar;
    float m_curvePitchNear;
    float m_curveDistFar;
    float m_curveDistNear;
    float m_yaw;
    float m_pitch;
    float m_distance;
    float m_height;
    uint32_t m_flags;
    float m_persistentAngle;
    float m_persistentDistance;
    float m_rate;
    float m_sinceTurnKey;
    float m_sinceRotate;
    float m_sinceClickAction;
    float m_sinceClickSelect;
    float m_sinceReset;
    float m_sinceWheel;
    float m_yawTarget;
    float m_pitchTarget;
    float m_distanceTarget;
    float m_distanceMax;
    float m_distanceMin;
    float m_heightTarget;
    CamPoint m_eye;
    CamPoint m_backEye;
    CamPoint m_lookAt;
    float m_fov[2]; // current, desired
    TArray<MathVec3> m_lineList;
};

// The state's start values, and its reset (free look off, yaw and
// persistent angle unset, responsiveness 6, points unset; the curve, the
// pitch mode, the distances and the other timers survive).
void CamStateInit (CamState * state, float fov);
void CamStateReset (CamState * state, float fov);

// The placement step: eases the orbit, lifts the view line over the
// terrain, keeps the eyes above the floor and out of obstacles, and
// smooths eye, mirrored eye and look-at point. A responsiveness of exactly
// 6 eases towards 6.
void CamApplyState (CamState * state, float dt, float responsiveness, const MathVec3 & base, const MathVec2 & facing, float fov);
void CamRotateYaw (CamState * state, float delta, bool immediate);
void CamRotatePitch (CamState * state, float delta, bool immediate);
void CamZoom (CamState * state, float delta, bool immediate);
void CamSetYawTarget (CamState * state, const MathVec2 & direction);
void CamUnwrapYaw (CamState * state);
// The pitch for a distance; 0 .. 1 of the way from the near to the far
// end, the near pitch at or below the near distance.
float CamPitchCurve (const CamState & state, float distance);
// The terrain pitch over a profile of points (a, 0, h): a the horizontal
// distance from the look-at point, h the terrain's height relative to it
// (z grows downwards, clearance included). The pitch is raised until the
// view line to an eye at the distance passes above the profile; points
// that do not advance are skipped.
float CamProfilePitch (const MathVec3 line[], unsigned count, float pitch, float distance);
bool CamYawAtFacing (const CamState & state);
bool CamIsSteering (const CamState & state);
// The input handlers the controllers share: mask 4 rotates (0.08° a unit
// times the rotation speed), mask 2 drags the zoom; a wheel notch is 93.75.
void CamOnMouseMove (CamState * state, uint32_t buttons, const MathVec2 & delta);
void CamOnWheel (CamState * state, float notches);

// Easing and smoothing, shared with the controllers.
float CamClamp01 (float x);
float CamEaseAngle (float value, float target, float rate, float dt);
float CamWrapAngle (float angle);
void CamSmoothPoint (CamPoint * point, float dt, float maxSpeed, float rate, const MathVec3 & desired, bool snap);
void CamSmoothSpherical (CamPoint * point, float dt, const MathVec3 & desired, const MathVec3 & centre);
bool CamPointIsSet (const MathVec3 & point);

// The terrain clearance: a sphere of the radius dropped from 10000 above
// P onto the terrain triangles; P moves up onto it (never down). Heights
// come from the callback for terrain vertex (i, j) at (x0 + 96 i,
// y1 − 96 j); vertices run 0 .. iMax, 0 .. jMax. Outside the rectangle,
// or without a contact, P is returned.
constexpr float CAM_TERRAIN_CELL = 96.0f;
constexpr float CAM_CLEARANCE_RADIUS = 50.0f;
constexpr float CAM_CLEARANCE_DROP = 10000.0f;
using FCamVertexHeight = float (*)(unsigned i, unsigned j, void * param);
struct CamTerrainGrid {
    float x0, y0, x1, y1;
    unsigned iMax, jMax;
    FCamVertexHeight height;
    void * param;
};
MathVec3 CamTerrainClearance (const MathVec3 & point, float radius, const CamTerrainGrid & grid, unsigned * contacts);
// The same over the loaded map's terrain (P itself without a map).
MathVec3 CamMapClearance (const MathVec3 & point, float radius);

// The camera object.
void GmCamInit ();
void GmCamReset ();
bool GmCamUpdate (float dt, MathVec3 * eye, MathVec3 * lookAt, float * fov);
void GmCamGetView (bool allowReverse, MathVec3 * eye, MathVec3 * lookAt, float * fov);
void GmCamGetCurrentView (MathVec3 * position, MathVec3 * target, float * fov);
void GmCamGetViewVector (MathVec3 * vector, bool allowReverse);
void GmCamGetDefaultView (const MathVec2 & point, float yaw, MathVec3 * eye, MathVec3 * lookAt);
void GmCamFollowAgent (unsigned agentId);
void GmCamFollowMarker (uint32_t markerId);
void GmCamOnAgentRemoved (unsigned agentId);
void GmCamSetLookAtAgent (unsigned agentId);
// An index past the table is refused, logged.
void GmCamSetRequest (unsigned request, bool on);
bool GmCamGetRequest (unsigned request);
// The same two, as the game view offers them to other windows: a camera
// mode's request flag, and setting it (the active mode chosen anew).
void GmCamSetMode (unsigned mode, bool flag);
bool GmCamGetMode (unsigned mode);
// The active mode, -1 without a controller.
int32_t GmCamGetActiveMode ();
void GmCamMouseMove (uint32_t buttons, const MathVec2 & delta);
void GmCamWheel (float notches);
void GmCamSetLookRate (const MathVec2 & rate);
void GmCamSetInvertY (bool on);
void GmCamSetFreeLook (bool on);
bool GmCamIsFreeLook ();
void GmCamSetReverseView (bool on);
bool GmCamGetReverseView ();
void GmCamResetTurnTimer ();
void GmCamResetClickActionTimer ();
void GmCamResetClickSelectTimer ();
void GmCamShake (float amplitude, float seconds);
// The shake's amplitude and the time left of it.
void GmCamGetShake (float * amplitude, float * seconds);
// A period not positive and finite is refused, logged.
void GmCamSmoothShake (float amplitude, float period, float seconds);
struct CamBuffRecord {
    uint32_t skillId;
    unsigned agentId;
    uint32_t buffId;
};
// A buff id already kept replaces its record.
void GmCamOnBuffAdded (const CamBuffRecord & buff);
void GmCamOnBuffRemoved (uint32_t buffId);
bool GmCamIsSpecialSkill (uint32_t skillId);
// Degrees outside (0, 180) are refused, logged.
void GmCamSetFovDegrees (float degrees);
float GmCamGetFov ();
void GmCamSetRotationSpeed (float speed);
float GmCamGetRotationSpeed ();
// The close-agent fade last given: the agent (0 none) and its opacity.
void GmCamGetFade (unsigned * agentId, uint8_t * alpha);
// The opacity of the agent at the eye for an eye to look-at distance².
uint8_t GmCamFadeAlpha (float distanceSq);
bool GmCamIsCloseUp ();
// The fly camera's keys (engine key codes) and its speeds.
void GmCamFlyKeyDown (uint32_t key, bool * handled);
void GmCamFlyKeyUp (uint32_t key, bool * handled);
void GmCamFlyBindKeys (uint32_t frameId);
float GmCamFlyGetMoveSpeed ();
// The state, for the game view's debug line and the tests.
CamState * GmCamGetState ();

// The camera object: the request table and its modes, the controller of
// the mode, shake, the buffs on the player, the close-agent fade and the
// output the game view draws with.
#include "zq/ui/game/gmcam.h"
#include "zq/ui/game/gmcamctl.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/rand.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charmove.h"
#include "zq/comm/comm.h"
#include "zq/mission/cli/missioncli.h"

#include <cmath>
#include <cstdio>

namespace {

// Keeps one camera in static storage and turns requests, targets, input and buffs into the eye,
// look-at point and field of view of a frame. The request and target setters store their value and
// rebuild the controller, which owns the behaviour but keeps its results in the shared CamState.
// GmCamUpdate then steps the shake, feeds the held look rate to the controller, lets it place the
// camera, and has GmCamGetView turn the state plus shake into output; that output decides how far
// the focus agent is faded. Field of view, rotation speed and fly keys live in separate statics,
// so a reset leaves them as they are.
constexpr float PI = 3.14159265358979f;
constexpr float DEGREES = 57.29578f;

struct CamBuff {
    uint32_t buffId;
    uint32_t skillId;
    unsigned agentId;
};

// A period of 0 means no smooth shake is set up. The phase runs from 0 to 1 between points[1] and
// points[2]; points[0] is the one passed before, kept for the shape of the curve.
struct SmoothShake {
    float amplitude;
    float period;
    float phase;
    MathVec3 points[3];
};

// The one camera of the program.
struct CCamera {
    // 0 when no agent is followed. An agent and a marker exclude each other: setting one clears
    // the other.
    unsigned m_followAgent;
    CamState m_state;
    // Owned here and replaced through Recreate. Null after a reset, or when the mode lacks the
    // target it needs.
    CCamController * m_controller;
    // A turn that continues every update until set back to zero; y is stored already inverted if
    // that option is on.
    MathVec2 m_lookRate;
    // The agent and alpha that Fade applied last, compared to skip updates that change nothing.
    unsigned m_fadedAgent;
    uint8_t m_fadeAlpha;
    unsigned m_lookAtAgent;
    // The last usable view, returned by GmCamGetView when the current points cannot give one.
    MathVec3 m_lastEye;
    MathVec3 m_lastLookAt;
    uint32_t m_marker;
    bool m_reverseView;
    // Seconds left. Exactly 0 means no shake, which StepShake guarantees by clamping.
    float m_shakeTime;
    float m_shakeAmplitude;
    float m_shakePeriod;
    // The mode chosen from the request table, kept even while there is no controller.
    int32_t m_mode;
    SmoothShake m_smoothShake;
    TArray<CamBuff> m_buffs;
    bool m_closeUp;
    float m_closeUpExit;
    bool m_requests[CAM_REQUESTS]; // the request table
};

CCamera s_camera;
bool s_initialized;
// In radians; 1.309 is about 75 degrees.
float s_fov = 1.309f;
float s_rotationSpeed = 1.0f;
float s_flySpeedFactor = 1.0f;
uint32_t s_flyKeys;

// Requests in priority order and the mode each selects.
struct RequestMode {
    unsigned request;
    int32_t mode;
};
constexpr RequestMode REQUEST_MODES[] = {
    { CAM_REQUEST_FLY, CAM_MODE_FLY },
    { CAM_REQUEST_OVERVIEW, CAM_MODE_OVERVIEW },
    { CAM_REQUEST_FOCUS, CAM_MODE_FOCUS },
    { CAM_REQUEST_CINEMATIC, CAM_MODE_CINEMATIC },
    { CAM_REQUEST_DEATH, CAM_MODE_DEATH },
    { CAM_REQUEST_PARTNER, CAM_MODE_PARTNER },
    { CAM_REQUEST_MOUSE_WALK, CAM_MODE_MOUSE_WALK },
    { CAM_REQUEST_STEER, CAM_MODE_STEER },
    { CAM_REQUEST_KEY_WALK, CAM_MODE_KEY_WALK },
};

// Creates the camera on first use, so the public functions work in whatever order they are first
// called. GmCamInit itself uses s_camera directly and does not depend on this.
CCamera & Cam () {
    if (!s_initialized)
        GmCamInit();
    return s_camera;
}

void DeleteController (CCamera & cam) {
    if (!cam.m_controller)
        return;
    // Detach comes before the delete because the controller may still have to change the state it
    // worked on.
    cam.m_controller->Detach(cam.m_state);
    delete cam.m_controller;
    cam.m_controller = nullptr;
}

// The old controller is detached before the new one is created, as both work on the same CamState.
// A new controller has not heard the earlier buff announcements, so the kept buffs are replayed to
// it when its mode takes them and the followed agent exists.
void Recreate (CCamera & cam) {
    DeleteController(cam);
    cam.m_controller = CamCreateController(cam.m_mode, cam.m_state, cam.m_followAgent, cam.m_lookAtAgent, cam.m_marker);
    if (cam.m_controller && CamControllerTakesBuffs(cam.m_mode) && cam.m_followAgent && AvValidate(cam.m_followAgent))
        for (unsigned i = 0; i < cam.m_buffs.Count(); ++i)
            cam.m_controller->OnBuffAdded(cam.m_buffs[i].skillId);
}

// The first raised request in the table wins. With FOCUS and STEER both raised the result is
// FOCUS; dropping FOCUS then gives STEER, since lower requests stay recorded while they are
// outranked.
int32_t SelectMode (const CCamera & cam) {
    for (const RequestMode & row : REQUEST_MODES)
        if (cam.m_requests[row.request])
            return row.mode;
    return CAM_MODE_FOLLOW;
}

MathVec3 RandomPoint (float amplitude) {
    return { (RandomFloat() - 0.5f) * amplitude, (RandomFloat() - 0.5f) * amplitude, (RandomFloat() - 0.5f) * amplitude };
}

void ShiftShakePoints (SmoothShake & shake) {
    shake.points[0] = shake.points[1];
    shake.points[1] = shake.points[2];
    shake.points[2] = RandomPoint(shake.amplitude);
}

// With a period of 0 each call draws a fresh random offset, so two calls in one frame differ.
// Otherwise the offset follows a curve through the three points and depends only on the phase.
MathVec3 ShakeOffset (const CCamera & cam) {
    if (cam.m_shakeTime == 0.0f)
        return { 0.0f, 0.0f, 0.0f };
    if (cam.m_shakePeriod == 0.0f)
        return RandomPoint(cam.m_shakeAmplitude);
    const SmoothShake & shake = cam.m_smoothShake;
    const float t = shake.phase;
    // The three weights below always sum to 1. At t = 0, w is 0 and only points[1] counts; at t =
    // 1, w is 0.5 and only points[2] counts. The shift in StepShake makes that point the next
    // points[1], so the path has no jump. At t = 0.5 the weights are 0.40625, 0.6875 and -0.09375.
    const float w = -0.25f * t * t * t + 0.75f * t * t;
    MathVec3 offset = MathScale3(shake.points[2], 0.5f * t + w);
    offset = MathAdd3(offset, MathScale3(shake.points[1], 1.0f - 2.0f * w));
    return MathAdd3(offset, MathScale3(shake.points[0], w - 0.5f * t));
}

void StepShake (CCamera & cam, float dt) {
    if (cam.m_shakeTime == 0.0f) {
        // Once a step finds the time used up, the period is cleared too, so that a later
        // GmCamShake takes the random branch of ShakeOffset.
        if (cam.m_smoothShake.period != 0.0f) {
            cam.m_smoothShake = {};
            cam.m_shakePeriod = 0.0f;
        }
        return;
    }
    // The clamp yields an exact 0, which the equality tests on the shake time rely on.
    cam.m_shakeTime = std::fmax(cam.m_shakeTime - dt, 0.0f);
    SmoothShake & shake = cam.m_smoothShake;
    if (shake.period == 0.0f)
        return;
    shake.phase += dt / shake.period;
    if (shake.phase >= 1.0f) {
        // Only the fraction of the phase is kept; three shifts renew
        // every point.
        const float whole = std::floor(shake.phase);
        // One shift per whole period passed, at most three. A phase of 0.5 with dt five periods
        // long gives 5.5: three shifts, and a phase of 0.5 again.
        for (unsigned i = 0; i < 3 && (float)i < whole; ++i)
            ShiftShakePoints(shake);
        shake.phase -= whole;
    }
}

bool HasBuffSkill (const CCamera & cam, uint32_t skill) {
    for (unsigned i = 0; i < cam.m_buffs.Count(); ++i)
        if (cam.m_buffs[i].skillId == skill)
            return true;
    return false;
}

// The answer depends on the current mission as well as the buffs, because GmCamIsSpecialSkill
// checks both.
bool HasSpecialBuff (const CCamera & cam) {
    for (unsigned i = 0; i < cam.m_buffs.Count(); ++i)
        if (GmCamIsSpecialSkill(cam.m_buffs[i].skillId))
            return true;
    return false;
}

void Fade (CCamera & cam, const MathVec3 & eye, const MathVec3 & lookAt) {
    const MathVec3 d = MathSub3(eye, lookAt);
    float distanceSq = MathDot3(d, d);
    if (std::isnan(distanceSq))
        distanceSq = CAM_UNSET;
    // 4225 is 65 squared, the same limit at which GmCamFadeAlpha reaches 255. From there on no
    // agent counts as faded.
    const unsigned agent = distanceSq < 4225.0f ? AvGetFocusAgent() : 0;
    const uint8_t alpha = GmCamFadeAlpha(distanceSq);
    if (agent == cam.m_fadedAgent && alpha == cam.m_fadeAlpha)
        return;
    // The previous agent is made opaque again before the new one is faded. Moving out from 60 to
    // 70 units also lands here: agent becomes 0, which differs from the recorded one.
    if (cam.m_fadedAgent && cam.m_fadedAgent != agent && AvValidate(cam.m_fadedAgent)) {
        AvSetAlpha(cam.m_fadedAgent, 255);
        CharCliSetSelfHidden(false);
    }
    if (agent && AvValidate(agent)) {
        AvSetAlpha(agent, alpha);
        // Hidden only at alpha 0, that is at 55 units or closer.
        CharCliSetSelfHidden(alpha == 0);
    }
    cam.m_fadedAgent = agent;
    cam.m_fadeAlpha = alpha;
}

// Leaves the camera without a controller, so GmCamUpdate returns false until a target or mode
// change creates one. The request table is not touched: both callers clear it first, which keeps
// it in step with the FOLLOW mode set at the end.
void ResetCamera (CCamera & cam) {
    DeleteController(cam);
    cam.m_followAgent = 0;
    cam.m_buffs.ArraySetCount(0);
    CamStateReset(&cam.m_state, s_fov);
    cam.m_lookRate = { 0.0f, 0.0f };
    // The two fallback points differ in x and y, so the fallback view has a direction before a
    // real one is known.
    cam.m_lastEye = { 1.0f, 1.0f, 1.0f };
    cam.m_lastLookAt = { 0.0f, 0.0f, 0.0f };
    cam.m_shakeTime = cam.m_shakeAmplitude = cam.m_shakePeriod = 0.0f;
    cam.m_smoothShake = {};
    cam.m_fadedAgent = 0;
    cam.m_fadeAlpha = 255;
    cam.m_lookAtAgent = 0;
    cam.m_marker = 0;
    cam.m_reverseView = false;
    cam.m_mode = CAM_MODE_FOLLOW;
}

bool RequestInRange (unsigned request) {
    if (request < CAM_REQUESTS)
        return true;
    LogMsg(1, L"Camera: request %u is past the table", request);
    return false;
}

} // namespace

void GmCamInit () {
    if (s_initialized)
        return;
    // Set before the work, so that a call reaching Cam() from here on does not start the
    // initialisation again.
    s_initialized = true;
    CamStateInit(&s_camera.m_state, s_fov);
    s_camera.m_controller = nullptr;
    s_camera.m_closeUp = false;
    s_camera.m_closeUpExit = 0.0f;
    for (bool & request : s_camera.m_requests)
        request = false;
    ResetCamera(s_camera);
}

void GmCamReset () {
    CCamera & cam = Cam();
    for (bool & request : cam.m_requests)
        request = false;
    ResetCamera(cam);
}

CamState * GmCamGetState () {
    return &Cam().m_state;
}

CCamController * CamGetController () {
    return Cam().m_controller;
}

bool CamIsCloseUp () {
    return Cam().m_closeUp;
}

bool GmCamIsCloseUp () {
    return CamIsCloseUp();
}

void CamSetCloseUp (bool on) {
    Cam().m_closeUp = on;
}

float * CamCloseUpExit () {
    return &Cam().m_closeUpExit;
}

float CamFovSetting () {
    return s_fov;
}

uint32_t CamFlyKeys () {
    return s_flyKeys;
}

float CamFlySpeedFactor () {
    return s_flySpeedFactor;
}

// Returns false without writing the outputs when there is no controller or it did not place the
// camera, so the caller must check the result before using them.
bool GmCamUpdate (float dt, MathVec3 * eye, MathVec3 * lookAt, float * fov) {
    CCamera & cam = Cam();
    // Stepped before the controller check, so a shake runs out even while there is no controller.
    StepShake(cam, dt);
    if (!cam.m_controller)
        return false;
    if (cam.m_lookRate.x != 0.0f || cam.m_lookRate.y != 0.0f) {
        // Scaling by dt makes the turn independent of the frame rate: a rate of 0.5 over 0.02
        // seconds gives a delta of 16. The controller is called directly because GmCamMouseMove
        // would invert y a second time.
        cam.m_controller->OnMouseMove(cam.m_state, 4, { cam.m_lookRate.x * dt * 1600.0f, cam.m_lookRate.y * dt * 1600.0f });
        cam.m_state.m_sinceRotate = 0.0f;
    }
    if (!cam.m_controller->Update(cam.m_state, dt, cam.m_followAgent))
        return false;
    GmCamGetView(true, eye, lookAt, fov);
    // While a buff with this skill is held the fade is skipped, and the recorded agent and alpha
    // stay as they were.
    if (HasBuffSkill(cam, CAM_SKILL_LOOK_AHEAD))
        return true;
    Fade(cam, *eye, *lookAt);
    return true;
}

// Not a pure read: it stores the view as the new fallback, and during a random shake every call
// gives another offset.
void GmCamGetView (bool allowReverse, MathVec3 * eye, MathVec3 * lookAt, float * fov) {
    CCamera & cam = Cam();
    MathVec3 e = allowReverse && cam.m_reverseView ? cam.m_state.m_backEye.current : cam.m_state.m_eye.current;
    MathVec3 l = cam.m_state.m_lookAt.current;
    *fov = cam.m_state.m_fov[0];
    const MathVec3 offset = ShakeOffset(cam);
    // Eye and look-at move by the same offset, so a shake shifts the view without turning it.
    e = MathAdd3(e, offset);
    l = MathAdd3(l, offset);
    // A view straight up or down has no yaw, and unset points have no direction at all. Both cases
    // return the last usable view, though with the current field of view.
    if ((l.x == e.x && l.y == e.y) || !CamPointIsSet(e) || !CamPointIsSet(l)) {
        *eye = cam.m_lastEye;
        *lookAt = cam.m_lastLookAt;
        return;
    }
    cam.m_lastEye = *eye = e;
    cam.m_lastLookAt = *lookAt = l;
}

void GmCamGetCurrentView (MathVec3 * position, MathVec3 * target, float * fov) {
    *position = *target = { 0.0f, 0.0f, 0.0f };
    *fov = 0.0f;
    GmCamGetView(true, position, target, fov);
}

void GmCamGetViewVector (MathVec3 * vector, bool allowReverse) {
    MathVec3 eye, lookAt;
    float fov;
    GmCamGetView(allowReverse, &eye, &lookAt, &fov);
    *vector = MathSub3(lookAt, eye);
}

// Places the eye 400 units from the look-at point at a pitch of about 12.8 degrees. For yaw 0 and
// altitude 0 the look-at z is -80, and the eye lies about 390 units back along x at a z near -169.
void GmCamGetDefaultView (const MathVec2 & point, float yaw, MathVec3 * eye, MathVec3 * lookAt) {
    const float altitude = MapIsCreated() ? MapGetTerrainAltitude(point, 0.0f) : 0.0f;
    *lookAt = { point.x, point.y, altitude - 80.0f };
    const float pitch = 0.224f;
    *eye = MathSub3(*lookAt, MathScale3({ std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch) }, 400.0f));
}

void GmCamPrintDebug () {
    const CamState & state = Cam().m_state;
    const MathVec3 & l = state.m_lookAt.current;
    const MathVec3 & e = state.m_eye.current;
    const MathVec3 d = MathSub3(l, e);
    const float distance = std::sqrt(MathDot3(d, d));
    // atan2 minus PI lies between -360 and 0 degrees, so adding 360 once is enough. A view along
    // +x gives -180 and is shown as 180.
    float yaw = (std::atan2(d.y, d.x) - PI) * DEGREES;
    if (yaw < 0.0f)
        yaw += 360.0f;
    const float pitch = distance > 0.0f ? std::asin(d.z / distance) * DEGREES : 0.0f;
    wchar_t line[256];
    swprintf(line, 256, L"TargetPos: (%.0f, %.0f, %.0f)    CameraPos: (%.0f, %0.f, %0.f)    Angle: (%.0f, %.0f)    ViewDistance: (%.0f)    Fov: (%.0f)", (double)l.x, (double)l.y, (double)l.z, (double)e.x, (double)e.y, (double)e.z, (double)yaw, (double)pitch, (double)distance, (double)(state.m_fov[0] * DEGREES));
    const wchar_t * coded = TextEncodeFormat(8, TEXT_PARAM_LITERAL_FIRST, line, 0);
    if (coded)
        CommCliPostCodedText(10, coded);
}

void GmCamFollowAgent (unsigned agentId) {
    CCamera & cam = Cam();
    cam.m_followAgent = agentId;
    cam.m_marker = 0;
    Recreate(cam);
}

void GmCamFollowMarker (uint32_t markerId) {
    CCamera & cam = Cam();
    cam.m_followAgent = 0;
    cam.m_marker = markerId;
    Recreate(cam);
}

void GmCamOnAgentRemoved (unsigned agentId) {
    CCamera & cam = Cam();
    // The zero test matters because 0 also means that nobody is followed and would match.
    if (!agentId || agentId != cam.m_followAgent)
        return;
    cam.m_followAgent = 0;
    // In cinematic mode the running controller is kept and simply goes on without a followed
    // agent.
    if (cam.m_mode != CAM_MODE_CINEMATIC)
        Recreate(cam);
}

// Passing 0, the followed agent or the agent already looked at clears the look-at agent. Two calls
// with agent 7 therefore set it and then clear it.
void GmCamSetLookAtAgent (unsigned agentId) {
    CCamera & cam = Cam();
    if (agentId && agentId != cam.m_followAgent && agentId != cam.m_lookAtAgent) {
        cam.m_lookAtAgent = agentId;
        Recreate(cam);
    } else if (cam.m_lookAtAgent) {
        cam.m_lookAtAgent = 0;
        Recreate(cam);
    }
}

void GmCamSetRequest (unsigned request, bool on) {
    if (!RequestInRange(request))
        return;
    CCamera & cam = Cam();
    cam.m_requests[request] = on;
    const int32_t mode = SelectMode(cam);
    // The controller is rebuilt only when the winning mode changes, so raising STEER under an
    // active CINEMATIC leaves the running controller and its progress alone.
    if (mode != cam.m_mode) {
        cam.m_mode = mode;
        Recreate(cam);
    }
}

bool GmCamGetRequest (unsigned request) {
    return RequestInRange(request) && Cam().m_requests[request];
}

// Despite the parameter's name, the number is an index into the request table, not a CAM_MODE
// value.
void GmCamSetMode (unsigned mode, bool flag) {
    GmCamSetRequest(mode, flag);
}

bool GmCamGetMode (unsigned mode) {
    return GmCamGetRequest(mode);
}

// Gives -1 without a controller, even though a mode is still stored.
int32_t GmCamGetActiveMode () {
    return Cam().m_controller ? Cam().m_mode : -1;
}

void GmCamMouseMove (uint32_t buttons, const MathVec2 & delta) {
    CCamera & cam = Cam();
    MathVec2 d = delta;
    if (cam.m_state.m_flags & CAM_FLAG_INVERT_Y)
        d.y = -d.y;
    if (cam.m_controller)
        cam.m_controller->OnMouseMove(cam.m_state, buttons, d);
    cam.m_state.m_sinceRotate = 0.0f;
}

void GmCamWheel (float notches) {
    CCamera & cam = Cam();
    if (cam.m_controller)
        cam.m_controller->OnWheel(cam.m_state, notches);
    cam.m_state.m_sinceRotate = 0.0f;
}

void GmCamSetLookRate (const MathVec2 & rate) {
    CCamera & cam = Cam();
    // Inversion is applied when the rate is stored, so a change of the option takes effect with
    // the next rate set.
    cam.m_lookRate = { rate.x, (cam.m_state.m_flags & CAM_FLAG_INVERT_Y) ? -rate.y : rate.y };
}

void GmCamSetInvertY (bool on) {
    CamState & state = Cam().m_state;
    state.m_flags = on ? (state.m_flags | CAM_FLAG_INVERT_Y) : (state.m_flags & ~CAM_FLAG_INVERT_Y);
}

void GmCamSetFreeLook (bool on) {
    CamState & state = Cam().m_state;
    state.m_flags = on ? (state.m_flags | CAM_FLAG_FREE_LOOK) : (state.m_flags & ~CAM_FLAG_FREE_LOOK);
}

bool GmCamIsFreeLook () {
    return (Cam().m_state.m_flags & CAM_FLAG_FREE_LOOK) != 0;
}

// Turning the reverse view on is ignored while the fly request is raised; turning it off always
// works.
void GmCamSetReverseView (bool on) {
    CCamera & cam = Cam();
    if (!on)
        cam.m_reverseView = false;
    else if (!cam.m_requests[CAM_REQUEST_FLY])
        cam.m_reverseView = true;
}

bool GmCamGetReverseView () {
    return Cam().m_reverseView;
}

void GmCamResetTurnTimer () {
    Cam().m_state.m_sinceTurnKey = 0.0f;
}

void GmCamResetClickActionTimer () {
    Cam().m_state.m_sinceClickAction = 0.0f;
}

void GmCamResetClickSelectTimer () {
    Cam().m_state.m_sinceClickSelect = 0.0f;
}

void GmCamShake (float amplitude, float seconds) {
    CCamera & cam = Cam();
    cam.m_shakeAmplitude = amplitude;
    cam.m_shakeTime = seconds;
}

void GmCamGetShake (float * amplitude, float * seconds) {
    const CCamera & cam = Cam();
    *amplitude = cam.m_shakeAmplitude;
    *seconds = cam.m_shakeTime;
}

void GmCamSmoothShake (float amplitude, float period, float seconds) {
    // Written as a negated test so that NaN is refused as well. The period is a divisor in
    // StepShake and must not be 0.
    if (!(period > 0.0f && std::isfinite(period))) {
        LogMsg(1, L"Camera: a shake period of %g is refused", (double)period);
        return;
    }
    CCamera & cam = Cam();
    SmoothShake & shake = cam.m_smoothShake;
    shake = {};
    shake.amplitude = amplitude;
    shake.period = period;
    // Three shifts replace all the cleared points with random ones. The amplitude has to be set by
    // then, because RandomPoint scales by it.
    for (unsigned i = 0; i < 3; ++i)
        ShiftShakePoints(shake);
    cam.m_shakeAmplitude = 0.0f;
    cam.m_shakeTime = seconds;
    cam.m_shakePeriod = period;
}

// The skill ranges count only in missions 686 to 688. There 2327 and 2410 match, while 2400 and
// 2409 do not.
bool GmCamIsSpecialSkill (uint32_t skillId) {
    const unsigned mission = MissionCliGetMissionId();
    if (mission < 686 || mission > 688)
        return false;
    return (skillId >= 2310 && skillId <= 2327) || (skillId >= 2401 && skillId <= 2408) || skillId == 2410;
}

void GmCamOnBuffAdded (const CamBuffRecord & buff) {
    CCamera & cam = Cam();
    unsigned index = 0;
    while (index < cam.m_buffs.Count() && cam.m_buffs[index].buffId != buff.buffId)
        ++index;
    if (index < cam.m_buffs.Count()) {
        // A repeated announcement replaces the record it repeats.
        if (cam.m_controller)
            cam.m_controller->OnBuffRemoved(cam.m_buffs[index].skillId);
        // A repeated buff leaves the list before it is added again, so it is accepted even when
        // the list is full. Ids therefore stay unique.
        cam.m_buffs.ArrayRemoveAt(index);
    } else if (cam.m_buffs.Count() >= CAM_BUFFS_MAX) {
        LogMsg(1, L"Camera: buff %u is refused: %u buffs are kept already", buff.buffId, CAM_BUFFS_MAX);
        return;
    }
    // Stored before the request is raised, because Recreate replays from this list and would
    // otherwise miss the new buff.
    cam.m_buffs.ArrayAdd({ buff.buffId, buff.skillId, buff.agentId });
    if (cam.m_controller)
        cam.m_controller->OnBuffAdded(buff.skillId);
    // Raising the request may replace the controller; the new one replays
    // the buffs it takes.
    if (GmCamIsSpecialSkill(buff.skillId))
        GmCamSetRequest(CAM_REQUEST_PARTNER, true);
}

void GmCamOnBuffRemoved (uint32_t buffId) {
    CCamera & cam = Cam();
    for (unsigned i = 0; i < cam.m_buffs.Count(); ++i) {
        if (cam.m_buffs[i].buffId != buffId)
            continue;
        // Copied out because the record is gone after the removal below, while its skill is still
        // needed.
        const uint32_t skill = cam.m_buffs[i].skillId;
        if (cam.m_controller)
            cam.m_controller->OnBuffRemoved(skill);
        // Removed before HasSpecialBuff looks, so that the buff does not count itself as a
        // remaining one.
        cam.m_buffs.ArrayRemoveAt(i);
        // The partner view stays while another special buff remains.
        if (GmCamIsSpecialSkill(skill) && !HasSpecialBuff(cam))
            GmCamSetRequest(CAM_REQUEST_PARTNER, false);
        return;
    }
}

void GmCamSetFovDegrees (float degrees) {
    // Written so that NaN is refused too. 90 degrees is stored as about 1.5708 radians.
    if (!(degrees > 0.0f && degrees < 180.0f)) {
        LogMsg(1, L"Camera: a field of view of %g degrees is refused", (double)degrees);
        return;
    }
    s_fov = degrees * PI / 180.0f;
}

float GmCamGetFov () {
    return s_fov;
}

void GmCamSetRotationSpeed (float speed) {
    // fmax keeps the speed above zero and also turns NaN into the minimum.
    s_rotationSpeed = std::fmax(speed, 0.001f);
}

float GmCamGetRotationSpeed () {
    return s_rotationSpeed;
}

void GmCamGetFade (unsigned * agentId, uint8_t * alpha) {
    *agentId = Cam().m_fadedAgent;
    *alpha = Cam().m_fadeAlpha;
}

// Takes the squared distance: 0 up to 55 units, 255 from 65 on, and linear in the real distance
// between. At 60 units (3600) it is 5 / 10 * 255 = 127.5, rounded to 128.
uint8_t GmCamFadeAlpha (float distanceSq) {
    if (std::isnan(distanceSq) || distanceSq >= 4225.0f)
        return 255;
    if (distanceSq <= 3025.0f)
        return 0;
    return (uint8_t)std::fmin(std::round((std::sqrt(distanceSq) - 55.0f) / 10.0f * 255.0f), 255.0f);
}

namespace {

// Pressing a key sets its bit and clears the opposite one, so both directions of an axis are never
// set together. An opposite of 0 clears nothing.
struct FlyKey {
    uint32_t key;
    uint32_t bit;
    uint32_t opposite;
};
constexpr uint32_t KEY_MINUS = 7;
constexpr uint32_t KEY_EQUALS = 8;
constexpr uint32_t KEY_ALT = 0;
constexpr FlyKey FLY_KEYS[] = {
    { 87, CAM_FLY_W, CAM_FLY_S },
    { 65, CAM_FLY_A, CAM_FLY_D },
    { 83, CAM_FLY_S, CAM_FLY_W },
    { 68, CAM_FLY_D, CAM_FLY_A },
    { 81, CAM_FLY_Q, CAM_FLY_E },
    { 69, CAM_FLY_E, CAM_FLY_Q },
    { 50, CAM_FLY_2, CAM_FLY_Z },
    { 90, CAM_FLY_Z, CAM_FLY_2 },
    { 27, CAM_FLY_UP, CAM_FLY_DOWN },
    { 26, CAM_FLY_DOWN, CAM_FLY_UP },
    { KEY_ALT, CAM_FLY_ALT, 0 },
};

const FlyKey * FindFlyKey (uint32_t key) {
    for (const FlyKey & row : FLY_KEYS)
        if (row.key == key)
            return &row;
    return nullptr;
}

} // namespace

void GmCamFlyKeyDown (uint32_t key, bool * handled) {
    *handled = false;
    // 90 is the highest key in FLY_KEYS. A larger one added there would also need this limit
    // raised, here and in GmCamFlyKeyUp.
    if (key > 90)
        return;
    if (key == KEY_MINUS || key == KEY_EQUALS) {
        // Both directions use the same ratio, so one press of each cancels out: 1 becomes 0.75 and
        // then 1 again.
        s_flySpeedFactor = key == KEY_MINUS ? s_flySpeedFactor * 0.75f : s_flySpeedFactor / 0.75f;
        *handled = true;
        return;
    }
    const FlyKey * row = FindFlyKey(key);
    if (!row)
        return;
    // The latest key wins: S pressed while W is held drops W, and releasing S does not bring W
    // back. Alt is recorded but reported as not handled.
    s_flyKeys = (s_flyKeys | row->bit) & ~row->opposite;
    *handled = key != KEY_ALT;
}

void GmCamFlyKeyUp (uint32_t key, bool * handled) {
    *handled = false;
    if (key > 90)
        return;
    const FlyKey * row = FindFlyKey(key);
    if (!row)
        return;
    // Only the key's own bit is cleared, so a late release of W does not stop a movement begun
    // with S.
    s_flyKeys &= ~row->bit;
    *handled = key != KEY_ALT;
}

// Keys in the table are bound by the loop; the two speed keys are not in it and need their own
// calls.
void GmCamFlyBindKeys (uint32_t frameId) {
    for (const FlyKey & row : FLY_KEYS)
        FrameAddHotkey(frameId, row.key, 4);
    FrameAddHotkey(frameId, KEY_MINUS, 4);
    FrameAddHotkey(frameId, KEY_EQUALS, 4);
}

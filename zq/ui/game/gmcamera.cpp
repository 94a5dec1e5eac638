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

constexpr float PI = 3.14159265358979f;
constexpr float DEGREES = 57.29578f;

struct CamBuff {
    uint32_t buffId;
    uint32_t skillId;
    unsigned agentId;
};

struct SmoothShake {
    float amplitude;
    float period;
    float phase;
    MathVec3 points[3];
};

struct Camera {
    unsigned followAgent;
    CamState state;
    CCamController * controller;
    MathVec2 lookRate;
    unsigned fadedAgent;
    uint8_t fadeAlpha;
    unsigned lookAtAgent;
    MathVec3 lastEye;
    MathVec3 lastLookAt;
    uint32_t marker;
    bool reverseView;
    float shakeTime;
    float shakeAmplitude;
    float shakePeriod;
    int32_t mode;
    SmoothShake smoothShake;
    TArray<CamBuff> buffs;
    bool closeUp;
    float closeUpExit;
    bool requests[CAM_REQUESTS];
};

Camera s_camera;
bool s_initialized;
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

Camera & Cam () {
    if (!s_initialized)
        GmCamInit();
    return s_camera;
}

void DeleteController (Camera & cam) {
    if (!cam.controller)
        return;
    cam.controller->Detach(cam.state);
    delete cam.controller;
    cam.controller = nullptr;
}

void Recreate (Camera & cam) {
    DeleteController(cam);
    cam.controller = CamCreateController(cam.mode, cam.state, cam.followAgent, cam.lookAtAgent, cam.marker);
    if (cam.controller && CamControllerTakesBuffs(cam.mode) && cam.followAgent && AvValidate(cam.followAgent))
        for (unsigned i = 0; i < cam.buffs.Count(); ++i)
            cam.controller->OnBuffAdded(cam.buffs[i].skillId);
}

int32_t SelectMode (const Camera & cam) {
    for (const RequestMode & row : REQUEST_MODES)
        if (cam.requests[row.request])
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

MathVec3 ShakeOffset (const Camera & cam) {
    if (cam.shakeTime == 0.0f)
        return { 0.0f, 0.0f, 0.0f };
    if (cam.shakePeriod == 0.0f)
        return RandomPoint(cam.shakeAmplitude);
    const SmoothShake & shake = cam.smoothShake;
    const float t = shake.phase;
    const float w = -0.25f * t * t * t + 0.75f * t * t;
    MathVec3 offset = MathScale3(shake.points[2], 0.5f * t + w);
    offset = MathAdd3(offset, MathScale3(shake.points[1], 1.0f - 2.0f * w));
    return MathAdd3(offset, MathScale3(shake.points[0], w - 0.5f * t));
}

void StepShake (Camera & cam, float dt) {
    if (cam.shakeTime == 0.0f) {
        if (cam.smoothShake.period != 0.0f) {
            cam.smoothShake = {};
            cam.shakePeriod = 0.0f;
        }
        return;
    }
    cam.shakeTime = std::fmax(cam.shakeTime - dt, 0.0f);
    SmoothShake & shake = cam.smoothShake;
    if (shake.period == 0.0f)
        return;
    shake.phase += dt / shake.period;
    if (shake.phase >= 1.0f) {
        // Only the fraction of the phase is kept; three shifts renew
        // every point.
        const float whole = std::floor(shake.phase);
        for (unsigned i = 0; i < 3 && (float)i < whole; ++i)
            ShiftShakePoints(shake);
        shake.phase -= whole;
    }
}

bool HasBuffSkill (const Camera & cam, uint32_t skill) {
    for (unsigned i = 0; i < cam.buffs.Count(); ++i)
        if (cam.buffs[i].skillId == skill)
            return true;
    return false;
}

bool HasSpecialBuff (const Camera & cam) {
    for (unsigned i = 0; i < cam.buffs.Count(); ++i)
        if (GmCamIsSpecialSkill(cam.buffs[i].skillId))
            return true;
    return false;
}

void Fade (Camera & cam, const MathVec3 & eye, const MathVec3 & lookAt) {
    const MathVec3 d = MathSub3(eye, lookAt);
    float distanceSq = MathDot3(d, d);
    if (std::isnan(distanceSq))
        distanceSq = CAM_UNSET;
    const unsigned agent = distanceSq < 4225.0f ? AvGetFocusAgent() : 0;
    const uint8_t alpha = GmCamFadeAlpha(distanceSq);
    if (agent == cam.fadedAgent && alpha == cam.fadeAlpha)
        return;
    if (cam.fadedAgent && cam.fadedAgent != agent && AvValidate(cam.fadedAgent)) {
        AvSetAlpha(cam.fadedAgent, 255);
        CharCliSetSelfHidden(false);
    }
    if (agent && AvValidate(agent)) {
        AvSetAlpha(agent, alpha);
        CharCliSetSelfHidden(alpha == 0);
    }
    cam.fadedAgent = agent;
    cam.fadeAlpha = alpha;
}

void ResetCamera (Camera & cam) {
    DeleteController(cam);
    cam.followAgent = 0;
    cam.buffs.ArraySetCount(0);
    CamStateReset(&cam.state, s_fov);
    cam.lookRate = { 0.0f, 0.0f };
    cam.lastEye = { 1.0f, 1.0f, 1.0f };
    cam.lastLookAt = { 0.0f, 0.0f, 0.0f };
    cam.shakeTime = cam.shakeAmplitude = cam.shakePeriod = 0.0f;
    cam.smoothShake = {};
    cam.fadedAgent = 0;
    cam.fadeAlpha = 255;
    cam.lookAtAgent = 0;
    cam.marker = 0;
    cam.reverseView = false;
    cam.mode = CAM_MODE_FOLLOW;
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
    s_initialized = true;
    CamStateInit(&s_camera.state, s_fov);
    s_camera.controller = nullptr;
    s_camera.closeUp = false;
    s_camera.closeUpExit = 0.0f;
    for (bool & request : s_camera.requests)
        request = false;
    ResetCamera(s_camera);
}

void GmCamReset () {
    Camera & cam = Cam();
    for (bool & request : cam.requests)
        request = false;
    ResetCamera(cam);
}

CamState * GmCamGetState () {
    return &Cam().state;
}

CCamController * CamGetController () {
    return Cam().controller;
}

bool CamIsCloseUp () {
    return Cam().closeUp;
}

bool GmCamIsCloseUp () {
    return CamIsCloseUp();
}

void CamSetCloseUp (bool on) {
    Cam().closeUp = on;
}

float * CamCloseUpExit () {
    return &Cam().closeUpExit;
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

bool GmCamUpdate (float dt, MathVec3 * eye, MathVec3 * lookAt, float * fov) {
    Camera & cam = Cam();
    StepShake(cam, dt);
    if (!cam.controller)
        return false;
    if (cam.lookRate.x != 0.0f || cam.lookRate.y != 0.0f) {
        cam.controller->OnMouseMove(cam.state, 4, { cam.lookRate.x * dt * 1600.0f, cam.lookRate.y * dt * 1600.0f });
        cam.state.m_sinceRotate = 0.0f;
    }
    if (!cam.controller->Update(cam.state, dt, cam.followAgent))
        return false;
    GmCamGetView(true, eye, lookAt, fov);
    if (HasBuffSkill(cam, CAM_SKILL_LOOK_AHEAD))
        return true;
    Fade(cam, *eye, *lookAt);
    return true;
}

void GmCamGetView (bool allowReverse, MathVec3 * eye, MathVec3 * lookAt, float * fov) {
    Camera & cam = Cam();
    MathVec3 e = allowReverse && cam.reverseView ? cam.state.m_backEye.current : cam.state.m_eye.current;
    MathVec3 l = cam.state.m_lookAt.current;
    *fov = cam.state.m_fov[0];
    const MathVec3 offset = ShakeOffset(cam);
    e = MathAdd3(e, offset);
    l = MathAdd3(l, offset);
    if ((l.x == e.x && l.y == e.y) || !CamPointIsSet(e) || !CamPointIsSet(l)) {
        *eye = cam.lastEye;
        *lookAt = cam.lastLookAt;
        return;
    }
    cam.lastEye = *eye = e;
    cam.lastLookAt = *lookAt = l;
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

void GmCamGetDefaultView (const MathVec2 & point, float yaw, MathVec3 * eye, MathVec3 * lookAt) {
    const float altitude = MapIsCreated() ? MapGetTerrainAltitude(point, 0.0f) : 0.0f;
    *lookAt = { point.x, point.y, altitude - 80.0f };
    const float pitch = 0.224f;
    *eye = MathSub3(*lookAt, MathScale3({ std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch) }, 400.0f));
}

void GmCamPrintDebug () {
    const CamState & state = Cam().state;
    const MathVec3 & l = state.m_lookAt.current;
    const MathVec3 & e = state.m_eye.current;
    const MathVec3 d = MathSub3(l, e);
    const float distance = std::sqrt(MathDot3(d, d));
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
    Camera & cam = Cam();
    cam.followAgent = agentId;
    cam.marker = 0;
    Recreate(cam);
}

void GmCamFollowMarker (uint32_t markerId) {
    Camera & cam = Cam();
    cam.followAgent = 0;
    cam.marker = markerId;
    Recreate(cam);
}

void GmCamOnAgentRemoved (unsigned agentId) {
    Camera & cam = Cam();
    if (!agentId || agentId != cam.followAgent)
        return;
    cam.followAgent = 0;
    if (cam.mode != CAM_MODE_CINEMATIC)
        Recreate(cam);
}

void GmCamSetLookAtAgent (unsigned agentId) {
    Camera & cam = Cam();
    if (agentId && agentId != cam.followAgent && agentId != cam.lookAtAgent) {
        cam.lookAtAgent = agentId;
        Recreate(cam);
    } else if (cam.lookAtAgent) {
        cam.lookAtAgent = 0;
        Recreate(cam);
    }
}

void GmCamSetRequest (unsigned request, bool on) {
    if (!RequestInRange(request))
        return;
    Camera & cam = Cam();
    cam.requests[request] = on;
    const int32_t mode = SelectMode(cam);
    if (mode != cam.mode) {
        cam.mode = mode;
        Recreate(cam);
    }
}

bool GmCamGetRequest (unsigned request) {
    return RequestInRange(request) && Cam().requests[request];
}

int32_t GmCamGetMode () {
    return Cam().controller ? Cam().mode : -1;
}

void GmCamMouseMove (uint32_t buttons, const MathVec2 & delta) {
    Camera & cam = Cam();
    MathVec2 d = delta;
    if (cam.state.m_flags & CAM_FLAG_INVERT_Y)
        d.y = -d.y;
    if (cam.controller)
        cam.controller->OnMouseMove(cam.state, buttons, d);
    cam.state.m_sinceRotate = 0.0f;
}

void GmCamWheel (float notches) {
    Camera & cam = Cam();
    if (cam.controller)
        cam.controller->OnWheel(cam.state, notches);
    cam.state.m_sinceRotate = 0.0f;
}

void GmCamSetLookRate (const MathVec2 & rate) {
    Camera & cam = Cam();
    cam.lookRate = { rate.x, (cam.state.m_flags & CAM_FLAG_INVERT_Y) ? -rate.y : rate.y };
}

void GmCamSetInvertY (bool on) {
    CamState & state = Cam().state;
    state.m_flags = on ? (state.m_flags | CAM_FLAG_INVERT_Y) : (state.m_flags & ~CAM_FLAG_INVERT_Y);
}

void GmCamSetFreeLook (bool on) {
    CamState & state = Cam().state;
    state.m_flags = on ? (state.m_flags | CAM_FLAG_FREE_LOOK) : (state.m_flags & ~CAM_FLAG_FREE_LOOK);
}

bool GmCamIsFreeLook () {
    return (Cam().state.m_flags & CAM_FLAG_FREE_LOOK) != 0;
}

void GmCamSetReverseView (bool on) {
    Camera & cam = Cam();
    if (!on)
        cam.reverseView = false;
    else if (!cam.requests[CAM_REQUEST_FLY])
        cam.reverseView = true;
}

bool GmCamGetReverseView () {
    return Cam().reverseView;
}

void GmCamResetTurnTimer () {
    Cam().state.m_sinceTurnKey = 0.0f;
}

void GmCamResetClickActionTimer () {
    Cam().state.m_sinceClickAction = 0.0f;
}

void GmCamResetClickSelectTimer () {
    Cam().state.m_sinceClickSelect = 0.0f;
}

void GmCamShake (float amplitude, float seconds) {
    Camera & cam = Cam();
    cam.shakeAmplitude = amplitude;
    cam.shakeTime = seconds;
}

void GmCamGetShake (float * amplitude, float * seconds) {
    const Camera & cam = Cam();
    *amplitude = cam.shakeAmplitude;
    *seconds = cam.shakeTime;
}

void GmCamSmoothShake (float amplitude, float period, float seconds) {
    if (!(period > 0.0f && std::isfinite(period))) {
        LogMsg(1, L"Camera: a shake period of %g is refused", (double)period);
        return;
    }
    Camera & cam = Cam();
    SmoothShake & shake = cam.smoothShake;
    shake = {};
    shake.amplitude = amplitude;
    shake.period = period;
    for (unsigned i = 0; i < 3; ++i)
        ShiftShakePoints(shake);
    cam.shakeAmplitude = 0.0f;
    cam.shakeTime = seconds;
    cam.shakePeriod = period;
}

bool GmCamIsSpecialSkill (uint32_t skillId) {
    const unsigned mission = MissionCliGetMissionId();
    if (mission < 686 || mission > 688)
        return false;
    return (skillId >= 2310 && skillId <= 2327) || (skillId >= 2401 && skillId <= 2408) || skillId == 2410;
}

void GmCamOnBuffAdded (const CamBuffRecord & buff) {
    Camera & cam = Cam();
    unsigned index = 0;
    while (index < cam.buffs.Count() && cam.buffs[index].buffId != buff.buffId)
        ++index;
    if (index < cam.buffs.Count()) {
        // A repeated announcement replaces the record it repeats.
        if (cam.controller)
            cam.controller->OnBuffRemoved(cam.buffs[index].skillId);
        cam.buffs.ArrayRemoveAt(index);
    } else if (cam.buffs.Count() >= CAM_BUFFS_MAX) {
        LogMsg(1, L"Camera: buff %u is refused: %u buffs are kept already", buff.buffId, CAM_BUFFS_MAX);
        return;
    }
    cam.buffs.ArrayAdd({ buff.buffId, buff.skillId, buff.agentId });
    if (cam.controller)
        cam.controller->OnBuffAdded(buff.skillId);
    // Raising the request may replace the controller; the new one replays
    // the buffs it takes.
    if (GmCamIsSpecialSkill(buff.skillId))
        GmCamSetRequest(CAM_REQUEST_PARTNER, true);
}

void GmCamOnBuffRemoved (uint32_t buffId) {
    Camera & cam = Cam();
    for (unsigned i = 0; i < cam.buffs.Count(); ++i) {
        if (cam.buffs[i].buffId != buffId)
            continue;
        const uint32_t skill = cam.buffs[i].skillId;
        if (cam.controller)
            cam.controller->OnBuffRemoved(skill);
        cam.buffs.ArrayRemoveAt(i);
        // The partner view stays while another special buff remains.
        if (GmCamIsSpecialSkill(skill) && !HasSpecialBuff(cam))
            GmCamSetRequest(CAM_REQUEST_PARTNER, false);
        return;
    }
}

void GmCamSetFovDegrees (float degrees) {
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
    s_rotationSpeed = std::fmax(speed, 0.001f);
}

float GmCamGetRotationSpeed () {
    return s_rotationSpeed;
}

void GmCamGetFade (unsigned * agentId, uint8_t * alpha) {
    *agentId = Cam().fadedAgent;
    *alpha = Cam().fadeAlpha;
}

uint8_t GmCamFadeAlpha (float distanceSq) {
    if (std::isnan(distanceSq) || distanceSq >= 4225.0f)
        return 255;
    if (distanceSq <= 3025.0f)
        return 0;
    return (uint8_t)std::fmin(std::round((std::sqrt(distanceSq) - 55.0f) / 10.0f * 255.0f), 255.0f);
}

namespace {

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
    if (key > 90)
        return;
    if (key == KEY_MINUS || key == KEY_EQUALS) {
        s_flySpeedFactor = key == KEY_MINUS ? s_flySpeedFactor * 0.75f : s_flySpeedFactor / 0.75f;
        *handled = true;
        return;
    }
    const FlyKey * row = FindFlyKey(key);
    if (!row)
        return;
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
    s_flyKeys &= ~row->bit;
    *handled = key != KEY_ALT;
}

void GmCamFlyBindKeys (uint32_t frameId) {
    for (const FlyKey & row : FLY_KEYS)
        FrameAddHotkey(frameId, row.key, 4);
    FrameAddHotkey(frameId, KEY_MINUS, 4);
    FrameAddHotkey(frameId, KEY_EQUALS, 4);
}

// The camera's controllers: following, cinematic, death, fly, stick
// steering, keyboard and mouse walking, the two observer views and the
// partner view.
#include "zq/ui/game/gmcamctl.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/agent/agent.h"
#include "engine/map/map.h"
#include "zq/agentview/av.h"
#include "zq/char/cli/charmove.h"
#include "zq/cinematic/cli/cinecli.h"

#include <cmath>

namespace {

constexpr float PI = 3.14159265358979f;
// 0.3 times PI, or 54 degrees. CCamOverview holds its pitch target within this limit both up and
// down.
constexpr float PITCH_LIMIT = 0.9424779f;
constexpr float ROTATE_PER_UNIT = 0.0013962634f;
constexpr float FLY_TURN_PER_UNIT = 0.0008726647f;
constexpr uint32_t AGENT_STATUS_LOW_EYE = 0x2000;
// The share of an agent's height by which the eye is raised above its position. Up is -z, so a
// height of 100 puts the eye at z - 92.
constexpr float EYE_FACTOR = 0.92f;
constexpr float EYE_FACTOR_LOW = 0.33f;
constexpr uint32_t HEALTH_FLAG_LOW_VIEW = 0x10;
constexpr uint32_t PARTNER_TEAM = 0x6e6f6e63;

MathVec3 Position (unsigned agent) {
    float p[3] = {};
    AvGetPosition(agent, p);
    return { p[0], p[1], p[2] };
}

// Zero stands for no team: CamAgentCentroid reads it as nobody to exclude, and it cannot equal
// PARTNER_TEAM.
uint32_t TeamToken (unsigned agent) {
    return agent && AgentIsValid(agent) ? AgentGetTeamToken(agent) : 0;
}

// The mean position of the visual agents of kinds 0x88 whose horizontal
// distance from the centre lies in [minimum, maximum], leaving out those of
// the excluded team (0: none); the centre when none counts.
MathVec3 CamAgentCentroid (TArray<AgentId> * scratch, const MathVec3 & centre, float minimum, float maximum, uint32_t excludedTeam) {
    // The array belongs to the caller and is emptied here and again before the return, so one
    // array can serve several queries without ids carrying over.
    scratch->ArraySetCount(0);
    // The square encloses the circle of radius maximum, and its corners lie outside it. With a
    // maximum of 168, an agent offset by (150, 150) is inside the square but 212 away, so the
    // distance test below drops it.
    AvQueryRect({ centre.x - maximum, centre.y - maximum, centre.x + maximum, centre.y + maximum }, 0x88, scratch);
    MathVec3 sum = { 0.0f, 0.0f, 0.0f };
    unsigned counted = 0;
    for (unsigned i = 0; i < scratch->Count(); ++i) {
        const AgentId agent = (*scratch)[i];
        if (excludedTeam && TeamToken(agent) == excludedTeam)
            continue;
        const MathVec3 p = Position(agent);
        const float d = std::hypot(p.x - centre.x, p.y - centre.y);
        if (d < minimum || d > maximum)
            continue;
        sum = MathAdd3(sum, p);
        ++counted;
    }
    scratch->ArraySetCount(0);
    // Agents are chosen by horizontal distance, but the mean includes z. With none counted, the
    // centre comes back bit for bit, which CCamOverview relies on to tell that case apart.
    return counted ? MathScale3(sum, 1.0f / (float)counted) : centre;
}

// The flags two skills set on the follow-type controllers.
struct BuffFlags {
    bool lookAhead = false;
    bool lowEye = false;

    // These are flags and not counters: one removal clears a flag however many additions came
    // before it. Other skills pass through without effect.
    void Added (uint32_t skill) {
        if (skill == CAM_SKILL_LOOK_AHEAD)
            lookAhead = true;
        else if (skill == CAM_SKILL_LOW_EYE)
            lowEye = true;
    }
    void Removed (uint32_t skill) {
        if (skill == CAM_SKILL_LOOK_AHEAD)
            lookAhead = false;
        else if (skill == CAM_SKILL_LOW_EYE)
            lowEye = false;
    }
};

// The point the view is built round. The look-ahead flag wins over the low-eye flag, and both
// ignore factor and the agent's height. With look-ahead, an agent at the origin facing (1, 0)
// gives (150, 0, -180).
MathVec3 EyePoint (const CamState & state, unsigned agent, const BuffFlags & buffs, float factor) {
    const MathVec3 p = Position(agent);
    if (buffs.lookAhead) {
        const MathVec2 f = CamAgentFacing(state, agent);
        return { p.x + 150.0f * f.x, p.y + 150.0f * f.y, p.z - 180.0f };
    }
    if (buffs.lowEye)
        return { p.x, p.y, p.z - 80.0f };
    return { p.x, p.y, p.z - factor * AvGetHeight(agent) };
}

// The controllers with buffs call this in each Update just before CamApplyState, so a change of
// close-up or of a flag takes effect in the same frame. Close-up has precedence over look-ahead.
void Limits (CamState & state, const BuffFlags & buffs) {
    if (CamIsCloseUp()) {
        state.m_distanceMin = 1.0f;
        state.m_distanceMax = 2.0f;
    } else if (buffs.lookAhead) {
        state.m_distanceMin = 400.0f;
        state.m_distanceMax = 550.0f;
    } else {
        state.m_distanceMin = 25.0f;
        state.m_distanceMax = 900.0f;
    }
}

// Leaves close-up out on purpose of the hand-over: the range of 1 to 2 is not left behind in the
// shared state for the next controller.
void RestoreLimits (CamState & state, const BuffFlags & buffs) {
    state.m_distanceMin = buffs.lookAhead ? 400.0f : 25.0f;
    state.m_distanceMax = buffs.lookAhead ? 550.0f : 900.0f;
}

// Resumes the remembered view: the persistent angle and distance become the targets. With the flag
// set, later yaw changes are also stored as the persistent angle, so the next controller that
// starts here continues from them.
void StartPersistent (CamState & state) {
    state.m_flags |= CAM_FLAG_PERSIST;
    state.m_yawTarget = state.m_persistentAngle;
    state.m_distanceTarget = state.m_persistentDistance;
    CamUnwrapYaw(&state);
}

// Makes the yaw now seen on screen both the current and the wanted one, so no unfinished turn
// remains. The persistent angle follows if the flag is set.
void TakeYawFromView (CamState & state) {
    MathVec3 v = MathSub3(state.m_lookAt.current, state.m_eye.current);
    // Subtracting two equal infinities gives NaN, which atan2 would pass on into the yaw and the
    // persistent angle.
    if (std::isnan(v.x))
        v.x = -CAM_UNSET;
    if (std::isnan(v.y))
        v.y = -CAM_UNSET;
    const float yaw = std::atan2(v.y, v.x);
    state.m_yawTarget = state.m_yaw = yaw;
    if (state.m_flags & CAM_FLAG_PERSIST)
        state.m_persistentAngle = yaw;
}

// Uses the wanted yaw, not the smoothed one, so the character turns at once while the view still
// catches up. It must therefore run after the mouse movement has been applied. Under free look the
// view turns alone.
void TurnCharacter (const CamState & state) {
    if (!(state.m_flags & CAM_FLAG_FREE_LOOK))
        CharCliSetFacing({ std::cos(state.m_yawTarget), std::sin(state.m_yawTarget) });
}

// The fields hold times since an event, so the smallest is the latest. A turn key 0.1 s ago beats
// a rotation 0.5 s ago; a tie counts as false.
bool KeyTurnLatest (const CamState & state) {
    return state.m_sinceTurnKey < state.m_sinceRotate && state.m_sinceTurnKey < state.m_sinceClickAction;
}

// Turns to the character's facing unless the player turned the view of
// late. Without a controlled character there is no facing to turn to.
void YawToCharacter (CamState & state) {
    MathVec2 facing = {};
    CharCliGetFacing(&facing);
    if (facing.x != 0.0f || facing.y != 0.0f)
        CamSetYawTarget(&state, facing);
}

// Leaves close-up once the outward wheel notches collected by OnWheel exceed 2. The count drains
// by half a notch per second, so slow, scattered notches do not add up: a count of 2 is gone after
// four seconds.
void CloseUpExit (CamState & state, float dt, CCamController & controller) {
    if (!CamIsCloseUp())
        return;
    float & exit = *CamCloseUpExit();
    if (exit > 2.0f) {
        // Close-up must be off before the notch is passed on. Otherwise OnWheel would put it back
        // into the counter instead of zooming out.
        CamSetCloseUp(false);
        exit = 0.0f;
        controller.OnWheel(state, -1.0f);
    } else if (exit > 0.0f)
        exit = std::fmax(exit - dt / 2.0f, 0.0f);
}

void AutoZoomIn (CamState & state, float dt) {
    // Runs only after a minute without click selection or action and while the wheel time is still
    // unset. The amount is at most 5 units a second, and fmax shortens the last step: at 275.05
    // with dt 0.1 it picks -0.05 over -0.5, so the zoom stops at 275.
    if (state.m_sinceClickSelect > 60.0f && state.m_sinceClickAction >= 60.0f && state.m_sinceWheel == CAM_UNSET && state.m_distanceTarget > 275.0f)
        CamZoom(&state, std::fmax(-5.0f * dt, 275.0f - state.m_distanceTarget), false);
}

class CCamFollow : public CCamController {
public:
    CCamFollow(CamState & state, unsigned lookAtAgent)
        : m_lookAtAgent(lookAtAgent) {
        StartPersistent(state);
        // The remembered yaw stays if the view was rotated or reset within the last quarter
        // second; otherwise the character's facing replaces it.
        if (state.m_sinceRotate > 0.25f && state.m_sinceReset > 0.25f)
            YawToCharacter(state);
    }
    bool Update (CamState & state, float dt, unsigned agent) override {
        if (!AvValidate(agent))
            return false;
        CloseUpExit(state, dt, *this);
        const float factor = (AvGetStatus(agent) & AGENT_STATUS_LOW_EYE) ? EYE_FACTOR_LOW : EYE_FACTOR;
        const MathVec3 eye = EyePoint(state, agent, m_buffs, factor);
        // The responsiveness handed to CamApplyState. CamFaceAgent lowers it to 3 when there is
        // another agent to look at, and then the lock logic below is skipped.
        float r = 6.0f;
        const MathVec2 facing = CamAgentFacing(state, agent);
        if (!CamFaceAgent(&state, agent, m_lookAtAgent, &r)) {
            const bool keyTurn = KeyTurnLatest(state);
            // While the turn key is the latest input the lock is a latch: once view and facing
            // have agreed it holds, although turning moves them apart again. After any other input
            // it is worked out afresh each frame.
            m_locked = keyTurn ? (m_locked || CamYawAtFacing(state)) : CamYawAtFacing(state);
            if (keyTurn && m_locked) {
                CharCliSetFacing(facing);
                if (CharCliRecentlyMoved())
                    CamSetYawTarget(&state, facing);
            }
        }
        Limits(state, m_buffs);
        CamApplyState(&state, dt, r, eye, facing, CamFovSetting());
        return true;
    }
    void OnBuffAdded (uint32_t skill) override { m_buffs.Added(skill); }
    void OnBuffRemoved (uint32_t skill) override { m_buffs.Removed(skill); }
    void Detach (CamState & state) override { RestoreLimits(state, m_buffs); }
    void OnMouseMove (CamState & state, uint32_t buttons, const MathVec2 & delta) override {
        CamOnMouseMove(&state, buttons, delta);
        TurnCharacter(state);
    }
    void OnWheel (CamState & state, float notches) override {
        if (CamIsCloseUp()) {
            // The notches are negative here, so subtracting one of -1 adds 1 to the counter that
            // CloseUpExit watches. Inward notches are dropped, as the view is already at its
            // closest.
            if (notches < 0.0f)
                *CamCloseUpExit() -= notches;
            return;
        }
        CamOnWheel(&state, notches);
        CharCliSetFacing({ std::cos(state.m_yawTarget), std::sin(state.m_yawTarget) });
        // The exact comparison is meant for a target resting on 25, the minimum that Limits sets
        // without a buff. Under look-ahead the minimum is 400.
        if (state.m_distanceTarget == 25.0f)
            CamSetCloseUp(true);
    }

private:
    unsigned m_lookAtAgent;
    BuffFlags m_buffs;
    bool m_locked = true;
};

// Takes eye, look-at and field of view from the cinematic client instead of working towards yaw,
// pitch and distance targets. Update ignores the agent and returns false when the client delivers
// no camera, leaving the state as it was.
class CCamCinematic : public CCamController {
public:
    bool Update (CamState & state, float dt, unsigned) override {
        CineVec eye = {}, lookAt = {};
        float fov = 0.0f;
        uint32_t flags = 0;
        if (!CineCliUpdateCamera(dt, &eye, &lookAt, &fov, &flags))
            return false;
        // Written as a negated range so that NaN is refused too. The last wanted field of view
        // then stands in.
        if (!(fov > 0.0f && fov < PI)) {
            LogMsg(1, L"Camera: a cinematic field of view of %g is refused", (double)fov);
            fov = state.m_fov[1];
        }
        const MathVec3 e = { eye.x, eye.y, eye.z };
        const MathVec3 l = { lookAt.x, lookAt.y, lookAt.z };
        // The eye mirrored through the look-at point in the plane, at the eye's own height: eye
        // (0, 0, -50) and look-at (100, 0, 0) give (200, 0, -50).
        const MathVec3 back = { 2.0f * l.x - e.x, 2.0f * l.y - e.y, e.z };
        // Without this bit the shot is a cut: current and wanted values are set together, so
        // nothing glides over from the previous shot.
        if (!(flags & 0x2)) {
            state.m_eye = { e, e };
            state.m_backEye = { back, back };
            state.m_lookAt = { l, l };
            state.m_fov[0] = state.m_fov[1] = fov;
        } else {
            CamSmoothSpherical(&state.m_eye, dt, e, l);
            CamSmoothSpherical(&state.m_backEye, dt, back, l);
            CamSmoothPoint(&state.m_lookAt, dt, CAM_UNSET, 10.0f, l, true);
            state.m_fov[1] = fov;
            // Covers the share dt * 10 of the remaining difference: a fifth at 0.02 s, and all of
            // it from 0.1 s on. The clamp keeps a long frame from overshooting.
            state.m_fov[0] += CamClamp01(dt * 10.0f) * (fov - state.m_fov[0]);
        }
        // The request's end replaces this controller: nothing of it is
        // touched after the call.
        if (flags & 0x1)
            GmCamSetRequest(CAM_REQUEST_CINEMATIC, false);
        return true;
    }
    void OnMouseMove (CamState &, uint32_t, const MathVec2 &) override {}
    void OnWheel (CamState &, float) override {}
};

class CCamDeath : public CCamController {
public:
    CCamDeath(CamState & state, unsigned agent) {
        const MathVec2 f = CamAgentFacing(state, agent);
        const float a = std::atan2(f.y, f.x);
        const float v = CamViewYaw(state);
        // Picks the direction of the shorter way from the view's yaw to the agent's facing, across
        // the jump at PI if need be. With v = 3 and a = -3 both tests are false, so they agree and
        // the result is +1: 0.28 radians upwards instead of 6 downwards.
        m_spin = ((v < a) == (std::fabs(a - v) < PI)) ? 1.0f : -1.0f;
        state.m_distanceMin = 150.0f;
        // Cleared before the targets are changed, so that the remembered angle and distance
        // survive this view for StartPersistent to pick up.
        state.m_flags &= ~CAM_FLAG_PERSIST;
        // The curve pairs 15 degrees at distance 150 with 45 degrees at 700, where this view
        // starts.
        state.m_curvePitchNear = 0.2617994f;
        state.m_curvePitchFar = 0.7853982f;
        state.m_pitchMode = 0;
        state.m_curveDistNear = 150.0f;
        state.m_curveDistFar = 700.0f;
        state.m_heightTarget = 0.0f;
        state.m_yawTarget = v;
        state.m_distanceTarget = 700.0f;
        CamUnwrapYaw(&state);
    }
    bool Update (CamState & state, float dt, unsigned agent) override {
        if (!AvValidate(agent))
            return false;
        if (m_spinning)
            CamRotateYaw(&state, dt * 0.04f * m_spin, false);
        CharStatInfo health = {};
        AvGetHealth(agent, &health);
        const float desired = (health.status & HEALTH_FLAG_LOW_VIEW) ? 0.0f : -EYE_FACTOR * AvGetHeight(agent);
        const float step = 100.0f * dt;
        // Moves the height by at most 100 units a second in either direction. From 0 to the -92 of
        // an agent 100 high takes 0.92 s, so a change of the health flag does not make the view
        // jump.
        m_height += std::fmax(-step, std::fmin(step, desired - m_height));
        state.m_heightTarget = m_height;
        CamApplyState(&state, dt, 0.2f, Position(agent), CamAgentFacing(state, agent), CamFovSetting());
        return true;
    }
    void Detach (CamState & state) override { state.m_distanceMin = 25.0f; }
    void OnMouseMove (CamState & state, uint32_t buttons, const MathVec2 & delta) override {
        TakeOver(state);
        CamOnMouseMove(&state, buttons, delta);
    }
    void OnWheel (CamState & state, float notches) override {
        TakeOver(state);
        CamOnWheel(&state, notches);
    }

private:
    // The first mouse or wheel input ends the spin for the life of this controller and takes the
    // pitch out of mode 0. It runs before the input is applied.
    void TakeOver (CamState & state) {
        m_spinning = false;
        if (state.m_pitchMode == 0)
            state.m_pitchMode = 1;
    }
    float m_spin;
    bool m_spinning = true;
    float m_height = 0.0f;
};

// Moves a free point with the keys and lets CamApplyState build the view round it. The agent has
// to be valid for Update to go on, but its position matters only when the eye was unset at the
// start.
class CCamFly : public CCamController {
public:
    explicit CCamFly(CamState & state)
        : m_point(state.m_eye.current) {
        state.m_flags |= CAM_FLAG_PERSIST;
        state.m_heightTarget = 0.0f;
        state.m_yawTarget = state.m_persistentAngle;
        state.m_distanceTarget = state.m_persistentDistance;
        CamUnwrapYaw(&state);
        // These flags live in the shared state and outlast the controller, so Detach has to clear
        // them, just as it resets the terrain budget.
        state.m_flags |= CAM_FLAG_NO_LINE_OF_SIGHT | CAM_FLAG_NO_TERRAIN_PITCH;
        if (MapIsCreated())
            MapSetTerrainBudget(1);
    }
    bool Update (CamState & state, float dt, unsigned agent) override {
        if (!AvValidate(agent))
            return false;
        if (!CamPointIsSet(m_point))
            m_point = Position(agent);
        const uint32_t k = CamFlyKeys();
        MathVec3 u = MathSub3(state.m_lookAt.current, state.m_eye.current);
        // Normalizing needs a direction of non-zero length. With an unset point, or eye and
        // look-at in the same place, +x is used instead.
        if (CamPointIsSet(state.m_lookAt.current) && CamPointIsSet(state.m_eye.current) && MathDot3(u, u) > 0.0f)
            MathNormalize3(&u);
        else
            u = { 1.0f, 0.0f, 0.0f };
        const float turn = dt * m_turnSpeed * FLY_TURN_PER_UNIT;
        if (k & CAM_FLY_Q)
            CamRotateYaw(&state, turn, true);
        if (k & CAM_FLY_E)
            CamRotateYaw(&state, -turn, true);
        if (k & CAM_FLY_2)
            CamRotatePitch(&state, turn, true);
        if (k & CAM_FLY_Z)
            CamRotatePitch(&state, -turn, true);
        const float move = m_moveSpeed * dt;
        if (k & CAM_FLY_W)
            m_point = MathAdd3(m_point, MathScale3(u, move));
        if (k & CAM_FLY_S)
            m_point = MathSub3(m_point, MathScale3(u, move));
        if (k & CAM_FLY_A) {
            // Sideways is the view direction turned by a quarter in the plane: looking along (1,
            // 0), this key moves towards +y and D towards -y. As u is a unit vector in space, the
            // steeper the view, the slower the sideways movement.
            m_point.x -= u.y * move;
            m_point.y += u.x * move;
        }
        if (k & CAM_FLY_D) {
            m_point.x += u.y * move;
            m_point.y -= u.x * move;
        }
        // Up is -z. Vertical movement runs at a fifth of the speed.
        if (k & CAM_FLY_UP)
            m_point.z -= move * 0.2f;
        if (k & CAM_FLY_DOWN)
            m_point.z += move * 0.2f;
        const float f = CamFlySpeedFactor();
        // Speeds build up while a key is held and fall twice as fast after release, between 50 and
        // 5000 times the factor. At factor 1 the full climb takes about 2.8 s and the fall 1.4 s.
        // The new speed counts from the next frame, as the movement above is already done.
        auto speed = [&] (float value, bool held) {
            return held ? std::fmin(value + f * dt * 1750.0f, f * 5000.0f) : std::fmax(value - f * dt * 3500.0f, f * 50.0f);
        };
        m_moveSpeed = speed(m_moveSpeed, (k & (CAM_FLY_W | CAM_FLY_S | CAM_FLY_A | CAM_FLY_D | CAM_FLY_UP | CAM_FLY_DOWN)) != 0);
        m_turnSpeed = speed(m_turnSpeed, (k & (CAM_FLY_Q | CAM_FLY_E | CAM_FLY_2 | CAM_FLY_Z)) != 0);
        state.m_distanceMin = 25.0f;
        state.m_distanceMax = 900.0f;
        if (k & CAM_FLY_ALT) {
            // Prints once per key press: the flag stays set while the key is held and is cleared
            // when it is released.
            if (!m_printed)
                GmCamPrintDebug();
            m_printed = true;
        } else
            m_printed = false;
        CamApplyState(&state, dt, 6.0f, m_point, { 1.0f, 0.0f }, 1.3089970f);
        return true;
    }
    void Detach (CamState & state) override {
        if (MapIsCreated())
            MapSetTerrainBudget(0);
        state.m_flags &= ~(CAM_FLAG_NO_LINE_OF_SIGHT | CAM_FLAG_NO_TERRAIN_PITCH);
    }
    void OnMouseMove (CamState & state, uint32_t buttons, const MathVec2 & delta) override {
        CamOnMouseMove(&state, buttons, delta);
        TurnCharacter(state);
    }
    void OnWheel (CamState & state, float notches) override {
        CamOnWheel(&state, notches);
        CharCliSetFacing({ std::cos(state.m_yawTarget), std::sin(state.m_yawTarget) });
    }
    float MoveSpeed () const { return m_moveSpeed; }

private:
    MathVec3 m_point;
    float m_moveSpeed = 50.0f;
    float m_turnSpeed = 50.0f;
    bool m_printed = false;
};

class CCamSteer : public CCamController {
public:
    CCamSteer(CamState & state, unsigned lookAtAgent)
        : m_lookAtAgent(lookAtAgent) {
        StartPersistent(state);
        // Taken over at the start so that steering already under way is not mistaken by the first
        // Update for its beginning.
        m_steering = CamIsSteering(state);
    }
    bool Update (CamState & state, float dt, unsigned agent) override {
        if (!AvValidate(agent))
            return false;
        const MathVec3 eye = EyePoint(state, agent, m_buffs, EYE_FACTOR);
        const MathVec2 facing = CamAgentFacing(state, agent);
        // The base value for trailing the agent's facing. It becomes 8 while steering and 3 when
        // CamFaceAgent takes over the yaw.
        float r = 0.7f;
        if (!CamFaceAgent(&state, agent, m_lookAtAgent, &r)) {
            const bool steering = CamIsSteering(state);
            if (!steering)
                CamSetYawTarget(&state, facing);
            else {
                // On the first steering frame the yaw target still holds the agent's facing, which
                // the view may not have reached. Starting from the yaw on screen avoids a swing
                // towards it.
                if (!m_steering)
                    TakeYawFromView(state);
                r = 8.0f;
            }
            m_steering = steering;
        }
        Limits(state, m_buffs);
        CamApplyState(&state, dt, r, eye, facing, CamFovSetting());
        return true;
    }
    void OnBuffAdded (uint32_t skill) override { m_buffs.Added(skill); }
    void OnBuffRemoved (uint32_t skill) override { m_buffs.Removed(skill); }
    void Detach (CamState & state) override {
        // Stores the yaw on screen as the persistent angle, so the next controller starting with
        // StartPersistent does not jump to a target this one had not reached.
        TakeYawFromView(state);
        RestoreLimits(state, m_buffs);
    }
    void OnMouseMove (CamState & state, uint32_t, const MathVec2 & delta) override {
        // With an agent to look at, CamFaceAgent rewrites the yaw in each Update, so mouse turning
        // is ignored.
        if (m_lookAtAgent)
            return;
        const float speed = GmCamGetRotationSpeed();
        CamRotateYaw(&state, speed * -delta.x * ROTATE_PER_UNIT, false);
        CamRotatePitch(&state, speed * -delta.y * ROTATE_PER_UNIT, false);
    }
    void OnWheel (CamState &, float) override {}

private:
    BuffFlags m_buffs;
    unsigned m_lookAtAgent;
    bool m_steering;
};

class CCamKeyWalk : public CCamController {
public:
    explicit CCamKeyWalk(CamState & state) { StartPersistent(state); }
    bool Update (CamState & state, float dt, unsigned agent) override {
        if (!AvValidate(agent))
            return false;
        CloseUpExit(state, dt, *this);
        const MathVec3 eye = EyePoint(state, agent, m_buffs, EYE_FACTOR);
        // Checked every frame, not just at the start: a quarter second after the last rotation or
        // reset the view returns to the facing. Free look suspends this.
        if (state.m_sinceRotate > 0.25f && state.m_sinceReset > 0.25f && !(state.m_flags & CAM_FLAG_FREE_LOOK))
            YawToCharacter(state);
        AutoZoomIn(state, dt);
        Limits(state, m_buffs);
        CamApplyState(&state, dt, 8.0f, eye, CamAgentFacing(state, agent), CamFovSetting());
        return true;
    }
    void OnBuffAdded (uint32_t skill) override { m_buffs.Added(skill); }
    void OnBuffRemoved (uint32_t skill) override { m_buffs.Removed(skill); }
    void Detach (CamState & state) override { RestoreLimits(state, m_buffs); }
    void OnMouseMove (CamState & state, uint32_t buttons, const MathVec2 & delta) override {
        CamOnMouseMove(&state, buttons, delta);
        TurnCharacter(state);
    }
    void OnWheel (CamState & state, float notches) override {
        // Close-up can be left from here through CloseUpExit, but unlike CCamFollow this
        // controller does not enter it.
        if (!CamIsCloseUp())
            CamOnWheel(&state, notches);
        else if (notches < 0.0f)
            *CamCloseUpExit() -= notches;
    }

private:
    BuffFlags m_buffs;
};

// Trails the agent's facing with low responsiveness and ignores mouse and wheel. Because the view
// lags behind, Detach hands on the yaw on screen, not the target.
class CCamMouseWalk : public CCamController {
public:
    explicit CCamMouseWalk(CamState & state) { StartPersistent(state); }
    bool Update (CamState & state, float dt, unsigned agent) override {
        if (!AvValidate(agent))
            return false;
        const MathVec3 eye = EyePoint(state, agent, m_buffs, EYE_FACTOR);
        const MathVec2 facing = CamAgentFacing(state, agent);
        if (state.m_sinceRotate > 0.25f && state.m_sinceReset > 0.25f)
            CamSetYawTarget(&state, facing);
        AutoZoomIn(state, dt);
        Limits(state, m_buffs);
        CamApplyState(&state, dt, 0.8f, eye, facing, CamFovSetting());
        return true;
    }
    void OnBuffAdded (uint32_t skill) override { m_buffs.Added(skill); }
    void OnBuffRemoved (uint32_t skill) override { m_buffs.Removed(skill); }
    void Detach (CamState & state) override {
        TakeYawFromView(state);
        RestoreLimits(state, m_buffs);
    }
    void OnMouseMove (CamState &, uint32_t, const MathVec2 &) override {}
    void OnWheel (CamState &, float) override {}

private:
    BuffFlags m_buffs;
};

// The two observer views frame a followed agent, or the map marker.
class CCamObserver : public CCamController {
public:
    CCamObserver(CamState & state, unsigned agent, uint32_t marker, bool overview)
        : m_agent(agent) {
        const float v = CamViewYaw(state);
        state.m_flags |= CAM_FLAG_GROUND_CLEARANCE | CAM_FLAG_NO_LINE_OF_SIGHT;
        state.m_distanceMin = overview ? 500.0f : 150.0f;
        state.m_distanceMax = overview ? 2250.0f : 1400.0f;
        // Only a view coming from a persistent controller gets fresh targets and a fresh curve.
        // After the death view or another observer view the flag is already clear, and yaw,
        // distance and curve carry over.
        if (state.m_flags & CAM_FLAG_PERSIST) {
            state.m_curvePitchNear = overview ? PI / 8.0f : 0.2617994f;
            state.m_curvePitchFar = overview ? PI / 4.0f : 0.6283185f;
            state.m_curveDistNear = overview ? 500.0f : 150.0f;
            state.m_curveDistFar = overview ? 2250.0f : 1400.0f;
            state.m_pitchMode = 0;
            state.m_flags &= ~CAM_FLAG_PERSIST;
            state.m_heightTarget = 0.0f;
            state.m_yawTarget = v;
            state.m_distanceTarget = overview ? 500.0f : 700.0f;
            CamUnwrapYaw(&state);
        }
        MathVec3 centre;
        if (agent)
            centre = Position(agent);
        else {
            // The character client keeps no markers: the view stays where
            // it is.
            LogMsg(1, L"Camera: marker %u is not known; the view stays", marker);
            centre = CamPointIsSet(state.m_lookAt.current) ? state.m_lookAt.current : MathVec3{ 0.0f, 0.0f, 0.0f };
            // Cancels the raise by 100 below, so the point stays exactly where the view already
            // looked.
            centre.z += 100.0f;
        }
        centre.z -= 100.0f;
        m_focus.desired = centre;
        // The focus starts at the present look-at point and glides to the centre from there;
        // without one it starts at the centre.
        m_focus.current = CamPointIsSet(state.m_lookAt.current) ? state.m_lookAt.current : centre;
    }
    void Detach (CamState & state) override {
        state.m_flags &= ~(CAM_FLAG_NO_LINE_OF_SIGHT | CAM_FLAG_GROUND_CLEARANCE);
        state.m_distanceMin = 25.0f;
        state.m_distanceMax = 900.0f;
    }

protected:
    // The two results differ in height: the stored point is already raised by 100, an agent's
    // position is not. CCamOverview::Update allows for this.
    MathVec3 Centre () const {
        if (!m_agent || !AvValidate(m_agent))
            return m_focus.desired;
        return Position(m_agent);
    }
    unsigned m_agent;
    CamPoint m_focus;
};

class CCamFocus : public CCamObserver {
public:
    CCamFocus(CamState & state, unsigned agent, uint32_t marker)
        : CCamObserver(state, agent, marker, false) {}
    bool Update (CamState & state, float dt, unsigned) override {
        // Keeps framing the stored point when there is no agent or it is no longer valid.
        MathVec3 desired = m_focus.desired;
        if (m_agent && AvValidate(m_agent)) {
            desired = Position(m_agent);
            desired.z -= 100.0f;
        }
        CamSmoothPoint(&m_focus, dt, CAM_UNSET, 2.5f, desired, false);
        CamApplyState(&state, dt, 6.0f, m_focus.current, { 0.0f, 1.0f }, CamFovSetting());
        return true;
    }
};

class CCamOverview : public CCamObserver {
public:
    CCamOverview(CamState & state, unsigned agent, uint32_t marker)
        : CCamObserver(state, agent, marker, true) {}
    bool Update (CamState & state, float dt, unsigned) override {
        const MathVec3 f = Centre();
        MathVec3 a = CamAgentCentroid(&m_reusableAgentArray, f, 0.0f, 168.0f, 0);
        // If nobody counted and Centre returned the stored point, a equals it and is already
        // raised. Raising it again would lift the focus by another 100 every frame.
        if (a.x != m_focus.desired.x || a.y != m_focus.desired.y || a.z != m_focus.desired.z)
            a.z -= 100.0f;
        const MathVec3 enemies = CamAgentCentroid(&m_reusableAgentArray, a, 1000.0f, 2000.0f, m_agent ? TeamToken(m_agent) : 0);
        MathVec3 q = a;
        // With nobody in the ring the mean is a itself and the distance 0. Agents on opposite
        // sides can also cancel out to a mean nearer than 1000; in both cases the view aims at a.
        if (std::hypot(enemies.x - a.x, enemies.y - a.y) > 1000.0f) {
            const float step = PI / 4.0f;
            // Rounds the bearing to steps of 45 degrees, so 50 becomes 45. Small shifts of the
            // mean then leave the aim point, 600 out from a, unchanged in direction.
            const float theta = (float)MathRound(std::atan2(enemies.y - a.y, enemies.x - a.x) / step) * step;
            q = { a.x + 600.0f * std::cos(theta), a.y + 600.0f * std::sin(theta), a.z };
        }
        const MathVec3 eye = CamPointIsSet(state.m_eye.current) ? state.m_eye.current : MathVec3{ a.x - 1.0f, a.y, a.z };
        const float psi = std::atan2(q.y - eye.y, q.x - eye.x);
        // Aims for the far distance while the focus is 2000 or more from its goal, and for 500
        // otherwise.
        const float zoom = (std::sqrt(MathDot3(MathSub3(a, m_focus.current), MathSub3(a, m_focus.current))) >= 2000.0f) ? 2250.0f : 500.0f;
        const float pitch = CamPitchCurve(state, zoom);
        const float e = CamWrapAngle(psi - state.m_yawTarget);
        // Within 11.25 degrees of the aim the gain sinks to 0, beyond that it grows to at most 2,
        // by one a second. Turns therefore ease in and out, and small errors are left alone.
        m_yawGain = std::fabs(e) <= PI / 16.0f ? std::fmax(m_yawGain - dt, 0.0f) : std::fmin(m_yawGain + dt, 2.0f);
        // Gives the player precedence: no automatic movement for 2 s after a rotation, then a rise
        // to full effect at 7 s. After 4 s it is (4 - 2) * 0.2 = 0.4. Yaw, pitch and distance
        // below are all scaled by it.
        const float u = state.m_sinceRotate >= 7.0f ? 1.0f : std::fmax(state.m_sinceRotate - 2.0f, 0.0f) * 0.2f;
        // The share of the error covered in one frame is capped at 1, so a long frame lands on the
        // aim and not past it.
        state.m_yawTarget = CamWrapAngle(state.m_yawTarget + std::fmin(m_yawGain * u * dt, 1.0f) * e);
        if (state.m_flags & CAM_FLAG_PERSIST)
            state.m_persistentAngle = state.m_yawTarget;
        CamUnwrapYaw(&state);
        state.m_pitchMode = 1;
        state.m_pitchTarget = std::fmax(-PITCH_LIMIT, std::fmin(PITCH_LIMIT, state.m_pitchTarget + std::fmin(u * dt, 1.0f) * (pitch - state.m_pitchTarget)));
        state.m_distanceTarget = std::fmax(state.m_distanceMin, std::fmin(state.m_distanceMax, state.m_distanceTarget + std::fmin(u * dt, 1.0f) * (zoom - state.m_distanceTarget)));
        if (state.m_flags & CAM_FLAG_PERSIST)
            state.m_persistentDistance = state.m_distanceTarget;
        const MathVec3 d = MathSub3(a, m_focus.current);
        // 28224 is 168 squared, the radius used for the centroid above. Nearer than that the focus
        // gain fades out; farther away it builds up to 2.
        m_focusGain = MathDot3(d, d) <= 28224.0f ? std::fmax(m_focusGain - dt, 0.0f) : std::fmin(m_focusGain + dt, 2.0f);
        const float ratio = state.m_distanceTarget / 500.0f;
        // The limit grows with the square of the distance: 300 at 500, 1200 at 1000, and at most
        // 1800.
        CamSmoothPoint(&m_focus, dt, std::fmin(ratio * ratio, 6.0f) * 300.0f, m_focusGain * 0.8f, a, false);
        CamApplyState(&state, dt, 6.0f, m_focus.current, { 0.0f, 1.0f }, CamFovSetting());
        return true;
    }

private:
    float m_yawGain = 1.0f;
    float m_focusGain = 1.0f;
    TArray<AgentId> m_reusableAgentArray{ 64 };
};

class CCamPartner : public CCamController {
public:
    explicit CCamPartner(CamState & state) {
        StartPersistent(state);
        state.m_distanceMax = 900.0f;
        state.m_distanceMin = 25.0f;
    }
    bool Update (CamState & state, float dt, unsigned agent) override {
        if (!AvValidate(agent))
            return false;
        const MathVec3 p = Position(agent);
        const MathVec2 f = CamAgentFacing(state, agent);
        const MathVec3 e1 = { p.x, p.y, p.z - EYE_FACTOR * AvGetHeight(agent) };
        const AgentId partner = FindPartner(agent);
        const bool keyTurn = KeyTurnLatest(state);
        // The same latch as in CCamFollow, but starting unlocked. It is kept up even while a
        // partner is present, though only the branch without one reads it.
        m_locked = keyTurn ? (m_locked || CamYawAtFacing(state)) : CamYawAtFacing(state);
        if (!partner) {
            if (keyTurn && m_locked)
                CharCliSetFacing(f);
            state.m_distanceMin = 25.0f;
            state.m_distanceMax = 900.0f;
            CamApplyState(&state, dt, 6.0f, e1, f, CamFovSetting());
            return true;
        }
        state.m_distanceMax = 800.0f;
        state.m_distanceMin = 600.0f;
        const MathVec3 pp = Position(partner);
        const MathVec3 e2 = { pp.x, pp.y, pp.z - EYE_FACTOR * AvGetHeight(agent) };
        const MathVec3 mid = MathScale3(MathAdd3(e1, e2), 0.5f);
        const float angle = -0.20071286f;
        const MathVec2 d = { e2.x - e1.x, e2.y - e1.y };
        // The direction from agent to partner, turned by -11.5 degrees so that the two do not line
        // up one behind the other. For d = (100, 0) it is about (98, -19.9).
        const MathVec2 w = { d.x * std::cos(angle) - d.y * std::sin(angle), d.x * std::sin(angle) + d.y * std::cos(angle) };
        // The view swings into this direction only while the turn key is the latest input and a
        // quarter second has passed since a rotation or reset.
        if (keyTurn && state.m_sinceRotate > 0.25f && state.m_sinceReset > 0.25f) {
            state.m_yawTarget = std::atan2(w.y, w.x);
            if (state.m_flags & CAM_FLAG_PERSIST)
                state.m_persistentAngle = state.m_yawTarget;
            CamUnwrapYaw(&state);
        }
        CamApplyState(&state, dt, 6.0f, mid, w, CamFovSetting());
        return true;
    }
    void OnMouseMove (CamState & state, uint32_t buttons, const MathVec2 & delta) override {
        if (state.m_pitchMode == 0)
            state.m_pitchMode = 1;
        CamOnMouseMove(&state, buttons, delta);
    }
    void OnWheel (CamState & state, float notches) override {
        if (state.m_pitchMode == 0)
            state.m_pitchMode = 1;
        CamOnWheel(&state, notches);
    }

private:
    // The first visual agent of kind 0x80 of the partner team, else the
    // first of kind 8 other than the player's.
    AgentId FindPartner (unsigned agent) {
        m_agents.ArraySetCount(0);
        AvEnumAgents(0x80, &m_agents);
        AgentId partner = 0;
        for (unsigned i = 0; i < m_agents.Count() && !partner; ++i)
            if (m_agents[i] != agent && TeamToken(m_agents[i]) == PARTNER_TEAM)
                partner = m_agents[i];
        // The fallback has no team test: any listed agent but the player's own will do. Zero is
        // returned if there is none.
        if (!partner) {
            m_agents.ArraySetCount(0);
            AvEnumAgents(0x8, &m_agents);
            for (unsigned i = 0; i < m_agents.Count() && !partner; ++i)
                if (m_agents[i] != agent)
                    partner = m_agents[i];
        }
        m_agents.ArraySetCount(0);
        return partner;
    }
    bool m_locked = false;
    TArray<AgentId> m_agents{ 64 };
};

} // namespace

// Returns false before writing anything, so the caller keeps its own yaw logic and responsiveness.
// Only other is validated here; the controllers check agent first.
bool CamFaceAgent (CamState * state, unsigned agent, unsigned other, float * responsiveness) {
    if (!agent || !other || !AvValidate(other))
        return false;
    const MathVec3 a = Position(agent);
    const MathVec3 b = Position(other);
    // Two agents at the same spot give atan2(0, 0), which is 0, not an error.
    state->m_yawTarget = std::atan2(b.y - a.y, b.x - a.x);
    if (state->m_flags & CAM_FLAG_PERSIST)
        state->m_persistentAngle = state->m_yawTarget;
    CamUnwrapYaw(state);
    *responsiveness = 3.0f;
    return true;
}

float CamViewYaw (const CamState & state) {
    // Without both points the stored yaw serves, and 0 if that is unset too. The yaw is wrapped in
    // a vector with two zeros just to use the same test.
    if (!CamPointIsSet(state.m_eye.current) || !CamPointIsSet(state.m_lookAt.current))
        return CamPointIsSet({ state.m_yaw, 0.0f, 0.0f }) ? state.m_yaw : 0.0f;
    return std::atan2(state.m_lookAt.current.y - state.m_eye.current.y, state.m_lookAt.current.x - state.m_eye.current.x);
}

// The result is not a zero vector, so callers can take its angle or step along it without a check.
// Agent 0 also gets the view's direction.
MathVec2 CamAgentFacing (const CamState & state, unsigned agent) {
    MathVec2 facing = {};
    if (agent)
        AvGetDirection(&facing, agent);
    if (facing.x != 0.0f || facing.y != 0.0f)
        return facing;
    // An agent without a direction: the view's own.
    const float yaw = CamViewYaw(state);
    return { std::cos(yaw), std::sin(yaw) };
}

// Names the modes whose controllers override OnBuffAdded and OnBuffRemoved; a new controller that
// handles buffs has to be added here too.
bool CamControllerTakesBuffs (int32_t mode) {
    return mode == CAM_MODE_FOLLOW || mode == CAM_MODE_STEER || mode == CAM_MODE_KEY_WALK || mode == CAM_MODE_MOUSE_WALK;
}

// The caller owns the result. The constructors write to the state at once, so the previous
// controller has to be detached first: its Detach would otherwise undo limits or flags the new one
// has just set. Null comes back only for an observer view with neither agent nor marker.
CCamController * CamCreateController (int32_t mode, CamState & state, unsigned followAgent, unsigned lookAtAgent, uint32_t marker) {
    if (mode == CAM_MODE_FLY)
        return new CCamFly(state);
    if (mode == CAM_MODE_FOCUS || mode == CAM_MODE_OVERVIEW) {
        if (!followAgent && !marker)
            return nullptr;
        if (mode == CAM_MODE_FOCUS)
            return new CCamFocus(state, followAgent, marker);
        return new CCamOverview(state, followAgent, marker);
    }
    // The remaining modes need a valid agent. Without one they all become the follow view, whose
    // Update returns false until it is given a valid agent.
    if (!followAgent || !AvValidate(followAgent))
        return new CCamFollow(state, lookAtAgent);
    switch (mode) {
        case CAM_MODE_CINEMATIC:
            return new CCamCinematic;
        case CAM_MODE_DEATH:
            return new CCamDeath(state, followAgent);
        case CAM_MODE_STEER:
            return new CCamSteer(state, lookAtAgent);
        case CAM_MODE_KEY_WALK:
            return new CCamKeyWalk(state);
        case CAM_MODE_MOUSE_WALK:
            return new CCamMouseWalk(state);
        case CAM_MODE_PARTNER:
            return new CCamPartner(state);
        default:
            return new CCamFollow(state, lookAtAgent);
    }
}

float GmCamFlyGetMoveSpeed () {
    // The cast gives null both without a controller and for one of another type, so the speed
    // reads 0 outside the fly view.
    CCamFly * fly = dynamic_cast<CCamFly *>(CamGetController());
    return fly ? fly->MoveSpeed() : 0.0f;
}

// The camera's shared state: easing, the placement step, the terrain pitch
// and clearance, and the input handlers the controllers share.
#include "zq/ui/game/gmcam.h"

#include "base/rtl/array.h"
#include "engine/map/map.h"
#include "zq/char/cli/charmove.h"
#include "zq/pref/pref.h"

#include "base/rtl/err.h"

#include <cmath>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;
constexpr float PITCH_LIMIT = 0.9424779f; // 54°
constexpr float ROTATE_PER_UNIT = 0.0013962634f; // 0.08°
// From the default distance of 400, one positive notch gives 306.25. Crossing the default range of
// 25 to 900 takes a little over nine notches.
constexpr float WHEEL_NOTCH = 93.75f;
// Height z grows downwards, so a point at or below this value is at least 20 units above z = 0,
// and std::fmin against it picks the higher place.
constexpr float FLOOR_Z = -20.0f;
constexpr float SNAP_DISTANCE_SQ = 250000.0f; // 500²
constexpr float OBSTACLE_MIN_DISTANCE = 55.0f;
constexpr unsigned PREF_FLAG_STEERING = 91;

bool IsUnset (float value) {
    return value == CAM_UNSET;
}

void SetUnset (CamPoint * point) {
    point->current = { CAM_UNSET, CAM_UNSET, CAM_UNSET };
    point->desired = point->current;
}

// The factor is clamped, so a long step lands on the target instead of passing it: rate 10 with dt
// 0.25 gives 1, not 2.5.
float Lerp (float value, float target, float rate, float dt) {
    return value + (target - value) * CamClamp01(rate * dt);
}

float DistSq3 (const MathVec3 & a, const MathVec3 & b) {
    const MathVec3 d = MathSub3(a, b);
    return MathDot3(d, d);
}

} // namespace

// std::fmax returns its other argument when one is NaN, so a NaN comes out as 0 and an easing step
// built on it stands still.
float CamClamp01 (float x) {
    return std::fmin(std::fmax(x, 0.0f), 1.0f);
}

// Brings a finite angle into -PI .. PI. Up to 3 PI one turn is enough; beyond that fmod first cuts
// the angle to less than a turn. For example, 10 becomes 3.717 and then -2.566.
float CamWrapAngle (float angle) {
    // fmod of an infinity is NaN, so non-finite values are handed back as they came.
    if (!std::isfinite(angle))
        return angle;
    if (angle > 3.0f * PI || angle < -3.0f * PI)
        angle = std::fmod(angle, TWO_PI);
    if (angle > PI)
        angle -= TWO_PI;
    else if (angle < -PI)
        angle += TWO_PI;
    return angle;
}

// Eases along the shorter arc by moving one end a full turn. From 3.0 to -3.0 the target becomes
// 3.283, so the angle goes 0.283 forwards instead of 6 back. The result can lie outside -PI .. PI;
// the next call wraps it again.
float CamEaseAngle (float value, float target, float rate, float dt) {
    value = CamWrapAngle(value);
    target = CamWrapAngle(target);
    if (target - value > PI)
        value += TWO_PI;
    else if (value - target > PI)
        target += TWO_PI;
    return Lerp(value, target, rate, dt);
}

// One unset coordinate is enough to make the whole point count as unset.
bool CamPointIsSet (const MathVec3 & point) {
    return !IsUnset(point.x) && !IsUnset(point.y) && !IsUnset(point.z);
}

// Moves the point a fraction of the way to the desired place, no further than maxSpeed * dt. With
// snap, it jumps when the desired place itself moved 500 units or more since the last call. The
// lag of the current point does not count, so a point that trails far behind still eases.
void CamSmoothPoint (CamPoint * point, float dt, float maxSpeed, float rate, const MathVec3 & desired, bool snap) {
    // An unset point takes the first desired value at once.
    if (!CamPointIsSet(point->current) || (snap && !(DistSq3(desired, point->desired) < SNAP_DISTANCE_SQ))) {
        point->current = desired;
        point->desired = desired;
        return;
    }
    point->desired = desired;
    const MathVec3 step = MathScale3(MathSub3(desired, point->current), CamClamp01(rate * dt));
    const float length = std::sqrt(MathDot3(step, step));
    const float limit = maxSpeed * dt;
    // With a limit of zero or more, a longer step has a length above zero, so the division is
    // defined.
    if (length > limit)
        point->current = MathAdd3(point->current, MathScale3(step, limit / length));
    else
        point->current = MathAdd3(point->current, step);
}

// Eases radius, azimuth and elevation around the centre, so the point swings round it instead of
// cutting across. Halfway through a quarter turn at radius 400, a straight path would pass only
// 283 from the centre. Unlike CamSmoothPoint, the 500 unit jump has no switch.
void CamSmoothSpherical (CamPoint * point, float dt, const MathVec3 & desired, const MathVec3 & centre) {
    if (!CamPointIsSet(point->current) || !(DistSq3(desired, point->desired) < SNAP_DISTANCE_SQ)) {
        point->current = desired;
        point->desired = desired;
        return;
    }
    point->desired = desired;
    struct Polar {
        float radius, azimuth, elevation;
    };
    auto toPolar = [&] (const MathVec3 & p) {
        const MathVec3 d = MathSub3(p, centre);
        const float radius = std::sqrt(MathDot3(d, d));
        // Rounding can push the ratio just past 1, where asin gives NaN, hence the clamp. A point
        // on the centre has no direction and takes elevation 0.
        return Polar{ radius, std::atan2(d.y, d.x), radius > 0.0f ? std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.z / radius))) : 0.0f };
    };
    const Polar from = toPolar(point->current);
    const Polar to = toPolar(desired);
    const float k = 10.0f;
    const float radius = Lerp(from.radius, to.radius, k, dt);
    const float azimuth = CamEaseAngle(from.azimuth, to.azimuth, k, dt);
    const float elevation = Lerp(from.elevation, to.elevation, k, dt);
    point->current = { centre.x + radius * std::cos(elevation) * std::cos(azimuth), centre.y + radius * std::cos(elevation) * std::sin(azimuth), centre.z + radius * std::sin(elevation) };
}

// Unset yaw and points are filled by the first CamApplyState, which takes the yaw from the facing
// and puts the points in place without easing. Pitch mode 1 keeps the pitch target as set; mode 0
// derives it from the distance.
void CamStateInit (CamState * state, float fov) {
    state->m_pitchMode = 1;
    state->m_curvePitchFar = PI / 6.0f;
    state->m_curvePitchNear = -PI / 8.0f;
    state->m_curveDistFar = 900.0f;
    state->m_curveDistNear = 25.0f;
    state->m_yaw = CAM_UNSET;
    state->m_pitch = 0.0f;
    state->m_distance = 400.0f;
    state->m_height = 0.0f;
    state->m_flags = 0;
    state->m_persistentAngle = CAM_UNSET;
    state->m_persistentDistance = 400.0f;
    state->m_rate = 6.0f;
    state->m_sinceTurnKey = CAM_UNSET;
    state->m_sinceRotate = CAM_UNSET;
    state->m_sinceClickAction = CAM_UNSET;
    state->m_sinceClickSelect = CAM_UNSET;
    // Starting at 0 rather than unset makes CamIsSteering true until 1.0 of dt has added up.
    state->m_sinceReset = 0.0f;
    state->m_sinceWheel = CAM_UNSET;
    state->m_yawTarget = CAM_UNSET;
    state->m_pitchTarget = 0.224f;
    state->m_distanceTarget = 400.0f;
    state->m_distanceMax = 900.0f;
    state->m_distanceMin = 25.0f;
    state->m_heightTarget = 0.0f;
    SetUnset(&state->m_eye);
    SetUnset(&state->m_backEye);
    SetUnset(&state->m_lookAt);
    state->m_fov[0] = state->m_fov[1] = fov;
    state->m_lineList.ArraySetCount(0);
}

// Keeps distance, pitch, limits and m_yawTarget. As m_yaw is unset, the next CamApplyState starts
// it directly at the target, without a swing.
void CamStateReset (CamState * state, float fov) {
    state->m_flags &= ~CAM_FLAG_FREE_LOOK;
    state->m_yaw = CAM_UNSET;
    state->m_persistentAngle = CAM_UNSET;
    state->m_rate = 6.0f;
    state->m_sinceReset = 0.0f;
    state->m_heightTarget = 0.0f;
    state->m_fov[0] = state->m_fov[1] = fov;
    SetUnset(&state->m_eye);
    SetUnset(&state->m_backEye);
    SetUnset(&state->m_lookAt);
}

// Blends from the near to the far pitch by a power of the distance, so the pitch changes fastest
// close in. With the defaults, distance 400 gives a = 7.97, a1 = 10.71 and t = 0.717, a pitch of
// about 0.265 or 15°.
float CamPitchCurve (const CamState & state, float distance) {
    // Distances at or below the near end (where the power's base would be
    // below 1, or negative) take the near pitch.
    const float n = state.m_curveDistNear;
    const float f = state.m_curveDistFar;
    float t;
    // Written as a negation so that a NaN distance also takes the near pitch.
    if (!(distance > n))
        t = 0.0f;
    else {
        const float a = std::pow(distance + 1.0f - n, 0.35f);
        // The floor of 1 covers a far end at or below the near end. a1 is then 1, the tests below
        // settle t, and the division by a1 - 1 is not reached.
        const float a1 = std::pow(std::fmax(f + 1.0f - n, 1.0f), 0.35f);
        if (a <= 1.0f)
            t = 0.0f;
        else if (a >= a1)
            t = 1.0f;
        else
            t = (a - 1.0f) / (a1 - 1.0f);
    }
    return state.m_curvePitchNear + (state.m_curvePitchFar - state.m_curvePitchNear) * t;
}

// Shifts the current yaw and leaves the target alone, so the two end up at most half a turn apart
// when they started within one and a half turns.
void CamUnwrapYaw (CamState * state) {
    if (IsUnset(state->m_yaw) || IsUnset(state->m_yawTarget))
        return;
    if (state->m_yawTarget - state->m_yaw > PI)
        state->m_yaw += TWO_PI;
    else if (state->m_yaw - state->m_yawTarget > PI)
        state->m_yaw -= TWO_PI;
}

void CamRotateYaw (CamState * state, float delta, bool immediate) {
    // A relative turn needs a starting angle: the current yaw if there is one, else 0.
    if (IsUnset(state->m_yawTarget))
        state->m_yawTarget = IsUnset(state->m_yaw) ? 0.0f : state->m_yaw;
    float target = state->m_yawTarget + delta;
    if (target > PI)
        target -= TWO_PI;
    else if (target < -PI)
        target += TWO_PI;
    state->m_yawTarget = target;
    // The persistent angle stores the target, not the eased yaw, so it holds where the turn will
    // end.
    if (state->m_flags & CAM_FLAG_PERSIST)
        state->m_persistentAngle = target;
    if (immediate)
        state->m_yaw = target;
    else
        CamUnwrapYaw(state);
}

void CamRotatePitch (CamState * state, float delta, bool immediate) {
    // In mode 0 CamApplyState would overwrite the pitch target from the distance curve, and the
    // player's turn would be lost.
    state->m_pitchMode = 1;
    state->m_pitchTarget = std::fmax(-PITCH_LIMIT, std::fmin(PITCH_LIMIT, state->m_pitchTarget + delta));
    if (immediate)
        state->m_pitch = state->m_pitchTarget;
}

void CamZoom (CamState * state, float delta, bool immediate) {
    state->m_distanceTarget = std::fmax(state->m_distanceMin, std::fmin(state->m_distanceMax, state->m_distanceTarget + delta));
    if (state->m_flags & CAM_FLAG_PERSIST)
        state->m_persistentDistance = state->m_distanceTarget;
    if (immediate)
        state->m_distance = state->m_distanceTarget;
}

// A zero direction gives angle 0, since atan2(0, 0) is 0 and not an error.
void CamSetYawTarget (CamState * state, const MathVec2 & direction) {
    state->m_yawTarget = std::atan2(direction.y, direction.x);
    if (state->m_flags & CAM_FLAG_PERSIST)
        state->m_persistentAngle = state->m_yawTarget;
    CamUnwrapYaw(state);
}

bool CamYawAtFacing (const CamState & state) {
    MathVec2 facing = {};
    CharCliGetFacing(&facing);
    // Wrapping the difference makes 179° and -179° count as 2° apart, not 358°. The tolerance
    // below is 1°.
    const float difference = CamWrapAngle(state.m_yawTarget - std::atan2(facing.y, facing.x));
    return std::fabs(difference) <= 0.017453292f;
}

// The timers grow by dt in CamApplyState, so a rotation or reset counts as steering until 1.0 has
// passed.
bool CamIsSteering (const CamState & state) {
    return PrefGetFlag(PREF_FLAG_STEERING) != 0 || state.m_sinceRotate < 1.0f || state.m_sinceReset < 1.0f;
}

void CamOnMouseMove (CamState * state, uint32_t buttons, const MathVec2 & delta) {
    const float speed = GmCamGetRotationSpeed();
    // Bit 4 wins when both buttons are held, so one drag does not rotate and zoom together. Both
    // paths are immediate, which keeps the view in step with the hand.
    if (buttons & 4) {
        if (delta.x != 0.0f)
            CamRotateYaw(state, speed * -delta.x * ROTATE_PER_UNIT, true);
        if (delta.y != 0.0f)
            CamRotatePitch(state, speed * -delta.y * ROTATE_PER_UNIT, true);
    } else if ((buttons & 2) && delta.y != 0.0f) {
        // Moving out runs at full speed; moving in slows as the target gets near. The gain is 1 at
        // distance 400, 0.5 at 212.5 and 0.2 from 100 down, so the last stretch neither races nor
        // stalls.
        const float gain = delta.y < 0.0f ? 1.0f : std::fmin(std::fmax((state->m_distanceTarget - 25.0f) / 375.0f, 0.2f), 1.0f);
        CamZoom(state, -delta.y * 750.0f * gain, true);
        state->m_sinceWheel = 0.0f;
    }
}

void CamOnWheel (CamState * state, float notches) {
    if (notches == 0.0f)
        return;
    state->m_distanceTarget = std::fmax(state->m_distanceMin, std::fmin(state->m_distanceMax, state->m_distanceTarget - notches * WHEEL_NOTCH));
    if (state->m_flags & CAM_FLAG_PERSIST)
        state->m_persistentDistance = state->m_distanceTarget;
    state->m_distance = state->m_distanceTarget;
    state->m_sinceWheel = 0.0f;
}

namespace {

// Raises the view line so that it passes above the terrain profile
// between the look-at point and the eye.
float TerrainPitch (CamState * state, const MathVec2 & d, float pitch, float distance, const MathVec3 & lookAt) {
    // A distance of zero or less, or NaN, must stop here because the clearance below divides by
    // it.
    if ((d.x == 0.0f && d.y == 0.0f) || (state->m_flags & CAM_FLAG_NO_TERRAIN_PITCH) || !MapIsCreated() || !(distance > 0.0f))
        return pitch;
    TArray<MathVec3> & line = state->m_lineList;
    line.ArraySetCount(0);
    const MathVec3 from = { lookAt.x, lookAt.y, 0.0f };
    const MathVec3 to = { lookAt.x - d.x * distance, lookAt.y - d.y * distance, 0.0f };
    // Fewer than two points form no segment to measure against, so the pitch stays as asked.
    if (!MapQueryTerrainLine(from, to, &line) || line.Count() < 2) {
        line.ArraySetCount(0);
        return pitch;
    }
    for (unsigned i = 0; i < line.Count(); ++i) {
        const float dx = line[i].x - lookAt.x;
        const float dy = line[i].y - lookAt.y;
        const float a = std::sqrt(dx * dx + dy * dy);
        // Relative to the look-at point, raised by a clearance that grows
        // to 40 at the eye's distance (z grows downwards).
        const float h = line[i].z - 40.0f * a / distance - lookAt.z;
        // Rewrites the scratch list in place as a side view: x is the ground distance from the
        // look-at point, z the relative height. CamProfilePitch reads just these two.
        line[i] = { a, 0.0f, h };
    }
    const float result = CamProfilePitch(&line[0], line.Count(), pitch, distance);
    line.ArraySetCount(0);
    return result;
}

} // namespace

// Treats the view line as z = k * a. Smaller z is higher, so lowering k raises the eye. With pitch
// 0, distance 400 and ground at a = 100, h = -50, k drops to -0.5 and the pitch becomes 0.464,
// about 26.6°.
float CamProfilePitch (const MathVec3 line[], unsigned count, float pitch, float distance) {
    float k = -std::tan(pitch);
    const float k0 = k;
    unsigned stop = 0;
    for (unsigned i = 1; i < count; ++i) {
        const float a = line[i].x;
        const float h = line[i].z;
        // Takes the higher of ground and view line, and the scan ends at the first point that lies
        // at least the eye's distance away.
        const float lower = std::fmin(h, a * k);
        if (distance * distance <= a * a + lower * lower) {
            stop = i;
            break;
        }
        // Points nearer than 25 are passed over, as a small bump divided by a tiny distance would
        // tilt the view steeply.
        if (a >= 25.0f && h / a <= k)
            k = h / a;
    }
    if (stop) {
        const MathVec3 & c = line[stop];
        // A point that does not advance along the profile is skipped.
        unsigned p = stop - 1;
        while (p > 0 && !(c.x > line[p].x))
            --p;
        const MathVec3 & prev = line[p];
        // The last segment crosses the eye's distance and matters when its far end rises above the
        // line. If the line meets it before the eye, the line is re-aimed at where the segment
        // cuts the circle of radius distance. With k = 0, distance 100 and points (80, 20) and
        // (120, -40), they meet at 93.3; the circle is cut at x = 99.6, giving k = -0.094.
        if (c.x > prev.x && !(k * c.x <= c.z)) {
            const float m = (c.z - prev.z) / (c.x - prev.x);
            const float b = c.z - m * c.x;
            float x = m != k ? b / (k - m) : c.x;
            if (x * x + (k * x) * (k * x) < distance * distance) {
                const float qa = 1.0f + m * m;
                const float qb = 2.0f * m * b;
                const float qc = b * b - distance * distance;
                const float disc = qb * qb - 4.0f * qa * qc;
                if (disc >= 0.0f) {
                    x = (-qb + std::sqrt(disc)) / (2.0f * qa);
                    if (x > 0.0f)
                        k = (m * x + b) / x;
                }
            }
        }
    }
    // An untouched slope returns the pitch itself, free of rounding from tan and atan.
    return k != k0 ? -std::atan(k) : pitch;
}

// Runs one step in a fixed order: fill unset angles, ease, place both eyes, correct for ground and
// obstacles, smooth, then advance the timers. Later parts use the eased values, so moving a part
// changes the result.
void CamApplyState (CamState * state, float dt, float responsiveness, const MathVec3 & base, const MathVec2 & facing, float fov) {
    if (IsUnset(state->m_yawTarget))
        state->m_yawTarget = std::atan2(facing.y, facing.x);
    if (IsUnset(state->m_yaw))
        state->m_yaw = state->m_yawTarget;
    if (IsUnset(state->m_persistentAngle))
        state->m_persistentAngle = state->m_yawTarget;

    // Exactly 6 means the normal rate, which is approached gradually: from 12 with dt 0.1 the rate
    // goes to 11.4. Other values apply at once.
    if (responsiveness == 6.0f)
        state->m_rate += (6.0f - state->m_rate) * CamClamp01(dt);
    else
        state->m_rate = responsiveness;
    const float r = state->m_rate;

    // The limits may have changed since the target was set. The clamp must come before the pitch
    // curve, which reads this target.
    state->m_distanceTarget = std::fmax(state->m_distanceMin, std::fmin(state->m_distanceMax, state->m_distanceTarget));
    if (state->m_pitchMode == 0)
        state->m_pitchTarget = CamPitchCurve(*state, state->m_distanceTarget);
    state->m_yaw = CamEaseAngle(state->m_yaw, state->m_yawTarget, r, dt);
    state->m_pitch = CamEaseAngle(state->m_pitch, state->m_pitchTarget, r, dt);
    state->m_distance = Lerp(state->m_distance, state->m_distanceTarget, r, dt);
    state->m_height = Lerp(state->m_height, state->m_heightTarget, r, dt);
    // When looking up, the cosine equals -sin(pitch), so the eye stays within about 60 units below
    // the look-at point unless m_distanceMin is larger. At -30° the distance is capped at 120. The
    // 0.001 floor avoids dividing by almost zero for a nearly level view.
    if (state->m_pitchMode != 0 && state->m_pitch < 0.0f)
        state->m_distance = std::fmax(std::fmin(60.0f / std::fmax(std::cos(state->m_pitch + PI / 2.0f), 0.001f), state->m_distance), state->m_distanceMin);

    MathVec3 lookAt = { base.x, base.y, std::fmin(base.z + state->m_height, FLOOR_Z) };

    const float c = std::cos(state->m_yaw);
    const float s = std::sin(state->m_yaw);
    float pitchFront = state->m_pitch;
    float pitchBack = state->m_pitch;
    // The two eyes lie on opposite sides of the look-at point and meet different ground, so each
    // gets its own pitch.
    if (!(state->m_flags & (CAM_FLAG_GROUND_CLEARANCE | CAM_FLAG_NO_TERRAIN_PITCH))) {
        pitchFront = TerrainPitch(state, { c, s }, state->m_pitch, state->m_distance, lookAt);
        pitchBack = TerrainPitch(state, { -c, -s }, state->m_pitch, state->m_distance, lookAt);
    }
    const float dist = state->m_distance;
    MathVec3 eye = { lookAt.x - dist * c * std::cos(pitchFront), lookAt.y - dist * s * std::cos(pitchFront), lookAt.z - dist * std::sin(pitchFront) };
    MathVec3 back = { lookAt.x + dist * c * std::cos(pitchBack), lookAt.y + dist * s * std::cos(pitchBack), lookAt.z - dist * std::sin(pitchBack) };

    if ((state->m_flags & CAM_FLAG_GROUND_CLEARANCE) && !(state->m_flags & CAM_FLAG_NO_TERRAIN_PITCH) && MapIsCreated()) {
        // Subtracting raises the point, so the eye ends at least 100 units above the ground
        // beneath it.
        eye.z = std::fmin(eye.z, MapGetAltitude({ eye.x, eye.y, 0, 0 }, 0.0f) - 100.0f);
        back.z = std::fmin(back.z, MapGetAltitude({ back.x, back.y, 0, 0 }, 0.0f) - 100.0f);
    }

    // Both eyes and the look-at point move together by the larger need, which keeps the view
    // angles. With eye.z = 10 and back.z = -5 the needs are -30 and -15, so the shift is -30.
    float shift = 0.0f;
    if (eye.z > FLOOR_Z)
        shift = FLOOR_Z - eye.z;
    if (back.z > FLOOR_Z)
        shift = std::fmin(shift, FLOOR_Z - back.z);
    if (shift != 0.0f) {
        eye.z += shift;
        back.z += shift;
        lookAt.z += shift;
    }

    // Only the front eye is pulled in; t is the fraction of the way from the look-at point, so 0.5
    // halves the distance. The clearance step runs whether or not something was hit.
    if (!(state->m_flags & CAM_FLAG_NO_LINE_OF_SIGHT) && state->m_distance > OBSTACLE_MIN_DISTANCE && MapIsCreated()) {
        const float from[3] = { lookAt.x, lookAt.y, lookAt.z };
        const float to[3] = { eye.x, eye.y, eye.z };
        float t = 1.0f;
        if (MapIntersectLine(from, to, 4, &t, 0.0f) && t >= 0.0f && t <= 1.0f)
            eye = MathAdd3(lookAt, MathScale3(MathSub3(eye, lookAt), t));
        eye = CamMapClearance(eye, CAM_CLEARANCE_RADIUS);
    }

    const float inf = CAM_UNSET;
    // Smoothing comes after the corrections, so a sudden obstacle or ridge moves the eye over
    // several steps, while a jump of 500 units or more is taken at once.
    CamSmoothPoint(&state->m_eye, dt, inf, 10.0f, eye, true);
    CamSmoothPoint(&state->m_backEye, dt, inf, 10.0f, back, true);
    CamSmoothPoint(&state->m_lookAt, dt, inf, 10.0f, lookAt, true);

    // Entry 1 holds the wanted field of view and entry 0 the eased one.
    state->m_fov[1] = fov;
    state->m_fov[0] += CamClamp01(dt * 10.0f) * (fov - state->m_fov[0]);

    state->m_sinceTurnKey += dt;
    state->m_sinceRotate += dt;
    state->m_sinceClickAction += dt;
    state->m_sinceClickSelect += dt;
    state->m_sinceReset += dt;
    state->m_sinceWheel += dt;
}

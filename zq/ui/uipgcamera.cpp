// The pre-game stage's camera: springs for yaw, pitch, distance, field of
// view and the look-at offset, aimed by the camera mode and framing the
// character on the stage spot.
#include "zq/ui/uipregame.h"

#include "base/rtl/err.h"
#include "engine/gr/grtrans.h"

#include <cmath>
#include <numbers>

namespace {

// Moves the pre-game camera with springs that hold a current position and a target.
// PregameSetCameraMode sets the targets and has PregameFrameCamera fit the view to the character,
// then UiPregameCameraStep moves the positions over time. Drag and zoom write position and target
// together, so they take effect at once. UiPregameCameraInit must run before the others, since
// they read the state it fills.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TURN_RADIANS_PER_SECOND = 0.01f;
// About 0.08 degrees, so a drag of 100 units turns the camera 8 degrees.
constexpr float DRAG_RADIANS_PER_UNIT = 0.0013962634f;
constexpr float PITCH_MIN = -0.24504423f;
constexpr float PITCH_MAX = 0.9424779f;
constexpr float ZOOM_MIN = 85;
constexpr float ZOOM_MAX = 250;
constexpr float FAR_DISTANCE = 48000;
constexpr float FALLBACK_HEIGHT = 70;
// Up is negative z, which is why heights are subtracted from z below.
constexpr MathVec3 UP = { 0, 0, -1 };

// Bit 1 pitch, bit 2 yaw, bit 4 zoom, by mode.
constexpr uint32_t CAN_PITCH = 1;
constexpr uint32_t CAN_YAW = 2;
constexpr uint32_t CAN_ZOOM = 4;
// Mode 0 takes no input, mode 1 only yaw, modes 2 and 3 all three (1 + 2 + 4 = 7).
constexpr uint32_t s_capabilities[UI_PREGAME_CAMERA_MODES] = { 0, 2, 7, 7 };

// Moving the target too keeps the spring from pulling back to an older one.
void Set1 (MathSpring1 & s, float value) {
    s.position[0] = s.target[0] = value;
}

// Corrects by one turn at most, enough for small steps: 3.2 becomes about -3.08.
float WrapAngle (float a) {
    if (a > PI)
        a -= 2 * PI;
    else if (a < -PI)
        a += 2 * PI;
    return a;
}

MathVec3 Sub (const MathVec3 & a, const MathVec3 & b) {
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

MathVec3 Normalized (const MathVec3 & v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? MathVec3{ v.x / length, v.y / length, v.z / length } : MathVec3{ 0, 0, 0 };
}

// The aspect of a frame size; a frame without a size keeps 1.
float Aspect (float width, float height) {
    return width > 0 && height > 0 ? width / height : 1.0f;
}

} // namespace

void UiPregameCameraInit (UiPregameCamera * c) {
    ASSERT(c);
    *c = {};
    c->pitch = { 1, { 0 }, { 0 }, { 0 } };
    // First the offset along the yaw direction, then the height above the spot. Both match mode
    // 0's targets, so the focus starts at rest.
    c->focus = { 1, { -50, 75 }, { -50, 75 }, { 0, 0 } };
    c->distance = { 1, { 100 }, { 100 }, { 0 } };
    c->fov = { 1, { 1.309f }, { 1.309f }, { 0 } };
    c->yaw = { 1, { 0 }, { 0 }, { 0 } };
    c->height = c->frame1 = c->frame2 = FALLBACK_HEIGHT;
}

// With useTargets the result is where the camera will settle, otherwise where it is now. At yaw 0,
// pitch 0, distance 100 and focus -50/75, the look-at point is 50 behind the spot in y and 75
// above it, and the eye is 50 in front. A positive pitch raises the eye.
void PregameCameraPosition (const UiPregameCamera & c, bool useTargets, MathVec3 * eye, MathVec3 * lookAt) {
    ASSERT(eye && lookAt);
    const float yaw = useTargets ? c.yaw.target[0] : c.yaw.position[0];
    const float pitch = useTargets ? c.pitch.target[0] : c.pitch.position[0];
    const float distance = useTargets ? c.distance.target[0] : c.distance.position[0];
    const float forward = useTargets ? c.focus.target[0] : c.focus.position[0];
    const float height = useTargets ? c.focus.target[1] : c.focus.position[1];
    *lookAt = { c.spot.x + forward * std::sin(yaw), c.spot.y + forward * std::cos(yaw), c.spot.z - height };
    *eye = { lookAt->x + distance * std::cos(pitch) * std::sin(yaw), lookAt->y + distance * std::cos(pitch) * std::cos(yaw), lookAt->z - distance * std::sin(pitch) };
}

void PregameSetCameraMode (UiPregameCamera * c, uint32_t mode, const UiPregameFraming & framing) {
    ASSERT(c);
    switch (mode) {
        case 0:
            c->pitch.target[0] = 0;
            c->distance.target[0] = 100;
            c->fov.target[0] = 1.309f;
            break;
        case 1:
            c->pitch.target[0] = 0.019f;
            c->distance.target[0] = 120.00001f;
            c->fov.target[0] = 1.309f;
            break;
        case 2:
            c->pitch.target[0] = 0.019f;
            c->distance.target[0] = 85;
            c->fov.target[0] = 0.8726647f;
            c->yaw.target[0] = 0;
            break;
        case 3:
            // Only an entry from mode 0 resets these; from another mode the pitch, distance and
            // yaw targets carry over.
            if (c->mode == 0) {
                c->pitch.target[0] = 0.019f;
                c->distance.target[0] = 100;
                c->yaw.target[0] = 0;
            }
            c->fov.target[0] = 1.309f;
            break;
        default:
            break;
    }
    // Set after the switch, which still needs the old mode, and before the framing, which branches
    // on the new one.
    c->mode = mode;
    PregameFrameCamera(c, framing);
}

void UiPregameSetPerspective (float fov, const UiPregameFraming & framing) {
    const EGrPerspectiveType type = framing.oldFov ? GR_PERSPECTIVE_DIAGONAL : GR_PERSPECTIVE_VERTICAL;
    // The angle comes in as a diagonal one and is converted at 4:3 when the vertical type is in
    // use.
    if (type != GR_PERSPECTIVE_DIAGONAL)
        fov = GrTransformConvertFov(fov, 4.0f / 3.0f, GR_PERSPECTIVE_DIAGONAL, type);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, FAR_DISTANCE, Aspect(framing.width, framing.height), type);
}

void PregameFrameCamera (UiPregameCamera * c, const UiPregameFraming & framing) {
    ASSERT(c);
    if (c->mode == 0) {
        c->focus.target[0] = -50;
        c->focus.target[1] = 75;
        return;
    }
    c->focus.target[0] = 0;
    // A provisional height for the measurement below; the final one replaces it at the end.
    c->focus.target[1] = 35;
    MathVec3 eye, lookAt;
    PregameCameraPosition(*c, true, &eye, &lookAt);
    // The measurement borrows the global transforms, so both are saved here and popped in reverse
    // order.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    UiPregameSetPerspective(c->fov.target[0], framing);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, { c->spot.x, c->spot.y, lookAt.z }, UP);
    MathVec3 a, b;
    GrTransformUnproject(&a, 0, -1, false);
    GrTransformUnproject(&b, 0, 1, false);
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
    const MathVec3 da = Normalized(Sub(a, eye)), db = Normalized(Sub(b, eye));
    const float d = std::hypot(a.x - c->spot.x, a.y - c->spot.y);
    // Both edge rays are carried on by the distance to the character. As z grows downward, lower
    // minus upper gives the visible height there.
    const float span = (a.z + da.z * d) - (b.z + db.z * d);
    // Without a measurement the last heights stay in use, at first FALLBACK_HEIGHT.
    if (framing.measured) {
        c->height = framing.height3d;
        c->frame1 = framing.frame1;
        c->frame2 = framing.frame2;
        if (c->frame1 == 0 && c->frame2 == 0)
            c->height = c->frame1 = c->frame2 = FALLBACK_HEIGHT;
    }
    float height;
    // If the character fits, the camera aims at half its height; if not, it aims so that the top
    // stays in view. Mode 1 counts only 80% of the span: with frame2 at 70, a span of 60 gives 48
    // and a height of 46, a span of 100 gives 35.
    if (c->mode == 1) {
        const float s = 0.8f * span;
        height = s < c->frame2 ? c->frame2 - 0.5f * s : 0.5f * c->frame2;
    } else
        height = c->height > span ? c->height - 0.5f * span : 0.5f * c->height;
    c->focus.target[0] = 0;
    c->focus.target[1] = height;
}

void UiPregameCameraStep (UiPregameCamera * c, float dt) {
    ASSERT(c);
    if (c->mode == 0) {
        // Mode 0 circles by itself, advancing yaw directly instead of through a target.
        float yaw = c->yaw.position[0] + TURN_RADIANS_PER_SECOND * dt;
        if (yaw > PI)
            yaw -= 2 * PI;
        Set1(c->yaw, yaw);
    }
    MathSpringUpdate1(&c->pitch, dt);
    MathSpringUpdate2(&c->focus, dt);
    MathSpringUpdate1(&c->distance, dt);
    MathSpringUpdate1(&c->fov, dt);
    MathSpringUpdate1(&c->yaw, dt);
}

void PregameZoom (UiPregameCamera * c, float delta) {
    ASSERT(c);
    // PregameSetCameraMode stores any mode it is given, so the range test must precede the table
    // lookup.
    if (c->mode >= UI_PREGAME_CAMERA_MODES || !(s_capabilities[c->mode] & CAN_ZOOM))
        return;
    // Starts from the current distance, so zooming cuts short a move still under way.
    float distance = c->distance.position[0] + delta;
    distance = distance < ZOOM_MIN ? ZOOM_MIN : distance > ZOOM_MAX ? ZOOM_MAX
                                                                    : distance;
    Set1(c->distance, distance);
}

void UiPregameCameraDrag (UiPregameCamera * c, float dx, float dy, uint32_t heldButtons) {
    ASSERT(c);
    const uint32_t can = c->mode < UI_PREGAME_CAMERA_MODES ? s_capabilities[c->mode] : 0;
    // The right button wins when both are held. Yaw wraps around, while pitch stops at its limits.
    if (heldButtons & UI_PREGAME_HELD_RIGHT) {
        if ((can & CAN_YAW) && dx != 0)
            Set1(c->yaw, WrapAngle(c->yaw.position[0] + dx * DRAG_RADIANS_PER_UNIT));
        if ((can & CAN_PITCH) && dy != 0) {
            float pitch = c->pitch.position[0] - dy * DRAG_RADIANS_PER_UNIT;
            pitch = pitch < PITCH_MIN ? PITCH_MIN : pitch > PITCH_MAX ? PITCH_MAX
                                                                      : pitch;
            Set1(c->pitch, pitch);
        }
    } else if ((heldButtons & UI_PREGAME_HELD_MIDDLE) && dy != 0)
        PregameZoom(c, -dy * 750);
}

void UiPregameCameraWheel (UiPregameCamera * c, float delta, uint32_t uiState) {
    ASSERT(c);
    if (uiState == 6 || delta == 0 || c->mode == 0)
        return;
    // A delta of 120 moves 13.75 closer: from 100 to 86.25, and the next one stops at 85.
    PregameZoom(c, -delta / 120 * 13.75f);
}

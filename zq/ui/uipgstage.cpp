// The pre-game stage: its scenery models, lights, fog and wind, and the
// frame drawn through post-processing from the camera.
#include "zq/ui/uipregame.h"

#include "base/rtl/err.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/services/postproc/postproc.h"
#include "engine/sound/snd.h"
#include "zq/param/param.h"
#include "zq/ui/char/uichmodel.h"

#include <cmath>

namespace {

constexpr uint32_t CREATE_FLAGS = MODEL_CREATE_NO_IMPOSTOR | MODEL_CREATE_SHOW_AT_ONCE;
constexpr uint32_t SKY_CREATE_FLAGS = CREATE_FLAGS | MODEL_CREATE_TEXTURE_FLAG;
// Radians, since it goes straight into sine and cosine: about 15.9 degrees above the ground plane.
constexpr float LIGHT_ELEVATION = 0.2783089876174927f;
constexpr uint8_t MAIN_COLOR[3] = { 0x46, 0x49, 0x50 };
constexpr uint8_t MAIN_SECONDARY[3] = { 0x63, 0x4D, 0x34 };
constexpr float FAR_DISTANCE = 48000;
constexpr float FOG_START = 1190, FOG_END = 13503;
constexpr float HAZE_START = 4999, HAZE_END = 5000;
// Height grows towards negative z, which is why points above the ground are reached by subtracting
// from z.
constexpr MathVec3 UP = { 0, 0, -1 };
// The render-target model's texture slot that shows the scene target.
constexpr uint32_t RENDER_TARGET_SLOT = 5;
// Device metrics: the capability bits and the shader quality.
constexpr unsigned METRIC_CAPS = 19;
constexpr unsigned METRIC_SHADER_QUALITY = 9;
constexpr uint32_t CAPS_CAPABLE_SCENERY = 0x10000;

// Spherical angles to a vector: heading 1 radian, elevation LIGHT_ELEVATION. This gives about
// (0.520, 0.809, 0.275), already of unit length.
MathVec3 MainDirection () {
    return { std::cos(LIGHT_ELEVATION) * std::cos(1.0f), std::cos(LIGHT_ELEVATION) * std::sin(1.0f), std::sin(LIGHT_ELEVATION) };
}

// A zero vector comes back as zero instead of being divided by its length; Place reads such a
// result as "no facing".
MathVec3 Normalized (const MathVec3 & v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? MathVec3{ v.x / length, v.y / length, v.z / length } : MathVec3{ 0, 0, 0 };
}

// The first attachment point of a key, its direction flattened onto the
// ground and of unit length; false when there is none.
bool FirstPoint (const TArray<MathVec3> & positions, const TArray<MathVec3> & directions, MathVec3 * position, MathVec3 * direction) {
    // The outputs stay untouched here, so callers set their defaults beforehand.
    if (!positions.Count())
        return false;
    *position = positions[0];
    *direction = directions.Count() ? Normalized({ directions[0].x, directions[0].y, 0 }) : MathVec3{};
    return true;
}

// A zero facing means that no direction is known: the model then gets its position alone. A null
// model is skipped.
void Place (HModel model, const MathVec3 & position, const MathVec3 & facing) {
    if (!model)
        return;
    if (facing.x != 0 || facing.y != 0 || facing.z != 0)
        ModelSetPosition(model, &position, &facing);
    else
        ModelSetPoint(model, &position);
}

// A model's graphics models for the frame; one without its file draws
// nothing (not even the stand-in shape of a model not ready).
void Update (HModel model, float seconds, TArray<HGrModel> * list) {
    if (model && ModelIsReady(model))
        ModelUpdate(model, seconds, list, 0);
}


} // namespace

// Sets up models, lights, post-processing, spot and fog in one go, and hands the spot to the
// camera. The handles in the stage are overwritten without being closed, so a stage already built
// must go through UiPregameStageClose first.
void UiPregameStageBuild (UiPregameStage * s, UiPregameCamera * camera) {
    ASSERT(s && camera);
    ModelSetView(0, 0, 0, 0, 1, 0);
    const MathVec3 origin = {};
    for (unsigned i = 0; i < UI_PREGAME_STAGE_MODELS; ++i) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(UI_PREGAME_STAGE_FILES[i], path);
        s->models[i] = ModelCreate(path, &origin, i == UI_PREGAME_MODEL_SKY ? SKY_CREATE_FLAGS : CREATE_FLAGS, nullptr);
    }
    s->mainLight = GrLightCreate(GR_LIGHT_DIRECTIONAL, MAIN_COLOR, 0.8f);
    // Must follow the creation of the main light, because the reset returns early without one; it
    // adds the direction and the secondary colour.
    UiPregameStageResetLight(*s);

    // A separate pair of lights for the models passed to UiPregameStageLightModels. The second one
    // shares the main light's colour and direction.
    s->zone = GrLightZoneCreate(GR_LIGHTZONE_NO_DEFAULT);
    static constexpr uint8_t KEY_COLOR[3] = { 0x57, 0x92, 0xB7 }, KEY_SECONDARY[3] = { 0x8B, 0x55, 0x2B };
    s->zoneLights[0] = GrLightCreateInZone(s->zone, GR_LIGHT_DIRECTIONAL, KEY_COLOR, 0.5535540f);
    GrLightSetSecondaryColor(s->zoneLights[0], KEY_SECONDARY, 0.5035040f);
    GrLightSetDirection(s->zoneLights[0], { -0.2632630f, -0.8018020f, -0.1771770f }, true);
    s->zoneLights[1] = GrLightCreateInZone(s->zone, GR_LIGHT_DIRECTIONAL, MAIN_COLOR, 0.6182184f);
    GrLightSetDirection(s->zoneLights[1], MainDirection(), true);

    PostProcReset();
    PostProcSetBloom(0.5f, true);

    // The character's spot is the stage's first spot point.
    HModel stage = s->models[UI_PREGAME_MODEL_STAGE];
    // A zero-second update comes before the stage's points are read. The graphics models it lists
    // are dropped, as nothing is drawn yet.
    Update(stage, 0, &s->mainList);
    s->mainList.ArraySetCount(0);
    TArray<MathVec3> positions, directions;
    if (ModelAttachPointsValid(stage))
        ModelGetAttachPoints(stage, UI_PREGAME_SPOT_KEY, &positions, &directions);
    // Cleared first because FirstPoint writes nothing when there is no point: the spot is then the
    // origin and the facing zero.
    s->spot = {};
    s->facing = {};
    (void)FirstPoint(positions, directions, &s->spot, &s->facing);
    Place(s->models[UI_PREGAME_MODEL_PLATFORM], s->spot, s->facing);
    camera->spot = s->spot;

    // Fog and clear share one colour, so scenery that fades out blends into the background.
    const uint32_t fog = UI_PREGAME_CLEAR_COLOR;
    GrDeviceSetFog(nullptr, &fog, FOG_START, FOG_END);
    GrDeviceSetHaze(nullptr, HAZE_START, HAZE_END);
}

void UiPregameStageClose (UiPregameStage * s) {
    ASSERT(s);
    for (HModel & model : s->models) {
        HandleCloseSafe(model);
        model = nullptr;
    }
    for (HGrLight & light : s->zoneLights) {
        HandleCloseSafe(light);
        light = nullptr;
    }
    HandleCloseSafe(s->zone);
    HandleCloseSafe(s->mainLight);
    s->zone = nullptr;
    s->mainLight = nullptr;
    // Forgotten, not closed: the stage merely remembers which texture it bound. A stale value here
    // could match the target after a rebuild, and the new render-target model would never get its
    // texture.
    s->boundTarget = nullptr;
    s->mainList.ArraySetCount(0);
    s->secondaryList.ArraySetCount(0);
}

// True as soon as one model is ready, whichever it is; the others may still be missing, and Update
// skips those.
bool UiPregameStageReady (const UiPregameStage & s) {
    for (HModel model : s.models)
        if (model && ModelIsReady(model))
            return true;
    return false;
}

void UiPregameStageResetLight (const UiPregameStage & s) {
    if (!s.mainLight)
        return;
    GrLightSetDirection(s.mainLight, MainDirection(), true);
    GrLightSetSecondaryColor(s.mainLight, MAIN_SECONDARY, 0.35f);
    GrLightSetColor(s.mainLight, MAIN_COLOR, 0.8f);
}

void PregamePlaceMarker (UiPregameStage * s, UiCharModel * model) {
    ASSERT(s);
    TArray<MathVec3> positions, directions;
    UiCharModelGetAttachPoints(model, UI_PREGAME_MARKER_KEY, &positions, &directions);
    // Defaults: 60 units above the origin, facing +y. A point without a direction replaces the
    // position and keeps this facing.
    MathVec3 position = { 0, 0, -60 }, facing = { 0, 1, 0 };
    MathVec3 p, d;
    if (FirstPoint(positions, directions, &p, &d)) {
        position = p;
        if (directions.Count())
            facing = d;
    }
    Place(s->models[UI_PREGAME_MODEL_SELECTION], position, facing);
}

void UiPregameStageLightModels (const UiPregameStage & s, unsigned count, const HGrModel models[]) {
    if (s.zone && count)
        GrModelSetLightZone(count, models, s.zone);
}

// Both conditions are needed: with the capability bit set but a shader quality of 1, the basic
// scenery is drawn.
bool UiPregameStageCapableDevice () {
    return (GrDeviceGetMetric(nullptr, METRIC_CAPS) & CAPS_CAPABLE_SCENERY) && GrDeviceGetMetric(nullptr, METRIC_SHADER_QUALITY) >= 2;
}

// Rebuilds both lists from empty. The sky is left out on purpose, since PregameRender adds it
// later with a view of its own.
void UiPregameStageCollect (UiPregameStage * s, float seconds, UiCharModel * selected, bool capable) {
    ASSERT(s);
    TArray<HGrModel> & main = s->mainList;
    TArray<HGrModel> & secondary = s->secondaryList;
    main.ArraySetCount(0);
    secondary.ArraySetCount(0);
    Update(s->models[UI_PREGAME_MODEL_STAGE], seconds, &main);
    // Without a bound target the model would have no scene texture to show, so the secondary list
    // stays empty.
    if (s->boundTarget)
        Update(s->models[UI_PREGAME_MODEL_RENDER_TARGET], seconds, &secondary);
    Update(s->models[UI_PREGAME_MODEL_SCENERY_C], seconds, &main);
    Update(s->models[UI_PREGAME_MODEL_SCENERY_D], seconds, &main);
    Update(s->models[capable ? UI_PREGAME_MODEL_SCENERY_CAPABLE : UI_PREGAME_MODEL_SCENERY_BASIC], seconds, &main);
    // A selection whose model is missing counts as no selection: platform and marker are left out
    // too.
    if (selected && selected->m_model) {
        Update(s->models[UI_PREGAME_MODEL_PLATFORM], seconds, &main);
        Update(s->models[UI_PREGAME_MODEL_SELECTION], seconds, &main);
        UiCharModelGetModels(selected, &main);
    }
}

// Advances the wind, then stores the eye and look-at in the stage before calling PregameRender,
// which reads them from there.
void UiPregameStageRender (UiPregameStage * s, const UiPregameCamera & camera, FrameId frame, float seconds, UiCharModel * selected) {
    ASSERT(s);
    // The cloth's wind.
    s->windClock += seconds;
    const float t = s->windClock;
    // Two sines of different speeds turn the wind over the ground, and normalizing keeps its
    // strength at 5.6. The phase offset matters at t = 0: the sines give (0, 0.124), hence a wind
    // of (0, 5.6); without it both would be zero.
    MathVec3 wind = Normalized({ std::sin(2.223f * t), std::sin(3.223f * t + 0.1243123f), 0 });
    wind = { wind.x * 5.6f, wind.y * 5.6f, 0 };
    ModelSetClothWind(&wind);

    PregameCameraPosition(camera, false, &s->eye, &s->lookAt);
    const MathVec3 eye = s->eye, lookAt = s->lookAt;
    const MathVec3 front = Normalized({ lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z - eye.z });
    SndSetListener({ eye.x, eye.y, eye.z }, { front.x, front.y, front.z });
    (void)GrDeviceFlush(nullptr);
    PregameRender(s, camera, frame, seconds, selected);
}

void PregameRender (UiPregameStage * s, const UiPregameCamera & camera, FrameId frame, float seconds, UiCharModel * selected) {
    ASSERT(s);
    const MathVec3 eye = s->eye, lookAt = s->lookAt;
    FrameSetPerspective(frame, camera.fov.position[0], FAR_DISTANCE, ParamGetFlag(PARAM_FLAG_OLDFOV) ? 0 : 2);
    // The texture is set again only when the target changes. This has to precede
    // UiPregameStageCollect, which checks boundTarget.
    if (HGrTexture target = PostProcGetRenderTarget(POSTPROC_TARGET_SCENE); target != s->boundTarget) {
        s->boundTarget = target;
        if (s->models[UI_PREGAME_MODEL_RENDER_TARGET])
            ModelSetTextureSource(s->models[UI_PREGAME_MODEL_RENDER_TARGET], RENDER_TARGET_SLOT, target);
    }
    // The look-at multiplies onto the view in place: it starts afresh.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, lookAt, UP);
    // The point and direction at screen position 0, 0 come from the projection and view set just
    // above, so this cannot move ahead of them.
    MathVec3 near = {}, direction = {};
    GrTransformUnproject(&near, 0, 0, false);
    GrTransformUnprojectDir(&direction, 0, 0);
    ModelSetView(near.x, near.y, near.z, direction.x, direction.y, direction.z);

    TArray<HGrModel> & main = s->mainList;
    TArray<HGrModel> & secondary = s->secondaryList;
    UiPregameStageCollect(s, seconds, selected, UiPregameStageCapableDevice());
    // Binds under the camera's view, before the sky joins the list, so that the sky can be bound
    // under a different one.
    if (main.Count())
        GrModelBindTransforms(main.Count(), main.Ptr());
    if (secondary.Count())
        GrModelBindTransforms(secondary.Count(), secondary.Ptr());

    // The sky follows the camera across the ground.
    const unsigned firstSky = main.Count();
    // The sky's models land at the end of the list. With 7 entries before and 1 added, only the
    // entry at index 7 is bound below.
    Update(s->models[UI_PREGAME_MODEL_SKY], seconds, &main);
    if (main.Count() > firstSky) {
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        // Eye and look-at are shifted by the same x and y, so the direction is unchanged and only
        // the movement across the ground is removed. Eye (300, 200, -50) looking at (300, 500,
        // -40) becomes (0, 0, -50) looking at (0, 300, -40). Height still counts.
        GrTransformLookAt(GR_TRANSFORM_VIEW, { 0, 0, eye.z }, { lookAt.x - eye.x, lookAt.y - eye.y, lookAt.z }, UP);
        GrModelBindTransforms(main.Count() - firstSky, main.Ptr() + firstSky);
        GrTransformPop(GR_TRANSFORM_VIEW);
    }
    PostProcRender(main.Count(), main.Ptr(), secondary.Count(), secondary.Ptr(), true, UI_PREGAME_CLEAR_COLOR);
    main.ArraySetCount(0);
    secondary.ArraySetCount(0);
}

// Finds where two heights above the spot fall vertically on the screen, using the camera's targets
// rather than its current position, so the result does not shift while the camera moves.
void PregameProjectCreationModel (const UiPregameCamera & camera, const UiPregameFraming & framing, const float heights[2], float range[2]) {
    MathVec3 eye, lookAt;
    PregameCameraPosition(camera, true, &eye, &lookAt);
    // Both transforms are saved and restored, so the caller's projection and view survive the
    // calculation.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    UiPregameSetPerspective(camera.fov.target[0], framing);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, lookAt, UP);
    float y[2] = {};
    for (unsigned i = 0; i < 2; ++i) {
        // Up is -z: a height of 80 over a spot at z = 0 gives z = -80.
        MathVec3 p = { camera.spot.x, camera.spot.y, camera.spot.z - heights[i] };
        GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &p);
        float v[1][4] = { { p.x, p.y, p.z, 1 } };
        GrTransformPoints4(1, v);
        // Perspective divide of y by w. A zero w or a quotient that is not finite, as a frame
        // without a size may produce, yields 0.
        y[i] = v[0][3] != 0 && std::isfinite(v[0][1] / v[0][3]) ? v[0][1] / v[0][3] : 0;
    }
    GrTransformPop(GR_TRANSFORM_VIEW);
    GrTransformPop(GR_TRANSFORM_PROJECTION);
    // The smaller value goes first whatever the order of the heights, so callers may pass the
    // taller one first.
    range[0] = std::fmin(y[0], y[1]);
    range[1] = std::fmax(y[0], y[1]);
}

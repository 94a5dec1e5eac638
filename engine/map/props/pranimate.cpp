// The props' draw passes: their models advance, hand their graphics models
// to the draw lists and fade while they hide the camera's target.
#include "engine/map/props/prlocal.h"

#include "engine/gr/grmodel.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postproc.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"

#include <cmath>

using namespace IProps;

namespace {

// Neighbouring props of the main list animate at different speeds, so
// props of one model do not move in step.
constexpr float TIME_FACTORS[7] = { 1.0f, 1.04f, 1.01f, 1.05f, 1.02f, 1.06f, 1.03f };
// A model no taller than this never fades.
constexpr float FADE_MIN_TOP = 36.0f;
// Lowest opacity of a fading prop, sent to the model as alpha 51 of 255.
constexpr float FADE_MIN_OPACITY = 0.2f;
// The hold a prop gets on becoming fully opaque again: it must then occlude for 1.5 seconds before
// it fades.
constexpr float FADE_HOLD = 1.5f;
// The hold that must build up, once the view is clear, before opacity rises.
constexpr float FADE_HOLD_RETURN = 0.5f;

// Reads the prop's range in props->grModels, so the prop's ModelUpdate and grCount must be done
// for this pass first. The flat circle test spares most of the ray tests for props away from the
// line of view.
bool Occludes (Props * props, const Prop * prop) {
    const MathVec3 & d = props->viewDirection;
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (lengthSq < 0.8f || lengthSq > 1.2f) {
        // Logged and taken as not occluding rather than fatal: the view
        // comes from the camera of the frame.
        LogMsg(2, "Props: uVec=(%g,%g,%g) pos=(%g,%g,%g) dist=%g", d.x, d.y, d.z, props->eye.x, props->eye.y, props->eye.z, props->viewDistance);
        return false;
    }
    const MathCircle circle = { prop->position.x, prop->position.y, prop->modelData->radius };
    float t0, t1;
    const MathVec2 from = { props->eye.x, props->eye.y };
    const MathVec2 vector = { props->viewVector.x, props->viewVector.y };
    if (!MathIntersectCircleLine2(circle, from, vector, &t0, &t1))
        return false;
    for (unsigned i = 0; i < prop->grCount; ++i) {
        // Set anew for each model, since the ray test gets a pointer to it and may change it.
        float distance = props->viewDistance;
        if (GrModelIntersectRay(props->grModels[prop->grIndex + i], props->eye, d, 0, &distance, 0))
            return true;
    }
    return false;
}

} // namespace

// The hold is a timer that runs both ways. Occluding, it runs down to 0 and then opacity falls by
// 2 a second, so 1 to 0.2 takes 0.4 seconds. Clear, it climbs to 0.5 and then opacity rises by 4 a
// second, back to 1 in 0.2 seconds. Short changes of view therefore cause no flicker. True when
// the opacity changed.
bool IPropsStepOpacity (Prop * prop, bool occluding, float dt) {
    const float before = prop->opacity;
    if (occluding) {
        // The exact comparison works because the countdown is clamped to 0.
        if (prop->hold == 0)
            prop->opacity = std::fmax(prop->opacity - 2 * dt, FADE_MIN_OPACITY);
        else
            prop->hold = std::fmax(prop->hold - dt, 0.0f);
    } else if (prop->hold < FADE_HOLD_RETURN) {
        prop->hold = std::fmin(prop->hold + dt, FADE_HOLD_RETURN);
    } else {
        prop->opacity += 4 * dt;
        if (prop->opacity >= 1) {
            prop->opacity = 1;
            prop->hold = FADE_HOLD;
        }
    }
    return prop->opacity != before;
}

// A prop that may not fade is stepped as not occluding rather than skipped, so one already faded
// when fading is disabled still returns to full opacity.
void Props::UpdateOpacity(Props * props, float dt, Prop * prop) {
    bool occluding = false;
    const ModelData * data = prop->modelData;
    if (!props->fadeDisabled && !(data->flags & MODEL_DATA_NO_FADE) && data->top > FADE_MIN_TOP)
        occluding = Occludes(props, prop);
    if (IPropsStepOpacity(prop, occluding, dt) && prop->model)
        ModelSetAlpha(prop->model, MathRoundPositive(prop->opacity * 255));
}

// Rebuilds props->grModels and gives each prop its range in it. The ranges hold only until the
// next call; lastUpdate against updateCounter tells PropsIntersectModels whether a prop's range is
// current.
unsigned PropsAnimate (Props * props, float dt, uint32_t frame, TArray<HGrModel> * models, TArray<HGrModel> * models2) {
    ASSERT(models);
    ++props->updateCounter;
    props->grModels.ArrayTruncate(0);
    // The prop at place k of the list takes factor (frame + k) % 7: at frame 9 the first prop
    // takes index 2, which is 1.01.
    unsigned factor = frame % 7;
    unsigned handled = 0;
    for (Prop * prop : props->mainList) {
        if (!prop->model)
            IPropCreateModel(props, prop);
        // Taken before the model check, so a prop without a model still uses up its turn and the
        // others keep their places.
        const unsigned i = factor;
        factor = (factor + 1) % 7;
        prop->grIndex = props->grModels.Count();
        // Emptied before the early continue, so a prop without a model keeps no range from an
        // earlier pass.
        prop->grCount = 0;
        if (!prop->model)
            continue;
        // A prop already advanced in this frame, by the reflection pass for one, is handed out
        // again without moving twice.
        const float step = prop->lastFrame == frame ? 0 : dt * TIME_FACTORS[i];
        ModelUpdate(prop->model, step, &props->grModels, 0);
        prop->grCount = props->grModels.Count() - prop->grIndex;
        prop->lastFrame = frame;
        prop->lastUpdate = props->updateCounter;
        // Must follow the setting of grCount, which the occlusion test reads. It gets the plain
        // dt, so fading does not depend on the speed factor.
        Props::UpdateOpacity(props, dt, prop);
        if (prop->grCount) {
            // Fetched after ModelUpdate, because appending can move the array.
            const HGrModel * gr = props->grModels.Ptr() + prop->grIndex;
            models->ArrayAppend(gr, prop->grCount);
            if (models2 && (prop->flags & PROP_FLAG_RENDER_TARGET))
                models2->ArrayAppend(gr, prop->grCount);
        }
        ++handled;
    }
    return handled;
}

// Appends straight to the caller's list and leaves grModels, the ranges and updateCounter alone,
// so ray tests keep seeing the main pass. It shares lastFrame with that pass, and whichever runs
// first in a frame advances the model.
unsigned PropsAnimateReflection (Props * props, float dt, uint32_t frame, TArray<HGrModel> * models) {
    ASSERT(models);
    unsigned handled = 0;
    for (Prop * prop : props->reflectionList) {
        if (!prop->model)
            IPropCreateModel(props, prop);
        if (!prop->model)
            continue;
        ModelUpdate(prop->model, prop->lastFrame == frame ? 0 : dt, models, 2);
        prop->lastFrame = frame;
        ++handled;
    }
    return handled;
}


unsigned PropsRender (Props * props, bool reflection, float seconds, uint32_t frame, TArray<HGrModel> * models, TArray<HGrModel> * models2) {
    ASSERT(props);
    HGrTexture target = PostProcGetRenderTarget(3);
    // Models are touched only when the target changes, and before either pass hands them out. This
    // covers all props, not just those of the list about to be drawn.
    if (target != props->renderTarget) {
        props->renderTarget = target;
        for (Prop * prop : props->propArray)
            if ((prop->flags & PROP_FLAG_RENDER_TARGET) && prop->model)
                ModelSetTextureSource(prop->model, 5, target);
    }
    return reflection ? PropsAnimateReflection(props, seconds, frame, models) : PropsAnimate(props, seconds, frame, models, models2);
}

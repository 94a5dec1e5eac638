// The effect floater: a short-lived frame that animates one image (a skill
// icon's model) along three key tracks, opacity, position and scale, and
// tells its parent (notification GM_EFFECT_FLOATER_NOTIFY_DONE) when the
// animation is over; the parent destroys it. It draws only its image and
// never takes the mouse.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"

#include <cstdint>

// A key's interpolation, read from the later key of a segment: linear,
// ease-in (u^3), ease-out (u^(1/3)); any other value holds the earlier
// key's value for the whole segment.
constexpr uint32_t GM_FLOATER_INTERP_HOLD = 0;
constexpr uint32_t GM_FLOATER_INTERP_LINEAR = 1;
constexpr uint32_t GM_FLOATER_INTERP_CUBIC = 2;
constexpr uint32_t GM_FLOATER_INTERP_CUBE_ROOT = 3;
// Frame style: size and position are fractions of the parent's client size.
constexpr uint32_t GM_FLOATER_STYLE_PARENT_FRACTIONS = 0x1000;
constexpr uint32_t GM_EFFECT_FLOATER_NOTIFY_DONE = 6;
constexpr uint32_t GM_EFFECT_FLOATER_LAYER = 5;

// Keys give the seconds since the previous key (the first key's is not
// read).
struct GmFloaterScalarKey {
    float timeStep;
    uint32_t interpolation;
    float value;
};
struct GmFloaterPointKey {
    float timeStep;
    uint32_t interpolation;
    float x, y;
};
// The create record, read once. The floater keeps its own reference to
// the model; every track has at least one key.
struct GmEffectFloaterCreate {
    HGrModel model;
    MathRect rect; // the part of the model's space the image covers
    MathVec2 size; // the image's size at scale 1
    const GmFloaterScalarKey * opacityKeys;
    unsigned opacityCount;
    const GmFloaterPointKey * positionKeys;
    unsigned positionCount;
    const GmFloaterScalarKey * scaleKeys;
    unsigned scaleCount;
};

int32_t GmEffectFloaterProc (const FrameMsgHdr & hdr, void * msg, void * result);

// The floater's state: the values at the elapsed time, the duration, and
// whether it has finished (private message GM_EFFECT_FLOATER_MSG_GET_STATE
// {out state} answers 1). False for a frame that is no floater.
constexpr uint32_t GM_EFFECT_FLOATER_MSG_GET_STATE = 70;
struct GmEffectFloaterState {
    float elapsed;
    float duration;
    float opacity;
    MathVec2 position;
    float scale;
    bool finished;
    // Where the image is drawn in the floater's space, and its size: with
    // GM_FLOATER_STYLE_PARENT_FRACTIONS scaled by the parent's client size.
    MathVec2 drawPosition;
    MathVec2 drawSize;
};
bool GmEffectFloaterGetState (FrameId floater, GmEffectFloaterState * state);

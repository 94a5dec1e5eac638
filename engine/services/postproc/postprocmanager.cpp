// The effect values: base values, overrides on springs, the fade weight,
// and the frame's current values and active mask.
#include "engine/services/postproc/postproclocal.h"

#include "base/rtl/math.h"

namespace {

// An effect at or below this level counts as off. 1/512 is about 0.00195, just under half a step
// of an 8-bit channel.
constexpr float ACTIVE_EPSILON = 1.0f / 512;
constexpr float OVERRIDE_SMOOTHING = 1.0f;

// The values shown when no override is running. Motion blur holds strength and parameter, tint
// holds amount and saturation, and the colour is red, green, blue.
struct PostProcBase {
    float bloom;
    bool addSmooth;
    float motionBlur[2];
    float tint[2];
    float tintColor[3];
};

// The neutral picture: nothing added, full saturation and a white tint. No setter changes the
// motion blur pair, so without an override its strength stays 0.
constexpr PostProcBase BASE_DEFAULTS = { 0, false, { 0, 1 }, { 0, 1 }, { 1, 1, 1 } };

// Each spring lists its smoothing time, position, target and velocity. The overrides start from
// neutral values, and the flags in the frame say which of them are running.
struct PostProcState {
    PostProcBase base = BASE_DEFAULTS;
    MathSpring1 fade = { 1.0f, { 0 }, { 0 }, { 0 } };
    MathSpring1 bloom = { OVERRIDE_SMOOTHING, { 0 }, { 0 }, { 0 } };
    MathSpring3 wave = { OVERRIDE_SMOOTHING, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } };
    MathSpring2 motionBlur = { OVERRIDE_SMOOTHING, { 0, 1 }, { 0, 1 }, { 0, 0 } };
    MathSpring2 tint = { OVERRIDE_SMOOTHING, { 0, 1 }, { 0, 1 }, { 0, 0 } };
    MathSpring3 tintColor = { OVERRIDE_SMOOTHING, { 1, 1, 1 }, { 1, 1, 1 }, { 0, 0, 0 } };
    PostProcFrame frame = {};
};

PostProcState s_state;

// Leaves the wave, fade, flag and mask fields alone; its callers deal with those.
void CopyBaseToFrame () {
    PostProcFrame & f = s_state.frame;
    const PostProcBase & b = s_state.base;
    f.bloom = b.bloom;
    f.bloomAddSmooth = b.addSmooth;
    f.motionBlur[0] = b.motionBlur[0];
    f.motionBlur[1] = b.motionBlur[1];
    f.tint[0] = b.tint[0];
    f.tint[1] = b.tint[1];
    for (unsigned i = 0; i < 3; ++i)
        f.tintColor[i] = b.tintColor[i];
}

void ColorFromBytes (float out[3], const uint8_t color[3]) {
    out[0] = color[2] / 255.0f;
    out[1] = color[1] / 255.0f;
    out[2] = color[0] / 255.0f;
}

template <unsigned TCount>
void SpringStop (MathSpring<TCount> * spring) {
    for (unsigned i = 0; i < TCount; ++i) {
        spring->position[i] = spring->target[i];
        spring->velocity[i] = 0;
    }
}

// A smoothing time for the spring step, which needs one above 0.
float Smoothing (float seconds) {
    // The comparison is false for a NaN as well, which therefore also becomes 1e-4.
    return seconds > 1e-4f ? seconds : 1e-4f;
}

} // namespace

const PostProcFrame & IPostProcGetFrame () {
    return s_state.frame;
}

void IPostProcResetValues () {
    // A fresh state has a frame of zeros, which would mean saturation 0. Copying the base brings
    // it to 1.
    s_state = PostProcState{};
    CopyBaseToFrame();
}

void PostProcReset () {
    s_state.base = BASE_DEFAULTS;
    // The override springs keep their old positions. With the flags cleared, the next blend call
    // of each effect starts its spring afresh.
    s_state.fade.position[0] = 0;
    s_state.fade.target[0] = 0;
    s_state.fade.velocity[0] = 0;
    s_state.frame.overrideFlags = 0;
    CopyBaseToFrame();
}

// Base values have no spring of their own: a change shows in full at the next update.
void PostProcSetBloom (float bloom, bool addSmooth) {
    s_state.base.bloom = bloom;
    s_state.base.addSmooth = addSmooth;
}

void PostProcSetTint (float amount, const uint8_t color[3], float saturation) {
    s_state.base.tint[0] = amount;
    s_state.base.tint[1] = saturation;
    ColorFromBytes(s_state.base.tintColor, color);
}

void PostProcFadeIn (float seconds) {
    s_state.fade.smoothingTime = Smoothing(seconds);
    // Position and velocity are kept, so a fade reversed halfway turns round from its current
    // weight without a jump.
    s_state.fade.target[0] = 1;
}

void PostProcFadeOut (float seconds) {
    s_state.fade.smoothingTime = Smoothing(seconds);
    s_state.fade.target[0] = 0;
    // With weight and target both at 0, the next update finds the fade idle and drops the flags.
    if (seconds <= 0) {
        s_state.fade.position[0] = 0;
        s_state.fade.velocity[0] = 0;
    }
}

void PostProcBlendBloom (float bloom) {
    PostProcFrame & f = s_state.frame;
    // The first call starts at the base bloom, so the picture does not jump. Later calls move the
    // target and let the spring run on.
    if (!(f.overrideFlags & POSTPROC_OVERRIDE_BLOOM)) {
        f.overrideFlags |= POSTPROC_OVERRIDE_BLOOM;
        s_state.bloom.position[0] = s_state.base.bloom;
        s_state.bloom.velocity[0] = 0;
    }
    s_state.bloom.target[0] = bloom;
}

void PostProcBlendWave (float amplitude, float frequency, float speed) {
    PostProcFrame & f = s_state.frame;
    MathSpring3 & wave = s_state.wave;
    wave.target[0] = amplitude;
    wave.target[1] = frequency;
    wave.target[2] = speed;
    if (!(f.overrideFlags & POSTPROC_OVERRIDE_WAVE)) {
        f.overrideFlags |= POSTPROC_OVERRIDE_WAVE;
        // Frequency and speed start at their targets, while the amplitude is put back to 0 so that
        // the wave grows from flat. Stopping the spring after setting the position would undo
        // that.
        SpringStop(&wave);
        wave.position[0] = 0;
        f.wavePhase = 0;
    }
}

void PostProcBlendMotionBlur (float strength, float parameter) {
    PostProcFrame & f = s_state.frame;
    s_state.motionBlur.target[0] = strength;
    s_state.motionBlur.target[1] = parameter;
    if (!(f.overrideFlags & POSTPROC_OVERRIDE_MOTION_BLUR)) {
        f.overrideFlags |= POSTPROC_OVERRIDE_MOTION_BLUR;
        SpringStop(&s_state.motionBlur);
    }
}

void PostProcBlendContrast (float strength, float contrast) {
    PostProcBlendMotionBlur(strength, contrast);
}

void PostProcBlendTint (float amount, const uint8_t color[3], float saturation) {
    PostProcFrame & f = s_state.frame;
    // Read before the flag is set, since the choice of colour and the spring start both depend on
    // it.
    bool starting = !(f.overrideFlags & POSTPROC_OVERRIDE_TINT);
    s_state.tint.target[0] = amount;
    s_state.tint.target[1] = saturation;
    if (color) {
        ColorFromBytes(s_state.tintColor.target, color);
    } else if (starting) {
        // A first call without a colour takes the base colour, not a target left over from an
        // earlier override.
        for (unsigned i = 0; i < 3; ++i)
            s_state.tintColor.target[i] = s_state.base.tintColor[i];
    }
    if (starting) {
        f.overrideFlags |= POSTPROC_OVERRIDE_TINT;
        SpringStop(&s_state.tint);
        SpringStop(&s_state.tintColor);
    }
}

// Works out the frame from base, overrides and weight. Blend calls and PostProcFadeIn belong
// before the same update: if it finds the weight and its target at 0, it clears the flags and the
// overrides are lost.
void PostProcUpdate (float seconds) {
    PostProcState & s = s_state;
    PostProcFrame & f = s.frame;
    const PostProcBase & b = s.base;
    f.activeMask = 0;
    MathSpringUpdate1(&s.fade, seconds);
    float weight = s.fade.position[0];
    // A fade that is just beginning also has a tiny weight, but its target of 1 keeps it out of
    // this branch.
    if (weight <= ACTIVE_EPSILON && s.fade.target[0] <= 0) {
        f.overrideFlags = 0;
        CopyBaseToFrame();
    } else {
        // The step above decided whether the fade is idle. An active one advances again, and the
        // blends below use this second weight.
        MathSpringUpdate1(&s.fade, seconds);
        weight = s.fade.position[0];
        if (f.overrideFlags & POSTPROC_OVERRIDE_WAVE) {
            MathSpringUpdate3(&s.wave, seconds);
            // The phase is summed from the current speed, so a change of speed bends the wave
            // without making it jump.
            f.wavePhase += seconds * s.wave.position[2];
        }
        f.bloomAddSmooth = b.addSmooth;
        if (f.overrideFlags & POSTPROC_OVERRIDE_BLOOM) {
            MathSpringUpdate1(&s.bloom, seconds);
            // Base 0.5, spring at 1.5 and weight 0.5 give 0.5 + 1.0 x 0.5 = 1.0.
            f.bloom = b.bloom + (s.bloom.position[0] - b.bloom) * weight;
        } else {
            f.bloom = b.bloom;
        }
        if (f.overrideFlags & POSTPROC_OVERRIDE_MOTION_BLUR)
            MathSpringUpdate2(&s.motionBlur, seconds);
        if (f.overrideFlags & POSTPROC_OVERRIDE_TINT)
            MathSpringUpdate2(&s.tint, seconds);
        for (unsigned i = 0; i < 2; ++i) {
            f.motionBlur[i] = (f.overrideFlags & POSTPROC_OVERRIDE_MOTION_BLUR) ? b.motionBlur[i] + (s.motionBlur.position[i] - b.motionBlur[i]) * weight : b.motionBlur[i];
            f.tint[i] = (f.overrideFlags & POSTPROC_OVERRIDE_TINT) ? b.tint[i] + (s.tint.position[i] - b.tint[i]) * weight : b.tint[i];
        }
        if (f.overrideFlags & POSTPROC_OVERRIDE_TINT) {
            MathSpringUpdate3(&s.tintColor, seconds);
            for (unsigned i = 0; i < 3; ++i)
                f.tintColor[i] += (s.tintColor.position[i] - f.tintColor[i]) * weight;
        } else {
            for (unsigned i = 0; i < 3; ++i)
                f.tintColor[i] = b.tintColor[i];
        }
    }
    f.fadeWeight = s.fade.position[0];
    f.fadeTarget = s.fade.target[0];
    // Copied whether or not a wave is running; the override flag tells if the values apply.
    f.waveAmplitude = s.wave.position[0];
    f.waveFrequency = s.wave.position[1];
    if (f.bloom > ACTIVE_EPSILON)
        f.activeMask |= POSTPROC_ACTIVE_BLOOM;
    if (f.motionBlur[0] > ACTIVE_EPSILON)
        f.activeMask |= POSTPROC_ACTIVE_MOTION_BLUR;
    // Lost saturation needs the tint pass even at amount 0: 0.97 sets the bit, 0.98 does not. The
    // wave has no bit here.
    if (f.tint[0] > ACTIVE_EPSILON || f.tint[1] < 0.98f)
        f.activeMask |= POSTPROC_ACTIVE_TINT;
}

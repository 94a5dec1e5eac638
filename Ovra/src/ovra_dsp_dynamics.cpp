// The level-shaping effects without delay lines: compressor, normaliser
// and distortion.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include <cmath>
#include <new>

using namespace ovra;

namespace {

// Scales each frame's active channels by the gain the level follower
// answers for that frame (given the frame and the active channels); the
// others pass, as does the whole block with none active.
template <class TFollower>
void FollowedGainBlock (DspState * state, const float * in, float * out, uint32_t frames, int channels, TFollower follow) {
    // The mask is read once for the block, so a channel is either scaled or passed through for all
    // of its frames.
    const uint32_t active = EffectActiveMask(state, channels);
    if (!active) {
        EffectCopyBlock(in, out, frames, channels);
        return;
    }
    // The follower runs once per frame, in order, because it carries its peak from one frame to
    // the next. Blocks with no active channel return above without running it, so the peak stands
    // still across them.
    for (uint32_t f = 0; f < frames; ++f) {
        const float * x = in + (size_t)f * (size_t)channels;
        float * y = out + (size_t)f * (size_t)channels;
        const float gain = follow(x, active);
        // The limit test must come before the shift: the mask has 16 bits, and shifting by 32 or
        // more would be undefined for a very wide block.
        for (int c = 0; c < channels; ++c)
            y[c] = (c < OVRA_EFFECT_CHANNELS && (active & (1u << c))) ? x[c] * gain : x[c];
    }
}

// Threshold, times and make-up are kept twice: as set, for GetParameter, and converted, for Read.
// m_gain is not a multiplier but the smoothed ratio of the level to the threshold, by which the
// output is divided; 1 or less means no reduction.
struct DspCompressor {
    // How far a peak falls per frame, on a linear scale: 10 / rate, so a full-scale peak reaches
    // zero in a tenth of a second (4800 frames at 48000 Hz).
    float m_peakFall;
    float m_attack, m_attackCoefficient;
    float m_release, m_releaseCoefficient;
    float m_threshold, m_thresholdLinear;
    float m_makeUp, m_makeUpLinear;
    float m_gain;
    float m_peaks[OVRA_EFFECT_CHANNELS];

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// The fields must be constructed before the defaults are applied, because the defaults are stored
// in them. The empty parentheses zero every field, so nothing is left unset if a later step fails.
OvraResult DspCompressor::Create(DspState * state) {
    auto * p = new (EffectFields<DspCompressor>(state)) DspCompressor();
    p->m_gain = 1.0f;
    OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        return result;
    for (float & peak : p->m_peaks)
        peak = 0.0f;
    p->m_gain = 1.0f;
    return ResultOk;
}

// Each set stores the raw value and its converted form together, so Read never has to call pow or
// exp. An unknown index still refreshes the peak fall and answers ResultOk.
OvraResult DspCompressor::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspCompressor>(state);
    int rate = 0;
    OvraResult result = EffectSampleRate(state, &rate);
    if (result != ResultOk)
        return result;
    p->m_peakFall = 10.0f / (float)rate;
    switch (index) {
        case 0:
            p->m_threshold = value;
            // Decibels to a linear factor: -20 dB gives 0.1 and 0 dB gives 1. The lowest
            // threshold, -60 dB, gives 0.001, so the division in Read has a divisor above zero.
            p->m_thresholdLinear = (float)std::pow(10.0, value / 20.0);
            break;
        case 1:
            p->m_attack = value;
            // One-pole coefficient per frame: 50 ms at 48000 Hz is 2400 frames, so exp(-1/2400),
            // about 0.99958. After those 2400 frames some 37% of the distance to the target is
            // left. A longer time moves the coefficient closer to 1.
            p->m_attackCoefficient = (float)std::exp(-1000.0 / ((double)value * rate));
            break;
        case 2:
            p->m_release = value;
            p->m_releaseCoefficient = (float)std::exp(-1000.0 / ((double)value * rate));
            break;
        case 3:
            p->m_makeUp = value;
            p->m_makeUpLinear = (float)std::pow(10.0, value / 20.0);
            break;
        default:
            break;
    }
    return ResultOk;
}

OvraResult DspCompressor::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspCompressor>(state);
    // The order here must match the cases of SetParameter and the rows of s_compressorParams. An
    // index outside it writes nothing and still answers ResultOk.
    const float values[] = { p->m_threshold, p->m_attack, p->m_release, p->m_makeUp };
    if (index >= 0 && index < 4)
        EffectWrite(values[index], "%.02f", outValue, text);
    return ResultOk;
}

OvraResult DspCompressor::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    // Without input nothing is written to out and the follower's state stays as it was.
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspCompressor>(state);
    // The loudest channel's falling peak drives a gain that attacks above
    // the threshold and releases below it.
    FollowedGainBlock(state, in, out, frames, channels, [p, channels] (const float * x, uint32_t active) {
        // Tracks one peak per active channel but yields a single gain for the frame, so the
        // balance between channels is kept. Inactive channels neither count towards the loudest
        // nor have their peaks lowered.
        float loudest = 0.0f;
        for (int c = 0; c < channels && c < OVRA_EFFECT_CHANNELS; ++c) {
            if (!(active & (1u << c)))
                continue;
            const float fallen = p->m_peaks[c] - p->m_peakFall;
            const float level = std::fabs(x[c]);
            // A rise is taken at once and a fall is gradual, so the gain doesn't follow the zero
            // crossings of a wave. As the level is never negative, it also stops the peak from
            // falling below zero.
            p->m_peaks[c] = level > fallen ? level : fallen;
            if (p->m_peaks[c] > loudest)
                loudest = p->m_peaks[c];
        }
        // With a threshold of -20 dB (0.1) and a peak of 0.5 the ratio is 5. Once m_gain has
        // settled there, the signal is divided by 5 and its peak comes out at 0.1, the threshold
        // itself.
        const float l = loudest / p->m_thresholdLinear;
        // The choice depends on whether the level is above the threshold, not on whether m_gain is
        // rising. A level that drops from 10 times the threshold to 5 times still moves at the
        // attack rate.
        const float k = l > 1.0f ? p->m_attackCoefficient : p->m_releaseCoefficient;
        p->m_gain = l + k * (p->m_gain - l);
        // At or below 1 the ratio is ignored. Dividing by it would boost quiet passages, and on
        // silence it would approach a division by zero.
        return p->m_gain <= 1.0f ? p->m_makeUpLinear : p->m_makeUpLinear / p->m_gain;
    });
    return ResultOk;
}

// A row's position is the parameter index used by SetParameter and GetParameter, so rows can't be
// reordered alone.
const DspParameterDesc s_compressorParams[] = {
    { -60.0f, 0.0f, 0.0f, "Threshold", "dB", "Compressor threshold [-60dB, 0dB]  Default = 0dB." },
    { 10.0f, 200.0f, 50.0f, "Attack", "ms", "Compressor attack time. [10ms,200ms]  Default = 50ms." },
    { 20.0f, 1000.0f, 50.0f, "Release", "ms", "Compressor release time. [10ms,1000ms]  Default = 50ms." },
    { 0.0f, 30.0f, 0.0f, "Make up gain", "dB", "Compressor make up gain [0dB, 30dB]  Default = 0dB." },
};

// Follows one peak shared by all active channels and amplifies by its inverse. m_rate is read
// once, at creation, and later sets turn the fade time into frames with it.
struct DspNormalize {
    float m_lowest;
    float m_maximum;
    float m_fade;
    float m_peakFall;
    float m_peak;
    int32_t m_rate;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

OvraResult DspNormalize::Create(DspState * state) {
    auto * p = new (EffectFields<DspNormalize>(state)) DspNormalize();
    p->m_peak = 1.0f;
    // The rate has to be known before the defaults are applied: with a rate of 0 SetParameter
    // would find no fade frames and choose the immediate fall.
    OvraResult result = EffectSampleRate(state, &p->m_rate);
    if (result != ResultOk)
        return result;
    return EffectApplyDefaults(state);
}

OvraResult DspNormalize::Reset(DspState * state) {
    // Starting from a full-scale peak means a gain of about 1, which then grows as the peak falls,
    // so quiet material fades up instead of jumping to its full boost.
    EffectFields<DspNormalize>(state)->m_peak = 1.0f;
    return ResultOk;
}

OvraResult DspNormalize::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspNormalize>(state);
    if (index == 0)
        p->m_fade = value;
    else if (index == 1)
        p->m_lowest = value;
    else if (index == 2)
        p->m_maximum = value;
    // The fall per frame that takes a peak from 1 to 0 over the fade time: 5000 ms at 48000 Hz is
    // 240000 frames, so 1/240000 each. A fade time of 0 gives a fall of 1, which drops a peak of
    // up to full scale to its floor in one frame.
    const double frames = (double)p->m_fade * p->m_rate * 0.001;
    p->m_peakFall = frames > 0.0 ? (float)(1.0 / frames) : 1.0f;
    return ResultOk;
}

OvraResult DspNormalize::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspNormalize>(state);
    const float values[] = { p->m_fade, p->m_lowest, p->m_maximum };
    if (index >= 0 && index < 3)
        EffectWrite(values[index], "%.02f", outValue, text);
    return ResultOk;
}

OvraResult DspNormalize::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspNormalize>(state);
    // One peak over the channels, falling to the lowest volume at most.
    FollowedGainBlock(state, in, out, frames, channels, [p, channels] (const float * x, uint32_t active) {
        // The peak falls before this frame's samples are compared with it, so a loud sample lowers
        // the gain of its own frame. The gain therefore has no attack time.
        p->m_peak -= p->m_peakFall;
        // The floor also limits the gain. With the defaults it is 0.1, which allows a gain of 10,
        // so the maximum of 20 is reached only when the lowest volume is set below 0.05.
        if (p->m_peak < p->m_lowest)
            p->m_peak = p->m_lowest;
        for (int c = 0; c < channels && c < OVRA_EFFECT_CHANNELS; ++c) {
            if ((active & (1u << c)) && std::fabs(x[c]) > p->m_peak)
                p->m_peak = std::fabs(x[c]);
        }
        // A peak of zero (lowest volume 0 on silence) answers the maximum.
        return p->m_peak * p->m_maximum < 1.0f ? p->m_maximum : 1.0f / p->m_peak;
    });
    return ResultOk;
}

const DspParameterDesc s_normalizeParams[] = {
    { 0.0f, 20000.0f, 5000.0f, "Fade in time", "seconds", "Time to ramp the silence to full in ms.  0.0 to 20000.0. Default = 5000.0." },
    { 0.0f, 1.0f, 0.1f, "Lowest volume", "", "Lower volume range threshold to ignore.  0.0 to 1.0.  Default = 0.1.  Raise higher to stop amplification of very quiet signals." },
    { 0.0f, 100000.0f, 20.0f, "Maximum amp", "x", "Maximum amplification allowed.  1.0 to 100000.0.  Default = 20.0.  1.0 = no amplifaction, higher values allow more boost." },
};

struct DspDistortion {
    float m_level;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int, float value);
    static OvraResult GetParameter (DspState * state, int, float * outValue, char * text);
};

OvraResult DspDistortion::Create(DspState * state) {
    new (EffectFields<DspDistortion>(state)) DspDistortion();
    return EffectApplyDefaults(state);
}

// With a single parameter the index is ignored, here and in GetParameter.
OvraResult DspDistortion::SetParameter(DspState * state, int, float value) {
    EffectFields<DspDistortion>(state)->m_level = value;
    return ResultOk;
}

OvraResult DspDistortion::GetParameter(DspState * state, int, float * outValue, char * text) {
    EffectWrite(EffectFields<DspDistortion>(state)->m_level, "%.02f", outValue, text);
    return ResultOk;
}

// The division is exact on every processor, so the curve is the same
// whatever the instruction set.
OvraResult DspDistortion::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    const uint32_t active = EffectActiveMask(state, channels);
    if (!active) {
        EffectCopyBlock(in, out, frames, channels);
        return ResultOk;
    }
    // The level sets the steepness k: 0 gives k = 0, which leaves samples unchanged, and 0.5 gives
    // k = 2. A level of 1 would divide by zero, so it takes a fixed large k instead.
    const float level = EffectFields<DspDistortion>(state)->m_level;
    const float k = level < 1.0f ? 2.0f * level / (1.0f - level) : 19994.682f;
    for (uint32_t f = 0; f < frames; ++f) {
        const float * x = in + (size_t)f * (size_t)channels;
        float * y = out + (size_t)f * (size_t)channels;
        // With k = 2 a sample of 0.5 becomes 3 * 0.5 / 2 = 0.75, while 1 stays 1. The sign is
        // kept, and as k isn't negative the divisor is at least 1.
        for (int c = 0; c < channels; ++c)
            y[c] = (c < OVRA_EFFECT_CHANNELS && (active & (1u << c))) ? (1.0f + k) * x[c] / (1.0f + k * std::fabs(x[c])) : x[c];
    }
    return ResultOk;
}

const DspParameterDesc s_distortionParams[] = {
    { 0.0f, 1.0f, 0.5f, "Level", "", "Distortion value.  0.0 to 1.0.  Default = 0.5." },
};

// The descriptions have static storage because their addresses are handed out and must stay valid
// after the functions return.
DspDescription s_compressor;
DspDescription s_normalize;
DspDescription s_distortion;

} // namespace

// Each call clears and refills the same static description. The callbacks are set after
// EffectDescribe, which would otherwise wipe them; the count of 4 must match the rows of the
// table.
const DspDescription * ovra::DspCompressorDescription() {
    DspDescription * d = &s_compressor;
    EffectDescribe(d, "Ovra Compressor", OVRA_DSP_TYPE_COMPRESSOR, sizeof(DspCompressor), 4, s_compressorParams);
    d->m_create = DspCompressor::Create;
    d->m_read = DspCompressor::Read;
    d->m_setParameter = DspCompressor::SetParameter;
    d->m_getParameter = DspCompressor::GetParameter;
    return d;
}

// Reset is a real callback here because the peak carries over between blocks and has to return to
// full scale.
const DspDescription * ovra::DspNormalizeDescription() {
    DspDescription * d = &s_normalize;
    EffectDescribe(d, "Ovra Normalize", OVRA_DSP_TYPE_NORMALIZE, sizeof(DspNormalize), 3, s_normalizeParams);
    d->m_create = DspNormalize::Create;
    d->m_release = EffectNoop;
    d->m_reset = DspNormalize::Reset;
    d->m_read = DspNormalize::Read;
    d->m_setParameter = DspNormalize::SetParameter;
    d->m_getParameter = DspNormalize::GetParameter;
    return d;
}

// Release and reset do nothing, since the effect owns no memory and keeps no signal from one frame
// to the next.
const DspDescription * ovra::DspDistortionDescription() {
    DspDescription * d = &s_distortion;
    EffectDescribe(d, "Ovra Distortion", OVRA_DSP_TYPE_DISTORTION, sizeof(DspDistortion), 1, s_distortionParams);
    d->m_create = DspDistortion::Create;
    d->m_release = EffectNoop;
    d->m_reset = EffectNoop;
    d->m_read = DspDistortion::Read;
    d->m_setParameter = DspDistortion::SetParameter;
    d->m_getParameter = DspDistortion::GetParameter;
    return d;
}

// "Ovra IT Echo": the two-channel echo of tracker modules, with a delay
// per side in float, a wet/dry ratio and feedback.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_memory.h"
#include <cstring>
#include <new>

using namespace ovra;

namespace {

// Runs one feedback delay line for each of the first two channels and copies further channels
// unchanged. SetParameter turns a delay in milliseconds into a float buffer; Read plays from the
// buffer and writes the input plus feedback into the same slot. A side's buffer, byte size, length
// and position belong together: a side with no buffer has length 0, and Read passes it through.
// The unit owns both buffers, which Release frees and Reset only silences.
struct DspItEcho {
    float m_wet;
    float m_feedback;
    float m_delay[2];
    bool m_pan;
    float * m_buffer[2];
    uint32_t m_bytes[2];
    uint32_t m_position[2];
    uint32_t m_length[2];
    int32_t m_rate;
    uint16_t m_previousMask;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Release (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

void ClearSide (DspItEcho * p, int side) {
    // The byte size is kept with the buffer, so the whole line is silenced whatever its delay.
    if (p->m_buffer[side])
        std::memset(p->m_buffer[side], 0, p->m_bytes[side]);
}

OvraResult DspItEcho::Reset(DspState * state) {
    auto * p = EffectFields<DspItEcho>(state);
    for (int side = 0; side < 2; ++side) {
        // Both sides restart at slot 0 with empty lines, so no echo from before the reset is
        // heard. Delays and levels stay as set.
        p->m_position[side] = 0;
        ClearSide(p, side);
    }
    return ResultOk;
}

OvraResult DspItEcho::Release(DspState * state) {
    auto * p = EffectFields<DspItEcho>(state);
    for (int side = 0; side < 2; ++side) {
        if (p->m_buffer[side])
            OVRA_FREE(p->m_buffer[side]);
        // Cleared after the free, so that a second Release or a later Read finds no buffer instead
        // of a dangling pointer.
        p->m_buffer[side] = nullptr;
        p->m_bytes[side] = 0;
        p->m_length[side] = 0;
    }
    return ResultOk;
}

OvraResult DspItEcho::Create(DspState * state) {
    auto * p = new (EffectFields<DspItEcho>(state)) DspItEcho();
    // With all bits set, a first speaker mask that has both side bits on counts as no change, and
    // Read clears nothing.
    p->m_previousMask = 0xFFFF;
    // A unit whose create fails is freed without its release.
    const OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        Release(state);
    return result;
}

OvraResult DspItEcho::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspItEcho>(state);
    const float oldDelay[2] = { p->m_delay[0], p->m_delay[1] };
    // Asked first because the lengths need the rate. On failure the new value has not been stored.
    OvraResult result = EffectSampleRate(state, &p->m_rate);
    if (result != ResultOk)
        return result;
    CEffectLock lock(state);
    switch (index) {
        case 0:
            p->m_wet = value / 100.0f;
            break;
        case 1:
            p->m_feedback = value / 100.0f;
            break;
        case 2:
        case 3:
            p->m_delay[index - 2] = value;
            break;
        case 4:
            p->m_pan = value >= 0.5f;
            break;
        default:
            break;
    }
    bool replaced = false;
    for (int side = 0; side < 2; ++side) {
        // Both tests are needed. A side without a buffer, as after a failed allocation, is tried
        // again on any parameter, while a wet or feedback change leaves running echoes intact.
        if (p->m_delay[side] == oldDelay[side] && p->m_buffer[side])
            continue;
        if (p->m_buffer[side])
            OVRA_FREE(p->m_buffer[side]);
        p->m_buffer[side] = nullptr;
        p->m_bytes[side] = 0;
        // Whole frames, rounded down: 500 ms at 48000 Hz gives 24000, and 1 ms at 44100 Hz gives
        // 44. A delay still at 0 gives length 0, and the side stays without a buffer.
        p->m_length[side] = (uint32_t)((int64_t)(p->m_delay[side] * (float)p->m_rate) / 1000);
        if (!p->m_length[side])
            continue;
        p->m_buffer[side] = static_cast<float *>(OVRA_ALLOC_RAW(p->m_length[side] * (uint32_t)sizeof(float)));
        if (!p->m_buffer[side]) {
            // Back to 0, so that the length does not describe a buffer that was never obtained.
            p->m_length[side] = 0;
            return ResultOutOfMemory;
        }
        p->m_bytes[side] = p->m_length[side] * (uint32_t)sizeof(float);
        replaced = true;
    }
    // The new memory is raw and the old position may lie past the end of a shorter line, so both
    // are reset before the lock is released. This also empties the other side, even when its delay
    // did not change.
    if (replaced)
        Reset(state);
    return ResultOk;
}

OvraResult DspItEcho::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspItEcho>(state);
    switch (index) {
        case 0:
            // Kept as a fraction and reported in percent: 0.5 comes back as 50.
            EffectWrite(p->m_wet * 100.0f, "%.1f", outValue, text);
            break;
        case 1:
            EffectWrite(p->m_feedback * 100.0f, "%.1f", outValue, text);
            break;
        case 2:
        case 3:
            EffectWrite(p->m_delay[index - 2], "%.02f", outValue, text);
            break;
        case 4:
            EffectWriteText(p->m_pan ? 1.0f : 0.0f, p->m_pan ? "on" : "off", outValue, text);
            break;
        default:
            break;
    }
    return ResultOk;
}

OvraResult DspItEcho::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspItEcho>(state);
    const int sides = channels < 2 ? channels : 2;
    const uint16_t mask = state->m_speakerMask;
    // A side whose speaker bit has flipped starts with an empty line, so it does not replay sound
    // stored before the switch. The XOR leaves just the changed bits.
    if (mask != p->m_previousMask) {
        for (int side = 0; side < sides; ++side) {
            if ((mask ^ p->m_previousMask) & (1u << side))
                ClearSide(p, side);
        }
        p->m_previousMask = mask;
    }
    const uint32_t active = EffectActiveMask(state, sides);
    if (!active) {
        EffectCopyBlock(in, out, frames, channels);
        return ResultOk;
    }
    // This settles the third channel and beyond; the loop below then overwrites the first two.
    if (channels > 2)
        EffectCopyBlock(in, out, frames, channels);
    const float wet = p->m_wet, feedback = p->m_feedback;
    for (int side = 0; side < sides; ++side) {
        float * line = p->m_buffer[side];
        if (!(active & (1u << side)) || !line || !p->m_length[side]) {
            for (uint32_t f = 0; f < frames; ++f)
                out[(size_t)f * (size_t)channels + (size_t)side] = in[(size_t)f * (size_t)channels + (size_t)side];
            continue;
        }
        uint32_t pos = p->m_position[side];
        const uint32_t length = p->m_length[side];
        for (uint32_t f = 0; f < frames; ++f) {
            const size_t i = (size_t)f * (size_t)channels + (size_t)side;
            // Held in a local because out[i] is written before the line is fed, which keeps the
            // input intact when both pointers name one buffer.
            const float x = in[i];
            // The slot holds what was stored length frames ago. With wet and feedback at 0.5, a
            // single 1.0 comes out as 0.5 at once, 0.5 after one delay, 0.25 after two and 0.125
            // after three.
            out[i] = x * (1.0f - wet) + wet * line[pos];
            // At a feedback of 1 the stored value returns undiminished, so the echoes do not fade.
            line[pos] = x + line[pos] * feedback;
            if (++pos >= length)
                pos = 0;
        }
        // Carried to the next block, so an echo may be longer than a block.
        p->m_position[side] = pos;
    }
    return ResultOk;
}

// The two delay rows must stay neighbours at indexes 2 and 3, left before right, because the code
// reaches m_delay through index - 2.
const DspParameterDesc s_itEchoParams[] = {
    { 0.0f, 100.0f, 50.0f, "WetDryMix", "", "Ratio of wet (processed) signal to dry (unprocessed) signal. Must be in the range from 0.0 through 100.0 (all wet). The default value is 50." },
    { 0.0f, 100.0f, 50.0f, "Feedback", "%", "Percentage of output fed back into input, in the range from 0.0 through 100.0. The default value is 50." },
    { 1.0f, 2000.0f, 500.0f, "LeftDelay", "ms", "Delay for left channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 ms." },
    { 1.0f, 2000.0f, 500.0f, "RightDelay", "ms", "Delay for right channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 ms." },
    { 0.0f, 1.0f, 0.0f, "PanDelay", "", "Value that specifies whether to swap left and right delays with each successive echo. The default value is zero, meaning no swap. Possible values are defined as 0.0 (equivalent to FALSE) and 1.0 (equivalent to TRUE)." },
};

DspDescription s_itEcho;

} // namespace

const DspDescription * ovra::DspItEchoDescription() {
    DspDescription * d = &s_itEcho;
    EffectDescribe(d, "Ovra IT Echo", OVRA_DSP_TYPE_ITECHO, sizeof(DspItEcho), 5, s_itEchoParams);
    d->m_create = DspItEcho::Create;
    // Needed because the buffers lie outside the block whose size is given to EffectDescribe.
    d->m_release = DspItEcho::Release;
    d->m_reset = DspItEcho::Reset;
    d->m_read = DspItEcho::Read;
    d->m_setParameter = DspItEcho::SetParameter;
    d->m_getParameter = DspItEcho::GetParameter;
    return d;
}

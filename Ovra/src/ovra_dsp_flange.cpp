// "Ovra Flange": one tap sweeping a short 16-bit delay ring, with dry
// and wet levels.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <new>

using namespace ovra;

namespace {

// Mixes active channels with a copy of themselves whose delay sweeps up and down. Read drives it:
// for each frame it reads the ring at a moving tap, stores the input as 16-bit, mixes, then
// advances the ring position, tap and phase, which the channels share. SetParameter sizes the ring
// from the depth and turns the rate into a phase step. The last function fills the description
// through which the callbacks are reached.
struct DspFlange {
    float m_depth;
    float m_dry;
    float m_wet;
    float m_rate;
    EffectDelayLine m_line;
    float m_tap;
    float m_phase;
    float m_step;
    int32_t m_sampleRate;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Release (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

OvraResult DspFlange::Reset(DspState * state) {
    EffectDelayLineReset(&EffectFields<DspFlange>(state)->m_line);
    return ResultOk;
}

OvraResult DspFlange::Release(DspState * state) {
    EffectDelayLineRelease(&EffectFields<DspFlange>(state)->m_line);
    return ResultOk;
}

// 40 ms of the output's frames.
OvraResult DspFlange::Create(DspState * state) {
    // Value-initialisation zeroes the fields, so the sweep starts with tap and phase at 0.
    auto * p = new (EffectFields<DspFlange>(state)) DspFlange();
    return EffectDelayLineOpen(state, &p->m_line, &p->m_sampleRate, false, 40, DspFlange::Release);
}

OvraResult DspFlange::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspFlange>(state);
    // Kept to tell a real depth change from a repeat, so that setting dry, wet or rate leaves an
    // already sized ring alone.
    const float oldDepth = p->m_depth;
    CEffectLock lock(state);
    switch (index) {
        case 0:
            p->m_dry = value;
            break;
        case 1:
            p->m_wet = value;
            break;
        case 2:
            p->m_depth = value;
            break;
        case 3:
            p->m_rate = value;
            break;
        default:
            break;
    }
    // The ring spans depth times 10 ms.
    if (p->m_depth != oldDepth || !p->m_line.m_length)
        EffectDelayLineSetLength(&p->m_line, (uint32_t)((double)p->m_sampleRate * p->m_depth * 10.0 * 0.001));
    // Cycles per frame: 0.1 Hz at 48000 Hz gives one sweep in 480000 frames. With a sample rate of
    // 0 the division is avoided and the sweep stands still.
    p->m_step = p->m_sampleRate ? p->m_rate / (float)p->m_sampleRate : 0.0f;
    return ResultOk;
}

OvraResult DspFlange::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspFlange>(state);
    switch (index) {
        case 0:
        case 1: {
            const float v = index == 0 ? p->m_dry : p->m_wet;
            // The text shows a percentage while the caller gets the stored fraction: 0.45 prints
            // as 45.0 and returns 0.45.
            EffectWrite(v * 100.0f, "%.1f", nullptr, text);
            if (outValue)
                *outValue = v;
            break;
        }
        case 2:
            EffectWrite(p->m_depth, "%.02f", outValue, text);
            break;
        case 3:
            EffectWrite(p->m_rate, "%.02f", outValue, text);
            break;
        default:
            break;
    }
    return ResultOk;
}

// Full scale and past it are held at the 16-bit limits.
int16_t Store16 (float x) {
    // 1.0 scales to 32768, one past the largest int16_t, so the range is tested before the cast,
    // which is undefined for values that do not fit. A NaN fails both tests and ends as -32768.
    const float v = x * 32768.0f;
    if (v >= 32767.0f)
        return 32767;
    if (v > -32768.0f)
        return (int16_t)v;
    return -32768;
}

OvraResult DspFlange::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspFlange>(state);
    EffectDelayLine & line = p->m_line;
    const uint32_t length = line.m_length;
    const uint32_t active = EffectActiveMask(state, channels);
    const bool holds = EffectDelayLineHolds(&line, channels);
    // The input goes through as it is, and the sweep stays where it was.
    if (!holds || !active) {
        EffectCopyBlock(in, out, frames, channels);
        return ResultOk;
    }
    const float depth = p->m_depth, dry = p->m_dry, wet = p->m_wet;
    const size_t stride = (size_t)channels;
    for (uint32_t f = 0; f < frames; ++f) {
        const float * x = in + (size_t)f * stride;
        float * y = out + (size_t)f * stride;
        const uint32_t position = line.m_position;
        // The tap counts forward from the oldest frame, so the delay is length minus tap and a
        // growing tap shortens it.
        const uint32_t n = (uint32_t)p->m_tap;
        const float frac = p->m_tap - (float)n;
        const int16_t * r = line.m_ring + (size_t)((n + position) % length) * stride;
        int16_t * write = line.m_ring + (size_t)position * stride;
        for (int c = 0; c < channels; ++c) {
            // The count test comes first because a shift by 32 or more is undefined.
            if (c >= 16 || !(active & (1u << c))) {
                y[c] = x[c];
                continue;
            }
            const float a = r[c], b = r[stride + (size_t)c];
            // Stored only after a and b are read: at a tap of 0 the read slot is the write slot,
            // and it must still give the oldest frame.
            write[c] = Store16(x[c]);
            y[c] = wet * (a / 32768.0f * (1.0f - frac) + frac * b / 32768.0f) + dry * x[c];
        }
        // Frame 0 is repeated just past the end, so the second interpolation point of the last
        // frame needs no wrap. The copy must follow each rewrite of slot 0.
        if (position == 0)
            std::memcpy(line.m_ring + (size_t)length * stride, line.m_ring, stride * sizeof(int16_t));
        line.m_position = position + 1 >= length ? 0 : position + 1;
        // A cosine a quarter cycle back is a sine, so the tap swings between 0 and (length - 1) x
        // depth. At 48000 Hz and depth 0.5 the ring is 240 frames and the tap peaks at 119.5.
        p->m_tap = (TableCos(p->m_phase - 0.25f) + 1.0f) * (float)(length - 1) * depth / 2.0f;
        p->m_phase += p->m_step;
        if (p->m_phase >= 1.0f)
            p->m_phase -= 1.0f;
    }
    return ResultOk;
}

// The row order is the index that SetParameter and GetParameter switch on.
const DspParameterDesc s_flangeParams[] = {
    { 0.0f, 1.0f, 0.45f, "Drymix", "%", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.45." },
    { 0.0f, 1.0f, 0.55f, "Wetmix", "%", "Volume of flange signal to pass to output.  0.0 to 1.0. Default = 0.55." },
    { 0.01f, 1.0f, 1.0f, "Depth", "", "Flange depth.  0.01 to 1.0.  Default = 1.0." },
    { 0.0f, 20.0f, 0.1f, "Rate", "hz", "Flange speed in hz.  0.0 to 20.0.  Default = 0.1." },
};

DspDescription s_flange;

} // namespace

const DspDescription * ovra::DspFlangeDescription() {
    DspDescription * d = &s_flange;
    EffectDescribe(d, "Ovra Flange", OVRA_DSP_TYPE_FLANGE, sizeof(DspFlange), 4, s_flangeParams);
    d->m_create = DspFlange::Create;
    d->m_release = DspFlange::Release;
    d->m_reset = DspFlange::Reset;
    d->m_read = DspFlange::Read;
    d->m_setParameter = DspFlange::SetParameter;
    d->m_getParameter = DspFlange::GetParameter;
    return d;
}

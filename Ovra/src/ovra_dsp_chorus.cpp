// "Ovra Chorus": a 16-bit delay ring read by three taps a quarter cycle
// apart, with dry and wet levels and feedback.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <new>

using namespace ovra;

namespace {

// The taps are kept as distances in frames ahead of the write position. A tap at n reads what was
// written length - n frames ago, so a larger tap value means a shorter delay. m_phase counts
// cycles from 0 to 1, and m_step is the part of a cycle covered in one frame.
struct DspChorus {
    float m_depth;
    float m_dry;
    float m_wet[3];
    float m_feedback;
    float m_delay;
    float m_rate;
    EffectDelayLine m_line;
    float m_tap[3];
    float m_phase;
    float m_step;
    int32_t m_sampleRate;
    uint16_t m_previousMask;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Release (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// Goes to the delay line alone; parameters, taps and phase keep their values.
OvraResult DspChorus::Reset(DspState * state) {
    EffectDelayLineReset(&EffectFields<DspChorus>(state)->m_line);
    return ResultOk;
}

OvraResult DspChorus::Release(DspState * state) {
    EffectDelayLineRelease(&EffectFields<DspChorus>(state)->m_line);
    return ResultOk;
}

// 200 ms of the wider of the output's and the input's frames.
OvraResult DspChorus::Create(DspState * state) {
    auto * p = new (EffectFields<DspChorus>(state)) DspChorus();
    // Starts with every bit set, so the first Read sees the channels missing from the speaker mask
    // as changed.
    p->m_previousMask = 0xFFFF;
    return EffectDelayLineOpen(state, &p->m_line, &p->m_sampleRate, true, 200, DspChorus::Release);
}

OvraResult DspChorus::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspChorus>(state);
    const float oldDelay = p->m_delay;
    // Held until the method returns, so the new value, the ring length and the step change
    // together under one lock.
    CEffectLock lock(state);
    switch (index) {
        case 0:
            p->m_dry = value;
            break;
        case 1:
        case 2:
        case 3:
            p->m_wet[index - 1] = value;
            break;
        case 4:
            p->m_delay = value;
            break;
        case 5:
            p->m_rate = value;
            break;
        case 6:
            p->m_depth = value;
            break;
        case 7:
            p->m_feedback = value;
            break;
        default:
            break;
    }
    // The first set sizes the ring whatever the delay (a unit's fields
    // start at zero, and so would a delay of 0).
    if (p->m_delay != oldDelay || !p->m_line.m_length)
        EffectDelayLineSetLength(&p->m_line, 2u * (uint32_t)((double)p->m_delay * p->m_sampleRate * 0.001));
    // Hertz over sample rate gives cycles per frame. A sample rate of 0 gives a step of 0 and a
    // still modulation instead of a division by zero.
    p->m_step = p->m_sampleRate ? p->m_rate / (float)p->m_sampleRate : 0.0f;
    return ResultOk;
}

OvraResult DspChorus::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspChorus>(state);
    // The order must match the indices in SetParameter and the rows of s_chorusParams. An index
    // outside 0 to 7 writes nothing and still returns ResultOk.
    const float values[] = { p->m_dry, p->m_wet[0], p->m_wet[1], p->m_wet[2], p->m_delay, p->m_rate, p->m_depth, p->m_feedback };
    if (index >= 0 && index < 8)
        EffectWrite(values[index], "%.02f", outValue, text);
    return ResultOk;
}

// The two comparisons keep out-of-range values away from the cast, which would be undefined for
// them. In between, the cast drops the fraction, so 1.9 becomes 1. A NaN fails both comparisons
// and gives -32768.
int16_t Limit16 (float v) {
    if (v >= 32767.0f)
        return 32767;
    if (v > -32768.0f)
        return (int16_t)v;
    return -32768;
}

OvraResult DspChorus::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspChorus>(state);
    EffectDelayLine & line = p->m_line;
    const uint32_t length = line.m_length;
    const bool holds = EffectDelayLineHolds(&line, channels);
    const uint16_t mask = state->m_speakerMask;
    if (mask != p->m_previousMask) {
        if (holds) {
            // A channel whose speaker bit flipped has its column of the ring cleared, so that old
            // sound does not come back with it. The loop runs to length inclusive because the ring
            // has one extra row there, the copy of row 0.
            for (int c = 0; c < channels && c < 16; ++c) {
                if (!((mask ^ p->m_previousMask) & (1u << c)))
                    continue;
                for (uint32_t f = 0; f <= length; ++f)
                    line.m_ring[(size_t)f * (size_t)channels + (size_t)c] = 0;
            }
        }
        p->m_previousMask = mask;
    }
    const uint32_t active = EffectActiveMask(state, channels);
    if (!holds || !active) {
        EffectCopyBlock(in, out, frames, channels);
        return ResultOk;
    }
    // The ring is twice the delay, so half of it is the delay itself. At 48000 Hz and 40 ms the
    // length is 3840 and half is 1920; a depth of 0.03 moves each tap between 1920 and 2035.2, a
    // delay between 40 and 37.6 ms.
    const uint32_t half = length / 2;
    const float g = p->m_depth / 2.0f;
    const float dry = p->m_dry, feedback = p->m_feedback;
    const size_t stride = (size_t)channels;
    for (uint32_t f = 0; f < frames; ++f) {
        const float * x = in + (size_t)f * stride;
        float * y = out + (size_t)f * stride;
        const uint32_t position = line.m_position;
        size_t row[3];
        float frac[3];
        for (int k = 0; k < 3; ++k) {
            // The whole part picks the row and the rest weighs it against the next row. The modulo
            // is needed because a deep modulation can carry a tap past the ring's end: at depth 1
            // it reaches one and a half lengths.
            const uint32_t n = (uint32_t)p->m_tap[k];
            frac[k] = p->m_tap[k] - (float)n;
            row[k] = (size_t)((n + position) % length) * stride;
        }
        int16_t * write = line.m_ring + (size_t)position * stride;
        for (int c = 0; c < channels; ++c) {
            if (c >= 16 || !(active & (1u << c))) {
                y[c] = x[c];
                continue;
            }
            // The sum is kept in 16-bit units so that ring samples enter it as stored; the
            // division for y[c] brings it back to float range.
            float a = dry * x[c] * 32768.0f;
            for (int k = 0; k < 3; ++k) {
                const int16_t * r = line.m_ring + row[k] + (size_t)c;
                // Linear interpolation between a frame and the one after it, same channel: samples
                // 100 and 200 with a fraction of 0.25 give 125.
                a += p->m_wet[k] * (r[0] * (1.0f - frac[k]) + frac[k] * r[stride]);
            }
            // The write follows the tap reads, since a tap may fall on this very row and needs its
            // old content. Feedback takes the whole mix, dry part included. The input is last used
            // here, before y[c] is set, so in and out may be the same buffer.
            write[c] = Limit16(feedback * a + x[c] * 32767.0f);
            y[c] = a / 32767.0f;
        }
        // Row length mirrors row 0. A tap on the last row reads its neighbour from there, without
        // a wrap test in the inner loop.
        if (position == 0) {
            for (int c = 0; c < channels && c < 16; ++c) {
                if (active & (1u << c))
                    line.m_ring[(size_t)length * stride + (size_t)c] = line.m_ring[(size_t)c];
            }
        }
        line.m_position = position + 1 >= length ? 0 : position + 1;
        const float spread = (float)length * g;
        // These positions serve the next frame; a new unit begins with its taps at 0.
        p->m_tap[0] = (float)half + spread * (TableCos(p->m_phase - 0.25f) + 1.0f);
        p->m_tap[1] = (float)half + spread * (TableCos(p->m_phase) + 1.0f);
        p->m_tap[2] = (float)half + spread * (TableCos(p->m_phase + 0.25f) + 1.0f);
        p->m_phase += p->m_step;
        if (p->m_phase >= 1.0f)
            p->m_phase -= 1.0f;
    }
    return ResultOk;
}

// Rows are in index order, and their number must agree with the 8 given to EffectDescribe.
const DspParameterDesc s_chorusParams[] = {
    { 0.0f, 1.0f, 0.5f, "Dry mix", "", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.5." },
    { 0.0f, 1.0f, 0.5f, "Wet mix tap 1", "", "Volume of 1st chorus tap.  0.0 to 1.0.  Default = 0.5." },
    { 0.0f, 1.0f, 0.5f, "Wet mix tap 2", "", "Volume of 2nd chorus tap. This tap is 90 degrees out of phase of the first tap.  0.0 to 1.0.  Default = 0.5." },
    { 0.0f, 1.0f, 0.5f, "Wet mix tap 3", "", "Volume of 3rd chorus tap. This tap is 90 degrees out of phase of the second tap.  0.0 to 1.0.  Default = 0.5." },
    { 0.0f, 100.0f, 40.0f, "Delay", "ms", "Chorus delay in ms.  0.1 to 100.0.  Default = 40.0 ms." },
    { 0.0f, 20.0f, 0.8f, "Rate", "hz", "Chorus modulation rate in hz.  0.0 to 20.0.  Default = 0.8 hz." },
    { 0.0f, 1.0f, 0.03f, "Depth", "", "Chorus modulation depth.  0.0 to 1.0.  Default = 0.03." },
    { 0.0f, 1.0f, 0.0f, "Feedback", "", "Chorus feedback.  Controls how much of the wet signal gets fed back into the chorus buffer.  0.0 to 1.0.  Default = 0.0." },
};

DspDescription s_chorus;

} // namespace

// Fills the one static description again at each call and returns the same pointer.
const DspDescription * ovra::DspChorusDescription() {
    DspDescription * d = &s_chorus;
    EffectDescribe(d, "Ovra Chorus", OVRA_DSP_TYPE_CHORUS, sizeof(DspChorus), 8, s_chorusParams);
    d->m_create = DspChorus::Create;
    d->m_release = DspChorus::Release;
    d->m_reset = DspChorus::Reset;
    d->m_read = DspChorus::Read;
    d->m_setParameter = DspChorus::SetParameter;
    d->m_getParameter = DspChorus::GetParameter;
    return d;
}

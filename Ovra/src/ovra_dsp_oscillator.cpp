// The tone generator: writes one channel of a waveform in place of its
// input.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include <cmath>
#include <cstdlib>
#include <new>

using namespace ovra;

namespace {

// Generates one of six waveforms sample by sample, using the input for nothing but a null test.
// SetParameter turns the frequency into a step per frame; Read takes each sample from the current
// state and then moves that state on, so a waveform carries over from block to block. The range of
// the phase depends on the waveform, and the direction matters to the square and triangle alone.
constexpr float OSCILLATOR_TWO_PI = 6.28318530717958647692f;

// Indexed by m_type, so the order must match the cases in Read, where noise is the default case.
const char * const s_waveNames[] = { "sine", "square", "saw up", "saw down", "triangle", "noise" };

struct DspOscillator {
    // Cycles per frame: 220 Hz at 48000 Hz gives about 0.00458.
    float m_step;
    int32_t m_type;
    float m_frequency;
    int32_t m_direction;
    // Radians for the sine, cycles for the others.
    float m_phase;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

OvraResult DspOscillator::Create(DspState * state) {
    new (EffectFields<DspOscillator>(state)) DspOscillator();
    return EffectApplyDefaults(state);
}

OvraResult DspOscillator::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspOscillator>(state);
    // The fraction is dropped, so 2.9 selects type 2.
    if (index == 0)
        p->m_type = (int32_t)value;
    else if (index == 1)
        p->m_frequency = value;
    else
        return ResultOk;
    p->m_direction = 1;
    int rate = 0;
    OvraResult result = EffectSampleRate(state, &rate);
    if (result != ResultOk)
        return result;
    p->m_step = p->m_frequency / (float)rate;
    return ResultOk;
}

OvraResult DspOscillator::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspOscillator>(state);
    if (index == 0) {
        if (outValue)
            *outValue = (float)p->m_type;
        // Keeps the lookup inside the six names. A type outside them still reports its number, set
        // just above.
        if (p->m_type >= 0 && p->m_type < 6)
            EffectWriteText((float)p->m_type, s_waveNames[p->m_type], outValue, text);
    } else if (index == 1) {
        EffectWrite(p->m_frequency, "%.02f", outValue, text);
    }
    return ResultOk;
}

OvraResult DspOscillator::Read(DspState * state, float * in, float * out, uint32_t frames, int, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspOscillator>(state);
    const float s = p->m_step;
    for (uint32_t f = 0; f < frames; ++f) {
        switch (p->m_type) {
            case 0:
                out[f] = std::sin(p->m_phase);
                // The step is turned into radians here. One subtraction is enough to wrap while
                // the frequency is below the sample rate, and a small phase keeps its float
                // precision.
                p->m_phase += OSCILLATOR_TWO_PI * s;
                if (p->m_phase >= OSCILLATOR_TWO_PI)
                    p->m_phase -= OSCILLATOR_TWO_PI;
                break;
            case 1:
                out[f] = (float)p->m_direction;
                p->m_phase += s;
                if (p->m_phase >= 1.0f) {
                    p->m_direction = -p->m_direction;
                    p->m_phase -= 1.0f;
                }
                break;
            case 2:
            case 3:
                // Maps a phase of 0 to 1 onto -1 to 1, mirrored for type 3: at 0.25 the rising saw
                // gives -0.5 and the falling one 0.5.
                out[f] = p->m_type == 2 ? 2.0f * p->m_phase - 1.0f : 1.0f - 2.0f * p->m_phase;
                p->m_phase += s;
                if (p->m_phase >= 1.0f)
                    p->m_phase -= 1.0f;
                break;
            case 4: {
                out[f] = p->m_phase;
                const float next = p->m_phase + 2.0f * (float)p->m_direction * s;
                // A step that would leave the range only turns the direction, so the sample at the
                // turn is sent twice. With a step of 0.005, 0.995 would become 1.005; it stays at
                // 0.995 and then falls to 0.985.
                if (next > 1.0f || next < -1.0f)
                    p->m_direction = -p->m_direction;
                else
                    p->m_phase = next;
                break;
            }
            default:
                // The remainder runs from 0 to 32767, so the result covers -1.0 up to just under
                // 1.0.
                out[f] = (float)(std::rand() % 32768) / 16384.0f - 1.0f;
                break;
        }
    }
    return ResultOk;
}

const DspParameterDesc s_oscillatorParams[] = {
    { 0.0f, 5.0f, 0.0f, "Oscillator type", "", "Select a waveform type" },
    { 1.0f, 22000.0f, 220.0f, "Frequency", "hz", "Playback frequency of tone, for example music note A above middle C is 440.0." },
};

DspDescription s_oscillator;

} // namespace

const DspDescription * ovra::DspOscillatorDescription() {
    DspDescription * d = &s_oscillator;
    EffectDescribe(d, "Ovra Oscillator", OVRA_DSP_TYPE_OSCILLATOR, sizeof(DspOscillator), 2, s_oscillatorParams);
    // Read fills one float per frame and ignores the channel count, so the description has to ask
    // for a single channel.
    d->m_channels = 1;
    d->m_create = DspOscillator::Create;
    // The unit owns nothing beyond its fields, so there is nothing to free.
    d->m_release = EffectNoop;
    d->m_read = DspOscillator::Read;
    d->m_setParameter = DspOscillator::SetParameter;
    d->m_getParameter = DspOscillator::GetParameter;
    return d;
}

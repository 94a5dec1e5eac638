// "Ovra Reverb": a stereo network of eight damped feedback combs and four
// all-passes a side, with width and a freeze mode.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include <cmath>
#include <cstring>
#include <new>

using namespace ovra;

namespace {

constexpr int REVERB_COMBS = 8;
constexpr int REVERB_ALLPASSES = 4;
// Extra samples given to the second side's delay lines, so that a line and its twin differ in
// length: the first comb holds 1116 samples on the left and 1139 on the right.
constexpr int REVERB_STEREO_SPREAD = 23;
constexpr int s_combSizes[REVERB_COMBS] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int s_allpassSizes[REVERB_ALLPASSES] = { 556, 441, 341, 225 };

// Has to count just what build() hands out, because the result sizes m_buffers at compile time.
// The combs take 22232 samples and the all-passes 3218, so a model carries 25450 floats inside
// itself. Changing a size table resizes the buffer with it.
constexpr int TotalSamples () {
    int total = 0;
    for (int s : s_combSizes)
        total += 2 * s + REVERB_STEREO_SPREAD;
    for (int s : s_allpassSizes)
        total += 2 * s + REVERB_STEREO_SPREAD;
    return total;
}

// Zero and denormal values (no exponent bits) read as zero.
float Flush (float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    // Infinity and NaN have exponent bits set, so they come through unchanged; only tiny values
    // are cut, which keeps a fading tail from circulating as denormals.
    return (bits & 0x7F800000u) ? v : 0.0f;
}

struct ReverbComb {
    float m_feedback;
    float m_store;
    float m_damp1;
    float m_damp2;
    float * m_buffer;
    int32_t m_size;
    int32_t m_index;

    // The slot is read before it is overwritten, so the output is the input of m_size steps ago
    // plus its echoes. What goes back in first passes a one-pole lowpass held in m_store; update()
    // keeps m_damp1 + m_damp2 at 1, so damping dulls the echoes without changing the loop's gain
    // at 0 Hz.
    float step (float x) {
        const float out = Flush(m_buffer[m_index]);
        m_store = Flush(out * m_damp2 + m_store * m_damp1);
        m_buffer[m_index] = x + m_store * m_feedback;
        if (++m_index >= m_size)
            m_index = 0;
        return out;
    }
};

struct ReverbAllpass {
    float m_feedback;
    float * m_buffer;
    int32_t m_size;
    int32_t m_index;

    // The delayed value goes out with the input subtracted, while the slot keeps the input plus
    // the delayed value times m_feedback. build() sets that to 0.5 and update() leaves it alone,
    // so freeze mode does not touch the all-passes.
    float step (float x) {
        const float b = Flush(m_buffer[m_index]);
        m_buffer[m_index] = x + b * m_feedback;
        if (++m_index >= m_size)
            m_index = 0;
        return b - x;
    }
};

// The combs and all-passes point into this object's own m_buffers, so a byte copy of a built model
// would still read and write the old one's memory.
struct Model {
    float m_inputGain;
    float m_roomSize, m_feedback;
    float m_damp, m_effectiveDamp;
    float m_wet, m_wet1, m_wet2;
    float m_dry;
    float m_width;
    float m_mode;
    ReverbComb m_combs[2][REVERB_COMBS];
    ReverbAllpass m_allpasses[2][REVERB_ALLPASSES];
    float m_buffers[TotalSamples()];

    // Derives the working gains from the settings and must run after a change to any of them but
    // m_dry. m_wet1 and m_wet2 add up to m_wet: width 1 gives the whole of it to a side's own
    // signal, width 0 gives half to each side, and width 0.5 splits it 0.75 to 0.25.
    void update () {
        m_wet1 = m_wet * (m_width / 2.0f + 0.5f);
        m_wet2 = m_wet * (1.0f - m_width) / 2.0f;
        if (m_mode >= 0.5f) {
            // With feedback 1 and no damping a comb writes back what it has just read, so its
            // contents go round unchanged, and the zero input gain lets nothing new in. m_roomSize
            // and m_damp keep their values for the return to normal mode.
            m_feedback = 1.0f;
            m_effectiveDamp = 0.0f;
            m_inputGain = 0.0f;
        } else {
            m_feedback = m_roomSize;
            m_effectiveDamp = m_damp;
            m_inputGain = 0.015f;
        }
        for (auto & side : m_combs) {
            for (ReverbComb & c : side) {
                c.m_feedback = m_feedback;
                c.m_damp1 = m_effectiveDamp;
                c.m_damp2 = 1.0f - m_effectiveDamp;
            }
        }
    }

    void build () {
        float * next = m_buffers;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < REVERB_COMBS; ++i) {
                m_combs[side][i] = { 0.0f, 0.0f, 0.0f, 0.0f, next, s_combSizes[i] + side * REVERB_STEREO_SPREAD, 0 };
                next += m_combs[side][i].m_size;
            }
            for (int i = 0; i < REVERB_ALLPASSES; ++i) {
                m_allpasses[side][i] = { 0.5f, next, s_allpassSizes[i] + side * REVERB_STEREO_SPREAD, 0 };
                next += m_allpasses[side][i].m_size;
            }
        }
        m_wet = 1.0f / 3.0f * 3.0f;
        m_roomSize = 0.5f * 0.28f + 0.7f;
        m_dry = 0.0f;
        m_damp = 0.5f * 0.4f;
        m_width = 1.0f;
        m_mode = 0.0f;
        // The combs were just filled with zero feedback and damping, so this call has to come
        // after the loops that set them up.
        update();
        std::memset(m_buffers, 0, sizeof(m_buffers));
    }

    // Channel 0 is the left, 1 the right; a mono block feeds its one
    // channel to both sides and takes the left's output alone.
    void process (const float * in, float * out, uint32_t frames, int channels, uint32_t mask) {
        const bool left = mask & 1u;
        const bool right = channels >= 2 && (mask & 2u);
        const size_t stride = (size_t)channels;
        for (uint32_t f = 0; f < frames; ++f) {
            const float * x = in + (size_t)f * stride;
            float * y = out + (size_t)f * stride;
            // Both inputs are read before either output is written, so a block may be processed in
            // place. In mono the single sample counts twice in the sum, which gives it the same
            // drive as a stereo block with equal channels.
            const float inL = x[0], inR = channels >= 2 ? x[1] : x[0];
            const float input = (inL + inR) * m_inputGain;
            float l = 0.0f, r = 0.0f;
            if (left) {
                for (ReverbComb & c : m_combs[0])
                    l += c.step(input);
                for (ReverbAllpass & a : m_allpasses[0])
                    l = a.step(l);
            }
            // A mono block still runs the right network, because its output reaches y[0] through
            // m_wet2. In stereo an inactive side is not stepped: its lines hold their contents and
            // it adds nothing to the other side.
            if (right || (channels == 1 && left)) {
                for (ReverbComb & c : m_combs[1])
                    r += c.step(input);
                for (ReverbAllpass & a : m_allpasses[1])
                    r = a.step(r);
            }
            if (left)
                y[0] = l * m_wet1 + r * m_wet2 + inL * m_dry;
            if (right)
                y[1] = r * m_wet1 + l * m_wet2 + inR * m_dry;
        }
    }
};

struct DspReverb {
    Model m_model;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

OvraResult DspReverb::Create(DspState * state) {
    auto * p = new (EffectFields<DspReverb>(state)) DspReverb();
    p->m_model.build();
    return EffectApplyDefaults(state);
}

float Unit (float value) {
    if (value > 1.0f)
        return 1.0f;
    // NaN fails both comparisons and becomes 0; let through, it would keep going round in the
    // combs.
    return value >= 0.0f ? value : 0.0f; // below 0, or not a number
}

OvraResult DspReverb::SetParameter(DspState * state, int index, float value) {
    Model & m = EffectFields<DspReverb>(state)->m_model;
    CEffectLock lock(state);
    switch (index) {
        case 0:
            m.m_roomSize = Unit(value) * 0.28f + 0.7f;
            break;
        case 1:
            m.m_damp = Unit(value) * 0.4f;
            break;
        case 2:
            m.m_wet = Unit(value) * 3.0f;
            break;
        case 3:
            m.m_dry = Unit(value) * 2.0f;
            // The dry level is used directly by process(), so update() has nothing to derive from
            // it.
            return ResultOk;
        case 4:
            m.m_width = Unit(value);
            break;
        case 5:
            m.m_mode = value >= 0.5f ? 1.0f : 0.0f;
            break;
        default:
            return ResultOk;
    }
    m.update();
    return ResultOk;
}

OvraResult DspReverb::GetParameter(DspState * state, int index, float * outValue, char * text) {
    const Model & m = EffectFields<DspReverb>(state)->m_model;
    switch (index) {
        case 0:
            // Undoes the scaling of SetParameter, so the two must change together: 0.5 is stored
            // as 0.84 and read back as (0.84 - 0.7) / 0.28 = 0.5.
            EffectWrite((m.m_roomSize - 0.7f) / 0.28f, "%0.2f", outValue, text);
            break;
        case 1:
            EffectWrite(m.m_damp / 0.4f, "%0.2f", outValue, text);
            break;
        case 2:
            EffectWrite(m.m_wet / 3.0f, "%0.2f", outValue, text);
            break;
        case 3:
            EffectWrite(m.m_dry / 2.0f, "%0.2f", outValue, text);
            break;
        case 4:
            EffectWrite(m.m_width, "%0.2f", outValue, text);
            break;
        case 5:
            EffectWriteText(m.m_mode >= 0.5f ? 1.0f : 0.0f, m.m_mode >= 0.5f ? "FREEZE" : "NORMAL", outValue, text);
            break;
        default:
            break;
    }
    return ResultOk;
}

OvraResult DspReverb::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    const uint32_t sides = EffectActiveMask(state, channels < 2 ? channels : 2);
    if (!sides) {
        EffectCopyBlock(in, out, frames, channels);
        return ResultOk;
    }
    // process() writes only the active ones of the first two channels, so the others must already
    // hold the input. With two channels and both active it writes every sample, and the copy is
    // skipped.
    if (channels != 2 || sides != 3u)
        EffectCopyBlock(in, out, frames, channels);
    EffectFields<DspReverb>(state)->m_model.process(in, out, frames, channels, sides);
    return ResultOk;
}

// The order is the index that SetParameter and GetParameter switch on, and the entry count is
// passed by hand to EffectDescribe.
const DspParameterDesc s_reverbParams[] = {
    { 0.0f, 1.0f, 0.5f, "Roomsize", "", "Roomsize.  0.0 to 1.0.  Default = 0.5" },
    { 0.0f, 1.0f, 0.5f, "Damp", "", "Damp.  0.0 to 1.0.  Default = 0.5" },
    { 0.0f, 1.0f, 0.33f, "Wet", "", "Wet mix.  0.0 to 1.0.  Default = 0.33" },
    { 0.0f, 1.0f, 0.66f, "Dry", "", "Dry mix.  0.0 to 1.0.  Default = 0.66" },
    { 0.0f, 1.0f, 1.0f, "Width", "", "Width.  0.0 to 1.0.  Default = 1.0" },
    { 0.0f, 1.0f, 0.0f, "Mode", "", "Mode.  0, 1.  Default = 0" },
};

DspDescription s_reverb;

} // namespace

const DspDescription * ovra::DspReverbDescription() {
    DspDescription * d = &s_reverb;
    EffectDescribe(d, "Ovra Reverb", OVRA_DSP_TYPE_REVERB, sizeof(DspReverb), 6, s_reverbParams);
    d->m_create = DspReverb::Create;
    d->m_release = EffectNoop;
    d->m_reset = EffectNoop;
    d->m_read = DspReverb::Read;
    d->m_setParameter = DspReverb::SetParameter;
    d->m_getParameter = DspReverb::GetParameter;
    return d;
}

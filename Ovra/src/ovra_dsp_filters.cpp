/*
 * Runs five recursive audio filters, three lowpasses, a highpass and a peaking band, over blocks
 * of interleaved float samples. Each filter is a struct placed in the storage of a DspState, and a
 * description at the end publishes its static callbacks. SetParameter writes pending values only;
 * the next Read with input takes them over, recomputes the coefficients through the filter's
 * update function and normally sends the block through FilterBlock. History is kept per channel
 * and outlives the block, so blocks must reach Read in playing order. Create comes first, because
 * it constructs the struct, applies the defaults and computes the first coefficients.
 */
#include "Ovra/src/ovra_dsp_filters.h"
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

using namespace ovra;

namespace {

constexpr double FILTER_PI = 3.14159265358979323846;
// A tiny bias added to the input with changing sign, against history fading into denormal floats,
// which are slow on many CPUs. Normal floats reach down to about 1.2e-38, and next to audible
// samples 1e-20 is lost in rounding.
constexpr float FILTER_DENORMAL = 1e-20f;

// Every channel of a common layout filtered: the channel count is known to
// the compiler, and no mask is read per sample.
template <int TChannels, class TStep>
void FilterFrames (const float * in, float * out, uint32_t frames, float * offset, TStep & step) {
    // Kept in a local because out and offset are both float pointers that might overlap, which
    // would force a reload after each store.
    float o = *offset;
    for (uint32_t f = 0; f < frames; ++f) {
        // Widened before the multiply, since a 32-bit product could wrap on a very long block.
        const float * x = in + (size_t)f * TChannels;
        float * y = out + (size_t)f * TChannels;
        for (int c = 0; c < TChannels; ++c) {
            y[c] = step(c, x[c] + o);
            // One flip per sample, not per frame: in mono the bias alternates over time, in stereo
            // the two channels get opposite signs that hold for the whole block.
            o = -o;
        }
    }
    *offset = o;
}

// Runs step(channel, x') over every processed sample, frame by frame,
// and copies the channels the mask leaves off or the history cannot hold.
template <class TStep>
void FilterBlock (const DspState * state, const float * in, float * out, uint32_t frames, int channels, float * offset, TStep step) {
    // Bit c set means channel c is filtered.
    const uint32_t active = EffectActiveMask(state, channels);
    // The fast path needs every channel active and history for each. With 6 channels the full mask
    // is (1 << 6) - 1 = 63; a cleared bit, or a count without a case such as 4, falls through to
    // the general loop.
    if (channels <= OVRA_FILTER_CHANNELS && active == (1u << channels) - 1u) {
        switch (channels) {
            case 1:
                return FilterFrames<1>(in, out, frames, offset, step);
            case 2:
                return FilterFrames<2>(in, out, frames, offset, step);
            case 6:
                return FilterFrames<6>(in, out, frames, offset, step);
            case 8:
                return FilterFrames<8>(in, out, frames, offset, step);
            default:
                break;
        }
    }
    for (uint32_t f = 0; f < frames; ++f) {
        const float * x = in + (size_t)f * (size_t)channels;
        float * y = out + (size_t)f * (size_t)channels;
        for (int c = 0; c < channels; ++c) {
            // The limit is tested first, so neither the shift nor the per-channel history sees a
            // channel beyond it. A channel skipped here keeps its history and does not flip the
            // bias.
            if (c >= OVRA_FILTER_CHANNELS || !(active & (1u << c))) {
                y[c] = x[c];
                continue;
            }
            // The input sample is read before its slot is written, so this loop also works with in
            // and out as the same buffer.
            y[c] = step(c, x[c] + *offset);
            *offset = -*offset;
        }
    }
}

// Two cascaded one-pole lowpasses.
struct DspLowpassSimple {
    // m_cutoff is the value the coefficients were computed from, m_pendingCutoff the latest
    // request. Read compares them once per block, so several SetParameter calls between blocks
    // cost one recompute.
    float m_cutoff, m_pendingCutoff;
    // Last output of the first and of the second stage, per channel.
    float m_s1[OVRA_FILTER_CHANNELS], m_s2[OVRA_FILTER_CHANNELS];
    // Weights of the new input and of the previous output. They add up to 1, so a constant signal
    // keeps its level.
    float m_c0, m_c1;
    float m_offset;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int inChannels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// Turns m_cutoff into the stage weights. If the sample rate cannot be had, the old weights stay in
// place.
OvraResult LowpassSimpleUpdate (DspState * state) {
    auto * p = EffectFields<DspLowpassSimple>(state);
    int rate = 0;
    OvraResult result = EffectSampleRate(state, &rate);
    if (result != ResultOk)
        return result;
    const double f = p->m_cutoff;
    const double r = rate;
    // Stays 1 for cutoffs of 22000 Hz and up, which Read treats as a bypass.
    double c0 = 1.0;
    if (f < 22000.0) {
        // At the knee the RC formula gives exactly 2/3; from there a straight line climbs to 1 at
        // 22000 Hz, so the two pieces meet without a step. At 48000 Hz the knee is about 15279 Hz,
        // and a 5000 Hz cutoff lies below it with c0 about 0.396.
        const double knee = r / FILTER_PI;
        if (f > knee)
            c0 = (f - knee) / ((22000.0 - knee) * 3.0) + 2.0 / 3.0;
        else
            c0 = (1.0 / r) / (1.0 / r + 1.0 / (2.0 * FILTER_PI * f));
    }
    p->m_c0 = (float)c0;
    p->m_c1 = (float)(1.0 - c0);
    return ResultOk;
}

// Clears the history only; coefficients and parameters survive.
OvraResult DspLowpassSimple::Reset(DspState * state) {
    auto * p = EffectFields<DspLowpassSimple>(state);
    std::memset(p->m_s1, 0, sizeof(p->m_s1));
    std::memset(p->m_s2, 0, sizeof(p->m_s2));
    return ResultOk;
}

OvraResult DspLowpassSimple::Create(DspState * state) {
    // The empty parentheses value-initialise the struct, so every field is zero before the
    // defaults are applied.
    auto * p = new (EffectFields<DspLowpassSimple>(state)) DspLowpassSimple();
    p->m_offset = FILTER_DENORMAL;
    OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        return result;
    Reset(state);
    // Taken over here so that the first Read finds no difference and has nothing to recompute.
    p->m_cutoff = p->m_pendingCutoff;
    return LowpassSimpleUpdate(state);
}

OvraResult DspLowpassSimple::Read(DspState * state, float * in, float * out, uint32_t frames, int inChannels, int) {
    // Without input, out is left unwritten and pending values wait for a later block.
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspLowpassSimple>(state);
    if (p->m_cutoff != p->m_pendingCutoff) {
        p->m_cutoff = p->m_pendingCutoff;
        OvraResult result = LowpassSimpleUpdate(state);
        if (result != ResultOk)
            return result;
    }
    // With c0 at 1 and c1 at 0 both stages would return their input, so a copy gives the same
    // result for less work.
    if (!EffectActiveMask(state, inChannels) || p->m_c0 == 1.0f) {
        EffectCopyBlock(in, out, frames, inChannels);
        return ResultOk;
    }
    // A cutoff of 0 makes the time constant 1 / (2 pi f) infinite and c0 zero. Clearing the
    // history as well keeps old sound from returning when the cutoff rises again.
    if (p->m_c0 == 0.0f) {
        std::memset(out, 0, (size_t)frames * (size_t)inChannels * sizeof(float));
        return Reset(state);
    }
    const float c0 = p->m_c0, c1 = p->m_c1;
    FilterBlock(state, in, out, frames, inChannels, &p->m_offset, [p, c0, c1] (int c, float x) {
        // The second stage uses m_s1[c] after this update, so both stages advance within the same
        // frame. From rest with c0 = 0.4, an input of 1 gives 0.4 here and 0.16 at the output.
        p->m_s1[c] = c0 * x + c1 * p->m_s1[c];
        p->m_s2[c] = c1 * p->m_s2[c] + c0 * p->m_s1[c];
        return p->m_s2[c];
    });
    return ResultOk;
}

OvraResult DspLowpassSimple::SetParameter(DspState * state, int index, float value) {
    if (index == 0)
        EffectFields<DspLowpassSimple>(state)->m_pendingCutoff = value;
    return ResultOk;
}

// Reports the pending value, so a caller reads back what it set even before a Read has applied it.
// An unknown index writes nothing and still returns ResultOk.
OvraResult DspLowpassSimple::GetParameter(DspState * state, int index, float * outValue, char * text) {
    if (index == 0)
        EffectWrite(EffectFields<DspLowpassSimple>(state)->m_pendingCutoff, "%.02f", outValue, text);
    return ResultOk;
}

// Rows stand in parameter index order. The indices tested in SetParameter and GetParameter, and
// m_numParameters in the description, must agree with them.
const DspParameterDesc s_lowpassSimpleParams[] = {
    { 10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0" },
};

// The two-pole resonant lowpass of tracker modules.
struct DspItLowpass {
    float m_resonance, m_pendingResonance;
    float m_cutoff, m_pendingCutoff;
    // The last output and the one before it, per channel. No input history is needed, as the
    // filter has no zeros to realise.
    float m_y1[OVRA_FILTER_CHANNELS], m_y2[OVRA_FILTER_CHANNELS];
    // Weights of the input, of the last output and of the output before that.
    float m_c, m_b, m_a;
    float m_offset;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int inChannels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// Derives the three weights from cutoff and resonance. Before the special cases they add up to 1,
// which gives a gain of 1 for a constant signal: 5000 Hz with resonance 1 at 48000 Hz gives about
// 0.137, 1.183 and -0.321.
OvraResult ItLowpassUpdate (DspState * state) {
    auto * p = EffectFields<DspItLowpass>(state);
    int rate = 0;
    OvraResult result = EffectSampleRate(state, &rate);
    if (result != ResultOk)
        return result;
    const double w = 2.0 * FILTER_PI * p->m_cutoff / rate;
    // Each resonance step takes 0.1875 dB off the damping. A value of 1 gives about 0.979; 127
    // amounts to 23.8 dB and gives about 0.064.
    const double damp = std::pow(10.0, -p->m_resonance * 0.1875 / 20.0);
    const double d = 2.0 * damp;
    // Negative while d is above 1, positive once strong resonance brings d below 1. The cap
    // matters only at high cutoffs: 22000 Hz with resonance 127 at 48000 Hz would give about 2.51.
    double e = (1.0 - d) * w;
    if (e > 2.0)
        e = 2.0;
    const double E = 1.0 / (w * w);
    const double Dd = (d - e) / w;
    const double m = 1.0 + Dd + E;
    double c = 1.0 / m;
    if (c < 0.00001)
        c = 0.0;
    double b = (Dd + 2.0 * E) / m;
    double a = -E / m;
    // Weights this near the limit are pinned to exact values that Read can test with ==. At 48000
    // Hz with resonance 1 this happens below about 4 Hz.
    if (b > 1.999 && a < -0.999) {
        b = 2.0;
        a = -1.0;
    }
    p->m_c = (float)c;
    p->m_b = (float)b;
    p->m_a = (float)a;
    return ResultOk;
}

OvraResult DspItLowpass::Reset(DspState * state) {
    auto * p = EffectFields<DspItLowpass>(state);
    std::memset(p->m_y1, 0, sizeof(p->m_y1));
    std::memset(p->m_y2, 0, sizeof(p->m_y2));
    return ResultOk;
}

OvraResult DspItLowpass::Create(DspState * state) {
    auto * p = new (EffectFields<DspItLowpass>(state)) DspItLowpass();
    p->m_offset = FILTER_DENORMAL;
    OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        return result;
    Reset(state);
    p->m_cutoff = p->m_pendingCutoff;
    p->m_resonance = p->m_pendingResonance;
    return ItLowpassUpdate(state);
}

OvraResult DspItLowpass::Read(DspState * state, float * in, float * out, uint32_t frames, int inChannels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspItLowpass>(state);
    // A change of either value takes over both, since all three weights depend on the pair.
    if (p->m_cutoff != p->m_pendingCutoff || p->m_resonance != p->m_pendingResonance) {
        p->m_cutoff = p->m_pendingCutoff;
        p->m_resonance = p->m_pendingResonance;
        OvraResult result = ItLowpassUpdate(state);
        if (result != ResultOk)
            return result;
    }
    if (!EffectActiveMask(state, inChannels)) {
        EffectCopyBlock(in, out, frames, inChannels);
        return ResultOk;
    }
    // Exact compares work because ItLowpassUpdate assigned these very constants. With them the
    // recursion would only extend the last two outputs in a straight line, so the block is
    // silenced and the history cleared.
    if (p->m_c == 0.0f && p->m_b == 2.0f && p->m_a == -1.0f) {
        std::memset(out, 0, (size_t)frames * (size_t)inChannels * sizeof(float));
        return Reset(state);
    }
    const float c0 = p->m_c, a = p->m_a, b = p->m_b;
    FilterBlock(state, in, out, frames, inChannels, &p->m_offset, [p, c0, a, b] (int c, float x) {
        const float y = c0 * x + a * p->m_y2[c] + b * p->m_y1[c];
        // The shift must run in this order, or m_y2 would receive the new output instead of the
        // previous one.
        p->m_y2[c] = p->m_y1[c];
        p->m_y1[c] = y;
        return y;
    });
    return ResultOk;
}

// Values are stored as given, without a range check here; an unknown index is ignored.
OvraResult DspItLowpass::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspItLowpass>(state);
    if (index == 0)
        p->m_pendingCutoff = value;
    else if (index == 1)
        p->m_pendingResonance = value;
    return ResultOk;
}

OvraResult DspItLowpass::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspItLowpass>(state);
    if (index == 0)
        EffectWrite(p->m_pendingCutoff, "%.02f", outValue, text);
    else if (index == 1)
        EffectWrite(p->m_pendingResonance, "%.02f", outValue, text);
    return ResultOk;
}

const DspParameterDesc s_itLowpassParams[] = {
    { 1.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0" },
    { 1.0f, 127.0f, 1.0f, "Resonance", "", "Lowpass resonance Q value. 0.0 to 127.0.  Default = 1.0" },
};

// A two-pole resonant highpass.
struct DspHighpass {
    float m_cutoff, m_pendingCutoff;
    float m_q, m_pendingQ;
    // The last two inputs per channel, followed by the last two outputs.
    float m_x1[OVRA_FILTER_CHANNELS], m_x2[OVRA_FILTER_CHANNELS];
    float m_y1[OVRA_FILTER_CHANNELS], m_y2[OVRA_FILTER_CHANNELS];
    // Not normalised: m_a0 is generally not 1, so Read divides by it for each sample.
    float m_a0, m_a1, m_a2, m_b0, m_b1, m_b2;
    float m_offset;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int inChannels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// Builds a biquad whose b coefficients sum to zero, so a constant signal is removed. At 5000 Hz, Q
// 1 and 48000 Hz they are about 0.897, -1.793 and 0.897.
OvraResult HighpassUpdate (DspState * state) {
    auto * p = EffectFields<DspHighpass>(state);
    int rate = 0;
    OvraResult result = EffectSampleRate(state, &rate);
    if (result != ResultOk)
        return result;
    const double w = 2.0 * FILTER_PI * p->m_cutoff / rate;
    // Needs a nonzero m_q. A larger Q shrinks alpha, here from about 0.304 at Q 1 to 0.030 at Q 10
    // for 5000 Hz at 48000 Hz, and so sharpens the peak.
    const double alpha = std::sin(w) / (2.0 * p->m_q);
    const double cw = std::cos(w);
    p->m_b0 = (float)((1.0 + cw) / 2.0);
    p->m_b1 = (float)(-(1.0 + cw));
    p->m_b2 = (float)((1.0 + cw) / 2.0);
    p->m_a0 = (float)(1.0 + alpha);
    p->m_a1 = (float)(-2.0 * cw);
    p->m_a2 = (float)(1.0 - alpha);
    return ResultOk;
}

// Inputs and outputs are cleared together; half a history would feed the recursion a signal that
// never occurred.
OvraResult DspHighpass::Reset(DspState * state) {
    auto * p = EffectFields<DspHighpass>(state);
    std::memset(p->m_x1, 0, sizeof(p->m_x1));
    std::memset(p->m_x2, 0, sizeof(p->m_x2));
    std::memset(p->m_y1, 0, sizeof(p->m_y1));
    std::memset(p->m_y2, 0, sizeof(p->m_y2));
    return ResultOk;
}

OvraResult DspHighpass::Create(DspState * state) {
    auto * p = new (EffectFields<DspHighpass>(state)) DspHighpass();
    p->m_offset = FILTER_DENORMAL;
    OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        return result;
    Reset(state);
    p->m_cutoff = p->m_pendingCutoff;
    p->m_q = p->m_pendingQ;
    return HighpassUpdate(state);
}

OvraResult DspHighpass::Read(DspState * state, float * in, float * out, uint32_t frames, int inChannels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspHighpass>(state);
    // A change of Q alone keeps the history, as the cutoff difference is then 0. Going from 5000
    // to 5999 Hz keeps it too, while 6000 Hz clears it.
    if (p->m_cutoff != p->m_pendingCutoff || p->m_q != p->m_pendingQ) {
        // A large jump of the cutoff would ring through the old history.
        if (std::fabs(p->m_pendingCutoff - p->m_cutoff) >= 1000.0f)
            Reset(state);
        p->m_cutoff = p->m_pendingCutoff;
        p->m_q = p->m_pendingQ;
        OvraResult result = HighpassUpdate(state);
        if (result != ResultOk)
            return result;
    }
    // Below 2 Hz the block is passed on as it is instead of being filtered.
    if (!EffectActiveMask(state, inChannels) || p->m_cutoff < 2.0f) {
        EffectCopyBlock(in, out, frames, inChannels);
        return ResultOk;
    }
    // The top of the parameter range means silence. At rates below 44020 Hz the cap in
    // SetParameter holds the cutoff under this value, so the filter runs instead.
    if (p->m_cutoff == 22000.0f) {
        std::memset(out, 0, (size_t)frames * (size_t)inChannels * sizeof(float));
        return Reset(state);
    }
    FilterBlock(state, in, out, frames, inChannels, &p->m_offset, [p] (int c, float x) {
        const float y = (p->m_b0 * x + p->m_b1 * p->m_x1[c] + p->m_b2 * p->m_x2[c] - p->m_a1 * p->m_y1[c] - p->m_a2 * p->m_y2[c]) / p->m_a0;
        p->m_x2[c] = p->m_x1[c];
        // x already carries the denormal bias, so the input history does too.
        p->m_x1[c] = x;
        p->m_y2[c] = p->m_y1[c];
        p->m_y1[c] = y;
        return y;
    });
    return ResultOk;
}

OvraResult DspHighpass::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspHighpass>(state);
    if (index == 0) {
        int rate = 0;
        OvraResult result = EffectSampleRate(state, &rate);
        if (result != ResultOk)
            return result;
        // Stays just under half the rate, where 1 + cos(w) and with it the whole numerator would
        // vanish: 23990 Hz at a rate of 48000, 11015 Hz at 22050.
        const float top = (float)rate / 2.0f - 10.0f;
        p->m_pendingCutoff = value > top ? top : value;
    } else if (index == 1) {
        p->m_pendingQ = value;
    }
    return ResultOk;
}

// The cutoff comes back as capped by SetParameter, which may be lower than the value the caller
// passed.
OvraResult DspHighpass::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspHighpass>(state);
    if (index == 0)
        EffectWrite(p->m_pendingCutoff, "%.02f", outValue, text);
    else if (index == 1)
        EffectWrite(p->m_pendingQ, "%.02f", outValue, text);
    return ResultOk;
}

const DspParameterDesc s_highpassParams[] = {
    { 1.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Highpass cutoff frequency in hz.   10.0 to 22000.0.  Default = 5000.0." },
    { 1.0f, 10.0f, 1.0f, "Resonance", "", "Highpass resonance Q value. 1.0 to 10.0.  Default = 1.0." },
};

// A resonant four-pole lowpass: two biquads from an analog prototype by
// the bilinear transform with pre-warping.
constexpr int LOWPASS_SECTIONS = 2;

struct DspLowpass {
    float m_resonance, m_pendingResonance;
    float m_cutoff, m_pendingCutoff;
    // The gain k of each section from the last LowpassUpdate; 0 until the first one has run.
    float m_sectionGain[LOWPASS_SECTIONS];
    // One intermediate value per section and channel, for the last frame and the one before. It
    // serves both feedback and feedforward, so no separate input and output history is kept.
    float m_w1[LOWPASS_SECTIONS][OVRA_FILTER_CHANNELS], m_w2[LOWPASS_SECTIONS][OVRA_FILTER_CHANNELS];
    float m_gain;
    // Feedback weights f and feedforward weights g for the two history values of each section.
    float m_f1[LOWPASS_SECTIONS], m_f2[LOWPASS_SECTIONS], m_g1[LOWPASS_SECTIONS], m_g2[LOWPASS_SECTIONS];
    // Prototype numerator and denominator per section, as constant, linear and square terms.
    // Create sets them once; LowpassUpdate only reads them.
    float m_a[LOWPASS_SECTIONS][3], m_b[LOWPASS_SECTIONS][3];
    float m_offset;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int inChannels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// Maps both prototype sections to digital ones. A resonance below 1 or a failed rate query leaves
// all coefficients and the history as they were.
OvraResult LowpassUpdate (DspState * state) {
    auto * p = EffectFields<DspLowpass>(state);
    if (p->m_resonance < 1.0f)
        return ResultOk;
    int rate = 0;
    OvraResult result = EffectSampleRate(state, &rate);
    if (result != ResultOk)
        return result;
    const double r = rate;
    // The pre-warp's tangent has its pole at half the rate: the cutoff
    // stays below it.
    double f = p->m_cutoff;
    // Only the local copy is limited, to 23990 Hz at a rate of 48000. m_cutoff must keep the
    // requested value, or Read would see a difference from the pending one and recompute on every
    // block.
    if (f > r / 2.0 - 10.0)
        f = r / 2.0 - 10.0;
    // The bilinear transform squeezes frequencies towards half the rate; the tangent shifts the
    // analog cutoff up so that it lands on f after the mapping.
    const double w = 2.0 * r * std::tan(FILTER_PI * f / r);
    double gain = 1.0;
    for (int s = 0; s < LOWPASS_SECTIONS; ++s) {
        const double a0 = p->m_a[s][0], a1 = p->m_a[s][1] / w, a2 = p->m_a[s][2] / (w * w);
        // Resonance divides the linear term alone, which lowers the damping of both sections and
        // raises the peak at the cutoff.
        const double b0 = p->m_b[s][0], b1 = p->m_b[s][1] / p->m_resonance / w, b2 = p->m_b[s][2] / (w * w);
        // A and B are the leading coefficients after the transform, and dividing by them
        // normalises the section. At 5000 Hz, resonance 1 and 48000 Hz the first section has A =
        // 1, B about 11.93 and k about 0.084, with m_f1 about -1.287 and m_f2 about 0.622.
        const double A = 4.0 * a2 * r * r + 2.0 * a1 * r + a0;
        const double B = 4.0 * b2 * r * r + 2.0 * b1 * r + b0;
        const double k = A / B;
        // The history carries the old section gain: rescale it to the new.
        if (p->m_sectionGain[s] != 0.0f) {
            // The first update skips this, since the gain is still zero and could not be divided
            // by. A gain falling from 0.08 to 0.04 gives a ratio of 0.5 and halves the section's
            // history.
            const float ratio = (float)(k / p->m_sectionGain[s]);
            for (int c = 0; c < OVRA_FILTER_CHANNELS; ++c) {
                p->m_w1[s][c] *= ratio;
                p->m_w2[s][c] *= ratio;
            }
        }
        p->m_sectionGain[s] = (float)k;
        p->m_f1[s] = (float)((2.0 * b0 - 8.0 * b2 * r * r) / B);
        p->m_f2[s] = (float)((4.0 * b2 * r * r - 2.0 * b1 * r + b0) / B);
        // With the numerator terms 1, 0, 0 from Create these come out as 2 and 1, a double zero at
        // half the rate.
        p->m_g1[s] = (float)((2.0 * a0 - 8.0 * a2 * r * r) / A);
        p->m_g2[s] = (float)((4.0 * a2 * r * r - 2.0 * a1 * r + a0) / A);
        // The section gains are gathered into one factor, which Read applies once ahead of the
        // first section.
        gain *= k;
    }
    p->m_gain = (float)gain;
    return ResultOk;
}

// Needs no separate clearing of the history, because value-initialisation has zeroed it along with
// the section gains.
OvraResult DspLowpass::Create(DspState * state) {
    auto * p = new (EffectFields<DspLowpass>(state)) DspLowpass();
    p->m_offset = FILTER_DENORMAL;
    const float b1[LOWPASS_SECTIONS] = { 0.765367f, 1.847759f };
    for (int s = 0; s < LOWPASS_SECTIONS; ++s) {
        // The linear and square numerator terms are not set here and stay 0.
        p->m_a[s][0] = 1.0f;
        p->m_b[s][0] = 1.0f;
        // The linear term is the only one in which the two sections differ.
        p->m_b[s][1] = b1[s];
        p->m_b[s][2] = 1.0f;
    }
    OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        return result;
    p->m_cutoff = p->m_pendingCutoff;
    p->m_resonance = p->m_pendingResonance;
    return LowpassUpdate(state);
}

OvraResult DspLowpass::Read(DspState * state, float * in, float * out, uint32_t frames, int inChannels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspLowpass>(state);
    if (p->m_cutoff != p->m_pendingCutoff || p->m_resonance != p->m_pendingResonance) {
        p->m_cutoff = p->m_pendingCutoff;
        p->m_resonance = p->m_pendingResonance;
        OvraResult result = LowpassUpdate(state);
        if (result != ResultOk)
            return result;
    }
    if (!EffectActiveMask(state, inChannels)) {
        EffectCopyBlock(in, out, frames, inChannels);
        return ResultOk;
    }
    FilterBlock(state, in, out, frames, inChannels, &p->m_offset, [p] (int c, float x) {
        float v = x * p->m_gain;
        for (int s = 0; s < LOWPASS_SECTIONS; ++s) {
            // w is the input less the feedback part and becomes the new history; v is the
            // section's output and the input of the next section.
            const float w = v - p->m_f1[s] * p->m_w1[s][c] - p->m_f2[s] * p->m_w2[s][c];
            v = w + p->m_g1[s] * p->m_w1[s][c] + p->m_g2[s] * p->m_w2[s][c];
            p->m_w2[s][c] = p->m_w1[s][c];
            p->m_w1[s][c] = w;
        }
        return v;
    });
    return ResultOk;
}

OvraResult DspLowpass::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspLowpass>(state);
    if (index == 0)
        p->m_pendingCutoff = value;
    else if (index == 1)
        p->m_pendingResonance = value;
    return ResultOk;
}

OvraResult DspLowpass::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspLowpass>(state);
    if (index == 0)
        EffectWrite(p->m_pendingCutoff, "%.02f", outValue, text);
    else if (index == 1)
        EffectWrite(p->m_pendingResonance, "%.02f", outValue, text);
    return ResultOk;
}

const DspParameterDesc s_lowpassParams[] = {
    { 10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz", "Lowpass cutoff frequency in hz.   1.0 to output 22000.0.  Default = 5000.0." },
    { 1.0f, 10.0f, 1.0f, "Resonance", "", "Lowpass resonance Q value. 1.0 to 10.0.  Default = 1.0." },
};

// A peaking equaliser band.
struct DspParamEq {
    // Values in use, from which the coefficients were computed; the pending ones below are
    // compared with them in Read.
    float m_centre, m_range, m_gain;
    float m_pendingCentre, m_pendingRange, m_pendingGain;
    float m_x1[OVRA_FILTER_CHANNELS], m_x2[OVRA_FILTER_CHANNELS];
    float m_y1[OVRA_FILTER_CHANNELS], m_y2[OVRA_FILTER_CHANNELS];
    float m_a0, m_a1, m_a2, m_b0, m_b1, m_b2;
    float m_offset;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int inChannels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

OvraResult ParamEqUpdate (DspState * state) {
    auto * p = EffectFields<DspParamEq>(state);
    int rate = 0;
    OvraResult result = EffectSampleRate(state, &rate);
    if (result != ResultOk)
        return result;
    const double w = 2.0 * FILTER_PI * p->m_centre / rate;
    // A larger range widens the band, as alpha grows in proportion to it.
    const double alpha = std::sin(w) * p->m_range / 2.0;
    // Must not be zero, as alpha is divided by it. The response at the centre is A squared, so 3
    // gives a factor of 9; at 1 numerator and denominator are equal and the signal passes
    // unchanged apart from rounding.
    const double A = p->m_gain;
    p->m_b0 = (float)(1.0 + alpha * A);
    p->m_b1 = (float)(-2.0 * std::cos(w));
    p->m_b2 = (float)(1.0 - alpha * A);
    p->m_a0 = (float)(1.0 + alpha / A);
    p->m_a1 = (float)(-2.0 * std::cos(w));
    p->m_a2 = (float)(1.0 - alpha / A);
    return ResultOk;
}

OvraResult DspParamEq::Reset(DspState * state) {
    auto * p = EffectFields<DspParamEq>(state);
    std::memset(p->m_x1, 0, sizeof(p->m_x1));
    std::memset(p->m_x2, 0, sizeof(p->m_x2));
    std::memset(p->m_y1, 0, sizeof(p->m_y1));
    std::memset(p->m_y2, 0, sizeof(p->m_y2));
    return ResultOk;
}

OvraResult DspParamEq::Create(DspState * state) {
    auto * p = new (EffectFields<DspParamEq>(state)) DspParamEq();
    p->m_offset = FILTER_DENORMAL;
    OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        return result;
    Reset(state);
    p->m_centre = p->m_pendingCentre;
    p->m_range = p->m_pendingRange;
    p->m_gain = p->m_pendingGain;
    return ParamEqUpdate(state);
}

OvraResult DspParamEq::Read(DspState * state, float * in, float * out, uint32_t frames, int inChannels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspParamEq>(state);
    if (p->m_centre != p->m_pendingCentre || p->m_range != p->m_pendingRange || p->m_gain != p->m_pendingGain) {
        p->m_centre = p->m_pendingCentre;
        p->m_range = p->m_pendingRange;
        p->m_gain = p->m_pendingGain;
        OvraResult result = ParamEqUpdate(state);
        if (result != ResultOk)
            return result;
    }
    if (!EffectActiveMask(state, inChannels)) {
        EffectCopyBlock(in, out, frames, inChannels);
        return ResultOk;
    }
    // One division per block instead of one per sample; the coefficients cannot change inside the
    // block, since SetParameter writes only pending values.
    const float scale = 1.0f / p->m_a0;
    FilterBlock(state, in, out, frames, inChannels, &p->m_offset, [p, scale] (int c, float x) {
        const float y = scale * (p->m_b0 * x + p->m_b1 * p->m_x1[c] + p->m_b2 * p->m_x2[c] - p->m_a1 * p->m_y1[c] - p->m_a2 * p->m_y2[c]);
        p->m_x2[c] = p->m_x1[c];
        p->m_x1[c] = x;
        p->m_y2[c] = p->m_y1[c];
        p->m_y1[c] = y;
        return y;
    });
    return ResultOk;
}

OvraResult DspParamEq::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspParamEq>(state);
    if (index == 0) {
        int rate = 0;
        OvraResult result = EffectSampleRate(state, &rate);
        if (result != ResultOk)
            return result;
        // Keeps the centre 100 Hz under half the rate: 23900 Hz at a rate of 48000, 10925 Hz at
        // 22050. The cap uses the rate at the time of the call.
        const float top = (float)rate / 2.0f - 100.0f;
        p->m_pendingCentre = value > top ? top : value;
    } else if (index == 1) {
        p->m_pendingRange = value;
    } else if (index == 2) {
        p->m_pendingGain = value;
    }
    return ResultOk;
}

// The centre is reported after the cap, the other two values just as they were set.
OvraResult DspParamEq::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspParamEq>(state);
    if (index == 0)
        EffectWrite(p->m_pendingCentre, "%.02f", outValue, text);
    else if (index == 1)
        EffectWrite(p->m_pendingRange, "%.02f", outValue, text);
    else if (index == 2)
        EffectWrite(p->m_pendingGain, "%.02f", outValue, text);
    return ResultOk;
}

const DspParameterDesc s_paramEqParams[] = {
    { 20.0f, 22000.0f, 8000.0f, "Center freq", "hz", "Frequency center.  20.0 to 22000.0.  Default = 8000.0." },
    { 0.2f, 5.0f, 1.0f, "Octave range", "octaves", "Octave range around the center frequency to filter.  0.2 to 5.0.  Default = 1.0." },
    { 0.05f, 3.0f, 1.0f, "Frequency gain", "", "Frequency Gain.  0.05 to 3.0.  Default = 1.0." },
};

// One static description per filter type, shared by all its instances and not to be freed by
// callers.
DspDescription s_itLowpass;
DspDescription s_lowpassSimple;
DspDescription s_highpass;
DspDescription s_lowpass;
DspDescription s_paramEq;


} // namespace

// Refills the same static object on each call and returns its address, which stays valid while the
// program runs. The size passed must be that of the struct Create constructs in the state's
// storage.
const DspDescription * ovra::DspItLowpassDescription() {
    DspDescription * d = &s_itLowpass;
    EffectDescribe(d, "Ovra IT Lowpass", OVRA_DSP_TYPE_ITLOWPASS, sizeof(DspItLowpass), 0, nullptr);
    d->m_create = DspItLowpass::Create;
    d->m_reset = DspItLowpass::Reset;
    d->m_read = DspItLowpass::Read;
    d->m_numParameters = 2;
    d->m_paramDesc = s_itLowpassParams;
    d->m_setParameter = DspItLowpass::SetParameter;
    d->m_getParameter = DspItLowpass::GetParameter;
    return d;
}

const DspDescription * ovra::DspLowpassSimpleDescription() {
    DspDescription * d = &s_lowpassSimple;
    EffectDescribe(d, "Ovra Lowpass Simple", OVRA_DSP_TYPE_LOWPASS_SIMPLE, sizeof(DspLowpassSimple), 0, nullptr);
    d->m_create = DspLowpassSimple::Create;
    d->m_reset = DspLowpassSimple::Reset;
    d->m_read = DspLowpassSimple::Read;
    d->m_numParameters = 1;
    d->m_paramDesc = s_lowpassSimpleParams;
    d->m_setParameter = DspLowpassSimple::SetParameter;
    d->m_getParameter = DspLowpassSimple::GetParameter;
    return d;
}

const DspDescription * ovra::DspHighpassDescription() {
    DspDescription * d = &s_highpass;
    EffectDescribe(d, "Ovra Highpass", OVRA_DSP_TYPE_HIGHPASS, sizeof(DspHighpass), 0, nullptr);
    d->m_create = DspHighpass::Create;
    d->m_reset = DspHighpass::Reset;
    d->m_read = DspHighpass::Read;
    d->m_numParameters = 2;
    d->m_paramDesc = s_highpassParams;
    d->m_setParameter = DspHighpass::SetParameter;
    d->m_getParameter = DspHighpass::GetParameter;
    return d;
}

// DspLowpass has no Reset, so unlike the other descriptions this one assigns no m_reset.
const DspDescription * ovra::DspLowpassDescription() {
    DspDescription * d = &s_lowpass;
    EffectDescribe(d, "Ovra Lowpass", OVRA_DSP_TYPE_LOWPASS, sizeof(DspLowpass), 0, nullptr);
    d->m_create = DspLowpass::Create;
    d->m_read = DspLowpass::Read;
    d->m_numParameters = 2;
    d->m_paramDesc = s_lowpassParams;
    d->m_setParameter = DspLowpass::SetParameter;
    d->m_getParameter = DspLowpass::GetParameter;
    return d;
}

const DspDescription * ovra::DspParamEqDescription() {
    DspDescription * d = &s_paramEq;
    EffectDescribe(d, "Ovra ParamEQ", OVRA_DSP_TYPE_PARAMEQ, sizeof(DspParamEq), 0, nullptr);
    d->m_create = DspParamEq::Create;
    d->m_reset = DspParamEq::Reset;
    d->m_read = DspParamEq::Read;
    // Matches the three table rows and the indices 0 to 2 in SetParameter and GetParameter; a new
    // parameter has to be added in all of these places.
    d->m_numParameters = 3;
    d->m_paramDesc = s_paramEqParams;
    d->m_setParameter = DspParamEq::SetParameter;
    d->m_getParameter = DspParamEq::GetParameter;
    return d;
}

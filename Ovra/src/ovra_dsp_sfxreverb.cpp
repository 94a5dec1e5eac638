// "SFX Reverb": the environmental room model. Its settings become the
// targets of the reverb engine at the start of the next block.
#include "Ovra/lib/sfx/foreverb/aSfxDsp.h"
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <cstdio>
#include <new>

using namespace ovra;

namespace {

constexpr double SFX_PI = 3.14159265358979323846;
constexpr int SFX_SETTINGS = 14;

// room, room HF, room rolloff, decay time, decay HF ratio, reflections,
// reflections delay, reverb, reverb delay, diffusion, density, HF
// reference, room LF, LF reference: the parameter order less the dry
// level, each kept as a float (the millibel settings hold integers).
struct SfxReverbSettings {
    float m_values[SFX_SETTINGS];
};

// Indexes m_values and equals the parameter index less one, since parameter 0, the dry level, is
// kept apart. A new setting has to go at the same place here, in s_sfxParams and in IsInteger, and
// SFX_SETTINGS must grow with it.
enum SfxSetting : int {
    SettingRoom,
    SettingRoomHf,
    SettingRolloff,
    SettingDecayTime,
    SettingDecayHfRatio,
    SettingReflections,
    SettingReflectionsDelay,
    SettingReverb,
    SettingReverbDelay,
    SettingDiffusion,
    SettingDensity,
    SettingHfReference,
    SettingRoomLf,
    SettingLfReference,
};

// SetParameter writes m_pending and raises m_dirty; Read moves the changed values to m_applied and
// lets Update turn them into engine targets. The clamps work on m_applied alone, so m_pending
// keeps a value as it was asked for, out of range or not.
struct DspSfxReverb {
    SfxReverbEngine m_engine;
    int32_t m_stages;
    SfxReverbSettings m_applied;
    SfxReverbSettings m_pending;
    volatile bool m_dirty;
    float m_dryLevel;
    float m_dryGain;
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

float Clamp (float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi
                                : v;
}

// The feedback coefficient of a one-pole lowpass whose gain at f is g.
float OnePoleCoefficient (float g, float f, int rate) {
    // A gain of 1 or more needs no filtering. Leaving here also keeps B from being zero, which
    // would divide by zero below.
    if (g >= 1.0f)
        return 0.0f;
    const double a = (double)g * g;
    const double c = std::cos(2.0 * SFX_PI * f / rate);
    const double A = 2.0 * (1.0 - a * c);
    const double B = a - 1.0;
    double D = A * A - 4.0 * B * B;
    if (D < 0.0)
        D = 0.0;
    // Setting the filter's power gain at f equal to g squared gives B*k*k + A*k + B = 0. Its two
    // roots multiply to 1, and this one is the smaller, which keeps the filter stable. For g = 0.5
    // at a quarter of the rate, A is 2, B is -0.75 and k comes to about 0.451.
    double k = (std::sqrt(D) - A) / (2.0 * B);
    if (k < 0.0)
        k = 0.0;
    if (k > 0.99)
        k = 0.99;
    return (float)k;
}

// The gain of the shelf is E squared at 0 Hz and 1 at half the sample rate: -20 dB makes E about
// 0.316 and the low end 0.1. The feedback terms m_f1 and m_f2 are stored negated, ready to be
// added. At 0 dB x equals t, and the two halves of the filter cancel.
void LowShelfCoefficients (SfxReverbEngine & e, float db, float f, int rate) {
    const double E = std::exp(db * 0.057564627);
    const double t = std::tan(SFX_PI * f / rate);
    const double x = t / E;
    const double root2 = std::sqrt(2.0);
    const double n = 1.0 / (x * (x + root2) + 1.0);
    e.m_b0 = (float)(n * (t * (t + root2) + 1.0));
    e.m_b1 = (float)(2.0 * n * (t * t - 1.0));
    e.m_b2 = (float)(n * (t * (t - root2) + 1.0));
    e.m_f1 = (float)(-2.0 * n * (x * x - 1.0));
    e.m_f2 = (float)(-n * (x * (x - root2) + 1.0));
    e.m_shelfGain = db;
}

void Update (DspSfxReverb * p, int setting);

void UpdateReflections (DspSfxReverb * p) {
    float & v = p->m_applied.m_values[SettingReflections];
    v = Clamp(v, -10000.0f, 1000.0f);
    // Levels are in hundredths of a decibel, so room and reflections add up before one conversion
    // to a gain. With -1000 each the sum is -20 dB, and the target is 0.3536 * 0.1 = 0.0354.
    p->m_engine.m_reflectionsGain.m_target = (float)(std::sqrt(0.125) * std::pow(10.0, (p->m_applied.m_values[SettingRoom] + v) / 2000.0));
}

void UpdateReverb (DspSfxReverb * p) {
    float & v = p->m_applied.m_values[SettingReverb];
    v = Clamp(v, -10000.0f, 2000.0f);
    const double G = std::pow(10.0, (p->m_applied.m_values[SettingRoom] + v) / 2000.0);
    double m = 0.0;
    for (const SfxLateLine & l : p->m_engine.m_lines)
        m += (double)l.m_gain.m_target * l.m_gain.m_target;
    m /= SFX_LATE_LINES;
    // A mean of exactly 1 would divide by zero, so it is left without correction.
    const double f = m != 1.0 ? m / (1.0 - m) + 1.0 : 1.0;
    double gain = std::sqrt(0.125) * G;
    if (f > 0.0)
        gain /= std::sqrt(f);
    p->m_engine.m_lateGain.m_target = (float)gain;
}

void UpdateDecay (DspSfxReverb * p) {
    float & T = p->m_applied.m_values[SettingDecayTime];
    T = Clamp(T, 0.1f, 10000.0f);
    const float ratio = p->m_applied.m_values[SettingDecayHfRatio];
    const float reference = p->m_applied.m_values[SettingHfReference];
    for (SfxLateLine & l : p->m_engine.m_lines) {
        // The loss in dB for one trip through the line, chosen so that the trips made in T seconds
        // add up to -60 dB. A 0.05 s line with T = 1 loses 3 dB a trip, a gain of about 0.708.
        const double level = -60.0 * l.m_delaySeconds / T;
        l.m_gain.m_target = (float)std::pow(10.0, level / 20.0);
        const double hf = -60.0 * l.m_delaySeconds / (ratio * T);
        // Only the loss beyond that of the whole band is left to the damping filter. In the same
        // example a ratio of 0.5 asks for 6 dB at the reference, so the filter supplies 3. A ratio
        // above 1 makes r exceed 1, and the line then gets no damping.
        const float r = (float)std::pow(10.0, (hf - level) / 20.0);
        l.m_damping.m_target = 1.0f - OnePoleCoefficient(r, reference, p->m_rate);
    }
    UpdateReverb(p);
}

void UpdateRoomHf (DspSfxReverb * p) {
    float & v = p->m_applied.m_values[SettingRoomHf];
    v = Clamp(v, -10000.0f, 0.0f);
    // The divisor is twice that of the other levels, so g is the square root of the room HF gain:
    // -2000 gives 0.316, whose square is 0.1.
    const float g = (float)std::pow(10.0, v / 4000.0);
    p->m_engine.m_inputWeight.m_target = 1.0f - OnePoleCoefficient(g, p->m_applied.m_values[SettingHfReference], p->m_rate);
}

void UpdateReverbDelay (DspSfxReverb * p) {
    float & v = p->m_applied.m_values[SettingReverbDelay];
    v = Clamp(v, 0.0f, 0.1f);
    // The late taps start after the reflections delay plus this one, so a change of either has to
    // come through here.
    p->m_engine.SetLateTaps(p->m_engine.m_reflectionsDelay + v, 0.0187f, 1.29f, p->m_rate);
}

void UpdateRoomLf (DspSfxReverb * p) {
    float & v = p->m_applied.m_values[SettingRoomLf];
    v = Clamp(v, -10000.0f, 0.0f);
    const float db = v / 100.0f;
    // At 0 dB only m_shelfGain is written, and the filter coefficients keep their last values.
    if (db == 0.0f)
        p->m_engine.m_shelfGain = 0.0f;
    else
        LowShelfCoefficients(p->m_engine, db, p->m_applied.m_values[SettingLfReference], p->m_rate);
}

// Clamps one applied setting and recomputes what depends on it. Several settings feed more than
// one target, so a case must reach all its dependants: room scales both reflections and reverb,
// and the HF reference shapes both the input filter and the line damping.
void Update (DspSfxReverb * p, int setting) {
    float * v = p->m_applied.m_values;
    SfxReverbEngine & e = p->m_engine;
    switch (setting) {
        case SettingRoom:
            v[SettingRoom] = Clamp(v[SettingRoom], -10000.0f, 0.0f);
            UpdateReflections(p);
            UpdateReverb(p);
            break;
        case SettingRoomHf:
            UpdateRoomHf(p);
            break;
        // The rolloff is only stored and read back; no engine target depends on it.
        case SettingRolloff:
            break;
        case SettingDecayTime:
            UpdateDecay(p);
            break;
        case SettingDecayHfRatio:
            v[SettingDecayHfRatio] = Clamp(v[SettingDecayHfRatio], 0.1f, 2.0f);
            UpdateDecay(p);
            break;
        case SettingReflections:
            UpdateReflections(p);
            break;
        case SettingReflectionsDelay: {
            v[SettingReflectionsDelay] = Clamp(v[SettingReflectionsDelay], 0.0f, 0.3f);
            e.m_reflectionsDelay = v[SettingReflectionsDelay];
            const int32_t length = (int32_t)(e.m_reflectionsDelay * (float)p->m_rate);
            // The tap is at least one sample long, so a delay of 0 still gives 1; 0.25 s at 48000
            // Hz gives 12000.
            e.m_taps[0].m_length = length < 1 ? 1 : length;
            UpdateReverbDelay(p);
            break;
        }
        case SettingReverb:
            UpdateReverb(p);
            break;
        case SettingReverbDelay:
            UpdateReverbDelay(p);
            break;
        case SettingDiffusion: {
            v[SettingDiffusion] = Clamp(v[SettingDiffusion], 0.0f, 100.0f);
            // Diffusion becomes an angle from 0 to a quarter of pi. At 100 the mixing is tan = 1
            // and the normaliser cos cubed, about 0.354, for the three stages set in Create; at 0
            // they are 0 and 1.
            const double theta = v[SettingDiffusion] / 100.0 * SFX_PI / 4.0;
            e.m_mixing.m_target = (float)std::tan(theta);
            e.m_normaliser.m_target = (float)std::pow(std::cos(theta), p->m_stages);
            break;
        }
        case SettingDensity: {
            v[SettingDensity] = Clamp(v[SettingDensity], 0.0f, 100.0f);
            const double rho = v[SettingDensity] / 100.0;
            // The cube keeps the lines short over most of the range: density 0 gives a scale of
            // 0.1, 50 gives 0.2125 and 100 gives 1. The line gains are worked out from the delays,
            // so the decay has to be redone after them.
            const float s = Clamp((float)(0.9 * rho * rho * rho + 0.1), 0.1f, 1.0f);
            e.SetLineDelays(s * 0.061f, 1.32f, 0.0015f, 1.47f, p->m_rate);
            UpdateDecay(p);
            break;
        }
        case SettingHfReference:
            v[SettingHfReference] = Clamp(v[SettingHfReference], 20.0f, 20000.0f);
            UpdateRoomHf(p);
            UpdateDecay(p);
            break;
        case SettingRoomLf:
            UpdateRoomLf(p);
            break;
        case SettingLfReference:
            v[SettingLfReference] = Clamp(v[SettingLfReference], 20.0f, 1000.0f);
            UpdateRoomLf(p);
            break;
        default:
            break;
    }
}

// The engine's work buffer holds at least one of the system's blocks.
int WorkLength (DspState * state) {
    const int length = state->m_instance->m_system->m_dspBufferLength;
    return length > 1024 ? length : 1024;
}

OvraResult DspSfxReverb::Reset(DspState * state) {
    auto * p = EffectFields<DspSfxReverb>(state);
    p->m_engine.SetBufferLength(WorkLength(state));
    p->m_engine.Reset();
    return ResultOk;
}

OvraResult DspSfxReverb::Release(DspState * state) {
    EffectFields<DspSfxReverb>(state)->m_engine.Release();
    return ResultOk;
}

// Order matters: the sample rate comes first because Init needs it, and a failure there returns
// before the engine has got anything. The defaults are copied to m_applied as a whole before the
// loop, since Update for one setting reads others that come later in the enum.
OvraResult DspSfxReverb::Create(DspState * state) {
    auto * p = new (EffectFields<DspSfxReverb>(state)) DspSfxReverb();
    // All bits set, so that an inactive first block counts as a change and resets the engine.
    p->m_previousMask = 0xFFFF;
    OvraResult result = EffectSampleRate(state, &p->m_rate);
    if (result != ResultOk)
        return result;
    p->m_dirty = false;
    // A unit whose create fails is freed without its release: what the
    // engine got goes back here.
    if (p->m_engine.Init(p->m_rate) != ResultOk || p->m_engine.SetBufferLength(state->m_instance->m_system->m_dspBufferLength) != ResultOk) {
        p->m_engine.Release();
        return ResultOutOfMemory;
    }
    p->m_engine.m_lineCount = SFX_LATE_LINES;
    p->m_stages = 3;
    p->m_engine.Reset();
    result = EffectApplyDefaults(state);
    if (result != ResultOk) {
        p->m_engine.Release();
        return result;
    }
    p->m_dirty = false;
    p->m_applied = p->m_pending;
    for (int s = 0; s < SFX_SETTINGS; ++s)
        Update(p, s);
    return ResultOk;
}

bool IsInteger (int index) {
    return index == 1 || index == 2 || index == 6 || index == 8 || index == 13;
}

OvraResult DspSfxReverb::SetParameter(DspState * state, int index, float value) {
    if (index < 0 || index > SFX_SETTINGS)
        return ResultInvalidParameter;
    auto * p = EffectFields<DspSfxReverb>(state);
    if (index == 0) {
        p->m_dryLevel = value;
        // The dry level skips the pending step because it needs only this one gain: -2000 gives
        // 0.1.
        p->m_dryGain = (float)std::pow(10.0, value * 0.0005);
        return ResultOk;
    }
    // Stored unclamped but rounded for the integer settings, so -1000.4 becomes -1000. The flag is
    // raised after the value is in place.
    p->m_pending.m_values[index - 1] = IsInteger(index) ? std::round(value) : value;
    p->m_dirty = true;
    return ResultOk;
}

OvraResult DspSfxReverb::GetParameter(DspState * state, int index, float * outValue, char * text) {
    if (index < 0 || index > SFX_SETTINGS)
        return ResultInvalidParameter;
    auto * p = EffectFields<DspSfxReverb>(state);
    // Reports the applied value, so a setting made since the last processed block still reads as
    // the old one, and one out of range reads as clamped.
    const float value = index == 0 ? p->m_dryLevel : p->m_applied.m_values[index - 1];
    if (outValue)
        *outValue = value;
    if (text) {
        if (IsInteger(index))
            std::snprintf(text, 32, "%d", (int)value);
        else
            std::snprintf(text, 32, "%f", (double)value);
    }
    return ResultOk;
}

OvraResult DspSfxReverb::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspSfxReverb>(state);
    const uint32_t active = EffectActiveMask(state, channels);
    if (!active) {
        EffectCopyBlock(in, out, frames, channels);
        // One bit per channel, 3 for stereo. From 16 channels on the mask is fixed, since
        // m_previousMask has just 16 bits.
        const uint32_t all = channels >= 16 ? 0xFFFFu : ((1u << channels) - 1u);
        // The tail is cleared when the unit falls inactive, not on every inactive block: the mask
        // stored here makes the test fail next time if it has none of these channels.
        if (p->m_previousMask & all) {
            p->m_previousMask = state->m_speakerMask;
            Reset(state);
        }
        return ResultOk;
    }
    p->m_previousMask = state->m_speakerMask;
    if (p->m_dirty) {
        // Lowered before the values are compared, so a setting that arrives during the loop raises
        // it again and is taken up by the next block.
        p->m_dirty = false;
        for (int s = 0; s < SFX_SETTINGS; ++s) {
            if (p->m_pending.m_values[s] != p->m_applied.m_values[s]) {
                p->m_applied.m_values[s] = p->m_pending.m_values[s];
                Update(p, s);
            }
        }
    }
    p->m_engine.Process(in, out, channels, frames, p->m_rate, p->m_dryGain, active);
    return ResultOk;
}

const DspParameterDesc s_sfxParams[] = {
    { -10000.0f, 0.0f, 0.0f, "Dry Level", "mB", "Dry Level" },
    { -10000.0f, 0.0f, -10000.0f, "Room", "mB", "Room" },
    { -10000.0f, 0.0f, 0.0f, "Room HF", "mB", "Room HF" },
    { 0.0f, 10.0f, 0.0f, "Room Rolloff", "", "Room Rolloff Factor" },
    { 0.1f, 20.0f, 1.0f, "Decay Time", "s", "Decay Time" },
    { 0.1f, 2.0f, 0.5f, "Decay HF Ratio", "", "Decay HF Ratio" },
    { -10000.0f, 1000.0f, -10000.0f, "Reflections", "mB", "Reflections" },
    { 0.0f, 0.3f, 0.02f, "Reflect Delay", "", "Reflections Delay" },
    { -10000.0f, 2000.0f, 0.0f, "Reverb", "mB", "Reverb" },
    { 0.0f, 0.1f, 0.04f, "Reverb Delay", "s", "Reverb Delay" },
    { 0.0f, 100.0f, 100.0f, "Diffusion", "%", "Diffusion" },
    { 0.0f, 100.0f, 100.0f, "Density", "%", "Density" },
    { 20.0f, 20000.0f, 5000.0f, "HF Reference", "Hz", "HF Reference" },
    { -10000.0f, 0.0f, 0.0f, "Room LF", "mB", "Room LF" },
    { 20.0f, 1000.0f, 250.0f, "LF Reference", "Hz", "LF Reference" },
};

DspDescription s_sfx;

} // namespace

SfxReverbEngine * ovra::DspSfxReverbEngine(DSPI * unit) {
    // The type is checked because the unit's memory is read as a DspSfxReverb, which would be
    // wrong for any other kind. The engine returned lives inside the unit and must not be used
    // after it.
    if (!unit || unit->m_description.m_type != OVRA_DSP_TYPE_SFXREVERB)
        return nullptr;
    return &EffectFields<DspSfxReverb>(&unit->m_state)->m_engine;
}

const DspDescription * ovra::DspSfxReverbDescription() {
    DspDescription * d = &s_sfx;
    EffectDescribe(d, "SFX Reverb", OVRA_DSP_TYPE_SFXREVERB, sizeof(DspSfxReverb), 15, s_sfxParams);
    d->m_create = DspSfxReverb::Create;
    d->m_release = DspSfxReverb::Release;
    d->m_reset = DspSfxReverb::Reset;
    d->m_read = DspSfxReverb::Read;
    d->m_setParameter = DspSfxReverb::SetParameter;
    d->m_getParameter = DspSfxReverb::GetParameter;
    return d;
}

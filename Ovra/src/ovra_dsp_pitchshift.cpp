// "Ovra Pitch Shifter": a short-time Fourier phase vocoder that moves each
// bin to pitch times its frequency and resynthesises with overlap-add.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

using namespace ovra;

namespace {

// Shifts pitch by taking overlapping windowed spectra, moving their bins and adding the
// resynthesised pieces together. Read hands each active channel to ProcessChannel, which queues
// samples and calls Hop whenever a quarter of the FFT size has arrived. Hop works in the unit's
// shared arrays, while queues and phases belong to the channel and must survive from hop to hop.
// SetParameter keeps the window, the log2 of the size and the channel array in step with the
// parameters, and takes the DSP lock when the size or channel count changes.
constexpr int PITCH_MAX_FFT = 4096;
constexpr int PITCH_OVERLAP = 4;
constexpr double PITCH_PI = 3.14159265358979323846;

// The state of one channel between hops. The input queue holds the latest window of samples, with
// the rover as its next free slot; just the first hop of the output queue is in use. The phase
// arrays need size / 2 + 1 entries, 2049 at the largest size. The flag asks ProcessChannel to
// clear them.
struct PitchShiftChannel {
    float m_inQueue[PITCH_MAX_FFT];
    float m_outQueue[PITCH_MAX_FFT];
    float m_lastPhase[PITCH_MAX_FFT / 2 + 4];
    float m_sumPhase[PITCH_MAX_FFT / 2 + 4];
    float m_accumulator[2 * PITCH_MAX_FFT];
    int32_t m_rover;
    bool m_pitchChanged;
};

// The work arrays of one hop. Each unit has its own, so units mixed by
// different systems' threads never share them.
struct PitchWork {
    float m_fft[2 * PITCH_MAX_FFT];
    float m_analysisFrequency[PITCH_MAX_FFT];
    float m_analysisMagnitude[PITCH_MAX_FFT];
    float m_synthesisFrequency[PITCH_MAX_FFT];
    float m_synthesisMagnitude[PITCH_MAX_FFT];
};

struct DspPitchShift {
    float m_window[PITCH_MAX_FFT];
    float m_pitch;
    int32_t m_size;
    int32_t m_overlap;
    // The parameter as set, where 0 means the output's channel count; m_channelCount is the
    // resolved number that the array is made for.
    int32_t m_maxChannels;
    PitchShiftChannel * m_channels;
    int32_t m_rate;
    int32_t m_channelCount;
    int32_t m_log2Size;
    PitchWork m_work;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Release (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// The Hann curve over 1024 points, its first half and middle.
struct HannTable {
    float m_values[513];
    HannTable() {
        // Runs to 512 inclusive, because the peak is a table point of its own: entry 0 is 0, entry
        // 256 is 0.5 and entry 512 is 1.
        for (int k = 0; k <= 512; ++k)
            m_values[k] = (float)(0.5 - 0.5 * std::cos(2.0 * PITCH_PI * k / 1024.0));
    }
};

const float * Hann () {
    // Built on the first call; C++ makes the initialisation of a local static happen once, even
    // with several threads.
    static const HannTable s_table;
    return s_table.m_values;
}

// The Hann curve stretched to the FFT size, interpolated between the
// table's points and mirrored past the middle; every index stays inside
// the table.
void BuildWindow (DspPitchShift * p) {
    const float * h = Hann();
    const int n = p->m_size;
    // The window is applied before the forward transform and again after the inverse, so this
    // factor counts twice. At size 1024 and overlap 4 it is 1/32, and 1/32 x 1/32 cancels the gain
    // of 1024 that the unscaled transform pair adds.
    const float scale = 1.0f / std::sqrt((float)n * (float)p->m_overlap / 4.0f);
    for (int i = 0; i < n; ++i) {
        // At size 4096, i = 1 falls at 0.25, between two table points, and i = 3000 at 750, which
        // mirrors to 274.
        float u = (float)i * 1024.0f / (float)n;
        if (u > 512.0f)
            u = 1024.0f - u;
        const int k = (int)u;
        const float w = k >= 512 ? h[512] : h[k] + (h[k + 1] - h[k]) * (u - (float)k);
        p->m_window[i] = w * scale;
    }
}

// In place on n interleaved complex points: sign -1 forward, +1 inverse,
// without scaling.
void Fft (float * buffer, int n, int log2n, float sign) {
    // Puts the points in bit-reversed order, with j as the reverse of i: for n = 8, i = 1, 2, 3
    // gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back. n must be
    // a power of two and log2n its exponent.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(buffer[2 * i], buffer[2 * j]);
            std::swap(buffer[2 * i + 1], buffer[2 * j + 1]);
        }
    }
    for (int stage = 0, half = 1; stage < log2n; ++stage, half *= 2) {
        for (int j = 0; j < half; ++j) {
            // A rotation of j x pi / half.
            const float cycles = (float)j * 0.5f / (float)half;
            const float wr = TableCos(cycles);
            // A cosine a quarter cycle back is the sine, and the sign picks the direction of the
            // transform. For j = 1 and half = 2 the rotation is a quarter cycle, so wr is 0 and wi
            // is the sign.
            const float wi = sign * TableCos(cycles - 0.25f);
            for (int k = j; k < n; k += 2 * half) {
                float * a = buffer + 2 * k;
                float * b = buffer + 2 * (k + half);
                const float tr = b[0] * wr - b[1] * wi;
                const float ti = b[0] * wi + b[1] * wr;
                // b is written first because it needs the old a.
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

void Hop (DspPitchShift * p, PitchShiftChannel * ch) {
    PitchWork & w = p->m_work;
    // At size 1024 a hop is 256 samples and the latency 768. At 48000 Hz a bin is then 46.875 Hz
    // wide, and the expected phase advance over a hop is a quarter turn times the bin number.
    const int n = p->m_size, o = p->m_overlap, hop = n / o, latency = n - hop;
    const double binWidth = (double)p->m_rate / n;
    const double expected = 2.0 * PITCH_PI * hop / n;
    for (int k = 0; k < n; ++k) {
        w.m_fft[2 * k] = p->m_window[k] * ch->m_inQueue[k];
        w.m_fft[2 * k + 1] = 0.0f;
    }
    Fft(w.m_fft, n, p->m_log2Size, -1.0f);
    for (int k = 0; k <= n / 2; ++k) {
        const float re = w.m_fft[2 * k], im = w.m_fft[2 * k + 1];
        // Doubled because only bins 0 to n / 2 are resynthesised and the real part is taken, which
        // halves the rest of the spectrum.
        const float magnitude = 2.0f * std::sqrt(re * re + im * im);
        float phase = 0.0f;
        if (im != 0.0f)
            phase = re != 0.0f ? std::atan2(im, re) : (im > 0.0f ? (float)(PITCH_PI / 2) : (float)(-PITCH_PI / 2));
        double d = (double)phase - ch->m_lastPhase[k];
        ch->m_lastPhase[k] = phase;
        d -= k * expected;
        // Removes whole turns by rounding the count of half turns away from zero to an even
        // number, leaving -pi to pi: 1.5 pi gives q = 1, then 2, and d becomes -0.5 pi.
        int32_t q = (int32_t)(d / PITCH_PI);
        q = q >= 0 ? q + (q & 1) : q - (q & 1);
        d -= PITCH_PI * q;
        // The leftover phase tells how far the tone lies from the bin's centre. With overlap 4,
        // bin 10 and d = pi / 4 it is half a bin, so 492.1875 Hz at a bin width of 46.875 Hz.
        w.m_analysisFrequency[k] = (float)(k * binWidth + o * d / (2.0 * PITCH_PI) * binWidth);
        w.m_analysisMagnitude[k] = magnitude;
    }
    // Must be cleared, since the move below can leave gaps: at pitch 1.5, bins 10 and 11 land on
    // 15 and 17, and nothing reaches 16.
    std::memset(w.m_synthesisFrequency, 0, sizeof(float) * (size_t)n);
    std::memset(w.m_synthesisMagnitude, 0, sizeof(float) * (size_t)n);
    for (int k = 0; k <= n / 2; ++k) {
        const int j = (int)((float)k * p->m_pitch + 0.5f);
        if (j <= n / 2) {
            // Several bins may share a target: at pitch 0.5, bins 1 and 2 both land on 1. Their
            // magnitudes add up, and the frequency of the last one stays. Targets above n / 2 are
            // dropped.
            w.m_synthesisMagnitude[j] += w.m_analysisMagnitude[k];
            w.m_synthesisFrequency[j] = w.m_analysisFrequency[k] * p->m_pitch;
        }
    }
    for (int k = 0; k <= n / 2; ++k) {
        // The analysis in reverse: the distance from the bin's centre becomes extra phase over one
        // hop. For an empty bin, with frequency 0, the two terms cancel and the phase stays put.
        double sum = ch->m_sumPhase[k] + (2.0 * PITCH_PI / o) * (w.m_synthesisFrequency[k] / binWidth - k) + k * expected;
        if (sum < -PITCH_PI || sum > PITCH_PI)
            sum -= std::trunc(sum / (2.0 * PITCH_PI)) * 2.0 * PITCH_PI;
        ch->m_sumPhase[k] = (float)sum;
        const float cycles = (float)(sum / (2.0 * PITCH_PI));
        w.m_fft[2 * k] = w.m_synthesisMagnitude[k] * TableCos(cycles);
        w.m_fft[2 * k + 1] = w.m_synthesisMagnitude[k] * TableCos(cycles - 0.25f);
    }
    // The bins above n / 2 still hold the forward transform and would otherwise leak into the
    // inverse.
    for (int i = n + 2; i < 2 * n; ++i)
        w.m_fft[i] = 0.0f;
    Fft(w.m_fft, n, p->m_log2Size, 1.0f);
    for (int k = 0; k < n; ++k)
        ch->m_accumulator[k] += p->m_window[k] * w.m_fft[2 * k];
    // The first hop of the accumulator has received all its overlapping windows, so it can be
    // played. The rest moves down, and the freed end is zeroed for the next hop to add to.
    std::memcpy(ch->m_outQueue, ch->m_accumulator, sizeof(float) * (size_t)hop);
    std::memmove(ch->m_accumulator, ch->m_accumulator + hop, sizeof(float) * (size_t)latency);
    std::memset(ch->m_accumulator + latency, 0, sizeof(float) * (size_t)hop);
    // Keeps the newest samples as the start of the next window. The slots from latency on are
    // refilled by ProcessChannel before Hop runs again.
    std::memmove(ch->m_inQueue, ch->m_inQueue + hop, sizeof(float) * (size_t)latency);
}

void ProcessChannel (DspPitchShift * p, PitchShiftChannel * ch, const float * in, float * out, uint32_t frames, int stride) {
    float level = 0.0f;
    for (uint32_t f = 0; f < frames; ++f)
        level += std::fabs(in[(size_t)f * (size_t)stride]);
    // The level is a sum over the block, not an average. A silent block leaves queues and rover
    // alone, so the channel later goes on from where it stopped.
    if (level < 0.001f) {
        for (uint32_t f = 0; f < frames; ++f)
            out[(size_t)f * (size_t)stride] = 0.0f;
        return;
    }
    const int n = p->m_size, latency = n - n / p->m_overlap;
    // Catches the 0 left by Reset and a rover that no longer fits a new size. The loop relies on
    // latency <= rover < n for both queue indexes.
    if (ch->m_rover == 0 || ch->m_rover < latency || ch->m_rover >= n)
        ch->m_rover = latency;
    // SetParameter takes no lock for a change of pitch alone. It just raises the flag, and the
    // phases are cleared here, before the block is processed.
    if (ch->m_pitchChanged) {
        std::memset(ch->m_lastPhase, 0, sizeof(ch->m_lastPhase));
        std::memset(ch->m_sumPhase, 0, sizeof(ch->m_sumPhase));
        ch->m_pitchChanged = false;
    }
    for (uint32_t f = 0; f < frames; ++f) {
        ch->m_inQueue[ch->m_rover] = in[(size_t)f * (size_t)stride];
        // Plays what the previous hop produced. A sample comes out n samples after it went in: at
        // size 1024 and 48000 Hz, about 21 ms.
        out[(size_t)f * (size_t)stride] = ch->m_outQueue[ch->m_rover - latency];
        if (++ch->m_rover >= n) {
            ch->m_rover = latency;
            Hop(p, ch);
        }
    }
}

OvraResult DspPitchShift::Reset(DspState * state) {
    auto * p = EffectFields<DspPitchShift>(state);
    for (int c = 0; p->m_channels && c < p->m_channelCount; ++c) {
        PitchShiftChannel & ch = p->m_channels[c];
        // A pending pitch change has to outlive the memset.
        const bool changed = ch.m_pitchChanged;
        std::memset(&ch, 0, sizeof(ch));
        ch.m_pitchChanged = changed;
    }
    std::memset(&p->m_work, 0, sizeof(p->m_work));
    return ResultOk;
}

OvraResult DspPitchShift::Release(DspState * state) {
    auto * p = EffectFields<DspPitchShift>(state);
    if (p->m_channels)
        OVRA_FREE(p->m_channels);
    // The channel count is left alone, because SetParameter has already stored the new one when it
    // calls Release. Users of the array must test the pointer.
    p->m_channels = nullptr;
    return ResultOk;
}

OvraResult DspPitchShift::Create(DspState * state) {
    auto * p = new (EffectFields<DspPitchShift>(state)) DspPitchShift();
    // Set before the defaults, since the window scale and the hop size divide by it.
    p->m_overlap = PITCH_OVERLAP;
    p->m_pitch = 1.0f;
    // A unit whose create fails is freed without its release.
    const OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        Release(state);
    return result;
}

OvraResult DspPitchShift::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspPitchShift>(state);
    const int32_t oldChannels = p->m_channelCount, oldSize = p->m_size, oldOverlap = p->m_overlap;
    const float oldPitch = p->m_pitch;
    switch (index) {
        case 0:
            p->m_pitch = value == 0.0f ? 1.0f : value;
            break;
        case 1: {
            // Rounds up to a power of two, as Fft requires, within 256 to 4096: 1000 gives 1024
            // and 1025 gives 2048.
            int32_t size = 256;
            while (size < PITCH_MAX_FFT && (float)size < value)
                size *= 2;
            p->m_size = size;
            break;
        }
        case 2:
            p->m_overlap = PITCH_OVERLAP;
            break;
        case 3:
            p->m_maxChannels = (int32_t)value;
            break;
        default:
            break;
    }
    SystemI * system = state->m_instance->m_system;
    int outputChannels = 0;
    OvraResult result = system->getSoftwareFormat(&p->m_rate, nullptr, &outputChannels, nullptr, nullptr, nullptr);
    if (result != ResultOk)
        return result;
    int32_t channels = p->m_maxChannels ? p->m_maxChannels : outputChannels;
    if (channels < 0)
        channels = 0;
    const bool shape = p->m_size != oldSize || p->m_overlap != oldOverlap;
    // Window and channel array are in use while Read runs, so replacing either needs the lock.
    // Each return from here on has to release it.
    const bool locked = shape || channels != oldChannels;
    if (locked)
        system->lockDSP();
    p->m_channelCount = channels;
    if (shape && p->m_size) {
        // Before the states exist (only when there is no output yet) the
        // window is still built; the states get it when they are made.
        if (!p->m_channels && channels) {
            // A size set before the channel states exist ends here. Setting the pitch first makes
            // them, because the allocation below runs for any index.
            if (locked)
                system->unlockDSP();
            return ResultInvalidHandle;
        }
        BuildWindow(p);
        Reset(state);
    }
    if (channels != oldChannels || !p->m_channels) {
        Release(state);
        if (channels) {
            // One state is about 80 KB, whatever the FFT size, because its arrays are sized for
            // the largest one.
            p->m_channels = static_cast<PitchShiftChannel *>(OVRA_ALLOC((uint32_t)(sizeof(PitchShiftChannel) * (size_t)channels)));
            if (!p->m_channels) {
                p->m_channelCount = 0;
                if (locked)
                    system->unlockDSP();
                return ResultOutOfMemory;
            }
        }
    }
    if (p->m_pitch != oldPitch) {
        for (int c = 0; p->m_channels && c < p->m_channelCount; ++c)
            p->m_channels[c].m_pitchChanged = true;
    }
    // Counted anew on each call so that it matches the size: 1024 gives 10, and a size of 0 gives
    // 0.
    p->m_log2Size = 0;
    for (int32_t s = p->m_size; s > 1; s /= 2)
        ++p->m_log2Size;
    if (locked)
        system->unlockDSP();
    return ResultOk;
}

OvraResult DspPitchShift::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspPitchShift>(state);
    switch (index) {
        case 0:
            EffectWrite(p->m_pitch, "%.02f", outValue, text);
            break;
        case 1:
            EffectWrite((float)p->m_size, "%.0f", outValue, text);
            break;
        case 2:
            EffectWrite((float)p->m_overlap, "%.0f", outValue, text);
            break;
        case 3:
            EffectWrite((float)p->m_maxChannels, "%.0f", outValue, text);
            break;
        default:
            break;
    }
    return ResultOk;
}

OvraResult DspPitchShift::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspPitchShift>(state);
    const uint32_t active = EffectActiveMask(state, channels);
    // With fewer states than channels the whole block is copied, not just the extra channels: a
    // maximum of 2 leaves a 6-channel block unshifted.
    if (p->m_channelCount < channels || !p->m_channels || !active || !p->m_size) {
        EffectCopyBlock(in, out, frames, channels);
        return ResultOk;
    }
    for (int c = 0; c < channels; ++c) {
        if (c < 16 && (active & (1u << c))) {
            // Samples are interleaved, so a channel starts at offset c and advances by the channel
            // count.
            ProcessChannel(p, &p->m_channels[c], in + c, out + c, frames, channels);
        } else {
            for (uint32_t f = 0; f < frames; ++f)
                out[(size_t)f * (size_t)channels + (size_t)c] = in[(size_t)f * (size_t)channels + (size_t)c];
        }
    }
    return ResultOk;
}

const DspParameterDesc s_pitchParams[] = {
    { 0.5f, 2.0f, 1.0f, "Pitch", "x", "Pitch value.  0.5 to 2.0.  Default = 1.0. 0.5 = one octave down, 2.0 = one octave up.  1.0 does not change the pitch." },
    { 256.0f, 4096.0f, 1024.0f, "FFT size", "", "FFT window size.  256, 512, 1024, 2048, 4096.  Default = 1024.  Increase this to reduce 'smearing'.  This effect is a warbling sound similar to when an mp3 is encoded at very low bitrates." },
    { 1.0f, 32.0f, 4.0f, "Overlap", "", "Window overlap.  1 to 32.  Default = 4.  Increase this to reduce 'tremolo' effect.  Increasing it by a factor of 2 doubles the CPU usage." },
    { 0.0f, 16.0f, 0.0f, "Max channels", "channels", "Maximum channels supported.  0 to 16.  0 = same as Ovra's default output polyphony, 1 = mono, 2 = stereo etc.  See remarks for more.  Default = 0.  It is suggested to leave at 0!" },
};

DspDescription s_pitch;

} // namespace

const DspDescription * ovra::DspPitchShiftDescription() {
    DspDescription * d = &s_pitch;
    // The size covers the window and work arrays, which live in the unit's own block; only the
    // channel states are allocated apart.
    EffectDescribe(d, "Ovra Pitch Shifter", OVRA_DSP_TYPE_PITCHSHIFT, sizeof(DspPitchShift), 4, s_pitchParams);
    d->m_create = DspPitchShift::Create;
    d->m_release = DspPitchShift::Release;
    d->m_reset = DspPitchShift::Reset;
    d->m_read = DspPitchShift::Read;
    d->m_setParameter = DspPitchShift::SetParameter;
    d->m_getParameter = DspPitchShift::GetParameter;
    return d;
}

// "Ovra Echo": one delay for every channel with feedback, the delay line
// kept as 16-bit samples.
#include "Ovra/src/ovra_dsp_effect.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include "Ovra/src/ovra_systemi.h"
#include <cstring>
#include <new>

using namespace ovra;

namespace {

// The line is a ring of interleaved frames that SetParameter allocates, Read plays and overwrites,
// and Release frees. m_length counts frames and m_bufferBytes bytes. A null m_buffer is a valid
// state in which blocks pass through.
struct DspEcho {
    float m_delay;
    float m_decay;
    float m_dry;
    float m_wet;
    int32_t m_maxChannels;
    int16_t * m_buffer;
    uint32_t m_bufferBytes;
    uint32_t m_position;
    uint32_t m_length;
    int32_t m_rate;
    int32_t m_bufferChannels;
    // The speaker mask of the last block, compared in Read to find channels that were switched on
    // or off.
    uint16_t m_previousMask;

    // The unit callbacks.
    static OvraResult Create (DspState * state);
    static OvraResult Release (DspState * state);
    static OvraResult Reset (DspState * state);
    static OvraResult Read (DspState * state, float * in, float * out, uint32_t frames, int channels, int);
    static OvraResult SetParameter (DspState * state, int index, float value);
    static OvraResult GetParameter (DspState * state, int index, float * outValue, char * text);
};

// Scales to 16 bits and cuts towards zero: 0.5 becomes 16383, and anything smaller than 1/32767
// becomes 0, which lets a fading echo end in true silence. The limits are tested first, because
// converting an out-of-range float to an integer is undefined.
int16_t Saturate (float v) {
    if (v > 1.0f)
        return 32767;
    if (v >= -1.0f)
        return (int16_t)(v * 32767.0f);
    return -32768;
}

OvraResult DspEcho::Reset(DspState * state) {
    auto * p = EffectFields<DspEcho>(state);
    p->m_position = 0;
    if (p->m_buffer)
        std::memset(p->m_buffer, 0, p->m_bufferBytes);
    return ResultOk;
}

OvraResult DspEcho::Release(DspState * state) {
    auto * p = EffectFields<DspEcho>(state);
    if (p->m_buffer)
        OVRA_FREE(p->m_buffer);
    // Clearing the pointer lets Release run again without a double free, and makes the next
    // SetParameter allocate a new line.
    p->m_buffer = nullptr;
    p->m_bufferBytes = 0;
    return ResultOk;
}

OvraResult DspEcho::Create(DspState * state) {
    auto * p = new (EffectFields<DspEcho>(state)) DspEcho();
    p->m_previousMask = 0xFFFF;
    // A unit whose create fails is freed without its release.
    const OvraResult result = EffectApplyDefaults(state);
    if (result != ResultOk)
        Release(state);
    return result;
}

// Any set may rebuild the line, which loses the echoes in it; changing only decay, dry or wet
// leaves an existing line alone. During creation the first default, the delay, finds no buffer and
// so allocates one if there are output channels.
OvraResult DspEcho::SetParameter(DspState * state, int index, float value) {
    auto * p = EffectFields<DspEcho>(state);
    const float oldDelay = p->m_delay;
    // Saved before the width is worked out again. The comparison below comes after the maximum has
    // been applied, so the brief switch to the output's width doesn't count as a change.
    const int32_t oldChannels = p->m_bufferChannels;
    SystemI * system = state->m_instance->m_system;
    int rate = 0, outputChannels = 0;
    OvraResult result = system->getSoftwareFormat(&rate, nullptr, &outputChannels, nullptr, nullptr, nullptr);
    if (result != ResultOk)
        return result;
    p->m_rate = rate;
    p->m_bufferChannels = outputChannels;
    CEffectLock lock(state);
    switch (index) {
        case 0:
            p->m_delay = value;
            break;
        case 1:
            p->m_decay = value;
            break;
        case 2:
            p->m_maxChannels = (int32_t)value;
            break;
        case 3:
            p->m_dry = value;
            break;
        case 4:
            p->m_wet = value;
            break;
        default:
            break;
    }
    // A maximum of 0 follows the output's channel count; any other value replaces it.
    if (p->m_maxChannels)
        p->m_bufferChannels = p->m_maxChannels;
    // Taken inside the DSP lock and left before it, an order that other code holding both must
    // keep. From here to the leave, errors go into result instead of returning, so the lock is
    // always released.
    if (system->m_dspRequestLock)
        OsCriticalSectionEnter(system->m_dspRequestLock);
    if (p->m_delay != oldDelay || p->m_bufferChannels != oldChannels || !p->m_buffer) {
        Release(state);
        // Delay in frames: 500 ms at 48000 Hz is 24000, which in stereo takes 96000 bytes. The
        // size is computed in 64 bits so that a large product is caught below instead of wrapping
        // to a small allocation.
        p->m_length = (uint32_t)((int64_t)(p->m_delay * (float)rate) / 1000);
        const uint64_t bytes = (uint64_t)p->m_length * (uint64_t)(p->m_bufferChannels > 0 ? p->m_bufferChannels : 0) * sizeof(int16_t);
        // With no output channels yet there is nothing to hold: the block
        // passes through until a later set sizes the line.
        if (bytes > 0xFFFFFFFFull) {
            result = ResultOutOfMemory;
        } else if (bytes) {
            p->m_buffer = static_cast<int16_t *>(OVRA_ALLOC_RAW((uint32_t)bytes));
            // On failure the buffer stays null, so Read copies its input through and the next set
            // of any parameter tries again.
            if (!p->m_buffer) {
                result = ResultOutOfMemory;
            } else {
                // The size must be stored before Reset, which clears exactly that many bytes.
                p->m_bufferBytes = (uint32_t)bytes;
                Reset(state);
            }
        }
    }
    if (system->m_dspRequestLock)
        OsCriticalSectionLeave(system->m_dspRequestLock);
    return result;
}

// The value comes back as it was set, but decay, dry and wet are shown as percentages: 0.5 gives
// the text "50.0". EffectWrite gets no value pointer in those cases, so the scaled number doesn't
// reach the caller.
OvraResult DspEcho::GetParameter(DspState * state, int index, float * outValue, char * text) {
    auto * p = EffectFields<DspEcho>(state);
    switch (index) {
        case 0:
            EffectWrite(p->m_delay, "%.02f", outValue, text);
            break;
        case 1:
            EffectWrite(p->m_decay * 100.0f, "%.1f", nullptr, text);
            if (outValue)
                *outValue = p->m_decay;
            break;
        case 2:
            if (outValue)
                *outValue = (float)p->m_maxChannels;
            EffectWrite((float)p->m_maxChannels, "%.0f", nullptr, text);
            break;
        case 3:
        case 4: {
            const float v = index == 3 ? p->m_dry : p->m_wet;
            EffectWrite(v * 100.0f, "%.1f", nullptr, text);
            if (outValue)
                *outValue = v;
            break;
        }
        default:
            break;
    }
    return ResultOk;
}

OvraResult DspEcho::Read(DspState * state, float * in, float * out, uint32_t frames, int channels, int) {
    if (!in)
        return ResultOk;
    auto * p = EffectFields<DspEcho>(state);
    // Frames lie in the line at the block's width, so a line allocated for at least that many
    // channels has room for m_length of them. Wider blocks pass through.
    const bool holds = p->m_buffer && p->m_length && p->m_bufferChannels >= channels;
    const uint16_t mask = state->m_speakerMask;
    if (mask != p->m_previousMask) {
        const uint16_t changed = mask ^ p->m_previousMask;
        if (holds) {
            for (int c = 0; c < channels && c < 16; ++c) {
                if (!(changed & (1u << c)))
                    continue;
                // Inactive channels aren't written to the line, so their old samples would sound
                // as stale echoes when switched on again. Clearing the channel at each change
                // prevents that.
                for (uint32_t f = 0; f < p->m_length; ++f)
                    p->m_buffer[(size_t)f * (size_t)channels + (size_t)c] = 0;
            }
        }
        p->m_previousMask = mask;
    }
    const uint32_t active = EffectActiveMask(state, channels);
    if (!holds || !active) {
        EffectCopyBlock(in, out, frames, channels);
        return ResultOk;
    }
    const float dry = p->m_dry, wet = p->m_wet, decay = p->m_decay;
    uint32_t done = 0;
    while (done < frames) {
        // Each run ends at the end of the ring or of the block. With a length of 24000 and the
        // position at 23500, a block of 1024 frames is split into 500 and 524. The position stays
        // below the length, so a run is never empty.
        uint32_t run = p->m_length - p->m_position;
        if (run > frames - done)
            run = frames - done;
        const float * x = in + (size_t)done * (size_t)channels;
        float * y = out + (size_t)done * (size_t)channels;
        int16_t * line = p->m_buffer + (size_t)p->m_position * (size_t)channels;
        for (size_t i = 0; i < (size_t)run * (size_t)channels; ++i) {
            const int c = (int)(i % (size_t)channels);
            if (c >= 16 || !(active & (1u << c))) {
                y[i] = x[i];
                continue;
            }
            // The slot is read before it is overwritten, so it holds what was stored m_length
            // frames ago. With a decay of 0.5 a single click of 1 returns as 1, 0.5, 0.25 and so
            // on, scaled by wet.
            const float d = line[i] / 32767.0f;
            y[i] = x[i] * dry + d * wet;
            // The input is read again after y[i] has been written, so in and out must be different
            // buffers. Dry and wet don't enter the line and so don't change the feedback.
            line[i] = Saturate(x[i] + d * decay);
        }
        done += run;
        p->m_position += run;
        if (p->m_position >= p->m_length)
            p->m_position = 0;
    }
    return ResultOk;
}

// The delay comes first so that applying the defaults in order sizes the line on the first set.
// The minimum of 1 ms keeps the length above zero at ordinary rates.
const DspParameterDesc s_echoParams[] = {
    { 1.0f, 5000.0f, 500.0f, "Delay", "ms", "Echo delay in ms.  10  to 5000.  Default = 500." },
    { 0.0f, 1.0f, 0.5f, "Decay", "%", "Echo decay per delay.  0 to 1.  1.0 = No decay, 0.0 = total decay.  Default = 0.5." },
    { 0.0f, 16.0f, 0.0f, "Max channels", "channels", "Maximum channels supported.  0 to 16.  0 = same as Ovra's default output polyphony, 1 = mono, 2 = stereo etc.  Default = 0.  It is suggested to leave at 0!" },
    { 0.0f, 1.0f, 1.0f, "Drymix", "%", "Volume of original signal to pass to output.  0.0 to 1.0. Default = 1.0." },
    { 0.0f, 1.0f, 1.0f, "Wetmix", "%", "Volume of echo delay signal to pass to output.  0.0 to 1.0. Default = 1.0." },
};

DspDescription s_echo;

} // namespace

// Release and reset are real callbacks here: one frees the line, the other silences it and rewinds
// the position.
const DspDescription * ovra::DspEchoDescription() {
    DspDescription * d = &s_echo;
    EffectDescribe(d, "Ovra Echo", OVRA_DSP_TYPE_ECHO, sizeof(DspEcho), 5, s_echoParams);
    d->m_create = DspEcho::Create;
    d->m_release = DspEcho::Release;
    d->m_reset = DspEcho::Reset;
    d->m_read = DspEcho::Read;
    d->m_setParameter = DspEcho::SetParameter;
    d->m_getParameter = DspEcho::GetParameter;
    return d;
}

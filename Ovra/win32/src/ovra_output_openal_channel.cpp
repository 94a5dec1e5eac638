// The OpenAL output's voices and samples: a voice mixes its sound through
// units of its own and streams each channel of it to a mono source.
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_dsp_filters.h"
#include "Ovra/src/ovra_speakermatrix.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_eax.h"
#include "Ovra/win32/src/ovra_output_openal_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ovra;

namespace {

// These are OpenAL's own enum values and go to the library as plain numbers through the function
// table, so they must match its headers exactly.
constexpr int AL_SOURCE_RELATIVE = 0x202;
constexpr int AL_PITCH = 0x1003;
constexpr int AL_POSITION = 0x1004;
constexpr int AL_VELOCITY = 0x1006;
constexpr int AL_LOOPING = 0x1007;
constexpr int AL_BUFFER = 0x1009;
constexpr int AL_GAIN = 0x100A;
constexpr int AL_BUFFERS_PROCESSED = 0x1016;
constexpr int AL_REFERENCE_DISTANCE = 0x1020;
constexpr int AL_MAX_DISTANCE = 0x1023;
constexpr int AL_FORMAT_MONO16 = 0x1101;
// Channels the head may hand back in a block (the widest sound).
constexpr int BLOCK_CHANNELS = 16;

// Sources a sound takes in each speaker mode, at most one per channel.
int SourcesFor (int speakerMode, int channels) {
    // The mode sets a ceiling and the sound's channels lower it: a stereo sound in mode 5 takes
    // min(6, 2) = 2 sources, a six-channel sound in mode 3 takes 4. Modes not named here count as
    // stereo.
    const int n = speakerMode == 1 ? 1 : speakerMode == 3 ? 4
        : speakerMode == 5                                ? 6
        : speakerMode == 6                                ? 8
                                                          : 2;
    return std::min(n, channels);
}

// Where source i of a 2D sound of c channels sits around the listener
// (x, z); false for a source the layout has no place for.
bool LayoutPlace (int c, int i, float * x, float * z) {
    // In OpenAL's default frame x runs to the right and -z is ahead. The point (-0.5, -0.866) is
    // therefore 30 degrees left of ahead and (0.5, 0.866) is 30 degrees right of straight behind.
    // Entry 3 of the six sits on the listener and has no direction.
    static const float s_six[6][2] = { { -0.5f, -0.866f }, { 0.5f, -0.866f }, { 0.0f, -1.0f }, { 0.0f, 0.0f }, { -0.5f, 0.866f }, { 0.5f, 0.866f } };
    static const float s_four[4][2] = { { -0.5f, -0.866f }, { 0.5f, -0.866f }, { -0.5f, 0.866f }, { 0.5f, 0.866f } };
    static const float s_sides[2][2] = { { -1.0f, 0.0f }, { 1.0f, 0.0f } };
    const float * at = nullptr;
    if (c == 2 && i < 2)
        at = s_four[i];
    else if (c == 4 && i < 4)
        at = s_four[i];
    else if ((c == 6 || c == 8) && i < 6)
        at = s_six[i];
    else if (c == 8 && i < 8)
        at = s_sides[i - 6];
    else if (c != 2 && c != 4 && c != 6 && c != 8)
        *x = *z = 0.0f;
    else
        return false;
    // A null pointer here means the channel count has no layout, such as mono, and x and z were
    // already set to the listener's own place. When false is returned, x and z are left untouched.
    if (at) {
        *x = at[0];
        *z = at[1];
    }
    return true;
}

// The share of the spread source i of n turns by.
float SpreadShare (int n, int i) {
    // Shares are fractions of the whole spread angle, so a spread of 60 degrees puts two sources
    // at -30 and +30. The index is not checked and must stay below n.
    static const float s_two[] = { -0.5f, 0.5f };
    static const float s_four[] = { -0.5f, 0.5f, 0.0f, 0.0f };
    static const float s_six[] = { -0.25f, 0.25f, 0.0f, 0.0f, -0.5f, 0.5f };
    static const float s_eight[] = { -0.17f, 0.17f, 0.0f, 0.0f, -0.5f, 0.5f, -0.33f, 0.33f };
    switch (n) {
        case 2:
            return s_two[i];
        case 4:
            return s_four[i];
        case 6:
            return s_six[i];
        case 8:
            return s_eight[i];
        // Counts without a table, such as 1 or 3 sources, are not turned at all and stay together
        // at the sound's position.
        default:
            return 0.0f;
    }
}

// p turned by theta about the line through a along the unit vector k.
void Rotate (const float a[3], const float k[3], float theta, const float p[3], float out[3]) {
    // Rodrigues' rotation: the offset from a is combined with its cross product and its part along
    // k. This holds only for a k of length 1. The distance to a does not change, so turning a
    // source does not alter its distance attenuation.
    const float v[3] = { p[0] - a[0], p[1] - a[1], p[2] - a[2] };
    const float c = std::cos(theta), s = std::sin(theta);
    const float cross[3] = { k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0] };
    const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    for (int j = 0; j < 3; ++j)
        out[j] = a[j] + v[j] * c + cross[j] * s + k[j] * dot * (1.0f - c);
}

} // namespace

// Samples. ------------------------------------------------------------------

OvraResult SampleOpenAL::LockData(uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    // Only the first pointer and length are required here; the second pair goes on to
    // SampleDataLock as given.
    if (!outPtr1 || !outLen1)
        return ResultInvalidParameter;
    return SampleDataLock(&m_data, offset, length, m_loopStart, m_loopLength, outPtr1, outPtr2, outLen1, outLen2);
}

// What was written is read past the loop end again.
OvraResult SampleOpenAL::UnlockData(void *, void *, uint32_t, uint32_t) {
    // The locked ranges are ignored: the padding is built again for the whole loop, whichever part
    // was written.
    SampleDataApplyPadding(&m_data, m_loopMode, m_loopStart, m_loopLength);
    return ResultOk;
}

void SampleOpenAL::loopChanged(uint32_t loopStart, uint32_t loopLength, uint32_t mode) {
    // The sum is taken in 64 bits because it could wrap in 32: a start of 0x10 with a length of
    // 0xFFFFFFF8 would come to 8 and pass. A range that is refused leaves the old loop and the old
    // mode in force.
    if (loopStart >= m_length || (uint64_t)loopStart + loopLength > m_length)
        return;
    // The padding has to be undone with the old loop points, so this comes before the fields are
    // overwritten. Otherwise the samples put back would be looked for at the new loop's end.
    SampleDataRestorePadding(&m_data, m_loopStart, m_loopLength);
    m_loopStart = loopStart;
    m_loopLength = loopLength;
    m_loopMode = mode & (ModeLoopOff | ModeLoopNormal | ModeLoopBidi);
    SampleDataApplyPadding(&m_data, m_loopMode, m_loopStart, m_loopLength);
}

OvraResult SampleOpenAL::release() {
    // The data goes first because its record is a member of the object deleted next. The caller's
    // pointer is dead after this call.
    SampleDataFree(&m_data);
    OvraDelete(this);
    return ResultOk;
}

// Voices. -------------------------------------------------------------------

OvraResult ChannelOpenAL::init(OutputOpenAL * output, SystemI * system) {
    m_output = output;
    m_system = system;
    m_mix.m_system = system;
    OvraResult result = m_mix.init();
    if (result != ResultOk)
        return result;
    // Read as a sound card: the sound's channels are mixed down to the
    // voice's sources.
    m_mix.m_head.m_description.m_category = OVRA_DSP_CATEGORY_SOUNDCARD;
    // The allowed range is symmetric around zero, so the lower limit is a negative rate.
    m_minFrequency = -m_maxFrequency;
    // Sizes are in bytes for one block: 2 per sample for mono 16-bit, 4 for mono float, and 4
    // times 16 channels for the interleaved mix. If one allocation fails, the others stay in their
    // fields until release() frees them.
    const uint32_t length = (uint32_t)output->m_blockLength;
    m_pcm = static_cast<int16_t *>(OVRA_ALLOC(length * 2));
    m_float = static_cast<float *>(OVRA_ALLOC(length * 4));
    m_block = static_cast<float *>(OVRA_ALLOC(length * 4 * BLOCK_CHANNELS));
    return m_pcm && m_float && m_block ? ResultOk : ResultOutOfMemory;
}

OvraResult ChannelOpenAL::release() {
    // Stopping first brings the source count to 0, and refill() returns at once on that, so the
    // buffers freed below are no longer written.
    Stop();
    m_mix.release();
    OVRA_FREE(m_pcm);
    OVRA_FREE(m_float);
    OVRA_FREE(m_block);
    m_pcm = nullptr;
    m_float = nullptr;
    m_block = nullptr;
    return ResultOk;
}

OvraResult ChannelOpenAL::SetupSound(ChannelI * channel, SampleHardware * hardware) {
    auto * sample = static_cast<SampleOpenAL *>(hardware);
    if (!sample || !channel)
        return ResultInvalidParameter;
    // The count goes up before the checks that follow, so a setup that fails from here on still
    // holds it until Stop() counts down, which it does on both of its exits.
    poolCountUp();
    if (!m_output || !m_mix.m_unitsMade)
        return ResultNotInitialised;
    // No decoder units exist for compressed data.
    if (sample->m_mode & ModeCompressedSample)
        return ResultFormat;
    // A failure here returns before the channel, sample and source fields change, so those still
    // describe the previous sound.
    OvraResult result = m_mix.SetupSound(&sample->m_wave, nullptr, playMode(channel->m_mode), m_loopStart, m_loopLength, m_loopCount);
    if (result != ResultOk)
        return result;
    m_channel = channel;
    m_sample = sample;
    m_flags = 0;
    // IsPlaying() reports a taken voice as playing without asking the mix. From here on the mix
    // gives the answer.
    m_poolFlags &= ~OVRA_POOL_TAKEN;
    m_minFrequency = -m_maxFrequency;
    // One free source per channel the speaker mode takes; with none left
    // the voice plays on fewer (or silently on none).
    // Taken under the graph lock, as Stop gives them back.
    const int wanted = SourcesFor(m_system->m_speakerMode, sample->m_channels);
    // The in-use marks belong to the output's slots, which all its voices share, so searching and
    // claiming must be one step under the lock.
    OsCriticalSectionEnter(m_system->m_dspGraphLock);
    // Sources a sound set up before still holds go back first.
    for (int i = 0; i < m_sourceCount; ++i) {
        // OpenAL refuses to change the buffer of a source that is playing or paused, hence the
        // stop first. Setting buffer 0 then empties the queue, which leaves the slot's buffers
        // free to be filled again.
        m_output->m_al.alSourceStop(m_slots[i]->m_source);
        m_output->m_al.alSourcei(m_slots[i]->m_source, AL_BUFFER, 0);
        m_slots[i]->m_inUse = false;
        m_slots[i] = nullptr;
    }
    m_sourceCount = 0;
    // The first free slots win. If six are wanted and four are free, the count ends at 4 and
    // refill() asks the mix for four channels, so the sound is mixed down instead of losing
    // channels.
    for (int i = 0; i < m_output->m_sourceCount && m_sourceCount < wanted; ++i) {
        SourceSlot & slot = m_output->m_slots[i];
        if (slot.m_inUse)
            continue;
        slot.m_inUse = true;
        m_slots[m_sourceCount++] = &slot;
    }
    OsCriticalSectionLeave(m_system->m_dspGraphLock);
    m_mix.m_waveTable.setFrequency(sample->m_defaultFrequency);
    // The sources' defaults: a 3D sound placed by the listener's frame, a
    // 2D one in its speaker layout around the listener; no looping (the
    // voice loops itself), no pitch.
    const OpenALTable & al = m_output->m_al;
    const bool is3d = (sample->m_mode & Mode3d) != 0;
    for (int i = 0; i < m_sourceCount; ++i) {
        const uint32_t source = m_slots[i]->m_source;
        if (is3d) {
            al.alSourcei(source, AL_SOURCE_RELATIVE, 0);
        } else {
            al.alSourcei(source, AL_SOURCE_RELATIVE, 1);
            // A slot may still carry the distances of an earlier 3D sound. The layout points lie
            // at distance 1 (0.25 + 0.75), which equals the reference distance, where OpenAL's
            // inverse distance model gives a gain of 1.
            al.alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
            al.alSourcef(source, AL_MAX_DISTANCE, 1.0f);
            float x = 0.0f, z = 0.0f;
            if (LayoutPlace(sample->m_channels, i, &x, &z))
                al.alSource3f(source, AL_POSITION, x, 0.0f, z);
        }
        // A looping source reports no processed buffers, so refill() would find nothing to replace
        // and the stream would repeat its queue.
        al.alSourcei(source, AL_LOOPING, 0);
        al.alSourcef(source, AL_PITCH, 1.0f);
    }
    (void)ResetReverbProperties();
    return ResultOk;
}

OvraResult ChannelOpenAL::Start() {
    if (!m_sample)
        return ResultInvalidParameter;
    // Nothing is heard yet: the sources are started by the next refill(), which fills every block
    // because of this flag.
    m_firstFill = true;
    m_flags |= OVRA_REAL_PLAYING;
    return m_mix.Start();
}

OvraResult ChannelOpenAL::refill() {
    // Having nothing to do counts as success. A voice that got no sources stops here, so its mix
    // is not run by this method.
    if (m_sourceCount < 1 || m_sourceCount > 15 || (m_flags & OVRA_REAL_PAUSED) || !m_output || !m_mix.m_unitsMade)
        return ResultOk;
    const OpenALTable & al = m_output->m_al;
    const int blockCount = m_output->m_blockCount;
    const uint32_t blockLength = (uint32_t)m_output->m_blockLength;
    // The first fill writes every block. Later the source with the fewest finished buffers
    // decides, so all queues move on by the same number and the channels stay in step: with 2 and
    // 1 processed, one block is mixed.
    int blocks = blockCount;
    if (!m_firstFill) {
        for (int i = 0; i < m_sourceCount; ++i) {
            int processed = 0;
            al.alGetSourcei(m_slots[i]->m_source, AL_BUFFERS_PROCESSED, &processed);
            blocks = std::min(blocks, processed);
        }
    }
    OvraResult result = ResultOk;
    for (int b = 0; b < blocks; ++b) {
        m_system->m_insideMix = true;
        m_system->m_scratchSelector = 0;
        float * out = nullptr;
        uint32_t length = blockLength;
        int channels = 0;
        // The head runs once per block for all sources together, mixed to one channel per source.
        // The data may come back through out, and length and channels are read again afterwards
        // because the head may change them.
        result = m_mix.m_head.execute(m_block, &out, &length, m_sourceCount, &channels, SpeakerModeOfChannels(m_sourceCount));
        // Cleared before the result is checked, so a failed mix does not leave the system marked
        // as mixing.
        m_system->m_insideMix = false;
        if (result != ResultOk)
            return result;
        m_mix.m_head.clearReadFlags();
        for (int i = 0; i < m_sourceCount; ++i) {
            SourceSlot * slot = m_slots[i];
            if (out && i < channels) {
                // Picks one channel out of the interleaved mix: with 2 channels, source 1 reads
                // samples 1, 3, 5 and so on.
                for (uint32_t k = 0; k < length; ++k)
                    m_float[k] = out[k * (uint32_t)channels + (uint32_t)i];
                // A short mix is filled up with silence, since a whole block is converted and
                // uploaded below.
                for (uint32_t k = length; k < blockLength; ++k)
                    m_float[k] = 0.0f;
                if ((result = ConvertPcm(m_pcm, m_float, FormatPcm16, FormatPcmFloat, blockLength, 1, 1, 1.0f)) != ResultOk)
                    return result;
            } else {
                // A source without a channel in the mix still gets a silent block, as skipping it
                // would make its queue shorter than the others'.
                std::memset(m_pcm, 0, blockLength * 2);
            }
            uint32_t buffer = 0;
            // On a first fill the slot's buffers are not queued yet and are taken in order. After
            // that the oldest finished buffer is taken off the queue, because OpenAL does not let
            // a queued buffer be given new data. The minimum taken above ensures that each source
            // has one to give.
            if (m_firstFill && slot->m_buffers)
                buffer = slot->m_buffers[b];
            else
                al.alSourceUnqueueBuffers(slot->m_source, 1, &buffer);
            al.alBufferData(buffer, AL_FORMAT_MONO16, m_pcm, (int)blockLength * 2, OPENAL_RATE);
            al.alSourceQueueBuffers(slot->m_source, 1, &buffer);
        }
    }
    // A first fill, or sources that had run dry: they start together.
    if (blocks == blockCount) {
        // One call starts all the sources, so the channels of the sound begin at the same moment.
        uint32_t sources[16] = {};
        for (int i = 0; i < m_sourceCount; ++i)
            sources[i] = m_slots[i]->m_source;
        al.alSourcePlayv(m_sourceCount, sources);
    }
    // Cleared only after the loop, which reads it for every block to choose where the buffers come
    // from.
    m_firstFill = false;
    return result;
}

OvraResult ChannelOpenAL::Stop() {
    // Without mix units no sources were claimed, as SetupSound() fails before that point, so only
    // the pool count is given back.
    if (!m_mix.m_unitsMade) {
        poolCountDown();
        return ResultOk;
    }
    m_mix.Stop();
    // Under the graph lock no refill is running while the sources go back.
    OsCriticalSectionEnter(m_system->m_dspGraphLock);
    if (m_output) {
        const OpenALTable & al = m_output->m_al;
        for (int i = 0; i < m_sourceCount; ++i) {
            al.alSourceStop(m_slots[i]->m_source);
            al.alSourcei(m_slots[i]->m_source, AL_BUFFER, 0);
            m_slots[i]->m_inUse = false;
            m_slots[i] = nullptr;
        }
    }
    m_sourceCount = 0;
    // Both sound pointers are dropped under the lock, so a later mix cannot read a sample that has
    // been released since.
    m_mix.m_waveTable.m_sound = nullptr;
    m_mix.m_sound = nullptr;
    OsCriticalSectionLeave(m_system->m_dspGraphLock);
    m_sample = nullptr;
    m_channel = nullptr;
    m_flags = 0;
    // The voice goes back to the pool whole: taken and reserved are cleared in the same step that
    // sets free.
    m_poolFlags = (m_poolFlags & ~(OVRA_POOL_TAKEN | OVRA_POOL_RESERVED)) | OVRA_POOL_FREE;
    poolCountDown();
    return ResultOk;
}

OvraResult ChannelOpenAL::IsPlaying(bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    bool playing = (m_poolFlags & OVRA_POOL_TAKEN) != 0;
    // The answer comes from the mix and not from the OpenAL sources, which may still have finished
    // blocks queued.
    if (!playing && m_sample)
        m_mix.IsPlaying(&playing);
    // A sound that ended by itself loses its playing flag when this is asked.
    if (!playing)
        m_flags &= ~OVRA_REAL_PLAYING;
    *outPlaying = playing;
    return ResultOk;
}

OvraResult ChannelOpenAL::SetPaused(bool paused) {
    if (!m_output)
        return ResultNotInitialised;
    uint32_t sources[16] = {};
    for (int i = 0; i < m_sourceCount; ++i)
        sources[i] = m_slots[i]->m_source;
    // The sources are touched only when the state really changes. Playing a source that already
    // plays would restart it from the front of its queue.
    if (paused && !(m_flags & OVRA_REAL_PAUSED) && m_sourceCount > 0)
        m_output->m_al.alSourcePausev(m_sourceCount, sources);
    else if (!paused && (m_flags & OVRA_REAL_PAUSED) && m_sourceCount > 0)
        m_output->m_al.alSourcePlayv(m_sourceCount, sources);
    // Written after the tests above, which need the old state. While the flag is set, refill()
    // adds no blocks.
    m_flags = paused ? (m_flags | OVRA_REAL_PAUSED) : (m_flags & ~OVRA_REAL_PAUSED);
    return m_mix.SetPaused(paused);
}

OvraResult ChannelOpenAL::SetVolume(float gain, float direct) {
    if (!m_output)
        return ResultOk;
    // With EAX, occlusion reaches the sources through their EAX
    // properties.
    const float g = m_output->m_eaxLevel == 0 ? gain * direct : gain;
    for (int i = 0; i < m_sourceCount; ++i)
        m_output->m_al.alSourcef(m_slots[i]->m_source, AL_GAIN, g);
    return ResultOk;
}

// OpenAL pitches the sources (and applies its own Doppler); the voice's
// wave table keeps the sound's own rate.
OvraResult ChannelOpenAL::SetFrequency(float frequency) {
    // The default rate is the divisor below, so a rate of zero or less is turned away here.
    if (!m_output || !m_sample || m_sample->m_defaultFrequency <= 0.0f)
        return ResultOk;
    // Pitch is relative to the sound's own rate: 44100 asked of a 22050 sound gives 2.0, an octave
    // up.
    const float pitch = frequency / m_sample->m_defaultFrequency;
    for (int i = 0; i < m_sourceCount; ++i)
        m_output->m_al.alSourcef(m_slots[i]->m_source, AL_PITCH, pitch);
    return ResultOk;
}

// Full left or right is 30 degrees off ahead. A sound of several sources
// at the centre keeps its speaker layout.
OvraResult ChannelOpenAL::SetPan(float pan) {
    if (!m_sample)
        return ResultOk;
    // A 3D sound's positions are set by place3d(), and a pan would overwrite them.
    if (m_sample->m_mode & Mode3d)
        return ResultInvalidParameter;
    const OpenALTable & al = m_output->m_al;
    // The factor is pi / 6. A pan of 1 gives x = 0.5 and z = -0.866, the same point as the
    // layout's front right.
    const float a = pan * 0.5235988f;
    for (int i = 0; i < m_sourceCount; ++i) {
        float x = std::sin(a), z = -std::cos(a);
        // LayoutPlace() replaces x and z only for several sources at pan 0. Any other pan puts all
        // sources on one point, and a single source at pan 0 sits straight ahead at (0, -1).
        if (m_sourceCount > 1 && pan == 0.0f && !LayoutPlace(m_sample->m_channels, i, &x, &z))
            continue;
        al.alSource3f(m_slots[i]->m_source, AL_POSITION, x, 0.0f, z);
    }
    return ResultOk;
}

OvraResult ChannelOpenAL::SetPosition(uint32_t samples) {
    return m_sample ? m_mix.SetPosition(samples) : ResultInvalidParameter;
}

OvraResult ChannelOpenAL::GetPosition(uint32_t * outSamples) {
    return m_sample ? m_mix.GetPosition(outSamples) : ResultInvalidParameter;
}

// The position and velocity must already be in OpenAL's frame, as Set3DAttributes() passes them.
// The listener is read from the system, so its z is flipped here by the same rule.
OvraResult ChannelOpenAL::place3d(const float position[3], const float velocity[3], float reference, float maximum) {
    const SystemI * system = m_system;
    const bool flip = !(system->m_initFlags & OVRA_INIT_LEFT_HANDED);
    const Listener & listener = system->m_listeners[0];
    const float a[3] = { listener.m_position.x, listener.m_position.y, flip ? -listener.m_position.z : listener.m_position.z };
    float k[3] = { listener.m_up.x, listener.m_up.y, flip ? -listener.m_up.z : listener.m_up.z };
    const float up = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
    // An up vector of zero length is left as it is, and the spread below is then skipped for want
    // of an axis.
    if (up > 0.0f)
        for (float & value : k)
            value /= up;
    const OpenALTable & al = m_output->m_al;
    for (int i = 0; i < m_sourceCount; ++i) {
        float at[3] = { position[0], position[1], position[2] };
        // The constant is -pi / 180. Its minus sign makes a negative share turn left: with up at
        // (0, 1, 0), a spread of 60 and two sources, source 0 turns by -0.5 * 60 * -pi / 180, or
        // +30 degrees, which moves a sound straight ahead to the left.
        if (m_spread != 0.0f && up > 0.0f)
            Rotate(a, k, SpreadShare(m_sourceCount, i) * m_spread * -0.017453292f, position, at);
        const uint32_t source = m_slots[i]->m_source;
        al.alSourcefv(source, AL_POSITION, at);
        al.alSourcefv(source, AL_VELOCITY, velocity);
        al.alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        al.alSourcef(source, AL_MAX_DISTANCE, maximum);
    }
    return ResultOk;
}

OvraResult ChannelOpenAL::Set3DAttributes() {
    if (!m_output || !m_sample || !m_channel || !(m_sample->m_mode & Mode3d))
        return ResultInvalidParameter;
    const ChannelI * channel = m_channel;
    const SystemI * system = m_system;
    const bool flip = !(system->m_initFlags & OVRA_INIT_LEFT_HANDED);
    // Unless there is exactly one listener, the sound is described by its distance alone, placed
    // along z with no velocity of its own.
    float position[3] = { 0.0f, 0.0f, channel->m_distance3d };
    float velocity[3] = {};
    if (system->m_listenerCount == 1) {
        position[0] = channel->m_position3d.x;
        position[1] = channel->m_position3d.y;
        position[2] = channel->m_position3d.z;
        velocity[0] = channel->m_velocity3d.x;
        velocity[1] = channel->m_velocity3d.y;
        velocity[2] = channel->m_velocity3d.z;
    }
    // Both z values change sign together; flipping only one would make an approaching sound seem
    // to recede in the Doppler shift.
    if (flip) {
        position[2] = -position[2];
        velocity[2] = -velocity[2];
    }
    float reference = channel->m_minDistance, maximum = channel->m_maxDistance;
    float direct = 1.0f;
    if (ChannelLibraryRolloff(channel)) {
        // OpenAL pans, the library attenuates: the sources sit in the
        // sound's direction at distance 1.
        const Listener & listener = system->m_listeners[0];
        const float at[3] = { listener.m_position.x, listener.m_position.y, flip ? -listener.m_position.z : listener.m_position.z };
        const float r[3] = { position[0] - at[0], position[1] - at[1], position[2] - at[2] };
        const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // With the listener at the origin, a sound at (3, 0, -4) has length 5 and its sources go
        // to (0.6, 0, -0.8). A sound exactly on the listener has no direction and stays there,
        // which also avoids dividing by zero.
        for (int j = 0; j < 3; ++j)
            position[j] = length > 0.0f ? at[j] + r[j] / length : at[j];
        // Equal to the distance of 1 just set, so OpenAL adds no attenuation to the library's own.
        reference = maximum = 1.0f;
        SetVolume(ChannelHardwareGain(channel, &direct), direct);
    } else if (channel->m_coneInside < 360.0f || channel->m_coneOutside < 360.0f) {
        SetVolume(ChannelHardwareGain(channel, &direct), direct);
    }
    return place3d(position, velocity, reference, maximum);
}

OvraResult ChannelOpenAL::Set3DOcclusion(float directOcclusion, float reverbOcclusion) {
    if (m_output && m_output->m_eaxLevel != 0) {
        // The current properties are read, changed and written back, so the occlusion values are
        // applied on top of whatever else the record holds.
        ReverbSource record = ReverbSourceDefaults();
        OvraResult result = GetReverbProperties(&record);
        if (result != ResultOk)
            return result;
        EaxOcclude(&record, directOcclusion, reverbOcclusion);
        return SetReverbProperties(&record);
    }
    // On this path the two arguments are not read: the factor for the direct sound comes from the
    // channel. With no channel, gain and factor both stay 1.
    float direct = 1.0f;
    const float gain = m_channel ? ChannelHardwareGain(m_channel, &direct) : 1.0f;
    return SetVolume(gain, direct);
}

OvraResult ChannelOpenAL::SetMode(uint32_t mode) {
    // Goes through the same conversion as in SetupSound(), and only the mix's voice changes: the
    // OpenAL sources keep looping off.
    m_mix.m_voice.m_mode = playMode(mode);
    return ResultOk;
}

OvraResult ChannelOpenAL::GetSpectrum(float * outValues, int values, int channel, int window) {
    if (!m_mix.m_unitsMade)
        return ResultNoDspUnit;
    // The source count goes along because refill() has the head mix to that many channels, which
    // can be fewer than the sound has.
    return ChannelHeadSpectrum(m_mix.m_head, m_sourceCount, outValues, values, channel, window);
}

OvraResult ChannelOpenAL::GetWaveData(float * outValues, int count, int channel) {
    if (!m_mix.m_unitsMade)
        return ResultNoDspUnit;
    return ChannelHeadWaveData(m_mix.m_head, m_sourceCount, outValues, count, channel);
}

/*
 * Plays a pool voice in one of two ways: through units in the mixing graph, or by arithmetic that
 * just moves a position along. A software voice makes its units once in init, and each setup call
 * rewires them: the wave table, through the lowpass where there is one, or a resampler fed by a
 * caller's unit, goes into the head, and the head into a group's head. Setup leaves the units
 * inactive, Start activates them and Stop cuts them off and frees the voice for the pool. Volume
 * and pan act on m_connection, the link from head to group. The spectrum and wave queries read
 * back the history kept by a head.
 */
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_dsp_filters.h"
#include "Ovra/src/ovra_speakermatrix.h"
#include "Ovra/src/ovra_spectrum.h"
#include "Ovra/src/ovra_systemi.h"
#include <cmath>

using namespace ovra;

OvraResult ChannelSoftware::setup(int index, uint32_t, uint32_t, uint32_t) {
    m_index = index;
    m_flags = 0;
    return ResultOk;
}

// Makes the units without connecting them; the wiring is left to the setup calls. Without a system
// it refuses.
OvraResult ChannelSoftware::init() {
    if (!m_system)
        return ResultNotInitialised;
    DspDescription head = {};
    StrCopy(head.m_name, "Ovra Channel DSPHead Unit");
    head.m_version = 0x00010100;
    head.m_format = FormatPcmFloat;
    OvraResult result = m_head.init(m_system, &head);
    if (result != ResultOk)
        return result;
    DspDescription wave = WaveTableDescription(m_system->m_softwareFormat);
    wave.m_channels = m_system->m_outputChannels;
    if ((result = m_waveTable.initWaveTable(m_system, &wave)) != ResultOk)
        return result;
    m_waveTable.setDescriptionUserData(this);
    // The lowpass exists only when an init flag asks for it. Elsewhere a null m_lowpass is what
    // selects the shorter chain and the plain volume path.
    if (m_system->m_initFlags & (OVRA_INIT_SOFTWARE_LOWPASS | OVRA_INIT_SOFTWARE_LOWPASS_ANGLE)) {
        if ((result = m_system->createDSPByType(OVRA_DSP_TYPE_LOWPASS_SIMPLE, &m_lowpass)) != ResultOk) {
            // A failure here gives back the two units already made, so init leaves nothing half
            // built behind.
            m_lowpass = nullptr;
            m_waveTable.release(false);
            m_head.release(false);
            return result;
        }
        // Bypassed until SetVolume finds something to filter.
        m_lowpass->m_flags |= OVRA_DSP_BYPASS;
    }
    m_head.setFinished(true, true);
    m_waveTable.setFinished(true, true);
    // Set last, because the setup calls, Stop, release and the queries take it to mean that the
    // head and wave table exist.
    m_unitsMade = true;
    return ResultOk;
}

// Rewires the voice for a wave and rewinds it, leaving the units inactive. Start must follow
// before it is heard. A compressed sample is refused.
OvraResult ChannelSoftware::SetupSound(WaveSound * sound, DSPI * groupHead, uint32_t mode, uint32_t loopStart, uint32_t loopLength, int32_t loopCount, uint32_t speakerMask) {
    // A voice set up for a new sound starts straight ahead of the listener
    // until the 3D pass says otherwise.
    m_angle = 0.0f;
    if (!m_unitsMade)
        return ResultInternal;
    if (!sound)
        return ResultInvalidParameter;
    if (mode & ModeCompressedSample)
        return ResultFormat;
    // A resampler left from a played unit has to go: Start, IsPlaying and SetFrequency choose
    // their path by whether m_resampler is set, and would miss the wave table.
    if (m_resampler) {
        m_resampler->release(true);
        m_resampler = nullptr;
    }
    m_dsp = nullptr;
    // The checks above return before the count is raised. A failure below returns with it raised,
    // and Stop is what lowers it again.
    poolCountUp();
    OvraResult result;
    if ((result = m_head.disconnectAll(true, false)) != ResultOk || (result = m_waveTable.disconnectAll(true, false)) != ResultOk)
        return result;
    if (m_lowpass && (result = m_lowpass->disconnectAll(true, false)) != ResultOk)
        return result;
    if (groupHead && (result = groupHead->addInput(&m_head, &m_connection)) != ResultOk)
        return result;
    if (m_lowpass) {
        // With a lowpass the chain is wave table, lowpass, head; without one the wave table feeds
        // the head directly.
        if ((result = m_head.addInput(m_lowpass, nullptr)) != ResultOk || (result = m_lowpass->addInput(&m_waveTable, nullptr)) != ResultOk)
            return result;
        m_lowpass->m_flags &= ~OVRA_DSP_ACTIVE;
    } else if ((result = m_head.addInput(&m_waveTable, nullptr)) != ResultOk) {
        return result;
    }
    // The sound must be in place before SetLoopPoints, which checks the range against its length,
    // and m_voice must be fresh by then, since the loop points are stored in it.
    m_sound = sound;
    m_speakerMask = speakerMask;
    m_voice = WaveVoice();
    m_voice.m_mode = mode;
    m_voice.m_loopCount = loopCount;
    if ((result = SetLoopPoints(loopStart, loopLength)) != ResultOk)
        return result;
    m_waveTable.m_sound = sound;
    // The wave table works on the voice's own m_voice, so loop points changed later through
    // SetLoopPoints reach it without another setup.
    m_waveTable.m_voice = &m_voice;
    m_waveTable.m_position = {};
    // Clearing both clocks drops a delay set for the previous sound, so SetDelay has to come after
    // this call.
    m_waveTable.m_startClock = 0;
    m_waveTable.m_endClock = 0;
    m_waveTable.m_direction = 0;
    m_head.setFinished(false, false);
    m_waveTable.setFinished(false, false);
    m_head.m_flags &= ~OVRA_DSP_ACTIVE;
    m_waveTable.m_flags &= ~OVRA_DSP_ACTIVE;
    return ResultOk;
}

// A unit that declares no channel count is taken to be as wide as the system's output. With
// neither a sound nor a unit the answer is 0.
int ChannelSoftware::sourceChannels() const {
    if (m_sound)
        return m_sound->m_channels;
    if (m_dsp)
        return m_dsp->m_description.m_channels > 0 ? m_dsp->m_description.m_channels : (m_system ? m_system->m_outputChannels : 0);
    return 0;
}

// Plays a caller's unit in place of a wave: unit, resampler, head, group. The lowpass is
// disconnected and takes no part in this chain.
OvraResult ChannelSoftware::SetupDsp(DSPI * unit, DSPI * groupHead) {
    if (!m_unitsMade || !m_system)
        return ResultInternal;
    if (!unit)
        return ResultInvalidParameter;
    poolCountUp();
    OvraResult result;
    if ((result = m_head.disconnectAll(true, false)) != ResultOk || (result = m_waveTable.disconnectAll(true, false)) != ResultOk)
        return result;
    if (m_lowpass && (result = m_lowpass->disconnectAll(true, false)) != ResultOk)
        return result;
    // A resampler from an earlier SetupDsp is used again; SetupSound and Stop are what release it.
    if (!m_resampler) {
        DspDescription d = {};
        StrCopy(d.m_name, "Ovra Resampler Unit");
        d.m_version = 0x00010100;
        d.m_channels = 0;
        d.m_category = OVRA_DSP_CATEGORY_RESAMPLER;
        d.m_userData = this;
        if ((result = m_system->createDSP(&d, &m_resampler)) != ResultOk) {
            m_resampler = nullptr;
            return result;
        }
    }
    // The cast relies on a unit created in the resampler category being a DSPResamplerBase.
    auto * resampler = static_cast<DSPResamplerBase *>(m_resampler);
    if ((result = m_head.addInput(m_resampler, nullptr)) != ResultOk || (result = resampler->addInputResampled(unit, nullptr)) != ResultOk)
        return result;
    if (groupHead && (result = groupHead->addInput(&m_head, &m_connection)) != ResultOk)
        return result;
    m_sound = nullptr;
    // A unit carries no speaker map, so SetSpeakerMix falls back to map type 0.
    m_speakerMask = 0;
    m_dsp = unit;
    m_voice = WaveVoice();
    // The wave table is out of the chain now and must not keep pointing at the last sound.
    m_waveTable.m_sound = nullptr;
    m_waveTable.m_voice = nullptr;
    m_head.setFinished(false, false);
    m_resampler->setFinished(false, false);
    unit->setFinished(false, false);
    m_head.m_flags &= ~OVRA_DSP_ACTIVE;
    m_resampler->m_flags &= ~OVRA_DSP_ACTIVE;
    return ResultOk;
}

OvraResult ChannelSoftware::SetLoopPoints(uint32_t loopStart, uint32_t loopLength) {
    // The sum is made in 64 bits: start 10 with length 0xFFFFFFFF would wrap to 9 in 32 bits and
    // pass. An empty sound is refused by the second test, while a loop length of 0 is accepted and
    // treated as no loop by SetPosition.
    if (!m_sound || loopStart >= m_sound->m_length || (uint64_t)loopStart + loopLength > m_sound->m_length)
        return ResultInvalidParameter;
    m_voice.m_loopStart = loopStart;
    m_voice.m_loopLength = loopLength;
    return ResultOk;
}

OvraResult ChannelSoftware::Start() {
    if (m_sound)
        m_waveTable.m_flags |= OVRA_DSP_ACTIVE;
    if (m_resampler)
        m_resampler->m_flags |= OVRA_DSP_ACTIVE;
    if (m_dsp)
        m_dsp->m_flags |= OVRA_DSP_ACTIVE;
    if (m_lowpass)
        m_lowpass->m_flags |= OVRA_DSP_ACTIVE;
    // A voice paused before its start gets everything but an active head; SetPaused(false) then
    // activates it, as OVRA_REAL_PLAYING is set below.
    if (!(m_flags & OVRA_REAL_PAUSED))
        m_head.m_flags |= OVRA_DSP_ACTIVE;
    // Started, the voice plays by its own account rather than as taken.
    m_poolFlags &= ~OVRA_POOL_TAKEN;
    m_flags |= OVRA_REAL_PLAYING;
    return ResultOk;
}

OvraResult ChannelSoftware::Stop() {
    // Without units there is nothing to cut, but the count raised for the voice still has to come
    // down.
    if (!m_unitsMade) {
        poolCountDown();
        return ResultOk;
    }
    m_head.setFinished(true, false);
    m_head.m_flags &= ~OVRA_DSP_ACTIVE;
    // These calls cut what a unit feeds. The lowpass is not touched here: its link into the head
    // stays until the next setup cuts the head's inputs.
    m_head.disconnectAll(false, true);
    m_waveTable.setFinished(true, false);
    m_waveTable.m_flags &= ~OVRA_DSP_ACTIVE;
    m_waveTable.disconnectAll(false, true);
    if (m_resampler) {
        DSPI * resampler = m_resampler;
        // The member is cleared first, so the voice no longer points at a unit that is being
        // released.
        m_resampler = nullptr;
        resampler->setFinished(true, false);
        resampler->m_flags &= ~OVRA_DSP_ACTIVE;
        resampler->release(true);
    }
    // The played unit leaves every unit it fed; it is the caller's.
    if (DSPI * unit = m_dsp) {
        m_dsp = nullptr;
        unit->disconnectAll(false, true);
    }
    m_connection = nullptr;
    m_flags &= ~OVRA_REAL_PLAYING;
    // Taken and reserved are dropped in the same assignment that marks the voice free.
    m_poolFlags = (m_poolFlags & ~(OVRA_POOL_TAKEN | OVRA_POOL_RESERVED)) | OVRA_POOL_FREE;
    poolCountDown();
    return ResultOk;
}

// Taken counts as playing; else the wave table plays until it is finished
// and no finished request waits for the mix.
OvraResult ChannelSoftware::IsPlaying(bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    bool playing = (m_poolFlags & OVRA_POOL_TAKEN) != 0;
    if (!playing && m_resampler && (m_flags & OVRA_REAL_PLAYING)) {
        // Playing while any input of the resampler is not finished.
        int inputs = 0;
        m_resampler->getNumInputs(&inputs, false);
        for (int i = 0; i < inputs && !playing; ++i) {
            DSPI * input = nullptr;
            // An input marked finished still counts as playing while its request is pending.
            if (m_resampler->getInput(i, &input, nullptr, false) == ResultOk && input)
                playing = !(input->m_flags & OVRA_DSP_FINISHED) || input->m_finishedRequest;
        }
    } else if (!playing && m_sound && (m_flags & OVRA_REAL_PLAYING)) {
        playing = !(m_waveTable.m_flags & OVRA_DSP_FINISHED) || m_waveTable.m_finishedRequest;
    }
    if (!playing)
        m_flags &= ~OVRA_REAL_PLAYING;
    *outPlaying = playing;
    return ResultOk;
}

OvraResult ChannelSoftware::release() {
    Stop();
    if (m_unitsMade && m_system) {
        // The queue is flushed while the units still exist, so that no request from the Stop above
        // is left to act on them after their release.
        m_system->m_requests.flush(m_system, false);
        // The wave table and head are members of the voice, hence false; the lowpass came from
        // createDSPByType and is released with true.
        m_waveTable.release(false);
        m_head.release(false);
    }
    if (m_lowpass)
        m_lowpass->release(true);
    m_lowpass = nullptr;
    m_unitsMade = false;
    m_flags = 0;
    return ResultOk;
}

// Pausing works on the head's active flag alone; the units behind it keep their wiring and flags.
// Unpausing a voice that is not playing just clears the pause, and Start does the rest.
OvraResult ChannelSoftware::SetPaused(bool paused) {
    if (paused) {
        m_flags |= OVRA_REAL_PAUSED;
        m_head.m_flags &= ~OVRA_DSP_ACTIVE;
    } else {
        m_flags &= ~OVRA_REAL_PAUSED;
        if (m_flags & OVRA_REAL_PLAYING)
            m_head.m_flags |= OVRA_DSP_ACTIVE;
    }
    return ResultOk;
}

// Without a lowpass, direct occlusion is one more factor on the gain. With one it lowers the
// cut-off instead, and the connection gets the plain gain.
OvraResult ChannelSoftware::SetVolume(float gain, float direct) {
    if (!m_lowpass)
        return m_connection ? m_connection->setMix(gain * direct) : ResultOk;
    constexpr float OPEN = 22050.0f;
    float cutoff = OPEN;
    if (m_system->m_initFlags & OVRA_INIT_SOFTWARE_LOWPASS_ANGLE) {
        // Open inside half the inside angle, closing linearly to the
        // angle cut-off at half the outside angle.
        const float a = m_angle > 180.0f ? 360.0f - m_angle : m_angle;
        // With half angles 90 and 180 and a closed cut-off of 2000, an angle of 135 gives 2000 +
        // 20050 * 0.5 = 12025.
        const float inside = m_system->m_3dAngleInside / 2.0f, outside = m_system->m_3dAngleOutside / 2.0f;
        const float closed = m_system->m_3dAngleCutoff;
        // Testing the outer limit first keeps the division below from meeting equal angles.
        if (a >= outside)
            cutoff = closed;
        else if (a > inside)
            cutoff = closed + (OPEN - closed) * (1.0f - (a - inside) / (outside - inside));
    }
    if (direct < 1.0f || cutoff < OPEN) {
        // Squaring makes the filter close faster than the gain falls: a direct of 0.5 gives
        // 5512.5. The lower of this and the angle's cut-off is used.
        const float occluded = direct * direct * OPEN;
        cutoff = occluded < cutoff ? occluded : cutoff;
        m_lowpass->m_flags &= ~OVRA_DSP_BYPASS;
        OvraResult result = m_lowpass->setParameter(0, cutoff);
        if (result != ResultOk)
            return result;
    } else {
        m_lowpass->m_flags |= OVRA_DSP_BYPASS;
    }
    return m_connection ? m_connection->setMix(gain) : ResultOk;
}

OvraResult ChannelSoftware::SetFrequency(float frequency) {
    // The limits are applied before the split, so a wave and a played unit obey the same range.
    frequency = frequency < m_minFrequency ? m_minFrequency : (frequency > m_maxFrequency ? m_maxFrequency : frequency);
    if (m_resampler)
        static_cast<DSPResamplerBase *>(m_resampler)->setFrequency(frequency);
    else
        m_waveTable.setFrequency(frequency);
    return ResultOk;
}

// Turns a pan from -1 to 1 into eight speaker levels. Mono is spread with constant power; wider
// sources are balanced, which turns one side down and never raises the other above 1.
OvraResult ChannelSoftware::SetPan(float pan) {
    if (!m_sound && !m_dsp)
        return ResultInvalidHandle;
    const int channels = sourceChannels();
    float e = (pan + 1.0f) * 0.5f;
    float levels[8] = {};
    if (channels == 1) {
        // At pan 0, e is 0.5 and both levels are about 0.707.
        levels[0] = std::sqrt(1.0f - e);
        levels[1] = std::sqrt(e);
    } else {
        // At pan 0.5, e is 0.75: the left side falls to 0.5 and the right stays at 1.
        levels[0] = e > 0.5f ? 2.0f * (1.0f - e) : 1.0f;
        levels[1] = e > 0.5f ? 1.0f : 2.0f * e;
        // A stereo pair spreads over every speaker only when its speaker
        // map says its channels are all mono.
        if (channels != 2 || (m_speakerMask & 0x10000000u)) {
            levels[2] = levels[3] = 1.0f;
            // Levels 4 and 6 follow the left side and 5 and 7 the right, while 2 and 3 stay full.
            levels[4] = levels[6] = levels[0];
            levels[5] = levels[7] = levels[1];
        }
    }
    return SetSpeakerMix(levels);
}

OvraResult ChannelSoftware::SetSpeakerMix(const float levels[8]) {
    // With no source or connection there is nothing to set, and this counts as success.
    if ((!m_sound && !m_dsp) || !m_connection || !m_system)
        return ResultOk;
    float matrix[OVRA_LEVEL_ROWS * OVRA_LEVEL_ROWS] = {};
    int count = 0;
    const int mapType = (m_speakerMask & 0x10000000u) ? OVRA_MAP_ALL_MONO : (m_speakerMask & 0x20000000u) ? OVRA_MAP_ALTERNATING
                                                                                                          : 0;
    OvraResult result = BuildSpeakerMatrix(levels, m_system->m_speakerMode, sourceChannels(), mapType, matrix, &count);
    // A count of 0 leaves the connection's present levels alone.
    if (result != ResultOk || count == 0)
        return result;
    return m_connection->setLevels(matrix, count);
}

OvraResult ChannelSoftware::SetSpeakerLevels(int speaker, const float * levels, int count) {
    if (!m_connection)
        return ResultOk;
    if (!levels || speaker < 0 || speaker >= m_connection->m_rows || count < 0)
        return ResultInvalidParameter;
    float matrix[OVRA_LEVEL_ROWS * OVRA_LEVEL_ROWS] = {};
    // The whole matrix is read, one speaker's row changed and all of it written back, so the other
    // speakers and the entries beyond count keep their levels.
    OvraResult result = m_connection->getLevels(matrix, OVRA_LEVEL_ROWS);
    if (result != ResultOk)
        return result;
    for (int i = 0; i < count && i < OVRA_LEVEL_ROWS; ++i)
        matrix[speaker * OVRA_LEVEL_ROWS + i] = levels[i];
    return m_connection->setLevels(matrix, OVRA_LEVEL_ROWS);
}

OvraResult ChannelSoftware::SetDelay(uint64_t startClock, uint64_t endClock) {
    m_waveTable.m_startClock = startClock;
    m_waveTable.m_endClock = endClock;
    return ResultOk;
}

OvraResult ChannelSoftware::MoveToGroup(DSPI * oldHead, DSPI * newHead) {
    if (oldHead == newHead || !newHead)
        return ResultOk;
    OvraResult result;
    // The head leaves the old group before it joins the new one; otherwise it would feed both.
    if (oldHead && (result = oldHead->disconnectFrom(&m_head)) != ResultOk)
        return result;
    DSPConnectionI * previous = m_connection;
    return newHead->addInput(&m_head, &m_connection, previous);
}

OvraResult ChannelSoftware::SetPosition(uint32_t samples) {
    if (!m_sound)
        return ResultInvalidParameter;
    bool looping = (m_voice.m_mode & (ModeLoopNormal | ModeLoopBidi)) && m_voice.m_loopLength > 0;
    // A looping voice may be placed up to the last frame of its loop, not of the sound: start 100
    // and length 50 allow up to 149.
    uint64_t last = looping ? (uint64_t)m_voice.m_loopStart + m_voice.m_loopLength - 1 : (uint64_t)m_sound->m_length - 1;
    // The length is tested for 0 here because subtracting 1 from it above wraps to a huge value
    // that no position would exceed.
    if (m_sound->m_length == 0 || samples > last)
        return ResultInvalidParameter;
    return m_waveTable.setPosition(samples);
}

OvraResult ChannelSoftware::GetPosition(uint32_t * outSamples) const {
    if (!outSamples || !m_sound)
        return ResultInvalidParameter;
    *outSamples = m_waveTable.m_position.m_index;
    return ResultOk;
}

namespace {

constexpr uint32_t SOFTWARE_HISTORY_FRAMES = 16384;

// One workspace for every software voice's spectrum queries, which come
// from one thread at a time.
SpectrumWorkspace s_spectrumWorkspace;


// The head's history, started by the first query: it keeps frames of the
// head's own output width, and a channel of the source must lie inside
// it and hold at least frames of it.
struct HistoryView {
    float * m_ring = nullptr;
    uint32_t m_position = 0;
    uint32_t m_length = 0;
    int m_width = 0;
};

// Starts the head's history if need be and returns a view of it, or refuses when the channel or
// the number of frames does not fit.
OvraResult ViewHistory (DSPI & head, int sourceChannels, int channel, uint32_t frames, HistoryView * out) {
    OvraResult result = head.startHistory(SOFTWARE_HISTORY_FRAMES);
    if (result != ResultOk)
        return result;
    head.getHistory(&out->m_ring, &out->m_position, &out->m_length);
    // A head that has no output width yet is read at the width of the source.
    out->m_width = head.m_lastOutputChannels > 0 ? head.m_lastOutputChannels : sourceChannels;
    // Both queries subtract the frame count from position plus length, unsigned, so a history
    // shorter than the request must be refused here.
    if (!out->m_ring || channel >= out->m_width || out->m_length < frames)
        return ResultInvalidParameter;
    return ResultOk;
}

} // namespace

OvraResult ChannelSoftware::GetSpectrum(float * outValues, int values, int channel, int window) {
    if (!m_unitsMade)
        return ResultNoDspUnit;
    // A voice playing a unit has no m_sound and passes 0 channels, which makes the query answer
    // ResultInvalidParameter; GetWaveData does the same.
    return ChannelHeadSpectrum(m_head, m_sound ? m_sound->m_channels : 0, outValues, values, channel, window);
}

OvraResult ChannelSoftware::GetWaveData(float * outValues, int count, int channel) {
    if (!m_unitsMade)
        return ResultNoDspUnit;
    return ChannelHeadWaveData(m_head, m_sound ? m_sound->m_channels : 0, outValues, count, channel);
}

OvraResult ovra::ChannelHeadSpectrum(DSPI & head, int sourceChannels, float * outValues, int values, int channel, int window) {
    const int points = values * 2;
    // The transform takes twice as many points as values asked for, and that number must be a
    // power of two: 512 values need 1024 points.
    if (!outValues || values <= 0 || points < OVRA_SPECTRUM_MIN || points > OVRA_SPECTRUM_MAX || (points & (points - 1)) || channel < 0 || channel >= sourceChannels)
        return ResultInvalidParameter;
    HistoryView view;
    OvraResult result = ViewHistory(head, sourceChannels, channel, (uint32_t)points, &view);
    if (result != ResultOk)
        return result;
    // The window is the last points frames before m_position. Adding the length first keeps the
    // sum from going below zero: position 100, length 16384 and 1024 points start at 15460.
    const uint32_t start = (view.m_position + view.m_length - (uint32_t)points) % view.m_length;
    return SpectrumCompute(&s_spectrumWorkspace, view.m_ring, start, view.m_length, outValues, points, channel, view.m_width, window);
}

OvraResult ovra::ChannelHeadWaveData(DSPI & head, int sourceChannels, float * outValues, int count, int channel) {
    if (!outValues || count < 0 || channel < 0 || channel >= sourceChannels)
        return ResultInvalidParameter;
    HistoryView view;
    OvraResult result = ViewHistory(head, sourceChannels, channel, (uint32_t)count, &view);
    if (result != ResultOk)
        return result;
    uint32_t p = (view.m_position + view.m_length - (uint32_t)count) % view.m_length;
    for (int i = 0; i < count; ++i) {
        // Frames are interleaved, so the index steps by the full width and then picks the channel.
        outValues[i] = view.m_ring[(size_t)p * (size_t)view.m_width + (size_t)channel];
        if (++p >= view.m_length)
            p = 0;
    }
    return ResultOk;
}

OvraResult ChannelEmulated::setup(int index, uint32_t, uint32_t, uint32_t) {
    m_index = index;
    m_flags = 0;
    return ResultOk;
}

OvraResult ChannelEmulated::init() {
    // Without software mixing the voice has no head and still works; m_hasHead makes the other
    // methods skip the graph.
    if (!m_system || (m_system->m_initFlags & OVRA_INIT_NO_SOFTWARE))
        return ResultOk;
    DspDescription head = {};
    StrCopy(head.m_name, "EmulatedChannel DSPHead Unit");
    head.m_version = 0x00010100;
    head.m_format = FormatPcmFloat;
    OvraResult result = m_head.init(m_system, &head);
    if (result == ResultOk)
        m_hasHead = true;
    return result;
}

// Unlike the software voice this one needs no start call: a successful setup already marks it
// playing. The caller's state is copied, then rewound to position 0.
OvraResult ChannelEmulated::SetupSound(const EmulatedPosition & sound, DSPI * groupHead) {
    poolCountUp();
    m_state = sound;
    m_state.m_position = 0;
    m_state.m_playing = true;
    if (m_hasHead && groupHead) {
        OvraResult result = m_head.disconnectAll(true, true);
        if (result == ResultOk)
            result = groupHead->addInput(&m_head, nullptr);
        if (result != ResultOk)
            return result;
        m_head.setFinished(false, false);
    }
    m_poolFlags &= ~OVRA_POOL_TAKEN;
    m_flags |= OVRA_REAL_PLAYING;
    return ResultOk;
}

OvraResult ChannelEmulated::MoveToGroup(DSPI * oldHead, DSPI * newHead) {
    if (oldHead == newHead || !m_hasHead || !newHead)
        return ResultOk;
    if (oldHead) {
        OvraResult result = oldHead->disconnectFrom(&m_head);
        if (result != ResultOk)
            return result;
    }
    return newHead->addInput(&m_head, nullptr);
}

// Moves the position by the time elapsed. A paused voice stands still.
void ChannelEmulated::UpdateStep(float frequency, uint32_t elapsedMs) {
    if (!(m_flags & OVRA_REAL_PLAYING) || (m_flags & OVRA_REAL_PAUSED))
        return;
    EmulatedAdvance(&m_state, frequency, elapsedMs);
    // The end of the sound is copied into the voice's flags, because IsPlaying looks at those and
    // not at m_state.
    if (!m_state.m_playing)
        m_flags &= ~OVRA_REAL_PLAYING;
}

OvraResult ChannelEmulated::Stop() {
    if (m_hasHead) {
        m_head.m_flags &= ~(OVRA_DSP_ACTIVE | OVRA_DSP_READ);
        m_head.disconnectAll(false, true);
        m_head.setFinished(true, false);
        // The pending request is dropped and the finished flag set directly, so the head counts as
        // finished at once.
        m_head.m_finishedRequest = 0;
        m_head.m_flags |= OVRA_DSP_FINISHED;
    }
    m_flags &= ~OVRA_REAL_PLAYING;
    m_poolFlags = (m_poolFlags & ~(OVRA_POOL_TAKEN | OVRA_POOL_RESERVED)) | OVRA_POOL_FREE;
    poolCountDown();
    return ResultOk;
}

OvraResult ChannelEmulated::IsPlaying(bool * outPlaying) {
    if (!outPlaying)
        return ResultInvalidParameter;
    *outPlaying = (m_flags & OVRA_REAL_PLAYING) || (m_poolFlags & OVRA_POOL_TAKEN);
    return ResultOk;
}

OvraResult ChannelEmulated::release() {
    Stop();
    if (m_hasHead && m_system) {
        m_system->m_requests.flush(m_system, false);
        m_head.release(false);
    }
    m_hasHead = false;
    m_flags = 0;
    return ResultOk;
}

// Moves a position by elapsed time under the sound's loop rules, turning, wrapping or stopping it
// at the ends. A negative m_loopCount loops without end, since only a positive count is ever
// reduced.
void ovra::EmulatedAdvance(EmulatedPosition * state, float frequency, uint32_t elapsedMs) {
    int64_t rate = (int64_t)frequency;
    // 44100 Hz over 20 ms is 882 samples. The product is made in 64 bits, as a long gap would
    // overflow 32.
    int64_t step = rate * (int64_t)elapsedMs / 1000;
    if (state->m_direction == 1)
        step = -step;
    int64_t position = (int64_t)state->m_position + step;
    if (position < 1)
        position = 0;
    // Without a sound there is no end to reach, so the position just counts on and is held at the
    // 32-bit limit.
    if (!state->m_hasSound) {
        state->m_position = position > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)position;
        return;
    }
    const uint32_t mode = state->m_mode;
    const int64_t loopStart = state->m_loopStart;
    const int64_t loopLength = state->m_loopLength;
    const int64_t loopEnd = loopStart + loopLength;
    // A loop length of 0 has to be caught here, because the wrap below divides by it. A normal
    // loop with count 0 is not a one-shot: it runs out at the loop's end rather than the sound's.
    const bool oneShot = !(mode & (ModeLoopNormal | ModeLoopBidi)) || ((mode & ModeLoopBidi) && state->m_loopCount == 0) || loopLength == 0;
    if (oneShot) {
        if (position >= (int64_t)state->m_length) {
            position = state->m_length;
            state->m_playing = false;
        }
        state->m_position = (uint32_t)position;
        return;
    }
    // The signed rate of play: backwards counts as negative.
    const int64_t signedRate = state->m_direction == 1 ? -rate : rate;
    bool ranOut = false;
    while ((signedRate > 0 && position >= loopEnd) || (signedRate < 0 && position <= loopStart)) {
        if (state->m_loopCount == 0) {
            ranOut = true;
            break;
        }
        if (mode & ModeLoopBidi) {
            state->m_direction ^= 1;
            // The turn takes the step back, so the voice stays where it was: at 140 with step 20
            // in a loop from 100 to 150, it reaches 160 and returns to 140, now facing backwards.
            // One turn is made per call.
            position -= step;
            if (position < 0)
                position = 0;
            if (state->m_loopCount > 0)
                --state->m_loopCount;
            break;
        }
        // Normal: as many whole loops back (or on) as the step went past,
        // each one spending the count.
        int64_t past = signedRate > 0 ? position - loopEnd : loopStart - position;
        // For a loop from 100 to 150 and position 260, past is 110 and wraps 3, which lands on
        // 110. Exactly on the end, past is 0 and one wrap leads back to 100.
        int64_t wraps = past / loopLength + 1;
        // With a count of 2 the same step wraps twice to 160. The next pass finds the count at 0
        // and the voice stops at 150.
        if (state->m_loopCount > 0 && wraps > state->m_loopCount)
            wraps = state->m_loopCount;
        position += signedRate > 0 ? -wraps * loopLength : wraps * loopLength;
        if (state->m_loopCount > 0)
            state->m_loopCount -= (int32_t)wraps;
    }
    if (ranOut) {
        // A voice that has spent its loops rests on the edge it was heading for: the loop's end
        // forwards, its start backwards.
        position = (state->m_direction == 1 || signedRate <= 0) ? loopStart : loopEnd;
        state->m_playing = false;
    }
    state->m_position = (uint32_t)(position < 0 ? 0 : (position > 0xFFFFFFFFll ? 0xFFFFFFFFll : position));
}

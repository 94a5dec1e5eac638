#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_systemi.h"
#include <algorithm>

using namespace ovra;

namespace {

constexpr uint32_t LOAD_CHUNK_BYTES = 16384;

} // namespace

SoundSample::~SoundSample() {
    OVRA_FREE(m_sentenceWave.m_subSounds);
    OVRA_FREE(const_cast<int32_t *>(m_sentenceWave.m_sentence));
    OvraDelete(m_sample);
    if (m_hardware)
        m_hardware->release();
    OVRA_FREE(m_asyncRequest);
}

// The arrays are replaced under the mixer's locks, so a voice playing the
// sentence never reads a freed one.
void SoundSample::sentenceChanged() {
    WaveSound next;
    next.m_channels = m_channels;
    next.m_format = (int32_t)m_format;
    next.m_length = m_length;
    if (m_sentence && m_sentenceCount > 0 && m_subsoundCount > 0) {
        auto ** subs = static_cast<WaveSound **>(OVRA_ALLOC((uint32_t)m_subsoundCount * sizeof(WaveSound *)));
        auto * order = static_cast<int32_t *>(OVRA_ALLOC((uint32_t)m_sentenceCount * sizeof(int32_t)));
        if (subs && order) {
            for (int i = 0; i < m_subsoundCount; ++i) {
                auto * sub = dynamic_cast<SoundSample *>(m_subsounds[i]);
                subs[i] = sub ? sub->m_sample : nullptr;
            }
            for (int i = 0; i < m_sentenceCount; ++i)
                order[i] = m_sentence[i].m_index;
            next.m_subSounds = subs;
            next.m_subSoundCount = m_subsoundCount;
            next.m_sentence = order;
            next.m_sentenceLength = m_sentenceCount;
        } else {
            OVRA_FREE(subs);
            OVRA_FREE(order);
        }
    }
    OsCriticalSection * dspLock = m_system ? m_system->m_dspLock : nullptr;
    OsCriticalSection * graphLock = m_system ? m_system->m_dspGraphLock : nullptr;
    if (dspLock)
        OsCriticalSectionEnter(dspLock);
    if (graphLock)
        OsCriticalSectionEnter(graphLock);
    WaveSound old = m_sentenceWave;
    m_sentenceWave = next;
    if (graphLock)
        OsCriticalSectionLeave(graphLock);
    if (dspLock)
        OsCriticalSectionLeave(dspLock);
    OVRA_FREE(old.m_subSounds);
    OVRA_FREE(const_cast<int32_t *>(old.m_sentence));
}

OvraResult SoundSample::lock(uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    if (m_hardware)
        return m_hardware->lock(offset, length, outPtr1, outPtr2, outLen1, outLen2);
    if (!m_sample)
        return SoundI::lock(offset, length, outPtr1, outPtr2, outLen1, outLen2);
    return m_sample->lock(offset, length, outPtr1, outPtr2, outLen1, outLen2);
}

OvraResult SoundSample::unlock(void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) {
    if (m_hardware)
        return m_hardware->unlock(ptr1, ptr2, len1, len2);
    if (!m_sample)
        return SoundI::unlock(ptr1, ptr2, len1, len2);
    return m_sample->unlock(ptr1, ptr2, len1, len2);
}

void SoundSample::loopChanged() {
    if (m_hardware)
        m_hardware->loopChanged(m_loopStart, m_loopLength, m_mode);
    if (!m_sample)
        return;
    m_sample->setLoopPoints(m_loopStart, m_loopLength);
    m_sample->setMode(m_mode);
}

OvraResult ovra::SoundSampleLoad(SoundSample * sound, uint32_t offset, uint32_t length, uint32_t * outRead) {
    *outRead = 0;
    if (!sound->m_codec)
        return ResultPluginMissing;
    uint32_t align = sound->m_codec->m_state.m_waveFormat ? sound->m_codec->m_state.m_waveFormat[0].m_blockAlign : 1;
    if (align == 0)
        align = 1;
    uint32_t chunk = std::max(LOAD_CHUNK_BYTES / align * align, align);
    uint32_t startByte = 0, totalBytes = 0;
    OvraResult result = FormatSamplesToBytes(sound->m_format, (uint32_t)sound->m_channels, offset, &startByte);
    if (result == ResultOk)
        result = FormatSamplesToBytes(sound->m_format, (uint32_t)sound->m_channels, length, &totalBytes);
    if (result != ResultOk)
        return result;
    uint32_t done = 0;
    while (done < totalBytes) {
        uint32_t want = std::min(chunk, totalBytes - done);
        void * parts[2] = {};
        uint32_t sizes[2] = {};
        sound->lock(startByte + done, want, &parts[0], &parts[1], &sizes[0], &sizes[1]);
        if (!parts[0] || sizes[0] + sizes[1] == 0)
            return ResultFileBad;
        uint32_t got = 0;
        result = ResultOk;
        for (int i = 0; i < 2 && result == ResultOk; ++i) {
            if (!parts[i] || sizes[i] == 0)
                continue;
            uint32_t part = 0;
            result = sound->m_codec->read(parts[i], sizes[i], &part);
            got += part;
        }
        sound->unlock(parts[0], parts[1], sizes[0], sizes[1]);
        done += got;
        if (result == ResultEndOfData || (result == ResultOk && got == 0))
            break;
        if (result != ResultOk)
            return result;
    }
    uint32_t samples = 0;
    result = FormatBytesToSamples(sound->m_format, (uint32_t)sound->m_channels, done, &samples);
    *outRead = samples;
    return result;
}

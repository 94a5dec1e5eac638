/*
 * Gives sample data behind a sound one Lock/Unlock interface, whether it sits in a hardware
 * buffer, a software sample or several part sounds. For a sound split into parts,
 * SoundSampleTakeLockBuffer must first provide an interleaved buffer; Lock fills it from the
 * parts, the caller edits it, and Unlock spreads it back. SoundSampleLoad decodes through that
 * same pair, chunk by chunk, so it works for each kind of storage. Loop and sentence changes made
 * on the sound are passed down to the objects that play it.
 */
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_systemi.h"
#include <algorithm>
#include <cstring>

using namespace ovra;

namespace {

constexpr uint32_t LOAD_CHUNK_BYTES = 16384;

// Copies between the interleaved buffer and each part's range, element k
// of part i being element k x parts + i; toParts writes the parts. The
// parts' own results are not checked: a part that cannot be locked keeps
// its elements as they were.
OvraResult CopyParts (SoundSample * sound, uint8_t * buffer, bool toParts) {
    const int parts = sound->m_partCount;
    // The locked range is in interleaved bytes, so each part holds an equal share: offset 8 and
    // length 16 over 2 parts become offset 4 and length 8 in each.
    const uint32_t partOffset = sound->m_lockedOffset / (uint32_t)parts;
    const uint32_t partLength = sound->m_lockedLength / (uint32_t)parts;
    uint32_t width = 0, count = 0;
    if (!SamplePartElements(sound->m_format, parts, sound->m_lockedLength, &width, &count))
        return ResultFormat;
    for (int i = 0; i < parts; ++i) {
        SoundI * part = sound->m_parts[i];
        if (!part)
            continue;
        // These start as null and zero so that a failed lock is seen in the loop below as a
        // missing pointer.
        void * p[2] = {};
        uint32_t l[2] = {};
        part->Lock(partOffset, partLength, &p[0], &p[1], &l[0], &l[1]);
        for (uint32_t k = 0, at = 0; k < count; ++k) {
            // The part's range may wrap into its second pointer.
            int half = at < l[0] ? 0 : 1;
            // With l[0] = 6 and 2-byte elements, at = 6 selects the second pointer at position 0.
            // An element that does not fit whole in its half ends the copy for this part.
            uint32_t inHalf = half == 0 ? at : at - l[0];
            if (!p[half] || inHalf + width > l[half])
                break;
            uint8_t * element = static_cast<uint8_t *>(p[half]) + inHalf;
            // Slots count from the start of the buffer, not from the locked offset. With 2 parts
            // and width 2, element 3 of part 1 lies at (3 x 2 + 1) x 2 = 14.
            uint8_t * slot = buffer + ((uint64_t)k * (uint32_t)parts + (uint32_t)i) * width;
            if (toParts)
                std::memcpy(element, slot, width);
            else
                std::memcpy(slot, element, width);
            at += width;
        }
        part->Unlock(p[0], p[1], l[0], l[1]);
    }
    return ResultOk;
}

} // namespace

SoundSample::~SoundSample() {
    OVRA_FREE(m_sentenceWave.m_subSounds);
    OVRA_FREE(const_cast<int32_t *>(m_sentenceWave.m_sentence));
    OvraDelete(m_sample);
    if (m_hardware)
        m_hardware->release();
    OVRA_FREE(m_asyncRequest);
    OVRA_FREE(m_lockBuffer);
    for (int i = 0; i < m_partCount; ++i) {
        if (!m_parts[i])
            continue;
        // The link to this sound is cut first, so the part does not point to a half-destroyed
        // parent while it is freed.
        m_parts[i]->m_parent = nullptr;
        SoundFree(m_parts[i]);
        m_parts[i] = nullptr;
    }
}

// The arrays are replaced under the mixer's locks, so a voice playing the
// sentence never reads a freed one.
void SoundSample::sentenceChanged() {
    // The replacement is built in full before any lock is taken. Without a sentence, or when an
    // allocation fails, it carries only the format fields and the old sentence is dropped.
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
                // A subsound that is absent or of another class leaves a null entry, which keeps
                // the indices in the order array valid.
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
    // Code that needs both locks has to enter them in this order, the DSP lock before the graph
    // lock, or two threads could deadlock.
    OsCriticalSection * dspLock = m_system ? m_system->m_dspLock : nullptr;
    OsCriticalSection * graphLock = m_system ? m_system->m_dspGraphLock : nullptr;
    if (dspLock)
        OsCriticalSectionEnter(dspLock);
    if (graphLock)
        OsCriticalSectionEnter(graphLock);
    // Only this swap happens under the locks; the old arrays are freed after both are released.
    WaveSound old = m_sentenceWave;
    m_sentenceWave = next;
    if (graphLock)
        OsCriticalSectionLeave(graphLock);
    if (dspLock)
        OsCriticalSectionLeave(dspLock);
    OVRA_FREE(old.m_subSounds);
    OVRA_FREE(const_cast<int32_t *>(old.m_sentence));
}

// Parts come first, then hardware, then the software sample, then the base class. In the parts
// case the range check adds in 64 bits, so a large offset plus length cannot wrap round and pass.
OvraResult SoundSample::Lock(uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    if (m_partCount > 0) {
        if (!outPtr1 || !outLen1)
            return ResultInvalidParameter;
        if (m_mode & ModeCompressedSample)
            return ResultFormat;
        // The whole range lies in the interleaved buffer.
        if (!m_lockBuffer || (uint64_t)offset + length > m_lockBufferBytes)
            return ResultInvalidParameter;
        // On success this lock stays held until Unlock, so each successful Lock needs its Unlock;
        // the failure path below releases it itself.
        OsCriticalSection * sampleLock = m_system ? m_system->m_sampleLock : nullptr;
        if (sampleLock)
            OsCriticalSectionEnter(sampleLock);
        // CopyParts reads the range from these fields, both here and when Unlock writes back, so
        // they must be set before the call.
        m_lockedOffset = offset;
        m_lockedLength = length;
        uint8_t * buffer = static_cast<uint8_t *>(m_lockBuffer);
        if (CopyParts(this, buffer, false) != ResultOk) {
            if (sampleLock)
                OsCriticalSectionLeave(sampleLock);
            return ResultFormat;
        }
        m_locked = true;
        *outPtr1 = buffer;
        *outLen1 = length;
        if (outPtr2)
            *outPtr2 = nullptr;
        if (outLen2)
            *outLen2 = 0;
        return ResultOk;
    }
    if (m_hardware)
        return m_hardware->LockData(offset, length, outPtr1, outPtr2, outLen1, outLen2);
    if (!m_sample)
        return SoundI::Lock(offset, length, outPtr1, outPtr2, outLen1, outLen2);
    return m_sample->LockData(offset, length, outPtr1, outPtr2, outLen1, outLen2);
}

OvraResult SoundSample::Unlock(void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) {
    if (m_partCount > 0) {
        if (!ptr1 || len1 == 0)
            return ResultInvalidParameter;
        // Only a lock in progress writes back, and always the region it
        // copied, whatever length comes with the unlock.
        if (!m_locked)
            return ResultInvalidParameter;
        OvraResult result = CopyParts(this, static_cast<uint8_t *>(m_lockBuffer), true);
        // Cleared while the sample lock is still held, and even if the copy failed, so the lock is
        // released in either case.
        m_locked = false;
        if (OsCriticalSection * sampleLock = m_system ? m_system->m_sampleLock : nullptr)
            OsCriticalSectionLeave(sampleLock);
        return result;
    }
    if (m_hardware)
        return m_hardware->UnlockData(ptr1, ptr2, len1, len2);
    if (!m_sample)
        return SoundI::Unlock(ptr1, ptr2, len1, len2);
    return m_sample->UnlockData(ptr1, ptr2, len1, len2);
}

// Unlike Lock, this updates both the hardware and the software sample when both exist.
void SoundSample::loopChanged() {
    if (m_hardware)
        m_hardware->loopChanged(m_loopStart, m_loopLength, m_mode);
    if (!m_sample)
        return;
    m_sample->SetLoopPoints(m_loopStart, m_loopLength);
    m_sample->SetMode(m_mode);
}

// Sizes the buffer for the whole sound: 4 bytes a frame and 44100 frames need 176400 bytes. The
// old buffer is freed only once the new one exists, so a failure leaves it usable.
OvraResult ovra::SoundSampleTakeLockBuffer(SoundSample * sound) {
    uint32_t frameBytes = 0;
    if (FormatSamplesToBytes(sound->m_format, (uint32_t)sound->m_channels, 1, &frameBytes) != ResultOk)
        return ResultFormat;
    const uint64_t bytes = (uint64_t)frameBytes * sound->m_length;
    // Sizes are kept in 32 bits; 4-byte frames with a length of 2^30 give 2^32 bytes, one too
    // many.
    if (bytes > 0xFFFFFFFFull)
        return ResultOutOfMemory;
    // An empty sound still gets a one-byte allocation, but its recorded size stays 0.
    void * buffer = OVRA_ALLOC((uint32_t)std::max<uint64_t>(bytes, 1));
    if (!buffer)
        return ResultOutOfMemory;
    OVRA_FREE(sound->m_lockBuffer);
    sound->m_lockBuffer = buffer;
    sound->m_lockBufferBytes = (uint32_t)bytes;
    return ResultOk;
}

// Offset and length are in samples, and offset is only the place written in the sound: the codec
// is read from its current position.
OvraResult ovra::SoundSampleLoad(SoundSample * sound, uint32_t offset, uint32_t length, uint32_t * outRead) {
    *outRead = 0;
    if (!sound->m_codec)
        return ResultPluginMissing;
    uint32_t align = sound->m_codec->m_state.m_waveFormat ? sound->m_codec->m_state.m_waveFormat[0].m_blockAlign : 1;
    if (align == 0)
        align = 1;
    // Chunks are whole codec blocks where possible: an align of 36 gives 455 x 36 = 16380 bytes. A
    // block above 16384 would round to 0, so one full block is used instead.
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
        // The result is not tested; a failed lock shows as a null first pointer or zero sizes.
        sound->Lock(startByte + done, want, &parts[0], &parts[1], &sizes[0], &sizes[1]);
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
        // Unlock comes before the read result is examined, so no exit below leaves the sound
        // locked.
        sound->Unlock(parts[0], parts[1], sizes[0], sizes[1]);
        done += got;
        // A read that succeeds with no bytes also ends the loop, which would otherwise never
        // finish.
        if (result == ResultEndOfData || (result == ResultOk && got == 0))
            break;
        if (result != ResultOk)
            return result;
    }
    uint32_t samples = 0;
    // The conversion's result replaces an end-of-data result, so a short read shows only as a
    // smaller sample count.
    result = FormatBytesToSamples(sound->m_format, (uint32_t)sound->m_channels, done, &samples);
    *outRead = samples;
    return result;
}

/*
 * Carries the state and rules common to sounds: settings, subsounds and the sentence that orders
 * them, sync points, loop points, reads through the codec, and teardown. Settings that a sound
 * held in parts must share come as a pair, where the Own form changes this object and the public
 * form then repeats the call on the parts. Positions are kept in samples, and toSamples and
 * fromSamples convert them where a caller names another unit. Changes to the loop or the sentence
 * end in the virtual loopChanged and sentenceChanged, where a derived sound brings its playing
 * side up to date. Release has to wait for background work before it takes the object apart.
 */
#include "Ovra/src/ovra_soundi.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_os.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"
#include <algorithm>
#include <cstring>

using namespace ovra;

namespace {

// These three exclude one another, so ModeCombine clears them as one group before it sets the new
// one. setModeOwn uses the same mask to tell whether the loop was named at all.
constexpr uint32_t LOOP_BITS = ModeLoopOff | ModeLoopNormal | ModeLoopBidi;
constexpr uint32_t READ_CHUNK_BYTES = 16384;
// Stands for a length that is not known. A real total must therefore stay below it, and the sync
// point list uses it as the key that sorts last.
constexpr uint32_t UNKNOWN_LENGTH = 0xFFFFFFFFu;

// Writes an optional output, where null means the caller does not want it. T is deduced from both
// arguments, so they must agree exactly; that is why callers cast to int or spell out the type for
// nullptr.
template <class T>
void Put (T * out, T value) {
    if (out)
        *out = value;
}

// The bits per sample of a format, 0 for the block and compressed ones.
int FormatBits (uint32_t format) {
    // The format value is the index: 2 gives 16, and both 4 and 5 give 32. A value past the
    // table's end gives 0 as well.
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32 };
    return format < sizeof(s_bits) / sizeof(s_bits[0]) ? s_bits[format] : 0;
}

// Units that convert to and from samples with the sound's own rate, format and channel count. Loop
// points and sync points take no others.
bool IsTimeUnit (uint32_t unit) {
    return unit == TimeUnitMs || unit == TimeUnitPcm || unit == TimeUnitPcmBytes;
}

// Copies at most the name bound and chars - 1 characters, terminated.
void CopyName (char * buffer, int chars, const char * name) {
    // With no room even for the terminator the buffer is left untouched. The test must come before
    // the cast below, which would turn a negative count into a huge one.
    if (chars <= 0)
        return;
    // For chars of 8 and a name of 20 characters this gives 7, so the terminator lands in the last
    // byte.
    size_t limit = std::min<size_t>((size_t)chars - 1, OVRA_SOUND_NAME_CHARS);
    size_t n = strnlen(name, limit);
    memcpy(buffer, name, n);
    buffer[n] = '\0';
}

// Holds a lock of the system, where it has one, for the scope.
class LockScope {
public:
    // A null lock makes the scope do nothing, so a caller can choose by a condition whether to
    // lock and still declare one scope.
    explicit LockScope(OsCriticalSection * lock)
        : m_lock(lock) {
        if (m_lock)
            OsCriticalSectionEnter(m_lock);
    }
    ~LockScope() {
        if (m_lock)
            OsCriticalSectionLeave(m_lock);
    }
    // A copy would leave the same lock a second time when it is destroyed.
    LockScope(const LockScope &) = delete;
    LockScope & operator= (const LockScope &) = delete;

private:
    OsCriticalSection * m_lock;
};

// The cast from node to point holds only while m_node sits at the very start of SyncPoint. The
// result may be the tail sentinel, so callers stop by count or by comparing with m_syncTail.
SyncPoint * NextPoint (const SyncPoint * point) {
    return reinterpret_cast<SyncPoint *>(point->m_node.m_next);
}

} // namespace

// The node is initialised here because SoundLinkToSystem and Release both call ListRemove on it
// without asking whether it is in a list. The back pointer leads from a list entry to its sound.
SoundI::SoundI() {
    ListInit(&m_link.m_node);
    m_link.m_sound = this;
}

// Removing before inserting turns a second call into a move, so the sound does not end up in two
// lists. The lock covers both list edits.
void ovra::SoundLinkToSystem(SoundI * sound, SystemI * system) {
    SoundLockScope scope;
    sound->m_system = system;
    ListRemove(&sound->m_link.m_node);
    ListInsertAfter(&system->m_sounds, &sound->m_link.m_node);
}

void ovra::SoundFree(SoundI * sound) {
    OvraDelete(sound);
}

namespace {

// A sound held in parts passes each setting that took on to every part,
// in order; the parts' own results are not checked.
template <typename TCall>
OvraResult ForwardToParts (SoundI * sound, OvraResult result, TCall call) {
    // A setting this object refused goes no further, so the parts keep the same values as their
    // owner.
    if (result != ResultOk)
        return result;
    for (int i = 0; i < sound->m_partCount; ++i)
        if (sound->m_parts[i])
            call(sound->m_parts[i]);
    return ResultOk;
}

} // namespace

// The output is cleared first, so a refusal leaves no stale pointer with the caller. A sound is
// refused from the moment Release marks it, before its teardown has finished.
OvraResult SoundI::validate(OvraSoundHandle handle, SoundI ** outSound) {
    if (outSound)
        *outSound = nullptr;
    if (!handle || (handle->m_flags & OVRA_SOUND_RELEASED))
        return ResultInvalidHandle;
    if (outSound)
        *outSound = handle;
    return ResultOk;
}

OvraResult SoundI::Release(bool freeMemory) {
    if (m_flags & OVRA_SOUND_RELEASED)
        return ResultInvalidHandle;
    // Set before the wait below, so that validate already turns callers away and a second Release
    // fails at once while the first is still waiting.
    m_flags |= OVRA_SOUND_RELEASED;
    // A background open (and its callback) ends first.
    while ((m_openState != OVRA_OPEN_READY && m_openState != OVRA_OPEN_ERROR) || (m_flags & OVRA_SOUND_READING) || (m_asyncFlags & OVRA_SOUND_LOADER_BUSY))
        OsSleep(2);
    // Pending reads of the sound's own file end; a subsound leaves the file
    // of the codec it shares with its parent alone.
    if (m_codec && m_codec->file() && !(m_parent && m_parent->m_codec == m_codec))
        m_codec->file()->cancel();
    // Voices playing this sound must stop before the subsounds, the codec and the object itself
    // go.
    if (m_system && m_system->m_channels)
        for (int i = 0; i < m_system->m_channelCount; ++i)
            if (m_system->m_channels[i].m_sound == this)
                ChannelStop(&m_system->m_channels[i]);
    // DeleteSyncPoint lowers the count and refuses the two sentinels, so the loop ends with an
    // empty list and the sentinels are freed separately. A sound that had no points has a count of
    // 0 and does not touch the null head.
    while (m_syncPointCount > 0)
        DeleteSyncPoint(NextPoint(m_syncHead));
    OVRA_FREE(m_syncHead);
    OVRA_FREE(m_syncTail);
    m_syncHead = m_syncTail = nullptr;
    if (m_subsounds) {
        for (int i = 0; i < m_subsoundCount; ++i) {
            SoundI * sub = m_subsounds[i];
            if (!sub)
                continue;
            // The child's Release recognises a shared codec through m_parent, which is cleared
            // just below. Without dropping the pointer here, the child would take the codec for
            // its own and free it under the parent.
            if (sub->m_codec == m_codec)
                sub->m_codec = nullptr;
            // The same subsound in two slots, say 0 and 2, must be released once; slot 2 is
            // emptied before slot 0 is released.
            for (int j = i + 1; j < m_subsoundCount; ++j)
                if (m_subsounds[j] == sub)
                    m_subsounds[j] = nullptr;
            // With no parent, the child's Release does not call back into SetSubSound on the array
            // being walked here.
            sub->m_parent = nullptr;
            sub->Release(true);
            m_subsounds[i] = nullptr;
        }
        OVRA_FREE(m_subsounds);
        m_subsounds = nullptr;
    }
    // A subsound that borrowed its parent's codec leaves the freeing to the parent.
    if (m_codec && !(m_parent && m_parent->m_codec == m_codec))
        CodecFree(m_codec);
    m_codec = nullptr;
    if (m_parent) {
        for (int i = 0; i < m_parent->m_subsoundCount; ++i)
            if (m_parent->m_subsounds[i] == this)
                m_parent->SetSubSound(i, nullptr);
    }
    if (m_sentence)
        OVRA_FREE(m_sentence);
    m_sentence = nullptr;
    if (m_name)
        OVRA_FREE(m_name);
    m_name = nullptr;
    {
        // One hold of the lock takes the sound out of both the system's list and its group's list,
        // so no one holding that lock sees it in just one of them.
        SoundLockScope scope;
        ListRemove(&m_link.m_node);
        ListRemove(&m_group.m_node);
        m_group.m_group = nullptr;
    }
    // With false, the object's own memory stays for the caller to dispose of, although its
    // contents are gone. Past SoundFree no member may be touched.
    if (freeMemory)
        SoundFree(this);
    return ResultOk;
}

// The base offers no memory to lock. Outputs are still set to empty ranges, so a caller that
// ignores the result does not work with leftover pointers; a sound with data in memory overrides
// this.
OvraResult SoundI::Lock(uint32_t, uint32_t, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    Put<void *>(outPtr1, nullptr);
    Put<void *>(outPtr2, nullptr);
    Put<uint32_t>(outLen1, 0);
    Put<uint32_t>(outLen2, 0);
    return ResultNotOffered;
}

OvraResult SoundI::Unlock(void *, void *, uint32_t, uint32_t) {
    return ResultNotOffered;
}

// Volume, pan and priority are pulled into range instead of refused, so a pan of -3 is stored as
// -1. The frequency is stored as given and is also the rate by which milliseconds are converted.
OvraResult SoundI::setDefaultsOwn(float frequency, float volume, float pan, int priority) {
    m_defaultFrequency = frequency;
    m_defaultVolume = std::clamp(volume, 0.0f, 1.0f);
    m_defaultPan = std::clamp(pan, -1.0f, 1.0f);
    m_defaultPriority = std::clamp(priority, 0, OVRA_SOUND_PRIORITY_MAX);
    return ResultOk;
}

OvraResult SoundI::SetDefaults(float frequency, float volume, float pan, int priority) {
    // The Own setter runs first, as an argument, so its result is known before ForwardToParts
    // touches a part. The other paired setters work the same way.
    return ForwardToParts(this, setDefaultsOwn(frequency, volume, pan, priority), [&] (SoundI * part) { part->SetDefaults(frequency, volume, pan, priority); });
}

OvraResult SoundI::GetDefaults(float * outFrequency, float * outVolume, float * outPan, int * outPriority) const {
    Put(outFrequency, m_defaultFrequency);
    Put(outVolume, m_defaultVolume);
    Put(outPan, m_defaultPan);
    Put(outPriority, (int)m_defaultPriority);
    return ResultOk;
}

// A negative value means leave this one as it is: (-1, 0.2, -1) changes the volume variation
// alone.
OvraResult SoundI::setVariationsOwn(float frequency, float volume, float pan) {
    if (frequency >= 0.0f)
        m_frequencyVariation = frequency;
    if (volume >= 0.0f)
        m_volumeVariation = volume;
    if (pan >= 0.0f)
        m_panVariation = pan;
    return ResultOk;
}

OvraResult SoundI::SetVariations(float frequency, float volume, float pan) {
    return ForwardToParts(this, setVariationsOwn(frequency, volume, pan), [&] (SoundI * part) { part->SetVariations(frequency, volume, pan); });
}

OvraResult SoundI::GetVariations(float * outFrequency, float * outVolume, float * outPan) const {
    Put(outFrequency, m_frequencyVariation);
    Put(outVolume, m_volumeVariation);
    Put(outPan, m_panVariation);
    return ResultOk;
}

OvraResult SoundI::set3DMinMaxDistanceOwn(float minDistance, float maxDistance) {
    // Written as a negated test so that a NaN in either distance is refused too. Equal distances
    // pass, 10 and 5 do not, and a refusal leaves the stored pair unchanged.
    if (!(minDistance >= 0.0f && minDistance <= maxDistance))
        return ResultInvalidParameter;
    m_minDistance = minDistance;
    m_maxDistance = maxDistance;
    return ResultOk;
}

OvraResult SoundI::Set3DMinMaxDistance(float minDistance, float maxDistance) {
    return ForwardToParts(this, set3DMinMaxDistanceOwn(minDistance, maxDistance), [&] (SoundI * part) { part->Set3DMinMaxDistance(minDistance, maxDistance); });
}

OvraResult SoundI::Get3DMinMaxDistance(float * outMin, float * outMax) const {
    Put(outMin, m_minDistance);
    Put(outMax, m_maxDistance);
    return ResultOk;
}

OvraResult SoundI::set3DConeSettingsOwn(float insideAngle, float outsideAngle, float outsideVolume) {
    // Out-of-range input is clamped and not reported: an angle of 400 is stored as 360.
    m_coneInside = std::clamp(insideAngle, 0.0f, 360.0f);
    m_coneOutside = std::clamp(outsideAngle, 0.0f, 360.0f);
    m_coneOutsideVolume = std::clamp(outsideVolume, 0.0f, 1.0f);
    return ResultOk;
}

OvraResult SoundI::Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume) {
    return ForwardToParts(this, set3DConeSettingsOwn(insideAngle, outsideAngle, outsideVolume), [&] (SoundI * part) { part->Set3DConeSettings(insideAngle, outsideAngle, outsideVolume); });
}

OvraResult SoundI::Get3DConeSettings(float * outInside, float * outOutside, float * outVolume) const {
    Put(outInside, m_coneInside);
    Put(outOutside, m_coneOutside);
    Put(outVolume, m_coneOutsideVolume);
    return ResultOk;
}

// A count of 0 removes the curve, and the pointer may then be null.
OvraResult SoundI::Set3DCustomRolloff(const SoundRolloffPoint * points, int count) {
    if (count < 0 || (count > 0 && !points))
        return ResultInvalidParameter;
    for (int i = 1; i < count; ++i) {
        // Distances must rise strictly, so 1, 5, 5 is refused. The negated form also refuses NaN.
        if (!(points[i].m_distance > points[i - 1].m_distance))
            return ResultInvalidParameter;
        if (!(points[i].m_volume >= 0.0f && points[i].m_volume <= 1.0f))
            return ResultInvalidParameter;
    }
    // The array is not copied. It belongs to the caller and must outlive its use by this sound;
    // Get3DCustomRolloff hands back the same pointer.
    m_rolloff = points;
    m_rolloffCount = count;
    return ResultOk;
}

OvraResult SoundI::Get3DCustomRolloff(const SoundRolloffPoint ** outPoints, int * outCount) const {
    Put(outPoints, m_rolloff);
    Put(outCount, (int)m_rolloffCount);
    return ResultOk;
}

// Fills a slot, or empties it when sound is null. The subsound that was there is detached and not
// released, so whoever replaces it must still see to its release.
OvraResult SoundI::SetSubSound(int index, SoundI * sound) {
    if (index < 0 || index >= m_subsoundCount)
        return ResultInvalidParameter;
    // Applies even when the parent is this sound. To move a subsound, empty its old slot first.
    if (sound && sound->m_parent)
        return ResultSubsoundHasParent;
    // An existing sentence has already settled kind, format and channel count, so a newcomer must
    // match them. Without a sentence the slot takes the sound unchecked, and SetSubSoundSentence
    // compares the subsounds when it is given their indices.
    if (m_sentence && sound) {
        if (sound->IsStream() != IsStream() || ((sound->m_mode ^ m_mode) & ModeCompressedSample))
            return ResultSubsoundMismatch;
        if (sound->m_format != m_format || sound->m_channels != m_channels)
            return ResultFormat;
        if (!(sound->m_mode & ModeSoftware) && !sound->IsStream())
            return ResultUnsupported;
    }
    // A stream's refill reads the subsounds and the sentence. Held whenever
    // the sound is a stream: a test of its refill flag would race with a
    // refill that starts after it.
    LockScope refill(IsStream() && m_system ? m_system->m_streamUpdateLock : nullptr);
    SoundI * old = m_subsounds[index];
    uint32_t oldLength = old ? old->m_length : 0;
    uint32_t newLength = sound ? sound->m_length : 0;
    if (sound) {
        // A sample without a codec borrows the parent's. That the two pointers are equal is the
        // one sign that the codec is shared, both in the detach below and in Release.
        if (!sound->IsStream() && !sound->m_codec)
            sound->m_codec = m_codec;
        sound->m_parent = this;
        sound->m_subsoundIndex = index;
    }
    if (old) {
        old->m_parent = nullptr;
        if (old->m_codec == m_codec)
            old->m_codec = nullptr;
    }
    if (old && !sound)
        --m_subsoundsFilled;
    else if (!old && sound)
        ++m_subsoundsFilled;
    m_subsounds[index] = sound;
    if (m_sentence) {
        m_length += newLength - oldLength;
        for (int i = 0; i < m_sentenceCount; ++i)
            if (m_sentence[i].m_index == index)
                m_sentence[i].m_length = newLength;
        // Earlier loop points may lie past the new end, so the loop goes back to covering the
        // whole sentence.
        m_loopStart = 0;
        m_loopLength = m_length;
    }
    if (IsStream() && sound)
        m_flags |= OVRA_SOUND_BUFFER_STALE;
    // Comes last, when slots, lengths and loop agree, because the override works from them.
    if (m_sentence)
        sentenceChanged();
    return ResultOk;
}

// An empty slot is a success with a null sound; just an index out of range or a null output fails.
OvraResult SoundI::GetSubSound(int index, SoundI ** outSound) const {
    if (!outSound || index < 0 || index >= m_subsoundCount)
        return ResultInvalidParameter;
    *outSound = m_subsounds[index];
    return ResultOk;
}

// Strings subsounds together so that this sound plays them as one. Null indices stand for the
// order 0, 1, 2 and so on up to count; null indices with a count of 0 remove the sentence.
OvraResult SoundI::SetSubSoundSentence(const int * indices, int count) {
    // A stream's refill reads the sentence; a sample's voices take the new
    // one under the mixer's locks.
    LockScope refill(IsStream() && m_system ? m_system->m_streamUpdateLock : nullptr);
    if (!m_subsounds || m_subsoundCount <= 0 || (indices && count <= 0) || count < 0)
        return ResultInvalidParameter;
    if (!(m_mode & ModeSoftware) && !IsStream())
        return ResultUnsupported;
    // The first filled slot named sets the format and channel count, and the later ones must match
    // it. These checks run before the old sentence is freed, so a refusal leaves that one in
    // force.
    bool haveFormat = false;
    uint32_t format = m_format;
    int32_t channels = m_channels;
    if (indices) {
        for (int i = 0; i < count; ++i) {
            if (indices[i] < 0 || indices[i] >= m_subsoundCount)
                return ResultInvalidParameter;
            const SoundI * sub = m_subsounds[indices[i]];
            // An empty slot may be named. Its entry gets length 0 until SetSubSound fills the
            // slot.
            if (!sub)
                continue;
            if (sub->IsStream() != IsStream() || ((sub->m_mode ^ m_mode) & ModeCompressedSample))
                return ResultSubsoundMismatch;
            if (!haveFormat) {
                format = sub->m_format;
                channels = sub->m_channels;
                haveFormat = true;
            } else if (sub->m_format != format || sub->m_channels != channels) {
                return ResultFormat;
            }
            if (!(sub->m_mode & ModeSoftware) && !sub->IsStream())
                return ResultUnsupported;
        }
    }
    // A stream's buffer keeps the format it was made in.
    if (IsStream() && haveFormat && (format != m_format || channels != m_channels))
        return ResultFormat;
    if (m_sentence)
        OVRA_FREE(m_sentence);
    m_sentence = nullptr;
    m_sentenceCount = 0;
    if (count == 0)
        return ResultOk;
    m_sentence = (SentenceEntry *)OVRA_ALLOC((uint32_t)count * sizeof(SentenceEntry));
    if (!m_sentence)
        return ResultOutOfMemory;
    // Taken on after the allocation has worked, so running out of memory does not change the
    // sound's format.
    if (haveFormat) {
        m_format = format;
        m_channels = channels;
    }
    m_sentenceCount = count;
    // Summed in 64 bits, since two subsounds of 3,000,000,000 samples already pass 32. The result
    // is capped at 0xFFFFFFFE so that it cannot be read as an unknown length.
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        // With indices 2, 0, 2, where slot 2 holds 100 samples and slot 0 holds 50, the entries
        // are 100, 50 and 100 and the total is 250.
        int index = indices ? indices[i] : i;
        // With null indices the count may exceed the number of slots; the surplus entries have
        // length 0.
        const SoundI * sub = index < m_subsoundCount ? m_subsounds[index] : nullptr;
        m_sentence[i] = { index, sub ? sub->m_length : 0 };
        total += m_sentence[i].m_length;
    }
    m_length = (uint32_t)std::min<uint64_t>(total, UNKNOWN_LENGTH - 1);
    m_loopStart = 0;
    m_loopLength = m_length;
    // What the stream has buffered belongs to the former order. The flag is set while the refill
    // lock is still held, so a refill under that lock sees the new sentence and the mark together.
    if (IsStream())
        m_flags |= OVRA_SOUND_BUFFER_STALE;
    sentenceChanged();
    return ResultOk;
}

// A sound without a name gives "(null)", and a name too long for the buffer is cut.
OvraResult SoundI::GetName(char * buffer, int length) const {
    if (!buffer)
        return ResultInvalidParameter;
    CopyName(buffer, length, m_name ? m_name : "(null)");
    return ResultOk;
}

// The sound keeps its own copy, cut at the name bound. Null removes the name, and when memory runs
// out the sound is left without one.
OvraResult SoundI::setName(const char * name) {
    if (m_name)
        OVRA_FREE(m_name);
    m_name = nullptr;
    if (!name)
        return ResultOk;
    m_name = (char *)OVRA_ALLOC(OVRA_SOUND_NAME_CHARS + 1);
    if (!m_name)
        return ResultOutOfMemory;
    CopyName(m_name, OVRA_SOUND_NAME_CHARS + 1, name);
    return ResultOk;
}

// Milliseconds go through the default frequency and are rounded down: 250 ms at 48000 gives 12000
// samples. outSamples must not be null.
OvraResult SoundI::toSamples(uint32_t value, uint32_t unit, uint32_t * outSamples) const {
    switch (unit) {
        case TimeUnitPcm:
            *outSamples = value;
            return ResultOk;
        case TimeUnitMs:
            *outSamples = (uint32_t)((double)value * m_defaultFrequency * 0.001);
            return ResultOk;
        case TimeUnitPcmBytes:
            return FormatBytesToSamples(m_format, (uint32_t)m_channels, value, outSamples);
        default:
            return ResultFormat;
    }
}

// The inverse of toSamples, also rounding down, so a trip through milliseconds can lose samples:
// 100 samples at 44100 give 2 ms, which convert back to 88.
OvraResult SoundI::fromSamples(uint32_t samples, uint32_t unit, uint32_t * outValue) const {
    switch (unit) {
        case TimeUnitPcm:
            *outValue = samples;
            return ResultOk;
        case TimeUnitMs:
            *outValue = m_defaultFrequency > 0.0f ? (uint32_t)((uint64_t)samples * 1000 / (uint64_t)m_defaultFrequency) : 0;
            return ResultOk;
        case TimeUnitPcmBytes:
            return FormatSamplesToBytes(m_format, (uint32_t)m_channels, samples, outValue);
        default:
            return ResultFormat;
    }
}

OvraResult SoundI::GetLength(uint32_t * outLength, uint32_t timeUnit) const {
    if (!outLength)
        return ResultInvalidParameter;
    switch (timeUnit) {
        case TimeUnitPcm:
            *outLength = m_length;
            return ResultOk;
        case TimeUnitPcmBytes:
            if (m_length == UNKNOWN_LENGTH) {
                *outLength = UNKNOWN_LENGTH;
                return ResultOk;
            }
            // Counted as two bytes per sample and channel, whatever m_format says: 1000 stereo
            // samples give 4000 bytes. The product is formed in 64 bits and capped.
            if (m_mode & ModeCompressedSample) {
                *outLength = (uint32_t)std::min<uint64_t>((uint64_t)m_length * (uint32_t)m_channels * 2, UNKNOWN_LENGTH);
                return ResultOk;
            }
            return FormatSamplesToBytes(m_format, (uint32_t)m_channels, m_length, outLength);
        case TimeUnitMs:
            // Without a rate or a known length there is nothing to convert, so the answer is the
            // unknown mark.
            if (m_defaultFrequency == 0.0f || m_length == UNKNOWN_LENGTH)
                *outLength = UNKNOWN_LENGTH;
            else
                *outLength = (uint32_t)((uint64_t)m_length * 1000 / (uint64_t)m_defaultFrequency);
            return ResultOk;
        // Counts the entries of the sentence, not samples.
        case TimeUnitSentence:
            *outLength = (uint32_t)m_sentenceCount;
            return ResultOk;
        default:
            // Units this class does not handle are left to the codec; without one they are
            // invalid.
            if (!m_codec)
                return ResultInvalidParameter;
            return m_codec->getLength(outLength, timeUnit);
    }
}

OvraResult SoundI::GetFormat(uint32_t * outType, uint32_t * outFormat, int * outChannels, int * outBits) const {
    Put(outType, m_type);
    Put(outFormat, m_format);
    Put(outChannels, (int)m_channels);
    Put(outBits, FormatBits(m_format));
    return ResultOk;
}

OvraResult SoundI::GetNumSubSounds(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = m_subsoundCount;
    return ResultOk;
}

OvraResult SoundI::GetOpenState(int32_t * outState, uint32_t * outPercent, bool * outStarving) const {
    // The reported state is worked out in a local copy and m_openState stays as it is. Ready is
    // refined to buffering during a read away from the main thread, or to refilling while the
    // stream thread is at work on a stream that has not ended.
    int32_t state = m_openState;
    if (state == OVRA_OPEN_READY && (m_flags & OVRA_SOUND_READING))
        state = OVRA_OPEN_BUFFERING;
    // A stream the stream thread is refilling now.
    if (state == OVRA_OPEN_READY && IsStream() && m_codec && m_system && m_system->m_streamThreadStarted && (m_flags & (OVRA_SOUND_REFILLING | OVRA_SOUND_STREAM_ENDED)) == OVRA_SOUND_REFILLING)
        state = OVRA_OPEN_REFILLING;
    File * file = m_codec ? m_codec->file() : nullptr;
    uint32_t percent = 0;
    // A negative fill level is reported as 0, and so is the level in the other states, refilling
    // included.
    if (file && (state == OVRA_OPEN_READY || state == OVRA_OPEN_BUFFERING))
        percent = (uint32_t)std::max<int32_t>(file->m_percentBuffered, 0);
    Put(outState, state);
    Put(outPercent, percent);
    Put(outStarving, file && (file->flags() & OVRA_FILE_WAITING) != 0);
    // The return value is the outcome of the background open, if there was one, and not of this
    // query.
    return m_asyncRequest ? m_asyncRequest->m_result : ResultOk;
}

// Reads the sound's data straight into the caller's buffer, in chunks, and moves the read position
// along. outRead holds the count reached even when a later chunk fails.
OvraResult SoundI::ReadData(void * buffer, uint32_t length, uint32_t * outRead) {
    Put<uint32_t>(outRead, 0);
    if (!m_codec)
        return ResultPluginMissing;
    if (!buffer)
        return ResultInvalidParameter;
    if (m_format > OVRA_FORMAT_MAX)
        return ResultFormat;
    if (!m_codec->file())
        return ResultNotSupported;
    uint32_t thread = 0;
    OsCurrentThreadId(&thread);
    // A read away from the main thread takes the system's read lock, and raises a flag that
    // GetOpenState reports as buffering and Release waits on. The flag goes up before the lock is
    // entered, so a read still queued for the lock is counted as well.
    bool offThread = m_system && thread != m_system->m_mainThread;
    OsCriticalSection * readLock = offThread && m_system ? m_system->m_soundReadLock : nullptr;
    if (offThread)
        m_flags |= OVRA_SOUND_READING | OVRA_SOUND_READ_OFF_THREAD;
    if (readLock)
        OsCriticalSectionEnter(readLock);
    CodecWaveFormat wave = {};
    OvraResult result = m_codec->getWaveFormat(m_codec->m_currentSubsound, &wave);
    uint32_t divisor = 1;
    uint32_t align = 1;
    if (result == ResultOk) {
        if (m_channels == 1 && wave.m_channels > 1)
            divisor = wave.m_channels;
        align = (m_mode & ModeCreateStream) ? m_codec->m_state.m_waveFormat[0].m_blockAlign : wave.m_blockAlign;
    }
    if (align == 0)
        align = 1;
    // Rounded down to whole blocks: a block of 36 bytes gives 455 blocks, or 16380 bytes. A block
    // larger than the chunk size would give 0, and then one whole block is read at a time.
    uint32_t chunk = READ_CHUNK_BYTES / align * align;
    if (chunk == 0)
        chunk = align;
    uint32_t done = 0;
    result = ResultOk;
    while (done < length) {
        uint32_t want = std::min(chunk / divisor, length - done);
        if (want == 0)
            want = length - done;
        uint32_t got = 0;
        // A compressed sample takes the file's bytes as they are; otherwise the codec decodes
        // them.
        if (m_mode & ModeCompressedSample)
            result = m_codec->file()->read((uint8_t *)buffer + done, 1, want, &got);
        else
            result = m_codec->read((uint8_t *)buffer + done, want, &got);
        if (result != ResultOk && result != ResultEndOfData)
            break;
        // Called before the read position moves, with the bytes this chunk brought, which may be 0
        // at the end of the data.
        if (m_readObserver)
            m_readObserver(m_readObserverUser, (uint8_t *)buffer + done, got);
        uint32_t step = got / divisor;
        done += step;
        uint32_t samples = 0;
        // The position stops at a known length, while one with no known length just keeps
        // counting. Where the format has no conversion to samples the position stays put.
        if (FormatBytesToSamples(m_format, (uint32_t)m_channels, step, &samples) == ResultOk)
            m_readPosition = m_length == UNKNOWN_LENGTH ? m_readPosition + samples : std::min<uint32_t>(m_readPosition + samples, m_length);
        // A read that brings nothing counts as the end even if it reported success, otherwise the
        // loop could spin forever. A last, partial chunk returns end of data together with its
        // bytes.
        if (result == ResultEndOfData || got == 0) {
            if (got == 0)
                result = ResultEndOfData;
            break;
        }
    }
    if (readLock)
        OsCriticalSectionLeave(readLock);
    m_flags &= ~OVRA_SOUND_READING;
    Put(outRead, done);
    return result;
}

OvraResult SoundI::SeekData(uint32_t pcm) {
    if (!m_codec)
        return ResultPluginMissing;
    // Data decoded before the seek is dropped first, or the next read could still deliver samples
    // from the old position.
    m_codec->m_decodeFill = 0;
    m_codec->m_decodeReadPosition = 0;
    return m_codec->setPosition(m_subsoundIndex, pcm, TimeUnitPcm);
}

OvraResult SoundI::SetSoundGroup(SoundGroupI * group) {
    // Null asks for the system's master group. A sound with no system has none to fall back on and
    // is refused.
    if (!group)
        group = m_system ? m_system->m_masterSoundGroup : nullptr;
    if (!group)
        return ResultInvalidParameter;
    group->add(&m_group);
    SoundLockScope scope;
    // Removing and reinserting moves the group to the front of the system's list instead of
    // entering it twice.
    ListRemove(&group->m_node);
    if (m_system)
        ListInsertAfter(&m_system->m_soundGroups, &group->m_node);
    return ResultOk;
}

OvraResult SoundI::GetNumSyncPoints(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = m_syncPointCount;
    return ResultOk;
}

OvraResult SoundI::GetSyncPoint(int index, SyncPoint ** outPoint) const {
    if (!outPoint)
        return ResultInvalidParameter;
    *outPoint = nullptr;
    // The range test also covers a sound that has had no points: its head is still null, but its
    // count of 0 refuses every index. For valid indices the walk stops short of the tail.
    if (index < 0 || index >= m_syncPointCount)
        return ResultInvalidParameter;
    SyncPoint * point = NextPoint(m_syncHead);
    for (int i = 0; i < index; ++i)
        point = NextPoint(point);
    *outPoint = point;
    return ResultOk;
}

OvraResult SoundI::GetSyncPointInfo(const SyncPoint * point, char * name, int nameLength, uint32_t * outOffset, uint32_t timeUnit) const {
    if (!point)
        return ResultInvalidParameter;
    // A point without a name gives an empty string here, unlike GetName.
    if (name)
        CopyName(name, nameLength, point->m_name ? point->m_name : "");
    // With a unit that does not convert, the offset is left unwritten and the call still succeeds.
    if (outOffset && IsTimeUnit(timeUnit))
        return fromSamples(point->m_offset, timeUnit, outOffset);
    return ResultOk;
}

// Places a point in the list, which is kept sorted by sample offset. The offset is converted once,
// here, so a later change of the default frequency does not move the point.
OvraResult SoundI::AddSyncPoint(uint32_t offset, uint32_t timeUnit, const char * name, SyncPoint ** outPoint, int subsound, bool reindex) {
    Put<SyncPoint *>(outPoint, nullptr);
    uint32_t samples = 0;
    if (!IsTimeUnit(timeUnit) || toSamples(offset, timeUnit, &samples) != ResultOk)
        return ResultInvalidParameter;
    // The two sentinels are made with the first point, both or neither, so testing the head alone
    // tells whether the list exists. The tail's key is the largest possible and closes the order.
    if (!m_syncHead) {
        m_syncHead = (SyncPoint *)OVRA_ALLOC(sizeof(SyncPoint));
        m_syncTail = (SyncPoint *)OVRA_ALLOC(sizeof(SyncPoint));
        if (!m_syncHead || !m_syncTail) {
            OVRA_FREE(m_syncHead);
            OVRA_FREE(m_syncTail);
            m_syncHead = m_syncTail = nullptr;
            return ResultOutOfMemory;
        }
        ListInit(&m_syncHead->m_node);
        ListInsertAfter(&m_syncHead->m_node, &m_syncTail->m_node);
        m_syncTail->m_sortKey = m_syncTail->m_offset = UNKNOWN_LENGTH;
    }
    // The name lies directly behind the point in the same block, so DeleteSyncPoint frees both at
    // once and must not free the name by itself.
    uint32_t bytes = sizeof(SyncPoint) + (name ? OVRA_SOUND_NAME_CHARS + 1 : 0);
    auto * point = (SyncPoint *)OVRA_ALLOC(bytes);
    if (!point)
        return ResultOutOfMemory;
    if (name) {
        point->m_name = (char *)(point + 1);
        CopyName(point->m_name, OVRA_SOUND_NAME_CHARS + 1, name);
    }
    point->m_sortKey = point->m_offset = samples;
    point->m_subsound = subsound;
    SyncPoint * where = NextPoint(m_syncHead);
    // Points with equal offsets keep the order they were added in: a new one at 200 goes behind
    // those already at 200 and before one at 300.
    while (where != m_syncTail && where->m_sortKey <= samples)
        where = NextPoint(where);
    ListInsertBefore(&where->m_node, &point->m_node);
    ++m_syncPointCount;
    // Without this the ordinals do not reflect the insertion. A caller adding many points can pass
    // false and renumber once at the end.
    if (reindex)
        ReindexSyncPoints();
    Put(outPoint, point);
    return ResultOk;
}

OvraResult SoundI::AddSyncPoint(uint32_t offset, uint32_t timeUnit, const char * name) {
    return AddSyncPoint(offset, timeUnit, name, nullptr, 0, false);
}

OvraResult SoundI::GetSystemObject(SystemI ** outSystem) const {
    if (!outSystem)
        return ResultInvalidParameter;
    *outSystem = m_system;
    return ResultOk;
}

// Sets each point's ordinal to its place in the list. Each lookup walks from the head, so the work
// grows with the square of the count.
OvraResult SoundI::ReindexSyncPoints() {
    for (int i = 0; i < m_syncPointCount; ++i) {
        SyncPoint * point = nullptr;
        if (GetSyncPoint(i, &point) == ResultOk)
            point->m_ordinal = i;
    }
    return ResultOk;
}

// The point must belong to this sound, whose count goes down. Ordinals are not closed up: of 0, 1,
// 2, deleting the middle one leaves 0 and 2 until ReindexSyncPoints runs.
OvraResult SoundI::DeleteSyncPoint(SyncPoint * point) {
    if (!point || point == m_syncHead || point == m_syncTail)
        return ResultInvalidParameter;
    ListRemove(&point->m_node);
    OVRA_FREE(point);
    --m_syncPointCount;
    return ResultOk;
}

// Merges a requested mode into the current one, group by group. A group that mode does not name
// keeps its value: asking for just ModeLoopBidi keeps a linear rolloff. If several bits of one
// group are given, the one tested first wins, so loop off beats normal and normal beats bidi.
uint32_t ovra::ModeCombine(uint32_t current, uint32_t mode) {
    if (mode & LOOP_BITS) {
        current &= ~LOOP_BITS;
        if (mode & ModeLoopOff)
            current |= ModeLoopOff;
        else if (mode & ModeLoopNormal)
            current |= ModeLoopNormal;
        else
            current |= ModeLoopBidi;
    }
    if (mode & ModeHeadRelative)
        current = (current & ~ModeWorldRelative) | ModeHeadRelative;
    else if (mode & ModeWorldRelative)
        current = (current & ~ModeHeadRelative) | ModeWorldRelative;
    constexpr uint32_t rolloffs = ModeRolloffInverse | ModeRolloffLinear | ModeRolloffCustom;
    if (mode & ModeRolloffInverse)
        current = (current & ~rolloffs) | ModeRolloffInverse;
    else if (mode & ModeRolloffLinear)
        current = (current & ~rolloffs) | ModeRolloffLinear;
    else if (mode & ModeRolloffCustom)
        current = (current & ~rolloffs) | ModeRolloffCustom;
    // These two have no opposite bit, so they follow mode outright: leaving one out clears it,
    // unlike the groups above.
    for (uint32_t bit : { ModeIgnoreGeometry, ModeVirtualNoAdvance })
        current = (mode & bit) ? (current | bit) : (current & ~bit);
    // A hardware sound keeps the 2d or 3d choice it has. For the others, 2d wins if both are asked
    // for.
    if (!(current & ModeHardware)) {
        if (mode & Mode2d)
            current = (current & ~Mode3d) | Mode2d;
        else if (mode & Mode3d)
            current = (current & ~Mode2d) | Mode3d;
    }
    return current;
}

OvraResult SoundI::setModeOwn(uint32_t mode) {
    m_mode = ModeCombine(m_mode, mode);
    // A stream that reached its end has more to play once it loops.

    if (mode & LOOP_BITS)
        loopChanged();
    return ResultOk;
}

OvraResult SoundI::SetMode(uint32_t mode) {
    return ForwardToParts(this, setModeOwn(mode), [&] (SoundI * part) { part->SetMode(mode); });
}

// Changes the recorded position and does not move the codec; SeekData does that.
OvraResult SoundI::SetReadPosition(uint32_t position) {
    m_readPosition = position;
    return ResultOk;
}

OvraResult SoundI::GetReadPosition(uint32_t * outPosition) const {
    if (!outPosition)
        return ResultInvalidParameter;
    *outPosition = m_readPosition;
    return ResultOk;
}

OvraResult SoundI::GetSoundGroup(SoundGroupI ** outGroup) const {
    if (!outGroup)
        return ResultInvalidParameter;
    *outGroup = m_group.m_group;
    return ResultOk;
}

// Either output may be null, but not both. They are zeroed first, so a sound without a codec or
// tags reports none and succeeds.
OvraResult SoundI::GetNumTags(int * outCount, int * outUpdated) const {
    if (outCount)
        *outCount = 0;
    if (outUpdated)
        *outUpdated = 0;
    if (!outCount && !outUpdated)
        return ResultInvalidParameter;
    if (!m_codec || !m_codec->tags())
        return ResultOk;
    return m_codec->tags()->count(outCount, outUpdated);
}

OvraResult SoundI::GetTag(const char * name, int index, TagInfo * outTag) {
    if (!outTag)
        return ResultInvalidParameter;
    if (!m_codec || !m_codec->tags())
        return ResultTagNotFound;
    return m_codec->tags()->get(name, index, outTag);
}

// This class has no music channels, so even a well-formed call gets ResultFormat. The null output
// is told apart as an invalid parameter, also in the volume getter below.
OvraResult SoundI::GetMusicChannelCount(int * outCount) const {
    return outCount ? ResultFormat : ResultInvalidParameter;
}

OvraResult SoundI::SetMusicChannelVolume(int, float) {
    return ResultFormat;
}

OvraResult SoundI::GetMusicChannelVolume(int, float * outVolume) const {
    return outVolume ? ResultFormat : ResultInvalidParameter;
}

OvraResult SoundI::GetMode(uint32_t * outMode) const {
    if (!outMode)
        return ResultInvalidParameter;
    *outMode = m_mode;
    return ResultOk;
}

OvraResult SoundI::setLoopCountOwn(int count) {
    // A count of 0 turns looping off and any other, negative ones included, selects the normal
    // loop, so setting a count also ends a bidi loop.
    OvraResult result = setModeOwn(count == 0 ? ModeLoopOff : ModeLoopNormal);
    if (result == ResultOk)
        m_loopCount = count;
    return result;
}

OvraResult SoundI::SetLoopCount(int count) {
    return ForwardToParts(this, setLoopCountOwn(count), [&] (SoundI * part) { part->SetLoopCount(count); });
}

OvraResult SoundI::GetLoopCount(int * outCount) const {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = m_loopCount;
    return ResultOk;
}

// Start and end are both inclusive and may be given in different units. Nothing is stored until
// the checks have passed, so a refused pair leaves the old loop in place.
OvraResult SoundI::setLoopPointsOwn(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit) {
    if (!IsTimeUnit(startUnit) || !IsTimeUnit(endUnit))
        return ResultFormat;
    uint32_t startSamples = 0, endSamples = 0;
    OvraResult result = toSamples(start, startUnit, &startSamples);
    if (result == ResultOk)
        result = toSamples(end, endUnit, &endSamples);
    if (result != ResultOk)
        return result;
    // Points past the sound are pulled in and not refused, and an end of 0 means the last sample.
    // In a sound of 1000 samples, 200 to 5000 becomes 200 to 999, a loop of 800.
    if (startSamples >= m_length)
        startSamples = 0;
    if (endSamples >= m_length || endSamples == 0)
        endSamples = m_length > 0 ? m_length - 1 : 0;
    // A sound of 0 or 1 samples cannot have a start before its end, so it is let through; with 1
    // sample the loop is 0 to 0 with length 1.
    if (startSamples >= endSamples && m_length > 1)
        return ResultInvalidParameter;
    m_loopStart = startSamples;
    // The end belongs to the loop, hence the 1: 100 to 199 is 100 samples.
    m_loopLength = m_length > 0 ? endSamples - startSamples + 1 : 0;
    loopChanged();
    return ResultOk;
}

OvraResult SoundI::SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit) {
    return ForwardToParts(this, setLoopPointsOwn(start, startUnit, end, endUnit), [&] (SoundI * part) { part->SetLoopPoints(start, startUnit, end, endUnit); });
}

OvraResult SoundI::GetLoopPoints(uint32_t * outStart, uint32_t startUnit, uint32_t * outEnd, uint32_t endUnit) const {
    if (!IsTimeUnit(startUnit) || !IsTimeUnit(endUnit))
        return ResultFormat;
    if (outStart) {
        OvraResult result = fromSamples(m_loopStart, startUnit, outStart);
        if (result != ResultOk)
            return result;
    }
    if (outEnd) {
        // Turns the stored length back into an inclusive end: start 100 and length 100 give 199.
        // An empty loop reports its start, which avoids going below 0.
        uint32_t last = m_loopLength > 0 ? m_loopStart + m_loopLength - 1 : m_loopStart;
        return fromSamples(last, endUnit, outEnd);
    }
    return ResultOk;
}

OvraResult SoundI::SetUserData(void * data) {
    m_userData = data;
    return ResultOk;
}

OvraResult SoundI::GetUserData(void ** outData) const {
    if (!outData)
        return ResultInvalidParameter;
    *outData = m_userData;
    return ResultOk;
}

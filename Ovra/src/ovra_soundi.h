// The sound object behind every sound handle: its PCM format and length,
// its mode, the defaults and 3D settings a channel copies when it plays
// the sound, its subsounds and sentence, its sync points, its loop region
// and the codec that reads its data. The sample and stream kinds derive
// from it.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_async.h"
#include "Ovra/src/ovra_channelgroupi.h"
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_memory.h"
#include <cstdint>

namespace ovra {

// A mode with the bits of given applied: one loop bit (off before normal
// before bidi), head over world relative, one rolloff, the geometry and
// virtual bits as given, and 2D or 3D unless the mode is hardware's.
uint32_t ModeCombine (uint32_t current, uint32_t given);


// The longest name a sound or sync point keeps, its terminator not counted.
constexpr uint32_t OVRA_SOUND_NAME_CHARS = 255;
constexpr int32_t OVRA_SOUND_MAX_PARTS = 16;
constexpr int32_t OVRA_SOUND_PRIORITY_MAX = 256;

constexpr uint32_t OVRA_SOUND_READING = 0x1;
constexpr uint32_t OVRA_SOUND_READ_OFF_THREAD = 0x2;
constexpr uint32_t OVRA_SOUND_REFILLING = 0x4;
constexpr uint32_t OVRA_SOUND_BUFFER_STALE = 0x10;
constexpr uint32_t OVRA_SOUND_RELEASED = 0x20;

constexpr int32_t OVRA_OPEN_BUFFERING = 4;
constexpr int32_t OVRA_OPEN_REFILLING = 6;

struct SyncPoint {
    ListNode m_node;
    uint32_t m_sortKey; // the offset in samples
    char * m_name; // the inline buffer behind the record, or null
    uint32_t m_offset;
    uint32_t m_reserved;
    int32_t m_subsound;
    int32_t m_ordinal;
};

struct SentenceEntry {
    int32_t m_index;
    uint32_t m_length;
};

// A point of a sound's custom rolloff as the caller gives it: a distance,
// a volume and a word the library does not read.
struct SoundRolloffPoint {
    float m_distance;
    float m_volume;
    float m_unused;
};

// The member in the system's list of live sounds; m_sound names its owner.
struct SoundLink {
    ListNode m_node;
    SoundI * m_sound;
};

} // namespace ovra

struct SoundI : public ovra::CodecSound, public ovra::AsyncSound {
    SoundI();
    SoundI(const SoundI &) = delete;
    SoundI & operator= (const SoundI &) = delete;
    virtual ~SoundI() = default;

    // A live sound's handle: one not released and in its system's list.
    static OvraResult validate (OvraSoundHandle handle, SoundI ** outSound);

    virtual bool IsStream () const { return false; }
    // A sound of no kind opens nothing on the loader thread.
    OvraResult asyncOpen (ovra::AsyncRequest *) override { return ResultUnsupported; }
    OvraResult asyncSeek (ovra::AsyncRequest *) override { return ResultOk; }
    OvraSoundHandle asyncHandle () override { return this; }
    virtual OvraResult Release (bool freeMemory);
    virtual OvraResult Lock (uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);
    virtual OvraResult Unlock (void * ptr1, void * ptr2, uint32_t len1, uint32_t len2);
    // The loop region or loop bits changed: the sample kinds bring their
    // padding up to date.
    virtual void loopChanged () {}
    // The subsounds or the sentence changed: the sample kinds rebuild what
    // their voices play of the sentence.
    virtual void sentenceChanged () {}

    OvraResult SetDefaults (float frequency, float volume, float pan, int priority);
    OvraResult GetDefaults (float * outFrequency, float * outVolume, float * outPan, int * outPriority) const;
    OvraResult SetVariations (float frequency, float volume, float pan);
    OvraResult GetVariations (float * outFrequency, float * outVolume, float * outPan) const;
    OvraResult Set3DMinMaxDistance (float minDistance, float maxDistance);
    OvraResult Get3DMinMaxDistance (float * outMin, float * outMax) const;
    OvraResult Set3DConeSettings (float insideAngle, float outsideAngle, float outsideVolume);
    OvraResult Get3DConeSettings (float * outInside, float * outOutside, float * outVolume) const;
    // The points are referenced, not copied.
    OvraResult Set3DCustomRolloff (const ovra::SoundRolloffPoint * points, int count);
    OvraResult Get3DCustomRolloff (const ovra::SoundRolloffPoint ** outPoints, int * outCount) const;
    OvraResult SetSubSound (int index, SoundI * sound);
    OvraResult GetSubSound (int index, SoundI ** outSound) const;
    OvraResult SetSubSoundSentence (const int * indices, int count);
    // At most length - 1 characters and never more than the name's bound,
    // terminated; "(null)" for a sound without a name.
    OvraResult GetName (char * buffer, int length) const;
    // A copy of name, cut at the bound; 42 when memory runs out.
    [[nodiscard]] OvraResult setName (const char * name);
    OvraResult GetLength (uint32_t * outLength, uint32_t timeUnit) const;
    OvraResult GetFormat (uint32_t * outType, uint32_t * outFormat, int * outChannels, int * outBits) const;
    OvraResult GetNumSubSounds (int * outCount) const;
    OvraResult GetOpenState (int32_t * outState, uint32_t * outPercent, bool * outStarving) const;
    OvraResult ReadData (void * buffer, uint32_t length, uint32_t * outRead);
    OvraResult SeekData (uint32_t pcm);
    OvraResult SetSoundGroup (ovra::SoundGroupI * group);
    OvraResult GetNumSyncPoints (int * outCount) const;
    OvraResult GetSyncPoint (int index, ovra::SyncPoint ** outPoint) const;
    OvraResult GetSyncPointInfo (const ovra::SyncPoint * point, char * name, int nameLength, uint32_t * outOffset, uint32_t timeUnit) const;
    OvraResult AddSyncPoint (uint32_t offset, uint32_t timeUnit, const char * name, ovra::SyncPoint ** outPoint, int subsound, bool reindex);
    OvraResult DeleteSyncPoint (ovra::SyncPoint * point);
    OvraResult SetMode (uint32_t mode);
    OvraResult GetMode (uint32_t * outMode) const;
    OvraResult SetLoopCount (int count);
    OvraResult GetLoopCount (int * outCount) const;
    OvraResult SetLoopPoints (uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit);
    OvraResult GetLoopPoints (uint32_t * outStart, uint32_t startUnit, uint32_t * outEnd, uint32_t endUnit) const;
    OvraResult SetUserData (void * data);
    // The settings above of this sound alone, without its parts.
    OvraResult setDefaultsOwn (float frequency, float volume, float pan, int priority);
    OvraResult setVariationsOwn (float frequency, float volume, float pan);
    OvraResult set3DMinMaxDistanceOwn (float minDistance, float maxDistance);
    OvraResult set3DConeSettingsOwn (float insideAngle, float outsideAngle, float outsideVolume);
    OvraResult setModeOwn (uint32_t mode);
    OvraResult setLoopCountOwn (int count);
    OvraResult setLoopPointsOwn (uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit);
    OvraResult GetUserData (void ** outData) const;
    OvraResult SetReadPosition (uint32_t position);
    OvraResult GetReadPosition (uint32_t * outPosition) const;
    OvraResult GetSoundGroup (ovra::SoundGroupI ** outGroup) const;
    // The system that owns the sound; 37 for no out.
    OvraResult GetSystemObject (SystemI ** outSystem) const;
    // The codec's tags: how many and how many are marked updated (either
    // out may be null, not both); 0 without a codec or tags.
    OvraResult GetNumTags (int * outCount, int * outUpdated) const;
    // The index-th tag (of that name when one is given; index < 0: the first
    // updated one), its mark cleared; 74 without tags or such a tag.
    OvraResult GetTag (const char * name, int index, ovra::TagInfo * outTag);
    // No codec of the library has music channels: 25.
    OvraResult GetMusicChannelCount (int * outCount) const;
    OvraResult SetMusicChannelVolume (int channel, float volume);
    OvraResult GetMusicChannelVolume (int channel, float * outVolume) const;

    // What a codec's sound-create callback adds.
    OvraResult AddSyncPoint (uint32_t offset, uint32_t timeUnit, const char * name) override;
    OvraResult ReindexSyncPoints () override;

    // Samples of a position in a unit (1, 2 or 4): 25 for another unit.
    OvraResult toSamples (uint32_t value, uint32_t unit, uint32_t * outSamples) const;
    OvraResult fromSamples (uint32_t samples, uint32_t unit, uint32_t * outValue) const;

    ovra::SoundLink m_link;
    uint32_t m_type = 0;
    uint32_t m_format = FormatNone;
    uint32_t m_mode = 0;
    char * m_name = nullptr;
    uint32_t m_readPosition = 0;
    uint32_t m_length = 0; // samples per channel; 0xFFFFFFFF when unknown
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    int32_t m_loopCount = -1;
    uint32_t m_flags = 0;
    ovra::Codec * m_codec = nullptr;
    int32_t m_channels = 1;
    float m_defaultVolume = 1.0f;
    float m_defaultFrequency = 44100.0f;
    float m_defaultPan = 0.0f;
    int32_t m_defaultPriority = 128;
    uint32_t m_speakerMask = 0;
    float m_frequencyVariation = 0.0f;
    float m_volumeVariation = 0.0f;
    float m_panVariation = 0.0f;
    float m_minDistance = 1.0f;
    float m_maxDistance = 10000.0f;
    float m_coneInside = 360.0f;
    float m_coneOutside = 360.0f;
    float m_coneOutsideVolume = 1.0f;
    const ovra::SoundRolloffPoint * m_rolloff = nullptr;
    int32_t m_rolloffCount = 0;
    SoundI ** m_subsounds = nullptr;
    int32_t m_subsoundCount = 0;
    int32_t m_subsoundsFilled = 0;
    SoundI * m_parent = nullptr;
    int32_t m_subsoundIndex = 0;
    ovra::SentenceEntry * m_sentence = nullptr;
    int32_t m_sentenceCount = 0;
    SoundI * m_reported = this;
    int32_t m_partCount = 0;
    SoundI * m_parts[ovra::OVRA_SOUND_MAX_PARTS] = {};
    void * m_userData = nullptr;
    SystemI * m_system = nullptr;
    int32_t m_syncPointCount = 0;
    ovra::SyncPoint * m_syncHead = nullptr;
    ovra::SyncPoint * m_syncTail = nullptr;
    // A background open's request: its result is what GetOpenState answers.
    ovra::AsyncRequest * m_asyncRequest = nullptr;
    ovra::SoundGroupMember m_group;
    void (*m_readObserver)(void * user, const void * buffer, uint32_t bytes) = nullptr;
    void * m_readObserverUser = nullptr;
};

namespace ovra {

// Links the sound at the front of its system's list of live sounds.
void SoundLinkToSystem (SoundI * sound, SystemI * system);
// Frees a sound whatever its kind: the object was made by OvraNew.
void SoundFree (SoundI * sound);

} // namespace ovra

// The null device (sound off: every operation fails or does nothing) and
// the mute device (no output, but sounds play, move on and end in time).
#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/sound/sndlocal.h"
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Every query answers with zero, false or a placeholder name, and the sound operations report 0,
// false or null without touching their arguments. CreateSound hands out null, so there is no
// handle of this device for the other operations to act on. It holds no state, which is why it
// needs no lock, unlike MuteDevice below.
class NullDevice final : public SndDevice {
public:
    int AddRefSound (SndDeviceSound *) override { return 0; }
    SndDeviceSound * CreateSound (uint32_t, const SndWaveFormat &, unsigned, const void *) override { return nullptr; }
    void Destroy () override {}
    SndDeviceSound * DuplicateSound (SndDeviceSound *) override { return nullptr; }
    bool HasFailed () override { return false; }
    unsigned GetHardwareSoundCount () override { return 0; }
    const char * GetDeviceName () override { return "Unknown Device"; }
    unsigned GetEaxLevel () override { return 0; }
    unsigned GetHardware2dChannels () override { return 0; }
    unsigned GetHardware3dChannels () override { return 0; }
    bool GetPlayPosition (SndDeviceSound *, unsigned *) override { return false; }
    unsigned GetSpeakerMode () override { return 0; }
    const char * GetVendorName () override { return "Unknown Vendor"; }
    bool Initialize () override { return false; }
    bool LockSound (SndDeviceSound *, unsigned, unsigned, void **, unsigned *, void **, unsigned *) override { return false; }
    int PlaySound (const SndInfo &, const SndWaveFormat &, SndDeviceSound *) override { return 0; }
    bool IsPlaying (SndDeviceSound *) override { return false; }
    int ReleaseSound (SndDeviceSound *) override { return 0; }
    void SetMaxEaxLevel (unsigned) override {}
    void SetMaxHardwareSounds (unsigned) override {}
    void SetOptimizeStereo (bool) override {}
    void Set3dSettings (float, float, float, float) override {}
    void ClearFailure () override {}
    int StopLooping (SndDeviceSound *) override { return 0; }
    void Update () override {}
    int SetFrequency (SndDeviceSound *, unsigned) override { return 0; }
    void UpdateListener (const SndVector &, const SndVector &) override {}
    void SetEnvironment (const void *) override {}
    int SetPan (SndDeviceSound *, float) override { return 0; }
    void SetPosition (SndDeviceSound *, const SndVector &) override {}
    void SetSoundEnvironment (SndDeviceSound *, const void *) override {}
    int SetVolume (SndDeviceSound *, int32_t) override { return 0; }
    int UnlockSound (SndDeviceSound *, void *, unsigned, void *, unsigned) override { return 0; }
};

// For tests: a failure to report, and the last volume set.
std::atomic<bool> s_muteFailed;
// One value for the whole device, whichever sound SetVolume was called for.
std::atomic<int32_t> s_lastVolume;
SndEnvironment s_lastEnvironment;
unsigned s_environmentCount;
SndSoundEnvironment s_lastSoundEnvironment;
unsigned s_soundEnvironmentCount;

// The object behind the opaque SndDeviceSound handle. It starts with one reference, owned by the
// caller of CreateSound or DuplicateSound, and stays in the list until the release that brings
// m_refs to 0. m_format, m_flags and m_bytes are set before the sound enters the list and do not
// change afterwards, so DuplicateSound can read them without the lock.
struct MuteSound {
    std::atomic<int32_t> m_refs{ 1 };
    MuteSound * m_prev = nullptr;
    MuteSound * m_next = nullptr;
    SndWaveFormat m_format{};
    uint32_t m_flags = 0;
    bool m_playing = false;
    // Taken from the repeat bits of the flags at creation and cleared by StopLooping; PlaySound
    // does not set it again.
    bool m_looping = false;
    unsigned m_bytes = 0;
    // Byte offset of the play position. Update keeps it below m_bytes for a sound that has a
    // length.
    unsigned m_position = 0;
};

// The list of sounds is changed from both threads and walked by the
// update on the game thread: one lock guards it.
std::mutex s_muteLock;
// Head of a doubly linked list. The head is the one sound whose m_prev is null, and ReleaseSound
// relies on that to know when to move the head.
MuteSound * s_muteHead;
unsigned s_muteCount;
// One block lent to whoever calls LockSound, whichever sound is locked. Nothing here reads back
// what is written to it.
uint8_t * s_scratch;
unsigned s_scratchBytes;
// True between LockSound and UnlockSound. The scratch block is shared, so the device allows one
// open lock at a time, not one per sound.
std::atomic<bool> s_bufferLocked;

constexpr unsigned MUTE_SCRATCH_BYTES = 4410000;

// The cast is unchecked: it holds for handles made by MuteDevice::CreateSound, and a handle of
// another device must not reach it.
MuteSound * Mute (SndDeviceSound * sound) {
    return reinterpret_cast<MuteSound *>(sound);
}

// Keeps just enough state per sound to imitate playback: PlaySound starts the clock of a sound,
// Update moves it on, and IsPlaying turns false once a sound without looping reaches its end.
// Sample data goes to the scratch block and is not used. Methods that change the list or the play
// state take s_muteLock themselves, so none of them may be called with it held.
class MuteDevice final : public SndDevice {
public:
    int AddRefSound (SndDeviceSound * sound) override {
        ASSERT(sound);
        return Mute(sound)->m_refs.fetch_add(1) + 1;
    }
    // The sample data is ignored; the format and the byte count are enough to time the sound. The
    // new sound is not playing until PlaySound.
    SndDeviceSound * CreateSound (uint32_t flags, const SndWaveFormat & format, unsigned bytes, const void *) override {
        MuteSound * sound = new MuteSound;
        sound->m_format = format;
        sound->m_flags = flags;
        sound->m_bytes = bytes;
        sound->m_looping = (flags & SND_FLAG_REPEAT_MASK) != 0;
        std::lock_guard<std::mutex> lock(s_muteLock);
        // The sound goes in at the front, with its fields already filled, so that an Update
        // waiting for the lock sees a complete entry.
        sound->m_next = s_muteHead;
        if (s_muteHead)
            s_muteHead->m_prev = sound;
        s_muteHead = sound;
        ++s_muteCount;
        return reinterpret_cast<SndDeviceSound *>(sound);
    }
    // Frees the scratch block but not the sounds, which still belong to their reference holders.
    // The size must go to 0 with the pointer, or a later LockSound would find enough room and hand
    // out null.
    void Destroy () override {
        FREE(s_scratch);
        s_scratch = nullptr;
        s_scratchBytes = 0;
    }
    // A duplicate has a play state of its own.
    SndDeviceSound * DuplicateSound (SndDeviceSound * sound) override {
        ASSERT(sound);
        MuteSound * source = Mute(sound);
        // Works from the creation flags, not from m_looping: the duplicate of a repeating sound
        // repeats even after StopLooping on the source. CreateSound takes the lock, so it is not
        // held here.
        return CreateSound(source->m_flags, source->m_format, source->m_bytes, nullptr);
    }
    bool HasFailed () override { return s_muteFailed; }
    unsigned GetHardwareSoundCount () override { return 0; }
    const char * GetDeviceName () override { return "Unknown Device"; }
    unsigned GetEaxLevel () override { return 0; }
    unsigned GetHardware2dChannels () override { return 0; }
    unsigned GetHardware3dChannels () override { return 0; }
    bool GetPlayPosition (SndDeviceSound * sound, unsigned * position) override {
        ASSERT(sound);
        *position = Mute(sound)->m_position;
        return true;
    }
    unsigned GetSpeakerMode () override { return 0; }
    const char * GetVendorName () override { return "Unknown Vendor"; }
    bool Initialize () override {
        // A second call keeps the block that is already there, which LockSound may have grown.
        if (!s_scratch) {
            s_scratch = (uint8_t *)ALLOC(MUTE_SCRATCH_BYTES);
            s_scratchBytes = MUTE_SCRATCH_BYTES;
        }
        return true;
    }
    // The offset is ignored and the whole request is given as one part, so the second part is null
    // with length 0. The pointer holds until a later lock grows the block or Destroy frees it.
    bool LockSound (SndDeviceSound *, unsigned, unsigned bytes, void ** part1, unsigned * len1, void ** part2, unsigned * len2) override {
        ASSERT(!s_bufferLocked);
        s_bufferLocked = true;
        // Keeps 4096 bytes beyond the request. The initial 4410000 bytes therefore serve requests
        // up to 4405904 bytes; one of 4410000 grows the block to 4414096.
        if (s_scratchBytes < bytes + 4096) {
            s_scratchBytes = bytes + 4096;
            s_scratch = (uint8_t *)REALLOC(s_scratch, s_scratchBytes);
        }
        *part1 = s_scratch;
        *len1 = bytes;
        if (part2)
            *part2 = nullptr;
        if (len2)
            *len2 = 0;
        return true;
    }
    int PlaySound (const SndInfo &, const SndWaveFormat &, SndDeviceSound * sound) override {
        ASSERT(sound);
        std::lock_guard<std::mutex> lock(s_muteLock);
        // Playing again restarts the sound from the beginning, even if it is still playing.
        Mute(sound)->m_position = 0;
        Mute(sound)->m_playing = true;
        return 0;
    }
    bool IsPlaying (SndDeviceSound * sound) override {
        ASSERT(sound);
        std::lock_guard<std::mutex> lock(s_muteLock);
        return Mute(sound)->m_playing;
    }
    int ReleaseSound (SndDeviceSound * device) override {
        ASSERT(device);
        MuteSound * sound = Mute(device);
        // The decision uses the value returned by the decrement, not a second read of m_refs, so
        // exactly one of several releasing threads sees 0 and deletes.
        int32_t refs = sound->m_refs.fetch_sub(1) - 1;
        if (refs)
            return refs;
        {
            // Unlinking under the lock means that Update cannot be standing on this sound; after
            // it the sound is out of reach, and the delete can be done without the lock.
            std::lock_guard<std::mutex> lock(s_muteLock);
            if (sound->m_prev)
                sound->m_prev->m_next = sound->m_next;
            else
                s_muteHead = sound->m_next;
            if (sound->m_next)
                sound->m_next->m_prev = sound->m_prev;
            --s_muteCount;
        }
        delete sound;
        return 0;
    }
    void SetMaxEaxLevel (unsigned) override {}
    void SetMaxHardwareSounds (unsigned) override {}
    void SetOptimizeStereo (bool) override {}
    void Set3dSettings (float, float, float, float) override {}
    void ClearFailure () override { s_muteFailed = false; }
    int StopLooping (SndDeviceSound * sound) override {
        ASSERT(sound);
        std::lock_guard<std::mutex> lock(s_muteLock);
        Mute(sound)->m_looping = false;
        return 0;
    }
    // Sounds move on by the engine's elapsed time in every update, whether
    // or not the listener moved.
    void Update () override {
        unsigned step = SndGetTimeStep();
        std::lock_guard<std::mutex> lock(s_muteLock);
        for (MuteSound * sound = s_muteHead; sound; sound = sound->m_next) {
            // A length of 0 must be skipped: it would divide by zero in the modulo and wrap around
            // in m_bytes - 1.
            if (!sound->m_playing || !sound->m_bytes)
                continue;
            // Milliseconds to bytes, with the fraction dropped: 16 ms at 176400 bytes per second
            // gives 2822. The product needs 64 bits, since a step of 25000 ms at that rate already
            // exceeds 32 bits.
            uint64_t advance = (uint64_t)step * sound->m_format.nAvgBytesPerSec / 1000;
            uint64_t position = sound->m_position + advance;
            // With 10000 bytes, position 9000 and an advance of 2822, the sum 11822 wraps to 1822
            // when looping. The modulo also covers a step longer than the whole sound. Without
            // looping the sound stops at 9999, its last byte.
            if (position < sound->m_bytes)
                sound->m_position = (unsigned)position;
            else if (sound->m_looping)
                sound->m_position = (unsigned)(position % sound->m_bytes);
            else {
                sound->m_playing = false;
                sound->m_position = sound->m_bytes - 1;
            }
        }
    }
    int SetFrequency (SndDeviceSound *, unsigned) override { return 0; }
    void UpdateListener (const SndVector &, const SndVector &) override {}
    // The environments are only kept, for the tests to read.
    void SetEnvironment (const void * environment) override {
        // The untyped pointer must lead to a complete SndEnvironment, as that many bytes are read.
        std::memcpy(&s_lastEnvironment, environment, sizeof(s_lastEnvironment));
        ++s_environmentCount;
    }
    int SetPan (SndDeviceSound *, float) override { return 0; }
    void SetPosition (SndDeviceSound *, const SndVector &) override {}
    void SetSoundEnvironment (SndDeviceSound *, const void * environment) override {
        std::memcpy(&s_lastSoundEnvironment, environment, sizeof(s_lastSoundEnvironment));
        ++s_soundEnvironmentCount;
    }
    int SetVolume (SndDeviceSound *, int32_t millibels) override {
        // Volumes are attenuations: 0 is the loudest and anything above it is a caller's error
        // here, whereas the Ovra device clamps it.
        ASSERT(millibels <= 0);
        s_lastVolume = millibels;
        return 0;
    }
    int UnlockSound (SndDeviceSound *, void *, unsigned, void *, unsigned) override {
        ASSERT(s_bufferLocked);
        s_bufferLocked = false;
        return 0;
    }
};

NullDevice s_nullDevice;
MuteDevice s_muteDevice;

} // namespace

SndDevice * SndGetNullDevice () {
    return &s_nullDevice;
}

SndDevice * SndGetMuteDevice () {
    return &s_muteDevice;
}

// Counts sounds not yet fully released, with duplicates counted separately, so a test can tell
// whether every reference was given back.
unsigned MuteDeviceSoundCount () {
    std::lock_guard<std::mutex> lock(s_muteLock);
    return s_muteCount;
}

// The returned count shows whether a new call has come since the last look; at 0, no environment
// has been set yet.
unsigned MuteDeviceGetEnvironment (SndEnvironment * last) {
    *last = s_lastEnvironment;
    return s_environmentCount;
}

unsigned MuteDeviceGetSoundEnvironment (SndSoundEnvironment * last) {
    *last = s_lastSoundEnvironment;
    return s_soundEnvironmentCount;
}

// Makes HasFailed report the given state until ClearFailure or another call here changes it.
void MuteDeviceSetFailed (bool failed) {
    s_muteFailed = failed;
}

int32_t MuteDeviceGetLastVolume () {
    return s_lastVolume;
}

// The Ovra device: every operation maps onto the Ovra library, whose
// mixing, 3D and output do the work. Duplicates share one Ovra sound; each
// played sound has its own channel. The game thread and the decode thread
// both call the device, so every Ovra call after Initialize is made under
// one lock.
#include "Ovra/src/ovra.h"
#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/sound/sndlocal.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Largest sound that CreateSound can make without data, because s_zero supplies the silence.
constexpr unsigned OVRA_ZERO_BYTES = SND_MAX_EMPTY_SOUND_BYTES;
constexpr float OVRA_DISTANCE_FACTOR = 0.0254f;
// Flags that make CreateSound choose the loop mode. They include one bit more than
// CONTINUOUS_FLAGS, 0x4000: a sound with that bit alone is created in loop mode, but PlaySound
// leaves its loop count as Ovra set it.
constexpr uint32_t REPEAT_FLAGS = 0x40004010;
// Flags for which PlaySound asks for endless repetition.
constexpr uint32_t CONTINUOUS_FLAGS = 0x40000010;

// The mode bits of the device's sounds, as Ovra publishes them.
constexpr OvraSoundMode OVRA_LOOP_OFF = 0x1;
constexpr OvraSoundMode OVRA_LOOP_NORMAL = 0x2;
constexpr OvraSoundMode OVRA_2D = 0x8;
constexpr OvraSoundMode OVRA_3D = 0x10;
constexpr OvraSoundMode OVRA_SOFTWARE = 0x40;
constexpr OvraSoundMode OVRA_OPENMEMORY = 0x800;
constexpr OvraSoundMode OVRA_OPENRAW = 0x1000;
constexpr OvraSoundMode OVRA_3D_WORLDRELATIVE = 0x80000;
// Ties the local values to the library's own enumeration, so that a library header with other bits
// stops the build instead of creating sounds in the wrong mode.
static_assert(OVRA_LOOP_OFF == ModeLoopOff && OVRA_LOOP_NORMAL == ModeLoopNormal && OVRA_2D == Mode2d && OVRA_3D == Mode3d);
static_assert(OVRA_SOFTWARE == ModeSoftware && OVRA_OPENMEMORY == ModeOpenMemory && OVRA_OPENRAW == ModeOpenRaw && OVRA_3D_WORLDRELATIVE == ModeWorldRelative);

// Owns one Ovra sound on behalf of the original and its duplicates. m_refs counts the OvraSound
// objects that point here, not the references callers hold on those.
struct OvraHolder {
    std::atomic<int32_t> m_refs{ 1 };
    OvraSoundHandle m_sound = nullptr;
};

// The object behind the SndDeviceSound handle: one playable instance, with a channel of its own
// and a share in the holder. There are two levels of counting: m_refs reaching 0 ends this
// instance and gives up one reference on the holder.
struct OvraSound {
    std::atomic<int32_t> m_refs{ 1 };
    OvraHolder * m_holder = nullptr;
    // 0 until PlaySound succeeds. The channel operations test it first and report failure or do
    // nothing without a channel.
    OvraChannelHandle m_channel = 0;
    OvraSoundHandle GetSound () const { return m_holder ? m_holder->m_sound : nullptr; }
};

// Not recursive: a method that holds it must not call another that locks. PlaySound releases it
// before SetVolume for this reason.
std::mutex s_lock;
OvraSystemHandle s_system;
// Shared by all creations without data, so it is cleared and handed to Ovra under s_lock.
uint8_t s_zero[OVRA_ZERO_BYTES];
unsigned s_level;
// Upper limit for the level that GetEaxLevel reports. Until SetMaxEaxLevel changes it, a driver of
// level 4 is reported as 3.
unsigned s_cap = 3;
int s_voices2d;
int s_voices3d;
unsigned s_speakerMode;
int s_ovraSpeakerMode;
unsigned s_bufferCount;
int s_driverCount;
char s_deviceName[48] = "Unknown Device";
bool s_optimizeStereo;
bool s_failed;
// Stays true across later Initialize calls, so the device report is made once per process.
bool s_reported;
float s_minScale = 0.15f;
float s_maxScale = 15.0f;
// Stands in for a played sound's distance when its SND_FLAG_DISTANCE is not set.
float s_distance = 600.0f;
float s_rolloff = 1.0f;
const char * const s_levelNames[] = { "None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5" };

// An unchecked cast, valid for handles that came from Snd.
OvraSound * Ovra (SndDeviceSound * sound) {
    return reinterpret_cast<OvraSound *>(sound);
}

SndDeviceSound * Snd (OvraSound * sound) {
    return reinterpret_cast<SndDeviceSound *>(sound);
}

// Common exit for the failures of Initialize. It releases a system that was already created and
// clears the handle, so that Destroy does not release it again.
bool Fail () {
    LogMsg(2, "Unable to initialize Ovra.");
    if (s_system) {
        OvraSystemRelease(s_system);
        s_system = nullptr;
    }
    return false;
}

// Tests the highest level first, since a driver may report several bits: EAX2 and EAX3 together
// give 3. Level 1 is not produced.
unsigned LevelOf (uint32_t caps) {
    if (caps & OVRA_CAPS_EAX4)
        return 4;
    if (caps & OVRA_CAPS_EAX3)
        return 3;
    if (caps & OVRA_CAPS_EAX2)
        return 2;
    return 0;
}

// The engine's volume to Ovra's linear one.
float Linear (int32_t millibels) {
    // Out-of-range volumes are clamped before the conversion: +200 becomes 0, and anything below
    // SND_MB_SILENT becomes SND_MB_SILENT.
    return SndMillibelsToVolume(std::clamp(millibels, SND_MB_SILENT, 0));
}

// Turns engine calls into Ovra calls in a fixed order: Initialize creates the system, CreateSound
// or DuplicateSound gives an instance, and PlaySound gives that instance a channel. Volume, pan,
// frequency, position and looping then act on the channel, not on the shared sound, so duplicates
// can differ in them. Methods returning int or bool from an Ovra call report whether its result
// was ResultOk.
class OvraDevice final : public SndDevice {
public:
    int AddRefSound (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("ovrasound");
        return Ovra(sound)->m_refs.fetch_add(1) + 1;
    }

    // Creates a 16-bit PCM sound from raw memory. The returned handle carries one reference; null
    // means that Ovra refused, and nothing is allocated in that case.
    SndDeviceSound * CreateSound (uint32_t flags, const SndWaveFormat & format, unsigned bytes, const void * data) override {
        OvraCreateSoundInfo info{};
        info.size = sizeof(OvraCreateSoundInfo);
        info.length = bytes;
        info.channels = format.nChannels;
        info.defaultFrequency = (int32_t)format.nSamplesPerSec;
        info.format = FormatPcm16;
        OvraSoundMode mode = OVRA_OPENRAW | OVRA_OPENMEMORY | OVRA_SOFTWARE;
        // The 2D or 3D choice is made here for the life of the sound; the 3D settings in PlaySound
        // depend on the same flag in its own info.
        mode |= (flags & SND_FLAG_3D) ? OVRA_3D | OVRA_3D_WORLDRELATIVE : OVRA_2D;
        mode |= (flags & REPEAT_FLAGS) ? OVRA_LOOP_NORMAL : OVRA_LOOP_OFF;
        OvraSoundHandle created = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_lock);
            // No data asks for silence, for example for a buffer to be filled later through
            // LockSound. The length must then fit in s_zero.
            if (!data) {
                if (bytes > sizeof(s_zero))
                    ErrAssertFailed("arrsize(buffer) >= bytes", __FILE__, __LINE__);
                std::memset(s_zero, 0, bytes);
                data = s_zero;
            }
            if (OvraSystemCreateSound(s_system, data, mode, &info, &created) != ResultOk)
                return nullptr;
        }
        // The wrappers are made after Ovra has succeeded, so the failure path above has nothing to
        // free.
        OvraSound * sound = new OvraSound;
        sound->m_holder = new OvraHolder;
        sound->m_holder->m_sound = created;
        return Snd(sound);
    }

    void Destroy () override {
        std::lock_guard<std::mutex> lock(s_lock);
        if (s_system)
            OvraSystemRelease(s_system);
        s_system = nullptr;
    }

    SndDeviceSound * DuplicateSound (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * copy = new OvraSound;
        // Shares the source's holder and takes a reference on it, which keeps the Ovra sound alive
        // if the source is released first. m_channel stays 0, so the copy is silent until it is
        // played.
        copy->m_holder = Ovra(sound)->m_holder;
        copy->m_holder->m_refs.fetch_add(1);
        return Snd(copy);
    }

    bool HasFailed () override { return s_failed; }
    unsigned GetHardwareSoundCount () override { return 0; }
    const char * GetDeviceName () override { return s_deviceName; }
    // With a detected level of 4 and the limit of 3, the answer is 3; with a detected level of 2,
    // it is 2.
    unsigned GetEaxLevel () override { return std::min(s_level, s_cap); }
    unsigned GetHardware2dChannels () override { return (unsigned)s_voices2d; }
    unsigned GetHardware3dChannels () override { return (unsigned)s_voices3d; }

    bool GetPlayPosition (SndDeviceSound * sound, unsigned * position) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        if (!s->m_channel)
            return false;
        std::lock_guard<std::mutex> lock(s_lock);
        // Asks for the position in PCM bytes, the unit the mute device reports too. Without a
        // channel the method returns false and leaves *position untouched.
        return OvraChannelGetPosition(s->m_channel, position, TimeUnitPcmBytes) == ResultOk;
    }

    unsigned GetSpeakerMode () override { return s_speakerMode; }
    const char * GetVendorName () override { return "Unknown Vendor"; }

    // Creates the system, identifies the driver, sets channels, speaker mode, buffers and output,
    // and then starts Ovra. SetOptimizeStereo is read here, so it has to be called before this to
    // have an effect.
    bool Initialize () override {
        if (!SndGetWindow() || OvraSystemCreate(&s_system) != ResultOk || !s_system) {
            // With the handle cleared, Fail logs the error but releases nothing.
            s_system = nullptr;
            return Fail();
        }
        StrCopy(s_deviceName, "Unknown Device", sizeof(s_deviceName));
        s_level = 0;
        s_driverCount = 0;
        OvraSystemGetNumDrivers(s_system, &s_driverCount);
        uint32_t refCaps = 0;
        int refMin = 0, refMax = 0, refMode = OVRA_SPEAKERMODE_STEREO;
        // Looks for the real name behind the default entry. The properties of "Primary Sound
        // Driver" become the reference, and the first other driver with the same caps, rates and
        // speaker mode gives the device name and the EAX level. Without a match the name stays
        // "Unknown Device" and the level 0.
        for (int driver = 0; driver < s_driverCount; ++driver) {
            char name[128] = {};
            OvraSystemGetDriverInfo(s_system, driver, name, (int)sizeof(name), nullptr);
            // Guarantees a terminated string for strcmp and StrCopy, even if the name filled the
            // whole buffer.
            name[sizeof(name) - 1] = 0;
            uint32_t caps = 0;
            int minRate = 0, maxRate = 0, mode = 0;
            if (std::strcmp(name, "Primary Sound Driver") == 0) {
                OvraSystemGetDriverCaps(s_system, driver, &refCaps, &refMin, &refMax, &refMode);
                continue;
            }
            OvraSystemGetDriverCaps(s_system, driver, &caps, &minRate, &maxRate, &mode);
            if (caps == refCaps && minRate == refMin && maxRate == refMax && mode == refMode) {
                StrCopy(s_deviceName, name, sizeof(s_deviceName));
                s_level = LevelOf(caps);
                break;
            }
        }
        uint32_t caps0 = 0;
        int mode0 = 0, min0 = 0, max0 = 0;
        // Speaker mode and buffering follow driver 0, not the driver matched by name above.
        if (OvraSystemSetSoftwareChannels(s_system, 128) != ResultOk || OvraSystemGetDriverCaps(s_system, 0, &caps0, &min0, &max0, &mode0) != ResultOk)
            return Fail();
        // Translates Ovra's mode into the engine's number, as GetSpeakerMode returns it. Modes not
        // listed, stereo among them, become 0.
        switch (mode0) {
            case OVRA_SPEAKERMODE_SURROUND:
                s_speakerMode = 2;
                break;
            case OVRA_SPEAKERMODE_5POINT1:
                s_speakerMode = 3;
                break;
            case OVRA_SPEAKERMODE_7POINT1:
                s_speakerMode = 4;
                break;
            default:
                s_speakerMode = 0;
                break;
        }
        // Optimizing for stereo changes what Ovra is asked to produce, but not s_speakerMode,
        // which still describes the driver.
        s_ovraSpeakerMode = s_optimizeStereo ? OVRA_SPEAKERMODE_STEREO : mode0;
        OvraSystemSetSpeakerMode(s_system, s_ovraSpeakerMode);
        // Chooses how many buffers of 1024 Ovra uses. Emulated hardware gets 10 whatever the
        // settings say; then the fast buffer key gives 4, and otherwise quality decides: up to 1
        // gives 8, 2 gives 6 and higher values give 4.
        if (caps0 & OVRA_CAPS_HARDWARE_EMULATED)
            s_bufferCount = 10;
        else if (SndGetKeyValue(SND_KEY_FAST_BUFFER))
            s_bufferCount = 4;
        else {
            int quality = SndGetQuality();
            s_bufferCount = quality <= 1 ? 8 : quality == 2 ? 6
                                                            : 4;
        }
        OvraSystemSetDSPBufferSize(s_system, 1024, (int)s_bufferCount);
        // WINMM output replaces the count chosen above: quality 3 would give 4, but ends up with
        // 10. It also takes precedence over ASIO when both keys are set.
        if (SndGetKeyValue(SND_KEY_OUTPUT_WINMM)) {
            OvraSystemSetOutput(s_system, OVRA_OUTPUTTYPE_WINMM);
            s_bufferCount = 10;
            OvraSystemSetDSPBufferSize(s_system, 1024, 10);
        } else if (SndGetKeyValue(SND_KEY_OUTPUT_ASIO))
            OvraSystemSetOutput(s_system, OVRA_OUTPUTTYPE_ASIO);
        int total = 0;
        if (OvraSystemInit(s_system, 128, 0, nullptr) != ResultOk || OvraSystemGetHardwareChannels(s_system, &s_voices2d, &s_voices3d, &total) != ResultOk)
            return Fail();
        if (!s_reported) {
            s_reported = true;
            char text[256];
            // The report shows the detected level without the limit of GetEaxLevel. The std::min
            // keeps the index within the six names.
            StrPrintf(text, sizeof(text), "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n", s_voices3d, s_voices2d, s_levelNames[std::min(s_level, 5u)], s_driverCount);
            SndReportDevice(text);
        }
        return true;
    }

    // Locks the data of the shared Ovra sound, so a write through one instance reaches its
    // duplicates too. The mutex covers the call alone and is not held until UnlockSound.
    bool LockSound (SndDeviceSound * sound, unsigned offset, unsigned bytes, void ** part1, unsigned * len1, void ** part2, unsigned * len2) override {
        if (!sound || !Ovra(sound)->GetSound())
            ErrAssertFailed("ovrasound && ovrasound->GetSound()", __FILE__, __LINE__);
        std::lock_guard<std::mutex> lock(s_lock);
        // Ovra takes both pointers first and then both lengths, unlike this method's own parameter
        // order.
        return OvraSoundLock(Ovra(sound)->GetSound(), offset, bytes, part1, part2, len1, len2) == ResultOk;
    }

    int PlaySound (const SndInfo & info, const SndWaveFormat & format, SndDeviceSound * sound) override {
        if (!sound || !Ovra(sound)->GetSound())
            ErrAssertFailed("ovrasound && ovrasound->GetSound()", __FILE__, __LINE__);
        OvraSound * s = Ovra(sound);
        OvraChannelHandle channel = 0;
        {
            std::lock_guard<std::mutex> lock(s_lock);
            // The 1 starts the channel paused, so that volume, pan, pitch and position are in
            // place before anything is heard; the unpausing at the end starts the output.
            if (OvraSystemPlaySound(s_system, OVRA_CHANNEL_FREE, s->GetSound(), 1, &channel) != ResultOk)
                return 0;
            s->m_channel = channel;
        }
        // Has to run between the two locked sections: SetVolume takes s_lock itself and would
        // deadlock inside them. It also needs m_channel, which was stored just above.
        SetVolume(sound, info.outVolume);
        std::lock_guard<std::mutex> lock(s_lock);
        if (info.flags & CONTINUOUS_FLAGS)
            OvraChannelSetLoopCount(channel, -1);
        if (info.flags & SND_FLAG_PAN)
            OvraChannelSetPan(channel, info.pan);
        // Pitch is a factor on the format's rate: 22050 with a pitch of 1.5 plays at 33075.
        if (info.flags & SND_FLAG_PITCH)
            OvraChannelSetFrequency(channel, (float)format.nSamplesPerSec * info.pitch);
        if ((info.flags & SND_FLAG_3D) && !s_failed) {
            float d = (info.flags & SND_FLAG_DISTANCE) ? info.distance : s_distance;
            // Both limits scale with the distance. The defaults 600, 0.15 and 15 give 90 and 9000;
            // a sound with a distance of its own of 100 gets 15 and 1500.
            OvraChannelSet3DMinMaxDistance(channel, d * s_minScale, d * s_maxScale);
            OvraVector position{ info.position.x, info.position.y, info.position.z };
            OvraVector velocity{ 0, 0, 0 };
            OvraChannelSet3DAttributes(channel, &position, &velocity);
        }
        OvraChannelSetPaused(channel, 0);
        return 1;
    }

    // A sound whose play failed has no channel: it is silent, and the
    // channel operations do nothing.
    bool IsPlaying (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        if (!s->m_channel)
            return false;
        int playing = 0;
        std::lock_guard<std::mutex> lock(s_lock);
        // An Ovra error counts as not playing, so a caller waiting for the end of the sound is not
        // held up by a channel that can no longer be queried.
        return OvraChannelIsPlaying(s->m_channel, &playing) == ResultOk && playing;
    }

    // The counts that the decrements return decide, so that two releases
    // on two threads cannot both miss the last reference.
    int ReleaseSound (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        int32_t previous = s->m_refs.fetch_sub(1);
        if (!previous)
            ErrAssertFailed("prevCount", __FILE__, __LINE__);
        // fetch_sub returns the count before the decrement: 3 means that 2 references remain, and
        // 1 means that this was the last.
        if (previous != 1)
            return previous - 1;
        OvraHolder * holder = s->m_holder;
        // Only the last instance releases the Ovra sound; while duplicates remain, the holder
        // lives on for them.
        if (holder->m_refs.fetch_sub(1) == 1) {
            if (holder->m_sound) {
                std::lock_guard<std::mutex> lock(s_lock);
                OvraSoundRelease(holder->m_sound);
                holder->m_sound = nullptr;
            }
            delete holder;
        }
        if (s->m_channel) {
            std::lock_guard<std::mutex> lock(s_lock);
            OvraChannelStop(s->m_channel);
        }
        delete s;
        return 0;
    }

    void SetMaxEaxLevel (unsigned level) override { s_cap = level; }
    void SetMaxHardwareSounds (unsigned) override {}
    void SetOptimizeStereo (bool flag) override { s_optimizeStereo = flag; }

    // Requires a created system. The scales and the distance are read by PlaySound, so they reach
    // sounds played from now on and not those already playing, while the rolloff is passed on to
    // Ovra here.
    void Set3dSettings (float rolloff, float minScale, float maxScale, float distance) override {
        if (!s_system)
            FATAL("s_system");
        s_rolloff = rolloff;
        s_minScale = minScale;
        s_maxScale = maxScale;
        s_distance = distance;
        std::lock_guard<std::mutex> lock(s_lock);
        OvraSystemSet3DSettings(s_system, 1.0f, OVRA_DISTANCE_FACTOR, rolloff);
    }

    void ClearFailure () override { s_failed = false; }

    int StopLooping (SndDeviceSound * sound) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        if (!s->m_channel)
            return 0;
        std::lock_guard<std::mutex> lock(s_lock);
        // A loop count of 0 ends the repetition, as opposed to the -1 that PlaySound sets; the
        // pass in progress is not stopped here.
        return OvraChannelSetLoopCount(s->m_channel, 0) == ResultOk;
    }

    void Update () override {
        if (!s_system)
            FATAL("s_system");
        std::lock_guard<std::mutex> lock(s_lock);
        OvraSystemUpdate(s_system);
    }

    // Takes an absolute rate in samples per second, not a factor such as the pitch in PlaySound.
    int SetFrequency (SndDeviceSound * sound, unsigned samplesPerSec) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        if (!s->m_channel)
            return 0;
        std::lock_guard<std::mutex> lock(s_lock);
        return OvraChannelSetFrequency(s->m_channel, (float)samplesPerSec) == ResultOk;
    }

    void UpdateListener (const SndVector & position, const SndVector & front) override {
        if (!s_system)
            FATAL("s_system");
        OvraVector p{ position.x, position.y, position.z };
        // The listener's velocity is given as zero, like that of the sounds in PlaySound and
        // SetPosition, so Ovra learns positions but no motion.
        OvraVector v{ 0, 0, 0 };
        OvraVector f{ front.x, front.y, front.z };
        OvraVector up{ 0, 0, -1 };
        std::lock_guard<std::mutex> lock(s_lock);
        OvraSystemSet3DListenerAttributes(s_system, 0, &p, &v, &f, &up);
    }

    void SetEnvironment (const void *) override {}

    int SetPan (SndDeviceSound * sound, float pan) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        if (!s->m_channel)
            return 0;
        std::lock_guard<std::mutex> lock(s_lock);
        return OvraChannelSetPan(s->m_channel, pan) == ResultOk;
    }

    // Moves the current channel alone. Calls made before the sound is played are dropped;
    // PlaySound takes the starting position from its info.
    void SetPosition (SndDeviceSound * sound, const SndVector & position) override {
        if (!s_system)
            FATAL("s_system");
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        if (!s->m_channel)
            return;
        OvraVector p{ position.x, position.y, position.z };
        OvraVector v{ 0, 0, 0 };
        std::lock_guard<std::mutex> lock(s_lock);
        OvraChannelSet3DAttributes(s->m_channel, &p, &v);
    }

    void SetSoundEnvironment (SndDeviceSound *, const void *) override {}

    int SetVolume (SndDeviceSound * sound, int32_t millibels) override {
        if (!sound)
            FATAL("ovrasound");
        OvraSound * s = Ovra(sound);
        if (!s->m_channel)
            return 0;
        std::lock_guard<std::mutex> lock(s_lock);
        // The engine's logarithmic volume becomes linear here, after clamping, so callers may pass
        // values outside the range.
        return OvraChannelSetVolume(s->m_channel, Linear(millibels)) == ResultOk;
    }

    int UnlockSound (SndDeviceSound * sound, void * part1, unsigned len1, void * part2, unsigned len2) override {
        if (!sound || !Ovra(sound)->GetSound())
            ErrAssertFailed("ovrasound && ovrasound->GetSound()", __FILE__, __LINE__);
        std::lock_guard<std::mutex> lock(s_lock);
        // The pointers and lengths must be those that LockSound returned, again regrouped into
        // Ovra's order.
        return OvraSoundUnlock(Ovra(sound)->GetSound(), part1, part2, len1, len2) == ResultOk;
    }
};

OvraDevice s_ovraDevice;

} // namespace

SndDevice * SndGetOvraDevice () {
    return &s_ovraDevice;
}

// The count after all overrides of Initialize, including the 10 for WINMM output.
unsigned OvraDeviceGetBufferCount () {
    return s_bufferCount;
}

// The mode requested from Ovra in its own numbering; it differs from the driver's when stereo
// optimization was on.
int OvraDeviceGetOvraSpeakerMode () {
    return s_ovraSpeakerMode;
}

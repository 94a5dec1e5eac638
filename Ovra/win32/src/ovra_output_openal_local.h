// The OpenAL output's own state, shared by its mix, its voices and their
// EAX properties: the entry points of openal32.dll, the sources (the
// voices' and, past them, the mix's) and the voices that stream a sound
// each to sources of their own.
#pragma once
#include "Ovra/src/ovra_channel_hardware.h"
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_timer.h"
#include "Ovra/src/ovra_reverbi.h"
#include "Ovra/src/ovra_sample_software.h"
#include <windows.h>

#include <cstdint>

namespace ovra {

constexpr int OPENAL_DRIVERS = 32;
constexpr int OPENAL_RATE = 44100;
// A voice takes at most one source per channel of its sound up to this.
constexpr int OPENAL_VOICE_SOURCES = 8;

// The entry points, in the order they are looked up; every one must be
// there.
// clang-format off
#define OPENAL_ENTRIES(X) \
    X(alEnable, void, (int)) \
    X(alDisable, void, (int)) \
    X(alIsEnabled, char, (int)) \
    X(alGetBoolean, char, (int)) \
    X(alGetInteger, int, (int)) \
    X(alGetFloat, float, (int)) \
    X(alGetDouble, double, (int)) \
    X(alGetBooleanv, void, (int, char *)) \
    X(alGetIntegerv, void, (int, int *)) \
    X(alGetFloatv, void, (int, float *)) \
    X(alGetDoublev, void, (int, double *)) \
    X(alGetString, const char *, (int)) \
    X(alGetError, int, ()) \
    X(alIsExtensionPresent, char, (const char *)) \
    X(alGetProcAddress, void *, (const char *)) \
    X(alGetEnumValue, int, (const char *)) \
    X(alListeneri, void, (int, int)) \
    X(alListenerf, void, (int, float)) \
    X(alListener3f, void, (int, float, float, float)) \
    X(alListenerfv, void, (int, const float *)) \
    X(alGetListeneri, void, (int, int *)) \
    X(alGetListenerf, void, (int, float *)) \
    X(alGetListener3f, void, (int, float *, float *, float *)) \
    X(alGetListenerfv, void, (int, float *)) \
    X(alGenSources, void, (int, uint32_t *)) \
    X(alDeleteSources, void, (int, const uint32_t *)) \
    X(alIsSource, char, (uint32_t)) \
    X(alSourcei, void, (uint32_t, int, int)) \
    X(alSourcef, void, (uint32_t, int, float)) \
    X(alSource3f, void, (uint32_t, int, float, float, float)) \
    X(alSourcefv, void, (uint32_t, int, const float *)) \
    X(alGetSourcei, void, (uint32_t, int, int *)) \
    X(alGetSourcef, void, (uint32_t, int, float *)) \
    X(alGetSourcefv, void, (uint32_t, int, float *)) \
    X(alSourcePlayv, void, (int, const uint32_t *)) \
    X(alSourcePausev, void, (int, const uint32_t *)) \
    X(alSourceStopv, void, (int, const uint32_t *)) \
    X(alSourcePlay, void, (uint32_t)) \
    X(alSourcePause, void, (uint32_t)) \
    X(alSourceStop, void, (uint32_t)) \
    X(alGenBuffers, void, (int, uint32_t *)) \
    X(alDeleteBuffers, void, (int, const uint32_t *)) \
    X(alIsBuffer, char, (uint32_t)) \
    X(alBufferData, void, (uint32_t, int, const void *, int, int)) \
    X(alGetBufferi, void, (uint32_t, int, int *)) \
    X(alGetBufferf, void, (uint32_t, int, float *)) \
    X(alSourceQueueBuffers, void, (uint32_t, int, const uint32_t *)) \
    X(alSourceUnqueueBuffers, void, (uint32_t, int, uint32_t *)) \
    X(alDistanceModel, void, (int)) \
    X(alDopplerFactor, void, (float)) \
    X(alDopplerVelocity, void, (float)) \
    X(alcGetString, const char *, (void *, int)) \
    X(alcGetIntegerv, void, (void *, int, int, int *)) \
    X(alcOpenDevice, void *, (const char *)) \
    X(alcCloseDevice, char, (void *)) \
    X(alcCreateContext, void *, (void *, const int *)) \
    X(alcMakeContextCurrent, char, (void *)) \
    X(alcProcessContext, void, (void *)) \
    X(alcGetCurrentContext, void *, ()) \
    X(alcGetContextsDevice, void *, (void *)) \
    X(alcSuspendContext, void, (void *)) \
    X(alcDestroyContext, void, (void *)) \
    X(alcGetError, int, (void *)) \
    X(alcIsExtensionPresent, char, (void *, const char *)) \
    X(alcGetProcAddress, void *, (void *, const char *)) \
    X(alcGetEnumValue, int, (void *, const char *)) \
    X(alSpeedOfSound, void, (float))
// clang-format on

struct OpenALTable {
#define OPENAL_FIELD(name, result, arguments) result(__cdecl * name) arguments;
    OPENAL_ENTRIES(OPENAL_FIELD)
#undef OPENAL_FIELD
};
static_assert(sizeof(OpenALTable) == 67 * sizeof(void *));

using EaxFn = int(__cdecl *)(const GUID * set, uint32_t property, uint32_t source, void * value, uint32_t size);
using EaxSetBufferModeFn = char(__cdecl *)(int count, const uint32_t * buffers, int mode);

// EAX levels as the output keeps them.
constexpr int OPENAL_EAX5 = 1;
constexpr int OPENAL_EAX4 = 2;
constexpr int OPENAL_EAX3 = 3;
constexpr int OPENAL_EAX2 = 4;

struct SourceSlot {
    bool m_inUse;
    uint32_t m_source;
    uint32_t * m_buffers;
};

struct OutputOpenAL;

// A sound's data for the OpenAL voices: software PCM in memory that the
// voice's own wave table reads.
class SampleOpenAL : public SampleHardware {
public:
    OvraResult LockData (uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) override;
    OvraResult UnlockData (void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) override;
    OvraResult release () override;
    void loopChanged (uint32_t loopStart, uint32_t loopLength, uint32_t mode) override;

    SampleData m_data;
    WaveSound m_wave;
    uint32_t m_loopStart = 0;
    uint32_t m_loopLength = 0;
    uint32_t m_loopMode = 0;
};

// A voice: its sound mixed by a head unit and a wave table of its own
// (outside the system's graph), one block at a time, into one mono
// source per channel of the sound, which OpenAL places, attenuates and
// pitches.
class ChannelOpenAL : public ChannelHardware {
public:
    OvraResult IsPlaying (bool * outPlaying) override;
    OvraResult release () override;

    OvraResult SetupSound (ChannelI * channel, SampleHardware * sample) override;
    OvraResult Start () override;
    OvraResult Stop () override;
    OvraResult SetPaused (bool paused) override;
    OvraResult SetVolume (float gain, float direct) override;
    OvraResult SetFrequency (float frequency) override;
    OvraResult SetPan (float pan) override;
    OvraResult SetPosition (uint32_t samples) override;
    OvraResult GetPosition (uint32_t * outSamples) override;
    OvraResult Set3DAttributes () override;
    OvraResult Set3DOcclusion (float direct, float reverb) override;
    OvraResult SetMode (uint32_t mode) override;

    // Makes the units and the block buffers.
    [[nodiscard]] OvraResult init (OutputOpenAL * output, SystemI * system);
    // Queues what OpenAL has played of each source again, refilled: every
    // block on the first refill after a start or once all ran out, and then
    // starts the sources together.
    OvraResult refill ();
    // EAX, by the output's level: the
    // neutral properties a sound starts with; the per-voice record (77
    // without output, 37 for none, 47 or 78 without EAX, 78 for more than
    // two instances); EAX 5's speaker levels (0 and nothing elsewhere).
    OvraResult ResetReverbProperties ();
    OvraResult SetReverbProperties (const ReverbSource * record);
    OvraResult GetReverbProperties (ReverbSource * record);
    OvraResult SetSpeakerMix (const float * levels) override;
    OvraResult SetSpeakerLevels (int speaker, const float * levels, int count) override;
    // From the head's history: the sources' channels as mixed.
    OvraResult GetSpectrum (float * outValues, int values, int channel, int window) override;
    OvraResult GetWaveData (float * outValues, int count, int channel) override;

    OutputOpenAL * m_output = nullptr;
    SystemI * m_system = nullptr;
    // The sound's own mix: a software voice whose head hangs under no
    // channel group and is read block by block by the refills.
    ChannelSoftware m_mix;
    int32_t m_sourceCount = 0;
    SourceSlot * m_slots[16] = {};
    int16_t * m_pcm = nullptr;
    float * m_float = nullptr;
    float * m_block = nullptr;
    bool m_firstFill = false;
    // The 3D voice's spread in degrees and its 3D pan level.
    float m_spread = 0.0f;
    float m_panLevel = 1.0f;

private:
    OvraResult place3d (const float position[3], const float velocity[3], float reference, float maximum);
};

struct OutputOpenAL {
    OpenALTable m_al;
    bool m_loadedForEnumeration;
    bool m_initialised;
    bool m_loaded;
    void * m_device;
    void * m_context;
    int32_t m_driverCount;
    char * m_names[OPENAL_DRIVERS];
    int32_t m_blockCount;
    int32_t m_blockLength;
    int32_t m_blockBytes;
    int32_t m_mixPosition;
    uint8_t * m_mixBuffer;
    int32_t m_hardwareChannels;
    ChannelOpenAL * m_channels;
    int32_t m_channelCount;
    int32_t m_sourceCount;
    SourceSlot * m_slots;
    int32_t m_firstMixSource;
    int32_t m_mixFormat;
    int32_t m_voiceLimit;
    int32_t m_outputChannels;
    int32_t m_eaxLevel;
    bool m_mixRoomMuted;
    EaxFn m_eaxSet;
    EaxFn m_eaxGet;
    // With "EAX-RAM" only.
    void * m_eaxSetBufferMode;
    void * m_eaxGetBufferMode;
    OutputTimer m_timer;
    Output * m_base;
};

// The listener reverb at the output's EAX level (0 without one): 37 for
// no record, 33 when the mix sources' room cannot be muted, 69 for an FX
// slot that carries another effect, 57 for a refused set.
OvraResult OpenALSetReverbEax (OutputOpenAL * s, const ReverbEnvironment * record);
// FX slots count as empty again (the tests' devices differ).
void OpenALForgetLoadedSlots ();
// An EAX set or get tested by alGetError right after it.
bool OpenALEaxSet (const OutputOpenAL * s, const GUID & set, uint32_t property, uint32_t source, const void * value, uint32_t size);
bool OpenALEaxGet (const OutputOpenAL * s, const GUID & set, uint32_t property, uint32_t source, void * value, uint32_t size);

} // namespace ovra

// The sound engine: every sound of the client is played through these
// functions, on the game's event context.
//
// Sounds are started by file name (a path or an archive file id path) and
// steered through their HSound. Volumes given here are linear (0..1); the
// engine keeps them as millibels (0 full, -10000 silent).
#pragma once
#include "base/rtl/handle.h"
#include <cstdint>
#include <vector>

HANDLE_TYPE(HSound);

constexpr uint32_t SND_HANDLE_KEY = HandleKey('a', 's', 'n', 'd');

constexpr unsigned SND_NUM_TYPES = 5;
constexpr unsigned SND_TYPE_BACKGROUND = 0;
constexpr unsigned SND_TYPE_EFFECT = 1;
constexpr unsigned SND_TYPE_UI = 2;
constexpr unsigned SND_TYPE_MUSIC = 3;
constexpr unsigned SND_TYPE_DIALOG = 4;

constexpr uint32_t SND_FLAG_TYPE_MASK = 0x0000000F;
constexpr uint32_t SND_FLAG_LOOPING = 0x00000010;
constexpr uint32_t SND_FLAG_SINGLE = 0x00000020;
constexpr uint32_t SND_FLAG_NO_HANDLE = 0x00000040;
constexpr uint32_t SND_FLAG_VOLUME = 0x00000080;
constexpr uint32_t SND_FLAG_PAN = 0x00000100;
constexpr uint32_t SND_FLAG_PITCH = 0x00000200;
constexpr uint32_t SND_FLAG_3D = 0x00000400;
constexpr uint32_t SND_FLAG_MOVING = 0x00000800;
constexpr uint32_t SND_FLAG_DISTANCE = 0x00001000;
constexpr uint32_t SND_FLAG_PRIORITY = 0x00002000;
constexpr uint32_t SND_FLAG_LOOP_COUNT = 0x00004000;
constexpr uint32_t SND_FLAG_LEVEL = 0x00010000;
constexpr uint32_t SND_FLAG_CATEGORY = 0x00040000;
constexpr uint32_t SND_FLAG_VOLUME_ENVELOPE = 0x00080000;
constexpr uint32_t SND_FLAG_PITCH_ENVELOPE = 0x00100000;
constexpr uint32_t SND_FLAG_PAN_ENVELOPE = 0x00200000;
constexpr uint32_t SND_FLAG_COUNTED = 0x20000000;
constexpr uint32_t SND_FLAG_STREAMING = 0x40000000;
constexpr uint32_t SND_FLAG_NO_HANDLE_STARTED = 0x80000000;
// The flags that make a device sound repeat.
constexpr uint32_t SND_FLAG_REPEAT_MASK = SND_FLAG_STREAMING | SND_FLAG_LOOP_COUNT | SND_FLAG_LOOPING;

constexpr float SND_MIN_VOLUME = 0.0f;
constexpr float SND_MAX_VOLUME = 1.0f;
constexpr int32_t SND_MB_SILENT = -10000;
constexpr unsigned SND_MAX_SOUNDS = 256;

constexpr uint32_t SND_DEVICE_DEFAULT = 0;
constexpr uint32_t SND_DEVICE_OVRA = 1;
constexpr uint32_t SND_DEVICE_DSOUND = 2;
constexpr uint32_t SND_DEVICE_MUTE = 3;
constexpr uint32_t SND_DEVICE_NULL = 4;

constexpr int SND_3D_HARDWARE = 0;
constexpr int SND_3D_MIXED = 1;
constexpr int SND_3D_SOFTWARE = 2;

constexpr uint32_t SND_KEY_MUSIC_EVENT = 0x4DD95B92;
constexpr uint32_t SND_KEY_MUSIC_PARAM = 0x9735747C;
constexpr uint32_t SND_KEY_MUSIC_MAP = 0x9F0460BA;
constexpr uint32_t SND_KEY_OUTPUT_ASIO = 0x30027BEA;
constexpr uint32_t SND_KEY_OUTPUT_WINMM = 0x30311CD0;
constexpr uint32_t SND_KEY_FAST_BUFFER = 0x636FFF0F;
constexpr uint32_t SND_KEY_CINEMATIC = 0x302FD00D;
constexpr uint32_t SND_KEY_STARTED = 0x30001F5E;

// One key of an envelope: a value at a time (ms) from the envelope's start.
template <class T>
struct SndEnvelopeKey {
    T value;
    uint32_t time;
};

template <class T>
struct SndEnvelope {
    std::vector<SndEnvelopeKey<T>> m_keys;
    uint32_t m_index = 0;
    uint32_t m_elapsed = 0;

    // Refused (false) for a key earlier than the last one.
    bool AddKey (T value, uint32_t time);
    // Moves on by ms and returns the value there.
    T Advance (uint32_t ms);
    bool AtLastKey () const { return m_index + 1 >= m_keys.size(); }
};

struct SndVector {
    float x, y, z;
};

struct SndInfo {
    uint32_t flags;
    int32_t volume;
    int32_t userVolume;
    int32_t outVolume;
    float pan;
    float pitch;
    float distance;
    uint32_t playTime;
    SndVector position;
    uint32_t category;
    SndEnvelope<int32_t> volumeEnvelope;
    SndEnvelope<float> pitchEnvelope;
    SndEnvelope<float> panEnvelope;
};

// Start-up, update and shutdown.
void * SndSetWindow (void * window);
void * SndGetWindow ();
void SndSetDevice (uint32_t kind);
void SndLoadCategories (const wchar_t path[]);
int SndLoadEnvironments (const wchar_t path[]);
void SndInit (uint32_t seed);
void SndUpdate ();
void SndDestroy ();

// The procedure that adds the sound device's report to the crash report.
void SndSetReportSectionProc (void (*proc)(const char title[], const char text[]));

// The loaded map's answers for the sounds' occlusion, given by the map core
// when it creates a map: whether a map is loaded, and whether the line
// between two points hits its geometry (the fraction of the line at the
// hit). Without them no sound is occluded.
struct SndMapQuery {
    bool (*isCreated)();
    bool (*intersectLine)(const float from[3], const float to[3], unsigned flags, float * hitFraction, float startFraction);
};
void SndSetMapQuery (const SndMapQuery * query);

// Sounds.
HSound SndPlay (const wchar_t filename[], uint32_t flags);
HSound SndPlay3d (const wchar_t filename[], uint32_t flags, const SndVector & position, float distance);
HSound SndPlayEx (const wchar_t filename[], const SndInfo & info);
void SndStop (HSound sound, unsigned fadeMs);
void SndDetach (HSound sound);
bool SndIsPlaying (HSound sound);
float SndGetLevel (HSound sound);
void SndSetVolume (HSound sound, float volume);
bool SndSetPosition (HSound sound, const SndVector & position);
void SndSetScriptValue (HSound sound, uint32_t key, int32_t value);
void SndStopAll (unsigned fadeMs);

// Volumes, focus and options.
void SndSetTypeVolume (unsigned type, float volume);
float SndGetTypeVolume (unsigned type);
void SndSetMasterVolume (float scale);
void SndFadeType (unsigned type, float scale, unsigned ms);
void SndSetFocus (bool focus);
bool SndGetFocus ();
void SndSetGlobalFocus (bool flag);
bool SndGetGlobalFocus ();
void SndSetQuality (int level);
int SndGetQuality ();
void SndSetEax (bool flag);
bool SndGetEax ();
bool SndIsEaxAvailable ();
void SndSetHardware3d (bool flag);
bool SndGetHardware3d ();
bool SndHasHardware3dVoices ();
void SndSetOptimizeStereo (bool flag);
bool SndGetOptimizeStereo ();
unsigned SndGetSpeakerMode ();
void SndResetOptions ();
void SndSet3dSettings (float rolloff, float minScale, float maxScale, float distance);
void SndSetListener (const SndVector & position, const SndVector & front);

// Keyed values, music state, callbacks and statistics.
// A new key past SND_MAX_KEY_VALUES keys is refused with a log line.
constexpr unsigned SND_MAX_KEY_VALUES = 1024;
void SndSetKeyValue (uint32_t key, int32_t value);
int32_t SndGetKeyValue (uint32_t key);
void SndSetMusicState (int32_t state, int32_t param);
int32_t SndGetMusicState ();
void SndSetMusicMap (int32_t value);
using FSndCallback = void (*)(uint32_t user);
void SndRegisterCallback (FSndCallback fn, uint32_t key, uint32_t user);
void SndUnregisterCallback (uint32_t key);
void SndInvokeCallback (uint32_t key);
unsigned SndGetMusicPluginState ();
uint32_t SndGetStat (unsigned index);

// Millibels.
int32_t SndVolumeToMillibels (float volume);
float SndMillibelsToVolume (int32_t mb);

// Category keys packed from names of up to seven letters.
uint32_t SndKeyFromName (const wchar_t name[]);

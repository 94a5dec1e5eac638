// The sound engine's own interfaces: the output device, the sound objects,
// the categories, the sample cache and the decode tasks.
#pragma once
#include "base/rtl/exe/file.h"
#include "engine/map/map.h"
#include "engine/sound/mp3/mp3api.h"
#include "engine/sound/snd.h"
#include "engine/sound/sndscript.h"
#include <cstdint>
#include <string>

// The PCM format of a device sound, laid out as the platform's record.
using SndWaveFormat = Mp3WaveFormat;

// An opaque reference-counted sound of the device that made it.
struct SndDeviceSound;
class CSoundImp;

class SndDevice {
public:
    virtual int AddRefSound (SndDeviceSound * sound) = 0;
    virtual SndDeviceSound * CreateSound (uint32_t flags, const SndWaveFormat & format, unsigned bytes, const void * data) = 0;
    virtual void Destroy () = 0;
    virtual SndDeviceSound * DuplicateSound (SndDeviceSound * sound) = 0;
    virtual bool HasFailed () = 0;
    virtual unsigned GetHardwareSoundCount () = 0;
    virtual const char * GetDeviceName () = 0;
    virtual unsigned GetEaxLevel () = 0;
    virtual unsigned GetHardware2dChannels () = 0;
    virtual unsigned GetHardware3dChannels () = 0;
    virtual bool GetPlayPosition (SndDeviceSound * sound, unsigned * position) = 0;
    virtual unsigned GetSpeakerMode () = 0;
    virtual const char * GetVendorName () = 0;
    virtual bool Initialize () = 0;
    virtual bool LockSound (SndDeviceSound * sound, unsigned offset, unsigned bytes, void ** part1, unsigned * len1, void ** part2, unsigned * len2) = 0;
    virtual int PlaySound (const SndInfo & info, const SndWaveFormat & format, SndDeviceSound * sound) = 0;
    virtual bool IsPlaying (SndDeviceSound * sound) = 0;
    virtual int ReleaseSound (SndDeviceSound * sound) = 0;
    virtual void SetMaxEaxLevel (unsigned level) = 0;
    virtual void SetMaxHardwareSounds (unsigned count) = 0;
    virtual void SetOptimizeStereo (bool flag) = 0;
    virtual void Set3dSettings (float rolloff, float minScale, float maxScale, float distance) = 0;
    virtual void ClearFailure () = 0;
    virtual int StopLooping (SndDeviceSound * sound) = 0;
    virtual void Update () = 0;
    virtual int SetFrequency (SndDeviceSound * sound, unsigned samplesPerSec) = 0;
    virtual void UpdateListener (const SndVector & position, const SndVector & front) = 0;
    virtual void SetEnvironment (const void * environment) = 0;
    virtual int SetPan (SndDeviceSound * sound, float pan) = 0;
    virtual void SetPosition (SndDeviceSound * sound, const SndVector & position) = 0;
    virtual void SetSoundEnvironment (SndDeviceSound * sound, const void * environment) = 0;
    virtual int SetVolume (SndDeviceSound * sound, int32_t millibels) = 0;
    virtual int UnlockSound (SndDeviceSound * sound, void * part1, unsigned len1, void * part2, unsigned len2) = 0;

protected:
    ~SndDevice() = default;
};

// The largest sound a device makes without data (eight seconds of 44.1 kHz
// 16-bit stereo): stream rings stay within it.
constexpr unsigned SND_MAX_EMPTY_SOUND_BYTES = 1411200;

SndDevice * SndGetNullDevice ();
SndDevice * SndGetMuteDevice ();
// Null when the platform has no DirectSound (or in programs without it).
SndDevice * SndGetDsDevice ();
SndDevice * SndGetOvraDevice ();
// The DirectSound device's last report text, and its reverb record format.
std::string & DsDeviceLastReport ();
// Hands a device's report to the crash report (and keeps it as the last).
void SndReportDevice (const char text[]);
// For tests: the Ovra device's figures.
unsigned OvraDeviceGetBufferCount ();
int OvraDeviceGetOvraSpeakerMode ();
unsigned DsDeviceGetEnvironmentFormat ();
// For tests: puts an IDirectSound3DListener in place of the DirectSound
// device's listener, neither released nor referenced, clears the count of
// faults met while committing listener settings, and returns the listener
// it replaced.
void * DsDeviceSetListenerForTest (void * listener);

// Mute device figures for tests.
unsigned MuteDeviceSoundCount ();
// The last environments the mute device received, and how many.
struct SndEnvironment;
struct SndSoundEnvironment;
unsigned MuteDeviceGetEnvironment (SndEnvironment * last);
unsigned MuteDeviceGetSoundEnvironment (SndSoundEnvironment * last);
// The mute device reports a failure until it is cleared; the last volume it
// was given.
void MuteDeviceSetFailed (bool failed);
int32_t MuteDeviceGetLastVolume ();

// Engine state for the other modules.
SndDevice * SndGetDevice ();
unsigned SndGetTime ();
float SndGetTimeSeconds ();
unsigned SndGetTimeStep ();
float SndGetTimeStepSeconds ();
const SndVector & SndGetListenerPosition ();
float SndGetMaxDistanceSq ();
float SndGetMaxScaleSq ();
unsigned SndGetUpdateInterval ();
unsigned SndGetMaxDecodeTasks ();
unsigned SndGetDecodeSteps ();
float SndGetMoveThresholdSq ();
int SndGet3dMode ();
float SndGetHeadroom ();
bool SndIsNullDevice ();
void SndMarkDirty ();
int32_t SndGetTypeLevel (unsigned type);
int32_t SndComputeVolume (const SndInfo & info);
unsigned SndGetVoiceLimit ();

// For tests: the clock the engine reads (null: the platform's).
void SndSetClock (unsigned (*clock)());
// For tests: the smoothed free share of the voices, which only updates
// move.
void SndSetHeadroom (float headroom);
// For tests: the physical memory figure of the cache budget (0: the
// machine's).
void SndSetPhysicalMemoryMb (unsigned mb);

// A fade of a linear level (0..1) whose current value is kept in millibels:
// the type fades and the occlusion cap.
struct SndTypeFade {
    float scale = 1.0f;
    float from = 1.0f;
    float to = 1.0f;
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t current = 0;
    int32_t active = 0;
};
void SndTypeFadeStart (SndTypeFade & fade, float to, unsigned ms);
// Moves the fade to the engine's time; a fade whose time is up lands on its
// target and ends.
void SndTypeFadeTick (SndTypeFade & fade);

// Reverb environments. The listener's environment is blended from the
// environments that scripted sounds ask for; every sound's own record says
// how it reaches the listener (its reverb send and its occlusion).
struct SndEnvironment {
    int32_t room;
    int32_t roomHF;
    int32_t roomLF;
    float roomRolloffFactor;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;
    float reflectionsDelay;
    float reflectionsPan[3];
    float echoTime;
    float echoDepth;
    float modulationTime;
    float modulationDepth;
    int32_t reverb;
    float reverbDelay;
    float reverbPan[3];
    float environmentDiffusion;
    float airAbsorptionHF;
};
static_assert(sizeof(SndEnvironment) == 92);

struct SndSoundEnvironment {
    int32_t direct;
    int32_t directHF;
    int32_t room;
    int32_t roomHF;
    float roomRolloffFactor;
    int32_t obstruction;
    float occlusionRoomRatio;
    float obstructionLFRatio;
    int32_t occlusion;
    float occlusionLFRatio;
    int32_t exclusion;
    float exclusionLFRatio;
};
static_assert(sizeof(SndSoundEnvironment) == 48);

// One field of an environment record: its kind and its bounds.
struct SndEnvField {
    bool isFloat;
    float min;
    float max;
    float def;
};
constexpr unsigned SND_ENV_FIELDS = 23;
constexpr unsigned SND_SOUND_ENV_FIELDS = 12;
extern const SndEnvField SND_ENV_FIELD_TABLE[SND_ENV_FIELDS];
extern const SndEnvField SND_SOUND_ENV_FIELD_TABLE[SND_SOUND_ENV_FIELDS];

void SndEnvClear ();
void SndEnvDestroy ();
void SndEnvAddEmitter (CSoundImp * sound);
void SndEnvRemoveEmitter (CSoundImp * sound);
void SndEnvUpdate ();
void SndEnvInitSound (SndSoundEnvironment * record);
void SndEnvBeginFrame ();
void SndEnvComputeSound (const SndVector & position, int32_t send, SndSoundEnvironment * record, float * target, float * nextTest);
void SndEnvFadeOcclusionCap (float level, unsigned ms);
// The table's size, the current listener environment, the cap's millibels
// and the line tests of this update.
unsigned SndEnvGetCount ();
const SndEnvironment & SndEnvGetTableEntry (unsigned index);
const SndEnvironment & SndEnvGetCurrent ();
int32_t SndEnvGetOcclusionCap ();
unsigned SndEnvGetLineTests ();
// The scripts' shared generator: a value in [0, n).
uint32_t SndScriptRandomBelow (uint32_t n);

// The map core's line tests against the loaded map's geometry
// (SndSetMapQuery) take these flags.
constexpr unsigned SND_MAP_LINE_FLAGS = 0x1C;

// Categories.
constexpr uint32_t SND_CATEGORY_DEFAULT = 0xD2FA8D3F;
constexpr uint32_t SND_CATEGORY_MUSIC = 0x300A2B5B;

class SndCategory {
public:
    uint32_t m_key = 0;
    int32_t m_volume = 0;
    int32_t m_effects = 0;
    int32_t m_playing = 0;
    int32_t m_maxSounds = 0;
    int32_t m_limit = 0;
    int32_t m_minSounds = 0;
    int32_t m_soundType = 0;
    int32_t m_3dMode = 0;
    int32_t m_solo = 0;
    int32_t m_mute = 0;
    char m_name[8] = {};

    virtual ~SndCategory() = default;
    virtual int32_t GetVolume () const { return m_volume; }
    virtual int32_t GetEffects () const { return m_effects; }
    virtual int32_t GetLimit () const { return m_limit; }
    virtual int32_t GetNumPlaying () const { return m_playing; }
    virtual void AddPlaying () { ++m_playing; }
    virtual void RemovePlaying () { --m_playing; }
    virtual int32_t GetSoundType () const { return m_soundType; }
    virtual int32_t Get3dMode () const { return m_3dMode; }
    virtual int32_t GetSolo () const { return m_solo; }
    virtual int32_t GetMute () const { return m_mute; }
    virtual const char * GetName () const { return m_name; }
    void UpdateLimit ();
};

SndCategory * SndCategoryFindOrCreate (uint32_t key);
SndCategory * SndCategoryGet (uint32_t key);
SndCategory * SndCategoryFind (uint32_t key);
uint32_t SndCategoryGetDefaultKey ();
uint32_t SndCategoryGetMusicKey ();
void SndCategoryUpdateLimits ();
void SndCategoryDestroyAll ();

// Decode tasks: a file's MP3 data decoded into a device sound, whole or
// streamed through a ring.
HANDLE_TYPE(HDecodeTask);
constexpr uint32_t SND_DECODE_TASK_KEY = HandleKey('s', 'd', 'e', 'c');
struct SndFilter;
constexpr unsigned SND_FILTER_LEAD = 200;
SndFilter * SndFilterCreate (unsigned kind);
void SndFilterStart (SndFilter * filter, const SndWaveFormat * wfx, unsigned windows);
void SndFilterFeedChain (SndFilter * filter, const void * data, unsigned bytes);
float SndFilterGetLevel (SndFilter * filter, float * out);
void SndFilterResetChain (SndFilter * filter);
void SndFilterSetAdvance (SndFilter * filter, unsigned windows);
void SndFilterAddRef (SndFilter * filter);
void SndFilterRelease (SndFilter * filter);
HDecodeTask SndDecodeTaskCreate (HFile file, const void * data, unsigned bytes, uint32_t flags, SndFilter * filter);
// True once the task is done; sound is then its device sound (or null).
bool SndDecodeTaskGetResult (HDecodeTask * task, SndDeviceSound ** sound, unsigned * bufferSize, SndWaveFormat * format);
// A stream of the music plug-in's instance.
HDecodeTask SndDecodeTaskCreatePlugin (uint32_t instance);
// Called with its data when the task is destroyed while the decode side
// runs; a task already gone calls it at once. A stream task with a done
// procedure ends at its next step.
using FSndDecodeDoneProc = void (*)(void * data);
void SndDecodeTaskSetDoneProc (HDecodeTask task, FSndDecodeDoneProc proc, void * data);
bool SndDecodeShouldStream (const void * data, unsigned bytes, uint32_t flags);
// Whether the data holds a sound the decoder can play (a layer III frame
// behind the optional trim header); a file that does not is refused.
bool SndDecodeCanOpen (const void * data, unsigned bytes);
void SndDecodeFadeOut (SndDeviceSound * sound, unsigned ms, int32_t fromMb);
bool SndDecodeStart ();
void SndDecodeStop ();
void SndDecodeCollect ();
unsigned SndDecodeGetTaskCount ();
// For tests: without the thread, passes run only through SndDecodeRunPass.
void SndDecodeSetManual (bool manual);
unsigned SndDecodeRunPass ();
bool SndDecodeIsThreadRunning ();
// Tasks in the active and done lists.
unsigned SndDecodeGetQueuedCount ();

// The music plug-in: an outside library that may compose the music.
// State 0 none, 1 installed but unusable, 2 ready, 3 an instance plays.
constexpr unsigned SND_PLUGIN_START_WORDS = 6;
bool SndPluginLoad ();
void SndPluginUnload ();
// The token of the started instance, or 0 when the plug-in declines.
uint32_t SndPluginStart (const int32_t record[SND_PLUGIN_START_WORDS]);
void SndPluginStop (uint32_t token);
bool SndPluginGetFormat (uint32_t token, SndWaveFormat * format);
unsigned SndPluginGetData (uint32_t token, void * dest, unsigned bytes);
int32_t SndPluginGetVolume (uint32_t token);

// Music streams: one plays at a time; a new one waits until the current
// one has faded out, and only the newest waiting one follows.
HANDLE_TYPE(HMusic);
constexpr uint32_t SND_MUSIC_KEY = HandleKey('a', 'm', 'u', 's');
constexpr uint32_t SND_FLAG_MUSIC_KEEP = 0x00008000;
constexpr uint32_t SND_FLAG_MUSIC_FILE = 0x10000000;
constexpr unsigned SND_MUSIC_MAX_FADE = 3500;
HMusic SndMusicCreate (const wchar_t name[], const SndInfo & info);
bool SndMusicIsAlive (HMusic music);
void SndMusicSetUserVolume (HMusic music, float volume);
void SndMusicSetFadeTime (HMusic music, unsigned ms);
void SndMusicUpdate ();
void SndMusicUpdateVolume (unsigned type);
void SndMusicStopAll ();
void SndMusicStopAllFade (unsigned ms);
void SndMusicDestroyAll ();
void SndMusicSetPluginParams (int32_t p2, int32_t p3, int32_t p4);
void SndMusicOnKeyValue (uint32_t key, int32_t value);
int32_t SndGetMusicParam ();
// For tests: the streams in the list, a stream's state (-1 without one)
// and the plug-in's start record.
unsigned SndMusicGetCount ();
int SndMusicGetState (HMusic music);
unsigned SndMusicGetFadeTime (HMusic music);
const SndInfo * SndMusicGetInfo (HMusic music);
const int32_t * SndMusicGetStartRecord ();

// Sound objects.
class CSndCacheImp;
class CSoundImp;
class CSoundHandle;

CSoundImp * ISndCreateSound (CSndCacheImp * entry, CSoundHandle * handle, const SndInfo & info, uint32_t flags);
void ISndDestroySound (CSoundImp * sound);
bool ISndSoundStart (CSoundImp * sound);
bool ISndSoundPrepareStream (CSoundImp * sound);
bool ISndSoundIsWaiting (const CSoundImp * sound);
void ISndSoundStartScript (CSoundImp * sound, HSndScriptCode code);
void ISndSoundResetScript (CSoundImp * sound);
void ISndRunScripts ();
// Scripted sounds run at most this many at once.
constexpr unsigned SND_MAX_SCRIPTS = 256;

// The sample cache holds at most this many entries: at the bound the oldest
// unused entry makes room, and without one a new file is refused with a log
// line (its handle reports not playing).
constexpr unsigned SND_MAX_CACHE_ENTRIES = 1024;
unsigned ISndGetScriptCount ();
void ISndSoundUpdateTypeVolume (CSoundImp * sound, unsigned type);
void ISndReapSounds ();
void ISndReprioritize ();
void ISndUpdateEnvelopes ();
void ISndUpdateAllVolumes ();
void ISndFadeOutAll (unsigned ms);
void ISndDestroyAll ();
void ISndResetForDevice ();
unsigned ISndGetActiveCount ();
unsigned ISndGetStreamedCount ();
unsigned ISndGetQueueCount ();
// Entries of the list of looping 3D sounds (each sound stands in it once).
unsigned ISndGetLoopCount ();
HSound ISndMakeHandle (CSoundHandle ** object);
// An emitter's environment index (from its script) and its user volume.
int32_t ISndSoundGetEnvironment (const CSoundImp * sound);
int32_t ISndSoundGetUserVolume (const CSoundImp * sound);
void ISndUpdateEnvironments ();

// Sample cache.
void ISndCachePlay (const wchar_t name[], CSoundHandle * handle, uint32_t flags, const SndInfo & info);
void ISndCacheProcessPending ();
void ISndCacheTrim ();
void ISndCacheUpdateTypeVolume (unsigned type);
void ISndCacheSetBudget (unsigned physicalMb);
void ISndCachePurge ();
void ISndCacheDestroy ();
unsigned ISndCacheGetBytes ();
unsigned ISndCacheGetBudget ();
unsigned ISndCacheGetEntryCount ();
unsigned ISndCacheGetPendingCount ();
// The entry's side for its sounds.
void ISndCacheAddSound (CSndCacheImp * entry, CSoundImp * sound);
void ISndCacheRemoveSound (CSndCacheImp * entry, CSoundImp * sound);
const SndWaveFormat & ISndCacheGetFormat (const CSndCacheImp * entry);
SndDeviceSound * ISndCacheDuplicateBuffer (CSndCacheImp * entry);
HDecodeTask ISndCacheCreateTask (CSndCacheImp * entry);
bool ISndCachePollTask (CSndCacheImp * entry, HDecodeTask * task, SndDeviceSound ** sound);
void ISndCacheMarkMissing (CSndCacheImp * entry);
void ISndCacheAddBufferBytes (CSndCacheImp * entry);
void ISndCacheReleaseBufferBytes (CSndCacheImp * entry);
float ISndCacheGetLevel (const CSndCacheImp * entry);
bool ISndCacheHasScript (const CSndCacheImp * entry);
void ISndCacheStepFilter (CSndCacheImp * entry, unsigned ms);

// The system object: the root of the library. It keeps the settings made
// before init, the chosen output, the channel array and the locks of the
// mixer, and runs the init and close sequences.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channelgroupi.h"
#include "Ovra/src/ovra_dsp_connection.h"
#include "Ovra/src/ovra_dsp_soundcard.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include "Ovra/src/ovra_reverbi.h"
#include "Ovra/src/ovra_speakerlevels_pool.h"
#include <cstdint>

struct ChannelI;

namespace ovra {

class Output;
class OutputEmulated;
class OutputSoftware;
class PluginFactory;
class ChannelReal;
class SoundSample;
struct CodecWaveFormat;
class Codec;
struct GeometryManager;
struct SyncPoint;
class ChannelGroupI;

// A channel's membership of its channel group's list.
struct ChannelGroupLink {
    ListNode m_node;
    ChannelI * m_channel;
};

// A channel's callback: (its handle, the kind, the word stored for the
// kind, the argument, 0). Kinds: 0 the channel stopped, 1 it became
// virtual (argument 1) or real (0), 2 a sync point passed (its ordinal).
using ChannelCallback = OvraResult (*)(OvraChannelHandle channel, int kind, uint32_t word, uint32_t argument, uint32_t reserved);
constexpr int OVRA_CHANNEL_CALLBACK_END = 0;
constexpr int OVRA_CHANNEL_CALLBACK_VIRTUAL = 1;
constexpr int OVRA_CHANNEL_CALLBACK_SYNCPOINT = 2;
constexpr int OVRA_CHANNEL_CALLBACKS = 3;

constexpr int OVRA_SYSTEM_MAX = 15;
constexpr int OVRA_SYSTEM_MAX_CHANNELS = 4095;
constexpr int OVRA_SPEAKERS = 8;
// The ASIO outputs a speaker can be given to; later ones play silence.
constexpr int OVRA_ASIO_SPEAKER_MAP = 32;
constexpr int OVRA_SPEAKER_LFE = 3;
constexpr int OVRA_SPEAKER_ANGLE_NONE = 361;

constexpr uint32_t OVRA_INIT_NO_STREAM_THREAD = 0x1;
constexpr uint32_t OVRA_INIT_NO_SOFTWARE = 0x4;
// Every software voice carries a low-pass unit; with the second it also
// follows the sound's angle.
constexpr uint32_t OVRA_INIT_SOFTWARE_LOWPASS = 0x8;
constexpr uint32_t OVRA_INIT_SOFTWARE_LOWPASS_ANGLE = 0x10;
// Channels at or below the audibility floor go virtual.
constexpr uint32_t OVRA_INIT_INAUDIBLE_VIRTUAL = 0x80;

struct Speaker {
    int32_t m_id;
    float m_x, m_y, m_z;
    int32_t m_angle;
    bool m_active;
};

// The angle of a speaker at (x, z) in whole degrees, clockwise from ahead.
int SpeakerAngle (float x, float z);

// What the stream pass serves: a stream's channel, in the system's stream
// list while it plays.
class StreamChannelBase;
class ChannelStream;
struct StreamLink {
    ListNode m_node;
    StreamChannelBase * m_channel;
};

class StreamChannelBase {
public:
    StreamChannelBase() = default;
    StreamChannelBase(const StreamChannelBase &) = delete;
    StreamChannelBase & operator= (const StreamChannelBase &) = delete;
    virtual ~StreamChannelBase() = default;
    // Refills the stream's buffer; runs under the stream update lock.
    virtual OvraResult UpdateStream () = 0;
    virtual bool finished () const = 0;

    StreamLink m_streamLink = { { &m_streamLink.m_node, &m_streamLink.m_node }, this };
};

// A stream sound in the system's list: when its channel has finished, the
// pass marks the sound (and its parent) ended.
struct StreamSoundLink {
    ListNode m_node = { &m_node, &m_node };
    StreamChannelBase * m_channel = nullptr;
    uint32_t * m_flags = nullptr;
    uint32_t * m_parentFlags = nullptr;
};

constexpr uint32_t OVRA_SOUND_STREAM_ENDED = 0x8;
constexpr int OVRA_LISTENERS = 4;
constexpr uint32_t OVRA_INIT_LEFT_HANDED = 0x2;

struct Listener {
    OvraVector m_position = {};
    OvraVector m_lastPosition = {};
    OvraVector m_velocity = {};
    OvraVector m_previousVelocity = {};
    OvraVector m_up = { 0.0f, 1.0f, 0.0f };
    OvraVector m_previousUp = {};
    OvraVector m_forward = { 0.0f, 0.0f, 1.0f };
    OvraVector m_previousForward = {};
    OvraVector m_right = { 1.0f, 0.0f, 0.0f };
    bool m_moved = false;
    bool m_turned = false;
};

// The milliseconds since the last update's clock; a clock that wrapped
// counts from 0. The first update takes its own clock as the last.
uint32_t UpdateDelta (uint32_t * lastClock, uint32_t now);
constexpr uint32_t OVRA_INIT_PROFILE = 0x20;

} // namespace ovra

// One slot of the channel array as the handle check sees it: the handle it
// carries now (its reuse count in the low 16 bits).
struct ChannelI {
    ovra::ListNode m_node;
    int32_t m_index;
    SystemI * m_system;
    uint32_t m_handleCurrent;
    // The last reuse count handed out at this slot, carried over from the
    // systems that had this index before.
    uint16_t m_reuse;
    // The voice it plays on (a software or a virtual one), none while idle.
    ovra::ChannelReal * m_real;
    bool m_realIsVirtual;
    // The voice is one of the output's own (a hardware voice).
    bool m_realIsHardware;
    // A sound held as single-channel parts plays part 0 on m_real and part
    // i on m_moreReal[i - 1], all hardware voices driven alike.
    ovra::ChannelReal * m_moreReal[15];
    int32_t m_moreRealCount;
    SoundI * m_sound;
    // The sound's mode as this channel plays it (SetMode changes it here
    // alone).
    uint32_t m_mode;
    // The unit it plays in place of a sound, none for a sound.
    ovra::DSPI * m_dsp;
    // The refill record while it plays a stream, else none.
    ovra::ChannelStream * m_stream;
    uint32_t m_flags;
    int32_t m_priority;
    float m_volume;
    // The sound group's limit fade, current and target (0..1): a channel
    // past its mute-behaviour group's most audible fades out, and in again
    // once it is among them.
    float m_groupFade;
    float m_groupFadeTarget;
    float m_frequency;
    float m_pan;
    int32_t m_panMode; // 0 pan, 1 speaker mix
    float m_speakerMix[8];
    uint32_t m_stopDelayMs;
    uint64_t m_startClock;
    uint64_t m_endClock;
    OvraVector m_position3d;
    OvraVector m_velocity3d;
    float m_minDistance;
    float m_maxDistance;
    float m_attenuation;
    // The distance to the nearest listener, the cone (angles in degrees,
    // the gain outside, the direction it faces) and the gains and pitch
    // factor of the last 3D pass.
    float m_distance3d;
    float m_coneInside;
    float m_coneOutside;
    float m_coneOutsideVolume;
    OvraVector m_coneOrientation;
    float m_coneGain;
    float m_doppler;
    float m_dopplerLevel;
    // Geometry occlusion, current and target (0..1), and the direct gain
    // the current direct occlusion leaves.
    float m_directOcclusion;
    float m_reverbOcclusion;
    float m_directTarget;
    float m_reverbTarget;
    float m_directGain;
    // The direct level of the channel's reverb properties as a gain.
    float m_reverbDirectGain = 1.0f;
    // The end, virtual-voice and sync-point callbacks and their words; the
    // sound's next sync point to fire and the position of the last walk.
    ovra::ChannelCallback m_callbacks[ovra::OVRA_CHANNEL_CALLBACKS];
    uint32_t m_callbackWords[ovra::OVRA_CHANNEL_CALLBACKS];
    ovra::SyncPoint * m_syncCursor;
    uint32_t m_syncLastPosition;
    // Its channel group and its place in the group's list of channels.
    ovra::ChannelGroupI * m_group;
    ovra::ChannelGroupLink m_groupLink;
    // Rows of levels by output speaker, one level per input channel, from
    // the system's pool while the pan mode is 2.
    float * m_levels;
};

struct SystemI {
public:
    SystemI();
    ~SystemI();
    SystemI(const SystemI &) = delete;
    SystemI & operator= (const SystemI &) = delete;

    ovra::ListNode m_node; // first: the system list links through it

    OvraResult release ();
    OvraResult setOutput (int type);
    OvraResult getNumDrivers (int * outCount);
    OvraResult getDriverInfo (int index, char * name, int nameLength, void * outGuid);
    OvraResult getDriverCaps (int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode);
    OvraResult getDriver (int * outDriver) const;
    OvraResult getHardwareChannels (int * out2d, int * out3d, int * outTotal);
    OvraResult setSoftwareChannels (int count);
    OvraResult setDSPBufferSize (unsigned length, int count);
    OvraResult getDSPBufferSize (unsigned * outLength, int * outCount) const;
    OvraResult setSpeakerMode (int mode);
    OvraResult setSpeakerPosition (int speaker, float x, float z, bool active);
    OvraResult getSoftwareFormat (int * outRate, int * outFormat, int * outOutputChannels, int * outMaxInputChannels, int * outResampler, int * outBits) const;
    OvraResult init (int maxChannels, uint32_t flags, void * extraDriverData);
    OvraResult close ();
    OvraResult setAmbientReverbProperties (const ovra::ReverbEnvironment * record);
    OvraResult set3DMixReverbProperties (const ovra::ReverbEnvironment * record);
    OvraResult setAmbient3DReverbProperties (const ovra::ReverbEnvironment * record);
    OvraResult getAmbient3DReverbProperties (ovra::ReverbEnvironment * record) const;
    OvraResult createChannelGroup (const char * name, ovra::ChannelGroupI ** outGroup);
    OvraResult createSoundGroup (const char * name, ovra::SoundGroupI ** outGroup);
    OvraResult getMasterChannelGroup (ovra::ChannelGroupI ** outGroup) const;
    // A unit from a description, through the plug-in factory: 49 without
    // the software engine.
    OvraResult createDSP (const ovra::DspDescription * description, ovra::DSPI ** outUnit);
    // Type 1 is a mixer unit of no description; others are the registered
    // effects of that type (66 for none).
    OvraResult createDSPByType (int type, ovra::DSPI ** outUnit);
    OvraResult getDSPHead (ovra::DSPI ** outUnit) const;
    // No decoder units exist for compressed formats: 25 always.
    OvraResult getDecoderUnit (int format, ovra::DSPI ** outUnit) const;
    // One pass of the stream thread over the playing streams.
    void streamPass ();
    // The stream thread's body: while no stream channel or stream sound is
    // listed it waits, so a system that plays no stream is not woken every
    // pass; then one pass.
    void streamThreadStep ();
    // Appends node to the stream channels or stream sounds, the caller
    // holding the stream-list lock, and wakes a waiting stream thread.
    void streamListInsert (ovra::ListNode * list, ovra::ListNode * node);
    // The per-frame update: time, the output's own update, the listeners'
    // flags, idle loaders, and the streams and mixer wake its flags ask.
    OvraResult update ();
    OvraResult set3DSettings (float dopplerScale, float distanceFactor, float rolloffScale);
    OvraResult get3DSettings (float * outDopplerScale, float * outDistanceFactor, float * outRolloffScale) const;
    OvraResult set3DListenerAttributes (int listener, const OvraVector * position, const OvraVector * velocity, const OvraVector * forward, const OvraVector * up);
    OvraResult get3DListenerAttributes (int listener, OvraVector * position, OvraVector * velocity, OvraVector * forward, OvraVector * up) const;
    OvraResult getListener (int index, const ovra::Listener ** outListener) const;
    // CPU percentages of mixing, streams and update, and their sum.
    OvraResult getCPUUsage (float * outDsp, float * outStream, float * outUpdate, float * outTotal) const;
    // Clears the output's recording and calls its record stop.
    OvraResult stopRecording ();
    OvraResult lockDSP ();
    OvraResult unlockDSP ();
    OvraResult getChannel (int index, OvraChannelHandle * outChannel) const;
    // A sound from a file name or from memory (ModeOpenMemory), of raw
    // data (ModeOpenRaw) or of user data (ModeOpenUser), decoded into a
    // sample; out is cleared on every failure.
    OvraResult createSound (const void * nameOrData, uint32_t mode, OvraCreateSoundInfo * info, SoundI ** outSound);
    // The opening of a sample sound, on the caller's thread or (onLoader)
    // the loader thread's into the sound made for the request; mode as
    // the system made it of given.
    OvraResult openSound (const void * nameOrData, uint32_t mode, uint32_t given, OvraCreateSoundInfo * info, bool onLoader, ovra::SoundSample ** ioSound);
    // A parent holding a sample of each of the codec's subsounds, each read
    // whole from the codec the parent keeps.
    OvraResult openSubsounds (ovra::Codec * codec, uint32_t mode, const OvraCreateSoundInfo * info, bool onLoader, ovra::SoundSample ** ioSound);
    // The sample of one sound for a wave format, with its loop points.
    // Plays sound on a free channel (index -1) or on the channel at index,
    // paused or not; the channel's new handle is written, 0 on failure.
    // Index -2 plays on the channel of reuseHandle, which keeps that handle
    // (as -1 without a channel there).
    OvraResult playSound (int index, SoundI * sound, bool paused, OvraChannelHandle * outChannel, OvraChannelHandle reuseHandle = 0);
    OvraResult createSample (uint32_t mode, const ovra::CodecWaveFormat * format, ovra::SoundSample ** ioSound);
    // The single-channel hardware samples of a sound held in parts, one per
    // channel, hung under sound; those made stay with it on a failure.
    OvraResult createParts (uint32_t mode, const ovra::CodecWaveFormat * format, int parts, ovra::SoundSample * sound);
    // Registers the built-in plug-ins once; the factory is theirs.
    OvraResult registerPlugins ();
    ovra::PluginFactory * pluginFactory () const { return m_factory; }

    // The graph's buffer of a tree level (16-byte aligned), null until made.
    float * levelBuffer (int level) const;
    [[nodiscard]] OvraResult makeLevelBuffer (int level, uint32_t bytes);
    // Makes the other of the two scratch buffers current and answers it.
    float * flipScratch ();

    const ovra::Speaker * orderedSpeaker (int slot) const { return m_ordered[slot]; }

    bool m_initialised = false;
    bool m_pluginsRegistered = false;
    uint32_t m_mainThread = 0;
    uint32_t m_initFlags = 0;
    int32_t m_channelCount = 0;
    ChannelI * m_channels = nullptr;
    ovra::ListNode m_usedChannels;
    ovra::ListNode m_freeChannels;
    ovra::Output * m_output = nullptr;
    ovra::OutputSoftware * m_softwareOutput = nullptr;
    ovra::OutputEmulated * m_emulatedOutput = nullptr;
    int32_t m_outputType = 0;
    int32_t m_softwareFormat = FormatPcm16;
    int32_t m_outputRate = 48000;
    int32_t m_outputIndex = 0;
    int32_t m_maxInputChannels = 6;
    int32_t m_outputChannels = 0;
    int32_t m_selectedDriver = 0;
    int32_t m_dspBufferLength = 1024;
    // The angle low-pass of software voices under init flag 0x10: the
    // inside and outside angles in degrees and the cut-off outside.
    float m_3dAngleInside = 180.0f;
    float m_3dAngleOutside = 360.0f;
    float m_3dAngleCutoff = 4000.0f;
    int32_t m_dspBufferTotal = 4096;
    float * m_mixBuffers[2] = {};
    void * m_mixBuffersRaw[2] = {};
    ovra::OsCriticalSection * m_dspGraphLock = nullptr;
    ovra::OsCriticalSection * m_dspLock = nullptr;
    ovra::OsCriticalSection * m_dspRequestLock = nullptr;
    ovra::OsCriticalSection * m_soundReadLock = nullptr;
    ovra::OsCriticalSection * m_sampleLock = nullptr;
    uint64_t m_sampleClock = 0;
    ovra::DSPConnectionPool m_connectionPool;
    ovra::DspRequests m_requests;
    ovra::SpeakerLevelPool m_speakerLevels;
    ovra::ChannelGroupI * m_masterChannelGroup = nullptr;
    ovra::ListNode m_channelGroups;
    ovra::SoundGroupI * m_masterSoundGroup = nullptr;
    ovra::ListNode m_soundGroups;
    ovra::ReverbI m_ambientReverb;
    ovra::ReverbI m_mixReverb;
    ovra::ListNode m_reverbs3d;
    // Every unit created on the system, and the type-14 units (nodes of
    // their own).
    ovra::ListNode m_dspUnits;
    ovra::ListNode m_type14Units;
    bool m_reverbs3dActive = false;
    ovra::ReverbEnvironment m_ambient3dReverb = ovra::ReverbEnvironmentDefaults();
    ovra::DSPSoundCard * m_soundCard = nullptr;
    ovra::DSPI * m_channelGroupTarget = nullptr;
    void * m_levelBuffers[ovra::OVRA_DSP_LEVELS] = {};
    int32_t m_scratchSelector = 0;
    bool m_insideMix = false;
    bool m_outputInitialised = false;
    bool m_outputStarted = false;
    float m_distanceFactor = 1.0f;
    float m_rolloffScale = 1.0f;
    OvraRolloffCallback m_rolloffCallback = nullptr;
    float m_dopplerScale = 1.0f;
    // The occluding geometry 3D channels are tested against, none until
    // the caller gives the system some.
    ovra::GeometryManager * m_geometry = nullptr;
    // The volume at or below which a channel counts as inaudible.
    float m_audibilityFloor = 0.0f;
    // Hardware channel limits: minimum and maximum 2D, then 3D, hardware
    // voices the DirectSound and OpenAL outputs make.
    int32_t m_hardwareLimits[4] = { 0, 1000, 0, 1000 };
    ovra::PluginFactory * m_factory = nullptr;
    char m_pluginPath[256] = {};
    int32_t m_pluginHandles[3] = { -1, -1, -1 };
    int32_t m_decodeBufferMs = 400;
    // The file buffer of a stream and its unit (8: bytes).
    int32_t m_streamBufferSize = 16384;
    int32_t m_streamBufferUnit = 8;
    int32_t m_systemIndex = 0;
    int32_t m_softwareChannels = 64;
    int32_t m_resampler = 1;
    int32_t m_speakerMode = 0;
    ovra::ListNode m_streamChannels;
    ovra::ListNode m_streamSounds;
    // The stream pass's next channel, moved on by a channel leaving the list.
    ovra::ListNode * m_streamCursor = nullptr;
    // The live sounds, newest first, under the process-wide sound lock.
    ovra::ListNode m_sounds;
    ovra::Thread m_streamThread;
    bool m_streamThreadStarted = false;
    // The stream thread waits on m_streamIdle while both stream lists are
    // empty (m_streamIdleWaiting, under the stream-list lock); stopping
    // keeps it from waiting again.
    ovra::OsSemaphore m_streamIdle = nullptr;
    bool m_streamIdleWaiting = false;
    bool m_streamStopping = false;
    ovra::OsCriticalSection * m_streamLock = nullptr;
    ovra::OsCriticalSection * m_streamUpdateLock = nullptr;
    ovra::OsCriticalSection * m_streamListLock = nullptr;
    ovra::Stopwatch m_dspStopwatch = {};
    ovra::Stopwatch m_streamStopwatch = {};
    ovra::Stopwatch m_updateStopwatch = {};
    uint16_t m_profilerPort = 0;
    // The ASIO output's channel names (its own strings, freed at its close)
    // and the speaker each of its outputs plays, output k speaker k at
    // first; 8 is none.
    char ** m_asioNames = nullptr;
    int32_t m_asioNameCount = 0;
    int32_t m_asioSpeakerMap[ovra::OVRA_ASIO_SPEAKER_MAP] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8 };
    ovra::Listener m_listeners[ovra::OVRA_LISTENERS];
    int32_t m_listenerCount = 1;
    uint32_t m_lastUpdateClock = 0;
    ovra::Speaker m_speakers[ovra::OVRA_SPEAKERS] = {};
    const ovra::Speaker * m_ordered[ovra::OVRA_SPEAKERS] = {};

private:
    OvraResult initSoftware (int maxChannels);
    OvraResult startStreamThread ();
    void stopStreamThread ();
    OvraResult ensureOutput ();
    void orderSpeakers ();
    void prepareOutputCall ();
};

namespace ovra {

// The live systems: the system list of the process-wide record.
SystemI * SystemFind (OvraSystemHandle handle);
SystemI * SystemFindByIndex (int index);
// Gives the channel a new handle: its reuse count advanced (1 after
// 65535).
OvraChannelHandle ChannelNextHandle (ChannelI * channel);
// Decodes a channel handle to its slot: 36, 77 or 11 as the handle is
// unknown, its system uninitialised, or its slot reused since.
OvraResult ChannelFromHandle (OvraChannelHandle handle, ChannelI ** outChannel);

} // namespace ovra

// The Ovra sound library's public entry points: a flat set of C-callable
// operations on a system, its sounds and its channels. Every entry point
// returns an OvraResult, 0 for success, and writes its results through
// out-pointers. The library takes no lock: its caller serialises the calls.
#pragma once
#include <cstddef>
#include <cstdint>

using OvraResult = int32_t;
struct SystemI;
struct SoundI;
using OvraSystemHandle = SystemI *;
using OvraSoundHandle = SoundI *;
// System index in bits 28-31, channel index in bits 16-27, reuse count in
// bits 0-15.
using OvraChannelHandle = uint32_t;

// The result codes of every operation of the library.
constexpr OvraResult OVRA_RESULT_OK = 0;
constexpr OvraResult OVRA_RESULT_NOT_OFFERED = 2;
constexpr OvraResult OVRA_RESULT_NO_CHANNEL = 10;
constexpr OvraResult OVRA_RESULT_CHANNEL_STOLEN = 11;
constexpr OvraResult OVRA_RESULT_DSP_CONNECTION_REFUSED = 14;
constexpr OvraResult OVRA_RESULT_FORMAT_NOT_CONVERTIBLE = 15;
constexpr OvraResult OVRA_RESULT_DSP_NOT_CONNECTED = 16;
constexpr OvraResult OVRA_RESULT_FILE_BAD = 19;
constexpr OvraResult OVRA_RESULT_FILE_NO_SEEK = 20;
constexpr OvraResult OVRA_RESULT_END_OF_DATA = 22;
constexpr OvraResult OVRA_RESULT_FILE_NOT_FOUND = 23;
constexpr OvraResult OVRA_RESULT_FORMAT = 25;
constexpr OvraResult OVRA_RESULT_HTTP = 26;
constexpr OvraResult OVRA_RESULT_HTTP_ACCESS = 27;
constexpr OvraResult OVRA_RESULT_HTTP_PROXY_AUTH = 28;
constexpr OvraResult OVRA_RESULT_HTTP_SERVER = 29;
constexpr OvraResult OVRA_RESULT_HTTP_TIMEOUT = 30;
constexpr OvraResult OVRA_RESULT_NO_DSP_UNIT = 31;
constexpr OvraResult OVRA_RESULT_ALREADY_INITIALISED = 32;
constexpr OvraResult OVRA_RESULT_INTERNAL = 33;
constexpr OvraResult OVRA_RESULT_INVALID_HANDLE = 36;
constexpr OvraResult OVRA_RESULT_INVALID_PARAMETER = 37;
constexpr OvraResult OVRA_RESULT_INVALID_SPEAKER = 38;
constexpr OvraResult OVRA_RESULT_INVALID_VECTOR = 39;
constexpr OvraResult OVRA_RESULT_MAX_AUDIBLE = 41;
constexpr OvraResult OVRA_RESULT_OUT_OF_MEMORY = 42;
constexpr OvraResult OVRA_RESULT_CODEC_CANNOT_COMPLY = 43;
constexpr OvraResult OVRA_RESULT_NEEDS3D = 47;
constexpr OvraResult OVRA_RESULT_UNSUPPORTED = 49;
constexpr OvraResult OVRA_RESULT_NET_CONNECT = 50;
constexpr OvraResult OVRA_RESULT_NET_SOCKET = 51;
constexpr OvraResult OVRA_RESULT_NET_HOST_LOOKUP = 52;
constexpr OvraResult OVRA_RESULT_NET_WOULD_BLOCK = 53;
constexpr OvraResult OVRA_RESULT_NOT_READY = 54;
constexpr OvraResult OVRA_RESULT_OUTPUT_ALLOCATED = 55;
constexpr OvraResult OVRA_RESULT_OUTPUT_CREATE_BUFFER = 56;
constexpr OvraResult OVRA_RESULT_OUTPUT_DRIVER_CALL = 57;
constexpr OvraResult OVRA_RESULT_OUTPUT_FORMAT = 59;
constexpr OvraResult OVRA_RESULT_OUTPUT_INIT = 60;
constexpr OvraResult OVRA_RESULT_NO_OUTPUT = 61;
constexpr OvraResult OVRA_RESULT_MIX_NOT_UNITY = 63;
constexpr OvraResult OVRA_RESULT_PLUGIN_MISSING = 66;
constexpr OvraResult OVRA_RESULT_OUTPUT_NO_DRIVERS = 67;
constexpr OvraResult OVRA_RESULT_RECORD_START = 68;
constexpr OvraResult OVRA_RESULT_REVERB_INSTANCE = 69;
constexpr OvraResult OVRA_RESULT_SUBSOUND_HAS_PARENT = 70;
constexpr OvraResult OVRA_RESULT_IS_SUBSOUND = 71;
constexpr OvraResult OVRA_RESULT_SUBSOUND_MISMATCH = 72;
constexpr OvraResult OVRA_RESULT_SUBSOUND_NOT_LOADED = 73;
constexpr OvraResult OVRA_RESULT_TAG_NOT_FOUND = 74;
constexpr OvraResult OVRA_RESULT_TOO_MANY_CHANNELS = 75;
constexpr OvraResult OVRA_RESULT_NOT_INITIALISED = 77;
constexpr OvraResult OVRA_RESULT_NOT_SUPPORTED = 78;

constexpr int OVRA_OUTPUTTYPE_WINMM = 7;
constexpr int OVRA_OUTPUTTYPE_ASIO = 10;
constexpr int OVRA_SPEAKERMODE_STEREO = 2;
constexpr int OVRA_SPEAKERMODE_QUAD = 3;
constexpr int OVRA_SPEAKERMODE_SURROUND = 4;
constexpr int OVRA_SPEAKERMODE_5POINT1 = 5;
constexpr int OVRA_SPEAKERMODE_7POINT1 = 6;
constexpr int OVRA_SOUND_FORMAT_PCM16 = 2;
constexpr uint32_t OVRA_LOOP_OFF = 0x1;
constexpr uint32_t OVRA_LOOP_NORMAL = 0x2;
constexpr uint32_t OVRA_2D = 0x8;
constexpr uint32_t OVRA_3D = 0x10;
constexpr uint32_t OVRA_SOFTWARE = 0x40;
constexpr uint32_t OVRA_OPENMEMORY = 0x800;
constexpr uint32_t OVRA_OPENRAW = 0x1000;
constexpr uint32_t OVRA_3D_WORLDRELATIVE = 0x80000;
constexpr uint32_t OVRA_CAPS_HARDWARE_EMULATED = 0x2;
constexpr uint32_t OVRA_CAPS_EAX2 = 0x100;
constexpr uint32_t OVRA_CAPS_EAX3 = 0x200;
constexpr uint32_t OVRA_CAPS_EAX4 = 0x400;
constexpr int OVRA_CHANNEL_FREE = -1;
constexpr unsigned OVRA_TIMEUNIT_PCMBYTES = 4;

struct OvraVector {
    float x, y, z;
};

// The caller-filled description of a sound made from memory.
struct OvraCreateSoundInfo {
    int32_t size; // 108
    uint32_t length;
    uint32_t fileOffset;
    int32_t channels;
    int32_t defaultFrequency;
    int32_t format;
    uint32_t decodeBufferSize;
    int32_t initialSubsound;
    int32_t subsoundCount;
    const int32_t * inclusionList;
    int32_t inclusionCount;
    void * pcmReadCallback;
    void * pcmSetPosCallback;
    void * nonBlockCallback;
    uint32_t reserved56;
    void * fileKey;
    uint32_t reserved64;
    void * userData;
    int32_t suggestedCodec;
    void * userOpen;
    void * userClose;
    void * userRead;
    void * userSeek;
    int32_t speakerMap;
    void * initialSoundGroup;
    uint32_t initialPosition;
    int32_t initialPositionUnit;
};
static_assert(sizeof(void *) != 4 || sizeof(OvraCreateSoundInfo) == 108);
static_assert(sizeof(void *) != 4 || offsetof(OvraCreateSoundInfo, suggestedCodec) == 72);

extern "C" {
OvraResult OvraSystemCreate (OvraSystemHandle * system);
OvraResult OvraSystemRelease (OvraSystemHandle system);
OvraResult OvraSystemSetOutput (OvraSystemHandle system, int output);
OvraResult OvraSystemGetNumDrivers (OvraSystemHandle system, int * count);
OvraResult OvraSystemGetDriverInfo (OvraSystemHandle system, int driver, char * name, int nameLength, void * guid);
OvraResult OvraSystemGetDriverCaps (OvraSystemHandle system, int driver, uint32_t * caps, int * minRate, int * maxRate, int * speakerMode);
OvraResult OvraSystemGetDriver (OvraSystemHandle system, int * driver);
OvraResult OvraSystemSetSoftwareChannels (OvraSystemHandle system, int count);
OvraResult OvraSystemSetDSPBufferSize (OvraSystemHandle system, unsigned length, int count);
OvraResult OvraSystemSetSpeakerMode (OvraSystemHandle system, int speakerMode);
OvraResult OvraSystemInit (OvraSystemHandle system, int maxChannels, uint32_t flags, void * driverData);
OvraResult OvraSystemUpdate (OvraSystemHandle system);
OvraResult OvraSystemSet3DSettings (OvraSystemHandle system, float dopplerScale, float distanceFactor, float rolloffScale);
OvraResult OvraSystemSet3DListenerAttributes (OvraSystemHandle system, int listener, const OvraVector * position, const OvraVector * velocity, const OvraVector * forward, const OvraVector * up);
OvraResult OvraSystemGetHardwareChannels (OvraSystemHandle system, int * count2d, int * count3d, int * total);
OvraResult OvraSystemCreateSound (OvraSystemHandle system, const void * nameOrData, uint32_t mode, OvraCreateSoundInfo * info, OvraSoundHandle * sound);
OvraResult OvraSystemPlaySound (OvraSystemHandle system, int channelIndex, OvraSoundHandle sound, int paused, OvraChannelHandle * channel);
OvraResult OvraSystemGetChannel (OvraSystemHandle system, int channelIndex, OvraChannelHandle * channel);
OvraResult OvraSoundRelease (OvraSoundHandle sound);
OvraResult OvraSoundLock (OvraSoundHandle sound, unsigned offset, unsigned length, void ** ptr1, void ** ptr2, unsigned * len1, unsigned * len2);
OvraResult OvraSoundUnlock (OvraSoundHandle sound, void * ptr1, void * ptr2, unsigned len1, unsigned len2);
OvraResult OvraChannelStop (OvraChannelHandle channel);
OvraResult OvraChannelSetPaused (OvraChannelHandle channel, int paused);
OvraResult OvraChannelSetVolume (OvraChannelHandle channel, float volume);
OvraResult OvraChannelSetFrequency (OvraChannelHandle channel, float frequency);
OvraResult OvraChannelSetPan (OvraChannelHandle channel, float pan);
OvraResult OvraChannelGetPosition (OvraChannelHandle channel, unsigned * position, unsigned timeUnit);
OvraResult OvraChannelSet3DAttributes (OvraChannelHandle channel, const OvraVector * position, const OvraVector * velocity);
OvraResult OvraChannelSet3DMinMaxDistance (OvraChannelHandle channel, float minDistance, float maxDistance);
OvraResult OvraChannelIsPlaying (OvraChannelHandle channel, int * playing);
OvraResult OvraChannelSetLoopCount (OvraChannelHandle channel, int loopCount);
}

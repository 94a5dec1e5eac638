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
constexpr OvraResult ResultOk = 0;
constexpr OvraResult ResultNotOffered = 2;
constexpr OvraResult ResultNoChannel = 10;
constexpr OvraResult ResultChannelStolen = 11;
constexpr OvraResult ResultDspConnectionRefused = 14;
constexpr OvraResult ResultFormatNotConvertible = 15;
constexpr OvraResult ResultDspNotConnected = 16;
constexpr OvraResult ResultFileBad = 19;
constexpr OvraResult ResultFileNoSeek = 20;
constexpr OvraResult ResultEndOfData = 22;
constexpr OvraResult ResultFileNotFound = 23;
constexpr OvraResult ResultFormat = 25;
constexpr OvraResult ResultHttp = 26;
constexpr OvraResult ResultHttpAccess = 27;
constexpr OvraResult ResultHttpProxyAuth = 28;
constexpr OvraResult ResultHttpServer = 29;
constexpr OvraResult ResultHttpTimeout = 30;
constexpr OvraResult ResultNoDspUnit = 31;
constexpr OvraResult ResultAlreadyInitialised = 32;
constexpr OvraResult ResultInternal = 33;
constexpr OvraResult ResultInvalidHandle = 36;
constexpr OvraResult ResultInvalidParameter = 37;
constexpr OvraResult ResultInvalidSpeaker = 38;
constexpr OvraResult ResultInvalidVector = 39;
constexpr OvraResult ResultMaxAudible = 41;
constexpr OvraResult ResultOutOfMemory = 42;
constexpr OvraResult ResultCodecCannotComply = 43;
constexpr OvraResult ResultNeeds3d = 47;
constexpr OvraResult ResultUnsupported = 49;
constexpr OvraResult ResultNetConnect = 50;
constexpr OvraResult ResultNetSocket = 51;
constexpr OvraResult ResultNetHostLookup = 52;
constexpr OvraResult ResultNetWouldBlock = 53;
constexpr OvraResult ResultNotReady = 54;
constexpr OvraResult ResultOutputAllocated = 55;
constexpr OvraResult ResultOutputCreateBuffer = 56;
constexpr OvraResult ResultOutputDriverCall = 57;
constexpr OvraResult ResultOutputFormat = 59;
constexpr OvraResult ResultOutputInit = 60;
constexpr OvraResult ResultNoOutput = 61;
constexpr OvraResult ResultMixNotUnity = 63;
constexpr OvraResult ResultPluginMissing = 66;
constexpr OvraResult ResultOutputNoDrivers = 67;
constexpr OvraResult ResultRecordStart = 68;
constexpr OvraResult ResultReverbInstance = 69;
constexpr OvraResult ResultSubsoundHasParent = 70;
constexpr OvraResult ResultIsSubsound = 71;
constexpr OvraResult ResultSubsoundMismatch = 72;
constexpr OvraResult ResultSubsoundNotLoaded = 73;
constexpr OvraResult ResultTagNotFound = 74;
constexpr OvraResult ResultTooManyChannels = 75;
constexpr OvraResult ResultNotInitialised = 77;
constexpr OvraResult ResultNotSupported = 78;

constexpr int OVRA_OUTPUTTYPE_WINMM = 7;
constexpr int OVRA_OUTPUTTYPE_ASIO = 10;
constexpr int OVRA_SPEAKERMODE_STEREO = 2;
constexpr int OVRA_SPEAKERMODE_QUAD = 3;
constexpr int OVRA_SPEAKERMODE_SURROUND = 4;
constexpr int OVRA_SPEAKERMODE_5POINT1 = 5;
constexpr int OVRA_SPEAKERMODE_7POINT1 = 6;
constexpr uint32_t OVRA_CAPS_HARDWARE_EMULATED = 0x2;
constexpr uint32_t OVRA_CAPS_EAX2 = 0x100;
constexpr uint32_t OVRA_CAPS_EAX3 = 0x200;
constexpr uint32_t OVRA_CAPS_EAX4 = 0x400;
constexpr int OVRA_CHANNEL_FREE = -1;

// The mode bits of a sound.
using OvraSoundMode = uint32_t;
constexpr OvraSoundMode ModeLoopOff = 0x1;
constexpr OvraSoundMode ModeLoopNormal = 0x2;
constexpr OvraSoundMode ModeLoopBidi = 0x4;
constexpr OvraSoundMode Mode2d = 0x8;
constexpr OvraSoundMode Mode3d = 0x10;
constexpr OvraSoundMode ModeHardware = 0x20;
constexpr OvraSoundMode ModeSoftware = 0x40;
constexpr OvraSoundMode ModeCreateStream = 0x80;
constexpr OvraSoundMode ModeCompressedSample = 0x200;
constexpr OvraSoundMode ModeOpenUser = 0x400;
constexpr OvraSoundMode ModeOpenMemory = 0x800;
constexpr OvraSoundMode ModeOpenRaw = 0x1000;
constexpr OvraSoundMode ModeNonBlocking = 0x10000;
constexpr OvraSoundMode ModeHeadRelative = 0x40000;
constexpr OvraSoundMode ModeWorldRelative = 0x80000;
constexpr OvraSoundMode ModeRolloffInverse = 0x100000;
constexpr OvraSoundMode ModeRolloffLinear = 0x200000;
constexpr OvraSoundMode ModeUnicode = 0x1000000;
constexpr OvraSoundMode ModeIgnoreTags = 0x2000000;
constexpr OvraSoundMode ModeRolloffCustom = 0x4000000;
constexpr OvraSoundMode ModeOpenMemoryInPlace = 0x10000000;
constexpr OvraSoundMode ModeIgnoreGeometry = 0x40000000;
constexpr OvraSoundMode ModeVirtualNoAdvance = 0x80000000;

// The sample formats.
using OvraSoundFormat = uint32_t;
constexpr OvraSoundFormat FormatNone = 0;
constexpr OvraSoundFormat FormatPcm8 = 1;
constexpr OvraSoundFormat FormatPcm16 = 2;
constexpr OvraSoundFormat FormatPcm24 = 3;
constexpr OvraSoundFormat FormatPcm32 = 4;
constexpr OvraSoundFormat FormatPcmFloat = 5;
constexpr OvraSoundFormat FormatBlock14 = 6;
constexpr OvraSoundFormat FormatBlock64 = 7;
constexpr OvraSoundFormat FormatBlock28 = 8;
constexpr OvraSoundFormat FormatCompressedA = 9;
constexpr OvraSoundFormat FormatCompressedB = 10;

// The units of a position or length.
using OvraTimeUnit = uint32_t;
constexpr OvraTimeUnit TimeUnitMs = 1;
constexpr OvraTimeUnit TimeUnitPcm = 2;
constexpr OvraTimeUnit TimeUnitPcmBytes = 4;
// Bytes of the file counted from the first byte of its sound data.
constexpr OvraTimeUnit TimeUnitRawBytes = 8;
constexpr OvraTimeUnit TimeUnitSentenceMs = 0x10000;
constexpr OvraTimeUnit TimeUnitSentencePcm = 0x20000;
constexpr OvraTimeUnit TimeUnitSentencePcmBytes = 0x40000;
constexpr OvraTimeUnit TimeUnitSentence = 0x80000;
constexpr OvraTimeUnit TimeUnitSentenceSubsound = 0x100000;
constexpr OvraTimeUnit TimeUnitBuffered = 0x10000000;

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

// The caller's own distance law: the attenuation (0 to 1) of a 3D
// channel at a distance from its nearest listener.
using OvraRolloffCallback = float (*)(OvraChannelHandle channel, float distance);

extern "C" {
// The shared routine of every empty operation, and of every one that only
// answers 0.
void EmptyProc ();
int ZeroProc ();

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
// A null callback goes back to the channels' own rolloff laws.
OvraResult OvraSystemSet3DRolloffCallback (OvraSystemHandle system, OvraRolloffCallback callback);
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
// The sound's mode bits for this channel alone (loop, relative, rolloff,
// geometry, virtual, 2D or 3D).
OvraResult OvraChannelSetMode (OvraChannelHandle channel, unsigned mode);
// count magnitudes of one channel's spectrum (2 x count points, 128 to
// 16384) under a window: 0 rectangle, 1 triangle, 2 Hamming, 3 Hanning,
// 4 Blackman, 5 Blackman-Harris.
OvraResult OvraChannelGetSpectrum (OvraChannelHandle channel, float * values, int count, int channelOffset, int window);
// The last count samples of one channel, oldest first.
OvraResult OvraChannelGetWaveData (OvraChannelHandle channel, float * values, int count, int channelOffset);
}

// The output plug-in interface: the description record every output fills,
// the state its callbacks receive, and the output object the system makes
// from a registered description.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include "Ovra/src/ovra_os.h"
#include <cstddef>
#include <cstdint>

struct SystemI;

namespace ovra {

struct OutputState;
class ChannelPool;
class ChannelReal;

constexpr uint32_t OVRA_OUTPUT_VERSION = 0x00010100;
constexpr int OVRA_OUTPUT_TYPE_AUTO = 0;
constexpr int OVRA_OUTPUT_TYPE_SOFTWARE = -2;

using OutputReadFromMixerFn = OvraResult (*)(OutputState * state, void * buffer, uint32_t length);

// What a plug-in callback receives; the callback turns it back into its
// output with OutputFromState.
struct OutputState {
    void * m_pluginData;
    OutputReadFromMixerFn m_readFromMixer;
};

// 39 consecutive 32-bit fields; a plug-in fills what it supports.
struct OutputDescription {
    const char * m_name;
    uint32_t m_version;
    int32_t m_polling;
    OvraResult (*m_getNumDrivers)(OutputState * state, int * outCount);
    OvraResult (*m_getDriverName)(OutputState * state, int index, char * name, int nameLength);
    OvraResult (*m_getDriverCaps)(OutputState * state, int index, uint32_t * outCaps);
    OvraResult (*m_init)(OutputState * state, int driver, uint32_t flags, int * ioRate, int outputChannels, int * ioFormat, int dspBufferLength, int dspBufferCount, void * extraDriverData);
    OvraResult (*m_close)(OutputState * state);
    OvraResult (*m_update)(OutputState * state);
    OvraResult (*m_getHandle)(OutputState * state, void ** outHandle);
    OvraResult (*m_getPosition)(OutputState * state, uint32_t * outPosition);
    OvraResult (*m_lock)(OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);
    OvraResult (*m_unlock)(OutputState * state, void * ptr1, void * ptr2, uint32_t len1, uint32_t len2);
    ListNode m_registryNode;
    void * m_registryData;
    int32_t m_type;
    uint32_t m_size;
    uint32_t m_reserved19;
    int (*m_getSampleMaxChannels)(OutputState * state, uint32_t mode, int format);
    OvraResult (*m_getDriverInfo)(OutputState * state, int index, char * name, int nameLength, void * outGuid);
    OvraResult (*m_getDriverCapsEx)(OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode);
    OvraResult (*m_getDriverCapsEx2)(OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode, int * outHw2d, int * outHw3d, int * outHwTotal);
    OvraResult (*m_initEx)(OutputState * state, int driver, uint32_t flags, int * ioRate, int outputChannels, int * ioFormat, int * outSpeakerMode, int dspBufferLength, int dspBufferCount, uint32_t zero1, uint32_t zero2, void * extraDriverData);
    OvraResult (*m_start)(OutputState * state);
    OvraResult (*m_stop)(OutputState * state);
    uint32_t m_reserved27;
    OvraResult (*m_createSample)(OutputState * state, uint32_t mode, void * waveFormat, void ** ioSample);
    OvraResult (*m_getSoundRam)(OutputState * state, int * outCurrent, int * outMaximum, int * outTotal);
    OvraResult (*m_postMix)(OutputState * state);
    OvraResult (*m_getRecordNumDrivers)(OutputState * state, int * outCount);
    OvraResult (*m_getRecordDriverInfo)(OutputState * state, int index, char * name, int nameLength, void * outGuid);
    OvraResult (*m_getRecordDriverCaps)(OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate);
    OvraResult (*m_recordStart)(OutputState * state, int index, void * sound, int loop);
    OvraResult (*m_recordStop)(OutputState * state);
    OvraResult (*m_getRecordPosition)(OutputState * state, uint32_t * outPosition);
    OvraResult (*m_recordLock)(OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);
    OvraResult (*m_recordUnlock)(OutputState * state, void * ptr1, void * ptr2, uint32_t len1, uint32_t len2);
    OvraResult (*m_setReverbProperties)(OutputState * state, const void * properties);
};
static_assert(sizeof(void *) != 4 || sizeof(OutputDescription) == 39 * 4);
static_assert(sizeof(void *) != 4 || offsetof(OutputDescription, m_type) == 16 * 4);

// The base of every output, of standard layout so that a callback's state
// leads back to its output.
class Output {
public:
    Output() = default;
    Output(const Output &) = delete;
    Output & operator= (const Output &) = delete;

    OvraResult release ();
    // Idle voices from the 3D pool for a mode with bit 0x10, else the 2D
    // pool: 37 for no list, 10 without the pool or enough idle voices.
    OvraResult getFreeChannel (uint32_t mode, ChannelReal ** outList, int wanted, int * outGot, bool allowHeldBack);

    OutputState m_state = {};
    ChannelPool * m_pool2d = nullptr;
    bool m_driversRead = false;
    bool m_recordDriversRead = false;
    SystemI * m_system = nullptr;
    ChannelPool * m_pool3d = nullptr;
    int32_t m_extraRingBlocks = 0;
    int32_t m_hw2d = 0;
    int32_t m_hw3d = 0;
    int32_t m_hwTotal = 0;
    bool m_recording = false;
    OutputDescription m_description = {};
    // A polled output's mixer: the next ring block to fill and its thread.
    void * m_musicGroup = nullptr; // the channel group named "music"
    int32_t m_fillBlock = 0;
    Thread * m_mixerThread = nullptr;
    bool m_wakeDriven = false;
    OsSemaphore m_mixDone = nullptr;
};

constexpr uint32_t OVRA_INIT_WAKE_MIXER = 0x400000;

// The mixer thread's pause between steps for a block of length samples.
int32_t OutputMixerPeriodMs (int32_t length, int32_t rate);
[[nodiscard]] OvraResult OutputStartMixerThread (Output * output);
OvraResult OutputStopMixerThread (Output * output);
// One mixer step: fills every ring block from the fill block up to the one
// the device plays.
OvraResult OutputThreadStep (Output * output);

Output * OutputFromState (OutputState * state);

// Mixes the system's DSP graph into buffer: 37 for no buffer, no length or
// no sound-card unit.
OvraResult OutputReadFromMixer (OutputState * state, void * buffer, uint32_t length);

} // namespace ovra

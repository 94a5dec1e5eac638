// The DirectSound output's own state, shared by its playing and recording
// halves.
#pragma once
#include "Ovra/src/ovra_channel_hardware.h"
#include "Ovra/src/ovra_channel_real.h"
#include "Ovra/src/ovra_codec.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_reverbi.h"
#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

// After the wave format record.
#include <dsound.h>

namespace ovra {

constexpr int DSOUND_DRIVERS = 32;

using CreateFn = HRESULT(WINAPI *)(LPCGUID, LPDIRECTSOUND8 *, LPUNKNOWN);
using CaptureCreateFn = HRESULT(WINAPI *)(LPCGUID, LPDIRECTSOUNDCAPTURE *, LPUNKNOWN);
using EnumerateFn = HRESULT(WINAPI *)(LPDSENUMCALLBACKA, LPVOID);

// The devices an enumeration lists, without the primary driver.
struct DSoundDevices {
    int32_t m_count;
    char * m_names[DSOUND_DRIVERS];
    GUID m_guids[DSOUND_DRIVERS];
};

struct OutputDSound;

using EaxSourceFn = HRESULT (*)(IDirectSound3DBuffer * buffer, IKsPropertySet ** outSet);

// Keeps the buffer it makes as the played one (the mix buffer, EAX's
// probe) rather than a template channels duplicate.
constexpr uint32_t DSOUND_MODE_KEEP_BUFFER = 0x20000;
// The mix buffer: a looping 2D buffer the mixer fills, kept as played.
constexpr uint32_t DSOUND_MODE_MIX = DSOUND_MODE_KEEP_BUFFER | ModeLoopNormal | Mode2d | ModeHardware;

// A sound's data in a DirectSound secondary buffer. 8-bit data is signed
// to the library and unsigned to DirectSound: locked bytes are turned to
// the library's form and back on unlock.
class SampleDSound : public SampleHardware {
public:
    OvraResult LockData (uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) override;
    OvraResult UnlockData (void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) override;
    OvraResult release () override;

    IDirectSoundBuffer * m_buffer = nullptr;
    IDirectSound3DBuffer * m_buffer3d = nullptr;
    OutputDSound * m_output = nullptr;
    bool m_software = true;
};

// A voice of the 2D or 3D pool: a duplicate of its sample's buffer.
class ChannelDSound : public ChannelHardware {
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
    // The voice's EAX properties at the output's EAX level (nothing
    // without one): 77 without output, 37 for no record, 78 for a 2D voice,
    // a voice without a property set or all three instances on EAX 4, 69
    // for refused FX slots.
    OvraResult SetReverbProperties (const ReverbSource * record);
    OvraResult GetReverbProperties (ReverbSource * record);

    bool m_software = true;
    OutputDSound * m_output = nullptr;
    IDirectSoundBuffer * m_buffer = nullptr;
    IDirectSound3DBuffer * m_buffer3d = nullptr;
    IKsPropertySet * m_eax = nullptr;
    float m_gain = 1.0f;
    float m_direct = 1.0f;

private:
    DWORD playFlags () const;
    OvraResult eaxStart (const void * record, IKsPropertySet ** outSet);
    DWORD applyMode ();
};

// 2000 x log10 of a gain, floored at 0.00001, truncated; 0 for 1.
LONG DSoundMillibels (float gain);
// The buffer volume of a gain: 0 for 1, -8000 (float) or -10000 for 0.
LONG DSoundVolume (float gain, int format);
// -1 (left) to 1 (right) as DirectSound's pan.
LONG DSoundPan (float pan);

struct OutputDSound {
    bool m_loaded;
    bool m_comInitialised;
    bool m_desktopWindow;
    int32_t m_directX;
    HMODULE m_module;
    CreateFn m_create;
    EnumerateFn m_enumerate;
    IDirectSound8 * m_device;
    int32_t m_blockLength;
    int32_t m_ringBlocks;
    IDirectSoundBuffer * m_mix;
    uint32_t m_mixBytes;
    uint32_t m_frameBytes;
    SampleDSound * m_mixSample;
    Output * m_base;
    uint32_t m_initFlags;
    HMODULE m_module3d;
    IDirectSound3DListener * m_listener;
    bool m_commitPending;
    bool m_noHardware2d;
    bool m_noHardware3d;
    float m_hwMinFrequency;
    float m_hwMaxFrequency;
    float m_cachedDoppler;
    float m_cachedDistance;
    float m_cachedRolloff;
    int32_t m_speakerMode;
    ChannelDSound * m_channels2d;
    int32_t m_count2d;
    ChannelDSound * m_channels3d;
    int32_t m_count3d;
    uint64_t m_sampleMemory;
    uint64_t m_samplePeak;
    // 0 none, else one of the DSOUND_EAX levels; the listener properties
    // supported (EAX 2 and 3), the probe buffer and its property set.
    int32_t m_eaxLevel;
    uint32_t m_eaxMask;
    IKsPropertySet * m_eaxSet;
    SampleDSound * m_eaxProbe;
    // Where property sets come from: a 3D buffer's own unless set.
    EaxSourceFn m_eaxSource;
    DSoundDevices m_devices;
    // Recording.
    CaptureCreateFn m_captureCreate;
    EnumerateFn m_captureEnumerate;
    IDirectSoundCapture * m_capture;
    IDirectSoundCaptureBuffer * m_captureBuffer;
    DSoundDevices m_recordDevices;
    void * m_recordTarget;

    // Each looks for its EAX level through a probe buffer's property set;
    // found, it stays the output's level until closed, else it is torn down.
    bool detectEax4 ();
    bool detectEax3 ();
    bool detectEax2 ();
    // Tear the probe down, the level's room silenced first.
    void closeEax4 ();
    void closeEax3 ();
    void closeEax2 ();
    // The listener reverb at that level: 37 for no record or a refused
    // write; 78 without the all-parameters property (EAX 2, 3); 69 when an
    // FX slot carries another effect (EAX 4).
    OvraResult setReverbEax4 (const ReverbEnvironment * record);
    OvraResult setReverbEax3 (const ReverbEnvironment * record);
    OvraResult setReverbEax2 (const ReverbEnvironment * record);
};

inline OutputDSound * DSoundStateOf (OutputState * state) {
    return static_cast<OutputDSound *>(OutputPluginState(state));
}

// A secondary buffer for a sound of mode and format (made when *ioSample
// is null), zeroed; 25 for a format DirectSound cannot take in that mode.
[[nodiscard]] OvraResult DSoundCreateSample (OutputDSound * s, uint32_t mode, const CodecWaveFormat * format, SampleDSound ** ioSample);

constexpr int DSOUND_EAX4 = 2;
constexpr int DSOUND_EAX3 = 3;
constexpr int DSOUND_EAX2 = 4;

// The levels in the order init tries them (4, 3, 2); true at the first found.
bool DSoundDetectEax (OutputDSound * s);
// Closes the level the output holds (nothing without one).
void DSoundCloseEax (OutputDSound * s);
// The listener reverb at the output's level (0 without one).
OvraResult DSoundSetReverbEax (OutputDSound * s, const ReverbEnvironment * record);
// FX slots 2 and 3 count as empty again (the tests' devices differ).
void DSoundForgetLoadedSlots ();

// Loads dsound.dll and its entry points once.
[[nodiscard]] OvraResult DSoundLoad (OutputDSound * s);
void DSoundDevicesFree (DSoundDevices * devices);
// Lists the devices through enumerate (none without it) unless *ioRead.
OvraResult DSoundDevicesRead (EnumerateFn enumerate, DSoundDevices * devices, bool * ioRead);
// The name (at most nameLength - 1 characters) and GUID of a device; 37
// outside the list.
OvraResult DSoundDevicesInfo (const DSoundDevices * devices, int index, char * name, int nameLength, void * outGuid);
OvraResult DSoundGetRecordNumDrivers (OutputState * state, int * outCount);
OvraResult DSoundGetRecordDriverInfo (OutputState * state, int index, char * name, int nameLength, void * outGuid);
OvraResult DSoundRecordStart (OutputState * state, int index, void * sound, int loop);
OvraResult DSoundRecordStop (OutputState * state);
OvraResult DSoundGetRecordPosition (OutputState * state, uint32_t * outPosition);
OvraResult DSoundRecordLock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2);
OvraResult DSoundRecordUnlock (OutputState * state, void * ptr1, void * ptr2, uint32_t len1, uint32_t len2);

} // namespace ovra

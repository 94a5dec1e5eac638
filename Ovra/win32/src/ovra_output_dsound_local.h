// The DirectSound output's own state, shared by its playing and recording
// halves.
#pragma once
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_output_builtin.h"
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

struct DSoundState {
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
    DSoundDevices m_devices;
    // Recording.
    CaptureCreateFn m_captureCreate;
    EnumerateFn m_captureEnumerate;
    IDirectSoundCapture * m_capture;
    IDirectSoundCaptureBuffer * m_captureBuffer;
    DSoundDevices m_recordDevices;
    void * m_recordTarget;
};

inline DSoundState * DSoundStateOf (OutputState * state) {
    return static_cast<DSoundState *>(OutputPluginState(state));
}

// Loads dsound.dll and its entry points once.
[[nodiscard]] OvraResult DSoundLoad (DSoundState * s);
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

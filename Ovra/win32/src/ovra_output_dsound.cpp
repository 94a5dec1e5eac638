// "Ovra DirectSound Output": the system's software mix played through a
// looping DirectSound secondary buffer of at least 500 ms, filled block by
// block by the mixer thread. dsound.dll is loaded at run time.
#include "Ovra/win32/src/ovra_output_dsound.h"
#include "Ovra/src/ovra_format.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/ovra_output_dsound_local.h"
#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>
#include <objbase.h>


#include <cstdio>
#include <cstring>

namespace ovra {

namespace {

} // namespace

OvraResult DSoundLoad (DSoundState * s) {
    if (s->m_loaded)
        return ResultOk;
    if (!s->m_module)
        s->m_module = LoadLibraryA("dsound.dll");
    if (!s->m_module)
        return ResultOutputInit;
    s->m_create = reinterpret_cast<CreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCreate8")));
    s->m_directX = 8;
    if (!s->m_create) {
        s->m_create = reinterpret_cast<CreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCreate")));
        s->m_directX = 3;
    }
    if (!s->m_create)
        return ResultOutputInit;
    s->m_enumerate = reinterpret_cast<EnumerateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundEnumerateA")));
    s->m_captureCreate = reinterpret_cast<CaptureCreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCaptureCreate8")));
    if (!s->m_captureCreate)
        s->m_captureCreate = reinterpret_cast<CaptureCreateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCaptureCreate")));
    s->m_captureEnumerate = reinterpret_cast<EnumerateFn>(reinterpret_cast<void *>(GetProcAddress(s->m_module, "DirectSoundCaptureEnumerateA")));
    char directory[MAX_PATH] = {};
    if (s->m_directX >= 8 && GetSystemDirectoryA(directory, MAX_PATH) > 0) {
        std::strncat(directory, "\\d3d9.dll", sizeof(directory) - std::strlen(directory) - 1);
        if (GetFileAttributesA(directory) != INVALID_FILE_ATTRIBUTES)
            s->m_directX = 9;
    }
    s->m_loaded = true;
    return ResultOk;
}

namespace {

BOOL CALLBACK Listed (LPGUID guid, LPCSTR description, LPCSTR, LPVOID user) {
    auto * list = static_cast<DSoundDevices *>(user);
    // The primary driver has no GUID of its own; past 32 devices, none.
    if (!guid || list->m_count >= DSOUND_DRIVERS || !description)
        return TRUE;
    const size_t length = std::strlen(description);
    auto * name = static_cast<char *>(OVRA_ALLOC((uint32_t)length + 1));
    if (!name)
        return TRUE;
    std::memcpy(name, description, length + 1);
    list->m_names[list->m_count] = name;
    list->m_guids[list->m_count] = *guid;
    ++list->m_count;
    return TRUE;
}

OvraResult Enumerate (OutputState * state) {
    DSoundState * s = DSoundStateOf(state);
    OvraResult result = DSoundLoad(s);
    if (result != ResultOk)
        return result;
    return DSoundDevicesRead(s->m_enumerate, &s->m_devices, &OutputFromState(state)->m_driversRead);
}

OvraResult GetNumDrivers (OutputState * state, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    OvraResult result = Enumerate(state);
    *outCount = result == ResultOk ? DSoundStateOf(state)->m_devices.m_count : 0;
    return result;
}

OvraResult GetDriverInfo (OutputState * state, int index, char * name, int nameLength, void * outGuid) {
    OvraResult result = Enumerate(state);
    return result == ResultOk ? DSoundDevicesInfo(&DSoundStateOf(state)->m_devices, index, name, nameLength, outGuid) : result;
}

void InitCom (DSoundState * s) {
    if (s->m_comInitialised)
        return;
    HRESULT hr = CoInitialize(nullptr);
    s->m_comInitialised = hr == S_OK || hr == S_FALSE;
}

int SpeakerModeOfConfig (DWORD config, int current) {
    switch (config & 0xFFFF) {
        case 1:
        case 4:
            return 2;
        case 2:
            return 1;
        case 3:
            return 3;
        case 5:
            return 4;
        case 6:
            return 5;
        case 7:
        case 8:
            return 6;
        default:
            return current;
    }
}

// Hardware voices the caps report: 2D (32 for none), and 3D only from a
// device that is not emulated and reports 1 to 200 of them.
void Voices (const DSCAPS & caps, int * out2d, int * out3d) {
    *out2d = caps.dwFreeHwMixingStreamingBuffers ? (int)caps.dwFreeHwMixingStreamingBuffers : 32;
    const bool usable = caps.dwMaxHw3DAllBuffers >= 1 && caps.dwMaxHw3DAllBuffers <= 200 && !(caps.dwFlags & DSCAPS_EMULDRIVER);
    *out3d = usable ? (int)caps.dwFreeHw3DStreamingBuffers : 0;
}

OvraResult Close (OutputState * state);

OvraResult GetDriverCapsEx2 (OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode, int * outHw2d, int * outHw3d, int * outHwTotal) {
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    DSoundState * s = DSoundStateOf(state);
    if (s->m_devices.m_count == 0)
        return ResultOutputInit;
    InitCom(s);
    IDirectSound8 * device = nullptr;
    if (index >= s->m_devices.m_count || FAILED(s->m_create(index < 0 ? nullptr : &s->m_devices.m_guids[index], &device, nullptr))) {
        Close(state);
        return ResultOutputInit;
    }
    DSCAPS caps = {};
    caps.dwSize = sizeof(caps);
    if (FAILED(device->GetCaps(&caps))) {
        device->Release();
        Close(state);
        return ResultOutputInit;
    }
    int hw2d = 0, hw3d = 0;
    Voices(caps, &hw2d, &hw3d);
    int minRate = (int)caps.dwMinSecondarySampleRate, maxRate = (int)caps.dwMaxSecondarySampleRate;
    uint32_t bits = (caps.dwFlags & DSCAPS_EMULDRIVER) ? 0x2 : 0;
    if (hw3d > 0)
        bits |= 0x1;
    else
        minRate = 100, maxRate = 200000;
    if (s->m_directX >= 9)
        bits |= 0xFC;
    DWORD config = 0;
    int mode = outSpeakerMode ? *outSpeakerMode : 0;
    if (SUCCEEDED(device->GetSpeakerConfig(&config)))
        mode = SpeakerModeOfConfig(config, mode);
    device->Release();
    if (outCaps)
        *outCaps |= bits;
    if (outMinRate)
        *outMinRate = minRate;
    if (outMaxRate)
        *outMaxRate = maxRate;
    if (outSpeakerMode)
        *outSpeakerMode = mode;
    if (outHw2d)
        *outHw2d = hw2d;
    if (outHw3d)
        *outHw3d = hw3d;
    if (outHwTotal)
        *outHwTotal = hw2d + hw3d;
    Close(state);
    return ResultOk;
}

OvraResult InitEx (OutputState * state, int driver, uint32_t, int * ioRate, int, int *, int *, int dspBufferLength, int dspBufferCount, uint32_t, uint32_t, void * extraDriverData) {
    OvraResult result = Enumerate(state);
    if (result != ResultOk)
        return result;
    DSoundState * s = DSoundStateOf(state);
    Output * output = OutputFromState(state);
    if (s->m_devices.m_count == 0 || driver >= s->m_devices.m_count || dspBufferLength <= 0 || dspBufferCount <= 0 || !ioRate || *ioRate <= 0)
        return ResultOutputInit;
    InitCom(s);
    if (FAILED(s->m_create(driver < 0 ? nullptr : &s->m_devices.m_guids[driver], &s->m_device, nullptr))) {
        s->m_device = nullptr;
        Close(state);
        return ResultOutputInit;
    }
    HWND window = static_cast<HWND>(extraDriverData);
    s->m_desktopWindow = !window;
    if (!window)
        window = GetDesktopWindow();
    if (FAILED(s->m_device->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        Close(state);
        return ResultOutputAllocated;
    }
    // The ring holds at least 500 ms.
    s->m_blockLength = dspBufferLength;
    s->m_ringBlocks = (int32_t)DSoundRingBlocks(dspBufferLength, dspBufferCount, *ioRate);
    output->m_extraRingBlocks = s->m_ringBlocks - dspBufferCount;
    DSBUFFERDESC primary = {};
    primary.dwSize = s->m_directX < 8 ? 20 : sizeof(primary);
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer * buffer = nullptr;
    if (FAILED(s->m_device->CreateSoundBuffer(&primary, &buffer, nullptr))) {
        Close(state);
        return ResultOutputCreateBuffer;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    HRESULT hr = buffer->SetFormat(&format);
    buffer->Release();
    if (hr != DS_OK) {
        Close(state);
        return ResultOutputFormat;
    }
    return ResultOk;
}

OvraResult Close (OutputState * state) {
    DSoundState * s = DSoundStateOf(state);
    DSoundRecordStop(state);
    DSoundDevicesFree(&s->m_recordDevices);
    OutputFromState(state)->m_recordDriversRead = false;
    if (s->m_mix)
        s->m_mix->Release();
    s->m_mix = nullptr;
    if (s->m_device)
        s->m_device->Release();
    s->m_device = nullptr;
    if (s->m_module)
        FreeLibrary(s->m_module);
    s->m_module = nullptr;
    s->m_loaded = false;
    s->m_create = nullptr;
    s->m_enumerate = nullptr;
    DSoundDevicesFree(&s->m_devices);
    OutputFromState(state)->m_driversRead = false;
    return ResultOk;
}

OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = DSoundStateOf(state)->m_device;
    return ResultOk;
}

int GetSampleMaxChannels (OutputState *, uint32_t mode, int) {
    return (mode & Mode3d) ? 1 : 8;
}

// The mix buffer: the software format's frames for the whole ring, played
// as a looping 2D buffer at the mix rate.
OvraResult Start (OutputState * state) {
    DSoundState * s = DSoundStateOf(state);
    Output * output = OutputFromState(state);
    if (!s->m_device)
        return ResultNotInitialised;
    int rate = 0, format = 0, channels = 0, bits = 0;
    OvraResult result = output->m_system->getSoftwareFormat(&rate, &format, &channels, nullptr, nullptr, &bits);
    if (result != ResultOk)
        return result;
    if (s->m_directX < 9 && (bits > 16 || channels > 2))
        return ResultFormat;
    WAVEFORMATEXTENSIBLE wave = DSoundWaveFormat(format, channels, s->m_directX >= 9);
    const uint64_t bytes = (uint64_t)s->m_ringBlocks * (uint64_t)s->m_blockLength * wave.Format.nBlockAlign;
    if (bytes == 0 || bytes > DSBSIZE_MAX)
        return ResultOutOfMemory;
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_LOCSOFTWARE | (s->m_desktopWindow ? DSBCAPS_GLOBALFOCUS : 0);
    description.dwBufferBytes = (DWORD)bytes;
    description.lpwfxFormat = &wave.Format;
    if (FAILED(s->m_device->CreateSoundBuffer(&description, &s->m_mix, nullptr))) {
        s->m_mix = nullptr;
        return ResultOutputCreateBuffer;
    }
    s->m_mixBytes = (uint32_t)bytes;
    s->m_frameBytes = wave.Format.nBlockAlign;
    void *p1 = nullptr, *p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    if (SUCCEEDED(s->m_mix->Lock(0, s->m_mixBytes, &p1, &l1, &p2, &l2, 0))) {
        std::memset(p1, 0, l1);
        if (p2)
            std::memset(p2, 0, l2);
        s->m_mix->Unlock(p1, l1, p2, l2);
    }
    s->m_mix->SetCurrentPosition(0);
    if ((result = OutputStartMixerThread(output)) != ResultOk)
        return result;
    if (FAILED(s->m_mix->SetVolume(0)) || FAILED(s->m_mix->SetFrequency((DWORD)rate)) || FAILED(s->m_mix->SetPan(0)) || FAILED(s->m_mix->Play(0, 0, DSBPLAY_LOOPING)))
        return ResultOutputDriverCall;
    return ResultOk;
}

OvraResult Stop (OutputState * state) {
    DSoundState * s = DSoundStateOf(state);
    if (!s->m_mix)
        return ResultNotInitialised;
    s->m_mix->Stop();
    OvraResult result = OutputStopMixerThread(OutputFromState(state));
    if (result != ResultOk)
        return result;
    s->m_mix->Release();
    s->m_mix = nullptr;
    return ResultOk;
}

// The write cursor while the ring has blocks beyond the DSP buffer's, so
// the mixer keeps ahead of what DirectSound has committed to play.
OvraResult GetPosition (OutputState * state, uint32_t * outPosition) {
    DSoundState * s = DSoundStateOf(state);
    if (!s->m_mix || !outPosition || !s->m_frameBytes)
        return ResultInvalidParameter;
    DWORD play = 0, write = 0;
    if (FAILED(s->m_mix->GetCurrentPosition(&play, &write)))
        return ResultOutputDriverCall;
    *outPosition = (OutputFromState(state)->m_extraRingBlocks > 0 ? write : play) / s->m_frameBytes;
    return ResultOk;
}

OvraResult Lock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    DSoundState * s = DSoundStateOf(state);
    if (!s->m_mix || !outPtr1 || !outLen1)
        return ResultInvalidParameter;
    void * p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    if (FAILED(s->m_mix->Lock(offset % s->m_mixBytes, length, outPtr1, &l1, &p2, &l2, 0)))
        return ResultOutputDriverCall;
    *outLen1 = l1;
    if (outPtr2)
        *outPtr2 = p2;
    if (outLen2)
        *outLen2 = l2;
    return ResultOk;
}

OvraResult Unlock (OutputState * state, void * ptr1, void * ptr2, uint32_t len1, uint32_t len2) {
    DSoundState * s = DSoundStateOf(state);
    if (!s->m_mix)
        return ResultInvalidParameter;
    return SUCCEEDED(s->m_mix->Unlock(ptr1, len1, ptr2, len2)) ? ResultOk : ResultOutputDriverCall;
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra DirectSound Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 1;
    d.m_type = 6;
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(DSoundState));
    d.m_getNumDrivers = GetNumDrivers;
    d.m_getDriverInfo = GetDriverInfo;
    d.m_getDriverCapsEx2 = GetDriverCapsEx2;
    d.m_initEx = InitEx;
    d.m_close = Close;
    d.m_getHandle = GetHandle;
    d.m_getPosition = GetPosition;
    d.m_lock = Lock;
    d.m_unlock = Unlock;
    d.m_getSampleMaxChannels = GetSampleMaxChannels;
    d.m_start = Start;
    d.m_stop = Stop;
    d.m_getRecordNumDrivers = DSoundGetRecordNumDrivers;
    d.m_getRecordDriverInfo = DSoundGetRecordDriverInfo;
    d.m_recordStart = DSoundRecordStart;
    d.m_recordStop = DSoundRecordStop;
    d.m_getRecordPosition = DSoundGetRecordPosition;
    d.m_recordLock = DSoundRecordLock;
    d.m_recordUnlock = DSoundRecordUnlock;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

DWORD DSoundChannelMask (int channels) {
    switch (channels) {
        case 1:
            return 0x4;
        case 2:
            return 0x3;
        case 4:
            return 0x33;
        case 5:
            return 0x37;
        case 6:
            return 0x3F;
        case 8:
            return 0x63F;
        default:
            return 0;
    }
}

WAVEFORMATEXTENSIBLE DSoundWaveFormat (int format, int channels, bool extensibleAllowed) {
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32 };
    const int bits = format >= 1 && format <= 5 ? s_bits[format] : 0;
    WAVEFORMATEXTENSIBLE wave = {};
    const bool extensible = extensibleAllowed && (channels > 2 || (format != FormatPcm8 && format != FormatPcm16));
    wave.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    wave.Format.nChannels = (WORD)channels;
    wave.Format.nSamplesPerSec = 44100;
    wave.Format.wBitsPerSample = (WORD)bits;
    wave.Format.nBlockAlign = (WORD)(bits * channels / 8);
    wave.Format.nAvgBytesPerSec = wave.Format.nBlockAlign * 44100u;
    if (extensible) {
        static const GUID s_pcm = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
        static const GUID s_float = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
        wave.Format.cbSize = 22;
        wave.Samples.wValidBitsPerSample = (WORD)bits;
        wave.dwChannelMask = DSoundChannelMask(channels);
        wave.SubFormat = format == FormatPcmFloat ? s_float : s_pcm;
    }
    return wave;
}

uint32_t DSoundRingBlocks (int blockLength, int blockCount, int rate) {
    uint32_t blocks = (uint32_t)blockCount;
    while (rate > 0 && blocks * (uint32_t)blockLength * 1000u / (uint32_t)rate < 500u)
        ++blocks;
    return blocks;
}

void DSoundDevicesFree (DSoundDevices * devices) {
    for (int i = 0; i < devices->m_count; ++i)
        if (devices->m_names[i])
            OVRA_FREE(devices->m_names[i]);
    std::memset(devices->m_names, 0, sizeof(devices->m_names));
    devices->m_count = 0;
}

OvraResult DSoundDevicesRead (EnumerateFn enumerate, DSoundDevices * devices, bool * ioRead) {
    if (*ioRead)
        return ResultOk;
    DSoundDevicesFree(devices);
    if (enumerate)
        enumerate(Listed, devices);
    *ioRead = true;
    return ResultOk;
}

OvraResult DSoundDevicesInfo (const DSoundDevices * devices, int index, char * name, int nameLength, void * outGuid) {
    if (index < 0 || index >= devices->m_count)
        return ResultInvalidParameter;
    if (name && nameLength >= 1)
        OutputCopyDriverName(devices->m_names[index], name, nameLength);
    if (outGuid)
        std::memcpy(outGuid, &devices->m_guids[index], sizeof(GUID));
    return ResultOk;
}

const OutputDescription * OutputDSoundDescription () {
    return &s_description;
}

} // namespace ovra

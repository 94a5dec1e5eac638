// "Ovra WASAPI Output": the shared-mode (or, under init flag 0x100,
// exclusive) audio client of a render endpoint, filled block by block by
// the output timer through lock and unlock.
#include "Ovra/win32/src/ovra_output_wasapi.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_output_timer.h"
#include "Ovra/src/ovra_systemi.h"
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <propsys.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace ovra {

namespace {

constexpr int WASAPI_DEVICES = 32;
constexpr int WASAPI_ID_CHARS = 128;
constexpr int WASAPI_NAME_CHARS = 256;
constexpr uint32_t INIT_EXCLUSIVE = 0x100;
constexpr OvraResult RESULT_NO_ENUMERATOR = 12;

struct WasapiDevice {
    wchar_t m_id[WASAPI_ID_CHARS];
    char m_name[WASAPI_NAME_CHARS];
};

// The output's own state, after the output base in the same object: zero
// is its state before anything ran. The device lists are copies, so that
// an output released without a close holds nothing of COM's.
struct WasapiState {
    bool m_enumerated;
    bool m_comInitialised;
    bool m_initialised;
    bool m_exclusive;
    int32_t m_renderCount;
    WasapiDevice m_render[WASAPI_DEVICES];
    IAudioClient * m_client;
    IAudioClock * m_clock;
    IAudioRenderClient * m_renderClient;
    uint32_t m_bufferFrames;
    uint32_t m_frameBytes;
    OutputTimer m_timer;
};

// The endpoint property keys the names are read from.
const PROPERTYKEY s_deviceDescription = { { 0xa45c254e, 0xdf1c, 0x4efd, { 0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0 } }, 2 };
const PROPERTYKEY s_interfaceName = { { 0x026e516e, 0xb814, 0x414b, { 0x83, 0xcd, 0x85, 0x6d, 0x6f, 0xef, 0x48, 0x22 } }, 2 };
constexpr HRESULT NOT_FOUND = (HRESULT)0x80070490;
const GUID s_subtypePcm = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
const GUID s_subtypeFloat = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };

size_t StateOffset () {
    return (sizeof(Output) + 15) & ~(size_t)15;
}

WasapiState * State (OutputState * state) {
    Output * output = OutputFromState(state);
    return output ? reinterpret_cast<WasapiState *>(reinterpret_cast<char *>(output) + StateOffset()) : nullptr;
}

template <class T>
void Release (T *& p) {
    if (p)
        p->Release();
    p = nullptr;
}

OvraResult InitCom (WasapiState * s) {
    if (s->m_comInitialised)
        return ResultOk;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A thread already in another apartment keeps it: the client is free
    // threaded either way.
    if (SUCCEEDED(hr))
        s->m_comInitialised = true;
    return ResultOk;
}

void ReadName (IMMDevice * device, char * out) {
    out[0] = 0;
    IPropertyStore * store = nullptr;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &store)))
        return;
    PROPVARIANT description, name;
    PropVariantInit(&description);
    PropVariantInit(&name);
    store->GetValue(s_deviceDescription, &description);
    store->GetValue(s_interfaceName, &name);
    const wchar_t * a = description.vt == VT_LPWSTR && description.pwszVal ? description.pwszVal : L"";
    const wchar_t * b = name.vt == VT_LPWSTR && name.pwszVal ? name.pwszVal : L"";
    snprintf(out, WASAPI_NAME_CHARS, "%ls (%ls)", a, b);
    PropVariantClear(&description);
    PropVariantClear(&name);
    store->Release();
}

bool CopyId (IMMDevice * device, wchar_t * out) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || !id)
        return false;
    bool fits = wcslen(id) < WASAPI_ID_CHARS;
    if (fits)
        wcscpy(out, id);
    CoTaskMemFree(id);
    return fits;
}

OvraResult Enumerate (WasapiState * s) {
    InitCom(s);
    s->m_renderCount = 0;
    IMMDeviceEnumerator * enumerator = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&enumerator))))
        return RESULT_NO_ENUMERATOR;
    IMMDevice * device = nullptr;
    HRESULT hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    if (SUCCEEDED(hr)) {
        if (CopyId(device, s->m_render[0].m_id)) {
            ReadName(device, s->m_render[0].m_name);
            s->m_renderCount = 1;
        }
        Release(device);
    } else if (hr != NOT_FOUND) {
        enumerator->Release();
        return ResultOutputInit;
    }
    IMMDeviceCollection * devices = nullptr;
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &devices))) {
        enumerator->Release();
        return ResultOutputInit;
    }
    UINT count = 0;
    devices->GetCount(&count);
    for (UINT i = 0; i < count && s->m_renderCount < WASAPI_DEVICES; ++i) {
        if (FAILED(devices->Item(i, &device)))
            continue;
        WasapiDevice & entry = s->m_render[s->m_renderCount];
        if (CopyId(device, entry.m_id)) {
            ReadName(device, entry.m_name);
            if (s->m_renderCount == 0 || strcmp(entry.m_name, s->m_render[0].m_name) != 0)
                ++s->m_renderCount;
        }
        Release(device);
    }
    devices->Release();
    enumerator->Release();
    s->m_enumerated = true;
    return ResultOk;
}

OvraResult EnsureEnumerated (OutputState * state) {
    WasapiState * s = State(state);
    Output * output = OutputFromState(state);
    if (s->m_enumerated && output->m_driversRead)
        return ResultOk;
    OvraResult result = Enumerate(s);
    output->m_driversRead = result == ResultOk;
    return result;
}

OvraResult Activate (WasapiState * s, int index, IAudioClient ** outClient) {
    IMMDeviceEnumerator * enumerator = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&enumerator))))
        return ResultOutputInit;
    IMMDevice * device = nullptr;
    HRESULT hr = enumerator->GetDevice(s->m_render[index].m_id, &device);
    enumerator->Release();
    if (FAILED(hr))
        return ResultOutputInit;
    hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void **>(outClient));
    device->Release();
    return SUCCEEDED(hr) ? ResultOk : ResultOutputInit;
}

int SpeakerModeOf (int channels) {
    switch (channels) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        case 6:
            return 5;
        case 8:
            return 6;
        default:
            return 0;
    }
}

OvraResult GetNumDrivers (OutputState * state, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = 0;
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    *outCount = State(state)->m_renderCount;
    return ResultOk;
}

OvraResult GetDriverInfo (OutputState * state, int index, char * name, int nameLength, void * outGuid) {
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    WasapiState * s = State(state);
    if (index < 0 || index >= s->m_renderCount)
        return ResultInvalidParameter;
    if (name && nameLength > 0) {
        strncpy(name, s->m_render[index].m_name, (size_t)nameLength - 1);
        name[nameLength - 1] = 0;
    }
    if (outGuid && !WasapiGuidFromEndpointId(s->m_render[index].m_id, static_cast<GUID *>(outGuid)))
        memset(outGuid, 0, sizeof(GUID));
    return ResultOk;
}

OvraResult GetDriverCapsEx (OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode) {
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    WasapiState * s = State(state);
    if (index < 0 || index >= s->m_renderCount)
        return ResultInvalidParameter;
    IAudioClient * client = nullptr;
    if ((result = Activate(s, index, &client)) != ResultOk)
        return result;
    WAVEFORMATEX * mix = nullptr;
    HRESULT hr = client->GetMixFormat(&mix);
    client->Release();
    if (FAILED(hr))
        return ResultOutputInit;
    int mode = SpeakerModeOf(mix->nChannels);
    if (outSpeakerMode)
        *outSpeakerMode = mode == 3 || mode == 5 || mode == 6 ? mode : 2;
    if (outMinRate)
        *outMinRate = (int)mix->nSamplesPerSec;
    if (outMaxRate)
        *outMaxRate = (int)mix->nSamplesPerSec;
    if (outCaps)
        *outCaps = mix->nChannels > 2 ? 252 : 248;
    CoTaskMemFree(mix);
    return ResultOk;
}

void CloseClients (WasapiState * s) {
    Release(s->m_clock);
    Release(s->m_renderClient);
    Release(s->m_client);
}

OvraResult InitEx (OutputState * state, int driver, uint32_t flags, int * ioRate, int, int * ioFormat, int * ioSpeakerMode, int dspBufferLength, int dspBufferCount, uint32_t, uint32_t, void *) {
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    WasapiState * s = State(state);
    if (s->m_renderCount == 0 || driver < 0 || driver >= s->m_renderCount)
        return ResultOutputInit;
    s->m_exclusive = (flags & INIT_EXCLUSIVE) != 0;
    if ((result = Activate(s, driver, &s->m_client)) != ResultOk)
        return result;
    WAVEFORMATEX * mix = nullptr;
    if (FAILED(s->m_client->GetMixFormat(&mix))) {
        CloseClients(s);
        return ResultOutputInit;
    }
    const int channels = mix->nChannels;
    const DWORD mixRate = mix->nSamplesPerSec;
    CoTaskMemFree(mix);
    if (ioSpeakerMode && *ioSpeakerMode != 0 && SpeakerModeOf(channels) != 0)
        *ioSpeakerMode = SpeakerModeOf(channels);
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32 };
    const int format = *ioFormat;
    if (format < 1 || format > 5) {
        CloseClients(s);
        return ResultOutputFormat;
    }
    WAVEFORMATEXTENSIBLE wave = {};
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.nChannels = (WORD)channels;
    wave.Format.wBitsPerSample = (WORD)s_bits[format];
    wave.Format.cbSize = 22;
    wave.Format.nSamplesPerSec = (DWORD)*ioRate;
    wave.Format.nBlockAlign = (WORD)(channels * s_bits[format] / 8);
    wave.Format.nAvgBytesPerSec = wave.Format.nSamplesPerSec * wave.Format.nBlockAlign;
    wave.Samples.wValidBitsPerSample = (WORD)s_bits[format];
    wave.dwChannelMask = 0;
    wave.SubFormat = format == FormatPcmFloat ? s_subtypeFloat : s_subtypePcm;
    AUDCLNT_SHAREMODE share = s->m_exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED;
    WAVEFORMATEX * closest = nullptr;
    HRESULT hr = s->m_client->IsFormatSupported(share, &wave.Format, s->m_exclusive ? nullptr : &closest);
    if (closest)
        CoTaskMemFree(closest);
    if (hr == AUDCLNT_E_UNSUPPORTED_FORMAT || hr == S_FALSE) {
        *ioRate = (int)mixRate;
        wave.Format.nSamplesPerSec = mixRate;
        wave.Format.nAvgBytesPerSec = mixRate * wave.Format.nBlockAlign;
    }
    REFERENCE_TIME defaultPeriod = 0, minimumPeriod = 0;
    if (FAILED(s->m_client->GetDevicePeriod(&defaultPeriod, &minimumPeriod))) {
        CloseClients(s);
        return ResultOutputInit;
    }
    REFERENCE_TIME duration = WasapiBufferDuration(dspBufferLength, dspBufferCount, *ioRate);
    hr = s->m_client->Initialize(share, 0, duration, s->m_exclusive ? minimumPeriod : 0, &wave.Format, nullptr);
    if (FAILED(hr)) {
        CloseClients(s);
        return hr == AUDCLNT_E_UNSUPPORTED_FORMAT ? ResultOutputFormat : ResultOutputInit;
    }
    UINT32 frames = 0;
    if (FAILED(s->m_client->GetBufferSize(&frames)) || FAILED(s->m_client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void **>(&s->m_renderClient))) ||
        FAILED(s->m_client->GetService(__uuidof(IAudioClock), reinterpret_cast<void **>(&s->m_clock)))) {
        CloseClients(s);
        return ResultOutputInit;
    }
    s->m_bufferFrames = frames;
    s->m_frameBytes = wave.Format.nBlockAlign;
    // The first fill is silence: the buffer's memory holds nothing yet.
    BYTE * data = nullptr;
    if (FAILED(s->m_renderClient->GetBuffer(frames, &data)) || FAILED(s->m_renderClient->ReleaseBuffer(frames, AUDCLNT_BUFFERFLAGS_SILENT))) {
        CloseClients(s);
        return ResultOutputInit;
    }
    s->m_initialised = true;
    return ResultOk;
}

OvraResult Close (OutputState * state) {
    WasapiState * s = State(state);
    OutputTimerClose(&s->m_timer);
    CloseClients(s);
    s->m_renderCount = 0;
    s->m_enumerated = false;
    if (s->m_comInitialised)
        CoUninitialize();
    s->m_comInitialised = false;
    s->m_initialised = false;
    return ResultOk;
}

OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = State(state)->m_renderClient;
    return ResultOk;
}

OvraResult GetPosition (OutputState * state, uint32_t * outPosition) {
    WasapiState * s = State(state);
    Output * output = OutputFromState(state);
    SystemI * system = output->m_system;
    UINT64 frequency = 0, position = 0;
    if (!s->m_clock || FAILED(s->m_clock->GetFrequency(&frequency)) || FAILED(s->m_clock->GetPosition(&position, nullptr)) || frequency == 0 || s->m_bufferFrames == 0)
        return ResultOutputDriverCall;
    uint64_t frames = (uint64_t)position * (uint64_t)system->m_outputRate / frequency;
    *outPosition = (uint32_t)(frames % s->m_bufferFrames);
    UINT32 padding = 0;
    if (FAILED(s->m_client->GetCurrentPadding(&padding)))
        return ResultOutputDriverCall;
    if (padding == 0) {
        // The device ran dry: fill from the block after the one it is at.
        int32_t blocks = system->m_dspBufferTotal / system->m_dspBufferLength;
        s->m_timer.m_fillBlock = (int32_t)(((*outPosition / (uint32_t)system->m_dspBufferLength) % (uint32_t)blocks + 1) % (uint32_t)blocks);
    }
    return ResultOk;
}

OvraResult Lock (OutputState * state, uint32_t, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    WasapiState * s = State(state);
    *outPtr1 = nullptr;
    *outLen1 = 0;
    if (outPtr2)
        *outPtr2 = nullptr;
    if (outLen2)
        *outLen2 = 0;
    UINT32 padding = 0;
    if (FAILED(s->m_client->GetCurrentPadding(&padding)))
        return ResultOutputDriverCall;
    uint32_t frames = s->m_frameBytes ? length / s->m_frameBytes : 0;
    if (frames < s->m_bufferFrames - padding) {
        BYTE * data = nullptr;
        if (FAILED(s->m_renderClient->GetBuffer(frames, &data)))
            return ResultOutputDriverCall;
        *outPtr1 = data;
        *outLen1 = length;
    }
    return ResultOk;
}

OvraResult Unlock (OutputState * state, void *, void *, uint32_t len1, uint32_t) {
    WasapiState * s = State(state);
    if (!s->m_frameBytes)
        return ResultOk;
    return SUCCEEDED(s->m_renderClient->ReleaseBuffer(len1 / s->m_frameBytes, 0)) ? ResultOk : ResultOutputDriverCall;
}

OvraResult Start (OutputState * state) {
    WasapiState * s = State(state);
    OvraResult result = OutputTimerStart(OutputFromState(state), &s->m_timer);
    if (result != ResultOk)
        return result;
    return SUCCEEDED(s->m_client->Start()) ? ResultOk : ResultOutputDriverCall;
}

OvraResult Stop (OutputState * state) {
    WasapiState * s = State(state);
    if (!s->m_initialised)
        return ResultOk;
    OutputTimerStop(&s->m_timer);
    return SUCCEEDED(s->m_client->Stop()) ? ResultOk : ResultOutputDriverCall;
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra WASAPI Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 0;
    d.m_type = 9;
    d.m_size = (uint32_t)(StateOffset() + sizeof(WasapiState));
    d.m_getNumDrivers = GetNumDrivers;
    d.m_getDriverInfo = GetDriverInfo;
    d.m_getDriverCapsEx = GetDriverCapsEx;
    d.m_initEx = InitEx;
    d.m_close = Close;
    d.m_getHandle = GetHandle;
    d.m_getPosition = GetPosition;
    d.m_lock = Lock;
    d.m_unlock = Unlock;
    d.m_start = Start;
    d.m_stop = Stop;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

const OutputDescription * OutputWasapiDescription () {
    return &s_description;
}

bool WasapiGuidFromEndpointId (const wchar_t * id, GUID * outGuid) {
    if (!id || !outGuid)
        return false;
    // "{0.0.0.00000000}.{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
    size_t length = wcslen(id);
    if (length < 55 || id[0] != L'{' || id[15] != L'}' || id[16] != L'.' || id[17] != L'{' || id[54] != L'}')
        return false;
    static const int s_dashes[] = { 26, 31, 36, 41 };
    for (int dash : s_dashes) {
        if (id[dash] != L'-')
            return false;
    }
    auto hex = [id] (int at, int digits, uint32_t * out) {
        uint32_t v = 0;
        for (int i = 0; i < digits; ++i) {
            wchar_t c = id[at + i];
            int d = c >= L'0' && c <= L'9' ? c - L'0' : (c >= L'a' && c <= L'f' ? c - L'a' + 10 : (c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1));
            if (d < 0)
                return false;
            v = v << 4 | (uint32_t)d;
        }
        *out = v;
        return true;
    };
    uint32_t a = 0, b = 0, c = 0, v = 0;
    if (!hex(18, 8, &a) || !hex(27, 4, &b) || !hex(32, 4, &c))
        return false;
    GUID guid = {};
    guid.Data1 = a;
    guid.Data2 = (uint16_t)b;
    guid.Data3 = (uint16_t)c;
    static const int s_bytes[] = { 37, 39, 42, 44, 46, 48, 50, 52 };
    for (int i = 0; i < 8; ++i) {
        if (!hex(s_bytes[i], 2, &v))
            return false;
        guid.Data4[i] = (uint8_t)v;
    }
    *outGuid = guid;
    return true;
}

int64_t WasapiBufferDuration (int blockLength, int blockCount, int rate) {
    return rate > 0 ? (int64_t)blockLength * blockCount * 10000000 / rate : 0;
}

} // namespace ovra

// "Ovra WASAPI Output": the shared-mode (or, under init flag 0x100,
// exclusive) audio client of a render endpoint, filled block by block by
// the output timer through lock and unlock.
#include "Ovra/win32/src/ovra_output_wasapi.h"
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_output_timer.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_speakermatrix.h"
#include "Ovra/src/ovra_systemi.h"
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmsystem.h>
#include <propsys.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace ovra {

namespace {

constexpr int WASAPI_DEVICES = 32;
// Counts the terminator, so an id of at most 127 characters is kept; CopyId turns down a longer
// one.
constexpr int WASAPI_ID_CHARS = 128;
constexpr int WASAPI_NAME_CHARS = 256;
constexpr uint32_t INIT_EXCLUSIVE = 0x100;
constexpr OvraResult RESULT_NO_ENUMERATOR = 12;

// One endpoint as plain copies: the id is what Activate uses to find the device again, the name
// serves display and the duplicate test in EnumerateFlow.
struct WasapiDevice {
    wchar_t m_id[WASAPI_ID_CHARS];
    char m_name[WASAPI_NAME_CHARS];
};

// The output's own state, after the output base in the same object: zero
// is its state before anything ran. The device lists are copies, so that
// an output released without a close holds nothing of COM's.
struct OutputWASAPI {
    bool m_enumerated;
    // True while this object owes COM one CoUninitialize, which Close pays.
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
    // Capture: the endpoints, the clients of a recording, its ring and the
    // multimedia timer whose ticks copy the packets in under the lock.
    int32_t m_captureCount;
    WasapiDevice m_capture[WASAPI_DEVICES];
    IAudioClient * m_captureAudioClient;
    IAudioCaptureClient * m_captureClient;
    uint8_t * m_captureRing;
    // Bytes of one frame of the sound, not of the endpoint: for mono taken from stereo it is half
    // of a packet's frame.
    uint32_t m_captureFrameBytes;
    uint32_t m_captureRingFrames;
    // Next frame to write, counted in frames and kept below m_captureRingFrames.
    uint32_t m_captureWrite;
    float m_capturePeriod;
    bool m_monoFromStereo;
    bool m_mmcssRegistered;
    // A CRITICAL_SECTION has no empty value to test, so this flag tells whether it exists. The
    // first RecordStart makes it, it stays between recordings, and Close deletes it.
    bool m_captureLockMade;
    CRITICAL_SECTION m_captureLock;
    UINT m_captureTimer;
    volatile LONG m_captureTicks; // ticks inside the step
    // The rate the recording was opened with, which is the endpoint's mix rate when the sound's
    // own format was not accepted.
    int32_t m_recordRate;
    int32_t m_recordFormat;
};

// The endpoint property keys the names are read from.
const PROPERTYKEY s_deviceDescription = { { 0xa45c254e, 0xdf1c, 0x4efd, { 0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0 } }, 2 };
const PROPERTYKEY s_interfaceName = { { 0x026e516e, 0xb814, 0x414b, { 0x83, 0xcd, 0x85, 0x6d, 0x6f, 0xef, 0x48, 0x22 } }, 2 };
constexpr HRESULT NOT_FOUND = (HRESULT)0x80070490;
const GUID s_subtypePcm = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
const GUID s_subtypeFloat = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };

// The state begins at the next multiple of 16 after the base: a base of 200 bytes puts it at 208.
// State and the m_size in MakeDescription must use the same offset, or they would disagree about
// where the object ends.
size_t StateOffset () {
    return (sizeof(Output) + 15) & ~(size_t)15;
}

OutputWASAPI * State (OutputState * state) {
    Output * output = OutputFromState(state);
    return output ? reinterpret_cast<OutputWASAPI *>(reinterpret_cast<char *>(output) + StateOffset()) : nullptr;
}

// Drops the reference and clears the pointer, so a second call on the same pointer does nothing.
// The close functions lean on this to run after a start that got only halfway.
template <class T>
void Release (T *& p) {
    if (p)
        p->Release();
    p = nullptr;
}

OvraResult InitCom (OutputWASAPI * s) {
    if (s->m_comInitialised)
        return ResultOk;
    // S_FALSE, for COM already initialised on this thread, also counts as success and needs its
    // own CoUninitialize.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A thread already in another apartment keeps it: the client is free
    // threaded either way.
    if (SUCCEEDED(hr))
        s->m_comInitialised = true;
    return ResultOk;
}

// Builds "description (interface)", such as "Speakers (USB Audio)". out must hold
// WASAPI_NAME_CHARS bytes; it stays empty when the store can't be opened, and a longer name is
// cut.
void ReadName (IMMDevice * device, char * out) {
    out[0] = 0;
    IPropertyStore * store = nullptr;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &store)))
        return;
    PROPVARIANT description, name;
    // Both start as VT_EMPTY, so a value that can't be read falls through to the empty string
    // below, and clearing it is still valid.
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
    // GetId allocates the string and leaves it to the caller to free, whether or not it was
    // copied.
    CoTaskMemFree(id);
    return fits;
}

// One data flow's endpoints: the default one of the console role first,
// then every active one named otherwise.
OvraResult EnumerateFlow (IMMDeviceEnumerator * enumerator, EDataFlow flow, WasapiDevice * list, int32_t * outCount) {
    *outCount = 0;
    IMMDevice * device = nullptr;
    // NOT_FOUND only means that there is no default endpoint, and the list may still get active
    // ones below. Any other failure ends the enumeration.
    HRESULT hr = enumerator->GetDefaultAudioEndpoint(flow, eConsole, &device);
    if (SUCCEEDED(hr)) {
        if (CopyId(device, list[0].m_id)) {
            ReadName(device, list[0].m_name);
            *outCount = 1;
        }
        Release(device);
    } else if (hr != NOT_FOUND) {
        return ResultOutputInit;
    }
    IMMDeviceCollection * devices = nullptr;
    if (FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, &devices)))
        return ResultOutputInit;
    UINT count = 0;
    devices->GetCount(&count);
    for (UINT i = 0; i < count && *outCount < WASAPI_DEVICES; ++i) {
        if (FAILED(devices->Item(i, &device)))
            continue;
        // The next free entry doubles as scratch space: it is filled first and kept only if the
        // count goes up, else the next device overwrites it. The loop's bound keeps the index
        // inside the list.
        WasapiDevice & entry = list[*outCount];
        if (CopyId(device, entry.m_id)) {
            ReadName(device, entry.m_name);
            // The default endpoint turns up again in this collection and is dropped by its equal
            // name. With no default listed, the first active endpoint is taken as it is and
            // becomes the entry that later ones are compared with.
            if (*outCount == 0 || strcmp(entry.m_name, list[0].m_name) != 0)
                ++*outCount;
        }
        Release(device);
    }
    devices->Release();
    return ResultOk;
}

OvraResult Enumerate (OutputWASAPI * s) {
    InitCom(s);
    s->m_renderCount = 0;
    s->m_captureCount = 0;
    IMMDeviceEnumerator * enumerator = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&enumerator))))
        return RESULT_NO_ENUMERATOR;
    OvraResult result = EnumerateFlow(enumerator, eRender, s->m_render, &s->m_renderCount);
    if (result == ResultOk)
        result = EnumerateFlow(enumerator, eCapture, s->m_capture, &s->m_captureCount);
    enumerator->Release();
    if (result != ResultOk)
        return result;
    s->m_enumerated = true;
    return ResultOk;
}

// Gate in front of each use of the lists. Both flags must hold, so clearing m_driversRead on the
// output, or m_enumerated as Close does, brings a fresh enumeration; a failed one is tried again
// on the next call.
OvraResult EnsureEnumerated (OutputState * state) {
    OutputWASAPI * s = State(state);
    Output * output = OutputFromState(state);
    if (s->m_enumerated && output->m_driversRead)
        return ResultOk;
    OvraResult result = Enumerate(s);
    output->m_driversRead = result == ResultOk;
    return result;
}

// Finds the endpoint again by its stored id, since no IMMDevice is kept. On success the caller
// owns the client and must release it.
OvraResult Activate (const WasapiDevice & endpoint, IAudioClient ** outClient) {
    IMMDeviceEnumerator * enumerator = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&enumerator))))
        return ResultOutputInit;
    IMMDevice * device = nullptr;
    HRESULT hr = enumerator->GetDevice(endpoint.m_id, &device);
    enumerator->Release();
    if (FAILED(hr))
        return ResultOutputInit;
    hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void **>(outClient));
    device->Release();
    return SUCCEEDED(hr) ? ResultOk : ResultOutputInit;
}

// The endpoint's client and its mix format's channels and rate; no client
// on a failure.
OvraResult ActivateWithMix (const WasapiDevice & endpoint, IAudioClient ** outClient, int * outChannels, DWORD * outRate) {
    OvraResult result = Activate(endpoint, outClient);
    if (result != ResultOk)
        return result;
    WAVEFORMATEX * mix = nullptr;
    if (FAILED((*outClient)->GetMixFormat(&mix))) {
        Release(*outClient);
        return ResultOutputInit;
    }
    *outChannels = mix->nChannels;
    *outRate = mix->nSamplesPerSec;
    // GetMixFormat allocates the structure for the caller, so the two values are copied out before
    // it is freed.
    CoTaskMemFree(mix);
    return ResultOk;
}

// The extensible description of channels of the library's format 1..5.
WAVEFORMATEXTENSIBLE DescribeFormat (int format, int channels, DWORD rate) {
    // Indexed by format, entry 0 being only a filler; callers check the range 1..5 first. Formats
    // 4 and 5 share a width, so the sub format below is what separates float from integer samples.
    static const int s_bits[] = { 0, 8, 16, 24, 32, 32 };
    WAVEFORMATEXTENSIBLE wave = {};
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.nChannels = (WORD)channels;
    wave.Format.wBitsPerSample = (WORD)s_bits[format];
    wave.Format.cbSize = 22;
    wave.Format.nSamplesPerSec = rate;
    // A whole frame in bytes, needed by the next line: 2 channels of 16 bits make 4, which at
    // 48000 Hz gives 192000 bytes a second.
    wave.Format.nBlockAlign = (WORD)(channels * s_bits[format] / 8);
    wave.Format.nAvgBytesPerSec = rate * wave.Format.nBlockAlign;
    wave.Samples.wValidBitsPerSample = (WORD)s_bits[format];
    wave.dwChannelMask = 0;
    wave.SubFormat = format == FormatPcmFloat ? s_subtypeFloat : s_subtypePcm;
    return wave;
}

// What the client says of the format; a shared-mode client's closest
// match is not used.
HRESULT AskFormat (IAudioClient * client, AUDCLNT_SHAREMODE share, const WAVEFORMATEX * format) {
    WAVEFORMATEX * closest = nullptr;
    // Shared mode wants a place for a closest match and may allocate one; exclusive mode takes
    // null there. S_FALSE reports a near match only, so callers can't test the answer with
    // SUCCEEDED.
    HRESULT hr = client->IsFormatSupported(share, format, share == AUDCLNT_SHAREMODE_EXCLUSIVE ? nullptr : &closest);
    if (closest)
        CoTaskMemFree(closest);
    return hr;
}

// Initialises the client for the format over duration (100 ns units),
// with the device's minimum period in exclusive mode; its default period
// comes out. A format refused answers unsupported.
OvraResult InitializeClient (IAudioClient * client, AUDCLNT_SHAREMODE share, REFERENCE_TIME duration, const WAVEFORMATEX * format, OvraResult unsupported, REFERENCE_TIME * outDefaultPeriod) {
    REFERENCE_TIME minimumPeriod = 0;
    if (FAILED(client->GetDevicePeriod(outDefaultPeriod, &minimumPeriod)))
        return ResultOutputInit;
    // The period may be given in exclusive mode only; shared mode requires 0 here.
    HRESULT hr = client->Initialize(share, 0, duration, share == AUDCLNT_SHAREMODE_EXCLUSIVE ? minimumPeriod : 0, format, nullptr);
    if (FAILED(hr))
        return hr == AUDCLNT_E_UNSUPPORTED_FORMAT ? unsupported : ResultOutputInit;
    return ResultOk;
}

// The count of one flow's endpoints (render or capture), enumerated once.
OvraResult FlowCount (OutputState * state, bool capture, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    *outCount = 0;
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    *outCount = capture ? State(state)->m_captureCount : State(state)->m_renderCount;
    return ResultOk;
}

// The name and GUID of one flow's endpoint.
OvraResult FlowDriverInfo (OutputState * state, bool capture, int index, char * name, int nameLength, void * outGuid) {
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    OutputWASAPI * s = State(state);
    const int32_t count = capture ? s->m_captureCount : s->m_renderCount;
    if (index < 0 || index >= count)
        return ResultInvalidParameter;
    const WasapiDevice & device = capture ? s->m_capture[index] : s->m_render[index];
    if (name && nameLength > 0) {
        // strncpy adds no terminator when it cuts: with a nameLength of 8 it copies at most 7
        // characters, and the next line sets the eighth to zero.
        strncpy(name, device.m_name, (size_t)nameLength - 1);
        name[nameLength - 1] = 0;
    }
    // An id that is not in the expected form gives a GUID of zeros and no error.
    if (outGuid && !WasapiGuidFromEndpointId(device.m_id, static_cast<GUID *>(outGuid)))
        memset(outGuid, 0, sizeof(GUID));
    return ResultOk;
}

OvraResult GetNumDrivers (OutputState * state, int * outCount) {
    return FlowCount(state, false, outCount);
}

OvraResult GetDriverInfo (OutputState * state, int index, char * name, int nameLength, void * outGuid) {
    return FlowDriverInfo(state, false, index, name, nameLength, outGuid);
}

// Opens a temporary client just to read the mix format. Minimum and maximum rate are both the mix
// rate, and a channel count whose mode is not 3, 5 or 6 is reported as mode 2.
OvraResult GetDriverCapsEx (OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate, int * outSpeakerMode) {
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    OutputWASAPI * s = State(state);
    if (index < 0 || index >= s->m_renderCount)
        return ResultInvalidParameter;
    IAudioClient * client = nullptr;
    int channels = 0;
    DWORD rate = 0;
    if ((result = ActivateWithMix(s->m_render[index], &client, &channels, &rate)) != ResultOk)
        return result;
    client->Release();
    int mode = SpeakerModeOfChannels(channels);
    if (outSpeakerMode)
        *outSpeakerMode = mode == 3 || mode == 5 || mode == 6 ? mode : 2;
    if (outMinRate)
        *outMinRate = (int)rate;
    if (outMaxRate)
        *outMaxRate = (int)rate;
    if (outCaps)
        *outCaps = channels > 2 ? 252 : 248;
    return ResultOk;
}

// Null pointers are skipped, so InitEx may call this after any partial set-up. A running timer
// must be stopped first, because its ticks use these clients.
void CloseClients (OutputWASAPI * s) {
    Release(s->m_clock);
    Release(s->m_renderClient);
    Release(s->m_client);
}

// Opens the endpoint with its own channel count and the caller's sample format, and writes the
// rate and speaker mode in use back through the pointers. Once the client exists, each failure
// goes through CloseClients, so no half-open client stays in the state.
OvraResult InitEx (OutputState * state, int driver, uint32_t flags, int * ioRate, int, int * ioFormat, int * ioSpeakerMode, int dspBufferLength, int dspBufferCount, uint32_t, uint32_t, void *) {
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    OutputWASAPI * s = State(state);
    if (s->m_renderCount == 0 || driver < 0 || driver >= s->m_renderCount)
        return ResultOutputInit;
    s->m_exclusive = (flags & INIT_EXCLUSIVE) != 0;
    int channels = 0;
    DWORD mixRate = 0;
    if ((result = ActivateWithMix(s->m_render[driver], &s->m_client, &channels, &mixRate)) != ResultOk)
        return result;
    // The mode is replaced only if the caller gave a nonzero one and the endpoint's channel count
    // has a mode of its own.
    if (ioSpeakerMode && *ioSpeakerMode != 0 && SpeakerModeOfChannels(channels) != 0)
        *ioSpeakerMode = SpeakerModeOfChannels(channels);
    const int format = *ioFormat;
    if (format < 1 || format > 5) {
        CloseClients(s);
        return ResultOutputFormat;
    }
    WAVEFORMATEXTENSIBLE wave = DescribeFormat(format, channels, (DWORD)*ioRate);
    AUDCLNT_SHAREMODE share = s->m_exclusive ? AUDCLNT_SHAREMODE_EXCLUSIVE : AUDCLNT_SHAREMODE_SHARED;
    // The channels already match the endpoint, so only the rate is adjusted: a request for 44100
    // that is not accepted on a 48000 mix goes on at 48000 in the same sample format. The block
    // align does not depend on the rate and stays.
    HRESULT hr = AskFormat(s->m_client, share, &wave.Format);
    if (hr == AUDCLNT_E_UNSUPPORTED_FORMAT || hr == S_FALSE) {
        *ioRate = (int)mixRate;
        wave.Format.nSamplesPerSec = mixRate;
        wave.Format.nAvgBytesPerSec = mixRate * wave.Format.nBlockAlign;
    }
    REFERENCE_TIME defaultPeriod = 0;
    // Has to come after the rate is settled, because the duration is computed from *ioRate: the
    // same number of frames lasts longer at a lower rate.
    if ((result = InitializeClient(s->m_client, share, WasapiBufferDuration(dspBufferLength, dspBufferCount, *ioRate), &wave.Format, ResultOutputFormat, &defaultPeriod)) != ResultOk) {
        CloseClients(s);
        return result;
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
    // With the silent flag the data needs no writing. The buffer then counts as full, so Lock
    // finds no room until the device has played some of it.
    if (FAILED(s->m_renderClient->GetBuffer(frames, &data)) || FAILED(s->m_renderClient->ReleaseBuffer(frames, AUDCLNT_BUFFERFLAGS_SILENT))) {
        CloseClients(s);
        return ResultOutputInit;
    }
    s->m_initialised = true;
    return ResultOk;
}

OvraResult GetRecordNumDrivers (OutputState * state, int * outCount) {
    return FlowCount(state, true, outCount);
}

OvraResult GetRecordDriverInfo (OutputState * state, int index, char * name, int nameLength, void * outGuid) {
    return FlowDriverInfo(state, true, index, name, nameLength, outGuid);
}

OvraResult GetRecordDriverCaps (OutputState * state, int index, uint32_t * outCaps, int * outMinRate, int * outMaxRate) {
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    OutputWASAPI * s = State(state);
    if (index < 0 || index >= s->m_captureCount)
        return ResultInvalidParameter;
    IAudioClient * client = nullptr;
    int channels = 0;
    DWORD rate = 0;
    if ((result = ActivateWithMix(s->m_capture[index], &client, &channels, &rate)) != ResultOk)
        return result;
    client->Release();
    if (outMinRate)
        *outMinRate = (int)rate;
    if (outMaxRate)
        *outMaxRate = (int)rate;
    if (outCaps)
        *outCaps = channels > 2 ? 252 : 248;
    return ResultOk;
}

// Once ticks may run, this must be called with m_captureLock held, since CaptureStep uses the same
// pointers and ring.
void CloseCapture (OutputWASAPI * s) {
    Release(s->m_captureClient);
    Release(s->m_captureAudioClient);
    OVRA_FREE(s->m_captureRing);
    s->m_captureRing = nullptr;
}

// Copies the packets waiting into the ring. A tick that waited on the lock
// while the recording stopped finds no clients and does nothing.
void CaptureStep (OutputWASAPI * s) {
    if (!s->m_mmcssRegistered) {
        // Marked before the attempt, so a system without the library is not asked again at each
        // tick.
        s->m_mmcssRegistered = true;
        if (HMODULE avrt = LoadLibraryA("avrt.dll")) {
            using Register = HANDLE(WINAPI *)(LPCSTR, LPDWORD);
            if (auto fn = reinterpret_cast<Register>(reinterpret_cast<void *>(GetProcAddress(avrt, "AvSetMmThreadCharacteristicsA")))) {
                DWORD task = 0;
                fn("Pro Audio", &task);
            }
            FreeLibrary(avrt);
        }
    }
    if (!s->m_captureClient || !s->m_captureRing || s->m_captureRingFrames == 0)
        return;
    UINT32 packet = 0;
    if (FAILED(s->m_captureClient->GetNextPacketSize(&packet)))
        return;
    const uint32_t frameBytes = s->m_captureFrameBytes;
    // Nonzero only for mono from stereo, where a ring frame is one sample and a packet frame two.
    // With 16-bit samples frameBytes is 2 and the source step 4, so frame 3 of a packet is read
    // from byte 12.
    const uint32_t sample = s->m_monoFromStereo ? frameBytes : 0;
    while (packet != 0) {
        BYTE * data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        if (FAILED(s->m_captureClient->GetBuffer(&data, &frames, &flags, nullptr, nullptr)))
            return;
        for (UINT32 f = 0; f < frames; ++f) {
            // Wrapped frame by frame, since a packet may cross the ring's end: with 480 frames and
            // a write position of 470, a packet's eleventh frame lands at 0, and a packet of 20
            // leaves the position at 10.
            uint8_t * to = s->m_captureRing + (size_t)((s->m_captureWrite + f) % s->m_captureRingFrames) * frameBytes;
            // Mono from stereo: each frame's first channel.
            const BYTE * from = data + (size_t)f * (sample ? 2 * sample : frameBytes);
            if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
                memset(to, 0, frameBytes);
            else
                memcpy(to, from, frameBytes);
        }
        s->m_captureWrite = (s->m_captureWrite + frames) % s->m_captureRingFrames;
        // A packet must go back before the next one can be fetched. The new size is 0 when none is
        // waiting, which ends the loop.
        if (FAILED(s->m_captureClient->ReleaseBuffer(frames)) || FAILED(s->m_captureClient->GetNextPacketSize(&packet)))
            return;
    }
}

// The counter goes up before the wait for the lock and down after leaving it, so it also covers a
// tick that is still blocked. RecordStop relies on this order.
void CALLBACK CaptureTick (UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto * s = reinterpret_cast<OutputWASAPI *>(user);
    InterlockedIncrement(&s->m_captureTicks);
    EnterCriticalSection(&s->m_captureLock);
    CaptureStep(s);
    LeaveCriticalSection(&s->m_captureLock);
    InterlockedDecrement(&s->m_captureTicks);
}

// Stops the timer, then takes the clients and the ring away under the lock. It returns ResultOk
// when nothing is recording too, so RecordStart can use it both to end an earlier recording and to
// undo a failed start.
OvraResult RecordStop (OutputState * state) {
    OutputWASAPI * s = State(state);
    if (s->m_captureTimer) {
        timeKillEvent(s->m_captureTimer);
        s->m_captureTimer = 0;
    }
    if (!s->m_captureLockMade)
        return ResultOk;
    EnterCriticalSection(&s->m_captureLock);
    if (s->m_captureAudioClient)
        s->m_captureAudioClient->Stop();
    CloseCapture(s);
    // Left before the wait below: a tick blocked on the lock could not finish while this thread
    // held it, and the wait would never end. The exchange of 0 for 0 is only an atomic read.
    LeaveCriticalSection(&s->m_captureLock);
    // A tick already dispatched leaves before the lock may go.
    while (InterlockedCompareExchange(&s->m_captureTicks, 0, 0) != 0)
        Sleep(1);
    return ResultOk;
}

// Opens a capture endpoint for the sound's format and starts filling the ring; the sound only
// describes the format here and gets no data. target must point at a SoundI, which the static_cast
// can't check.
OvraResult RecordStart (OutputState * state, int index, void * target, int) {
    auto * sound = static_cast<SoundI *>(target);
    auto * sample = dynamic_cast<SoundSample *>(sound);
    if (!sound || !sample || !sample->m_sample)
        return ResultInvalidParameter;
    OvraResult result = EnsureEnumerated(state);
    if (result != ResultOk)
        return result;
    OutputWASAPI * s = State(state);
    if (s->m_captureCount == 0 || index < 0 || index >= s->m_captureCount)
        return ResultOutputInit;
    const int format = (int)sound->m_format;
    if (format < 1 || format > 5 || sound->m_channels < 1)
        return ResultFormat;
    // Must exist before the timer's first tick, which enters it without a test.
    if (!s->m_captureLockMade) {
        InitializeCriticalSection(&s->m_captureLock);
        s->m_captureLockMade = true;
    }
    // One recording at a time: an earlier one ends here, even if opening the new client then
    // fails.
    RecordStop(state);
    IAudioClient * client = nullptr;
    int mixChannels = 0;
    DWORD mixRate = 0;
    if ((result = ActivateWithMix(s->m_capture[index], &client, &mixChannels, &mixRate)) != ResultOk)
        return result;
    const int channels = sound->m_channels;
    DWORD rate = (DWORD)sound->m_defaultFrequency;
    WAVEFORMATEXTENSIBLE wave = DescribeFormat(format, channels, rate);
    bool monoFromStereo = false;
    // Anything but an exact match falls back to the mix rate, S_FALSE included. Mono on a stereo
    // endpoint is opened with 2 channels: 16-bit mono at 44100 against a stereo mix at 48000
    // becomes 16-bit stereo at 48000, of which CaptureStep keeps the first channel.
    if (AskFormat(client, AUDCLNT_SHAREMODE_SHARED, &wave.Format) != S_OK) {
        monoFromStereo = channels == 1 && mixChannels == 2;
        if (mixRate != rate)
            rate = mixRate;
        wave = DescribeFormat(format, monoFromStereo ? 2 : channels, rate);
    }
    REFERENCE_TIME defaultPeriod = 0;
    // 5000000 units of 100 ns ask for half a second, 24000 frames at 48000 Hz. The size granted is
    // read back below and sizes the ring.
    if ((result = InitializeClient(client, AUDCLNT_SHAREMODE_SHARED, 5000000, &wave.Format, ResultFormat, &defaultPeriod)) != ResultOk) {
        client->Release();
        return result;
    }
    UINT32 frames = 0;
    IAudioCaptureClient * capture = nullptr;
    if (FAILED(client->GetBufferSize(&frames)) || frames == 0 || FAILED(client->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void **>(&capture)))) {
        client->Release();
        return ResultOutputInit;
    }
    // The ring holds the sound's own frames.
    const uint32_t frameBytes = DescribeFormat(format, channels, rate).Format.nBlockAlign;
    auto * ring = static_cast<uint8_t *>(OVRA_ALLOC(frameBytes * frames));
    if (!ring) {
        capture->Release();
        client->Release();
        return ResultOutOfMemory;
    }
    memset(ring, 0, (size_t)frameBytes * frames);
    // From here on the state owns the client, the capture service and the ring, so the failures
    // below undo through RecordStop and not by local releases. Under the lock, a tick sees either
    // none of these fields changed or all of them.
    EnterCriticalSection(&s->m_captureLock);
    s->m_captureAudioClient = client;
    s->m_captureClient = capture;
    s->m_captureRing = ring;
    s->m_captureFrameBytes = frameBytes;
    s->m_captureRingFrames = frames;
    s->m_captureWrite = 0;
    s->m_monoFromStereo = monoFromStereo;
    s->m_recordRate = (int32_t)rate;
    s->m_recordFormat = format;
    // From 100 ns units to milliseconds: 100000 becomes 10.0.
    s->m_capturePeriod = (float)defaultPeriod * 0.0001f;
    LeaveCriticalSection(&s->m_captureLock);
    UINT period = (UINT)s->m_capturePeriod;
    // The cast drops the fraction, so 10.16 ms becomes 10, and a period under 1 ms is raised to 1.
    // The fields are set by now because the first tick may come at once.
    s->m_captureTimer = timeSetEvent(period ? period : 1, 0, CaptureTick, reinterpret_cast<DWORD_PTR>(s), TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
    if (!s->m_captureTimer) {
        RecordStop(state);
        return ResultOutputInit;
    }
    if (FAILED(client->Start())) {
        RecordStop(state);
        return ResultOutputInit;
    }
    return ResultOk;
}

// Answers in frames, while RecordLock takes its offset in bytes: position 100 with 4-byte frames
// is offset 400.
OvraResult GetRecordPosition (OutputState * state, uint32_t * outPosition) {
    if (!outPosition)
        return ResultInvalidParameter;
    *outPosition = State(state)->m_captureWrite;
    return ResultOk;
}

// Gives pointers into the ring itself, not a copy, so they end when RecordStop frees it. A range
// past the end is split: in a ring of 4000 bytes, offset 3600 and length 800 give 400 bytes there
// and 400 from the ring's start.
OvraResult RecordLock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputWASAPI * s = State(state);
    if (!outPtr1 || !outLen1)
        return ResultInvalidParameter;
    *outPtr1 = nullptr;
    *outLen1 = 0;
    if (outPtr2)
        *outPtr2 = nullptr;
    if (outLen2)
        *outLen2 = 0;
    const uint32_t bytes = s->m_captureFrameBytes * s->m_captureRingFrames;
    if (!s->m_captureRing || offset >= bytes)
        return ResultInvalidParameter;
    // With the length capped at the ring's size, the wrapped part ends at or before offset and
    // can't overlap the first.
    if (length > bytes)
        length = bytes;
    *outPtr1 = s->m_captureRing + offset;
    if (offset + length > bytes) {
        *outLen1 = bytes - offset;
        if (outPtr2)
            *outPtr2 = s->m_captureRing;
        if (outLen2)
            *outLen2 = length - *outLen1;
    } else {
        *outLen1 = length;
    }
    return ResultOk;
}

// The order matters: recording ends before its lock is deleted, the timer stops before the clients
// its ticks use are released, and COM is left only once those references are gone. Clearing
// m_enumerated makes the next query list the endpoints again.
OvraResult Close (OutputState * state) {
    OutputWASAPI * s = State(state);
    RecordStop(state);
    if (s->m_captureLockMade)
        DeleteCriticalSection(&s->m_captureLock);
    s->m_captureLockMade = false;
    s->m_captureCount = 0;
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

// Hands out the render client without adding a reference, so it is borrowed and ends with Close;
// null while no client is open.
OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = State(state)->m_renderClient;
    return ResultOk;
}

// More than a query: besides reporting the play position in frames, it may move the timer's fill
// block.
OvraResult GetPosition (OutputState * state, uint32_t * outPosition) {
    OutputWASAPI * s = State(state);
    Output * output = OutputFromState(state);
    SystemI * system = output->m_system;
    UINT64 frequency = 0, position = 0;
    if (!s->m_clock || FAILED(s->m_clock->GetFrequency(&frequency)) || FAILED(s->m_clock->GetPosition(&position, nullptr)) || frequency == 0 || s->m_bufferFrames == 0)
        return ResultOutputDriverCall;
    // Position over frequency is the time played in seconds. Multiplying first keeps the fraction:
    // 960000 at a frequency of 192000 is 5 s, or 240000 frames at 48000 Hz, and in a buffer of
    // 4096 frames that is position 2432.
    uint64_t frames = (uint64_t)position * (uint64_t)system->m_outputRate / frequency;
    *outPosition = (uint32_t)(frames % s->m_bufferFrames);
    UINT32 padding = 0;
    if (FAILED(s->m_client->GetCurrentPadding(&padding)))
        return ResultOutputDriverCall;
    if (padding == 0) {
        // The device ran dry: fill from the block after the one it is at.
        int32_t blocks = system->m_dspBufferTotal / system->m_dspBufferLength;
        // With 4 blocks of 1024 and position 2432 the device is at block 2, so the tick that asked
        // goes on to fill 3, 0 and 1. A fill block equal to the play block would end its loop with
        // nothing written.
        s->m_timer.m_fillBlock = (int32_t)(((*outPosition / (uint32_t)system->m_dspBufferLength) % (uint32_t)blocks + 1) % (uint32_t)blocks);
    }
    return ResultOk;
}

// The offset is ignored: a render client hands out just the next stretch to write, so there is no
// second part. Without room the call still succeeds, with a null pointer and length 0, and the
// tick moves on to the next block.
OvraResult Lock (OutputState * state, uint32_t, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputWASAPI * s = State(state);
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
    // Both sides count frames: 4096 bytes of 4-byte frames are 1024. The comparison is strict, so
    // a block is granted only when more than its own size is free.
    if (frames < s->m_bufferFrames - padding) {
        BYTE * data = nullptr;
        if (FAILED(s->m_renderClient->GetBuffer(frames, &data)))
            return ResultOutputDriverCall;
        *outPtr1 = data;
        *outLen1 = length;
    }
    return ResultOk;
}

// Completes the GetBuffer made in Lock and hands the written frames to the device. After a Lock
// without room len1 is 0 and zero frames are released.
OvraResult Unlock (OutputState * state, void *, void *, uint32_t len1, uint32_t) {
    OutputWASAPI * s = State(state);
    if (!s->m_frameBytes)
        return ResultOk;
    return SUCCEEDED(s->m_renderClient->ReleaseBuffer(len1 / s->m_frameBytes, 0)) ? ResultOk : ResultOutputDriverCall;
}

// Needs a successful InitEx, since m_client is used directly. The silence queued there is what the
// device plays first.
OvraResult Start (OutputState * state) {
    OutputWASAPI * s = State(state);
    OvraResult result = OutputTimerStart(OutputFromState(state), &s->m_timer);
    if (result != ResultOk)
        return result;
    return SUCCEEDED(s->m_client->Start()) ? ResultOk : ResultOutputDriverCall;
}

OvraResult Stop (OutputState * state) {
    OutputWASAPI * s = State(state);
    if (!s->m_initialised)
        return ResultOk;
    // The timer goes first: stopping it waits for a running tick, so none is between Lock and
    // Unlock when the client stops.
    OutputTimerStop(&s->m_timer);
    return SUCCEEDED(s->m_client->Stop()) ? ResultOk : ResultOutputDriverCall;
}

// Starting from zeros leaves unset callbacks null, which OutputTimerTick tests for before it calls
// the position, lock and unlock ones.
OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra WASAPI Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 0;
    d.m_type = 9;
    d.m_size = (uint32_t)(StateOffset() + sizeof(OutputWASAPI));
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
    d.m_getRecordNumDrivers = GetRecordNumDrivers;
    d.m_getRecordDriverInfo = GetRecordDriverInfo;
    d.m_getRecordDriverCaps = GetRecordDriverCaps;
    d.m_recordStart = RecordStart;
    d.m_recordStop = RecordStop;
    d.m_getRecordPosition = GetRecordPosition;
    d.m_recordLock = RecordLock;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

const OutputDescription * OutputWasapiDescription () {
    return &s_description;
}

// Parses the GUID in the second pair of braces by fixed positions. The characters inside the first
// pair are not checked, and text after the 55th character is ignored. outGuid is written only on
// success.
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
    // Reads hex characters of either case from at, the most significant first: "1f" gives 1, then
    // 1 << 4 | 15 = 31. More than 8 digits would not fit v; the calls below ask for 8, 4 or 2.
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
    // Where each byte's two digits begin; the list goes from 39 to 42 to pass the dash at 41.
    // Data4 is a byte array, so its bytes are taken in text order.
    static const int s_bytes[] = { 37, 39, 42, 44, 46, 48, 50, 52 };
    for (int i = 0; i < 8; ++i) {
        if (!hex(s_bytes[i], 2, &v))
            return false;
        guid.Data4[i] = (uint8_t)v;
    }
    *outGuid = guid;
    return true;
}

// Length of the whole buffer in 100 ns units: 4 blocks of 1024 frames at 48000 Hz give 853333,
// about 85.3 ms. The cast comes first because the product passes 32 bits, and dividing last loses
// less than one unit. A rate of zero or less gives 0.
int64_t WasapiBufferDuration (int blockLength, int blockCount, int rate) {
    return rate > 0 ? (int64_t)blockLength * blockCount * 10000000 / rate : 0;
}

} // namespace ovra

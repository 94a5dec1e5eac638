// What the shared-mode audio client of this machine does: the render
// endpoints, the default one's mix format, shared-mode initialisation for
// a ring of 1024-frame blocks (4, 6 and 8 of them), and the clock and the
// padding read every 10 ms for a second of real time while silence is
// written. Every call is printed with its HRESULT; the first failure ends
// the part it belongs to.
//   wasapi_probe.exe
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdio>
#include <initializer_list>

namespace {

// The name is padded to 44 columns so the results line up. FAILED tests the sign bit, so a success
// code other than S_OK, such as S_FALSE, prints its value without the mark.
void Say (const char * what, HRESULT hr) {
    printf("%-44s 0x%08lx%s\n", what, (unsigned long)hr, FAILED(hr) ? "  FAILED" : "");
}

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing. Null is accepted, which lets the clean-up run over interfaces that were never obtained.
template <class T>
void Release (T *& p) {
    if (p)
        p->Release();
    p = nullptr;
}

void Endpoints (IMMDeviceEnumerator * enumerator) {
    IMMDeviceCollection * devices = nullptr;
    HRESULT hr = enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &devices);
    Say("EnumAudioEndpoints(eRender, ACTIVE)", hr);
    if (FAILED(hr))
        return;
    // The count starts at 0 and GetCount is not reported, so a failed call shows as an empty list.
    UINT count = 0;
    devices->GetCount(&count);
    printf("render endpoints: %u\n", count);
    for (UINT i = 0; i < count; ++i) {
        IMMDevice * device = nullptr;
        // An endpoint that cannot be fetched is skipped; the ones after it are still listed.
        if (FAILED(devices->Item(i, &device)))
            continue;
        LPWSTR id = nullptr;
        if (SUCCEEDED(device->GetId(&id))) {
            printf("  %u: id \"%ls\" (%u characters)\n", i, id, (unsigned)wcslen(id));
            // GetId allocates the string with the COM allocator, so the caller has to give it back
            // this way.
            CoTaskMemFree(id);
        }
        Release(device);
    }
    Release(devices);
}

// Runs one complete trial with a client of its own. A client can be initialised only once, so each
// ring size needs a fresh one from Activate.
void Play (IMMDevice * device, int blocks) {
    printf("-- shared init, 1024 x %d frames\n", blocks);
    IAudioClient * client = nullptr;
    HRESULT hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void **>(&client));
    Say("IMMDevice::Activate(IAudioClient)", hr);
    if (FAILED(hr))
        return;
    WAVEFORMATEX * format = nullptr;
    hr = client->GetMixFormat(&format);
    Say("GetMixFormat", hr);
    if (FAILED(hr)) {
        Release(client);
        return;
    }
    printf("mix format: tag 0x%04x, %u channels, %lu Hz, %u bits, block %u, extra %u", format->wFormatTag, format->nChannels, format->nSamplesPerSec, format->wBitsPerSample, format->nBlockAlign, format->cbSize);
    // The longer record may be read only when the tag announces it and the extra bytes are really
    // there; a plain WAVEFORMATEX ends before the mask and the subformat.
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22) {
        auto * ext = reinterpret_cast<WAVEFORMATEXTENSIBLE *>(format);
        // The first field of the subformat GUID carries the classic format tag, so comparing that
        // field is enough to recognise float samples.
        printf(", mask 0x%lx, valid %u, float %d", ext->dwChannelMask, ext->Samples.wValidBitsPerSample, ext->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT);
    }
    printf("\n");
    REFERENCE_TIME period = 0, minimum = 0;
    Say("GetDevicePeriod", client->GetDevicePeriod(&period, &minimum));
    // REFERENCE_TIME counts units of 100 ns, 10000 to the millisecond: a period of 100000 prints
    // as 10.000 ms.
    printf("device period %.3f ms, minimum %.3f ms\n", period / 10000.0, minimum / 10000.0);
    // Frames turned into 100 ns units. Four blocks are 4096 frames, which at 48000 Hz gives 853333
    // units, about 85.3 ms. The leading double keeps the product out of int, where 10000000 * 1024
    // would already overflow.
    REFERENCE_TIME duration = (REFERENCE_TIME)(10000000.0 * 1024 * blocks / format->nSamplesPerSec);
    // With no event flag the client signals nothing, so the loop below has to poll the padding.
    // Shared mode takes a periodicity of 0.
    hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, duration, 0, format, nullptr);
    Say("Initialize(shared, no flags)", hr);
    if (FAILED(hr)) {
        CoTaskMemFree(format);
        Release(client);
        return;
    }
    UINT32 frames = 0;
    // The engine may grant more than was asked for, so everything below works with this size and
    // not with 1024 * blocks.
    Say("GetBufferSize", client->GetBufferSize(&frames));
    REFERENCE_TIME latency = 0;
    Say("GetStreamLatency", client->GetStreamLatency(&latency));
    printf("buffer %u frames (asked %d), stream latency %.3f ms\n", frames, 1024 * blocks, latency / 10000.0);
    IAudioRenderClient * render = nullptr;
    IAudioClock * clock = nullptr;
    Say("GetService(IAudioRenderClient)", client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void **>(&render)));
    Say("GetService(IAudioClock)", client->GetService(__uuidof(IAudioClock), reinterpret_cast<void **>(&clock)));
    UINT64 frequency = 0;
    if (clock)
        Say("IAudioClock::GetFrequency", clock->GetFrequency(&frequency));
    printf("clock frequency %llu\n", (unsigned long long)frequency);
    // Fills the whole buffer before Start, so the stream does not begin on an empty one. The
    // silent flag makes the engine ignore the bytes, and so nothing is stored through data.
    if (render) {
        BYTE * data = nullptr;
        hr = render->GetBuffer(frames, &data);
        Say("GetBuffer(whole buffer)", hr);
        if (SUCCEEDED(hr))
            Say("ReleaseBuffer(silent)", render->ReleaseBuffer(frames, AUDCLNT_BUFFERFLAGS_SILENT));
    }
    hr = client->Start();
    Say("Start", hr);
    LARGE_INTEGER qpf, t0, t;
    QueryPerformanceFrequency(&qpf);
    QueryPerformanceCounter(&t0);
    UINT64 written = frames;
    // Passes 0 to 100 with a 10 ms sleep each cover about a second, and every tenth is printed, 11
    // lines in all. A failed Start skips the loop.
    for (int i = 0; SUCCEEDED(hr) && i <= 100; ++i) {
        UINT32 padding = 0;
        HRESULT hp = client->GetCurrentPadding(&padding);
        UINT64 position = 0, qpc = 0;
        // Without a clock the line still prints, with position 0 and E_POINTER as its result.
        HRESULT hc = clock ? clock->GetPosition(&position, &qpc) : E_POINTER;
        QueryPerformanceCounter(&t);
        double ms = (t.QuadPart - t0.QuadPart) * 1000.0 / qpf.QuadPart;
        // Position is in units of the clock's frequency, not necessarily frames, so it is divided
        // by that frequency to get milliseconds; a frequency of 0 prints 0.0.
        if (i % 10 == 0)
            printf("t %7.1f ms  padding %6u (0x%08lx)  position %8llu = %8.1f ms (0x%08lx)  written %llu\n", ms, padding, (unsigned long)hp, (unsigned long long)position, frequency ? position * 1000.0 / frequency : 0.0, (unsigned long)hc, (unsigned long long)written);
        // Padding is what is still queued, so the difference is the free room: 4096 frames with
        // 3616 queued leave 480. The test also keeps the unsigned subtraction from wrapping and
        // skips a full buffer.
        if (SUCCEEDED(hp) && render && frames > padding) {
            BYTE * data = nullptr;
            UINT32 room = frames - padding;
            // ReleaseBuffer runs only after a successful GetBuffer, and the frames count as
            // written only when both succeed.
            if (SUCCEEDED(render->GetBuffer(room, &data)) && SUCCEEDED(render->ReleaseBuffer(room, AUDCLNT_BUFFERFLAGS_SILENT)))
                written += room;
        }
        Sleep(10);
    }
    Say("Stop", client->Stop());
    // The services came from the client, so they are released before it.
    Release(clock);
    Release(render);
    CoTaskMemFree(format);
    Release(client);
}

} // namespace

int main () {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Say("CoInitializeEx(multithreaded)", hr);
    IMMDeviceEnumerator * enumerator = nullptr;
    hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&enumerator));
    Say("CoCreateInstance(MMDeviceEnumerator)", hr);
    if (FAILED(hr))
        return 1;
    Endpoints(enumerator);
    IMMDevice * device = nullptr;
    hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    Say("GetDefaultAudioEndpoint(eRender, eConsole)", hr);
    // A machine without a default endpoint skips the trials; device is then still null, which
    // Release accepts.
    if (SUCCEEDED(hr)) {
        LPWSTR id = nullptr;
        if (SUCCEEDED(device->GetId(&id))) {
            printf("default: \"%ls\"\n", id);
            CoTaskMemFree(id);
        }
        for (int blocks : { 4, 6, 8 })
            Play(device, blocks);
    }
    Release(device);
    // The interfaces must be gone before CoUninitialize shuts COM down on this thread.
    Release(enumerator);
    CoUninitialize();
    return 0;
}

#include "Ovra/win32/test/asio_standin.h"
#include "Ovra/win32/src/asio/asiodriver.h"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ovra;

namespace {

StandinConfig s_config = { "Ovra Stand-in", 2, 2, { ASIO_INT16, ASIO_INT16, ASIO_INT16, ASIO_INT16 }, 256, 48000.0, false, false, false, true, false };
StandinState s_state = {};
AsioCallbacks s_callbacks = {};

HANDLE s_thread = nullptr;
volatile LONG s_running = 0;

DWORD WINAPI SwitchLoop (void *) {
    const DWORD periodMs = (DWORD)(1000.0 * (double)s_config.m_preferred / s_config.m_rate);
    for (long index = 0; s_running; index ^= 1) {
        Sleep(periodMs ? periodMs : 1);
        if (s_running && s_callbacks.m_bufferSwitch) {
            s_callbacks.m_bufferSwitch(index, 0);
            InterlockedIncrement(&s_state.m_switches);
        }
    }
    return 0;
}

void StopSwitching () {
    if (!s_thread)
        return;
    InterlockedExchange(&s_running, 0);
    WaitForSingleObject(s_thread, INFINITE);
    CloseHandle(s_thread);
    s_thread = nullptr;
}

long Bytes (long type) {
    if (type < 16)
        type += 16;
    return type == ASIO_INT16 ? 2 : type == ASIO_INT24 ? 3
        : type == ASIO_FLOAT64                         ? 8
                                                       : 4;
}

class CStandin : public IAsioDriver {
public:
    CStandin() { ++s_state.m_instances; }
    virtual ~CStandin() { --s_state.m_instances; }
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID riid, void ** out) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, OVRA_STANDIN_CLSID)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef () override { return (ULONG)InterlockedIncrement(&m_references); }
    ULONG STDMETHODCALLTYPE Release () override {
        LONG left = InterlockedDecrement(&m_references);
        if (left == 0) {
            disposeBuffers();
            delete this;
        }
        return (ULONG)left;
    }
    AsioBool init (void *) override { return s_config.m_failInit ? 0 : 1; }
    void getDriverName (char * name) override { std::snprintf(name, 32, "%s", s_config.m_name); }
    long getDriverVersion () override { return 7; }
    void getErrorMessage (char * message) override { std::snprintf(message, 124, "stand-in refused"); }
    AsioError start () override {
        if (s_config.m_failStart)
            return ASIO_NOT_PRESENT;
        ++s_state.m_started;
        if (s_config.m_autoSwitch && !s_thread) {
            InterlockedExchange(&s_running, 1);
            s_thread = CreateThread(nullptr, 0, SwitchLoop, nullptr, 0, nullptr);
        }
        return ASIO_OK;
    }
    AsioError stop () override {
        StopSwitching();
        return ASIO_OK;
    }
    AsioError getChannels (long * inputs, long * outputs) override {
        *inputs = s_config.m_inputs;
        *outputs = s_config.m_outputs;
        return ASIO_OK;
    }
    AsioError getLatencies (long * input, long * output) override {
        *input = *output = s_config.m_preferred;
        return ASIO_OK;
    }
    AsioError getBufferSize (long * minimum, long * maximum, long * preferred, long * granularity) override {
        *minimum = 64;
        *maximum = 2048;
        *preferred = s_config.m_preferred;
        *granularity = -1;
        return ASIO_OK;
    }
    AsioError canSampleRate (AsioSampleRate) override { return ASIO_OK; }
    AsioError getSampleRate (AsioSampleRate * rate) override {
        *rate = s_config.m_rate;
        return ASIO_OK;
    }
    AsioError setSampleRate (AsioSampleRate) override { return ASIO_OK; }
    AsioError getClockSources (void *, long * count) override {
        *count = 0;
        return ASIO_OK;
    }
    AsioError setClockSource (long) override { return ASIO_OK; }
    AsioError getSamplePosition (AsioSamples * position, AsioSamples * systemTime) override {
        *position = {};
        *systemTime = {};
        return ASIO_OK;
    }
    AsioError getChannelInfo (AsioChannelInfo * info) override {
        long index = info->m_isInput ? info->m_channel : s_config.m_inputs + info->m_channel;
        if (index < 0 || index >= s_config.m_inputs + s_config.m_outputs)
            return ASIO_INVALID_PARAMETER;
        info->m_isActive = 1;
        info->m_channelGroup = 0;
        info->m_sampleType = s_config.m_types[index];
        std::snprintf(info->m_name, sizeof(info->m_name), "%s %ld", info->m_isInput ? "In" : "Out", info->m_channel + 1);
        return ASIO_OK;
    }
    AsioError createBuffers (AsioBufferInfo * infos, long count, long size, AsioCallbacks * callbacks) override {
        if (s_config.m_failCreateBuffers || count > OVRA_STANDIN_CHANNELS)
            return ASIO_INVALID_PARAMETER;
        disposeBuffers();
        for (long i = 0; i < count; ++i) {
            long index = infos[i].m_isInput ? infos[i].m_channel : s_config.m_inputs + infos[i].m_channel;
            for (int half = 0; half < 2; ++half) {
                void * buffer = std::calloc((size_t)size, (size_t)Bytes(s_config.m_types[index]));
                infos[i].m_buffers[half] = buffer;
                s_state.m_buffers[i][half] = buffer;
            }
        }
        s_state.m_bufferCount = count;
        s_state.m_bufferSize = size;
        s_callbacks = *callbacks;
        return ASIO_OK;
    }
    AsioError disposeBuffers () override {
        StopSwitching();
        for (long i = 0; i < s_state.m_bufferCount; ++i)
            for (void *& buffer : s_state.m_buffers[i]) {
                std::free(buffer);
                buffer = nullptr;
            }
        s_state.m_bufferCount = 0;
        s_callbacks = {};
        return ASIO_OK;
    }
    AsioError controlPanel () override { return ASIO_OK; }
    AsioError future (long, void *) override { return ASIO_INVALID_PARAMETER; }
    AsioError outputReady () override {
        if (!s_config.m_outputReady)
            return ASIO_NOT_PRESENT;
        ++s_state.m_outputReadyCalls;
        return ASIO_OK;
    }

private:
    LONG m_references = 1;
};

class CFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID riid, void ** out) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef () override { return 2; }
    ULONG STDMETHODCALLTYPE Release () override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance (IUnknown * outer, REFIID riid, void ** out) override {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto * driver = new CStandin();
        HRESULT hr = driver->QueryInterface(riid, out);
        driver->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer (BOOL) override { return S_OK; }
};

CFactory s_factory;

} // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void ** out) {
    if (!IsEqualGUID(clsid, OVRA_STANDIN_CLSID))
        return CLASS_E_CLASSNOTAVAILABLE;
    return s_factory.QueryInterface(riid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}

extern "C" __declspec(dllexport) void StandinConfigure(const StandinConfig * config) {
    s_config = *config;
}

extern "C" __declspec(dllexport) const StandinState * StandinGetState() {
    return &s_state;
}

extern "C" __declspec(dllexport) void StandinSwitch(long index) {
    if (s_callbacks.m_bufferSwitch)
        s_callbacks.m_bufferSwitch(index, 1);
}

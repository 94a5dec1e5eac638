// "Ovra ASIO Output": the driver calls back twice a period; each buffer
// switch mixes one period in float and converts each output channel into
// the driver's sample type in the half-buffer it named, and copies the
// driver's inputs into the record ring.
#include "Ovra/src/ovra_output_builtin.h"
#include "Ovra/src/ovra_sample_software.h"
#include "Ovra/src/ovra_sound_sample.h"
#include "Ovra/src/ovra_systemi.h"
#include "Ovra/win32/src/asio/asiolist.h"
#include <cstring>
#include <new>

namespace ovra {

namespace {

struct OutputASIO {
    AsioDriverList * m_drivers;
    long m_inputs;
    long m_outputs;
    long m_minimum, m_maximum, m_preferred, m_granularity;
    float * m_mix;
    float * m_recordRing;
    uint32_t m_recordWrite;
    uint32_t m_recordFrames;
    bool m_recordLoop;
    volatile bool m_recording;
    SoundI * m_recordTarget;
    AsioCallbacks m_callbacks;
    AsioBufferInfo * m_buffers;
    AsioChannelInfo * m_channels;
    bool m_buffersMade;
    bool m_outputReady;
    // Held while the driver's thread writes the record ring and while the
    // ring is made or freed.
    bool m_recordLockMade;
    CRITICAL_SECTION m_recordLock;
};

// The driver's callbacks carry no context: one ASIO output runs at a time.
Output * s_output = nullptr;

OutputASIO * State (OutputState * state) {
    return static_cast<OutputASIO *>(OutputPluginState(state));
}

OvraResult EnsureDrivers (OutputASIO * s) {
    if (!s->m_drivers)
        s->m_drivers = OvraNew<AsioDriverList>();
    return s->m_drivers ? ResultOk : ResultOutOfMemory;
}

OvraResult GetNumDrivers (OutputState * state, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    OutputASIO * s = State(state);
    OvraResult result = EnsureDrivers(s);
    *outCount = result == ResultOk ? s->m_drivers->getCount() : 0;
    return result;
}

OvraResult GetDriverName (OutputState * state, int index, char * name, int nameLength) {
    if (!name || nameLength <= 0)
        return ResultOk;
    OutputASIO * s = State(state);
    OvraResult result = EnsureDrivers(s);
    if (result != ResultOk)
        return result;
    return s->m_drivers->getName(index, name, nameLength) == ASIO_OK ? ResultOk : ResultInvalidParameter;
}

OvraResult GetDriverCaps (OutputState * state, int, uint32_t *) {
    OutputASIO * s = State(state);
    OvraResult result = EnsureDrivers(s);
    if (result != ResultOk)
        return result;
    return s->m_drivers->getCount() > 0 ? ResultOk : ResultOutputNoDrivers;
}

// The bytes a sample of the driver's type takes; 0 for a type not known.
uint32_t TypeBytes (long type) {
    if (type < 16)
        type += 16;
    switch (type) {
        case ASIO_INT16:
            return 2;
        case ASIO_INT24:
            return 3;
        case ASIO_FLOAT64:
            return 8;
        default:
            return (type >= ASIO_INT32 && type <= ASIO_FLOAT32) || (type >= ASIO_INT32_16 && type <= ASIO_INT32_24) ? 4 : 0;
    }
}

// The library's format of a type the converter takes; 0 for the others.
uint32_t TypeFormat (long type) {
    if (type < 16)
        type += 16;
    switch (type) {
        case ASIO_INT16:
            return FormatPcm16;
        case ASIO_INT24:
            return FormatPcm24;
        case ASIO_INT32:
            return FormatPcm32;
        case ASIO_FLOAT32:
            return FormatPcmFloat;
        default:
            return 0;
    }
}

bool Silent (long type) {
    if (type < 16)
        type += 16;
    return type >= ASIO_INT32_16 && type <= ASIO_INT32_24;
}

void RecordPeriod (OutputASIO * s, SoundI * sound, long index);

void Record (OutputASIO * s, long index) {
    if (!s->m_recording || !s->m_recordLockMade)
        return;
    EnterCriticalSection(&s->m_recordLock);
    if (s->m_recording && s->m_recordRing && s->m_recordTarget)
        RecordPeriod(s, s->m_recordTarget, index);
    LeaveCriticalSection(&s->m_recordLock);
}

void RecordPeriod (OutputASIO * s, SoundI * sound, long index) {
    const uint32_t stride = (uint32_t)sound->m_channels;
    const uint32_t frames = (uint32_t)s->m_preferred;
    float * at = s->m_recordRing + (size_t)s->m_recordWrite * stride;
    for (long i = 0; i < s->m_inputs; ++i) {
        const AsioBufferInfo & b = s->m_buffers[i];
        const long type = s->m_channels[i].m_sampleType;
        if ((uint32_t)b.m_channel >= stride || !b.m_buffers[index & 1])
            continue;
        float * out = at + b.m_channel;
        const void * in = b.m_buffers[index & 1];
        if (uint32_t format = TypeFormat(type)) {
            ConvertPcm(out, in, FormatPcmFloat, format, frames, stride, 1, 1.0f);
        } else if (TypeBytes(type) == 8) {
            for (uint32_t f = 0; f < frames; ++f)
                out[(size_t)f * stride] = (float)static_cast<const double *>(in)[f];
        } else if (Silent(type)) {
            for (uint32_t f = 0; f < frames; ++f)
                out[(size_t)f * stride] = 0.0f;
        }
    }
    s->m_recordWrite += frames;
    if (s->m_recordWrite >= s->m_recordFrames) {
        if (s->m_recordLoop)
            s->m_recordWrite %= s->m_recordFrames;
        else {
            s->m_recordWrite = s->m_recordFrames;
            s->m_recording = false;
        }
    }
}

AsioTimeInfo * BufferSwitchTimeInfo (AsioTimeInfo * params, long index, AsioBool) {
    Output * output = s_output;
    if (!output)
        return params;
    OutputASIO * s = State(&output->m_state);
    int channels = 0;
    if (output->m_system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr) != ResultOk || channels <= 0)
        return params;
    Record(s, index);
    if (OutputReadFromMixer(&output->m_state, s->m_mix, (uint32_t)s->m_preferred) != ResultOk)
        return params;
    const uint32_t frames = (uint32_t)s->m_preferred;
    int k = 0;
    for (long i = s->m_inputs; i < s->m_inputs + s->m_outputs; ++i) {
        const AsioBufferInfo & b = s->m_buffers[i];
        if (b.m_channel >= channels)
            continue;
        void * out = b.m_buffers[index & 1];
        const long type = s->m_channels[i].m_sampleType;
        const int speaker = k < OVRA_ASIO_SPEAKER_MAP ? output->m_system->m_asioSpeakerMap[k] : 8;
        ++k;
        if (!out)
            continue;
        const float * in = s->m_mix + (speaker >= 0 && speaker < channels ? speaker : 0);
        const bool none = speaker < 0 || speaker >= 8 || speaker >= channels;
        if (none || Silent(type)) {
            std::memset(out, 0, (size_t)frames * TypeBytes(type));
        } else if (uint32_t format = TypeFormat(type)) {
            ConvertPcm(out, in, format, FormatPcmFloat, frames, 1, (uint32_t)channels, 1.0f);
        } else if (TypeBytes(type) == 8) {
            for (uint32_t f = 0; f < frames; ++f)
                static_cast<double *>(out)[f] = in[(size_t)f * (size_t)channels];
        }
    }
    if (s->m_outputReady)
        asioOutputReady();
    return params;
}

void BufferSwitch (long index, AsioBool processNow) {
    AsioTimeInfo time = {};
    if (asioGetSamplePosition(&time.m_samplePosition, &time.m_systemTime) == ASIO_OK)
        time.m_flags = 3;
    BufferSwitchTimeInfo(&time, index, processNow);
}

void SampleRateChanged (AsioSampleRate) {}

long Message (long selector, long value, void *, double *) {
    switch (selector) {
        case 1:
            return value == 2 || value == 3 || (value >= 5 && value <= 9) ? 1 : 0;
        case 2:
            return 2;
        case 3:
        case 5:
        case 6:
        case 7:
            return 1;
        default:
            return 0;
    }
}

void FreeNames (SystemI * system) {
    if (system->m_asioNames) {
        for (int i = 0; i < system->m_asioNameCount; ++i)
            OVRA_FREE(system->m_asioNames[i]);
        OVRA_FREE(system->m_asioNames);
    }
    system->m_asioNames = nullptr;
    system->m_asioNameCount = 0;
}

void FreeArrays (OutputASIO * s) {
    if (s->m_buffers)
        OVRA_FREE(s->m_buffers);
    if (s->m_channels)
        OVRA_FREE(s->m_channels);
    if (s->m_mix)
        OVRA_FREE(s->m_mix);
    s->m_buffers = nullptr;
    s->m_channels = nullptr;
    s->m_mix = nullptr;
}

OvraResult Close (OutputState * state);

OvraResult OpenDriver (OutputState * state, int driver, int * ioRate, int outputChannels, int * ioFormat, void * extraDriverData) {
    OutputASIO * s = State(state);
    Output * output = OutputFromState(state);
    if (EnsureDrivers(s) != ResultOk)
        return ResultOutOfMemory;
    if (s->m_drivers->getCount() == 0)
        return ResultOutputInit;
    char name[256] = {};
    if (s->m_drivers->getName(driver < 0 ? 0 : driver, name, sizeof(name)) != ASIO_OK || !s->m_drivers->open(name))
        return ResultOutputInit;
    *ioFormat = FormatPcmFloat;
    AsioDriverInfo info = {};
    info.m_asioVersion = 2;
    info.m_systemReference = extraDriverData;
    AsioSampleRate rate = 0;
    if (asioInit(&info) != ASIO_OK || asioGetBufferSize(&s->m_minimum, &s->m_maximum, &s->m_preferred, &s->m_granularity) != ASIO_OK || asioGetSampleRate(&rate) != ASIO_OK || s->m_preferred <= 0 || !(rate > 0.0))
        return ResultOutputInit;
    *ioRate = (int)rate;
    s->m_outputReady = asioOutputReady() == ASIO_OK;
    if (asioGetChannels(&s->m_inputs, &s->m_outputs) != ASIO_OK || s->m_inputs < 0 || s->m_outputs < 0)
        return ResultOutputInit;
    const long total = s->m_inputs + s->m_outputs;
    if (total <= 0 || total > 1024 || outputChannels <= 0)
        return ResultOutputInit;
    s->m_buffers = static_cast<AsioBufferInfo *>(OVRA_ALLOC((uint32_t)total * sizeof(AsioBufferInfo)));
    s->m_channels = static_cast<AsioChannelInfo *>(OVRA_ALLOC((uint32_t)total * sizeof(AsioChannelInfo)));
    s->m_mix = static_cast<float *>(OVRA_ALLOC((uint32_t)s->m_preferred * (uint32_t)outputChannels * sizeof(float)));
    if (!s->m_buffers || !s->m_channels || !s->m_mix) {
        FreeArrays(s);
        return ResultOutOfMemory;
    }
    std::memset(s->m_channels, 0, (size_t)total * sizeof(AsioChannelInfo));
    for (long i = 0; i < total; ++i) {
        s->m_buffers[i] = {};
        s->m_buffers[i].m_isInput = i < s->m_inputs ? 1 : 0;
        s->m_buffers[i].m_channel = i < s->m_inputs ? i : i - s->m_inputs;
    }
    s->m_callbacks = { BufferSwitch, SampleRateChanged, Message, BufferSwitchTimeInfo };
    s_output = output;
    if (asioCreateBuffers(s->m_buffers, total, s->m_preferred, &s->m_callbacks) != ASIO_OK) {
        FreeArrays(s);
        s_output = nullptr;
        return ResultOutputCreateBuffer;
    }
    s->m_buffersMade = true;
    SystemI * system = output->m_system;
    FreeNames(system);
    system->m_asioNames = static_cast<char **>(OVRA_ALLOC((uint32_t)total * sizeof(char *)));
    if (!system->m_asioNames)
        return ResultOutOfMemory;
    for (long i = 0; i < total; ++i) {
        AsioChannelInfo & c = s->m_channels[i];
        c.m_channel = s->m_buffers[i].m_channel;
        c.m_isInput = s->m_buffers[i].m_isInput;
        if (asioGetChannelInfo(&c) != ASIO_OK)
            break;
        if (c.m_isInput)
            continue;
        char * copy = static_cast<char *>(OVRA_ALLOC(sizeof(c.m_name) + 1));
        if (!copy)
            return ResultOutOfMemory;
        std::memcpy(copy, c.m_name, sizeof(c.m_name));
        copy[sizeof(c.m_name)] = 0;
        system->m_asioNames[system->m_asioNameCount++] = copy;
    }
    return ResultOk;
}

// A refused init leaves nothing open: the system closes only an output
// whose init succeeded.
OvraResult Init (OutputState * state, int driver, uint32_t, int * ioRate, int outputChannels, int * ioFormat, int, int, void * extraDriverData) {
    OvraResult result = OpenDriver(state, driver, ioRate, outputChannels, ioFormat, extraDriverData);
    if (result != ResultOk)
        Close(state);
    return result;
}

OvraResult Close (OutputState * state) {
    OutputASIO * s = State(state);
    if (s->m_buffersMade)
        asioDisposeBuffers();
    s->m_buffersMade = false;
    FreeArrays(s);
    asioExit();
    if (s->m_recordRing)
        OVRA_FREE(s->m_recordRing);
    s->m_recordRing = nullptr;
    s->m_recording = false;
    if (s->m_recordLockMade)
        DeleteCriticalSection(&s->m_recordLock);
    s->m_recordLockMade = false;
    if (s->m_drivers)
        OvraDelete(s->m_drivers);
    s->m_drivers = nullptr;
    if (s_output == OutputFromState(state))
        s_output = nullptr;
    FreeNames(OutputFromState(state)->m_system);
    return ResultOk;
}

OvraResult GetHandle (OutputState * state, void ** outHandle) {
    if (!outHandle)
        return ResultInvalidParameter;
    *outHandle = State(state)->m_drivers;
    return ResultOk;
}

OvraResult Start (OutputState *) {
    return asioStart() == ASIO_OK ? ResultOk : ResultOutputDriverCall;
}

OvraResult Stop (OutputState *) {
    return asioStop() == ASIO_OK ? ResultOk : ResultOutputDriverCall;
}

OvraResult GetRecordNumDrivers (OutputState * state, int * outCount) {
    if (!outCount)
        return ResultInvalidParameter;
    OvraResult result = EnsureDrivers(State(state));
    *outCount = 1;
    return result;
}

OvraResult GetRecordDriverInfo (OutputState * state, int index, char * name, int nameLength, void *) {
    if (index != 0)
        return ResultInvalidParameter;
    return GetDriverName(state, 0, name, nameLength);
}

OvraResult RecordStart (OutputState * state, int, void * target, int loop) {
    auto * sound = static_cast<SoundI *>(target);
    if (!sound || sound->m_channels <= 0)
        return ResultInvalidParameter;
    OutputASIO * s = State(state);
    if (s->m_preferred <= 0)
        return ResultNotInitialised;
    if (!s->m_recordLockMade) {
        InitializeCriticalSection(&s->m_recordLock);
        s->m_recordLockMade = true;
    }
    EnterCriticalSection(&s->m_recordLock);
    s->m_recording = false;
    if (s->m_recordRing)
        OVRA_FREE(s->m_recordRing);
    s->m_recordFrames = 2 * (uint32_t)s->m_preferred;
    const uint32_t bytes = s->m_recordFrames * (uint32_t)sound->m_channels * sizeof(float);
    s->m_recordRing = static_cast<float *>(OVRA_ALLOC(bytes));
    OvraResult result = s->m_recordRing ? ResultOk : ResultOutOfMemory;
    if (s->m_recordRing) {
        std::memset(s->m_recordRing, 0, bytes);
        s->m_recordLoop = loop != 0;
        s->m_recordWrite = 0;
        s->m_recordTarget = sound;
        s->m_recording = true;
    }
    LeaveCriticalSection(&s->m_recordLock);
    return result;
}

OvraResult RecordStop (OutputState * state) {
    State(state)->m_recording = false;
    return ResultOk;
}

OvraResult GetRecordPosition (OutputState * state, uint32_t * outPosition) {
    if (!outPosition)
        return ResultInvalidParameter;
    *outPosition = State(state)->m_recordWrite;
    return ResultOk;
}

OvraResult RecordLock (OutputState * state, uint32_t offset, uint32_t length, void ** outPtr1, void ** outPtr2, uint32_t * outLen1, uint32_t * outLen2) {
    OutputASIO * s = State(state);
    if (!s->m_recordTarget)
        return ResultInternal;
    if (!outPtr1 || !outLen1)
        return ResultInvalidParameter;
    const uint32_t bytes = s->m_recordFrames * (uint32_t)s->m_recordTarget->m_channels * sizeof(float);
    if (offset >= bytes) {
        *outPtr1 = nullptr;
        *outLen1 = 0;
        if (outPtr2)
            *outPtr2 = nullptr;
        if (outLen2)
            *outLen2 = 0;
        return ResultInvalidParameter;
    }
    return OutputSplitRing(s->m_recordRing, bytes, offset, length, outPtr1, outPtr2, outLen1, outLen2);
}

OvraResult RecordUnlock (OutputState *, void *, void *, uint32_t, uint32_t) {
    return ResultOk;
}

OutputDescription MakeDescription () {
    OutputDescription d = {};
    d.m_name = "Ovra ASIO Output";
    d.m_version = OVRA_OUTPUT_VERSION;
    d.m_polling = 0;
    d.m_type = 10;
    d.m_size = (uint32_t)(OVRA_OUTPUT_PLUGIN_OFFSET + sizeof(OutputASIO));
    d.m_getNumDrivers = GetNumDrivers;
    d.m_getDriverName = GetDriverName;
    d.m_getDriverCaps = GetDriverCaps;
    d.m_init = Init;
    d.m_close = Close;
    d.m_getHandle = GetHandle;
    d.m_start = Start;
    d.m_stop = Stop;
    d.m_getRecordNumDrivers = GetRecordNumDrivers;
    d.m_getRecordDriverInfo = GetRecordDriverInfo;
    d.m_recordStart = RecordStart;
    d.m_recordStop = RecordStop;
    d.m_getRecordPosition = GetRecordPosition;
    d.m_recordLock = RecordLock;
    d.m_recordUnlock = RecordUnlock;
    return d;
}

const OutputDescription s_description = MakeDescription();

} // namespace

const OutputDescription * OutputAsioDescription () {
    return &s_description;
}

} // namespace ovra

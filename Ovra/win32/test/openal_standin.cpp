#include "Ovra/win32/test/openal_standin.h"
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#define EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr int NO_ERROR_AL = 0;
constexpr int INVALID_NAME = 0xA001;
constexpr int INVALID_VALUE = 0xA003;
constexpr int INVALID_OPERATION = 0xA004;
constexpr int OUT_OF_MEMORY = 0xA005;
constexpr int DEVICE_SPECIFIER = 0x1005;
constexpr int MAJOR_VERSION = 0x1000;
constexpr int MINOR_VERSION = 0x1001;
constexpr int SOURCE_STATE = 0x1010;
constexpr int INITIAL = 0x1011;
constexpr int PLAYING = 0x1012;
constexpr int STOPPED = 0x1014;
constexpr int BUFFERS_PROCESSED = 0x1016;
constexpr int BUFFER = 0x1009;
constexpr int POSITION = 0x1004;
constexpr int ORIENTATION = 0x100F;
constexpr int ROLLOFF_FACTOR = 0x1021;

struct Device {
    int m_index;
};
struct Context {
    Device * m_device;
};
constexpr int PAUSED = 0x1013;
constexpr int SOURCE_RELATIVE = 0x202;
constexpr int PITCH = 0x1003;
constexpr int VELOCITY = 0x1006;
constexpr int LOOPING = 0x1007;
constexpr int GAIN = 0x100A;
constexpr int REFERENCE_DISTANCE = 0x1020;
constexpr int MAX_DISTANCE = 0x1023;

struct Source {
    std::deque<uint32_t> m_queue;
    int m_processed = 0;
    int m_state = INITIAL;
    AlStandinSource m_info = { 1.0f, 1.0f, {}, {}, 1.0f, 3.4e38f, 0, 0, INITIAL, 0, 0, 0, 0, 0 };
};

struct Buffer {
    int m_size = 0;
    std::vector<int16_t> m_data;
};

CRITICAL_SECTION s_lock;
struct LockInit {
    LockInit() { InitializeCriticalSection(&s_lock); }
} s_lockInit;
// The program calls from its thread and the output timer's.
struct Guard {
    Guard() { EnterCriticalSection(&s_lock); }
    ~Guard() { LeaveCriticalSection(&s_lock); }
    Guard(const Guard &) = delete;
    Guard & operator= (const Guard &) = delete;
};
std::map<uint32_t, int> s_order; // source -> creation index
int s_created = 0;

AlStandinConfig s_config = {};
AlStandinState s_state = {};
Context * s_current = nullptr;
int s_error = 0;
int s_alcError = 0;
uint32_t s_next = 1;
std::map<uint32_t, Source> s_sources;
std::map<uint32_t, Buffer> s_buffers;
// EAX properties by set, property and source.
std::map<std::string, std::vector<uint8_t>> s_eax;

std::string EaxKey (const void * set, uint32_t property, uint32_t source) {
    std::string key(static_cast<const char *>(set), 16);
    key.append(reinterpret_cast<const char *>(&property), 4);
    key.append(reinterpret_cast<const char *>(&source), 4);
    return key;
}
std::string s_list;

const AlStandinDevice * CurrentDevice () {
    return s_current ? &s_config.m_devices[s_current->m_device->m_index] : nullptr;
}

void Fail (int error) {
    if (!s_error)
        s_error = error;
}

int OpenSources (const Device * device) {
    (void)device;
    return (int)s_sources.size();
}

// Properties that are one field of a record another property holds
// whole: a source's room and flags, an FX slot's effect and lock.
struct EaxAlias {
    uint32_t m_set;
    uint32_t m_property;
    uint32_t m_whole;
    uint32_t m_offset;
};
const EaxAlias s_aliases[] = {
    { 0x5EDF82F0, 7, 1, 8 },
    { 0x5EDF82F0, 22, 1, 68 },
    { 0x1B86B823, 7, 1, 8 },
    { 0x1B86B823, 22, 1, 68 },
    { 0xA8FA6881, 7, 1, 8 },
    { 0x0306A6A7, 4, 1, 8 },
    { 0x91F9590F, 0x10002, 0x10001, 0 },
    { 0x91F9590F, 0x10004, 0x10001, 20 },
    { 0x8F5F7ACA, 0x10002, 0x10001, 0 },
    { 0x8F5F7ACA, 0x10004, 0x10001, 20 },
    { 0x3C0F5252, 0x10002, 0x10001, 0 },
    { 0x3C0F5252, 0x10004, 0x10001, 20 },
    { 0xE2EB0EAA, 0x10002, 0x10001, 0 },
    { 0xE2EB0EAA, 0x10004, 0x10001, 20 },
    { 0xC4D79F1E, 0x10002, 0x10001, 0 },
    { 0xC4D79F1E, 0x10004, 0x10001, 20 },
    { 0x1D433B88, 0x10002, 0x10001, 0 },
    { 0x1D433B88, 0x10004, 0x10001, 20 },
    { 0xEFFF08EA, 0x10002, 0x10001, 0 },
    { 0xEFFF08EA, 0x10004, 0x10001, 20 },
};

// The record and offset a property lives in.
std::vector<uint8_t> & EaxPlace (const void * set, uint32_t property, uint32_t source, uint32_t * outOffset, bool * outField = nullptr) {
    uint32_t first = 0;
    std::memcpy(&first, set, 4);
    *outOffset = 0;
    if (outField)
        *outField = false;
    for (const EaxAlias & a : s_aliases)
        if (a.m_set == first && a.m_property == property) {
            *outOffset = a.m_offset;
            if (outField)
                *outField = true;
            return s_eax[EaxKey(set, a.m_whole, source)];
        }
    return s_eax[EaxKey(set, property, source)];
}

void EaxStore (const void * set, uint32_t property, uint32_t source, const void * value, uint32_t size) {
    uint32_t offset = 0;
    bool field = false;
    std::vector<uint8_t> & place = EaxPlace(set, property, source, &offset, &field);
    if (!field) {
        const auto * bytes = static_cast<const uint8_t *>(value);
        place.assign(bytes, bytes + size);
        return;
    }
    if (place.size() < offset + size)
        place.resize(offset + size);
    std::memcpy(place.data() + offset, value, size);
}

// The bytes found (at most size copied), -1 for none.
int EaxLoad (const void * set, uint32_t property, uint32_t source, void * value, uint32_t size) {
    uint32_t offset = 0;
    const std::vector<uint8_t> & place = EaxPlace(set, property, source, &offset);
    if (place.size() <= offset)
        return -1;
    const size_t found = place.size() - offset;
    std::memcpy(value, place.data() + offset, std::min<size_t>(size, found));
    return offset ? (int)std::min<size_t>(found, size) : (int)found;
}

bool EaxFails (const GUID * set, unsigned property) {
    const AlStandinDevice * d = CurrentDevice();
    return !set || !d || (d->m_eaxFailSet && set->Data1 == d->m_eaxFailSet && property == d->m_eaxFailProperty);
}

// Properties are kept as set; EAX 5's context answers with the device's
// speaker configuration.
int EaxSet (const GUID * set, unsigned property, unsigned source, void * value, unsigned size) {
    Guard guard;
    if (EaxFails(set, property) || !value) {
        Fail(INVALID_OPERATION);
        return INVALID_OPERATION;
    }
    ++s_state.m_eaxSets;
    if (set->Data1 == 0x57E13437 && property == 8 && size == 8)
        std::memcpy(s_state.m_eaxVersion, value, 8);
    EaxStore(set, property, source, value, size);
    return 0;
}

int EaxGet (const GUID * set, unsigned property, unsigned source, void * value, unsigned size) {
    Guard guard;
    const AlStandinDevice * d = CurrentDevice();
    if (EaxFails(set, property) || !value) {
        Fail(INVALID_OPERATION);
        return INVALID_OPERATION;
    }
    if (set->Data1 == 0x57E13437 && property == 7) {
        if (size != 4) {
            Fail(INVALID_OPERATION);
            return INVALID_OPERATION;
        }
        std::memcpy(value, &d->m_eaxSpeakers, 4);
        return 0;
    }
    std::memset(value, 0, size);
    EaxLoad(set, property, source, value, size);
    return 0;
}

void Play (uint32_t source) {
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return Fail(INVALID_NAME);
    // Played again, a source that ran dry starts over its queue.
    if (it->second.m_state == STOPPED)
        it->second.m_processed = 0;
    it->second.m_state = PLAYING;
    ++it->second.m_info.m_plays;
    ++s_state.m_plays;
    s_state.m_lastPlayed = (uint32_t)s_order[source];
}

} // namespace

EXPORT void AlStandinConfigure (const AlStandinConfig * config) {
    Guard guard;
    s_config = *config;
    s_created = 0;
    s_state = {};
    s_eax.clear();
}
EXPORT int AlStandinSourceInfo (uint32_t source, AlStandinSource * out) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end() || !out)
        return 0;
    *out = it->second.m_info;
    out->m_state = it->second.m_state;
    out->m_queued = (int32_t)it->second.m_queue.size();
    out->m_processed = it->second.m_processed;
    out->m_peak = 0;
    for (uint32_t buffer : it->second.m_queue)
        for (int16_t v : s_buffers[buffer].m_data)
            out->m_peak = std::max<int32_t>(out->m_peak, v < 0 ? -(int32_t)v : v);
    return 1;
}
EXPORT void AlStandinEaxPut (const void * set, uint32_t property, uint32_t source, const void * value, uint32_t size) {
    Guard guard;
    EaxStore(set, property, source, value, size);
}
EXPORT int AlStandinEaxRead (const void * set, uint32_t property, uint32_t source, void * value, uint32_t size) {
    Guard guard;
    return EaxLoad(set, property, source, value, size);
}
EXPORT AlStandinState * AlStandinGetState () {
    Guard guard;
    return &s_state;
}
EXPORT void AlStandinProcess (uint32_t source, int count) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return;
    Source & s = it->second;
    s.m_processed = std::min<int>((int)s.m_queue.size(), s.m_processed + count);
    if (s.m_processed == (int)s.m_queue.size())
        s.m_state = STOPPED;
}
EXPORT uint32_t AlStandinSourceAt (int index) {
    Guard guard;
    for (const auto & o : s_order)
        if (o.second == index && s_sources.count(o.first))
            return o.first;
    return 0;
}
EXPORT int AlStandinQueued (uint32_t source) {
    Guard guard;
    auto it = s_sources.find(source);
    return it == s_sources.end() ? -1 : (int)it->second.m_queue.size();
}

// Context and device.
EXPORT const char * alcGetString (void * device, int param) {
    Guard guard;
    if (param != DEVICE_SPECIFIER)
        return "";
    if (device)
        return s_config.m_devices[static_cast<Device *>(device)->m_index].m_specifier;
    s_list.clear();
    for (int i = 0; i < s_config.m_count; ++i) {
        s_list += s_config.m_devices[i].m_name;
        s_list.push_back('\0');
    }
    s_list.push_back('\0');
    return s_list.data();
}
EXPORT void * alcOpenDevice (const char * name) {
    Guard guard;
    for (int i = 0; name && i < s_config.m_count; ++i)
        if (!std::strcmp(name, s_config.m_devices[i].m_name)) {
            ++s_state.m_openDevices;
            return new Device{ i };
        }
    return nullptr;
}
EXPORT char alcCloseDevice (void * device) {
    Guard guard;
    if (!device)
        return 0;
    --s_state.m_openDevices;
    delete static_cast<Device *>(device);
    return 1;
}
EXPORT void * alcCreateContext (void * device, const int *) {
    Guard guard;
    if (!device)
        return nullptr;
    ++s_state.m_contexts;
    return new Context{ static_cast<Device *>(device) };
}
EXPORT char alcMakeContextCurrent (void * context) {
    Guard guard;
    s_current = static_cast<Context *>(context);
    return 1;
}
EXPORT void alcDestroyContext (void * context) {
    Guard guard;
    if (s_current == context)
        s_current = nullptr;
    --s_state.m_contexts;
    delete static_cast<Context *>(context);
}
EXPORT void alcGetIntegerv (void * device, int param, int size, int * data) {
    Guard guard;
    if (!device || !data || size < 4) {
        s_alcError = INVALID_VALUE;
        return;
    }
    const AlStandinDevice & d = s_config.m_devices[static_cast<Device *>(device)->m_index];
    *data = param == MAJOR_VERSION ? d.m_major : param == MINOR_VERSION ? d.m_minor
                                                                        : 0;
}
EXPORT int alcGetError (void *) {
    Guard guard;
    int e = s_alcError;
    s_alcError = 0;
    return e;
}
EXPORT void * alcGetCurrentContext () {
    Guard guard;
    return s_current;
}
EXPORT void * alcGetContextsDevice (void * context) {
    Guard guard;
    return context ? static_cast<Context *>(context)->m_device : nullptr;
}
EXPORT void alcProcessContext (void *) {}
EXPORT void alcSuspendContext (void *) {}
EXPORT char alcIsExtensionPresent (void *, const char *) {
    Guard guard;
    return 0;
}
EXPORT void * alcGetProcAddress (void *, const char *) {
    Guard guard;
    return nullptr;
}
EXPORT int alcGetEnumValue (void *, const char *) {
    Guard guard;
    return 0;
}

// State.
EXPORT int alGetError () {
    Guard guard;
    int e = s_error;
    s_error = 0;
    return e;
}
EXPORT char alIsExtensionPresent (const char * name) {
    Guard guard;
    const AlStandinDevice * d = CurrentDevice();
    if (!d || !name)
        return 0;
    std::string all = std::string(" ") + d->m_extensions + " ";
    return all.find(std::string(" ") + name + " ") != std::string::npos;
}
EXPORT void * alGetProcAddress (const char * name) {
    Guard guard;
    if (!name || !CurrentDevice() || !std::strstr(CurrentDevice()->m_extensions, "EAX"))
        return nullptr;
    if (!std::strcmp(name, "EAXSet"))
        return reinterpret_cast<void *>(&EaxSet);
    if (!std::strcmp(name, "EAXGet"))
        return reinterpret_cast<void *>(&EaxGet);
    return nullptr;
}
EXPORT int alGetEnumValue (const char * name) {
    Guard guard;
    static const struct {
        const char * m_name;
        int m_value;
    } s_values[] = { { "AL_FORMAT_MONO16", 0x1101 }, { "AL_FORMAT_STEREO16", 0x1103 }, { "AL_FORMAT_QUAD16", 0x1205 }, { "AL_FORMAT_51CHN16", 0x120B },
        { "AL_FORMAT_61CHN16", 0x120E }, { "AL_FORMAT_71CHN16", 0x1211 }, { "AL_STORAGE_ACCESSIBLE", 0x203 } };
    for (const auto & v : s_values)
        if (name && !std::strcmp(name, v.m_name))
            return v.m_value;
    return 0;
}
EXPORT void alEnable (int) {}
EXPORT void alDisable (int) {}
EXPORT char alIsEnabled (int) {
    Guard guard;
    return 0;
}
EXPORT char alGetBoolean (int) {
    Guard guard;
    return 0;
}
EXPORT int alGetInteger (int) {
    Guard guard;
    return 0;
}
EXPORT float alGetFloat (int) {
    Guard guard;
    return 0.0f;
}
EXPORT double alGetDouble (int) {
    Guard guard;
    return 0.0;
}
EXPORT void alGetBooleanv (int, char *) {}
EXPORT void alGetIntegerv (int, int *) {}
EXPORT void alGetFloatv (int, float *) {}
EXPORT void alGetDoublev (int, double *) {}
EXPORT const char * alGetString (int) {
    Guard guard;
    return "";
}
EXPORT void alDistanceModel (int) {}
EXPORT void alDopplerFactor (float value) {
    Guard guard;
    s_state.m_doppler = value;
}
EXPORT void alDopplerVelocity (float) {}
EXPORT void alSpeedOfSound (float value) {
    Guard guard;
    s_state.m_speedOfSound = value;
}

// Listener.
EXPORT void alListeneri (int, int) {}
EXPORT void alListenerf (int, float) {}
EXPORT void alListener3f (int, float, float, float) {}
EXPORT void alListenerfv (int param, const float * values) {
    Guard guard;
    if (param == POSITION)
        std::memcpy(s_state.m_listenerPosition, values, 3 * sizeof(float));
    else if (param == ORIENTATION)
        std::memcpy(s_state.m_listenerOrientation, values, 6 * sizeof(float));
}
EXPORT void alGetListeneri (int, int *) {}
EXPORT void alGetListenerf (int, float *) {}
EXPORT void alGetListener3f (int, float *, float *, float *) {}
EXPORT void alGetListenerfv (int, float *) {}

// Sources.
EXPORT void alGenSources (int count, uint32_t * names) {
    Guard guard;
    const AlStandinDevice * d = CurrentDevice();
    if (!d) {
        Fail(INVALID_OPERATION);
        return;
    }
    if (OpenSources(nullptr) + count > d->m_maxSources) {
        Fail(OUT_OF_MEMORY);
        return;
    }
    for (int i = 0; i < count; ++i) {
        names[i] = s_next++;
        s_sources[names[i]];
        s_order[names[i]] = s_created++;
        ++s_state.m_sources;
    }
}
EXPORT void alDeleteSources (int count, const uint32_t * names) {
    Guard guard;
    for (int i = 0; i < count; ++i)
        if (s_sources.erase(names[i]))
            --s_state.m_sources;
}
EXPORT char alIsSource (uint32_t name) {
    Guard guard;
    return s_sources.count(name) ? 1 : 0;
}
EXPORT void alSourcei (uint32_t source, int param, int value) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return Fail(INVALID_NAME);
    if (param == BUFFER && value == 0) {
        it->second.m_queue.clear();
        it->second.m_processed = 0;
    } else if (param == SOURCE_RELATIVE) {
        it->second.m_info.m_relative = value;
    } else if (param == LOOPING) {
        it->second.m_info.m_looping = value;
    }
}
EXPORT void alSourcef (uint32_t source, int param, float value) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return Fail(INVALID_NAME);
    AlStandinSource & info = it->second.m_info;
    if (param == ROLLOFF_FACTOR)
        s_state.m_rolloff = value;
    else if (param == GAIN)
        info.m_gain = value;
    else if (param == PITCH)
        info.m_pitch = value;
    else if (param == REFERENCE_DISTANCE)
        info.m_reference = value;
    else if (param == MAX_DISTANCE)
        info.m_maximum = value;
}
EXPORT void alSourcefv (uint32_t source, int param, const float * values) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end() || !values)
        return Fail(INVALID_NAME);
    if (param == POSITION)
        std::memcpy(it->second.m_info.m_position, values, 3 * sizeof(float));
    else if (param == VELOCITY)
        std::memcpy(it->second.m_info.m_velocity, values, 3 * sizeof(float));
}
EXPORT void alSource3f (uint32_t source, int param, float x, float y, float z) {
    const float values[3] = { x, y, z };
    alSourcefv(source, param, values);
}
EXPORT void alGetSourcei (uint32_t source, int param, int * value) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end() || !value)
        return Fail(INVALID_NAME);
    *value = param == BUFFERS_PROCESSED ? it->second.m_processed : param == SOURCE_STATE ? it->second.m_state
                                                                                         : 0;
}
EXPORT void alGetSourcef (uint32_t, int, float *) {}
EXPORT void alGetSourcefv (uint32_t, int, float *) {}
EXPORT void alSourcePlay (uint32_t source) {
    Guard guard;
    Play(source);
}
EXPORT void alSourceStop (uint32_t source) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return Fail(INVALID_NAME);
    it->second.m_state = STOPPED;
    it->second.m_processed = (int)it->second.m_queue.size();
}
EXPORT void alSourcePause (uint32_t source) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return Fail(INVALID_NAME);
    it->second.m_state = PAUSED;
    ++it->second.m_info.m_pauses;
}
EXPORT void alSourcePlayv (int count, const uint32_t * names) {
    Guard guard;
    for (int i = 0; names && i < count; ++i)
        Play(names[i]);
}
EXPORT void alSourcePausev (int count, const uint32_t * names) {
    for (int i = 0; names && i < count; ++i)
        alSourcePause(names[i]);
}
EXPORT void alSourceStopv (int count, const uint32_t * names) {
    for (int i = 0; names && i < count; ++i)
        alSourceStop(names[i]);
}
EXPORT void alSourceQueueBuffers (uint32_t source, int count, const uint32_t * names) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return Fail(INVALID_NAME);
    for (int i = 0; i < count; ++i) {
        if (!s_buffers.count(names[i]))
            return Fail(INVALID_NAME);
        it->second.m_queue.push_back(names[i]);
    }
}
EXPORT void alSourceUnqueueBuffers (uint32_t source, int count, uint32_t * names) {
    Guard guard;
    auto it = s_sources.find(source);
    if (it == s_sources.end())
        return Fail(INVALID_NAME);
    if (count > it->second.m_processed)
        return Fail(INVALID_VALUE);
    for (int i = 0; i < count; ++i) {
        names[i] = it->second.m_queue.front();
        it->second.m_queue.pop_front();
        --it->second.m_processed;
    }
}

// Buffers.
EXPORT void alGenBuffers (int count, uint32_t * names) {
    Guard guard;
    for (int i = 0; i < count; ++i) {
        names[i] = s_next++;
        s_buffers[names[i]] = Buffer();
        ++s_state.m_buffers;
    }
}
EXPORT void alDeleteBuffers (int count, const uint32_t * names) {
    Guard guard;
    for (int i = 0; i < count; ++i)
        if (s_buffers.erase(names[i]))
            --s_state.m_buffers;
}
EXPORT char alIsBuffer (uint32_t name) {
    Guard guard;
    return s_buffers.count(name) ? 1 : 0;
}
EXPORT void alBufferData (uint32_t buffer, int, const void * data, int size, int) {
    Guard guard;
    auto it = s_buffers.find(buffer);
    if (it == s_buffers.end() || (!data && size > 0) || size < 0)
        return Fail(INVALID_NAME);
    it->second.m_size = size;
    const auto * samples = static_cast<const int16_t *>(data);
    it->second.m_data.assign(samples, samples + size / 2);
}
EXPORT void alGetBufferi (uint32_t buffer, int, int * value) {
    Guard guard;
    auto it = s_buffers.find(buffer);
    if (value)
        *value = it == s_buffers.end() ? 0 : it->second.m_size;
}
EXPORT void alGetBufferf (uint32_t, int, float *) {}

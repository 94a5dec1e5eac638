// The tests' stand-in "openal32.dll": devices, contexts, sources and
// buffer queues over an in-memory model the test configures; buffers are
// played only when the test says so.
#pragma once
#include <cstdint>

constexpr int AL_STANDIN_DEVICES = 4;

struct AlStandinDevice {
    char m_name[64]; // as listed
    char m_specifier[64]; // as the open device reports itself
    int32_t m_major;
    int32_t m_minor;
    char m_extensions[128]; // space-separated
    int32_t m_maxSources;
    int32_t m_eaxSpeakers; // EAX 5's speaker configuration
};

struct AlStandinConfig {
    int32_t m_count;
    AlStandinDevice m_devices[AL_STANDIN_DEVICES];
};

// What the program did.
struct AlStandinState {
    int32_t m_openDevices;
    int32_t m_contexts;
    int32_t m_sources;
    int32_t m_buffers;
    int32_t m_plays;
    float m_listenerPosition[3];
    float m_listenerOrientation[6];
    float m_speedOfSound;
    float m_doppler;
    float m_rolloff;
    uint32_t m_eaxVersion[2]; // the EAX 5 version and sends last set
    uint32_t m_lastPlayed; // the source's place in the creation order since configured
};

using AlStandinConfigureFn = void (*)(const AlStandinConfig * config);
using AlStandinStateFn = AlStandinState * (*)();
// Marks count of the source's queued buffers played; its state becomes
// stopped when all are.
using AlStandinProcessFn = void (*)(uint32_t source, int count);
// The buffers queued on a source, not yet unqueued.
using AlStandinQueuedFn = int (*)(uint32_t source);
// The source made index-th since configured (0 when gone).
using AlStandinSourceAtFn = uint32_t (*)(int index);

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
    // EAXSet and EAXGet of this property set (its first word) and property
    // fail (0: none does).
    uint32_t m_eaxFailSet;
    uint32_t m_eaxFailProperty;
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
    int32_t m_eaxSets; // EAXSet calls since configured
};

// What a source was set to and how it played.
struct AlStandinSource {
    float m_gain;
    float m_pitch;
    float m_position[3];
    float m_velocity[3];
    float m_reference;
    float m_maximum;
    int32_t m_relative;
    int32_t m_looping;
    int32_t m_state; // 0x1011 initial, 0x1012 playing, 0x1013 paused, 0x1014 stopped
    int32_t m_plays;
    int32_t m_pauses;
    int32_t m_queued;
    int32_t m_processed;
    // The largest magnitude of the 16-bit data of the buffers queued.
    int32_t m_peak;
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
// 0 for no such source.
using AlStandinSourceInfoFn = int (*)(uint32_t source, AlStandinSource * out);
// An EAX property as the program would find it (set 0x... property of a
// source, 0 for the listener, slots and context).
using AlStandinEaxPutFn = void (*)(const void * set, uint32_t property, uint32_t source, const void * value, uint32_t size);
// The bytes last set (at most size copied), -1 when never set.
using AlStandinEaxReadFn = int (*)(const void * set, uint32_t property, uint32_t source, void * value, uint32_t size);

// The tests' stand-in ASIO driver: a COM in-process server of the tests'
// own class, whose channels, sample types, rate, sizes and failures the
// test sets through the functions it exports.
#pragma once
#include <cstdint>
#include <guiddef.h>

// {6B1D3E52-4F0A-4C7B-9E21-0A5D7C3B9F11}
constexpr GUID OVRA_STANDIN_CLSID = { 0x6b1d3e52, 0x4f0a, 0x4c7b, { 0x9e, 0x21, 0x0a, 0x5d, 0x7c, 0x3b, 0x9f, 0x11 } };
constexpr int OVRA_STANDIN_CHANNELS = 32;

struct StandinConfig {
    char m_name[64];
    long m_inputs;
    long m_outputs;
    long m_types[OVRA_STANDIN_CHANNELS]; // inputs first
    long m_preferred;
    double m_rate;
    bool m_failInit;
    bool m_failCreateBuffers;
    bool m_failStart;
    bool m_outputReady;
    // Switches buffers each period on a thread of its own between start
    // and stop, as a card would; else only when the test says.
    bool m_autoSwitch;
};

struct StandinState {
    int m_instances;
    int m_started;
    int m_outputReadyCalls;
    // The buffers the host was given, inputs first, two halves each.
    void * m_buffers[OVRA_STANDIN_CHANNELS][2];
    long m_bufferCount;
    long m_bufferSize;
    volatile long m_switches;
};

using StandinConfigureFn = void (*)(const StandinConfig * config);
using StandinStateFn = const StandinState * (*)();
// Calls the host's buffer switch for half index, as the driver's thread
// would each period.
using StandinSwitchFn = void (*)(long index);

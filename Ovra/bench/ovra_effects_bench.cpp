// Seconds of 48 kHz stereo each built-in effect processes per CPU second:
// a unit of each, at its defaults, reads blocks of 1024 frames of two
// sweeping tones for at least a CPU second (a third with --quick), the
// best of three runs (one with --quick).
//   effect  s/s
//   ovra_effects_bench.exe [--quick]
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_dsp_effects.h"
#include "Ovra/src/ovra_dsp_filters.h"
#include "Ovra/src/ovra_dspi.h"
#include "Ovra/src/ovra_systemi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

// Drives each effect by calling its read callback directly, so no mixer or output is part of the
// timing. main builds a system without initialising it, makes one buffer of test sound, then
// creates, times and releases the units one after another. The read position and the unit's own
// state carry over from round to round, so the second and third rounds start with the effect
// already running.
constexpr uint32_t BLOCK = 1024;
constexpr int RATE = 48000;
constexpr int CHANNELS = 2;

// User plus kernel time of the calling thread alone; work done on another thread would not be
// counted. FILETIME counts 100 ns ticks in two 32-bit halves, so 10,000,000 ticks come out as 1.0.
double CpuSeconds () {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto value = [] (const FILETIME & t) { return (double)((uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

} // namespace

int main (int argc, char ** argv) {
    int rounds = 3;
    double seconds = 1.0;
    if (argc > 1 && std::strcmp(argv[1], "--quick") == 0) {
        rounds = 1;
        seconds = 1.0 / 3.0;
    }
    OvraSystemHandle system = nullptr;
    if (OvraSystemCreate(&system) != ResultOk || system->registerPlugins() != ResultOk) {
        std::fprintf(stderr, "no system\n");
        return 1;
    }
    // Set by hand because OvraSystemInit is not called here; they must match the rate and channels
    // of the input made below.
    system->m_outputRate = RATE;
    system->m_outputChannels = CHANNELS;
    // Ten seconds of input, read round and round.
    std::vector<float> in((size_t)RATE * 10 * CHANNELS), out(BLOCK * CHANNELS);
    // The tone's frequency is the slope of its phase: 200 + 380t Hz on the left, rising from 200
    // to 4000 Hz over the ten seconds, and 300 + 270t on the right, rising from 300 to 3000 Hz.
    for (size_t f = 0; f < in.size() / CHANNELS; ++f) {
        const double t = (double)f / RATE;
        in[f * CHANNELS] = (float)(0.5 * std::sin(2 * 3.14159265358979323846 * (200 * t + 190 * t * t)));
        in[f * CHANNELS + 1] = (float)(0.5 * std::sin(2 * 3.14159265358979323846 * (300 * t + 135 * t * t)));
    }
    const struct {
        int type;
        const char * name;
    } effects[] = {
        { OVRA_DSP_TYPE_LOWPASS, "lowpass" },
        { OVRA_DSP_TYPE_ITLOWPASS, "itlowpass" },
        { OVRA_DSP_TYPE_LOWPASS_SIMPLE, "lowpass-simple" },
        { OVRA_DSP_TYPE_HIGHPASS, "highpass" },
        { OVRA_DSP_TYPE_PARAMEQ, "parameq" },
        { OVRA_DSP_TYPE_ECHO, "echo" },
        { OVRA_DSP_TYPE_ITECHO, "itecho" },
        { OVRA_DSP_TYPE_CHORUS, "chorus" },
        { OVRA_DSP_TYPE_FLANGE, "flange" },
        { OVRA_DSP_TYPE_REVERB, "reverb" },
        { OVRA_DSP_TYPE_SFXREVERB, "sfxreverb" },
        { OVRA_DSP_TYPE_PITCHSHIFT, "pitch" },
        { OVRA_DSP_TYPE_COMPRESSOR, "compressor" },
        { OVRA_DSP_TYPE_NORMALIZE, "normalize" },
        { OVRA_DSP_TYPE_DISTORTION, "distortion" },
        { OVRA_DSP_TYPE_OSCILLATOR, "oscillator" },
    };
    std::printf("%-16s %12s\n", "effect", "s/s");
    const size_t inFrames = in.size() / CHANNELS;
    for (const auto & e : effects) {
        DSPI * unit = nullptr;
        // A type that cannot be created gets a "failed" row and the rest still run.
        if (system->createDSPByType(e.type, &unit) != ResultOk || !unit) {
            std::printf("%-16s %12s\n", e.name, "failed");
            continue;
        }
        const int channels = e.type == OVRA_DSP_TYPE_OSCILLATOR ? 1 : CHANNELS;
        double best = 0;
        size_t at = 0;
        for (int round = 0; round < rounds; ++round) {
            const double start = CpuSeconds();
            double spent = 0;
            uint64_t frames = 0;
            while (spent < seconds) {
                // Sixteen blocks, about 0.34 s of audio, pass between clock readings, which keeps
                // the cost of the reading small.
                for (int i = 0; i < 16; ++i) {
                    // Only whole blocks are read: 468 fit in the 480000 frames, and the last 768
                    // frames are skipped at the wrap.
                    if (at + BLOCK > inFrames)
                        at = 0;
                    unit->m_description.m_read(&unit->m_state, in.data() + at * CHANNELS, out.data(), BLOCK, channels, channels);
                    at += BLOCK;
                    frames += BLOCK;
                }
                spent = CpuSeconds() - start;
            }
            // 48,000,000 frames in 2 CPU seconds are 1000 s of audio, a rate of 500. The loop
            // above ends only once spent has reached seconds, so the divisor is above zero.
            const double rate = (double)frames / RATE / spent;
            best = rate > best ? rate : best;
        }
        std::printf("%-16s %12.1f\n", e.name, best);
        unit->release(true);
    }
    OvraSystemRelease(system);
    return 0;
}

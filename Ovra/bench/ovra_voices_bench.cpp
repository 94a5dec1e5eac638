// The CPU cost of 3D voices: 16, 64 and 128 looping 3D sounds (a second of
// a 44.1 kHz mono sine each, the voices resampled to 48 kHz stereo), moving
// round the listener, each with its velocity, updated every 1024 frames as
// the sound engine updates once a frame (the 3D pass: attenuation, cone,
// Doppler, panning) and mixed block by block into an output of the
// benchmark's own that is read as fast as it is mixed. Prints for each
// count the CPU seconds the update and the mix take per second of audio,
// the best of three runs of a CPU second (one of a third with --quick):
//   voices  update s/s  mix s/s  total s/s
//   ovra_voices_bench.exe [--quick]
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_channeli.h"
#include "Ovra/src/ovra_output.h"
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_systemi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

constexpr int BENCH_OUTPUT_TYPE = 5;
constexpr uint32_t BLOCK = 1024;
constexpr int BLOCKS = 4;
constexpr int SOURCE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;

int s_rounds = 3;
double s_seconds = 1.0;
std::vector<int16_t> s_ring (BLOCK * BLOCKS * 2);

double CpuSeconds () {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto value = [] (const FILETIME & t) { return (double)((uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

OvraResult RingPosition (OutputState *, uint32_t * out) {
    *out = 0;
    return ResultOk;
}

OvraResult RingLock (OutputState *, uint32_t offset, uint32_t length, void ** p1, void ** p2, uint32_t * l1, uint32_t * l2) {
    *p1 = reinterpret_cast<char *>(s_ring.data()) + offset % (s_ring.size() * 2);
    *l1 = length;
    *p2 = nullptr;
    *l2 = 0;
    return ResultOk;
}

OvraResult RingUnlock (OutputState *, void *, void *, uint32_t, uint32_t) {
    return ResultOk;
}

OvraResult NoStart (OutputState *) {
    return ResultOk;
}

struct Run {
    double m_update;
    double m_mix;
};

// count voices for s_seconds of CPU time: CPU seconds of update and of mix
// per second of audio.
Run Measure (int count) {
    OvraSystemHandle system = nullptr;
    if (OvraSystemCreate(&system) != ResultOk || system->registerPlugins() != ResultOk) {
        std::fprintf(stderr, "no system\n");
        return { 0, 0 };
    }
    OutputDescription d = {};
    d.m_name = "Bench Output";
    d.m_polling = 1;
    d.m_getPosition = RingPosition;
    d.m_lock = RingLock;
    d.m_unlock = RingUnlock;
    d.m_start = NoStart;
    d.m_type = BENCH_OUTPUT_TYPE;
    if (system->pluginFactory()->registerOutput(&d, sizeof(d), nullptr, nullptr) != ResultOk) {
        std::fprintf(stderr, "no output\n");
        return { 0, 0 };
    }
    OvraSystemSetOutput(system, BENCH_OUTPUT_TYPE);
    OvraSystemSetDSPBufferSize(system, BLOCK, BLOCKS);
    OvraSystemSetSoftwareChannels(system, 128);
    if (OvraSystemInit(system, 256, 0, nullptr) != ResultOk) {
        std::fprintf(stderr, "init failed\n");
        return { 0, 0 };
    }
    std::vector<int16_t> sine(SOURCE_RATE);
    for (int i = 0; i < SOURCE_RATE; ++i)
        sine[(size_t)i] = (int16_t)std::lround(12000.0 * std::sin(2.0 * PI * 440.0 * i / SOURCE_RATE));
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.length = (uint32_t)(sine.size() * 2);
    info.channels = 1;
    info.defaultFrequency = SOURCE_RATE;
    info.format = FormatPcm16;
    OvraSoundHandle sound = nullptr;
    OvraSystemCreateSound(system, sine.data(), ModeOpenMemory | ModeOpenRaw | ModeSoftware | Mode3d | ModeLoopNormal, &info, &sound);
    std::vector<OvraChannelHandle> channels((size_t)count);
    for (int i = 0; i < count; ++i) {
        OvraSystemPlaySound(system, -1, sound, 0, &channels[(size_t)i]);
        OvraChannelSet3DMinMaxDistance(channels[(size_t)i], 1.0f, 1000.0f);
    }
    double seconds = (double)BLOCK / system->m_outputRate;
    Run best = { 1e9, 1e9 };
    uint32_t step = 0;
    for (int round = 0; round < s_rounds; ++round) {
        double update = 0.0, mix = 0.0;
        uint64_t blocks = 0;
        while (update + mix < s_seconds) {
            double t0 = CpuSeconds();
            for (int i = 0; i < count; ++i) {
                double a = (step * 0.01 + i) * 2.0 * PI / count;
                const OvraVector position = { (float)(10.0 * std::cos(a)), 0.0f, (float)(10.0 * std::sin(a)) };
                const OvraVector velocity = { (float)(-4.0 * std::sin(a)), 0.0f, (float)(4.0 * std::cos(a)) };
                OvraChannelSet3DAttributes(channels[(size_t)i], &position, &velocity);
            }
            ChannelsUpdate(system, (uint32_t)(seconds * 1000.0));
            double t1 = CpuSeconds();
            OutputReadFromMixer(&system->m_output->m_state, s_ring.data(), BLOCK);
            double t2 = CpuSeconds();
            update += t1 - t0;
            mix += t2 - t1;
            ++blocks;
            ++step;
        }
        double audio = (double)blocks * seconds;
        if ((update + mix) / audio < best.m_update + best.m_mix)
            best = { update / audio, mix / audio };
    }
    OvraSoundRelease(sound);
    OvraSystemRelease(system);
    return best;
}

} // namespace

int main (int argc, char ** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--quick") == 0) {
        s_rounds = 1;
        s_seconds = 0.3;
    }
    std::printf("%-8s %14s %14s %14s\n", "voices", "update s/s", "mix s/s", "total s/s");
    for (int count : { 16, 64, 128 }) {
        Run run = Measure(count);
        std::printf("%-8d %14.5f %14.5f %14.5f\n", count, run.m_update, run.m_mix, run.m_update + run.m_mix);
    }
    return 0;
}

// Seconds of audio streamed per second: each source given on the command
// line (a WAV file or an http:// address) opens as a stream sound, plays on
// one channel through the non-real-time NoSound output to its end, one
// block mixed and the stream refilled by each update, as fast as updates
// go. Each figure is the best of three plays (one with --quick), counted
// from the sound's creation to its release, against wall time and against
// the process's CPU time.
//   source  wall s/s  cpu s/s
//   ovra_stream_bench.exe [--quick] source...
// With --serve it is the loopback HTTP server of the streaming figures
// instead: it serves the file at every address on 127.0.0.1, prints
// "port N" and runs until a request for /quit.
//   ovra_stream_bench.exe --serve file.wav
#include "Ovra/bench/ovra_bench_server.h"
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_soundi.h"
#include "Ovra/src/ovra_systemi.h"

#include <cstdio>
#include <cstring>
#include <windows.h>

using namespace ovra;

namespace {

constexpr int OUTPUT_NOSOUND_NRT = 4;

double WallSeconds () {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// The whole process's CPU: the stream's file thread and the mixer's count.
double CpuSeconds () {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto value = [] (const FILETIME & t) { return (double)((uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

struct Figure {
    double m_wall = 0, m_cpu = 0;
};

// Creates the stream, plays it to its end and releases it; false with a
// line on stderr on any failure.
bool PlayOnce (OvraSystemHandle system, const char * source, double * audioSeconds) {
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    OvraSoundHandle handle = nullptr;
    OvraResult result = OvraSystemCreateSound(system, source, ModeCreateStream | ModeSoftware | Mode2d | ModeLoopOff, &info, &handle);
    if (result != ResultOk) {
        std::fprintf(stderr, "%s: the stream did not open (%d)\n", source, (int)result);
        return false;
    }
    auto * sound = static_cast<SoundI *>(handle);
    uint32_t frames = 0;
    float rate = 0;
    (void)sound->GetLength(&frames, TimeUnitPcm);
    rate = sound->m_defaultFrequency;
    OvraChannelHandle channel = 0;
    if ((result = OvraSystemPlaySound(system, -1, handle, 0, &channel)) != ResultOk) {
        std::fprintf(stderr, "%s: the stream did not play (%d)\n", source, (int)result);
        OvraSoundRelease(handle);
        return false;
    }
    // A stream that never ends is cut off at twice its length in blocks.
    const uint64_t limit = 2 * (uint64_t)frames / 256 + 1000;
    const uint64_t clock = system->m_sampleClock;
    uint64_t updates = 0;
    for (int playing = 1; playing && updates < limit; ++updates) {
        if ((result = OvraSystemUpdate(system)) != ResultOk)
            break;
        if (OvraChannelIsPlaying(channel, &playing) != ResultOk)
            playing = 0;
    }
    OvraSoundRelease(handle);
    // The output mixed at least the stream's length (less a block) before
    // the channel ended: a stream that stopped early is no figure.
    const double mixed = (double)(system->m_sampleClock - clock) / system->m_outputRate;
    if (result != ResultOk || updates >= limit || rate <= 0 || mixed + 0.05 < frames / (double)rate) {
        std::fprintf(stderr, "%s: the stream did not play to its end (%d, %.2f s mixed)\n", source, (int)result, mixed);
        return false;
    }
    *audioSeconds = frames / (double)rate;
    return true;
}

bool Measure (OvraSystemHandle system, const char * source, int rounds, Figure * best) {
    for (int round = 0; round < rounds; ++round) {
        double audio = 0;
        const double wall = WallSeconds(), cpu = CpuSeconds();
        if (!PlayOnce(system, source, &audio))
            return false;
        const double spentWall = WallSeconds() - wall, spentCpu = CpuSeconds() - cpu;
        if (spentWall > 0 && audio / spentWall > best->m_wall)
            best->m_wall = audio / spentWall;
        if (spentCpu > 0 && audio / spentCpu > best->m_cpu)
            best->m_cpu = audio / spentCpu;
    }
    return true;
}

int Serve (const char * path) {
    std::vector<char> body = ReadFileBytes(path);
    if (body.empty()) {
        std::fprintf(stderr, "%s: nothing to serve\n", path);
        return 1;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    {
        LoopbackServer server(std::move(body));
        std::printf("port %u\n", (unsigned)server.port());
        std::fflush(stdout);
        while (!server.quitAsked())
            Sleep(20);
    }
    WSACleanup();
    return 0;
}

} // namespace

int main (int argc, char ** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--serve"))
        return Serve(argv[2]);
    int rounds = 3;
    if (argc > 1 && !std::strcmp(argv[1], "--quick")) {
        rounds = 1;
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: ovra_stream_bench [--quick] source... | --serve file.wav\n");
        return 2;
    }
    OvraSystemHandle system = nullptr;
    OvraResult result = OvraSystemCreate(&system);
    if (result == ResultOk)
        result = OvraSystemSetOutput(system, OUTPUT_NOSOUND_NRT);
    // No stream thread: each update refills the stream before it mixes.
    if (result == ResultOk)
        result = OvraSystemInit(system, 4, OVRA_INIT_NO_STREAM_THREAD, nullptr);
    if (result != ResultOk) {
        std::fprintf(stderr, "no system (%d)\n", (int)result);
        if (system)
            OvraSystemRelease(system);
        return 1;
    }
    int status = 0;
    std::printf("%-40s %12s %12s\n", "source", "wall s/s", "cpu s/s");
    for (int i = 1; i < argc; ++i) {
        Figure figure;
        if (!Measure(system, argv[i], rounds, &figure)) {
            std::printf("%-40s %12s %12s\n", argv[i], "failed", "failed");
            status = 1;
            continue;
        }
        std::printf("%-40s %12.1f %12.1f\n", argv[i], figure.m_wall, figure.m_cpu);
        std::fflush(stdout);
    }
    OvraSystemRelease(system);
    return status;
}

// The native peer of ovra_voices_bench: OpenAL Soft rendering as many
// looping 3D sources (a second of a 44.1 kHz mono sine each) on its
// loopback device at 48 kHz stereo 16-bit, moving round the listener as the
// library's voices do, placed every 1024 frames and rendered 1024 frames at
// a time. Prints, for 16, 64 and 128 sources, the CPU seconds the placing
// (update) and the rendering (mix) take per second of audio, the best of
// three runs of a CPU second (one of a third with --quick), in the lines of
// ovra_voices_bench. OpenAL applies source changes when it renders, so its
// 3D arithmetic counts in its mix. Built for the host by voices.sh.
//   voices_peer [--quick]
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int BLOCK = 1024;
constexpr int SOURCE_RATE = 44100;
constexpr int OUTPUT_RATE = 48000;
constexpr double PI = 3.14159265358979323846;

int s_rounds = 3;
double s_seconds = 1.0;

double CpuSeconds () {
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct Run {
    double m_update;
    double m_mix;
};

struct Loopback {
    LPALCLOOPBACKOPENDEVICESOFT m_open = nullptr;
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
};

bool Failed (const char * what) {
    std::fprintf(stderr, "%s failed\n", what);
    return false;
}

bool Measure (const Loopback & loopback, int count, Run * out) {
    ALCdevice * device = loopback.m_open(nullptr);
    if (!device)
        return Failed("loopback device");
    const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, OUTPUT_RATE, ALC_MONO_SOURCES, count, 0 };
    ALCcontext * context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        alcCloseDevice(device);
        return Failed("context");
    }
    std::vector<short> sine(SOURCE_RATE);
    for (int i = 0; i < SOURCE_RATE; ++i)
        sine[(size_t)i] = (short)std::lround(12000.0 * std::sin(2.0 * PI * 440.0 * i / SOURCE_RATE));
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, sine.data(), (ALsizei)(sine.size() * sizeof(short)), SOURCE_RATE);
    std::vector<ALuint> sources((size_t)count);
    alGenSources(count, sources.data());
    if (alGetError() != AL_NO_ERROR) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        return Failed("sources");
    }
    for (ALuint source : sources) {
        alSourcei(source, AL_BUFFER, (ALint)buffer);
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(source, AL_MAX_DISTANCE, 1000.0f);
        alSourcePlay(source);
    }
    std::vector<short> mixed((size_t)BLOCK * 2);
    const double seconds = (double)BLOCK / OUTPUT_RATE;
    Run best = { 1e9, 1e9 };
    unsigned step = 0;
    for (int round = 0; round < s_rounds; ++round) {
        double update = 0.0, mix = 0.0;
        unsigned long blocks = 0;
        while (update + mix < s_seconds) {
            double t0 = CpuSeconds();
            for (int i = 0; i < count; ++i) {
                double a = (step * 0.01 + i) * 2.0 * PI / count;
                // OpenAL's frame is right-handed: the library's z is -z here.
                alSource3f(sources[(size_t)i], AL_POSITION, (float)(10.0 * std::cos(a)), 0.0f, (float)(-10.0 * std::sin(a)));
                alSource3f(sources[(size_t)i], AL_VELOCITY, (float)(-4.0 * std::sin(a)), 0.0f, (float)(-4.0 * std::cos(a)));
            }
            double t1 = CpuSeconds();
            loopback.m_render(device, mixed.data(), BLOCK);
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
    alDeleteSources(count, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    *out = best;
    return true;
}

} // namespace

int main (int argc, char ** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--quick") == 0) {
        s_rounds = 1;
        s_seconds = 0.3;
    }
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        std::fprintf(stderr, "no ALC_SOFT_loopback\n");
        return 1;
    }
    Loopback loopback;
    loopback.m_open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    loopback.m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!loopback.m_open || !loopback.m_render) {
        std::fprintf(stderr, "no loopback entry points\n");
        return 1;
    }
    for (int count : { 16, 64, 128 }) {
        Run run = {};
        if (!Measure(loopback, count, &run))
            return 1;
        std::printf("%-8d %14.5f %14.5f %14.5f\n", count, run.m_update, run.m_mix, run.m_update + run.m_mix);
    }
    return 0;
}

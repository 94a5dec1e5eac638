// The resampling kernels, 44.1 kHz PCM16 to 48 kHz, mono and stereo: for
// each kernel in its plain and its vector form, the frames resampled per
// CPU second, the voices mixed per CPU second (a wave-table unit looping a
// second of sound and its connection mixing it into a stereo block, as a
// software voice is mixed), and the SNR of a resampled 1 kHz sine against
// the exact sine at the positions the kernel read. Each figure is the best
// of three runs of a CPU second (one of a third with --quick). Prints one
// tab-separated line a case:
//   kernel  variant  channels  frames/s  voices  SNR dB
//   ovra_resample_bench.exe [--quick]
#include "Ovra/src/ovra_dsp_connection.h"
#include "Ovra/src/ovra_dsp_wavetable.h"
#include "Ovra/src/ovra_resample.h"
#include "Ovra/src/ovra_systemi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <windows.h>

using namespace ovra;

namespace {

constexpr int SOURCE_RATE = 44100;
constexpr int OUTPUT_RATE = 48000;
constexpr uint32_t BLOCK = 1024;
constexpr double PI = 3.14159265358979323846;

int s_rounds = 3;
double s_seconds = 1.0;

double CpuSeconds () {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto value = [] (const FILETIME & t) { return (double)((uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

// A second of a 1 kHz sine at half scale, the same on every channel, with
// the padding a sample keeps around its data.
std::vector<int16_t> Sine (int channels) {
    std::vector<int16_t> pcm((size_t)(SOURCE_RATE + 16) * (size_t)channels, 0);
    for (int i = 0; i < SOURCE_RATE; ++i) {
        int16_t v = (int16_t)std::lround(16383.0 * std::sin(2.0 * PI * 1000.0 * i / SOURCE_RATE));
        for (int c = 0; c < channels; ++c)
            pcm[(size_t)(i + 8) * (size_t)channels + (size_t)c] = v;
    }
    return pcm;
}

ResamplePosition Step () {
    uint64_t fixed = (uint64_t)((double)SOURCE_RATE / OUTPUT_RATE * 4294967296.0);
    return { (uint32_t)fixed, (uint32_t)(fixed >> 32) };
}

// Runs pass until s_seconds of CPU time have gone, best of s_rounds;
// answers passes per CPU second.
template <class F>
double Rate (F pass) {
    double best = 0.0;
    for (int round = 0; round < s_rounds; ++round) {
        // The clock is read once per batch: reading it costs a call into
        // the Wine server.
        double start = CpuSeconds(), now = start;
        int passes = 0;
        do {
            for (int i = 0; i < 64; ++i)
                pass();
            passes += 64;
            now = CpuSeconds();
        } while (now - start < s_seconds);
        double rate = passes / (now - start);
        if (rate > best)
            best = rate;
    }
    return best;
}

double Snr (ResampleKernel kernel, const std::vector<int16_t> & pcm, int channels) {
    const uint32_t frames = 40000;
    std::vector<float> out((size_t)frames * (size_t)channels);
    ResamplePosition step = Step();
    ResamplePosition position = { 0, 8 };
    kernel(out.data(), frames, pcm.data(), FormatPcm16, &position, step, channels);
    uint64_t fixed = (uint64_t)step.m_index << 32 | step.m_fraction;
    double signal = 0.0, noise = 0.0;
    for (uint32_t k = 16; k < frames - 16; ++k) {
        double at = (double)(fixed * k) / 4294967296.0;
        double exact = 16383.0 / 32768.0 * std::sin(2.0 * PI * 1000.0 * at / SOURCE_RATE);
        for (int c = 0; c < channels; ++c) {
            double e = out[(size_t)k * (size_t)channels + (size_t)c] - exact;
            signal += exact * exact;
            noise += e * e;
        }
    }
    return 10.0 * std::log10(signal / noise);
}

struct Kernel {
    const char * m_name;
    int m_method;
    ResampleKernel m_kernel;
};

} // namespace

int main (int argc, char ** argv) {
    if (argc > 1 && !strcmp(argv[1], "--quick")) {
        s_rounds = 1;
        s_seconds = 0.3;
    }
    const Kernel kernels[] = {
        { "none", OVRA_RESAMPLE_NONE, ResampleNone },
        { "linear", OVRA_RESAMPLE_LINEAR, ResampleLinear },
        { "cubic", OVRA_RESAMPLE_CUBIC, ResampleCubic },
        { "spline", OVRA_RESAMPLE_SPLINE, ResampleSpline },
    };
    SystemI system;
    system.m_outputRate = OUTPUT_RATE;
    system.m_dspBufferLength = (int32_t)BLOCK;
    if (system.m_connectionPool.init(&system, 1, 2, 2) != ResultOk) {
        fprintf(stderr, "no connection pool\n");
        return 1;
    }
    printf("kernel\tvariant\tchannels\tframes/s\tvoices\tSNR dB\n");
    for (int channels : { 1, 2 }) {
        std::vector<int16_t> pcm = Sine(channels);
        WaveSound sound;
        sound.m_length = SOURCE_RATE;
        sound.m_channels = channels;
        sound.m_format = FormatPcm16;
        sound.m_data = pcm.data() + 8 * channels;
        for (const Kernel & k : kernels) {
            for (bool vector : { false, true }) {
                OsSetVectorPaths(vector);
                std::vector<float> out((size_t)BLOCK * (size_t)channels);
                ResamplePosition step = Step();
                ResamplePosition position = { 0, 8 };
                const uint32_t limit = SOURCE_RATE + 8 - 4;
                double blocks = Rate([&] {
                    k.m_kernel(out.data(), BLOCK, pcm.data(), FormatPcm16, &position, step, channels);
                    if (position.m_index >= limit)
                        position.m_index -= SOURCE_RATE - 16;
                });

                // A voice: the wave table loops the second; its connection
                // pans it into a stereo block.
                system.m_resampler = k.m_method;
                DspDescription d = {};
                d.m_category = OVRA_DSP_CATEGORY_WAVETABLE;
                DSPWaveTable unit;
                WaveVoice voice;
                voice.m_mode = ModeLoopNormal;
                voice.m_loopLength = SOURCE_RATE;
                if (unit.initWaveTable(&system, &d) != ResultOk)
                    return 1;
                unit.m_voice = &voice;
                unit.m_sound = &sound;
                unit.setFrequency((float)SOURCE_RATE);
                DSPConnectionI * connection = nullptr;
                if (system.m_connectionPool.alloc(&connection, false) != ResultOk)
                    return 1;
                connection->reset();
                const float panned[] = { 0.6f, 0.8f };
                const float sides[] = { 0.9f, 0.0f, 0.0f, 0.9f };
                connection->setLevels(channels == 1 ? panned : sides, channels);
                connection->snapRamp();
                connection->m_rampCount = 0;
                std::vector<float> scratch((size_t)BLOCK * 2), mix((size_t)BLOCK * 2);
                double voiceBlocks = Rate([&] {
                    float * block = nullptr;
                    uint32_t length = BLOCK;
                    int produced = 0;
                    unit.execute(scratch.data(), &block, &length, 2, &produced, 2);
                    connection->mix(mix.data(), block, 2, produced, length);
                    unit.clearReadFlags();
                });
                system.m_connectionPool.free(connection, false);
                printf("%s\t%s\t%d\t%.0f\t%.1f\t%.1f\n", k.m_name, vector ? "vector" : "plain", channels, blocks * BLOCK, voiceBlocks * BLOCK / OUTPUT_RATE, Snr(k.m_kernel, pcm, channels));
                fflush(stdout);
            }
        }
    }
    return 0;
}

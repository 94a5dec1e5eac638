// Benchmark of the layer III decoder: seconds of audio decoded per second,
// from memory, for each kernel variant.
//   mp3_bench --signals DIR    writes the minute-long signals as WAV files
//   mp3_bench [--quick] [--only plain|sse] [--decodes N] FILE...
//                              times the decoding of each MP3 file: the best
//                              of three runs of a second each, one run of a
//                              third of a second with --quick, or exactly N
//                              decodes of the file (for a profiler's count)
//   mp3_bench --dump OUT FILE...
//                              writes the PCM each kernel variant decodes from
//                              each file into OUT, to compare two builds
#include "engine/sound/mp3/mp3api.h"
#include "engine/sound/mp3/mp3local.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

static std::vector<uint8_t> ReadAll (const char * path) {
    std::vector<uint8_t> data;
    FILE * f = fopen(path, "rb");
    if (!f)
        return data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    fclose(f);
    return data;
}

static void Put (std::vector<uint8_t> & b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

// A minute of a sweep, a chord and a little noise: the encoder spends its
// bits across the whole band, as it does on music.
static bool WriteSignal (const std::string & path, int rate, int channels) {
    const double pi = 3.14159265358979323846;
    const double seconds = 60.0;
    int frames = (int)(rate * seconds);
    std::vector<uint8_t> b;
    uint32_t dataBytes = (uint32_t)frames * channels * 2;
    b.insert(b.end(), { 'R', 'I', 'F', 'F' });
    Put(b, 36 + dataBytes, 4);
    b.insert(b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    Put(b, 16, 4);
    Put(b, 1, 2);
    Put(b, channels, 2);
    Put(b, rate, 4);
    Put(b, rate * channels * 2, 4);
    Put(b, channels * 2, 2);
    Put(b, 16, 2);
    b.insert(b.end(), { 'd', 'a', 't', 'a' });
    Put(b, dataBytes, 4);
    uint32_t state = 1;
    double k = std::log(10000.0 / 20.0);
    for (int i = 0; i < frames; ++i) {
        double t = (double)i / rate;
        double sweepT = std::fmod(t, 10.0);
        double sweep = 0.1 * std::sin(2.0 * pi * 20.0 * 10.0 / k * (std::exp(sweepT / 10.0 * k) - 1.0));
        for (int ch = 0; ch < channels; ++ch) {
            state = state * 1664525u + 1013904223u;
            double noise = ((state >> 8) / 8388608.0 - 1.0) * 0.02;
            double chord = 0.15 * std::sin(2.0 * pi * (220.0 + 110.0 * ch) * t) + 0.1 * std::sin(2.0 * pi * 277.2 * t) + 0.08 * std::sin(2.0 * pi * 329.6 * t);
            Put(b, (uint16_t)(int16_t)std::lrint((sweep + chord + noise) * 32767.0), 2);
        }
    }
    FILE * f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

// Writes to out the 16-bit PCM of each file as each kernel variant decodes
// it, one after the other: two runs' outputs compare byte for byte.
static bool Dump (const char * out, int count, char ** files) {
    Mp3Startup();
    static Mp3Stream s_stream;
    static uint8_t s_pcm[MP3_MAX_FRAME_PCM_BYTES];
    FILE * f = fopen(out, "wb");
    if (!f)
        return false;
    bool ok = true;
    for (int a = 0; a < count && ok; ++a) {
        std::vector<uint8_t> data = ReadAll(files[a]);
        for (unsigned features : { 0u, (unsigned)(MP3_CPU_MMX | MP3_CPU_SSE) }) {
            Mp3ChooseKernels(features);
            Mp3WaveFormat wfx;
            if (data.empty() || !Mp3Open(&s_stream, data.data(), (uint32_t)data.size(), &wfx)) {
                fprintf(stderr, "mp3_bench: %s is no layer III stream\n", files[a]);
                ok = false;
                break;
            }
            for (;;) {
                uint8_t * at = s_pcm;
                uint32_t left = sizeof(s_pcm);
                if (Mp3Decode(&s_stream, &at, &left) != MP3_OK)
                    break;
                ok = ok && fwrite(s_pcm, 1, at - s_pcm, f) == (size_t)(at - s_pcm);
            }
        }
    }
    return fclose(f) == 0 && ok;
}

int main (int argc, char ** argv) {
    if (argc == 3 && !strcmp(argv[1], "--signals")) {
        std::string dir = argv[2];
        bool ok = WriteSignal(dir + "\\stereo44.wav", 44100, 2) && WriteSignal(dir + "\\mono44.wav", 44100, 1) && WriteSignal(dir + "\\stereo22.wav", 22050, 2);
        return ok ? 0 : 1;
    }
    if (argc > 3 && !strcmp(argv[1], "--dump"))
        return Dump(argv[2], argc - 3, argv + 3) ? 0 : 1;
    double minSeconds = 1.0;
    int rounds = 3;
    int decodes = 0;
    const char * only = nullptr;
    int first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
        if (!strcmp(argv[first], "--quick")) {
            minSeconds = 0.3;
            rounds = 1;
        } else if (!strcmp(argv[first], "--only") && first + 1 < argc) {
            only = argv[++first];
        } else if (!strcmp(argv[first], "--decodes") && first + 1 < argc) {
            decodes = atoi(argv[++first]);
            rounds = 1;
        } else {
            fprintf(stderr, "mp3_bench: unknown option %s\n", argv[first]);
            return 1;
        }
    }
    Mp3Startup();
    static const struct {
        const char * name;
        unsigned features;
    } variants[] = { { "plain", 0 }, { "sse", MP3_CPU_MMX | MP3_CPU_SSE } };
    static Mp3Stream s_stream;
    static uint8_t s_pcm[MP3_MAX_FRAME_PCM_BYTES];
    for (int a = first; a < argc; ++a) {
        std::vector<uint8_t> data = ReadAll(argv[a]);
        if (data.empty()) {
            fprintf(stderr, "mp3_bench: cannot read %s\n", argv[a]);
            return 1;
        }
        for (const auto & v : variants) {
            if (only && strcmp(only, v.name))
                continue;
            Mp3ChooseKernels(v.features);
            // The best of three runs of at least a second: the machine may be shared.
            double best = 0.0;
            for (int round = 0; round < rounds; ++round) {
                double audio = 0.0;
                double elapsed = 0.0;
                int done = 0;
                Clock::time_point start = Clock::now();
                do {
                    Mp3WaveFormat wfx;
                    if (!Mp3Open(&s_stream, data.data(), (uint32_t)data.size(), &wfx)) {
                        fprintf(stderr, "mp3_bench: %s is no layer III stream\n", argv[a]);
                        return 1;
                    }
                    uint64_t bytes = 0;
                    for (;;) {
                        uint8_t * at = s_pcm;
                        uint32_t left = sizeof(s_pcm);
                        if (Mp3Decode(&s_stream, &at, &left) != MP3_OK)
                            break;
                        bytes += at - s_pcm;
                    }
                    audio += (double)bytes / wfx.nAvgBytesPerSec;
                    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                    ++done;
                } while (decodes ? done < decodes : elapsed < minSeconds);
                best = std::max(best, audio / elapsed);
            }
            const char * base = strrchr(argv[a], '/');
            printf("%-16s zq %-6s %8.1f s of audio per second\n", base ? base + 1 : argv[a], v.name, best);
        }
    }
    return 0;
}

// Tests of the layer III decoder: against reference PCM of the system's own
// decoder on streams its encoder made from signals written here, on frames
// built here bit by bit, and on damaged data.
#include "engine/sound/mp3/mp3api.h"
#include "engine/sound/mp3/mp3local.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Pcm = std::vector<int16_t>;

// ---------------------------------------------------------------- files

std::string FixtureDir () {
    const char * dir = getenv("ZQ_TEST_DIR");
    return dir ? std::string("Z:") + dir : std::string();
}

bool ReadFileBytes (const std::string & path, Bytes * out) {
    FILE * f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    fclose(f);
    return true;
}

// ---------------------------------------------------------------- signals

struct Lcg {
    uint32_t state;
    uint32_t Next () {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    double Uniform () { return (Next() >> 8) / 8388608.0 - 1.0; } // -1 .. 1
};

enum SignalKind {
    SIGNAL_SWEEP, // 20 Hz to 10 kHz, logarithmic, at -20 dBFS on every channel
    SIGNAL_TONES, // left 440 Hz, right 1 kHz and 3 kHz
    SIGNAL_NOISE, // seeded white noise, each channel its own
    SIGNAL_CLICKS, // a low tone with clicks every 100 ms: short blocks
    SIGNAL_CLIP, // a 200 Hz sine driven past full scale
    SIGNAL_SILENCE,
};

struct SignalSpec {
    const char * name;
    SignalKind kind;
    int rate;
    int channels;
};

const SignalSpec s_signals[] = {
    { "sweep44s", SIGNAL_SWEEP, 44100, 2 },
    { "tones44s", SIGNAL_TONES, 44100, 2 },
    { "noise48s", SIGNAL_NOISE, 48000, 2 },
    { "sweep32m", SIGNAL_SWEEP, 32000, 1 },
    { "noise44s", SIGNAL_NOISE, 44100, 2 },
    { "clicks44s", SIGNAL_CLICKS, 44100, 2 },
    { "clip48s", SIGNAL_CLIP, 48000, 2 },
    { "silence44s", SIGNAL_SILENCE, 44100, 2 },
    { "sweep22s", SIGNAL_SWEEP, 22050, 2 },
    { "tones24m", SIGNAL_TONES, 24000, 1 },
    { "clicks16s", SIGNAL_CLICKS, 16000, 2 },
    { "sweep11s", SIGNAL_SWEEP, 11025, 2 },
    { "noise12m", SIGNAL_NOISE, 12000, 1 },
    { "sweep8s", SIGNAL_SWEEP, 8000, 2 },
};

const double PI = 3.14159265358979323846;

Pcm MakeSignal (const SignalSpec & spec, double seconds) {
    int frames = (int)(spec.rate * seconds);
    Pcm pcm((size_t)frames * spec.channels);
    Lcg noise = { 12345u };
    for (int i = 0; i < frames; ++i) {
        double t = (double)i / spec.rate;
        for (int ch = 0; ch < spec.channels; ++ch) {
            double v = 0.0;
            switch (spec.kind) {
                case SIGNAL_SWEEP: {
                    double k = std::log(10000.0 / 20.0);
                    double phase = 2.0 * PI * 20.0 * seconds / k * (std::exp(t / seconds * k) - 1.0);
                    v = 0.1 * std::sin(phase);
                    break;
                }
                case SIGNAL_TONES:
                    v = ch == 0 ? 0.3 * std::sin(2.0 * PI * 440.0 * t) : 0.2 * std::sin(2.0 * PI * 1000.0 * t) + 0.1 * std::sin(2.0 * PI * 3000.0 * t);
                    break;
                case SIGNAL_NOISE:
                    v = 0.25 * noise.Uniform();
                    break;
                case SIGNAL_CLICKS: {
                    int period = spec.rate / 10;
                    int at = i % period;
                    v = 0.05 * std::sin(2.0 * PI * 150.0 * t) + (at < 3 ? (ch ? -0.8 : 0.8) : 0.0);
                    break;
                }
                case SIGNAL_CLIP:
                    v = std::max(-1.0, std::min(1.0, 1.6 * std::sin(2.0 * PI * 200.0 * t + ch)));
                    break;
                case SIGNAL_SILENCE:
                    break;
            }
            pcm[(size_t)i * spec.channels + ch] = (int16_t)std::lrint(std::max(-32768.0, std::min(32767.0, v * 32767.0)));
        }
    }
    return pcm;
}

void Put16 (Bytes & b, unsigned v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void Put32 (Bytes & b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

Bytes MakeWav (const Pcm & pcm, int rate, int channels) {
    Bytes b;
    uint32_t dataBytes = (uint32_t)(pcm.size() * 2);
    b.insert(b.end(), { 'R', 'I', 'F', 'F' });
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * 2);
    Put16(b, channels * 2);
    Put16(b, 16);
    b.insert(b.end(), { 'd', 'a', 't', 'a' });
    Put32(b, dataBytes);
    for (int16_t s : pcm)
        Put16(b, (uint16_t)s);
    return b;
}

// Writes the fixtures' signals for mkfixtures.sh, which runs it with
// ZQ_MP3_SIGNALS set; an ordinary run skips it.
TEST(Mp3Signals, Write) {
    const char * dir = getenv("ZQ_MP3_SIGNALS");
    if (!dir)
        GTEST_SKIP() << "writes the fixtures' signals when ZQ_MP3_SIGNALS names a folder";
    for (const SignalSpec & spec : s_signals) {
        Bytes wav = MakeWav(MakeSignal(spec, 2.0), spec.rate, spec.channels);
        std::string path = std::string(dir) + "\\" + spec.name + ".wav";
        FILE * f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        ASSERT_EQ(fwrite(wav.data(), 1, wav.size(), f), wav.size());
        fclose(f);
    }
}

// ---------------------------------------------------------------- decoding

struct Decoded {
    Pcm pcm;
    Mp3WaveFormat wfx = {};
    int frames = 0;
    bool opened = false;
};

Decoded DecodeAll (const void * data, uint32_t bytes, int maxFrames = 1 << 30) {
    Mp3Startup();
    Decoded d;
    static Mp3Stream s_stream;
    d.opened = Mp3Open(&s_stream, data, bytes, &d.wfx) == MP3_OK;
    if (!d.opened)
        return d;
    uint8_t buffer[MP3_MAX_FRAME_PCM_BYTES];
    while (d.frames < maxFrames) {
        uint8_t * at = buffer;
        uint32_t left = sizeof(buffer);
        int r = Mp3Decode(&s_stream, &at, &left);
        if (r != MP3_OK)
            break;
        ++d.frames;
        d.pcm.insert(d.pcm.end(), (int16_t *)buffer, (int16_t *)at);
    }
    return d;
}

struct Difference {
    double rms;
    int maxAbs;
};

Difference Compare (const Pcm & a, const Pcm & b) {
    size_t n = std::min(a.size(), b.size());
    double sum = 0.0;
    int maxAbs = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = a[i] - b[i];
        sum += (double)d * d;
        maxAbs = std::max(maxAbs, std::abs(d));
    }
    return { n ? std::sqrt(sum / n) : 0.0, maxAbs };
}

// The bounds of full accuracy applied to 16-bit output: an RMS difference
// below 2^-15 / sqrt(12) of full scale and no sample more than 2^-14 off.
const double RMS_BOUND = 1.0 / std::sqrt(12.0);
const int MAX_BOUND = 2;

struct FixtureCase {
    const char * name;
    int rate;
    int channels;
    bool matchesReference; // false for MPEG 2.5, whose band sets differ from the reference's
};

const FixtureCase s_fixtures[] = {
    { "m1_44_128_joint", 44100, 2, true },
    { "m1_44_320_simple", 44100, 2, true },
    { "m1_48_32_joint", 48000, 2, true },
    { "m1_32_64_mono_nores", 32000, 1, true },
    { "m1_44_vbr", 44100, 2, true },
    { "m1_44_192_crc_clicks", 44100, 2, true },
    { "m1_48_256_clip", 48000, 2, true },
    { "m1_44_128_silence", 44100, 2, true },
    { "m2_22_64_joint", 22050, 2, true },
    { "m2_24_32_mono", 24000, 1, true },
    { "m2_16_48_clicks", 16000, 2, true },
    { "m25_11_32", 11025, 2, false },
    { "m25_12_24_mono", 12000, 1, false },
    { "m25_8_16", 8000, 2, false },
};

struct VariantCase {
    const char * name;
    unsigned features;
};

const VariantCase s_variants[] = {
    { "plain", 0 },
    { "sse", MP3_CPU_MMX | MP3_CPU_SSE },
};

// Puts the process's own kernel choice back after a test that injects one.
struct KernelScope {
    KernelScope() { Mp3Startup(); }
    ~KernelScope() { Mp3ChooseKernels(Mp3CpuFeatures()); }
};

// The fixtures decode to the reference's length in every variant. At the
// reference's gain (32768 times the standard's output) they stay within the
// full-accuracy bounds; at the decoder's own gain (32767 times) no sample is
// off by more than 2 steps, the RMS being printed.
TEST(Mp3Fixtures, MatchTheReferenceDecoder) {
    std::string dir = FixtureDir();
    ASSERT_FALSE(dir.empty()) << "ZQ_TEST_DIR is not set";
    KernelScope scope;
    for (const FixtureCase & c : s_fixtures) {
        Bytes mp3;
        Bytes ref;
        ASSERT_TRUE(ReadFileBytes(dir + "/" + c.name + ".mp3", &mp3)) << c.name << ": run through ctest, which makes the fixtures";
        ASSERT_TRUE(ReadFileBytes(dir + "/" + c.name + ".pcm", &ref)) << c.name;
        Pcm refPcm(ref.size() / 2);
        memcpy(refPcm.data(), ref.data(), refPcm.size() * 2);
        for (const VariantCase & v : s_variants) {
            for (double scale : { 16384.0, MP3_WINDOW_SCALE }) {
                SCOPED_TRACE(testing::Message() << c.name << " " << v.name << " scale " << scale);
                Mp3ChooseKernels(v.features);
                Mp3BuildSynthWindow(scale);
                Decoded d = DecodeAll(mp3.data(), (uint32_t)mp3.size());
                Mp3BuildSynthWindow(MP3_WINDOW_SCALE);
                ASSERT_TRUE(d.opened);
                EXPECT_EQ(d.wfx.nSamplesPerSec, (uint32_t)c.rate);
                EXPECT_EQ(d.wfx.nChannels, c.channels);
                EXPECT_EQ(d.pcm.size(), refPcm.size());
                Difference diff = Compare(d.pcm, refPcm);
                printf("%-22s %-5s gain %s frames %4d rms %.4f max %d\n", c.name, v.name, scale == 16384.0 ? "32768" : "32767", d.frames, diff.rms, diff.maxAbs);
                if (!c.matchesReference)
                    continue;
                EXPECT_LE(diff.maxAbs, MAX_BOUND);
                if (scale == 16384.0) {
                    EXPECT_LT(diff.rms, RMS_BOUND);
                }
            }
        }
    }
}

} // namespace

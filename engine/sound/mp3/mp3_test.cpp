// Tests of the layer III decoder: against reference PCM of the system's own
// decoder on streams its encoder made from signals written here, on frames
// built here bit by bit, and on damaged data.
#include "engine/sound/mp3/mp3api.h"
#include "engine/sound/mp3/mp3local.h"

#include "base/rtl/testcatch.h"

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
    // An unset variable gives an empty string, which the fixture tests check for before they build
    // a path. A directory such as /tmp/x becomes Z:/tmp/x.
    const char * dir = getenv("ZQ_TEST_DIR");
    return dir ? std::string("Z:") + dir : std::string();
}

// Returns false only when the file can't be opened, and then leaves out as it was. An empty file
// is a success with no bytes, so callers that need data check the size themselves.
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
    // The whole state is 32 bits and wraps on overflow, so a seed fixes the complete sequence and
    // a failing run can be repeated.
    uint32_t state;
    uint32_t Next () {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // Drops the low 8 bits, the least random ones of such a generator. The remaining 24 bits
    // divided by 2^23 give 0 up to just under 2, so the result can be -1 but never 1.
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

// Returns interleaved samples, frame by frame. The length is cut to whole frames: 2 seconds at
// 11025 Hz stereo make 22050 frames and 44100 samples.
Pcm MakeSignal (const SignalSpec & spec, double seconds) {
    int frames = (int)(spec.rate * seconds);
    Pcm pcm((size_t)frames * spec.channels);
    // One generator serves all channels and advances once per sample written, so the left and
    // right noise take alternate values of the sequence and differ. The fixed seed makes the
    // signal the same on every run.
    Lcg noise = { 12345u };
    for (int i = 0; i < frames; ++i) {
        double t = (double)i / spec.rate;
        for (int ch = 0; ch < spec.channels; ++ch) {
            double v = 0.0;
            switch (spec.kind) {
                case SIGNAL_SWEEP: {
                    double k = std::log(10000.0 / 20.0);
                    // The frequency is 20 * exp(k * t / seconds), and the phase is its integral
                    // over time. With k = ln 500 it starts at 20 Hz and reaches 20 * 500 = 10000
                    // Hz at the end, however long the signal is. Multiplying the frequency of the
                    // moment by t instead would sweep too fast.
                    double phase = 2.0 * PI * 20.0 * seconds / k * (std::exp(t / seconds * k) - 1.0);
                    v = 0.1 * std::sin(phase);
                    break;
                }
                case SIGNAL_TONES:
                    // A mono signal has only channel 0 and so gets the 440 Hz tone alone.
                    v = ch == 0 ? 0.3 * std::sin(2.0 * PI * 440.0 * t) : 0.2 * std::sin(2.0 * PI * 1000.0 * t) + 0.1 * std::sin(2.0 * PI * 3000.0 * t);
                    break;
                case SIGNAL_NOISE:
                    v = 0.25 * noise.Uniform();
                    break;
                case SIGNAL_CLICKS: {
                    int period = spec.rate / 10;
                    int at = i % period;
                    // A click is three samples long, with opposite signs in the two channels. At
                    // 44100 Hz the period is 4410 frames, so frames 0 to 2, 4410 to 4412 and so on
                    // carry one.
                    v = 0.05 * std::sin(2.0 * PI * 150.0 * t) + (at < 3 ? (ch ? -0.8 : 0.8) : 0.0);
                    break;
                }
                case SIGNAL_CLIP:
                    // Adding ch shifts the second channel by one radian, so the two channels reach
                    // the clipped tops at different times.
                    v = std::max(-1.0, std::min(1.0, 1.6 * std::sin(2.0 * PI * 200.0 * t + ch)));
                    break;
                case SIGNAL_SILENCE:
                    break;
            }
            // Limits the value before rounding, because a sum outside the 16-bit range would wrap
            // in the cast. Full scale is 32767 on both sides: a value of -1.0 becomes -32767.
            pcm[(size_t)i * spec.channels + ch] = (int16_t)std::lrint(std::max(-32768.0, std::min(32767.0, v * 32767.0)));
        }
    }
    return pcm;
}

// Writes the low byte first, as WAV files need; bits above the sixteenth are dropped.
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
    // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36. Two seconds of 44100 Hz stereo hold 352800 data
    // bytes and give 352836.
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
        // The sweep is stretched over the length given, so two seconds still cover its whole
        // range.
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
    // Filled by Mp3Open; meaningful only when opened is true.
    Mp3WaveFormat wfx = {};
    // Counts the decode calls that returned a frame, not sample frames: one MPEG-1 frame adds 1
    // here and 1152 samples per channel to pcm.
    int frames = 0;
    bool opened = false;
};

// Decodes from the start until the decoder returns anything but MP3_OK or maxFrames is reached.
// The end of the data and an error look the same to the caller, who tells them apart by frames and
// the length of pcm.
Decoded DecodeAll (const void * data, uint32_t bytes, int maxFrames = 1 << 30) {
    // Runs again on each call, also after a test has injected kernels or a window scale, so those
    // tests depend on a repeated startup leaving both alone.
    Mp3Startup();
    Decoded d;
    // The same object serves every call, so Mp3Open finds in it whatever the previous decode left
    // and has to reset it.
    static Mp3Stream s_stream;
    d.opened = Mp3Open(&s_stream, data, bytes, &d.wfx) == MP3_OK;
    if (!d.opened)
        return d;
    uint8_t buffer[MP3_MAX_FRAME_PCM_BYTES];
    while (d.frames < maxFrames) {
        // Both are set afresh for each frame, since the decoder moves at past what it wrote and
        // lowers left by as much.
        uint8_t * at = buffer;
        uint32_t left = sizeof(buffer);
        int r = Mp3Decode(&s_stream, &at, &left);
        if (r != MP3_OK)
            break;
        ++d.frames;
        // The distance from buffer to at is what this frame yielded, so mono and lower-rate frames
        // add fewer samples than the buffer could hold.
        d.pcm.insert(d.pcm.end(), (int16_t *)buffer, (int16_t *)at);
    }
    return d;
}

struct Difference {
    double rms;
    int maxAbs;
};

// Compares only the common length, so a caller has to check the sizes separately. For {3, 0}
// against {0, 4} the squares sum to 25, giving an RMS of about 3.54 and a maximum of 4. Two empty
// inputs compare as equal instead of dividing by zero.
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
// Both bounds count 16-bit steps, with 32768 as full scale: 2^-14 of it is 2 steps, and 2^-15 of
// it is 1, which makes the RMS bound about 0.289.
const int MAX_BOUND = 2;

struct FixtureCase {
    const char * name;
    // The rate and channel count that Mp3Open must report for the stream.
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
    // Runs also when a failed ASSERT leaves the test early, so a forced variant doesn't leak into
    // the next test. It puts back the kernels only; a changed window scale has to be restored by
    // the test itself.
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
        // The reference file is bare 16-bit samples without a header, so its size halved is the
        // number of samples.
        Pcm refPcm(ref.size() / 2);
        memcpy(refPcm.data(), ref.data(), refPcm.size() * 2);
        for (const VariantCase & v : s_variants) {
            for (double scale : { 16384.0, MP3_WINDOW_SCALE }) {
                SCOPED_TRACE(testing::Message() << c.name << " " << v.name << " scale " << scale);
                Mp3ChooseKernels(v.features);
                Mp3BuildSynthWindow(scale);
                Decoded d = DecodeAll(mp3.data(), (uint32_t)mp3.size());
                // Restored before the first ASSERT below, which could otherwise leave the test
                // with the reference's gain still in the shared window table.
                Mp3BuildSynthWindow(MP3_WINDOW_SCALE);
                ASSERT_TRUE(d.opened);
                EXPECT_EQ(d.wfx.nSamplesPerSec, (uint32_t)c.rate);
                EXPECT_EQ(d.wfx.nChannels, c.channels);
                // Needed besides Compare, which would ignore samples missing at the end.
                EXPECT_EQ(d.pcm.size(), refPcm.size());
                Difference diff = Compare(d.pcm, refPcm);
                printf("%-22s %-5s gain %s frames %4d rms %.4f max %d\n", c.name, v.name, scale == 16384.0 ? "32768" : "32767", d.frames, diff.rms, diff.maxAbs);
                // These streams are still checked for format and length, and their difference is
                // printed, but their samples aren't held to the bounds.
                if (!c.matchesReference)
                    continue;
                EXPECT_LE(diff.maxAbs, MAX_BOUND);
                // The RMS bound applies only where both decoders use the same gain. At 32767
                // against 32768 a sample near full scale is already about one step off, well above
                // 0.289.
                if (scale == 16384.0) {
                    EXPECT_LT(diff.rms, RMS_BOUND);
                }
            }
        }
    }
}


// The kernel variants compute the same sums in other orders and round them
// the same way: on every fixture their samples differ by at most one step,
// and in few places.
TEST(Mp3Fixtures, KernelVariantsAgree) {
    std::string dir = FixtureDir();
    ASSERT_FALSE(dir.empty()) << "ZQ_TEST_DIR is not set";
    KernelScope scope;
    for (const FixtureCase & c : s_fixtures) {
        SCOPED_TRACE(c.name);
        Bytes mp3;
        ASSERT_TRUE(ReadFileBytes(dir + "/" + c.name + ".mp3", &mp3)) << "run through ctest, which makes the fixtures";
        Mp3ChooseKernels(0);
        Decoded plain = DecodeAll(mp3.data(), (uint32_t)mp3.size());
        Mp3ChooseKernels(MP3_CPU_MMX | MP3_CPU_SSE);
        Decoded sse = DecodeAll(mp3.data(), (uint32_t)mp3.size());
        ASSERT_TRUE(plain.opened && sse.opened);
        ASSERT_EQ(plain.pcm.size(), sse.pcm.size());
        // Two empty results would agree perfectly, so an empty decode has to fail here.
        ASSERT_GT(plain.pcm.size(), 0u);
        size_t differing = 0;
        for (size_t i = 0; i < plain.pcm.size(); ++i)
            differing += plain.pcm[i] != sse.pcm[i];
        Difference diff = Compare(plain.pcm, sse.pcm);
        EXPECT_LE(diff.maxAbs, 1);
        // At most one sample in a hundred may differ: of 176400 samples, 1764.
        EXPECT_LE(differing, plain.pcm.size() / 100);
    }
}

// ---------------------------------------------------------------- frames built here

struct BitWriter {
    Bytes bytes;
    // The number of bits written; bytes holds that many rounded up to whole bytes, with zeros in
    // the unused low bits of the last one.
    int bits = 0;
    // Writes the low n bits of v, highest first, and ignores any above them. Put(5, 3) on an empty
    // writer leaves the byte 0xA0. With n = 0 nothing is written, which callers use for fields of
    // no width.
    void Put (uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            if ((v >> i) & 1)
                bytes.back() |= (uint8_t)(0x80 >> (bits % 8));
            ++bits;
        }
    }
    // Copies bit by bit because the target may end inside a byte, and because only other.bits bits
    // count: copying whole bytes would also bring in the zero filler of the last one.
    void Append (const BitWriter & other) {
        for (int i = 0; i < other.bits; ++i)
            Put((other.bytes[i / 8] >> (7 - i % 8)) & 1, 1);
    }
};

// The code of (x, y) in a table's book, from the decoder's own copy of the
// standard's tables.
bool FindCode (int table, int x, int y, uint32_t * code, int * length) {
    // Tables 4 and 5 share a book, as do 14 and 15, 16 to 23, and 24 to 31. Entries 32 and 33 are
    // the two tables for quadruples. Table 0 has no codes of its own, so callers must not ask for
    // it.
    static const int bookOfTable[34] = { 0, 0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16 };
    const Mp3HuffBook & book = s_mp3HuffBooks[bookOfTable[table]];
    for (unsigned n = 0; n < book.count; ++n) {
        // One word packs x in the top 4 bits, y in the next 4, the code's length in the next 8 and
        // the code in the low 16. A word of 0x12050003 would mean x 1, y 2 and the 5-bit code 3.
        // When no entry matches, code and length stay unset.
        uint32_t word = s_mp3HuffCodes[book.first + n];
        if ((int)(word >> 28) == x && (int)((word >> 24) & 15) == y) {
            *code = word & 0xFFFF;
            *length = (word >> 16) & 255;
            return true;
        }
    }
    return false;
}

// The number of extra bits that follow a magnitude of 15, by table number; 0 means that 15 is a
// plain value there.
const int s_linbitsOf[32] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13 };

// Writes the code for both magnitudes, then for x and after it for y the extra bits and the sign,
// a zero having no sign. In table 24, with 4 extra bits, -20 is coded as 15, then 5 in 4 bits,
// then a 1. Magnitudes must not exceed 15 plus what the extra bits hold, as Put would drop the
// rest.
void PutPair (BitWriter & w, int table, int x, int y) {
    int linbits = s_linbitsOf[table];
    uint32_t code;
    int length;
    ASSERT_TRUE(FindCode(table, std::min(std::abs(x), 15), std::min(std::abs(y), 15), &code, &length)) << table << " " << x << " " << y;
    w.Put(code, length);
    for (int v : { x, y }) {
        int a = std::abs(v);
        if (linbits && a >= 15)
            w.Put(a - 15, linbits);
        if (a)
            w.Put(v < 0, 1);
    }
}

const int16_t s_sfb44[23] = { 0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576 };

struct GranuleSpec {
    int bigValues = 0;
    int globalGain = 170;
    int scalefacCompress = 0;
    int windowSwitching = 0;
    int blockType = 0;
    int mixedBlock = 0;
    int tableSelect[3] = { 1, 1, 1 };
    // Stored as the side information has it, one less than the number of bands: 7 stands for eight
    // bands.
    int region0 = 7;
    int region1 = 7;
    int count1Table = 0;
    int count1End = 0; // lines [2 bigValues, count1End) as quadruples
    std::vector<int> values; // 576 signed quantised values
    BitWriter scalefactors; // written as they stand
    int part23Override = -1; // a length to claim instead of the real one
};

struct FrameSpec {
    // The version bit of the header: 1 for MPEG-1, and 0 for MPEG-2 and, together with mpeg25, for
    // MPEG 2.5.
    int id = 1;
    int mpeg25 = 0;
    // The header's code, not the layer's number: 1 means layer III and 2 means layer II.
    int layer = 1;
    int bitRateIndex = 9; // 128 kbit/s at MPEG-1
    int sampleRateIndex = 0;
    int padding = 0;
    // 3 is mono; any other value makes two channels.
    int mode = 3;
    int modeExtension = 0;
    // Inverted, as in the header: 1 means that no CRC follows, 0 that crc is written after the
    // header.
    int protection = 1;
    // Only the number is written to the side information. The builder puts the main data behind
    // its own side information in any case, so a value above 0 points the decoder at bytes of
    // earlier frames.
    int mainDataBegin = 0;
    // Indexed by granule, then channel. With id 0 only the first granule is used, and in mono only
    // the first channel.
    GranuleSpec granule[2][2];
    uint16_t crc = 0xBEEF;
};

int Channels (const FrameSpec & f) {
    return f.mode == 3 ? 1 : 2;
}

BitWriter EncodeGranule (const GranuleSpec & g) {
    BitWriter w;
    w.Append(g.scalefactors);
    std::vector<int> v = g.values;
    v.resize(580, 0);
    int bigEnd = std::min(2 * g.bigValues, 576);
    int r0;
    int r1;
    if (g.windowSwitching) {
        r0 = 36; // 3 x short band 3 or long band 8, alike at 44100 Hz
        // With window switching there are only two regions: the second runs to the end and the
        // third table is never used.
        r1 = 576;
    } else {
        r0 = s_sfb44[std::min(g.region0 + 1, 22)];
        r1 = s_sfb44[std::min(g.region0 + g.region1 + 2, 22)];
    }
    // Each end is held to the end of the pairs and is never below the one before it. With
    // bigValues = 4 and the default regions all three are 8, so the first table codes every pair.
    int ends[3] = { std::min(r0, bigEnd), std::min(std::max(r0, r1), bigEnd), bigEnd };
    int line = 0;
    for (int region = 0; region < 3; ++region) {
        int table = g.tableSelect[region];
        for (; line < ends[region]; line += 2) {
            // Table 0 writes nothing but still steps over its lines, so the next region begins at
            // the right place.
            if (table)
                PutPair(w, table, v[line], v[line + 1]);
        }
    }
    for (; line < g.count1End; line += 4) {
        int bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= (v[line + i] != 0) << (3 - i);
        uint32_t code;
        int length;
        FindCode(32 + g.count1Table, bits >> 2, bits & 3, &code, &length);
        w.Put(code, length);
        for (int i = 0; i < 4; ++i)
            if (v[line + i])
                w.Put(v[line + i] < 0, 1);
    }
    return w;
}

Bytes BuildFrame (const FrameSpec & f) {
    static const int bitRates[2][15] = { { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 }, { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } };
    static const int rates[3][3] = { { 22050, 24000, 16000 }, { 44100, 48000, 32000 }, { 11025, 12000, 8000 } };
    int channels = Channels(f);
    int granules = f.id ? 2 : 1;
    BitWriter main;
    // The granules are encoded before anything else because their lengths go into the side
    // information, which stands ahead of them in the frame.
    BitWriter granuleBits[2][2];
    for (int gr = 0; gr < granules; ++gr)
        for (int ch = 0; ch < channels; ++ch)
            granuleBits[gr][ch] = EncodeGranule(f.granule[gr][ch]);
    BitWriter h;
    h.Put(0x7FF, 11);
    // This bit is 0 only for MPEG 2.5; it extends the 11 bits of sync to 12 for the other
    // versions.
    h.Put(!f.mpeg25, 1);
    h.Put(f.id, 1);
    h.Put(f.layer, 2);
    h.Put(f.protection, 1);
    h.Put(f.bitRateIndex, 4);
    h.Put(f.sampleRateIndex, 2);
    h.Put(f.padding, 1);
    h.Put(0, 1);
    h.Put(f.mode, 2);
    h.Put(f.modeExtension, 2);
    h.Put(0, 4);
    if (!f.protection)
        h.Put(f.crc, 16);
    int sideBytes = f.id ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    BitWriter side;
    side.Put(f.mainDataBegin, f.id ? 9 : 8);
    side.Put(0, f.id ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
    // Zeros here say that the second granule shares no scale factors with the first, so each
    // granule carries its own. Only MPEG-1 has the field.
    if (f.id)
        side.Put(0, 4 * channels);
    for (int gr = 0; gr < granules; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            const GranuleSpec & g = f.granule[gr][ch];
            // A claimed length changes this number only; the bits appended to main stay the real
            // ones.
            side.Put(g.part23Override >= 0 ? g.part23Override : granuleBits[gr][ch].bits, 12);
            side.Put(g.bigValues, 9);
            side.Put(g.globalGain, 8);
            side.Put(g.scalefacCompress, f.id ? 4 : 9);
            side.Put(g.windowSwitching, 1);
            if (g.windowSwitching) {
                side.Put(g.blockType, 2);
                side.Put(g.mixedBlock, 1);
                side.Put(g.tableSelect[0], 5);
                side.Put(g.tableSelect[1], 5);
                // The gains of the three short windows, 3 bits each, all 0. Together with the
                // block type, the mixed flag and two tables this makes 22 bits, as many as the
                // three tables and two region counts of the other branch.
                side.Put(0, 9);
            } else {
                for (int r = 0; r < 3; ++r)
                    side.Put(g.tableSelect[r], 5);
                side.Put(g.region0, 4);
                side.Put(g.region1, 3);
            }
            if (f.id)
                side.Put(0, 1);
            side.Put(0, 1);
            side.Put(g.count1Table, 1);
            main.Append(granuleBits[gr][ch]);
        }
    }
    // Fills up to the fixed size. With the fields above nothing is left to fill: MPEG-1 mono has 9
    // + 5 + 4 bits and two granules of 59, which is 136 bits or 17 bytes.
    side.Put(0, sideBytes * 8 - side.bits);
    int version = f.id ? 1 : (f.mpeg25 ? 2 : 0);
    int bitRate = bitRates[f.id][f.bitRateIndex] * 1000;
    // The division drops the fraction: 128000 * 144 / 44100 gives 417 bytes, or 418 with padding.
    // MPEG-2 frames hold half as many samples, hence 72. Bit rate index 0 gives a length of 0, so
    // such a frame gets no filler.
    int frameLength = bitRate * (f.id ? 144 : 72) / rates[version][f.sampleRateIndex] + f.padding;
    Bytes out = h.bytes;
    out.insert(out.end(), side.bytes.begin(), side.bytes.end());
    out.insert(out.end(), main.bytes.begin(), main.bytes.end());
    EXPECT_LE(out.size(), (size_t)std::max(frameLength, (int)out.size())) << "main data does not fit";
    if ((int)out.size() < frameLength)
        out.resize(frameLength, 0);
    return out;
}

// A frame of a tone: a few values in the lowest lines of every channel.
FrameSpec ToneFrame (int mode = 3) {
    FrameSpec f;
    f.mode = mode;
    for (auto & gr : f.granule) {
        for (GranuleSpec & g : gr) {
            g.values.assign(576, 0);
            g.values[2] = 9;
            g.values[3] = -4;
            g.values[7] = 2;
            g.bigValues = 4;
            g.tableSelect[0] = 15;
        }
    }
    return f;
}

Bytes Concat (std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes & p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Repeat (const Bytes & frame, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

Bytes LoadFixture (const char * name) {
    Bytes b;
    EXPECT_TRUE(ReadFileBytes(FixtureDir() + "/" + name + ".mp3", &b)) << name;
    return b;
}

// ---------------------------------------------------------------- interface

TEST(Mp3Open, FindsAHeaderEndingWithinTheFirst4097Bytes) {
    Mp3Startup();
    Bytes frame = BuildFrame(ToneFrame());
    struct Case {
        size_t garbage;
        bool opens;
    };
    // The header takes 4 bytes, so behind 4093 bytes it ends at byte 4097, the last place allowed,
    // and behind 4094 it ends one byte too late.
    for (Case c : { Case{ 0, true }, Case{ 1, true }, Case{ 4093, true }, Case{ 4094, false } }) {
        SCOPED_TRACE(c.garbage);
        Bytes data(c.garbage, 0x00);
        data = Concat({ data, frame, frame });
        Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
        EXPECT_EQ(d.opened, c.opens);
        if (c.opens) {
            // The first frame is found again by the first decode, not skipped.
            EXPECT_EQ(d.frames, 2);
        }
    }
}

TEST(Mp3Open, RejectsDataWithoutALayerThreeHeader) {
    Mp3Startup();
    FrameSpec layer2 = ToneFrame();
    layer2.layer = 2;
    FrameSpec badRate = ToneFrame();
    badRate.sampleRateIndex = 3;
    FrameSpec badBitRate = ToneFrame();
    badBitRate.bitRateIndex = 15;
    Lcg random = { 7u };
    // More than the 4097 bytes searched for a header, so the rejection doesn't come from the data
    // being short.
    Bytes noise(6000);
    for (uint8_t & b : noise)
        b = (uint8_t)(random.Next() >> 24) & 0x7F; // never a sync byte
    for (const Bytes & data : { Repeat(BuildFrame(layer2), 8), Repeat(BuildFrame(badRate), 8), Repeat(BuildFrame(badBitRate), 8), noise, Bytes() }) {
        Mp3Stream mp;
        EXPECT_EQ(Mp3Open(&mp, data.data(), (uint32_t)data.size(), nullptr), 0);
    }
}

TEST(Mp3Decode, YieldsOneFrameOfPcmPerCall) {
    Mp3Startup();
    struct Case {
        int id;
        int mpeg25;
        int sampleRateIndex;
        int bitRateIndex;
        int mode;
        // Bytes of PCM per frame: 1152 samples per channel at MPEG-1 and 576 at the lower rates, 2
        // bytes each. Stereo at 44100 Hz gives 1152 * 2 * 2 = 4608, mono at 8000 Hz 576 * 2 =
        // 1152.
        uint32_t bytes;
        uint32_t rate;
    };
    const Case cases[] = {
        { 1, 0, 0, 9, 0, 4608, 44100 },
        { 1, 0, 2, 9, 3, 2304, 32000 },
        { 0, 0, 0, 8, 1, 2304, 22050 },
        { 0, 0, 1, 8, 3, 1152, 24000 },
        { 0, 1, 0, 4, 0, 2304, 11025 },
        { 0, 1, 2, 4, 3, 1152, 8000 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " mode " << c.mode);
        FrameSpec f = ToneFrame(c.mode);
        f.id = c.id;
        f.mpeg25 = c.mpeg25;
        f.sampleRateIndex = c.sampleRateIndex;
        f.bitRateIndex = c.bitRateIndex;
        Bytes data = Repeat(BuildFrame(f), 3);
        Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
        ASSERT_TRUE(d.opened);
        EXPECT_EQ(d.frames, 3);
        EXPECT_EQ(d.pcm.size() * 2, 3 * c.bytes);
        EXPECT_EQ(d.wfx.nSamplesPerSec, c.rate);
        EXPECT_EQ(d.wfx.nChannels, c.mode == 3 ? 1 : 2);
        EXPECT_EQ(d.wfx.nBlockAlign, d.wfx.nChannels * 2);
        EXPECT_EQ(d.wfx.nAvgBytesPerSec, c.rate * d.wfx.nBlockAlign);
        EXPECT_EQ(Mp3GetFrameBytes(c.rate, d.wfx.nChannels, 2), c.bytes);
    }
    // The rate alone decides the number of samples: 22050 Hz stereo and 32000 Hz mono both come to
    // 2304 bytes, by 576 * 2 * 2 and by 1152 * 2.
    EXPECT_EQ(Mp3GetFrameBytes(22050, 2, 2), 2304u);
    EXPECT_EQ(Mp3GetFrameBytes(32000, 1, 2), 2304u);
}

TEST(Mp3Decode, ReportsATooSmallDestinationAndMovesOn) {
    Mp3Startup();
    Bytes data = Repeat(BuildFrame(ToneFrame(0)), 3);
    Mp3Stream mp;
    ASSERT_EQ(Mp3Open(&mp, data.data(), (uint32_t)data.size(), nullptr), 1);
    uint8_t buffer[4608];
    uint8_t * at = buffer;
    // One byte less than the stereo frame needs. The call must then leave both at and left as they
    // were.
    uint32_t left = 4607;
    EXPECT_EQ(Mp3Decode(&mp, &at, &left), MP3_TOO_SMALL);
    EXPECT_EQ(at, buffer);
    EXPECT_EQ(left, 4607u);
    left = 4608;
    // The refused frame is used up all the same: of the three frames only two more decode, and the
    // call after them reports the end. A caller can't get the lost frame back by trying again with
    // more room.
    EXPECT_EQ(Mp3Decode(&mp, &at, &left), MP3_OK);
    EXPECT_EQ(at, buffer + 4608);
    EXPECT_EQ(left, 0u);
    at = buffer;
    left = 4608;
    EXPECT_EQ(Mp3Decode(&mp, &at, &left), MP3_OK);
    EXPECT_EQ(Mp3Decode(&mp, &at, &left), MP3_END);
}

TEST(Mp3Decode, ReopeningReplaysTheStreamBitForBit) {
    Bytes mp3 = LoadFixture("m1_44_vbr");
    Decoded first = DecodeAll(mp3.data(), (uint32_t)mp3.size());
    // Runs on the stream object that the first decode left full of history, so equal samples show
    // that opening clears it.
    Decoded second = DecodeAll(mp3.data(), (uint32_t)mp3.size());
    ASSERT_GT(first.frames, 10);
    EXPECT_EQ(first.pcm, second.pcm);
    // The first frame starts from silent history: its first samples ramp in.
    EXPECT_EQ(first.pcm[0], 0);
}

TEST(Mp3Decode, PassesOverFramesOfAnotherFormat) {
    Mp3Startup();
    Bytes mono = BuildFrame(ToneFrame(3));
    FrameSpec other = ToneFrame(3);
    other.sampleRateIndex = 1;
    Bytes rate48 = BuildFrame(other);
    Bytes stereo = BuildFrame(ToneFrame(0));
    FrameSpec lsf = ToneFrame(3);
    lsf.id = 0;
    lsf.bitRateIndex = 8;
    Bytes mpeg2 = BuildFrame(lsf);
    // A frame of another rate, version or channel count is a false sync: the
    // search walks over it byte by byte to the next frame of the first's format.
    Bytes data = Concat({ mono, rate48, mono, stereo, mono, mpeg2, mono });
    Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
    // Of the seven frames the four mono ones at 44100 Hz count. The three others yield no samples
    // and don't end the decoding either.
    EXPECT_EQ(d.frames, 4);
    EXPECT_EQ(d.pcm.size(), 4u * 1152);
}

TEST(Mp3Decode, DecodesACrcFrameAsTheSameFrameWithout) {
    Mp3Startup();
    FrameSpec plain = ToneFrame(0);
    FrameSpec crc = plain;
    // Zero means a CRC is present. Its two bytes push the side information from byte 4 to byte 6,
    // while the frame keeps its length because the zero filler at its end shrinks by as much.
    crc.protection = 0;
    crc.crc = 0x1234; // never checked
    Bytes a = Repeat(BuildFrame(plain), 3);
    Bytes b = Repeat(BuildFrame(crc), 3);
    Decoded da = DecodeAll(a.data(), (uint32_t)a.size());
    Decoded db = DecodeAll(b.data(), (uint32_t)b.size());
    EXPECT_EQ(da.frames, 3);
    EXPECT_EQ(da.pcm, db.pcm);
}

TEST(Mp3Decode, AStreamCutFromALongerOneStillDecodes) {
    Bytes mp3 = LoadFixture("m1_44_128_joint");
    Decoded whole = DecodeAll(mp3.data(), (uint32_t)mp3.size());
    // Cut at the 20th frame (128 kbit/s, 44100 Hz frames of 417 bytes and a
    // padding byte): its main data begins in frames not given.
    size_t at = 0;
    // Steps from header to header; bit 1 of a header's third byte says whether the frame has the
    // padding byte. The sync byte checked after the loop confirms that the steps were right.
    for (int frame = 0; frame < 20; ++frame)
        at += 417 + ((mp3[at + 2] >> 1) & 1);
    ASSERT_EQ(mp3[at], 0xFF);
    Decoded cut = DecodeAll(mp3.data() + at, (uint32_t)(mp3.size() - at));
    ASSERT_TRUE(cut.opened);
    // Leaves room for up to two frames lost at the cut and one more than the plain difference: if
    // the whole stream gave 100 frames, 78 to 81 are accepted.
    EXPECT_GT(cut.frames, whole.frames - 20 - 3);
    EXPECT_LE(cut.frames, whole.frames - 19);
}

TEST(Mp3Decode, FreeFormatFramesCarryNoMainData) {
    Mp3Startup();
    FrameSpec f = ToneFrame();
    // Index 0 states no bit rate, so the builder can't work out a length and adds no filler. The
    // resize below sets the spacing of the frames to 400 bytes.
    f.bitRateIndex = 0;
    Bytes frame = BuildFrame(f);
    frame.resize(400, 0);
    Bytes data = Repeat(frame, 4);
    Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
    EXPECT_TRUE(d.opened);
    EXPECT_LE(d.frames, 4);
}


// ---------------------------------------------------------------- Huffman decoding

// Every code of every table decodes to its values, with linbits and signs;
// tables 4 and 14 decode as 5 and 15, and 16..31 share two books.
TEST(Mp3Huffman, EveryCodeOfEveryTableDecodes) {
    Mp3Startup();
    for (int table = 1; table < 32; ++table) {
        int bookTable = table == 4 ? 5 : table == 14 ? 15
                                                     : table;
        int linbits = s_linbitsOf[table];
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 16; ++y) {
                uint32_t code;
                int length;
                // The smaller tables don't hold every pair up to 15, and those pairs are skipped.
                if (!FindCode(bookTable, x, y, &code, &length))
                    continue;
                SCOPED_TRACE(testing::Message() << "table " << table << " x " << x << " y " << y);
                // x takes the largest value its extra bits allow and a minus sign, y the smallest
                // and a plus sign. In table 24, x = 15 becomes 15 + 15 = 30 and y = 15 stays 15.
                int wantX = x == 15 && linbits ? 15 + ((1 << linbits) - 1) : x;
                int wantY = y;
                BitWriter w;
                w.Put(code, length);
                if (x == 15 && linbits)
                    w.Put((1u << linbits) - 1, linbits);
                if (x)
                    w.Put(1, 1); // negative
                if (y == 15 && linbits)
                    w.Put(0, linbits);
                if (y)
                    w.Put(0, 1);
                // Eight bits of other data follow the code, so that reading too far shows in pos,
                // which must end exactly before them.
                w.Put(0x5A, 8);
                int32_t pos = 0;
                int gotX;
                int gotY;
                Mp3HuffmanPairForTest(table, w.bytes.data(), &pos, (int32_t)w.bytes.size(), &gotX, &gotY);
                // The decoder marks a negative value with the bit 0x4000 over its magnitude: -3
                // comes back as 0x4003. The largest magnitude, 15 + 8191 = 8206, stays below that
                // bit. A zero has no sign bit in the stream, so it must come back without the
                // mark.
                EXPECT_EQ(gotX, wantX ? (wantX | 0x4000) : 0);
                EXPECT_EQ(gotY, wantY);
                EXPECT_EQ(pos, w.bits - 8);
            }
        }
    }
    for (int table = 32; table < 34; ++table) {
        for (int v = 0; v < 16; ++v) {
            uint32_t code;
            int length;
            ASSERT_TRUE(FindCode(table, v >> 2, v & 3, &code, &length));
            BitWriter w;
            w.Put(code, length);
            int32_t pos = 0;
            int vw;
            int xy;
            Mp3HuffmanPairForTest(table, w.bytes.data(), &pos, (int32_t)w.bytes.size(), &vw, &xy);
            // For the quadruple tables the pair function returns the 4 bits in two halves and
            // leaves the signs unread, so pos moves by the length of the code alone.
            EXPECT_EQ(vw << 2 | xy, v);
            EXPECT_EQ(pos, length);
        }
    }
}

TEST(Mp3Huffman, FifteenIsAnEscapeOnlyWithLinbits) {
    Mp3Startup();
    struct Case {
        int table;
        uint32_t extra; // bits after the code and before the sign
        int extraBits;
        int want;
    };
    // Tables 13 and 15 have no extra bits, so a 15 is just 15. Table 16 adds its single bit, 15 +
    // 1 = 16, and table 24 its four, 15 + 9 = 24.
    for (Case c : { Case{ 13, 0, 0, 15 }, Case{ 15, 0, 0, 15 }, Case{ 16, 1, 1, 16 }, Case{ 24, 9, 4, 24 } }) {
        SCOPED_TRACE(c.table);
        uint32_t code;
        int length;
        ASSERT_TRUE(FindCode(c.table, 15, 0, &code, &length));
        BitWriter w;
        w.Put(code, length);
        w.Put(c.extra, c.extraBits);
        w.Put(0, 1);
        int32_t pos = 0;
        int x;
        int y;
        Mp3HuffmanPairForTest(c.table, w.bytes.data(), &pos, (int32_t)w.bytes.size(), &x, &y);
        EXPECT_EQ(x, c.want);
        EXPECT_EQ(pos, w.bits);
    }
}

// Bits are read only inside the buffer: past its end they read as 0, even
// with the buffer's last byte right before a page that cannot be read.
struct GuardedBuffer {
    uint8_t * base = nullptr;
    size_t span = 0;
    uint8_t * data = nullptr;
    explicit GuardedBuffer(size_t bytes) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        // Rounds up to whole pages; one more is added as the guard. With pages of 4096 bytes, a
        // buffer of 3 bytes takes 8192, and data starts 3 bytes before the second page.
        size_t pages = (bytes + page - 1) / page;
        span = (pages + 1) * page;
        base = (uint8_t *)VirtualAlloc(nullptr, span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(base + pages * page, page, PAGE_NOACCESS, &old);
        // The buffer is pushed against the guard page, so that the very first byte past its end
        // faults. The price is that data has no alignment, and that a read before it isn't caught.
        data = base + pages * page - bytes;
    }
    // Releases the whole reservation, guard page included; MEM_RELEASE requires a size of 0 and
    // the base address, not data.
    ~GuardedBuffer() { VirtualFree(base, 0, MEM_RELEASE); }
};

TEST(Mp3Bits, ReadsNothingPastTheBuffer) {
    GuardedBuffer g(3);
    g.data[0] = 0xAB;
    g.data[1] = 0xCD;
    g.data[2] = 0xEF;
    int32_t pos = 4;
    // Starting at bit 4 skips the A, so 16 bits give BCDE and leave pos at 20. The next 8 bits
    // find only the final F and are filled up with zeros to F0.
    EXPECT_EQ(Mp3GetBits(g.data, &pos, 16, 3), 0xBCDEu);
    EXPECT_EQ(Mp3GetBits(g.data, &pos, 8, 3), 0xF0u);
    EXPECT_EQ(Mp3GetBits(g.data, &pos, 25, 3), 0u);
    EXPECT_EQ(Mp3PeekByte(g.data, 20, 3), 0xF0u);
    // A position far outside the buffer must read as 0 too, without touching memory there.
    EXPECT_EQ(Mp3PeekByte(g.data, 1 << 20, 3), 0u);
}

// ---------------------------------------------------------------- granules

FrameSpec LineFrame (int mode) {
    FrameSpec f;
    f.mode = mode;
    for (auto & gr : f.granule) {
        for (GranuleSpec & g : gr) {
            g.values.assign(576, 0);
            // Table 15 codes magnitudes up to 15 in all three regions. No pairs are counted yet: a
            // test has to set bigValues along with the values, or nothing is coded.
            g.tableSelect[0] = g.tableSelect[1] = g.tableSelect[2] = 15;
        }
    }
    return f;
}

// Opens data on mp and decodes its first frame, leaving the stream's state
// to look at.
bool DecodeFirstFrame (const Bytes & data, Mp3Stream * mp) {
    if (Mp3Open(mp, data.data(), (uint32_t)data.size(), nullptr) != MP3_OK)
        return false;
    uint8_t pcm[MP3_MAX_FRAME_PCM_BYTES];
    uint8_t * at = pcm;
    uint32_t left = sizeof(pcm);
    return Mp3Decode(mp, &at, &left) == MP3_OK;
}

TEST(Mp3Granule, TableZeroReadsNoBitsAndCount1MayStartAt574) {
    Mp3Startup();
    FrameSpec f = LineFrame(3);
    for (auto & gr : f.granule) {
        GranuleSpec & g = gr[0];
        // All pairs use table 0 and take no bits, so the quadruple is the first thing in the main
        // data.
        g.bigValues = 287; // lines 0..573
        g.tableSelect[0] = 0;
        g.tableSelect[1] = 0;
        g.tableSelect[2] = 0;
        g.values[574] = 1;
        g.values[575] = -1;
        g.count1End = 578;
    }
    Bytes data = BuildFrame(f);
    Mp3Stream mp;
    ASSERT_TRUE(DecodeFirstFrame(data, &mp));
    EXPECT_EQ(mp.m_nonzero[0], 576);
    EXPECT_EQ(mp.m_zero[0], 0);
}

TEST(Mp3Granule, RegionCountsPastTheLastBandEndAtLine576) {
    Mp3Startup();
    // Region 1 of 15 + 7 + 2 bands ends where 15 + 5 + 2 does: at line 576.
    Pcm decoded[2];
    for (int k = 0; k < 2; ++k) {
        FrameSpec f = LineFrame(3);
        for (auto & gr : f.granule) {
            GranuleSpec & g = gr[0];
            g.bigValues = 200;
            g.region0 = 15;
            // Both counts make the builder end region 1 at the same line, so the main data is
            // identical and only this field differs. With 7 the sum is entry 24, past the end of
            // the band table, which the decoder must treat as entry 22.
            g.region1 = k ? 7 : 5;
            g.tableSelect[0] = 15;
            g.tableSelect[1] = 24;
            g.tableSelect[2] = 1;
            for (int line = 0; line < 400; line += 7)
                g.values[line] = 1 + line % 3;
        }
        Bytes data = Repeat(BuildFrame(f), 2);
        Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
        EXPECT_EQ(d.frames, 2);
        decoded[k] = d.pcm;
    }
    EXPECT_EQ(decoded[0], decoded[1]);
}

// The subbands above the last one holding values skip the transform and
// keep a zero overlap; the one above it is transformed, since alias
// reduction moves part of the top lines into it.
TEST(Mp3Granule, TransformsOneSubbandPastTheValues) {
    Mp3Startup();
    struct Case {
        int lastLine[2];
        int firstSilent; // first subband whose overlap stays 0
    };
    for (Case c : { Case{ { 39, 99 }, 6 }, Case{ { 107, 10 }, 7 }, Case{ { 0, 0 }, 1 } }) {
        SCOPED_TRACE(c.firstSilent);
        FrameSpec f = LineFrame(0);
        for (auto & gr : f.granule) {
            for (int ch = 0; ch < 2; ++ch) {
                GranuleSpec & g = gr[ch];
                int last = c.lastLine[ch];
                for (int line = std::max(0, last - 7); line <= last; ++line)
                    g.values[line] = 3;
                // Rounds up to the pair that holds the last line: 39 needs 20 pairs and 10 needs
                // 6.
                g.bigValues = (last + 2) / 2;
            }
        }
        Bytes data = BuildFrame(f);
        Mp3Stream mp;
        ASSERT_TRUE(DecodeFirstFrame(data, &mp));
        for (int ch = 0; ch < 2; ++ch) {
            for (int sb = c.firstSilent; sb < 32; ++sb)
                for (float v : mp.m_overlap[ch][sb])
                    ASSERT_EQ(v, 0.0f) << "channel " << ch << " subband " << sb;
        }
        // Summed over both channels, because in these cases it may be just one of them that
        // reaches the last sounding subband.
        float energy = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (float v : mp.m_overlap[ch][c.firstSilent - 1])
                energy += v * v;
        EXPECT_GT(energy, 0.0f);
    }
}

// Intensity stereo with long blocks and a silent right channel covers every
// band: the right channel's scale factor is the position, 7 meaning none.
TEST(Mp3Granule, IntensityStereoFromBandZeroWhenTheRightChannelIsSilent) {
    Mp3Startup();
    struct Case {
        int position;
        bool leftSounds;
        bool rightSounds;
    };
    // Position 0 sends the left channel's values wholly to the right, 6 wholly to the left and 3
    // equally to both. With 7 the band isn't intensity coded, so left plays its own values and
    // right its own silence.
    for (Case c : { Case{ 0, false, true }, Case{ 6, true, false }, Case{ 3, true, true }, Case{ 7, true, false } }) {
        SCOPED_TRACE(c.position);
        FrameSpec f = LineFrame(1);
        f.modeExtension = 1; // intensity, no mid/side
        for (auto & gr : f.granule) {
            GranuleSpec & left = gr[0];
            left.values[4] = 8;
            left.values[5] = 5;
            left.bigValues = 3;
            GranuleSpec & right = gr[1];
            right.bigValues = 0;
            right.scalefacCompress = 4; // slen1 3, slen2 0: bands 0..10 carry 3 bits
            // One factor for each of the eleven bands that carry 3 bits; the bands above have no
            // bits to write.
            for (int b = 0; b < 11; ++b)
                right.scalefactors.Put(c.position, 3);
        }
        Bytes data = Repeat(BuildFrame(f), 3);
        Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
        ASSERT_EQ(d.frames, 3);
        double energy[2] = {};
        for (size_t i = 0; i < d.pcm.size(); ++i)
            energy[i & 1] += (double)d.pcm[i] * d.pcm[i];
        // Energy is measured against a threshold, so a stray rounding step in a silent channel
        // doesn't count as sound.
        EXPECT_EQ(energy[0] > 1000.0, c.leftSounds);
        EXPECT_EQ(energy[1] > 1000.0, c.rightSounds);
    }
}

// At MPEG-2 rates an intensity position is illegal only at 2^slen - 1 of
// its band: position 7 of a 4-bit band is a position like any other.
TEST(Mp3Granule, Mpeg2IntensityPositionSevenIsLegalInAFourBitBand) {
    Mp3Startup();
    FrameSpec f = LineFrame(1);
    f.id = 0;
    f.bitRateIndex = 8;
    f.modeExtension = 1;
    GranuleSpec & left = f.granule[0][0];
    left.values[4] = 8;
    left.values[5] = 5;
    left.bigValues = 3;
    GranuleSpec & right = f.granule[0][1];
    // Intensity coding works on half of this number: 144 / 36 = 4 bits for the first group of
    // bands, with no remainder for the others. The low bit 0 selects the finer step of 2^(-1/4).
    right.scalefacCompress = 288; // intensity: bands 0..6 of 4 bits, the rest none
    for (int b = 0; b < 7; ++b)
        right.scalefactors.Put(7, 4);
    Bytes data = Repeat(BuildFrame(f), 3);
    Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
    ASSERT_EQ(d.frames, 3);
    double energy[2] = {};
    for (size_t i = 0; i < d.pcm.size(); ++i)
        energy[i & 1] += (double)d.pcm[i] * d.pcm[i];
    // Position 7 at scale 0: left 2^(-1/4)^4 = 1/2 of the value, right all of it.
    EXPECT_GT(energy[1], 1000.0);
    // Half the amplitude is a quarter of the energy; the tolerance covers the rounding to 16 bits.
    EXPECT_NEAR(energy[0] / energy[1], 0.25, 0.02);
}

// MPEG 2.5 takes the MPEG-2 band set of the same rate index: a frame at
// 8000 Hz decodes as the same frame at 16000 Hz, one at 11025 Hz as at 22050.
TEST(Mp3Granule, Mpeg25UsesTheMpeg2BandsOfItsIndex) {
    Mp3Startup();
    for (int index : { 0, 2 }) {
        SCOPED_TRACE(index);
        Pcm pcm[2];
        for (int mpeg25 = 0; mpeg25 < 2; ++mpeg25) {
            FrameSpec f = LineFrame(3);
            f.id = 0;
            f.mpeg25 = mpeg25;
            f.sampleRateIndex = index;
            f.bitRateIndex = 8;
            GranuleSpec & g = f.granule[0][0];
            // The number is 65. Its upper part, 65 >> 4 = 4, gives 4 / 5 = 0 and 4 % 5 = 4 bits;
            // its low 4 bits, 1, give 1 >> 2 = 0 and 1 & 3 = 1 bit.
            g.scalefacCompress = 4 << 4 | 1; // slen 0, 4, 0, 1: bands 6..10 and 16..20 carry bits
            for (int b = 0; b < 5; ++b)
                g.scalefactors.Put(b * 3, 4);
            for (int b = 0; b < 5; ++b)
                g.scalefactors.Put(b & 1, 1);
            for (int line = 0; line < 400; line += 3)
                g.values[line] = 1 + line % 5;
            g.bigValues = 200;
            g.region0 = 9;
            g.region1 = 4;
            g.tableSelect[0] = 15;
            g.tableSelect[1] = 7;
            g.tableSelect[2] = 13;
            // The frames differ in length, at index 2 for instance 288 bytes at 16000 Hz and 576
            // at 8000 Hz, but their main data is the same, so equal samples mean equal bands.
            Bytes data = Repeat(BuildFrame(f), 2);
            Decoded d = DecodeAll(data.data(), (uint32_t)data.size());
            EXPECT_EQ(d.frames, 2);
            pcm[mpeg25] = d.pcm;
        }
        EXPECT_EQ(pcm[0], pcm[1]);
    }
}

// Alias reduction runs between long-block subbands only: values in the top
// lines of subband 0 reach subband 1 through it in a long block, never in a
// mixed one.
TEST(Mp3Granule, MixedBlocksGetNoAliasReduction) {
    Mp3Startup();
    for (int mixed = 0; mixed < 2; ++mixed) {
        SCOPED_TRACE(mixed);
        FrameSpec f = LineFrame(3);
        for (auto & gr : f.granule) {
            GranuleSpec & g = gr[0];
            // The top eight lines of subband 0, just those that alias reduction mixes with subband
            // 1. Nothing is set in subband 1 itself, so energy there can only have come across the
            // boundary.
            for (int line = 10; line < 18; ++line)
                g.values[line] = 4;
            g.bigValues = 9;
            if (mixed) {
                g.windowSwitching = 1;
                g.blockType = 2;
                g.mixedBlock = 1;
            }
        }
        Bytes data = BuildFrame(f);
        Mp3Stream mp;
        ASSERT_TRUE(DecodeFirstFrame(data, &mp));
        float energy = 0.0f;
        for (float v : mp.m_overlap[0][1])
            energy += v * v;
        EXPECT_EQ(energy > 0.0f, !mixed);
    }
}

// ---------------------------------------------------------------- kernels

TEST(Mp3Kernels, AreChosenByProcessorFeatures) {
    KernelScope scope;
    struct Case {
        unsigned features;
        Mp3Variant window;
    };
    // Only the windowing has an SSE variant; the other three kernels stay plain whatever the
    // processor offers. MMX or 3DNow without SSE changes nothing.
    for (Case c : { Case{ 0, MP3_VARIANT_PLAIN }, Case{ MP3_CPU_MMX, MP3_VARIANT_PLAIN }, Case{ MP3_CPU_MMX | MP3_CPU_3DNOW, MP3_VARIANT_PLAIN }, Case{ MP3_CPU_MMX | MP3_CPU_SSE, MP3_VARIANT_SSE }, Case{ MP3_CPU_MMX | MP3_CPU_3DNOW | MP3_CPU_SSE, MP3_VARIANT_SSE } }) {
        SCOPED_TRACE(c.features);
        Mp3ChooseKernels(c.features);
        EXPECT_EQ(Mp3KernelVariant(MP3_KERNEL_IMDCT_LONG), MP3_VARIANT_PLAIN);
        EXPECT_EQ(Mp3KernelVariant(MP3_KERNEL_IMDCT_SHORT), MP3_VARIANT_PLAIN);
        EXPECT_EQ(Mp3KernelVariant(MP3_KERNEL_SYNTH_MATRIX), MP3_VARIANT_PLAIN);
        EXPECT_EQ(Mp3KernelVariant(MP3_KERNEL_SYNTH_WINDOW), c.window);
    }
}

// The windowing rounds to nearest (ties to even) and clips to 16 bits. With
// a window of ones and column 0 of every row holding the value, every output
// but the middle one is the value itself.
TEST(Mp3Kernels, WindowingRoundsAndClips) {
    struct Case {
        float sum;
        int16_t want;
    };
    // 2.5 and 3.5 show the ties going to the even neighbour, 2 and 4. The sums of 1e12 don't fit
    // 32 bits, so a kernel that converts first and clips afterwards has to handle them as well.
    const Case cases[] = { { 40000.0f, 32767 }, { -40000.0f, -32768 }, { 2.5f, 2 }, { 3.5f, 4 }, { -1.7f, -2 }, { 1e12f, 32767 }, { -1e12f, -32768 },
        // Sums that round to just outside the range, and the 32-bit limits.
        { 32767.5f, 32767 }, { -32768.5f, -32768 }, { 2147483648.0f, 32767 }, { -2147483648.0f, -32768 } };
    alignas(16) float window[17 * 32];
    for (float & w : window)
        w = 1.0f;
    // The kernels are called directly, not through the chosen table, so both run with the same
    // input whatever was chosen before.
    for (FMp3SynthWindow kernel : { Mp3SynthWindowPlain, Mp3SynthWindowSse }) {
        for (const Case & c : cases) {
            SCOPED_TRACE(c.sum);
            alignas(16) float half[17 * 16] = {};
            for (int r = 0; r < 17; ++r)
                half[r * 16] = c.sum;
            int16_t out[32];
            kernel(half, window, 0, out, 2, 0);
            for (int k = 0; k < 32; ++k)
                EXPECT_EQ(out[k], k == 16 ? 0 : c.want) << k;
        }
    }
}


// ---------------------------------------------------------------- damaged data

// Decodes data lying right before a page that cannot be read, into a
// destination lying right before one that cannot be written: any read past
// the input or write past the output faults.
int DecodeGuarded (const uint8_t * data, size_t bytes, int maxFrames = 64) {
    Mp3Startup();
    // At least one byte is asked for, so that empty data still gets a readable page and a pointer
    // just before the guard.
    GuardedBuffer input(std::max<size_t>(bytes, 1));
    if (bytes)
        memcpy(input.data, data, bytes);
    static GuardedBuffer s_output(MP3_MAX_FRAME_PCM_BYTES);
    static Mp3Stream s_stream;
    // Data that doesn't open counts as 0 frames, not as a failure: for random bytes the test is
    // that nothing faults.
    if (!Mp3Open(&s_stream, input.data, (uint32_t)bytes, nullptr))
        return 0;
    int frames = 0;
    for (int n = 0; n < maxFrames; ++n) {
        uint8_t * at = s_output.data;
        uint32_t left = MP3_MAX_FRAME_PCM_BYTES;
        int r = Mp3Decode(&s_stream, &at, &left);
        if (r != MP3_OK)
            break;
        EXPECT_LE(at - s_output.data, (ptrdiff_t)MP3_MAX_FRAME_PCM_BYTES);
        ++frames;
    }
    return frames;
}

// Frames whose side information claims the most it can: a damaged frame
// decodes to wrong samples at worst.
TEST(Mp3Damaged, ExtremeSideInformationDecodes) {
    struct Case {
        const char * name;
        int bigValues;
        int part23;
        int mainDataBegin;
        int region0;
        int region1;
        int windowSwitching;
        int blockType;
        int mixed;
    };
    const Case cases[] = {
        { "big_values 511", 511, -1, 0, 7, 7, 0, 0, 0 },
        { "part2_3_length 4095", 100, 4095, 0, 7, 7, 0, 0, 0 },
        { "main_data_begin 511", 511, 4095, 511, 7, 7, 0, 0, 0 },
        { "region counts 15 and 7", 511, 4095, 300, 15, 7, 0, 0, 0 },
        { "block type 0 with window switching", 300, 4095, 100, 0, 0, 1, 0, 0 },
        { "mixed short blocks", 511, 4095, 511, 0, 0, 1, 2, 1 },
        { "short blocks", 511, 4095, 511, 0, 0, 1, 2, 0 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        FrameSpec f = LineFrame(0);
        f.bitRateIndex = 14; // 320 kbit/s at 32000 Hz: frames of 1440 bytes
        f.sampleRateIndex = 2;
        f.mainDataBegin = c.mainDataBegin;
        f.modeExtension = 3;
        f.mode = 1;
        for (auto & gr : f.granule) {
            for (GranuleSpec & g : gr) {
                // Values from -11 to 11 on every line: all nonzero lines carry a sign, and none
                // needs extra bits although tables 24, 31 and 16 have them.
                for (int line = 0; line < 576; ++line)
                    g.values[line] = (line * 7) % 23 - 11;
                g.bigValues = 288;
                g.tableSelect[0] = 24;
                g.tableSelect[1] = 31;
                g.tableSelect[2] = 16;
                g.globalGain = 255;
                g.windowSwitching = c.windowSwitching;
                g.blockType = c.blockType;
                g.mixedBlock = c.mixed;
                g.region0 = c.region0;
                g.region1 = c.region1;
            }
        }
        Bytes frame = BuildFrame(f);
        // Claim more than the frame carries after it is built.
        for (auto & gr : f.granule) {
            for (GranuleSpec & g : gr) {
                // A count of 511 pairs means 1022 lines, far beyond the granule's 576. The builder
                // stops at 576, so the excess exists only in the side information, where the
                // decoder has to limit it.
                g.bigValues = c.bigValues;
                g.part23Override = c.part23;
            }
        }
        Bytes claimed = BuildFrame(f);
        // Keeps the spacing of the honest frame, so the decoder finds the next header where the
        // bit rate says it is.
        claimed.resize(frame.size());
        // Three good frames come first: they let the stream open and leave earlier main data for a
        // claimed start of up to 511 bytes back.
        Bytes data = Concat({ Repeat(frame, 3), Repeat(claimed, 8) });
        EXPECT_GT(DecodeGuarded(data.data(), data.size()), 0);
    }
}

TEST(Mp3Damaged, TruncationsAndRandomBytesDecode) {
    Bytes mp3 = LoadFixture("m1_44_192_crc_clicks");
    ASSERT_GT(mp3.size(), 3000u);
    // The cuts gather round the edges of a first frame: 4 bytes of header, 6 with a CRC, 38 with
    // the stereo side information, and the end near byte 627 for 192 kbit/s at 44100 Hz. Results
    // are ignored; a read past the cut would fault.
    for (size_t cut : { (size_t)0, (size_t)1, (size_t)3, (size_t)4, (size_t)5, (size_t)6, (size_t)20, (size_t)37, (size_t)38, (size_t)300, (size_t)627, (size_t)628, (size_t)629, (size_t)1500 })
        DecodeGuarded(mp3.data(), cut);
    Lcg random = { 99u };
    for (int n = 0; n < 50; ++n) {
        Bytes noise(2000 + n * 37);
        for (uint8_t & b : noise)
            b = (uint8_t)(random.Next() >> 24);
        DecodeGuarded(noise.data(), noise.size());
        // Random bytes behind a good header.
        Bytes mixed = Concat({ Bytes(mp3.begin(), mp3.begin() + 6), noise });
        // With a valid header in front the stream can open at once, so the noise is taken as side
        // information and main data and not just searched for a sync.
        DecodeGuarded(mixed.data(), mixed.size());
    }
}

// Thousands of seeded byte flips in a stretch of every fixture.
TEST(Mp3Damaged, ByteFlipsInEveryFixtureDecode) {
    for (const FixtureCase & c : s_fixtures) {
        SCOPED_TRACE(c.name);
        Bytes mp3 = LoadFixture(c.name);
        ASSERT_GT(mp3.size(), 2000u);
        size_t start = mp3.size() / 3;
        // Takes at most 1800 bytes from a third of the way in, or what is left there. The size
        // check above makes sure that the first 1200 bytes exist too.
        size_t length = std::min<size_t>(1800, mp3.size() - start);
        Bytes stretch(mp3.begin() + start, mp3.begin() + start + length);
        // From the fixture's own first frame, so that most flips land in
        // frames the decoder syncs to.
        Bytes base = Concat({ Bytes(mp3.begin(), mp3.begin() + 1200), stretch });
        Lcg random = { 2024u };
        for (int n = 0; n < 2000; ++n) {
            // Each round starts from the undamaged bytes, so the damage doesn't add up from one
            // round to the next.
            Bytes damaged = base;
            // The top two bits of the random word give 0 to 3, so a round has one to four flips.
            // The value XORed in runs from 1 to 255 and is never 0, so a single flip does change
            // its byte.
            int flips = 1 + (int)(random.Next() >> 30);
            for (int k = 0; k < flips; ++k)
                damaged[random.Next() % damaged.size()] ^= (uint8_t)(1 + (random.Next() >> 24) % 255);
            // The cap of 12 frames bounds the time: 2000 rounds on each of 14 fixtures make 28000
            // decodes.
            DecodeGuarded(damaged.data(), damaged.size(), 12);
            if (HasFatalFailure())
                return;
        }
    }
}


// ---------------------------------------------------------------- callers' contract

TEST(Mp3Contract, ViolationsGoToTheAssertionHandler) {
    Mp3Startup();
    // The handler's text is compared letter by letter, so changing even the spacing of the
    // condition in the decoder fails this test.
    EXPECT_EQ(AssertionOf([] { (void)Mp3GetFrameBytes(44100, 3, 2); }), "channels==1 || channels==2");
    EXPECT_EQ(AssertionOf([] { (void)Mp3GetFrameBytes(44100, 2, 4); }), "bytesPerSample == 2");
    uint8_t buffer[16];
    uint8_t * at = buffer;
    uint32_t left = sizeof(buffer);
    static Mp3Stream s_stream;
    // Each call passes a single null, so the text shows which check fired. The stream has never
    // been opened here, so the pointer checks have to come before any use of its contents.
    EXPECT_EQ(AssertionOf([&] { (void)Mp3Decode(nullptr, &at, &left); }), "mp");
    EXPECT_EQ(AssertionOf([&] { (void)Mp3Decode(&s_stream, nullptr, &left); }), "dstPtr");
    EXPECT_EQ(AssertionOf([&] { (void)Mp3Decode(&s_stream, &at, nullptr); }), "dstBytes");
}

} // namespace

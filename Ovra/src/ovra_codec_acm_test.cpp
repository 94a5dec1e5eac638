// The WAV codec's compressed formats, decoded through the system's audio
// compression manager, against the system's sox decoding of the same files
// (made by Ovra/mkfixtures.sh).
#include "Ovra/src/ovra_pluginfactory.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

std::string FixtureDir () {
    const char * dir = getenv("ZQ_TEST_DIR");
    return dir ? std::string("Z:") + dir : std::string();
}

std::vector<int16_t> ReadRaw (const std::string & path) {
    std::vector<int16_t> samples;
    FILE * f = fopen(path.c_str(), "rb");
    if (!f)
        return samples;
    int16_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 2, 4096, f)) > 0)
        samples.insert(samples.end(), chunk, chunk + n);
    fclose(f);
    return samples;
}

struct Decoded {
    OvraResult result = ResultFormat;
    CodecWaveFormat format = {};
    std::vector<int16_t> samples;
};

// Decodes the whole file, or from a sample position on when start is set.
Decoded Decode (const std::string & path, uint32_t piece, uint32_t start = 0) {
    Decoded out;
    PluginFactory factory;
    EXPECT_EQ(factory.registerBuiltinCodecs(nullptr), ResultOk);
    auto * file = OvraNew<DiskFile>();
    out.result = file->open(path.c_str(), 0, false, nullptr);
    Codec * codec = nullptr;
    if (out.result == ResultOk)
        out.result = CodecProbe(&factory, file, 0, nullptr, &codec);
    if (out.result != ResultOk) {
        file->close();
        OvraDelete(file);
        return out;
    }
    EXPECT_EQ(codec->getWaveFormat(0, &out.format), ResultOk);
    if (start) {
        EXPECT_EQ(codec->setPosition(0, start, TimeUnitPcm), ResultOk);
    }
    std::vector<uint8_t> buffer(piece);
    for (int guard = 0; guard < 100000; ++guard) {
        uint32_t got = 0;
        OvraResult result = codec->read(buffer.data(), piece, &got);
        out.samples.insert(out.samples.end(), (int16_t *)buffer.data(), (int16_t *)(buffer.data() + got - got % 2));
        if (result != ResultOk || got == 0)
            break;
    }
    codec->release();
    codec->~Codec();
    OVRA_FREE(codec);
    return out;
}

} // namespace

TEST(OvraAcm, DecodesLikeSox) {
    std::string dir = FixtureDir();
    ASSERT_FALSE(dir.empty()) << "ZQ_TEST_DIR is not set";
    static const struct {
        const char * name;
        uint32_t channels;
        double minSnr; // dB of sox's decoding against the library's
        bool independentBlocks; // GSM frames carry the decoder's state on
    } s_cases[] = {
        { "ima", 1, 40, true },
        { "ima2", 2, 40, true },
        { "msadpcm", 1, 40, true },
        { "msadpcm2", 2, 40, true },
        { "alaw", 1, 90, true },
        { "ulaw", 1, 90, true },
        { "gsm", 1, 20, false },
    };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> reference = ReadRaw(dir + "/" + c.name + ".raw");
        ASSERT_FALSE(reference.empty());
        for (uint32_t piece : { 4096u, 1000u }) {
            Decoded d = Decode(dir + "/" + c.name + ".wav", piece);
            ASSERT_EQ(d.result, ResultOk);
            EXPECT_EQ(d.format.m_format, FormatPcm16);
            EXPECT_EQ(d.format.m_channels, c.channels);
            // Every sample sox decodes, the last block's too (G.711's last
            // 1024-byte source block is cut short).
            EXPECT_EQ(d.samples.size(), reference.size());
            EXPECT_EQ(d.format.m_lengthPcm * c.channels, reference.size());
            size_t n = std::min(d.samples.size(), reference.size());
            ASSERT_GT(n, reference.size() / 2);
            double signal = 0, noise = 0;
            for (size_t i = 0; i < n; ++i) {
                signal += (double)reference[i] * reference[i];
                double e = (double)reference[i] - d.samples[i];
                noise += e * e;
            }
            double snr = noise == 0 ? 200 : 10 * std::log10(signal / noise);
            EXPECT_GE(snr, c.minSnr);
            // From a position on: the same samples as the whole decoding.
            Decoded tail = Decode(dir + "/" + c.name + ".wav", piece, 3001);
            ASSERT_EQ(tail.result, ResultOk);
            ASSERT_EQ(tail.samples.size(), d.samples.size() - 3001 * c.channels);
            if (c.independentBlocks) {
                EXPECT_TRUE(std::equal(tail.samples.begin(), tail.samples.end(), d.samples.begin() + 3001 * c.channels));
            } else {
                // Past a few frames the state has caught up.
                double s2 = 0, n2 = 0;
                for (size_t i = 2000; i < tail.samples.size(); ++i) {
                    double v = d.samples[3001 + i];
                    s2 += v * v;
                    n2 += (v - tail.samples[i]) * (v - tail.samples[i]);
                }
                EXPECT_GE(n2 == 0 ? 200 : 10 * std::log10(s2 / n2), c.minSnr);
            }
        }
    }
}

namespace {

// An IMA ADPCM WAV file (format tag 0x11) from a fixed generator: blocks of
// blockAlign bytes, each channel's header (predictor, step index, zero)
// then its 4-byte groups of nibbles in turn, and a last block cut short.
// The headers reach the predictor's and step's extremes and the nibbles
// swing from silence to full scale, so that every clamp is taken.
std::vector<uint8_t> ImaFile (uint16_t channels, uint16_t blockAlign, unsigned blocks, unsigned tailBytes, uint32_t seed, bool odd) {
    std::vector<uint8_t> data;
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    for (unsigned b = 0; b <= blocks; ++b) {
        const size_t start = data.size();
        for (unsigned c = 0; c < channels; ++c) {
            const int16_t predictor = b % 7 == 1 ? 32767 : b % 7 == 2 ? -32768
                                                                      : (int16_t)next();
            uint8_t index = b % 5 == 3 ? 88 : b % 5 == 4 ? 0
                                                         : (uint8_t)(next() % 89);
            // Now and then a header no encoder writes: a step index past
            // the table, or a reserved byte that is not zero.
            uint8_t reserved = 0;
            if (odd && b % 9 == 5)
                index = (uint8_t)(89 + next() % 167);
            if (odd && b % 9 == 7)
                reserved = (uint8_t)(1 + next() % 255);
            data.push_back((uint8_t)predictor);
            data.push_back((uint8_t)(predictor >> 8));
            data.push_back(index);
            data.push_back(reserved);
        }
        const unsigned end = b < blocks ? blockAlign : tailBytes;
        while (data.size() - start < end) {
            // Runs of large steps one way, then quiet stretches.
            const unsigned mode = (unsigned)((data.size() - start) / 64 + b) % 4;
            const uint32_t r = next();
            const uint8_t nibbles = mode == 0 ? 0x77 : mode == 1 ? 0xFF
                : mode == 2                                      ? (uint8_t)(r & 0x99)
                                                                 : (uint8_t)r;
            data.push_back(nibbles);
        }
        data.resize(start + end);
    }
    const unsigned samplesPerBlock = (blockAlign - 4u * channels) * 8 / (4u * channels) + 1;
    std::vector<uint8_t> fmt;
    auto put16 = [] (std::vector<uint8_t> * v, uint32_t x) {
        v->push_back((uint8_t)x);
        v->push_back((uint8_t)(x >> 8));
    };
    auto put32 = [&put16] (std::vector<uint8_t> * v, uint32_t x) {
        put16(v, x & 0xFFFF);
        put16(v, x >> 16);
    };
    put16(&fmt, 0x11);
    put16(&fmt, channels);
    put32(&fmt, 22050);
    put32(&fmt, 22050u * blockAlign / samplesPerBlock);
    put16(&fmt, blockAlign);
    put16(&fmt, 4);
    put16(&fmt, 2);
    put16(&fmt, samplesPerBlock);
    std::vector<uint8_t> file;
    auto id = [&file] (const char * s) {
        for (unsigned i = 0; i < 4; ++i)
            file.push_back((uint8_t)s[i]);
    };
    id("RIFF");
    put32(&file, (uint32_t)(4 + 8 + fmt.size() + 8 + data.size() + (data.size() & 1)));
    id("WAVE");
    id("fmt ");
    put32(&file, (uint32_t)fmt.size());
    file.insert(file.end(), fmt.begin(), fmt.end());
    id("data");
    put32(&file, (uint32_t)data.size());
    file.insert(file.end(), data.begin(), data.end());
    if (data.size() & 1)
        file.push_back(0);
    return file;
}

} // namespace

TEST(OvraAcm, ImaAdpcmSamplesArePinned) {
    // Digests of every decoded sample, recorded from the system's decoder:
    // whatever decodes IMA ADPCM must give the same samples, the same
    // length and the same cut-short last block (the system's decoder gives
    // nothing for it, while the length counts it whole).
    static const struct {
        uint16_t channels, blockAlign;
        unsigned blocks, tailBytes;
        bool odd; // headers that no encoder writes among the blocks
        uint32_t lengthPcm, samples, digest;
    } s_cases[] = {
        { 1, 256, 40, 100, false, 20705, 20200, 0x0E08E772 },
        { 2, 512, 30, 300, false, 15655, 30300, 0x4CD86B3E },
        { 2, 2048, 6, 9, false, 14287, 24492, 0x1413EAD5 },
        { 1, 1024, 5, 1024, false, 12246, 12246, 0x0B4F39E5 },
        { 1, 256, 3, 1, false, 2020, 1515, 0xEBBC9D84 },
        { 2, 512, 2, 5, false, 1515, 2020, 0x611177C9 },
        { 1, 256, 2, 0, false, 1010, 1010, 0x16B12F29 },
        { 1, 256, 20, 0, true, 10100, 10100, 0xA9505C45 },
        { 2, 512, 20, 0, true, 10100, 20200, 0xCB764E2A },
    };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.blockAlign);
        const std::vector<uint8_t> bytes = ImaFile(c.channels, c.blockAlign, c.blocks, c.tailBytes, 7 + c.blockAlign, c.odd);
        for (uint32_t piece : { 4096u, 1000u, 6u }) {
            PluginFactory factory;
            ASSERT_EQ(factory.registerBuiltinCodecs(nullptr), ResultOk);
            auto * file = OvraNew<MemoryFile>();
            ASSERT_EQ(file->open(bytes.data(), (uint32_t)bytes.size(), false, nullptr), ResultOk);
            Codec * codec = nullptr;
            ASSERT_EQ(CodecProbe(&factory, file, 0, nullptr, &codec), ResultOk);
            CodecWaveFormat format = {};
            EXPECT_EQ(codec->getWaveFormat(0, &format), ResultOk);
            EXPECT_EQ(format.m_format, FormatPcm16);
            std::vector<uint8_t> buffer(piece);
            uint32_t digest = 2166136261u, samples = 0;
            OvraResult result = ResultOk;
            for (int guard = 0; guard < 1000000; ++guard) {
                uint32_t got = 0;
                result = codec->read(buffer.data(), piece, &got);
                for (uint32_t i = 0; i < got; ++i)
                    digest = (digest ^ buffer[i]) * 16777619u;
                samples += got / 2;
                if (result != ResultOk || got == 0)
                    break;
            }
            codec->release();
            codec->~Codec();
            OVRA_FREE(codec);
            EXPECT_EQ(result, ResultEndOfData);
            EXPECT_EQ(format.m_lengthPcm, c.lengthPcm);
            EXPECT_EQ(samples, c.samples);
            EXPECT_EQ(digest, c.digest) << "0x" << std::hex << digest;
        }
    }
}

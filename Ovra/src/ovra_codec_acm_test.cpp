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

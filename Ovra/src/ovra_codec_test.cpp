/*
 * Checks the plugin factory, CodecProbe and the WAV, raw and user codecs against files built in
 * memory. The writers stack: Fmt, Cues, Label and their like give payloads, Chunk adds an id and a
 * size, and List and Riff wrap finished chunks. Opened probes such a file and owns the codec that
 * took it, so reads, positions and sync points go through that object. Three tests work on a
 * factory directly instead, one of them with small codecs that note their calls in statics. The
 * last test sends damaged files down the same path as the good ones.
 */
#include "Ovra/src/ovra_pluginfactory.h"
#include "base/rtl/testmutate.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16 (Bytes * b, uint32_t v) {
    b->push_back((uint8_t)v);
    b->push_back((uint8_t)(v >> 8));
}

// Lowest byte first: 44100, which is 0xAC44, gives 44 AC 00 00.
void Put32 (Bytes * b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back((uint8_t)(v >> (8 * i)));
}

// Takes exactly four characters, so short ids carry a space: "fmt ", "cue ".
void PutId (Bytes * b, const char * id) {
    b->insert(b->end(), id, id + 4);
}

// The tests' RIFF writer: chunks with their sizes and pad bytes.
Bytes Chunk (const char * id, const Bytes & payload, int64_t sizeOverride = -1) {
    Bytes b;
    PutId(&b, id);
    // An override writes a size that need not match the payload. It is 64 bits wide so that -1 can
    // mean none while 0xFFFFFFF8 is still a value.
    Put32(&b, sizeOverride >= 0 ? (uint32_t)sizeOverride : (uint32_t)payload.size());
    b.insert(b.end(), payload.begin(), payload.end());
    // The pad byte is left out of the size: three bytes of payload make a chunk of 8 + 3 + 1 = 12
    // bytes whose size says 3.
    if (payload.size() & 1)
        b.push_back(0);
    return b;
}

Bytes List (const char * type, const std::vector<Bytes> & chunks) {
    Bytes body;
    PutId(&body, type);
    for (const Bytes & c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("LIST", body);
}

Bytes Riff (const std::vector<Bytes> & chunks, const char * form = "WAVE") {
    Bytes body;
    PutId(&body, form);
    for (const Bytes & c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

// Gives 16 bytes. The frame size and the byte rate are derived: 2 channels of 16 bits at 44100
// give 4 and 176400. No channels or no bits make both 0, which the tests of bad headers use.
Bytes Fmt (uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes b;
    uint16_t align = (uint16_t)(channels * bits / 8);
    Put16(&b, tag);
    Put16(&b, channels);
    Put32(&b, rate);
    Put32(&b, rate * align);
    Put16(&b, align);
    Put16(&b, bits);
    return b;
}

// The 22 bytes after the plain header are the bits, the mask and a sixteen-byte subformat: 2 + 4 +
// 4 + 12. The subformat's first four bytes tell the kind, 1 for PCM and 3 for float, and the tail
// is the same for both.
Bytes Extensible (uint16_t channels, uint32_t rate, uint16_t bits, uint32_t subformat, uint32_t mask) {
    Bytes b = Fmt(0xFFFE, channels, rate, bits);
    Put16(&b, 22);
    Put16(&b, bits);
    Put32(&b, mask);
    Put32(&b, subformat);
    static const uint8_t s_tail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    b.insert(b.end(), s_tail, s_tail + 12);
    return b;
}

// As 31 is odd, 256 bytes in a row all differ, so a read from a wrong place nearby shows up. The
// data starts with 7, 38, 69.
Bytes Samples (uint32_t bytes) {
    Bytes b(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        b[i] = (uint8_t)(i * 31 + 7);
    return b;
}

// The loop count lies at 28, the first loop's start and end at 44 and 48. They are written even
// when loops is 0, so a reader that ignored the count would find a loop. The copies use the host's
// byte order, which must be little-endian to match the other writers.
Bytes Smpl (uint32_t loops, uint32_t start, uint32_t end) {
    Bytes b(60, 0);
    memcpy(&b[28], &loops, 4);
    memcpy(&b[44], &start, 4);
    memcpy(&b[48], &end, 4);
    return b;
}

// A count, then 24 bytes for each cue. The offset is written twice, as the second and as the last
// field, so a reader gets the same answer from either.
Bytes Cues (const std::vector<std::pair<uint32_t, uint32_t>> & cues) {
    Bytes b;
    Put32(&b, (uint32_t)cues.size());
    for (auto [id, offset] : cues) {
        Put32(&b, id);
        Put32(&b, offset);
        PutId(&b, "data");
        Put32(&b, 0);
        Put32(&b, 0);
        Put32(&b, offset);
    }
    return b;
}

// The id ties the text to a cue. The terminator counts in the chunk's size, so "one" makes 4 + 3 +
// 1 = 8 bytes.
Bytes Label (uint32_t id, const std::string & text) {
    Bytes b;
    Put32(&b, id);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

struct SyncSink final : CodecSound {
    std::vector<std::pair<uint32_t, std::string>> points;
    int reindexed = 0;
    OvraResult AddSyncPoint (uint32_t offset, uint32_t, const char * name) override {
        points.emplace_back(offset, name);
        return ResultOk;
    }
    OvraResult ReindexSyncPoints () override {
        ++reindexed;
        return ResultOk;
    }
};

// A factory with the built-in codecs and a sound opened from memory.
struct Opened {
    PluginFactory factory;
    Codec * codec = nullptr;
    OvraResult result = ResultFormat;
    // The sound's bytes end where a page that faults on any access starts.
    CTestGuarded data;

    Opened(const Bytes & bytes, uint32_t mode = ModeOpenMemory, OvraCreateSoundInfo * info = nullptr)
        : data(bytes) {
        EXPECT_EQ(factory.registerBuiltinCodecs(nullptr), ResultOk);
        auto * file = OvraNew<MemoryFile>();
        result = file->open(data.Ptr(), (uint32_t)bytes.size(), false, nullptr);
        if (result == ResultOk)
            result = CodecProbe(&factory, file, mode, info, &codec);
        // On failure the file is still this object's to close and delete; on success it goes with
        // the codec.
        if (result != ResultOk) {
            file->close();
            OvraDelete(file);
        }
    }
    ~Opened() {
        if (codec) {
            codec->release();
            codec->~Codec();
            OVRA_FREE(codec);
        }
    }
    CodecWaveFormat format () {
        CodecWaveFormat f = {};
        EXPECT_EQ(codec->getWaveFormat(0, &f), ResultOk);
        return f;
    }
    Bytes readAll () {
        Bytes out;
        // 1000 is no multiple of the 6-byte frames of 24-bit stereo, so the reads must join up
        // without loss whatever length each one gives.
        uint8_t buffer[1000];
        // The count ends the loop for a codec that never reports an end.
        for (int guard = 0; guard < 100000; ++guard) {
            uint32_t got = 0;
            OvraResult r = codec->read(buffer, sizeof(buffer), &got);
            out.insert(out.end(), buffer, buffer + got);
            if (r != ResultOk || got == 0)
                break;
        }
        return out;
    }
};

} // namespace

TEST(OvraFactory, ListsAndIndices) {
    PluginFactory factory;
    uint32_t type = 9;
    int first = -1, second = -1, count = 0;
    EXPECT_EQ(factory.registerCodec(CodecRawDescription(), &type, &first), ResultOk);
    EXPECT_EQ(type, OVRA_PLUGIN_CODEC);
    // The same description may be registered twice and gets an index of its own each time.
    EXPECT_EQ(factory.registerCodec(CodecRawDescription(), &type, &second), ResultOk);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(factory.registerCodec(nullptr, &type, &second), ResultInvalidParameter);
    factory.getNumCodecs(&count);
    EXPECT_EQ(count, 2);
    CodecDescription * description = nullptr;
    EXPECT_EQ(factory.getCodec(2, &description), ResultPluginMissing);
    EXPECT_EQ(factory.getCodec(1, &description), ResultOk);
    EXPECT_STREQ(description->m_name, "Ovra Raw Codec");
    EXPECT_EQ(factory.unregister(OVRA_PLUGIN_CODEC, 0), ResultOk);
    EXPECT_EQ(factory.unregister(7, 0), ResultInvalidParameter);
    factory.getNumCodecs(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(factory.getNumOutputs(nullptr), ResultInvalidParameter);

    // The factory is told the size and must hand back the same bytes: 39 words, of which the first
    // three are set.
    const uint32_t output[39] = { 1, 2, 3 };
    EXPECT_EQ(factory.registerOutput((const OutputDescription *)output, sizeof(output), &type, &first), ResultOk);
    EXPECT_EQ(type, OVRA_PLUGIN_OUTPUT);
    const void * stored = nullptr;
    EXPECT_EQ(factory.getOutput(0, &stored), ResultOk);
    EXPECT_EQ(memcmp(stored, output, sizeof(output)), 0);
    EXPECT_EQ(factory.getOutput(1, &stored), ResultPluginMissing);
    EXPECT_EQ(factory.setPluginPath(std::string(256, 'p').c_str()), ResultInvalidParameter);
    EXPECT_EQ(factory.setPluginPath("plugins"), ResultOk);

    PluginFactory builtins;
    int wav = -1;
    ASSERT_EQ(builtins.registerBuiltinCodecs(&wav), ResultOk);
    EXPECT_EQ(wav, 1);
    // The order matters, as CodecProbe asks the codecs in turn: the tag reader has to move the
    // start past leading tags before the WAV codec looks.
    const char * names[] = { "Ovra Tag Reader Codec", "Ovra Wav Codec", "Ovra Raw Codec", "Ovra User Reader Codec" };
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(builtins.getCodec(i, &description), ResultOk);
        EXPECT_STREQ(description->m_name, names[i]);
        EXPECT_EQ(description->m_version, OVRA_CODEC_VERSION);
    }
}

TEST(OvraWav, ReadsEachPcmDepthAndFloat) {
    static const struct {
        uint16_t tag, bits;
        uint32_t format;
    } s_cases[] = { { 1, 8, FormatPcm8 }, { 1, 16, FormatPcm16 }, { 1, 24, FormatPcm24 }, { 1, 32, FormatPcm32 }, { 3, 32, FormatPcmFloat } };
    for (const auto & c : s_cases) {
        SCOPED_TRACE(c.bits);
        // Two channels of 300 samples: at 24 bits that is 2 * 3 * 300 = 1800 bytes.
        Bytes samples = Samples(2 * (c.bits / 8) * 300);
        Opened o(Riff({ Chunk("fmt ", Fmt(c.tag, 2, 22050, c.bits)), Chunk("fact", Bytes(4, 0)), Chunk("data", samples) }));
        ASSERT_EQ(o.result, ResultOk);
        CodecWaveFormat f = o.format();
        EXPECT_EQ(f.m_format, c.format);
        EXPECT_EQ(f.m_channels, 2u);
        EXPECT_EQ(f.m_frequency, 22050u);
        EXPECT_EQ(f.m_lengthPcm, 300u);
        EXPECT_EQ(f.m_lengthBytes, samples.size());
        Bytes read = o.readAll();
        // WAV data of 8 bits is unsigned and the codec gives signed samples, so the expected bytes
        // are shifted by 128: 7 becomes 0x87.
        if (c.bits == 8)
            for (uint8_t & b : samples)
                b = (uint8_t)(b - 128);
        EXPECT_EQ(read, samples);
        // The memory can be pointed into where the file's bytes are already the samples; 8-bit
        // data has to be converted first, so there the codec declines.
        EXPECT_EQ(o.codec->m_description.m_canPoint(&o.codec->m_state), c.bits == 8 ? ResultCodecCannotComply : ResultOk);
    }
    // Bits a format has no rule for, and floats of 64 bits.
    EXPECT_EQ(Opened(Riff({ Chunk("fmt ", Fmt(1, 1, 8000, 12)), Chunk("data", Samples(8)) })).result, ResultFormat);
    EXPECT_EQ(Opened(Riff({ Chunk("fmt ", Fmt(3, 1, 8000, 64)), Chunk("data", Samples(8)) })).result, ResultFormat);
}

TEST(OvraWav, EightBitIsSigned) {
    Opened o(Riff({ Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", Bytes{ 0x80, 0x00, 0xFF, 0x7F }) }));
    ASSERT_EQ(o.result, ResultOk);
    Bytes read = o.readAll();
    EXPECT_EQ(read, (Bytes{ 0x00, 0x80, 0x7F, 0xFF }));
}

TEST(OvraWav, ExtensiblePcmAndFloat) {
    Bytes samples = Samples(4 * 100);
    Opened pcm(Riff({ Chunk("fmt ", Extensible(2, 48000, 16, 1, 3)), Chunk("data", samples) }));
    ASSERT_EQ(pcm.result, ResultOk);
    EXPECT_EQ(pcm.format().m_format, FormatPcm16);
    EXPECT_EQ(pcm.format().m_channelMask, 3u);
    EXPECT_EQ(pcm.readAll(), samples);
    Opened real(Riff({ Chunk("fmt ", Extensible(1, 48000, 32, 3, 4)), Chunk("data", samples) }));
    ASSERT_EQ(real.result, ResultOk);
    EXPECT_EQ(real.format().m_format, FormatPcmFloat);
    EXPECT_EQ(real.format().m_lengthPcm, 100u);
    // Subformat 2 is neither PCM nor float, so the file is refused although 16 bits alone would
    // do.
    Bytes unknown = Extensible(1, 48000, 16, 2, 4);
    EXPECT_EQ(Opened(Riff({ Chunk("fmt ", unknown), Chunk("data", samples) })).result, ResultFormat);
}

TEST(OvraWav, WalksOddChunksLoopsCuesAndLabels) {
    Bytes samples = Samples(2 * 1000);
    std::string longLabel(400, 'L');
    Opened o(Riff({
        Chunk("junk", Bytes(3, 9)), // odd: a pad byte follows
        List("adtl", { Chunk("labl", Label(1, "before the cues")) }),
        Chunk("fmt ", Fmt(1, 1, 44100, 16)),
        Chunk("cue ", Cues({ { 1, 10 }, { 2, 500 }, { 3, 900 } })),
        List("adtl", { Chunk("labl", Label(2, "second")), Chunk("labl", Label(9, "no such cue")), Chunk("labl", Label(3, longLabel)) }),
        Chunk("smpl", Smpl(1, 100, 800)),
        Chunk("data", samples),
    }));
    ASSERT_EQ(o.result, ResultOk);
    CodecWaveFormat f = o.format();
    EXPECT_EQ(f.m_loopStart, 100u);
    EXPECT_EQ(f.m_loopEnd, 800u);
    EXPECT_EQ(f.m_mode, ModeLoopNormal);
    SyncSink sink;
    ASSERT_NE(o.codec->m_description.m_soundCreate, nullptr);
    EXPECT_EQ(o.codec->m_description.m_soundCreate(&o.codec->m_state, 0, &sink), ResultOk);
    ASSERT_EQ(sink.points.size(), 3u);
    // Cue 1 has no name: its label came before the cue chunk, when there was no cue to give it to.
    EXPECT_EQ(sink.points[0], std::make_pair(10u, std::string()));
    EXPECT_EQ(sink.points[1], std::make_pair(500u, std::string("second")));
    // A name keeps 255 of the label's 400 characters.
    EXPECT_EQ(sink.points[2].second, std::string(255, 'L'));
    EXPECT_EQ(sink.reindexed, 1);
    EXPECT_EQ(o.readAll(), samples);

    // With a loop count of 0 the range 100 to 800 is in the chunk but must not be used.
    Opened still(Riff({ Chunk("fmt ", Fmt(1, 1, 44100, 16)), Chunk("smpl", Smpl(0, 100, 800)), Chunk("data", samples) }));
    ASSERT_EQ(still.result, ResultOk);
    EXPECT_EQ(still.format().m_loopStart, 0u);
    EXPECT_EQ(still.format().m_loopEnd, 0u);
    EXPECT_EQ(still.format().m_mode, 0u);
}

// Sizes from the file are bounded by their chunk, the RIFF body and the
// file: none of these reads past the data, loops or wraps.
TEST(OvraWav, RefusesOrBoundsLyingSizes) {
    Bytes fmt = Chunk("fmt ", Fmt(1, 1, 8000, 16));
    Bytes samples = Samples(64);
    Bytes hugeCues;
    Put32(&hugeCues, 0x0E0E0E0E); // x 292 wraps 32 bits
    Bytes zeroChannels = Fmt(1, 0, 8000, 16);
    Bytes zeroRate = Fmt(1, 1, 0, 16);
    Bytes zeroBits = Fmt(1, 1, 8000, 0);
    Bytes deep = Chunk("data", samples);
    // Each pass wraps the last result in another list, so the data chunk ends up twenty levels
    // down, deeper than the codec follows.
    for (int i = 0; i < 20; ++i)
        deep = List("deep", { deep });
    struct Case {
        const char * name;
        Bytes file;
        OvraResult result;
    };
    // One case opens: a label too short for its id is dropped, and the sound is still good. The
    // others lack or falsify something the codec needs, or hold data it does not decode.
    std::vector<Case> cases = {
        { "not WAVE", Riff({ fmt, Chunk("data", samples) }, "AVI "), ResultFormat },
        { "no fmt", Riff({ Chunk("data", samples) }), ResultFormat },
        { "no data", Riff({ fmt }), ResultFormat },
        { "cue count wraps", Riff({ fmt, Chunk("cue ", hugeCues), Chunk("data", samples) }), ResultFormat },
        { "fmt passes the file", Riff({ Chunk("fmt ", Fmt(1, 1, 8000, 16), 0x7FFFFFF0) }), ResultFormat },
        { "no channels", Riff({ Chunk("fmt ", zeroChannels), Chunk("data", samples) }), ResultFormat },
        { "no rate", Riff({ Chunk("fmt ", zeroRate), Chunk("data", samples) }), ResultFormat },
        { "no bits", Riff({ Chunk("fmt ", zeroBits), Chunk("data", samples) }), ResultFormat },
        { "chunk of 2^32 - 8", Riff({ fmt, Chunk("junk", Bytes(), 0xFFFFFFF8), Chunk("data", samples) }), ResultFormat },
        { "lists without end", Riff({ fmt, deep }), ResultFormat },
        { "labl shorter than its id", Riff({ fmt, Chunk("cue ", Cues({ { 1, 0 } })), List("adtl", { Chunk("labl", Bytes(2, 1)) }), Chunk("data", samples) }), ResultOk },
        { "MPEG in a WAV", Riff({ Chunk("fmt ", Fmt(0x55, 2, 44100, 0)), Chunk("data", samples) }), ResultFormat },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(c.file);
        EXPECT_EQ(o.result, c.result);
    }
    // Data that passes the file's end keeps what is there.
    Bytes cut = Riff({ fmt, Chunk("data", samples) });
    // The 64 bytes of samples end the file, with the four size bytes right before them. Those
    // become FF 7F 00 00, which is 32767, while 64 bytes are there.
    cut[cut.size() - 64 - 4] = 0xFF; // the data size's low byte: 0xFF
    cut[cut.size() - 64 - 3] = 0x7F;
    Opened o(cut);
    ASSERT_EQ(o.result, ResultOk);
    EXPECT_EQ(o.format().m_lengthBytes, 64u);
    EXPECT_EQ(o.readAll(), samples);
}

TEST(OvraWav, SetsPositionsInSamplesAndRawBytes) {
    Bytes samples = Samples(2 * 2 * 1000);
    Opened o(Riff({ Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", samples) }));
    ASSERT_EQ(o.result, ResultOk);
    uint8_t buffer[8];
    uint32_t got = 0;
    // At 4 bytes a frame, 250 samples put the read at byte 1000.
    ASSERT_EQ(o.codec->setPosition(0, 250, TimeUnitPcm), ResultOk);
    ASSERT_EQ(o.codec->read(buffer, 8, &got), ResultOk);
    EXPECT_EQ(memcmp(buffer, &samples[1000], 8), 0);
    // Raw bytes are not rounded to a frame: 6 lies in the middle of the second one.
    ASSERT_EQ(o.codec->setPosition(0, 6, TimeUnitRawBytes), ResultOk);
    ASSERT_EQ(o.codec->read(buffer, 8, &got), ResultOk);
    EXPECT_EQ(memcmp(buffer, &samples[6], 8), 0);
    ASSERT_EQ(o.codec->setPosition(0, 400, TimeUnitPcmBytes), ResultOk); // 100 samples
    ASSERT_EQ(o.codec->read(buffer, 8, &got), ResultOk);
    EXPECT_EQ(memcmp(buffer, &samples[400], 8), 0);
    uint32_t position = 0;
    // The unit is refused, but the position is still written: the 400 set above and the 8 bytes
    // read since give 408.
    EXPECT_EQ(o.codec->getPosition(&position, TimeUnitRawBytes), ResultNotSupported);
    EXPECT_EQ(position, 408u);
    uint32_t length = 0;
    EXPECT_EQ(o.codec->getLength(&length, TimeUnitRawBytes), ResultOk);
    EXPECT_EQ(length, samples.size());
    EXPECT_EQ(o.codec->setPosition(1, 0, TimeUnitPcm), ResultOk); // no subsounds: 0
}

namespace {

uint32_t s_seenPosition = 0, s_seenUnit = 0;

// Notes what arrives here after the codec's setPosition has converted the unit.
OvraResult PcmOnlySetPosition (CodecState *, int, uint32_t position, uint32_t unit) {
    s_seenPosition = position;
    s_seenUnit = unit;
    return ResultOk;
}

// Static, as PcmOnlyOpen leaves its address in the state and it has to outlive that call.
CodecWaveFormat s_pcmOnlyFormat;

OvraResult PcmOnlyOpen (CodecState * state, uint32_t, OvraCreateSoundInfo *) {
    s_pcmOnlyFormat = {};
    s_pcmOnlyFormat.m_format = FormatPcm16;
    s_pcmOnlyFormat.m_channels = 1;
    s_pcmOnlyFormat.m_frequency = 44100;
    state->m_waveFormat = &s_pcmOnlyFormat;
    return ResultOk;
}

int s_refusals = 0;
// Reads a byte before it refuses, so the file has been used by the time the next codec is asked.
OvraResult Refuse (CodecState * state, uint32_t, OvraCreateSoundInfo *) {
    ++s_refusals;
    uint8_t byte;
    uint32_t got = 0;
    (void)CodecFileRead(state, &byte, 1, &got);
    return ResultFormat;
}

} // namespace

TEST(OvraCodec, ConvertsTimeUnitsToWhatTheCodecTakes) {
    CodecDescription pcmOnly = {};
    pcmOnly.m_name = "pcm only";
    // PCM is the one unit offered, so others have to be converted on the way: 1000 ms at 44100
    // become sample 44100, and 200 bytes of 16-bit mono become sample 100.
    pcmOnly.m_timeUnits = TimeUnitPcm;
    pcmOnly.m_open = PcmOnlyOpen;
    pcmOnly.m_setPosition = PcmOnlySetPosition;
    CodecDescription refuser = {};
    refuser.m_name = "refuser";
    refuser.m_open = Refuse;
    PluginFactory factory;
    ASSERT_EQ(factory.registerCodec(&refuser, nullptr, nullptr), ResultOk);
    ASSERT_EQ(factory.registerCodec(&refuser, nullptr, nullptr), ResultOk);
    ASSERT_EQ(factory.registerCodec(&pcmOnly, nullptr, nullptr), ResultOk);
    Bytes data = Samples(100);
    auto * file = OvraNew<MemoryFile>();
    ASSERT_EQ(file->open(data.data(), 100, false, nullptr), ResultOk);
    Codec * codec = nullptr;
    s_refusals = 0;
    // Each refusing codec leaves the file open for the next one.
    ASSERT_EQ(CodecProbe(&factory, file, 0, nullptr, &codec), ResultOk);
    EXPECT_EQ(s_refusals, 2);
    EXPECT_EQ(codec->file(), file);
    EXPECT_EQ(codec->setPosition(0, 1000, TimeUnitMs), ResultOk);
    EXPECT_EQ(s_seenPosition, 44100u);
    EXPECT_EQ(s_seenUnit, TimeUnitPcm);
    EXPECT_EQ(codec->setPosition(0, 200, TimeUnitPcmBytes), ResultOk);
    EXPECT_EQ(s_seenPosition, 100u);
    // Raw bytes have no conversion to samples here, so the call fails and hands no wrong position
    // on.
    EXPECT_EQ(codec->setPosition(0, 5, TimeUnitRawBytes), ResultFormat);
    codec->release();
    codec->~Codec();
    OVRA_FREE(codec);
}

TEST(OvraRaw, TakesTheFormatOfTheCreateInfo) {
    OvraCreateSoundInfo info = {};
    info.size = sizeof(info);
    info.format = FormatPcm16;
    info.channels = 2;
    info.defaultFrequency = 22050;
    Bytes odd = Samples(401);
    Opened o(odd, ModeOpenMemory | ModeOpenRaw | ModeSoftware, &info);
    ASSERT_EQ(o.result, ResultOk);
    EXPECT_EQ(o.codec->m_type, OVRA_CODEC_TYPE_RAW);
    EXPECT_EQ(o.format().m_lengthPcm, 100u);
    EXPECT_EQ(o.format().m_blockAlign, 4u);
    Bytes read = o.readAll();
    EXPECT_EQ(read.size(), 400u); // 16-bit data: the odd byte is left
    ASSERT_EQ(o.codec->setPosition(0, 10, TimeUnitPcm), ResultOk);
    uint8_t buffer[4];
    uint32_t got = 0;
    ASSERT_EQ(o.codec->read(buffer, 4, &got), ResultOk);
    EXPECT_EQ(memcmp(buffer, &odd[40], 4), 0);

    // Less than a frame: no samples, every position is the start.
    Opened tiny(Samples(3), ModeOpenMemory | ModeOpenRaw, &info);
    ASSERT_EQ(tiny.result, ResultOk);
    EXPECT_EQ(tiny.format().m_lengthPcm, 0u);
    EXPECT_EQ(tiny.codec->setPosition(0, 1000, TimeUnitPcm), ResultOk);

    // A RIFF file opened raw is never given to the WAV codec.
    Opened riff(Riff({ Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", Samples(400)) }), ModeOpenMemory | ModeOpenRaw, &info);
    ASSERT_EQ(riff.result, ResultOk);
    EXPECT_EQ(riff.codec->m_type, OVRA_CODEC_TYPE_RAW);

    info.format = 6;
    EXPECT_EQ(Opened(odd, ModeOpenRaw | ModeSoftware, &info).result, ResultFormat);
    info.format = FormatPcm16;
    // The format is a good one again, so it is ModeCompressedSample that makes the open fail.
    EXPECT_EQ(Opened(odd, ModeOpenRaw | ModeSoftware | ModeCompressedSample, &info).result, ResultFormat);
}

TEST(OvraUserCodec, DescribesTheDeclaredPcm) {
    PluginFactory factory;
    ASSERT_EQ(factory.registerBuiltinCodecs(nullptr), ResultOk);
    OvraCreateSoundInfo info = {};
    info.format = FormatPcmFloat;
    info.channels = 2;
    info.defaultFrequency = 48000;
    // No data stands behind this file, just a length: 8000 bytes at 2 channels of 4 bytes are the
    // 1000 samples expected below.
    auto * file = OvraNew<NullFile>();
    ASSERT_EQ(file->open(nullptr, 8000, false, nullptr), ResultOk);
    Codec * codec = nullptr;
    ASSERT_EQ(CodecProbe(&factory, file, ModeOpenUser, &info, &codec), ResultOk);
    EXPECT_EQ(codec->m_type, OVRA_CODEC_TYPE_USER);
    CodecWaveFormat f = {};
    ASSERT_EQ(codec->getWaveFormat(0, &f), ResultOk);
    EXPECT_EQ(f.m_lengthPcm, 1000u);
    EXPECT_EQ(f.m_frequency, 48000u);
    EXPECT_EQ(codec->getWaveFormat(1, &f), ResultInvalidParameter);
    uint8_t buffer[16];
    uint32_t got = 0;
    EXPECT_EQ(codec->read(buffer, 16, &got), ResultOk);
    EXPECT_EQ(got, 16u);
    codec->release();
    codec->~Codec();
    OVRA_FREE(codec);
}

TEST(OvraWav, SurvivesMutations) {
    Bytes samples = Samples(2 * 300);
    // Between them the files cover cues with labels and a loop, the extensible header with an odd
    // chunk, and 8-bit data with a list inside a list.
    std::vector<TestBytes> corpus = {
        Riff({ Chunk("fmt ", Fmt(1, 1, 8000, 16)), Chunk("cue ", Cues({ { 1, 5 }, { 2, 50 } })), List("adtl", { Chunk("labl", Label(1, "one")), Chunk("labl", Label(2, "two")) }), Chunk("smpl", Smpl(1, 2, 200)), Chunk("data", samples) }),
        Riff({ Chunk("fmt ", Extensible(2, 48000, 16, 1, 3)), Chunk("junk", Bytes(5, 1)), Chunk("data", samples) }),
        Riff({ Chunk("fmt ", Fmt(1, 2, 8000, 8)), List("INFO", { List("adtl", { Chunk("labl", Label(1, "x")) }) }), Chunk("data", samples) }),
    };
    TestMutations(0x0A1A, corpus, TestMutationCount(3000), [] (TestBytes input) {
        Opened o(input);
        if (o.result != ResultOk)
            return;
        Bytes read = o.readAll();
        // The audio is the file's own bytes and does not grow, so more bytes out than in would
        // mean that a damaged size had been believed.
        EXPECT_LE(read.size(), input.size());
        (void)o.codec->setPosition(0, 77, TimeUnitPcm);
        o.readAll();
        SyncSink sink;
        // The codec that took a damaged file may have no sync points to give, which leaves this
        // pointer null.
        if (o.codec->m_description.m_soundCreate)
            o.codec->m_description.m_soundCreate(&o.codec->m_state, 0, &sink);
    });
}

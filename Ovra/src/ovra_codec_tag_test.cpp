/*
 * Builds small WAV files in memory with ID3 tags before and after the audio, and checks the tags
 * and the sound that come out of them. The writers return byte vectors, which Cat joins in file
 * order. Opened runs the result through CodecProbe with the built-in codecs, so the tag reader
 * adds its tags first and the WAV codec then has to find its header behind them. Tags and audio
 * must be read while Opened lives, as it frees the codec. Two tests go beside this path: one
 * drives a TagList directly, the other asks a SoundI that borrows a codec.
 */
#include "Ovra/src/ovra_pluginfactory.h"
#include "Ovra/src/ovra_soundi.h"
#include "base/rtl/testmutate.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;

namespace {

using Bytes = std::vector<uint8_t>;

// Cuts the text or pads it with zeros to the exact width; one that fills the field gets no
// terminator.
void Field (Bytes * b, const std::string & text, size_t bytes) {
    std::string padded = text.substr(0, bytes);
    padded.resize(bytes, '\0');
    b->insert(b->end(), padded.begin(), padded.end());
}

// The tests' tag writer: ID3v1 blocks and ID3v2 tags of majors 2 to 4.
Bytes Id3v1 (const std::string & title, int track, uint8_t genre) {
    Bytes b = { 'T', 'A', 'G' };
    Field(&b, title, 30);
    Field(&b, "Artist", 30);
    Field(&b, "", 30);
    Field(&b, "1999", 4);
    Bytes comment(30, 0);
    memcpy(comment.data(), "note", 4);
    // Byte 28 decides the kind of block: left zero, it lets byte 29 be read as the track, while an
    // 'x' there makes the end plain comment, so that no TRACK is added.
    if (track >= 0)
        comment[29] = (uint8_t)track;
    else
        comment[28] = 'x';
    b.insert(b.end(), comment.begin(), comment.end());
    b.push_back(genre);
    return b;
}

// The id is written as it stands, so it must have three letters for major 2 and four for the later
// ones.
struct Frame {
    std::string id;
    Bytes data;
};

Bytes TextFrame (uint8_t encoding, const Bytes & text) {
    Bytes b = { encoding };
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Seven bits to a byte, highest first: 300 gives 0, 0, 2, 44. Bits above the 28th are lost.
void Syncsafe (Bytes * b, uint32_t v) {
    b->push_back((uint8_t)(v >> 21 & 0x7F));
    b->push_back((uint8_t)(v >> 14 & 0x7F));
    b->push_back((uint8_t)(v >> 7 & 0x7F));
    b->push_back((uint8_t)(v & 0x7F));
}

// The size written covers the frames and the padding but neither the header nor the footer, which
// is what ReadId3v2 and ReadAppendedId3v2 reckon with. One frame of 15 bytes with a footer gives a
// tag of 10 + 15 + 10 = 35.
Bytes Id3v2 (uint8_t major, const std::vector<Frame> & frames, uint32_t padding, bool footer, const char * magic = "ID3") {
    Bytes body;
    for (const Frame & f : frames) {
        uint32_t size = (uint32_t)f.data.size();
        body.insert(body.end(), f.id.begin(), f.id.end());
        if (major >= 3) {
            for (int s = 24; s >= 0; s -= 8)
                body.push_back((uint8_t)(size >> s));
            body.push_back(0);
            body.push_back(0);
        } else {
            for (int s = 16; s >= 0; s -= 8)
                body.push_back((uint8_t)(size >> s));
        }
        body.insert(body.end(), f.data.begin(), f.data.end());
    }
    body.resize(body.size() + padding, 0);
    Bytes b(magic, magic + 3);
    b.push_back(major);
    b.push_back(0);
    b.push_back(footer ? 0x10 : 0);
    Syncsafe(&b, (uint32_t)body.size());
    b.insert(b.end(), body.begin(), body.end());
    if (footer) {
        b.insert(b.end(), { '3', 'D', 'I', major, 0, 0x10 });
        Syncsafe(&b, (uint32_t)body.size());
    }
    return b;
}

Bytes TinyWav () {
    Bytes b = { 'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0 };
    // These eight bytes are the whole audio, and s_audio repeats them, so the two change together.
    for (uint8_t i = 1; i <= 8; ++i)
        b.push_back(i);
    return b;
}

Bytes Cat (std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes & p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Owns the factory, the bytes and the codec. The destructor's body runs before the members go, so
// the codec is released while the memory it reads is still there.
struct Opened {
    PluginFactory factory;
    Codec * codec = nullptr;
    OvraResult result;
    // The sound's bytes end where a page that faults on any access starts.
    CTestGuarded data;
    explicit Opened(const Bytes & bytes, uint32_t mode = ModeOpenMemory)
        : data(bytes) {
        EXPECT_EQ(factory.registerBuiltinCodecs(nullptr), ResultOk);
        auto * file = OvraNew<MemoryFile>();
        result = file->open(data.Ptr(), (uint32_t)bytes.size(), false, nullptr);
        if (result == ResultOk)
            result = CodecProbe(&factory, file, mode, nullptr, &codec);
        // A failed open leaves the file with this object, which frees it; after a successful one
        // it goes with the codec and is not touched here.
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
    std::string text (const char * name, int index = 0) {
        TagInfo info = {};
        if (!codec || !codec->tags() || codec->tags()->get(name, index, &info) != ResultOk)
            return "<none>";
        return std::string((const char *)info.m_data);
    }
    Bytes audio () {
        // Far more than the eight bytes of TinyWav, so tag bytes taken for audio would show in the
        // comparison.
        Bytes out(64);
        uint32_t got = 0;
        (void)codec->read(out.data(), (uint32_t)out.size(), &got);
        out.resize(got);
        return out;
    }
};

const Bytes s_audio = { 1, 2, 3, 4, 5, 6, 7, 8 };

} // namespace

TEST(OvraTags, ListAddsGetsAndMerges) {
    TagList list;
    EXPECT_EQ(list.add(OVRA_TAG_ICY, "TITLE", "one", 4, OVRA_TAGDATA_STRING, true), ResultOk);
    // The last argument makes the second TITLE replace the first, so the list holds two tags, both
    // still marked as updated.
    EXPECT_EQ(list.add(OVRA_TAG_ICY, "TITLE", "two!", 5, OVRA_TAGDATA_STRING, true), ResultOk);
    EXPECT_EQ(list.add(OVRA_TAG_ID3V2, "TALB", "album", 6, OVRA_TAGDATA_STRING, false), ResultOk);
    int count = 0, updated = 0;
    list.count(&count, &updated);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(updated, 2);
    TagInfo info = {};
    ASSERT_EQ(list.get("TITLE", 0, &info), ResultOk);
    EXPECT_STREQ((const char *)info.m_data, "two!");
    EXPECT_TRUE(info.m_updated);
    // Fetching a tag clears its mark: TITLE was fetched above, so TALB is the one left, and after
    // it there is none.
    ASSERT_EQ(list.get(nullptr, -1, &info), ResultOk); // the first still updated
    EXPECT_STREQ(info.m_name, "TALB");
    EXPECT_EQ(list.get(nullptr, -1, &info), ResultTagNotFound);
    EXPECT_EQ(list.get("TITLE", 1, &info), ResultTagNotFound);

    TagList other;
    EXPECT_EQ(other.add(OVRA_TAG_ICY, "TITLE", "three", 6, OVRA_TAGDATA_STRING, true), ResultOk);
    EXPECT_EQ(other.add(OVRA_TAG_ICY, "ARTIST", "who", 4, OVRA_TAGDATA_STRING, true), ResultOk);
    // TITLE is replaced and ARTIST added, both marked, while TALB keeps its cleared mark: three
    // tags, two of them updated. The source list ends up empty.
    EXPECT_EQ(list.merge(&other), ResultOk);
    list.count(&count, &updated);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(updated, 2);
    ASSERT_EQ(list.get("TITLE", 0, &info), ResultOk);
    EXPECT_STREQ((const char *)info.m_data, "three");
    other.count(&count, nullptr);
    EXPECT_EQ(count, 0);

    // UTF-16 data keeps room for a two-byte terminator.
    const uint8_t wide[] = { 'h', 0, 'i', 0 };
    EXPECT_EQ(list.add(OVRA_TAG_ID3V2, "TIT2", wide, 4, OVRA_TAGDATA_UTF16, false), ResultOk);
    ASSERT_EQ(list.get("TIT2", 0, &info), ResultOk);
    EXPECT_EQ(((const uint8_t *)info.m_data)[4], 0);
    EXPECT_EQ(((const uint8_t *)info.m_data)[5], 0);
}

TEST(OvraTagCodec, ReadsId3v1AndV11) {
    Opened both(Cat({ TinyWav(), Id3v1("First", 7, 17), Id3v1("Second", -1, 2) }));
    ASSERT_EQ(both.result, ResultOk);
    EXPECT_EQ(both.codec->m_type, OVRA_CODEC_TYPE_WAV);
    EXPECT_EQ(both.text("TITLE", 0), "Second"); // the last block is read first
    EXPECT_EQ(both.text("TITLE", 1), "First");
    EXPECT_EQ(both.text("TRACK", 0), "7"); // only the 1.1 block has a track
    EXPECT_EQ(both.text("TRACK", 1), "<none>");
    EXPECT_EQ(both.text("GENRE", 0), "2");
    EXPECT_EQ(both.text("YEAR"), "1999");
    EXPECT_EQ(both.text("ALBUM"), "<none>"); // empty fields make no tag
    EXPECT_EQ(both.audio(), s_audio);
}

// A sound answers its codec's tags: how many, which are new, each by name
// and index; without a codec it has none.
TEST(OvraTagCodec, ASoundAnswersItsCodecsTags) {
    Opened both(Cat({ TinyWav(), Id3v1("First", 7, 17), Id3v1("Second", -1, 2) }));
    ASSERT_EQ(both.result, ResultOk);
    SoundI sound;
    int count = -1, updated = -1;
    EXPECT_EQ(sound.GetNumTags(&count, &updated), ResultOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(updated, 0);
    TagInfo info = {};
    EXPECT_EQ(sound.GetTag("TITLE", 0, &info), ResultTagNotFound);
    sound.m_codec = both.codec;
    ASSERT_EQ(sound.GetNumTags(&count, nullptr), ResultOk);
    // Eleven tags are there: five from "Second" and six from "First", which has a track as well.
    EXPECT_GT(count, 4);
    EXPECT_EQ(sound.GetNumTags(nullptr, nullptr), ResultInvalidParameter);
    ASSERT_EQ(sound.GetTag("TITLE", 1, &info), ResultOk);
    EXPECT_STREQ((const char *)info.m_data, "First");
    EXPECT_EQ(sound.GetTag("TITLE", 2, &info), ResultTagNotFound);
    EXPECT_EQ(sound.GetTag("TITLE", 0, nullptr), ResultInvalidParameter);
    int channels = 0;
    EXPECT_EQ(sound.GetMusicChannelCount(&channels), ResultFormat);
    // The codec belongs to both, which frees it, so the sound lets go of it first.
    sound.m_codec = nullptr;
}

TEST(OvraTagCodec, ReadsId3v2OfEachMajorAndSkipsIt) {
    // The first two bytes are the byte order mark. They stay in the tag's data, so its length is 6
    // and just the encoding byte is gone.
    Bytes utf16 = { 0xFF, 0xFE, 'H', 0, 'i', 0 };
    for (uint8_t major : { 2, 3, 4 }) {
        SCOPED_TRACE(major);
        std::vector<Frame> frames = major == 2 ? std::vector<Frame>{ { "TT2", TextFrame(0, { 'S', 'o', 'n', 'g' }) }, { "TP1", TextFrame(1, utf16) } }
                                               : std::vector<Frame>{ { "TIT2", TextFrame(0, { 'S', 'o', 'n', 'g' }) }, { "TPE1", TextFrame(1, utf16) }, { "TALB", TextFrame(3, { 'A', 'l', 'b' }) }, { "PRIV", Bytes(100, 7) } };
        // The padding makes the reader walk through 4096 zero bytes, and it must be skipped in
        // full for the WAV header to be found.
        Opened o(Cat({ Id3v2(major, frames, 4096, false), TinyWav(), Id3v1("End", 3, 1) }));
        ASSERT_EQ(o.result, ResultOk);
        const char * title = major == 2 ? "TT2" : "TIT2";
        EXPECT_EQ(o.text(title), "Song");
        TagInfo info = {};
        ASSERT_EQ(o.codec->tags()->get(major == 2 ? "TP1" : "TPE1", 0, &info), ResultOk);
        EXPECT_EQ(info.m_dataType, OVRA_TAGDATA_UTF16);
        EXPECT_EQ(info.m_dataLength, utf16.size());
        EXPECT_EQ(((const uint8_t *)info.m_data)[utf16.size()], 0);
        EXPECT_EQ(((const uint8_t *)info.m_data)[utf16.size() + 1], 0);
        if (major > 2) {
            ASSERT_EQ(o.codec->tags()->get("TALB", 0, &info), ResultOk);
            EXPECT_EQ(info.m_dataType, OVRA_TAGDATA_UTF8);
            ASSERT_EQ(o.codec->tags()->get("PRIV", 0, &info), ResultOk);
            EXPECT_EQ(info.m_dataType, OVRA_TAGDATA_BINARY);
            EXPECT_EQ(info.m_dataLength, 100u);
        }
        EXPECT_EQ(o.text("TITLE"), "End");
        EXPECT_EQ(o.audio(), s_audio); // the WAV codec starts right after the tag
    }
}

TEST(OvraTagCodec, ReadsAFooterAndAnAppendedTag) {
    std::vector<Frame> lead = { { "TIT2", TextFrame(0, { 'L', 'e', 'a', 'd' }) } };
    std::vector<Frame> tail = { { "TIT2", TextFrame(0, { 'T', 'a', 'i', 'l' }) } };
    Bytes appended = Id3v2(4, tail, 0, true);
    // Each tag takes 35 bytes. For the leading one the footer must be added to the size, or the
    // WAV codec would start ten bytes early; for the appended one the footer at -10 leads to the
    // header at -35.
    Opened o(Cat({ Id3v2(4, lead, 0, true), TinyWav(), appended }));
    ASSERT_EQ(o.result, ResultOk);
    EXPECT_EQ(o.text("TIT2", 0), "Tail"); // the end is scanned first
    EXPECT_EQ(o.text("TIT2", 1), "Lead");
    EXPECT_EQ(o.audio(), s_audio);
}

TEST(OvraTagCodec, IgnoreTagsLeavesTheFileAlone) {
    std::vector<Frame> lead = { { "TIT2", TextFrame(0, { 'L' }) } };
    // TagOpen returns before it scans, so the start offset stays at 0 and the WAV codec meets
    // "ID3".
    Opened o(Cat({ Id3v2(3, lead, 0, false), TinyWav() }), ModeOpenMemory | ModeIgnoreTags);
    EXPECT_EQ(o.result, ResultFormat); // the WAV is not at the start
}

TEST(OvraTagCodec, SurvivesMutations) {
    std::vector<Frame> frames = { { "TIT2", TextFrame(1, { 0xFF, 0xFE, 'a', 0 }) }, { "COMM", Bytes(20, 'c') } };
    std::vector<TestBytes> corpus = {
        Cat({ Id3v2(3, frames, 64, false), TinyWav(), Id3v1("t", 1, 1) }),
        Cat({ Id3v2(2, { { "TT2", TextFrame(0, { 'x' }) } }, 0, false), TinyWav() }),
        Cat({ TinyWav(), Id3v2(4, frames, 0, true), Id3v1("t", -1, 1) }),
    };
    // No tag values are compared: what matters is that damaged sizes lead no read past the guarded
    // bytes.
    TestMutations(0x1D3, corpus, TestMutationCount(3000), [] (TestBytes input) {
        Opened o(input);
        if (o.result == ResultOk)
            o.audio();
    });
}

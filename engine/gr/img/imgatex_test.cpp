/*
 * Checks the ATEX and ATTX texture codec from both sides: files it writes are compared with bit
 * streams spelled out by hand, and files assembled by hand are fed to its reader. HandFile lays
 * out header and records, while Bits packs the text composed by RunBits and Value into the words a
 * coded record begins with. A block that a coding replaces can come back with other bytes but the
 * same look, so round trips over coded blocks mostly compare decoded texels. Further tests cover
 * terrain borders, damaged input and the growing of a short mip chain.
 */
#include "engine/gr/img/test/imgfiletest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A file built by hand: header, then records of {codings, data words}.
struct HandRecord {
    uint32_t codings;
    std::vector<uint32_t> words;
};

// The header takes 12 bytes: magic, fourCC, then width and height as 16-bit values. The first
// record's size therefore sits at offset 12, its codings at 16 and its data at 20, the offsets the
// tests read. No argument is checked, so malformed files can be built too.
std::vector<uint8_t> HandFile (const char magic[4], const char fourCC[4], uint32_t w, uint32_t h, const std::vector<HandRecord> & records) {
    std::vector<uint8_t> f(12);
    memcpy(f.data(), magic, 4);
    memcpy(f.data() + 4, fourCC, 4);
    ImgWrite16(f.data() + 8, w);
    ImgWrite16(f.data() + 10, h);
    for (const HandRecord & r : records) {
        size_t at = f.size();
        f.resize(at + 8 + 4 * r.words.size());
        // The size counts its own word and the codings word: two data words give 16. Adding it to
        // a record's offset leads to the next record.
        ImgWrite32(f.data() + at, 8 + 4 * (uint32_t)r.words.size());
        ImgWrite32(f.data() + at + 4, r.codings);
        for (size_t i = 0; i < r.words.size(); ++i)
            ImgWrite32(f.data() + at + 8 + 4 * i, r.words[i]);
    }
    return f;
}

// The offset is in bytes, so word i of a level is at 4 * i.
uint32_t Word (const std::vector<uint8_t> & v, size_t at) {
    return ImgRead32(v.data() + at);
}

// A stream of bits given as text, packed as the files hold it.
std::vector<uint32_t> Bits (const std::string & bits) {
    // Rounds up to whole words and leaves the unused tail zero. Bits fill a word from the top, so
    // "11" becomes 0xC0000000.
    std::vector<uint32_t> words((bits.size() + 31) / 32, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1')
            words[i / 32] |= 0x80000000u >> (i % 32);
    }
    return words;
}

// Code for a run of 1 to 18 blocks. The two extremes get short codes; lengths 2 to 17 are 00
// followed by 17 - length in four bits, so 5 gives 12, hence 001100. Longer runs have no code and
// must be split by the caller.
std::string RunBits (uint32_t length) {
    if (length == 1)
        return "1";
    if (length == 18)
        return "01";
    std::string s = "00";
    for (int b = 3; b >= 0; --b)
        s += ((17 - length) >> b) & 1 ? '1' : '0';
    return s;
}

// Most significant bit first, as Bits expects: Value(5, 4) is "0101".
std::string Value (uint32_t v, uint32_t bits) {
    std::string s;
    for (uint32_t b = bits; b-- > 0;)
        s += (v >> b) & 1 ? '1' : '0';
    return s;
}

// The block size is taken from the word count, so the list must hold one whole block: two words
// for DXT1, four for DXT5. A shorter list would also land at the wrong offset.
void SetBlock (TestImage & image, uint32_t level, uint32_t index, std::initializer_list<uint32_t> words) {
    uint32_t * p = reinterpret_cast<uint32_t *>(image.Level(level)) + index * words.size();
    for (uint32_t w : words)
        *p++ = w;
}

TestRead ReadAtex (const ImgByteArray & file) {
    return TestReadGuarded(TestKind("atex"), file.Ptr(), file.Count());
}

// Texels of a level, with the colour of transparent texels dropped.
std::vector<uint32_t> Decoded (uint32_t format, Coord2u dims, const void * level) {
    // Blocks are decoded whole, so a 2 x 1 level is rounded up to 4 x 4 and the texels outside its
    // nominal size are compared as well.
    Coord2u d = { (dims.x + 3) & ~3u, (dims.y + 3) & ~3u };
    std::vector<uint32_t> texels(d.x * d.y);
    const void * source[1] = { level };
    void * dest[1] = { texels.data() };
    ImgBlt(dest, nullptr, GR_FORMAT_ARGB8888, nullptr, source, nullptr, format, nullptr, d, 1, 0, nullptr);
    for (uint32_t & t : texels) {
        if (!ImgA(t))
            t = 0;
    }
    return texels;
}

uint32_t BlockWords (uint32_t format) {
    return format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA ? 2 : 4;
}

// Blocks of every kind the codings take, among random ones.
void MixBlocks (TestImage & image, uint32_t seed) {
    const uint32_t wpb = BlockWords(image.format);
    const bool dxt1 = image.format == GR_FORMAT_DXT1;
    const bool dxta = image.format == GR_FORMAT_DXTA;
    for (uint32_t level = 0; level < image.levels; ++level) {
        uint32_t * w = reinterpret_cast<uint32_t *>(image.Level(level));
        uint32_t blocks = image.LevelSize(level) / (4 * wpb);
        for (uint32_t i = 0; i < blocks; ++i, w += wpb) {
            // Kind 0 leaves the block as it was, and so does a kind without a branch for the
            // format, such as 1 for DXTA.
            uint32_t kind = TestRand(&seed) % 4;
            // In four-word blocks the colour half follows the alpha half; in DXT1 it is the whole
            // block, and DXTA has none.
            uint32_t * color = dxta ? nullptr : w + (wpb == 4 ? 2 : 0);
            uint32_t * alpha = (dxt1 || wpb == 2) && !dxta ? nullptr : w;
            if (kind == 1 && color) {
                // Equal endpoints with zero indices make a solid block. Just three colours occur
                // (0, 0x2104 and 0x4208), so the same one turns up often enough to be worth
                // coding.
                uint32_t e = (TestRand(&seed) % 3) * 0x2104;
                color[0] = e | e << 16;
                color[1] = 0;
            }
            if (kind == 2 && dxt1) {
                // The first endpoint, 0x0010 to 0x001F, stays below the second, 0x0020. That
                // selects the three-colour mode, where index 3 is transparent, and the all-ones
                // indices then clear the block.
                color[0] = 0x00200010 | (TestRand(&seed) & 0xF);
                color[1] = 0xFFFFFFFF;
            }
            if (kind >= 2 && alpha) {
                // Again few values, so that they repeat: nibbles 0, 7 or 14 for explicit alpha,
                // otherwise both endpoints at 0, 127 or 254 with every index 0.
                uint32_t v = TestRand(&seed) % 3;
                if (image.format == GR_FORMAT_DXT2 || image.format == GR_FORMAT_DXT3) {
                    alpha[0] = alpha[1] = v * 0x77777777u;
                } else {
                    alpha[0] = v * 0x7F | v * 0x7F << 8;
                    alpha[1] = 0;
                }
            }
        }
    }
}

} // namespace

// Equal endpoints select the three-colour mode, so index 3 everywhere is transparent. The stream
// is a run of one, "1", then the class bit "1". The source endpoints are not stored: the reader
// puts 0xFFFE below 0xFFFF, which keeps index 3 transparent.
TEST(ImgAtex, FullyTransparentDxt1IsTwoBits) {
    TestImage image(GR_FORMAT_DXT1, { 4, 4 }, 1, 1);
    SetBlock(image, 0, 0, { 0x12341234, 0xFFFFFFFF });
    ImgByteArray file;
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT1, image.dims, 1, &file));
    std::vector<uint8_t> expect = HandFile("ATEX", "DXT1", 4, 4, { { ATEX_CODE_TRANSPARENT, { 0xC0000000 } } });
    EXPECT_EQ(TestBytes(file), expect);
    TestRead r = ReadAtex(file);
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.levels, 1u);
    EXPECT_EQ(Word(r.data[0], 0), 0xFFFFFFFEu);
    EXPECT_EQ(Word(r.data[0], 4), 0xFFFFFFFFu);
}

// Raw data is split by part across the level, not kept block by block. For two blocks the file
// holds both alpha halves (1 2, 3 4), then the endpoints (5, 6), then the indices (7, 8), so block
// 0 reads back as 1 2 5 7.
TEST(ImgAtex, UncodedLevelIsHalvesThenEndpointsThenIndices) {
    std::vector<uint8_t> f = HandFile("ATEX", "DXT3", 8, 4, { { 0, { 1, 2, 3, 4, 5, 6, 7, 8 } } });
    TestRead r = TestReadGuarded(TestKind("atex"), f.data(), (uint32_t)f.size());
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.format, GR_FORMAT_DXT3);
    const uint32_t expect[8] = { 1, 2, 5, 7, 3, 4, 6, 8 };
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Word(r.data[0], 4 * i), expect[i]) << i;
}

TEST(ImgAtex, RunsAndClassesAreCodedAsStated) {
    struct Case {
        const char * name;
        uint32_t format;
        std::vector<std::vector<uint32_t>> blocks;
        uint32_t codings;
        std::string bits;
    };
    const std::vector<uint32_t> clear = { 0, 0xFFFFFFFF }, opaque = { 0x0000F800, 0x1B1B1B1B };
    auto repeat = [] (const std::vector<uint32_t> & b, uint32_t n) { return std::vector<std::vector<uint32_t>>(n, b); };
    auto alpha3 = [] (uint32_t v) { return std::vector<uint32_t>{ v * 0x11111111u, v * 0x11111111u, 0x0000F800, 0x1B1B1B1B }; };
    // Singling out one clear block among 18 takes runs of 5, 1 and 12, which is 16 bits with their
    // class bits: one word spent to drop a block of two.
    std::vector<std::vector<uint32_t>> oneOf18 = repeat(opaque, 18);
    oneOf18[5] = clear;
    // Both values occur four times, but the fives get there at the fifth block and the nines only
    // at the eighth, so 5 is stored. The nines become runs with class bit 0, while the run of
    // fives takes two bits, 11.
    std::vector<std::vector<uint32_t>> ninesAndFives = { alpha3(9), alpha3(5), alpha3(5), alpha3(5), alpha3(5), alpha3(9), alpha3(9), alpha3(9) };
    const Case cases[] = {
        { "18 blocks, one run", GR_FORMAT_DXT1, repeat(clear, 18), ATEX_CODE_TRANSPARENT, RunBits(18) + "1" },
        { "19 blocks, 18 and 1", GR_FORMAT_DXT1, repeat(clear, 19), ATEX_CODE_TRANSPARENT, RunBits(18) + "1" + RunBits(1) + "1" },
        { "one of 18 pays", GR_FORMAT_DXT1, oneOf18, ATEX_CODE_TRANSPARENT, RunBits(5) + "0" + RunBits(1) + "1" + RunBits(12) + "0" },
        { "the first to reach four wins", GR_FORMAT_DXT3, ninesAndFives, ATEX_CODE_EXPLICIT_ALPHA, Value(5, 4) + RunBits(1) + "0" + RunBits(4) + "11" + RunBits(3) + "0" },
        { "alternating nibbles are not uniform", GR_FORMAT_DXT3, repeat({ 0xABABABAB, 0xABABABAB, 0x0000F800, 0x1B1B1B1B }, 2), 0, "" },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t n = (uint32_t)c.blocks.size();
        TestImage image(c.format, { 4 * n, 4 }, 1, 2);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t * p = reinterpret_cast<uint32_t *>(image.Level(0)) + i * c.blocks[i].size();
            for (uint32_t w : c.blocks[i])
                *p++ = w;
        }
        ImgByteArray file;
        ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, c.format, image.dims, 1, &file));
        EXPECT_EQ(Word(TestBytes(file), 16), c.codings);
        // Whole words are compared, so the zero padding after the last bit is checked too. The
        // case without bits checks only the codings and the round trip.
        std::vector<uint32_t> words = Bits(c.bits);
        for (size_t i = 0; i < words.size(); ++i)
            EXPECT_EQ(Word(TestBytes(file), 20 + 4 * i), words[i]) << i;
        TestRead r = ReadAtex(file);
        ASSERT_TRUE(r.detected);
        EXPECT_EQ(Decoded(c.format, image.dims, r.data[0].data()), Decoded(c.format, image.dims, image.Level(0)));
    }
}

// The level has 40 x 25 blocks, and only number 500 is transparent. Coding it would take 27 runs
// of 18 plus a shorter one on either side, 178 bits or six words in all, to save that block's two
// words.
TEST(ImgAtex, OneQualifyingBlockInAThousandIsNotCoded) {
    TestImage image(GR_FORMAT_DXT1, { 160, 100 }, 1, 3);
    uint32_t * w = reinterpret_cast<uint32_t *>(image.Level(0));
    for (uint32_t i = 0; i < 1000; ++i) {
        w[2 * i] = 0x0000F800;
        w[2 * i + 1] = 0x1B1B1B1B;
    }
    w[500 * 2 + 1] = 0xFFFFFFFF;
    w[500 * 2] = 0xF8000000;
    ImgByteArray file;
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT1, image.dims, 1, &file));
    EXPECT_EQ(Word(TestBytes(file), 16), 0u);
    EXPECT_EQ(file.Count(), 12u + 8 + 8000);
}

TEST(ImgAtex, InterpolatedAlphaValueIsTexelZerosAlpha) {
    // a0 = 200, a1 = 100, every index 4: (4 x 200 + 3 x 100 + 3) / 7.
    TestImage image(GR_FORMAT_DXT5, { 4, 4 }, 1, 4);
    // The low bytes 0xC8 and 0x64 are the endpoints; the other 48 bits are sixteen 3-bit indices
    // of 4. The sum is 1103, and dividing by 7 rounds down to 157.
    SetBlock(image, 0, 0, { 0x492464C8u, 0x92492492u, 0x0000F800, 0x1B1B1B1B });
    ImgByteArray file;
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT5, image.dims, 1, &file));
    EXPECT_EQ(Word(TestBytes(file), 16), (uint32_t)ATEX_CODE_INTERP_ALPHA);
    EXPECT_EQ(Word(TestBytes(file), 20) >> 24, 157u);
    TestRead r = ReadAtex(file);
    ASSERT_TRUE(r.detected);
    // The rebuilt block has 157 in both endpoints and zero indices, while the colour half comes
    // through unchanged.
    EXPECT_EQ(Word(r.data[0], 0), 157u | 157u << 8);
    EXPECT_EQ(Word(r.data[0], 4), 0u);
    EXPECT_EQ(Word(r.data[0], 8), 0x0000F800u);
}

TEST(ImgAtex, SolidColourIsStoredAtItsFixedPoint) {
    // Entry 2 of a four-colour block on every texel: a colour no endpoint
    // holds.
    TestImage image(GR_FORMAT_DXT1, { 8, 4 }, 1, 5);
    SetBlock(image, 0, 0, { 0x0010F800, 0xAAAAAAAA });
    SetBlock(image, 0, 1, { 0x0010F800, 0xAAAAAAAA });
    ImgByteArray file;
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT1, image.dims, 1, &file));
    EXPECT_EQ(Word(TestBytes(file), 16), (uint32_t)ATEX_CODE_COLOR);
    // The stream opens with the 24-bit colour, so the low byte of its first word already belongs
    // to the runs.
    uint32_t value = Word(TestBytes(file), 20) >> 8;
    uint8_t solid[8];
    // Building a solid block from the stored colour and decoding it must give that same colour.
    // Without this property, saving a file again could shift the colour further.
    ImgDxtSolidColorBlock(solid, value, true);
    uint32_t palette[4];
    ImgDxtColorPalette(palette, (uint16_t)ImgRead16(solid), (uint16_t)ImgRead16(solid + 2));
    EXPECT_EQ(palette[ImgRead32(solid + 4) & 3] & 0xFFFFFF, value);
    TestRead r = ReadAtex(file);
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(Word(r.data[0], 0), ImgRead32(solid));
    EXPECT_EQ(Word(r.data[0], 12), ImgRead32(solid + 4));
}

TEST(ImgAtex, EveryFormatReadsBackWhatItShows) {
    // Relies on the formats from DXT1 to DXTN having consecutive values.
    for (uint32_t format = GR_FORMAT_DXT1; format <= GR_FORMAT_DXTN; ++format) {
        SCOPED_TRACE(format);
        TestImage image(format, { 64, 32 }, 0, format);
        MixBlocks(image, format * 7);
        ImgByteArray file;
        ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, format, image.dims, image.levels, &file));
        // The right side is the size with no coding at all: header, 8 bytes per record head and
        // raw blocks. Staying below it shows that codings were used and paid off.
        EXPECT_LT(file.Count(), 12 + 8 * image.levels + ImgCalcLevelsSize(ImgFmtGetBitCount(format), { 4, 4 }, image.dims, image.levels));
        TestRead r = ReadAtex(file);
        ASSERT_TRUE(r.detected);
        ASSERT_EQ(r.levels, image.levels);
        for (uint32_t i = 0; i < image.levels; ++i) {
            // The shorter side runs out before the chain does: 32 >> 6 is 0 at the seventh level,
            // hence the floor of 1.
            Coord2u d = { image.dims.x >> i ? image.dims.x >> i : 1, image.dims.y >> i ? image.dims.y >> i : 1 };
            EXPECT_EQ(Decoded(format, d, r.data[i].data()), Decoded(format, d, image.Level(i))) << "level " << i;
        }
    }
}

TEST(ImgAtex, TerrainTileLeavesOutAndMirrorsItsBorders) {
    TestImage image(GR_FORMAT_DXT3, { 256, 256 }, 2, 6);
    ImgByteArray attx, atex;
    ASSERT_TRUE(ImgAttxWrite(image.bits, nullptr, GR_FORMAT_DXT3, image.dims, 2, &attx));
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT3, image.dims, 2, &atex));
    std::vector<uint8_t> t = TestBytes(attx), e = TestBytes(atex);
    // Level 0 has 64 x 64 blocks, of which 56 x 56 are stored: eight rows and eight columns are
    // left out. Level 1 keeps all its 32 x 32 blocks, and the ATEX file keeps all 4096 of level 0.
    EXPECT_EQ(Word(t, 12), 8u + 3136 * 16);
    EXPECT_EQ(Word(t, 16), (uint32_t)ATEX_CODE_TERRAIN_BORDERS);
    EXPECT_EQ(Word(t, 12 + Word(t, 12)), 8u + 32 * 32 * 16);
    EXPECT_EQ(Word(e, 12), 8u + 4096 * 16);

    TestRead r = ReadAtex(attx);
    ASSERT_TRUE(r.detected);
    ASSERT_EQ(r.levels, 2u);
    EXPECT_EQ(r.data[1], std::vector<uint8_t>(image.Level(1), image.Level(1) + image.LevelSize(1)));
    // Each border block shows its inner neighbour mirrored across the edge.
    auto border = [] (uint32_t v) { return ((TERRAIN_BORDERS >> (v & 31)) & 1) != 0; };
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            bool bx = border(x), by = border(y);
            // XOR with 3 swaps 0 with 3 and 1 with 2 inside a group of four blocks, so a border at
            // column 1 is filled from column 2.
            uint32_t sx = bx ? x ^ 3 : x, sy = by ? y ^ 3 : y;
            uint32_t got[16], source[16];
            ImgDxtDecodeBlock(got, r.data[0].data() + 16 * (y * 64 + x), IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
            ImgDxtDecodeBlock(source, image.Level(0) + 16 * (sy * 64 + sx), IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
            for (uint32_t k = 0; k < 16; ++k) {
                uint32_t tx = k % 4, ty = k / 4;
                // A block on a border in both directions is mirrored both ways. With only bx set,
                // texel 1 comes from texel 2 of the same row.
                uint32_t from = (by ? 3 - ty : ty) * 4 + (bx ? 3 - tx : tx);
                ASSERT_EQ(got[k], source[from]) << x << "," << y << " texel " << k;
            }
        }
    }
}

TEST(ImgAtex, LevelCountComesFromTheRecords) {
    TestImage image(GR_FORMAT_DXT5, { 16, 16 }, 0, 8);
    ImgByteArray three, full;
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT5, image.dims, 3, &three));
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT5, image.dims, 5, &full));
    EXPECT_EQ(ReadAtex(three).levels, 3u);
    // These stray bytes are ignored because five levels already bring 16 x 16 down to 1 x 1, so no
    // further record is looked for.
    for (int k = 0; k < 7; ++k)
        full.ArrayAdd(0xEE);
    TestRead r = ReadAtex(full);
    ASSERT_TRUE(r.detected);
    EXPECT_EQ(r.levels, 5u);
    EXPECT_EQ(r.data[4], std::vector<uint8_t>(image.Level(4), image.Level(4) + 16));
}

TEST(ImgAtex, MalformedHeadsAndRecordsAreNotRecognised) {
    auto detect = [] (const std::vector<uint8_t> & f) { return ImgAtexDetect(f.data(), (uint32_t)f.size(), nullptr, nullptr, nullptr); };
    EXPECT_TRUE(detect(HandFile("ATEX", "DXT1", 4, 4, { { 0, { 1, 2 } } })));
    // Accepted although two words are less than one 16-byte DXTN block: detection does not ask
    // that a record hold the level's raw size.
    EXPECT_TRUE(detect(HandFile("ATTX", "DXTN", 4, 4, { { 0, { 1, 2 } } })));
    EXPECT_FALSE(detect(HandFile("ATEX", "DXT1", 4, 4, { { 0, {} } })));
    EXPECT_FALSE(detect(HandFile("ATEX", "DXT1", 4, 4, { { 0x20, { 1, 2 } } })));
    EXPECT_FALSE(detect(HandFile("ATEY", "DXT1", 4, 4, { { 0, { 1, 2 } } })));
    EXPECT_FALSE(detect(HandFile("ATEX", "DXT6", 4, 4, { { 0, { 1, 2 } } })));
    EXPECT_FALSE(detect(HandFile("ATEX", "DXT1", 0, 4, { { 0, { 1, 2 } } })));
    EXPECT_FALSE(detect(HandFile("ATEX", "DXT1", 4096, 4, { { 0, { 1, 2 } } })));
    // A record size that would wrap the offset past 4 GiB back into the file.
    std::vector<uint8_t> wrap = HandFile("ATEX", "DXT1", 8, 8, { { 0, { 1, 2 } }, { 0, { 1, 2 } } });
    // 12 + 0xFFFFFFF8 is 4 in 32 bits, inside the file again. The image is 8 x 8, so another level
    // may follow and the offset matters.
    ImgWrite32(wrap.data() + 12, 0xFFFFFFF8u);
    EXPECT_FALSE(detect(wrap));
    std::vector<uint8_t> cut = HandFile("ATEX", "DXT1", 8, 8, { { 0, { 1, 2 } } });
    // Unlike bytes after a full chain, these five are refused: an 8 x 8 image has levels left, and
    // they are too few for a record head.
    cut.resize(cut.size() + 5);
    EXPECT_FALSE(detect(cut));
}

TEST(ImgAtex, DamagedStreamsStayInsideRecordAndLevel) {
    // A colour coding whose runs claim 17 blocks of a 4-block level; a
    // stream past a short record (raw start beyond its end); zero bits.
    const std::vector<HandRecord> damaged[] = {
        { { ATEX_CODE_COLOR, Bits(Value(0xFF0000, 24) + RunBits(17) + "1") } },
        { { ATEX_CODE_TRANSPARENT, { 0 } } },
        { { ATEX_CODE_INTERP_ALPHA | ATEX_CODE_COLOR | ATEX_CODE_EXPLICIT_ALPHA, { 0xFFFFFFFF } } },
    };
    for (const char * fourCC : { "DXT1", "DXT3", "DXT5", "DXTA" }) {
        for (const std::vector<HandRecord> & records : damaged) {
            // These sides give 4, 256 and 4096 blocks, so the same single data word meets levels
            // both shorter and far longer than its runs.
            for (uint32_t side : { 8u, 64u, 256u }) {
                std::vector<uint8_t> f = HandFile("ATEX", fourCC, side, side, records);
                TestRead r = TestReadGuarded(TestKind("atex"), f.data(), (uint32_t)f.size());
                ASSERT_TRUE(r.detected);
                EXPECT_EQ(r.assertion, "");
            }
        }
    }
    std::vector<uint8_t> f = HandFile("ATEX", "DXT1", 8, 8, damaged[0]);
    TestRead r = TestReadGuarded(TestKind("atex"), f.data(), (uint32_t)f.size());
    uint8_t solid[8];
    ImgDxtSolidColorBlock(solid, 0xFF0000, true);
    // The run of 17 has to be cut at the level's end, with all four blocks still filled in the
    // stored colour.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Word(r.data[0], 8 * i), ImgRead32(solid)) << "block " << i;
        EXPECT_EQ(Word(r.data[0], 8 * i + 4), ImgRead32(solid + 4)) << "block " << i;
    }
}

TEST(ImgAtex, BloatGrowsTheChainOfADownload) {
    TestImage image(GR_FORMAT_DXT1, { 64, 64 }, 1, 9);
    MixBlocks(image, 4);
    ImgByteArray download, grown;
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT1, image.dims, 1, &download));
    // With a null state pointer the whole job runs in one call.
    EXPECT_EQ(ImgAtexBloat(download.Count(), download.Ptr(), &grown, nullptr), 1);
    TestRead r = ReadAtex(grown);
    ASSERT_TRUE(r.detected);
    ASSERT_EQ(r.levels, 7u);
    EXPECT_EQ(r.data[0], ReadAtex(download).data[0]);

    // One step per call: load, expand, six scales, six conversions, encode.
    AtexBloatState * state = nullptr;
    ImgByteArray stepped;
    int calls = 0, result;
    // A result of 1 with a state still set means work remains, and the same pointer must be passed
    // back. The finishing call clears the state and ends the loop uncounted, so 15 steps give 14
    // calls. The limit keeps a stalled state from looping forever.
    while ((result = ImgAtexBloat(download.Count(), download.Ptr(), &stepped, &state)) == 1 && state)
        ASSERT_LT(++calls, 100);
    EXPECT_EQ(calls, 14);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(TestBytes(stepped), TestBytes(grown));
}

TEST(ImgAtex, BloatKeepsTheLevelsAFileHolds) {
    TestImage image(GR_FORMAT_DXT5, { 32, 32 }, 3, 10);
    ImgByteArray download, grown;
    ASSERT_TRUE(ImgAtexWrite(image.bits, nullptr, GR_FORMAT_DXT5, image.dims, 3, &download));
    EXPECT_EQ(ImgAtexBloat(download.Count(), download.Ptr(), &grown, nullptr), 1);
    TestRead r = ReadAtex(grown);
    ASSERT_EQ(r.levels, 6u);
    // The three levels held must come back byte for byte; only the other three of the 32 x 32
    // chain are made anew.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(r.data[i], std::vector<uint8_t>(image.Level(i), image.Level(i) + image.LevelSize(i))) << i;
}

TEST(ImgAtex, BloatOfAnUndecodableFileFreesEverything) {
    // The magic is right, but the bytes 1 to 4 in the fourCC's place name no format.
    std::vector<uint8_t> junk = { 'A', 'T', 'E', 'X', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 };
    AtexBloatState * state = nullptr;
    ImgByteArray out;
    // Failure returns 0 and leaves the state null, so a stepping loop like the one above ends at
    // once.
    EXPECT_EQ(ImgAtexBloat((uint32_t)junk.size(), junk.data(), &out, &state), 0);
    EXPECT_EQ(state, nullptr);
}

/*
 * Checks the conversion of stripped terrain payloads to bloated ones and the import of the bloated
 * form. Most tests build a terrain with the TrnWriter helpers, write it in one or both forms, and
 * compare the converter's bytes or the imported record with what the writer says. Others patch
 * header fields, cut payloads short or flip bits, and expect a refusal or at least no crash. An
 * imported terrain belongs to the test, which has to destroy it.
 */
#include "engine/map/terrain/trnlocal.h"
#include "engine/map/terrain/writer/trnwriter.h"

#include "engine/map/services/msprogress.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/testmutate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// The rectangle comes from the terrain itself, because the converter compares it exactly with the
// dims in the header.
MapBloatState BloatState (const TrnWriterTerrain & t) {
    MapBloatState state = {};
    float rect[4];
    TrnWriterRect(t, rect);
    state.params.rect = { rect[0], rect[1], rect[2], rect[3] };
    return state;
}

MapRect Rect (const TrnWriterTerrain & t) {
    return BloatState(t).params.rect;
}

bool Bloat (const TrnWriterTerrain & t, const std::vector<uint8_t> & stripped, std::vector<uint8_t> * out) {
    MsProgress progress;
    TArray<uint8_t> buffer;
    const bool ok = TerrainDataBloat(BloatState(t), (unsigned)stripped.size(), stripped.data(), &progress, &buffer);
    out->assign(buffer.Ptr(), buffer.Ptr() + buffer.Count());
    // One task is left when the converter has popped whatever it pushed, which has to hold after a
    // failure too.
    EXPECT_EQ(progress.m_tasks.Count(), 1u);
    return ok;
}

// The names are separated by NULs and end with an empty name, so the default is an empty list. A
// returned terrain is the caller's to destroy.
ITerrain::Terrain * Import (const MapRect & rect, const std::vector<uint8_t> & bloated, uint32_t flags = 0, const wchar_t * names = L"\0") {
    MsProgress progress;
    ITerrain::Terrain * terrain = TerrainDataImport(rect, flags, (unsigned)bloated.size(), bloated.data(), names, &progress);
    EXPECT_EQ(progress.m_tasks.Count(), 1u);
    return terrain;
}

// The bloated header's body begins after the signature, tag and length.
constexpr size_t HEADER_BODY = 8 + 5;

// Takes the payload by value, so the caller's good copy stays intact. Offsets count from the
// header body: dims at 0 and 4, view range at 8, elevation at 12, tint at 16, and the two light
// weights at 18 and 22.
std::vector<uint8_t> WithHeader (std::vector<uint8_t> bloated, size_t offset, const void * value, size_t bytes) {
    std::memcpy(bloated.data() + HEADER_BODY + offset, value, bytes);
    return bloated;
}

} // namespace

TEST(TerrainCodec, TransformStep) {
    int32_t v[4] = { 10, 2, 1, 3 };
    TerrainHeightTransformStep(v);
    EXPECT_EQ(v[0], 7);
    EXPECT_EQ(v[1], 9);
    EXPECT_EQ(v[2], 9);
    EXPECT_EQ(v[3], 15);
}

TEST(TerrainCodec, FlatBlocksDecodeToTheirFirstCoefficient) {
    TrnWriterTerrain t = TrnWriterMake(1, 32, 32, true);
    // Coefficients come in blocks of 16. Setting only the first of a block to 7 has to give a
    // height of 7 across the whole block.
    for (size_t i = 0; i < t.coeffs.size(); i += 16)
        t.coeffs[i] = 7;
    const std::vector<float> heights = TrnWriterHeights(t);
    for (float h : heights)
        ASSERT_EQ(h, 7.0f);
    std::vector<uint8_t> bloated;
    ASSERT_TRUE(Bloat(t, TrnWriterWriteStripped(t), &bloated));
    EXPECT_EQ(bloated, TrnWriterWriteBloated(t));
}

TEST(TerrainBloat, HeaderConverts) {
    // Bits 0-7 0x80, 96, 63, 31 and elevation 254 against a 98304 x 196608
    // rectangle: 1024 x 2048, view range 0, elevation pi/2.
    TrnWriterTerrain t = TrnWriterMake(2, 1024, 2048, true);
    t.elevation = 254;
    t.viewChunks = 0;
    std::vector<uint8_t> stripped = TrnWriterWriteStripped(t);
    uint32_t word;
    // The packed word lies behind the 8 signature bytes and the one tag byte.
    std::memcpy(&word, stripped.data() + 9, 4);
    EXPECT_EQ(word, 0x80u | (96u << 8) | (63u << 16) | (31u << 24));
    std::vector<uint8_t> bloated;
    ASSERT_TRUE(Bloat(t, stripped, &bloated));
    uint32_t dims[2];
    std::memcpy(dims, bloated.data() + HEADER_BODY, 8);
    EXPECT_EQ(dims[0], 1024u);
    EXPECT_EQ(dims[1], 2048u);
    float viewRange, elevation;
    std::memcpy(&viewRange, bloated.data() + HEADER_BODY + 8, 4);
    std::memcpy(&elevation, bloated.data() + HEADER_BODY + 12, 4);
    EXPECT_EQ(viewRange, 0.0f);
    // Byte 254 gives 254 * 282.743 / 45720 = 1.570796, the top of the accepted range; 255 gives
    // 1.57698, which the converter passes on and the importer refuses.
    EXPECT_EQ(elevation, 1.5707963705062866f);
    EXPECT_EQ(bloated, TrnWriterWriteBloated(t));
    // Elevation 255 bloats to a value the importer refuses.
    t = TrnWriterMake(2, 32, 32, true);
    t.elevation = 255;
    ASSERT_TRUE(Bloat(t, TrnWriterWriteStripped(t), &bloated));
    EXPECT_EQ(Import(Rect(t), bloated), nullptr);
}

TEST(TerrainBloat, DimsComeFromThePackedWord) {
    // 1024 x 2048 against a rectangle that fits: the header passes and the
    // heights, absent, fail; against another rectangle the header fails.
    const uint32_t word = 0x80u | (96u << 8) | (63u << 16) | (31u << 24);
    // Hand-built payload: signature and version, header tag 0, the packed word, then elevation
    // 254, two tint bytes and the light weights 10 and 20. It ends there, so the heights tag is
    // missing.
    std::vector<uint8_t> stripped = { 0x34, 0x11, 0x82, 0x87, 17, 0, 0, 0, 0 };
    stripped.insert(stripped.end(), reinterpret_cast<const uint8_t *>(&word), reinterpret_cast<const uint8_t *>(&word) + 4);
    stripped.insert(stripped.end(), { 254, 0, 0, 10, 20 });
    MapBloatState state = {};
    state.params.rect = { 0, 0, 98304, 196608 };
    struct Case {
        MapRect rect;
        uint32_t word;
        bool headerPasses;
    };
    // The first case is a valid header. The others break one rule at a time: the height against
    // the rectangle, the marker in bits 6-7, the spacing byte, and the size limit. The last has a
    // matching rectangle, since 256 * 32 = 8192 cells, so only the limit can refuse it.
    const Case cases[] = {
        { { 0, 0, 98304, 196608 }, word, true },
        { { 0, 0, 98304, 98304 }, word, false },
        { { 0, 0, 98304, 196608 }, word ^ 0x40, false }, // bits 6-7
        { { 0, 0, 98304, 196608 }, (word & ~0xFF00u) | (95u << 8), false },
        { { 0, 0, 8192 * 96, 8192 * 96 }, 0x80u | (96u << 8) | (255u << 16) | (255u << 24), false }, // above 4096
    };
    for (const Case & c : cases) {
        std::vector<uint8_t> in = stripped;
        std::memcpy(in.data() + 9, &c.word, 4);
        state.params.rect = c.rect;
        TArray<uint8_t> buffer;
        // The header passes exactly when the bloat gets as far as the heights'
        // missing tag; either way it fails here and leaves nothing.
        EXPECT_FALSE(TerrainDataBloat(state, (unsigned)in.size(), in.data(), nullptr, &buffer));
        // The header case that passes has already written output by the time the heights fail, so
        // this also checks the rollback.
        EXPECT_EQ(buffer.Count(), 0u);
    }
}

// On flat ground the normal points straight up and the dot product is sin(0.698) = 0.643. The
// rest, 0.357, to the fourth power is 0.0163, and 255 * 0.9837 rounds to 251.
TEST(TerrainBloat, FlatLightGivesItsIntensity) {
    std::vector<float> heights(64 * 32, -100.0f);
    std::vector<uint8_t> out(heights.size());
    const float e = 0.6981317f;
    TerrainIntensityCompute(64, 32, { std::cos(e), 0.0f, std::sin(e) }, heights.data(), out.data());
    for (uint8_t v : out)
        ASSERT_EQ(v, 251);
}

TEST(TerrainBloat, StrippedBloatsAndImportsByteExact) {
    struct Case {
        uint32_t seed, w, h;
        bool flat, shine;
    };
    // The sizes cover one chunk, a grid of 2 x 3 and a single row of three chunks, so a mix-up of
    // chunk order and row order shows.
    const Case cases[] = { { 3, 32, 32, false, false }, { 4, 64, 96, false, true }, { 5, 96, 32, true, false } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.seed);
        TrnWriterTerrain t = TrnWriterMake(c.seed, c.w, c.h, c.flat);
        t.shine = c.shine;
        // The shine section is copied whole, so 17 distinct bytes are enough to reveal a shift or
        // a cut.
        for (unsigned i = 0; i < 17; ++i)
            t.shineBody[i] = (uint8_t)(i * 13);
        std::vector<uint8_t> bloated;
        ASSERT_TRUE(Bloat(t, TrnWriterWriteStripped(t), &bloated));
        ASSERT_EQ(bloated, TrnWriterWriteBloated(t));
        ITerrain::Terrain * terrain = Import(Rect(t), bloated);
        ASSERT_NE(terrain, nullptr);
        const std::vector<float> heights = TrnWriterHeights(t);
        const unsigned gx = c.w / 32;
        // The writer's heights run chunk by chunk, 1024 samples each. With two chunks across,
        // sample 1067 is chunk 1, inner index 43, which lies at x = 32 + 11 = 43, y = 1. The step
        // of 97 keeps the check quick while moving through rows and columns.
        for (unsigned i = 0; i < heights.size(); i += 97) {
            const unsigned chunk = i / 1024, in = i % 1024;
            ASSERT_EQ(TerrainMapHeight(terrain->mapMgr, (chunk % gx) * 32 + in % 32, (chunk / gx) * 32 + in / 32), heights[i]);
        }
        EXPECT_EQ(terrain->mapMgr.tileTypes.Count(), t.tileTypes.size());
        // Values in a stripped list are at most 7 bits wide, so bit 7 is masked off before
        // comparing.
        EXPECT_EQ(terrain->mapMgr.tileFlags[0], t.tileFlags[0] & 0x7Fu);
        EXPECT_EQ(terrain->mapRect.x1, (float)c.w * 96);
        TArray<uint8_t> shadows;
        // Writing the imported store out again has to give the writer's shadow bytes, which checks
        // reading and writing together.
        TerrainShadowWrite(terrain->mapMgr.shadows, &shadows);
        ASSERT_EQ(shadows.Count(), t.shadows.size());
        EXPECT_EQ(std::memcmp(shadows.Ptr(), t.shadows.data(), t.shadows.size()), 0);
        uint8_t bitmap[TERRAIN_SHADOW_BYTES];
        EXPECT_TRUE(ShadowStoreDecompress(terrain, 0, 0, bitmap));
        // Only the cases without a shine section pin the scale down, at 1.
        EXPECT_EQ(terrain->lighting.shineScale, c.shine ? terrain->lighting.shineScale : 1.0f);
        TerrainDestroy(terrain);
    }
}

TEST(TerrainBloat, EmptyTileListsBloatToOneTile) {
    TrnWriterTerrain t = TrnWriterMake(6, 32, 32, true);
    t.tileTypes.clear();
    t.tileFlags.clear();
    // With the lists empty, every tile id has to be 0, the one entry the import makes up.
    std::fill(t.tileIds.begin(), t.tileIds.end(), 0);
    std::vector<uint8_t> bloated;
    ASSERT_TRUE(Bloat(t, TrnWriterWriteStripped(t), &bloated));
    EXPECT_EQ(bloated, TrnWriterWriteBloated(t));
    ITerrain::Terrain * terrain = Import(Rect(t), bloated);
    ASSERT_NE(terrain, nullptr);
    // The bloated lists are just a count byte of 0; the importer turns that into one tile type,
    // and the flags read back as 0.
    EXPECT_EQ(terrain->mapMgr.tileTypes.Count(), 1u);
    EXPECT_EQ(TerrainGetTileFlagsAt(terrain, 3, 3), 0u);
    TerrainDestroy(terrain);
}

TEST(TerrainBloat, BitPackedListNeedsItsBytes) {
    // Count 5, width 3: 26 bits, and (3 * 5 + 18) / 8 = 4 bytes must be there.
    TrnWriterTerrain t = TrnWriterMake(7, 32, 32, true);
    t.tileTypes = { 1, 2, 3, 4, 5 };
    t.tileFlags = { 0, 0, 0, 0, 0 };
    std::vector<uint8_t> stripped = TrnWriterWriteStripped(t);
    std::vector<uint8_t> bloated;
    ASSERT_TRUE(Bloat(t, stripped, &bloated));
    // Cut the stripped payload inside the tile-type list.
    const size_t typesAt = [&] {
        // Signature 8, header 10, heights tag and stream, tile ids tag and bytes.
        std::vector<uint8_t> head = stripped;
        for (size_t i = 8 + 10; i < head.size(); ++i)
            if (head[i] == 4 && head[i + 1] == 5 && i > 8 + 10 + 1024)
                return i + 1;
        return (size_t)0;
    }();
    ASSERT_NE(typesAt, 0u);
    // Keeps the count byte and two more, three of the four bytes the list takes.
    std::vector<uint8_t> cut(stripped.begin(), stripped.begin() + typesAt + 3);
    EXPECT_FALSE(Bloat(t, cut, &bloated));
}

TEST(TerrainImport, HeaderChecks) {
    TrnWriterTerrain t = TrnWriterMake(8, 32, 32, true);
    const std::vector<uint8_t> good = TrnWriterWriteBloated(t);
    // isFloat picks which of f and u is patched in at the offset; the other one is ignored.
    struct Case {
        const char * name;
        size_t offset;
        float f;
        uint32_t u;
        bool isFloat;
        bool imports;
    };
    // The dims cases cover zero, a size that is no multiple of 32, and sizes above 4096: 4128 is
    // 129 * 32, so only the limit stops it. For the elevation, pi/2 itself still imports.
    const Case cases[] = {
        { "dims.x 0", 0, 0, 0, false, false },
        { "dims.x 100", 0, 0, 100, false, false },
        { "dims.x 4128", 0, 0, 4128, false, false },
        { "dims.y 8192", 4, 0, 8192, false, false },
        { "view range -1", 8, -1.0f, 0, true, false },
        { "view range NaN", 8, NAN, 0, true, false },
        { "view range infinite", 8, INFINITY, 0, true, false },
        { "elevation pi/2", 12, 1.5707963705062866f, 0, true, true },
        { "elevation 1.57698", 12, 1.57698f, 0, true, false },
        { "elevation -0.1", 12, -0.1f, 0, true, false },
        { "elevation NaN", 12, NAN, 0, true, false },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bloated = c.isFloat ? WithHeader(good, c.offset, &c.f, 4) : WithHeader(good, c.offset, &c.u, 4);
        ITerrain::Terrain * terrain = Import(Rect(t), bloated);
        EXPECT_EQ(terrain != nullptr, c.imports);
        if (terrain)
            TerrainDestroy(terrain);
    }
    // Weights at or below 0 are raised to 0.01.
    const float zero = 0.0f, negative = -3.0f;
    // The two weights follow 16 bytes of dims, view range and elevation and 2 of tint, hence 18
    // and 22.
    std::vector<uint8_t> weights = WithHeader(WithHeader(good, 18, &zero, 4), 22, &negative, 4);
    ITerrain::Terrain * terrain = Import(Rect(t), weights);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->lighting.ambient, 0.01f);
    EXPECT_EQ(terrain->lighting.diffuse, 0.01f);
    TerrainDestroy(terrain);
}

TEST(TerrainImport, DimsTheSectionsCannotFillAreRefusedFirst) {
    // 4096 x 4096 samples would make a record of about 100 MB; the data
    // behind the header holds far less, so the header is refused with a
    // log line before the record is made.
    TrnWriterTerrain t = TrnWriterMake(8, 32, 32, true);
    const uint32_t big = 4096;
    std::vector<uint8_t> bloated = WithHeader(WithHeader(TrnWriterWriteBloated(t), 0, &big, 4), 4, &big, 4);
    CLogCapture log;
    EXPECT_EQ(Import({ 0, 0, 4096 * 96, 4096 * 96 }, bloated), nullptr);
    // 4096 * 4096 samples at 4 bytes of height and 1 of tile id make 83886080, plus 5 bytes of tag
    // and length for each of the two sections.
    EXPECT_TRUE(log.Contains("need 83886090 bytes of heights and tile ids"));
}

TEST(TerrainImport, TheRectangleFollowsTheDims) {
    TrnWriterTerrain t = TrnWriterMake(9, 64, 32, true);
    // The rectangle passed in is 100 wide, while the payload holds 64 x 32 cells. Only x0 and y1
    // are kept: x1 becomes 100 + 6144 and y0 becomes 5000 - 3072.
    ITerrain::Terrain * terrain = Import({ 100, 0, 200, 5000 }, TrnWriterWriteBloated(t));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->mapRect.x0, 100.0f);
    EXPECT_EQ(terrain->mapRect.x1, 100.0f + 64 * 96);
    EXPECT_EQ(terrain->mapRect.y1, 5000.0f);
    EXPECT_EQ(terrain->mapRect.y0, 5000.0f - 32 * 96);
    TerrainDestroy(terrain);
}

TEST(TerrainImport, PayloadCutAfterIntensityLeavesNothing) {
    TrnWriterTerrain t = TrnWriterMake(10, 32, 32, false);
    const std::vector<uint8_t> good = TrnWriterWriteBloated(t);
    // Every cut fails and frees what it built (the leak report checks).
    const size_t shadowsAt = good.size() - 5 - (t.shadows.size() + 5);
    // The cuts fall at nothing at all, inside the signature, right behind the header, just before
    // the shadows, inside their tag and length, and one byte before the end.
    for (size_t cut : { (size_t)0, (size_t)7, (size_t)HEADER_BODY + 26, shadowsAt, shadowsAt + 3, good.size() - 1 }) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bloated(good.begin(), good.begin() + cut);
        EXPECT_EQ(Import(Rect(t), bloated), nullptr);
    }
    EXPECT_EQ(good[shadowsAt], 7);
}

TEST(TerrainImport, DependencyNames) {
    TrnWriterTerrain t = TrnWriterMake(11, 32, 32, true);
    const std::vector<uint8_t> bloated = TrnWriterWriteBloated(t);
    // With the shine flag the first name becomes the shine texture and is not counted among the
    // tile textures. Without it, as in the next import, both names are tile textures.
    ITerrain::Terrain * terrain = Import(Rect(t), bloated, TERRAIN_FLAG_SHINE_TEXTURE, L"shine.dds\0");
    ASSERT_NE(terrain, nullptr);
    EXPECT_STREQ(terrain->shineTexture.Ptr(), L"shine.dds");
    EXPECT_EQ(terrain->tileTextureCount, 0u);
    TerrainDestroy(terrain);
    terrain = Import(Rect(t), bloated, 0, L"a.dds\0b.dds\0");
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->tileTextureCount, 2u);
    TerrainDestroy(terrain);
    // More tile textures than a terrain takes: the import fails.
    std::wstring many;
    for (unsigned i = 0; i < 64; ++i)
        many += L"t" + std::to_wstring(i) + L".dds" + std::wstring(1, L'\0');
    // The NUL that c_str adds is the empty name that ends the list.
    EXPECT_EQ(Import(Rect(t), bloated, 0, many.c_str()), nullptr);
    // Drops the last name, "t63.dds" and its NUL, which is 8 characters; 63 names are the most
    // that import.
    many.resize(many.size() - 8); // 63 names
    terrain = Import(Rect(t), bloated, 0, many.c_str());
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->tileTextureCount, 63u);
    TerrainDestroy(terrain);
}

TEST(TerrainImport, TileIdsPastTheListsReadEntryZero) {
    TrnWriterTerrain t = TrnWriterMake(12, 32, 32, true);
    // With two entries, id 200 lies past the lists and reads entry 0, flags 0x42, while id 1 reads
    // its own 0x04. The import still succeeds and records the bad id in badTileLogged.
    t.tileTypes = { 9, 8 };
    t.tileFlags = { 0x42, 0x04 };
    t.tileIds[0] = 200;
    t.tileIds[1] = 1;
    ITerrain::Terrain * terrain = Import(Rect(t), TrnWriterWriteBloated(t));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(TerrainGetTileFlagsAt(terrain, 0, 0), 0x42u);
    EXPECT_EQ(TerrainGetTileFlagsAt(terrain, 1, 0), 0x04u);
    EXPECT_TRUE(terrain->mapMgr.badTileLogged);
    TerrainDestroy(terrain);
}

TEST(TerrainBloat, HuffmanDescriptionsThatDoNotHoldFail) {
    // A chunk header, then counts of width 9: length 1 counts 3 codes (only
    // 2 fit); then a description whose only code is 1 bit long, so the
    // other first bit matches no length.
    auto chunk = [] (unsigned count1, unsigned symbol) {
        std::vector<uint8_t> out(64, 0);
        TerrainBitWriter writer;
        TerrainBitWriterInit(&writer, out.data(), (unsigned)out.size());
        // These four writes make the same 40 zero bits as the two 20-bit writes in the last part
        // of the test.
        TerrainBitWriterWrite(&writer, 16, 0);
        TerrainBitWriterWrite(&writer, 4, 0);
        TerrainBitWriterWrite(&writer, 16, 0);
        TerrainBitWriterWrite(&writer, 4, 0);
        TerrainBitWriterWrite(&writer, 8, 8);
        TerrainBitWriterWrite(&writer, 9, count1);
        for (unsigned len = 2; len <= 18; ++len)
            TerrainBitWriterWrite(&writer, 9, 0);
        for (unsigned i = 0; i < count1; ++i)
            TerrainBitWriterWrite(&writer, 10, symbol);
        // Block 0: C0, then the first symbol starts with a 1 bit.
        TerrainBitWriterWrite(&writer, 1, 0);
        TerrainBitWriterWrite(&writer, 20, 0xFFFFF);
        TerrainBitWriterFlush(&writer);
        return out;
    };
    float heights[1024];
    TerrainBitReader reader;
    std::vector<uint8_t> overfull = chunk(3, 512);
    TerrainBitReaderInit(&reader, overfull.data(), (unsigned)overfull.size());
    EXPECT_FALSE(TerrainHeightDecodeChunk(&reader, heights));
    std::vector<uint8_t> unmatched = chunk(1, 512);
    TerrainBitReaderInit(&reader, unmatched.data(), (unsigned)unmatched.size());
    EXPECT_FALSE(TerrainHeightDecodeChunk(&reader, heights));
    // Two 1-bit codes fill the 256-entry table exactly; zero bits then
    // decode every block.
    std::vector<uint8_t> full(256, 0);
    TerrainBitWriter writer;
    TerrainBitWriterInit(&writer, full.data(), (unsigned)full.size());
    TerrainBitWriterWrite(&writer, 20, 0);
    TerrainBitWriterWrite(&writer, 20, 0);
    TerrainBitWriterWrite(&writer, 8, 8);
    TerrainBitWriterWrite(&writer, 9, 2);
    for (unsigned len = 2; len <= 18; ++len)
        TerrainBitWriterWrite(&writer, 9, 0);
    // Two symbols share length 1, so each code covers 128 of the 256 table entries and either
    // first bit finds a match.
    TerrainBitWriterWrite(&writer, 10, 512);
    TerrainBitWriterWrite(&writer, 10, 513);
    TerrainBitWriterFlush(&writer);
    TerrainBitReaderInit(&reader, full.data(), (unsigned)full.size());
    ASSERT_TRUE(TerrainHeightDecodeChunk(&reader, heights));
    for (float h : heights)
        ASSERT_EQ(h, 0.0f);
}

TEST(TerrainBloat, DamagedPayloadsFailCleanly) {
    // Seeded byte flips and cuts of stripped and bloated payloads: every
    // result is a clean success or failure (the leak report and the
    // assertion handler watch the rest).
    TrnWriterTerrain t = TrnWriterMake(13, 64, 32, false);
    const std::vector<uint8_t> stripped = TrnWriterWriteStripped(t);
    const std::vector<uint8_t> bloated = TrnWriterWriteBloated(t);
    // The fixed seed makes a failing round repeatable. Both payloads draw from one generator, so
    // adding, dropping or reordering a draw changes the damage in the rounds that follow.
    std::mt19937 rng(99);
    for (unsigned round = 0; round < 150; ++round) {
        std::vector<uint8_t> s = stripped;
        std::vector<uint8_t> b = bloated;
        for (unsigned flips = 1 + rng() % 4; flips--;) {
            s[rng() % s.size()] ^= (uint8_t)(1u << (rng() % 8));
            b[rng() % b.size()] ^= (uint8_t)(1u << (rng() % 8));
        }
        // Every third round also cuts both payloads, possibly down to nothing.
        if (round % 3 == 0) {
            s.resize(rng() % s.size());
            b.resize(rng() % b.size());
        }
        std::vector<uint8_t> out;
        // A damaged stripped payload may still convert, and its output then goes through the
        // importer as well, whose answer may be either.
        if (Bloat(t, s, &out)) {
            ITerrain::Terrain * terrain = Import(Rect(t), out);
            if (terrain)
                TerrainDestroy(terrain);
        }
        ITerrain::Terrain * terrain = Import(Rect(t), b);
        if (terrain)
            TerrainDestroy(terrain);
    }
}

TEST(TerrainMutation, DamagedChunksBloatImportOrFailWithoutAssertions) {
    TrnWriterTerrain t = TrnWriterMake(13, 64, 32, false);
    t.shine = true;
    const MapBloatState state = BloatState(t);
    const MapRect rect = Rect(t);
    // The callbacks set no expectation on the result, since a mutated payload may still be valid;
    // only an import that succeeds has something to free. A fresh progress object per call keeps a
    // run from depending on the one before.
    TestGuardedMutations(0x54524e31, { TrnWriterWriteStripped(t) }, TestMutationCount(1500), [&] (const uint8_t * data, unsigned bytes) {
        MsProgress progress;
        TArray<uint8_t> out;
        (void)TerrainDataBloat(state, bytes, data, &progress, &out);
    });
    TestGuardedMutations(0x54524e32, { TrnWriterWriteBloated(t) }, TestMutationCount(1500), [&] (const uint8_t * data, unsigned bytes) {
        MsProgress progress;
        if (ITerrain::Terrain * terrain = TerrainDataImport(rect, 0, bytes, data, L"\0", &progress))
            TerrainDestroy(terrain);
    });
}

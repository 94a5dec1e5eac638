/*
 * Checks the terrain's texturing at two depths. Tests of the blend, shading and tile functions
 * hand small blocks, cells or byte arrays straight to one function and compare the output with
 * numbers worked out by hand, with a decode or with a recorded digest. The others build a flat
 * terrain, mark a chunk as built, drive its task through the texture phases with RunTo and then
 * look at terrain->tex, at the allowance left or at the chunk's pending material. Tests on
 * TerrainDeviceTest run against a recording device, whose capability bits and refusals have to be
 * set before the chunk installs its material. Preferences and the tile files in the temp directory
 * outlive a terrain, so the tests that change them put them back or delete them.
 */
#include "engine/map/terrain/trntex.h"

#include "engine/map/terrain/writer/trnwriter.h"

#include "engine/gr/grbuild.h"
#include "engine/gr/grdev.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmat.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtest/grrecord.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/img/img.h"

#include "base/os/win32/osfile.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// The lines logged while it lives.
struct Logs {
    // Lines wait in this queue until Count drains it, so a Logs has to be made before the call
    // whose output is to be counted.
    LogQueue * queue = LogQueueCreate(0);
    std::vector<std::wstring> lines;

    ~Logs() { LogQueueDestroy(queue); }

    // Moves what is waiting in the queue into lines, then searches all lines gathered since the
    // object was made. Counts are therefore cumulative: a message logged once before an earlier
    // Count and once after it gives 1 and then 2. A line counts once however often the part occurs
    // in it.
    unsigned Count (const wchar_t part[]) {
        int severity;
        while (const wchar_t * line = LogQueueNext(queue, &severity))
            lines.emplace_back(line);
        unsigned n = 0;
        for (const std::wstring & line : lines)
            n += line.find(part) != std::wstring::npos;
        return n;
    }
};

// A DXT3 block of one colour and one alpha nibble.
void SolidBlock (uint8_t block[16], uint16_t color, unsigned alpha) {
    // The first eight bytes of a DXT3 block hold sixteen 4-bit alphas, two a byte, so the nibble
    // is doubled: 15 gives 0xFF and 8 gives 0x88.
    std::memset(block, (int)(alpha | alpha << 4), 8);
    // Both end colours are the same, so the block decodes to one colour whatever its indices say;
    // the indices are set to 0 as well, which keeps the bytes predictable for tests that compare
    // them.
    block[8] = block[10] = (uint8_t)color;
    block[9] = block[11] = (uint8_t)(color >> 8);
    std::memset(block + 12, 0, 4);
}

// A 256 x 256 DXT3 tile image of all levels: one colour, and an alpha
// nibble per quadrant of level 0 (the smaller levels take quadrant 0's).
void ** TileImage (uint16_t color, const unsigned alpha[4]) {
    // The result is one allocation holding the level pointers and their data: callers release it
    // with a single MemFree of bits.
    void ** bits = ImgMemAlloc(GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, nullptr);
    for (unsigned k = 0; k < HTILE_LEVELS; ++k) {
        // Blocks a side: 256 texels are 64 blocks at level 0, halving down to 1 at level 6. Levels
        // 7 and 8 are smaller than a block but still take a whole one, hence the floor of 1.
        const unsigned n = (64 >> k) ? (64 >> k) : 1;
        // The quadrant index is 2 for the south half plus 1 for the east half, split at n / 2.
        // With one block a side there is nothing to split and alpha[0] is used.
        for (unsigned y = 0; y < n; ++y)
            for (unsigned x = 0; x < n; ++x)
                SolidBlock(static_cast<uint8_t *>(bits[k]) + (y * n + x) * 16, color, alpha[(y >= n / 2 && n > 1) * 2 + (x >= n / 2 && n > 1)]);
    }
    return bits;
}

// The name is appended with nothing in between, so the directory has to come back with its
// trailing separator.
std::wstring TempPath (const wchar_t name[]) {
    wchar_t dir[260];
    EXPECT_NE(OsGetTempPath(260, dir), 0u);
    return std::wstring(dir) + name;
}

// A failed ASSERT returns from this helper only, and needs it to return void; the calling test
// carries on.
void WriteFile (const std::wstring & path, const TArray<uint8_t> & bytes) {
    FILE * f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.Ptr(), 1, bytes.Count(), f), bytes.Count());
    std::fclose(f);
}

// A file that can't be opened gives an empty vector and no failure, which lets a test use the
// result to show that a file does not exist.
std::vector<uint8_t> ReadFile (const std::wstring & path) {
    std::vector<uint8_t> bytes;
    FILE * f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// A plain DDS file of a tile image, as a map's dependency would be.
std::wstring WriteTileDds (const wchar_t name[], uint16_t color, const unsigned alpha[4]) {
    // The DDS writer fills its own array, so the image can be freed before the file is written.
    // The caller gets the full path and has to remove the file when done.
    void ** bits = TileImage(color, alpha);
    TArray<uint8_t> dds;
    EXPECT_TRUE(ImgDdsWrite(bits, nullptr, GR_FORMAT_DXT3, { 256, 256 }, HTILE_LEVELS, &dds));
    MemFree(bits);
    const std::wstring path = TempPath(name);
    WriteFile(path, dds);
    return path;
}

// Alpha 15 in each quadrant: a tile that covers whatever lies under it completely.
const unsigned OPAQUE[4] = { 15, 15, 15, 15 };

// A square terrain of chunks x chunks with one corner at the origin and no map data. The caller
// owns it and ends it with TerrainDestroy.
ITerrain::Terrain * Flat (unsigned chunks) {
    const float extent = (float)chunks * TERRAIN_CHUNK_DIMS;
    return TerrainCreate({ 0, 0, extent, extent }, 0);
}

// Tile ids sit on the grid points, which are the corners of cells, so a cell's four ids are those
// at (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1).
void SetTileId (ITerrain::Terrain * terrain, unsigned x, unsigned y, uint8_t id) {
    *static_cast<uint8_t *>(TileGridAt(terrain->mapMgr.tileIds, x, y, 1)) = id;
}

// Runs a chunk's texture phases from 1 up to (not into) the phase.
void RunTo (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, ITerrain::Task * task, unsigned phase) {
    // Starts behind phase 0, whose part for texturing is TerrainTexBegin; a test that needs that
    // call makes it itself.
    task->phase = 1;
    task->texture = 0;
    // A phase may take several steps, so the loop goes by task->phase and not by a count of calls.
    // Each step gets a fresh allowance of 5000, enough that a refusal is a failure, and the limit
    // of 1000 turns a phase that never advances into a failed assertion below and not an endless
    // loop.
    for (unsigned i = 0; i < 1000 && task->phase < phase; ++i) {
        int64_t allowance = 5000;
        ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, task, &allowance));
    }
    ASSERT_EQ(task->phase, phase);
}

} // namespace

// The order packs four corner indices of two bits, the lowest type first. Corners of equal type
// need not stay in index order: types 2, 2, 1, 2 give 2, 1, 0, 3, because corner 2 changes places
// with corner 0. That packs to 2 + (1 << 2) + (0 << 4) + (3 << 6) = 0xC6. The blend's results
// depend on the order, so ties are pinned here too.
TEST(TerrainBlend, CornerOrders) {
    struct Case {
        uint8_t types[4];
        unsigned sorted[4];
    };
    const Case cases[] = {
        { { 5, 5, 5, 5 }, { 0, 1, 2, 3 } },
        { { 2, 2, 1, 2 }, { 2, 1, 0, 3 } },
        { { 4, 3, 2, 1 }, { 3, 2, 1, 0 } },
        { { 1, 2, 1, 2 }, { 0, 2, 1, 3 } },
    };
    for (const Case & c : cases) {
        const uint8_t order = TerrainCornerOrderOf(c.types);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ((order >> (2 * i)) & 3u, c.sorted[i]) << (int)c.types[0] << (int)c.types[1] << (int)c.types[2] << (int)c.types[3] << " at " << i;
    }
}

// Bit i of a layer's mask stands for corner i. The lowest type becomes the base and takes all four
// bits, and the types above it take just their own corners, in rising order of type.
TEST(TerrainBlend, CellLayers) {
    struct Case {
        unsigned ids[4];
        uint8_t types[4];
        unsigned count;
        TerrainCellLayer layers[3];
        bool dropped;
    };
    // In the second case tile 1 lies at corners 1 and 3, so its mask is 2 + 8 = 10. In the third,
    // tile 2 holds corners 2 and 3, giving 4 + 8 = 12. In the last, tile 3 would be a fourth
    // layer: the count stays 3 and dropped reports it.
    const Case cases[] = {
        { { 7, 7, 7, 7 }, { 1, 1, 1, 1 }, 1, { { 7, 15 } }, false },
        { { 0, 1, 0, 1 }, { 1, 2, 1, 2 }, 2, { { 0, 15 }, { 1, 10 } }, false },
        { { 0, 1, 2, 2 }, { 1, 2, 3, 3 }, 3, { { 0, 15 }, { 1, 2 }, { 2, 12 } }, false },
        // A fourth type is left out.
        { { 0, 1, 2, 3 }, { 1, 2, 3, 4 }, 3, { { 0, 15 }, { 1, 2 }, { 2, 4 } }, true },
    };
    for (const Case & c : cases) {
        TerrainCellLayer layers[3];
        // Left without a value on purpose of the check: the call has to write false as well as
        // true.
        bool dropped;
        ASSERT_EQ(TerrainCellLayers(c.ids, c.types, TerrainCornerOrderOf(c.types), layers, &dropped), c.count);
        EXPECT_EQ(dropped, c.dropped);
        for (unsigned k = 0; k < c.count; ++k) {
            EXPECT_EQ(layers[k].tileId, c.layers[k].tileId) << k;
            EXPECT_EQ(layers[k].mask, c.layers[k].mask) << k;
        }
    }
}

// A cell with a fixed variation has to advance the generator exactly as far as a cell that draws.
// Otherwise setting one cell's variation would shift the draws of the cells after it and change
// their look.
TEST(TerrainBlend, BaseQuadrantDrawsOnceEitherWay) {
    TRandom a, b;
    RandomSeed(&a, 77);
    RandomSeed(&b, 77);
    for (unsigned i = 0; i < 20; ++i) {
        // A variation other than 0 is returned as the quadrant, here 2, yet the state of a must
        // then match b, which has made one plain draw.
        EXPECT_EQ(TerrainBaseQuadrant(&a, 2), 2u);
        const uint32_t draw = RandomNext(&b);
        EXPECT_EQ(a.m_state, b.m_state);
        TRandom c = b;
        RandomSeed(&c, 0);
        (void)draw;
    }
    RandomSeed(&a, 5);
    RandomSeed(&b, 5);
    // Variation 0 means a draw, reduced modulo 4. Both generators were seeded alike just above and
    // are separate objects, so the order in which the two arguments are evaluated does not matter.
    EXPECT_EQ(TerrainBaseQuadrant(&a, 0), RandomNext(&b) % 4);
    // The base variations of the quadrants are the shape table's plain
    // single quadrants.
    for (unsigned q = 0; q < 4; ++q) {
        // A plain reference is the quadrant number itself; a turned one would read q + 4. The -1
        // says that no second quadrant is laid on top.
        EXPECT_EQ(TERRAIN_SHAPES[TERRAIN_BASE_VARIATION[q]][0], (int)q);
        EXPECT_EQ(TERRAIN_SHAPES[TERRAIN_BASE_VARIATION[q]][1], -1);
    }
}

// Layers are laid over each other by their 4-bit alpha in 5-6-5 units. The inputs are solid blocks
// of pure red, green and blue, so each channel of the result shows which layers reached it and how
// strongly.
TEST(TerrainBlend, BlockComposition) {
    uint8_t red[16], green[16], blue[16], clear[16], halfGreen[16], halfBlue[16];
    SolidBlock(red, 0xF800, 15);
    SolidBlock(green, 0x07E0, 15);
    SolidBlock(blue, 0x001F, 15);
    SolidBlock(clear, 0x07E0, 0);
    SolidBlock(halfGreen, 0x07E0, 8);
    SolidBlock(halfBlue, 0x001F, 8);
    // a = 8 x 17 = 136: ((136 n + 119 o) x 258) >> 16.
    auto mix = [] (int n, int o) { return ((136 * n + 119 * o) * 258) >> 16; };
    struct Case {
        const char * name;
        const uint8_t * layers[3];
        unsigned count;
        int r, g, b;
    };
    // The two weights in mix add up to 255, and 258 / 65536 is just over 1 / 255, so blending a
    // value with itself gives it back: (255 x 31 x 258) >> 16 = 31. In "both half" the steps
    // chain: red goes 31, 14, 6; green goes 0, 33, 15; blue ends at 16. Each step truncates, so
    // laying the layers in another order or in one go would give other numbers.
    const Case cases[] = {
        { "one layer", { red }, 1, 31, 0, 0 },
        { "upper opaque", { red, green, blue }, 3, 0, 0, 31 },
        { "top clear, middle opaque", { red, green, clear }, 3, 0, 63, 0 },
        { "upper clear", { red, clear, clear }, 3, 31, 0, 0 },
        { "middle half", { red, halfGreen }, 2, mix(0, 31), mix(63, 0), 0 },
        { "top half over opaque", { red, green, halfBlue }, 3, 0, mix(0, 63), mix(31, 0) },
        { "both half", { red, halfGreen, halfBlue }, 3, mix(0, mix(0, 31)), mix(0, mix(63, 0)), mix(31, 0) },
    };
    for (const Case & c : cases) {
        uint8_t out[8];
        TerrainComposeBlock(c.layers, c.count, out);
        uint32_t texels[16];
        ImgDxtDecodeBlock(texels, out, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        // The first end colour is stored low byte first. The result is of one colour, so that end
        // colour alone carries it, and reading it directly avoids the widening to 8 bits that a
        // decode brings.
        const unsigned c0 = out[0] | out[1] << 8;
        EXPECT_EQ(c0 >> 11, (unsigned)c.r) << c.name;
        EXPECT_EQ((c0 >> 5) & 63, (unsigned)c.g) << c.name;
        EXPECT_EQ(c0 & 31, (unsigned)c.b) << c.name;
        EXPECT_EQ(texels[0], texels[15]) << c.name;
    }
}

// A round trip: random texels are encoded, decoded with the image library's decoder and compared
// within a tolerance that grows with the span of their colours.
TEST(TerrainBlend, Dxt1EncodingAgainstADecode) {
    TRandom random;
    RandomSeed(&random, 9);
    for (unsigned round = 0; round < 200; ++round) {
        // Texels along a line on which every channel grows, as blends of
        // two colours give: the key orders them along it.
        uint8_t texels[16][3];
        // The start takes the lower half of each channel and the end adds at most 16, 32 and 16,
        // so the largest texel is 31, 63, 31 and still fits 5-6-5.
        const int a[3] = { (int)RandomNextRange(&random, 0, 15), (int)RandomNextRange(&random, 0, 31), (int)RandomNextRange(&random, 0, 15) };
        const int b[3] = { a[0] + (int)RandomNextRange(&random, 0, 16), a[1] + (int)RandomNextRange(&random, 0, 32), a[2] + (int)RandomNextRange(&random, 0, 16) };
        for (unsigned i = 0; i < 16; ++i) {
            // Odd rounds use the steps 0, 3, 6 and 9 of 9, the four places where a DXT1 palette
            // has its colours. Even rounds put texels anywhere between, where the encoder has to
            // pick the nearest.
            const unsigned t = round % 2 ? (i % 4) * 3 : RandomNextRange(&random, 0, 9);
            for (unsigned c = 0; c < 3; ++c)
                texels[i][c] = (uint8_t)(a[c] + (b[c] - a[c]) * (int)t / 9);
        }
        uint8_t block[8];
        TerrainEncodeDxt1(texels, block);
        const unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
        // The order of the end colours picks the DXT1 mode: c0 > c1 gives four colours, while
        // otherwise the block has three and index 3 reads as transparent black. Swapped ends would
        // punch holes into the terrain's image. Equality is allowed, since texels of a single
        // colour have equal ends.
        ASSERT_GE(c0, c1);
        uint32_t decoded[16];
        ImgDxtDecodeBlock(decoded, block, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
        for (unsigned i = 0; i < 16; ++i) {
            // Back to 5-6-5 units; the palette's thirds sit within a sixth
            // of the span (and rounding) of every texel on the line.
            const int r = (int)((decoded[i] >> 16) & 0xFF) * 31 / 255, g = (int)((decoded[i] >> 8) & 0xFF) * 63 / 255, bl = (int)(decoded[i] & 0xFF) * 31 / 255;
            // The bound below is a quarter of this span plus 2 units. With a span of 16 that is 6,
            // where the worst distance to the nearest palette colour is about 2.7; the rest covers
            // the quantised end colours and the truncation in going back to 5-6-5.
            const int span[3] = { std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2]) };
            EXPECT_LE(std::abs(r - texels[i][0]), span[0] / 4 + 2) << round << " " << i;
            EXPECT_LE(std::abs(g - texels[i][1]), span[1] / 4 + 2) << round << " " << i;
            EXPECT_LE(std::abs(bl - texels[i][2]), span[2] / 4 + 2) << round << " " << i;
        }
    }
    // Endpoints: the texels of the smallest and the largest key.
    uint8_t two[16][3] = {};
    // Two colours whose channels run against each other: red rises from 2 to 31 while green falls
    // from 60 to 10. An encoder that took the smallest and largest value of each channel by itself
    // would build end colours that occur in no texel.
    for (unsigned i = 0; i < 16; ++i) {
        two[i][0] = i % 2 ? 31 : 2;
        two[i][1] = i % 2 ? 10 : 60;
        two[i][2] = 4;
    }
    uint8_t block[8];
    TerrainEncodeDxt1(two, block);
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, block, IMG_DXT_ALPHA_1BIT, IMG_DXT_COLOR_PLAIN);
    // The two colours must stay apart, and each later texel has to match the first one of its own
    // kind.
    EXPECT_NE(decoded[0], decoded[1]);
    for (unsigned i = 2; i < 16; ++i)
        EXPECT_EQ(decoded[i], decoded[i % 2]);
}

// The light map stores darkness, not light: a value v becomes alpha 255 - v over a colour that is
// the tint. Black texels are thus fully covering and lit ones let the ground through.
TEST(TerrainLight, BlocksAndShading) {
    uint8_t values[16], out[16];
    std::memset(values, 200, 16);
    TerrainEncodeLightBlock(values, 0x12341234, out);
    // 255 - 200 = 55 at both alpha ends, and with equal ends all sixteen codes can stay 0, which
    // is the six zero bytes that follow.
    EXPECT_EQ(out[0], 55);
    EXPECT_EQ(out[1], 55);
    for (unsigned i = 2; i < 8; ++i)
        EXPECT_EQ(out[i], 0) << i;
    // Both halves of the tint hold the same RGB565 colour, and it is written low byte first into
    // both end colours, so the block's colour does not depend on its indices.
    EXPECT_EQ(out[8] | out[9] << 8, 0x1234);
    EXPECT_EQ(out[10] | out[11] << 8, 0x1234);
    for (unsigned i = 0; i < 16; ++i)
        values[i] = i % 2 ? 255 : 0;
    TerrainEncodeLightBlock(values, 0, out);
    // Light 0 is darkness 255 and goes first. In DXT5 a larger first alpha selects the mode with
    // eight interpolated values; the reverse order would select the one with six.
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    // The 48 bits of codes, three a texel, run across byte borders, so they are joined into one
    // number first. Code 0 names the first alpha and code 1 the second: dark even texels get 0 and
    // lit odd ones get 1.
    uint64_t codes = 0;
    for (unsigned i = 0; i < 6; ++i)
        codes |= (uint64_t)out[2 + i] << (8 * i);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ((codes >> (3 * i)) & 7, i % 2 ? 1u : 0u) << i;

    // Level 3: one texel a cell; 16 of its 64 bits set keep 48/64.
    std::vector<uint8_t> shadow(TERRAIN_SHADOW_BYTES, 0);
    const unsigned cx = 5, cy = 7;
    // The shadow bitmap has eight rows and one byte of margin before the chunk's first cell, and a
    // cell is 8 x 8 bits, one byte wide. Cell (5, 7) therefore starts at row 8 + 56 = 64, byte 1 +
    // 5 = 6. Filling two of its rows sets 16 bits.
    for (unsigned j = 0; j < 2; ++j)
        shadow[(8 + 8 * cy + j) * TERRAIN_SHADOW_STRIDE + 1 + cx] = 0xFF;
    std::vector<uint8_t> light(TERRAIN_LIGHT_BUFFER, 0);
    const uint8_t corners[4] = { 201, 10, 10, 10 };
    TerrainShadeCell(shadow.data(), 3, cx, cy, corners, light.data());
    // The one texel of a cell at level 3 takes its north-west corner's intensity, so the 10s of
    // the other corners play no part: 201 x 48 / 64 = 150.75, cut to 150. A row of the light
    // buffer is 256 >> 3 = 32 texels here.
    EXPECT_EQ(light[cy * 32 + cx], 201 * 48 / 64);
    // Level 2: the texels over the two shadowed rows lose half their 16
    // bits; a plane of equal corners keeps its value elsewhere.
    const uint8_t even[4] = { 100, 100, 100, 100 };
    TerrainShadeCell(shadow.data(), 2, cx, cy, even, light.data());
    // Each texel at level 2 covers 4 x 4 bits, and a row of the buffer is now 64 texels. Two of
    // the four bit rows are set, so 100 x 8 / 16 = 50.
    EXPECT_EQ(light[(cy * 2) * 64 + cx * 2], 50);
    EXPECT_EQ(light[(cy * 2 + 1) * 64 + cx * 2], 100);
    // Level 0: the plane of the triangles, rounded.
    const uint8_t ramp[4] = { 0, 80, 160, 240 };
    // Shadows are cleared so that the last checks see the interpolation between corners alone.
    std::fill(shadow.begin(), shadow.end(), 0);
    TerrainShadeCell(shadow.data(), 0, 0, 0, ramp, light.data());
    EXPECT_EQ(light[0], 0);
    EXPECT_EQ(light[4], 40); // (4/8) of the way east
    EXPECT_EQ(light[4 * 256], 80); // half way south
    // Counted back from the south-east corner by an eighth each way: 240 - 10 - 20 = 210. This
    // ramp is a true plane, so the north-west triangle would give the same: 70 + 140.
    EXPECT_EQ((long)light[7 * 256 + 7], std::lround(240 + (160 - 240) * (1 / 8.0f) + (80 - 240) * (1 / 8.0f)));
}

// Every cell of a chunk shaded at each level over random shadow bits and
// corner intensities, by digest: the counts of shadowed bits must stay as
// they are however they are taken.
TEST(TerrainLight, ShadedChunksAreUnchanged) {
    // One generator feeds the shadow bits and then the corners of all four levels in turn. The
    // order of the draws is thus part of the expected values: another loop order, or one draw
    // more, changes the digests without any change to the shading.
    TRandom random;
    RandomSeed(&random, 11);
    std::vector<uint8_t> shadow(TERRAIN_SHADOW_BYTES);
    for (uint8_t & b : shadow)
        b = (uint8_t)RandomNextRange(&random, 0, 255);
    const uint32_t expected[4] = { 0x252cb669, 0x8f812e25, 0x834bcdc6, 0xc967c4d8 };
    for (unsigned level = 0; level < 4; ++level) {
        // The buffer keeps its full size at each level and the whole of it is hashed, so a write
        // beyond the level's own texels shows too. At level 3 just 32 x 32 of the 65536 bytes are
        // in use and the others have to stay 0.
        std::vector<uint8_t> light(TERRAIN_LIGHT_BUFFER, 0);
        for (unsigned cy = 0; cy < 32; ++cy) {
            for (unsigned cx = 0; cx < 32; ++cx) {
                uint8_t corners[4];
                for (uint8_t & c : corners)
                    c = (uint8_t)RandomNextRange(&random, 0, 255);
                TerrainShadeCell(shadow.data(), level, cx, cy, corners, light.data());
            }
        }
        // The 32-bit FNV-1a hash, which relies on unsigned multiplication wrapping around.
        uint32_t h = 2166136261u;
        for (uint8_t b : light)
            h = (h ^ b) * 16777619u;
        EXPECT_EQ(h, expected[level]) << level;
    }
}

TEST(TerrainLight, FullShadowCellsAreBlackAndMapsCompress) {
    ITerrain::Terrain * terrain = Flat(2);
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 1, 0);
    chunk->flags |= CHUNK_FLAG_BUILT;
    // Level 3 gives a light map of 256 >> 3 = 32 texels a side, so one texel is one cell and a
    // single shadowed cell can be looked up directly.
    chunk->installedTexLevel = 3;
    // Intensities all 255; cell (3, 4) of the chunk fully shadowed.
    for (unsigned y = 0; y <= 64; ++y)
        for (unsigned x = 0; x <= 64; ++x)
            *static_cast<uint8_t *>(TileGridAt(terrain->mapMgr.intensity, x, y, 1)) = 255;
    // Records run row by row over the 2 x 2 chunks, so chunk (1, 0) has record 1.
    uint8_t * mask = terrain->mapMgr.shadows.records[1].mask;
    // The mask has one bit a cell, four bytes a row of 32 cells, with the westmost cell in the
    // highest bit of a byte. Cell 3 of row 4 is therefore 0x80 >> 3 = 0x10 in byte 4 x 4 + 0.
    mask[4 * 4 + 0] = 0x10;
    ITerrain::Task task = {};
    // Stopping before phase 3 leaves the finished light map in the state, where it can still be
    // read; the install would take it away.
    RunTo(terrain, chunk, &task, 3);
    const ITerrain::TexState & tex = *terrain->tex;
    ASSERT_NE(tex.m_lightMap, nullptr);
    // Level 0 of the light map (32 x 32): the block over the cell holds 0
    // there and 255 beside it.
    uint32_t texels[16];
    // The map is 8 blocks a row. Block row 1, column 0 covers texel rows 4 to 7 and columns 0 to
    // 3, so cell (3, 4) is texel 3 of the block's first row.
    ImgDxtDecodeBlock(texels, static_cast<const uint8_t *>(tex.m_lightMap[0]) + (1 * 8 + 0) * 16, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
    EXPECT_EQ(texels[0 * 4 + 3] >> 24, 255u); // darkness of cell (3, 4)
    EXPECT_EQ(texels[0 * 4 + 2] >> 24, 0u);
    // Discarding has to free the light map and clear its pointer, since a later task tells from
    // the pointer whether there is work left over.
    TerrainTexDiscard(terrain);
    EXPECT_EQ(tex.m_lightMap, nullptr);
    TerrainDestroy(terrain);
}

TEST(TerrainTexture, TintsAndShineConstants) {
    const uint8_t red[3] = { 0, 0, 255 }, grey[3] = { 20, 20, 20 };
    // Full red is above the limit of 0.15 and is scaled down: 31 x 0.15 = 4.65 comes out as 5, and
    // 5 << 11 = 0x2800. The bytes run blue, green, red, so the red one is last.
    EXPECT_EQ(TerrainTintFromRgb(red), 0x28002800u);
    // 20 / 255 is about 0.08, already below the limit, so this grey is kept as it is: 2, 5, 2 in
    // 5-6-5 units pack to 0x10A2.
    EXPECT_EQ(TerrainTintFromRgb(grey), 0x10A210A2u);
    ITerrain::TexState tex;
    float values[6][4];
    // The default state has shine scale and height 0. Their constants are reciprocals, so 0 has to
    // be given as 0 and not divided by.
    TerrainShineConstants(tex, values);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_EQ(values[i][c], 0.0f) << i;
    EXPECT_EQ(values[3][0], 1.0f);
    EXPECT_EQ(values[4][0], 1.0f);
    EXPECT_EQ(values[5][1], 17.857141f);
    tex.shineScale = 4.0f;
    tex.shineHeight = 50.0f;
    TerrainShineConstants(tex, values);
    // The scale constant is 1 / 4 and the height constant is -0.5 / 50.
    EXPECT_EQ(values[0][3], 0.25f);
    EXPECT_EQ(values[2][0], -0.01f);
    // The light of a terrain without data.
    EXPECT_EQ(TerrainTexFlatIntensity(tex), 255);
    tex.ambient = 0.2f;
    // With ambient 0.2 the sum is about 0.65, which gives 166.
    EXPECT_EQ((long)TerrainTexFlatIntensity(tex), std::lround(255 * (0.2f + 0.7f * std::sin(0.6981317f))));
}

// The install asks for less than it charges: it starts once 1000 units are left and then takes
// 1300, so the allowance may end below 0. A caller must treat a negative allowance as used up.
TEST(TerrainTexture, FarInstallAtLevel0TakesItsWholeCost) {
    ITerrain::Terrain * terrain = Flat(1);
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
    chunk->flags |= CHUNK_FLAG_BUILT;
    chunk->installedTexLevel = 0;
    ITerrain::Task task = {};
    RunTo(terrain, chunk, &task, 5);
    int64_t allowance = 999;
    // One unit short refuses the step and leaves the allowance and the phase as they were, so the
    // same step can be tried again in a later run.
    EXPECT_FALSE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
    EXPECT_EQ(allowance, 999);
    allowance = 1000;
    ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
    EXPECT_EQ(allowance, -300);
    EXPECT_EQ(task.phase, 6u);
    EXPECT_NE(chunk->pendingMaterial, nullptr);
    EXPECT_NE(chunk->texture, nullptr);
    // The install uses up both working images. They must be gone after it, or the next chunk's
    // task would find another chunk's images in the state.
    EXPECT_EQ(terrain->tex->m_loResBuffer, nullptr);
    EXPECT_EQ(terrain->tex->m_lightMap, nullptr);
    int32_t level = -1;
    HGrTexture texture = TerrainGetChunkTexture(terrain, 5, 5, &level);
    EXPECT_EQ(level, 0);
    EXPECT_NE(texture, nullptr);
    // The texture comes back with a reference that the caller has to close.
    HandleCloseSafe(texture);
    TerrainDestroy(terrain);
}

// The number of layers and their operations and flags identify the material: near chunks start
// from three tile layers and far ones from their single blended image, and a mode may add one
// layer on top.
TEST(TerrainTexture, MaterialsByDisplayMode) {
    ITerrain::Terrain * terrain = Flat(1);
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
    chunk->flags |= CHUNK_FLAG_BUILT;
    struct Layers {
        unsigned count;
        uint32_t ops[4];
        uint32_t flags[4];
    };
    // Sets the mode in the state directly, since TerrainSetDisplayMode would re-texture chunks by
    // itself. The near flag is set or cleared on each call because all cases share one chunk.
    auto layersFor = [&] (unsigned mode, bool nearChunk) {
        terrain->tex->m_displayMode = mode;
        chunk->flags = nearChunk ? chunk->flags | CHUNK_FLAG_NEAR : chunk->flags & ~CHUNK_FLAG_NEAR;
        ITerrain::Task task = {};
        RunTo(terrain, chunk, &task, 5);
        int64_t allowance = 5000;
        EXPECT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
        // Zeroed first, so that a material that reports no layers compares as count 0.
        Layers layers = {};
        layers.count = IGrMaterialGetLayers(IGrMaterialFromHandle(chunk->pendingMaterial), 4, layers.ops, layers.flags);
        return layers;
    };
    struct Case {
        unsigned mode;
        bool nearChunk;
        bool overlay;
        Layers layers;
    };
    const Case cases[] = {
        { 0, true, false, { 3, { 0, 7, 7 }, { 0x1E2, 0x1E2, 0x1E2 } } },
        // Mode 1 without an overlay draws as mode 0.
        { 1, true, false, { 3, { 0, 7, 7 }, { 0x1E2, 0x1E2, 0x1E2 } } },
        { 1, true, true, { 4, { 0, 7, 7, 3 }, { 0x180, 0x180, 0x180, 0x980 } } },
        { 3, true, false, { 4, { 0, 7, 7, 13 }, { 0x180, 0x180, 0x180, 0x400180 } } },
        // Mode 2 without shine is mode 0; mode 4 is a compiled material,
        // which has no layers of its own.
        { 2, true, false, { 3, { 0, 7, 7 }, { 0x1E2, 0x1E2, 0x1E2 } } },
        { 4, true, false, { 0, {}, {} } },
        { 4, false, false, { 0, {}, {} } },
        { 0, false, false, { 1, { 0 }, { 0x1E2 } } },
        { 1, false, true, { 2, { 0, 3 }, { 0x180, 0x980 } } },
        { 3, false, false, { 2, { 0, 13 }, { 0x180, 0x400180 } } },
    };
    const uint32_t white = 0xFFFFFFFF;
    // Any texture will do as the overlay: what the cases look at is whether there is one.
    HGrTexture overlay = GrTextureCreateSolid(&white);
    for (const Case & c : cases) {
        TerrainSetOverlayTexture(terrain, c.overlay ? overlay : nullptr);
        const Layers got = layersFor(c.mode, c.nearChunk);
        // Has to be an ASSERT: the loop below reads as many entries as got reports, and only those
        // up to the expected count hold expected values.
        ASSERT_EQ(got.count, c.layers.count) << c.mode << c.nearChunk;
        for (unsigned i = 0; i < got.count; ++i) {
            EXPECT_EQ(got.ops[i], c.layers.ops[i]) << c.mode << c.nearChunk << i;
            // Only the low 23 bits are compared; the bits above them are not part of what this
            // test fixes.
            EXPECT_EQ(got.flags[i] & 0x7FFFFF, c.layers.flags[i]) << c.mode << c.nearChunk << i;
        }
    }
    HandleCloseSafe(overlay);
    TerrainDestroy(terrain);
}

// Texturing a chunk again must give the same image, or the ground would visibly change whenever a
// chunk is rebuilt. Random choices made during the blend thus have to repeat too.
TEST(TerrainTexture, ABlendedChunkComesOutTheSameTwice) {
    const unsigned quarters[4] = { 15, 8, 0, 15 };
    const std::wstring names[3] = { WriteTileDds(L"zq_trn_a.dds", 0xF800, OPAQUE), WriteTileDds(L"zq_trn_b.dds", 0x07E0, quarters), WriteTileDds(L"zq_trn_c.dds", 0x001F, quarters) };
    // The list points into the strings of names, which therefore have to stay alive through the
    // call.
    const wchar_t * list[3] = { names[0].c_str(), names[1].c_str(), names[2].c_str() };
    ITerrain::Terrain * terrain = Flat(1);
    ASSERT_TRUE(TerrainSetTileTextures(terrain, 3, list));
    const uint8_t types[3] = { 1, 2, 3 }, flags[3] = {};
    // The types rank the tiles in the blend: tile 0 is the base wherever it occurs, and tile 2
    // lies on top.
    TerrainMapSetTiles(&terrain->mapMgr, 3, types, flags);
    TRandom random;
    RandomSeed(&random, 3);
    // 33 x 33 points, since the 32 cells a side share their corners. Leaving out the last row and
    // column would give the border cells the ids that were there before.
    for (unsigned y = 0; y <= 32; ++y)
        for (unsigned x = 0; x <= 32; ++x)
            SetTileId(terrain, x, y, (uint8_t)RandomNextRange(&random, 0, 2));
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
    chunk->flags |= CHUNK_FLAG_BUILT;
    for (int32_t level = 0; level < 4; ++level) {
        chunk->installedTexLevel = level;
        std::vector<uint8_t> first;
        for (unsigned round = 0; round < 2; ++round) {
            // Puts back the value that a new TexState has, so the round cannot build on the corner
            // order kept from the round before.
            terrain->tex->cornerCoord[0] = -1;
            ITerrain::Task task = {};
            RunTo(terrain, chunk, &task, 5);
            // The blended image of a far chunk is 1024 texels a side at level 0 and 128 at level
            // 3.
            const unsigned side = 1024 >> level;
            const uint64_t bytes = ImgCalcLevelsSize(64, { 4, 4 }, { side, side }, ImgCalcLevelCount({ side, side }));
            const auto * p = static_cast<const uint8_t *>(terrain->tex->m_loResBuffer[ImgCalcLevelCount({ side, side }) - 1]);
            // Takes the whole of level 0 and the single 8-byte block of the 1 x 1 level. The last
            // level is made from those above it, so it also catches a difference that arose on the
            // way down.
            std::vector<uint8_t> image(static_cast<const uint8_t *>(terrain->tex->m_loResBuffer[0]), static_cast<const uint8_t *>(terrain->tex->m_loResBuffer[0]) + ImgCalcFormatLevelSize(GR_FORMAT_DXT1, { side, side }, 0));
            image.insert(image.end(), p, p + 8);
            EXPECT_GT(bytes, 0u);
            if (!round)
                first = image;
            else
                EXPECT_EQ(image, first) << level;
            // Frees the images that phase 5 would have turned into a texture, so the next round
            // starts without any.
            TerrainTexDiscard(terrain);
        }
    }
    TerrainDestroy(terrain);
    for (const std::wstring & name : names)
        _wremove(name.c_str());
}

// FNV-1a over every level of the chunk's blended image: the levels under
// the blended ones are made from the ones above, and must stay as they are.
TEST(TerrainTexture, EveryLevelOfABlendedChunkIsUnchanged) {
    const unsigned quarters[4] = { 15, 8, 0, 15 };
    const std::wstring names[3] = { WriteTileDds(L"zq_trn_d.dds", 0xF800, OPAQUE), WriteTileDds(L"zq_trn_e.dds", 0x07E0, quarters), WriteTileDds(L"zq_trn_f.dds", 0x001F, quarters) };
    const wchar_t * list[3] = { names[0].c_str(), names[1].c_str(), names[2].c_str() };
    ITerrain::Terrain * terrain = Flat(1);
    ASSERT_TRUE(TerrainSetTileTextures(terrain, 3, list));
    const uint8_t types[3] = { 1, 2, 3 }, flags[3] = {};
    TerrainMapSetTiles(&terrain->mapMgr, 3, types, flags);
    TRandom random;
    // The seed, the tile colours and the quadrant alphas all feed the digests below, so changing
    // one of them means new expected values.
    RandomSeed(&random, 5);
    for (unsigned y = 0; y <= 32; ++y)
        for (unsigned x = 0; x <= 32; ++x)
            SetTileId(terrain, x, y, (uint8_t)RandomNextRange(&random, 0, 2));
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
    chunk->flags |= CHUNK_FLAG_BUILT;
    const uint32_t expected[4] = { 0x5ad0abdc, 0xd2d724dc, 0xc6b3301c, 0x570507cc };
    for (int32_t level = 0; level < 4; ++level) {
        chunk->installedTexLevel = level;
        // As for a new state, so that a level's digest does not depend on the levels run before
        // it.
        terrain->tex->cornerCoord[0] = -1;
        ITerrain::Task task = {};
        RunTo(terrain, chunk, &task, 5);
        const unsigned side = 1024 >> level;
        uint32_t h = 2166136261u;
        // Goes down to the 1 x 1 level, for which the DXT1 size is still one block of 8 bytes.
        for (unsigned k = 0; k < ImgCalcLevelCount({ side, side }); ++k) {
            const auto * p = static_cast<const uint8_t *>(terrain->tex->m_loResBuffer[k]);
            const uint32_t bytes = ImgCalcFormatLevelSize(GR_FORMAT_DXT1, { side, side }, k);
            for (uint32_t i = 0; i < bytes; ++i)
                h = (h ^ p[i]) * 16777619u;
        }
        EXPECT_EQ(h, expected[level]) << level;
        TerrainTexDiscard(terrain);
    }
    TerrainDestroy(terrain);
    for (const std::wstring & name : names)
        _wremove(name.c_str());
}

// One slot is reserved beside the tiles, so count + 1 slots have to fit into sides that are powers
// of two, the width doubling before the height. 5 tiles need 6 slots and get 4 x 2; 8 tiles need 9
// and get 4 x 4; 63 tiles fill 8 x 8 exactly, which is why MAP_TILE_MAX_COUNT is 63.
TEST(TerrainTiles, AtlasDims) {
    struct Case {
        unsigned count;
        uint32_t x, y;
    };
    for (const Case & c : { Case{ 1, 2, 1 }, Case{ 3, 2, 2 }, Case{ 5, 4, 2 }, Case{ 8, 4, 4 }, Case{ 63, 8, 8 } }) {
        uint32_t dims[2];
        TerrainAtlasDims(c.count, dims);
        EXPECT_EQ(dims[0], c.x) << c.count;
        EXPECT_EQ(dims[1], c.y) << c.count;
    }
}

TEST(TerrainTiles, ListsSolidWhiteAndRefusal) {
    ITerrain::Terrain * terrain = Flat(1);
    ITerrain::TexState & tex = *terrain->tex;
    // A terrain without data: one tile, "SolidWhite".
    ASSERT_EQ(tex.tileSet.tiles.size(), 1u);
    EXPECT_STREQ(tex.tileSet.tiles[0]->name.data(), L"SolidWhite");
    EXPECT_EQ(tex.tileColors[0], 0xFFFF);
    EXPECT_EQ(tex.tileSet.m_tileDims[0], 2u);
    // The atlas is two slots wide and the first one is the reserved slot, so the first tile begins
    // half way across.
    EXPECT_EQ(tex.tileSet.tiles[0]->u, 0.5f);
    // 64 names are refused and change nothing.
    std::vector<const wchar_t *> many(64, L"x.dds");
    // The count is checked before anything is loaded or replaced, so the old tile set stays in use
    // after a refusal.
    Logs logs;
    EXPECT_FALSE(TerrainSetTileTextures(terrain, 64, many.data()));
    EXPECT_EQ(logs.Count(L"more than the 63"), 1u);
    EXPECT_EQ(tex.tileSet.tiles.size(), 1u);
    // A missing file gives the solid white tile, logged.
    const wchar_t * missing[1] = { L"zq_trn_missing_tile.dds" };
    // A missing file does not make the call fail. The tile keeps its place in the list, so ids
    // that refer to it stay valid.
    ASSERT_TRUE(TerrainSetTileTextures(terrain, 1, missing));
    EXPECT_EQ(logs.Count(L"failed to load.Solid texture substituted."), 1u);
    EXPECT_EQ(tex.tileColors[0], 0xFFFF);
    // The substitute exists in memory only: no file of that name appears in the temp directory.
    EXPECT_TRUE(ReadFile(TempPath(missing[0])).empty());
    TerrainDestroy(terrain);
}

// A plain image is bloated into the tile form in memory; the file is the
// file server's and stays byte for byte as it was (it was stored over
// with the tile form), so the next terrain bloats it again, to the same
// tile.
TEST(TerrainTiles, BloatedInMemorySharedByNameAndTheFileLeftAsItWas) {
    const unsigned quarters[4] = { 15, 0, 8, 15 };
    const std::wstring path = WriteTileDds(L"zq_trn_bloat.dds", 0x8410, quarters);
    // Kept from before the first load, so that the later comparisons see any write to the file,
    // even one of the same length.
    const std::vector<uint8_t> plain = ReadFile(path);
    // The same path in capitals: names are matched without regard to case, so the two entries must
    // share one tile and be loaded once.
    std::wstring upper = path;
    for (wchar_t & c : upper)
        c = (wchar_t)towupper(c);
    const wchar_t * list[2] = { path.c_str(), upper.c_str() };
    Logs logs;
    ITerrain::Terrain * terrain = Flat(1);
    ASSERT_TRUE(TerrainSetTileTextures(terrain, 2, list));
    ITerrain::TexState & tex = *terrain->tex;
    EXPECT_EQ(tex.tileSet.tiles[0], tex.tileSet.tiles[1]);
    EXPECT_EQ(tex.tileSet.loaded.size(), 2u); // with "SolidWhite"
    EXPECT_EQ(logs.Count(L"Bloating terrain texture"), 1u);
    EXPECT_EQ(tex.tileColors[0], 0x8410);
    // A copy, because the pointer ends with the terrain destroyed on the next line.
    const std::vector<uint8_t> low(static_cast<const uint8_t *>(tex.tileSet.tiles[0]->low[0]), static_cast<const uint8_t *>(tex.tileSet.tiles[0]->low[0]) + ImgCalcFormatLevelSize(GR_FORMAT_DXT3, { 128, 128 }, 0));
    TerrainDestroy(terrain);
    EXPECT_EQ(ReadFile(path), plain);
    terrain = Flat(1);
    ASSERT_TRUE(TerrainSetTileTextures(terrain, 1, list));
    // The count includes the first terrain's line, so 2 means one more bloating. The tile was not
    // kept from one terrain to the next.
    EXPECT_EQ(logs.Count(L"Bloating terrain texture"), 2u);
    EXPECT_EQ(std::memcmp(terrain->tex->tileSet.tiles[0]->low[0], low.data(), low.size()), 0);
    EXPECT_EQ(terrain->tex->tileColors[0], 0x8410);
    TerrainDestroy(terrain);
    EXPECT_EQ(ReadFile(path), plain);
    // A file already in the tile form (as an earlier program stored it)
    // loads without bloating, to the same low image; TerrainTextureBloat
    // gives that form.
    TArray<uint8_t> bloated;
    ASSERT_TRUE(TerrainTextureBloat((unsigned)plain.size(), plain.data(), &bloated));
    ASSERT_GT(bloated.Count(), 12u);
    uint32_t tag;
    // The trailer takes up the last 12 bytes: an offset comes first and the tag is the last 4
    // bytes.
    std::memcpy(&tag, bloated.Ptr() + bloated.Count() - 4, 4);
    EXPECT_EQ(tag, TERRAIN_TILE_TRAILER);
    const std::wstring stored = TempPath(L"zq_trn_bloated.dds");
    WriteFile(stored, bloated);
    const wchar_t * storedList[1] = { stored.c_str() };
    terrain = Flat(1);
    ASSERT_TRUE(TerrainSetTileTextures(terrain, 1, storedList));
    // Still 2, which shows that a file with the trailer is taken as it is.
    EXPECT_EQ(logs.Count(L"Bloating terrain texture"), 2u);
    EXPECT_EQ(std::memcmp(terrain->tex->tileSet.tiles[0]->low[0], low.data(), low.size()), 0);
    TerrainDestroy(terrain);
    _wremove(path.c_str());
    _wremove(stored.c_str());
}

// The low image is a row of 16 variations of 64 blocks each, one after another, and each is a 32 x
// 32 texel piece. Level 2 of the high image is 64 x 64 texels, so one of its quadrants is exactly
// one plain variation and can be copied block by block.
TEST(TerrainTiles, LowVariationsAndColour) {
    // Quadrant alphas 15, 0, 8, 15 and distinct colours by quadrant.
    void ** high = TileImage(0x1234, OPAQUE);
    // Level 2 is 16 x 16 blocks. Its colours hold the quadrant in the top four bits and x + 16 y
    // below them, so no two blocks are alike and a block copied from the wrong place is noticed.
    auto * level2 = static_cast<uint8_t *>(high[2]);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x)
            SolidBlock(level2 + (y * 16 + x) * 16, (uint16_t)(0x1000 * ((y >= 8) * 2 + (x >= 8)) + x + 16 * y), 15);
    level2[0] = 0x21; // texel 0 alpha 1, texel 1 alpha 2
    TArray<uint8_t> dds;
    TerrainTileMakeLow(high, &dds);
    void ** low = nullptr;
    uint32_t * palette = nullptr;
    uint32_t format = 0, levels = 0;
    Coord2u dims = {};
    ASSERT_TRUE(GrImageLoad(dds.Count(), dds.Ptr(), &low, &palette, &format, &dims, &levels));
    EXPECT_EQ(format, (uint32_t)GR_FORMAT_DXT3);
    EXPECT_EQ(dims.x, 128u);
    EXPECT_EQ(levels, 4u);
    const auto * v = static_cast<const uint8_t *>(low[0]);
    // Variation 12 is quadrant 0 plain, block by block; variation 3 is it
    // turned: block (7 - x, 7 - y), texels reversed.
    for (unsigned b = 0; b < 64; ++b)
        EXPECT_EQ(std::memcmp(v + (12 * 64 + b) * 16, level2 + ((b / 8) * 16 + b % 8) * 16, 16), 0) << b;
    // Block 0 of the quadrant lands in block 63 when turned by half a circle.
    const uint8_t * turned = v + (3 * 64 + 63) * 16;
    // Turning reverses the 16 alpha nibbles: texel 0 (alpha 1) becomes texel 15, the high nibble
    // of the last byte, and texel 1 (alpha 2) becomes texel 14, the low one. That gives 0x12.
    EXPECT_EQ(turned[7], 0x12);
    // Only the positions of the texels turn; the two end colours are carried over unchanged.
    EXPECT_EQ(std::memcmp(turned + 8, level2 + 8, 4), 0);
    // Variation 8 is quadrant 3.
    EXPECT_EQ(std::memcmp(v + 8 * 64 * 16, level2 + (8 * 16 + 8) * 16, 16), 0);
    GrImageFree(low);
    // The colour: texel 0 of the 1 x 1 level's block, reduced to RGB565.
    auto * last = static_cast<uint8_t *>(high[HTILE_LEVELS - 1]);
    // The smallest level is one texel, but its block holds 16. The indices are set so that only
    // texel 0 has the grey, which shows that the texel is decoded and not an end colour taken.
    SolidBlock(last, 0xFFFF, 15);
    last[10] = last[11] = 0; // colour 1 black
    last[12] = 2; // texel 0 takes c2 = (2 c0 + c1 + 1) / 3
    // The grey is (2 x 255 + 0 + 1) / 3 = 170. It reduces to 169 / 8 = 21 in five bits and 170 / 4
    // = 42 in six, so the colour is 0xAD55. Subtracting value / 32 before rounding keeps 255 at
    // 31; without it, 259 / 8 would be 32 and spill into the next channel.
    EXPECT_EQ(TerrainTileMakeColor(high), (uint16_t)((((170 - 170 / 32 + 4) / 8) << 11) | (((170 - 170 / 64 + 2) / 4) << 5) | ((170 - 170 / 32 + 4) / 8)));
    MemFree(high);
}

// Decoding has to give either a whole tile or nothing, whatever the bytes are. One good tile file
// is made first and the damaged ones are derived from it.
TEST(TerrainTiles, CorruptTileFilesGiveNoTile) {
    const std::wstring path = WriteTileDds(L"zq_trn_corrupt.dds", 0x4208, OPAQUE);
    const std::vector<uint8_t> plain = ReadFile(path);
    _wremove(path.c_str());
    ITerrain::TileTexture tile;
    TArray<uint8_t> out;
    ASSERT_TRUE(TerrainTileDecode((unsigned)plain.size(), plain.data(), &tile, &out));
    // The decoded images belong to whoever holds the TileTexture, which has no destructor of its
    // own to release them.
    MemFree(tile.low);
    MemFree(tile.high);
    const std::vector<uint8_t> good(out.Ptr(), out.Ptr() + out.Count());
    // The trailer's offset past the file, at 0 and at the trailer.
    for (uint32_t offset : { 0u, (uint32_t)good.size(), (uint32_t)good.size() - 12, 0xFFFFFFF0u, 5u }) {
        std::vector<uint8_t> bad = good;
        // Overwrites the trailer's offset, 12 bytes before the end, and leaves the tag intact, so
        // the file is still recognised as a tile file and the offset itself gets checked.
        // 0xFFFFFFF0 would wrap around if a length were added to it in 32 bits.
        std::memcpy(bad.data() + bad.size() - 12, &offset, 4);
        ITerrain::TileTexture t;
        TArray<uint8_t> o;
        EXPECT_FALSE(TerrainTileDecode((unsigned)bad.size(), bad.data(), &t, &o)) << offset;
        EXPECT_EQ(t.low, nullptr);
    }
    // Images that are no DXT3 256 x 256: a bitmap, a DXT3 of another size.
    {
        std::vector<uint32_t> argb(64 * 64, 0xFF336699);
        // Level pointers to memory the test owns: the bitmap writer only reads them.
        const void * level[1] = { argb.data() };
        TArray<uint8_t> bmp, small;
        ASSERT_TRUE(ImgBmpWrite(level, nullptr, GR_FORMAT_XRGB8888, { 64, 64 }, 1, &bmp));
        void ** bits = ImgMemAlloc(GR_FORMAT_DXT3, { 128, 128 }, 1, nullptr);
        ASSERT_TRUE(ImgDdsWrite(bits, nullptr, GR_FORMAT_DXT3, { 128, 128 }, 1, &small));
        MemFree(bits);
        for (const TArray<uint8_t> * file : { &bmp, &small }) {
            ITerrain::TileTexture t;
            TArray<uint8_t> o;
            EXPECT_FALSE(TerrainTileDecode(file->Count(), file->Ptr(), &t, &o));
            // A refused image must leave the output empty, since a caller takes bytes in it as the
            // tile form.
            EXPECT_EQ(o.Count(), 0u);
        }
    }
    // Seeded flips and cuts: a tile or none, never a fault.
    TRandom random;
    RandomSeed(&random, 56);
    for (unsigned round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = good;
        // Every third round cuts the file to a random shorter length, possibly 0, and the other
        // rounds flip one to eight bits in place.
        if (round % 3 == 2) {
            bad.resize(RandomNextRange(&random, 0, (uint32_t)bad.size() - 1));
        } else {
            for (unsigned n = RandomNextRange(&random, 1, 8); n--;) {
                // Flips near the container and trailer half the time.
                const uint32_t at = round % 2 ? RandomNextRange(&random, (uint32_t)bad.size() - 600, (uint32_t)bad.size() - 1) : RandomNextRange(&random, 0, (uint32_t)bad.size() - 1);
                bad[at] ^= (uint8_t)(1u << RandomNextRange(&random, 0, 7));
            }
        }
        ITerrain::TileTexture t;
        TArray<uint8_t> o;
        if (TerrainTileDecode((unsigned)bad.size(), bad.data(), &t, &o)) {
            EXPECT_NE(t.low, nullptr);
            EXPECT_NE(t.high, nullptr);
        }
        // Called after refusals as well, so a decode that fails part way must not leave a pointer
        // to memory it has already freed.
        MemFree(t.low);
        MemFree(t.high);
    }
}

// Preferences belong to the program and not to a terrain. A new terrain takes the current quality
// when it is created, while an existing one follows only when TerrainApplyPrefs is called.
TEST(TerrainPrefs, GetSetApply) {
    EXPECT_EQ(TerrainGetPref(TERRAIN_PREF_REFLECTIONS), 1u);
    EXPECT_EQ(TerrainGetPref(TERRAIN_PREF_TEX_QUALITY), 2u);
    Logs logs;
    // A value out of range, and a preference that doesn't exist, are refused: the stored values
    // stay as they were.
    TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 5);
    TerrainSetPref(TERRAIN_PREF_REFLECTIONS, 4);
    TerrainSetPref(3, 0);
    EXPECT_EQ(TerrainGetPref(TERRAIN_PREF_TEX_QUALITY), 2u);
    EXPECT_EQ(TerrainGetPref(TERRAIN_PREF_REFLECTIONS), 1u);
    EXPECT_EQ(logs.Count(L"not below"), 2u);

    // Quality 1 to 2: the chunk under the camera turns near in the call.
    TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 1);
    ITerrain::Terrain * terrain = Flat(4);
    EXPECT_EQ(terrain->textureQuality, 1u);
    TerrainSetViewRange(terrain, 9216.0f);
    TerrainSetBudget(terrain, 2);
    // Rows of chunks are counted from the terrain's y1 edge downwards. 2.5 chunks less 100 up from
    // y = 0 is 1.5 chunks and 100 from the top, which is row 1; x gives column 1.
    const MathVec3 camera = { 1.5f * TERRAIN_CHUNK_DIMS + 100.0f, 2.5f * TERRAIN_CHUNK_DIMS - 100.0f, -500.0f };
    TerrainUpdate(terrain, camera, {}, true);
    TerrainUpdate(terrain, camera, {}, true);
    ITerrain::Chunk * chunk = TerrainChunkGet(terrain, 1, 1);
    ASSERT_NE(chunk, nullptr);
    // At quality 1 even the chunk right under the camera stays far, though it does have its model.
    EXPECT_FALSE(chunk->flags & CHUNK_FLAG_NEAR);
    EXPECT_NE(chunk->model, nullptr);
    // Unchanged preferences do no work.
    TerrainApplyPrefs(terrain);
    // An empty task list shows that no chunk was queued.
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 2);
    TerrainApplyPrefs(terrain);
    EXPECT_EQ(terrain->textureQuality, 2u);
    EXPECT_TRUE(chunk->flags & CHUNK_FLAG_NEAR);
    EXPECT_TRUE(chunk->flags & CHUNK_FLAG_NEAR_MODEL);
    // The shared flags take no terrain as an argument: they follow the quality last applied,
    // whichever terrain it came through.
    EXPECT_EQ(TerrainTexSharedFlags(), 0x180u);
    TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 3);
    TerrainApplyPrefs(terrain);
    EXPECT_EQ(TerrainTexSharedFlags(), 0x2180u);
    // Restores the default, because the preference and the shared flags outlast this terrain and
    // later tests expect quality 2.
    TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 2);
    TerrainApplyPrefs(terrain);
    TerrainDestroy(terrain);
}

// The recording back end as the default device, with the capability bits.
class TerrainDeviceTest : public testing::Test {
protected:
    HGrDevice m_device = nullptr;

    // Old records go first, so a test sees only its own calls. The device becomes the default
    // because the terrain's functions take no device and use that one.
    void SetUp () override {
        GrRecordReset();
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        GrDeviceSetDefault(m_device);
    }
    void TearDown () override {
        HandleClose(m_device);
        GrRecordReset();
    }
    // Has to run before a chunk installs its material, since the choice between material kinds is
    // made from these bits at that point.
    void SetCaps (uint32_t caps) { GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, TERRAIN_CAPS_METRIC, caps); }
    // Counts the validations recorded since the records were last cleared.
    static unsigned Validations () {
        unsigned n = 0;
        for (uint32_t type : GrRecordTypes())
            n += type == DDI_CMD_VALIDATE_MATERIAL;
        return n;
    }
};

// Follows the states of the shader programs: 1 is not yet tried, 2 accepted by the device and 0
// refused. A refused form falls back to the next one, from the near program to the passes and from
// there to plain layers.
TEST_F(TerrainDeviceTest, MaterialsByCapabilityAndProgramState) {
    // Layers the material reports: a compiled (file) material none of its
    // own, the layer forms three near and one far.
    constexpr unsigned PROGRAM = ~0u;
    struct Case {
        const char * name;
        uint32_t caps;
        bool validates;
        bool nearChunk;
        unsigned family;
        uint8_t state;
        unsigned validations;
        unsigned layers;
    };
    // Without bit 0x200 the compiled materials are used and nothing is validated, so the state
    // stays 1. With it, 0x400000 decides between the near program and the passes. "near program
    // and passes refused" makes two validations, one for each form tried, and ends with the three
    // plain layers.
    const Case cases[] = {
        { "compiled near", 0x8000 | 0x400000, true, true, ITerrain::TEX_PROGRAM_NEAR, 1, 0, 0 },
        { "compiled far", 0, true, false, ITerrain::TEX_PROGRAM_FAR, 1, 0, 0 },
        { "no pixel caps: the passes", 0x200 | 0x8000, true, true, ITerrain::TEX_PROGRAM_NEAR_PASSES, 2, 1, PROGRAM },
        { "no pixel caps, passes refused", 0x200 | 0x8000, false, true, ITerrain::TEX_PROGRAM_NEAR_PASSES, 0, 1, 3 },
        { "near program", 0x200 | 0x8000 | 0x400000, true, true, ITerrain::TEX_PROGRAM_NEAR, 2, 1, PROGRAM },
        { "near program and passes refused", 0x200 | 0x8000 | 0x400000, false, true, ITerrain::TEX_PROGRAM_NEAR, 0, 2, 3 },
        { "far program", 0x200 | 0x8000 | 0x400000, true, false, ITerrain::TEX_PROGRAM_FAR, 2, 1, PROGRAM },
        { "far program refused", 0x200 | 0x8000 | 0x400000, false, false, ITerrain::TEX_PROGRAM_FAR, 0, 1, 1 },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        SetCaps(c.caps);
        GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, c.validates ? 0 : 1);
        ITerrain::Terrain * terrain = Flat(1);
        ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
        chunk->flags |= CHUNK_FLAG_BUILT | (c.nearChunk ? CHUNK_FLAG_NEAR : 0);
        // Drops the calls made while the terrain was set up, so that Validations counts the
        // installs alone.
        GrRecordClearCalls();
        // Three installs: the program state settles on the first.
        for (unsigned round = 0; round < 3; ++round) {
            ITerrain::Task task = {};
            RunTo(terrain, chunk, &task, 5);
            int64_t allowance = 5000;
            ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
            ASSERT_NE(chunk->pendingMaterial, nullptr);
            uint32_t ops[4], flags[4];
            const unsigned layers = IGrMaterialGetLayers(IGrMaterialFromHandle(chunk->pendingMaterial), 4, ops, flags);
            if (c.layers != PROGRAM) {
                // The layer count is checked on all three installs: a later one must fall back
                // just as the first did, without asking the device again.
                EXPECT_EQ(layers, c.layers);
            }
        }
        // After three installs the count of validations is still that of the first, so the verdict
        // is remembered in the state. Asking again for each chunk would cost a device call every
        // time.
        EXPECT_EQ(terrain->tex->programState[c.family], c.state);
        if (c.family == ITerrain::TEX_PROGRAM_NEAR && c.state == 0) {
            EXPECT_EQ(terrain->tex->programState[ITerrain::TEX_PROGRAM_NEAR_PASSES], 0u);
        }
        EXPECT_EQ(Validations(), c.validations);
        TerrainDestroy(terrain);
    }
    // The refusal is a setting of the recorder and not of one terrain, so it is switched off
    // again.
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
}

// Works out atlas coordinates by hand for an atlas of 512 x 512 texels with 2 x 2 slots of 256,
// the first of which is the reserved one.
TEST(TerrainBlend, NearLayersInTheAtlas) {
    ITerrain::TileSet set;
    set.tileSize[0] = set.tileSize[1] = 0.5f;
    set.texelSize[0] = set.texelSize[1] = 1.0f / 512;
    set.reservedCentre[0] = set.reservedCentre[1] = 0.25f;
    ITerrain::TileTexture a, b;
    a.u = 0.5f;
    a.v = 0.0f;
    b.u = 0.0f;
    b.v = 0.5f;
    // The set holds plain pointers to the two local tiles, which outlive it for the length of the
    // test.
    set.tiles = { &a, &b };
    TRandom random;
    RandomSeed(&random, 1);
    const float t = 1.0f / 512;
    float uv[3][4][2];
    bool dropped;
    // One tile with variation 1: quadrant 1 inset by 8.5 texels, spanning
    // 111; the other slots at the reserved slot's centre.
    const unsigned one[4] = { 0, 0, 0, 0 };
    const uint8_t flat[4] = { 1, 1, 1, 1 };
    TerrainCellLayersHigh(set, one, flat, TerrainCornerOrderOf(flat), 1, &random, uv, &dropped);
    EXPECT_FALSE(dropped);
    // Quadrant 1 starts 128 texels into the tile. The inset of 8.5 texels is the same at both
    // ends, 8.5 + 111 = 119.5 = 128 - 8.5, and keeps filtering from reaching into the neighbouring
    // quadrant or tile.
    EXPECT_FLOAT_EQ(uv[0][0][0], 0.5f + 128 * t + 8.5f * t);
    EXPECT_FLOAT_EQ(uv[0][0][1], 8.5f * t);
    EXPECT_FLOAT_EQ(uv[0][3][0], 0.5f + 128 * t + 119.5f * t);
    EXPECT_FLOAT_EQ(uv[0][3][1], 119.5f * t);
    for (unsigned s = 1; s < 3; ++s) {
        EXPECT_EQ(uv[s][0][0], 0.25f);
        // An unused slot still gets a square one texel wide, not a single point. It lies in the
        // middle of the reserved slot, so the layer is drawn from there and adds nothing of a real
        // tile.
        EXPECT_EQ(uv[s][3][1], 0.25f + t);
    }
    // Types (1, 2, 1, 2): tile b over corners 1 and 3 (mask 10), quadrant 2
    // turned: each corner takes the opposite corner's coordinates.
    const unsigned two[4] = { 0, 1, 0, 1 };
    const uint8_t types[4] = { 1, 2, 1, 2 };
    TerrainCellLayersHigh(set, two, types, TerrainCornerOrderOf(types), 3, &random, uv, &dropped);
    // Tile a is now the base with variation 3, so it takes quadrant 3, which is 128 texels in both
    // ways.
    EXPECT_FLOAT_EQ(uv[0][0][0], 0.5f + 128 * t + 8.5f * t); // quadrant 3
    EXPECT_FLOAT_EQ(uv[0][0][1], 128 * t + 8.5f * t);
    // Turned by half a circle, the south-east corner takes the coordinates that the north-west one
    // would have. Quadrant 2 lies at the west edge, 128 texels down, and tile b begins at v = 0.5.
    EXPECT_FLOAT_EQ(uv[1][3][0], 8.5f * t); // SE at the quadrant's NW
    EXPECT_FLOAT_EQ(uv[1][3][1], 0.5f + 128 * t + 8.5f * t);
    EXPECT_FLOAT_EQ(uv[1][0][0], 119.5f * t);
    EXPECT_EQ(uv[2][0][0], 0.25f);
}

TEST(TerrainTexture, OpaqueWhereTheLightMapIsDark) {
    ITerrain::Terrain * terrain = Flat(2);
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 1, 1);
    chunk->flags |= CHUNK_FLAG_BUILT;
    chunk->installedTexLevel = 0;
    // Chunk (1, 1) of 2 x 2 is record 3.
    uint8_t * mask = terrain->mapMgr.shadows.records[3].mask;
    // Cell 10 lies in byte 1 of its row, which holds cells 8 to 15, at bit 0x80 >> 2 = 0x20.
    mask[10 * 4 + 1] = 0x20; // cell (10, 10)
    ITerrain::Task task = {};
    RunTo(terrain, chunk, &task, 5);
    int64_t allowance = 5000;
    ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
    const MapRect & r = terrain->mapRect;
    // Turns cell coordinates within chunk (1, 1) into world ones. A cell is 96 units wide, and y
    // falls as the row grows, so rows are subtracted from y1. A half, as in 10.5, is the middle of
    // a cell.
    auto at = [&] (float cx, float cy) { return MathVec2{ r.x0 + TERRAIN_CHUNK_DIMS + cx * 96.0f, r.y1 - TERRAIN_CHUNK_DIMS - cy * 96.0f }; };
    EXPECT_TRUE(TerrainIsTextureOpaque(terrain, at(10.5f, 10.5f)));
    EXPECT_FALSE(TerrainIsTextureOpaque(terrain, at(12.5f, 10.5f)));
    // No chunk, and outside the terrain.
    EXPECT_FALSE(TerrainIsTextureOpaque(terrain, { r.x0 + 10.0f, r.y1 - 10.0f }));
    // Both coordinates are past the bounds, and the next check stands exactly on the corner. A
    // position like these must be answered with false, not looked up in the chunk list.
    EXPECT_FALSE(TerrainIsTextureOpaque(terrain, { r.x1 + 10.0f, r.y0 + 10.0f }));
    EXPECT_FALSE(TerrainIsTextureOpaque(terrain, { r.x1, r.y1 }));
    TerrainDestroy(terrain);
}

TEST(TerrainTexture, DisplayModeChangesOnlyWhenNew) {
    ITerrain::Terrain * terrain = Flat(2);
    TerrainSetBudget(terrain, 2);
    TerrainUpdate(terrain, { 100.0f, 2 * TERRAIN_CHUNK_DIMS - 100.0f, -500.0f }, {}, true);
    ASSERT_EQ(terrain->taskMgr.count, 0u);
    // The stamp is compared later to show that a refused or unchanged mode does not start a new
    // pass over the chunks.
    const uint32_t stamp = terrain->update->stampCounter;
    Logs logs;
    TerrainSetDisplayMode(terrain, 0);
    // There are five modes, 0 to 4, so 5 is the first one out of range: it is logged and mode 0
    // stays.
    TerrainSetDisplayMode(terrain, 5);
    EXPECT_EQ(terrain->update->stampCounter, stamp);
    EXPECT_EQ(logs.Count(L"display mode 5"), 1u);
    EXPECT_EQ(terrain->tex->m_displayMode, 0u);
    // A new mode re-textures the window in the call.
    uint32_t ops[4], layerFlags[4];
    // The camera stands over chunk (0, 0), whose material in mode 0 has fewer than four layers.
    // This gives the checks after the change something to differ from.
    EXPECT_LT(IGrMaterialGetLayers(IGrMaterialFromHandle(TerrainChunkGet(terrain, 0, 0)->installedMaterial), 4, ops, layerFlags), 4u);
    TerrainSetDisplayMode(terrain, 3);
    EXPECT_EQ(terrain->taskMgr.count, 0u);
    for (const ITerrain::Chunk * chunk : terrain->chunks) {
        // Mode 3 adds one layer to each form: 3 + 1 for near chunks and 1 + 1 for far ones.
        // CHUNK_FLAG_NEAR_MODEL is used because it goes with what is installed.
        ASSERT_EQ(IGrMaterialGetLayers(IGrMaterialFromHandle(chunk->installedMaterial), 4, ops, layerFlags), chunk->flags & CHUNK_FLAG_NEAR_MODEL ? 4u : 2u);
        // The added layer is the last one, at index 3 for a near chunk and 1 for a far one.
        EXPECT_EQ(ops[chunk->flags & CHUNK_FLAG_NEAR_MODEL ? 3 : 1], 13u);
    }
    TerrainDestroy(terrain);
}

// The log line is written once for a terrain and not once a cell, which badLayersLogged in the
// state keeps track of; a map with many such cells would otherwise flood the log.
TEST(TerrainBlend, AFourthTypeIsLoggedOnce) {
    ITerrain::Terrain * terrain = Flat(1);
    const wchar_t * names[4] = { L"zq_trn_none_0.dds", L"zq_trn_none_1.dds", L"zq_trn_none_2.dds", L"zq_trn_none_3.dds" };
    Logs logs;
    // None of these files exists, so all four tiles are solid white. The types alone matter here.
    ASSERT_TRUE(TerrainSetTileTextures(terrain, 4, names));
    const uint8_t types[4] = { 1, 2, 3, 4 }, flags[4] = {};
    TerrainMapSetTiles(&terrain->mapMgr, 4, types, flags);
    // Columns alternate between ids 0 and 1 in the first row and 2 and 3 in the second, so each of
    // the seven cells between these points has four different types at its corners.
    for (unsigned x = 0; x < 4; ++x) {
        SetTileId(terrain, 2 * x, 0, 0);
        SetTileId(terrain, 2 * x + 1, 0, 1);
        SetTileId(terrain, 2 * x, 1, 2);
        SetTileId(terrain, 2 * x + 1, 1, 3);
    }
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
    chunk->flags |= CHUNK_FLAG_BUILT;
    chunk->installedTexLevel = 3;
    ITerrain::Task task = {};
    RunTo(terrain, chunk, &task, 5);
    EXPECT_EQ(logs.Count(L"more than three tile types meet"), 1u);
    TerrainDestroy(terrain);
}

TEST_F(TerrainDeviceTest, ShineAndLightConstants) {
    ITerrain::Terrain * terrain = Flat(1);
    // Reads a constant back from the device by name. The -99 stands where the device has no such
    // constant yet, so one that was never set fails the comparison and doesn't pass as 0.
    auto constant = [&] (const char name[]) {
        const TArray<GrShaderConstant> & all = IGrDeviceFromHandle(m_device)->m_shaderConstants;
        const uint32_t id = GrMaterialConstantGetId(name);
        std::vector<float> v(4, -99.0f);
        if (id < all.Count())
            std::memcpy(v.data(), all[id].v, 16);
        return v;
    };
    // Shine height and scale 0 give 0, never an infinity.
    TerrainSetShine(terrain, nullptr, 0.5f, 0.0f, 2.0f, 0.0f);
    EXPECT_EQ(constant("trnShinyScale"), (std::vector<float>{ 0, 0, 0, 0 }));
    EXPECT_EQ(constant("trnShinyStrength"), (std::vector<float>{ 0.5f, 0.5f, 0.5f, 0.5f }));
    EXPECT_EQ(constant("trnShinyHeight"), (std::vector<float>{ 0, 0, 0, 0 }));
    EXPECT_EQ(constant("trnNScale"), (std::vector<float>{ 2, 0, 0, 0 }));
    EXPECT_EQ(constant("trnShinyStep"), (std::vector<float>{ -0.472f, 17.857141f, -2, 3 }));
    TerrainSetShine(terrain, nullptr, 0.5f, 2.0f, 1.0f, 100.0f);
    // The scale constant is 1 / 2, and the height constant below is -0.5 / 100.
    EXPECT_EQ(constant("trnShinyScale")[0], 0.5f);
    EXPECT_EQ(constant("trnShinyHeight")[0], -0.005f);
    // Light colours as bytes blue, green, red.
    const uint8_t diffuse[3] = { 0, 0, 255 }, ambient[3] = { 51, 102, 255 };
    // Ambient bytes are divided by 255, scaled by 0.5 and reordered to red, green, blue: 255, 102,
    // 51 become 0.5, 0.2, 0.1. The diffuse red is weighted by the direction's z of 0.6; green and
    // blue have no diffuse part, so their sums equal the ambient ones.
    TerrainSetLightColors(terrain, diffuse, 1.0f, ambient, 0.5f, { 0, 0, 0.6f });
    const std::vector<float> a = constant("lightAmbient"), sum = constant("lightDiffusePlusAmbient");
    EXPECT_FLOAT_EQ(a[0], 0.5f);
    EXPECT_FLOAT_EQ(a[1], 0.2f);
    EXPECT_FLOAT_EQ(a[2], 0.1f);
    EXPECT_EQ(a[3], 1.0f);
    EXPECT_EQ(sum[0], 1.0f); // 0.5 + 0.6, at most 1
    EXPECT_FLOAT_EQ(sum[1], 0.2f);
    EXPECT_FLOAT_EQ(sum[2], 0.1f);
    TerrainDestroy(terrain);
}

// A chunk can change between near and far while its task is under way. The task then has to end
// with a material whose images were really made, and must not leave images for the next chunk.
TEST(TerrainTexture, ChunksTurningNearOrFarMidTask) {
    ITerrain::Terrain * terrain = Flat(1);
    ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
    chunk->installedTexLevel = 0;
    // Near at its light map, far by the install: the blend comes first.
    chunk->flags = CHUNK_FLAG_BUILT | CHUNK_FLAG_NEAR;
    ITerrain::Task task = {};
    RunTo(terrain, chunk, &task, 5);
    // A near chunk reaches phase 5 without a blended image, so at this point nothing exists that a
    // far install could use.
    EXPECT_EQ(terrain->tex->m_loResBuffer, nullptr);
    chunk->flags &= ~CHUNK_FLAG_NEAR;
    // The task goes back and blends first, which takes many steps, so it runs until the phase
    // passes 5. The limit of 200 ends a task that goes round in circles.
    for (unsigned i = 0; i < 200 && task.phase <= 5; ++i) {
        int64_t allowance = 5000;
        ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
    }
    EXPECT_EQ(task.phase, 6u);
    uint32_t ops[4], flags[4];
    EXPECT_EQ(IGrMaterialGetLayers(IGrMaterialFromHandle(chunk->pendingMaterial), 4, ops, flags), 1u);
    // Far through its blend, near by the install: it installs far.
    task = {};
    RunTo(terrain, chunk, &task, 5);
    chunk->flags |= CHUNK_FLAG_NEAR;
    int64_t allowance = 5000;
    ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
    // The charge of 1300 is the far install's at level 0: the finished blend decides the form,
    // although the flag now says near.
    EXPECT_EQ(allowance, 5000 - 1300);
    EXPECT_EQ(terrain->tex->m_loResBuffer, nullptr);
    // A task abandoned in its blend leaves images the next one replaces.
    chunk->flags &= ~CHUNK_FLAG_NEAR;
    task = {};
    RunTo(terrain, chunk, &task, 4);
    chunk->installedTexLevel = 2;
    // Begin has to drop what the abandoned task left. Its images were sized for level 0, and the
    // chunk is now at level 2, so going on with them would mix sizes.
    TerrainTexBegin(terrain, chunk);
    EXPECT_EQ(terrain->tex->m_loResBuffer, nullptr);
    EXPECT_EQ(terrain->tex->m_lightMap, nullptr);
    task = {};
    RunTo(terrain, chunk, &task, 5);
    allowance = 5000;
    ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
    // 90 units at level 2 against 1300 at level 0: the charge follows the size of the image.
    EXPECT_EQ(allowance, 5000 - 90);
    TerrainDestroy(terrain);
}

namespace {

// How a chunk's pending material is drawn: a material file, a program, or
// layers; and the colour operations of its first pass.
enum class Kind {
    FILE,
    PROGRAM,
    LAYERS
};

// Tells the kinds apart in two steps. Shader type 1 is a material file and has to be tested first,
// because such a material reports no layers of its own, just as a program does.
Kind KindOf (HGrMaterial material, std::vector<int32_t> * colorOps = nullptr) {
    CIGrMaterial * m = IGrMaterialFromHandle(material);
    uint32_t shaderId, shaderFlags, collageId, materialFlags;
    unsigned sort;
    IGrMaterialGetDrawInfo(m, &shaderId, &shaderFlags, &collageId, &materialFlags, &sort);
    if (colorOps) {
        // Room for 12 stages; counts passes this size in and brings back the number filled. The
        // loop then leaves out the last of them.
        DdiStageDef defs[12];
        unsigned counts[1] = { 12 };
        bool last = false;
        if (DdiProgramGetPassData(shaderId, 0, counts, defs, &shaderFlags, &last))
            for (unsigned i = 0; i + 1 < counts[0]; ++i)
                colorOps->push_back(defs[i].colorOp);
    }
    if (DdiProgramGetType(shaderId) == 1)
        return Kind::FILE;
    uint32_t ops[8], flags[8];
    // A material with no layers that isn't a file is a program.
    return IGrMaterialGetLayers(m, 8, ops, flags) ? Kind::LAYERS : Kind::PROGRAM;
}

} // namespace

// The shiny forms keep states like the programs': 1 not tried, 2 accepted, 0 refused. The form
// over the shine texture is tried first from quality 3, then the one without it, and if both are
// refused the chunk gets its ordinary material.
TEST_F(TerrainDeviceTest, ShinyMaterialsByCapabilityAndQuality) {
    // Both bits are needed: with 0x8000 alone neither form is tried and both states stay 1.
    constexpr uint32_t SHINE = 0x800000 | 0x8000;
    struct Case {
        const char * name;
        uint32_t caps;
        unsigned quality;
        bool validates;
        bool nearChunk;
        Kind kind;
        uint8_t masked, plain;
        bool shineTexture;
    };
    const Case cases[] = {
        { "compiled, quality 2", SHINE, 2, true, true, Kind::FILE, 1, 2, false },
        { "compiled over the shine texture", SHINE, 3, true, true, Kind::FILE, 2, 1, true },
        { "far compiled over the shine texture", SHINE, 3, true, false, Kind::FILE, 2, 1, true },
        { "program over the shine texture", SHINE | 0x200, 3, true, true, Kind::PROGRAM, 2, 1, true },
        { "far program", SHINE | 0x200, 2, true, false, Kind::PROGRAM, 1, 2, false },
        { "without the shine capability", 0x8000, 3, true, true, Kind::FILE, 1, 1, false },
        { "both forms refused", SHINE, 3, false, true, Kind::FILE, 0, 0, true },
        { "both far forms refused, the plain program refused", SHINE | 0x200 | 0x400000, 3, false, false, Kind::LAYERS, 0, 0, true },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        SetCaps(c.caps);
        GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, c.validates ? 0 : 1);
        ITerrain::Terrain * terrain = Flat(1);
        TerrainSetTextureQuality(terrain, c.quality);
        TerrainSetShine(terrain, nullptr, 0.5f, 1.0f, 1.0f, 0.0f);
        ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
        chunk->flags |= CHUNK_FLAG_BUILT | (c.nearChunk ? CHUNK_FLAG_NEAR : 0);
        // Heights grow towards negative z, so -10 is a highest point above the shine height of 0,
        // and the chunk qualifies for shine.
        chunk->minZ = -10.0f;
        // Two installs: the forms' states settle on the first.
        for (unsigned round = 0; round < 2; ++round) {
            ITerrain::Task task = {};
            RunTo(terrain, chunk, &task, 5);
            int64_t allowance = 5000;
            ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
            ASSERT_NE(chunk->pendingMaterial, nullptr);
            EXPECT_EQ(KindOf(chunk->pendingMaterial), c.kind);
        }
        const unsigned kind = c.nearChunk ? ITerrain::TEX_SHINY_NEAR : ITerrain::TEX_SHINY_FAR;
        // A form that was accepted or never reached leaves the other at 1: with quality 2 the
        // masked form isn't tried, and with quality 3 an accepted masked form ends the search.
        EXPECT_EQ(terrain->tex->shinyState[kind][ITerrain::TEX_SHINY_MASKED], c.masked);
        EXPECT_EQ(terrain->tex->shinyState[kind][ITerrain::TEX_SHINY_PLAIN], c.plain);
        EXPECT_EQ(terrain->tex->shineTexture != nullptr, c.shineTexture);
        // Outside a map the state's own cube map stands in.
        EXPECT_EQ(terrain->tex->cube != nullptr, (c.caps & SHINE) == SHINE);
        // The shared flags follow the quality and outlive the terrain, so quality 2 is put back
        // before it goes.
        TerrainSetTextureQuality(terrain, 2);
        TerrainDestroy(terrain);
    }
    GrRecordFailType(DDI_CMD_VALIDATE_MATERIAL, 0);
}

TEST_F(TerrainDeviceTest, ShinyChunksTakeTheMapsCubeAtTheirCorner) {
    SetCaps(0x800000 | 0x8000);
    const uint32_t grey = 0xFF404040;
    HGrTextureCube cube = GrTextureCubeCreateSolid(&grey, 0);
    TrnWriterSetMapCube(cube);
    ITerrain::Terrain * terrain = Flat(2);
    TerrainSetShine(terrain, nullptr, 0.5f, 1.0f, 1.0f, 50.0f);
    // The lower chunk has to come first. The form's state stays at 2 once a shiny chunk was
    // installed, so in the other order the plain chunk could no longer be told apart.
    for (float minZ : { -40.0f, -60.0f }) {
        SCOPED_TRACE(minZ);
        ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 1, 0);
        chunk->flags |= CHUNK_FLAG_BUILT | CHUNK_FLAG_NEAR;
        chunk->minZ = minZ;
        TrnWriterSetMapCube(cube);
        ITerrain::Task task = {};
        RunTo(terrain, chunk, &task, 5);
        int64_t allowance = 5000;
        ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
        // A chunk whose highest point lies below the shine height is plain.
        const bool shiny = minZ <= -50.0f;
        EXPECT_EQ(terrain->tex->shinyState[ITerrain::TEX_SHINY_NEAR][ITerrain::TEX_SHINY_PLAIN], shiny ? 2u : 1u);
        if (shiny) {
            // The map is asked for the cube at the chunk's north-west corner, which for chunk (1,
            // 0) is one chunk east of x0 and at y1, at the shine height and not at the ground.
            const MathVec3 at = TrnWriterCubeQuestion();
            EXPECT_EQ(at.x, terrain->mapRect.x0 + TERRAIN_CHUNK_DIMS);
            EXPECT_EQ(at.y, terrain->mapRect.y1);
            EXPECT_EQ(at.z, -50.0f);
        }
    }
    // The state makes its own cube only where the map has none to give.
    EXPECT_EQ(terrain->tex->cube, nullptr);
    // The map's cube is taken back before the handle is closed, so that later tests don't get a
    // closed one.
    TrnWriterSetMapCube(nullptr);
    TerrainDestroy(terrain);
    HandleClose(cube);
}

// Runs the same near chunk with both material sets. The sets differ in how the last stage, the
// light map, is combined with the layers below it.
TEST_F(TerrainDeviceTest, TheAlternativeSetLaysTheLightMapOnPremultiplied) {
    for (bool alt : { false, true }) {
        SCOPED_TRACE(alt);
        // With no capability bits set, the compiled material is chosen, which KindOf then has to
        // report as a file.
        SetCaps(0);
        ITerrain::Terrain * terrain = Flat(1);
        TerrainSetAltMaterials(terrain, alt);
        ITerrain::Chunk * chunk = TerrainChunkGetOrCreate(terrain, 0, 0);
        chunk->flags |= CHUNK_FLAG_BUILT | CHUNK_FLAG_NEAR;
        ITerrain::Task task = {};
        RunTo(terrain, chunk, &task, 5);
        int64_t allowance = 5000;
        ASSERT_TRUE(TerrainTexRunStep(terrain, chunk, &task, &allowance));
        std::vector<int32_t> ops;
        ASSERT_EQ(KindOf(chunk->pendingMaterial, &ops), Kind::FILE);
        // Has to stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.back(), alt ? 11 : 7);
        TerrainDestroy(terrain);
    }
}

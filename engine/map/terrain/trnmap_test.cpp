/*
 * Checks where map samples end up and how shadow bitmaps are packed. The grid and map tests fill
 * their input with counted values, so that a sample in the wrong place shows by its value. The
 * shadow tests go from single rows of runs, good and bad, to a whole store that is read from cut
 * and complete data and written back.
 */
#include "engine/map/terrain/trnlocal.h"

#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

TEST(TerrainTileGrid, EverySampleHasItsOwnPlace) {
    // Covers a single tile, a large square and a width of 33 tiles with a different height, where
    // swapped tile counts would show.
    for (unsigned w : { 32u, 1024u, 1056u }) {
        SCOPED_TRACE(w);
        const unsigned h = w == 1056 ? 64 : w;
        TileGrid grid;
        TileGridInit(&grid, w, h, 4);
        EXPECT_EQ(grid.tilesX, w / 32 + 1);
        EXPECT_EQ(grid.tilesY, h / 32 + 1);
        std::set<const void *> seen;
        for (unsigned y = 0; y <= h; ++y) {
            for (unsigned x = 0; x <= w; ++x) {
                auto * p = static_cast<float *>(TileGridAt(grid, x, y, 4));
                // A value other than 0 here means an earlier sample was written to the same place.
                // Sample (0, 0) itself stores 0, so the set of addresses below is needed as well.
                ASSERT_EQ(*p, 0.0f);
                *p = (float)(y * 5000 + x);
                ASSERT_TRUE(seen.insert(p).second) << x << "," << y;
            }
        }
        // The iterator and the addressing rule agree.
        for (unsigned y : { 0u, 31u, 32u, h }) {
            // 31 and 32 lie on either side of a tile border, and w is the extra column.
            for (unsigned x : { 0u, 31u, 32u, w }) {
                TileGridIter it = {};
                it.grid = &grid;
                TileGridIterSeek(&it, x, y);
                EXPECT_EQ(*it.cur, (float)(y * 5000 + x));
                // Tiles go row by row, and so do the samples in a tile: (33, 1) is tile 1, element
                // 1 * 32 + 1 = 33.
                const float * tile = static_cast<const float *>(grid.tiles[(y / 32) * grid.tilesX + x / 32]);
                EXPECT_EQ(tile[(y % 32) * 32 + x % 32], (float)(y * 5000 + x));
            }
        }
        TileGridFree(&grid);
    }
}

namespace {

std::vector<uint8_t> Compress (const std::vector<uint8_t> & image, unsigned rows) {
    std::vector<uint8_t> out(4 * TERRAIN_SHADOW_BYTES);
    const unsigned n = TerrainShadowCompress(image.data(), rows, TERRAIN_SHADOW_BITS, TERRAIN_SHADOW_STRIDE, out.data(), (unsigned)out.size());
    out.resize(n);
    return out;
}

} // namespace

TEST(TerrainShadow, RowsCompressToRuns) {
    struct Case {
        const char * name;
        unsigned clearBits; // leading clear bits, then set bits to the end
        std::vector<uint8_t> expect;
    };
    // Runs alternate between clear and set, starting with clear. A byte of 255 stands for 254 bits
    // with the same run going on, so 255, 18 is 272 clear bits, while 254, 18 changes over after
    // 254. A row that starts set needs a clear run of 0 first.
    const Case cases[] = {
        { "all clear", 272, { 255, 18 } },
        { "all set", 0, { 0, 255, 18 } },
        { "254 clear then set", 254, { 254, 18 } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> row(TERRAIN_SHADOW_STRIDE, 0);
        // The first bit of a row is the top bit of its byte: bit 254 is mask 0x02 of byte 31.
        for (unsigned i = c.clearBits; i < 272; ++i)
            row[i / 8] |= (uint8_t)(0x80 >> (i % 8));
        EXPECT_EQ(Compress(row, 1), c.expect);
        // Starts from a pattern that no case expects, so the decoder has to write the clear bytes
        // as well as the set ones.
        std::vector<uint8_t> back(TERRAIN_SHADOW_STRIDE, 0xCC);
        unsigned used;
        ASSERT_TRUE(TerrainShadowDecompress(c.expect.data(), (unsigned)c.expect.size(), 1, 272, TERRAIN_SHADOW_STRIDE, back.data(), &used));
        EXPECT_EQ(used, c.expect.size());
        EXPECT_EQ(back, row);
    }
    std::vector<uint8_t> clear(TERRAIN_SHADOW_BYTES, 0);
    // Runs don't carry over from row to row: 272 clear rows take two bytes each.
    EXPECT_EQ(Compress(clear, 272).size(), 544u);
}

TEST(TerrainShadow, RowsThatDoNotAddUpFail) {
    std::vector<uint8_t> row(TERRAIN_SHADOW_STRIDE, 0xCC);
    unsigned used;
    // 254 + 19 = 273: the run past the row is refused and nothing of it lands.
    const uint8_t over[] = { 255, 19 };
    EXPECT_FALSE(TerrainShadowDecompress(over, 2, 1, 272, TERRAIN_SHADOW_STRIDE, row.data(), &used));
    // 254 + 17 = 271, one bit short of the row when the input ends.
    const uint8_t shortRow[] = { 255, 17 };
    EXPECT_FALSE(TerrainShadowDecompress(shortRow, 2, 1, 272, TERRAIN_SHADOW_STRIDE, row.data(), &used));
    // Bytes past a complete row are the next row's.
    const uint8_t two[] = { 255, 18, 0, 255, 18 };
    std::vector<uint8_t> rows(2 * TERRAIN_SHADOW_STRIDE);
    ASSERT_TRUE(TerrainShadowDecompress(two, 5, 2, 272, TERRAIN_SHADOW_STRIDE, rows.data(), &used));
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[TERRAIN_SHADOW_STRIDE], 0xFF);
    // The same bytes read as a single row: decoding stops after 255, 18, and used tells the caller
    // where the next row starts.
    ASSERT_TRUE(TerrainShadowDecompress(two, 5, 1, 272, TERRAIN_SHADOW_STRIDE, rows.data(), &used));
    EXPECT_EQ(used, 2u);
}

TEST(TerrainShadow, StoreReadsWholeChunksOrNothing) {
    ITerrain::ShadowStore store;
    TerrainShadowInit(&store, 2, 1);
    std::vector<uint8_t> body;
    for (unsigned c = 0; c < 2; ++c) {
        const uint32_t n = 3;
        // The length goes in with the machine's own byte order, as TerrainShadowRead copies it
        // out.
        body.insert(body.end(), reinterpret_cast<const uint8_t *>(&n), reinterpret_cast<const uint8_t *>(&n) + 4);
        body.insert(body.end(), { (uint8_t)(10 + c), 20, 30 });
        body.insert(body.end(), TERRAIN_SHADOW_MASK_BYTES, (uint8_t)(c + 1));
    }
    // Steps of 7 cut the data at many places in both entries, and each cut is shorter than the
    // whole. A cut inside chunk 1 matters most: chunk 0 is complete by then and still must not be
    // stored.
    for (size_t cut = 0; cut < body.size(); cut += 7) {
        const uint8_t * p = body.data();
        ASSERT_FALSE(TerrainShadowRead(&store, &p, body.data() + cut)) << cut;
        EXPECT_EQ(store.m_shadowData.Count(), 0u);
        EXPECT_EQ(p, body.data());
    }
    // A length past the range is refused before anything is appended.
    std::vector<uint8_t> huge = body;
    const uint32_t n = 0x7FFFFFFF;
    std::memcpy(huge.data(), &n, 4);
    const uint8_t * p = huge.data();
    EXPECT_FALSE(TerrainShadowRead(&store, &p, huge.data() + huge.size()));
    p = body.data();
    ASSERT_TRUE(TerrainShadowRead(&store, &p, body.data() + body.size()));
    EXPECT_EQ(p, body.data() + body.size());
    EXPECT_EQ(store.records[1].bytes, 3u);
    // Chunk 1's bytes follow the three of chunk 0, and its first byte is 10 + 1.
    EXPECT_EQ(store.m_shadowData[store.records[1].offset], 11);
    EXPECT_EQ(store.records[1].mask[0], 2);
    TArray<uint8_t> out;
    TerrainShadowWrite(store, &out);
    ASSERT_EQ(out.Count(), body.size());
    EXPECT_EQ(std::memcmp(out.Ptr(), body.data(), body.size()), 0);
    TerrainShadowFree(&store);
}

TEST(TerrainMap, ChunkBoundsTakeTheRepeatedEdges) {
    ITerrain::MapMgr map;
    TerrainMapInit(&map, 64, 32);
    ASSERT_EQ(map.bounds.Count(), 2u);
    // In chunk order: chunk 0 holds 0 to 1023 and chunk 1 holds 1000 to 2023.
    std::vector<float> heights(64 * 32);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < 1024; ++i)
            heights[c * 1024 + i] = (float)(c * 1000 + i);
    // Column 63 (chunk 1's column 31) of row 31 is the largest and the
    // repeated edges carry it into column 64 and row 32.
    TerrainMapLoadHeights(&map, reinterpret_cast<const uint8_t *>(heights.data()));
    EXPECT_EQ(TerrainMapHeight(map, 64, 5), TerrainMapHeight(map, 63, 5));
    EXPECT_EQ(TerrainMapHeight(map, 10, 32), TerrainMapHeight(map, 10, 31));
    EXPECT_EQ(TerrainMapHeight(map, 64, 32), TerrainMapHeight(map, 63, 31));
    EXPECT_EQ(map.bounds[1].min, 1000.0f);
    EXPECT_EQ(map.bounds[1].max, 2023.0f);
    EXPECT_EQ(map.bounds[0].min, 0.0f);
    // This is 1992, above chunk 0's own largest height of 1023, so bounds that stopped at column
    // 31 would fail here.
    EXPECT_EQ(map.bounds[0].max, 1000.0f + 31 * 32); // column 32 is chunk 1's column 0
    TerrainMapFree(&map);
}

TEST(TerrainMap, VariationMapGoesIntoRows) {
    ITerrain::MapMgr map;
    TerrainMapInit(&map, 64, 32);
    // 512 bytes in all: 256 to a chunk, in 32 rows of 8.
    std::vector<uint8_t> chunked(64 * 32 / 4);
    for (size_t i = 0; i < chunked.size(); ++i)
        chunked[i] = (uint8_t)i;
    TerrainMapLoadVariation(&map, chunked.data());
    // Chunk 1, row 2, byte 3 lands in row 2 at byte 8 + 3.
    EXPECT_EQ(map.variation[2 * 16 + 11], chunked[256 + 2 * 8 + 3]);
    TerrainMapFree(&map);
}

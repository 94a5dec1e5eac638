// The blend of tile textures where tile ids meet: corner orders, cell
// layers, the far chunks' DXT1 image blended block by block and its mips,
// the near chunks' atlas layers, and relighting.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/services/recread.h"

#include <cstring>
#include <vector>

using ITerrain::Chunk;
using ITerrain::Task;
using ITerrain::Terrain;
using ITerrain::TexState;

// Indexed by a layer's corner mask: one or two atlas quadrants whose shapes together cover those
// corners, -1 for none. Values 4 to 7 are quadrants 0 to 3 turned by half a turn, so mask 8 uses
// quadrant 3 and mask 1, the opposite corner, uses 7. Diagonal and three-corner masks need two
// entries: mask 7 is { 2, 1 }, the shapes of masks 5 and 2. TerrainCellLayersHigh does not reach
// rows 0 and 15, as an upper layer has at least one corner and lacks the base corner.
const int8_t TERRAIN_SHAPES[16][2] = {
    { 4, 0 },
    { 7, -1 },
    { 1, -1 },
    { 4, -1 },
    { 5, -1 },
    { 2, -1 },
    { 5, 1 },
    { 2, 1 },
    { 3, -1 },
    { 7, 3 },
    { 6, -1 },
    { 4, 3 },
    { 0, -1 },
    { 0, 7 },
    { 0, 1 },
    { 6, 2 },
};

namespace {

// Blend levels: blocks a cell side, cell rows a step.
constexpr unsigned BAND_ROWS[TILE_LEVELS] = { 1, 4, 16, 32 };
// Blocks in one row of cells: at level 0 a cell is 8 x 8 blocks, and 32 cells make 2048. These
// figures rest on a chunk being 32 cells wide and change with it.
constexpr unsigned BAND_AREA[TILE_LEVELS] = { 2048, 512, 128, 32 };
// Cost for 1024 blocks. The higher figures at the smaller levels are multiplied by more rows a
// step in TerrainBlendLowStep.
constexpr unsigned BAND_COST[TILE_LEVELS] = { 700, 748, 983, 1147 };
constexpr int64_t MIPS_COST = 265;
// Sits above the level byte (bits 8 to 15) and the row byte (bits 0 to 7) of the step word, so a
// started blend at level 0, row 0 still differs from a word of 0.
constexpr uint32_t BLEND_STARTED = 0x10000;

// Channels stay in 5-6-5 units, r and b 0 to 31 and g 0 to 63, through decoding, blending and
// encoding, so no step has to widen and round them again.
struct Rgb {
    int r;
    int g;
    int b;
};

Rgb Unpack565 (unsigned c) {
    return { (int)(c >> 11) & 31, (int)(c >> 5) & 63, (int)c & 31 };
}

// Nothing is masked: a channel over its range would spill into its neighbour's bits.
unsigned Pack565 (int r, int g, int b) {
    return (unsigned)(r << 11 | g << 5 | b);
}

// Writes byte by byte, low byte first, so neither the host's byte order nor the alignment of the
// target matters.
void Write16 (uint8_t * p, unsigned v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void Write32 (uint8_t * p, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

// The 16 texels of a colour half (four-colour form) in 5-6-5 units.
void DecodeColor (const uint8_t * half, Rgb texels[16]) {
    const RecordReader r = { half, half + 8 };
    const Rgb c0 = Unpack565(r.At<uint16_t>(0)), c1 = Unpack565(r.At<uint16_t>(2));
    // The two middle colours are thirds of the way, rounded to nearest: channels 31 and 0 give (62
    // + 1) / 3 = 21 and (31 + 1) / 3 = 10. The order of c0 and c1 is not looked at, so a block is
    // read as four colours even when c0 is not the greater.
    const Rgb palette[4] = {
        c0,
        c1,
        { (2 * c0.r + c1.r + 1) / 3, (2 * c0.g + c1.g + 1) / 3, (2 * c0.b + c1.b + 1) / 3 },
        { (c0.r + 2 * c1.r + 1) / 3, (c0.g + 2 * c1.g + 1) / 3, (c0.b + 2 * c1.b + 1) / 3 },
    };
    const uint32_t indices = r.At<uint32_t>(4);
    for (unsigned i = 0; i < 16; ++i)
        texels[i] = palette[(indices >> (2 * i)) & 3];
}

// Explicit 4-bit alpha, low nibble first: texel 5 is the high nibble of byte 2.
unsigned Alpha (const uint8_t * block, unsigned i) {
    return (block[i / 2] >> ((i & 1) * 4)) & 15;
}

// 1 all 15, 0 all 0, 2 mixed.
unsigned AlphaKind (const uint8_t * block) {
    // A missing layer counts as wholly transparent, which lets the callers pass null for an absent
    // tile.
    if (!block)
        return 0;
    bool all15 = true, all0 = true;
    for (unsigned i = 0; i < 8; ++i) {
        all15 = all15 && block[i] == 0xFF;
        all0 = all0 && block[i] == 0;
    }
    return all15 ? 1 : (all0 ? 0 : 2);
}

void Blend (const uint8_t * const layers[], unsigned count, uint8_t out[8]) {
    uint8_t texels[16][3];
    TerrainBlendTexels(layers, count, texels);
    TerrainEncodeDxt1(texels, out);
}

} // namespace

// Lays the layers over each other from the bottom up. layers[0] must not be null and its alpha is
// ignored; upper layers that are null or wholly transparent are passed over. Blocks are 16 bytes,
// alpha in the first 8 and colour in the last 8. The result is in 5-6-5 units, as
// TerrainEncodeDxt1 takes it.
void TerrainBlendTexels (const uint8_t * const layers[], unsigned count, uint8_t out[16][3]) {
    Rgb texels[16];
    DecodeColor(layers[0] + 8, texels);
    for (unsigned l = 1; l < count; ++l) {
        if (!layers[l] || !AlphaKind(layers[l]))
            continue;
        Rgb over[16];
        DecodeColor(layers[l] + 8, over);
        for (unsigned i = 0; i < 16; ++i) {
            // Times 17 spreads 0..15 over 0..255 exactly, 15 becoming 255.
            const int a = (int)Alpha(layers[l], i) * 17;
            // 258 / 65536 stands in for a division by 255, a little high so that truncation does
            // not lose a unit: two equal values of 63 give 16065 * 258 >> 16 = 63. Alpha 8 (136)
            // of 31 over 0 gives 4216 * 258 >> 16 = 16. Results stay within the channel's range,
            // which Pack565 relies on.
            auto mix = [a] (int n, int o) { return ((a * n + (255 - a) * o) * 258) >> 16; };
            texels[i] = { mix(over[i].r, texels[i].r), mix(over[i].g, texels[i].g), mix(over[i].b, texels[i].b) };
        }
    }
    for (unsigned i = 0; i < 16; ++i) {
        out[i][0] = (uint8_t)texels[i].r;
        out[i][1] = (uint8_t)texels[i].g;
        out[i][2] = (uint8_t)texels[i].b;
    }
}

namespace {

// Two bits a cell, four cells a byte, lowest bits first: cell x = 5 is bits 2 and 3 of byte 1 in
// its row. Cells outside the map give 0, which TerrainBaseQuadrant takes as "draw one".
unsigned VariationAt (const ITerrain::MapMgr & map, unsigned x, unsigned y) {
    const unsigned rowBytes = map.dims[0] / 4;
    if (x >= map.dims[0] || y >= map.dims[1])
        return 0;
    return (map.variation[y * rowBytes + x / 4] >> ((x % 4) * 2)) & 3;
}

// The tile ids and types of a cell's corners; an id past the tile set is
// tile 0.
void CellCorners (Terrain * terrain, unsigned x, unsigned y, unsigned ids[4], uint8_t types[4]) {
    ITerrain::MapMgr & map = terrain->mapMgr;
    const unsigned tiles = terrain->tex ? (unsigned)terrain->tex->tileSet.tiles.size() : 0;
    // Corner k has its x offset in bit 0 and its y offset in bit 1. The corner masks, the packed
    // orders and the vertex order all count corners this way. The last cells of a chunk read ids
    // from the next chunk's first row or column.
    static const unsigned s_offsets[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    for (unsigned k = 0; k < 4; ++k) {
        unsigned id = TerrainMapTileId(&map, x + s_offsets[k][0], y + s_offsets[k][1]);
        // With no texture state the tile count is 0, so each corner falls back to id 0.
        if (id >= tiles)
            id = 0;
        ids[k] = id;
        types[k] = id < map.GetTileCount() ? map.tileTypes[id] : 0;
    }
}

// The seed depends on the chunk's coordinates alone, chunk (2, 3) giving 0x20003, so each pass
// over the chunk repeats the same draws. Far levels and near layers thus choose the same base
// quadrant for a cell.
void Reseed (TexState * tex, const Chunk & chunk) {
    RandomSeed(&tex->random, chunk.coord[0] << 16 ^ chunk.coord[1]);
}

void LogDropped (TexState * tex, unsigned x, unsigned y) {
    if (tex->badLayersLogged)
        return;
    tex->badLayersLogged = true;
    LogMsg(2, "Terrain: more than three tile types meet at cell (%u, %u); the upper ones are left out", x, y);
}

} // namespace

// Sorts the four corners by type with six comparisons and packs their numbers two bits each,
// lowest type in the low bits. Four equal types give 0, 1, 2, 3, or 0xE4. Equal types need not
// come out in corner order: { 5, 2, 5, 2 } gives 1, 3, 2, 0. As a layer takes its tile id from the
// first corner of its type, changing a strict comparison can change which tile is shown.
uint8_t TerrainCornerOrderOf (const uint8_t t[4]) {
    unsigned lo1 = 0, hi1 = 1;
    if (t[1] < t[0]) {
        lo1 = 1;
        hi1 = 0;
    }
    unsigned lo2 = lo1, mid = 2;
    if (t[2] < t[lo1]) {
        lo2 = 2;
        mid = lo1;
    }
    unsigned lowest = lo2, a = 3;
    if (t[3] < t[lo2]) {
        lowest = 3;
        a = lo2;
    }
    unsigned b = hi1, c = mid;
    if (t[mid] < t[hi1]) {
        b = mid;
        c = hi1;
    }
    unsigned second = b, rest = a;
    if (t[a] < t[b]) {
        second = a;
        rest = b;
    }
    unsigned third = c, highest = rest;
    if (t[rest] < t[c]) {
        third = rest;
        highest = c;
    }
    return (uint8_t)(lowest | second << 2 | third << 4 | highest << 6);
}

// Keeps the orders of one chunk at a time. The coordinates are the whole key: a change of tile ids
// or types within that chunk does not refill the table while cornerCoord still matches.
void TerrainCornerOrder (Terrain * terrain, uint32_t cx, uint32_t cy) {
    TexState * tex = terrain->tex;
    if (tex->cornerCoord[0] == (int32_t)cx && tex->cornerCoord[1] == (int32_t)cy)
        return;
    for (unsigned r = 0; r < TERRAIN_CHUNK_SIZE; ++r) {
        for (unsigned c = 0; c < TERRAIN_CHUNK_SIZE; ++c) {
            unsigned ids[4];
            uint8_t types[4];
            CellCorners(terrain, cx * TERRAIN_CHUNK_SIZE + c, cy * TERRAIN_CHUNK_SIZE + r, ids, types);
            tex->cornerOrder[r * TERRAIN_CHUNK_SIZE + c] = TerrainCornerOrderOf(types);
        }
    }
    tex->cornerCoord[0] = (int32_t)cx;
    tex->cornerCoord[1] = (int32_t)cy;
}

// Turns the sorted corners into at most three layers, one a type, lowest type first. The base
// covers the whole cell with mask 15; an upper layer's mask holds the corners of its type. Types {
// 1, 2, 2, 3 } in order 0, 1, 2, 3 give masks 15, 6 and 8.
unsigned TerrainCellLayers (const unsigned ids[4], const uint8_t types[4], uint8_t order, TerrainCellLayer layers[3], bool * dropped) {
    unsigned sorted[4];
    for (unsigned i = 0; i < 4; ++i)
        sorted[i] = (order >> (2 * i)) & 3;
    const unsigned base = sorted[0];
    layers[0] = { ids[base], 15 };
    unsigned count = 1;
    *dropped = false;
    for (unsigned i = 1; i < 4; ++i) {
        const unsigned corner = sorted[i];
        if (types[corner] == types[base])
            continue;
        // Equal types are neighbours in the sorted order, so looking at the previous corner is
        // enough to gather a type into one layer. The id of its first corner stands for them all.
        if (count > 1 && types[corner] == types[sorted[i - 1]]) {
            layers[count - 1].mask |= 1u << corner;
            continue;
        }
        // Reached only when all four types differ; the highest type is the one left out.
        if (count == 3) {
            *dropped = true;
            break;
        }
        layers[count++] = { ids[corner], 1u << corner };
    }
    return count;
}

unsigned TerrainBaseQuadrant (TRandom * random, unsigned variation) {
    // The draw is made even when the map sets a variation. One draw a cell keeps the sequence in
    // step, so editing one cell's variation does not change the quadrants of the cells after it.
    const uint32_t draw = RandomNext(random);
    // Values 1 to 3 name the quadrant directly; quadrant 0 comes only from a draw.
    return variation ? variation & 3 : draw % 4;
}

// Takes the darkest and brightest texels by a weighted key as end colours and places the others on
// the line between them by key alone. Input must be in 5-6-5 units.
void TerrainEncodeDxt1 (const uint8_t texels[16][3], uint8_t out[8]) {
    int keys[16];
    unsigned jmin = 0, kmax = 0;
    for (unsigned i = 0; i < 16; ++i) {
        keys[i] = 3 * texels[i][0] + 5 * texels[i][1] + texels[i][2];
        if (keys[i] < keys[jmin])
            jmin = i;
        // The minimum keeps the first of equal keys and the maximum the last, so a block of equal
        // keys has texel 0 as minimum and texel 15 as maximum.
        if (keys[i] >= keys[kmax])
            kmax = i;
    }
    const unsigned j = Pack565(texels[jmin][0], texels[jmin][1], texels[jmin][2]);
    const unsigned k = Pack565(texels[kmax][0], texels[kmax][1], texels[kmax][2]);
    // The greater packed value goes first, which selects DXT1's four-colour form. When the keys
    // differ the two packed colours differ as well, so c0 is strictly greater.
    const unsigned c0 = j > k ? j : k, c1 = j > k ? k : j;
    // Set when the darkest colour ended up as c1. Flipping the low bit of an index then swaps 0
    // with 1 and 2 with 3, which mirrors the ramp.
    const bool flip = j != c0;
    const int r = keys[kmax] - keys[jmin];
    uint32_t indices = 0;
    if (r > 0) {
        // DXT1 numbers the end colours 0 and 1 and the thirds 2 and 3, so steps 0 to 3 from the
        // minimum map to 0, 2, 3, 1.
        static const unsigned s_index[4] = { 0, 2, 3, 1 };
        // A 16.16 reciprocal of a third of the key range, and v about half a step for rounding.
        // For a range of 30, u = 6553 and v = 5: a key 10 above the minimum gives 15 * 6553 >> 16
        // = 1, and one 30 above gives 3.
        const uint32_t u = 196608u / (unsigned)r < 65535u ? 196608u / (unsigned)r : 65535u;
        const uint32_t v = 32768u / u;
        for (unsigned i = 0; i < 16; ++i) {
            uint32_t p = (((uint32_t)(keys[i] - keys[jmin]) + v) * u) >> 16;
            p = p > 3 ? 3 : p;
            indices |= (s_index[p] ^ (flip ? 1u : 0u)) << (2 * i);
        }
    } else if (flip) {
        // Equal keys may still hide two different colours. Every texel then takes the minimum's
        // colour, which is index 1 when that colour was put second.
        indices = 0x55555555;
    }
    Write16(out, c0);
    Write16(out + 2, c1);
    Write32(out + 4, indices);
}

// Picks the least work that gives the block: where a single layer decides it, its colour half is
// copied as it stands, without the loss of decoding and encoding again. layers[0] must not be
// null; the upper ones may be.
void TerrainComposeBlock (const uint8_t * const layers[3], unsigned count, uint8_t out[8]) {
    const uint8_t * l0 = layers[0];
    const uint8_t * l1 = count > 1 ? layers[1] : nullptr;
    const uint8_t * l2 = count > 2 ? layers[2] : nullptr;
    const unsigned k1 = AlphaKind(l1), k2 = AlphaKind(l2);
    if (k2 == 1) {
        std::memcpy(out, l2 + 8, 8);
    } else if (k2 == 0) {
        if (k1 == 1)
            std::memcpy(out, l1 + 8, 8);
        else if (k1 == 0)
            std::memcpy(out, l0 + 8, 8);
        else {
            const uint8_t * pair[2] = { l0, l1 };
            Blend(pair, 2, out);
        }
    } else if (k1 == 1) {
        const uint8_t * pair[2] = { l1, l2 };
        Blend(pair, 2, out);
    } else {
        // Also taken when the middle layer is wholly transparent; TerrainBlendTexels passes over
        // it.
        const uint8_t * all[3] = { l0, l1, l2 };
        Blend(all, 3, out);
    }
}

// Blends one band of cell rows at one level and leaves the place reached in task->texture. Returns
// false, with nothing blended or charged, when the allowance is too small; the same band is then
// tried at the next call.
bool TerrainBlendLowStep (Terrain * terrain, Chunk * chunk, Task * task, int64_t * allowance) {
    TexState * tex = terrain->tex;
    // The installed level is held to 0..3 and decides the image's top size: level 2 makes a 256 x
    // 256 image whose mip 0 is blend level 2.
    const unsigned l = (unsigned)(chunk->installedTexLevel < 0 ? 0 : (chunk->installedTexLevel > 3 ? 3 : chunk->installedTexLevel));
    const unsigned side = 1024 >> l;
    // The step's first call makes the image (an image left by an abandoned
    // task goes); the step word then holds the blend level and cell row.
    if (!(task->texture & BLEND_STARTED)) {
        MemFree(tex->m_loResBuffer);
        tex->m_loResBuffer = ImgMemAlloc(GR_FORMAT_DXT1, { side, side }, 0, nullptr);
        tex->loResLevel = (int32_t)l;
        task->texture = BLEND_STARTED | l << 8;
        Reseed(tex, *chunk);
    }
    const unsigned level = (task->texture >> 8) & 0xFF, row = task->texture & 0xFF;
    ASSERT(level < TILE_LEVELS && level >= (unsigned)tex->loResLevel);
    const int64_t c = ((int64_t)BAND_COST[level] * BAND_AREA[level] * BAND_ROWS[level]) >> 10;
    // With the present tables each level comes out above 1000, level 0 at 1400 for instance, so
    // each step costs 1000 and needs that much allowance.
    const int64_t cost = c < 1000 ? c : 1000;
    if (cost > *allowance)
        return false;
    *allowance -= cost;
    // Refreshed at each step because another chunk may have filled the shared table since the last
    // one.
    TerrainCornerOrder(terrain, chunk->coord[0], chunk->coord[1]);
    const unsigned n = 8 >> level;
    const unsigned blocksRow = TERRAIN_CHUNK_SIZE * n;
    // Mips in the image count from loResLevel, not from level 0, hence the subtraction and the
    // lower bound in the assertion.
    auto * image = static_cast<uint8_t *>(tex->m_loResBuffer[level - (unsigned)tex->loResLevel]);
    const std::vector<ITerrain::TileTexture *> & tiles = tex->tileSet.tiles;
    for (unsigned cy = row; cy < row + BAND_ROWS[level]; ++cy) {
        for (unsigned cx = 0; cx < TERRAIN_CHUNK_SIZE; ++cx) {
            const unsigned x = chunk->coord[0] * TERRAIN_CHUNK_SIZE + cx, y = chunk->coord[1] * TERRAIN_CHUNK_SIZE + cy;
            unsigned ids[4];
            uint8_t types[4];
            CellCorners(terrain, x, y, ids, types);
            TerrainCellLayer layers[3];
            bool dropped;
            const unsigned count = TerrainCellLayers(ids, types, tex->cornerOrder[cy * TERRAIN_CHUNK_SIZE + cx], layers, &dropped);
            if (dropped)
                LogDropped(tex, x, y);
            // Runs for each cell in row order, even where no texture is found. tex->random carries
            // the sequence from one step of a level to the next.
            const unsigned d = TerrainBaseQuadrant(&tex->random, VariationAt(terrain->mapMgr, x, y));
            const uint8_t * sources[3] = {};
            for (unsigned k = 0; k < count; ++k) {
                const ITerrain::TileTexture * tile = tiles.empty() ? nullptr : tiles[layers[k].tileId];
                // An upper layer's corner mask is itself the index of its variation; the base
                // looks its index up by quadrant. A variation takes n * n blocks of 16 bytes, so
                // at level 1 variation 6 starts at byte 6 * 16 * 16 = 1536.
                const unsigned variation = k ? layers[k].mask : TERRAIN_BASE_VARIATION[d];
                sources[k] = tile && tile->low ? static_cast<const uint8_t *>(tile->low[level]) + variation * n * n * 16 : nullptr;
            }
            for (unsigned by = 0; by < n; ++by) {
                for (unsigned bx = 0; bx < n; ++bx) {
                    // Blocks run row by row over the whole chunk, not cell by cell. At level 2,
                    // with n = 2 and 64 blocks a row, cell (3, 1), block (1, 0) is block 2 * 64 +
                    // 7 = 135, at byte 1080.
                    uint8_t * out = image + ((cy * n + by) * blocksRow + cx * n + bx) * 8;
                    if (!sources[0]) {
                        // With no base texture the block becomes plain white: both end colours
                        // 0xFFFF and all indices 0.
                        std::memset(out, 0xFF, 4);
                        std::memset(out + 4, 0, 4);
                        continue;
                    }
                    const uint8_t * blocks[3] = {};
                    for (unsigned k = 0; k < count; ++k)
                        blocks[k] = sources[k] ? sources[k] + (by * n + bx) * 16 : nullptr;
                    TerrainComposeBlock(blocks, count, out);
                }
            }
        }
    }
    const unsigned next = row + BAND_ROWS[level];
    // Equality is reached exactly because each entry of BAND_ROWS divides the chunk's 32 rows; the
    // row loop has no bound of its own.
    if (next < TERRAIN_CHUNK_SIZE) {
        task->texture = BLEND_STARTED | level << 8 | next;
    } else if (level + 1 < TILE_LEVELS) {
        task->texture = BLEND_STARTED | (level + 1) << 8;
        // Each level starts the sequence again, so a cell keeps its quadrant through all the mips.
        Reseed(tex, *chunk);
    } else {
        task->phase = 4;
        // Clearing the word drops BLEND_STARTED, while the image stays in tex for
        // TerrainBlendLowMips.
        task->texture = 0;
    }
    return true;
}

// Makes the rest of the mip chain in one call, after TerrainBlendLowStep has finished all its
// levels, since the first mip here is reduced from the last blended one. Too small an allowance
// returns false and changes nothing.
bool TerrainBlendLowMips (Terrain * terrain, Task * task, int64_t * allowance) {
    TexState * tex = terrain->tex;
    if (MIPS_COST > *allowance)
        return false;
    *allowance -= MIPS_COST;
    const unsigned l = (unsigned)tex->loResLevel;
    const unsigned side = 1024 >> l;
    const unsigned levels = ImgCalcLevelCount({ side, side });
    // Each level below the blended ones is the 2 x 2 means of the one
    // above, taken block by block as the blocks are decoded: a block of
    // the level above gives 2 x 2 texels of this one.
    constexpr unsigned MIP_SIDE_MAX = 64;
    uint8_t below[MIP_SIDE_MAX * MIP_SIDE_MAX][3];
    // The first source is 128 texels wide whatever l is (1024 >> 3), so the first level made is 64
    // wide and fills the buffer exactly. l is at most 3, so k - 1 is not negative.
    for (unsigned k = TILE_LEVELS - l; k < levels; ++k) {
        const unsigned wa = side >> (k - 1), w = wa / 2 ? wa / 2 : 1;
        const unsigned ba = (wa + 3) / 4, bw = (w + 3) / 4;
        ASSERT(w <= MIP_SIDE_MAX);
        const auto * src = static_cast<const uint8_t *>(tex->m_loResBuffer[k - 1]);
        for (unsigned by = 0; by < ba; ++by) {
            for (unsigned bx = 0; bx < ba; ++bx) {
                Rgb texels[16];
                DecodeColor(src + (by * ba + bx) * 8, texels);
                // The bound on w matters at the end of the chain: a 2 x 2 source is still one 4 x
                // 4 block but gives only one texel.
                for (unsigned j = 0; j < 2 && by * 2 + j < w; ++j) {
                    for (unsigned i = 0; i < 2 && bx * 2 + i < w; ++i) {
                        const unsigned i1 = wa > 1 ? 2 * i + 1 : 0, j1 = wa > 1 ? 2 * j + 1 : 0;
                        const Rgb &a = texels[2 * j * 4 + 2 * i], &b = texels[2 * j * 4 + i1], &c = texels[j1 * 4 + 2 * i], &d = texels[j1 * 4 + i1];
                        uint8_t * out = below[(by * 2 + j) * w + bx * 2 + i];
                        out[0] = (uint8_t)((a.r + b.r + c.r + d.r + 2) / 4);
                        out[1] = (uint8_t)((a.g + b.g + c.g + d.g + 2) / 4);
                        out[2] = (uint8_t)((a.b + b.b + c.b + d.b + 2) / 4);
                    }
                }
            }
        }
        auto * dst = static_cast<uint8_t *>(tex->m_loResBuffer[k]);
        for (unsigned by = 0; by < bw; ++by) {
            for (unsigned bx = 0; bx < bw; ++bx) {
                uint8_t texels[16][3];
                for (unsigned i = 0; i < 16; ++i) {
                    // Levels narrower than a block repeat their last column and row, so padding
                    // texels add no foreign colour to the end colours.
                    const unsigned x = std::min(bx * 4 + i % 4, w - 1), y = std::min(by * 4 + i / 4, w - 1);
                    std::memcpy(texels[i], below[y * w + x], 3);
                }
                TerrainEncodeDxt1(texels, dst + (by * bw + bx) * 8);
            }
        }
    }
    task->phase = 5;
    task->texture = 0;
    return true;
}

// Gives a near cell three atlas slots, the base's and up to two shapes, with four corner
// coordinates each. All three slots are filled whatever the cell holds.
void TerrainCellLayersHigh (const ITerrain::TileSet & set, const unsigned ids[4], const uint8_t types[4], uint8_t order, unsigned variation, TRandom * random, float uv[3][4][2], bool * dropped) {
    TerrainCellLayer layers[3];
    const unsigned count = TerrainCellLayers(ids, types, order, layers, dropped);
    const unsigned d = TerrainBaseQuadrant(random, variation);
    struct Ref {
        unsigned tile;
        int quadrant;
    };
    Ref refs[3];
    unsigned n = 0;
    refs[n++] = { layers[0].tileId, (int)d };
    for (unsigned k = 1; k < count; ++k) {
        for (int q : TERRAIN_SHAPES[layers[k].mask]) {
            if (q < 0)
                continue;
            // Slots can run out with only three types: masks 6 and 8 need one base, two shapes and
            // one more, so the last shape is left out and dropped is set.
            if (n == 3) {
                *dropped = true;
                break;
            }
            refs[n++] = { layers[k].tileId, q };
        }
    }
    // A quadrant is 128 texels wide, of which 8.5 to 119.5 are used, so filtering near a cell's
    // edge stays clear of the neighbouring quadrant.
    const float inset[2] = { 8.5f * set.texelSize[0], 8.5f * set.texelSize[1] };
    const float span[2] = { 111.0f * set.texelSize[0], 111.0f * set.texelSize[1] };
    for (unsigned s = 0; s < 3; ++s) {
        // Unused slots and missing tiles point at the one-texel square starting at reservedCentre.
        if (s >= n || refs[s].tile >= set.tiles.size() || !set.tiles[refs[s].tile]) {
            const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
            for (unsigned c = 0; c < 4; ++c) {
                uv[s][c][0] = set.reservedCentre[0] + corners[c][0] * set.texelSize[0];
                uv[s][c][1] = set.reservedCentre[1] + corners[c][1] * set.texelSize[1];
            }
            continue;
        }
        const ITerrain::TileTexture & tile = *set.tiles[refs[s].tile];
        const unsigned q = (unsigned)refs[s].quadrant & 3;
        const bool turned = refs[s].quadrant >= 4;
        const float u0 = tile.u + (float)(q & 1) * 128.0f * set.texelSize[0] + inset[0];
        const float v0 = tile.v + (float)(q >> 1) * 128.0f * set.texelSize[1] + inset[1];
        for (unsigned c = 0; c < 4; ++c) {
            // Half a turn swaps corner c with 3 - c. Entry 5 is quadrant 1 turned: it spans u
            // 136.5 to 247.5 texels past the tile, and corner 0 gets the far end, (247.5, 119.5).
            const unsigned from = turned ? 3 - c : c;
            uv[s][c][0] = u0 + (float)(from & 1) * span[0];
            uv[s][c][1] = v0 + (float)(from >> 1) * span[1];
        }
    }
}

// Recomputes the light of the vertices in rect, whose upper bounds are exclusive. A map of dims
// cells has one vertex more a side, hence the limits of maxX + 1 and maxY + 1.
void TerrainRelight (Terrain * terrain, const uint32_t rect[4]) {
    ITerrain::MapMgr & map = terrain->mapMgr;
    const uint32_t maxX = map.dims[0], maxY = map.dims[1];
    const uint32_t x0 = rect[0], y0 = rect[1];
    const uint32_t x1 = std::min(rect[2], maxX + 1), y1 = std::min(rect[3], maxY + 1);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The rect with a vertex of its neighbours on each side where the grid
    // has them.
    const uint32_t ex0 = x0 ? x0 - 1 : 0, ey0 = y0 ? y0 - 1 : 0;
    const uint32_t ex1 = x1 <= maxX ? x1 + 1 : x1, ey1 = y1 <= maxY ? y1 + 1 : y1;
    // For a map 64 cells wide, a rect from 60 to 65 reads vertices 59 to 64, so w = 6.
    const uint32_t w = std::min(ex1, maxX + 1) - ex0, h = std::min(ey1, maxY + 1) - ey0;
    std::vector<float> heights((size_t)w * h);
    std::vector<uint8_t> light((size_t)w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            heights[y * w + x] = TerrainMapHeight(map, ex0 + x, ey0 + y);
    TerrainIntensityCompute(w, h, terrain->tex->lightDir, heights.data(), light.data());
    // Only the rect asked for is stored; the extra ring is input alone, and the offsets from ex0
    // and ey0 step over it.
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            *static_cast<uint8_t *>(TileGridAt(map.intensity, x, y, 1)) = light[(y - ey0) * w + (x - ex0)];
}

// Fills the texture coordinates of a whole chunk at once. vertices must hold four entries a cell,
// cells in row order and corners in the order of CellCorners; only uv is written.
void TerrainNearLayers (Terrain * terrain, Chunk * chunk, ITerrain::NearVertex * vertices) {
    TexState * tex = terrain->tex;
    TerrainCornerOrder(terrain, chunk->coord[0], chunk->coord[1]);
    // Must come before the first cell, so that the draws match those of the far image of this
    // chunk.
    Reseed(tex, *chunk);
    for (unsigned cy = 0; cy < TERRAIN_CHUNK_SIZE; ++cy) {
        for (unsigned cx = 0; cx < TERRAIN_CHUNK_SIZE; ++cx) {
            const unsigned x = chunk->coord[0] * TERRAIN_CHUNK_SIZE + cx, y = chunk->coord[1] * TERRAIN_CHUNK_SIZE + cy;
            unsigned ids[4];
            uint8_t types[4];
            CellCorners(terrain, x, y, ids, types);
            float uv[3][4][2];
            bool dropped;
            TerrainCellLayersHigh(tex->tileSet, ids, types, tex->cornerOrder[cy * TERRAIN_CHUNK_SIZE + cx], VariationAt(terrain->mapMgr, x, y), &tex->random, uv, &dropped);
            if (dropped)
                LogDropped(tex, x, y);
            // Coordinates arrive by slot and then corner, while a vertex holds its three slots
            // together, so the two indices change places here.
            for (unsigned k = 0; k < 4; ++k)
                for (unsigned s = 0; s < 3; ++s)
                    std::memcpy(vertices[(cy * TERRAIN_CHUNK_SIZE + cx) * 4 + k].uv[s], uv[s][k], sizeof uv[s][k]);
        }
    }
}

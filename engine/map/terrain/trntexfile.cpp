// Tile textures: the tile file (an ATTX image, a container with the 16
// low-resolution variations and the tile colour, a trailer), bloating plain
// images into it, the solid white stand-in, and the tile atlas.
#include "engine/map/terrain/trntex.h"

#include "engine/gr/grfilename.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtex2d.h"
#include "engine/gr/img/img.h"

#include "base/rtl/err.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/services/recread.h"
#include "base/services/riff.h"

#include <cstring>
#include <cwchar>

using ITerrain::Terrain;
using ITerrain::TexState;
using ITerrain::TileSet;
using ITerrain::TileTexture;

namespace {

// Turns tile image files into the two images and one colour a terrain tile needs, and packs the
// tiles into one atlas. TerrainSetTileTextures drives it: it sizes the atlas, loads names not yet
// in the set, then copies each distinct tile into a slot. Both tile files and plain images end in
// DecodeTileFile, because a plain image is first built into a tile file in memory. The TileSet
// holds the shared state: its loaded list owns the tiles, and its slot position and UV advance
// together. AtlasCreate must therefore run before AtlasAdd.
constexpr unsigned TILE_FILE_TYPE = 7;
constexpr uint32_t TILE_CHUNK_LOW = 1;
constexpr uint32_t TILE_CHUNK_COLOR = 2;
constexpr unsigned BLOCK_BYTES = 16;

// The tile file's last 12 bytes: the offset of its chunks, 0 and the
// trailer's mark; data shorter than that has none (each reads 0).
RecordReader Trailer (unsigned bytes, const uint8_t * data) {
    if (bytes < 12)
        return {};
    return { data + bytes - 12, data + bytes };
}

bool IsTileFile (const RecordReader & trailer) {
    return trailer.At<uint32_t>(8) == TERRAIN_TILE_TRAILER && trailer.At<uint32_t>(4) == 0;
}

void Append32 (TArray<uint8_t> * out, uint32_t v) {
    // Writes the low byte first on every host, which matches the byte order of the trailer.
    const uint8_t bytes[4] = { (uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24) };
    out->ArrayAppend(bytes, 4);
}

// Turns a DXT3 block by 180 degrees: texel i becomes texel 15 - i.
void TurnBlock (const uint8_t * in, uint8_t * out) {
    const RecordReader block = { in, in + BLOCK_BYTES };
    const uint64_t alpha = block.At<uint64_t>(0);
    const uint32_t indices = block.At<uint32_t>(12);
    uint64_t turnedAlpha = 0;
    uint32_t turned = 0;
    for (unsigned i = 0; i < 16; ++i) {
        // Alpha takes 4 bits a texel and the colour index 2, so texel 0 moves from alpha bits 0-3
        // to 60-63 and from index bits 0-1 to 30-31.
        turnedAlpha |= ((alpha >> (4 * i)) & 15) << (4 * (15 - i));
        turned |= ((indices >> (2 * i)) & 3) << (2 * (15 - i));
    }
    for (unsigned i = 0; i < 8; ++i)
        out[i] = (uint8_t)(turnedAlpha >> (8 * i));
    // The two endpoint colours belong to the whole block, so a turn moves only the indices that
    // pick between them.
    std::memcpy(out + 8, in + 8, 4);
    for (unsigned i = 0; i < 4; ++i)
        out[12 + i] = (uint8_t)(turned >> (8 * i));
}

// The second block over the first (DXT3), alpha blended.
void OverBlock (const uint8_t * over, uint8_t * dest) {
    uint32_t a[16], b[16];
    ImgDxtDecodeBlock(a, dest, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
    ImgDxtDecodeBlock(b, over, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
    for (unsigned i = 0; i < 16; ++i) {
        const uint32_t sa = b[i] >> 24, da = a[i] >> 24;
        uint32_t texel = 0;
        for (unsigned c = 0; c < 24; c += 8) {
            const uint32_t s = (b[i] >> c) & 0xFF, d = (a[i] >> c) & 0xFF;
            // Adding 127 before the division rounds to nearest. With s = 200, sa = 128 and d = 100
            // the sum is 38427, and dividing by 255 gives 150.
            texel |= ((s * sa + d * (255 - sa) + 127) / 255) << c;
        }
        const uint32_t alpha = sa + (da * (255 - sa) + 127) / 255;
        a[i] = texel | (alpha > 255 ? 255 : alpha) << 24;
    }
    uint32_t words[4];
    uint32_t count;
    ImgDxtEncodeBlock(words, &count, a, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
    // The old content of dest was decoded into a before this point, so the block can be
    // overwritten in place.
    std::memcpy(dest, words, BLOCK_BYTES);
}

void FillBlocks (void ** bits, uint32_t format, const Coord2u & dims, unsigned levels, const uint8_t block[16]) {
    for (unsigned k = 0; k < levels; ++k) {
        const unsigned bytes = ImgCalcFormatLevelSize(format, dims, k);
        auto * p = static_cast<uint8_t *>(bits[k]);
        for (unsigned i = 0; i + BLOCK_BYTES <= bytes; i += BLOCK_BYTES)
            std::memcpy(p + i, block, BLOCK_BYTES);
    }
}

void FreeImages (TileTexture * tile) {
    MemFree(tile->low);
    MemFree(tile->high);
    // Clearing both pointers keeps a later call on the same tile from freeing the images again.
    tile->low = tile->high = nullptr;
}

// Decodes an image of the format and dims; the levels are completed to a
// full chain when the file holds fewer.
void ** LoadImage (unsigned bytes, const void * data, const Coord2u & dims, unsigned levels) {
    void ** bits = nullptr;
    uint32_t * palette = nullptr;
    uint32_t format = 0, count = 0;
    Coord2u got = {};
    if (!GrImageLoad(bytes, data, &bits, &palette, &format, &got, &count))
        return nullptr;
    // Block copies elsewhere assume DXT3 at exactly these dims, so any other image is refused
    // rather than converted. At least one level is needed as the source for the missing ones.
    if (format != GR_FORMAT_DXT3 || got.x != dims.x || got.y != dims.y || !count) {
        GrImageFree(bits);
        return nullptr;
    }
    // Surplus levels stay in the result; callers read only the first ones. The caller owns the
    // returned image in either case.
    if (count >= levels)
        return bits;
    void ** full = ImgMemAlloc(GR_FORMAT_DXT3, dims, levels, nullptr);
    for (unsigned k = 0; k < count; ++k)
        std::memcpy(full[k], bits[k], ImgCalcFormatLevelSize(GR_FORMAT_DXT3, dims, k));
    GrImageFree(bits);
    // Levels count up to levels - 1 are generated from the ones just copied.
    ImgMipGenerate(full, GR_FORMAT_DXT3, &dims, nullptr, count, levels);
    return full;
}

// The tile file form: false unless it ends in the trailer and every part
// checks out.
bool DecodeTileFile (unsigned bytes, const uint8_t * data, TileTexture * tile) {
    const RecordReader trailer = Trailer(bytes, data);
    if (!IsTileFile(trailer))
        return false;
    const uint32_t offset = trailer.At<uint32_t>(0);
    // The image fills bytes 0 to offset - 1 and the container runs from offset to the trailer.
    // Both must hold at least one byte.
    if (!offset || offset >= bytes - 12)
        return false;
    HRiff riff = RiffOpen(RIFF_CREATE_NOCOPY, bytes - 12 - offset, data + offset);
    if (!riff)
        return false;
    bool ok = false;
    unsigned lowBytes = 0, colorBytes = 0;
    const void * low = RiffLockChunk(riff, TILE_CHUNK_LOW, &lowBytes);
    const void * color = RiffLockChunk(riff, TILE_CHUNK_COLOR, &colorBytes);
    if (low && color && colorBytes == 2) {
        tile->low = LoadImage(lowBytes, low, { LTILE_TEXEL_CX, LTILE_TEXEL_CY }, TILE_LEVELS);
        // The full-size image is decoded from the front of the file, with offset as its length,
        // and only once the low image has loaded.
        tile->high = tile->low ? LoadImage(offset, data, { HTILE_TEXEL_CX, HTILE_TEXEL_CY }, HTILE_LEVELS) : nullptr;
        const auto * c = static_cast<const uint8_t *>(color);
        tile->color = (uint16_t)(c[0] | c[1] << 8);
        ok = tile->low && tile->high;
    }
    if (low)
        RiffUnlockChunk(riff, TILE_CHUNK_LOW);
    if (color)
        RiffUnlockChunk(riff, TILE_CHUNK_COLOR);
    HandleClose(riff);
    // A tile leaves here with both images or with neither, so a failed decode leaves no
    // half-filled tile behind.
    if (!ok)
        FreeImages(tile);
    return ok;
}

TileTexture * FindLoaded (const TileSet & set, const wchar_t name[]) {
    for (TileTexture * tile : set.loaded)
        if (!_wcsicmp(tile->name.data(), name))
            return tile;
    return nullptr;
}

void LogName (int severity, const wchar_t format[], const wchar_t name[]) {
    wchar_t * printable = FileNameFromRef(name);
    LogMsg(severity, format, printable);
    MemFree(printable);
}

TileTexture * TerrainTileLoad (const wchar_t name[]) {
    auto * tile = new TileTexture();
    // The extra element keeps the terminating zero, which FindLoaded needs when it compares
    // name.data() as a string.
    tile->name.assign(name, name + std::wcslen(name) + 1);
    // The file is only read: a plain image is bloated into the tile form in
    // memory at every load and never stored over the file, which is the
    // file server's (the archive's copy stays as it was served).
    int error = 0;
    HFile file = FileOpen(name, FILE_OPEN_READ, &error);
    bool ok = false;
    if (file) {
        unsigned bytes = 0;
        const void * data = FileLock(file, &bytes);
        TArray<uint8_t> bloated;
        const bool isTileFile = Trailer(bytes, static_cast<const uint8_t *>(data)).At<uint32_t>(8) == TERRAIN_TILE_TRAILER;
        if (!isTileFile)
            LogName(1, L"Bloating terrain texture: '%s'", name);
        // The bloated bytes are scratch space here and go away with the array; only the images
        // decoded into the tile are kept.
        ok = data && TerrainTileDecode(bytes, data, tile, &bloated);
        FileUnlock(file, data);
        (void)FileClose(file);
    }
    // Covers a file that did not open as well as one that did not decode. The result is never
    // null, and since the tile keeps its name, later lookups find the white one instead of trying
    // the file again.
    if (!ok) {
        LogName(2, L"Terrain texture '%s' failed to load.Solid texture substituted.", name);
        TerrainTileMakeSolidWhite(tile);
    }
    return tile;
}

void AtlasAdd (TileSet * set, TileTexture * tile) {
    ASSERT(set->m_advTilePos[1] < set->m_tileDims[1]);
    if (set->m_advTilePos[1] >= set->m_tileDims[1])
        return;
    tile->u = set->advUv[0];
    tile->v = set->advUv[1];
    for (unsigned k = 0; k < TERRAIN_ATLAS_LEVELS; ++k) {
        // A tile is n blocks square at level k, and pitch is the atlas width in blocks.
        const unsigned n = 64 >> k, pitch = n * set->m_tileDims[0];
        auto * dest = static_cast<uint8_t *>(set->atlasBits[k]);
        const auto * src = static_cast<const uint8_t *>(tile->high[k]);
        // Rows are copied one at a time because the atlas is wider than a tile. In a 4 x 2 atlas
        // at level 0, slot (1, 1) starts at block 64 * 256 + 64 = 16448.
        for (unsigned row = 0; row < n; ++row)
            std::memcpy(dest + ((set->m_advTilePos[1] * n + row) * pitch + set->m_advTilePos[0] * n) * BLOCK_BYTES, src + row * n * BLOCK_BYTES, n * BLOCK_BYTES);
    }
    // Slots fill left to right, then down. The UV must step with the slot, since the next tile
    // takes its u and v from it.
    if (++set->m_advTilePos[0] == set->m_tileDims[0]) {
        set->m_advTilePos[0] = 0;
        ++set->m_advTilePos[1];
        set->advUv[0] = 0.0f;
        set->advUv[1] += set->tileSize[1];
    } else {
        set->advUv[0] += set->tileSize[0];
    }
}

void AtlasCreate (TileSet * set, unsigned count) {
    HandleCloseSafe(set->atlas);
    set->atlas = nullptr;
    MemFree(set->atlasBits);
    TerrainAtlasDims(count, set->m_tileDims);
    const Coord2u dims = { 256 * set->m_tileDims[0], 256 * set->m_tileDims[1] };
    set->atlasBits = ImgMemAlloc(GR_FORMAT_DXT3, dims, TERRAIN_ATLAS_LEVELS, nullptr);
    for (unsigned i = 0; i < 2; ++i) {
        set->tileSize[i] = 1.0f / (float)set->m_tileDims[i];
        set->texelSize[i] = 1.0f / (256.0f * (float)set->m_tileDims[i]);
    }
    set->m_advTilePos[0] = set->m_advTilePos[1] = 0;
    set->advUv[0] = set->advUv[1] = 0.0f;
    // Slot 0: transparent mid grey.
    TileTexture reserved;
    reserved.high = ImgMemAlloc(GR_FORMAT_DXT3, { HTILE_TEXEL_CX, HTILE_TEXEL_CY }, HTILE_LEVELS, nullptr);
    // Alpha is 0 throughout and both endpoints are 0x8410, that is 16, 32, 16 in 5-6-5, so the
    // indices make no difference.
    const uint8_t grey[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0 };
    FillBlocks(reserved.high, GR_FORMAT_DXT3, { HTILE_TEXEL_CX, HTILE_TEXEL_CY }, HTILE_LEVELS, grey);
    // Being added first is what gives this block slot 0; real tiles start at slot 1. AtlasAdd
    // copies the blocks, so the local images can be freed below.
    AtlasAdd(set, &reserved);
    set->reservedCentre[0] = reserved.u + set->tileSize[0] / 2;
    set->reservedCentre[1] = reserved.v + set->tileSize[1] / 2;
    FreeImages(&reserved);
}

} // namespace

void TerrainAtlasDims (unsigned count, uint32_t dims[2]) {
    unsigned n = 1, b = 0;
    // One slot more than count is needed for the reserved one. A count of 5 needs 6 slots, so n
    // becomes 8 and b 3, which gives an atlas 4 wide and 2 high.
    while (n < count + 1) {
        n <<= 1;
        ++b;
    }
    dims[0] = 1u << (b - b / 2);
    dims[1] = 1u << (b / 2);
}

void TerrainTileMakeSolidWhite (TileTexture * tile) {
    // Drops whatever images the tile still holds before new ones replace them. The name is left
    // alone.
    FreeImages(tile);
    // Every alpha nibble is 15, the first endpoint is 0xFFFF, and all indices are 0, so each texel
    // picks that endpoint.
    const uint8_t white[16] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0 };
    tile->low = ImgMemAlloc(GR_FORMAT_DXT3, { LTILE_TEXEL_CX, LTILE_TEXEL_CY }, TILE_LEVELS, nullptr);
    FillBlocks(tile->low, GR_FORMAT_DXT3, { LTILE_TEXEL_CX, LTILE_TEXEL_CY }, TILE_LEVELS, white);
    tile->high = ImgMemAlloc(GR_FORMAT_DXT3, { HTILE_TEXEL_CX, HTILE_TEXEL_CY }, HTILE_LEVELS, nullptr);
    FillBlocks(tile->high, GR_FORMAT_DXT3, { HTILE_TEXEL_CX, HTILE_TEXEL_CY }, HTILE_LEVELS, white);
    tile->color = 0xFFFF;
}

void TerrainTileMakeLow (void * const high[], TArray<uint8_t> * dds) {
    // Level 2 of the tile is 16 x 16 blocks; its quadrants are 8 x 8.
    const Coord2u quarter = { 64, 64 };
    void ** turned = ImgMemAlloc(GR_FORMAT_DXT3, quarter, TILE_LEVELS, nullptr);
    const auto * src = static_cast<const uint8_t *>(high[2]);
    auto * dst = static_cast<uint8_t *>(turned[0]);
    for (unsigned by = 0; by < 16; ++by) {
        for (unsigned bx = 0; bx < 16; ++bx) {
            // Mirrors the block position inside its own quadrant: block (9, 2) goes to (14, 5).
            // Together with TurnBlock this turns each quadrant by 180 degrees without moving it to
            // another.
            const unsigned tx = (bx & ~7u) + 7 - (bx & 7), ty = (by & ~7u) + 7 - (by & 7);
            TurnBlock(src + (by * 16 + bx) * BLOCK_BYTES, dst + (ty * 16 + tx) * BLOCK_BYTES);
        }
    }
    ImgMipGenerate(turned, GR_FORMAT_DXT3, &quarter, nullptr, 1, TILE_LEVELS);
    void ** low = ImgMemAlloc(GR_FORMAT_DXT3, { LTILE_TEXEL_CX, LTILE_TEXEL_CY }, TILE_LEVELS, nullptr);
    for (unsigned k = 0; k < TILE_LEVELS; ++k) {
        const unsigned n = 8 >> k, pitch = 2 * n;
        auto * out = static_cast<uint8_t *>(low[k]);
        for (unsigned v = 0; v < TILE_VARIATIONS; ++v) {
            for (unsigned part = 0; part < 2; ++part) {
                const int ref = TERRAIN_SHAPES[v][part];
                // A negative entry means the variation has no such part.
                if (ref < 0)
                    continue;
                // The low two bits choose the quadrant, bit 0 the column and bit 1 the row; values
                // from 4 up take it from the turned copy. A ref of 6 is the lower left quadrant,
                // turned.
                const unsigned q = (unsigned)ref & 3;
                const auto * image = static_cast<const uint8_t *>(ref >= 4 ? turned[k] : high[2 + k]);
                for (unsigned by = 0; by < n; ++by) {
                    for (unsigned bx = 0; bx < n; ++bx) {
                        const uint8_t * block = image + (((q >> 1) * n + by) * pitch + (q & 1) * n + bx) * BLOCK_BYTES;
                        // Variations lie one below another in an image n blocks wide, so at level
                        // 0 variation 2 starts at block 128.
                        uint8_t * target = out + (v * n * n + by * n + bx) * BLOCK_BYTES;
                        // Part 0 is copied and part 1 blended over it, so the parts must be
                        // handled in this order.
                        if (part)
                            OverBlock(block, target);
                        else
                            std::memcpy(target, block, BLOCK_BYTES);
                    }
                }
            }
        }
    }
    MemFree(turned);
    (void)ImgDdsWrite(low, nullptr, GR_FORMAT_DXT3, { LTILE_TEXEL_CX, LTILE_TEXEL_CY }, TILE_LEVELS, dds);
    MemFree(low);
}

uint16_t TerrainTileMakeColor (void * const high[]) {
    // Reads the first block of the last mip level, skipping its 8 alpha bytes; the texel there
    // stands for the whole tile's colour.
    const auto * block = static_cast<const uint8_t *>(high[HTILE_LEVELS - 1]) + 8;
    const unsigned c[2] = { (unsigned)block[0] | (unsigned)block[1] << 8, (unsigned)block[2] | (unsigned)block[3] << 8 };
    unsigned rgb[4][3];
    for (unsigned i = 0; i < 2; ++i) {
        const unsigned r = c[i] >> 11, g = (c[i] >> 5) & 63, b = c[i] & 31;
        // Repeating the top bits in the low ones stretches 5 or 6 bits over the full range: 31
        // becomes 255 and 16 becomes 132.
        rgb[i][0] = r << 3 | r >> 2;
        rgb[i][1] = g << 2 | g >> 4;
        rgb[i][2] = b << 3 | b >> 2;
    }
    for (unsigned ch = 0; ch < 3; ++ch) {
        rgb[2][ch] = (2 * rgb[0][ch] + rgb[1][ch] + 1) / 3;
        rgb[3][ch] = (rgb[0][ch] + 2 * rgb[1][ch] + 1) / 3;
    }
    const unsigned * t = rgb[block[4] & 3];
    // Rounds back to 5-6-5. The small subtraction keeps the top value in range: 255 gives (255 - 7
    // + 4) / 8 = 31, where 259 / 8 would give 32 and spill into the next field.
    const unsigned r = (t[0] - t[0] / 32 + 4) / 8, g = (t[1] - t[1] / 64 + 2) / 4, b = (t[2] - t[2] / 32 + 4) / 8;
    return (uint16_t)(r << 11 | g << 5 | b);
}

bool TerrainTileDecode (unsigned bytes, const void * data, TileTexture * tile, TArray<uint8_t> * bloated) {
    const auto * p = static_cast<const uint8_t *>(data);
    // A finished tile file leaves bloated untouched, and TerrainTextureBloat relies on that to
    // tell the two forms apart.
    if (IsTileFile(Trailer(bytes, p)))
        return DecodeTileFile(bytes, p, tile);
    void ** high = LoadImage(bytes, data, { HTILE_TEXEL_CX, HTILE_TEXEL_CY }, HTILE_LEVELS);
    if (!high)
        return false;
    TArray<uint8_t> & file = *bloated;
    file.ArraySetCount(0);
    const bool encoded = ImgAttxWrite(high, nullptr, GR_FORMAT_DXT3, { HTILE_TEXEL_CX, HTILE_TEXEL_CY }, HTILE_LEVELS, &file);
    // Taken after the image and before the container is saved, so it is both the image's length
    // and the container's start.
    const uint32_t offset = file.Count();
    if (encoded) {
        HRiff riff = RiffCreate(TILE_FILE_TYPE);
        TerrainTileMakeLow(high, RiffLockChunkWrite(riff, TILE_CHUNK_LOW));
        RiffUnlockChunkWrite(riff, TILE_CHUNK_LOW);
        const uint16_t color = TerrainTileMakeColor(high);
        const uint8_t colorBytes[2] = { (uint8_t)color, (uint8_t)(color >> 8) };
        RiffLockChunkWrite(riff, TILE_CHUNK_COLOR)->ArrayAppend(colorBytes, 2);
        RiffUnlockChunkWrite(riff, TILE_CHUNK_COLOR);
        RiffSave(riff, &file);
        HandleClose(riff);
        // The order offset, 0, mark is the one IsTileFile and DecodeTileFile read back at 0, 4 and
        // 8.
        Append32(&file, offset);
        Append32(&file, 0);
        Append32(&file, TERRAIN_TILE_TRAILER);
    }
    MemFree(high);
    // The tile is filled by decoding the bytes just built, which also checks them. On failure the
    // buffer is emptied so no partial file gets out.
    if (!encoded || !DecodeTileFile(file.Count(), file.Ptr(), tile)) {
        file.ArraySetCount(0);
        return false;
    }
    return true;
}

bool TerrainTextureBloat (unsigned bytes, const void * data, TArray<uint8_t> * buffer) {
    ASSERT(buffer);
    if (!bytes || !data)
        return false;
    TileTexture tile;
    TArray<uint8_t> bloated;
    const bool ok = TerrainTileDecode(bytes, data, &tile, &bloated);
    FreeImages(&tile);
    if (!ok)
        return false;
    // An empty array after success means the input already was a tile file, so it is passed on
    // unchanged. The buffer is appended to, and only on success.
    if (bloated.Count())
        buffer->ArrayAppend(bloated.Ptr(), bloated.Count());
    else
        buffer->ArrayAppend(static_cast<const uint8_t *>(data), bytes);
    return true;
}

bool TerrainSetTileTextures (Terrain * terrain, unsigned count, const wchar_t * const names[]) {
    TexState & tex = *terrain->tex;
    // Checked before anything is changed, so a refused call leaves the current tile set as it was.
    if (count > MAP_TILE_MAX_COUNT) {
        LogMsg(2, "Terrain: %u tile textures are more than the %u a terrain takes", count, MAP_TILE_MAX_COUNT);
        return false;
    }
    TileSet & set = tex.tileSet;
    AtlasCreate(&set, count ? count : 1);
    set.tiles.assign(count ? count : 1, nullptr);
    tex.tileColors.assign(set.tiles.size(), 0xFFFF);
    if (!count) {
        // With no names, the terrain still gets one tile, kept in the loaded list under this name
        // so later calls reuse it.
        TileTexture * white = FindLoaded(set, L"SolidWhite");
        if (!white) {
            white = new TileTexture();
            const wchar_t name[] = L"SolidWhite";
            white->name.assign(name, name + sizeof name / sizeof name[0]);
            TerrainTileMakeSolidWhite(white);
            set.loaded.push_back(white);
        }
        set.tiles[0] = white;
    }
    for (unsigned id = 0; id < count; ++id) {
        // The loaded list outlives this call: tiles from earlier calls are reused, and unused ones
        // stay until TerrainTileSetFree.
        TileTexture * tile = FindLoaded(set, names[id]);
        if (!tile) {
            tile = TerrainTileLoad(names[id]);
            set.loaded.push_back(tile);
        }
        set.tiles[id] = tile;
    }
    // Each distinct tile takes one slot; tile ids naming it share it.
    std::vector<TileTexture *> placed;
    for (unsigned id = 0; id < set.tiles.size(); ++id) {
        TileTexture * tile = set.tiles[id];
        bool seen = false;
        for (TileTexture * p : placed)
            seen = seen || p == tile;
        // The atlas was sized for count tiles, so repeats just leave slots empty: names a, b, a
        // fill slots 1 and 2.
        if (!seen) {
            AtlasAdd(&set, tile);
            placed.push_back(tile);
        }
        tex.tileColors[id] = tile->color;
    }
    // Without graphics the tiles serve the blends only.
    const Coord2u dims = { 256 * set.m_tileDims[0], 256 * set.m_tileDims[1] };
    if (PropIsInteractive())
        set.atlas = GrTextureCreate({ set.atlasBits, GR_FORMAT_DXT3, { dims.x, dims.y }, TERRAIN_ATLAS_LEVELS, GR_TEXTURE_TRANSFER_OWNERSHIP });
    else
        MemFree(set.atlasBits);
    // The bits now belong to the texture or are freed, so the pointer is cleared to keep
    // AtlasCreate or TerrainTileSetFree from freeing them again.
    set.atlasBits = nullptr;
    return true;
}

void TerrainTileSetFree (TileSet * set) {
    // Walks loaded and not tiles, because tiles may hold the same pointer several times while
    // loaded owns each tile once.
    for (TileTexture * tile : set->loaded) {
        FreeImages(tile);
        delete tile;
    }
    set->loaded.clear();
    set->tiles.clear();
    HandleCloseSafe(set->atlas);
    set->atlas = nullptr;
    MemFree(set->atlasBits);
    set->atlasBits = nullptr;
}

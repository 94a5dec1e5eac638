// The terrain's texturing state: the tile textures and their atlas, the
// light maps, the blended far images, the near layers, the display modes
// and the chunk materials. The update calls the texture task's steps after
// its start (phases 1 to 5), each charging its units to the run's
// allowance. Shared by engine/map/terrain/*.cpp only.
#pragma once

#include "engine/map/terrain/trnlocal.h"

#include "engine/gr/gr.h"

#include "base/rtl/rand.h"

#include <cstdint>
#include <vector>

// Tile images: the high-resolution image of the atlas and the low one of
// 16 variations that far chunks blend.
constexpr unsigned HTILE_TEXEL_CX = 256;
constexpr unsigned HTILE_TEXEL_CY = 256;
constexpr unsigned HTILE_LEVELS = 9;
constexpr unsigned LTILE_TEXEL_CX = 128;
constexpr unsigned LTILE_TEXEL_CY = 128;
constexpr unsigned TILE_LEVELS = 4;
constexpr unsigned TILE_VARIATIONS = 16;
constexpr unsigned TERRAIN_ATLAS_LEVELS = 6;
// The most tile textures a terrain takes (outside data above it is
// refused).
constexpr unsigned MAP_TILE_MAX_COUNT = 63;
// The tile file's trailer tag.
constexpr uint32_t TERRAIN_TILE_TRAILER = 0x41545458;
constexpr unsigned TERRAIN_DISPLAY_MODES = 5;
constexpr unsigned TERRAIN_LIGHT_BUFFER = 65536;
constexpr uint32_t TERRAIN_LIGHT_COMPRESS_STEP = 0x10000;
// The device metric of its capability bits.
constexpr unsigned TERRAIN_CAPS_METRIC = 19;

namespace ITerrain {

struct TileTexture {
    std::vector<wchar_t> name; // NUL-terminated
    void ** low = nullptr; // DXT3 128 x 128, 4 levels, variation layout
    void ** high = nullptr; // DXT3 256 x 256, 9 levels, until in the atlas
    float u = 0.0f;
    float v = 0.0f;
    uint16_t color = 0xFFFF;
};

struct TileSet {
    HGrTexture atlas = nullptr;
    void ** atlasBits = nullptr; // DXT3, 6 levels, until the texture is made
    uint32_t m_advTilePos[2] = {};
    float advUv[2] = {};
    uint32_t m_tileDims[2] = {};
    float tileSize[2] = {};
    float texelSize[2] = {};
    float reservedCentre[2] = {};
    std::vector<TileTexture *> tiles; // by tile id
    std::vector<TileTexture *> loaded; // every tile of this terrain, by name
};

// The shiny materials' forms, by near and far chunks: with the shine
// texture (texture quality 3 and above), then without it.
constexpr unsigned TEX_SHINY_NEAR = 0;
constexpr unsigned TEX_SHINY_FAR = 1;
constexpr unsigned TEX_SHINY_MASKED = 0;
constexpr unsigned TEX_SHINY_PLAIN = 1;

// The three shader families of the program materials.
constexpr unsigned TEX_PROGRAM_NEAR = 0;
constexpr unsigned TEX_PROGRAM_NEAR_PASSES = 1;
constexpr unsigned TEX_PROGRAM_FAR = 2;

struct TexState {
    uint32_t m_displayMode = 0;
    uint32_t altMaterials = 0;
    HGrTexture m_overlayTexture = nullptr;
    HGrTexture black = nullptr;
    uint32_t quality = 0;
    float ambient = 0.55f;
    float diffuse = 0.7f;
    uint32_t tint = 0;
    float elevation = 0.6981317f;
    MathVec3 lightDir = { 0.7660444f, 0.0f, 0.6427876f };
    std::vector<uint16_t> tileColors;
    TileSet tileSet;
    TRandom random = {};
    int32_t cornerCoord[2] = { -1, -1 };
    uint8_t cornerOrder[TERRAIN_CHUNK_SIZE * TERRAIN_CHUNK_SIZE] = {};
    uint8_t shadow[TERRAIN_SHADOW_BYTES] = {};
    uint8_t * light = nullptr; // TERRAIN_LIGHT_BUFFER bytes
    void ** m_lightMap = nullptr; // DXT5, all levels
    void ** m_loResBuffer = nullptr; // DXT1, all levels
    int32_t lightLevel = 0;
    int32_t loResLevel = 0;
    uint8_t programState[3] = { 1, 1, 1 };
    // The shiny forms under the program states' protocol.
    uint8_t shinyState[2][2] = { { 1, 1 }, { 1, 1 } };
    // The cube map of a terrain outside a loaded map.
    HGrTextureCube cube = nullptr;
    float normalScale = 1.0f;
    float shineHeight = 0.0f;
    float shineScale = 0.0f;
    float shineStrength = 0.0f;
    HGrTexture shineTexture = nullptr;
    bool chunkBorders = false;
    bool badLayersLogged = false;
};

} // namespace ITerrain

// The pixel programs: plain near and far; shiny near and far, each plain
// and over the shine texture; the multi-pass pair of the tile layers and
// the light map. The shine constants (TERRAIN_SHINE_CONSTANTS, in table
// order) are the shiny ones' registers 0 to 5.
constexpr unsigned TERRAIN_PROGRAM_NEAR = 0;
constexpr unsigned TERRAIN_PROGRAM_FAR = 1;
constexpr unsigned TERRAIN_PROGRAM_SHINY_NEAR = 2;
constexpr unsigned TERRAIN_PROGRAM_SHINY_NEAR_MASKED = 3;
constexpr unsigned TERRAIN_PROGRAM_SHINY_FAR = 4;
constexpr unsigned TERRAIN_PROGRAM_SHINY_FAR_MASKED = 5;
constexpr unsigned TERRAIN_PROGRAM_PASS_TILES = 6;
constexpr unsigned TERRAIN_PROGRAM_PASS_LIGHT = 7;
constexpr unsigned TERRAIN_PROGRAMS = 8;
extern const char * const TERRAIN_SHINE_CONSTANTS[6];
const uint32_t * TerrainProgramCode (unsigned program, unsigned * bytes);

// State life, with the terrain record.
void TerrainTexInit (ITerrain::Terrain * terrain);
void TerrainTexFree (ITerrain::Terrain * terrain);

// Phase 0's part: the chunk's corner order.
void TerrainTexBegin (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk);
// Runs the task's current phase (1 to 5) when it fits; true when the phase
// ran (the phase advances; after phase 5 the chunk has its pending
// material).
[[nodiscard]] bool TerrainTexRunStep (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, ITerrain::Task * task, int64_t * allowance);
// Phase 5: the chunk's finished light map (and, far, its colour image)
// become its texture and pending material; false when the budget is short.
[[nodiscard]] bool TerrainTexInstallNear (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, int64_t * allowance);
[[nodiscard]] bool TerrainTexInstallFar (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, int64_t * allowance);
// Abandons the texturing state's work on its current chunk.
void TerrainTexDiscard (ITerrain::Terrain * terrain);

// The layer flags every terrain material shares: 0x180, 0x2180 from
// texture quality 3.
uint32_t TerrainTexSharedFlags ();
void TerrainSetTextureQuality (ITerrain::Terrain * terrain, unsigned quality);
void TerrainSetAltMaterials (ITerrain::Terrain * terrain, bool on);
// The tint of a colour given as bytes blue, green, red: scaled down to a
// largest channel of 0.15, as RGB565 in both halves.
uint32_t TerrainTintFromRgb (const uint8_t bgr[3]);
// The shader constants of the shine group, in table order: trnShinyScale,
// trnShinyStrength, trnShinyHeight, trnNScale, trnConst0, trnShinyStep.
void TerrainShineConstants (const ITerrain::TexState & tex, float values[6][4]);
// The intensity (0 to 255) of the light of the state on flat ground.
uint8_t TerrainTexFlatIntensity (const ITerrain::TexState & tex);

// Corner orders, layers and block composition of the blend.
// The corner indices sorted by tile type, lowest in bits 0-1.
uint8_t TerrainCornerOrderOf (const uint8_t types[4]);
void TerrainCornerOrder (ITerrain::Terrain * terrain, uint32_t cx, uint32_t cy);
struct TerrainCellLayer {
    unsigned tileId;
    unsigned mask; // 15 for the base layer
};
// The cell's layers (1 to 3) from its corners' tile ids and types.
unsigned TerrainCellLayers (const unsigned ids[4], const uint8_t types[4], uint8_t order, TerrainCellLayer layers[3], bool * dropped);
// Composes DXT3 layer blocks (null: absent) into one DXT1 block.
void TerrainComposeBlock (const uint8_t * const layers[3], unsigned count, uint8_t out[8]);
// The 16 texels (5-6-5 units) of DXT3 layer blocks laid over the first
// (non-null) one by their alpha, before the DXT1 encoding.
void TerrainBlendTexels (const uint8_t * const layers[], unsigned count, uint8_t out[16][3]);
// Encodes 16 texels of 5-6-5 units {r, g, b} into a DXT1 block.
void TerrainEncodeDxt1 (const uint8_t texels[16][3], uint8_t out[8]);
// The base quadrant of a cell: the variation value, or a draw.
unsigned TerrainBaseQuadrant (TRandom * random, unsigned variation);
// The variation numbers of the base quadrants 0 to 3.
constexpr unsigned TERRAIN_BASE_VARIATION[4] = { 12, 2, 5, 8 };
// The shape table: per corner mask, up to two quadrant references
// (quadrant + 4 when turned; -1 none).
extern const int8_t TERRAIN_SHAPES[16][2];

[[nodiscard]] bool TerrainBlendLowStep (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, ITerrain::Task * task, int64_t * allowance);
[[nodiscard]] bool TerrainBlendLowMips (ITerrain::Terrain * terrain, ITerrain::Task * task, int64_t * allowance);
// Near chunks: the atlas coordinates of the cell's three layer slots at
// its corners NW, NE, SW, SE.
void TerrainCellLayersHigh (const ITerrain::TileSet & set, const unsigned ids[4], const uint8_t types[4], uint8_t order, unsigned variation, TRandom * random, float uv[3][4][2], bool * dropped);
// Layer sets 0 to 2 of a near chunk's vertices (four a cell, row by row).
void TerrainNearLayers (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, ITerrain::NearVertex * vertices);
// The intensity of the vertex rect {x0, y0, x1, y1} (ends exclusive)
// again from the heights under the state's light.
void TerrainRelight (ITerrain::Terrain * terrain, const uint32_t rect[4]);

// Light maps.
[[nodiscard]] bool TerrainLightShadows (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, ITerrain::Task * task, int64_t * allowance);
[[nodiscard]] bool TerrainLightStep (ITerrain::Terrain * terrain, ITerrain::Chunk * chunk, ITerrain::Task * task, int64_t * allowance);
// Shades one cell at a level into the light buffer (256 >> level texels a
// row) from its corner intensities and the chunk's shadow bitmap.
void TerrainShadeCell (const uint8_t * shadow, unsigned level, unsigned cx, unsigned cy, const uint8_t corners[4], uint8_t * light);
// One DXT5 block of 16 light values under the tint.
void TerrainEncodeLightBlock (const uint8_t values[16], uint32_t tint, uint8_t out[16]);

// Tile textures and the atlas.
// The tile list of names[count] (one NUL-terminated name each); false,
// logged, with nothing changed, when there are more than
// MAP_TILE_MAX_COUNT.
[[nodiscard]] bool TerrainSetTileTextures (ITerrain::Terrain * terrain, unsigned count, const wchar_t * const names[]);
void TerrainTileSetFree (ITerrain::TileSet * set);
// A tile from a file's bytes: the tile file form, or an image bloated into
// it (then *bloated holds the tile file form). False when it is neither.
[[nodiscard]] bool TerrainTileDecode (unsigned bytes, const void * data, ITerrain::TileTexture * tile, TArray<uint8_t> * bloated);
void TerrainTileMakeSolidWhite (ITerrain::TileTexture * tile);
// Chunks 1 and 2 of the tile file from the high-resolution image.
void TerrainTileMakeLow (void * const high[], TArray<uint8_t> * dds);
uint16_t TerrainTileMakeColor (void * const high[]);
// The atlas slots (x, y) of count tiles.
void TerrainAtlasDims (unsigned count, uint32_t dims[2]);

// The writer of Terrain chunks: a terrain given by its height
// coefficients and lists, written in the stripped stage (the bloat's input)
// and in the bloated stage the bloat must produce from it.
#pragma once

#include "engine/gr/gr.h"

#include "base/rtl/math.h"

#include <cstdint>
#include <vector>

struct TrnWriterTerrain {
    uint32_t w = 32;
    uint32_t h = 32;
    // Per chunk in chunk order, 64 blocks of 16 coefficients.
    std::vector<int32_t> coeffs;
    std::vector<uint8_t> tileIds; // chunk order
    std::vector<uint8_t> tileTypes;
    std::vector<uint8_t> tileFlags;
    std::vector<uint8_t> variation; // chunk order
    std::vector<uint8_t> shadows; // per chunk: u32 n, n bytes, 128-byte mask
    uint8_t viewChunks = 0;
    uint8_t elevation = 100;
    uint16_t tint = 0x1234;
    uint8_t ambient = 128;
    uint8_t diffuse = 200;
    bool shine = false;
    uint8_t shineBody[17] = {};
    // When not empty: the bloated stage's heights (chunk by chunk, each
    // chunk row by row) in place of the coefficients' own.
    std::vector<float> heights;
};

// A seeded rough terrain of w x h cells; flat makes every block one height.
TrnWriterTerrain TrnWriterMake (uint32_t seed, uint32_t w, uint32_t h, bool flat);
// The heights of the coefficients (or the given ones), chunk by chunk, each
// chunk row by row.
std::vector<float> TrnWriterHeights (const TrnWriterTerrain & terrain);
// Gives the terrain coefficients whose heights are the given ones (chunk
// by chunk, each chunk row by row), each rounded to the nearest the
// integer transform makes: within a few units of the given heights.
void TrnWriterSetHeights (TrnWriterTerrain * terrain, const std::vector<float> & heights);
// Leaves every chunk without shadow and its full-shadow mask clear.
void TrnWriterClearShadows (TrnWriterTerrain * terrain);
std::vector<uint8_t> TrnWriterWriteStripped (const TrnWriterTerrain & terrain);
std::vector<uint8_t> TrnWriterWriteBloated (const TrnWriterTerrain & terrain);
// The map rectangle of the terrain, from (0, 0).
void TrnWriterRect (const TrnWriterTerrain & terrain, float rect[4]);

// The visibility rows the map double answers (all visible at start).
std::vector<uint32_t> & TrnWriterVisRows ();
// The cube map the map double answers (not owned); a map counts as
// created while one is set. The point of the last question.
void TrnWriterSetMapCube (HGrTextureCube cube);
MathVec3 TrnWriterCubeQuestion ();

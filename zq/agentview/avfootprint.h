// Footprints: each step of a character lays a footprint quad on the
// terrain, cut along the terrain's 96-unit grid and the diagonals of its
// cells so that every piece lies on one terrain triangle. The pieces live
// in one vertex ring per 3072-unit square of the map (a chunk); a
// footprint goes only when newer ones of its chunk need the room. The
// module also keeps the grid of visited positions over the map, one mark
// per 1152-unit cell.
//
// Runs on the game's event context; reads the loaded map's rectangle,
// surfaces, altitudes and normals through the map core.
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/gr/gr.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

constexpr unsigned FOOTPRINT_CHUNK_SIZE = 3072;
constexpr unsigned FOOTPRINT_CHUNKS_MAX = 256;
constexpr unsigned FOOTPRINT_CHUNK_VERTICES = 512;
constexpr unsigned FOOTPRINT_VISITED_CELL = 1152;
// The visited grid covers the map rectangle; a larger map than this many
// cells in either direction keeps no grid.
constexpr unsigned FOOTPRINT_VISITED_MAX = 4096;

// Footprint texture files (shader mode, fixed-function mode).
constexpr uint32_t FOOTPRINT_TEXTURE_SHADER = 191423;
constexpr uint32_t FOOTPRINT_TEXTURE_FIXED = 87548;

// At the agent view's start: the texture, the material and the visited
// grid sized to the loaded map. shaderMode is chosen by the caller from
// the device (FootprintWantsShaderMode).
void FootprintInitialize ();
void FootprintShutdown ();
// Device capability bits 0x800000 and 0x8000 set and 0x200 clear.
bool FootprintWantsShaderMode (uint32_t capabilities);
// For tests: the mode to use at the next FootprintInitialize.
void FootprintSetShaderMode (bool shaderMode);

// A step: kind 0-3, bit 0 the foot (mirrored), bit 1 the left half of the
// atlas.
void FootprintAdd (const AgentPoint & ground, const MathVec3 & foot, const MathVec2 & forward, float scale, unsigned kind);
// Records a visited point.
void FootprintMarkVisited (float x, float y);
// The visited grid: cell values (0 unmarked, else 0x8000 | fy << 6 | fx),
// width x height; null with 0 x 0 when there is none.
const uint16_t * FootprintGetGrid (unsigned * width, unsigned * height);
// Appends the models of the 3 x 3 chunks around the view point.
void FootprintCollect (TArray<HGrModel> * drawList, const MathVec2 & viewPoint);

// For tests: what a chunk holds.
struct FootprintChunkInfo {
    int column;
    int row;
    unsigned vertexCount;
    unsigned indexCount;
    unsigned footprints;
    unsigned ringPosition;
    unsigned slack;
    float minZ;
    float maxZ;
};
unsigned FootprintGetChunkCount ();
// Chunks in use order, least recently used first; false past the last.
bool FootprintGetChunk (unsigned index, FootprintChunkInfo * info);
// The chunk's vertices (x, y, z, u, v) and its indices.
struct FootprintVertex {
    MathVec3 position;
    MathVec3 normal;
    MathVec3 side;
    MathVec3 back;
    float u;
    float v;
};
const FootprintVertex * FootprintGetChunkVertices (int column, int row, unsigned * count);
const uint16_t * FootprintGetChunkIndices (int column, int row, unsigned * count);

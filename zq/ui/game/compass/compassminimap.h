// The compass's minimap texture: a square of DXT1 blocks acting as a
// window that slides over the current map, refilled in strips of 32
// texels (96 world units each) as the centre moves, from the mission's own
// minimap image, else from the 512 by 512 chunks of its world map, else
// from a repeating blank tile.
#pragma once

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

#include <cstdint>
#include <vector>

constexpr float COMPASS_TEXEL_WORLD = 96.0f;
constexpr uint32_t COMPASS_WORLD_CHUNK_SIZE = 512;
constexpr unsigned COMPASS_CHUNK_SLOTS = 4;
constexpr uint32_t COMPASS_MINIMAP_SIZE = 128; // texels

// An image of DXT1 blocks (8 bytes each, row by row), w by h texels.
struct CompassDxtImage {
    std::vector<uint64_t> blocks;
    uint32_t w = 0;
    uint32_t h = 0;
};

// Where the minimap's pictures come from. The loaders answer false when
// there is no picture; they convert to DXT1 as needed.
struct CompassMinimapSource {
    MathRect mapRect; // the map's world rectangle
    int32_t worldRect[4]; // the map inside its world-map image, in texels
    bool hasOwnImage; // the mission names its own minimap image
    uint32_t world; // whose world map
    uint32_t ownFile; // the mission's own minimap image
    void * context;
    bool (*loadOwn)(const CompassMinimapSource & source, CompassDxtImage * image);
    bool (*loadChunk)(const CompassMinimapSource & source, int32_t chunkX, int32_t chunkY, CompassDxtImage * image);
};

struct CompassChunkSlot {
    int32_t x = -1;
    int32_t y = -1;
    bool loaded = false; // a usable image
    CompassDxtImage image;
    uint32_t stamp = 0;
};

struct CompassMinimap {
    std::vector<uint64_t> blocks; // size / 4 by size / 4, empty before the first step
    uint32_t size = 0;
    CompassChunkSlot chunks[COMPASS_CHUNK_SLOTS];
    int32_t mapTexels[4] = {};
    int32_t loaded[4] = {};
    uint32_t stamp = 0;
    CompassDxtImage blank;
    bool ownTried = false;
    bool ownLoaded = false;
    CompassDxtImage own;
    CompassMinimapSource source = {};
    // Counters for the compass's own checks: strips filled, chunk loads.
    unsigned fills = 0;
    unsigned chunkLoads = 0;
    // The disc that shows the texture, over the disc rectangle.
    struct HGrModel__ * disc = nullptr;
    MathRect rect = {};
};

// The compass's minimap of the current mission over the disc rectangle:
// the window's pictures, the disc and its place. Destroy takes null.
CompassMinimap * CompassMinimapCreate (const MathRect & rect);
void CompassMinimapDestroy (CompassMinimap * minimap);
void CompassMinimapResize (CompassMinimap * minimap, const MathRect & rect);
void CompassMinimapAddContent (CompassMinimap * minimap, FrameId frameId);
// Moves the window to the centre (a new texture when it changed) and
// turns the disc's texture by the direction.
void CompassMinimapUpdate (CompassMinimap * minimap, const MathVec2 & centre, const MathVec2 & dir);

// blank is the blank tile as loaded (empty when missing): a tile whose
// sides are not powers of two of at least 4 texels becomes the one-block
// white tile.
void CompassMinimapInit (CompassMinimap * minimap, const CompassMinimapSource & source, const CompassDxtImage & blank);
// Moves the window to the centre; true when the blocks changed (a new
// texture is due).
bool CompassMinimapStep (CompassMinimap * minimap, const MathVec2 & centre);
// The block that holds texel (x, y) of the map, toroidally.
uint64_t CompassMinimapBlockAt (const CompassMinimap & minimap, int32_t x, int32_t y);

// Loads a picture by file id or name as DXT1 blocks (converted, with a log
// line, when stored otherwise); false when it is missing or not whole
// blocks.
bool CompassMinimapLoadFile (uint32_t fileId, CompassDxtImage * out);
bool CompassMinimapLoadName (const wchar_t name[], CompassDxtImage * out);
// The current mission's pictures for a map of that world rectangle: its
// own minimap image, else its place on its world's map (the outpost's
// place while the map is an outpost), read from the world map's chunks.
CompassMinimapSource CompassMinimapMissionSource (const MathRect & mapRect);

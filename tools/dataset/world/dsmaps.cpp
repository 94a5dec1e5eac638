// The data set's two maps, written at the stripped stage as a file server
// delivers them (the program bloats them as it stores them), by the map
// writer of the map's tests; their textures and prop models.
#include "tools/dataset/dsfiles.h"

#include "engine/gr/img/img.h"
#include "engine/map/mapwater.h"
#include "engine/map/sight/sight.h"
#include "engine/map/writer/mapwriter.h"
#include "engine/map/writer/znwriter.h"
#include "engine/model/writer/mdlwriter.h"
#include "tools/dataset/appearance/dsshape.h"
#include "zq/composite/composite.h"
#include "zq/const/const.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr uint16_t NONE = 0xFFFF;
constexpr uint32_t MAP_FLAGS = 2u << MAP_LEVEL_SHIFT;
constexpr float PI = std::numbers::pi_v<float>;

float SmoothStep (float edge0, float edge1, float x) {
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - edge0) / (edge1 - edge0)));
    return t * t * (3 - 2 * t);
}

// A terrain of cells by cells, its heights and tiles from the functions,
// no shadows.
TrnWriterTerrain MakeTerrain (unsigned cells, float (*height)(unsigned, unsigned), uint8_t (*tile)(unsigned, unsigned), unsigned tiles) {
    TrnWriterTerrain t = TrnWriterMake(7, cells, cells, true);
    std::vector<float> heights((size_t)cells * cells);
    const unsigned across = cells / 32;
    for (unsigned row = 0; row < cells; ++row)
        for (unsigned column = 0; column < cells; ++column) {
            const size_t at = ((size_t)(row / 32) * across + column / 32) * 1024 + (row % 32) * 32 + column % 32;
            heights[at] = height(column, row);
            t.tileIds[at] = tile(column, row);
        }
    TrnWriterSetHeights(&t, heights);
    TrnWriterClearShadows(&t);
    // Blend priorities in tile order; surface kinds 1 (grass), 2 (dirt)
    // and 3 (rock) in bits 2-5 of the flags.
    t.tileTypes.clear();
    t.tileFlags.clear();
    for (unsigned i = 0; i < tiles; ++i) {
        t.tileTypes.push_back((uint8_t)i);
        t.tileFlags.push_back((uint8_t)((i + 1) << 2));
    }
    t.viewChunks = 4;
    // The light map's tint, which the ground takes by its darkness: a dark
    // slate, so that the slopes turned from the sun read as shaded rock and
    // grass, not as a colour of their own.
    t.tint = 9 << 11 | 18 << 5 | 10;
    t.elevation = 90;
    t.ambient = 110;
    t.diffuse = 210;
    return t;
}

// Vertex columns run east from the west edge, rows south from the north
// edge, as the terrain lays its grid.
float CellX (float half, unsigned column) {
    return -half + column * MAP_CELL_DIMS;
}

float CellY (float half, unsigned row) {
    return half - row * MAP_CELL_DIMS;
}

uint8_t StartTile (unsigned column, unsigned row) {
    // The dirt road runs east to west through the start; rock on the high
    // ground.
    if (row >= 30 && row <= 33 && DsStartHeight(column, row) > -300)
        return 1;
    return DsStartHeight(column, row) < -90 ? 2 : 0;
}

uint8_t TravelTile (unsigned column, unsigned row) {
    return (column + row) % 16 < 2 ? 1 : 0;
}

// The tile textures: DXT3 of 256 by 256 in nine levels, as the terrain
// takes them (it makes its own tile file of one as it loads it).
std::vector<uint8_t> Tile (uint32_t base, uint32_t speck) {
    return DsTextureDds(GR_FORMAT_DXT3, 256, 256, 9, [base, speck] (unsigned x, unsigned y) {
        const unsigned h = (x * 7919u + y * 104729u) ^ (x * y);
        return h % 7 == 0 ? speck : base;
    });
}

// The packed collision-planes chunk of one solid, the box round the
// parts' vertices, of the kind that stops both the camera's eye and
// lines of sight (the file's kind 0): the map's sight data holds it, and
// the camera is pulled in front of it rather than into the prop.
std::vector<uint8_t> SolidBox (const std::vector<mdlwriter::Geoset> & parts) {
    float lo[3] = { INFINITY, INFINITY, INFINITY }, hi[3] = { -INFINITY, -INFINITY, -INFINITY };
    for (const mdlwriter::Geoset & g : parts)
        for (size_t i = 0; i + 3 <= g.positions.size(); i += 3)
            for (unsigned k = 0; k < 3; ++k) {
                lo[k] = std::fmin(lo[k], g.positions[i + k]);
                hi[k] = std::fmax(hi[k], g.positions[i + k]);
            }
    std::vector<float> words;
    for (unsigned k = 0; k < 3; ++k) {
        float n[3] = {};
        n[k] = 1;
        words.insert(words.end(), { n[0], n[1], n[2], -hi[k] });
        words.insert(words.end(), { -n[0], -n[1], -n[2], lo[k] });
    }
    const uint32_t head[4] = { 1, 1, 0, (uint32_t)(words.size() / 4) };
    std::vector<uint8_t> chunk(sizeof(head) + words.size() * sizeof(float));
    std::memcpy(chunk.data(), head, sizeof(head));
    std::memcpy(chunk.data() + sizeof(head), words.data(), words.size() * sizeof(float));
    return chunk;
}

// A prop's model of the parts, with its bounding cylinder; with blocks,
// its own size too (a zone's prop of a size blocks a walk); with solid, the
// box round it as its solid (SolidBox).
std::vector<uint8_t> PropModel (const std::vector<mdlwriter::Geoset> & parts, float radius, float height, bool blocks = false, bool solid = false) {
    mdlwriter::ModelFile m;
    // The prop stands still on the point it is placed at.
    m.skeleton = mdlwriter::StillSkeleton();
    m.skeleton.sequences = { { 1, 0, 100000, 0, 0, 1.0f, 1 } };
    m.skeleton.sounds.clear();
    m.skeleton.spawns.clear();
    m.skeleton.cylinder[0] = radius;
    m.skeleton.cylinder[1] = height;
    if (blocks) {
        m.skeleton.size[0] = radius;
        m.skeleton.size[1] = height;
    }
    m.spawnNames.clear();
    m.soundNames.clear();
    m.geometry.layeredLayers.assign(parts.size(), 1);
    m.geometry.geosets = parts;
    for (size_t i = 0; i < parts.size(); ++i)
        m.geometry.geosets[i].material = (uint16_t)i;
    m.textures = { DsIdPath(DS_PROP_TEXTURE) };
    if (solid)
        m.extraChunks.push_back({ MODEL_CHUNK_PACKED_COLLISION_PLANES, SolidBox(parts) });
    return m.Pack();
}

// The props' texture: bark, leaves and stone side by side, a third of its
// width each.
constexpr DsUvRect PROP_BARK = { 0.01f, 0, 0.32f, 1 }, PROP_LEAVES = { 0.35f, 0, 0.65f, 1 }, PROP_STONE = { 0.68f, 0, 0.99f, 1 };

uint32_t PropTexel (unsigned x, unsigned y) {
    const float s = (float)x / 256, t = (float)y / 256;
    const auto rgb = [] (float r, float g, float b) { return 0xFF000000u | (uint32_t)std::fmin(255.0f, r) << 16 | (uint32_t)std::fmin(255.0f, g) << 8 | (uint32_t)std::fmin(255.0f, b); };
    if (s < 1.0f / 3) {
        // Bark: dark furrows running up the trunk.
        const float furrow = DsNoise(s * 60, t * 5, 41);
        const float k = 0.55f + 0.6f * furrow * (0.8f + 0.2f * DsNoise(s * 200, t * 200, 42));
        return rgb(96 * k, 70 * k, 48 * k);
    }
    if (s < 2.0f / 3) {
        // Leaves: clusters of light and shade.
        const float leaf = DsFractal(s * 40, t * 40, 4, 43);
        const float k = 0.45f + 0.9f * leaf;
        return rgb(46 * k, 104 * k, 36 * k);
    }
    // Stone: grey with lichen and cracks.
    const float grain = DsFractal(s * 30, t * 30, 4, 44);
    const bool crack = std::fabs(DsNoise(s * 12, t * 12, 45) - 0.5f) < 0.02f;
    const float k = crack ? 0.55f : 0.75f + 0.45f * grain;
    const bool lichen = DsNoise(s * 18, t * 18, 46) > 0.72f;
    return lichen ? rgb(110 * k, 118 * k, 70 * k) : rgb(124 * k, 120 * k, 114 * k);
}

// A tree: a tapering trunk, its foot sunk under the ground so that it
// stands on a slope, and a crown of leafy lumps.
std::vector<mdlwriter::Geoset> Tree () {
    std::vector<mdlwriter::Geoset> parts = { DsLathe({ { -30, 19, 19 }, { 0, 18, 18 }, { 14, 14, 14 }, { 90, 11, 11 }, { 180, 9, 9 }, { 250, 6, 6 } }, 9, PROP_BARK, true, true, 0) };
    parts.push_back(DsBlob(0, 0, 285, 125, 120, 95, 0.16f, 1, PROP_LEAVES, 0));
    parts.push_back(DsBlob(50, 30, 225, 85, 80, 65, 0.18f, 2, PROP_LEAVES, 0));
    parts.push_back(DsBlob(-55, -25, 235, 80, 85, 62, 0.18f, 3, PROP_LEAVES, 0));
    parts.push_back(DsBlob(10, -35, 340, 70, 72, 55, 0.2f, 4, PROP_LEAVES, 0));
    return parts;
}

// The rock the wall is made of: a ridge of weathered lumps sunk into the
// ground, inside the wall's square (a lump's noise reaches its radius
// times one and its roughness), so that the walls of the collision keep a
// character out of the rock and the camera behind it outside.
std::vector<mdlwriter::Geoset> Rock () {
    return { DsBlob(0, 0, 60, 258, 170, 170, 0.14f, 11, PROP_STONE, 0), DsBlob(-140, 30, 150, 124, 120, 110, 0.2f, 12, PROP_STONE, 0), DsBlob(140, -25, 140, 124, 124, 100, 0.2f, 13, PROP_STONE, 0), DsBlob(20, 60, 200, 110, 90, 70, 0.22f, 14, PROP_STONE, 0) };
}

std::vector<mdlwriter::Geoset> Boulder () {
    return { DsBlob(0, 0, 40, 72, 66, 62, 0.16f, 21, PROP_STONE, 0), DsBlob(35, 25, 22, 40, 38, 30, 0.2f, 22, PROP_STONE, 0) };
}

// A prop standing on the ground at (x, y) of the terrain of the height
// function, turned about the vertical by angle steps of 2 pi / 256.
MapWriterProp Prop (uint16_t name, float x, float y, uint8_t angle, uint8_t scale, float half, float (*height)(unsigned, unsigned)) {
    MapWriterProp p;
    p.name = name;
    p.position = { x, y, DsGroundHeight(half, height, x, y) };
    p.angles[2] = angle;
    p.scale = scale;
    return p;
}

MapBytes Environment (bool pond) {
    MapWriterEnvironment w;
    // Names: the sky's ramp, the clouds, the sun.
    // The fog is the sky's haze at the horizon, so that the far ridges
    // fade into it.
    const uint8_t fogColor[3] = { DS_SKY_HAZE & 0xFF, DS_SKY_HAZE >> 8 & 0xFF, DS_SKY_HAZE >> 16 & 0xFF };
    const uint8_t sky[3] = { 0xFF, 0xE0, 0xC0 };
    const uint8_t sun[3] = { 0xE0, 0xF0, 0xFF };
    // The water's base height is the negated level (heights grow
    // downwards): the pond's surface lies DS_WATER_LEVEL under the meadow;
    // without the pond it lies far under the whole map.
    float water[10] = { -DS_WATER_LEVEL, 2, 1, 0, 0, 1, 0.2f, 0.5f, 0.5f, 0 };
    if (!pond)
        water[0] = -DS_WATER_NONE;
    const uint8_t tint[3] = { 0x80, 0x80, 0x80 };
    w.pools[0] = { MapWriteEnvClouds(160, 48, 4000, 32, 24, 1) };
    w.pools[1] = { MapWriteEnvPost(0, 128, 0, tint) };
    w.pools[2] = { MapWriteEnvFog(fogColor, 1000, 8000, -1500, -3000) };
    w.pools[3] = { MapWriteEnvLights(sky, 90, sun, 220) };
    w.pools[4] = { MapWriteEnvName(NONE) };
    w.pools[5] = { MapWriteEnvSky(false, 128, 0, 1, 1, 2, 64, 33000, 32500, 24, 0) };
    w.pools[6] = { MapWriteEnvWater(1, 7, water, 0xC0406080, 0x60808080, NONE, NONE) };
    w.pools[7] = { MapWriteEnvWind(40, 10, 64, 32) };
    w.sunAngle = 40;
    return MapWriteEnvironment(w);
}

std::vector<std::wstring> EnvironmentNames () {
    return { DsIdPath(DS_SKY_RAMP), DsIdPath(DS_SKY_CLOUDS), DsIdPath(DS_SKY_SUN) };
}

std::vector<std::wstring> WaterNames () {
    std::vector<std::wstring> names;
    for (unsigned i = 0; i < MAP_WATER_LAYERS; ++i)
        names.push_back(DsIdPath(DS_WATER_NOISE + i % DS_WATER_NOISE_FILES));
    return names;
}

MapBytes Water () {
    return { MAP_WATER_CHUNK_VERSION, 0, 0, 0, 1 };
}

// The start map's trees, round the meadow.
MapWriterProp StartTree (unsigned i) {
    const float a = 2 * PI * i / 10;
    return Prop(0, 1800 * std::cos(a), 1800 * std::sin(a) - 200, (uint8_t)(i * 25), (uint8_t)(112 + i * 4), DS_START_HALF, DsStartHeight);
}

// The start map's zones: one zone round the boulder's slot, of one layer
// of level 2 (spacing 30) with the boulder as its model, placed at its
// slot's fixed place (pattern 4, density 1) whatever the ground's height.
MapBytes StartZones () {
    const znwriter::LayerDesc layer = { 0, 30, 0, 1, 0, 4, 1 };
    znwriter::DefDesc def = znwriter::OneLayer(1, layer);
    def.flags[0] = 1;
    const float m = 60;
    const znwriter::ZoneDescT zone = { 1, 0, 0, znwriter::Square(DS_BOULDER_X - m, DS_BOULDER_Y - m, DS_BOULDER_X + m, DS_BOULDER_Y + m) };
    return znwriter::Stripped({ def }, { zone });
}

// The sight chunk as stripped: its header and end record; the program
// builds the solids of the props' models into it as it bloats the map.
MapBytes SightStripped () {
    const uint32_t header[2] = { SIGHT_SIGNATURE, SIGHT_VERSION };
    MapBytes bytes(sizeof(header));
    std::memcpy(bytes.data(), header, sizeof(header));
    bytes.push_back(255);
    return bytes;
}

MapBytes StartMap () {
    const MapRect rect = { -DS_START_HALF, -DS_START_HALF, DS_START_HALF, DS_START_HALF };
    const TrnWriterTerrain terrain = MakeTerrain(DS_START_CELLS, DsStartHeight, StartTile, DS_START_TILES);
    const int32_t x0 = (int32_t)DS_WALL_X0, y0 = (int32_t)DS_WALL_Y0, x1 = (int32_t)DS_WALL_X1, y1 = (int32_t)DS_WALL_Y1;
    const MapBytes collision = MapWriteCollision({ { { { x0, y0, 0 }, { x1, y0, 0 }, { x1, y1, 0 }, { x0, y1, 0 }, { x0, y0, 0 } } } });
    // Trees around the meadow, the rock on the wall.
    std::vector<MapWriterProp> props = { Prop(1, (DS_WALL_X0 + DS_WALL_X1) / 2, (DS_WALL_Y0 + DS_WALL_Y1) / 2, 0, 128, DS_START_HALF, DsStartHeight) };
    for (unsigned i = 0; i < 10; ++i)
        props.push_back(StartTree(i));
    const std::vector<MapStartPoint> starts = { { 0, 0, 0, 0 }, { 200, -150, 1.0f, 0 }, { -200, -150, 2.0f, 0 } };
    const std::vector<MapWriterLocation> locations[2] = { { { 0, 0, 64, 1 } }, {} };
    std::vector<MapWriterChunk> chunks;
    chunks.push_back({ MAP_CHUNK_HEADER, true, MapWriteHeader(), {} });
    chunks.push_back({ MAP_CHUNK_PARAMS, true, MapWriteParams(rect, MAP_FLAGS), {} });
    chunks.push_back({ MAP_CHUNK_PROPS, true, MapWriteProps(props, {}), { DsIdPath(DS_PROP_TREE), DsIdPath(DS_PROP_ROCK) } });
    chunks.push_back({ MAP_CHUNK_COLLISION, true, collision, {} });
    chunks.push_back({ MAP_CHUNK_ZONES, true, StartZones(), { DsIdPath(DS_PROP_BOULDER) } });
    chunks.push_back({ MAP_CHUNK_SIGHT, true, SightStripped(), {} });
    chunks.push_back({ MAP_CHUNK_CUBEMAP, true, MapWriteCubeMaps({ { 0, 0, -150, 1, DsCubeDds() } }), {} });
    chunks.push_back({ MAP_CHUNK_TERRAIN, true, MapWriteTerrain(MAP_STAGE_STRIP, terrain), { DsIdPath(DS_TILE_GRASS), DsIdPath(DS_TILE_DIRT), DsIdPath(DS_TILE_ROCK) } });
    chunks.push_back({ MAP_CHUNK_MISSION, true, MapWriteMission({ 0, -900, -700 }, { 0, 0, 0 }, starts, {}, {}), {} });
    chunks.push_back({ MAP_CHUNK_WATER, true, Water(), WaterNames() });
    chunks.push_back({ MAP_CHUNK_PATH, true, MapWritePathStripped({ { 0, 0 }, { 1500, 1500 } }), {} });
    chunks.push_back({ MAP_CHUNK_ENVIRONMENT, true, Environment(true), EnvironmentNames() });
    chunks.push_back({ MAP_CHUNK_LOCATIONS, true, MapWriteLocations(MAP_STAGE_STRIP, locations), {} });
    chunks.push_back({ MAP_CHUNK_LIGHT, true, MapWriteLights({ { 0, 600, -200, 200, 900, { 0xFF, 0xC0, 0x80 }, 200 } }), {} });
    chunks.push_back({ MAP_CHUNK_SOUND, true, MapWriteSound(0, 1, { { 0, NONE, -1800, -1800, 300, 1200, 600 } }), { DsIdPath(DS_SOUND_AMBIENT), DsIdPath(DS_MUSIC) } });
    return MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, chunks);
}

// The travel map's trees.
const std::vector<MapWriterProp> & TravelTrees () {
    static const std::vector<MapWriterProp> s_trees = { Prop(0, 600, 500, 0, 128, DS_TRAVEL_HALF, DsTravelHeight), Prop(0, -700, -400, 90, 140, DS_TRAVEL_HALF, DsTravelHeight), Prop(0, -250, 700, 170, 120, DS_TRAVEL_HALF, DsTravelHeight), Prop(0, 900, -600, 40, 150, DS_TRAVEL_HALF, DsTravelHeight) };
    return s_trees;
}

MapBytes TravelMap () {
    const MapRect rect = { -DS_TRAVEL_HALF, -DS_TRAVEL_HALF, DS_TRAVEL_HALF, DS_TRAVEL_HALF };
    const TrnWriterTerrain terrain = MakeTerrain(DS_TRAVEL_CELLS, DsTravelHeight, TravelTile, 2);
    const std::vector<MapStartPoint> starts = { { 0, 0, 0, 0 }, { 150, 0, 0.5f, 0 }, { -150, 0, 2.5f, 0 } };
    std::vector<MapWriterChunk> chunks;
    chunks.push_back({ MAP_CHUNK_HEADER, true, MapWriteHeader(), {} });
    chunks.push_back({ MAP_CHUNK_PARAMS, true, MapWriteParams(rect, MAP_FLAGS), {} });
    chunks.push_back({ MAP_CHUNK_PROPS, true, MapWriteProps(TravelTrees(), {}), { DsIdPath(DS_PROP_TREE) } });
    chunks.push_back({ MAP_CHUNK_TERRAIN, true, MapWriteTerrain(MAP_STAGE_STRIP, terrain), { DsIdPath(DS_TILE_GRASS), DsIdPath(DS_TILE_DIRT) } });
    chunks.push_back({ MAP_CHUNK_MISSION, true, MapWriteMission({ 0, -700, -500 }, { 0, 0, 0 }, starts, {}, {}), {} });
    chunks.push_back({ MAP_CHUNK_PATH, true, MapWritePathStripped({ { 0, 0 } }), {} });
    chunks.push_back({ MAP_CHUNK_ENVIRONMENT, true, Environment(false), EnvironmentNames() });
    chunks.push_back({ MAP_CHUNK_SOUND, true, MapWriteSound(0, 1, {}), { DsIdPath(DS_SOUND_AMBIENT), DsIdPath(DS_MUSIC) } });
    return MapWriteFile(MAP_RIFF_TYPE_CLIENT, MAP_STAGE_STRIP, chunks);
}


bool UnderATree (float x, float y, const MapWriterProp & tree) {
    return std::hypot(x - tree.position.x, y - tree.position.y) < 130;
}

// The world map's colours of a map's cell: trees' crowns, the wall, water,
// else the ground's tile.
uint32_t StartCellColor (unsigned column, unsigned row) {
    const float cx = CellX(DS_START_HALF, column) + MAP_CELL_DIMS / 2, cy = CellY(DS_START_HALF, row) - MAP_CELL_DIMS / 2;
    for (unsigned i = 0; i < 10; ++i)
        if (UnderATree(cx, cy, StartTree(i)))
            return DS_MAP_COLORS[5];
    if (cx > DS_WALL_X0 && cx < DS_WALL_X1 && cy > DS_WALL_Y0 && cy < DS_WALL_Y1)
        return DS_MAP_COLORS[4];
    if (DsStartHeight(column, row) > DS_WATER_LEVEL)
        return DS_MAP_COLORS[3];
    return DS_MAP_COLORS[StartTile(column, row)];
}

uint32_t TravelCellColor (unsigned column, unsigned row) {
    const float cx = CellX(DS_TRAVEL_HALF, column) + MAP_CELL_DIMS / 2, cy = CellY(DS_TRAVEL_HALF, row) - MAP_CELL_DIMS / 2;
    for (const MapWriterProp & tree : TravelTrees())
        if (UnderATree(cx, cy, tree))
            return DS_MAP_COLORS[5];
    return DS_MAP_COLORS[TravelTile(column, row)];
}

// The world map's texel (x, y) of chunk (chunkX, chunkY): a map's cell
// under it at one of its places (a texel a cell), else the land.
uint32_t WorldChunkTexel (unsigned chunkX, unsigned chunkY, unsigned x, unsigned y) {
    struct Placed {
        const int32_t (*places)[2];
        unsigned cells;
        uint32_t (*color)(unsigned, unsigned);
    };
    static const Placed s_maps[] = { { DS_START_PLACES, DS_START_CELLS, StartCellColor }, { DS_TRAVEL_PLACES, DS_TRAVEL_CELLS, TravelCellColor } };
    const int32_t wx = (int32_t)(chunkX * 512 + x), wy = (int32_t)(chunkY * 512 + y);
    for (const Placed & map : s_maps)
        for (unsigned i = 0; i < 2; ++i) {
            const int32_t column = wx - map.places[i][0], row = wy - map.places[i][1];
            if (column >= 0 && row >= 0 && column < (int32_t)map.cells && row < (int32_t)map.cells)
                return map.color((unsigned)column, (unsigned)row);
        }
    return DS_MAP_COLORS[6];
}

// The world map's land at world texel (wx, wy), as its chunk tiles show it.
uint32_t LandTexel (unsigned wx, unsigned wy) {
    return WorldChunkTexel(wx / 512, wy / 512, wx % 512, wy % 512);
}

// A slow mottle of -1..1 over the world's texels, so that the paper and
// the land beyond the maps are not flat.
float Mottle (unsigned wx, unsigned wy) {
    return 0.5f * std::sin((float)wx / 310) * std::cos((float)wy / 270) + 0.5f * std::sin((float)(wx + 2 * wy) / 830);
}

uint32_t Shade (uint32_t argb, float k) {
    uint32_t out = argb & 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8)
        out |= (uint32_t)std::fmin(255.0f, std::fmax(0.0f, (float)(argb >> shift & 0xFF) * k)) << shift;
    return out;
}

uint32_t Blend (uint32_t a, uint32_t b, float t) {
    uint32_t out = 0xFF000000u;
    for (unsigned shift = 0; shift < 24; shift += 8)
        out |= (uint32_t)((float)(a >> shift & 0xFF) * (1 - t) + (float)(b >> shift & 0xFF) * t) << shift;
    return out;
}

// The start world's map art: parchment tiles (the view lays them one texel
// overlapped), satellite tiles, and the view's fixed textures.
std::vector<DsFile> WorldMapFiles () {
    std::vector<DsFile> files;
    const ConstWorldData & row = ConstWorldGetData(DS_START_WORLD);
    const unsigned worldW = (unsigned)row.chunkCX * 512, worldH = (unsigned)row.chunkCY * 512;
    const unsigned side = (unsigned)row.parchmentSize;
    const unsigned per = worldW / ((unsigned)row.parchmentCX * side);
    for (int32_t ty = 0; ty < row.parchmentCY; ++ty)
        for (int32_t tx = 0; tx < row.parchmentCX; ++tx)
            files.push_back({ ConstWorldMapParchmentFileId(DS_START_WORLD, tx, ty), DsTextureDds(GR_FORMAT_DXT1, side, side, 1, [=] (unsigned x, unsigned y) {
                                 const unsigned wx = std::min(worldW - 1, ((unsigned)tx * (side - 1) + x) * per);
                                 const unsigned wy = std::min(worldH - 1, ((unsigned)ty * (side - 1) + y) * per);
                                 const uint32_t paper = Shade(DS_MAP_PAPER, 1 + 0.05f * Mottle(wx, wy));
                                 if (wx % 512 < per || wy % 512 < per)
                                     return Shade(paper, 0.8f);
                                 const uint32_t land = LandTexel(wx, wy);
                                 return land == DS_MAP_COLORS[6] ? paper : Blend(paper, land, 0.55f);
                             }) });
    const unsigned satSide = row.satelliteCX > 0 ? worldW / 8 / (unsigned)row.satelliteCX : 0;
    const unsigned satPer = satSide ? worldW / ((unsigned)row.satelliteCX * satSide) : 0;
    for (int32_t ty = 0; satSide && ty < row.satelliteCY; ++ty)
        for (int32_t tx = 0; tx < row.satelliteCX; ++tx)
            files.push_back({ ConstWorldMapSatelliteFileId(DS_START_WORLD, tx, ty), DsTextureDds(GR_FORMAT_DXT3, satSide, satSide, 1, [=] (unsigned x, unsigned y) {
                                 const unsigned wx = ((unsigned)tx * satSide + x) * satPer, wy = ((unsigned)ty * satSide + y) * satPer;
                                 const uint32_t land = LandTexel(wx, wy);
                                 return land == DS_MAP_COLORS[6] ? Shade(land, 1 + 0.15f * Mottle(wx, wy)) : land;
                             }) });
    files.push_back({ DS_MAP_LOOKUP, DsTextureDds(GR_FORMAT_ARGB8888, 32, 32, 1, [] (unsigned x, unsigned) { return (x * 255 / 31) << 24 | 0xFFFFFFu; }) });
    files.push_back({ DS_MAP_DETAIL, DsTextureDds(GR_FORMAT_ARGB8888, 32, 32, 1, [] (unsigned x, unsigned y) { return (x + y) % 16 ? 0xFF000000u : 0xFF181818u; }) });
    files.push_back({ DS_MAP_SHADE, DsTextureDds(GR_FORMAT_ARGB8888, 32, 32, 1, [] (unsigned, unsigned) { return 0xFF000000u; }) });
    for (unsigned k = 0; k < 2; ++k)
        files.push_back({ DS_MAP_CLOUDS[k], DsTextureDds(GR_FORMAT_ARGB8888, 64, 64, 1, [k] (unsigned x, unsigned y) {
                             const float v = 0.5f + 0.5f * std::sin((float)(x + 7 * k) * 2 * PI / 32) * std::cos((float)(y + 11 * k) * 2 * PI / 64);
                             return (uint32_t)(v * v * 96) << 24 | 0xFFFFFFu;
                         }) });
    return files;
}

} // namespace

namespace {

// The hills that close a map's horizon: from width units inside its edges
// the ground climbs steeply (past what a character can walk) to ridges of
// about rise units, higher and lower by noise along the edges, so that
// from anywhere a character stands the land meets the sky.
float Rim (float half, float x, float y, float rise, float width, unsigned seed) {
    const float d = half - std::fmax(std::fabs(x), std::fabs(y));
    const float peak = rise * (0.65f + 0.7f * DsFractal(x / 900 + 50, y / 900 + 50, 3, seed));
    return peak * (1 - SmoothStep(0, width, d));
}

} // namespace

float DsStartHeight (unsigned column, unsigned row) {
    const float x = CellX(DS_START_HALF, column), y = CellY(DS_START_HALF, row);
    // Hills rise (negative heights) away from the meadow round the start;
    // the pond sinks in the south-east; the ridges close the horizon.
    const float hills = -150 * std::sin(x / 900) * std::cos(y / 1100) - 120 * SmoothStep(1500, 2900, std::hypot(x, y));
    const float meadow = SmoothStep(900, 1600, std::hypot(x, y));
    const float pond = 190 * (1 - SmoothStep(300, 700, std::hypot(x - 1900, y + 1900)));
    return hills * meadow + pond - Rim(DS_START_HALF, x, y, DS_START_RIDGE, 600, 61);
}

float DsTravelHeight (unsigned column, unsigned row) {
    const float x = CellX(DS_TRAVEL_HALF, column), y = CellY(DS_TRAVEL_HALF, row);
    return -60 * std::sin(x / 700) * SmoothStep(400, 1200, std::hypot(x, y)) - 40 * std::cos(y / 800) - Rim(DS_TRAVEL_HALF, x, y, DS_TRAVEL_RIDGE, 480, 62);
}

float DsGroundHeight (float half, float (*height)(unsigned, unsigned), float x, float y) {
    // The vertex grid's cell under the point, and the point's place in it.
    const unsigned cells = (unsigned)std::lround(2 * half / MAP_CELL_DIMS);
    const float fx = std::clamp((x + half) / MAP_CELL_DIMS, 0.0f, (float)(cells - 1)), fy = std::clamp((half - y) / MAP_CELL_DIMS, 0.0f, (float)(cells - 1));
    const unsigned c = std::min((unsigned)fx, cells - 2), r = std::min((unsigned)fy, cells - 2);
    const float tx = fx - (float)c, ty = fy - (float)r;
    const float top = height(c, r) * (1 - tx) + height(c + 1, r) * tx;
    const float bottom = height(c, r + 1) * (1 - tx) + height(c + 1, r + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

std::vector<DsFile> DsInstalledWorldFiles () {
    std::vector<DsFile> files = WorldMapFiles();
    files.push_back({ DS_SHADOW_BLOB, DsTextureDds(GR_FORMAT_ARGB8888, 64, 64, 7, [] (unsigned x, unsigned y) {
                         const float d = std::hypot((float)x - 31.5f, (float)y - 31.5f) / 32;
                         const uint32_t v = (uint32_t)(255 * (1 - SmoothStep(0.35f, 1.0f, d)));
                         return v << 24 | v << 16 | v << 8 | v;
                     }) });
    return files;
}

std::vector<DsFile> DsWorldFiles () {
    std::vector<DsFile> files = { { DS_MAP_START, StartMap() }, { DS_MAP_TRAVEL, TravelMap() } };
    files.push_back({ DS_TILE_GRASS, Tile(0xFF3C7A28, 0xFF5A9A3A) });
    files.push_back({ DS_TILE_DIRT, Tile(0xFF7A5A38, 0xFF5C4228) });
    files.push_back({ DS_TILE_ROCK, Tile(0xFF807C78, 0xFF5E5A58) });
    // The sky's ramp from deep blue overhead (its first row) down to the
    // horizon's haze (its last), the fog's colour.
    files.push_back({ DS_SKY_RAMP, DsTextureDds(GR_FORMAT_ARGB8888, 4, 64, 1, [] (unsigned, unsigned y) {
                         const float t = std::pow((float)y / 63, 1.6f);
                         return Blend(DS_SKY_ZENITH, DS_SKY_HAZE, t);
                     }) });
    files.push_back({ DS_SKY_CLOUDS, DsTextureDds(GR_FORMAT_DXT5, 128, 128, 8, [] (unsigned x, unsigned y) {
                         const float v = 0.5f + 0.25f * std::sin(x * 2 * PI / 64) + 0.25f * std::cos(y * 2 * PI / 32);
                         return (uint32_t)(v * 255) << 24 | 0xFFFFFFu;
                     }) });
    files.push_back({ DS_SKY_SUN, DsTextureDds(GR_FORMAT_DXT5, 64, 64, 7, [] (unsigned x, unsigned y) {
                         const float d = std::hypot((float)x - 31.5f, (float)y - 31.5f) / 32;
                         return (uint32_t)(255 * (1 - SmoothStep(0.6f, 1.0f, d))) << 24 | 0xFFF8E0u;
                     }) });
    for (unsigned i = 0; i < DS_WATER_NOISE_FILES; ++i)
        files.push_back({ DS_WATER_NOISE + i, DsTextureDds(GR_FORMAT_ARGB8888, 64, 64, 7, [i] (unsigned x, unsigned y) {
                             const unsigned v = (unsigned)(127 + 120 * std::sin((x + 3 * i) * 2 * PI / 16) * std::cos((y + 5 * i) * 2 * PI / 32));
                             return 0xFF000000u | v << 16 | v << 8 | v;
                         }) });
    files.push_back({ DS_PROP_TEXTURE, DsTextureDds(GR_FORMAT_DXT5, 256, 256, 9, PropTexel) });
    files.push_back({ DS_PROP_TREE, PropModel(Tree(), 30, 400) });
    files.push_back({ DS_PROP_ROCK, PropModel(Rock(), 300, 220, false, true) });
    files.push_back({ DS_PROP_BOULDER, PropModel(Boulder(), DS_BOULDER_RADIUS, 140, true) });
    files.push_back({ DS_WORLD_CHUNK, DsTextureDds(GR_FORMAT_DXT1, 512, 512, 1, [] (unsigned x, unsigned y) { return WorldChunkTexel(DS_WORLD_CHUNK_X, DS_WORLD_CHUNK_Y, x, y); }) });
    files.push_back({ DS_WORLD_CHUNK_TRAVEL, DsTextureDds(GR_FORMAT_DXT1, 512, 512, 1, [] (unsigned x, unsigned y) { return WorldChunkTexel(DS_TRAVEL_CHUNK_X, DS_TRAVEL_CHUNK_Y, x, y); }) });
    files.push_back({ DS_MINIMAP_BLANK, DsTextureDds(GR_FORMAT_DXT1, 64, 64, 1, [] (unsigned, unsigned) { return DS_MAP_COLORS[6]; }) });
    for (DsFile & f : DsInstalledWorldFiles())
        files.push_back(std::move(f));
    for (DsFile & f : DsAppearanceFiles())
        files.push_back(std::move(f));
    return files;
}

std::vector<DsMap> DsWorldMaps () {
    // Both maps need the characters, the sounds, the sky, the grass and
    // dirt and the trees.
    std::vector<FileId> common;
    for (const DsFile & f : DsAppearanceFiles())
        if (f.id != COMPOSITE_DATA_FILE)
            common.push_back(f.id);
    for (FileId id : { DS_SOUND_STEP, DS_SOUND_STEP + 1, DS_SOUND_AMBIENT, DS_MUSIC, DS_SKY_RAMP, DS_SKY_CLOUDS, DS_SKY_SUN, DS_TILE_GRASS, DS_TILE_DIRT, DS_PROP_TREE, DS_PROP_TEXTURE, DS_MINIMAP_BLANK, DS_SHADOW_BLOB })
        common.push_back(id);
    DsMap start = { DS_MISSION_START, DS_MAP_START, common };
    for (FileId id : { DS_TILE_ROCK, DS_PROP_ROCK, DS_PROP_BOULDER, DS_WORLD_CHUNK })
        start.files.push_back(id);
    for (unsigned i = 0; i < DS_WATER_NOISE_FILES; ++i)
        start.files.push_back(DS_WATER_NOISE + i);
    DsMap travel = { DS_MISSION_TRAVEL, DS_MAP_TRAVEL, common };
    travel.files.push_back(DS_WORLD_CHUNK_TRAVEL);
    return { start, travel };
}

std::string DsMapsText (const std::vector<DsMap> & maps) {
    std::string text = "# The local data set's maps: mission id, map file id, the other files of\n"
                       "# the map's manifest. The first is the start map, the second the travel\n"
                       "# destination.\n";
    for (const DsMap & m : maps) {
        text += std::to_string(m.missionId) + ' ' + std::to_string(m.mapFile);
        for (FileId id : m.files)
            text += ' ' + std::to_string(id);
        text += '\n';
    }
    return text;
}

// The map writer (the data set's maps, the map's tests and benchmark): map
// files written from a description, at the stripped stage (as downloaded)
// or the bloated stage (as the bloat pass must make it), chunk by chunk
// with the same inputs.
#pragma once

#include "engine/map/map.h"
#include "engine/map/sight/sight.h"
#include "engine/map/terrain/writer/trnwriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using MapBytes = std::vector<uint8_t>;

struct MapWriterLocation {
    float x;
    float y;
    uint8_t angle;
    uint16_t value;
};

struct MapWriterLight {
    int32_t x, y, z;
    uint32_t nearRange, farRange;
    uint8_t color[3];
    uint8_t e;
};

struct MapWriterSample {
    float x, y, z;
    uint32_t flags;
    MapBytes dds;
};

struct MapWriterOccluder {
    uint32_t value;
    std::vector<MathVec3> points;
};

struct MapWriterPolygon {
    struct Vertex {
        int32_t x, y;
        uint8_t flags;
    };
    std::vector<Vertex> vertices;
};

// One chunk kind's data and dependency names; a kind without data and
// names is left out of the file.
struct MapWriterChunk {
    unsigned kind;
    bool hasData = true;
    MapBytes data;
    std::vector<std::wstring> names;
};

MapBytes MapWriteHeader (uint32_t version = MAP_HEADER_VERSION);
MapBytes MapWriteParams (const MapRect & rect, uint32_t flags, const uint32_t keys[4] = nullptr);
MapBytes MapWriteMission (const MathVec3 & eye, const MathVec3 & target, const std::vector<MapStartPoint> & type0, const std::vector<MapStartPoint> & type1, const std::vector<std::pair<uint32_t, uint32_t>> & type2);
MapBytes MapWriteLocations (unsigned stage, const std::vector<MapWriterLocation> lists[2]);
MapBytes MapWriteLights (const std::vector<MapWriterLight> & lights, uint8_t version = 2);
MapBytes MapWriteCollision (const std::vector<MapWriterPolygon> & polygons);
MapBytes MapWriteCubeMaps (const std::vector<MapWriterSample> & samples);
MapBytes MapWriteOccluders (const std::vector<MapWriterOccluder> & occluders);
// A props chunk at the stripped stage: each prop's model name index,
// position, angle bytes, scale code, flags and outline offsets; keys and
// texture names as {key or prop index, prop index or name index} pairs
// (no texture record when textures is null).
struct MapWriterProp {
    uint16_t name = 0;
    MathVec3 position = {};
    uint8_t angles[3] = {};
    uint8_t scale = 0;
    uint8_t flags = 0;
    std::vector<std::pair<int16_t, int16_t>> points;
};
// A bloated sight chunk: nodes in blob order (children by their index in
// the list, -1 for none), placements naming their model by its index in
// the list of models, each model a list of solids.
struct MapWriterSightSolid {
    uint32_t flags;
    std::vector<std::array<float, 4>> planes;
};
struct MapWriterSightNode {
    float split = 0;
    std::vector<uint32_t> placements;
    int children[2] = { -1, -1 };
};
MapBytes MapWriteSight (const std::vector<MapWriterSightNode> & nodes, const std::vector<StPlacement> & placements, const std::vector<std::vector<MapWriterSightSolid>> & models);
using MapWriterPairs = std::vector<std::pair<uint16_t, uint16_t>>;
// A model's collision file: outline records (16 bytes each, as the file
// holds them), bounding cylinders {first word, radius} and plane sets of
// the file's kinds 0 to 4 (other kinds as given), each plane {nx, ny, nz, d}.
struct MapWriterPlaneSet {
    uint32_t kind;
    std::vector<std::array<float, 4>> planes;
};
MapBytes MapWriteModelCollision (const MapBytes & outline, const std::vector<std::pair<uint32_t, float>> & cylinders, const std::vector<MapWriterPlaneSet> & planeSets = {});
// A model file's collision stream of cylinder records {kind, radius, top,
// bottom} alone, with the class flag words (geometry, skeleton) when given.
struct MapWriterCylinder {
    uint32_t kind;
    float radius, top, bottom;
};
MapBytes MapWriteModelCylinders (const std::vector<MapWriterCylinder> & cylinders, const uint32_t classFlags[2] = nullptr);
// Writes bytes to a file; false when it cannot.
bool MapWriteBytesToFile (const std::wstring & path, const MapBytes & bytes);
MapBytes MapWriteProps (const std::vector<MapWriterProp> & props, const MapWriterPairs & keys, const MapWriterPairs * textures = nullptr, uint8_t version = 17);
// chunkCodes: per map chunk row-major, the run code (empty: no heights),
// each behind its f32 base and scale.
struct MapWriterVisChunk {
    float base;
    float scale;
    MapBytes code;
};
MapBytes MapWriteVisData (float heightOffset, const std::vector<MapWriterVisChunk> & chunks);
// The run code of 256 height bytes.
MapBytes MapWriteVisCode (const uint8_t heights[256]);
// An environment chunk as stored: the pool entries of tags 0 to 7 as their
// bytes (MapWriteEnv* below), index blocks of eight pool indexes.
struct MapWriterEnvironment {
    uint16_t versionLow = 16;
    // Not 0: sky entries of 16 bytes with a haze offset.
    uint16_t versionHigh = 0;
    std::vector<MapBytes> pools[8];
    uint16_t global[8] = {};
    uint8_t sunAngle = 0;
    struct Local {
        uint16_t index[8];
        int32_t x, y;
        uint32_t inner, outer;
    };
    std::vector<Local> locals;
    struct Tag {
        uint16_t id;
        uint16_t index;
        uint8_t flags;
    };
    std::vector<Tag> tags;
    bool hasShapes = false;
    struct Shape {
        uint16_t envIndex;
        std::vector<MathVec2> points;
    };
    std::vector<Shape> shapes;
};
MapBytes MapWriteEnvironment (const MapWriterEnvironment & env);
// Pool entries: bytes as stored, name indexes as u16 (0xFFFF: none).
MapBytes MapWriteEnvClouds (uint8_t opacity, uint8_t fadeBand, uint32_t altitude, uint8_t tiling, uint8_t drift, uint16_t texture);
MapBytes MapWriteEnvPost (uint8_t bloom, uint8_t saturation, uint8_t amount, const uint8_t tint[3]);
MapBytes MapWriteEnvFog (const uint8_t color[3], uint32_t fogStart, uint32_t fogEnd, int32_t hazeStart, int32_t hazeEnd);
MapBytes MapWriteEnvLights (const uint8_t secondary[3], uint8_t secondaryIntensity, const uint8_t sun[3], uint8_t sunIntensity);
MapBytes MapWriteEnvName (uint16_t name);
// sixteen: with the haze offset byte.
MapBytes MapWriteEnvSky (bool sixteen, uint8_t domeScale2, uint16_t ramp, uint16_t cloud1, uint16_t cloud2, uint16_t sun, uint8_t hazeFalloff, uint16_t scroll1, uint16_t scroll2, uint8_t sunSize, uint8_t hazeOffset);
MapBytes MapWriteEnvWater (uint8_t kind, uint8_t flags, const float values[10], uint32_t color1, uint32_t color2, uint16_t texture1, uint16_t texture2);
MapBytes MapWriteEnvWind (uint8_t azimuth, uint8_t elevation, uint8_t gustiness, uint8_t speed);

// A sound chunk: the global names, then emitters in the file's order of
// fields (name indexes, 0xFFFF for none).
struct MapWriterSoundEmitter {
    uint16_t ambient, music;
    int32_t x, y;
    uint32_t inner, outer, mid;
};
MapBytes MapWriteSound (uint16_t ambient, uint16_t music, const std::vector<MapWriterSoundEmitter> & emitters, uint32_t version = 2);

// A flat terrain of whole chunks covering rect, at the given height
// (heights grow downwards), from the terrain writer.
TrnWriterTerrain MapWriterTerrain (const MapRect & rect, int32_t height);
// Gives the terrain the heights of the vertex column and row.
void MapWriterSetHeights (TrnWriterTerrain * terrain, float (*height)(unsigned column, unsigned row));
// Its Terrain chunk at a stage.
MapBytes MapWriteTerrain (unsigned stage, const TrnWriterTerrain & terrain);
// A bloated map of the default map's parameters for dims with the terrain
// alone.
MapBytes MapWriteTerrainMap (const MathVec2 & dims, const TrnWriterTerrain & terrain);
// A map of the default map's parameters for dims at the stripped stage, as
// a file server serves it: the terrain and a path chunk seeded at the
// origin, bloated by the program that loads it; the path chunk stores the
// server's checksum given.
MapBytes MapWriteServedMap (const MathVec2 & dims, const TrnWriterTerrain & terrain, uint32_t pathChecksum = 0);
// A stripped Path chunk with its start points and the server's checksum
// of the path data.
MapBytes MapWritePathStripped (const std::vector<MathVec2> & starts, uint32_t version = 12, uint32_t checksum = 0);
// The checksum of a bloated Path chunk's path maps and obstacle grid: the
// one a server stores when its path data is the client's.
uint32_t MapPathChecksum (const MapBytes & bloated);
// The bloated Path chunk the map's bloat pass must make: the path module's
// bloat of the stripped chunk over the terrain and the collision chunk
// (empty: none). Empty when that bloat fails.
MapBytes MapWritePathBloated (const MapRect & rect, uint32_t flags, const MapBytes & stripped, const TrnWriterTerrain & terrain, const MapBytes & collision);
MapBytes MapWriteNames (const std::vector<std::wstring> & names);

// A container of the chunks at a stage, in the client type's kind order,
// each data chunk followed by its dependency list.
MapBytes MapWriteFile (unsigned riffType, unsigned stage, const std::vector<MapWriterChunk> & chunks);

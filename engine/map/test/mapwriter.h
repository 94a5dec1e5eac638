// For the map's tests and benchmark: map files written from a description,
// at the stripped stage (as downloaded) or the bloated stage (as the bloat
// pass must make it), chunk by chunk with the same inputs.
#pragma once

#include "engine/map/map.h"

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
// The test double's terrain and path chunks at a stage.
MapBytes MapWriteTerrain (unsigned stage, const MapBytes & payload);
MapBytes MapWritePath (unsigned stage, const MapBytes & payload);
MapBytes MapWriteNames (const std::vector<std::wstring> & names);

// A container of the chunks at a stage, in the client type's kind order,
// each data chunk followed by its dependency list.
MapBytes MapWriteFile (unsigned riffType, unsigned stage, const std::vector<MapWriterChunk> & chunks);

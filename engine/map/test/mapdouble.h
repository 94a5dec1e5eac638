// For the map's tests: a scriptable terrain, path map and outside path
// library in place of their modules, which the map library calls through
// their own headers. The test sets what they answer and reads what they
// were asked.
//
// Formats of the double: a bloated Terrain chunk is "TRNB" and the
// stripped bytes; a bloated Path chunk "PTHB" and the stripped bytes; a
// Pathex chunk that loads begins with "PEX1".
#pragma once

#include "engine/agent/agentpoint.h"
#include "engine/map/map.h"

#include <string>
#include <vector>

struct MapDoubleScript {
    // Failures to inject.
    bool terrainBloatFails = false;
    bool pathBloatFails = false;
    // Heights of the terrain's vertices (downwards positive): a function of
    // the vertex column and row, null for a flat terrain at 0.
    float (*height)(unsigned column, unsigned row) = nullptr;
    // The terrain's size in cells on both axes; 0 for the map's own.
    unsigned cells = 0;
    // The terrain altitude query's answer.
    bool altitudeFound = true;
    float altitude = 0;
    // The path map's answers.
    std::vector<AgentPoint> walk;
    std::vector<AgentPoint> find;
    bool onMap = true;
    bool walkable = true;
    bool pathEmpty = false;
    // The outside library's answers.
    bool pathexHeightFound = true;
    float pathexHeight = 0;
    uint32_t tileFlags = 0;
    // The terrain's point normal.
    MathVec3 normal = { 0, 0, -1 };
    // The terrain's ray and segment tests: a hit at this distance (or
    // fraction) when positive.
    float rayHit = 0;
    float segmentHit = 0;
    // The path map's walkable-tile map.
    uint32_t tileDims[2] = {};
    std::vector<uint8_t> tiles;

    // What was asked.
    std::vector<std::string> calls;
    float lastQueryX = 0;
    float lastQueryY = 0;
    float lastQueryRadius = 0;
    float lastFindDistance = 0;
    unsigned lastMaxCount = 0;
    unsigned finds = 0;
    unsigned walks = 0;
    unsigned displayMode = 0;
    bool overlaySet = false;
    unsigned liveTerrains = 0;
    unsigned livePaths = 0;
    unsigned livePathex = 0;
};

MapDoubleScript & MapDouble ();
// Back to the defaults; the live counts are kept.
void MapDoubleReset ();

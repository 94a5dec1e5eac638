// The frontier between two sides' territories: the zero line of the
// difference of their saturated influence fields, traced on a grid, linked
// into chains and turned into a band on the owner's side of the line.
// Positions are in the map view's view space (x = map x, y = -map y).
#pragma once

#include "base/rtl/math.h"

#include <cstdint>
#include <vector>

struct MapFrontierPoint {
    uint32_t mission;
    int32_t owner; // 0 or 1
    MathVec2 pos;
};

struct MapFrontierParams {
    float halfDistance = 20;
    float startDistance = 500;
    float endDistance = 1000;
    float offset = 0;
    float cell = 25;
    float alphaLow = 0.17f;
    float alphaHigh = 0.18f;
};

// The grid is bounded: a field of more samples is not traced (logged).
constexpr unsigned MAP_FRONTIER_SAMPLES_MAX = 16u << 20;
// The band reaches this far into the owner's side.
constexpr float MAP_FRONTIER_BAND = 32;

struct MapFrontierSample {
    float value; // own minus other, saturated, less the offset
    MathVec2 direction; // from the owner's side towards the other
    float other; // the other side's summed influence
};
MapFrontierSample MapFrontierEvaluate (const std::vector<MapFrontierPoint> & points, const MapFrontierParams & params, int32_t owner, const MathVec2 & p);

struct MapFrontierNode {
    MathVec2 pos;
    MathVec2 direction;
    float other;
};
struct MapFrontierChain {
    std::vector<MapFrontierNode> nodes;
    bool closed;
};
// The owner's zero line as chains; false (and none) when the bounds are
// not numbers or the grid passes its bound, each logged.
bool MapFrontierTrace (const std::vector<MapFrontierPoint> & points, const MapFrontierParams & params, int32_t owner, std::vector<MapFrontierChain> * chains);

struct MapFrontierVertex {
    float x, y, z;
    uint32_t color; // white with the band's alpha
    float u, v; // v 0 on the line, 1 at the band's outer edge
};
// The band of the chains as strip quads (six indices a quad); a segment
// of two invisible ends ends its strip.
void MapFrontierRibbon (const std::vector<MapFrontierChain> & chains, const MapFrontierParams & params, float textureScale, std::vector<MapFrontierVertex> * vertices, std::vector<uint32_t> * indices);

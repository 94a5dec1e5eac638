// Inside the sight module: the build's records.
#pragma once

#include "engine/map/sight/sight.h"

#include "base/rtl/array.h"
#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// No split below this depth: placements that cannot be told apart stay
// together in a deeper node's list.
constexpr unsigned SIGHT_MAX_DEPTH = 32;
// A leaf holds this many placements before it splits.
constexpr unsigned SIGHT_LEAF_PLACEMENTS = 5;

struct StSolid {
    uint32_t flags;
    std::vector<std::array<float, 4>> planes;
};

struct StModel {
    std::vector<StSolid> solids;
    uint32_t byteOffset = 0xFFFFFFFF;
    // The corners of every solid in model space, once computed; empty when
    // some solid has none.
    bool cornersDone = false;
    std::vector<MathVec3> corners;
};

struct StBuildPlacement {
    uint32_t index = 0xFFFFFFFF;
    StModel * model = nullptr;
    MathVec3 position = {};
    MathVec3 forward = { 0, 1, 0 };
    MathVec3 up = { 0, 0, -1 };
    float scale = 1;
    uint32_t key = SIGHT_NO_KEY;
    MathRect bounds = {};
};

struct StNode {
    std::unique_ptr<StNode> children[2];
    uint32_t byteOffset = 0xFFFFFFFF;
    float split = 0;
    MathRect rect = {};
    unsigned depth = 0;
    std::vector<StBuildPlacement *> placements;
};

// The corner where three planes meet; false when they meet in no point.
bool IStIntersectPlanes (const std::array<float, 4> & a, const std::array<float, 4> & b, const std::array<float, 4> & c, MathVec3 * point);
// The placement's 2D world bounds from its model's corners; false when
// the model has no corners or the bounds are not finite.
bool IStPlacementBounds (StBuildPlacement * placement);
void IStInsert (StNode * node, StBuildPlacement * placement, unsigned axis);
// The writers of the three blobs, over the nodes in walk order (pre-order,
// child 1's subtree before child 0's).
void IStWriteModels (const std::vector<StNode *> & order, TArray<uint8_t> * models);
void IStWritePlacements (const std::vector<StNode *> & order, TArray<uint8_t> * placementBlob);
void IStWriteNodes (const std::vector<StNode *> & order, TArray<uint8_t> * nodes);
// The three blobs of the tree over rect holding the placements (in order)
// whose models have solids and whose bounds can be computed.
void IStBuild (const MapRect & rect, std::vector<StBuildPlacement> & placements, TArray<uint8_t> * nodes, TArray<uint8_t> * placementBlob, TArray<uint8_t> * models, StNode * rootOut = nullptr);
// The solids of a model's plane sets, one per set with the set's kind
// bits; a solid with a plane not finite is dropped.
void IStLoadSolids (HFile file, StModel * model);
// The build over the props' placements (those without PROP_FLAG_NO_SIGHT)
// and the zones' (level 1 up, radius not 0), each model's collision file
// read once.
void StBuild (Props * props, Zones * zones, const MapRect & rect, TArray<uint8_t> * nodes, TArray<uint8_t> * placementBlob, TArray<uint8_t> * models);

// The map's sight data: convex solids of the map's props and zone-placed
// props, placed by a transform each and indexed by a k-d tree over the
// map, that block lines of sight. Placements with a prop key have a state
// the game switches; a solid may count only in state 1 or only in state 2.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"

#include <cstdint>

struct SightData;
struct MapRect;

constexpr uint32_t SIGHT_SIGNATURE = 0x53474854;
constexpr uint32_t SIGHT_VERSION = 2;
constexpr uint32_t SIGHT_NO_KEY = 0xFFFFFFFF;
// Solid flags.
constexpr uint32_t SIGHT_SOLID_STATE1 = 0x1;
constexpr uint32_t SIGHT_SOLID_STATE2 = 0x2;
constexpr uint32_t SIGHT_SOLID_KIND_A = 0x4;
constexpr uint32_t SIGHT_SOLID_KIND_B = 0x8;

// A placement record of the chunk: the model's byte offset in the model
// blob, the rows of the world-to-model transform, the prop key.
struct StPlacement {
    uint32_t model;
    float rows[3][4];
    uint32_t key;
};
static_assert(sizeof(StPlacement) == 56);

// A node of the node blob (its placement indices follow it).
struct StNodeRecord {
    uint32_t children[2];
    float split;
    uint32_t count;
};
static_assert(sizeof(StNodeRecord) == 16);

[[nodiscard]] SightData * SightCreate (const uint32_t keys[4], const MapRect & rect);
// Null, logged, for a corrupt chunk: every node, placement, model and solid
// must lie in its blob, a node's children after it, and no node the child
// of two (a query visits each node at most once).
[[nodiscard]] SightData * SightDataImport (const uint32_t keys[4], const MapRect & rect, unsigned bytes, const void * data);
// Null is ignored.
void SightDestroy (SightData * sight);

// Whether the segment from start to end meets a solid of the query's kinds
// (flags 0 is SIGHT_SOLID_KIND_B); *fraction is then the first hit along
// it, 0 to 1. A radius above 0 tests a segment that thick; below 0, one
// thinner by |radius|.
bool SightIntersectLine (SightData * sight, const MathVec3 & start, const MathVec3 & end, uint32_t flags, float * fraction, float radius);
// The state of the placements with the key; nothing for an unknown key.
void SightSetState (SightData * sight, uint32_t key, uint32_t state);
unsigned SightGetPlacementCount (const SightData * sight);

struct Props;
struct Zones;
struct MsProgress;
// The bloated chunk of a stripped one (its header and end record): the
// solids of the props' and zones' placements in a k-d tree over the map.
// False for a corrupt stripped chunk.
[[nodiscard]] bool SightDataBloat (const MapRect & rect, unsigned bytes, const void * data, Props * props, Zones * zones, MsProgress * progress, TArray<uint8_t> * out);

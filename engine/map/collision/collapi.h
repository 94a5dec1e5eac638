// Collision polygons of the map's "Collision" chunk, read by the bloat pass
// to build the path map; the client's own maps keep the record empty.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

constexpr uint32_t COLLISION_CHUNK_SIGNATURE = 0xfa9a8550;
constexpr uint8_t COLLISION_CHUNK_VERSION = 0;
// Vertex flags: the edge from this vertex to the next is a portal of one
// of two kinds.
constexpr uint32_t COLLISION_VERTEX_PORTAL_A = 0x1;
constexpr uint32_t COLLISION_VERTEX_PORTAL_B = 0x2;
// Path vertex flags.
constexpr uint32_t COLLISION_PATH_LAST = 0x02;
constexpr uint32_t COLLISION_PATH_PORTAL_A = 0x0c;
constexpr uint32_t COLLISION_PATH_PORTAL_B = 0x14;
// Portal vertices are numbered from this value in a 16-bit slot: at most
// COLLISION_PORTALS_MAX of them in a map.
constexpr uint32_t COLLISION_PORTAL_FIRST = 0x8000;
constexpr uint32_t COLLISION_PORTALS_MAX = 0x8000;

struct CollisionVertex {
    float x;
    float y;
    uint32_t flags;
};
static_assert(sizeof(CollisionVertex) == 12);

struct CollisionPolygon {
    uint32_t index;
    uint32_t vertexCount;
    uint32_t firstVertex; // index into the vertex array
    uint32_t one;
};
static_assert(sizeof(CollisionPolygon) == 16);

struct MapCollision {
    TArray<CollisionPolygon> polygons{ 64 };
    TArray<CollisionVertex> vertices{ 21 };
};

// The path builder's vertex: {x, y, 0, 0, flags, portal number, 0}.
struct CollisionPathVertex {
    float x;
    float y;
    float z;
    uint32_t pathMap;
    uint32_t flags;
    uint16_t pairId;
    uint16_t targetMap;
};
static_assert(sizeof(CollisionPathVertex) == 24);

struct CollisionPathPoint {
    float x;
    float y;
};

[[nodiscard]] MapCollision * MapCollisionCreate ();
// Without bloat the chunk is not read and the record is empty; with it the
// polygons are read, and a corrupt chunk gives null.
[[nodiscard]] MapCollision * MapCollisionImport (unsigned bytes, const void * data, bool bloat);
void MapCollisionDestroy (MapCollision * collision);
// Appends every polygon's vertices as path vertices, and for each portal
// edge its two end points to edges.
void MapCollisionToPathInput (const MapCollision * collision, TArray<CollisionPathVertex> * vertices, TArray<CollisionPathPoint> * edges);

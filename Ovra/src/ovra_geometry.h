// Occlusion geometry: polygons with occlusion factors in geometry objects
// that can be moved, rotated and scaled, kept in loose octrees whose
// internal nodes each split one axis, so that the line from the listener
// to a source is tested quickly. Used on the channel-update thread only.
#pragma once
#include "Ovra/src/ovra.h"
#include "Ovra/src/ovra_memory.h"
#include <cstdint>

namespace ovra {

constexpr uint32_t OVRA_OCTREE_AXIS_MASK = 0x3;
constexpr uint32_t OVRA_OCTREE_ITEM = 0x4;
constexpr uint32_t OVRA_OCTREE_BOUNDS_VALID = 0x8;
constexpr uint32_t OVRA_OCTREE_CHAINED = 0x10;
constexpr uint32_t OVRA_OCTREE_FREE = 0x20;
constexpr uint32_t OVRA_OCTREE_INSERTED = 0x40;
constexpr uint32_t OVRA_OCTREE_DONATED = 0x400;

// An item or an internal node. Bounds: min x, max x, min y, max y, min z,
// max z.
struct OctreeNode {
    float m_bounds[6];
    uint32_t m_flags;
    uint32_t m_size;
    uint32_t m_code[3];
    OctreeNode * m_parent;
    OctreeNode * m_upper;
    OctreeNode * m_lower;
    OctreeNode * m_chain;
};

struct Octree {
    OctreeNode * m_root;
    float m_origin[3];
    float m_scale; // world units to the unit range
    OctreeNode * m_free;
};

void OctreeInit (Octree * tree, const float origin[3], float scale);
// Every item donates one record to the free list when it is set up, so
// inserting never allocates.
void OctreeDonateNode (Octree * tree, OctreeNode * record);
void OctreeInsert (Octree * tree, OctreeNode * item);
void OctreeRemove (Octree * tree, OctreeNode * item);
void OctreeUpdate (Octree * tree, OctreeNode * item);
void OctreeGetBounds (const Octree * tree, float out[6]);
// Calls back for each record whose bounds the segment may touch; false from
// the callback stops the test. True when the whole test ran.
using OctreeCallback = bool (*)(OctreeNode * item, void * user);
bool OctreeLineTest (Octree * tree, OctreeCallback callback, void * user, const float from[3], const float to[3]);

constexpr uint32_t OVRA_POLYGON_VERTEX_MASK = 0xFFFF;
constexpr uint32_t OVRA_POLYGON_DOUBLE_SIDED = 0x10000;
constexpr uint32_t OVRA_POLYGON_DEGENERATE = 0x20000;

struct GeometryPolygon {
    OctreeNode m_item;
    OctreeNode m_donated;
    float m_planeDistance;
    float m_normal[3];
    float m_directOcclusion;
    float m_reverbOcclusion;
    uint32_t m_word; // vertex count, double-sided, degenerate
    GeometryPolygon * m_nextPending;
    float m_vertices[1][3]; // vertex count of them
};

struct GeometryManager;

struct GeometryObject {
    OctreeNode m_item; // in the world octree (first: an item is its object)
    OctreeNode m_donated;
    GeometryPolygon * m_pending;
    float m_localBounds[6];
    uint8_t m_active;
    float m_position[3];
    float m_localToWorld[3][3];
    float m_worldToLocal[3][3];
    Octree m_polygons;
    GeometryObject * m_nextPending;
    uint8_t m_isPending;
    GeometryManager * m_manager;
    GeometryPolygon * m_owned; // every polygon, for release
};

struct GeometryManager {
    Octree m_world;
    GeometryObject * m_pending;
    float m_scale;
};

// World and object octrees quantise positions within maxWorldSize of the
// origin.
void GeometryManagerInit (GeometryManager * manager, float maxWorldSize);
[[nodiscard]] GeometryObject * GeometryCreate (GeometryManager * manager);
void GeometryRelease (GeometryObject * object);
// Adds a polygon of count vertices (3 to 65535) in the object's own space.
[[nodiscard]] OvraResult GeometryAddPolygon (GeometryObject * object, float directOcclusion, float reverbOcclusion, bool doubleSided, const float (*vertices)[3], uint32_t count);
// Position and rows of the local-to-world matrix (rotation and scale); the
// matrix must be invertible (37 otherwise).
[[nodiscard]] OvraResult GeometrySetTransform (GeometryObject * object, const float position[3], const float matrix[3][3]);
void GeometrySetActive (GeometryObject * object, bool active);
void GeometryFlush (GeometryObject * object);
void GeometryUpdateBounds (GeometryObject * object);

struct GeometryQuery {
    float m_from[3];
    float m_to[3];
    float m_direct; // products of (1 - occlusion) of the polygons crossed
    float m_reverb;
};
bool GeometryLineTest (GeometryObject * object, GeometryQuery * query);
// The occlusion of the line from to to: 1 - the product of each crossed
// polygon's (1 - occlusion), direct and reverb.
void GeometryOcclusion (GeometryManager * manager, const float from[3], const float to[3], float * outDirect, float * outReverb);

} // namespace ovra

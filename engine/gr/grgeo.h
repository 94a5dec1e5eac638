// Geometry sets: static indexed triangle geometry, one block of vertices
// in a GR_FVF_* format and 16-bit indices, three per triangle.
//
// A geometry set is an id object of DDI_ID_GEOSET; the back end holds its
// id and reads the vertices and indices through the callback table when
// it builds its device buffers. The data behind a handle is a record of
// its own, so that new indices can replace it while the handle and the id
// stay. Vertices may be split into groups (the vertex's group word, right
// after its position): each group is moved by one to four model transform
// slots, whose average the model computes.
//
// Geometry comes from files: creation and GrGeosetSetIndices check group
// words, indices and the group transform tables, and refuse bad geometry
// with a log line (null, or false) instead of keeping it. Besides drawing,
// a geometry set answers ray, cone and cylinder queries against its
// triangles. Everything here runs on the thread that draws.
#pragma once

#include "engine/gr/gr.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmatrix.h"

#include "base/rtl/array.h"

#include <cstdint>

HANDLE_TYPE(HGrGeoset);

// Creation flags: the geometry set takes the caller's block (from the
// allocator, at least the data's size) instead of copying it. A block
// handed over belongs to the geometry set even when it refuses the data.
constexpr uint32_t GR_GEOSET_OWN_INDICES = 0x1;
constexpr uint32_t GR_GEOSET_OWN_VERTICES = 0x2;

// Limits of the geometry files' tables: group words and transform slots
// below 256 (the conversion picks a vertex's matrix by the low byte of its
// group word), one to four transforms per group.
constexpr unsigned GR_GEOSET_MAX_GROUPS = 256;
constexpr unsigned GR_GEOSET_MAX_TRANSFORM_SLOTS = 256;
constexpr unsigned GR_GEOSET_MAX_GROUP_TRANSFORMS = 4;

// One group of geometry using model transform slot 0. Null (logged) when
// an index reaches past the vertices.
[[nodiscard]] HGrGeoset GrGeosetCreate (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], uint32_t flags);
// Geometry of groupCount vertex groups (0 counts as 1): group g uses
// groupTransformCounts[g] transforms (1 each when null), taken in order
// from the max(transformIndexCount, groupCount) transform indices (all 0
// when null). Null (logged) when a vertex names a group at or above the
// count, a count is outside 1..4, the counts need more indices than there
// are, a transform index is out of range, or an index reaches past the
// vertices.
[[nodiscard]] HGrGeoset GrGeosetCreateGrouped (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned groupCount, const uint32_t groupTransformCounts[], unsigned transformIndexCount, const uint32_t transformIndices[], uint32_t flags);
// New geometry sharing nothing with the source but copies of its vertices,
// groups and tables, with its own indices (GR_GEOSET_OWN_INDICES applies).
[[nodiscard]] HGrGeoset GrGeosetCreateCopy (HGrGeoset source, unsigned indexCount, const uint16_t indices[], uint32_t flags);
// Replaces the indices and the active vertex count (the vertices the
// indices reach, at most the vertex count); the group count becomes the
// number of groups whose first vertex is at or below it. Every device
// drops the data it holds for the geometry. False (logged, nothing
// changed) when an index reaches the active vertex count or the count
// exceeds the vertices.
bool GrGeosetSetIndices (HGrGeoset geoset, unsigned indexCount, const uint16_t indices[], unsigned activeVertexCount, uint32_t flags);
// Replaces the vertices and indices of one-group geometry (its format
// kept), in its own record where no one else reads it: geometry rewritten
// often (a decal's ground) takes no new blocks once its record is as large
// as it needs. Every device drops the data it holds for the geometry.
// False (logged, nothing changed) for grouped geometry or when an index
// reaches past the vertices.
bool GrGeosetSetVertices (HGrGeoset geoset, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[]);

// Queries in the current world matrix's space against the active
// vertices: the first contact along the unit direction of a cone of the
// slope (its half-width grows by slope per unit; 0 is the ray) or of a
// cylinder of the radius around the ray. 1 when a front-facing triangle
// was met nearer than *distance, which is lowered to the contact's depth.
unsigned GrGeosetIntersectCone (HGrGeoset geoset, const MathVec3 & origin, const MathVec3 & direction, float slope, float * distance);
unsigned GrGeosetIntersectCylinder (HGrGeoset geoset, const MathVec3 & origin, const MathVec3 & direction, float radius, float * distance);
// The three stored (unmoved) vertex positions of a triangle.
struct GrTriangle {
    MathVec3 p[3];
};
// Appends, in index order, every triangle the ray (radius 0) or cylinder
// meets.
void GrGeosetCollectTriangles (HGrGeoset geoset, const MathVec3 & origin, const MathVec3 & direction, float radius, TArray<GrTriangle> * out);

// Inside the graphics core.
struct GrGeosetData;

// The object behind a handle: the id stays while the data is replaced.
class CIGrGeoset : public CIGrIdObject {
public:
    GrGeosetData * m_data = nullptr;

    CIGrGeoset();
    ~CIGrGeoset() override;
    // Holds data (a reference) in place of the data held before.
    void SetData (GrGeosetData * data);
};

CIGrGeoset * IGrGeosetFromHandle (HGrGeoset geoset);
// The object without a handle, with one reference for the caller; null
// when the geometry is refused.
CIGrGeoset * IGrGeosetCreate (unsigned vertexCount, uint32_t vertexFvf, const void * vertices, unsigned indexCount, const uint16_t indices[], uint32_t flags);
void IGrGeosetAddRef (CIGrGeoset * geoset);
void IGrGeosetRelease (CIGrGeoset * geoset);
unsigned IGrGeosetGetGroupCount (const CIGrGeoset * geoset);
// Counts the calls that change a geometry set's group count (new indices):
// a layout made at one count is good while the count stays.
uint32_t IGrGeosetGetGroupSerial ();
unsigned IGrGeosetGetIndexCount (const CIGrGeoset * geoset);
// The active vertex count.
unsigned IGrGeosetGetVertexCount (const CIGrGeoset * geoset);
// The number of model transform slots the geometry needs.
unsigned IGrGeosetGetTransformCount (const CIGrGeoset * geoset);
uint32_t IGrGeosetGetId (const CIGrGeoset * geoset);
uint32_t IGrGeosetGetFvf (const CIGrGeoset * geoset);
// Per group the number of transforms, and the groups' transform slots
// group after group.
void IGrGeosetGetGroupTransforms (const CIGrGeoset * geoset, const uint32_t ** groupTransformCount, const uint32_t ** transformIndices);
// One bound per group, of the group's vertices (which lie one group after
// another in the block).
void IGrGeosetCalcGroupBounds (const CIGrGeoset * geoset, GrBound out[]);
// The cone query (slope 0: the ray) with group g moved by matrices[g].
unsigned IGrGeosetIntersect (const CIGrGeoset * geoset, const GrMatrix matrices[], const MathVec3 & origin, const MathVec3 & direction, float slope, float * distance);

// Writers of merged geometry: every vertex of the source converted into
// destFvf through world (texture set 0 mapped by texture) at vertex
// vertexOffset of vertices, and its indices, plus vertexOffset, at
// indexOffset of indices.
void IGrGeosetAppend (const CIGrGeoset * source, const GrMatrix & world, const GrMatrix & texture, void * vertices, uint32_t destFvf, unsigned vertexOffset, uint16_t indices[], unsigned indexOffset);
// Texture set texCoord of count vertices from first set to (u, v), or to
// (0, 0).
void IGrGeosetSetTexCoordConstant (void * vertices, uint32_t fvf, unsigned first, unsigned count, unsigned texCoord, float u, float v);
void IGrGeosetClearTexCoord (void * vertices, uint32_t fvf, unsigned first, unsigned count, unsigned texCoord);

// The back end's callback slots (by DDI id of kind 4).
void DdiGeosetGetIndices (uint32_t geosetId, unsigned * indexCount, const uint16_t ** indices, unsigned * activeVertexCount);
void DdiGeosetGetVertices (uint32_t geosetId, unsigned * vertexCount, const void ** vertices, uint32_t * fvf);

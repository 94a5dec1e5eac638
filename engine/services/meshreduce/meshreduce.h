// Triangle mesh adjacency and simplification.
//
// MeshReduceBuildAdjacency welds the vertices of a mesh that lie within a
// tolerance of one another into groups (copies split only by their normals
// or texture coordinates) and finds, for every face edge, the face on its
// other side: by vertex index and by welded group. The simplifiers collapse
// edges in order of a quadric error, holding borders, texture seams and
// locked vertices, and write the faces that survive as a new index list
// into the unchanged vertices; the members of a welded group always move
// together, so a seam stays closed.
//
// Meshes are 16-bit indexed triangle lists, three indices per face; a
// vertex starts with its position (three floats). The caller checks what
// it passes: every index below the vertex count, the index count a
// multiple of 3, at most MESHREDUCE_VERTICES_MAX vertices; the functions
// assert these. One mesh is worked on at a time per thread.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

// Welded groups and member lists hold 16-bit vertex indices and counts.
constexpr unsigned MESHREDUCE_VERTICES_MAX = 0xffff;

struct MeshReduceAdjacency {
    // Per face edge (entry 3k + j is edge j of face k: 0 = (i0, i1),
    // 1 = (i1, i2), 2 = (i2, i0)): the face holding the same edge in the
    // opposite direction over the same two vertex indices, or -1.
    TArray<int32_t> indexAdjacency{ 64 };
    // The same with vertices compared by welded group.
    TArray<int32_t> sharedAdjacency{ 64 };
    // One run per welded group of two or more vertices: the member count,
    // then the members (the most recently welded first), groups in the
    // order they were made. Vertices that weld with nobody are absent.
    TArray<uint16_t> sharedGroups{ 128 };
};

// Fills result for the mesh: a vertex joins the first group (probing the
// cells around its own) whose first member lies within tolerance (squared
// distance at most tolerance squared); a vertex whose position is not
// finite, or too large for the cell grid, is a group of its own. Returns 1
// when a directed edge between two welded groups occurs in more than one
// face (duplicate or inconsistently wound faces; the first face keeps the
// edge), else 0; the record is complete either way.
int MeshReduceBuildAdjacency (unsigned vertexSize, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], float tolerance, MeshReduceAdjacency * result);

// Appends to out the faces left after collapsing edges while the cheapest
// collapse costs less than maxError, in input order and winding. fvf is
// the vertices' GR_FVF_* format; with texture set 0 its coordinates weigh
// in. The listed vertices never move, nor do the other members of their
// welded groups. borderWeight and seamWeight scale the penalties that hold
// mesh borders and texture seams. Faces with two equal corner indices take
// no part and are written unchanged. False, with out unchanged and a log
// line, when the work area (about 90 bytes an index) cannot be had.
[[nodiscard]] bool MeshReduceToError (uint32_t fvf, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned lockedCount, const uint16_t lockedIndices[], const MeshReduceAdjacency & adjacency, float maxError, float borderWeight, float seamWeight, TArray<uint16_t> * out);

// The same, making (faces - targetFaceCount) / 2 collapses (each removes
// about two faces), fewer when no allowed collapse remains. A target above
// the face count makes none. False as above.
[[nodiscard]] bool MeshReduceToFaceCount (uint32_t fvf, unsigned vertexCount, const void * vertices, unsigned indexCount, const uint16_t indices[], unsigned lockedCount, const uint16_t lockedIndices[], const MeshReduceAdjacency & adjacency, uint32_t targetFaceCount, float borderWeight, float seamWeight, TArray<uint16_t> * out);

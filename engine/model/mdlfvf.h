// Model-file vertex formats: the format word of model files beside the
// graphics core's GR_FVF_* bits, the format of an unpacked geoset, the
// interleaving of unpacked vertex streams, the texture-coordinate
// comparison of model combining, and a model's default distance.
#pragma once

#include <cstdint>

// Model-file format bits.
constexpr uint32_t MDLEXP_FVF_POSITION = 0x1;
constexpr uint32_t MDLEXP_FVF_GROUP = 0x2;
constexpr uint32_t MDLEXP_FVF_NORMAL = 0x4;
constexpr uint32_t MDLEXP_FVF_DIFFUSE = 0x8;
// Texture-coordinate set i is 0x10 << i, i = 0..7.
constexpr uint32_t MDLEXP_FVF_TEXCOORDS = 0xff0;
constexpr uint32_t MDLEXP_FVF_TANGENT = 0x1000;
constexpr uint32_t MDLEXP_FVF_BITANGENT = 0x2000;

// The GR_FVF_* bits of a model-file format; bits above 0x2000 are dropped.
uint32_t MdlFvfToGrFvf (uint32_t mdlFvf);

// The model-file format of an unpacked geoset (always with a position):
// its texture sets 0 .. texCoordSetCount - 1 (at most 8), a normal,
// tangent and bitangent as asked, and groups when asked or when there is
// more than one. *stride receives the interleaved vertex's bytes, which
// are also returned.
unsigned MdlFvfBuild (bool hasNormal, bool hasTangent, bool hasBitangent, bool hasGroups, unsigned texCoordSetCount, unsigned groupCount, uint32_t * mdlFvf, unsigned * stride);

// Writes vertexCount interleaved vertices of grFvf, destStride bytes
// each, from packed streams: positions, normals, tangents and bitangents
// of 3 floats a vertex, texture sets of 2 floats (set i while bit
// GR_FVF_TEXCOORD0 << i is set, up to the first missing set); groups as
// runs, the first groupVertexCounts[0] vertices in group 0 and so on. The
// colour is not written. False, with the groups unwritten, when the runs
// do not add up to the vertex count.
[[nodiscard]] bool MdlFvfInterleave (void * dest, uint32_t grFvf, unsigned destStride, unsigned vertexCount, const float * positions, const float * normals, const float * tangents, const float * bitangents, const float * const texCoordSets[], unsigned groupCount, const uint32_t groupVertexCounts[]);

// Whether two vertices of grFvf have the same texture coordinates: every
// float from the first set to the stride within 1/256 (true without a
// texture set).
bool MdlFvfTexCoordsEqual (uint32_t grFvf, unsigned stride, const void * vertexA, const void * vertexB);

// The distance of a model whose file gives none, from its first bounding
// cylinder {radius, top, bottom} (null: the placeholder's 36, 72): twice
// the radius or the top, the larger, scaled to the view and kept within
// 3000 to 16000; values that are not finite give 3000.
float MdlCalcDefaultDistance (const float cylinder[3]);

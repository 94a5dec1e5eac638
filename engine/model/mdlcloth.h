// Cloth data of model geometries: the packed cloth records of a model
// file unpacked into processed cloth records (constraints with their rest
// lengths, a coarser level 1 made by the mesh simplifier, the mapping of
// the other vertices onto level-1 triangles, soft-lock weights), and the
// check that every edge of a level reaches a locked vertex.
//
// Packed record (little-endian, no padding): a 31-byte header {u32 group
// count A, u32 transform id count B, u32 material, u8 flags, f32 mass, u8
// rigidness, u8 bend, u8 texture sets T, u16 vertices, u32 indices, u16
// locked vertices (the first ones), u8 shape records C, u16 soft locks S},
// then A u32 transform counts (adding up to B), B u32 transform ids, the
// group of each vertex (flag 0x40) or of each locked vertex (u32 each),
// the vertices (position and T texture pairs, floats), the level-0
// indices (u16), C 36-byte shape records, S soft locks {u16 vertex, u8
// weight}.
//
// Processed record: a 46-byte header {A, B, material, flags (0x02: no
// level 1), mass, rigidness, bend, T, u16 vertices, u32 indices, u32
// locked, u32 C, u16 soft-lock weights, u16 level-0 constraints, u16
// level-1 constraints, u16 level-1 vertices, u32 level-1 indices}, then
// tables 1 to 3, the vertices (locked ones first, then those level 1
// uses, then the rest), the level-0 indices, the shape records, the
// soft-lock weights (f32 per free vertex), the level-0 constraint pairs
// (u16 x 2) and rest lengths (f32), the level-1 pairs and lengths, the
// level-1 indices, and per vertex past level 1 its barycentric weights
// (f32 x 3) and level-1 corners (u16 x 3).
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

constexpr unsigned MDL_CLOTH_PACKED_HEADER_BYTES = 31;
constexpr unsigned MDL_CLOTH_HEADER_BYTES = 46;
constexpr uint8_t MDL_CLOTH_FLAG_NO_LEVEL1 = 0x02;
constexpr uint8_t MDL_CLOTH_FLAG_GROUP_PER_VERTEX = 0x40;
constexpr unsigned MDL_CLOTH_TEXCOORD_SETS_MAX = 8;
constexpr unsigned MDL_CLOTH_SHAPE_BYTES = 36;

// Unpacks a cloth block {u32 byte size of the records, u32 record count,
// records} of blockBytes bytes: appends the block header (with the
// processed records' byte size) and one processed record per packed one.
// False, with out as it was, when the block is malformed: sizes past the
// block, counts that do not add up, indices past the vertices, soft locks
// on locked vertices, a mass that is not finite and positive, a rigidness
// outside 1..31, more than 8 texture sets, a constraint of length 0.001 or
// less, a free vertex that no face uses.
[[nodiscard]] bool IMdlDecompCloth (const void * block, unsigned blockBytes, TArray<uint8_t> * out);

// Whether every edge of the level (three indices a face) is reached from
// one of its lockCount locked vertices, each of which a face uses; logs
// the first edge that is not. False as well for an empty level, an index
// count that is not a multiple of 3, or no locked vertex.
bool MdlClothValidate (unsigned vertexCount, unsigned indexCount, const uint16_t indices[], unsigned lockCount);

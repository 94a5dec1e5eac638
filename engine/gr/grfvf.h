// Vertex formats and their conversion.
//
// A vertex is a packed record of the components its GR_FVF_* mask names,
// in the order of the bits (position, group, normal, diffuse, tangent,
// bitangent, tangent frame, then the texture-coordinate sets by number),
// without padding. Conversions between formats may move the vertices by
// matrices, one per group; fast converters for the common pairs register
// themselves before the program's entry and give the same result as the
// general path. Everything here may run on any thread.
#pragma once

#include "engine/gr/grmatrix.h"

#include <cstdint>

constexpr uint32_t GR_FVF_POSITION = 0x1;
// A group word whose low byte selects the vertex's matrix.
constexpr uint32_t GR_FVF_GROUP = 0x2;
constexpr uint32_t GR_FVF_NORMAL = 0x4;
constexpr uint32_t GR_FVF_DIFFUSE = 0x8;
constexpr uint32_t GR_FVF_TANGENT = 0x10;
constexpr uint32_t GR_FVF_BITANGENT = 0x20;
// Normal, tangent and bitangent as three packed unit vectors.
constexpr uint32_t GR_FVF_TANGENT_FRAME = 0x40;
// Texture-coordinate set t is GR_FVF_TEXCOORD0 << t, t = 0..7.
constexpr uint32_t GR_FVF_TEXCOORD0 = 0x100;
constexpr uint32_t GR_FVF_TEXCOORDS = 0xff00;
constexpr unsigned GR_FVF_TEXCOORD_SETS = 8;

// The number of texture-coordinate sets when they run from set 0: one
// more than the highest set present, 0 without sets.
constexpr unsigned GR_FVF_TEXCOORD_COUNT (uint32_t format) {
    uint32_t sets = (format & GR_FVF_TEXCOORDS) >> 8;
    unsigned count = 0;
    while (sets) {
        ++count;
        sets >>= 1;
    }
    return count;
}

// Bytes per vertex.
unsigned GrFvfGetStride (uint32_t format);

// Writes count vertices of destFvf from source, starting at vertex
// destIndex of dest. With transform (or when the source has groups and
// the destination has none) positions are moved by each vertex's matrix
// and directions rotated by it; components the source lacks are zero.
void ConvertFvf (void * dest, unsigned destIndex, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix matrices[], bool transform);

// The format of position, n texture-coordinate sets, a normal when asked
// and groups when there is more than one; its stride goes to *stride.
uint32_t GrFvfMake (bool hasNormal, unsigned texCoordSets, unsigned groupCount, unsigned * stride);

// Maps texture-coordinate set texCoord of count vertices from vertex
// first by the matrix's 2-D part.
void GrFvfTransformTexCoord (void * vertices, unsigned first, uint32_t destFvf, unsigned texCoord, unsigned count, const GrMatrix & matrix);

// A unit vector packed as bytes x (bits 16-23), y (8-15) and z (0-7):
// -1 is 0, 0 is 128, 1 is 255.
uint32_t GrFvfPackNormal (const MathVec3 & vector);

// For tests and benchmarks: the general conversion, without the fast
// converters.
void IGrFvfConvertGeneral (void * dest, uint32_t destFvf, const void * source, uint32_t sourceFvf, unsigned count, const GrMatrix matrices[], bool transform);
// The pairs the fast converters serve, in registration order: at most
// capacity of them into pairs; their number.
struct GrFvfPair {
    uint32_t destFvf;
    uint32_t sourceFvf;
    bool transform;
};
unsigned IGrFvfGetConverters (GrFvfPair pairs[], unsigned capacity);
// Whether a fast converter serves the pair.
bool IGrFvfHasConverter (uint32_t destFvf, uint32_t sourceFvf, bool transform);

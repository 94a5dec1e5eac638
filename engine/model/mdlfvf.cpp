// Model-file vertex formats.
#include "engine/model/mdlfvf.h"

#include "base/rtl/err.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"

#include <cmath>
#include <cstring>

// The low four bits are the same in both formats, the texture sets move up from 0x10 to 0x100, and
// tangent and bitangent move down from 0x1000 and 0x2000 to 0x10 and 0x20. For example 0x3001
// becomes 0x31.
uint32_t MdlFvfToGrFvf (uint32_t mdlFvf) {
    return (mdlFvf & 0xf) | ((mdlFvf & MDLEXP_FVF_TEXCOORDS) << 4) | ((mdlFvf >> 8) & 0x30);
}

unsigned MdlFvfBuild (bool hasNormal, bool hasTangent, bool hasBitangent, bool hasGroups, unsigned texCoordSetCount, unsigned groupCount, uint32_t * mdlFvf, unsigned * stride) {
    // One set more than eight would spill into the tangent bit: nine sets give 0x1ff << 4 =
    // 0x1ff0, which contains 0x1000.
    ASSERT(texCoordSetCount <= GR_FVF_TEXCOORD_SETS);
    uint32_t fvf = MDLEXP_FVF_POSITION | ((1u << texCoordSetCount) - 1) << 4;
    if (hasNormal)
        fvf |= MDLEXP_FVF_NORMAL;
    if (hasTangent)
        fvf |= MDLEXP_FVF_TANGENT;
    if (hasBitangent)
        fvf |= MDLEXP_FVF_BITANGENT;
    if (hasGroups || groupCount > 1)
        fvf |= MDLEXP_FVF_GROUP;
    *mdlFvf = fvf;
    *stride = GrFvfGetStride(MdlFvfToGrFvf(fvf));
    return *stride;
}

namespace {

// Copies one component of sourceSize bytes a vertex into the vertices.
void Scatter (void * dest, unsigned destStride, unsigned destOffset, unsigned vertexCount, const void * source, unsigned sourceSize) {
    // The component must fit inside one vertex, or the last copy would run past the destination.
    // Bytes of the vertex outside the component keep their old values.
    ASSERT(destOffset + sourceSize <= destStride);
    auto * d = (uint8_t *)dest + destOffset;
    const auto * s = (const uint8_t *)source;
    for (unsigned v = 0; v < vertexCount; ++v)
        MemCopy(d + (size_t)v * destStride, s + (size_t)v * sourceSize, sourceSize);
}

} // namespace

bool MdlFvfInterleave (void * dest, uint32_t grFvf, unsigned destStride, unsigned vertexCount, const float * positions, const float * normals, const float * tangents, const float * bitangents, const float * const texCoordSets[], unsigned groupCount, const uint32_t groupVertexCounts[]) {
    const struct {
        uint32_t bit;
        const float * data;
    } vectors[] = { { GR_FVF_POSITION, positions }, { GR_FVF_NORMAL, normals }, { GR_FVF_TANGENT, tangents }, { GR_FVF_BITANGENT, bitangents } };
    // Components lie in the order of their bits, so the stride of the lower bits alone is the
    // offset of this one. For normals (0x4) with position and group present, that is 12 + 4 = 16.
    for (const auto & c : vectors) {
        if (!(grFvf & c.bit))
            continue;
        ASSERT(c.data);
        Scatter(dest, destStride, GrFvfGetStride(grFvf & (c.bit - 1)), vertexCount, c.data, 12);
    }
    unsigned texOffset = GrFvfGetStride(grFvf & 0xff);
    for (unsigned i = 0; i < GR_FVF_TEXCOORD_SETS && (grFvf & GR_FVF_TEXCOORD0 << i); ++i) {
        ASSERT(texCoordSets && texCoordSets[i]);
        Scatter(dest, destStride, texOffset + 8 * i, vertexCount, texCoordSets[i], 8);
    }
    if (!(grFvf & GR_FVF_GROUP))
        return true;
    // The runs must cover the vertices exactly (sums in 64 bits).
    uint64_t total = 0;
    // A 32-bit sum could wrap onto the right number: runs of 4 and 0xffffffff would add up to 3.
    // The vectors and texture sets are already written when this check fails.
    for (unsigned g = 0; g < groupCount; ++g)
        total += groupVertexCounts[g];
    if (total != vertexCount)
        return false;
    unsigned groupOffset = GrFvfGetStride(grFvf & GR_FVF_POSITION);
    ASSERT(groupOffset + 4 <= destStride);
    unsigned v = 0;
    // An empty run still uses up its group number: runs {2, 0, 1} write groups 0, 0, 2. The total
    // checked above keeps v below vertexCount.
    for (uint32_t g = 0; g < groupCount; ++g) {
        for (uint32_t n = 0; n < groupVertexCounts[g]; ++n, ++v)
            MemCopy((uint8_t *)dest + (size_t)v * destStride + groupOffset, &g, 4);
    }
    return true;
}

bool MdlFvfTexCoordsEqual (uint32_t grFvf, unsigned stride, const void * vertexA, const void * vertexB) {
    // Vertices without texture sets have nothing that could differ.
    if (!(grFvf & GR_FVF_TEXCOORDS))
        return true;
    const float tolerance = 0.00390625f;
    const auto * a = (const uint8_t *)vertexA;
    const auto * b = (const uint8_t *)vertexB;
    for (unsigned offset = GrFvfGetStride(grFvf & 0xff); offset + 8 <= stride; offset += 8) {
        float fa[2], fb[2];
        memcpy(fa, a + offset, 8);
        memcpy(fb, b + offset, 8);
        // The comparisons are negated so that a NaN, which compares false with everything, counts
        // as a difference.
        if (!(std::fabs(fa[0] - fb[0]) <= tolerance) || !(std::fabs(fa[1] - fb[1]) <= tolerance))
            return false;
    }
    return true;
}

float MdlCalcDefaultDistance (const float cylinder[3]) {
    const float radius = cylinder ? cylinder[0] : 36.0f;
    const float top = cylinder ? cylinder[1] : 72.0f;
    // A NaN radius fails the comparison and leaves the top to decide, while a NaN top is carried
    // into distance and caught below.
    double larger = 2.0 * radius > top ? 2.0 * radius : (double)top;
    float distance = (float)(larger * 5.2083335 / 0.767327);
    // Finiteness is tested before the upper limit, so an infinite size gives 3000, not 16000. A
    // radius of 300 with top 100 gives 600 * 6.788, about 4073, and passes unchanged.
    if (!std::isfinite(distance) || distance < 3000)
        return 3000;
    return distance > 16000 ? 16000 : distance;
}

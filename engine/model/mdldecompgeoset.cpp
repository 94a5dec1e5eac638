// The expansion of a packed geoset.
#include "engine/model/mdldecomp.h"
#include "engine/model/mdllocal.h"

#include "base/rtl/log.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdlcodec.h"
#include "engine/model/mdlfvf.h"
#include "engine/services/meshreduce/meshreduce.h"

#include <cstring>
#include <vector>

namespace {

constexpr float GEOSET_WELD_TOLERANCE = 0.1f;
// With 300 source indices a reduced list of 267 is kept, while one of 270 is dropped because it is
// not below nine tenths.
constexpr float LEVEL_KEPT_BELOW = 0.9f;
// The geoset flags have mixed polarity: 0x2 and 0x4 switch a reduced level off, while 0x8 and 0x10
// say that an extra vector stream is present in the packed data.
constexpr uint32_t GEOSET_FLAG_NO_FIRST = 0x2;
constexpr uint32_t GEOSET_FLAG_NO_SECOND = 0x4;
constexpr uint32_t GEOSET_FLAG_TANGENTS = 0x8;
constexpr uint32_t GEOSET_FLAG_BINORMALS = 0x10;
constexpr uint32_t GEOSET_FLAG_HIDDEN_LOWEST = 0x20;

// The count is in elements of T, not in bytes.
template <class T>
void Append (TArray<uint8_t> * out, const T * data, size_t count) {
    // An empty vector may hand over a null pointer, so a zero count returns before the array is
    // touched.
    if (count)
        out->ArrayAppend((const uint8_t *)data, (unsigned)(count * sizeof(T)));
}

// Turns each 4-byte packed vector into three floats. It stops at the first one that does not
// decode, leaving the output partly filled, so callers must drop it on false.
bool DecodeVectors (const uint8_t * bytes, unsigned count, std::vector<float> * out) {
    out->resize(3 * (size_t)count);
    for (unsigned v = 0; v < count; ++v) {
        MathVec3 n;
        if (!MdlDecodeUnitVector(bytes + 4 * (size_t)v, &n))
            return false;
        // Relies on MathVec3 being exactly three floats, the spacing used for the destination; a
        // larger type would write past the last slot.
        memcpy(out->data() + 3 * (size_t)v, &n, sizeof(n));
    }
    return true;
}

// The reduced level for an error bound, or empty when it saves too little
// or is too large.
std::vector<uint16_t> ReducedLevel (uint32_t fvf, unsigned vertexCount, const std::vector<uint8_t> & vertices, const std::vector<uint16_t> & indices, const std::vector<uint16_t> & locked, const MeshReduceAdjacency & adjacency, float maxError) {
    TArray<uint16_t> reduced;
    if (!MeshReduceToError(fvf, vertexCount, vertices.data(), (unsigned)indices.size(), indices.data(), (unsigned)locked.size(), locked.data(), adjacency, maxError, 100, 100, &reduced))
        return {};
    if (!(reduced.Count() < LEVEL_KEPT_BELOW * (float)indices.size()) || reduced.Count() >= MDLEXP_GEOSET_MAX_TRIS)
        return {};
    // A reduction to zero indices also gives an empty vector here, which the caller treats as no
    // level at all.
    return std::vector<uint16_t>(reduced.Ptr(), reduced.Ptr() + reduced.Count());
}

// Works in three stages: take all the streams, validate and decode them, then append the result.
// Nothing is appended before the last check that can fail.
bool Expand (MdlCursor * c, float reduceFirst, float reduceSecond, bool groupVertices, TArray<uint8_t> * out) {
    RecordReader h;
    if (!c->Take(MDL_PACKED_GEOSET_HEADER_BYTES, &h))
        return false;
    uint32_t flags = h.At<uint32_t>(0);
    uint16_t material = h.At<uint16_t>(4);
    uint32_t indexCount = h.At<uint32_t>(8);
    uint32_t vertexCount = h.At<uint32_t>(12);
    uint32_t sets = h.At<uint32_t>(16);
    uint32_t groupCount = h.At<uint32_t>(20);
    uint32_t boneRefs = h.At<uint32_t>(24);
    uint32_t seamCount = h.At<uint32_t>(28);
    // Indices must form whole triangles, so a count of 7 fails. The limit on sets also bounds the
    // writes to setPointers, which has exactly MDL_GEOSET_TEXCOORD_SETS_MAX slots.
    if (!indexCount || !vertexCount || indexCount % 3 || indexCount > MDL_GEOSET_INDICES_MAX || vertexCount > MESHREDUCE_VERTICES_MAX || sets > MDL_GEOSET_TEXCOORD_SETS_MAX)
        return false;

    RecordReader indexBytes, positions, normalBytes, tangentBytes, binormalBytes, runHeader;
    // The streams follow each other without stored offsets, so the order of the Take calls is the
    // format itself. The ull factors keep the byte sizes in 64 bits.
    if (!c->Take(2ull * indexCount, &indexBytes) || !c->Take(12ull * vertexCount, &positions) || !c->Take(4ull * vertexCount, &normalBytes))
        return false;
    // The optional streams occupy bytes only when their flag is set; taking one without its flag
    // would shift everything after it.
    if ((flags & GEOSET_FLAG_TANGENTS) && !c->Take(4ull * vertexCount, &tangentBytes))
        return false;
    if ((flags & GEOSET_FLAG_BINORMALS) && !c->Take(4ull * vertexCount, &binormalBytes))
        return false;
    if (!c->Take(4, &runHeader))
        return false;
    uint16_t ru = runHeader.At<uint16_t>(0);
    uint16_t rv = runHeader.At<uint16_t>(2);
    RecordReader uLengths, vLengths, uValues, vValues, fractions, groupVertexBytes, boneCountBytes, boneIndexBytes, seams;
    uint64_t coordinates = (uint64_t)vertexCount * sets;
    // Each texture coordinate pair has 4 bytes of fractions, u before v, while the whole-number
    // parts come from the separate run tables.
    if (!c->Take(2ull * ru, &uLengths) || !c->Take(2ull * rv, &vLengths) || !c->Take(2ull * ru, &uValues) || !c->Take(2ull * rv, &vValues) || !c->Take(4 * coordinates, &fractions) || !c->Take(2ull * groupCount, &groupVertexBytes) || !c->Take(groupCount, &boneCountBytes) || !c->Take(boneRefs, &boneIndexBytes) || !c->Take(12ull * seamCount, &seams))
        return false;

    std::vector<uint16_t> indices(indexCount);
    indexBytes.Bytes(indices.data(), 2ull * indexCount);
    // The interleaving and reduction below index the vertex data by these values, so they are
    // bounded first.
    for (uint16_t i : indices) {
        if (i >= vertexCount)
            return false;
    }
    std::vector<uint32_t> groupVertices32(groupCount);
    uint64_t groupedVertices = 0, bones = 0;
    for (uint32_t g = 0; g < groupCount; ++g) {
        groupVertices32[g] = groupVertexBytes.At<uint16_t>(2 * g);
        groupedVertices += groupVertices32[g];
        bones += boneCountBytes.At<uint8_t>(g);
    }
    // Groups must cover the vertices exactly: groups of 3 and 5 need a vertexCount of 8. Without
    // groups that test is skipped, but boneRefs must then be zero.
    if ((groupCount && groupedVertices != vertexCount) || bones != boneRefs)
        return false;
    std::vector<uint16_t> locked;
    // Seam rows must be sorted by their vertex, with repeats allowed: 4, 4, 9 passes and 4, 3
    // fails. These vertices become the locked list given to the reducer.
    for (uint32_t s = 0; s < seamCount; ++s) {
        uint32_t v = seams.At<uint32_t>(12 * s);
        if (v >= vertexCount || (s && v < seams.At<uint32_t>(12 * (s - 1))))
            return false;
        locked.push_back((uint16_t)v);
    }

    uint32_t mdlFvf;
    unsigned stride;
    MdlFvfBuild(true, (flags & GEOSET_FLAG_TANGENTS) != 0, (flags & GEOSET_FLAG_BINORMALS) != 0, groupVertices, sets, groupCount, &mdlFvf, &stride);
    uint32_t fvf = MdlFvfToGrFvf(mdlFvf);
    // The stride is derived in two ways, and both must agree because it sizes the vertex buffer
    // and is passed on together with fvf.
    if (GrFvfGetStride(fvf) != stride)
        return false;

    std::vector<float> normals, tangents, binormals;
    if (!DecodeVectors(normalBytes.at, vertexCount, &normals))
        return false;
    // Without the flag nothing was taken, tangents stays empty, and the interleaving below gets a
    // null pointer instead.
    if (tangentBytes.at && !DecodeVectors(tangentBytes.at, vertexCount, &tangents))
        return false;
    if (binormalBytes.at && !DecodeVectors(binormalBytes.at, vertexCount, &binormals))
        return false;

    // Coordinates: a fraction plus the integer of the current run.
    std::vector<float> coords(2 * coordinates);
    unsigned uRun = 0, vRun = 0, uUsed = 0, vUsed = 0;
    for (uint64_t k = 0; k < coordinates; ++k) {
        // The u and v runs advance independently, and either one running out before the last
        // coordinate rejects the geoset.
        if (uRun >= ru || vRun >= rv)
            return false;
        uint16_t uLength = uLengths.At<uint16_t>(2 * uRun);
        uint16_t vLength = vLengths.At<uint16_t>(2 * vRun);
        // A zero length could never equal the used count, which is at least 1 after its increment,
        // so that run would not end.
        if (!uLength || !vLength)
            return false;
        // A fraction of 13107 is 0.2, and with a run value of -1 it gives -0.8.
        coords[2 * k] = fractions.At<uint16_t>(4 * k) * (1.0f / 65535) + uValues.At<int16_t>(2 * uRun);
        coords[2 * k + 1] = fractions.At<uint16_t>(4 * k + 2) * (1.0f / 65535) + vValues.At<int16_t>(2 * vRun);
        if (++uUsed == uLength) {
            ++uRun;
            uUsed = 0;
        }
        if (++vUsed == vLength) {
            ++vRun;
            vUsed = 0;
        }
    }
    // Coordinates are stored set after set, so with 100 vertices the second set starts at float
    // 200.
    const float * setPointers[MDL_GEOSET_TEXCOORD_SETS_MAX];
    for (uint32_t s = 0; s < sets; ++s)
        setPointers[s] = coords.data() + 2 * (size_t)vertexCount * s;

    std::vector<uint8_t> vertices((size_t)vertexCount * stride, 0);
    std::vector<float> positionFloats(3 * (size_t)vertexCount);
    positions.Bytes(positionFloats.data(), 12ull * vertexCount);
    // With no groups, the interleaving still gets one group that spans all the vertices, although
    // the output header keeps a group count of 0.
    const uint32_t oneGroup[1] = { vertexCount };
    if (!MdlFvfInterleave(vertices.data(), fvf, stride, vertexCount, positionFloats.data(), normals.data(), tangents.empty() ? nullptr : tangents.data(), binormals.empty() ? nullptr : binormals.data(), setPointers, groupCount ? groupCount : 1, groupCount ? groupVertices32.data() : oneGroup))
        return false;

    float first = (flags & GEOSET_FLAG_NO_FIRST) ? 0 : reduceFirst;
    float second = (flags & GEOSET_FLAG_NO_SECOND) ? 0 : reduceSecond;
    std::vector<uint16_t> level1, level2;
    // Both levels share one adjacency and are reduced from the full index list, so the second does
    // not depend on the first. A bound of 0 skips its level.
    if (first != 0 || second != 0) {
        MeshReduceAdjacency adjacency;
        MeshReduceBuildAdjacency(stride, vertexCount, vertices.data(), indexCount, indices.data(), GEOSET_WELD_TOLERANCE, &adjacency);
        if (first != 0)
            level1 = ReducedLevel(fvf, vertexCount, vertices, indices, locked, adjacency, first);
        if (second != 0)
            level2 = ReducedLevel(fvf, vertexCount, vertices, indices, locked, adjacency, second);
    }
    uint32_t count0 = indexCount;
    // A missing level inherits the count of the one before it. With 300 indices, no first level
    // and a second of 150, the header holds 300, 300, 150.
    uint32_t count1 = level1.empty() ? count0 : (uint32_t)level1.size();
    uint32_t count2 = level2.empty() ? count1 : (uint32_t)level2.size();

    uint16_t outFlags = (flags & GEOSET_FLAG_HIDDEN_LOWEST) ? 1 : 0;
    const uint32_t header[8] = { count0, count1, count2, vertexCount, fvf, groupCount, boneRefs, seamCount };
    Append(out, &material, 1);
    Append(out, &outFlags, 1);
    Append(out, header, 8);
    Append(out, indices.data(), indices.size());
    // An index list is written only when its count differs from the previous level's; equal counts
    // in the header are the sole sign that no separate list follows.
    if (count1 != count0)
        Append(out, level1.data(), level1.size());
    if (count2 != count1)
        Append(out, level2.data(), level2.size());
    Append(out, vertices.data(), vertices.size());
    // Bone counts and bone indices are single bytes in the packed form and are widened to 32 bits
    // here.
    for (uint32_t g = 0; g < groupCount; ++g) {
        uint32_t n = boneCountBytes.At<uint8_t>(g);
        Append(out, &n, 1);
    }
    for (uint32_t b = 0; b < boneRefs; ++b) {
        uint32_t n = boneIndexBytes.At<uint8_t>(b);
        Append(out, &n, 1);
    }
    Append(out, seams.at, seams.Left());
    return true;
}

} // namespace

// On failure both the caller's cursor and the length of out are as they were on entry; the cursor
// moves past the geoset only on success.
bool IMdlDecompGeoset (const uint8_t ** cursor, const uint8_t * end, float reduceFirst, float reduceSecond, bool groupVertices, TArray<uint8_t> * out) {
    MdlCursor c = { *cursor, end };
    unsigned start = out->Count();
    if (!Expand(&c, reduceFirst, reduceSecond, groupVertices, out)) {
        out->ArrayTruncate(start);
        return false;
    }
    *cursor = c.at;
    return true;
}

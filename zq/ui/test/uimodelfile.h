// For the interface's device tests and benchmarks: model files of flat
// quads, written by the model library's test writers, textured with one
// picture of the archive. Heights are negative z, as the world's.
#pragma once

#include "base/rtl/exe/file.h"
#include "base/rtl/math.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"

#include <string>
#include <vector>

namespace uitest {

// A quad of four corners (in order around it), facing along normal, seen
// from both sides.
inline mdlwriter::Geoset ModelQuad (const MathVec3 (&c)[4], const MathVec3 & normal) {
    mdlwriter::Geoset g;
    const float uv[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (unsigned i = 0; i < 4; ++i) {
        g.positions.insert(g.positions.end(), { c[i].x, c[i].y, c[i].z });
        g.normals.insert(g.normals.end(), { normal.x, normal.y, normal.z });
        g.uvs.insert(g.uvs.end(), { uv[i][0], uv[i][1] });
    }
    g.indices = { 0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2 };
    g.groupVertices = { 4 };
    g.boneCounts = { 1 };
    g.boneIndices = { 0 };
    g.material = 0;
    return g;
}

// An upright quad across x at depth y, from the ground (z = 0) up to
// height h (z = -h).
inline mdlwriter::Geoset ModelUpright (float x0, float x1, float y, float h) {
    return ModelQuad({ { x0, y, 0 }, { x1, y, 0 }, { x1, y, -h }, { x0, y, -h } }, { 0, 1, 0 });
}

// A flat quad at height h.
inline mdlwriter::Geoset ModelFlat (float x0, float y0, float x1, float y1, float h) {
    return ModelQuad({ { x0, y0, -h }, { x1, y0, -h }, { x1, y1, -h }, { x0, y1, -h } }, { 0, 0, -1 });
}

// The bytes of a model file of the geosets, textured with the picture of
// the archive file, its attachment points of the keys at the skeleton's
// first bone.
inline std::vector<uint8_t> ModelFileBytes (FileId texture, const std::vector<mdlwriter::Geoset> & geosets, const std::vector<uint32_t> & keys = {}) {
    mdlwriter::Skeleton skeleton;
    skeleton.attachmentKeys = keys;
    skeleton.rotationWords = std::vector<uint16_t>(9, 32768); // no turn
    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    geometry.geosets = geosets;
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(texture, path);
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    return mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, skeleton.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ path }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m" }, 1) } });
}

} // namespace uitest

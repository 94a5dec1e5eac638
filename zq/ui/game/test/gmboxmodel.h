// For the interface tests: a model file of one box standing on the origin
// (72 units tall, the up axis -z, its sides in two colours), written into
// the default archive, with an attachment point under each given key.
#pragma once

#include "base/rtl/exe/file.h"
#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"

#include <string>
#include <vector>

namespace gmtest {

inline std::wstring BoxIdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

inline bool BoxStore (FileId id, const std::vector<uint8_t> & bytes) {
    HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
    if (!f)
        return false;
    const bool written = FileWrite(f, bytes.data(), (unsigned)bytes.size());
    return FileClose(f) && written;
}

// A box of half width w and height h: each face four vertices with its
// outward normal; the texture's left half colours the sides facing x, its
// right half the others.
inline mdlwriter::Geoset BoxGeoset (float w, float h) {
    mdlwriter::Geoset g;
    g.material = 0;
    struct Face {
        float n[3];
        float corners[4][3];
        float u;
    };
    const Face faces[6] = {
        { { 1, 0, 0 }, { { w, -w, 0 }, { w, w, 0 }, { w, w, -h }, { w, -w, -h } }, 0.25f },
        { { -1, 0, 0 }, { { -w, w, 0 }, { -w, -w, 0 }, { -w, -w, -h }, { -w, w, -h } }, 0.25f },
        { { 0, 1, 0 }, { { w, w, 0 }, { -w, w, 0 }, { -w, w, -h }, { w, w, -h } }, 0.75f },
        { { 0, -1, 0 }, { { -w, -w, 0 }, { w, -w, 0 }, { w, -w, -h }, { -w, -w, -h } }, 0.75f },
        { { 0, 0, -1 }, { { -w, -w, -h }, { w, -w, -h }, { w, w, -h }, { -w, w, -h } }, 0.75f },
        { { 0, 0, 1 }, { { -w, w, 0 }, { w, w, 0 }, { w, -w, 0 }, { -w, -w, 0 } }, 0.75f },
    };
    for (const Face & f : faces) {
        const uint16_t base = (uint16_t)g.VertexCount();
        for (const auto & c : f.corners) {
            g.positions.insert(g.positions.end(), { c[0], c[1], c[2] });
            g.normals.insert(g.normals.end(), { f.n[0], f.n[1], f.n[2] });
        }
        for (int k = 0; k < 4; ++k)
            g.uvs.insert(g.uvs.end(), { f.u, 0.5f });
        g.indices.insert(g.indices.end(), { base, (uint16_t)(base + 1), (uint16_t)(base + 2), base, (uint16_t)(base + 2), (uint16_t)(base + 3) });
        g.indices.insert(g.indices.end(), { base, (uint16_t)(base + 2), (uint16_t)(base + 1), base, (uint16_t)(base + 3), (uint16_t)(base + 2) });
    }
    g.groupVertices = { (uint16_t)g.VertexCount() };
    g.boneCounts = { 1 };
    g.boneIndices = { 0 };
    return g;
}

// The model file id and its texture's id: the texture is 8 x 8, its left
// half sideColor, its right half faceColor (ARGB).
inline bool StoreBoxModel (FileId id, FileId textureId, uint32_t sideColor, uint32_t faceColor, const std::vector<uint32_t> & attachmentKeys) {
    GrWriterImage image;
    image.tag = "TGA ";
    image.format = GR_FORMAT_ARGB8888;
    image.x = image.y = 8;
    image.levels = 1;
    for (unsigned p = 0; p < 64; ++p) {
        const uint32_t c = p % 8 < 4 ? sideColor : faceColor;
        image.pixels.insert(image.pixels.end(), { (uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16), (uint8_t)(c >> 24) });
    }
    if (!BoxStore(textureId, GrWriterImageFile(image)))
        return false;
    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    geometry.geosets = { BoxGeoset(10, 72) };
    mdlwriter::Skeleton skeleton;
    skeleton.attachmentKeys = attachmentKeys;
    skeleton.rotationWords = { 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768 };
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    return BoxStore(id, mdlwriter::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, skeleton.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdlwriter::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdlwriter::NameList({ BoxIdPath(textureId) }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdlwriter::NameList({ L"m" }, 1) } }));
}

} // namespace gmtest

// The pre-game stage in the local data set: the ground the login,
// selection and creation screens look over and the platform the
// character stands on, each a box of the model library's test writer with
// a picture of its own. The scene draws only once one of its models is
// there: without them no character stands on the stage.
#include "tools/dataset/dsui.h"

#include "engine/gr/grtest/grtestfiles.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"
#include "zq/ui/uipregame.h"

#include <algorithm>

namespace {

constexpr FileId GROUND_TEXTURE = 0x7ff010;
constexpr FileId PLATFORM_TEXTURE = 0x7ff011;

// A box of the given centre and half extents, its faces outwards, its
// texture repeats times across a face. A model's up is -z.
mdltest::Geoset Box (float cz, float hx, float hy, float hz, float repeats) {
    mdltest::Geoset g;
    const float h[3] = { hx, hy, hz };
    for (unsigned axis = 0; axis < 3; ++axis) {
        for (float side : { -1.0f, 1.0f }) {
            const uint16_t first = (uint16_t)g.VertexCount();
            for (unsigned c = 0; c < 4; ++c) {
                float p[3];
                p[axis] = side * h[axis];
                // The corners wind outwards on either side.
                const bool a = (c & 1) != 0, b = ((c & 2) != 0) != (side < 0);
                p[(axis + 1) % 3] = (a ? 1 : -1) * h[(axis + 1) % 3];
                p[(axis + 2) % 3] = (b ? 1 : -1) * h[(axis + 2) % 3];
                p[2] += cz;
                float n[3] = { 0, 0, 0 };
                n[axis] = side;
                g.positions.insert(g.positions.end(), { p[0], p[1], p[2] });
                g.normals.insert(g.normals.end(), { n[0], n[1], n[2] });
                g.uvs.insert(g.uvs.end(), { a ? repeats : 0.0f, b ? repeats : 0.0f });
            }
            for (uint16_t i : { 0, 1, 2, 2, 1, 3 })
                g.indices.push_back((uint16_t)(first + i));
        }
    }
    g.groupVertices = { (uint16_t)g.VertexCount() };
    g.boneCounts = { 1 };
    g.boneIndices = { 0 };
    g.material = 0;
    return g;
}

// A still model of one box and one texture; keys: its attachment points,
// all at the origin.
std::vector<uint8_t> BoxModel (const mdltest::Geoset & box, FileId texture, const std::vector<uint32_t> & keys) {
    mdltest::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    // The plain program: the texture lit, as the characters' parts.
    geometry.layeredProgram = 0;
    geometry.geosets = { box };
    geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(texture, path);
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    mdltest::Skeleton still;
    still.rotationWords.assign(9, 32768);
    still.attachmentKeys = keys;
    still.attachmentOffsets.assign(keys.size(), { { 0, 0, 0 } });
    // The box's bone stands at the origin.
    still.damage = [] (mdltest::Writer * w) {
        const float moved[3] = { 9, 8, 7 };
        auto at = std::search(w->b.begin(), w->b.end(), (const uint8_t *)moved, (const uint8_t *)moved + sizeof(moved));
        if (at != w->b.end())
            std::fill(at, at + sizeof(moved), (uint8_t)0);
    };
    return mdltest::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, still.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdltest::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdltest::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdltest::NameList({ path }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdltest::NameList({ L"m" }, 1) } });
}

// The ground: dark slate, even (the login screen's camera turns slowly
// over it: a pattern would move under the login panel); the platform:
// flagstones round a lighter rim.
uint32_t GroundTexel (unsigned, unsigned) {
    return 0xff1e2432u;
}
uint32_t PlatformTexel (unsigned x, unsigned y) {
    if (x < 4 || y < 4 || x >= 60 || y >= 60)
        return 0xff8a7a58u;
    return (x / 14 + y / 14) % 2 ? 0xff5a5e6au : 0xff4e525eu;
}

} // namespace

bool DsWritePregameStage (const FDsArtSink & sink) {
    bool ok = sink(GROUND_TEXTURE, GrTestArgbTgaFile(64, 64, GroundTexel));
    ok = sink(PLATFORM_TEXTURE, GrTestArgbTgaFile(64, 64, PlatformTexel)) && ok;
    // The ground's top 1 under the character's feet, reaching past the
    // stage's fog (its edge fades into the sky); the character's spot at
    // the origin.
    const std::vector<uint8_t> ground = BoxModel(Box(5, 16000, 16000, 4, 1), GROUND_TEXTURE, { UI_PREGAME_SPOT_KEY });
    ok = sink(UI_PREGAME_STAGE_FILES[UI_PREGAME_MODEL_STAGE], ground) && ok;
    // The platform under the character's feet rises 1 over the ground.
    const std::vector<uint8_t> platform = BoxModel(Box(1, 36, 36, 1, 1), PLATFORM_TEXTURE, {});
    ok = sink(UI_PREGAME_STAGE_FILES[UI_PREGAME_MODEL_PLATFORM], platform) && ok;
    return ok;
}

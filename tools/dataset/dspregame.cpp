// The pre-game stage in the local data set: the ground the login,
// selection and creation screens look over and the platform the
// character stands on, each a box of the model writer with
// a picture of its own. The scene draws only once one of its models is
// there: without them no character stands on the stage.
#include "tools/dataset/dsui.h"

#include "engine/gr/writer/grwriter.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/writer/mdlwriter.h"
#include "zq/ui/uipregame.h"

#include <algorithm>

namespace {

constexpr FileId GROUND_TEXTURE = 0x7ff010;
constexpr FileId PLATFORM_TEXTURE = 0x7ff011;

// A still model of one box and one texture; keys: its attachment points,
// all at the origin.
std::vector<uint8_t> BoxModel (const mdlwriter::Geoset & box, FileId texture, const std::vector<uint32_t> & keys) {
    mdlwriter::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    // The plain program: the texture lit, as the characters' parts.
    geometry.layeredProgram = 0;
    geometry.geosets = { box };
    geometry.headerBytes = { { 12, 0x51 }, { 16, 0x52 } };
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(texture, path);
    mdlwriter::ModelFile model;
    model.skeleton = mdlwriter::StillSkeleton();
    model.skeleton.attachmentKeys = keys;
    model.skeleton.attachmentOffsets.assign(keys.size(), { { 0, 0, 0 } });
    model.geometry = geometry;
    model.textures = { path };
    model.materials = { L"m" };
    return model.Pack();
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
    bool ok = sink(GROUND_TEXTURE, GrWriterArgbTgaFile(64, 64, GroundTexel));
    ok = sink(PLATFORM_TEXTURE, GrWriterArgbTgaFile(64, 64, PlatformTexel)) && ok;
    // The ground's top 1 under the character's feet, reaching past the
    // stage's fog (its edge fades into the sky); the character's spot at
    // the origin.
    const std::vector<uint8_t> ground = BoxModel(mdlwriter::Box(5, 16000, 16000, 4, 1), GROUND_TEXTURE, { UI_PREGAME_SPOT_KEY });
    ok = sink(UI_PREGAME_STAGE_FILES[UI_PREGAME_MODEL_STAGE], ground) && ok;
    // The platform under the character's feet rises 1 over the ground.
    const std::vector<uint8_t> platform = BoxModel(mdlwriter::Box(1, 36, 36, 1, 1), PLATFORM_TEXTURE, {});
    ok = sink(UI_PREGAME_STAGE_FILES[UI_PREGAME_MODEL_PLATFORM], platform) && ok;
    return ok;
}

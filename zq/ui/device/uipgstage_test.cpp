// The pre-game stage on the device: its scenery models and a character
// standing on its spot, framed by the camera, against a golden picture.
// The stage's files are made here by the model library's test writers.
#include "zq/ui/device/uidevice.h"

#include "zq/ui/char/uichmodel.h"
#include "zq/ui/test/uicompositedouble.h"
#include "zq/ui/ui.h"
#include "zq/ui/uipregame.h"

#include "engine/model/mdlbloat.h"
#include "engine/model/mdltestwriter.h"

#include <new>

namespace {

using namespace uidevice;

constexpr FileId CHARACTER_FILE = 0x7a001;
constexpr FileId TEXTURES = 0x7b000;

std::wstring IdPath (FileId id) {
    wchar_t path[FILE_ID_PATH_CHARS];
    FileMakeIdPath(id, path);
    return path;
}

// A quad of four corners (in order around it), facing along normal.
mdltest::Geoset Quad (const MathVec3 (&c)[4], const MathVec3 & normal) {
    mdltest::Geoset g;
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
mdltest::Geoset Upright (float x0, float x1, float y, float h) {
    return Quad({ { x0, y, 0 }, { x1, y, 0 }, { x1, y, -h }, { x0, y, -h } }, { 0, 1, 0 });
}

// A flat quad on the ground at height h.
mdltest::Geoset Flat (float x0, float y0, float x1, float y1, float h) {
    return Quad({ { x0, y0, -h }, { x1, y0, -h }, { x1, y1, -h }, { x0, y1, -h } }, { 0, 0, -1 });
}

// A model file of the geosets, textured with one picture, its attachment
// points of the keys at the skeleton's first bone.
void StoreModel (FileId id, FileId texture, std::vector<mdltest::Geoset> geosets, std::vector<uint32_t> keys = {}) {
    mdltest::Skeleton skeleton;
    skeleton.attachmentKeys = keys;
    skeleton.rotationWords = std::vector<uint16_t>(9, 32768); // no turn
    mdltest::Geometry geometry;
    geometry.flags = MDL_GEOMETRY_GEOSETS;
    geometry.layeredLayers = { 1 };
    geometry.geosets = geosets;
    const std::vector<std::wstring> names = { L"a", L"b", L"c", L"d", L"e", L"f" };
    StoreFile(id, mdltest::RiffFile(MODEL_RIFF_TYPE, { { MODEL_CHUNK_PACKED_SKELETON, skeleton.Pack() }, { MODEL_CHUNK_PACKED_SOUND_NAMES, mdltest::NameList(names, 1) }, { MODEL_CHUNK_PACKED_SPAWN_NAMES, mdltest::NameList(names, 1) }, { MODEL_CHUNK_PACKED_GEOMETRY, geometry.Pack() }, { MODEL_CHUNK_PACKED_TEXTURE_NAMES, mdltest::NameList({ IdPath(texture) }, 1) }, { MODEL_CHUNK_PACKED_MATERIAL_NAMES, mdltest::NameList({ L"m" }, 1) } }));
}

// The stage and a character as the scene shows them: the frame steps the
// camera and the character and draws the stage at its turn.
struct StageTest {
    UiPregameStage stage;
    UiPregameCamera camera;
    UiCharModel * character = nullptr;
    TArray<HGrModel> drawn{ 64 };
};
StageTest * s_test;

int32_t StageProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    switch (hdr.msgId) {
        case FRAME_MSG_CLASS_QUERY:
            *static_cast<FrameClassQuery *>(msg)->style |= FRAME_STYLE_VIEW;
            break;
        case FRAME_MSG_CREATE:
            FrameSubscribe(hdr.frameId, FRAME_MSG_PRE_DRAW);
            break;
        case FRAME_MSG_PRE_DRAW:
            if (s_test && msg) {
                const float seconds = static_cast<const FrameMsgPreDraw *>(msg)->renderSeconds;
                UiPregameStageResetLight(s_test->stage);
                UiPregameCameraStep(&s_test->camera, seconds);
                ModelAdvanceTime(seconds);
                UiCharModelUpdate(s_test->character, seconds, &s_test->drawn);
                UiPregameStageLightModels(s_test->stage, s_test->drawn.Count(), s_test->drawn.Ptr());
                s_test->drawn.ArraySetCount(0);
            }
            break;
        case FRAME_MSG_RENDER:
            if (s_test && msg)
                UiPregameStageRender(&s_test->stage, s_test->camera, hdr.frameId, static_cast<const FrameMsgRender *>(msg)->time, s_test->character);
            return 0;
        default:
            break;
    }
    return FrameDefProc(hdr, msg, result);
}

TEST_F(UiOnDevice, TheStageWithACharacter) {
    // Pictures: a checked floor, a sky fading to the horizon, grey
    // pillars, a blue platform, a yellow marker and a striped character.
    StoreArt(TEXTURES + 0, 32, 32, [] (unsigned x, unsigned y) { return ((x / 8 + y / 8) & 1) ? 0xff806040u : 0xff403020u; });
    StoreArt(TEXTURES + 1, 8, 32, [] (unsigned, unsigned y) { return 0xff000000u | (uint32_t)(40 + y * 4) << 16 | (uint32_t)(60 + y * 4) << 8 | 0xc0; });
    StoreArt(TEXTURES + 2, 8, 8, [] (unsigned, unsigned) { return 0xffa0a0a0u; });
    StoreArt(TEXTURES + 3, 8, 8, [] (unsigned x, unsigned y) { return (x + y) % 4 < 2 ? 0xff2040e0u : 0xff102080u; });
    StoreArt(TEXTURES + 4, 8, 8, [] (unsigned, unsigned) { return 0xffffe020u; });
    StoreArt(TEXTURES + 5, 16, 32, [] (unsigned, unsigned y) { return (y / 4) & 1 ? 0xffe04030u : 0xfff0f0f0u; });
    const FileId * files = UI_PREGAME_STAGE_FILES;
    StoreModel(files[UI_PREGAME_MODEL_STAGE], TEXTURES + 0, { Flat(-400, -800, 400, 200, 0) }, { UI_PREGAME_SPOT_KEY });
    StoreModel(files[UI_PREGAME_MODEL_SKY], TEXTURES + 1, { Upright(-6000, 6000, -4000, 3000) });
    StoreModel(files[UI_PREGAME_MODEL_SCENERY_C], TEXTURES + 2, { Upright(-160, -120, -150, 180), Upright(120, 160, -150, 180) });
    StoreModel(files[UI_PREGAME_MODEL_PLATFORM], TEXTURES + 3, { Flat(-40, -40, 40, 40, 0.5f) });
    StoreModel(files[UI_PREGAME_MODEL_SELECTION], TEXTURES + 4, { Upright(-4, 4, 0, 8) });
    StoreModel(CHARACTER_FILE, TEXTURES + 5, { Upright(-15, 15, 0, 70) });
    uitest::CompositeDoubleSetPlayerModel(CHARACTER_FILE);
    StageTest test;
    s_test = &test;
    In([&] {
        HideRootChildren();
        UiPregameCameraInit(&test.camera);
        UiPregameStageBuild(&test.stage, &test.camera);
        EXPECT_TRUE(UiPregameStageReady(test.stage));
        test.character = UiCharModelCreate();
        UiCharModelAddRef(test.character);
        ASSERT_TRUE(UiCharModelSetAppearance(test.character, 0x1234));
        UiCharModelSetPlacement(test.character, test.stage.spot, { 0, 1, 0 });
        (void)FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 15, StageProc, nullptr, L"Stage");
    });
    // The character's height is known once it has been drawn; the camera
    // frames it in the selection's mode and settles.
    Draw(0.1f);
    In([&] {
        float heights[2] = {}, height = 0;
        UiCharModelMeasure(test.character, heights, &height);
        // Its bounds' height: at least its 70 units.
        EXPECT_GE(height, 70);
        EXPECT_LE(height, 90);
        UiPregameStagePlaceMarker(&test.stage, test.character);
        UiPregameCameraSetMode(&test.camera, 3, { (float)WIDTH, (float)HEIGHT, false, true, height, heights[0], heights[1] });
    });
    for (int i = 0; i < 40; ++i)
        Draw(0.25f);
    const std::vector<uint32_t> pixels = Draw(0.016f);
    CheckGolden("pregame_stage", pixels);
    In([&] {
        if (const FrameId frame = FrameGetChild(UiGetRootFrame(), 15))
            FrameDestroy(frame);
        UiCharModelRelease(test.character);
        UiPregameStageClose(&test.stage);
    });
    s_test = nullptr;
    uitest::CompositeDoubleSetPlayerModel(0);
}

} // namespace

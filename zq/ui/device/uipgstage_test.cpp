// The pre-game stage on the device: its scenery models and a character
// standing on its spot, framed by the camera, against a golden picture.
// The stage's files are made here by the model library's test writers.
#include "zq/ui/device/uidevice.h"

#include "zq/ui/char/uichmodel.h"
#include "zq/ui/test/uicompositedouble.h"
#include "zq/ui/test/uimodelfile.h"
#include "zq/ui/ui.h"
#include "zq/ui/uipregame.h"

#include <new>

namespace {

using namespace uidevice;

constexpr FileId CHARACTER_FILE = 0x7a001;
constexpr FileId TEXTURES = 0x7b000;

void StoreModel (FileId id, FileId texture, const std::vector<mdlwriter::Geoset> & geosets, const std::vector<uint32_t> & keys = {}) {
    StoreFile(id, uitest::ModelFileBytes(texture, geosets, keys));
}

using uitest::ModelFlat;
using uitest::ModelUpright;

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
    StoreModel(files[UI_PREGAME_MODEL_STAGE], TEXTURES + 0, { ModelFlat(-400, -800, 400, 200, 0) }, { UI_PREGAME_SPOT_KEY });
    StoreModel(files[UI_PREGAME_MODEL_SKY], TEXTURES + 1, { ModelUpright(-6000, 6000, -4000, 3000) });
    StoreModel(files[UI_PREGAME_MODEL_SCENERY_C], TEXTURES + 2, { ModelUpright(-160, -120, -150, 180), ModelUpright(120, 160, -150, 180) });
    StoreModel(files[UI_PREGAME_MODEL_PLATFORM], TEXTURES + 3, { ModelFlat(-40, -40, 40, 40, 0.5f) });
    StoreModel(files[UI_PREGAME_MODEL_SELECTION], TEXTURES + 4, { ModelUpright(-4, 4, 0, 8) });
    StoreModel(CHARACTER_FILE, TEXTURES + 5, { ModelUpright(-15, 15, 0, 70) });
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
        PregamePlaceMarker(&test.stage, test.character);
        PregameSetCameraMode(&test.camera, 3, { (float)WIDTH, (float)HEIGHT, false, true, height, heights[0], heights[1] });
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

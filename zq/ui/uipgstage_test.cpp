// The pre-game stage on the graphics core's recording back end, with
// model files written by the model library's test writers: the spot it
// gives the camera, what a frame draws for the device and the selection,
// and a stage without its files.
#include "zq/ui/uipregame.h"

#include "zq/ui/char/uichmodel.h"
#include "zq/ui/test/uimodelfile.h"
#include "zq/ui/uitest.h"

#include "base/rtl/exe/filetestutil.h"
#include "engine/frame/frlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlmodel.h"

#include <cmath>

namespace {

class PregameStage : public uitest::Interface {
protected:
    CFileTestDir m_dir{ L"pgstage" };
    HArchive m_archive = nullptr;

    void SetUp () override {
        uitest::Interface::SetUp();
        int error = 0;
        m_archive = ArchiveOpen(m_dir.Path(L"data.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    void TearDown () override {
        In([] { ModelShutdown(); });
        FileTestCloseArchive(m_archive);
        uitest::Interface::TearDown();
    }
    static void Store (FileId id, const std::vector<uint8_t> & bytes) {
        HFile f = FileOpenIdStream(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(f);
        EXPECT_TRUE(FileWrite(f, bytes.data(), (unsigned)bytes.size()));
        EXPECT_TRUE(FileClose(f));
    }
    // Every model of the stage a file of one quad; the stage's with the
    // spot's attachment point.
    static void StoreStage () {
        for (unsigned i = 0; i < UI_PREGAME_STAGE_MODELS; ++i) {
            std::vector<uint32_t> keys;
            if (i == UI_PREGAME_MODEL_STAGE)
                keys = { UI_PREGAME_SPOT_KEY };
            Store(UI_PREGAME_STAGE_FILES[i], uitest::ModelFileBytes(0x7b000, { uitest::ModelFlat(-10, -10, 10, 10, (float)i) }, keys));
        }
    }
};

// The roles whose graphics models a list holds (by object: a preview
// hands out handles of its own), as a mask.
unsigned Roles (const UiPregameStage & stage, const TArray<HGrModel> & list, HModel character) {
    auto same = [] (HModel model, HGrModel gr) { return model && IGrModelFromHandle(IModelFromHandle(model)->m_grModel) == IGrModelFromHandle(gr); };
    unsigned mask = 0;
    for (unsigned i = 0; i < list.Count(); ++i) {
        for (unsigned r = 0; r < UI_PREGAME_STAGE_MODELS; ++r)
            if (same(stage.models[r], list[i]))
                mask |= 1u << r;
        if (same(character, list[i]))
            mask |= 1u << UI_PREGAME_STAGE_MODELS;
    }
    return mask;
}

constexpr unsigned BIT (unsigned role) {
    return 1u << role;
}
constexpr unsigned CHARACTER = 1u << UI_PREGAME_STAGE_MODELS;

TEST_F(PregameStage, TheSpotAndWhatAFrameDraws) {
    StoreStage();
    Store(0x7a001, uitest::ModelFileBytes(0x7b000, { uitest::ModelUpright(-15, 15, 0, 70) }));
    In([] {
        UiPregameStage stage;
        UiPregameCamera camera;
        UiPregameCameraInit(&camera);
        UiPregameStageBuild(&stage, &camera);
        ASSERT_TRUE(UiPregameStageReady(stage));
        // The spot is the stage's first spot point, and the camera's.
        TArray<MathVec3> positions, directions;
        ModelGetAttachPoints(stage.models[UI_PREGAME_MODEL_STAGE], UI_PREGAME_SPOT_KEY, &positions, &directions);
        ASSERT_EQ(positions.Count(), 1u);
        EXPECT_EQ(stage.spot.x, positions[0].x);
        EXPECT_EQ(stage.spot.y, positions[0].y);
        EXPECT_EQ(stage.spot.z, positions[0].z);
        EXPECT_EQ(camera.spot.z, stage.spot.z);
        // Its facing lies on the ground, of unit length.
        EXPECT_EQ(stage.facing.z, 0);
        EXPECT_NEAR(std::hypot(stage.facing.x, stage.facing.y), 1, 1e-5);

        // A selected character with its model; one whose preview has none.
        UiCharModel * character = UiCharModelCreate();
        UiCharModelAddRef(character);
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(0x7a001, path);
        const MathVec3 origin = {};
        character->m_model = ModelCreate(path, &origin, MODEL_CREATE_SHOW_AT_ONCE, nullptr);
        UiCharModelUpdate(character, 0, nullptr);
        UiCharModel * empty = UiCharModelCreate();
        UiCharModelAddRef(empty);
        const unsigned always = BIT(UI_PREGAME_MODEL_STAGE) | BIT(UI_PREGAME_MODEL_SCENERY_C) | BIT(UI_PREGAME_MODEL_SCENERY_D);
        const unsigned selection = BIT(UI_PREGAME_MODEL_PLATFORM) | BIT(UI_PREGAME_MODEL_SELECTION) | CHARACTER;
        const struct {
            bool capable;
            UiCharModel * selected;
            unsigned roles;
        } cases[] = {
            { false, nullptr, always | BIT(UI_PREGAME_MODEL_SCENERY_BASIC) },
            { true, nullptr, always | BIT(UI_PREGAME_MODEL_SCENERY_CAPABLE) },
            { false, character, always | BIT(UI_PREGAME_MODEL_SCENERY_BASIC) | selection },
            { true, empty, always | BIT(UI_PREGAME_MODEL_SCENERY_CAPABLE) },
        };
        for (const auto & c : cases) {
            UiPregameStageCollect(&stage, 0.016f, c.selected, c.capable);
            EXPECT_EQ(Roles(stage, stage.mainList, character->m_model), c.roles) << c.capable << " " << (c.selected == character);
            // No target bound: the render-target model is not drawn.
            EXPECT_EQ(stage.secondaryList.Count(), 0u);
        }
        UiCharModelRelease(empty);
        UiCharModelRelease(character);
        UiPregameStageClose(&stage);
    });
}

// The selection's camera over a character standing on the spot: the
// character placed facing the eye, and framed in the projection the
// scene's frame draws with (the frame's own perspective): one shorter than
// the view's span whole and in the middle, one taller with its head at the
// top edge; in the creation's mode 1 the eye looks from the front as well.
TEST_F(PregameStage, TheSelectionFramesTheCharacterWholeFacingTheEye) {
    StoreStage();
    In([] {
        UiPregameStage stage;
        UiPregameCamera built;
        UiPregameCameraInit(&built);
        UiPregameStageBuild(&stage, &built);
        const FrameId frame = FrameCreate(UiGetRootFrame(), FRAME_STYLE_FILL_PARENT, 9, FrameDefProc, nullptr, nullptr);
        IFrameLayoutPass();
        MathVec2 pos = {}, size = {};
        FrameGetRects(frame, &pos, &size, nullptr, nullptr);
        ASSERT_GT(size.x, 0);
        ASSERT_GT(size.y, 0);
        // The facing the scene gives the characters it stands on the spot.
        const MathVec3 & f = stage.facing;
        const MathVec3 facing = f.x != 0 || f.y != 0 || f.z != 0 ? f : MathVec3{ 0, 1, 0 };
        const struct {
            uint32_t mode;
            float height; // the character's
            bool whole; // else its head at the top edge
        } cases[] = { { 3, 77, true }, { 3, 120, false }, { 1, 77, true } };
        for (const auto & c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " height " << c.height);
            UiPregameCamera camera = built;
            const UiPregameFraming framing = { size.x, size.y, false, true, c.height, c.height * 0.9f, c.height };
            PregameSetCameraMode(&camera, c.mode, framing);
            MathVec3 eye, lookAt;
            PregameCameraPosition(camera, true, &eye, &lookAt);
            // The character's front (its forward) turned to the eye.
            const MathVec3 toEye = { eye.x - stage.spot.x, eye.y - stage.spot.y, 0 };
            EXPECT_GT(facing.x * toEye.x + facing.y * toEye.y, 0.9f * std::hypot(toEye.x, toEye.y));
            // Its feet and its head on the screen as the frame draws them.
            GrTransformPush(GR_TRANSFORM_PROJECTION);
            GrTransformPush(GR_TRANSFORM_VIEW);
            FrameSetPerspective(frame, camera.fov.target[0], 48000, 2);
            GrTransformIdentity(GR_TRANSFORM_VIEW);
            GrTransformLookAt(GR_TRANSFORM_VIEW, eye, lookAt, { 0, 0, -1 });
            float y[2] = {};
            for (unsigned i = 0; i < 2; ++i) {
                MathVec3 p = { stage.spot.x, stage.spot.y, stage.spot.z - (i ? c.height : 0) };
                GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &p);
                float v[1][4] = { { p.x, p.y, p.z, 1 } };
                GrTransformPoints4(1, v);
                y[i] = v[0][1] / v[0][3];
            }
            GrTransformPop(GR_TRANSFORM_VIEW);
            GrTransformPop(GR_TRANSFORM_PROJECTION);
            const float feet = std::fmin(y[0], y[1]), head = std::fmax(y[0], y[1]);
            if (c.whole) {
                EXPECT_GT(feet, -1);
                EXPECT_LT(head, 1);
                if (c.mode == 3) {
                    EXPECT_NEAR(feet + head, 0, 0.05f);
                }
            } else
                EXPECT_NEAR(head, 1, 0.05f);
        }
        FrameDestroy(frame);
        UiPregameStageClose(&stage);
    });
}

// Without its files the stage is not ready, its spot is the origin and a
// frame draws nothing of it (no stand-in cylinders).
TEST_F(PregameStage, AStageWithoutItsFilesDrawsNothing) {
    In([] {
        UiPregameStage stage;
        UiPregameCamera camera;
        UiPregameCameraInit(&camera);
        camera.spot = { 5, 5, 5 };
        UiPregameStageBuild(&stage, &camera);
        EXPECT_FALSE(UiPregameStageReady(stage));
        EXPECT_EQ(camera.spot.x, 0);
        EXPECT_EQ(camera.spot.z, 0);
        UiPregameStageCollect(&stage, 0.016f, nullptr, true);
        EXPECT_EQ(stage.mainList.Count(), 0u);
        UiPregameStageClose(&stage);
    });
}

// The creation model's heights on the screen from the camera's targets:
// the taller higher, in view for a character's heights, and finite for a
// frame without a size.
TEST_F(PregameStage, TheCreationHeightsOnTheScreen) {
    In([] {
        UiPregameCamera camera;
        UiPregameCameraInit(&camera);
        const UiPregameFraming framing = { 792, 536, false, true, 70, 60, 80 };
        PregameSetCameraMode(&camera, 3, framing);
        const float heights[2] = { 80, 60 };
        float range[2] = {};
        PregameProjectCreationModel(camera, framing, heights, range);
        EXPECT_LT(range[0], range[1]);
        EXPECT_GT(range[0], -1);
        EXPECT_LT(range[1], 1);
        const UiPregameFraming none = { 0, 0, false, true, 70, 60, 80 };
        PregameProjectCreationModel(camera, none, heights, range);
        EXPECT_TRUE(std::isfinite(range[0]) && std::isfinite(range[1]));
        EXPECT_LT(range[0], range[1]);
    });
}

} // namespace

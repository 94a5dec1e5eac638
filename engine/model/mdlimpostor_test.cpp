#include "engine/model/mdlimpostor.h"

#include "engine/gr/grdev.h"
#include "engine/gr/grlocal.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdltestmodel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The eye directions of the eight angles.
constexpr float EYES[8][2] = { { 0.892399f, -0.369644f }, { 0.369644f, -0.892399f }, { -0.369644f, -0.892399f }, { -0.892399f, -0.369644f }, { -0.892399f, 0.369644f }, { -0.369644f, 0.892399f }, { 0.369644f, 0.892399f }, { 0.892399f, 0.369644f } };

TEST(MdlImpostorMath, AnglesAreTheNearestEye) {
    for (unsigned k = 0; k < 8; ++k) {
        // From the viewer to the model is the opposite of the eye's
        // direction from the model.
        EXPECT_EQ(ImpostorAngleFromDirection(-EYES[k][0], -EYES[k][1]), k);
        // At -22.5 - 45 k degrees, R cos 15 degrees out.
        const float t = (-22.5f - 45.0f * (float)k) * 3.14159265f / 180;
        EXPECT_NEAR(0.9659258f * std::cos(t), EYES[k][0], 1e-5);
        EXPECT_NEAR(0.9659258f * std::sin(t), EYES[k][1], 1e-5);
    }
}

TEST(MdlImpostorMath, CellSizesByBounds) {
    const struct {
        ModelCylinder c;
        uint32_t w, h;
    } cases[] = { { { 36, 72, 0 }, 32, 32 }, { { 50, 20, 0 }, 64, 32 }, { { 50, 40, 0 }, 64, 64 }, { { 10, 100, 0 }, 32, 64 }, { { 45, 90, 0 }, 32, 32 } };
    for (const auto & c : cases) {
        const GrDims d = ImpostorCellSize(c.c);
        EXPECT_EQ(d.x, c.w) << c.c.radius << " " << c.c.top;
        EXPECT_EQ(d.y, c.h) << c.c.radius << " " << c.c.top;
    }
}

TEST(MdlImpostorMath, ProjectedBoundsFrameTheCylinder) {
    float window[4], depth = 0;
    ASSERT_TRUE(ImpostorProjectBounds({ 36, 72, 0 }, 3000, window, &depth));
    EXPECT_GT(depth, 2800);
    EXPECT_LT(window[0], 0);
    EXPECT_GT(window[2], 0);
    EXPECT_NEAR(window[0], -window[2], 1e-2);
    EXPECT_LT(window[1], window[3]);
    // The eye inside the bounds: no window.
    EXPECT_FALSE(ImpostorProjectBounds({ 36, 300, 0 }, 20, window, &depth));
}

class MdlImpostorTest : public MdlModelTest {
protected:
    void SetUp () override {
        MdlModelTest::SetUp();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        (void)GrDeviceValidate(m_device);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, MODEL_IMPOSTOR_CAPS_METRIC, MODEL_IMPOSTOR_CAP_SHEETS);
        ModelImpostorInitialize();
        ModelForceFullTextures(true);
        ModelSetView(0, 0, 0, 0, 1, 0);
    }
    void TearDown () override {
        ModelForceFullTextures(false);
        ModelImpostorShutdown();
        MdlModelTest::TearDown();
    }
    // An impostor-capable model file (default distance 3000).
    FileId Capable (FileId id, float radius = 36, float top = 72) {
        ModelFile file;
        file.skeleton.flags |= 0x2;
        file.skeleton.sequences = { { 10, 0, 100000, 0, 0, 0, 0 } };
        file.skeleton.cylinder[0] = radius;
        file.skeleton.cylinder[1] = top;
        Store(id, file);
        return id;
    }
    HModel At (FileId id, float x, float y, uint32_t flags = 0) {
        const MathVec3 at = { x, y, 0 };
        return ModelCreate(IdPath(id).c_str(), &at, flags, nullptr);
    }
    static uint32_t Id (HModel m) { return IModelFromHandle(m)->m_impostorId; }
    static void Advance (HModel m, float seconds, TArray<HGrModel> * list) {
        ModelAdvanceTime(seconds);
        list->ArraySetCount(0);
        ModelUpdate(m, seconds, list, 0);
    }
};

TEST_F(MdlImpostorTest, FarModelsAreImpostorsAtOnceAndFadeWhenTheyWalkAway) {
    ASSERT_TRUE(IMdlImpostorsAvailable());
    Capable(0x7201);
    HModel distant = At(0x7201, 0, 5000);
    ASSERT_TRUE(Id(distant));
    IModel * r = IModelFromHandle(distant);
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_IMPOSTOR);
    EXPECT_EQ(IMdlImpostorGetWeight(Id(distant)), -1);
    TArray<HGrModel> list;
    Advance(distant, 0.1f, &list);
    // Far at the first update: the impostor alone, no fade.
    EXPECT_EQ(IMdlImpostorGetWeight(Id(distant)), IMP_WEIGHT_FULL);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], IMdlImpostorGetGrModel(Id(distant)));
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_TARGETS), 1);
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_SMALL), 1);
    MdlImpostorTargetInfo info;
    // Viewer at the origin, model along +y: the angle whose eye looks
    // back along -y.
    const unsigned angle = ImpostorAngleFromDirection(0, 1);
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(distant), angle, &info));
    EXPECT_EQ(info.status, IMP_STATUS_READY);
    EXPECT_EQ(IMdlImpostorGetMaterial(Id(distant)), info.mtl);
    // The cell's material: the built-in material file over the sheet,
    // through texture transform 0.
    ASSERT_TRUE(info.mtl);
    CIGrMaterial * cell = IGrMaterialFromHandle(info.mtl);
    EXPECT_TRUE(IGrMaterialIsValid(cell));
    EXPECT_EQ(IGrMaterialGetTexTransformRange(cell), 1u);
    EXPECT_NEAR(info.eye.x, 3000 * EYES[angle][0], 1e-2);
    EXPECT_NEAR(info.eye.y, 5000 + 3000 * EYES[angle][1], 1e-2);
    EXPECT_NEAR(info.eye.z, -205.4f, 1e-3);

    // A near model is drawn as itself; walking away it fades over 1.5 s.
    HModel walker = At(0x7201, 0, 1000);
    Advance(walker, 0.1f, &list);
    EXPECT_EQ(IMdlImpostorGetWeight(Id(walker)), 0);
    EXPECT_TRUE(list.Count() >= 1 && list[0] == IModelFromHandle(walker)->m_grModel);
    const MathVec3 away = { 0, 3000, 0 };
    ModelSetPoint(walker, &away);
    const struct {
        float seconds;
        int32_t weight;
    } steps[] = { { 0.5f, 50000 }, { 0.5f, 100000 }, { 0.5f, 150000 }, { 0.5f, 150000 } };
    for (const auto & s : steps) {
        Advance(walker, s.seconds, &list);
        EXPECT_EQ(IMdlImpostorGetWeight(Id(walker)), s.weight);
    }
    // Exactly at the threshold counts as far (3000 squared).
    EXPECT_EQ(IModelFromHandle(walker)->m_impostorDistance, 3000.0f * 3000.0f);
    HandleClose(walker);
    HandleClose(distant);
}

TEST_F(MdlImpostorTest, CrossFadeSharesTheAlpha) {
    Capable(0x7202);
    HModel model = At(0x7202, 0, 1000);
    TArray<HGrModel> list;
    Advance(model, 0.1f, &list);
    const MathVec3 away = { 0, 4000, 0 };
    ModelSetPoint(model, &away);
    Advance(model, 0.5f, &list);
    // A third of the way: both drawn, the model with the rest of the
    // alpha.
    IModel * r = IModelFromHandle(model);
    EXPECT_EQ(IMdlImpostorGetWeight(Id(model)), 50000);
    EXPECT_NEAR((int)r->m_appliedAlpha, 255 - 85, 1);
    bool quad = false, self = false;
    for (unsigned i = 0; i < list.Count(); ++i) {
        quad = quad || list[i] == IMdlImpostorGetGrModel(Id(model));
        self = self || list[i] == r->m_grModel;
    }
    EXPECT_TRUE(quad && self);
    // While impostors are disabled the model is itself at its alpha.
    ModelDisableImpostors(1);
    Advance(model, 0.1f, &list);
    EXPECT_EQ(r->m_appliedAlpha, 255u);
    EXPECT_EQ(list[0], r->m_grModel);
    ModelDisableImpostors(0);
    HandleClose(model);
}

TEST_F(MdlImpostorTest, FlagTwoKeepsWeightAndUse) {
    Capable(0x7203);
    HModel model = At(0x7203, 0, 1000);
    TArray<HGrModel> list;
    Advance(model, 0.1f, &list);
    const uint32_t id = Id(model);
    const MathVec3 viewer = { 0, 0, 0 };
    bool handled = false;
    (void)IMdlImpostorUpdate(id, viewer, 1.0f, IModelClock() + 100000, 0x2, &handled);
    EXPECT_EQ(IMdlImpostorGetWeight(id), 0);
    MdlImpostorTargetInfo info;
    ASSERT_TRUE(IMdlImpostorGetTarget(id, ImpostorAngleFromDirection(0, 1), &info));
    EXPECT_EQ(info.useCount, 0u);
    (void)IMdlImpostorUpdate(id, viewer, 1.0f, IModelClock() + 100000, 0, &handled);
    EXPECT_EQ(IMdlImpostorGetWeight(id), 100000);
    ASSERT_TRUE(IMdlImpostorGetTarget(id, ImpostorAngleFromDirection(0, 1), &info));
    EXPECT_EQ(info.useCount, 1u);
    HandleClose(model);
}

// Models of one file and facing sector share a target set; turning
// within the sector keeps it, crossing into the next moves to another.
TEST_F(MdlImpostorTest, TargetSetsBySector) {
    Capable(0x7204);
    HModel a = At(0x7204, 0, 5000), b = At(0x7204, 100, 5000);
    MdlImpostorTargetInfo ia, ib;
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(a), 0, &ia));
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(b), 0, &ib));
    EXPECT_EQ(ia.set, ib.set);
    EXPECT_EQ(ia.setCount, 2u);
    const MathVec3 at = { 0, 5000, 0 };
    const float turn = 0.1f;
    const MathVec3 slightly = { std::sin(turn), std::cos(turn), 0 }, across = { 1, 0, 0 };
    ModelSetPosition(a, &at, &slightly);
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(a), 0, &ia));
    EXPECT_EQ(ia.set, ib.set);
    ModelSetPosition(a, &at, &across);
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(a), 0, &ia));
    EXPECT_NE(ia.set, ib.set);
    EXPECT_EQ(ia.sector, ImpostorAngleFromDirection(1, 0));
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(b), 0, &ib));
    EXPECT_EQ(ib.setCount, 1u);
    // The build flag makes a set of its own.
    HModel c = At(0x7204, 0, 5000, MODEL_CREATE_IMPOSTOR_FLAG);
    MdlImpostorTargetInfo ic;
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(c), 0, &ic));
    EXPECT_NE(ic.set, ib.set);
    HandleClose(a);
    HandleClose(b);
    HandleClose(c);
}

TEST_F(MdlImpostorTest, ShutdownClearsEveryCounter) {
    Capable(0x7205);
    HModel model = At(0x7205, 0, 5000);
    TArray<HGrModel> list;
    Advance(model, 0.1f, &list);
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_TARGETS), 1);
    ModelImpostorShutdown();
    EXPECT_FALSE(IMdlImpostorsAvailable());
    for (unsigned c : { IMP_COUNTER_PLAIN_SETS, IMP_COUNTER_LAYERED_SETS, IMP_COUNTER_SMALL, IMP_COUNTER_LARGE, IMP_COUNTER_OTHER, IMP_COUNTER_TARGETS })
        EXPECT_EQ(IMdlImpostorCounter(c), 0) << c;
    // Without the manager the model is itself.
    Advance(model, 0.1f, &list);
    ASSERT_GE(list.Count(), 1u);
    EXPECT_EQ(list[0], IModelFromHandle(model)->m_grModel);
    HandleClose(model);
}

TEST_F(MdlImpostorTest, NoSheetsWithoutTheCapability) {
    ModelImpostorShutdown();
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, MODEL_IMPOSTOR_CAPS_METRIC, 0);
    ModelImpostorInitialize();
    EXPECT_FALSE(IMdlImpostorsAvailable());
    Capable(0x7206);
    HModel model = At(0x7206, 0, 5000);
    TArray<HGrModel> list;
    Advance(model, 0.1f, &list);
    ASSERT_GE(list.Count(), 1u);
    EXPECT_EQ(list[0], IModelFromHandle(model)->m_grModel);
    HandleClose(model);
}

// When the sheets are full, the tick takes the cells of the angles
// nobody looked at and the angles in use get them at their next update;
// the quads whose cell went show plain white meanwhile.
TEST_F(MdlImpostorTest, FullSheetsAreRedistributedByUse) {
    // 64 x 64 cells: 16 a sheet, 224 in all; two files of 16 sets each.
    Capable(0x7207, 50, 40);
    Capable(0x7208, 50, 40);
    std::vector<HModel> models;
    for (FileId file : { 0x7207u, 0x7208u }) {
        for (unsigned sector = 0; sector < 8; ++sector) {
            for (uint32_t flag : { 0u, MODEL_CREATE_IMPOSTOR_FLAG }) {
                const MathVec3 at = { 0, 0, 0 }, facing = { -EYES[sector][0] / 0.9659258f, -EYES[sector][1] / 0.9659258f, 0 };
                HModel m = ModelCreate(IdPath(file).c_str(), &at, flag, nullptr);
                ModelSetPosition(m, &at, &facing);
                models.push_back(m);
            }
        }
    }
    int32_t clock = IModelClock() + 1000000;
    auto look = [&] (HModel m, unsigned angle) {
        const MathVec3 viewer = { EYES[angle][0] * 5000, EYES[angle][1] * 5000, 0 };
        bool handled = false;
        return IMdlImpostorUpdate(Id(m), viewer, 9e6f, clock, 0, &handled);
    };
    for (HModel m : models) {
        for (unsigned k = 0; k < 8; ++k)
            (void)look(m, k);
    }
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_TARGETS), 224);
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_LARGE), 224);
    // The last two sets got none.
    MdlImpostorTargetInfo info;
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(models.back()), 0, &info));
    EXPECT_EQ(info.status, IMP_STATUS_NOT_AVAILABLE);
    const HModel loser = models[models.size() - 5];
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(loser), 7, &info));
    EXPECT_EQ(info.status, IMP_STATUS_READY);
    EXPECT_EQ(IMdlImpostorGetMaterial(Id(loser)), info.mtl);

    // Next tick only the last four sets are looked at.
    clock += 100000;
    for (size_t i = models.size() - 4; i < models.size(); ++i) {
        for (unsigned k = 0; k < 8; ++k)
            EXPECT_FALSE(look(models[i], k));
    }
    IMdlImpostorTick(clock);
    // The scan frees every unused cell past the count held: 33 sets with
    // the dummy, 264 entries, 224 held.
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_TARGETS), 224 - 40);
    ASSERT_TRUE(IMdlImpostorGetTarget(Id(loser), 7, &info));
    EXPECT_EQ(info.status, IMP_STATUS_NOT_AVAILABLE);
    EXPECT_EQ(IMdlImpostorGetMaterial(Id(loser)), IMdlImpostorDummyMaterial());
    for (size_t i = models.size() - 4; i < models.size(); ++i) {
        for (unsigned k = 0; k < 8; ++k)
            EXPECT_TRUE(look(models[i], k));
    }
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_TARGETS), 224 - 40 + 32);
    for (HModel m : models)
        HandleClose(m);
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_TARGETS), 0);
}

// A device reset renders every held cell again.
TEST_F(MdlImpostorTest, ResetRendersTheCellsAgain) {
    Capable(0x7209);
    HModel model = At(0x7209, 0, 5000);
    TArray<HGrModel> list;
    Advance(model, 0.1f, &list);
    const MathVec3 other = { 5000, 0, 0 };
    ModelSetView(10000, 0, 0, -1, 0, 0);
    ModelSetPoint(model, &other);
    Advance(model, 0.1f, &list);
    ASSERT_EQ(IMdlImpostorCounter(IMP_COUNTER_TARGETS), 2);
    const int32_t rendered = IMdlImpostorCounter(IMP_COUNTER_RENDERED);
    (void)GrDeviceReset(m_device);
    IMdlImpostorTick(IModelClock());
    EXPECT_EQ(IMdlImpostorCounter(IMP_COUNTER_RENDERED), rendered + 2);
    HandleClose(model);
}

} // namespace

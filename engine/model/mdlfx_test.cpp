#include "engine/model/mdlanim.h"

#include "engine/gr/grcloud.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdltestmodel.h"
#include "engine/model/model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MdlFxTest : public MdlModelTest {
protected:
    void SetUp () override {
        MdlModelTest::SetUp();
        ModelSetView(0, 0, 0, 0, 1, 0);
        ModelForceFullTextures(true);
        SndLoadCategories(nullptr);
        SndSetDevice(SND_DEVICE_MUTE);
        SndInit(1);
    }
    void TearDown () override {
        SndDestroy();
        ModelForceFullTextures(false);
        MdlModelTest::TearDown();
    }
    // One looping sequence of a second (id 10), no sounds, no spawns.
    static ModelFile Plain () {
        ModelFile file;
        file.skeleton.sequences = { { 10, 0, 100000, 0, 0, 0, 0 } };
        file.skeleton.sounds = {};
        file.skeleton.spawns = {};
        file.skeleton.rotationWords = {};
        file.skeleton.boneTimes = {};
        return file;
    }
};

// The sound events of the running row fire once as its time passes
// them, across the loop's seam too; a row's end does not replay its
// start.
TEST_F(MdlFxTest, SoundEventsFireAsTheirTimesPass) {
    ModelFile file = Plain();
    file.skeleton.sequences = { { 10, 0, 100000, 0, 0, 0, 0 }, { 20, 0, 50000, 0, 0, 0, 0 } };
    file.skeleton.sounds = { { 20000, 10, 0, 0, 0.5f }, { 97000, 10, 0, 1, 0.5f }, { 1000, 20, 0, 2, 1 } };
    Store(0x7101, file);
    HModel model = Create(0x7101);
    IModel * r = IModelFromHandle(model);
    ASSERT_TRUE(ModelIsReady(model));
    ModelSetSoundValue(model, 7, 3);
    const struct {
        int32_t dt;
        size_t fired;
    } steps[] = { { 10000, 0 }, { 15000, 1 }, { 5000, 1 }, { 73000, 2 }, { 2000, 2 }, { 24000, 3 } };
    for (const auto & s : steps) {
        (void)IModelAdvanceSequences(r, s.dt);
        EXPECT_EQ(r->m_eventSounds.size(), s.fired) << s.dt << " to " << r->m_mainSeq.time;
    }
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_SOUNDS);
    EXPECT_EQ(r->m_eventSounds[0].local.x, 1.0f);
    HandleClose(model);

    // A record made without sounds fires none.
    HModel quiet = Create(0x7101, MODEL_CREATE_NO_SOUNDS);
    (void)IModelAdvanceSequences(IModelFromHandle(quiet), 30000);
    EXPECT_TRUE(IModelFromHandle(quiet)->m_eventSounds.empty());
    HandleClose(quiet);
}

TEST_F(MdlFxTest, LoopAdvanceFiresBothSidesOfTheSeam) {
    ModelFile file = Plain();
    file.skeleton.sounds = { { 2000, 10, 0, 0, 0.5f }, { 97000, 10, 0, 1, 0.5f }, { 99000, 10, 0, 1, 0.5f } };
    Store(0x7102, file);
    HModel model = Create(0x7102);
    IModel * r = IModelFromHandle(model);
    r->m_mainSeq.time = 95000;
    EXPECT_TRUE(IMdlSeqAdvance(r->m_skel, &r->m_mainSeq, 10000, r));
    EXPECT_EQ(r->m_mainSeq.time, 5000);
    EXPECT_EQ(r->m_eventSounds.size(), 3u);
    // Landing on the end exactly: the end's events only.
    r->m_mainSeq.time = 98000;
    EXPECT_TRUE(IMdlSeqAdvance(r->m_skel, &r->m_mainSeq, 2000, r));
    EXPECT_EQ(r->m_mainSeq.time, 100000);
    EXPECT_EQ(r->m_eventSounds.size(), 4u);
    HandleClose(model);
}

// A spawn event of kind 0 links its model one-shot; the parent lets it
// go once its sequence has ended. Other kinds spawn nothing.
TEST_F(MdlFxTest, TimedSpawnsLinkOneShotModels) {
    ModelFile child = Plain();
    child.skeleton.sequences = { { 10, 0, 20000, 0, 0, 0, 0 } };
    Store(0x7103, child);
    ModelFile parent = Plain();
    parent.skeleton.attachmentKeys = { 0xabc };
    parent.spawnNames = { IdPath(0x7103) };
    parent.skeleton.spawns = { { 30000, 0, 0 }, { 40000, 1, 0 } };
    Store(0x7104, parent);
    HModel model = Create(0x7104);
    IModel * p = IModelFromHandle(model);
    ASSERT_TRUE(ModelIsReady(model));
    EXPECT_EQ(p->m_linkCount, 0);
    TArray<HGrModel> list;
    auto run = [&] (int frames) {
        for (int i = 0; i < frames; ++i)
            ModelUpdate(model, 0.05f, &list, 0);
    };
    run(5);
    EXPECT_EQ(p->m_linkCount, 0);
    run(2);
    EXPECT_EQ(p->m_linkCount, 1);
    EXPECT_EQ(IModelCount(), 2u);
    run(2);
    EXPECT_EQ(p->m_linkCount, 1);
    // The child's 0.2 s have passed: it is let go.
    run(4);
    EXPECT_EQ(p->m_linkCount, 0);
    EXPECT_EQ(IModelCount(), 1u);
    HandleClose(model);
}

// A permanent spawn is linked by the build and stays; one that names its
// own file, or the file whose build spawns it, is skipped.
TEST_F(MdlFxTest, PermanentSpawnsAndTheirCycles) {
    ModelFile child = Plain();
    child.skeleton.sequences = { { 10, 0, 20000, 0, 0, 0, 0 } };
    Store(0x7105, child);
    ModelFile parent = Plain();
    parent.skeleton.attachmentKeys = { 0xabc };
    parent.spawnNames = { IdPath(0x7105) };
    parent.skeleton.spawns = { { 0x7FFFFFFF, 0, 0 } };
    Store(0x7106, parent);
    HModel model = Create(0x7106);
    IModel * p = IModelFromHandle(model);
    EXPECT_EQ(p->m_linkCount, 1);
    TArray<HGrModel> list;
    for (int i = 0; i < 5; ++i)
        ModelUpdate(model, 0.2f, &list, 0);
    EXPECT_EQ(p->m_linkCount, 1);
    EXPECT_EQ(IModelCount(), 2u);
    HandleClose(model);
    EXPECT_EQ(IModelCount(), 0u);

    // Itself, and a pair that spawn each other.
    ModelFile self = parent;
    self.spawnNames = { IdPath(0x7107) };
    Store(0x7107, self);
    ModelFile a = parent, b = parent;
    a.spawnNames = { IdPath(0x7109) };
    b.spawnNames = { IdPath(0x7108) };
    Store(0x7108, a);
    Store(0x7109, b);
    CLogCapture log;
    HModel looped = Create(0x7107);
    EXPECT_EQ(IModelFromHandle(looped)->m_linkCount, 0);
    EXPECT_TRUE(log.Contains("spawns itself"));
    HModel first = Create(0x7108);
    IModel * r = IModelFromHandle(first);
    ASSERT_EQ(r->m_linkCount, 1);
    EXPECT_EQ((*r->m_actionPoints[0].links)[0]->m_linkCount, 0);
    EXPECT_EQ(IModelCount(), 3u);
    HandleClose(looped);
    HandleClose(first);
}

// Attachment rows take the bone's transform: position, direction, and the
// placement of a placed-only link.
TEST_F(MdlFxTest, AttachmentPointsFollowTheirBone) {
    ModelFile file = Plain();
    Store(0x710a, file);
    Store(0x710b, Plain());
    HModel model = Create(0x710a);
    HModel link = Create(0x710b);
    ModelLink(model, 100, link, MODEL_LINK_PLACED_ONLY);
    const MathVec3 at = { 100, 0, 0 };
    ModelSetPoint(model, &at);
    EXPECT_FALSE(ModelAttachPointsValid(model));
    TArray<HGrModel> list;
    ModelUpdate(model, 0, &list, 0);
    EXPECT_TRUE(ModelAttachPointsValid(model));
    TArray<MathVec3> positions, directions;
    ModelGetAttachPoints(model, 100, &positions, &directions);
    ASSERT_EQ(positions.Count(), 1u);
    // The bone: pivot (1, 2, 3) plus its key (9, 8, 7), below the
    // placement.
    EXPECT_NEAR(positions[0].x, 110, 1e-3);
    EXPECT_NEAR(positions[0].y, 10, 1e-3);
    EXPECT_NEAR(positions[0].z, 10, 1e-3);
    EXPECT_NEAR(directions[0].y, 1, 1e-5);
    IModel * l = IModelFromHandle(link);
    EXPECT_NEAR(l->m_position.x, 110, 1e-3);
    EXPECT_NEAR(l->m_forward.y, 1, 1e-5);
    EXPECT_NEAR(l->m_up.z, -1, 1e-5);
    ModelUnlink(model, 100, link);
    HandleClose(link);
    HandleClose(model);
}

} // namespace

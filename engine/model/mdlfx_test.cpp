#include "engine/model/mdlanim.h"

#include "engine/gr/grcloth.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grlightning.h"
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

// The writer's skeleton of 30 keyed bones (the benchmark's) loads and
// poses.
TEST_F(MdlFxTest, ThirtyBones) {
    ModelFile file = Plain();
    file.skeleton.extraBones = 28;
    file.skeleton.boneTimes = { 0, 1000, 3000 };
    file.skeleton.rotationWords = { 100, 200, 300, 40000, 20000, 65000, 5, 60000, 32768 };
    Store(0x7111, file);
    HModel model = Create(0x7111);
    ASSERT_TRUE(ModelIsReady(model));
    EXPECT_EQ(IModelFromHandle(model)->m_skel->m_boneCount, 30u);
    TArray<HGrModel> list;
    ModelUpdate(model, 0.01f, &list, 0);
    EXPECT_FALSE(list.Count() == 0);
    HandleClose(model);
}

// A binary material's constant row follows its track at the main time
// into its submodel's constant.
TEST_F(MdlFxTest, MaterialConstantsFollowTheirTracks) {
    ModelFile file = Plain();
    file.geometry.layeredLayers = { 1 };
    file.geometry.binary = { { 0, 1, 0 } };
    Store(0x7113, file);
    HModel model = Create(0x7113);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ASSERT_TRUE(r->m_flags & MODEL_FLAG_CONSTANT_ANIMATION);
    ASSERT_EQ(r->m_geom->m_constantRows.size(), 5u);
    // A float track (key 9, keys 0 and 1 s, 1.0 and 3.0) on the main time.
    const uint32_t track[6] = { 9, 2, 0, 100000, 0x3f800000, 0x40400000 };
    r->m_skel->m_tracks[2].assign((const uint8_t *)track, (const uint8_t *)(track + 6));
    r->m_skel->m_trackCounts[2] = 1;
    r->m_geom->m_constantRows[0] = 0x3;
    r->m_geom->m_constantRows[2] = 1;
    r->m_mainSeq.time = 50000;
    IModelUpdateMaterialAnims(r);
    const GrSubmodel * sub = IGrModelGetSubmodel(IGrModelFromHandle(r->m_grModel), 1);
    bool found = false;
    for (const GrModelConstant & c : sub->constants) {
        if (c.id != r->m_geom->m_constantRows[3])
            continue;
        float v;
        memcpy(&v, &c.values[0], 4);
        EXPECT_FLOAT_EQ(v, 2.0f);
        found = true;
    }
    EXPECT_TRUE(found);
    // A row whose track is past the table gives 0.
    r->m_geom->m_constantRows[2] = 5;
    IModelUpdateMaterialAnims(r);
    for (const GrModelConstant & c : sub->constants) {
        if (c.id == r->m_geom->m_constantRows[3]) {
            EXPECT_EQ(c.values[0], 0u);
        }
    }
    HandleClose(model);
}

// A bone that carries a light past the geometry's lights carries none;
// the bones after it pose as before.
TEST_F(MdlFxTest, ALightBonePastTheLights) {
    Store(0x7112, Plain());
    HModel model = Create(0x7112);
    IModel * r = IModelFromHandle(model);
    ASSERT_TRUE(r->m_lights.empty());
    uint32_t flags;
    memcpy(&flags, r->m_skel->m_bones.data() + 12, 4);
    flags |= 0x4000000;
    memcpy(r->m_skel->m_bones.data() + 12, &flags, 4);
    const MathVec3 at = { 100, 0, 0 };
    ModelSetPoint(model, &at);
    TArray<HGrModel> list;
    ModelUpdate(model, 0.01f, &list, 0);
    TArray<MathVec3> positions;
    ModelGetAttachPoints(model, 100, &positions, nullptr);
    ASSERT_EQ(positions.Count(), 1u);
    EXPECT_NEAR(positions[0].x, 110, 1e-3);
    HandleClose(model);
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

// A cloud bound to no bone, its two emitters at attachment points 0 and
// emitterPoint.
std::vector<uint8_t> CloudWithEmitters (uint32_t emitterPoint) {
    std::vector<uint8_t> r(88 + 2 * 80, 0);
    auto f32 = [&r] (unsigned at, float v) { memcpy(&r[at], &v, 4); };
    auto u32 = [&r] (unsigned at, uint32_t v) { memcpy(&r[at], &v, 4); };
    u32(4, (uint32_t)-1);
    u32(8, 1);
    f32(12, 1);
    f32(44, 1);
    f32(48, 2);
    u32(56, (uint32_t)-1);
    for (unsigned e = 0; e < 2; ++e) {
        const unsigned at = 88 + 80 * e;
        f32(at, 0.01f);
        f32(at + 12, 1);
        u32(at + 16, e ? emitterPoint : 0);
        u32(at + 20, 3);
        f32(at + 60, 1);
    }
    return r;
}

unsigned Particles (const IModel * r) {
    const GrCloudParticle * p;
    return IGrCloudGetParticles(r->m_clouds[0].cloud, &p);
}

// Emitters run while their point is active; a point switched off stops
// its emitter and the particles live on; a dying model makes none and is
// done once they have died.
TEST_F(MdlFxTest, CloudsEmitAtTheirPointsAndDieOut) {
    ModelFile file = Plain();
    file.geometry.flags |= MDL_GEOMETRY_CLOUDS;
    file.geometry.cloudRecord = CloudWithEmitters(0);
    Store(0x710c, file);
    HModel model = Create(0x710c);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ASSERT_EQ(r->m_clouds.size(), 1u);
    TArray<HGrModel> list;
    auto run = [&] (int frames) {
        for (int i = 0; i < frames; ++i) {
            ModelAdvanceTime(0.1f);
            ModelUpdate(model, 0.1f, &list, 0);
        }
    };
    run(3);
    EXPECT_GT(Particles(r), 0u);
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_EMITTING);
    const float life = ModelStopEmitting(model, 0);
    EXPECT_GT(life, 0);
    EXPECT_LE(life, 2);
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_DYING);

    // The point off: no more particles, the living ones age.
    r->m_actionPoints[0].active = 0;
    run(1);
    const unsigned living = Particles(r);
    run(3);
    EXPECT_LE(Particles(r), living);
    EXPECT_LT(ModelStopEmitting(model, 0), life);
    r->m_actionPoints[0].active = 1;

    // Dying: the geosets hide, nothing new comes, and after the longest
    // life nothing is left.
    EXPECT_GT(ModelStopEmitting(model, 1), 0);
    run(25);
    EXPECT_EQ(Particles(r), 0u);
    EXPECT_EQ(ModelStopEmitting(model, 0), 0);
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_EMITTING);
    EXPECT_FALSE(IGrModelGetSubmodel(IGrModelFromHandle(r->m_grModel), 0)->shown);
    HandleClose(model);
}

TEST_F(MdlFxTest, AnEmitterAtNoBoneIsLogged) {
    ModelFile file = Plain();
    file.geometry.flags |= MDL_GEOMETRY_CLOUDS;
    file.geometry.cloudRecord = CloudWithEmitters(5);
    Store(0x710d, file);
    HModel model = Create(0x710d);
    ASSERT_TRUE(ModelIsReady(model));
    CLogCapture log;
    TArray<HGrModel> list;
    ModelUpdate(model, 0.1f, &list, 0);
    EXPECT_TRUE(log.Contains("1 of 2 particle"));
    HandleClose(model);
}

// A lightning end or a streak emitter at an attachment row the skeleton
// lacks is left out at the build; the rest of the effect stands.
TEST_F(MdlFxTest, EffectEndsPastTheAttachmentRowsAreDropped) {
    ModelFile file = Plain();
    file.geometry.flags |= MDL_GEOMETRY_LIGHTNINGS | MDL_GEOMETRY_STREAKS;
    std::vector<uint8_t> & l = file.geometry.lightning;
    l.assign(48 + 24 + 16, 0);
    auto put = [] (std::vector<uint8_t> * b, unsigned at, auto v) { memcpy(&(*b)[at], &v, 4); };
    put(&l, 4, 1u);
    put(&l, 8, (uint32_t)-1);
    put(&l, 12, 0.1f);
    put(&l, 16, 0.2f);
    put(&l, 24, 8u);
    put(&l, 32, 50.0f);
    put(&l, 36, 2.0f);
    put(&l, 48, 7u);
    put(&l, 48 + 8, 0.5f);
    put(&l, 48 + 20, 1u);
    file.geometry.streaks[0] = 1;
    file.geometry.streaks[1] = 2;
    std::vector<uint8_t> & st = file.geometry.streakBytes;
    st.assign(16 + 2 * 84, 0);
    put(&st, 4, 1u);
    put(&st, 8, (uint32_t)-1);
    for (unsigned e = 0; e < 2; ++e) {
        const unsigned at = 16 + 84 * e;
        put(&st, at + 16, e ? 3u : 0u);
        put(&st, at + 68, 1.0f);
        put(&st, at + 72, 0.05f);
        put(&st, at + 76, 1.0f);
    }
    Store(0x710e, file);
    HModel model = Create(0x710e);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ASSERT_EQ(r->m_iLightnings.size(), 1u);
    ASSERT_EQ(r->m_lightningEnds.size(), 2u);
    EXPECT_EQ(r->m_lightningEnds[0], GR_LIGHTNING_INVALID);
    EXPECT_EQ(r->m_lightningEnds[1], 0u);
    ASSERT_EQ(r->m_streakEmitters.size(), 18u);
    EXPECT_EQ(r->m_streakEmitters[1], 0u);
    EXPECT_EQ(r->m_streakEmitters[9 + 1], GR_STREAK_INVALID);
    // The update runs both with what is left.
    TArray<HGrModel> list;
    for (int i = 0; i < 3; ++i)
        ModelUpdate(model, 0.1f, &list, 0);
    unsigned capacity = 0;
    GrStreakPoint points[8];
    EXPECT_GT(IGrStreakGetPoints(r->m_streaks[0], 0, &capacity, points, 8), 0u);
    HandleClose(model);
}

// Colour tracks colour the geosets at the main time with the applied
// alpha; a record with fixed colours takes none.
TEST_F(MdlFxTest, SubmodelColoursFromTracks) {
    ModelFile file = Plain();
    Store(0x710f, file);
    HModel model = Create(0x710f);
    IModel * r = IModelFromHandle(model);
    ASSERT_TRUE(r->m_flags & MODEL_FLAG_COLOR_TRACKS);
    // The writer's colour track: keys at 0 and 10 units, (ff, 00, 00, ff)
    // to (ff, 00, ff, 00) as bytes R, G, B, A; geoset 0's material runs it
    // on the main time.
    r->m_geom->m_layeredMaterials[5] = 1;
    r->m_geom->m_layeredMaterials[1] |= 0x4;
    r->m_geom->m_layeredMaterials[6] = 0;
    CIGrModel * gr = IGrModelFromHandle(r->m_grModel);
    const struct {
        int32_t time;
        uint32_t alpha;
        uint32_t color;
    } cases[] = { { 0, 255, 0xffff0000 }, { 5, 255, 0x7fff007f }, { 10, 255, 0x00ff00ff }, { 0, 51, 0x33ff0000 } };
    for (const auto & c : cases) {
        r->m_mainSeq.time = c.time;
        r->m_appliedAlpha = c.alpha;
        IModelUpdateSubmodelColors(r);
        EXPECT_EQ(IGrModelGetSubmodel(gr, 0)->color, c.color) << c.time;
    }
    // Geoset 1 has no track: the constant colour only when alpha changed.
    r->m_flags |= MODEL_FLAG_RECOLOR;
    IModelUpdateSubmodelColors(r);
    EXPECT_EQ(IGrModelGetSubmodel(gr, 1)->color >> 24, 51u);
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_RECOLOR);
    // Fixed colours.
    const uint32_t before = IGrModelGetSubmodel(gr, 0)->color;
    r->m_flags |= MODEL_FLAG_FIXED_MATERIALS | MODEL_FLAG_RECOLOR;
    r->m_mainSeq.time = 10;
    IModelUpdateSubmodelColors(r);
    EXPECT_EQ(IGrModelGetSubmodel(gr, 0)->color, before);
    r->m_flags &= ~MODEL_FLAG_FIXED_MATERIALS;
    HandleClose(model);
}

// Cloths fall under gravity each update and take their coarse level
// while the model is at a reduced detail level.
TEST_F(MdlFxTest, ClothsStepAndFollowTheDetailLevel) {
    ModelFile file = Plain();
    mdlwriter::PackedCloth sheet = mdlwriter::Sheet(3, 3);
    sheet.material = 1;
    file.geometry.flags |= MDL_GEOMETRY_CLOTHS;
    file.geometry.clothBlock = mdlwriter::Block({ sheet.Bytes() });
    Store(0x7110, file);
    HModel model = Create(0x7110);
    ASSERT_TRUE(ModelIsReady(model));
    IModel * r = IModelFromHandle(model);
    ASSERT_EQ(r->m_iCloths.size(), 1u);
    GrClothState state;
    IGrClothGetState(r->m_iCloths[0], &state);
    const std::vector<MathVec3> start(state.positions, state.positions + state.positionCount);
    TArray<HGrModel> list;
    for (int i = 0; i < 4; ++i)
        ModelUpdate(model, 0.05f, &list, 0);
    IGrClothGetState(r->m_iCloths[0], &state);
    bool moved = false;
    for (unsigned v = 0; v < state.positionCount && v < start.size(); ++v)
        moved = moved || std::fabs(state.positions[v].z - start[v].z) > 1e-3f;
    EXPECT_TRUE(moved);
    const MathVec3 distant = { 0, 1100, 0 };
    ModelSetPoint(model, &distant);
    ModelUpdate(model, 0.05f, &list, 0);
    EXPECT_EQ(r->m_stateFlags & MODEL_STATE_DETAIL_MASK, 2u);
    EXPECT_TRUE(r->m_stateFlags & 0x8);
    const MathVec3 close = { 0, 10, 0 };
    ModelSetPoint(model, &close);
    ModelUpdate(model, 0.05f, &list, 0);
    EXPECT_FALSE(r->m_stateFlags & 0x8);
    HandleClose(model);
}

} // namespace

/*
 * Drives models through their per-frame update and checks what it leaves behind: draw list,
 * sequence time, fade, detail level, links and world transforms. The fixture packs a model file,
 * stores it under an id and creates the model from it. The update tests then move the clock or the
 * placement, call ModelUpdate and read the model's internal state through its handle. The
 * visibility and texture animation tests instead overwrite the loaded tables and call the
 * evaluating function directly. View, clock, full textures and full detail are set without naming
 * a model, so their state is shared between models.
 */
#include "engine/model/mdlanim.h"

#include "engine/gr/grmodel.h"
#include "engine/model/mdltestmodel.h"
#include "engine/model/mdltexlocal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MdlUpdateTest : public MdlModelTest {
protected:
    void SetUp () override {
        MdlModelTest::SetUp();
        // Set again before each test, because the view belongs to no single model. The detail
        // cases place their models along y and count their distances from this origin.
        ModelSetView(0, 0, 0, 0, 1, 0);
    }
    HModel Animated (FileId id) {
        ModelFile file;
        // Times count 100000 to the second: sequence 10 runs from 0 to 1 s, sequence 20 from 0 to
        // 3 s. The end at 1 s decides when the one-shot link below goes.
        file.skeleton.sequences = { { 10, 0, 100000, 0, 0, 0, 0 }, { 20, 0, 300000, 0, 0, 0, 0 } };
        Store(id, file);
        return Create(id);
    }
    // An empty list gives an empty range, so the search returns its end and the answer is false.
    static bool Holds (const TArray<HGrModel> & list, HGrModel m) { return std::find(list.Ptr(), list.Ptr() + list.Count(), m) != list.Ptr() + list.Count(); }
};

TEST_F(MdlUpdateTest, ZeroSecondsSubmitsAndPoses) {
    HModel model = Animated(0x7001);
    IModel * r = IModelFromHandle(model);
    ASSERT_TRUE(ModelIsReady(model));
    ModelForceFullTextures(true);
    TArray<HGrModel> list;
    // A step of 0 s still runs the whole pass: the model is listed, its attachment points become
    // valid and it counts as shown, while its time stays at 0.
    ModelUpdate(model, 0, &list, 0);
    EXPECT_TRUE(Holds(list, r->m_grModel));
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_ATTACH_VALID);
    EXPECT_TRUE(r->m_stateFlags & MODEL_STATE_SHOWN);
    EXPECT_EQ(r->m_mainSeq.time, 0);
    // Without a draw list time moves and nothing is drawn; with 0x8 the
    // pass runs and appends nothing.
    ModelUpdate(model, 0.25f, nullptr, 0);
    // 0.25 s at 100000 units a second.
    EXPECT_EQ(r->m_mainSeq.time, 25000);
    TArray<HGrModel> none;
    ModelUpdate(model, 0.25f, &none, 0x8);
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_EQ(r->m_mainSeq.time, 50000);
    ModelForceFullTextures(false);
    HandleClose(model);
}

TEST_F(MdlUpdateTest, SlotZeroFollowsThePlacement) {
    HModel model = Animated(0x7002);
    IModel * r = IModelFromHandle(model);
    ModelForceFullTextures(true);
    CIGrModel * gr = IGrModelFromHandle(r->m_grModel);
    // Slot 0 is read below, so a model without world slots has to stop the test here.
    ASSERT_GT(IGrModelGetWorldToCombined(gr).Count(), 0u);
    TArray<HGrModel> list;
    const MathVec3 at = { 0, 0, 0 }, moved = { 100, 0, 0 };
    ModelSetPoint(model, &at);
    ModelUpdate(model, 0, &list, 0);
    // The pose can add an offset of its own, so the x translation at the origin is kept and only
    // the difference is compared. The steps of 0 s hold the pose still between the two readings.
    const float x0 = IGrModelGetWorldTransform(gr, 0)->m[0][3];
    ModelSetPoint(model, &moved);
    ModelUpdate(model, 0, &list, 0);
    EXPECT_NEAR(IGrModelGetWorldTransform(gr, 0)->m[0][3] - x0, 100, 1e-3);
    ModelForceFullTextures(false);
    HandleClose(model);
}

TEST_F(MdlUpdateTest, FadesInOverFourTenthsOfASecond) {
    HModel model = Animated(0x7003);
    IModel * r = IModelFromHandle(model);
    ModelForceFullTextures(true);
    ModelSetAlpha(model, 200);
    // First shown before its textures were ready.
    r->m_stateFlags = (r->m_stateFlags & ~MODEL_STATE_SHOWN) | MODEL_STATE_FADE_IN;
    TArray<HGrModel> list;
    const struct {
        // The advances add up to 0, 0.1, 0.3, 0.4 and 0.9 s since the fade began. Alpha is 200
        // times that time over 0.4: 0.1 s gives 50, 0.3 s gives 150, and from 0.4 s on it stays at
        // 200.
        float advance;
        uint32_t alpha;
    } steps[] = { { 0, 0 }, { 0.1f, 50 }, { 0.2f, 150 }, { 0.1f, 200 }, { 0.5f, 200 } };
    for (const auto & s : steps) {
        // The clock moves before the update, so that the update sees the new time; the model's own
        // sequence gets the same step.
        ModelAdvanceTime(s.advance);
        ModelUpdate(model, s.advance, &list, 0);
        EXPECT_NEAR((int)r->m_appliedAlpha, (int)s.alpha, 1) << s.advance;
    }
    // Reaching full alpha ends the fade and clears its flag.
    EXPECT_FALSE(r->m_stateFlags & MODEL_STATE_FADE_IN);
    HandleClose(model);

    // Ready at once: full alpha at the first update.
    HModel other = Animated(0x7004);
    ModelSetAlpha(other, 200);
    ModelUpdate(other, 0, &list, 0);
    EXPECT_EQ(IModelFromHandle(other)->m_appliedAlpha, 200u);
    ModelForceFullTextures(false);
    HandleClose(other);
}

TEST_F(MdlUpdateTest, DetailBandsAndFullDetail) {
    HModel model = Animated(0x7005);
    IModel * r = IModelFromHandle(model);
    const struct {
        float distance;
        // 0 leaves the full detail switch alone, 1 turns it on, -1 turns it off. The switch lasts
        // from row to row, so the -1 row has to follow the 1 row for the bands to count again.
        int force;
        uint32_t level;
    } cases[] = { { 400, 0, 1 }, { 1000, 0, 2 }, { 2000, 0, 4 }, { 2000, 1, 1 }, { 1000, -1, 2 }, { 100, 0, 1 } };
    for (const auto & c : cases) {
        if (c.force)
            ModelForceFullDetail(c.force > 0);
        const MathVec3 at = { 0, c.distance, 0 };
        ModelSetPoint(model, &at);
        ModelUpdate(model, 0, nullptr, 0);
        EXPECT_EQ(r->m_stateFlags & MODEL_STATE_DETAIL_MASK, c.level) << c.distance;
    }
    // 0x2 keeps the level.
    const MathVec3 distant = { 0, 5000, 0 };
    ModelSetPoint(model, &distant);
    // The last case left level 1 at distance 100. At 5000, beyond the 2000 that gave level 4, only
    // the flag holds it there.
    ModelUpdate(model, 0, nullptr, 0x2);
    EXPECT_EQ(r->m_stateFlags & MODEL_STATE_DETAIL_MASK, 1u);
    HandleClose(model);
}

TEST_F(MdlUpdateTest, ClockAndSwitches) {
    const int32_t before = IModelClock();
    ModelAdvanceTime(0.123456f);
    // Only the difference is compared, since earlier tests may have moved the clock. 0.123456 s is
    // 12345.6 units, of which the whole ones show.
    EXPECT_EQ(IModelClock() - before, 12345);
    // The result is 1 after a 1 and -1 after a 0, however often the call is repeated: it neither
    // counts nor toggles.
    EXPECT_EQ(ModelDisableImpostors(1), 1);
    EXPECT_EQ(ModelDisableImpostors(1), 1);
    EXPECT_EQ(ModelDisableImpostors(0), -1);
    EXPECT_EQ(ModelDisableImpostors(0), -1);
}

TEST_F(MdlUpdateTest, AOneShotLinkGoesWhenItsSequenceEnds) {
    HModel parent = Animated(0x7006);
    HModel link = Animated(0x7007);
    ModelForceFullTextures(true);
    // 100 is the one attachment key of the writer's default skeleton.
    ModelLink(parent, 100, link, MODEL_LINK_ONE_SHOT);
    IModel * p = IModelFromHandle(parent);
    // The parent keeps the linked model alive after the test's own handle is gone, so both models
    // still count.
    HandleClose(link);
    EXPECT_EQ(IModelCount(), 2u);
    TArray<HGrModel> list;
    // 0.6 s, then its end at 1 s: still playing; the next step finds it
    // at rest.
    for (int i = 0; i < 2; ++i) {
        ModelUpdate(parent, 0.6f, &list, 0);
        EXPECT_EQ(p->m_linkCount, 1) << i;
    }
    // Emptied so that the count below covers the last step alone: the parent is drawn, the link is
    // not.
    list.ArraySetCount(0);
    ModelUpdate(parent, 0.6f, &list, 0);
    EXPECT_EQ(p->m_linkCount, 0);
    EXPECT_TRUE(Holds(list, p->m_grModel));
    EXPECT_EQ(list.Count(), 1u);
    // Dropping the link released the last hold on its model.
    EXPECT_EQ(IModelCount(), 1u);
    ModelForceFullTextures(false);
    HandleClose(parent);
}

TEST_F(MdlUpdateTest, VisibilityTracksFollowTheKeyParity) {
    HModel model = Animated(0x7008);
    IModel * r = IModelFromHandle(model);
    CIGrModel * gr = IGrModelFromHandle(r->m_grModel);
    // The default model file has two grids, one submodel each.
    ASSERT_EQ(IGrModelGetSubmodelCount(gr), 2u);
    // Track 0 (group 0) keys at 0 and 0.5 s, default 0: geoset 1. Track 1
    // (group 1) without keys: geoset 0. Track 2, one key, default 1: an
    // unknown kind and a submodel past the model. Tracks 3 to 33 name
    // geoset 0; the 33rd has no bit.
    std::vector<uint32_t> tracks = { 0, 2, 0, 0, 50000, 1, 0, 0, 0, 1, 1, 0 };
    // A track row is group, key count, default and the key times; a list row is a count and that
    // many pairs of kind and index. Row n here tells what track n shows.
    std::vector<uint32_t> lists = { 1, 0, 1, 1, 0, 0, 2, 9, 0, 0, 500 };
    for (int t = 3; t < 34; ++t) {
        tracks.insert(tracks.end(), { 0, 1, 1, 0 });
        lists.insert(lists.end(), { 1, 0, 0 });
    }
    r->m_skel->m_visibilityTracks.assign((const uint8_t *)tracks.data(), (const uint8_t *)(tracks.data() + tracks.size()));
    r->m_skel->m_visibilityTrackCount = 34;
    r->m_geom->m_visibilityLists.assign((const uint8_t *)lists.data(), (const uint8_t *)(lists.data() + lists.size()));
    r->m_geom->m_visibilityListCount = 34;
    auto shown = [gr] (unsigned s) { return IGrModelGetSubmodel(gr, s)->shown != 0; };

    // At 0.1 s only the key at 0 has passed, so track 0 still has its default, 0. The key at 0.5 s
    // flips it, so geoset 1 shows at 0.6 s.
    r->m_mainSeq.time = 10000;
    IModelUpdateVisibility(r);
    EXPECT_FALSE(shown(1));
    // Hidden by track 1; tracks 3 on were shown already.
    EXPECT_FALSE(shown(0));
    // Bit n stands for track n: 0 and 1 are off, 2 to 31 on. Track 2 sets its bit although its
    // list names nothing that can be shown.
    EXPECT_EQ(r->m_visibleTracks, 0xfffffffcu);
    r->m_mainSeq.time = 60000;
    IModelUpdateVisibility(r);
    EXPECT_TRUE(shown(1));
    // Group 0 out of the mask: its tracks are off.
    r->m_visibilityMask = ~1u;
    // Track 1 is in group 1 and stays in the mask, but its default keeps it off, so no bit
    // remains.
    IModelUpdateVisibility(r);
    EXPECT_FALSE(shown(1));
    EXPECT_FALSE(shown(0));
    EXPECT_EQ(r->m_visibleTracks, 0u);
    HandleClose(model);
}

TEST_F(MdlUpdateTest, AVisibilityTrackWhoseKeysPassTheTableEndsTheTracks) {
    HModel model = Animated(0x700a);
    IModel * r = IModelFromHandle(model);
    CIGrModel * gr = IGrModelFromHandle(r->m_grModel);
    // Track 0 claims 2^30 keys: four bytes each wrap a 32-bit sum back to
    // the track's own start. It and the good track behind it are not read.
    const std::vector<uint32_t> tracks = { 0, 0x40000000, 1, 50000, 0, 1, 1, 0 };
    const std::vector<uint32_t> lists = { 1, 0, 1, 1, 0, 0 };
    r->m_skel->m_visibilityTracks.assign((const uint8_t *)tracks.data(), (const uint8_t *)(tracks.data() + tracks.size()));
    r->m_skel->m_visibilityTrackCount = 2;
    r->m_geom->m_visibilityLists.assign((const uint8_t *)lists.data(), (const uint8_t *)(lists.data() + lists.size()));
    r->m_geom->m_visibilityListCount = 2;
    r->m_mainSeq.time = 60000;
    // Kept for comparison, as a table refused at its first row must leave the bits as they were.
    const uint32_t before = r->m_visibleTracks;
    IModelUpdateVisibility(r);
    EXPECT_TRUE(IGrModelGetSubmodel(gr, 0)->shown != 0);
    EXPECT_TRUE(IGrModelGetSubmodel(gr, 1)->shown != 0);
    EXPECT_EQ(r->m_visibleTracks, before);
    HandleClose(model);
}

TEST_F(MdlUpdateTest, TextureAnimationsAtTheMainTime) {
    HModel model = Animated(0x7009);
    IModel * r = IModelFromHandle(model);
    // Row 0: base (0.25, 0, 0) and a translation from 0 to 1 along u over
    // 1 s. Row 1: projected, on the model clock, without keys.
    struct Row {
        float base[3];
        uint32_t flags, key;
    };
    const Row rows[2] = { { { 0.25f, 0, 0 }, 0, 0 }, { { 0, 0, 0 }, 0x28000000, 0 } };
    std::vector<uint8_t> bytes((const uint8_t *)rows, (const uint8_t *)rows + sizeof(rows));
    auto put = [&bytes] (const void * p, size_t n) { bytes.insert(bytes.end(), (const uint8_t *)p, (const uint8_t *)p + n); };
    const uint16_t counts0[2] = { 2, 0 }, counts1[2] = { 0, 0 };
    const int32_t times[2] = { 0, 100000 };
    const float values[6] = { 0, 0, 0, 1, 0, 0 };
    put(counts0, 4);
    put(times, 8);
    put(values, 24);
    put(counts1, 4);
    r->m_skel->m_textureAnimations = bytes;
    r->m_skel->m_textureAnimationCount = 2;
    // Half way between row 0's two keys.
    r->m_mainSeq = { 1, 50000, 0 };
    IModelEvalTextureAnimations(r, 0);
    unsigned count = 0;
    const GrMatrix * m = nullptr;
    IGrModelGetTextureTransforms(IGrModelFromHandle(r->m_grModel), &count, &m);
    ASSERT_GE(count, 2u);
    EXPECT_NEAR(m[0].m[0][3], 0.25f, 1e-6);
    EXPECT_NEAR(m[0].m[1][3], -0.5f, 1e-6);
    // Row 1 has a zero base and no keys, so this scale and the flipped v come from its flags
    // alone.
    EXPECT_NEAR(m[1].m[0][0], 0.5f, 1e-6);
    EXPECT_NEAR(m[1].m[1][1], -0.5f, 1e-6);
    EXPECT_NEAR(m[1].m[0][3], 0, 1e-6);
    // A row whose keys run past the section: evaluation stops there.
    r->m_skel->m_textureAnimations.resize(20 * 2 + 10);
    // The 10 bytes after the two 20-byte rows hold row 0's counts (4 bytes) and only 6 of the 8
    // its key times need.
    IModelEvalTextureAnimations(r, 0);
    r->m_skel->m_textureAnimationCount = 0;
    HandleClose(model);
}

TEST_F(MdlUpdateTest, BonesPoseTheWorldSlots) {
    // The first bone (pivot (1, 2, 3)) has one translation key (9, 8, 7),
    // a constant track, and no rotation; the second climbs back to the
    // root without keys.
    ModelFile file;
    file.skeleton.sequences = { { 10, 0, 100000, 0, 0, 0, 0 } };
    // Emptied together with the times: the writer takes the rotation key count from these words
    // but writes every entry of boneTimes, so leftover times would shift all that follows.
    file.skeleton.rotationWords = {};
    file.skeleton.boneTimes = {};
    Store(0x700a, file);
    HModel model = Create(0x700a);
    IModel * r = IModelFromHandle(model);
    ASSERT_TRUE(ModelIsReady(model));
    CIGrModel * gr = IGrModelFromHandle(r->m_grModel);
    const unsigned slots = IGrModelGetWorldToCombined(gr).Count();
    ASSERT_GE(slots, 1u);
    const MathVec3 at = { 100, 0, 0 };
    ModelSetPoint(model, &at);
    TArray<HGrModel> list;
    for (float seconds : { 0.0f, 0.3f }) {
        ModelUpdate(model, seconds, &list, 0);
        const GrMatrix * m0 = IGrModelGetWorldTransform(gr, 0);
        // Placement 100 plus key 9; y and z are the key's 8 and 7. The pivot adds nothing while
        // the rotation is the identity, and a constant track gives the same at 0 and 0.3 s.
        EXPECT_NEAR(m0->m[0][3], 109, 1e-4) << seconds;
        EXPECT_NEAR(m0->m[1][3], 8, 1e-4) << seconds;
        EXPECT_NEAR(m0->m[2][3], 7, 1e-4) << seconds;
        EXPECT_NEAR(m0->m[0][0], 1, 1e-6);
        if (slots > 1) {
            const GrMatrix * m1 = IGrModelGetWorldTransform(gr, 1);
            // Without a key of its own, and not inheriting the first bone's, the second slot shows
            // the bare placement.
            EXPECT_NEAR(m1->m[0][3], 100, 1e-4);
            EXPECT_NEAR(m1->m[1][3], 0, 1e-4);
        }
    }
    HandleClose(model);
}

TEST_F(MdlUpdateTest, SoundValuesStaySorted) {
    HModel model = Animated(0x700b);
    IModel * r = IModelFromHandle(model);
    const struct {
        uint32_t id;
        int32_t value;
    } steps[] = { { 20, 1 }, { 5, 2 }, { 30, 3 }, { 20, 4 }, { 20, 4 } };
    for (const auto & s : steps)
        ModelSetSoundValue(model, s.id, s.value);
    // Five calls leave three entries: 5 goes in before 20, 30 after it, and the second 20 replaces
    // the value 1 by 4. The repeated last call changes nothing.
    ASSERT_EQ(r->m_scriptValues.size(), 3u);
    EXPECT_EQ(r->m_scriptValues[0].id, 5u);
    EXPECT_EQ(r->m_scriptValues[1].id, 20u);
    EXPECT_EQ(r->m_scriptValues[1].value, 4);
    EXPECT_EQ(r->m_scriptValues[2].id, 30u);
    HandleClose(model);
}

} // namespace

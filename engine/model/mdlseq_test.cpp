/*
 * Checks how a model keeps its placement and how its sequences run, on small models stored and
 * created in each test. Calls such as ModelPlaySequence fill the main and the blend slot,
 * IModelAdvanceSequences moves them by a number of time units and returns the blend slot's weight,
 * and the expectations read the record's fields directly. Some tests write those fields between
 * calls to reach a certain moment at once. A fade carries over from step to step, so the order of
 * the calls matters. The models are closed at the end, because the fixture's teardown expects none
 * to be left.
 */
#include "engine/model/mdlanim.h"

#include "base/rtl/testcatch.h"
#include "engine/model/mdltestmodel.h"
#include "engine/model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class MdlSeqTest : public MdlModelTest {
protected:
    // Rows 0-2 share id 10; the second carries the one event (kind 3 at
    // 30 units).
    ModelFile Sequences () {
        ModelFile file;
        // One second is 100000 time units: row 3, from 0 to 300000, lasts 3 s. The rows stand in
        // rising order of id, and the places expected for absent ids follow from that order.
        file.skeleton.sequences = { { 10, 0, 100000, 0, 2, 1.5f, 0 }, { 10, 100000, 200000, 2, 3, 2.5f, 0 }, { 10, 0, 50000, 3, 3, 0, 0 }, { 20, 0, 300000, 0, 0, 0.5f, 0 }, { 30, 0, 15000, 0, 0, 0, 0 } };
        return file;
    }
    HModel Animated (FileId id) {
        Store(id, Sequences());
        return Create(id);
    }
};

TEST_F(MdlSeqTest, Placement) {
    HModel model = Animated(0x6001);
    IModel * r = IModelFromHandle(model);
    // Cleared first, so that the check below shows ModelSetPosition itself marking the record
    // dirty.
    r->m_flags &= ~MODEL_FLAG_DIRTY;
    {
        CLogCapture log;
        const MathVec3 at = { 4, 5, 6 }, forward = { 0, 2, 0 };
        ModelSetPosition(model, &at, &forward);
        EXPECT_TRUE(log.Contains("ModelSetPosition: Invalid forward(0.000000,2.000000,0.000000)"));
        // The wrong length is only reported: the vector of length 2 is stored as given, and the
        // position is taken too.
        EXPECT_EQ(r->m_forward.y, 2.0f);
        EXPECT_EQ(r->m_position.z, 6.0f);
        EXPECT_TRUE(r->m_flags & MODEL_FLAG_DIRTY);
        EXPECT_TRUE(r->m_flags & MODEL_FLAG_ORIENTED);
    }
    {
        CLogCapture log;
        const MathVec3 at = { 1, 1, 1 }, forward = { 1, 0, 0 }, up = { 0, 0, 0 };
        ModelSetPositionUp(model, &at, &forward, &up);
        EXPECT_TRUE(log.Contains("mag 1.000000 or up(0.000000,0.000000,0.000000) mag 0.000000"));
        // A zero up vector makes both directions fall back, forward to (0, 1, 0) and up to (0, 0,
        // -1), although this forward had length 1.
        EXPECT_EQ(r->m_forward.x, 0.0f);
        EXPECT_EQ(r->m_forward.y, 1.0f);
        EXPECT_EQ(r->m_up.z, -1.0f);
    }
    {
        CLogCapture log;
        const MathVec3 at = { 1, 1, 1 }, forward = { 1, 0, 0 }, up = { 0, 0, -1 };
        ModelSetPositionUp(model, &at, &forward, &up);
        EXPECT_FALSE(log.Contains("Invalid"));
        EXPECT_EQ(r->m_forward.x, 1.0f);
        const MdlMatrix34 m = IModelPlacementMatrix(r);
        // The model's y axis now points along world x and its x axis along world -y.
        EXPECT_EQ(m.m[0][1], 1.0f);
        EXPECT_EQ(m.m[1][0], -1.0f);
    }
    // A point: the rotation goes, the translation and the scale stay.
    ModelSetScale(model, 3);
    EXPECT_EQ(ModelGetScale(model), 3.0f);
    const MathVec3 point = { 7, 8, 9 };
    ModelSetPoint(model, &point);
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_ORIENTED);
    const MdlMatrix34 m = IModelPlacementMatrix(r);
    const float expected[3][4] = { { 3, 0, 0, 7 }, { 0, 3, 0, 8 }, { 0, 0, 3, 9 } };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m.m[i][j], expected[i][j]) << i << j;

    // Zero, a negative scale, 10000 and a NaN each assert, and the scale of 3 set before survives
    // them.
    for (float bad : { 0.0f, -1.0f, 10000.0f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_NE(AssertionOf([&] { ModelSetScale(model, bad); }), "") << bad;
    EXPECT_EQ(ModelGetScale(model), 3.0f);
    HandleClose(model);
}

TEST_F(MdlSeqTest, QueriesByIdAndIndex) {
    HModel model = Animated(0x6002);
    // An id without rows gives count 0 and the place where it would stand: 15 falls between 10 and
    // 20, so first is 3, and 40 comes after all five rows, so first is 5.
    const struct {
        uint32_t id;
        unsigned count, first;
    } ranges[] = { { 10, 3, 0 }, { 20, 1, 3 }, { 5, 0, 0 }, { 15, 0, 3 }, { 40, 0, 5 } };
    for (const auto & c : ranges) {
        // Starting from 99 shows that both outputs are written even for an id that is not found.
        unsigned count = 99, first = 99;
        ModelGetSequenceRange(model, c.id, &count, &first);
        EXPECT_EQ(count, c.count) << c.id;
        EXPECT_EQ(first, c.first) << c.id;
    }
    ModelSequenceInfo info = {};
    ModelQuerySequence(model, 3, &info);
    EXPECT_EQ(info.id, 20u);
    EXPECT_FLOAT_EQ(info.duration, 3);
    EXPECT_FLOAT_EQ(info.value, 0.5f);
    {
        CLogCapture log;
        // The rows are 0 to 4. The query reports row 5 and answers with row 0 instead, hence id 10
        // and 1 s.
        ModelQuerySequence(model, 5, &info);
        EXPECT_TRUE(log.Contains("Attempt to query invalid sequence 5 on model"));
        EXPECT_EQ(info.id, 10u);
        EXPECT_FLOAT_EQ(info.duration, 1);
    }
    unsigned count = 99;
    const ModelSequenceEvent * events = ModelGetSequenceEvents(model, 1, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(events[0].kind, 3u);
    EXPECT_FLOAT_EQ(events[0].seconds, 30 * 0.00001f);
    EXPECT_EQ(ModelGetSequenceEvents(model, 2, &count), nullptr);
    EXPECT_EQ(count, 0u);
    // A row out of range gets the same answer as a row without events: null and a count of 0.
    EXPECT_EQ(ModelGetSequenceEvents(model, 5, &count), nullptr);
    EXPECT_EQ(count, 0u);
    TArray<uint32_t> ids;
    ModelGetSequenceIds(model, &ids);
    // One id for each row, repeats included: 10, 10, 10, 20, 30.
    ASSERT_EQ(ids.Count(), 5u);
    EXPECT_EQ(ids.Ptr()[2], 10u);
    EXPECT_EQ(ids.Ptr()[4], 30u);
    HandleClose(model);
}

TEST_F(MdlSeqTest, WithoutRowsNothingPlays) {
    ModelFile file;
    file.skeleton.sequences = {};
    Store(0x6003, file);
    HModel model = Create(0x6003);
    IModel * r = IModelFromHandle(model);
    ASSERT_TRUE(r->m_skel->m_sequences.empty());
    ModelPlaySequence(model, 10, 0);
    ModelPlaySequenceIndex(model, 0, 0);
    ModelBlendSequence(model, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(r->m_mainSeq.row, -1);
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_ONE_SHOT_BLEND);
    // The info starts as ones, so the zeros checked below must come from the query.
    ModelSequenceInfo info = { 1, 1, 1 };
    ModelQuerySequence(model, 0, &info);
    EXPECT_EQ(info.id, 0u);
    EXPECT_EQ(info.duration, 0.0f);
    unsigned count = 9, first = 9;
    ModelGetSequenceRange(model, 10, &count, &first);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(IModelAdvanceSequences(r, 1000));
    HandleClose(model);
}

TEST_F(MdlSeqTest, PlayCrossFadesFromTheLastSequence) {
    HModel model = Animated(0x6004);
    IModel * r = IModelFromHandle(model);
    ModelPlaySequence(model, 20, 0);
    EXPECT_EQ(r->m_mainSeq.row, 3);
    EXPECT_EQ(r->m_mainSeq.time, 0);
    // A new model is already on row 0, so the first change has something to fade from. The fade
    // takes 20000 units, or 0.2 s.
    EXPECT_EQ(r->m_blendSeq.row, 0);
    EXPECT_EQ(r->m_blendDuration, 20000);
    EXPECT_EQ(r->m_blendWeight, 1.0f);
    // A quarter into the fade the weight is 0.75: a change leaves the
    // blend slot alone.
    r->m_mainSeq.time = 5000;
    // The weight is 1 - 5000 / 20000 = 0.75. The sequence fading out keeps moving, so its own time
    // reaches 5000 as well.
    EXPECT_FLOAT_EQ(IModelAdvanceSequences(r, 5000), 0.75f);
    EXPECT_EQ(r->m_blendSeq.time, 5000);
    ModelPlaySequenceIndex(model, 1, MODEL_SEQ_PLAY_AT_END);
    EXPECT_EQ(r->m_blendSeq.row, 0);
    EXPECT_EQ(r->m_blendSeq.time, 5000);
    EXPECT_EQ(r->m_mainSeq.row, 1);
    // Row 1 runs from 100000 to 200000, and the flag starts it at its end.
    EXPECT_EQ(r->m_mainSeq.time, 200000);
    // Below 0.5 a change starts a fresh fade from the sequence playing.
    EXPECT_FLOAT_EQ(IModelAdvanceSequences(r, 6000), 0.45f);
    // 11000 of the 20000 units have passed and the weight is 1 - 0.55 = 0.45, so this change makes
    // row 1 the source of a new fade and lets row 0 go.
    ModelPlaySequence(model, 30, 0);
    EXPECT_EQ(r->m_blendSeq.row, 1);
    EXPECT_EQ(r->m_blendElapsed, 0);
    EXPECT_EQ(r->m_mainSeq.row, 4);
    // After the fade a change moves the current sequence over.
    EXPECT_EQ(IModelAdvanceSequences(r, 20000), 0.0f);
    // A finished fade puts its duration back to 0, the same value that a play without a fade
    // leaves.
    EXPECT_EQ(r->m_blendDuration, 0);
    ModelPlaySequence(model, 10, 0);
    EXPECT_EQ(r->m_blendSeq.row, 4);
    // Playing the current row again with 0x10 only stores the flags.
    r->m_mainSeq.time = 40000;
    ModelPlaySequence(model, 10, MODEL_SEQ_KEEP_RUNNING | MODEL_SEQ_ONCE);
    EXPECT_EQ(r->m_mainSeq.time, 40000);
    EXPECT_EQ(r->m_mainSeq.flags, MODEL_SEQ_KEEP_RUNNING | MODEL_SEQ_ONCE);
    EXPECT_EQ(r->m_blendSeq.row, 4);
    // Without a fade the blend slot empties.
    ModelPlaySequence(model, 20, MODEL_SEQ_NO_FADE);
    EXPECT_EQ(r->m_blendDuration, 0);
    EXPECT_EQ(r->m_blendWeight, 0.0f);
    // Unlike the query, playing a row out of range asserts.
    EXPECT_NE(AssertionOf([&] { ModelPlaySequenceIndex(model, 5, 0); }), "");
    HandleClose(model);
}

TEST_F(MdlSeqTest, OneShotBlendRampsAndEnds) {
    HModel model = Animated(0x6005);
    IModel * r = IModelFromHandle(model);
    ModelPlaySequence(model, 20, MODEL_SEQ_NO_FADE);
    // 0.4 s at ratio 0.8, 0.1 s in and 0.1 s out, from 0.2 s into row 1.
    ModelBlendSequence(model, 1, 0.2f, 0.4f, 0.1f, 0.1f, 0.8f);
    EXPECT_TRUE(r->m_flags & MODEL_FLAG_ONE_SHOT_BLEND);
    EXPECT_EQ(r->m_blendSeq.row, 1);
    // 0.2 s is 20000 units, counted from the start of row 1 at 100000.
    EXPECT_EQ(r->m_blendSeq.time, 120000);
    // A second one-shot while one runs: nothing.
    ModelBlendSequence(model, 2, 0, 0.4f, 0, 0, 1);
    EXPECT_EQ(r->m_blendSeq.row, 1);
    // The steps add up to 5000, 15000, 30000, 35000 and 40000 units. Halfway up the first ramp the
    // weight is 0.8 * 0.5 = 0.4, the ramp down starts at 40000 - 10000 = 30000, and the last step
    // reaches the end.
    const struct {
        int32_t dt;
        float x;
    } steps[] = { { 5000, 0.4f }, { 10000, 0.8f }, { 15000, 0.8f }, { 5000, 0.4f }, { 5000, 0 } };
    for (const auto & s : steps)
        EXPECT_NEAR(IModelAdvanceSequences(r, s.dt), s.x, 1e-4) << s.dt;
    EXPECT_FALSE(r->m_flags & MODEL_FLAG_ONE_SHOT_BLEND);
    // The step that ends the one-shot does not move the blend slot, so its time stops 35000 past
    // the start and not 40000.
    EXPECT_EQ(r->m_blendSeq.time, 120000 + 35000);
    // The two ramps must fit into the duration: 0.1 s in and 0.1 s out do not fit into 0.1 s.
    EXPECT_NE(AssertionOf([&] { ModelBlendSequence(model, 1, 0, 0.1f, 0.1f, 0.1f, 1); }), "");
    EXPECT_NE(AssertionOf([&] { ModelBlendSequence(model, 1, 0, 0.1f, 0, 0, 0); }), "");
    HandleClose(model);
}

TEST_F(MdlSeqTest, LoopSeamCrossFades) {
    HModel model = Animated(0x6006);
    IModel * r = IModelFromHandle(model);
    // Row 3 lasts 3 s: 0.5 at the seam, down to 0 at 0.1 s from it. The
    // change's own cross-fade is cut short.
    ModelPlaySequence(model, 20, 0);
    r->m_blendDuration = 0;
    // 295000 + 5000 stops on the seam, at 0.5. 295000 + 10000 is 5000 past it: 0.5 * (1 - 5000 /
    // 10000) = 0.25, blended with the row's end at 300000. 280000 + 12000 is 8000 short of it: 0.5
    // * 0.2 = 0.1, blended with the row's start at 0. The last case is far from the seam, and its
    // -1 stands for an empty blend slot.
    const struct {
        int32_t from, dt;
        float x;
        int32_t blendTime;
    } cases[] = { { 295000, 5000, 0.5f, 0 }, { 295000, 10000, 0.25f, 300000 }, { 280000, 12000, 0.1f, 0 }, { 100000, 1000, 0, -1 } };
    for (const auto & c : cases) {
        r->m_mainSeq.time = c.from;
        // Emptied for each case, so that a row found here afterwards was put in by the seam fade.
        r->m_blendSeq = {};
        EXPECT_FLOAT_EQ(IModelAdvanceSequences(r, c.dt), c.x) << c.from;
        if (c.blendTime >= 0) {
            EXPECT_EQ(r->m_blendSeq.row, 3);
            EXPECT_EQ(r->m_blendSeq.time, c.blendTime);
        } else {
            EXPECT_EQ(r->m_blendSeq.row, -1);
        }
    }
    // 0.15 s long, played once or without fades: no seam fade.
    const struct {
        uint32_t id, flags;
    } none[] = { { 30, 0 }, { 20, MODEL_SEQ_ONCE }, { 20, MODEL_SEQ_NO_FADE } };
    for (const auto & c : none) {
        ModelPlaySequence(model, c.id, c.flags);
        r->m_blendDuration = 0;
        // The step ends at 2000, so near the start of the row that a seam fade would give a weight
        // above 0.
        r->m_mainSeq.time = 1000;
        EXPECT_EQ(IModelAdvanceSequences(r, 1000), 0.0f) << c.id << " " << c.flags;
    }
    HandleClose(model);
}

TEST_F(MdlSeqTest, LayersEndWithTheirSequence) {
    HModel model = Animated(0x6007);
    IModel * r = IModelFromHandle(model);
    // A layer is its state (row, time, flags), its bone and its weight. The first and third play
    // row 4 once, which is 15000 units long, and the second loops row 3.
    r->m_layers = { { { 4, 0, MODEL_SEQ_ONCE }, 0, 1 }, { { 3, 0, 0 }, 1, 0.5f }, { { 4, 5000, MODEL_SEQ_ONCE }, 1, 1 } };
    IModelAdvanceSequences(r, 12000);
    // The third layer has gone 5000 + 12000 = 17000 units, past its end, and still stands: a layer
    // that has ended is removed by the next advance.
    EXPECT_EQ(r->m_layers.size(), 3u);
    IModelAdvanceSequences(r, 5000);
    ASSERT_EQ(r->m_layers.size(), 2u);
    EXPECT_EQ(r->m_layers[0].state.row, 4);
    EXPECT_EQ(r->m_layers[1].state.row, 3);
    IModelAdvanceSequences(r, 5000);
    ASSERT_EQ(r->m_layers.size(), 1u);
    // The looping layer is the one left, and it moved in all three calls: 12000 + 5000 + 5000 =
    // 22000.
    EXPECT_EQ(r->m_layers[0].state.time, 22000);
    HandleClose(model);
}

TEST_F(MdlSeqTest, LinksFollowAndFallbacksStepOnce) {
    HModel parent = Animated(0x6008);
    ModelFile file = Sequences();
    file.skeleton.attachmentKeys = { 36543 };
    // The link's ids 20, 40 and 50 are its rows 0, 1 and 2, so the row number tells which fallback
    // was taken.
    file.skeleton.sequences = { { 20, 0, 100000, 0, 0, 0, 0 }, { 40, 0, 100000, 0, 0, 0, 0 }, { 50, 0, 100000, 0, 0, 0, 0 } };
    Store(0x6009, file);
    HModel link = Create(0x6009);
    IModel * l = IModelFromHandle(link);
    // 30 falls back to 40, 60 to 70 (absent), 70 to 50: one step only.
    const ModelSequenceFallback pairs[] = { { 60, 70 }, { 30, 40 }, { 70, 50 }, { 80, 0xffffffff } };
    ModelSetSequenceFallbacks(4, pairs);
    // A second table asserts while one is already set.
    EXPECT_EQ(AssertionOf([&] { ModelSetSequenceFallbacks(4, pairs); }), "!s_fallback");

    ModelLink(parent, 100, link, 0);
    ModelPlaySequence(parent, 30, 0);
    EXPECT_EQ(IModelFromHandle(parent)->m_mainSeq.row, 4);
    EXPECT_EQ(l->m_mainSeq.row, 1);
    // The parent has neither 60 nor 70. The link has 50, but only a second step, 60 to 70 to 50,
    // would reach it, so both end on row 0, where a failed lookup lands.
    ModelPlaySequence(parent, 60, 0);
    EXPECT_EQ(IModelFromHandle(parent)->m_mainSeq.row, 0);
    EXPECT_EQ(l->m_mainSeq.row, 0);
    ModelSetSequenceByKey(link, 70, 0);
    EXPECT_EQ(l->m_mainSeq.row, 2);
    ModelPlaySequence(link, 80, 0);
    EXPECT_EQ(l->m_mainSeq.row, 0);

    // At the point 36543 a link keeps its row running.
    ModelUnlink(parent, 100, link);
    ModelFile keyed = Sequences();
    keyed.skeleton.attachmentKeys = { 36543 };
    Store(0x600b, keyed);
    HModel holder = Create(0x600b);
    ModelLink(holder, 36543, link, 0);
    ModelPlaySequence(link, 20, MODEL_SEQ_NO_FADE);
    // A time inside the row, so that a restart, which would set it to 0, could not go unnoticed.
    l->m_mainSeq.time = 30000;
    ModelPlaySequence(holder, 20, 0);
    EXPECT_EQ(l->m_mainSeq.time, 30000);
    EXPECT_TRUE(l->m_mainSeq.flags & MODEL_SEQ_KEEP_RUNNING);
    HandleClose(holder);
    HandleClose(link);
    HandleClose(parent);
}

TEST_F(MdlSeqTest, LayersOnTheDeformersBones) {
    HModel model = Animated(0x600c);
    IModel * r = IModelFromHandle(model);
    // Deformer sets (10, variant 0) on bone 2, and (20, variant 2) on
    // bones 1 and 2.
    const uint32_t sets[] = { 10, 0, 0, 1, 2, 20, 2, 0, 2, 1, 2 };
    // The words of a set are its id, its variant, a zero, the number of bones and the bones. Sets
    // differ in length, so their count is stored beside the bytes.
    r->m_skel->m_deformers.assign((const uint8_t *)sets, (const uint8_t *)sets + sizeof(sets));
    r->m_skel->m_deformerCount = 2;
    ModelLayerSequence(model, 20, 1.5f, 0);
    ModelLayerSequence(model, 10, 0.5f, 0);
    ASSERT_EQ(r->m_layers.size(), 3u);
    // The weight 1.5 is cut to 1, and the bones 1 and 2 of a set become the layer bones 0 and 1.
    // Sequence 20 gives one layer for each of its two bones, and sequence 10 adds one after them.
    const struct {
        uint32_t bone;
        int32_t row;
        float weight;
    } expected[] = { { 0, 3, 1 }, { 1, 3, 1 }, { 1, 0, 0.5f } };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r->m_layers[i].bone, expected[i].bone) << i;
        EXPECT_EQ(r->m_layers[i].state.row, expected[i].row) << i;
        EXPECT_EQ(r->m_layers[i].weight, expected[i].weight) << i;
    }
    // Layered again: with 0x10 the time stays, without it restarts.
    for (ModelSeqLayer & l : r->m_layers)
        l.state.time = 5000;
    ModelLayerSequence(model, 20, 1, MODEL_SEQ_KEEP_RUNNING);
    EXPECT_EQ(r->m_layers[0].state.time, 5000);
    EXPECT_EQ(r->m_layers[0].state.flags, MODEL_SEQ_KEEP_RUNNING);
    ModelLayerSequence(model, 20, 1, 0);
    // Both layers of sequence 20 restart, while the layer of sequence 10 keeps its 5000.
    EXPECT_EQ(r->m_layers[1].state.time, 0);
    EXPECT_EQ(r->m_layers[2].state.time, 5000);
    ASSERT_EQ(r->m_layers.size(), 3u);
    // Phases clamp to the row.
    ModelSetLayerPhase(model, 20, 1.5f);
    EXPECT_EQ(r->m_layers[0].state.time, 300000);
    ModelSetLayerPhase(model, 20, 0.5f);
    EXPECT_EQ(r->m_layers[1].state.time, 150000);
    ModelSetLayerPhase(model, 20, -1);
    EXPECT_EQ(r->m_layers[0].state.time, 0);
    // Removes the sequence's layers on both bones and leaves the one of sequence 10.
    ModelUnlayerSequence(model, 20);
    ASSERT_EQ(r->m_layers.size(), 1u);
    EXPECT_EQ(r->m_layers[0].state.row, 0);
    {
        CLogCapture log;
        // 30 is a row of the model without a deformer set, and 99 is no row at all. Both are
        // logged and add no layer.
        ModelLayerSequence(model, 30, 1, 0);
        ModelLayerSequence(model, 99, 1, 0);
        EXPECT_TRUE(log.Contains("has no deformers for sequence 0x1e:0"));
        EXPECT_TRUE(log.Contains("has no deformers for sequence 0x63"));
    }
    EXPECT_EQ(r->m_layers.size(), 1u);
    // A pose with layers on both bones.
    TArray<HGrModel> list;
    ModelLayerSequence(model, 20, 0.5f, 0);
    ModelUpdate(model, 0.1f, &list, 0);
    EXPECT_EQ(r->m_layers.size(), 3u);
    HandleClose(model);
}

} // namespace

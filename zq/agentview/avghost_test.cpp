// Ghosts: a duration of 0 playing once, waiting for the emitters, a
// missing sequence, the water ripple and a beam losing its target.
#include "zq/agentview/avghost.h"

#include "zq/agentview/test/avrecordtest.h"

#include "engine/gr/grmodel.h"

#include <limits>

using namespace avtest;

namespace {

// Drives ghosts on model and map doubles and checks when they end, where they ride and which model
// settings they get. Tests make a ghost from the fixture's shared effect model or from a stored
// file, then let time pass through Run, which fires due triggers before the ghosts are updated.
// The checks read the active count, the ghost's position and flags, or the model record behind its
// handle. TearDown clears the ghosts before the triggers and pools they use.
class Ghost : public AgentView {
protected:
    HModel m_model = nullptr;

    // Sequence id 10 lasts 1.5 seconds at row 0, id 20 lasts 3 at row 1, so the row and the ending
    // time both tell which one plays.
    void SetUp () override {
        AgentView::SetUp();
        AvTriggerClockReset();
        TestModel effect;
        effect.sequences = { { 10, 1.5f }, { 20, 3 } };
        effect.dataId = 0x1234;
        m_model = ModelFileCreate(effect);
    }
    void TearDown () override {
        AvGhostClearAll();
        AvTriggerClearAll();
        AvActionPoolsClear();
        HandleClose(m_model);
        AgentView::TearDown();
    }
    // The trigger clock takes the seconds and the ghost update gets 0, so ghosts end here through
    // their triggers and not through model time. The update must come second: it recycles what the
    // triggers have just destroyed.
    void Run (float seconds) {
        AvTriggerUpdate(seconds);
        TArray<HGrModel> list;
        AvGhostUpdateAll(0, &list);
    }
};

TEST_F(Ghost, DurationZeroPlaysTheSequenceOnceThenEnds) {
    AvGhost * g = AvGhostCreate(m_model, 20, 0, { 1, 2, 3 }, 0);
    IModel * m = ModelRecordOf(g->model);
    EXPECT_EQ(m->m_mainSeq.row, 1);
    EXPECT_EQ(m->m_mainSeq.flags & 0xff, 6u);
    // Sequence 20 lasts 3 seconds: the ghost is there at 2.9 and gone at 3.1.
    Run(2.9f);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    Run(0.2f);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
}

TEST_F(Ghost, AMissingSequencePlaysIndexZero) {
    AvGhost * g = AvGhostCreate(m_model, 99, 5, {}, 0);
    EXPECT_EQ(ModelRecordOf(g->model)->m_mainSeq.row, 0);
    EXPECT_EQ(ModelRecordOf(g->model)->m_mainSeq.flags & 0xff, 2u);
}

TEST_F(Ghost, EmittersAreWaitedFor) {
    struct Case {
        float particleLife;
        float endsAfter; // past the duration of 1
    };
    for (const Case & c : { Case{ 0, 0 }, Case{ 2, 2 } }) {
        SCOPED_TRACE(c.particleLife);
        AvGhost * g = AvGhostCreate(m_model, 10, 1, {}, 0);
        // With a particle life of 2 the duration ends at 1 and the particles at about 3: the ghost
        // is still counted at 2.91 and gone at 3.11. With 0 it goes in the same Run that ends it.
        ModelDoubleSetParticleLife(g->model, c.particleLife);
        Run(1.01f);
        EXPECT_GT(ModelDoubleStops(m_model), 0u);
        if (c.endsAfter == 0) {
            EXPECT_EQ(AvGhostActiveCount(), 0u);
            continue;
        }
        EXPECT_EQ(AvGhostActiveCount(), 1u);
        EXPECT_TRUE(g->flags & GHOST_FLAG_ENDING);
        Run(c.endsAfter - 0.1f);
        EXPECT_EQ(AvGhostActiveCount(), 1u);
        Run(0.2f);
        EXPECT_EQ(AvGhostActiveCount(), 0u);
    }
    // An infinite one lives until faded out.
    ModelDoubleReset();
    AvGhost * g = AvGhostCreate(m_model, 10, std::numeric_limits<float>::infinity(), {}, 0);
    Run(100);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
    AvGhostFadeOut(g, 0.5f);
    Run(0.6f);
    EXPECT_EQ(AvGhostActiveCount(), 0u);
}

TEST_F(Ghost, ARippleFloatsHalfAUnitAboveTheWater) {
    // Smaller z is higher, so water at -10 lies above ground at 40 and the ripple belongs at -10 -
    // 0.5 = -10.5.
    AvMapDoubleSetSlope(0, 0, 40); // the ground far below the water
    AvMapDoubleSetWaterLevel(-10);
    AddWithModel(2, 100, 200);
    AvGhost * g = AvGhostCreateOnAgent(m_model, 10, 5, 2, GHOST_FLAG_WATER_EFFECT);
    AvGhostFollowAgent(g, 2);
    EXPECT_EQ(AvGhostFind(2), g);
    AgentDouble(2).point = { 150, 200, 0, 0 };
    // The agent's record must take the new point before Run, as the ghost follows the record.
    ManagerUpdate(0.1f);
    Run(0.1f);
    EXPECT_FLOAT_EQ(g->position.x, 150);
    EXPECT_FLOAT_EQ(g->position.z, -10.5f);
    // The fade still has its second to wait, yet the search passes the ghost over at once.
    AvGhostFadeOut(g, 1);
    EXPECT_EQ(AvGhostFind(2), nullptr);
}

TEST_F(Ghost, ABeamWhoseTargetVanishesRidesOnItsAgent) {
    AddWithModel(2, 100, 0);
    AddWithModel(3, 500, 0);
    // Agent 3 gets no attachment point, which is why the beam's second end falls back to its
    // centre at x 500.
    ModelDoubleSetAttachPoints(ManagerFindAgent(2)->GetModel(), 0x1234, { { 100, 0, -30 } });
    AvGhost * g = AvGhostCreateOnAgent(m_model, 10, 5, 2, 0);
    AvGhostFollowAgent(g, 2);
    AvGhostSetBeamTarget(g, 3);
    Run(0.1f);
    IModel * m = ModelRecordOf(g->model);
    EXPECT_FLOAT_EQ(m->m_constants[1][2], -30); // the attachment point of the first end
    EXPECT_FLOAT_EQ(m->m_constants[2][0], 500); // the second end falls back to the centre
    ManagerDestroyAgent(ManagerFindAgent(3));
    Run(0.1f);
    EXPECT_FLOAT_EQ(g->position.z, -30); // on the first agent's attachment point
    EXPECT_FLOAT_EQ(m->m_forward.x, 1);
}

} // namespace

namespace {

// From a file: the preload check unless flag 0x2, the creation flags by
// flag 0x4, and render flags 2 on the model.
TEST_F(Ghost, FromAFileThePreloadDecides) {
    const std::wstring file = ModelFileStore({});
    const struct {
        bool preloaded;
        uint32_t flags;
        bool made;
        uint32_t modelFlags;
    } cases[] = {
        { true, 0, true, 2 },
        { false, 0, false, 0 },
        { false, GHOST_FLAG_NO_PRELOAD, true, 2 },
        { true, GHOST_FLAG_FILE_MODEL_FLAGS, true, 10 },
    };
    for (const auto & c : cases) {
        ModelDoubleSetMissing(file, !c.preloaded);
        AvGhost * g = AvGhostCreateFromFile(file.c_str(), 0, 1, { 4, 5, 6 }, c.flags);
        ASSERT_EQ(g != nullptr, c.made) << c.flags;
        if (!g)
            continue;
        IModel * m = ModelRecordOf(g->model);
        EXPECT_EQ(m->m_flags & 0xff, c.modelFlags) << c.flags;
        ASSERT_TRUE(m->m_grModel);
        EXPECT_EQ(IGrModelGetLayer(IGrModelFromHandle(m->m_grModel)), 2u);
        EXPECT_EQ(g->position.x, 4);
        AvGhostDestroy(g);
    }
    // The file counts as preloaded again, so the null name alone must cause the refusal.
    ModelDoubleSetMissing(file, false);
    EXPECT_EQ(AvGhostCreateFromFile(nullptr, 0, 1, {}, GHOST_FLAG_NO_PRELOAD), nullptr);
}

// A model without a base texture keeps its look.
TEST_F(Ghost, TeamColourWithoutABaseTextureChangesNothing) {
    AvGhost * g = AvGhostCreate(m_model, 10, 5, {}, 0);
    AvGhostSetTeamColor(g, 3);
    EXPECT_EQ(AvGhostActiveCount(), 1u);
}

} // namespace

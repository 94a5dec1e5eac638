// Ghosts: a duration of 0 playing once, waiting for the emitters, a
// missing sequence, the water ripple and a beam losing its target.
#include "zq/agentview/avghost.h"

#include "zq/agentview/test/avrecordtest.h"

#include <limits>

using namespace avtest;

namespace {

class Ghost : public AgentView {
protected:
    HModel m_model = nullptr;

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
    AvMapDoubleSetSlope(0, 0, 40); // the ground far below the water
    AvMapDoubleSetWaterLevel(-10);
    AddWithModel(2, 100, 200);
    AvGhost * g = AvGhostCreateOnAgent(m_model, 10, 5, 2, GHOST_FLAG_WATER_EFFECT);
    AvGhostFollowAgent(g, 2);
    EXPECT_EQ(AvGhostFind(2), g);
    AgentDouble(2).point = { 150, 200, 0, 0 };
    ManagerUpdate(0.1f);
    Run(0.1f);
    EXPECT_FLOAT_EQ(g->position.x, 150);
    EXPECT_FLOAT_EQ(g->position.z, -10.5f);
    AvGhostFadeOut(g, 1);
    EXPECT_EQ(AvGhostFind(2), nullptr);
}

TEST_F(Ghost, ABeamWhoseTargetVanishesRidesOnItsAgent) {
    AddWithModel(2, 100, 0);
    AddWithModel(3, 500, 0);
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

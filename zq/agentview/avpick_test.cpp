// Picking along a ray (the terrain stop, the 90% rule, the weight) and
// target cycling (order, wrap, mask change, destroying the current).
#include "zq/agentview/avpick.h"

#include "zq/agentview/test/avrecordtest.h"

#include "engine/gr/grtrans.h"

#include <utility>

using namespace avtest;

namespace {

// A record whose filter gives a weight.
class CWeighted : public CTestRecord {
public:
    CWeighted(AgentId agent, float weight)
        : CTestRecord(agent), m_weight(weight) {}
    uint32_t FilterTest (uint32_t mask, float * weight) override {
        if (weight)
            *weight = m_weight;
        return mask & GetType();
    }

private:
    float m_weight;
};

class Pick : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        AvMapDoubleSetVisible(true);
        // The focus character at the origin, facing +x.
        Focus(0);
    }
    void Focus (float x) {
        AgentDouble(1).point = { x, 1000, 0, 0 };
        if (!ManagerFindAgent(1))
            AddWithModel(1, x, 1000, AV_TYPE_CHAR);
        ManagerSetFocusAgent(1);
    }
    AvAgent * AddWeighted (AgentId id, float x, float weight) {
        AgentDouble(id).point = { x, 1000, 0, 0 };
        auto * record = new CWeighted(id, weight);
        ManagerAdd(record);
        HModel model = ModelCreate(BoxFile(), nullptr, 0, nullptr);
        record->SetModel(model);
        HandleClose(model);
        return record;
    }
    // Files the records and marks them visible.
    void Frame () {
        ManagerUpdate(0.1f);
        TArray<HGrModel> models;
        ManagerDraw(0.1f, &models);
        for (HGrModel model : models)
            HandleClose(model);
    }
    AgentId PickAlongX () {
        return AvPickAgentRay(AV_TYPE_GADGET, { 0, 1000, -20 }, { 1, 0, 0 });
    }
};

TEST_F(Pick, TheTerrainStopsTheRay) {
    AddWithModel(2, 400, 1000);
    Frame();
    EXPECT_EQ(PickAlongX(), 2u);
    AvMapDoubleSetTerrainHit(300);
    EXPECT_EQ(PickAlongX(), 0u);
}

TEST_F(Pick, NothingNearerThanNinetyPercentOfTheFocusIsHit) {
    Focus(1000);
    AddWithModel(2, 500, 1000);
    Frame();
    EXPECT_EQ(PickAlongX(), 0u);
    AddWithModel(3, 1400, 1000);
    Frame();
    EXPECT_EQ(PickAlongX(), 3u);
}

TEST_F(Pick, AWeightOfOneCountsAsTwoHundredUnits) {
    struct Case {
        float liveX;
        AgentId expected;
    };
    const Case cases[] = { { 450, 3 }, { 560, 2 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.liveX);
        AddWeighted(2, 300, 1); // the dead body
        AddWithModel(3, c.liveX, 1000);
        Frame();
        EXPECT_EQ(PickAlongX(), c.expected);
        ManagerDestroyAgent(ManagerFindAgent(2));
        ManagerDestroyAgent(ManagerFindAgent(3));
    }
}

TEST_F(Pick, RecordsNearTheRayAreUnderTheCursorUntilItLeaves) {
    AvAgent * r = AddWithModel(2, 400, 1000);
    Frame();
    PickAlongX();
    EXPECT_TRUE(r->TestFlags(AV_FLAG_UNDER_CURSOR));
    EXPECT_EQ(AvPickUnderCursorCount(), 1u);
    AvPickAgentRay(AV_TYPE_GADGET, { 0, 1000, -20 }, { 0, 1, 0 });
    EXPECT_FALSE(r->TestFlags(AV_FLAG_UNDER_CURSOR));
    EXPECT_EQ(AvPickUnderCursorCount(), 0u);
    // A destroyed record leaves the array.
    PickAlongX();
    ManagerDestroyAgent(r);
    EXPECT_EQ(AvPickUnderCursorCount(), 0u);
}

TEST_F(Pick, CyclingVisitsEachOnceNearestFirstThenStartsOver) {
    AddWithModel(4, 300, 1000);
    AddWithModel(2, 100, 1000);
    AddWithModel(3, 200, 1000);
    AddWithModel(5, 9000, 1000); // beyond the score bound
    std::vector<AgentId> visited;
    for (int i = 0; i < 7; ++i)
        visited.push_back(CycleTargetNext(AV_TYPE_GADGET));
    EXPECT_EQ(visited, (std::vector<AgentId>{ 2, 3, 4, 2, 3, 4, 2 }));
    EXPECT_EQ(CycleTargetNearest(AV_TYPE_GADGET), 2u);
    EXPECT_EQ(CycleTargetPrevious(AV_TYPE_GADGET), 4u);
    // A new mask forgets the visited list.
    EXPECT_EQ(CycleTargetNext(AV_TYPE_ITEM), 0u);
    EXPECT_EQ(CycleTargetNext(AV_TYPE_GADGET), 2u);
}

TEST_F(Pick, DestroyingTheCurrentMovesToTheFollowingOne) {
    AddWithModel(2, 100, 1000);
    AddWithModel(3, 200, 1000);
    CycleTargetNext(AV_TYPE_GADGET);
    CycleTargetNext(AV_TYPE_GADGET);
    EXPECT_EQ(CycleTargetPrevious(AV_TYPE_GADGET), 2u);
    // 2 is current with 3 after it in the list; with 3 current, next
    // starts over at the head (3 again), where no current would give none.
    ManagerDestroyAgent(ManagerFindAgent(2));
    EXPECT_EQ(CycleTargetNext(AV_TYPE_GADGET), 3u);
}

TEST_F(Pick, ScreenNextRunsLeftToRightAndWraps) {
    // Identity view and projection: the screen x is x / z, and the
    // records stand at z = 10.
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    AvMapDoubleSetSlope(0, 0, 11);
    Focus(0);
    AgentDouble(1).point = { 0, -100, 0, 0 };
    for (auto [id, x] : { std::pair<AgentId, float>{ 2, 5 }, { 3, -5 }, { 4, 0 }, { 5, 50 } }) {
        AgentDouble(id).point = { x, 0, 0, 0 };
        AddWithModel(id, x, 0);
    }
    ManagerUpdate(0.1f);
    std::vector<AgentId> visited;
    for (int i = 0; i < 4; ++i)
        visited.push_back(CycleTargetScreenNext(AV_TYPE_GADGET));
    // From no current agent the screen's centre is the start; 5 is off
    // the screen.
    EXPECT_EQ(visited, (std::vector<AgentId>{ 2, 3, 4, 2 }));
    EXPECT_EQ(CycleTargetScreenPrevious(AV_TYPE_GADGET), 4u);
    EXPECT_EQ(CycleTargetScreenPrevious(AV_TYPE_GADGET), 3u);
    EXPECT_EQ(CycleTargetScreenPrevious(AV_TYPE_GADGET), 2u);
}

TEST_F(Pick, NoFocusNoCycle) {
    AddWithModel(2, 100, 1000);
    ManagerDestroyAgent(ManagerFindAgent(1));
    EXPECT_EQ(CycleTargetNearest(AV_TYPE_GADGET), 0u);
    EXPECT_EQ(CycleTargetNext(AV_TYPE_GADGET), 0u);
}

} // namespace

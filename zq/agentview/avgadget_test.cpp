// Gadget views: made from the gadget client's types, targetable only by
// their type's flags and while enabled, animated open, shut and launching
// on the agent view's triggers, and reached through the API by agent id.
#include "zq/agentview/avgadget.h"

#include "zq/agentview/av.h"

#include "zq/agentview/test/avgadgetdouble.h"
#include "zq/agentview/test/avrecordtest.h"

#include "engine/model/model.h"

#include "base/rtl/exe/filetestutil.h"

using namespace avtest;
using IAgentView::AvGadget;

namespace {

// Rows: activation (its execute event, kind 1, at 10 hundred-thousandths
// of a second), idle, launch (execute event too).
constexpr int ROW_ACTIVATE = 0, ROW_IDLE = 1, ROW_LAUNCH = 2;

class Gadget : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        GadgetDoubleReset();
        AvTriggerClockReset();
        TestModel full;
        full.sequences = { { GADGET_SEQ_ACTIVATE, 2, 0, 1 }, { GADGET_SEQ_IDLE, 1 }, { GADGET_SEQ_LAUNCH, 1, 0, 1 } };
        GadgetDoubleSetType(0, { ModelFileStoreId(full), 0x2, 100, L"chest" });
        GadgetDoubleSetType(1, { ModelFileStoreId(full), 0x4, 150, L"" });
        // Only a plain sequence 1: no idle, activation or launch.
        GadgetDoubleSetType(2, { ModelFileStoreId({}), 0x2, 100, L"" });
        GadgetDoubleSetType(3, { 0, 0x2, 100, L"" });
    }
    void TearDown () override {
        AgentView::TearDown();
        AvTriggerClearAll();
        AvActionPoolsClear();
        GadgetDoubleReset();
    }
    static AvGadget * Create (AgentId agent, uint32_t type) {
        AgentDouble(agent).point = { 100, 200, 0, 0 };
        return GadgetViewCreate(agent, type);
    }
    static const ModelSeqState & Playing (const AvGadget * g) { return ModelRecordOf(g->GetModel())->m_mainSeq; }
};

TEST_F(Gadget, CreationRefusesBadIdsTakenIdsAndUndescribedTypes) {
    Add(9, 0, 0, AV_TYPE_ITEM);
    const struct {
        AgentId agent;
        uint32_t type;
        const char * log;
    } refused[] = {
        { 0, 0, "agent 0 refused" },
        { AGENT_ID_LIMIT, 0, "refused" },
        { 9, 0, "agent 9 has a view already" },
        { 5, 4, "agent 5 of undescribed type 4" },
    };
    for (const auto & c : refused) {
        CLogCapture log;
        EXPECT_EQ(Create(c.agent, c.type), nullptr);
        EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
    EXPECT_EQ(GadgetViewFind(5), nullptr);
    EXPECT_EQ(GadgetViewFind(9), nullptr);
    EXPECT_NE(ManagerFindAgent(9), nullptr);

    AvGadget * g = Create(5, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GadgetViewFind(5), g);
    EXPECT_EQ(AvGetType(5), AV_TYPE_GADGET);
    EXPECT_EQ(AvGadgetGetFlags(5), 0x4u);
    ASSERT_NE(g->GetModel(), nullptr);
    EXPECT_FLOAT_EQ(g->GetScale(), 1.5f);
    EXPECT_EQ(Playing(g).row, ROW_IDLE);
    EXPECT_EQ(Playing(g).flags & 0xff, GADGET_IDLE_PLAY_FLAGS);
    EXPECT_FALSE(g->TestFlags(GADGET_FLAG_ACTIVATED | GADGET_FLAG_DISABLED));
    // A type without a model file makes a view without a model.
    AvGadget * bare = Create(6, 3);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetModel(), nullptr);
    bare->Activate(0);
    bare->Deactivate(0);
    bare->Launch();
    EXPECT_TRUE(bare->TestFlags(GADGET_FLAG_ACTIVATED) == false);
    // The gadget client's creation reports it.
    EXPECT_EQ(AvGadgetCreate(7, 0), 1u);
    EXPECT_EQ(AvGadgetCreate(7, 0), 0u);
    AvGadgetDestroy(7);
    EXPECT_EQ(GadgetViewFind(7), nullptr);
}

TEST_F(Gadget, OnlyTargetableTypesPassTheFilterWhileEnabled) {
    const struct {
        uint32_t typeFlags;
        bool disabled;
        uint32_t mask;
        bool passes;
    } cases[] = {
        { 0x2, false, AV_TYPE_GADGET, true },
        { 0x4, false, AV_TYPE_GADGET | AV_TYPE_ITEM, true },
        { 0x6, false, 0xffffffff, true },
        { 0x0, false, AV_TYPE_GADGET, false },
        { 0x1, false, AV_TYPE_GADGET, false },
        { 0x8, false, AV_TYPE_GADGET, false },
        { 0x2, true, AV_TYPE_GADGET, false },
        { 0x2, false, AV_TYPE_CHAR | AV_TYPE_ITEM, false },
    };
    for (const auto & c : cases) {
        GadgetDoubleSetType(8, { 0, c.typeFlags, 100, L"" });
        AvGadget * g = Create(5, 8);
        ASSERT_NE(g, nullptr);
        g->SetDisabled(c.disabled);
        float weight = -1;
        EXPECT_EQ(g->FilterTest(c.mask, &weight) != 0, c.passes) << std::hex << c.typeFlags << " " << c.mask << " " << c.disabled;
        EXPECT_EQ(weight, 0);
        EXPECT_EQ(AvFilterTest(5, c.mask), c.passes);
        AvDestroyGadget(5);
    }
}

TEST_F(Gadget, DisablingDropsTheTargetMarkersAtOnce) {
    AvGadget * g = Create(5, 0);
    g->SetTargeted(true);
    g->SetSecondary(true);
    AvGadgetSetFlag20(5, 0x20);
    EXPECT_TRUE(g->TestFlags(GADGET_FLAG_DISABLED));
    EXPECT_FALSE(g->TestFlags(AV_FLAG_TARGETED | AV_FLAG_SECONDARY));
    AvGadgetSetFlag20(5, 0);
    EXPECT_FALSE(g->TestFlags(GADGET_FLAG_DISABLED));
    AvGadgetSetDisabled(5, true);
    EXPECT_TRUE(g->TestFlags(GADGET_FLAG_DISABLED));
}

TEST_F(Gadget, ActivationAndDeactivationPlayTheirSequences) {
    AvGadget * g = Create(5, 0);
    const struct {
        uint32_t flags;
        uint32_t onFlags;
        uint32_t offFlags;
    } cases[] = {
        { 0, 7, 7 },
        { GADGET_ACTIVATE_NO_BLEND, 3, 3 },
        { GADGET_ACTIVATE_NO_HOLD, 4, 7 },
        { GADGET_DEACTIVATE_NO_HOLD, 7, 4 },
        { 0xe, 0, 0 },
    };
    for (const auto & c : cases) {
        AvGadgetSetStateOn(5, c.flags);
        EXPECT_TRUE(g->TestFlags(GADGET_FLAG_ACTIVATED));
        EXPECT_EQ(Playing(g).row, ROW_ACTIVATE);
        EXPECT_EQ(Playing(g).flags & 0xff, c.onFlags) << c.flags;
        // The activation trigger waits for the execute event.
        EXPECT_EQ(g->PendingTriggers(), 1u);
        AvTriggerUpdate(0.00005f);
        EXPECT_EQ(g->PendingTriggers(), 1u);
        AvTriggerUpdate(0.0001f);
        EXPECT_EQ(g->PendingTriggers(), 0u);
        AvGadgetSetStateOff(5, c.flags);
        EXPECT_FALSE(g->TestFlags(GADGET_FLAG_ACTIVATED));
        EXPECT_EQ(Playing(g).row, ROW_IDLE);
        EXPECT_EQ(Playing(g).flags & 0xff, c.offFlags) << c.flags;
    }
    // The reset shuts it with flags 0.
    AvGadgetActivate(5, 0);
    AvGadgetReset(5);
    EXPECT_FALSE(g->TestFlags(GADGET_FLAG_ACTIVATED));
    EXPECT_EQ(Playing(g).flags & 0xff, 7u);

    // Without the sequences: the trigger comes at once, the flag follows.
    AvGadget * plain = Create(6, 2);
    plain->Activate(0);
    EXPECT_TRUE(plain->TestFlags(GADGET_FLAG_ACTIVATED));
    EXPECT_EQ(plain->PendingTriggers(), 1u);
    AvTriggerUpdate(0);
    EXPECT_EQ(plain->PendingTriggers(), 0u);
    plain->Deactivate(0);
    EXPECT_FALSE(plain->TestFlags(GADGET_FLAG_ACTIVATED));
}

TEST_F(Gadget, ALaunchWaitsForItsExecuteEventOrLogsWhatItLacks) {
    AvGadget * g = Create(5, 0);
    {
        CLogCapture log;
        AvGadgetLaunch(5);
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_EQ(Playing(g).row, ROW_LAUNCH);
    EXPECT_EQ(Playing(g).flags & 0xff, GADGET_LAUNCH_PLAY_FLAGS);
    EXPECT_EQ(g->PendingTriggers(), 1u);
    AvTriggerUpdate(0.001f);
    EXPECT_EQ(g->PendingTriggers(), 0u);

    AvGadget * plain = Create(6, 2);
    CLogCapture log;
    AvGadgetLaunch(6);
    EXPECT_TRUE(log.Contains("Gadget lacks launch animation"));
    EXPECT_TRUE(log.Contains("Gadget launch animation lacks execute trigger"));
    EXPECT_EQ(Playing(plain).row, 0);
    EXPECT_EQ(plain->PendingTriggers(), 1u);
    // No record: nothing.
    AvGadgetLaunch(77);
}

TEST_F(Gadget, DestructionFiresTheLaunchAndDropsTheRest) {
    AvGadget * g = Create(5, 0);
    g->Activate(0);
    g->Launch();
    g->Launch();
    EXPECT_EQ(AvTriggerPendingCount(), 3u);
    AvDestroyGadget(5);
    EXPECT_EQ(AvTriggerPendingCount(), 0u);
    EXPECT_EQ(GadgetViewFind(5), nullptr);
    // Shutting the manager down with triggers pending leaves none.
    Create(6, 0)->Activate(0);
    ManagerShutdown();
    EXPECT_EQ(AvTriggerPendingCount(), 0u);
    ManagerInit();
}

TEST_F(Gadget, EntriesWithoutAGadgetViewLogAndDoNothing) {
    Add(9, 0, 0, AV_TYPE_ITEM);
    for (AgentId agent : { 9u, 77u }) {
        CLogCapture log;
        AvGadgetActivate(agent, 0);
        AvGadgetDeactivate(agent, 0);
        AvGadgetSetDisabled(agent, true);
        EXPECT_EQ(AvGadgetGetFlags(agent), 0u);
        AvDestroyGadget(agent);
        AvGadgetSetStateOn(agent, 1);
        AvGadgetReset(agent);
        EXPECT_TRUE(log.Contains("AvGadgetActivate: agent " + std::to_string(agent) + " has no gadget view"));
        EXPECT_TRUE(log.Contains("AvDestroyGadget: agent " + std::to_string(agent) + " has no gadget view"));
    }
    EXPECT_NE(ManagerFindAgent(9), nullptr);
    EXPECT_EQ(AvTriggerPendingCount(), 0u);
}

TEST_F(Gadget, NameMarkerAndDrawing) {
    GadgetDoubleSetName(5, L"Lever");
    AvGadget * g = Create(5, 0);
    AvTagInfo name, title;
    g->GetNameInfo(&name, &title);
    EXPECT_STREQ(name.text, L"Lever");
    EXPECT_EQ(name.style, 0u);
    EXPECT_EQ(name.color, 0xffffff00);
    EXPECT_EQ(name.nearbyColor, 0xc0ffff00);
    EXPECT_EQ(title.text, nullptr);
    AvMarkerStyle marker;
    EXPECT_EQ(g->GetMarkerColor(true, &marker), 0xff00ff00);
    EXPECT_EQ(marker.art, 1u);
    g->GetMarkerColor(false, &marker);
    EXPECT_EQ(marker.color, 0x6000ff00u);

    TArray<HGrModel> list;
    EXPECT_EQ(g->Animate(true, 0.1f, &list), 0u);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(g->Animate(false, 0.1f, &list), 1u);
    EXPECT_GT(list.Count(), 0u);
    EXPECT_TRUE(g->TestFlags(AV_FLAG_DRAWN));
    // Beyond the draw distance it fades out and draws nothing.
    AvSetCamera({ 100 + 6000, 200, 0 }, { 100, 200, 0 });
    TArray<HGrModel> distant;
    EXPECT_EQ(g->Animate(false, 0.1f, &distant), 0u);
    EXPECT_EQ(distant.Count(), 0u);
}

} // namespace

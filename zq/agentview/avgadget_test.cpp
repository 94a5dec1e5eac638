// Gadget views: made from the gadget client's types, targetable only by
// their type's flags and while enabled, animated open, shut and launching
// on the agent view's triggers, and reached through the API by agent id.
#include "zq/agentview/avgadget.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avcharact.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/avproj.h"

#include "zq/agentview/test/avgadgetdouble.h"
#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avrecordtest.h"

#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/gr/grtex.h"
#include "engine/gr/grtex2d.h"
#include "engine/model/model.h"

#include "base/rtl/exe/filetestutil.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace avtest;
using IAgentView::AvGadget;

namespace {

// Rows: activation (its execute event, kind 1, at 10 hundred-thousandths
// of a second), idle, launch (execute event too).
constexpr int ROW_ACTIVATE = 0, ROW_IDLE = 1, ROW_LAUNCH = 2;

// Types 0 and 1 share one full model and differ in flags and scale, type 2 has a model without the
// gadget sequences, and type 3 has file id 0. Type 4 stays unset because the creation test needs
// an undescribed type, and the filter test defines type 8 for itself.
class Gadget : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        GadgetDoubleReset();
        // Tests step the clock by fractions of a millisecond, so it starts anew for each of them.
        AvTriggerClockReset();
        TestModel full;
        // The order of this list fixes the ROW_ constants above: activation lands in row 0, idle
        // in row 1, launch in row 2. Reordering it breaks the row checks.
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
    // The agent is placed at (100, 200) before the view is made. Distances in the tests are worked
    // out from that point: a launch at (600, 200) covers 500 units, one at (100, 900) covers 700.
    static AvGadget * Create (AgentId agent, uint32_t type) {
        AgentDouble(agent).point = { 100, 200, 0, 0 };
        return GadgetViewCreate(agent, type);
    }
    // Looks through the gadget's model, so it is meant for gadgets that have one, not for type 3.
    static const ModelSeqState & Playing (const AvGadget * g) { return ModelRecordOf(g->GetModel())->m_mainSeq; }
};

// Agent 9 holds an item view, so its id is taken by another kind of view. GadgetViewFind must not
// return that view, while ManagerFindAgent must still find it after the refusal.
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
    // Each refusal has to give null and also log its own reason, so a refusal for the wrong cause
    // fails here.
    for (const auto & c : refused) {
        CLogCapture log;
        EXPECT_EQ(Create(c.agent, c.type), nullptr);
        EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
    EXPECT_EQ(GadgetViewFind(5), nullptr);
    EXPECT_EQ(GadgetViewFind(9), nullptr);
    EXPECT_NE(ManagerFindAgent(9), nullptr);

    // Id 5 was refused a moment ago for its type. Creating it now shows that a refusal leaves the
    // id free.
    AvGadget * g = Create(5, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GadgetViewFind(5), g);
    EXPECT_EQ(AvGetType(5), AV_TYPE_GADGET);
    EXPECT_EQ(AvGadgetGetFlags(5), 0x4u);
    ASSERT_NE(g->GetModel(), nullptr);
    // The type's scale is a percentage: 150 gives 1.5.
    EXPECT_FLOAT_EQ(g->GetScale(), 1.5f);
    EXPECT_EQ(Playing(g).row, ROW_IDLE);
    // The comparison is confined to the low byte of the play flags, here and in the later tests.
    EXPECT_EQ(Playing(g).flags & 0xff, GADGET_IDLE_PLAY_FLAGS);
    EXPECT_FALSE(g->TestFlags(GADGET_FLAG_ACTIVATED | GADGET_FLAG_DISABLED));
    // A type without a model file makes a view without a model.
    AvGadget * bare = Create(6, 3);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetModel(), nullptr);
    // Without a model the three calls must be harmless, and Activate must not even set the
    // activated flag.
    bare->Activate(0);
    bare->Deactivate(0);
    bare->Launch();
    EXPECT_TRUE(bare->TestFlags(GADGET_FLAG_ACTIVATED) == false);
    // A second creation at the id is refused and keeps the first view.
    AvCreateGadget(7, 0);
    AvGadget * first = GadgetViewFind(7);
    ASSERT_NE(first, nullptr);
    {
        CLogCapture log;
        AvCreateGadget(7, 0);
        EXPECT_EQ(GadgetViewFind(7), first);
        EXPECT_FALSE(log.Lines().empty());
    }
    AvDestroyGadget(7);
    EXPECT_EQ(GadgetViewFind(7), nullptr);
}

// Either of the type flags 0x2 and 0x4 makes a gadget targetable, while 0x1 and 0x8 do not. The
// mask must also contain the gadget type, and disabling overrides a targetable type.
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
        // Type 8 is redefined on each pass with file id 0, so the filter is tested without a
        // model. The view is destroyed at the end of the pass, since a second creation at id 5
        // would be refused.
        GadgetDoubleSetType(8, { 0, c.typeFlags, 100, L"" });
        AvGadget * g = Create(5, 8);
        ASSERT_NE(g, nullptr);
        g->SetDisabled(c.disabled);
        // Starting at -1 shows that the filter itself writes the weight: it must be 0 afterwards
        // whether the gadget passes or not.
        float weight = -1;
        EXPECT_EQ(g->FilterTest(c.mask, &weight) != 0, c.passes) << std::hex << c.typeFlags << " " << c.mask << " " << c.disabled;
        EXPECT_EQ(weight, 0);
        // The filter by agent id has to agree with the view's own method.
        EXPECT_EQ(AvFilterTest(5, c.mask), c.passes);
        AvDestroyGadget(5);
    }
}

TEST_F(Gadget, DisablingDropsTheTargetMarkersAtOnce) {
    AvGadget * g = Create(5, 0);
    g->SetTargeted(true);
    g->SetSecondary(true);
    // No update runs between this call and the checks, so the markers have to go within the call
    // itself.
    AvGadgetSetDisabled(5, true);
    EXPECT_TRUE(g->TestFlags(GADGET_FLAG_DISABLED));
    EXPECT_FALSE(g->TestFlags(AV_FLAG_TARGETED | AV_FLAG_SECONDARY));
    AvGadgetSetDisabled(5, false);
    EXPECT_FALSE(g->TestFlags(GADGET_FLAG_DISABLED));
    // Disabling works a second time after enabling, now with no marker left to drop.
    AvGadgetSetDisabled(5, true);
    EXPECT_TRUE(g->TestFlags(GADGET_FLAG_DISABLED));
}

TEST_F(Gadget, ActivationAndDeactivationPlayTheirSequences) {
    AvGadget * g = Create(5, 0);
    // The plain play flags are 7. NO_BLEND takes away 4 and leaves 3 in both directions. A NO_HOLD
    // flag takes away 3 and leaves 4, but in its own direction only, so the other one stays at 7.
    // With 0xe nothing is left either way.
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
    // Each pass ends with the gadget shut and no trigger pending, so the next case starts from the
    // same state.
    for (const auto & c : cases) {
        AvGadgetActivate(5, c.flags);
        // The flag is set at once and does not wait for the execute event, unlike the trigger
        // checked below.
        EXPECT_TRUE(g->TestFlags(GADGET_FLAG_ACTIVATED));
        EXPECT_EQ(Playing(g).row, ROW_ACTIVATE);
        EXPECT_EQ(Playing(g).flags & 0xff, c.onFlags) << c.flags;
        // The activation trigger waits for the execute event.
        EXPECT_EQ(g->PendingTriggers(), 1u);
        // The execute event lies at 0.0001 s. This step reaches half of that, and the next brings
        // the sum to 0.00015 s, just past it.
        AvTriggerUpdate(0.00005f);
        EXPECT_EQ(g->PendingTriggers(), 1u);
        AvTriggerUpdate(0.0001f);
        EXPECT_EQ(g->PendingTriggers(), 0u);
        AvGadgetDeactivate(5, c.flags);
        EXPECT_FALSE(g->TestFlags(GADGET_FLAG_ACTIVATED));
        // Shutting has no sequence of its own in this model: the gadget goes back to the idle row.
        EXPECT_EQ(Playing(g).row, ROW_IDLE);
        EXPECT_EQ(Playing(g).flags & 0xff, c.offFlags) << c.flags;
    }
    // The reset shuts it with flags 0.
    AvGadgetActivate(5, 0);
    AvGadgetReset(5);
    EXPECT_FALSE(g->TestFlags(GADGET_FLAG_ACTIVATED));
    // The same 7 as in the table's first case, which also deactivates with flags 0.
    EXPECT_EQ(Playing(g).flags & 0xff, 7u);

    // Without the sequences: the trigger comes at once, the flag follows.
    AvGadget * plain = Create(6, 2);
    plain->Activate(0);
    EXPECT_TRUE(plain->TestFlags(GADGET_FLAG_ACTIVATED));
    EXPECT_EQ(plain->PendingTriggers(), 1u);
    // A step of zero seconds is enough, because this trigger has no delay to wait out.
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
        // An empty log shows that both the launch sequence and its execute event were found. The
        // plain gadget below logs one line for each.
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_EQ(Playing(g).row, ROW_LAUNCH);
    EXPECT_EQ(Playing(g).flags & 0xff, GADGET_LAUNCH_PLAY_FLAGS);
    EXPECT_EQ(g->PendingTriggers(), 1u);
    // The launch's event is at 0.0001 s, so a millisecond is well past it.
    AvTriggerUpdate(0.001f);
    EXPECT_EQ(g->PendingTriggers(), 0u);

    AvGadget * plain = Create(6, 2);
    CLogCapture log;
    AvGadgetLaunch(6);
    EXPECT_TRUE(log.Contains("Gadget lacks launch animation"));
    EXPECT_TRUE(log.Contains("Gadget launch animation lacks execute trigger"));
    // Nothing new is played and row 0 goes on, the one row this model has. The launch still leaves
    // a trigger pending, so what hangs on a launch is not lost with the animation.
    EXPECT_EQ(Playing(plain).row, 0);
    EXPECT_EQ(plain->PendingTriggers(), 1u);
    // No record: nothing.
    AvGadgetLaunch(77);
}

// Follows the pending counts through both ways a launch can start. An action is a launch or an
// effect still waiting. Once the arrow flies, its arrival waits as a trigger instead.
TEST_F(Gadget, ALaunchAtFliesAtTheLaunchAndItsEffectWaitsForTheArrival) {
    TestModel arrow;
    arrow.sequences = { { 1, 1 } };
    const FileId arrowFile = ModelFileStoreId(arrow);
    AvGadget * g = Create(5, 0);
    // Without a launch under way it flies in the next frame: 500 units at
    // 500 a second.
    AvGadgetLaunchAt(5, { 600, 200, 0, 0 }, arrowFile, 500, 3);
    EXPECT_EQ(g->PendingActions(), 1u);
    EXPECT_EQ(AvProjectileActiveCount(), 0u);
    // This step starts the flight: the waiting action is used up and the arrival's trigger takes
    // its place.
    AvTriggerUpdate(0.001f);
    EXPECT_EQ(AvProjectileActiveCount(), 1u);
    EXPECT_EQ(g->PendingActions(), 0u);
    EXPECT_EQ(g->PendingTriggers(), 1u);
    // The effect of its value waits for the arrival.
    AvGadgetEffect(5, 3, 0);
    EXPECT_EQ(g->PendingActions(), 1u);
    // The flight lasts 500 / 500 = 1 s. After 0.9 s the effect must still wait, and the next 0.2 s
    // carries it past the arrival.
    AvTriggerUpdate(0.9f);
    EXPECT_EQ(g->PendingActions(), 1u);
    AvTriggerUpdate(0.2f);
    EXPECT_EQ(g->PendingActions(), 0u);
    EXPECT_EQ(g->PendingTriggers(), 0u);
    // A launch under way takes the launch at its execute event.
    g->Launch();
    AvGadgetLaunchAt(5, { 100, 900, 0, 0 }, arrowFile, 700, 4);
    EXPECT_EQ(g->PendingTriggers(), 1u);
    AvTriggerUpdate(0.001f);
    // The first arrow still counts although it has arrived, so the second makes two.
    EXPECT_EQ(AvProjectileActiveCount(), 2u);
    // From (100, 200) to (100, 900) is 700 units, at 700 a second again 1 s, so 1.1 s is past the
    // arrival.
    AvTriggerUpdate(1.1f);
    EXPECT_EQ(g->PendingTriggers(), 0u);
    // The fixture's TearDown does not name the projectiles, so the test clears them itself.
    AvProjectileClear();
}

// Needs the character world, which the fixture does not create. The effect opens an action
// sequence in the world's order, and whatever is queued behind it has to wait until the gadget's
// trigger plays the event.
TEST_F(Gadget, AnEffectsWorldEventHoldsTheOrderUntilItsTrigger) {
    CharWorldCreate();
    Create(5, 0);
    unsigned calls = 0;
    AvGadgetEffect(5, 8, 0);
    EXPECT_EQ(CharActionSequenceCount(), 1u);
    // The callback counts its runs through the pointer. Zero straight afterwards shows that the
    // barrier was held back by the open sequence, not run on the spot.
    AvCharBarrier([] (void * n) { ++*static_cast<unsigned *>(n); }, &calls);
    EXPECT_EQ(calls, 0u);
    // The gadget's effect trigger plays the world's event of its value.
    AvTriggerUpdate(0.001f);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(CharActionSequenceCount(), 0u);
    EXPECT_EQ(CharWorld()->GetActionCount(), 0u);
    CharActionsShutdown();
    CharWorldDestroy();
}

// The speed must be above zero and the target finite. NaN gets its own cases because a comparison
// with it is false, so a plain test for speed <= 0 would let it through.
TEST_F(Gadget, BadLaunchesAndTooManyAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AvGadget * g = Create(5, 0);
    const struct {
        AgentPoint target;
        float speed;
    } cases[] = { { { 1, 1, 0, 0 }, 0 }, { { 1, 1, 0, 0 }, -5 }, { { 1, 1, 0, 0 }, nan }, { { nan, 1, 0, 0 }, 5 }, { { 1, INFINITY, 0, 0 }, 5 } };
    for (const auto & c : cases) {
        CLogCapture log;
        AvGadgetLaunchAt(5, c.target, 1, c.speed, 0);
        EXPECT_TRUE(log.Contains("Gadget 5: a launch at speed")) << c.speed;
    }
    // A refused launch leaves nothing in the queue, so the count below starts from zero.
    EXPECT_EQ(g->PendingActions(), 0u);
    // Effects with the values 0 to 63 fill the queue. Launches and effects share this one limit,
    // so one more of either kind must be refused.
    for (unsigned i = 0; i < GADGET_ACTIONS_MAX; ++i)
        AvGadgetEffect(5, i, 0);
    CLogCapture log;
    AvGadgetEffect(5, 99, 0);
    AvGadgetLaunchAt(5, { 1, 1, 0, 0 }, 1, 5, 0);
    EXPECT_TRUE(log.Contains("Gadget 5: 64 launches and effects wait, this one refused"));
    // The count has not moved, so neither the extra effect nor the extra launch got in.
    EXPECT_EQ(g->PendingActions(), GADGET_ACTIONS_MAX);
    AvGadgetEffect(77, 1, 0);
    AvGadgetLaunchAt(77, { 1, 1, 0, 0 }, 1, 5, 0);
    EXPECT_TRUE(log.Contains("AvGadgetEffect: agent 77 has no gadget view"));
    EXPECT_TRUE(log.Contains("AvGadgetLaunchAt: agent 77 has no gadget view"));
    // One step empties the full queue, since it holds effects alone and no flight to wait for.
    AvTriggerUpdate(0.01f);
    EXPECT_EQ(g->PendingActions(), 0u);
}

// The activation and each of the two launches leave a trigger of their own, which makes three. A
// second launch does not replace the first one's trigger.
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
    // Starts the manager again, so that TearDown runs with it up as in the other tests.
    ManagerInit();
}

// Agent 9 has a view of another kind and agent 77 has none. Both must be treated alike: a log line
// naming the entry and the agent, and 0 where flags are asked for.
TEST_F(Gadget, EntriesWithoutAGadgetViewLogAndDoNothing) {
    Add(9, 0, 0, AV_TYPE_ITEM);
    for (AgentId agent : { 9u, 77u }) {
        CLogCapture log;
        AvGadgetActivate(agent, 0);
        AvGadgetDeactivate(agent, 0);
        AvGadgetSetDisabled(agent, true);
        EXPECT_EQ(AvGadgetGetFlags(agent), 0u);
        AvDestroyGadget(agent);
        AvGadgetActivate(agent, 1);
        AvGadgetReset(agent);
        EXPECT_TRUE(log.Contains("AvGadgetActivate: agent " + std::to_string(agent) + " has no gadget view"));
        EXPECT_TRUE(log.Contains("AvDestroyGadget: agent " + std::to_string(agent) + " has no gadget view"));
    }
    // AvDestroyGadget was called for 9 as well and must not have removed the item's view.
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
    // The top byte is the alpha: the name is the same yellow in both colours, opaque here and at
    // c0 when nearby.
    EXPECT_EQ(name.color, 0xffffff00);
    EXPECT_EQ(name.nearbyColor, 0xc0ffff00);
    EXPECT_EQ(title.text, nullptr);
    AvMarkerStyle marker;
    EXPECT_EQ(g->GetMarkerColor(true, &marker), 0xff00ff00);
    EXPECT_EQ(marker.art, 1u);
    // The same green as above, with the alpha down from ff to 60.
    g->GetMarkerColor(false, &marker);
    EXPECT_EQ(marker.color, 0x6000ff00u);

    TArray<HGrModel> list;
    // With true as the first argument nothing is drawn. The same call with false returns 1 and
    // adds to the list.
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

// What the team colour calls do to the model's blit textures, through
// wraps of the model's texture calls, the texture adjustment and the
// composite's blit: the blit textures a test gives the model, and each
// call made, in order.
namespace {

struct TextureCall {
    char what; // 'r' restore, 'a' adjust, 'b' blit
    int texture; // the blit id the adjusted or blitted texture came from
    uint32_t blitId;
    float hue;
    unsigned color;
    const uint32_t * cape;
    // The hue is left out, being a float that needs a tolerant comparison. Expected entries
    // therefore carry 0 for it, and a test that cares compares it separately.
    bool operator== (const TextureCall & o) const {
        return what == o.what && texture == o.texture && blitId == o.blitId && color == o.color && cape == o.cape;
    }
};
// Indexed by blit id, with null for a texture the model lacks. The handles are borrowed from the
// fixture, which closes them.
HGrTexture s_blits[3];
std::vector<TextureCall> s_textureCalls;
// The references handed out, by the blit id they were asked for.
std::vector<std::pair<HGrTexture, int>> s_handedOut;

// Turns a handle back into the blit id it was handed out for, or -1 for a handle not handed out
// here. If one handle served id 1, was closed and came back for id 0, the answer is 0.
int SourceOf (HGrTexture texture) {
    // The latest: a closed reference's handle may come back.
    for (auto h = s_handedOut.rbegin(); h != s_handedOut.rend(); ++h)
        if (h->first == texture)
            return h->second;
    return -1;
}

} // namespace

// The linker's wrap option sends calls of a symbol to __wrap_ plus its mangled name. That name
// spells out the parameter types, so a changed signature needs a changed name here and in the
// three wraps below.
extern "C" void __wrap__Z15ModelGetTextureP8HModel__jPP12HGrTexture__S3_ (HModel, uint32_t blitId, HGrTexture * blit, HGrTexture * base) {
    // Hands out a duplicate, because the caller closes what it gets. The fixture's own handle
    // stays open for the next call.
    if (blit)
        *blit = blitId < 3 && s_blits[blitId] ? GrTextureDuplicate(s_blits[blitId]) : nullptr;
    if (blit && *blit)
        s_handedOut.push_back({ *blit, (int)blitId });
    if (base)
        *base = nullptr;
}

// A restore names its texture by blit id alone, so there is no handle to trace and the source
// stays -1.
extern "C" void __wrap__Z19ModelRestoreTextureP8HModel__j (HModel, uint32_t blitId) {
    s_textureCalls.push_back({ 'r', -1, blitId, 0, 0, nullptr });
}

extern "C" void __wrap__Z20GrTextureAdjustColorP12HGrTexture__fffff (HGrTexture texture, float, float, float hue, float, float) {
    s_textureCalls.push_back({ 'a', SourceOf(texture), 0, hue, 0, nullptr });
}

extern "C" void __wrap__Z20CompositeBlitTextureP12HGrTexture__jPKjj (HGrTexture texture, unsigned, const uint32_t * cape, unsigned color) {
    // Keeps the cape's address, not its contents, so operator== compares pointers.
    s_textureCalls.push_back({ 'b', SourceOf(texture), 0, 0, color, cape });
}

namespace {

class GadgetColor : public Gadget {
protected:
    void SetUp () override {
        Gadget::SetUp();
        MissionDoubleReset();
        // Two separate textures, so that a recorded call shows which of the two was touched.
        m_emblem = GrTextureCreateRenderTarget({ 8, 8 }, true);
        m_colour = GrTextureCreateRenderTarget({ 8, 8 }, true);
        s_textureCalls.clear();
        s_handedOut.clear();
    }
    void TearDown () override {
        // The borrowed handles are forgotten before the textures are closed, so no later texture
        // request can duplicate a closed one.
        s_handedOut.clear();
        for (HGrTexture & t : s_blits)
            t = nullptr;
        HandleClose(m_emblem);
        HandleClose(m_colour);
        MissionDoubleReset();
        Gadget::TearDown();
    }
    HGrTexture m_emblem = nullptr;
    HGrTexture m_colour = nullptr;
};

// The colour goes on the emblem's blit texture when the model has one,
// else on the colour's; colour 0 only restores it; a model without either
// is left alone.
TEST_F(GadgetColor, AColourTintsTheFirstBlitTextureTheModelHas) {
    ASSERT_NE(Create(5, 0), nullptr);
    const float hue3 = ConstColorGetTeamColorAdjust(3).hue;
    // The model has neither texture yet, so not even a restore may be recorded.
    AvGadgetSetColor(5, 3);
    EXPECT_TRUE(s_textureCalls.empty());
    s_blits[GADGET_BLIT_COLOR] = m_colour;
    AvGadgetSetColor(5, 3);
    EXPECT_EQ(s_textureCalls, (std::vector<TextureCall>{ { 'r', -1, GADGET_BLIT_COLOR, 0, 0, nullptr }, { 'a', (int)GADGET_BLIT_COLOR, 0, 0, 0, nullptr } }));
    EXPECT_FLOAT_EQ(s_textureCalls.back().hue, hue3);
    s_textureCalls.clear();
    // Both textures are present from here on, and the emblem's must win.
    s_blits[GADGET_BLIT_EMBLEM] = m_emblem;
    AvGadgetSetColor(5, 0);
    EXPECT_EQ(s_textureCalls, (std::vector<TextureCall>{ { 'r', -1, GADGET_BLIT_EMBLEM, 0, 0, nullptr } }));
    // Without a record: logged, nothing done.
    s_textureCalls.clear();
    CLogCapture log;
    AvGadgetSetColor(6, 3);
    EXPECT_TRUE(log.Contains("AvGadgetSetColor"));
    EXPECT_TRUE(s_textureCalls.empty());
}

// A team's guild puts its emblem in the team's colour on the emblem's blit
// texture, a team without a guild its colour; a model without the
// emblem's texture takes the colour alone; a team without an owner is
// refused.
TEST_F(GadgetColor, ATeamShowsItsGuildsEmblemOrItsColour) {
    static const uint32_t cape[7] = { 1, 2, 3, 4, 5, 6, 7 };
    // Token 0x100 leads to team 4 with colour 2 and a guild's cape, token 0x200 to team 5 with
    // colour 6 and no cape. The 4 is what the guild is looked up by below, the 2 the colour
    // expected in the blit.
    MissionDoubleSetTeam(0x100, 4, 2, cape);
    MissionDoubleSetTeam(0x200, 5, 6, nullptr);
    AvGadget * g = Create(5, 0);
    ASSERT_NE(g, nullptr);
    s_blits[GADGET_BLIT_EMBLEM] = m_emblem;
    s_blits[GADGET_BLIT_COLOR] = m_colour;
    const struct {
        uint32_t token;
        bool emblem;
        std::vector<TextureCall> calls;
    } cases[] = {
        { 0x100, true, { { 'r', -1, GADGET_BLIT_EMBLEM, 0, 0, nullptr }, { 'b', (int)GADGET_BLIT_EMBLEM, 0, 0, 2, nullptr } } },
        { 0x200, true, { { 'r', -1, GADGET_BLIT_EMBLEM, 0, 0, nullptr }, { 'a', (int)GADGET_BLIT_EMBLEM, 0, 0, 0, nullptr } } },
        { 0x100, false, { { 'r', -1, GADGET_BLIT_COLOR, 0, 0, nullptr }, { 'a', (int)GADGET_BLIT_COLOR, 0, 0, 0, nullptr } } },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.token << " " << c.emblem);
        // The colour's texture stays in place throughout, so the first two cases also show that
        // the emblem's is preferred. In the third the guild's cape goes unused.
        s_blits[GADGET_BLIT_EMBLEM] = c.emblem ? m_emblem : nullptr;
        s_textureCalls.clear();
        EXPECT_TRUE(g->SetTeam(c.token));
        std::vector<TextureCall> expected = c.calls;
        // The table holds null for the cape, as the pointer comes from the mission client. The
        // blit entry gets it here, just before the comparison.
        for (TextureCall & e : expected)
            if (e.what == 'b')
                e.cape = MissionCliGetTeamGuild(4);
        EXPECT_EQ(s_textureCalls, expected);
    }
    s_textureCalls.clear();
    CLogCapture log;
    // No team was set up for 0x300. The refusal must come before the restore, so the textures keep
    // what they show.
    EXPECT_FALSE(g->SetTeam(0x300));
    EXPECT_TRUE(log.Contains("team 00000300 has no owner"));
    EXPECT_TRUE(s_textureCalls.empty());
}

} // namespace

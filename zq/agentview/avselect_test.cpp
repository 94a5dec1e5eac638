// The selection: secondary targets, repeated and refused ids, hidden
// agents, the pending manual target and the automatic choice's
// stickiness and ties.
#include "zq/agentview/avmap.h"
#include "zq/agentview/avselect.h"

#include "zq/agentview/avpick.h"

#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avoverlaydouble.h"
#include "zq/agentview/test/avrecordtest.h"

#include "base/rtl/array.h"
#include "zq/char/cli/charagent.h"
#include "zq/mission/cli/missioncli.h"

#include "base/rtl/handle.h"

#include <cmath>
#include <vector>

using namespace avtest;

namespace {

// A record whose filter accepts the bits of accept.
class CFiltered : public CTestRecord {
public:
    // The accepted bits are fixed here for the record's whole life, so a test that needs an agent
    // to change sides has to make another record.
    CFiltered(AgentId agent, uint32_t type, uint32_t accept)
        : CTestRecord(agent, type), m_accept(accept) {}
    // A record matches a mask when the two share a bit, and the shared bits are the answer. The
    // weight is 0 for each of these records, so two of them differ only in id, place and accepted
    // bits.
    uint32_t FilterTest (uint32_t mask, float * weight) override {
        if (weight)
            *weight = 0;
        return mask & m_accept;
    }

private:
    uint32_t m_accept;
};

// SELECT_MASK_AUTO, 0x1f808, contains the 0x8 of SELECT_MASK_ENEMY, so an ENEMY record answers the
// enemy bit. ALLY takes that bit out and keeps the other character bits.
constexpr uint32_t ENEMY = AV_TYPE_CHAR | SELECT_MASK_AUTO;
constexpr uint32_t ALLY = AV_TYPE_CHAR & ~SELECT_MASK_ENEMY;

class Select : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        SelectInit();
    }
    // The base goes first, so whatever its teardown does to the agents still meets a started
    // selection.
    void TearDown () override {
        AgentView::TearDown();
        SelectShutdown();
    }
    // The double's point is written before the record exists, so the record can take its place
    // from the start. ManagerAdd takes the record over: tests end one through ManagerDestroyAgent,
    // not with delete, and the returned pointer is good only until then.
    AvAgent * AddChar (AgentId id, float x, float y, uint32_t accept) {
        AgentDouble(id).point = { x, y, 0, 0 };
        auto * record = new CFiltered(id, AV_TYPE_CHAR, accept);
        ManagerAdd(record);
        return record;
    }
    // Counts over the whole posted list, earlier posts included, so a call that posts nothing
    // shows as an unchanged number.
    unsigned Selected () {
        unsigned n = 0;
        for (const Posted & p : PostedMsgs())
            n += p.msgId == UI_MSG_AGENT_SELECTED;
        return n;
    }
};

TEST_F(Select, AnAllyManualTargetLeavesTheAutoTargetSecondary) {
    AvAgent * enemy = AddChar(2, 500, 0, ENEMY);
    AvAgent * ally = AddChar(3, 600, 0, ALLY);
    AvAgent * other = AddChar(4, 700, 0, ENEMY);
    // With no manual target the automatic one is the target, so it carries the targeted flag
    // itself.
    SelectSetTargets(0, 2);
    EXPECT_TRUE(enemy->TestFlags(AV_FLAG_TARGETED));
    // The manual target takes the targeted flag. As it is no enemy, the automatic target stays
    // marked, but as secondary.
    SelectSetManual(3);
    EXPECT_TRUE(ally->TestFlags(AV_FLAG_TARGETED));
    EXPECT_FALSE(enemy->TestFlags(AV_FLAG_TARGETED));
    EXPECT_TRUE(enemy->TestFlags(AV_FLAG_SECONDARY));
    // An enemy as manual target ends the secondary mark, though the automatic target is still 2:
    // the flag depends on both targets and has to be worked out again when either changes.
    SelectSetManual(4);
    EXPECT_TRUE(other->TestFlags(AV_FLAG_TARGETED));
    EXPECT_FALSE(enemy->TestFlags(AV_FLAG_SECONDARY));
    EXPECT_EQ(SelectGetTarget(), 4u);
    EXPECT_EQ(SelectGetAutoTarget(), 2u);
}

TEST_F(Select, RepeatedTargetsPostNothingAndUnknownIdsAreRefused) {
    AddChar(2, 500, 0, ENEMY);
    SelectSetTargets(2, 0);
    EXPECT_EQ(Selected(), 1u);
    SelectSetTargets(2, 0);
    EXPECT_EQ(Selected(), 1u);
    // Neither 77 nor 78 has a record. The refused call must leave the old manual target in place,
    // not clear it, and must post nothing.
    SelectSetTargets(77, 0);
    SelectSetHover(78);
    EXPECT_EQ(Selected(), 1u);
    EXPECT_EQ(SelectGetManualTarget(), 2u);
    EXPECT_EQ(SelectGetHoverAgent(), 0u);
}

TEST_F(Select, WhileHiddenNothingChanges) {
    AddChar(2, 500, 0, ENEMY);
    AvAgent * b = AddChar(3, 500, 0, ENEMY);
    SelectSetTargets(2, 0);
    SelectSetHover(3);
    // Hiding empties the visible selection and puts the ids aside; the two checks below see the
    // first half, those after ManagerShowAgents the second.
    ManagerHideAgents();
    EXPECT_EQ(SelectGetManualTarget(), 0u);
    EXPECT_FALSE(b->TestFlags(AV_FLAG_HOVER));
    // The count is taken after the hiding because hiding changes the target too and may post for
    // it. Only the calls that follow are under test.
    const unsigned posted = Selected();
    // These calls swap the two ids on purpose: had they overwritten what was put aside, 3 and 2
    // would come back instead of 2 and 3.
    SelectSetTargets(3, 0);
    SelectSetHover(2);
    EXPECT_EQ(Selected(), posted);
    // Shown again, the saved target and hover come back.
    ManagerShowAgents();
    EXPECT_EQ(SelectGetManualTarget(), 2u);
    EXPECT_EQ(SelectGetHoverAgent(), 3u);
    EXPECT_TRUE(b->TestFlags(AV_FLAG_HOVER));
}

TEST_F(Select, AManualCharacterTargetThatReturnsIsRestored) {
    AddChar(2, 500, 0, ENEMY);
    SelectSetTargets(2, 0);
    // The id leaves the selection with its record, so a getter cannot name an agent that is gone.
    // What is remembered for the return shows only after the id is created again.
    ManagerDestroyAgent(ManagerFindAgent(2));
    EXPECT_EQ(SelectGetManualTarget(), 0u);
    AvAgent * back = AddChar(2, 510, 0, ENEMY);
    // The new record is a different object under the same id, so the targeted flag has to be set
    // again on it; the check of back covers that.
    SelectOnAgentCreated(2);
    EXPECT_EQ(SelectGetManualTarget(), 2u);
    EXPECT_TRUE(back->TestFlags(AV_FLAG_TARGETED));
    // A gadget is not kept pending.
    AddWithModel(5, 100, 0);
    // The same steps with an agent made by AddWithModel: the target goes with its record, but the
    // return under the same id leaves the manual target at 0.
    SelectSetTargets(5, 0);
    ManagerDestroyAgent(ManagerFindAgent(5));
    AddWithModel(5, 100, 0);
    SelectOnAgentCreated(5);
    EXPECT_EQ(SelectGetManualTarget(), 0u);
}

TEST_F(Select, ANewAutoTargetIsStickyForAFifthOfASecond) {
    AddChar(2, 1000, 0, ENEMY);
    // Turning the choice on picks a target at once; no update is needed before the check.
    SelectSetAutoEnabled(1);
    EXPECT_EQ(SelectGetAutoTarget(), 2u);
    // A rival less than 10% better waits until the timer runs out.
    AddChar(3, 950, 0, ENEMY);
    // The rival is at 950 against 1000, which is 5% nearer. No time passes in this update, so the
    // first target holds.
    SelectUpdate(0);
    EXPECT_EQ(SelectGetAutoTarget(), 2u);
    // Three steps of 0.1 make 0.3 seconds, past the 0.2 of SELECT_STICKY_SECONDS, with a step to
    // spare for a choice that runs only every other frame.
    SelectUpdate(0.1f);
    SelectUpdate(0.1f);
    SelectUpdate(0.1f);
    EXPECT_EQ(SelectGetAutoTarget(), 3u);
    // Out of range, none.
    AgentDouble(3).point.x = AgentDouble(2).point.x = 1300;
    // The doubles' points have moved to 1300, beyond SELECT_AUTO_RANGE, but the records learn of
    // it in the manager's update, so that has to come before the selection's.
    ManagerUpdate(0.1f);
    // Two updates, so that one of them falls on a frame in which the choice is made.
    SelectUpdate(0.1f);
    SelectUpdate(0.1f);
    EXPECT_EQ(SelectGetAutoTarget(), 0u);
}

TEST_F(Select, EqualScoresKeepTheEarlierId) {
    // Both points are 1000 from the origin, since 800 and 600 are the sides of a right triangle
    // with that hypotenuse, and they mirror each other about the x axis. Neither distance nor
    // angle from that axis can decide, which leaves the order.
    AddChar(2, 800, 600, ENEMY);
    AddChar(3, 800, -600, ENEMY);
    SelectSetAutoEnabled(1);
    EXPECT_EQ(SelectGetAutoTarget(), 2u);
}

} // namespace

namespace {

// Seeded streams of the calls the game modules make, with ids that have
// records and ids that do not: nothing asserts, and every stored target
// names a record.
TEST_F(Select, SeededCallStreamsKeepTargetsOnRecords) {
    AvMapDoubleSetVisible(true);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        // The stream depends on the seed alone, so a failure that names seed and step can be run
        // again.
        uint32_t state = seed * 2654435761u;
        auto next = [&state] (uint32_t n) {
            state = state * 1664525u + 1013904223u;
            // The low bits of a generator that wraps at a power of two repeat after short cycles,
            // so the lowest eight are dropped before the remainder is taken. n must not be 0.
            return (state >> 8) % n;
        };
        // The hides still open. Hiding can nest, and a show is made only against an earlier hide,
        // so the calls stay balanced.
        int hides = 0;
        for (int step = 0; step < 400; ++step) {
            // Ids run from 1 to 24, few enough that calls often meet both an id with a record and
            // one without. 0 is left out because it stands for no agent.
            const AgentId id = 1 + next(24);
            switch (next(12)) {
                case 0:
                    // A record is added only when the id has none, but the creation notice goes
                    // out either way, so the selection also gets it for an agent it already knows.
                    if (!ManagerFindAgent(id))
                        AddChar(id, (float)next(3000), (float)next(3000), next(2) ? ENEMY : ALLY);
                    SelectOnAgentCreated(id);
                    break;
                case 1:
                    if (AvAgent * record = ManagerFindAgent(id))
                        ManagerDestroyAgent(record);
                    break;
                case 2:
                    // About half the calls give one id as both targets; the others draw the second
                    // id on its own, so one may have a record while the other has none.
                    SelectSetTargets(id, next(2) ? id : 1 + next(24));
                    break;
                case 3:
                    SelectSetHover(id);
                    break;
                case 4:
                    SelectOnAgentChanged(id);
                    break;
                case 5:
                    // The id may have no record; then only the double moves, and a record made
                    // later gets a new point from AddChar.
                    AgentDouble(id).point = { (float)next(3000), (float)next(3000), 0, 0 };
                    ManagerUpdate(0.05f);
                    break;
                case 6:
                    SelectUpdate(0.05f);
                    break;
                case 7:
                    SelectSetAutoEnabled(next(2));
                    break;
                case 8:
                    if (hides && next(2)) {
                        ManagerShowAgents();
                        --hides;
                    } else {
                        ManagerHideAgents();
                        ++hides;
                    }
                    break;
                case 9:
                    ManagerSetFocusAgent(id);
                    break;
                case 10:
                    CycleTargetNext(next(2) ? AV_TYPE_CHAR : SELECT_MASK_AUTO);
                    break;
                case 11: {
                    // The list of models lives for this one draw. The pick that follows uses a
                    // direction of length 1: 0.36 + 0.64.
                    TArray<HGrModel> models;
                    ManagerDraw(0.05f, &models);
                    AvPickAgentRay(AV_TYPE_CHAR, { 0, 0, -20 }, { 0.6f, 0.8f, 0 });
                    break;
                }
            }
            // Checked after each step, not once a stream, so the step in the message is the call
            // that broke the rule.
            for (AgentId target : { SelectGetManualTarget(), SelectGetAutoTarget(), SelectGetHoverAgent() })
                ASSERT_TRUE(!target || ManagerFindAgent(target)) << "step " << step;
        }
        // Closes the hides the stream left open. The counter ends at -1, which does no harm
        // because each seed declares its own.
        while (hides--)
            ManagerShowAgents();
        // The next seed starts without records or targets from this one. After the last seed both
        // modules are left started, as TearDown finds them in the other tests.
        ManagerShutdown();
        SelectInit();
        ManagerInit();
    }
}

} // namespace

namespace {

// The three arts: their layers, modes and animation parameters; any other
// art is refused.
TEST_F(Select, TheSelectionArtsAreGroundOverlaysOfTheRadius) {
    // An art with one layer has 0 as its second flag, which is not compared. The parameters are
    // compared in order, so the order in which the art sets them is part of the expectation.
    const struct {
        unsigned art;
        unsigned layers;
        uint32_t flags[2];
        std::vector<MapOverlayParam> params;
    } cases[] = {
        { 0, 1, { 18, 0 }, { { 0, 6, 0.785398f } } },
        { 1, 2, { 6, 6 }, { { 0, 3, 0.25f }, { 0, 5, 0.333333f }, { 1, 3, 0.25f }, { 1, 5, 0.333333f }, { 1, 4, 1.5f } } },
        { 2, 1, { 2, 0 }, {} },
    };
    for (const auto & c : cases) {
        HMapOverlay art = SelectCreateArt(40, c.art);
        const AvOverlayRecord * o = AvOverlayDoubleGet(art);
        ASSERT_TRUE(o) << c.art;
        EXPECT_FLOAT_EQ(o->halfSize, 40) << c.art;
        ASSERT_EQ(o->layerCount, c.layers) << c.art;
        for (unsigned l = 0; l < c.layers; ++l)
            EXPECT_EQ(o->flags[l], c.flags[l]) << c.art << " " << l;
        ASSERT_EQ(o->params.size(), c.params.size()) << c.art;
        for (size_t i = 0; i < c.params.size(); ++i) {
            EXPECT_EQ(o->params[i].layer, c.params[i].layer) << c.art << " " << i;
            EXPECT_EQ(o->params[i].param, c.params[i].param) << c.art << " " << i;
            EXPECT_FLOAT_EQ(o->params[i].value, c.params[i].value) << c.art << " " << i;
        }
        // Each art belongs to the caller. One left open here would show in the count of overlays
        // at the end.
        HandleClose(art);
    }
    // SELECT_ART is the number of arts, hence the first index that must be refused; the refusal
    // may not leave an overlay behind either.
    EXPECT_EQ(SelectCreateArt(40, SELECT_ART), nullptr);
    EXPECT_EQ(AvOverlayDoubleCount(), 0u);
}

// A record whose selected marker is the pulsing pair in one colour and
// whose hover marker the dashed circle in another.
class CStyled : public CTestRecord {
public:
    explicit CStyled(AgentId agent)
        : CTestRecord(agent) {}
    // The second number of the style is the art: 1 gives the overlay of two layers, 0 that of one
    // layer. The layer count therefore tells the test which marker it sees.
    uint32_t GetMarkerColor (bool selected, AvMarkerStyle * out) override {
        *out = selected ? AvMarkerStyle{ 0xff102030, 1 } : AvMarkerStyle{ 0x80405060, 0 };
        return out->color;
    }
};

// The marker on the ground follows hover and target: the target's marker
// wins over the hover's, each in its style's art and colour, under the
// record as it moves; none while agents are hidden, and none left behind.
TEST_F(Select, TheGroundMarkerShowsTheTargetOverTheHover) {
    AgentDouble(4).point = { 100, 200, 0, 0 };
    auto * record = new CStyled(4);
    ManagerAdd(record);
    enum Marker {
        NONE,
        HOVER,
        TARGET
    };
    enum Step {
        HOVER_ON,
        HOVER_OFF,
        TARGET_ON,
        TARGET_OFF
    };
    // The steps build on each other. In the fifth the target goes while the hover set in the
    // fourth is still on, so the hover's marker must come back without a new hover call.
    const struct {
        Step step;
        Marker marker;
    } cases[] = {
        { HOVER_ON, HOVER },
        { TARGET_ON, TARGET },
        { HOVER_OFF, TARGET },
        { HOVER_ON, TARGET },
        { TARGET_OFF, HOVER },
        { HOVER_OFF, NONE },
        { TARGET_ON, TARGET },
        { TARGET_OFF, NONE },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.step);
        switch (c.step) {
            case HOVER_ON:
                SelectSetHover(4);
                break;
            case HOVER_OFF:
                SelectSetHover(0);
                break;
            case TARGET_ON:
                SelectSetManual(4);
                break;
            case TARGET_OFF:
                SelectSetManual(0);
                break;
        }
        const AvOverlayRecord * o = AvOverlayDoubleGet(record->GetSelectMarker());
        // One overlay at most, even with hover and target both on: the marker is replaced, not
        // stacked.
        EXPECT_EQ(AvOverlayDoubleCount(), c.marker == NONE ? 0u : 1u);
        if (c.marker == NONE) {
            EXPECT_FALSE(o);
            continue;
        }
        ASSERT_TRUE(o);
        const bool selected = c.marker == TARGET;
        EXPECT_EQ(o->layerCount, selected ? 2u : 1u);
        // The colours are given with alpha in the top byte and reach the overlay as red, green,
        // blue, alpha: 0x80405060 becomes 40 50 60 80. Row 0 is the hover's, row 1 the target's.
        const uint8_t rgba[2][4] = { { 0x40, 0x50, 0x60, 0x80 }, { 0x10, 0x20, 0x30, 0xff } };
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_EQ(o->colour[i], rgba[selected][i]) << i;
        EXPECT_EQ(o->position.x, 100);
        EXPECT_EQ(o->position.y, 200);
    }
    // The marker moves with the record.
    SelectSetManual(4);
    AgentDouble(4).point = { 150, 250, 0, 0 };
    // Moving the agent alone does not move the marker; the record carries it along in its update.
    ManagerUpdate(0.1f);
    const AvOverlayRecord * o = AvOverlayDoubleGet(record->GetSelectMarker());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->position.x, 150);
    EXPECT_EQ(o->position.y, 250);
    // Hiding the agents takes the target and its marker; a hover given
    // meanwhile shows none.
    ManagerHideAgents();
    EXPECT_EQ(AvOverlayDoubleCount(), 0u);
    // Set on the record itself, because SelectSetHover changes nothing while agents are hidden and
    // would not reach the code under test.
    record->SetHover(true);
    EXPECT_EQ(AvOverlayDoubleCount(), 0u);
    record->SetHover(false);
    ManagerShowAgents();
    // The destruction of a hovered record closes its marker.
    SelectSetHover(4);
    EXPECT_EQ(AvOverlayDoubleCount(), 1u);
    // The pointer is dead after this, so the last check asks the overlay count instead of the
    // record.
    ManagerDestroyAgent(record);
    EXPECT_EQ(AvOverlayDoubleCount(), 0u);
}

} // namespace

namespace {

// A manual target coming back (its record made again, or the agents shown
// again) is restored but in an outpost, and never a character of a class
// with flag 0x10000.
TEST_F(Select, ReturningTargetsAreNotRestoredInOutpostsNorForFlaggedClasses) {
    // MISSION_MAPS is the kind the cache reports with no map loaded, so that row covers the
    // absence of a known kind.
    const struct {
        unsigned map;
        uint32_t classFlags;
        bool restored;
    } cases[] = {
        { MISSION_MAP_GAME, 0, true },
        { MISSION_MAPS, 0, true },
        { MISSION_MAP_OUTPOST, 0, false },
        { MISSION_MAP_GAME, 0x10000, false },
    };
    for (const auto & c : cases) {
        MissionDoubleSet(c.map, 0, 0);
        // The cache reads the kind when it loads, so the mission double has to be set first.
        AvMapLoad();
        CharCliAgentSetClassFlags(2, c.classFlags);
        AddChar(2, 500, 0, ENEMY);
        SelectSetTargets(2, 0);
        ManagerDestroyAgent(ManagerFindAgent(2));
        AddChar(2, 510, 0, ENEMY);
        SelectOnAgentCreated(2);
        EXPECT_EQ(SelectGetManualTarget() == 2, c.restored) << c.map << " " << c.classFlags;
        // The first route may have left no target. Setting it again gives the second route, hiding
        // and showing, the same start in each case.
        SelectSetTargets(2, 0);
        ManagerHideAgents();
        ManagerShowAgents();
        EXPECT_EQ(SelectGetManualTarget() == 2, c.restored) << c.map << " " << c.classFlags;
        ManagerDestroyAgent(ManagerFindAgent(2));
        // Keeps the destroyed agent from carrying over as a target into the next case, which uses
        // the same id.
        SelectSetTargets(0, 0);
    }
    // Class flags, mission and map cache outlive the fixture's records, so they are put back by
    // hand for the tests that follow.
    CharCliAgentRemove(2);
    MissionDoubleReset();
    AvMapUnload();
}

// The cache takes the kind and the mission's row at the start and forgets
// them at the stop.
TEST(AvMap, TheCacheKeepsTheKindAndTheMissionRow) {
    // The doubles are filled before the load because the cache copies from them only then.
    MissionDoubleSet(MISSION_MAP_OUTPOST, 0, 0);
    MissionDoubleSetMission(42);
    AvMapLoad();
    EXPECT_EQ(AvMapGetKind(), MISSION_MAP_OUTPOST);
    ASSERT_TRUE(AvMapGetMissionRow());
    EXPECT_EQ(AvMapGetMissionRow()->chapter, 42u);
    AvMapUnload();
    EXPECT_EQ(AvMapGetKind(), MISSION_MAPS);
    EXPECT_EQ(AvMapGetMissionRow(), nullptr);
    MissionDoubleReset();
    // A load without a mission is a case of its own: the map counts as loaded, yet there is no
    // row, so users of the row must expect null.
    AvMapLoad();
    EXPECT_EQ(AvMapGetMissionRow(), nullptr);
    AvMapUnload();
}

} // namespace

// The agent view's entry points: the frame and its draw range, the
// cinematic mode, the preference, readers and records without a view,
// damage before the view, and seeded call streams with ids with and
// without records and wild values.
#include "zq/agentview/av.h"

#include "zq/agentview/avchar.h"
#include "zq/agentview/avproj.h"
#include "zq/agentview/avshadow.h"

#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avrecordtest.h"

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charcompass.h"
#include "zq/mission/cli/mcconst.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/agent/agent.h"

#include "base/rtl/exe/filetestutil.h"

#include <cmath>
#include <limits>
#include <random>

using namespace avtest;

namespace {

// A record that draws its model.
class CDrawn : public AvAgent {
public:
    explicit CDrawn(AgentId agent)
        : AvAgent(agent, AV_TYPE_GADGET) {}
    // Returns 0 when told to skip or while no model is set, so ModelUpdate is not reached with an
    // empty handle. Otherwise it returns 1, for the one model it updates into the list.
    unsigned Animate (bool skip, float seconds, TArray<HGrModel> * models) override {
        if (skip || !m_model)
            return 0;
        ModelUpdate(m_model, seconds, models, 0);
        return 1;
    }
};

// Overrides the base fixture's SetUp and TearDown without calling them, so the view is started and
// stopped through its own entry points, AvInitialize and AvShutdown.
class Api : public AgentView {
protected:
    // The posted messages and the doubles' state live outside the fixture, so they are cleared
    // here, or a test could see what the one before it left. The doubles, the map and the camera
    // are set up before AvInitialize, so the view starts in a known world.
    void SetUp () override {
        PostedMsgs().clear();
        AgentDoubleReset();
        ModelDoubleReset();
        AvMapDoubleReset({ 0, 0, 12288, 12288 });
        AvSetCamera({ 0, 0, 0 }, { 1, 0, 0 });
        AvInitialize();
    }
    // The counts are read after AvShutdown, when no model and no display data may be left. A test
    // that takes a model reference must therefore close it before it ends, or it fails here.
    void TearDown () override {
        AvShutdown();
        EXPECT_EQ(ModelLiveCount(), 0u);
        EXPECT_EQ(CharVisCount(), 0u);
    }
    // Places the agent's double before the record is made, so the record finds its position. The
    // record goes to the manager, and the returned pointer is a borrowed one that ends with
    // ManagerDestroyAgent or the shutdown. The handle from ModelCreate is closed at once because
    // the record keeps the model by its own reference.
    AvAgent * AddDrawn (AgentId id, float x, float y) {
        AgentDouble(id).point = { x, y, 0, 0 };
        auto * record = new CDrawn(id);
        ManagerAdd(record);
        HModel model = ModelCreate(BoxFile(), nullptr, 0, nullptr);
        record->SetModel(model);
        HandleClose(model);
        return record;
    }
};

TEST_F(Api, TheFrameAdvancesTheWorldsAndTheDrawNamesTheRecordsRange) {
    AvAgent * r = AddDrawn(2, 100, 100);
    AvUpdate(0);
    EXPECT_EQ(AgentDoubleElapsedMs(), 0);
    // Moving the double alone does not move the record: its position follows with the next
    // AvUpdate, which is why the read comes after it. The quarter of a second reaches the worlds
    // as 250 ms.
    AgentDouble(2).point = { 150, 100, 0, 0 };
    AvUpdate(0.25f);
    EXPECT_EQ(AgentDoubleElapsedMs(), 250);
    EXPECT_EQ(r->GetPosition().x, 150);
    // A projectile in flight draws after the records.
    ASSERT_NE(AvProjectileCreate(BoxFile(), { 0, 0, 0 }, { 1000, 0, 0 }, 1, 0), nullptr);
    AvMapDoubleSetVisible(true);
    TArray<HGrModel> list;
    // Both start at a value the draw would not give, so an AvDraw that left them unwritten would
    // fail the checks below.
    unsigned first = 99, count = 99;
    AvDraw(0.1f, &list, &first, &count);
    EXPECT_EQ(first, 0u);
    EXPECT_GT(count, 0u);
    EXPECT_GT(list.Count(), first + count);
    // The caller owns a reference to each model of the records' range,
    // and the manager one until the next draw, also when the record goes
    // first.
    ManagerDestroyAgent(r);
    // A frame runs between the record's end and the closing of the handles, so the loop below
    // works on models that live by the remaining references alone.
    ManagerUpdate(0.1f);
    for (unsigned i = first; i < first + count; ++i)
        HandleClose(list[i]);
    // With its one record gone the range is empty, so this draw leaves the caller no references to
    // close.
    AvDraw(0.1f, &list, &first, &count);
    EXPECT_EQ(count, 0u);
}

TEST_F(Api, CinematicsHideTheAgentsAndLowerTheShadowDetailUntilLeft) {
    // The detail starts at 3, apart from the 1 a cinematic uses, so that both the lowering and the
    // return can be seen.
    AvSetPref(AV_PREF_SHADOW_DETAIL, 3);
    EXPECT_EQ(AvGetPref(AV_PREF_SHADOW_DETAIL), 3);
    CLogCapture log;
    // Leaving without having entered is logged and changes nothing: the agents stay shown.
    AvLeaveCinematic();
    EXPECT_TRUE(log.Contains("AvLeaveCinematic: not in a cinematic"));
    EXPECT_TRUE(ManagerAgentsShown());
    AvEnterCinematic();
    // The second call is logged and does not nest, so the single leave below ends the cinematic.
    // It must not save the detail again either: it would store the lowered 1, and leaving would
    // then restore 1 where 3 is expected.
    AvEnterCinematic();
    EXPECT_TRUE(log.Contains("AvEnterCinematic: already in a cinematic"));
    EXPECT_TRUE(AvIsCinematic());
    EXPECT_FALSE(ManagerAgentsShown());
    EXPECT_EQ(ShadowGetDetail(), 1);
    AvLeaveCinematic();
    EXPECT_FALSE(AvIsCinematic());
    EXPECT_TRUE(ManagerAgentsShown());
    EXPECT_EQ(ShadowGetDetail(), 3);
    // Only the shadow detail is a preference here.
    AvSetPref(1, 4);
    // The refused preference reads as 0 and not as the 4 just passed, and the 4 does not land in
    // the shadow detail either.
    EXPECT_EQ(AvGetPref(1), 0);
    EXPECT_TRUE(log.Contains("AvSetPref: preference 1 refused"));
    EXPECT_EQ(ShadowGetDetail(), 3);
}

TEST_F(Api, WithoutARecordReadersAnswerForNoneAndCommandsLog) {
    CLogCapture log;
    EXPECT_FALSE(AvValidate(5));
    EXPECT_EQ(AvGetType(5), 0u);
    EXPECT_EQ(AvGetHeight(5), 0);
    // Filled with 9 so that the check shows AvGetDirection writing a zero direction for an unknown
    // agent, and not leaving the caller's values as they were.
    MathVec2 facing = { 9, 9 };
    AvGetDirection(&facing, 5);
    EXPECT_EQ(facing.x, 0);
    AvSetAlpha(5, 10);
    EXPECT_TRUE(log.Contains("AvSetAlpha: agent 5 has no view"));
    // Even a filter with every bit set does not match an agent without a record.
    EXPECT_FALSE(AvFilterTest(5, 0xffffffff));
    EXPECT_EQ(AvGetAllegiance(5), AV_ALLEGIANCE_NONE);
    EXPECT_EQ(AvGetLevel(5), CHAR_LEVEL_UNSET);
    EXPECT_FALSE(AvIsPlayer(5));
    EXPECT_FALSE(AvIsCharKnown(5));
    // A record, and an agent the worlds know.
    AddWithModel(5, 10, 10);
    EXPECT_TRUE(AvValidate(5));
    EXPECT_EQ(AvGetType(5), AV_TYPE_GADGET);
    EXPECT_TRUE(AvFilterTest(5, AV_TYPE_GADGET));
    AvSetAlpha(5, 10);
    EXPECT_EQ(ManagerFindAgent(5)->GetAlpha(), 10);
    AvSetFocusAgent(5);
    EXPECT_EQ(AvGetFocusAgent(), 5u);
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_FOCUS_CHANGED, 5 }));
    // Cycling without a focus finds none, which becomes the manual target.
    AvSetTarget(5);
    EXPECT_EQ(AvGetManualTarget(), 5u);
    // Agent 5 has the wanted type, so the 0 below comes from the missing focus and not from a lack
    // of candidates. The manual target was set to 5 before, which shows that the fruitless search
    // overwrites it.
    AvSetFocusAgent(0);
    EXPECT_EQ(AvTargetNearest(AV_TYPE_GADGET), 0u);
    EXPECT_EQ(AvGetManualTarget(), 0u);
    AvSetTarget(5);
    AvSetHoverAgent(5);
    // Both the manual and the hover target were set just before, so one call is seen to clear the
    // two of them.
    AvClearTargets();
    EXPECT_EQ(AvGetManualTarget(), 0u);
    EXPECT_EQ(AvGetHoverAgent(), 0u);
}

// The professions the character client stores reach the view, which
// tells of them (the attributes window and the name lines hear it); a view
// made again (another map) takes the same professions again.
TEST_F(Api, TheCharacterClientsProfessionsReachTheView) {
    // The test does not write to the view itself: the values go in at the character client and are
    // read back from the view.
    ASSERT_TRUE(CharCliAgentSetProfessions(7, 3, 5));
    uint8_t primary = 0, secondary = 0;
    AvGetProfessions(7, &primary, &secondary);
    EXPECT_EQ(primary, 3);
    EXPECT_EQ(secondary, 5);
    // The whole list is compared, so exactly one message may be posted. The two professions are
    // checked as one number, the primary in the higher byte: 3 * 256 + 5 = 773.
    EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ { UI_MSG_AGENT_PROFESSIONS, 7, 3 << 8 | 5 } }));
    AvShutdown();
    // The display data ended with the first view, so what is read below must come from the second
    // call to the character client, though its values are the same as before.
    AvInitialize();
    ASSERT_TRUE(CharCliAgentSetProfessions(7, 3, 5));
    AvGetProfessions(7, &primary, &secondary);
    EXPECT_EQ(primary, 3);
    EXPECT_EQ(secondary, 5);
    // The character client's state is not part of the fixture's teardown, so the test resets it
    // itself.
    CharCliBuildReset();
}

// The focus on a map marker: the character client must know it; the
// agent's focus goes, the point lies on the ground under the marker and the
// camera hears of it by the marker's record.
TEST_F(Api, TheFocusOnAMarkerTakesItsGroundPointAndDropsTheAgent) {
    MissionDoubleSet(MISSION_MAP_GAME, 3, 0);
    // Agent 5 is the player's own, so the focus on it does not count as viewing another; the flag
    // checks below depend on this.
    MissionDoubleSetPlayerAgent(5);
    // Flat ground at height -30. The number is used nowhere else in the setup, so a focus point
    // with this z must have taken it from the ground.
    AvMapDoubleSetSlope(0, 0, -30);
    AddDrawn(5, 10, 10);
    AvSetFocusAgent(5);
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_FOCUS_CHANGED, 5 }));
    EXPECT_FALSE(ManagerTestFlags(MANAGER_FLAG_VIEWING_OTHER));
    CLogCapture log;
    // The count is kept to show that a refused marker posts nothing; the agent's focus must also
    // survive the refusal.
    const size_t posted = PostedMsgs().size();
    EXPECT_FALSE(AvSetFocusMarker(77));
    EXPECT_FALSE(AvSetFocusMarker(0));
    EXPECT_TRUE(log.Contains("Focus on unknown marker 77 refused"));
    EXPECT_EQ(PostedMsgs().size(), posted);
    EXPECT_EQ(AvGetFocusAgent(), 5u);
    EXPECT_EQ(AvGetFocusMarker(), 0u);

    CharMarker marker = {};
    marker.id = 77;
    marker.x = 400;
    marker.y = 600;
    // The same id 77 that was refused above is accepted once the character client holds the
    // marker.
    ASSERT_TRUE(CharCliMarkerSet(marker));
    EXPECT_TRUE(AvSetFocusMarker(77));
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_FOCUS_MARKER, 77 }));
    EXPECT_EQ(AvGetFocusAgent(), 0u);
    EXPECT_EQ(AvGetFocusMarker(), 77u);
    // A marker is not the player's agent, so the flag goes up with it and comes down again when
    // agent 5 takes the focus back.
    EXPECT_TRUE(ManagerTestFlags(MANAGER_FLAG_VIEWING_OTHER));
    const MathVec3 & point = ManagerGetFocusPoint();
    EXPECT_FLOAT_EQ(point.x, 400);
    EXPECT_FLOAT_EQ(point.y, 600);
    EXPECT_FLOAT_EQ(point.z, -30);
    // An agent takes the focus back from the marker.
    AvSetFocusAgent(5);
    EXPECT_EQ(AvGetFocusMarker(), 0u);
    EXPECT_FALSE(ManagerTestFlags(MANAGER_FLAG_VIEWING_OTHER));
    // The markers belong to the character client and not to the view, so they are removed here, or
    // marker 77 would still be known to a later test.
    CharCliMarkerRemoveAll();
    AvSetFocusAgent(0);
}

TEST_F(Api, DamageBeforeTheViewIsReadBack) {
    // Agent 9 has no view, so the maximum is stored as it comes and the fraction stays at its
    // initial 1.
    AvCharSetStatMax(9, AV_CHAR_STAT_HEALTH, 400);
    AvCharDamage(9, 3, -0.25f, 0, 0);
    // This change is for views only and agent 9 has none, so it is skipped. Health reads 1 - 0.25
    // = 0.75 below; with both changes applied it would read 0.5.
    AvCharStatChange(9, 3, AV_CHAR_STAT_HEALTH, -0.25f, 0, CHAR_STAT_CHANGE_VIEW_ONLY);
    CharStatInfo health = {};
    AvGetHealth(9, &health);
    EXPECT_FLOAT_EQ(health.fraction, 0.75f);
    EXPECT_EQ(health.maximum, 400u);
    AvCharLevelUp(9, 12);
    EXPECT_TRUE(AvIsCharKnown(9));
    EXPECT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_AGENT_LEVEL, 9, 12 }));
    AvCharSetStatus(9, CHAR_STATUS_DEAD);
    AvGetHealth(9, &health);
    EXPECT_EQ(health.fraction, 0);
    EXPECT_EQ(AvGetStatus(9), CHAR_STATUS_DEAD);
    // The reset also takes back the death, so the last check of this test finds the health at 1
    // again.
    AvCharResetData(9);
    EXPECT_EQ(AvGetStatus(9), 0u);
    CLogCapture log;
    AvCharDamage(0, 3, -1, 0, 0);
    // The energy entry refuses the health index. If it took the call, the -1 would empty the
    // health and the final fraction would be 0, not 1.
    AvCharEnergyChange(9, AV_CHAR_STAT_HEALTH, -1);
    EXPECT_TRUE(log.Contains("AvCharDamage: agent 0 refused"));
    EXPECT_TRUE(log.Contains("AvCharEnergyChange: statistic 1 refused"));
    AvGetHealth(9, &health);
    EXPECT_EQ(health.fraction, 1);
}

// A script's scale reaches the record only inside the model's range.
TEST_F(Api, ScalesOutsideTheModelsRangeAreRefused) {
    AvAgent * r = AddWithModel(5, 10, 10);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The cases run in order on one record, so each refused scale must leave the 1.5 of the first
    // case. Both ends of the range are open: 0 and AV_SCALE_MAX (10000) are refused, while 0.01
    // and 9999 are taken.
    const struct {
        float scale;
        float kept;
    } cases[] = { { 1.5f, 1.5f }, { 0, 1.5f }, { -2, 1.5f }, { AV_SCALE_MAX, 1.5f }, { 1e30f, 1.5f }, { inf, 1.5f }, { nan, 1.5f }, { 9999, 9999 }, { 0.01f, 0.01f } };
    CLogCapture log;
    for (const auto & c : cases) {
        AvSetScale(5, c.scale, 0);
        EXPECT_FLOAT_EQ(r->GetScale(), c.kept) << c.scale;
    }
    EXPECT_TRUE(log.Contains("AvSetScale: scale 10000 of agent 5 refused"));
    // The scale 2 is within the range, so this refusal comes from the missing view and has its own
    // log line.
    AvSetScale(6, 2, 0);
    EXPECT_TRUE(log.Contains("AvSetScale: agent 6 has no view"));
}

TEST_F(Api, SeededCallStreamsNeverAssertAndStayBounded) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float wild[] = { 0, -1, 1, 0.5f, 1e30f, -1e30f, inf, -inf, nan };
    // Ids 1 to 3 get records below. 0, 7 and 65535 are within the limit but have no record, and
    // the ids from 65536 on are past it.
    const AgentId ids[] = { 0, 1, 2, 3, 7, 65535, 65536, 0x7fffffff, 0xffffffff };
    for (AgentId id : { 1u, 2u, 3u })
        AddWithModel(id, 100.0f * id, 100);
    CLogCapture log;
    // The seed is fixed and the standard defines this generator's sequence, so a failing step
    // comes up again on each run. The draws are separate statements because their order is part of
    // the stream.
    std::mt19937 random(61);
    for (int step = 0; step < 4000; ++step) {
        const AgentId agent = ids[random() % std::size(ids)];
        const float value = wild[random() % std::size(wild)];
        const uint32_t bits = random();
        CharStatInfo info;
        uint8_t a, b;
        MathVec2 facing;
        MathVec3 velocity;
        // The divisor must match the number of cases: a new case needs a higher one, or it is not
        // reached.
        switch (random() % 28) {
            case 0:
                AvCharDamage(agent, agent, value, bits, bits);
                break;
            case 1:
                // The remainder of 4 also yields the indices 2 and 3, which lie past the two
                // statistics and must be refused.
                AvCharStatChange(agent, 0, bits % 4, value, 0, bits);
                break;
            case 2:
                // Index 0 is given the maximum 0, which resets a statistic, and the others the raw
                // bits. Bits of 6 give index 0 with maximum 0; bits of 7 give index 1 with maximum
                // 7.
                AvCharSetStatMax(agent, bits % 3, bits % 3 ? bits : 0);
                break;
            case 3:
                AvCharStatRates(agent, bits % 3, value, value);
                break;
            case 4:
                AvCharSetStatRate(agent, bits % 3, value);
                break;
            case 5:
                AvCharSetStatCurrent(agent, bits % 3, value);
                break;
            case 6:
                AvCharSetStatus(agent, bits);
                break;
            case 7:
                AvCharChangeStatus(agent, bits, bits & 1);
                break;
            case 8:
                AvCharSetLevel(agent, (uint8_t)bits);
                break;
            case 9:
                AvCharSetProfessions(agent, (uint8_t)bits, (uint8_t)(bits >> 8));
                break;
            case 10:
                AvCharSetTeamColor(agent, (uint8_t)bits);
                break;
            case 11:
                AvCharResetData(agent);
                break;
            case 12:
                AvGetHealth(agent, &info);
                break;
            case 13:
                AvGetProfessions(agent, &a, &b);
                break;
            case 14:
                AvSetTarget(agent);
                break;
            case 15:
                AvSetHoverAgent(agent);
                break;
            case 16:
                AvSetFocusAgent(agent);
                break;
            case 17:
                AvGetDirection(&facing, agent);
                break;
            case 18:
                AvGetVelocity(&velocity, agent);
                break;
            case 19:
                AvSetAlpha(agent, (uint8_t)bits);
                break;
            case 20:
                // The frame time is kept finite and not negative. 1e30 and infinity are not below
                // 10, and a comparison with NaN is false, so these become 0.1; -1 becomes 1.
                AvUpdate(std::fabs(value) < 10 ? std::fabs(value) : 0.1f);
                break;
            case 21:
                AvFilterTest(agent, bits);
                break;
            case 22:
                (bits & 1) ? AvEnterCinematic() : AvLeaveCinematic();
                break;
            case 23:
                AvSetPref(bits % 3, (int)bits);
                break;
            case 24:
                AvSetScale(agent, value, bits);
                break;
            case 25:
                AvSetViewOption(agent, bits);
                break;
            case 26:
                (bits & 1) ? AvGadgetReset(agent) : AvGadgetSetValue(agent, bits);
                break;
            case 27: {
                MathVec3 position;
                AvGetPosition(&position, agent);
                break;
            }
        }
    }
    // Display data only for ids within the agents' limit.
    EXPECT_LE(CharVisCount(), 6u);
    // Six of the nine ids lie below 65536, which is where the bound of six records comes from.
    EXPECT_EQ(CharVisFind(65536), nullptr);
    // Every target stays on a record.
    for (AgentId target : { AvGetManualTarget(), AvGetHoverAgent(), AvGetTarget() })
        EXPECT_TRUE(target == 0 || ManagerFindAgent(target)) << target;
    // The detail must be within 0 to 4 whatever integers AvSetPref was given, and whether or not
    // the stream ended inside a cinematic.
    const int detail = ShadowGetDetail();
    EXPECT_GE(detail, 0);
    EXPECT_LE(detail, 4);
    // Scales stay positive numbers.
    for (AgentId id : { 1u, 2u, 3u }) {
        // The record is used without a null check: no call in the stream destroys one, so the
        // three added at the start must still be there.
        const float scale = ManagerFindAgent(id)->GetScale();
        EXPECT_TRUE(std::isfinite(scale) && scale > 0) << id << " " << scale;
    }
}

} // namespace

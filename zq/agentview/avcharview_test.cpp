#include "zq/agentview/avcharview.h"

#include "zq/agentview/test/avmapdouble.h"
#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avmodeldouble.h"
#include "zq/agentview/test/avoverlaydouble.h"
#include "zq/agentview/test/avrecordtest.h"
#include "zq/agentview/test/avsoundrecord.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avghost.h"
#include "zq/agentview/avselect.h"
#include "zq/agentview/avtrigger.h"
#include "zq/agentview/avutil.h"

#include "zq/const/const.h"
#include "zq/guild/cli/guildcli.h"
#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"

#include "engine/model/mdlapi.h"
#include "engine/model/model.h"
#include "engine/text/text.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charmove.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/chartitle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace avtest;
using IAgentView::CCharData;

namespace {

class CharView : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        MissionDoubleReset();
        CharCliAgentRemoveAll();
    }
    void TearDown () override {
        AgentView::TearDown();
        CharVisShutdown();
        CharCliAgentRemoveAll();
        // The classes the tests gave models have none again.
        for (unsigned cls : { 7u, 8u, 9u })
            (void)CharCliMonsterClassSet(cls, { 0, 0 });
    }
    CCharData * Create (AgentId agent, uint8_t allegiance = 1, uint32_t player = 0) {
        AgentDouble(agent).point = { 100, 100, 0, 0 };
        return CharViewCreate(agent, 7, allegiance, player);
    }
    // The record with the box model (radius 20, height 40).
    CCharData * CreateWithModel (AgentId agent, uint8_t allegiance = 1) {
        CCharData * record = Create(agent, allegiance);
        HModel model = ModelCreate(BoxFile(), nullptr, 0, nullptr);
        record->SetModel(model);
        HandleClose(model);
        return record;
    }
};

TEST_F(CharView, CreationRefusesBadIdsTakenIdsAndAllegiances) {
    Add(9, 0, 0);
    struct {
        AgentId agent;
        uint8_t allegiance;
    } const refused[] = { { 0, 1 }, { AGENT_ID_LIMIT, 1 }, { 0xffffffff, 1 }, { 9, 1 }, { 5, 0 }, { 5, 7 }, { 5, 255 } };
    for (const auto & c : refused) {
        EXPECT_EQ(Create(c.agent, c.allegiance), nullptr) << c.agent << " " << (unsigned)c.allegiance;
        EXPECT_EQ(CharViewFind(c.agent), nullptr);
    }
    // The gadget at 9 is no character view.
    EXPECT_NE(ManagerFindAgent(9), nullptr);
    CCharData * record = Create(5, 6, 44);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(CharViewFind(5), record);
    EXPECT_EQ(record->GetType(), AV_TYPE_CHAR);
    EXPECT_EQ(AvGetPlayerId(5), 44u);
    EXPECT_EQ(AvGetAllegiance(5), 6u);
    EXPECT_EQ(AvGetAllegiance(6), AV_ALLEGIANCE_NONE);
    // A second creation at the id is refused and leaves the first.
    EXPECT_EQ(Create(5, 1), nullptr);
    EXPECT_EQ(CharViewFind(5), record);
}

TEST_F(CharView, TheApiCreatesWithTheCharacterClientsAllegianceAndPosts) {
    ASSERT_TRUE(CharCliAgentSetAllegiance(12, CHAR_ALLEGIANCE_ENEMY));
    AgentDouble(12).point = { 10, 10, 0, 0 };
    AgentDouble(13).point = { 20, 10, 0, 0 };
    AvCreateCharEx(12, 3, 8);
    AvCreateChar(13, 3);
    ASSERT_NE(CharViewFind(12), nullptr);
    EXPECT_EQ(AvGetAllegiance(12), CHAR_ALLEGIANCE_ENEMY);
    EXPECT_EQ(AvGetAllegiance(13), CHAR_ALLEGIANCE_DEFAULT);
    EXPECT_EQ(AvGetPlayerId(12), 8u);
    EXPECT_EQ(AvGetPlayerId(13), 0u);
    // A creation over a record posts nothing.
    AvCreateChar(13, 3);
    AvDestroyChar(12);
    // An agent without a view is posted as destroyed too.
    AvDestroyChar(40);
    EXPECT_EQ(CharViewFind(12), nullptr);
    std::vector<Posted> lifecycle;
    for (const Posted & p : PostedMsgs())
        if (p.msgId == UI_MSG_AGENT_CREATED || p.msgId == UI_MSG_AGENT_DESTROYED)
            lifecycle.push_back(p);
    const std::vector<Posted> expected = { { UI_MSG_AGENT_CREATED, 12 }, { UI_MSG_AGENT_CREATED, 13 }, { UI_MSG_AGENT_DESTROYED, 12 }, { UI_MSG_AGENT_DESTROYED, 40 } };
    EXPECT_EQ(lifecycle, expected);
}

// The henchman test reads the class of a shown character only.
TEST_F(CharView, TheHenchmanClassFlagIsReadForAShownCharacter) {
    CharCliAgentSetClassFlags(5, CHAR_CLASS_FLAG_HENCHMAN);
    CharCliAgentSetClassFlags(6, CHAR_CLASS_FLAG_HERO);
    EXPECT_FALSE(AvTestCharClassFlag(5));
    Create(5);
    Create(6);
    EXPECT_TRUE(AvTestCharClassFlag(5));
    EXPECT_FALSE(AvTestCharClassFlag(6));
    AvDestroyChar(5);
    AvDestroyChar(6);
    EXPECT_FALSE(AvTestCharClassFlag(5));
}

// A character without a primary profession steps, and reads as, its class
// record's profession; only some classes lend it to the steps.
TEST_F(CharView, AClassRecordsProfessionStandsInForAMissingPrimary) {
    const struct {
        uint8_t primary;
        uint32_t classFlags;
        uint8_t classProfession;
        uint8_t step;
        uint8_t shown;
    } cases[] = {
        { 3, 0x2030, 6, 3, 3 },
        { 0, 0x10, 6, 6, 6 },
        { 0, 0x20, 6, 6, 6 },
        { 0, 0x2000, 6, 6, 6 },
        { 0, 0x4, 6, 0, 6 },
        { 0, 0x2030, 0, 0, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << unsigned(c.primary) << " " << c.classFlags);
        ASSERT_TRUE(CharCliAgentSetClassFlags(8, c.classFlags));
        ASSERT_TRUE(CharCliAgentSetClassProfession(8, c.classProfession));
        CCharData * record = Create(8);
        ASSERT_TRUE(record);
        CharVisSetProfessions(8, c.primary, 2);
        EXPECT_EQ(record->StepKind(), c.step);
        uint8_t primary = 99, secondary = 99;
        AvGetProfessions(8, &primary, &secondary);
        EXPECT_EQ(primary, c.shown);
        EXPECT_EQ(secondary, 2);
        ManagerDestroyAgent(record);
        CharCliAgentRemove(8);
    }
}

TEST_F(CharView, DeadAtCreationShowsDeadAtOnce) {
    CharVisSetStatus(5, CHAR_STATUS_DEAD, false);
    CCharData * dead = Create(5);
    CCharData * alive = Create(6);
    EXPECT_TRUE(dead->TestCharFlags(CHAR_FLAG_DEAD));
    EXPECT_TRUE(dead->TestFlags(AV_FLAG_ALIGN_GROUND));
    EXPECT_FALSE(dead->TestCharFlags(CHAR_FLAG_DYING));
    EXPECT_EQ(dead->GetColor(), CHAR_COLOR_DEAD);
    EXPECT_FALSE(alive->TestCharFlags(CHAR_FLAG_DEAD));
    EXPECT_FALSE(alive->TestFlags(AV_FLAG_ALIGN_GROUND));
}

TEST_F(CharView, PartySideViewsKeepTheirDisplayDataOthersStartOver) {
    // The own party lists player 3, henchman agent 5 under kind 1 only
    // when listed says so, and hero agent 5 likewise under kind 2.
    struct {
        unsigned map;
        uint32_t player;
        uint32_t classFlags;
        bool companion;
        int listed; // the party kind listing agent 5 or player 3, -1 none
        bool partySide;
    } const cases[] = {
        { MISSION_MAP_OUTPOST, 3, 0, false, -1, true },
        { MISSION_MAP_OUTPOST, 0, CHAR_CLASS_FLAG_HENCHMAN, false, -1, true },
        { MISSION_MAP_OUTPOST, 0, CHAR_CLASS_FLAG_HERO, false, 2, false },
        { MISSION_MAP_OUTPOST, 0, 0, true, -1, false },
        { MISSION_MAP_GAME, 3, 0, false, 0, true },
        { MISSION_MAP_GAME, 3, 0, false, -1, false },
        { MISSION_MAP_GAME, 0, CHAR_CLASS_FLAG_HENCHMAN, false, 1, true },
        { MISSION_MAP_GAME, 0, CHAR_CLASS_FLAG_HENCHMAN, false, 2, false },
        { MISSION_MAP_GAME, 0, CHAR_CLASS_FLAG_HERO, false, 2, true },
        { MISSION_MAP_GAME, 0, CHAR_CLASS_FLAG_HERO, true, -1, false },
        { MISSION_MAP_GAME, 0, 0, true, -1, true },
        { MISSION_MAP_GAME, 0, 0, false, 1, false },
    };
    for (const auto & c : cases) {
        MissionDoubleReset();
        MissionDoubleSet(c.map, 0, 0);
        if (c.listed >= 0)
            PartyDoubleAdd((unsigned)c.listed, c.listed == 0 ? 3 : 5);
        CharCliAgentSetClassFlags(5, c.classFlags);
        CharCliAgentSetCompanion(5, c.companion);
        CCharData * record = Create(5, 1, c.player);
        EXPECT_EQ(record->TestCharFlags(CHAR_FLAG_PARTY_SIDE), c.partySide);
        CharVisSetStatCurrent(5, AV_CHAR_STAT_HEALTH, 0.25f);
        CharVisChangeStatus(5, 0x4, false);
        AvDestroyChar(5);
        CharStatInfo health;
        CharVisGetStat(5, AV_CHAR_STAT_HEALTH, &health);
        EXPECT_FLOAT_EQ(health.fraction, c.partySide ? 0.25f : 1) << c.map << " " << c.player << " " << c.classFlags;
        EXPECT_EQ(CharVisGetStatus(5), c.partySide ? 0x4u : 0u);
        // The view made again reads what was kept.
        record = Create(5, 1, c.player);
        EXPECT_EQ(CharVisGetStatus(5), c.partySide ? 0x4u : 0u);
        AvDestroyChar(5);
        CharVisReset(5);
        CharCliAgentRemove(5);
    }
}

TEST_F(CharView, AlertCountsOnlyPartySideAndFollowsItsChanges) {
    MissionDoubleSet(MISSION_MAP_GAME, 0, 0);
    PartyDoubleAdd(0, 2);
    CCharData * enemy = Create(5, CHAR_ALLEGIANCE_ENEMY);
    enemy->SetAlert(true);
    EXPECT_FALSE(ManagerIsAlert());
    CCharData * ally = Create(6, 1, 2);
    ally->SetAlert(true);
    ally->SetAlert(true);
    EXPECT_TRUE(ManagerIsAlert());
    ally->SetAlert(false);
    EXPECT_FALSE(ManagerIsAlert());
    // The enemy on alert joins the party side (a companion) and leaves it.
    CharCliAgentSetCompanion(5, true);
    AvCharUpdatePartySideAll();
    EXPECT_TRUE(enemy->TestCharFlags(CHAR_FLAG_PARTY_SIDE));
    EXPECT_TRUE(ManagerIsAlert());
    CharCliAgentSetCompanion(5, false);
    AvCharUpdatePartySide(5);
    EXPECT_FALSE(ManagerIsAlert());
    // A destroyed party-side view on alert gives its count back.
    ally->SetAlert(true);
    EXPECT_TRUE(ManagerIsAlert());
    AvDestroyChar(6);
    EXPECT_FALSE(ManagerIsAlert());
    AvCharUpdatePartySide(77);
}

TEST_F(CharView, ColoursByDeathAllegianceAndOutpostPlayers) {
    struct {
        unsigned map;
        uint8_t allegiance;
        uint32_t player;
        uint32_t self;
        bool dead;
        uint32_t color;
    } const cases[] = {
        { MISSION_MAP_GAME, 1, 0, 0, false, CHAR_COLOR_FRIEND },
        { MISSION_MAP_GAME, 2, 0, 0, false, CHAR_COLOR_FRIEND },
        { MISSION_MAP_GAME, 3, 0, 0, false, CHAR_COLOR_ENEMY },
        { MISSION_MAP_GAME, 6, 0, 0, false, CHAR_COLOR_ALLEGIANCE_6 },
        { MISSION_MAP_GAME, 3, 0, 0, true, CHAR_COLOR_DEAD },
        { MISSION_MAP_GAME, 1, 4, 4, false, CHAR_COLOR_FRIEND },
        { MISSION_MAP_OUTPOST, 1, 4, 4, false, CHAR_COLOR_OUTPOST_SELF },
        { MISSION_MAP_OUTPOST, 1, 4, 9, false, CHAR_COLOR_OUTPOST_PLAYER },
        { MISSION_MAP_OUTPOST, 3, 0, 9, false, CHAR_COLOR_ENEMY },
    };
    for (const auto & c : cases) {
        MissionDoubleSet(c.map, c.self, 0);
        CharVisSetStatus(5, c.dead ? CHAR_STATUS_DEAD : 0, false);
        CCharData * record = Create(5, c.allegiance, c.player);
        EXPECT_EQ(record->GetColor(), c.color) << c.map << " " << (unsigned)c.allegiance << " " << c.player;
        EXPECT_EQ(record->TestCharFlags(CHAR_FLAG_SELF), c.player && c.player == c.self);
        AvMarkerStyle style;
        EXPECT_EQ(record->GetMarkerColor(true, &style), (c.color & 0xffffff) | 0xc0000000);
        EXPECT_EQ(record->GetMarkerColor(false, &style), (c.color & 0xffffff) | 0x60000000);
        EXPECT_EQ(style.art, 1u);
        AvDestroyChar(5);
    }
    // Enemies take the team art on a game map whose mission asks for it.
    MissionDoubleSet(MISSION_MAP_GAME, 0, CHAR_MISSION_FLAG_TEAM_COLORS);
    AvMarkerStyle style;
    Create(5, CHAR_ALLEGIANCE_ENEMY)->GetMarkerColor(false, &style);
    EXPECT_EQ(style.art, 0u);
    Create(6, 1)->GetMarkerColor(false, &style);
    EXPECT_EQ(style.art, 1u);
}

TEST_F(CharView, FadesStopAtTheirTargetAndSetTheOwnAlpha) {
    CCharData * record = Create(5);
    record->Update(0.1f);
    EXPECT_EQ(record->GetAlpha(), 255u);
    EXPECT_FALSE(record->TestFlags(AV_FLAG_OWN_ALPHA));
    record->Fade(0, 500);
    record->Update(0.25f);
    EXPECT_FLOAT_EQ(record->GetFade(), 0.5f);
    EXPECT_EQ(record->GetAlpha(), 128u);
    EXPECT_TRUE(record->TestFlags(AV_FLAG_OWN_ALPHA));
    record->Update(1);
    EXPECT_EQ(record->GetFade(), 0);
    EXPECT_EQ(record->GetAlpha(), 0u);
    // Upward, and at once with 0 milliseconds.
    record->Fade(1, 1000);
    record->Update(0.5f);
    EXPECT_FLOAT_EQ(record->GetFade(), 0.5f);
    record->Update(3);
    EXPECT_EQ(record->GetFade(), 1);
    record->Fade(0.2f, 0);
    EXPECT_FLOAT_EQ(record->GetFade(), 0.2f);
    record->Update(1);
    EXPECT_FLOAT_EQ(record->GetFade(), 0.2f);
    // Targets outside 0..1 are refused.
    for (float bad : { -0.5f, 1.5f, NAN }) {
        record->Fade(bad, 100);
        record->Update(1);
        EXPECT_FLOAT_EQ(record->GetFade(), 0.2f) << bad;
    }
}

TEST_F(CharView, TheStatusBarRefillsForStepsOfAtLeastAHalfPercentOrTo0) {
    CCharData * record = Create(5);
    struct {
        float health;
        float fill;
        unsigned refills;
    } const steps[] = {
        { 1, 1, 0 },
        { 0.998f, 1, 0 },
        { 0.99f, 0.99f, 1 },
        { 0.987f, 0.99f, 1 },
        { 0.5f, 0.5f, 2 },
        { 0.003f, 0.003f, 3 },
        { 0, 0, 4 },
        { 0.003f, 0, 4 },
        // Full and not highlighted: the bar is not shown and left.
        { 1, 0, 4 },
    };
    for (const auto & s : steps) {
        CharVisSetStatCurrent(5, AV_CHAR_STAT_HEALTH, s.health);
        record->Update(0.01f);
        EXPECT_FLOAT_EQ(record->GetBarFill(), s.fill) << s.health;
        EXPECT_EQ(record->GetBarRefills(), s.refills) << s.health;
    }
    // Highlighted, the full bar is rewritten.
    record->SetHover(true);
    record->Update(0.01f);
    EXPECT_FLOAT_EQ(record->GetBarFill(), 1);
    EXPECT_EQ(record->GetBarRefills(), 5u);
    // A dead character's bar is left as it is.
    CharVisSetStatCurrent(5, AV_CHAR_STAT_HEALTH, 0.4f);
    CharVisChangeStatus(5, CHAR_STATUS_DEAD, false);
    record->Update(0.01f);
    EXPECT_EQ(record->GetBarRefills(), 5u);
}

TEST_F(CharView, HitTestsTheBodyAliveAndTheGroundLayerDead) {
    CCharData * alive = CreateWithModel(5);
    CharVisSetStatus(6, CHAR_STATUS_DEAD, false);
    CCharData * dead = CreateWithModel(6);
    ASSERT_GT(alive->GetHeight(), 0);
    const MathVec3 p = alive->GetPosition();
    const float h = alive->GetHeight();
    struct {
        float share; // of the height above the ground
        bool aliveHit;
        bool deadHit;
    } const cases[] = { { 0.5f, true, false }, { 0.75f, true, false }, { 0.1f, false, true }, { 0.9f, false, false } };
    for (const auto & c : cases) {
        const MathVec3 origin = { p.x - 200, p.y, p.z - c.share * h };
        float distance = 1e9f;
        EXPECT_EQ(alive->HitTest(origin, { 1, 0, 0 }, &distance), c.aliveHit) << c.share;
        if (c.aliveHit) {
            EXPECT_NEAR(distance, 200 - alive->GetRadius(), 0.5f);
        }
        distance = 1e9f;
        EXPECT_EQ(dead->HitTest(origin, { 1, 0, 0 }, &distance), c.deadHit) << c.share;
    }
    // Faded out: never hit.
    alive->Fade(0, 0);
    alive->Update(0);
    float distance = 1e9f;
    EXPECT_FALSE(alive->HitTest({ p.x - 200, p.y, p.z - 0.5f * h }, { 1, 0, 0 }, &distance));
}

TEST_F(CharView, FilterTestByKindAllegianceAndDeath) {
    // The allegiances' bits are bits of the view type too (219).
    struct {
        uint8_t allegiance;
        uint32_t player;
        uint32_t classFlags;
        bool dead;
        bool focus;
        uint32_t mask;
        bool accepted;
        float weight;
    } const cases[] = {
        { 1, 0, 0, false, false, 0x1, true, 0 },
        { 2, 0, 0, false, false, 0x1, false, 0 },
        { 3, 0, 0, false, false, 0x8, true, 0 },
        { 3, 0, CHAR_CLASS_FLAG_UNSELECTABLE, false, false, 0x8 | 0x100, false, 0 },
        { 2, 5, 0, false, false, 0x100, true, 0 },
        { 2, 0, CHAR_CLASS_FLAG_HENCHMAN, false, false, 0x20, true, 0 },
        { 1, 0, 0, false, false, 0x1 | 0x40000, false, 0 },
        { 6, 0, 0, false, false, 0x80 | 0x8000000, true, 1 },
        { 1, 0, 0, false, true, 0x1 | 0x2000000, false, 0 },
        { 1, 0, 0, true, false, 0x1, false, 0 },
        { 1, 0, CHAR_CLASS_FLAG_DEAD_SELECTABLE, true, false, 0x1, true, 0 },
        { 1, 0, CHAR_CLASS_FLAG_DEAD_SELECTABLE, true, false, 0x1 | 0x40000, true, 0 },
        { 1, 0, CHAR_CLASS_FLAG_DEAD_SELECTABLE, true, false, 0x1 | 0x800, false, 0 },
        { 3, 0, CHAR_CLASS_FLAG_DEAD_SELECTABLE, true, false, 0x8 | 0x4000000, true, 1 },
    };
    for (const auto & c : cases) {
        CharCliAgentSetClassFlags(5, c.classFlags);
        CharVisSetStatus(5, c.dead ? CHAR_STATUS_DEAD : 0, false);
        CCharData * record = Create(5, c.allegiance, c.player);
        record->SetFocus(c.focus);
        float weight = -1;
        EXPECT_EQ(record->FilterTest(c.mask, &weight) != 0, c.accepted) << (unsigned)c.allegiance << " mask " << std::hex << c.mask;
        EXPECT_EQ(weight, c.weight) << std::hex << c.mask;
        AvDestroyChar(5);
        CharVisReset(5);
    }
    // A dead character with the filtered status bit.
    CharCliAgentSetClassFlags(5, CHAR_CLASS_FLAG_DEAD_SELECTABLE);
    CharVisSetStatus(5, CHAR_STATUS_DEAD | CHAR_STATUS_FILTERED, false);
    CCharData * record = Create(5);
    EXPECT_NE(record->FilterTest(0x1, nullptr), 0u);
    EXPECT_EQ(record->FilterTest(0x1 | 0x20000, nullptr), 0u);
}

TEST_F(CharView, TheHandsSetTheWeaponKindAndSound) {
    CCharData * record = Create(5);
    EXPECT_EQ(record->GetWeaponKind(), 0u);
    EXPECT_EQ(record->GetMainHand().type, CHAR_ITEM_TYPE_NONE);
    // Off-hand 24 with main 22 keeps kind 7 and the item's own sound.
    record->SetItems({ 100, 22, false, 12 }, { 101, 24, false, 0 });
    EXPECT_EQ(record->GetWeaponKind(), 7u);
    EXPECT_EQ(record->GetWeaponSound(), 12u);
    EXPECT_EQ(record->GetOffHand().item, 101u);
    record->SetItems({ 100, 2, false, 0 }, { 101, 24, false, 0 });
    EXPECT_EQ(record->GetWeaponKind(), 1u);
    EXPECT_EQ(record->GetWeaponSound(), 2u);
    // A hand with item 0 is empty whatever its type says.
    record->SetItems({ 0, 2, false, 0 }, { 0, 24, false, 0 });
    EXPECT_EQ(record->GetWeaponKind(), 0u);
    EXPECT_EQ(record->GetMainHand().type, CHAR_ITEM_TYPE_NONE);
    EXPECT_EQ(record->GetOffHand().type, CHAR_ITEM_TYPE_NONE);
}

// A standing character whose hands change weapon kind plays its idle again
// in the new kind's sequence.
TEST_F(CharView, ANewWeaponKindPlaysTheIdleInItsOwnSequence) {
    const uint32_t bare = SeqExtendId(0x33e46f23, 'u');
    const uint32_t sword = SeqExtendId(0x33e46f23, CharWeaponLetter(2));
    TestModel look;
    look.sequences = { { bare, 1 }, { sword, 1 } };
    std::sort(look.sequences.begin(), look.sequences.end(), [] (const TestSequence & a, const TestSequence & b) { return a.id < b.id; });
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    CCharData * record = Create(5);
    ASSERT_TRUE(record->GetModel());
    ASSERT_EQ(record->GetActionAnimation(), 2u);
    EXPECT_EQ(record->GetActionSequence(), bare);
    record->SetItems({ 100, 2, false, 0 }, CHAR_HAND_EMPTY);
    EXPECT_EQ(record->GetActionSequence(), sword);
    record->SetItems(CHAR_HAND_EMPTY, CHAR_HAND_EMPTY);
    EXPECT_EQ(record->GetActionSequence(), bare);
}

TEST_F(CharView, AttackDurationsWithoutAnIntervalTakeTheSequencesLength) {
    CCharData * record = Create(5);
    // Unset: the sequence's length, never 0 by an unset interval.
    EXPECT_FLOAT_EQ(record->AttackDuration(0.8f, false), 0.8f);
    EXPECT_FLOAT_EQ(record->AttackDuration(0.8f, true), 1.0f);
    EXPECT_FLOAT_EQ(record->AttackDuration(-1, false), 0);
    // Values that are not positive numbers are refused and leave the last.
    const float refused[] = { 0, -1, NAN, INFINITY };
    for (float v : refused) {
        record->SetAttackInterval(v);
        record->SetAttackModifier(v);
        EXPECT_FLOAT_EQ(record->AttackDuration(0.8f, false), 0.8f) << v;
    }
    record->SetAttackInterval(1.5f);
    EXPECT_FLOAT_EQ(record->AttackDuration(0.8f, false), 1.5f);
    record->SetAttackModifier(0.5f);
    EXPECT_FLOAT_EQ(record->AttackDuration(0.8f, false), 0.75f);
    EXPECT_FLOAT_EQ(record->AttackDuration(0.8f, true), 0.9375f);
    for (float v : refused) {
        record->SetAttackInterval(v);
        record->SetAttackModifier(v);
    }
    EXPECT_FLOAT_EQ(record->AttackDuration(0.8f, false), 0.75f);
}

// Seeded streams of the entry points with ids with and without records,
// taken ones, ids past the limit and wild values: nothing asserts, the
// tables stay bounded by the ids used and the alert count matches the
// party-side characters on alert.
TEST_F(CharView, SeededCallStreamsKeepTheRecordsConsistent) {
    const AgentId ids[] = { 0, 1, 2, 3, 4, 5, 17, 40, AGENT_ID_LIMIT - 1, AGENT_ID_LIMIT, 0xffffffff };
    const float wild[] = { 0, 1, -1, 0.5f, 2, NAN, INFINITY, -INFINITY, 1e30f, -1e-30f };
    for (uint32_t seed : { 1u, 2u, 3u }) {
        std::mt19937 rng(seed);
        auto pick = [&] (unsigned n) { return (unsigned)(rng() % n); };
        MissionDoubleSet(pick(3), pick(3), pick(2) ? CHAR_MISSION_FLAG_TEAM_COLORS : 0);
        for (unsigned step = 0; step < 3000; ++step) {
            const AgentId id = ids[pick(std::size(ids))];
            const float f = wild[pick(std::size(wild))];
            if (id < AGENT_ID_LIMIT)
                AgentDouble(id).point = { (float)pick(1000), (float)pick(1000), 0, 0 };
            CCharData * record = CharViewFind(id);
            switch (pick(14)) {
                case 0:
                case 1:
                    CharCliAgentSetAllegiance(id, (uint8_t)pick(9));
                    AvCreateCharEx(id, pick(5), pick(3));
                    break;
                case 2:
                    AvDestroyChar(id);
                    break;
                case 3:
                    CharCliAgentSetClassFlags(id, (uint32_t)rng());
                    CharCliAgentSetCompanion(id, pick(2));
                    AvCharUpdatePartySide(id);
                    break;
                case 4:
                    AvCharUpdatePartySideAll();
                    break;
                case 5:
                    AvCharSetStatus(id, (uint32_t)rng());
                    break;
                case 6:
                    AvCharDamage(id, 0, f, 0, pick(4));
                    break;
                case 7:
                    AvCharSetStatCurrent(id, pick(3), f);
                    break;
                case 8:
                    if (record)
                        record->Fade(f, pick(3) * 500);
                    break;
                case 9:
                    if (record)
                        record->SetAlert(pick(2));
                    break;
                case 10:
                    if (record) {
                        record->SetAttackInterval(f);
                        record->SetAttackModifier(wild[pick(std::size(wild))]);
                        const float d = record->AttackDuration(f, pick(2));
                        EXPECT_TRUE(!(d < 0)) << d;
                    }
                    break;
                case 11:
                    if (record)
                        record->SetItems({ (uint16_t)rng(), (uint8_t)rng(), (bool)pick(2), (uint8_t)rng() }, { (uint16_t)pick(3), (uint8_t)rng(), false, 0 });
                    break;
                case 12:
                    if (record) {
                        float weight = 0;
                        record->FilterTest((uint32_t)rng(), &weight);
                        EXPECT_TRUE(weight == 0 || weight == 1);
                        float distance = 1e9f;
                        record->HitTest({ 0, 0, -10 }, { 1, 0.5f, 0 }, &distance);
                        record->SetFocus(pick(2));
                    }
                    break;
                default:
                    ManagerUpdate(0.016f);
                    break;
            }
        }
        // Bounded by the ids that can hold a view or display data.
        EXPECT_LE(ManagerGetCount(), AGENT_ID_LIMIT);
        EXPECT_LE(CharVisCount(), std::size(ids) - 2);
        bool alert = false;
        for (AgentId id : ids)
            if (const CCharData * r = CharViewFind(id)) {
                alert = alert || (r->TestCharFlags(CHAR_FLAG_ALERT) && r->TestCharFlags(CHAR_FLAG_PARTY_SIDE));
                EXPECT_GE(r->GetAllegiance(), CHAR_ALLEGIANCE_FIRST);
                EXPECT_LE(r->GetAllegiance(), CHAR_ALLEGIANCE_LAST);
                const float fade = r->GetFade();
                EXPECT_TRUE(fade >= 0 && fade <= 1) << fade;
            }
        EXPECT_EQ(ManagerIsAlert(), alert) << seed;
        for (AgentId id : ids)
            AvDestroyChar(id);
        EXPECT_FALSE(ManagerIsAlert());
        EXPECT_EQ(ManagerGetCount(), 0u);
    }
}

TEST_F(CharView, WaterFlagsFollowTheDepthBelowTheSurface) {
    AvMapDoubleSetSlope(0, 0, 100);
    CCharData * record = Create(5);
    // A move places the record on the ground (1 unit above it: z 99).
    AgentDouble(5).point = { 150, 100, 0, 0 };
    struct {
        float water;
        bool in;
        bool deep;
    } const cases[] = { { 200, false, false }, { 98.5f, true, false }, { 75, true, false }, { 74.5f, true, true }, { 0, true, true }, { 99, false, false }, { 98.9f, true, false } };
    for (const auto & c : cases) {
        AvMapDoubleSetWaterLevel(c.water);
        record->Update(0.016f);
        EXPECT_EQ(record->TestCharFlags(CHAR_FLAG_IN_WATER), c.in) << c.water << " z " << record->GetPosition().z;
        EXPECT_EQ(record->TestCharFlags(CHAR_FLAG_DEEP_WATER), c.deep) << c.water;
    }
}

TEST_F(CharView, AFocusCharacterHandsTheManagerItsPosition) {
    CCharData * record = Create(5);
    AgentDouble(5).point = { 300, 400, 0, 0 };
    record->Update(0.1f);
    EXPECT_NE(ManagerGetFocusPoint().x, 300);
    record->SetFocus(true);
    record->Update(0.1f);
    EXPECT_EQ(ManagerGetFocusPoint().x, 300);
    EXPECT_EQ(ManagerGetFocusPoint().y, 400);
}

} // namespace

namespace {

TEST_F(CharView, TheNameTagIsTheCharacterClientsNameInItsColour) {
    ASSERT_TRUE(CharCliAgentSetName(5, L"Ayla"));
    // Names are coded texts: a plain literal in a string of the game's.
    const std::wstring grawl = TextEncodeFormat(100, 8, L"Grawl", 0);
    ASSERT_TRUE(TextValidateCoded(grawl.c_str()));
    ASSERT_TRUE(CharCliAgentSetName(6, grawl.c_str()));
    ASSERT_TRUE(CharCliAgentSetName(8, L"Tomas"));
    CCharData * ally = Create(5);
    CCharData * enemy = Create(6, CHAR_ALLEGIANCE_ENEMY);
    CCharData * player = Create(8, 1, 44);
    CCharData * nameless = Create(7);
    AvTagInfo name, title = { L"x", 1, 1, 1, 1 };
    ally->GetNameInfo(&name, &title);
    EXPECT_STREQ(name.text, L"Ayla");
    EXPECT_EQ(name.style, 0u);
    EXPECT_EQ(name.color, CHAR_COLOR_FRIEND);
    EXPECT_EQ(name.nearbyColor, (CHAR_COLOR_FRIEND & 0x00ffffff) | 0xc0000000);
    EXPECT_EQ(title.text, nullptr);
    enemy->GetNameInfo(&name, nullptr);
    EXPECT_EQ(name.text, grawl);
    EXPECT_EQ(name.color, CHAR_COLOR_ENEMY);
    nameless->GetNameInfo(&name, &title);
    EXPECT_EQ(name.text, nullptr);
    // Dead: a monster is named as dead, a player keeps the name.
    CharVisSetStatus(6, CHAR_STATUS_DEAD, false);
    CharVisSetStatus(8, CHAR_STATUS_DEAD, false);
    enemy->GetNameInfo(&name, nullptr);
    ASSERT_NE(name.text, nullptr);
    EXPECT_TRUE(TextValidateCoded(name.text));
    // The dead name's string holds the name as its coded parameter.
    EXPECT_NE(std::wstring(name.text), grawl);
    EXPECT_NE(std::wstring(name.text).find(grawl.substr(1, grawl.size() - 2)), std::wstring::npos);
    EXPECT_EQ(name.color, CHAR_COLOR_DEAD);
    player->GetNameInfo(&name, nullptr);
    EXPECT_STREQ(name.text, L"Tomas");
}

// A change of the character's name reaches its shown tag at once: the new
// name as an update, a name gone hides the tag, and a name again shows it.
TEST_F(CharView, ARenameReachesTheShownTagAtOnce) {
    const std::wstring ayla = TextEncodeFormat(8, 7, L"Ayla", 0), bryn = TextEncodeFormat(8, 7, L"Bryn", 0);
    ASSERT_TRUE(CharCliAgentSetName(5, ayla.c_str()));
    CCharData * record = Create(5);
    ASSERT_TRUE(record);
    record->SetTargeted(true);
    ASSERT_EQ(PostedMsgs().back(), (Posted{ UI_MSG_AGENT_TAG_SHOW, AV_TAG_KIND_TARGETED }));
    const struct {
        const wchar_t * name;
        Posted posted;
    } steps[] = {
        { bryn.c_str(), { UI_MSG_AGENT_TAG_UPDATE, AV_TAG_KIND_TARGETED } },
        { nullptr, { UI_MSG_AGENT_TAG_HIDE, 5 } },
        { ayla.c_str(), { UI_MSG_AGENT_TAG_SHOW, AV_TAG_KIND_TARGETED } },
    };
    for (const auto & step : steps) {
        ASSERT_TRUE(CharCliAgentSetName(5, step.name));
        PostedMsgs().clear();
        AvCharRefreshName(5);
        EXPECT_EQ(PostedMsgs(), (std::vector<Posted>{ step.posted }));
    }
}

// A player's name is the server's: the tag, which is marked-up text, shows
// it as its characters, so a name of markup draws no colour and no link.
TEST_F(CharView, APlayersNameReachesTheTagAsItsCharacters) {
    const struct {
        const wchar_t * name;
        const wchar_t * quoted;
    } cases[] = {
        { L"<c=#ff0000>RED</c>", L"<quote=18><c=#ff0000>RED</c>" },
        { L"<a=1>click</a>", L"<quote=14><a=1>click</a>" },
        { L"<quote=99>x", L"<quote=11><quote=99>x" },
        { L"Tomas", L"<quote=5>Tomas" },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.quoted);
        ASSERT_TRUE(CharCliPlayerAdd(44, 8, c.name));
        ASSERT_TRUE(CharCliAgentSetName(8, TextEncodeFormat(8, 7, c.name, 0)));
        CCharData * player = Create(8, 1, 44);
        ASSERT_TRUE(player);
        AvTagInfo name;
        player->GetNameInfo(&name, nullptr);
        ASSERT_TRUE(name.text);
        EXPECT_TRUE(TextValidateCoded(name.text));
        EXPECT_EQ(std::wstring(name.text), std::wstring(TextEncodeFormat(8, 7, c.quoted, 0)));
        ManagerDestroyAgent(player);
        CharCliPlayerRemoveRecord(44);
    }
}

} // namespace

namespace {

// The focus moves the character's focus flag from the old record to the
// new one, and says whether the camera follows another than the own
// character.
TEST_F(CharView, TheFocusFlagFollowsTheFocusAgent) {
    MissionDoubleSet(MISSION_MAP_GAME, 3, 0);
    MissionDoubleSetPlayerAgent(5);
    CCharData * own = Create(5);
    CCharData * other = Create(6);
    Add(9, 0, 0);
    const struct {
        AgentId focus;
        bool ownFocus, otherFocus, viewingOther;
    } cases[] = {
        { 5, true, false, false },
        { 6, false, true, true },
        { 9, false, false, true },
        { 0, false, false, true },
        { 5, true, false, false },
    };
    for (const auto & c : cases) {
        ManagerSetFocusAgent(c.focus);
        EXPECT_EQ(own->TestCharFlags(CHAR_FLAG_FOCUS), c.ownFocus) << c.focus;
        EXPECT_EQ(other->TestCharFlags(CHAR_FLAG_FOCUS), c.otherFocus) << c.focus;
        EXPECT_EQ(ManagerTestFlags(MANAGER_FLAG_VIEWING_OTHER), c.viewingOther) << c.focus;
    }
    ManagerSetFocusAgent(0);
}

} // namespace

namespace {

// A player's name carries its guild's tag when the guild client knows the
// guild and its tag: in outposts in the words for this client's guild or
// for an allied guild (entry value above 1), else in the general ones;
// this client's own character goes without it when the tag is hidden.
TEST_F(CharView, APlayersNameCarriesItsGuildsTag) {
    // The game's context holds the guild client's records.
    PropContext * previous = PropContextGet();
    PropContext * context = PropContextCreate(0);
    ASSERT_TRUE(context);
    PropContextSet(context);
    GuildContext * g = GuildCliContext();
    ASSERT_TRUE(g);
    GuildClient::Guild own = {}, ally = {}, other = {}, tagless = {};
    own.index = 2;
    ally.index = 3;
    other.index = 4;
    tagless.index = 5;
    StrCopy(own.tag, L"OWN", 5);
    StrCopy(ally.tag, L"ALY", 5);
    StrCopy(other.tag, L"OTH", 5);
    GuildAllianceEntry allyEntry = { 3, 2, 0, {} };
    GuildAllianceEntry otherEntry = { 4, 1, 0, {} };
    for (GuildClient::Guild * r : { &own, &ally, &other, &tagless }) {
        while (g->guilds.Count() <= r->index)
            g->guilds.ArrayAdd(nullptr);
        g->guilds[r->index] = r;
    }
    g->allianceList.ArrayAdd(&allyEntry);
    g->allianceList.ArrayAdd(&otherEntry);
    g->guildIndex = 2;

    ASSERT_TRUE(CharCliAgentSetName(8, L"Tomas"));
    ASSERT_TRUE(CharCliAgentSetName(9, L"Mira"));
    const std::wstring tomas = L"Tomas";
    // The tag reaches the line as its characters (one quoted run).
    auto tagged = [] (uint32_t textId, const wchar_t tag[]) { return std::wstring(TextEncodeFormat(textId, 10, L"Tomas", 7, (L"<quote=3>" + std::wstring(tag)).c_str(), 0)); };
    const struct {
        unsigned map;
        uint16_t guild;
        bool self, hidden;
        std::wstring expected;
    } cases[] = {
        { MISSION_MAP_GAME, 2, false, false, tagged(CHAR_TEXT_NAME_TAG, L"OWN") },
        { MISSION_MAP_OUTPOST, 2, false, false, tagged(CHAR_TEXT_NAME_OWN_GUILD_TAG, L"OWN") },
        { MISSION_MAP_OUTPOST, 3, false, false, tagged(CHAR_TEXT_NAME_ALLY_TAG, L"ALY") },
        { MISSION_MAP_OUTPOST, 4, false, false, tagged(CHAR_TEXT_NAME_TAG, L"OTH") },
        { MISSION_MAP_GAME, 3, false, false, tagged(CHAR_TEXT_NAME_TAG, L"ALY") },
        { MISSION_MAP_GAME, 5, false, false, tomas }, // no tag
        { MISSION_MAP_GAME, 6, false, false, tomas }, // an unknown guild
        { MISSION_MAP_GAME, 0, false, false, tomas }, // none (not the own)
        { MISSION_MAP_GAME, 4, true, true, tomas },
        { MISSION_MAP_GAME, 4, true, false, tagged(CHAR_TEXT_NAME_TAG, L"OTH") },
        { MISSION_MAP_GAME, 4, false, true, tagged(CHAR_TEXT_NAME_TAG, L"OTH") },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.map << " " << c.guild << " " << c.self << " " << c.hidden);
        MissionDoubleSet(c.map, c.self ? 44 : 45, 0);
        CharCliSetOwnTagHidden(c.hidden);
        CCharData * player = Create(8, 1, 44);
        ASSERT_TRUE(player);
        CharVisSetGuild(8, c.guild);
        AvTagInfo name;
        player->GetNameInfo(&name, nullptr);
        ASSERT_TRUE(name.text);
        EXPECT_EQ(std::wstring(name.text), c.expected);
        ManagerDestroyAgent(player);
    }
    // A character that is no player's goes without a tag.
    MissionDoubleSet(MISSION_MAP_GAME, 45, 0);
    CCharData * monster = Create(9);
    CharVisSetGuild(9, 2);
    AvTagInfo name;
    monster->GetNameInfo(&name, nullptr);
    EXPECT_STREQ(name.text, L"Mira");

    CharCliSetOwnTagHidden(false);
    g->guildIndex = 0;
    g->allianceList.ArraySetCount(0);
    for (unsigned i = 0; i < g->guilds.Count(); ++i)
        g->guilds[i] = nullptr;
    g->guilds.ArraySetCount(0);
    ManagerDestroyAgent(monster);
    PropContextDestroy(context);
    PropContextSet(previous);
}

// In outposts a player shows the title it displays, in the form its
// appearance's sex field picks and with its rank, in the name's colour at
// three quarters; elsewhere, without a shown title or a known tier, and
// for a character that is no player's, no title shows.
TEST_F(CharView, APlayerShowsItsTitleInOutposts) {
    const std::wstring he = TextEncodeFormat(1, 7, L"he", 0), she = TextEncodeFormat(1, 7, L"she", 0), he3 = TextEncodeFormat(1, 7, L"he 3", 0), she3 = TextEncodeFormat(1, 7, L"she 3", 0);
    ASSERT_TRUE(CharCliTitleTierSet(6, { 0, 3, { he.c_str(), she.c_str() }, { he3.c_str(), she3.c_str() } }));
    ASSERT_TRUE(CharCliAgentSetName(8, L"Tomas"));
    const struct {
        unsigned map;
        uint32_t player, tier, appearance;
        const wchar_t * title;
    } cases[] = {
        { MISSION_MAP_OUTPOST, 44, 6, CharCliAppearancePack(CHAR_APPEARANCE_SEX, 1), she3.c_str() },
        { MISSION_MAP_OUTPOST, 44, 6, CharCliAppearancePack(CHAR_APPEARANCE_PROFESSION, 3), he3.c_str() },
        { MISSION_MAP_GAME, 44, 6, 0, nullptr },
        { MISSION_MAP_OUTPOST, 44, 0, 0, nullptr }, // shows none
        { MISSION_MAP_OUTPOST, 44, 7, 0, nullptr }, // a tier never named
        { MISSION_MAP_OUTPOST, 0, 6, 0, nullptr }, // no player's
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.map << " " << c.player << " " << c.tier);
        MissionDoubleSet(c.map, 45, 0);
        if (c.player) {
            ASSERT_TRUE(CharCliPlayerSetRecord({ c.player, c.appearance, c.tier }));
        }
        CCharData * record = Create(8, 1, c.player);
        ASSERT_TRUE(record);
        AvTagInfo name, title;
        record->GetNameInfo(&name, &title);
        if (!c.title) {
            EXPECT_EQ(title.text, nullptr);
        } else {
            ASSERT_TRUE(title.text);
            EXPECT_EQ(std::wstring(title.text), c.title);
            // The outpost player's 0xff6060ff at three quarters.
            EXPECT_EQ(name.color, CHAR_COLOR_OUTPOST_PLAYER);
            EXPECT_EQ(title.color, 0xff4848bfu);
            EXPECT_EQ(title.nearbyColor, 0xc04848bfu);
        }
        ManagerDestroyAgent(record);
    }
    CharCliPlayerRemoveAllRecords();
    CharCliTitleTierRemoveAll();
}

// The status reaches a view as an effect: the stored word changes at once,
// the view shows and posts it at its next update. A death drops the
// selection (not an ally's), lets the weapons of a character that is no
// player's fall and shows the character dead once its queue drained; a
// resurrection takes the hands' items back (an unknown off-hand item
// skipped) and posts for the focus character.
TEST_F(CharView, DeathAndResurrectionComeWithTheStatusEffect) {
    // The status and focus messages among the posts.
    auto statusPosts = [] {
        std::vector<Posted> out;
        for (const Posted & p : PostedMsgs())
            if (p.msgId == UI_MSG_AGENT_EFFECT_FLAGS || p.msgId == UI_MSG_FOCUS_DIED || p.msgId == UI_MSG_FOCUS_RESURRECTED)
                out.push_back(p);
        return out;
    };
    const struct {
        uint8_t allegiance;
        uint32_t player;
        bool focus;
    } cases[] = {
        { CHAR_ALLEGIANCE_ENEMY, 0, false },
        { CHAR_ALLEGIANCE_ALLY, 0, true },
        { CHAR_ALLEGIANCE_ENEMY, 44, false },
    };
    ItemCliSetData(300, { 1, 22, 0, 0, 0, 0 });
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.allegiance << " " << c.player);
        CCharData * record = Create(8, c.allegiance, c.player);
        ASSERT_TRUE(record);
        ASSERT_TRUE(CharCliAgentSetHandItem(8, 0, 300));
        ASSERT_TRUE(CharCliAgentSetHandItem(8, 1, 301)); // unknown to the item client
        record->SetItems({ 300, 22, false, 0 }, CHAR_HAND_EMPTY);
        SelectSetTargets(8, 0);
        if (c.focus)
            AvSetFocusAgent(8);
        PostedMsgs().clear();

        AvCharChangeStatus(8, CHAR_STATUS_DEAD, true);
        EXPECT_EQ(CharVisGetStatus(8), CHAR_STATUS_DEAD);
        EXPECT_EQ(record->GetEffectCount(), 1u);
        EXPECT_TRUE(statusPosts().empty());
        record->Update(0.01f);
        EXPECT_EQ(record->GetEffectCount(), 0u);
        EXPECT_EQ(record->GetViewStatus(), CHAR_STATUS_DEAD);
        EXPECT_TRUE(record->TestCharFlags(CHAR_FLAG_DEAD));
        EXPECT_FALSE(record->TestCharFlags(CHAR_FLAG_DYING));
        EXPECT_TRUE(record->TestFlags(AV_FLAG_ALIGN_GROUND));
        EXPECT_EQ(SelectGetManualTarget(), c.allegiance == CHAR_ALLEGIANCE_ALLY ? 8u : 0u);
        EXPECT_EQ(record->GetMainHand().item, c.player ? 300u : 0u);
        std::vector<Posted> died = { { UI_MSG_AGENT_EFFECT_FLAGS, 8, 0x10 << 16 | 0x10 } };
        if (c.focus)
            died.push_back({ UI_MSG_FOCUS_DIED, 8 });
        EXPECT_EQ(statusPosts(), died);

        // The same status again changes nothing.
        PostedMsgs().clear();
        AvCharChangeStatus(8, CHAR_STATUS_DEAD, true);
        record->Update(0.01f);
        EXPECT_TRUE(statusPosts().empty());

        PostedMsgs().clear();
        AvCharSetStatus(8, 0);
        // A set shows alive at once, and the rest at the update.
        EXPECT_FALSE(record->TestCharFlags(CHAR_FLAG_DEAD));
        record->Update(0.01f);
        EXPECT_FALSE(record->TestFlags(AV_FLAG_ALIGN_GROUND));
        EXPECT_EQ(record->GetViewStatus(), 0u);
        EXPECT_EQ(record->GetMainHand().item, 300u);
        EXPECT_EQ(record->GetOffHand().item, 0u);
        std::vector<Posted> risen = { { UI_MSG_AGENT_EFFECT_FLAGS, 8, 0x10 } };
        if (c.focus)
            risen.insert(risen.begin(), { UI_MSG_FOCUS_RESURRECTED, 8 });
        EXPECT_EQ(statusPosts(), risen);
        AvSetFocusAgent(0);
        SelectSetTargets(0, 0);
        ManagerDestroyAgent(record);
    }
    ItemCliRemoveAllData();
}

// A view's effect queue stays bounded: past its limit the oldest applies
// at once, and the last status is the one shown.
TEST_F(CharView, TheEffectQueueAppliesItsOldestWhenFull) {
    CCharData * record = Create(8);
    ASSERT_TRUE(record);
    for (uint32_t i = 1; i <= CHAR_EFFECTS_MAX + 40; ++i)
        AvCharChangeStatus(8, i << 16, false);
    EXPECT_EQ(record->GetEffectCount(), CHAR_EFFECTS_MAX);
    EXPECT_EQ(record->GetViewStatus(), 40u << 16);
    record->Flush();
    EXPECT_EQ(record->GetEffectCount(), 0u);
    EXPECT_EQ(record->GetViewStatus(), (CHAR_EFFECTS_MAX + 40) << 16);
    ManagerDestroyAgent(record);
}

// A step's ground kind picks the focus character's splash: the map's
// surface on land, the water's kinds (no splash) in the water except on
// the mission whose water makes no steps; other characters splash not.
TEST_F(CharView, AFootstepSplashesByItsGroundKindForTheFocusOnly) {
    auto IdPath = [] (FileId id) {
        wchar_t path[FILE_ID_PATH_CHARS];
        FileMakeIdPath(id, path);
        return std::wstring(path);
    };
    for (FileId file : { 9167u, 51367u, 74041u, 153614u })
        ModelFileStoreAt(file, {});
    const struct {
        uint32_t surface;
        float water; // the level; the character stands at z 0
        unsigned mission;
        bool focus;
        FileId splash;
    } cases[] = {
        { 4, 100, 1, true, 9167 },
        { 44, 100, 1, true, 51367 },
        { 24, 100, 1, true, 74041 },
        { 48, 100, 1, true, 153614 },
        { 8, 100, 1, true, 0 },
        { 4, 100, 1, false, 0 },
        { 4, -10, 1, true, 0 }, // shallow water
        { 4, -30, 1, true, 0 }, // deep
        { 4, -10, CHAR_MISSION_DRY_WATER, true, 9167 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.surface << " " << c.water << " " << c.mission << " " << c.focus);
        AvMapDoubleReset({ 0, 0, 12288, 12288 });
        AvMapDoubleAddSurface({ 0, 0, 1000, 1000 }, c.surface);
        AvMapDoubleSetWaterLevel(c.water);
        MissionDoubleSetMission(c.mission);
        CCharData * record = Create(8);
        ASSERT_TRUE(record);
        if (c.focus)
            AvSetFocusAgent(8);
        record->Update(0.01f);
        EXPECT_EQ(record->TestCharFlags(CHAR_FLAG_IN_WATER), c.water < 0);
        const unsigned ghosts = AvGhostActiveCount();
        std::vector<unsigned> preloads;
        for (FileId file : { 9167u, 51367u, 74041u, 153614u })
            preloads.push_back(ModelDoublePreloads(IdPath(file)));
        record->Footstep(1);
        EXPECT_EQ(AvGhostActiveCount(), ghosts + (c.splash ? 1 : 0));
        unsigned i = 0;
        for (FileId file : { 9167u, 51367u, 74041u, 153614u })
            EXPECT_EQ(ModelDoublePreloads(IdPath(file)) - preloads[i++], file == c.splash ? 1u : 0u) << file;
        AvSetFocusAgent(0);
        ManagerDestroyAgent(record);
        AvGhostClearAll();
    }
}

// The status bar is drawn while the health is not full or the character
// is hovered, highlighted while hovered, and not for the dead; the pointer
// only over a targeted character.
TEST_F(CharView, TheStatusBarAndPointerDrawWhileTheyShow) {
    CharViewsInitialize();
    CCharData * record = CreateWithModel(8);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->GetBarModel());
    auto drawn = [record] {
        TArray<HGrModel> list;
        record->Animate(false, 0.01f, &list);
        return list.Count();
    };
    EXPECT_EQ(drawn(), 1u); // full health: the model alone
    record->SetFlag(AV_FLAG_HOVER, true);
    EXPECT_EQ(drawn(), 2u);
    EXPECT_TRUE(record->IsBarHighlighted());
    record->SetFlag(AV_FLAG_HOVER, false);
    CharVisSetStatCurrent(8, AV_CHAR_STAT_HEALTH, 0.5f);
    record->Update(0.01f);
    EXPECT_FLOAT_EQ(record->GetBarFill(), 0.5f);
    EXPECT_EQ(drawn(), 2u);
    EXPECT_FALSE(record->IsBarHighlighted());
    record->SetFlag(AV_FLAG_TARGETED, true);
    EXPECT_EQ(drawn(), 3u);
    AvCharSetStatus(8, CHAR_STATUS_DEAD);
    record->Update(0.01f);
    EXPECT_EQ(drawn(), 2u); // the model and the pointer
    ManagerShutdown();
    CharViewsShutdown();
    ManagerInit();
}

} // namespace

namespace {

// Frames as the game runs them: the update step, then the draw.
void Frames (float seconds, int n) {
    for (int i = 0; i < n; ++i) {
        AvTriggerUpdate(seconds);
        ManagerUpdate(seconds);
        TArray<HGrModel> models;
        ManagerDraw(seconds, &models);
        for (HGrModel m : models)
            HandleClose(m);
    }
}

// A drawn character gets a shadow under it from its second frame (the
// first tells that it was drawn); none for a model that casts none, from
// the shadows' range on, lying on the ground or out of view.
TEST_F(CharView, ADrawnCharacterCastsAShadowUnderIt) {
    AvMapDoubleSetVisible(true);
    const float range = ShadowGetDistanceMax();
    const struct {
        const char * what;
        uint32_t fileFlags;
        float eyeDistance;
        uint32_t status;
        bool shadow;
    } cases[] = {
        { "standing near", 0, 400, 0, true },
        { "just inside the range", 0, range - 1, 0, true },
        { "at the range", 0, range, 0, false },
        { "model casts none", CHAR_MODEL_FILE_NO_SHADOW, 400, 0, false },
        { "lying", 0, 400, CHAR_STATUS_RISEN, false },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.what);
        CCharData * record = Create(8);
        ASSERT_TRUE(record);
        TestModel file;
        file.fileFlags = c.fileFlags;
        HModel model = ModelFileCreate(file);
        record->SetModel(model);
        HandleClose(model);
        if (c.status)
            AvCharSetStatus(8, c.status);
        Frames(0.05f, 1);
        EXPECT_FALSE(record->GetShadow());
        const MathVec3 at = record->GetPosition();
        AvSetCamera({ at.x, at.y, at.z - c.eyeDistance }, at);
        Frames(0.05f, 2);
        ASSERT_EQ(record->GetShadow() != nullptr, c.shadow);
        if (c.shadow) {
            const AvOverlayRecord * o = AvOverlayDoubleGet(record->GetShadow()->overlay);
            ASSERT_TRUE(o);
            EXPECT_FLOAT_EQ(o->position.x, 100);
            EXPECT_FLOAT_EQ(o->position.y, 100);
            // Out of view it is let go.
            AvMapDoubleSetVisible(false);
            Frames(0.05f, 1);
            EXPECT_FALSE(record->GetShadow());
            AvMapDoubleSetVisible(true);
        }
        ManagerDestroyAgent(record);
        Frames(0.05f, 1);
        EXPECT_EQ(AvOverlayDoubleCount(), 0u);
    }
    AvMapDoubleSetVisible(false);
}

// The end of the death fades the shadow out over five seconds; the body
// makes no new one (out of view and back), a resurrection shows it fully.
TEST_F(CharView, TheEndOfADeathFadesTheShadowAndAResurrectionShowsIt) {
    AvMapDoubleSetVisible(true);
    AvSetCamera({ 100, 100, -400 }, { 100, 100, 0 });
    CCharData * record = CreateWithModel(8);
    ASSERT_TRUE(record);
    Frames(0.05f, 2);
    ASSERT_TRUE(record->GetShadow());
    const auto shade = [record] { return AvOverlayDoubleGet(record->GetShadow()->overlay)->colour[0]; };
    EXPECT_EQ(shade(), 255);

    AvCharChangeStatus(8, CHAR_STATUS_DEAD, true);
    record->Update(0.01f);
    ASSERT_EQ(record->GetActionAnimation(), CHAR_ANIM_DEATH);
    // The death plays out (its sequence lasts a second) at full shadow.
    Frames(0.1f, 9);
    EXPECT_EQ(shade(), 255);
    Frames(0.1f, 2);
    Frames(0.5f, 5);
    EXPECT_NEAR(record->GetShadow()->alpha, 0.5f, 0.1f);
    EXPECT_NEAR(shade(), 128, 26);
    Frames(0.5f, 6);
    ASSERT_TRUE(record->GetShadow());
    EXPECT_EQ(record->GetShadow()->alpha, 0);
    EXPECT_EQ(shade(), 0);

    AvMapDoubleSetVisible(false);
    Frames(0.05f, 1);
    AvMapDoubleSetVisible(true);
    Frames(0.05f, 3);
    EXPECT_FALSE(record->GetShadow());

    AvCharSetStatus(8, 0);
    record->Update(0.01f);
    Frames(0.05f, 2);
    ASSERT_TRUE(record->GetShadow());
    EXPECT_EQ(shade(), 255);
    // A shadow there at the resurrection is shown at once.
    AvCharChangeStatus(8, CHAR_STATUS_DEAD, true);
    record->Update(0.01f);
    Frames(0.5f, 4);
    EXPECT_LT(record->GetShadow()->alpha, 1);
    AvCharSetStatus(8, 0);
    record->Update(0.01f);
    EXPECT_EQ(record->GetShadow()->alpha, 1);
    ManagerDestroyAgent(record);
    AvMapDoubleSetVisible(false);
}

// A monster of a class that names a model wears its composite's model at
// the agent's scale; one whose class names none, and a player without a
// record, draw none.
TEST_F(CharView, AMonsterWearsItsClassesModelAtItsScale) {
    TestModel tall;
    tall.top = 80;
    const FileId file = ModelFileStoreId(tall);
    ASSERT_TRUE(CharCliMonsterClassSet(7, { file, 0 }));
    const struct {
        uint32_t scalePercent; // 0: none set (100)
        float scale;
    } cases[] = { { 0, 1 }, { 150, 1.5f }, { 50, 0.5f } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.scalePercent);
        if (c.scalePercent) {
            ASSERT_TRUE(CharCliAgentSetColorShift(5, c.scalePercent << 24));
        }
        CCharData * record = Create(5);
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->GetModel());
        EXPECT_TRUE(record->GetComposite());
        EXPECT_FLOAT_EQ(record->GetScale(), c.scale);
        EXPECT_NEAR(record->GetHeight(), 80 * c.scale, 0.01f);
        ManagerDestroyAgent(record);
        CharCliAgentRemove(5);
    }
    EXPECT_EQ(ModelLiveCount(), 0u);
    ASSERT_TRUE(CharCliMonsterClassSet(7, { 0, 0 }));
    CCharData * bare = Create(5);
    EXPECT_FALSE(bare->GetModel());
    EXPECT_FALSE(bare->GetComposite());
    CCharData * player = Create(6, 1, 99);
    EXPECT_FALSE(player->GetModel());
}

// The hands' items go into the composite's hand slots in their turn; the
// status word's visuals stand link objects in for them and give them back;
// a geometry action plays in its turn.
TEST_F(CharView, WeaponVisualsStandInForTheHandsAndGiveThemBack) {
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId({}), 0 }));
    for (FileId file : { 153621u, 369360u, 14392u, 158394u })
        ModelFileStoreAt(file, {});
    ASSERT_TRUE(ItemCliSetData(301, { 1, 2, 0, 0, 0, 0 }));
    ASSERT_TRUE(ItemCliSetData(302, { 1, 24, 0, 0, 0, 0 }));
    ASSERT_TRUE(ItemCliSetData(303, { 1, 15, 0, 0, 0, 0 }));
    CCharData * record = Create(5);
    ASSERT_TRUE(record->GetComposite());
    auto slot = [record] (unsigned s) { return CompositeGetSlotItemId(record->GetComposite(), s); };
    AvCharEquip(5, 0, 301);
    AvCharEquip(5, 1, 302);
    AvCharSetGeometry(5);
    EXPECT_EQ(slot(0), 0u);
    record->Update(0.01f);
    EXPECT_EQ(record->GetActionCount(), 0u);
    const struct {
        uint32_t status;
        uint16_t main; // equipped first when set
        uint16_t slot0, slot1;
        unsigned rightLinks, leftLinks;
        uint8_t weaponKind;
    } steps[] = {
        // The hands: a sword and a shield (kind 1).
        { 0, 0, 301, 302, 0, 0, 1 },
        // The main hand's visual: a replacement in the right hand.
        { CHAR_STATUS_MAIN_HAND_VISUAL, 0, 0, 302, 1, 0, 1 },
        { 0, 0, 301, 302, 0, 0, 1 },
        // Weapon visual 1: the main replacement, kind 11; the shield stays.
        { 0x10000, 0, 0, 302, 1, 0, 11 },
        // Visual 4: both hands replaced, kind 9.
        { 0x40000, 0, 0, 0, 1, 1, 9 },
        // Visual 3 wants a sword: with another main item the replacements
        // go and nothing else changes.
        { 0x30000, 303, 0, 0, 0, 0, 9 },
        // None: the hands' items come back with their kind.
        { 0, 0, 303, 302, 0, 0, 1 },
    };
    for (const auto & st : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << st.status);
        if (st.main) {
            AvCharEquip(5, 0, st.main);
            record->Update(0.01f);
        }
        AvCharSetStatus(5, st.status);
        record->Update(0.01f);
        EXPECT_EQ(slot(0), st.slot0);
        EXPECT_EQ(slot(1), st.slot1);
        EXPECT_EQ(record->GetLinkCount(CHAR_LINK_RIGHT), st.rightLinks);
        EXPECT_EQ(record->GetLinkCount(CHAR_LINK_LEFT), st.leftLinks);
        EXPECT_EQ(record->GetWeaponKind(), st.weaponKind);
    }
    // Dying, a monster drops its weapons.
    AvCharSetStatus(5, 0x40000);
    record->Update(0.01f);
    AvCharSetStatus(5, 0x40000 | CHAR_STATUS_DEAD);
    record->Update(0.01f);
    EXPECT_EQ(slot(0), 0u);
    EXPECT_EQ(slot(1), 0u);
    EXPECT_EQ(record->GetLinkCount(CHAR_LINK_RIGHT) + record->GetLinkCount(CHAR_LINK_LEFT), 0u);
    for (uint16_t item : { 301, 302, 303 })
        ItemCliRemoveData(item);
}

// A link object whose particles still live stays until they end; one
// without goes at once; at most CHAR_LINKS_MAX are held.
TEST_F(CharView, LinkObjectsWithLiveParticlesStayUntilTheyEnd) {
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId({}), 0 }));
    const FileId prop = ModelFileStoreId({});
    CCharData * record = Create(5);
    ASSERT_TRUE(record->GetModel());
    AvTriggerClockReset();
    ASSERT_TRUE(record->AttachLink(1, 44, prop, 1, CHAR_LINK_ONCE));
    EXPECT_FALSE(record->AttachLink(1, 44, prop, 1, CHAR_LINK_ONCE));
    ASSERT_TRUE(record->AttachLink(1, 45, prop, 1, 0));
    ModelDoubleSetParticleLife(record->GetLinks()[0].models[0], 0.5f);
    record->RemoveLinks(1, 44);
    record->RemoveLinks(1, 45);
    EXPECT_EQ(record->GetLinkCount(1), 1u);
    EXPECT_TRUE(record->GetLinks()[0].fading);
    AvTriggerUpdate(0.4f);
    EXPECT_EQ(record->GetLinkCount(1), 1u);
    AvTriggerUpdate(0.2f);
    EXPECT_EQ(record->GetLinkCount(1), 0u);
    // Bounded; a missing file attaches nothing unless asked regardless.
    CLogCapture log;
    for (unsigned i = 0; i <= CHAR_LINKS_MAX; ++i)
        record->AttachLink(1, i, prop, 1, 0);
    EXPECT_EQ(record->GetLinkCount(1), CHAR_LINKS_MAX);
    EXPECT_TRUE(log.Contains("Agent 5: 32 link objects, another one refused"));
    record->RemoveLinksBut(11, false);
    EXPECT_EQ(record->GetLinkCount(1), 0u);
    ModelDoubleSetMissing(ModelFileName(prop), true);
    EXPECT_FALSE(record->AttachLink(1, 1, prop, 1, 0));
    EXPECT_TRUE(record->AttachLink(1, 1, prop, 1, CHAR_LINK_EVEN_MISSING));
    ModelDoubleSetMissing(ModelFileName(prop), false);
    // The status word's mark holds its link object while set; a stop of
    // the attack drops the one held since the release.
    ModelFileStoreAt(CHAR_LINK_STATUS_FILE, {});
    AvCharSetStatus(5, CHAR_STATUS_MARKED);
    record->Update(0.01f);
    EXPECT_EQ(record->GetLinkCount(CHAR_LINK_STATUS), 1u);
    AvCharSetStatus(5, 0);
    record->Update(0.01f);
    EXPECT_EQ(record->GetLinkCount(CHAR_LINK_STATUS), 0u);
    ModelFileStoreAt(CHAR_LINK_RELEASE_FILE, {});
    ASSERT_TRUE(record->AttachLink(CHAR_LINK_RELEASE, 0, CHAR_LINK_RELEASE_FILE, 1, 0));
    AvCharStopAttack(5);
    record->Update(0.01f);
    EXPECT_EQ(record->GetLinkCount(CHAR_LINK_RELEASE), 0u);
}

// A marker hangs over the head, one at a time, and marks the character
// for the filter; a glow colours the team-colour effect and holds it; an
// aura's model comes and goes in its turn. Ids without a model are refused.
TEST_F(CharView, MarkersGlowsAndAurasHangOnTheCharacter) {
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId({}), 0 }));
    CCharData * record = Create(5);
    ASSERT_TRUE(record->GetModel());
    // The filter's bit that takes marked characters.
    constexpr uint32_t FILTER_MARKED_MASK = 0x4;
    auto markers = [record] {
        std::vector<uint32_t> keys;
        for (const CharLink & l : record->GetLinks())
            if (l.kind == CHAR_LINK_MARKER)
                keys.push_back(l.key);
        return keys;
    };
    float weight = 0;
    EXPECT_EQ(record->FilterTest(FILTER_MARKED_MASK, &weight), 0u);
    AvCharMark(5, 1);
    EXPECT_EQ(markers(), std::vector<uint32_t>{ 1 });
    EXPECT_TRUE(record->TestCharFlags(CHAR_FLAG_MARKED));
    EXPECT_NE(record->FilterTest(FILTER_MARKED_MASK, &weight), 0u);
    AvCharMark(5, 2);
    AvCharMark(5, 2);
    EXPECT_EQ(markers(), std::vector<uint32_t>{ 2 });
    {
        CLogCapture log;
        AvCharMark(5, CONST_NPC_BANGS);
        EXPECT_TRUE(log.Contains("Agent 5: marker 6 refused: it has no model"));
        EXPECT_EQ(markers(), std::vector<uint32_t>{ 2 });
    }
    AvCharUnmark(5);
    EXPECT_TRUE(markers().empty());
    EXPECT_FALSE(record->TestCharFlags(CHAR_FLAG_MARKED));
    EXPECT_EQ(record->FilterTest(FILTER_MARKED_MASK, &weight), 0u);

    // The glow's colour is bytes 4 to 6 of its row; no team colour takes
    // the held effect away.
    AvCharGlow(5, 3);
    const ConstGlowData & glow = ConstGlowGetData(3);
    float rgba[4] = {};
    ASSERT_TRUE(ModelDoubleTextureColor(record->GetModel(), CHAR_TEAM_COLOR_EFFECT, rgba));
    EXPECT_FLOAT_EQ(rgba[0], glow.bytes[4] / 255.0f);
    EXPECT_FLOAT_EQ(rgba[1], glow.bytes[5] / 255.0f);
    EXPECT_FLOAT_EQ(rgba[2], glow.bytes[6] / 255.0f);
    EXPECT_FLOAT_EQ(rgba[3], 1);
    record->RefreshTeamColor();
    EXPECT_TRUE(record->TestCharFlags(CHAR_FLAG_GLOW_SHOWN | CHAR_FLAG_GLOW_HELD));

    ModelFileStoreAt(ConstAuraGetData(2), {});
    AvCharAura(5, 2, true);
    EXPECT_EQ(record->GetLinkCount(CHAR_LINK_AURA), 0u);
    record->Update(0.01f);
    ASSERT_EQ(record->GetLinkCount(CHAR_LINK_AURA), 1u);
    EXPECT_EQ(record->GetLinks()[0].key, 2u);
    AvCharAura(5, 2, false);
    record->Update(0.01f);
    EXPECT_EQ(record->GetLinkCount(CHAR_LINK_AURA), 0u);
    CLogCapture log;
    AvCharAura(5, 0, true);
    AvCharAura(5, CONST_AURAS, true);
    record->Update(0.01f);
    EXPECT_EQ(record->GetLinkCount(CHAR_LINK_AURA), 0u);
    EXPECT_TRUE(log.Contains("Agent 5: aura 0 refused: it has no model"));
    EXPECT_TRUE(log.Contains("Agent 5: aura 8 refused: it has no model"));
}

} // namespace

namespace {

// On a team map a monster shows its team colour's effect once drawn, and
// loses it with the colour; off team maps it shows none.
TEST_F(CharView, ATeamColourShowsOnceDrawnOnTeamMaps) {
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId({}), 0 }));
    for (bool teams : { true, false }) {
        SCOPED_TRACE(teams);
        ModelDoubleReset();
        MissionDoubleSet(MISSION_MAP_GAME, 0, teams ? CHAR_MISSION_FLAG_TEAM_COLORS : 0);
        CCharData * record = Create(5);
        ASSERT_TRUE(record->GetModel());
        AvCharSetTeamColor(5, 3);
        EXPECT_FALSE(record->GetCharFlags() & CHAR_FLAG_GLOW_SHOWN);
        TArray<HGrModel> list;
        record->Animate(false, 0.01f, &list);
        EXPECT_EQ((record->GetCharFlags() & CHAR_FLAG_GLOW_SHOWN) != 0, teams);
        // The effect takes the team's colour.
        float rgba[4];
        ASSERT_EQ(ModelDoubleTextureColor(record->GetModel(), CHAR_TEAM_COLOR_EFFECT, rgba), teams);
        if (teams) {
            const uint32_t argb = ConstColorGetTeamColor(3);
            EXPECT_FLOAT_EQ(rgba[0], (float)(argb >> 16 & 0xff) / 255);
            EXPECT_FLOAT_EQ(rgba[1], (float)(argb >> 8 & 0xff) / 255);
            EXPECT_FLOAT_EQ(rgba[2], (float)(argb & 0xff) / 255);
            EXPECT_FLOAT_EQ(rgba[3], (float)(argb >> 24) / 255);
        }
        AvCharSetTeamColor(5, 0);
        EXPECT_FALSE(record->GetCharFlags() & CHAR_FLAG_GLOW_SHOWN);
        ManagerDestroyAgent(record);
        CharVisReset(5);
    }
    CLogCapture log;
    AvCharShowCape(40, true);
    EXPECT_TRUE(log.Contains("AvCharShowCape: agent 40 has no character view"));
}

} // namespace

namespace {

// A form stands over the look with the hands' items in both composites'
// hand slots, and goes back to the look's model and scale; a class
// without a model gives no form; a rebuilt look keeps its slots' items;
// the hands take the character client's items.
// Players carry the mission's link object on the maps of mission types 3
// and 19; a form drops it and its end gives it back. Others never carry it.
// (The test's players have no look of their own: the box stands in.)
TEST_F(CharView, PlayersCarryTheMissionsLinkOnTwoMissionTypes) {
    TestModel form;
    ASSERT_TRUE(CharCliMonsterClassSet(8, { ModelFileStoreId(form), 0 }));
    ModelFileStoreAt(CHAR_LINK_MISSION_FILE, {});
    ASSERT_TRUE(CharCliPlayerSetRecord({ 44, 0, 0 }));
    const struct {
        unsigned type;
        uint32_t player;
        unsigned links;
    } cases[] = { { 3, 44, 1 }, { 19, 44, 1 }, { 0, 44, 0 }, { 4, 44, 0 }, { 3, 0, 0 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.player);
        MissionDoubleSetMissionType(c.type);
        CCharData * record = Create(8, 1, c.player);
        ASSERT_TRUE(record);
        HModel box = ModelCreate(BoxFile(), nullptr, 0, nullptr);
        record->SetModel(box);
        HandleClose(box);
        AvCharTransform(8, 8);
        ASSERT_EQ(record->GetTransformId(), 8u);
        EXPECT_EQ(record->GetLinkCount(CHAR_LINK_MISSION), 0u);
        AvCharEndTransform(8);
        EXPECT_EQ(record->GetLinkCount(CHAR_LINK_MISSION), c.links);
        ManagerDestroyAgent(record);
    }
    CharCliPlayerRemoveAllRecords();
}

TEST_F(CharView, AFormHoldsTheHandsAndGivesTheLookBack) {
    TestModel look, form;
    look.top = 40;
    form.top = 90;
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    ASSERT_TRUE(CharCliMonsterClassSet(8, { ModelFileStoreId(form), 0 }));
    ASSERT_TRUE(CharCliMonsterClassSet(9, { 0, 0 }));
    ASSERT_TRUE(ItemCliSetData(301, { 1, 2, 0, 0, 0, 0 }));
    ASSERT_TRUE(ItemCliSetData(303, { 1, 15, 0, 0, 0, 0 }));
    CCharData * record = Create(5);
    ASSERT_TRUE(record->GetComposite());
    AvCharEquip(5, 0, 301);
    record->Update(0.01f);
    AvCharTransform(5, 8);
    EXPECT_EQ(record->GetTransformId(), 8u);
    EXPECT_NEAR(record->GetHeight(), 90, 0.01f);
    EXPECT_EQ(CompositeGetSlotItemId(record->GetTransformComposite(), 0), 301u);
    // Transformed, the hands go into both composites.
    AvCharEquip(5, 0, 303);
    record->Update(0.01f);
    EXPECT_EQ(CompositeGetSlotItemId(record->GetTransformComposite(), 0), 303u);
    EXPECT_EQ(CompositeGetSlotItemId(record->GetComposite(), 0), 303u);
    CLogCapture log;
    AvCharTransform(5, 9);
    EXPECT_TRUE(log.Contains("Agent 5: no form of class 9"));
    EXPECT_EQ(record->GetTransformId(), 8u);
    AvCharEndTransform(5);
    EXPECT_EQ(record->GetTransformId(), 0u);
    EXPECT_NEAR(record->GetHeight(), 40, 0.01f);
    EXPECT_FALSE(record->GetTransformComposite());
    // The look rebuilt keeps the items; the hands refreshed take the
    // client's.
    AvCharRefreshAppearance(5);
    EXPECT_EQ(CompositeGetSlotItemId(record->GetComposite(), 0), 303u);
    ASSERT_TRUE(CharCliAgentSetHandItem(5, 0, 301));
    AvCharRefreshHands(5, false);
    record->Update(0.01f);
    EXPECT_EQ(CompositeGetSlotItemId(record->GetComposite(), 0), 301u);
    AvCharRefreshHands(5, true);
    record->Update(0.01f);
    EXPECT_EQ(CompositeGetSlotItemId(record->GetComposite(), 0), 0u);
    ItemCliRemoveData(301);
    ItemCliRemoveData(303);
}

// A window's copy of the look: the form's while transformed, else the
// monster's own; none for a character without a look.
TEST_F(CharView, ACopyOfTheLookIsTheFormsOrTheMonsters) {
    TestModel look, form;
    look.top = 40;
    form.top = 90;
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    ASSERT_TRUE(CharCliMonsterClassSet(8, { ModelFileStoreId(form), 0 }));
    Create(5);
    for (uint32_t formId : { 0u, 8u }) {
        SCOPED_TRACE(formId);
        if (formId)
            AvCharTransform(5, formId);
        HModel model = nullptr;
        HHandle composite = nullptr;
        ASSERT_TRUE(AvCharAppearanceCopy(5, &model, &composite));
        ASSERT_TRUE(model);
        float radius, top, bottom;
        ModelGetAxisBounds(model, 1, &radius, &top, &bottom);
        EXPECT_NEAR(top - bottom, formId ? 90 : 40, 0.01f);
        HandleClose(model);
        HandleClose(composite);
    }
    ASSERT_TRUE(CharCliMonsterClassSet(7, { 0, 0 }));
    Create(6);
    HModel model = reinterpret_cast<HModel>(1);
    HHandle composite = reinterpret_cast<HHandle>(1);
    EXPECT_FALSE(AvCharAppearanceCopy(6, &model, &composite));
    EXPECT_FALSE(model);
    EXPECT_FALSE(composite);
}

// A character made lying lies in its pose style's sequence for good, or
// in the table's lying pose without one; it gets up without a rise. One
// that lay down later plays the table's rise.
TEST_F(CharView, ACharacterMadeLyingLiesInItsPoseAndGetsUpWithoutARise) {
    TestModel look;
    look.sequences = { { 1, 1 }, { CHAR_POSE_SEQUENCES[2], 2 } };
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    const struct {
        uint8_t style;
        uint32_t sequence;
    } cases[] = { { 3, CHAR_POSE_SEQUENCES[2] }, { 2, 0 }, { 0, 0 }, { 9, 0 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.style);
        AvCharSetPoseStyle(5, c.style);
        CharVisSetStatus(5, CHAR_STATUS_RISEN, false);
        CCharData * record = Create(5);
        ASSERT_TRUE(record->GetModel());
        EXPECT_TRUE(record->TestCharFlags(CHAR_FLAG_MADE_LYING));
        EXPECT_EQ(record->GetActionAnimation(), CHAR_ANIM_LYING_POSE);
        if (c.sequence) {
            EXPECT_EQ(record->GetActionSequence(), c.sequence);
            EXPECT_TRUE(std::isinf(record->GetActionDuration()));
        } else {
            EXPECT_NE(record->GetActionSequence(), CHAR_POSE_SEQUENCES[2]);
        }
        const float duration = record->GetActionDuration();
        AvCharSetStatus(5, 0);
        record->Update(0.01f);
        EXPECT_EQ(record->GetActionDuration(), duration);
        ManagerDestroyAgent(record);
        CharVisReset(5);
    }
    // Made standing, it lies down and rises by the table.
    CCharData * record = Create(5);
    EXPECT_FALSE(record->TestCharFlags(CHAR_FLAG_MADE_LYING));
    AvCharSetStatus(5, CHAR_STATUS_RISEN);
    record->Update(0.01f);
    EXPECT_EQ(record->GetActionAnimation(), CHAR_STATUS_ANIMATIONS[0].on);
    AvCharSetStatus(5, 0);
    record->Update(0.01f);
    EXPECT_EQ(record->GetActionAnimation(), CHAR_STATUS_ANIMATIONS[0].off);
    EXPECT_FALSE(std::isinf(record->GetActionDuration()));
}

// Moving shows the movement animation, its steps heard on a game map from
// the party's side only; standing still brings the idle back; an emote played
// once gives way to the idle at its end.
TEST_F(CharView, MovementShowsWhileNothingWeightierPlaysAndAnEmoteEndsInTheIdle) {
    const uint32_t idle = SeqExtendId(0x33e46f23, 'u');
    const uint32_t run = SeqExtendId(0x365bea51, 'u');
    const uint32_t emote = 0x500;
    TestModel look;
    // The run's first event (kind 1) is no step; its second (kind 2) is
    // the left foot's.
    look.sequences = { { emote, 0.4f }, { idle, 1 }, { run, 0.5f, 0, 2 } };
    std::sort(look.sequences.begin(), look.sequences.end(), [] (const TestSequence & a, const TestSequence & b) { return a.id < b.id; });
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    MissionDoubleSet(MISSION_MAP_GAME, 0, 0);
    CharCliAgentSetCompanion(6, true);
    CCharData * own = Create(6);
    CCharData * other = Create(5);
    ASSERT_TRUE(own->GetModel() && other->GetModel());
    for (CCharData * record : { own, other }) {
        SCOPED_TRACE(record == own ? "companion" : "other");
        // Moving at 400 units a second shows as 200 at first (smoothed).
        AgentDouble(record->GetAgent()).velX = 400;
        AgentDouble(record->GetAgent()).point.x += 4;
        record->Update(0.01f);
        EXPECT_EQ(record->GetActionAnimation(), 24u);
        EXPECT_EQ(record->GetActionSequence(), run);
        EXPECT_TRUE(record->GetVisual() & CHAR_VISUAL_MOVING);
        EXPECT_EQ(record->GetTriggerCount(CHAR_TRIGGER_FOOTSTEP), record == own ? 1u : 0u);
        EXPECT_EQ(record->GetTriggerCount(CHAR_TRIGGER_ANIM_DONE), 1u);
        // The run goes on round after round with its steps.
        AvTriggerUpdate(0.5f);
        EXPECT_EQ(record->GetActionAnimation(), 24u);
        EXPECT_EQ(record->GetTriggerCount(CHAR_TRIGGER_ANIM_DONE), 1u);
        AgentDouble(record->GetAgent()).velX = 0;
        record->Update(0.01f);
        record->Update(0.01f);
        EXPECT_EQ(record->GetActionSequence(), idle);
        EXPECT_FALSE(record->GetVisual() & CHAR_VISUAL_MOVING);
    }
    // The emote at its own speed; once over, the idle plays.
    AvCharEmote(5, emote, 0, 0);
    other->Update(0.01f);
    ASSERT_EQ(other->GetActionSequence(), emote);
    EXPECT_FLOAT_EQ(other->GetAnimationScale(), 1);
    AvTriggerUpdate(0.45f);
    EXPECT_EQ(other->GetActionSequence(), idle);
}

// The standing idle fidgets after a while drawn from the fidgets' own
// stream: a seed gives the same while again; a class with idle variants
// waits longer; none during a cinematic.
TEST_F(CharView, TheIdleFidgetsAfterASeededWhile) {
    const uint32_t idle = SeqExtendId(0x33e46f23, 'u');
    const uint32_t fidget = SeqExtendId(0x33e46e31, 'u');
    TestModel look;
    look.sequences = { { idle, 1 }, { fidget, 0.5f } };
    std::sort(look.sequences.begin(), look.sequences.end(), [] (const TestSequence & a, const TestSequence & b) { return a.id < b.id; });
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    auto fidgetsAt = [&] (uint32_t classFlags, uint32_t seed) {
        CharCliAgentSetClassFlags(5, classFlags);
        CharViewSeedFidgets(seed);
        CCharData * record = Create(5);
        EXPECT_TRUE(record && record->GetModel());
        if (!record || !record->GetModel())
            return -1.0f;
        EXPECT_EQ(record->GetTriggerCount(CHAR_TRIGGER_IDLE_FIDGET), 1u);
        float at = -1;
        for (float t = 0; t < 420 && at < 0; t += 0.25f) {
            AvTriggerUpdate(0.25f);
            if (record->GetActionSequence() == fidget)
                at = t + 0.25f;
        }
        // It fidgets once, goes back to its idle and waits again.
        AvTriggerUpdate(0.6f);
        EXPECT_EQ(record->GetActionSequence(), idle);
        EXPECT_EQ(record->GetTriggerCount(CHAR_TRIGGER_IDLE_FIDGET), 1u);
        ManagerDestroyAgent(record);
        return at;
    };
    for (uint32_t seed : { 1u, 77u, 4096u }) {
        SCOPED_TRACE(seed);
        const float plain = fidgetsAt(0, seed);
        EXPECT_GE(plain, 5.0f);
        EXPECT_LE(plain, 15.25f);
        EXPECT_EQ(fidgetsAt(0, seed), plain);
        const float patient = fidgetsAt(CHAR_CLASS_FLAG_IDLE_VARIANTS, seed);
        EXPECT_GE(patient, 60.0f);
        EXPECT_LE(patient, 400.25f);
    }
    ManagerSetFlags(MANAGER_FLAG_CINEMATIC);
    CCharData * record = Create(5);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetTriggerCount(CHAR_TRIGGER_IDLE_FIDGET), 0u);
    ManagerClearFlags(MANAGER_FLAG_CINEMATIC);
    ManagerDestroyAgent(record);
}

// What cinematic scripts play: their sequence unless a higher animation
// plays, a looping one ended; deformers bounded and checked.
TEST_F(CharView, ScriptsPlayTheirSequencesAndDeformersOnTheCharacter) {
    TestModel look;
    look.sequences = { { 0x100, 1 }, { 0x100, 2 }, { 0x200, 3 } };
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    CCharData * record = Create(5);
    ASSERT_TRUE(record->GetModel());
    const struct {
        uint32_t sequence;
        unsigned variant;
        bool looping;
        bool plays;
        unsigned animation;
    } cases[] = {
        { 0x100, 1, false, true, CHAR_ANIM_SCRIPTED },
        { 0x100, 2, true, true, CHAR_ANIM_SCRIPTED_LOOP },
        { 0x200, 0, false, true, CHAR_ANIM_SCRIPTED },
        { 0x300, 1, true, false, CHAR_ANIM_SCRIPTED }, // the model has none: the last plays on
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.sequence);
        EXPECT_EQ(record->PlayScripted(c.sequence, c.variant, c.looping), c.plays);
        EXPECT_EQ(record->GetActionAnimation(), c.animation);
        EXPECT_TRUE(std::isinf(record->GetActionDuration()));
    }
    EXPECT_EQ(record->GetActionSequence(), 0x200u);
    // The end returns only a looping one.
    record->EndScripted();
    EXPECT_EQ(record->GetActionAnimation(), CHAR_ANIM_SCRIPTED);
    AvCharPlayScripted(5, 0x100, 2, true);
    EXPECT_EQ(record->GetActionAnimation(), CHAR_ANIM_SCRIPTED_LOOP);
    AvCharEndScripted(5);
    EXPECT_NE(record->GetActionAnimation(), CHAR_ANIM_SCRIPTED_LOOP);
    EXPECT_FALSE(std::isinf(record->GetActionDuration()));
    // Death plays above them.
    record->QueueStatus(CHAR_EFFECT_STATUS_SET, CHAR_STATUS_DEAD);
    record->Update(0.01f);
    const unsigned dead = record->GetActionAnimation();
    EXPECT_FALSE(record->PlayScripted(0x100, 1, true));
    EXPECT_EQ(record->GetActionAnimation(), dead);

    // Deformers: started once or held, weighted, stopped; at most
    // CHAR_DEFORMERS_MAX at once.
    AvCharDeformerStart(5, 0x100, true);
    AvCharDeformerStart(5, 0x200, false);
    ASSERT_EQ(record->GetDeformers().size(), 2u);
    EXPECT_EQ(record->GetDeformers()[0].flags, 0x4u);
    EXPECT_EQ(record->GetDeformers()[1].flags, 0xcu);
    AvCharDeformerStart(5, 0x100, false);
    EXPECT_EQ(record->GetDeformers().size(), 2u);
    EXPECT_EQ(record->GetDeformers()[0].flags, 0xcu);
    AvCharDeformerWeight(5, 0x200, std::numeric_limits<float>::quiet_NaN());
    AvCharDeformerWeight(5, 0x200, 5);
    CLogCapture log;
    AvCharDeformerWeight(5, 0x999, 0.5f);
    AvCharDeformerStop(5, 0x999);
    EXPECT_TRUE(log.Contains("Character 5: deformer 0x999 is not layered"));
    AvCharDeformerStop(5, 0x100);
    ASSERT_EQ(record->GetDeformers().size(), 1u);
    EXPECT_EQ(record->GetDeformers()[0].sequence, 0x200u);
    for (uint32_t i = 0; i < CHAR_DEFORMERS_MAX + 3; ++i)
        AvCharDeformerStart(5, 0x1000 + i, true);
    EXPECT_EQ(record->GetDeformers().size(), CHAR_DEFORMERS_MAX);
    EXPECT_TRUE(log.Contains("Character 5: deformer 0x1007 refused, 8 are layered"));
    // An agent without a character view is logged.
    AvCharPlayScripted(6, 0x100, 1, false);
    AvCharDeformerStart(6, 0x100, true);
    AvCharLipSyncStart(6, nullptr);
    EXPECT_TRUE(log.Contains("AvCharPlayScripted: agent 6 has no character view"));
    EXPECT_TRUE(log.Contains("AvCharDeformerStart: agent 6 has no character view"));
    EXPECT_TRUE(log.Contains("AvCharLipSyncStart: agent 6 has no character view"));
}

// Lip sync keeps its own handle of the sound and lets it go once the
// sound has ended, or when stopped.
TEST_F(CharView, LipSyncKeepsItsSoundUntilTheSoundEnds) {
    CCharData * record = CreateWithModel(5);
    HSound sound = SndPlay(L"missing.wav", 0);
    if (!sound)
        GTEST_SKIP() << "the sound engine gives no handle for a missing file";
    AvCharLipSyncStart(5, sound);
    ASSERT_TRUE(record->GetLipSyncSound());
    EXPECT_NE(record->GetLipSyncSound(), sound);
    // The caller's handle stays the caller's.
    HandleClose(sound);
    SndStop(record->GetLipSyncSound(), 0);
    record->Update(0.01f);
    EXPECT_FALSE(record->GetLipSyncSound());
    AvCharLipSyncStart(5, nullptr);
    EXPECT_FALSE(record->GetLipSyncSound());
}

// A character's own sound plays at it without the no-handle flag, a
// player's with priority; while it plays a second one is not started, and
// with the lip-sync flag the lips follow it.
TEST_F(CharView, ACharactersOwnSoundPlaysAtItUntilItEnds) {
    CCharData * npc = Create(5);
    (void)Create(6, 1, 40);
    PlayedSounds().clear();
    AvPlaySound(5, L"npc.wav", 0x44);
    AvPlaySound(6, L"player.wav", 4);
    ASSERT_EQ(PlayedSounds().size(), 2u);
    EXPECT_EQ(PlayedSounds()[0].file, L"npc.wav");
    EXPECT_EQ(PlayedSounds()[0].flags, 0x4u);
    EXPECT_EQ(PlayedSounds()[0].position.x, npc->GetPosition().x);
    EXPECT_EQ(PlayedSounds()[0].position.y, npc->GetPosition().y);
    EXPECT_EQ(PlayedSounds()[1].flags, 0x2004u);
    CLogCapture log;
    AvPlaySound(7, L"none.wav", 4);
    AvPlaySound(5, L"", 4);
    EXPECT_TRUE(log.Contains("AvPlaySound: agent 7 has no character view"));
    EXPECT_TRUE(log.Contains("AvPlaySound: agent 5: a sound without a file refused"));
    EXPECT_EQ(PlayedSounds().size(), 2u);
    if (!npc->GetSound() || !SndIsPlaying(npc->GetSound()))
        GTEST_SKIP() << "the sound engine keeps no missing file playing";
    AvPlaySound(5, L"again.wav", 4);
    EXPECT_EQ(PlayedSounds().size(), 2u);
    SndStop(npc->GetSound(), 0);
    AvPlaySound(5, L"spoken.wav", AV_SOUND_LIP_SYNC | 4);
    ASSERT_EQ(PlayedSounds().size(), 3u);
    EXPECT_TRUE(npc->GetLipSyncSound());
}

// Leaving a cinematic ends the scripts' sequences and gives the hands the
// character client's items again; a hand the client holds empty keeps
// what the view shows.
TEST_F(CharView, LeavingACinematicEndsTheScriptsAndEquipsTheHandsAgain) {
    TestModel look;
    look.sequences = { { 0x100, 1 } };
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId(look), 0 }));
    ASSERT_TRUE(ItemCliSetData(301, { 1, 2, 0, 0, 0, 0 }));
    ASSERT_TRUE(ItemCliSetData(302, { 1, 2, 0, 0, 0, 0 }));
    ASSERT_TRUE(ItemCliSetData(303, { 1, 2, 0, 0, 0, 0 }));
    CCharData * a = Create(5);
    CCharData * b = Create(6);
    AvCharEquip(5, 0, 303);
    AvCharEquip(5, 1, 302);
    a->Update(0.01f);
    ASSERT_EQ(a->GetOffHand().item, 302);
    AvSetPref(AV_PREF_SHADOW_DETAIL, 2);
    AvEnterCinematic();
    AvCharPlayScripted(5, 0x100, 1, true);
    AvCharPlayScripted(6, 0x100, 1, true);
    ASSERT_TRUE(CharCliAgentSetHandItem(5, 0, 301));
    ASSERT_TRUE(CharCliAgentSetHandItem(6, 1, 301));
    AvLeaveCinematic();
    a->Update(0.01f);
    b->Update(0.01f);
    EXPECT_EQ(AvGetPref(AV_PREF_SHADOW_DETAIL), 2);
    for (CCharData * r : { a, b })
        EXPECT_NE(r->GetActionAnimation(), CHAR_ANIM_SCRIPTED_LOOP) << r->GetAgent();
    EXPECT_EQ(a->GetMainHand().item, 301);
    EXPECT_EQ(a->GetOffHand().item, 302);
    EXPECT_EQ(b->GetMainHand().item, 0);
    EXPECT_EQ(b->GetOffHand().item, 301);
    EXPECT_EQ(CompositeGetSlotItemId(a->GetComposite(), 0), 301u);
    for (uint16_t item : { 301, 302, 303 })
        ItemCliRemoveData(item);
}

} // namespace

/*
 * Drives the queues of character actions through the AvChar calls and checks what the character
 * views, the posted UI messages, the effects, the sounds and the logs show for them. A call stores
 * or queues something for an agent, and a later frame plays it, either at once or at the hit of
 * the attack it follows. The fixture owns the frame: it moves the trigger clock first and then
 * updates the attacker's and the victim's views, so a test controls time to the hundredth of a
 * second. A global order runs across the characters' queues, which is why barriers and
 * CharActionSequenceCount appear beside the per-view counts. Doubles and recorders stand in for
 * models, mission, agents and UI, and their state outlives a single case, so loops clear or
 * restore it before the next round.
 */
#include "zq/agentview/avcharact.h"

#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avmodeldouble.h"
#include "zq/agentview/test/avrecordtest.h"
#include "zq/agentview/test/avsoundrecord.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharanim.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/aveffect.h"
#include "zq/agentview/avghost.h"
#include "zq/agentview/avitem.h"
#include "zq/agentview/avmanager.h"
#include "zq/agentview/avproj.h"
#include "zq/agentview/avsound.h"
#include "zq/agentview/avtrigger.h"

#include "zq/item/cli/itemcli.h"
#include "zq/mission/cli/missioncli.h"

#include "base/rtl/exe/filetestutil.h"
#include "zq/const/const.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

using namespace avtest;
using IAgentView::CCharData;

namespace {

constexpr AgentId ATTACKER = 5;
constexpr AgentId VICTIM = 6;
constexpr uint32_t OWN_PLAYER = 1;

// The fixture gives each test a fresh attacker and victim, both with a view. After SetUp the
// trigger clock stands near 1.01: 1 from the explicit update and 0.01 from the settling frame.
// With the attack interval at 1, an attack that plays in a frame hits 0.5 s after that frame, and
// the step lengths in the tests are chosen around this.
class ActionQueue : public AgentView {
protected:
    // The order matters: the doubles, the agents and the clock are reset before the views are
    // created, and the maximum and the interval need the views' agents to exist. Messages are
    // cleared last, because creation and the first frame may post some that no test wants to
    // count.
    void SetUp () override {
        AgentView::SetUp();
        MissionDoubleReset();
        CharCliAgentRemoveAll();
        AvTriggerClockReset();
        // Away from the trigger clock's start, so that ages count.
        AvTriggerUpdate(1);
        m_attacker = Create(ATTACKER);
        m_victim = Create(VICTIM);
        // A maximum of 100 turns damage fractions into round points: -0.25 shows as -25.
        CharVisSetStatMax(VICTIM, AV_CHAR_STAT_HEALTH, 100, false);
        m_attacker->SetAttackInterval(1);
        Step(0.01f);
        PostedMsgs().clear();
    }
    // Queues, projectiles, ghosts and effects go before the base fixture is torn down, the stored
    // character records after it. The last call gives class 7 an empty entry again, because the
    // seeded test stores a model for it that would otherwise carry over into later tests.
    void TearDown () override {
        CharActionsShutdown();
        AvProjectileClear();
        AvGhostClearAll();
        AvEffectShutdown();
        AgentView::TearDown();
        CharVisShutdown();
        CharCliAgentRemoveAll();
        (void)CharCliMonsterClassSet(7, { 0, 0 });
    }
    // The attacker is this client's own character: its blows and those on
    // it show their numbers.
    CCharData * Create (AgentId agent) {
        // The position depends on the id, so agents stand apart: the attacker at x 150, the victim
        // at x 160, both at y 100.
        AgentDouble(agent).point = { 100.0f + 10 * agent, 100, 0, 0 };
        // The mission double must name the own player before the view is created with a player
        // number. Only the attacker gets OWN_PLAYER; every other agent made here gets 0.
        MissionDoubleSet(MISSION_MAPS, OWN_PLAYER, 0);
        return CharViewCreate(agent, 7, 1, agent == ATTACKER ? OWN_PLAYER : 0);
    }
    // The frame: the triggers, then the views.
    static void Step (float seconds) {
        // The clock moves before the views update, so a trigger that falls due within this step is
        // seen in the same frame. The attacker goes before the victim. Other agents and the world
        // character get no update here; tests that use them must update them themselves.
        AvTriggerUpdate(seconds);
        // Looking the view up by id on each pass skips an agent that has no view.
        for (AgentId id : { ATTACKER, VICTIM })
            if (CCharData * view = CharViewFind(id))
                view->Update(seconds);
    }
    // Reads the floating numbers in the order they were posted, without removing them. Results
    // therefore add up over several steps until a test clears PostedMsgs: after blows of 25 and 10
    // the list is -25, -10. The message carries the value as unsigned, and the cast brings the
    // sign back.
    static std::vector<int32_t> Numbers () {
        std::vector<int32_t> out;
        for (const Posted & p : PostedMsgs())
            if (p.msgId == UI_MSG_AGENT_FLOAT_VALUE)
                out.push_back((int32_t)p.extra);
        return out;
    }
    // An attack whose blow does damage of the fraction.
    static void AttackWithDamage (float damage) {
        // The wait has to stand between the attack and the damage, since it is what binds the
        // damage to the hit. Without it the number would show in the next frame instead of half a
        // second later.
        AvCharAttack(ATTACKER, VICTIM, 0);
        AvCharAwaitHit(ATTACKER);
        AvCharDamage(VICTIM, ATTACKER, damage, 0, 0);
    }
    // Set in SetUp and used directly by the tests. The fixture never deletes them, and a test that
    // destroyed one of these agents could no longer use its pointer.
    CCharData * m_attacker = nullptr;
    CCharData * m_victim = nullptr;
};

// The barrier callback of these tests. The context must point to an unsigned that still exists
// when the barrier runs, which may be frames after the call; the tests pass a local and let the
// barrier run before they return.
void CountCall (void * context) {
    ++*static_cast<unsigned *>(context);
}

TEST_F(ActionQueue, AttacksHitsAndEmotesPlayInTheirOrder) {
    // Interval 1: the hit is half a second after the attack plays; without
    // a sequence the lead-in holds until the swing.
    AttackWithDamage(-0.25f);
    AvCharEmote(ATTACKER, 0x1234, 0, 0);
    AttackWithDamage(-0.1f);
    // The times add up from the first frame: 0.01, 0.31, 0.52 and 1.03. The first attack plays at
    // 0.01 and hits at 0.51, so the third step passes it. The second attack plays in that frame
    // and hits at 1.02, so the fourth passes that. The parked wait is not in the count: the three
    // still queued are the emote, the second attack and its wait.
    const struct {
        float seconds;
        unsigned animation;
        unsigned queued;
        std::vector<int32_t> numbers;
    } steps[] = {
        // The first attack plays, its wait parks; the emote waits behind.
        { 0.01f, CHAR_ANIM_LEAD_IN, 3, {} },
        { 0.3f, CHAR_ANIM_LEAD_IN, 3, {} },
        // The blow lands: its number, then the emote and the next attack.
        { 0.21f, CHAR_ANIM_LEAD_IN, 0, { -25 } },
        // The second swing starts and lands.
        { 0.51f, CHAR_ANIM_ATTACK, 0, { -25, -10 } },
    };
    for (const auto & s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << AvTriggerGetClock());
        Step(s.seconds);
        EXPECT_EQ(m_attacker->GetActionAnimation(), s.animation);
        EXPECT_EQ(m_attacker->GetActionCount(), s.queued);
        // The messages are not cleared between the steps, so each row lists all numbers so far.
        EXPECT_EQ(Numbers(), s.numbers);
    }
    EXPECT_EQ(m_victim->GetHitReactions(), 2u);
    EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_HIT);
    EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_ALERT));
    // Once both blows are shown nothing may keep a place in the global order, or later barriers
    // would wait for it.
    EXPECT_EQ(CharActionSequenceCount(), 0u);
}

// Binding needs two things: a wait for the hit after the attack, and no other action between that
// wait and the damage. Lacking either, the damage is free and its number shows in the first frame.
TEST_F(ActionQueue, DamageWaitsForTheHitOfTheActionItIsBoundTo) {
    const struct {
        bool bound; // queued after the attack's wait for the hit
        bool afterOther; // another action came between
        float shownBy; // seconds after the first frame
    } cases[] = {
        { true, false, 0.5f },
        { false, false, 0 },
        { true, true, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.bound << c.afterOther);
        PostedMsgs().clear();
        AvCharAttack(ATTACKER, VICTIM, 0);
        if (c.bound)
            AvCharAwaitHit(ATTACKER);
        // The emote belongs to the victim, not to the attacker, and still ends the binding.
        if (c.afterOther)
            AvCharEmote(VICTIM, 0x99, 0, 0);
        AvCharDamage(VICTIM, ATTACKER, -0.5f, 0, 0);
        // The stored health moves at once, the number at the hit.
        CharStatInfo health;
        AvGetHealth(VICTIM, &health);
        EXPECT_FLOAT_EQ(health.fraction, 0.5f);
        Step(0.01f);
        if (c.shownBy > 0) {
            EXPECT_TRUE(Numbers().empty());
            // The first frame was at 0.01, so the hit is due at 0.51. This step reaches 0.49, just
            // short of it, and the next one reaches 0.51. The two checks together pin the moment
            // down to 0.02 s.
            Step(c.shownBy - 0.02f);
            EXPECT_TRUE(Numbers().empty());
            Step(0.02f);
        }
        EXPECT_EQ(Numbers(), std::vector<int32_t>{ -50 });
        // A full second lets the attack run out, and the health goes back to full. Otherwise the
        // next case would take its half from the half that is left and the stored fraction would
        // not be 0.5.
        Step(1);
        CharVisSetStatCurrent(VICTIM, AV_CHAR_STAT_HEALTH, 1);
    }
}

// The stored health and the shown health are separate values. The stored one drops to 0.6 as soon
// as the damage call is made, while the shown health and the bar's fill stay at 1 until a bound
// blow lands. Free damage needs only the next frame.
TEST_F(ActionQueue, TheHealthBarMovesAtTheHitAndFreeDamageAtOnce) {
    const struct {
        bool bound;
        float heldFor; // seconds the bar shows the old health
    } cases[] = { { true, 0.5f }, { false, 0 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.bound);
        if (c.bound)
            AttackWithDamage(-0.4f);
        else
            AvCharDamage(VICTIM, ATTACKER, -0.4f, 0, 0);
        CharStatInfo health;
        AvGetHealth(VICTIM, &health);
        EXPECT_FLOAT_EQ(health.fraction, 0.6f);
        Step(0.01f);
        if (c.heldFor > 0) {
            Step(c.heldFor - 0.02f);
            EXPECT_FLOAT_EQ(m_victim->GetShownHealth(), 1);
            EXPECT_FLOAT_EQ(m_victim->GetBarFill(), 1);
            Step(0.02f);
            // The hit applied the blow; the bar follows in the next frame.
            Step(0.001f);
        }
        EXPECT_FLOAT_EQ(m_victim->GetShownHealth(), 0.6f);
        EXPECT_FLOAT_EQ(m_victim->GetBarFill(), 0.6f);
        Step(1);
        CharVisSetStatCurrent(VICTIM, AV_CHAR_STAT_HEALTH, 1);
        // One frame is needed here because the shown health follows the stored one only when the
        // view updates.
        Step(0.01f);
        EXPECT_FLOAT_EQ(m_victim->GetShownHealth(), 1);
    }
}

// With its actions more than two seconds old, the view does not play them out in real time. A
// single update goes through the attack, its hit and the emote behind it.
TEST_F(ActionQueue, AQueueTwoSecondsBehindCatchesUpInOneFrame) {
    AttackWithDamage(-0.2f);
    AvCharEmote(ATTACKER, 0x77, 0, 0);
    // No frame for three seconds: the next one plays all of it.
    AvTriggerUpdate(3);
    // Only the attacker is updated, by a mere 0.01 s, so neither a frame of the victim nor the
    // length of this step can account for the result. The emote's 0x77 as the current sequence
    // shows that the queue was played to its end.
    m_attacker->Update(0.01f);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -20 });
    EXPECT_EQ(m_attacker->GetActionCount(), 0u);
    EXPECT_EQ(m_attacker->GetActionSequence(), 0x77u);
    EXPECT_EQ(m_attacker->GetParkedCount(), 0u);
}

// A barrier runs once all actions queued before it, by whichever character, are done. With nothing
// queued it runs inside the call. The second and third barriers both stand behind the attack's
// wait, so the count stays 1 until the hit and then goes to 3 in one frame.
TEST_F(ActionQueue, BarriersWaitForEveryCharactersEarlierActions) {
    unsigned calls = 0;
    AvCharBarrier(CountCall, &calls);
    EXPECT_EQ(calls, 1u); // nothing queued
    AttackWithDamage(-0.1f);
    AvCharBarrier(CountCall, &calls);
    AvCharEmote(VICTIM, 0x55, 0, 0);
    AvCharBarrier(CountCall, &calls);
    Step(0.01f);
    // The victim's emote is done, the attack's wait is not.
    EXPECT_EQ(m_victim->GetActionCount(), 0u);
    EXPECT_EQ(calls, 1u);
    // The time is now 0.51, the moment of the hit that was holding both barriers.
    Step(0.5f);
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(CharActionSequenceCount(), 0u);
}

// No view is updated in this test. What shows after the last check must therefore come from the
// congestion check itself, which flushes the views once the oldest queued actions are too old.
TEST_F(ActionQueue, AStalledSequenceQueueFlushesEveryView) {
    unsigned calls = 0;
    AttackWithDamage(-0.3f);
    AvCharEmote(VICTIM, 0x42, 0, 0);
    AvCharBarrier(CountCall, &calls);
    // Young, or before the start-up time: nothing happens.
    CharActionsCheckCongestion();
    AvTriggerUpdate(5.5f);
    CharActionsCheckCongestion();
    // The actions are 5.5 s old here, which is not enough for a flush, so the queue is left as it
    // was.
    EXPECT_EQ(CharActionSequenceCount(), 4u);
    // This brings their age to 35.5 s, and the next check logs the congestion and flushes. The
    // flush plays the actions instead of dropping them: the number is posted and the barrier's
    // callback runs.
    AvTriggerUpdate(30);
    CLogCapture log;
    CharActionsCheckCongestion();
    EXPECT_TRUE(log.Contains("Sequence queue congestion"));
    EXPECT_EQ(CharActionSequenceCount(), 0u);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -30 });
    // The victim reacted to the blow; its emote, under the reaction, is
    // done without showing.
    EXPECT_EQ(m_victim->GetHitReactions(), 1u);
    EXPECT_EQ(m_victim->GetActionCount(), 0u);
}

// The victim first fills its own queue with an attack, a wait, an emote and a barrier, and then
// dies. The death must take away the waiting actions, the parked wait and the pending triggers, or
// a dead character would still swing or hit later. A free death shows in the next frame, a killing
// blow only at the attack's hit.
TEST_F(ActionQueue, ADeathEndsTheQueue) {
    const struct {
        bool killingBlow; // the death bound to the attack's hit
    } cases[] = { { false }, { true } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.killingBlow);
        unsigned calls = 0;
        AvCharAttack(VICTIM, ATTACKER, 0);
        AvCharAwaitHit(VICTIM);
        AvCharEmote(VICTIM, 0x66, 0, 0);
        AvCharBarrier(CountCall, &calls);
        Step(0.01f);
        if (c.killingBlow) {
            // Drawn, so the blow is seen coming at the pre-hit.
            m_attacker->SetFlag(AV_FLAG_DRAWN, true);
            AvCharAttack(ATTACKER, VICTIM, 0);
            // This wait binds both the damage and the status change below to the attacker's hit,
            // so the victim still stands after the next frame.
            AvCharAwaitHit(ATTACKER);
        }
        AvCharDamage(VICTIM, ATTACKER, -1, 0, 0);
        AvCharChangeStatus(VICTIM, CHAR_STATUS_DEAD, false);
        Step(0.01f);
        if (c.killingBlow) {
            EXPECT_FALSE(m_victim->TestCharFlags(CHAR_FLAG_DEAD));
            // The attacker's swing began in the frame before, so half a second more brings its
            // hit.
            Step(0.5f);
        }
        EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_DEAD));
        EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_DEATH);
        EXPECT_EQ(m_victim->GetActionCount(), 0u);
        EXPECT_EQ(m_victim->GetParkedCount(), 0u);
        // Each kind of trigger an attack can leave behind is checked by itself, since one left
        // over would fire on the dead victim.
        for (uint32_t kind : { CHAR_TRIGGER_HIT, CHAR_TRIGGER_PRE_HIT, CHAR_TRIGGER_SWING, CHAR_TRIGGER_ALERT })
            EXPECT_EQ(m_victim->GetTriggerCount(kind), 0u) << kind;
        EXPECT_FALSE(m_victim->TestCharFlags(CHAR_FLAG_ALERT));
        // In the free case only 0.02 s have passed since the barrier was queued, while the
        // victim's own hit was half a second away. So it is the death that let the barrier run,
        // and it ran exactly once.
        EXPECT_EQ(calls, 1u);
        // A killing blow shows its hit but plays no reaction.
        if (c.killingBlow) {
            EXPECT_EQ(m_victim->GetHitReactions(), 1u);
            EXPECT_TRUE(m_victim->GetLastHitFlags() & CHAR_DAMAGE_NO_REACTION);
        }
        // The dead state is taken back in the stored status and in the view, so that the next case
        // starts with a living victim. The second after it lets what is left of the attacks run
        // out.
        CharVisSetStatus(VICTIM, 0, false);
        AvCharSetStatus(VICTIM, 0);
        Step(1);
    }
}

// Two things queued for the victim keep their order even when only the first is bound to a hit.
// Were the free death shown in the first frame, the victim would be dead half a second before the
// blow that kills it.
TEST_F(ActionQueue, ADeathQueuedBehindABlowWaitsForItsHit) {
    // The attacker is not drawn: no pre-hit sees the blow coming. The death
    // is free (the emote ended the attack's context) but queued behind it.
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharAwaitHit(ATTACKER);
    AvCharDamage(VICTIM, ATTACKER, -1, 0, 0);
    AvCharEmote(ATTACKER, 0x66, 0, 0);
    AvCharChangeStatus(VICTIM, CHAR_STATUS_DEAD, false);
    Step(0.01f);
    EXPECT_FALSE(m_victim->TestCharFlags(CHAR_FLAG_DEAD));
    EXPECT_EQ(m_victim->GetHitReactions(), 0u);
    Step(0.5f);
    EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_DEAD));
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -100 });
    // The killing blow shows its hit but plays no reaction.
    EXPECT_EQ(m_victim->GetHitReactions(), 1u);
    // The damage was queued with flags 0, so this bit was added while the blow was shown, because
    // the death stood right behind it. In the next test no death follows, and the bit stays clear.
    EXPECT_TRUE(m_victim->GetLastHitFlags() & CHAR_DAMAGE_NO_REACTION);
    CharVisSetStatus(VICTIM, 0, false);
    AvCharSetStatus(VICTIM, 0);
}

// The emote of the attacker ends the binding, so the second blow is free, yet it may not overtake
// the first one in the victim's queue. Both numbers show in the frame of the hit, in the order
// -25, -10.
TEST_F(ActionQueue, AHitShowsTheQueueUpToItsBlow) {
    // A free blow queued behind the attack's blow waits for it,
    // then shows right after it.
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharAwaitHit(ATTACKER);
    AvCharDamage(VICTIM, ATTACKER, -0.25f, 0, 0);
    AvCharEmote(ATTACKER, 0x66, 0, 0);
    AvCharDamage(VICTIM, ATTACKER, -0.1f, 0, 0);
    Step(0.01f);
    EXPECT_TRUE(Numbers().empty());
    Step(0.5f);
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{ -25, -10 }));
    // Two blows land in one frame, but just one reaction is counted.
    EXPECT_EQ(m_victim->GetHitReactions(), 1u);
    EXPECT_FALSE(m_victim->GetLastHitFlags() & CHAR_DAMAGE_NO_REACTION);
}

// The call under test keeps the points lost or gained, not the fraction. Half of 100 is 50 points;
// a maximum raised to 120 adds its 20, giving 70 of 120, and one lowered to 80 takes 20 away,
// giving 30 of 80.
TEST_F(ActionQueue, ANewMaximumMovesAShownAmountByItsPoints) {
    // The victim has a view, agent 8 none; health 100 at 0.5 each.
    struct Case {
        const char * what;
        unsigned mapKind;
        AgentId agent;
        uint32_t maximum;
        float current;
    };
    // Two rows depart from the rule of points. On an outpost the character is simply full at the
    // new maximum, and an agent without a view keeps its fraction of 0.5, which is 60 of 120
    // points.
    const Case cases[] = {
        { "raised by 20 points", MISSION_MAP_GAME, VICTIM, 120, 70 / 120.0f },
        { "lowered by 20 points", MISSION_MAP_GAME, VICTIM, 80, 30 / 80.0f },
        { "raised past full", MISSION_MAP_GAME, VICTIM, 300, 250 / 300.0f },
        { "full on an outpost", MISSION_MAP_OUTPOST, VICTIM, 120, 1 },
        { "without a view as it comes", MISSION_MAP_GAME, 8, 120, 0.5f },
    };
    for (const Case & c : cases) {
        MissionDoubleSet(c.mapKind, 0, 0);
        // These two calls write the starting values directly, so that each row begins at 50 of 100
        // whatever maximum the row before it left behind.
        CharVisSetStatMax(c.agent, AV_CHAR_STAT_HEALTH, 100, false);
        CharVisSetStatCurrent(c.agent, AV_CHAR_STAT_HEALTH, 0.5f);
        AvCharSetStatMax(c.agent, AV_CHAR_STAT_HEALTH, c.maximum);
        CharStatInfo health = {};
        CharVisGetStat(c.agent, AV_CHAR_STAT_HEALTH, &health);
        EXPECT_EQ(health.maximum, c.maximum) << c.what;
        // The fraction comes from a division, so it is compared within a small tolerance, while
        // the maximum must match exactly.
        EXPECT_NEAR(health.fraction, c.current, 1e-6f) << c.what;
    }
}

// The messages a blow brings depend on who is struck, who dealt it, and whether the struck
// character can be seen. The posted lists are compared whole, so the order of the messages counts
// as well.
TEST_F(ActionQueue, ShownDamageIsThisClientsOwnOrDealtByIt) {
    // The attacker is this client's own character; agent 7 a stranger.
    constexpr AgentId STRANGER = 7;
    ASSERT_TRUE(Create(STRANGER));
    // The victim got its maximum of 100 in SetUp. These two need the same, so that a blow of 0.2
    // is 20 points on whomever it falls.
    for (AgentId id : { ATTACKER, STRANGER })
        CharVisSetStatMax(id, AV_CHAR_STAT_HEALTH, 100, false);
    const uint32_t OWN = CHAR_DAMAGE_COLOR_OWN;
    struct Case {
        const char * what;
        AgentId agent, source;
        uint8_t allegiance; // of the struck character
        bool observer, invisible;
        std::vector<Posted> posted;
    };
    // UI_MSG_OWN_DAMAGE carries the points as a positive 20, the floating number carries the
    // struck agent and -20. The first is posted for the own character, an ally and the observed
    // focus, but not for an enemy. Between strangers nothing is posted, and an own character that
    // is faded out gets a screen flash in place of the number.
    const Case cases[] = {
        { "on the own character", ATTACKER, STRANGER, 1, false, false, { { UI_MSG_OWN_DAMAGE, 20, 0 }, { UI_MSG_AGENT_FLOAT_VALUE, (int32_t)ATTACKER, (uint32_t)-20 } } },
        { "dealt to an enemy", VICTIM, ATTACKER, CHAR_ALLEGIANCE_ENEMY, false, false, { { UI_MSG_AGENT_FLOAT_VALUE, (int32_t)VICTIM, (uint32_t)-20 } } },
        { "dealt to an ally", VICTIM, ATTACKER, 1, false, false, { { UI_MSG_OWN_DAMAGE, 20, 0 }, { UI_MSG_AGENT_FLOAT_VALUE, (int32_t)VICTIM, (uint32_t)-20 } } },
        { "between strangers", VICTIM, STRANGER, CHAR_ALLEGIANCE_ENEMY, false, false, {} },
        { "on the observed focus", VICTIM, STRANGER, CHAR_ALLEGIANCE_ENEMY, true, false, { { UI_MSG_OWN_DAMAGE, 20, 0 }, { UI_MSG_AGENT_FLOAT_VALUE, (int32_t)VICTIM, (uint32_t)-20 } } },
        { "on the own character unseen", ATTACKER, STRANGER, 1, false, true, { { UI_MSG_OWN_DAMAGE, 20, 0 }, { UI_MSG_SCREEN_FLASH, (int32_t)OWN, 1 } } },
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        CharVisSetStatCurrent(c.agent, AV_CHAR_STAT_HEALTH, 1);
        AvCharSetAllegiance(c.agent, c.allegiance);
        MissionDoubleSetObserver(c.observer);
        // The struck character becomes the focus only for an observer. In the other cases the
        // focus is put back on the attacker, so no row inherits it from the one before.
        AvSetFocusAgent(c.observer ? c.agent : ATTACKER);
        CharViewFind(c.agent)->Fade(c.invisible ? 0 : 1, 0);
        // The fade and the allegiance take effect in a frame, so one runs before the blow. Only
        // then are the messages cleared, which keeps those of the preparation out of the result.
        Step(0.01f);
        PostedMsgs().clear();
        AvCharDamage(c.agent, c.source, -0.2f, 0, 0);
        Step(0.01f);
        std::vector<Posted> posted;
        // Other messages may be posted in the same frame, so only the three kinds this test is
        // about are compared.
        for (const Posted & p : PostedMsgs())
            if (p.msgId == UI_MSG_OWN_DAMAGE || p.msgId == UI_MSG_SCREEN_FLASH || p.msgId == UI_MSG_AGENT_FLOAT_VALUE)
                posted.push_back(p);
        EXPECT_EQ(posted, c.posted);
        // Shown or not, the bar follows the stored health.
        EXPECT_NEAR(CharViewFind(c.agent)->GetShownHealth(), 0.8f, 1e-6f);
    }
    MissionDoubleSetObserver(false);
}

// The texts belong to the victim but stand behind the attacker's wait, so none of them floats
// before the hit, and then they all do in one frame.
TEST_F(ActionQueue, TextsFloatInTheirTurnInTheirKindsColour) {
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharAwaitHit(ATTACKER);
    AvCharText(VICTIM, 12);
    for (uint32_t kind : { 0u, 1u, 2u, 3u, 4u, 0xffffffffu })
        AvCharColorText(VICTIM, kind, 7);
    Step(0.01f);
    auto texts = [] {
        std::vector<uint32_t> colors;
        for (const Posted & p : PostedMsgs())
            if (p.msgId == UI_MSG_AGENT_FLOAT_TEXT && p.value == (int32_t)VICTIM)
                colors.push_back(p.extra);
        return colors;
    };
    EXPECT_TRUE(texts().empty());
    Step(0.5f);
    // Seven texts were queued and the colours follow that order. The plain text gives 0xff00ff00
    // and kinds 0 to 3 give the next four. Kind 4 and the far larger 0xffffffff both end at
    // 0xffffffff, so a kind beyond the known ones still has a colour.
    EXPECT_EQ(texts(), (std::vector<uint32_t>{ 0xff00ff00, 0xff0000ff, 0xffff0000, 0xfffadc46, 0xff7d6e96, 0xffffffff, 0xffffffff }));
}

TEST_F(ActionQueue, AFadeAndTheTeamColourReachTheCharacter) {
    AvCharSetTeamColor(VICTIM, 3);
    EXPECT_EQ(AvGetTeamColor(VICTIM), 3);
    // Agent 9 has no view, and the colour then reads as 0.
    EXPECT_EQ(AvGetTeamColor(9), 0);
    AvCharFade(VICTIM, 0.5f, 1000);
    Step(0.5f);
    // The fade runs from 1 to 0.5 over 1000 ms. After 500 ms half of the way is done: 1 - 0.5 *
    // 0.5 = 0.75.
    EXPECT_NEAR(m_victim->GetFade(), 0.75f, 1e-3f);
    CLogCapture log;
    // A fade target above 1 and an agent without a view are both refused with a log line of their
    // own.
    AvCharFade(VICTIM, 2, 0);
    AvCharFade(9, 0, 0);
    EXPECT_TRUE(log.Contains("Agent 6: fade to 2 refused"));
    EXPECT_TRUE(log.Contains("AvCharFade: agent 9 has no character view"));
    // With a duration of 0 the fade needs no time, and the next frame already draws the character
    // with alpha 0.
    AvCharFade(VICTIM, 0, 0);
    Step(0.01f);
    EXPECT_EQ(m_victim->GetAlpha(), 0);
}

TEST_F(ActionQueue, PostureBitsPlayTheirAnimationsInTheirTurn) {
    struct Case {
        uint32_t status;
        unsigned animation;
    };
    // The rows build on each other and must stay in this order. Setting a bit plays one animation
    // and clearing it by status 0 plays its counterpart: 0x1000 gives 14 and then 16, 0x2000 gives
    // 10 and 11, 0x4000 gives 8 and 9. Status 0 has a different result in each of its rows because
    // it depends on the bit that was set before.
    const Case cases[] = { { 0x1000, 14 }, { 0, 16 }, { 0x2000, 10 }, { 0, 11 }, { 0x4000, 8 }, { 0, 9 } };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.status);
        AvCharChangeStatus(VICTIM, c.status, false);
        Step(0.01f);
        EXPECT_EQ(m_victim->GetActionAnimation(), c.animation);
    }
}

// A full queue must not lose an action, as each one holds a place in the global order. Room is
// made by playing the oldest one early.
TEST_F(ActionQueue, AFullQueuePlaysItsOldestAndDropsNone) {
    // A wait for a hit no attack brings holds the emotes behind it.
    AvCharAwaitHit(ATTACKER);
    // This frame parks the wait. It then takes no slot of the queue, and exactly CHAR_ACTIONS_MAX
    // emotes fit behind it.
    Step(0.001f);
    for (unsigned i = 0; i < CHAR_ACTIONS_MAX; ++i)
        AvCharEmote(ATTACKER, 0x1000 + i, 0, 0);
    ASSERT_EQ(m_attacker->GetActionCount(), CHAR_ACTIONS_MAX);
    const unsigned sequence = CharActionSequenceCount();
    CLogCapture log;
    // One action more than fits. The wait that held the queue is given up and emote 0x1000 plays
    // within this very call, without a frame, so the count stays at its maximum.
    AvCharEmote(ATTACKER, 0x2000, 0, 0);
    EXPECT_TRUE(log.Contains("Agent 5: 256 actions queued, the oldest plays now"));
    EXPECT_EQ(m_attacker->GetActionCount(), CHAR_ACTIONS_MAX);
    // The wait went at its hit, the first emote played.
    EXPECT_EQ(m_attacker->GetActionSequence(), 0x1000u);
    EXPECT_EQ(CharActionSequenceCount(), sequence);
    // Nothing holds the queue any longer, so one short frame plays all 256 remaining emotes and
    // ends with the last one queued, 0x2000.
    Step(0.01f);
    EXPECT_EQ(m_attacker->GetActionCount(), 0u);
    EXPECT_EQ(m_attacker->GetActionSequence(), 0x2000u);
}

// A refused call must leave a log line and no trace in the queue. An action left behind by a bad
// value would hold up barriers of other characters.
TEST_F(ActionQueue, BadServerRecordsAreRefusedAndLogged) {
    const struct {
        // A plain function pointer is enough, since the lambdas capture nothing. They use the
        // constant ids and look a view up by id, because they cannot reach the fixture's members.
        void (*call)();
        const char * line;
    } cases[] = {
        { [] { AvCharAttack(40, VICTIM, 0); }, "AvCharAttack: agent 40 has no character view" },
        { [] { AvCharAwaitHit(AGENT_ID_LIMIT); }, "AvCharAwaitHit: agent" },
        { [] { AvCharSetCastTime(ATTACKER, NAN); }, "AvCharSetCastTime: agent 5, nan seconds refused" },
        { [] { AvCharSetCastTime(ATTACKER, -1); }, "AvCharSetCastTime: agent 5, -1 seconds refused" },
        { [] { AvCharSetCastTime(ATTACKER, 1000); }, "AvCharSetCastTime: agent 5, 1000 seconds refused" },
        { [] { AvCharSetAttackInterval(ATTACKER, 0, 1); }, "Agent 5: attack interval 0 refused" },
        { [] { AvCharSetAttackInterval(ATTACKER, 1, -2); }, "Agent 5: attack modifier -2 refused" },
        { [] { AvCharBarrier(nullptr, nullptr); }, "A barrier without a callback refused" },
        { [] { AvCharEquip(ATTACKER, 2, 1); }, "AvCharEquip: agent 5, slot 2 refused" },
        { [] { AvCharUnequip(ATTACKER, 9); }, "AvCharUnequip: agent 5, slot 9 refused" },
        { [] {
             // The payload is well formed, so it can only be the code 99 that is refused.
             const uint32_t payload[6] = {};
             CharViewFind(ATTACKER)->QueueAction(99, payload);
         },
            "Agent 5: action code 99 refused" },
    };
    for (const auto & c : cases) {
        CLogCapture log;
        c.call();
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        EXPECT_EQ(m_attacker->GetActionCount(), 0u) << c.line;
    }
    EXPECT_EQ(CharActionSequenceCount(), 0u);
    // A cast time refused leaves the skill's own: a cast of an unknown
    // skill takes none and reports its use at once.
    AvCharCast(ATTACKER, VICTIM, 0xffffff);
    Step(0.01f);
    EXPECT_EQ(m_attacker->GetActionCount(), 0u);
}

// A cast time set beforehand replaces the skill's own for the next cast, and the time decides what
// is shown: 0.05 s is too short for an animation, while longer casts play a lead-in that differs
// for a target other than the caster and for the caster itself.
TEST_F(ActionQueue, CastsTakeTheOverriddenTimeAndStopsEndThem) {
    const struct {
        float castTime;
        AgentId target;
        unsigned animation; // first shown
    } cases[] = {
        // A quick cast plays nothing: the new character's idle stays.
        { 0.05f, VICTIM, CharAnimIdle(0, false, false) },
        { 0.5f, VICTIM, CHAR_ANIM_CAST_LEAD_OTHER },
        { 1.2f, ATTACKER, CHAR_ANIM_CAST_LEAD_SELF },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.castTime);
        PostedMsgs().clear();
        // Each case makes its own caster and destroys it at the end. The first row depends on
        // this: it expects the idle animation of a character that has not played anything yet.
        CCharData * caster = Create(9);
        AvCharSetCastTime(9, c.castTime);
        // ATTACKER in the table only marks a cast on oneself, and here it becomes the caster's own
        // id 9.
        AvCharCast(9, c.target == ATTACKER ? 9 : c.target, 1);
        // Step does not know agent 9, so its view is updated by hand in the next line.
        Step(0);
        caster->Update(0.01f);
        EXPECT_EQ(caster->GetActionAnimation(), c.animation);
        const Posted used = { UI_MSG_AGENT_SKILL_USED, 9, 1 };
        // The use of the skill is reported once, in the frame in which the cast starts and not
        // when it ends.
        EXPECT_EQ(std::count(PostedMsgs().begin(), PostedMsgs().end(), used), 1);
        EXPECT_EQ(caster->GetTriggerCount(CHAR_TRIGGER_HIT), 1u);
        AvCharInterruptSkill(9);
        caster->Update(0.01f);
        // The interruption has to remove the pending triggers too. If the hit trigger stayed, the
        // interrupted cast would still come to its hit.
        EXPECT_EQ(caster->GetTriggerCount(CHAR_TRIGGER_HIT), 0u);
        EXPECT_EQ(caster->GetTriggerCount(CHAR_TRIGGER_CAST), 0u);
        ManagerDestroyAgent(caster);
    }
}

// Equipping is an action in the queue and not an immediate change. A weapon put on behind an
// attack must not alter the swing already under way, so the hand changes only after the blow.
TEST_F(ActionQueue, HandsChangeInTheirTurnSoEarlierAttacksSwingWithWhatTheyHeld) {
    ASSERT_TRUE(ItemCliSetData(300, { 1, 22, 0, 0, 0, 0 }));
    // Both kinds come from the same function the view's items are matched with, and the check that
    // they differ is needed: if they were equal, the steps below would pass without proving
    // anything.
    const uint8_t bare = CharWeaponForItems(CHAR_ITEM_TYPE_NONE, CHAR_ITEM_TYPE_NONE, false, 0).kind;
    const uint8_t armed = CharWeaponForItems(22, CHAR_ITEM_TYPE_NONE, false, 0).kind;
    ASSERT_NE(bare, armed);
    AttackWithDamage(-0.1f);
    AvCharEquip(ATTACKER, 0, 300);
    // Slot 2 is refused, so only the equip of slot 0 above has an effect.
    AvCharEquip(ATTACKER, 2, 300);
    const struct {
        float seconds;
        // The times are 0.01, 0.41 and 0.52. The hit is due at 0.51, so the new weapon may be seen
        // in the last row but in neither of the first two.
        uint8_t kind;
    } steps[] = { { 0.01f, bare }, { 0.4f, bare }, { 0.11f, armed } };
    for (const auto & s : steps) {
        Step(s.seconds);
        EXPECT_EQ(m_attacker->GetWeaponKind(), s.kind) << AvTriggerGetClock();
    }
    EXPECT_EQ(m_attacker->GetMainHand().item, 300u);
    AvCharUnequip(ATTACKER, 0);
    AvCharEquip(ATTACKER, 1, 999); // unknown: the off hand stays empty
    Step(0.01f);
    EXPECT_EQ(m_attacker->GetWeaponKind(), bare);
    EXPECT_EQ(m_attacker->GetMainHand().item, 0u);
    EXPECT_EQ(m_attacker->GetOffHand().item, 0u);
}

// Two calls take part: AvItemPickUp records the pick-up of item agent 20 by the attacker, and
// AvCharPickUp queues the motion that carries it out. Until that motion plays, the item stays on
// the ground and the record stays open.
TEST_F(ActionQueue, APickUpTakesTheItemInItsTurn) {
    ASSERT_TRUE(ItemCliSetData(301, { 1, 7, 0, 0, 0, 0 }));
    AgentDouble(20).point = { 200, 200, 0, 0 };
    AvCreateItem(20, 301);
    AvItemPickUp(20, ATTACKER);
    ASSERT_EQ(ItemPickupCount(), 1u);
    AttackWithDamage(-0.1f);
    AvCharPickUp(ATTACKER, 0);
    Step(0.01f);
    Step(0.4f);
    EXPECT_EQ(ItemPickupCount(), 1u);
    EXPECT_NE(ManagerFindItem(20), nullptr);
    // The blow lands, the pick-up plays and its moment comes.
    Step(0.11f);
    EXPECT_EQ(m_attacker->GetActionAnimation(), CHAR_ANIM_PICK_UP);
    // The animation starts in the frame of the hit, the item is taken one frame later.
    Step(0.01f);
    EXPECT_EQ(ItemPickupCount(), 0u);
}

// Needs no fixture, because the result depends on the code and the value alone. The rows sit at
// the edges of the ranges: 5 still gives the model of 0 while 6 gives another, and 15 already
// gives that of the largest value. For the second code 0 means no model and 12 gives the same as
// the largest value. A code that is no effect sequence gives 0.
TEST(CharActions, EffectSequencesChooseTheirModelByValue) {
    const struct {
        uint32_t code;
        uint32_t value;
        uint32_t model;
    } cases[] = {
        { CHAR_ACTION_EFFECT_SEQUENCE, 0, 143808 },
        { CHAR_ACTION_EFFECT_SEQUENCE, 5, 143808 },
        { CHAR_ACTION_EFFECT_SEQUENCE, 6, 143811 },
        { CHAR_ACTION_EFFECT_SEQUENCE, 9, 151825 },
        { CHAR_ACTION_EFFECT_SEQUENCE, 12, 157995 },
        { CHAR_ACTION_EFFECT_SEQUENCE, 15, 345363 },
        { CHAR_ACTION_EFFECT_SEQUENCE, 0xffffffff, 345363 },
        { CHAR_ACTION_EFFECT_SEQUENCE_2, 0, 0 },
        { CHAR_ACTION_EFFECT_SEQUENCE_2, 1, 344776 },
        { CHAR_ACTION_EFFECT_SEQUENCE_2, 12, 344825 },
        { CHAR_ACTION_EFFECT_SEQUENCE_2, 0xffffffff, 344825 },
        { CHAR_ACTION_EMOTE, 3, 0 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(CharEffectSequenceModel(c.code, c.value), c.model) << c.code << " " << c.value;
}

// A blow sets the hurt flag together with one trigger that ends it. The two belong together: a
// flag without its trigger would never go out, and a second trigger would outlast the flash it was
// meant for.
TEST_F(ActionQueue, DamageFlashesTheCharacterWhileTheAgentsShow) {
    const struct {
        bool shown;
        bool dies; // before the flash ends
        bool flash;
    } cases[] = {
        { true, false, true },
        { false, false, false },
        { true, true, true },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << c.dies);
        // While the agents are hidden no flash starts at all, so there is no end trigger either.
        if (!c.shown)
            ManagerHideAgents();
        AvCharDamage(VICTIM, ATTACKER, -0.1f, 0, 0);
        Step(0.01f);
        EXPECT_EQ(m_victim->TestCharFlags(CHAR_FLAG_HURT), c.flash);
        EXPECT_EQ(m_victim->GetTriggerCount(CHAR_TRIGGER_HURT_END), c.flash ? 1u : 0u);
        // A second blow while it shows starts no second flash.
        AvCharDamage(VICTIM, ATTACKER, -0.1f, 0, 0);
        Step(0.01f);
        EXPECT_LE(m_victim->GetTriggerCount(CHAR_TRIGGER_HURT_END), 1u);
        if (c.dies) {
            // The death ends the flash at once. Only some hundredths of a second have passed since
            // the first blow, so the flag cannot have run out by itself.
            AvCharChangeStatus(VICTIM, CHAR_STATUS_DEAD, false);
            Step(0.01f);
            EXPECT_FALSE(m_victim->TestCharFlags(CHAR_FLAG_HURT));
            EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_DEATH);
            // Risen, it plays the resurrection.
            AvCharChangeStatus(VICTIM, 0, false);
            Step(0.01f);
            EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_RESURRECTION);
        }
        // Longer than a flash lasts, so in each case both the flag and its trigger must be gone.
        Step(0.15f);
        EXPECT_FALSE(m_victim->TestCharFlags(CHAR_FLAG_HURT));
        EXPECT_EQ(m_victim->GetTriggerCount(CHAR_TRIGGER_HURT_END), 0u);
        CharVisSetStatCurrent(VICTIM, AV_CHAR_STAT_HEALTH, 1);
        // Hiding applies to all agents, so it is taken back before the next case runs.
        if (!c.shown)
            ManagerShowAgents();
    }
}

// Feeds 20000 random calls into the queues, with ids that have no view and values that are huge,
// infinite or not a number. No particular result is expected. What must hold after each call are
// the size limits, and at the end a flush must empty everything.
TEST_F(ActionQueue, SeededActionStreamsNeverAssertAndStayBounded) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float wild[] = { 0, -1, 1, 0.05f, 0.5f, 2, 1e30f, -1e30f, inf, -inf, nan };
    // The attacker and the victim are listed twice so that half of the draws hit a character with
    // a view. The rest are the world's 0, an agent without a view, the first id past the limit and
    // the largest number.
    const AgentId ids[] = { 0, ATTACKER, VICTIM, ATTACKER, VICTIM, 40, AGENT_ID_LIMIT, 0xffffffff };
    CLogCapture log;
    // The seed is fixed and the numbers are taken straight from the generator, whose sequence the
    // C++ standard defines. A failure at some step therefore comes back at the same step on the
    // next run.
    std::mt19937 random(142);
    unsigned calls = 0;
    // With the world character, agent 0's group events and the effects at
    // a point go to it; class 7 has a model, so forms of it happen.
    CharWorldCreate();
    ASSERT_TRUE(CharCliMonsterClassSet(7, { ModelFileStoreId({}), 0 }));
    for (int step = 0; step < 20000; ++step) {
        // The draws stand in separate statements because the order in which function arguments are
        // evaluated is not defined. Adding or moving a draw changes every later step of the
        // stream.
        const AgentId agent = ids[random() % std::size(ids)];
        const AgentId other = ids[random() % std::size(ids)];
        const float value = wild[random() % std::size(wild)];
        const uint32_t bits = random();
        // The range must grow with the cases, or a new one is never drawn. The number 39 has no
        // case of its own and reaches the default, which is how AvCharSkillAwaitImpact gets its
        // turn.
        switch (random() % 46) {
            case 0:
                AvCharAttack(agent, other, bits & 1);
                break;
            case 1:
                AvCharAwaitHit(agent);
                break;
            case 2:
                AvCharAwaitImpact(agent);
                break;
            case 3:
                AvCharSkillAwaitHit(agent);
                break;
            case 4:
                AvCharSkillAwaitHitQuiet(agent);
                break;
            case 5:
                AvCharDamage(agent, other, value, bits % 3, bits);
                break;
            case 6:
                AvCharEmote(agent, bits, bits >> 8 & 3, bits >> 16);
                break;
            case 7:
                AvCharCast(agent, other, bits % 4000);
                break;
            case 8:
                AvCharSetCastTime(agent, value);
                break;
            case 9:
                AvCharCancelSkill(agent);
                break;
            case 10:
                AvCharInterruptSkill(agent);
                break;
            case 11:
                AvCharStopAttack(agent);
                break;
            case 12:
                AvCharSetAttackInterval(agent, value, wild[bits % std::size(wild)]);
                break;
            case 13:
                AvCharSetPendingAttack(agent);
                break;
            case 14:
                AvCharBarrier(CountCall, &calls);
                break;
            case 15:
                AvCharChangeStatus(agent, bits & 0x10, false);
                break;
            case 16:
                // Frames come at random too, from 0 to 0.99 s long, so queues sometimes fill up
                // between them and sometimes run dry.
                Step((bits % 100) / 100.0f);
                break;
            case 17:
                AvCharEquip(agent, bits % 3, (uint16_t)(bits >> 8));
                break;
            case 18:
                AvCharPlayEffectSequence2(agent, bits, bits >> 4 & 15);
                break;
            case 19:
                AvCharSkillAttack(agent, other, bits % 4000);
                break;
            case 20:
                AvCharCelebrate(agent, bits % 4, bits);
                break;
            case 21:
                // The group is one of 0 to 3, the same small range the group events use below, so
                // that events often find a launch of their group and at other times find none.
                AvCharLaunchAt(agent, { value, 100.0f + bits % 1000, bits % 3, 0 }, wild[bits % std::size(wild)], bits >> 8, bits % 4);
                break;
            case 22:
                AvCharGroupEvent(agent, bits % 4, bits);
                break;
            case 23:
                AvCharShake(agent);
                break;
            case 24:
                AvCharSetPartyMarker(agent, (uint8_t)(bits % 3));
                break;
            case 25:
                AvCharSetAllegiance(agent, (uint8_t)(bits % 9));
                break;
            case 26:
                AvCharKnockDown(agent, value);
                break;
            case 27:
                AvCharStatChange(agent, other, bits % 3, value, bits % 2 ? 0 : bits % 4000, bits >> 20 & 1);
                break;
            case 28:
                AvCharSetGeometry(agent);
                break;
            case 29:
                AvCharLevelUp(agent, (uint8_t)bits);
                break;
            case 30:
                AvEffectAt(bits, value, value, bits % 3, bits >> 8, bits >> 16);
                break;
            case 31:
                // Two draws in three use class 7, the one with a model. With fully random classes
                // a transformation would hardly ever succeed.
                AvCharTransform(agent, bits % 3 ? 7 : bits);
                break;
            case 32:
                AvCharEndTransform(agent);
                break;
            case 33:
                AvCharRefreshAppearance(agent);
                break;
            case 34:
                AvCharRefreshHands(agent, bits & 1);
                break;
            case 35:
                AvCharHitResult(agent, other, bits % 7);
                break;
            case 36:
                AvCharEffect(agent, other, bits);
                break;
            case 37:
                AvCharNumber(agent, (int32_t)bits);
                break;
            case 38:
                AvCharShowCape(agent, bits & 1);
                break;
            case 40:
                AvCharPlayScripted(agent, bits, bits >> 8 & 3, bits & 1);
                break;
            case 41:
                AvCharEndScripted(agent);
                break;
            case 42:
                AvCharDeformerStart(agent, bits % 16, bits & 1);
                break;
            case 43:
                AvCharDeformerWeight(agent, bits % 16, value);
                break;
            case 44:
                AvCharDeformerStop(agent, bits % 16);
                break;
            case 45:
                (bits & 1) ? AvEnterCinematic() : AvLeaveCinematic();
                break;
            default:
                AvCharSkillAwaitImpact(agent);
                break;
        }
        // Checked after each call and not only after frames, because a queue grows inside the
        // calls. ASSERT stops at the first breach, while the step that caused it is still the
        // current one.
        for (AgentId id : { ATTACKER, VICTIM }) {
            ASSERT_LE(CharViewFind(id)->GetDeformers().size(), CHAR_DEFORMERS_MAX);
            ASSERT_LE(CharViewFind(id)->GetActionCount(), CHAR_ACTIONS_MAX);
            ASSERT_LE(CharViewFind(id)->GetEffectCount(), CHAR_EFFECTS_MAX);
        }
        ASSERT_LE(CharWorld()->GetActionCount(), CHAR_ACTIONS_MAX);
        ASSERT_LE(CharWorld()->GetEffectCount(), CHAR_EFFECTS_MAX);
        // The world character is not part of Step. Updating it only every 50 calls lets its queue
        // build up, which is when its limits matter.
        if (step % 50 == 0)
            CharWorldUpdate();
    }
    CharWorld()->Flush();
    // Flushed, nothing waits and every barrier ran.
    m_attacker->Flush();
    m_victim->Flush();
    // Anything still counted here would be an action that lost its view or its turn and kept its
    // place in the global order.
    EXPECT_EQ(CharActionSequenceCount(), 0u);
    EXPECT_EQ(m_attacker->GetParkedCount() + m_victim->GetParkedCount(), 0u);
    EXPECT_TRUE(log.Contains("AvCharAttack: agent 40 has no character view"));
    // These checks guard the test itself: they fail if the stream no longer reaches a barrier or a
    // shown number, in which case the limits above would hold without meaning much.
    EXPECT_GT(calls, 0u);
    EXPECT_FALSE(Numbers().empty());
    CharActionsShutdown();
    CharWorldDestroy();
}

} // namespace

namespace {

// The first skill of the table whose type is or is not an attack's, with
// an activation time.
uint32_t FindSkill (bool attack) {
    // Starts at 1 because 0 is the answer for no match, which the caller rejects with an ASSERT.
    // The activation must be positive since the test uses it as a time to wait for.
    for (uint32_t id = 1; id < SKILLS; ++id) {
        const SkillData & data = ConstSkillGetData(id);
        if ((data.Type() == CHAR_SKILL_TYPE_ATTACK) == attack && data.Activation() > 0)
            return id;
    }
    return 0;
}

// An attack skill is paced by the attack interval, another skill by its own activation time. The
// report of the use carries two times, that of the hit and the length of the swing, and the damage
// is then checked against the reported hit.
TEST_F(ActionQueue, SkillAttacksSwingAtTheAttacksPaceAndReportTheirHit) {
    const uint32_t attackSkill = FindSkill(true), otherSkill = FindSkill(false);
    ASSERT_TRUE(attackSkill && otherSkill);
    const float activation = ConstSkillGetData(otherSkill).Activation();
    const struct {
        uint32_t skill;
        bool pending;
        float hit; // the reported hit time, and when the damage shows
        float swing;
        unsigned hitTriggers;
    } cases[] = {
        // Interval 1: the hit at half the attack; without a sequence the
        // swing takes the whole duration.
        { attackSkill, false, 0.5f, 1, 1 },
        // A pending attack takes a quarter longer, its hit at 0.4 of it.
        { attackSkill, true, 0.5f, 1.25f, 1 },
        // Another skill swings nothing: its activation, twice.
        { otherSkill, false, activation, activation, 0 },
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << c.pending);
        PostedMsgs().clear();
        // The mark has to be set before the attack it applies to. The swing becomes 1 * 1.25 =
        // 1.25 s and its hit 0.4 * 1.25 = 0.5 s, the same moment as without it, so only the swing
        // differs between the first two rows.
        if (c.pending)
            AvCharSetPendingAttack(ATTACKER);
        AvCharSkillAttack(ATTACKER, VICTIM, c.skill);
        Step(0.001f);
        const Posted used = { UI_MSG_AGENT_SKILL_USED, (int32_t)ATTACKER, c.skill };
        ASSERT_EQ(std::count(PostedMsgs().begin(), PostedMsgs().end(), used), 1);
        EXPECT_FLOAT_EQ(LastSkillTimes()[0], c.hit);
        EXPECT_FLOAT_EQ(LastSkillTimes()[1], c.swing);
        EXPECT_EQ(m_attacker->GetTriggerCount(CHAR_TRIGGER_HIT), c.hitTriggers);
        if (c.hitTriggers) {
            // The victim is on alert; a skill's wait for the hit binds the
            // damage to this swing.
            EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_ALERT));
            AvCharSkillAwaitHit(ATTACKER);
            AvCharDamage(VICTIM, ATTACKER, -0.2f, c.skill, 0);
            // The swing began at 0.001, so a hit at 0.5 is due at 0.501. This step ends at 0.491
            // and the next at 0.511, one on either side of it.
            Step(c.hit - 0.01f);
            EXPECT_TRUE(Numbers().empty());
            Step(0.02f);
            EXPECT_EQ(Numbers(), std::vector<int32_t>{ -20 });
            const Posted done = { UI_MSG_AGENT_SKILL_DONE, (int32_t)ATTACKER, c.skill };
            EXPECT_EQ(std::count(PostedMsgs().begin(), PostedMsgs().end(), done), 1);
        }
        // Longer than the longest attack swing of 1.25 s, so that no swing reaches into the next
        // case.
        Step(2);
        EXPECT_EQ(m_attacker->GetActionCount(), 0u);
        CharVisSetStatCurrent(VICTIM, AV_CHAR_STAT_HEALTH, 1);
    }
}

// The sequence depends on the profession and the sex. A profession outside the known ones, here 0
// and 11, gets the sequence of profession 1 with sex 0, whatever sex was asked for.
TEST(CharActions, CelebrationsChooseTheirSequenceByProfessionAndForm) {
    const struct {
        unsigned profession, sex;
        uint32_t sequence;
    } cases[] = {
        { 1, 1, 0x3730e013 },
        { 3, 1, 0x4ef90442 },
        { 8, 1, 0x3730e015 },
        { 10, 1, 0xd559e6f2 },
        { 1, 0, 0x3730e023 },
        { 3, 0, 0x51a96ba6 },
        { 7, 0, 0x352ab742 },
        { 9, 0, 0xd18c4b3a },
        { 0, 1, 0x3730e023 },
        { 11, 0, 0x3730e023 },
    };
    for (const auto & c : cases)
        EXPECT_EQ(CharCelebrationSequence(c.profession, c.sex), c.sequence) << c.profession << " " << c.sex;
    // Level 0 has no model, level 1 has its own, and 7 gets the same as 2.
    const uint32_t models[][2] = { { 0, 0 }, { 1, 352171 }, { 2, 352174 }, { 7, 352174 } };
    for (const auto & m : models)
        EXPECT_EQ(CharCelebrationModel(m[0]), m[1]) << m[0];
}

TEST_F(ActionQueue, ACelebrationPlaysInItsTurnWithItsLevelsModel) {
    // Level 0 shows that the celebration plays without a model, level 2 that the model comes along
    // with it.
    for (uint32_t level : { 0u, 2u }) {
        SCOPED_TRACE(level);
        // Drops effects left from the round before, so that the pending count starts at 0 again.
        AvEffectShutdown();
        // The model's file does not come: it waits, seen.
        ModelDoubleSetMissing(ModelFileName(352174), true);
        // Behind an attack's wait it waits for the blow.
        AvCharAttack(ATTACKER, VICTIM, 0);
        AvCharAwaitHit(ATTACKER);
        AvCharCelebrate(ATTACKER, level, 0);
        Step(0.01f);
        // The one action left is the celebration; the wait in front of it is parked and not
        // counted.
        EXPECT_EQ(m_attacker->GetActionCount(), 1u);
        EXPECT_EQ(AvEffectPendingCount(), 0u);
        Step(0.5f);
        EXPECT_EQ(m_attacker->GetActionCount(), 0u);
        EXPECT_EQ(AvEffectPendingCount(), level ? 1u : 0u);
        EXPECT_EQ(CharActionSequenceCount(), 0u);
        Step(1);
    }
    ModelDoubleSetMissing(ModelFileName(352174), false);
}

} // namespace

namespace {

// Two waits follow each other. The launch waits for the attack's hit without needing a wait of its
// own, and the damage behind the group event waits until the projectile with the same group
// number, 7, arrives. The attack plays at 0.01, the projectile leaves at 0.51 and arrives 0.8 s
// later, at 1.31.
TEST_F(ActionQueue, AProjectileLeavesAtTheHitAndItsGroupsDamageShowsAtTheArrival) {
    TestModel arrow;
    arrow.sequences = { { 1, 1 }, { PROJ_SEQUENCE_FLY, 1 } };
    const FileId arrowFile = ModelFileStoreId(arrow);
    const AgentPoint at = { 600, 100, 0, 0 };
    // Interval 1: the hit half a second on; a flight of 0.8 s.
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharLaunchAt(ATTACKER, at, 0.8f, arrowFile, 7);
    AvCharGroupEvent(ATTACKER, 7, 0);
    AvCharDamage(VICTIM, ATTACKER, -0.3f, 0, 0);
    unsigned barriers = 0;
    AvCharBarrier(CountCall, &barriers);
    Step(0.01f);
    // Nothing flies before the hit, even though the launch was queued before the frame.
    EXPECT_EQ(AvProjectileActiveCount(), 0u);
    EXPECT_EQ(m_attacker->GetActionCount(), 1u);
    Step(0.5f);
    // Launched at the hit; the group waits for the arrival, outside the
    // global order, so the barrier ran.
    EXPECT_EQ(AvProjectileActiveCount(), 1u);
    EXPECT_EQ(m_attacker->GetActionCount(), 0u);
    EXPECT_EQ(m_attacker->GetTriggerCount(CHAR_TRIGGER_GROUP), 1u);
    EXPECT_EQ(barriers, 1u);
    EXPECT_TRUE(Numbers().empty());
    EXPECT_FLOAT_EQ(m_victim->GetShownHealth(), 1);
    // The clock reaches 1.21, a tenth of a second before the arrival. The next step ends at 1.32
    // and passes it.
    Step(0.7f);
    EXPECT_TRUE(Numbers().empty());
    Step(0.11f);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -30 });
    // The bar follows the blow one frame later, so a very short extra frame is enough.
    Step(0.001f);
    EXPECT_FLOAT_EQ(m_victim->GetShownHealth(), 0.7f);
    EXPECT_EQ(m_attacker->GetTriggerCount(CHAR_TRIGGER_GROUP), 0u);
    EXPECT_EQ(m_attacker->GetParkedCount(), 0u);
    AvProjectileClear();
    // Projectiles in flight are bounded; the launches past them still
    // arrive.
    CLogCapture log;
    // Each launch has its own group number, so each should leave an arrival trigger. The step
    // after every hundred launches keeps the attacker's queue below its limit of 256 actions. All
    // the frames together take 0.07 s against a flight of 5 s, so none has arrived when they are
    // counted.
    for (unsigned i = 0; i < PROJ_ACTIVE_MAX + 8; ++i) {
        AvCharLaunchAt(ATTACKER, at, 5, arrowFile, i);
        if (i % 100 == 99)
            Step(0.01f);
    }
    Step(0.01f);
    Step(0.01f);
    EXPECT_EQ(AvProjectileActiveCount(), PROJ_ACTIVE_MAX);
    EXPECT_TRUE(log.Contains("512 projectiles in flight, another one refused"));
    // 520 arrivals are pending though only 512 projectiles exist. The arrival does not depend on
    // the projectile, so damage bound to a refused one would still show.
    EXPECT_EQ(m_attacker->GetTriggerCount(CHAR_TRIGGER_GROUP), PROJ_ACTIVE_MAX + 8);
    Step(5);
    EXPECT_EQ(m_attacker->GetTriggerCount(CHAR_TRIGGER_GROUP), 0u);
}

// A hit makes one sound chosen by the attacker's weapon and the victim's armour. The flags decide
// the exceptions: silent suppresses it, and the override carried by the group event counts only
// when the damage has the override flag. That is why the same NO_SET sounds in one row and stays
// quiet in the next.
TEST_F(ActionQueue, AHitSoundsTheWeaponOnTheArmourUnlessSilencedOrOverridden) {
    // Item type 3 sounds as class 9, which has no sound set; any other
    // override as class 3.
    constexpr uint32_t NO_SET = 3, CLASS_3 = 99;
    const struct {
        bool group;
        uint32_t override;
        uint32_t flags;
        bool sounds;
    } cases[] = {
        { false, 0, 0, true },
        { false, 0, CHAR_DAMAGE_CRITICAL, true },
        { false, 0, CHAR_DAMAGE_SILENT, false },
        { true, NO_SET, 0, true },
        { true, NO_SET, CHAR_DAMAGE_SOUND_OVERRIDE, false },
        { true, CLASS_3, CHAR_DAMAGE_SOUND_OVERRIDE, true },
    };
    const AgentPoint at = AgentDouble(VICTIM).point;
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << " " << c.override << " 0x" << std::hex << c.flags);
        AvSoundInit();
        // The list of played sounds is kept across the cases, and the exact count below needs it
        // empty.
        PlayedSounds().clear();
        if (c.group) {
            AvCharGroupEvent(ATTACKER, 4, c.override);
        } else {
            AvCharAttack(ATTACKER, VICTIM, 0);
            AvCharAwaitHit(ATTACKER);
        }
        // No damage: no hurt sound beside the hit's.
        AvCharDamage(VICTIM, ATTACKER, 0, 0, c.flags);
        // Four frames of 0.2 s cover both ways to a hit. An attack plays at 0.2 and hits at 0.7,
        // within the 0.8 s in total; a group without a launch is done well before.
        for (int i = 0; i < 4; ++i)
            Step(0.2f);
        ASSERT_EQ(m_attacker->GetActionCount(), 0u);
        if (!c.sounds) {
            EXPECT_TRUE(PlayedSounds().empty());
            continue;
        }
        ASSERT_EQ(PlayedSounds().size(), 1u);
        const PlayedSound & s = PlayedSounds()[0];
        // A monster's slots hold nothing: material 0x8.
        EXPECT_EQ(s.file, IdPath(AvSoundImpactFile(3, 0x8)));
        EXPECT_EQ(s.position.x, at.x);
        EXPECT_EQ(s.position.y, at.y);
        // A critical hit adds AV_SCRIPT_IMPACT_A to the sound's script and changes neither the
        // file nor the place.
        EXPECT_EQ(s.script.count(AV_SCRIPT_IMPACT_A), (c.flags & CHAR_DAMAGE_CRITICAL) ? 1u : 0u);
        EXPECT_EQ(s.script.count(AV_SCRIPT_IMPACT_B), 0u);
    }
}

// No launch ever used group 9, so no arrival will come for it. The group must finish by itself,
// otherwise the damage behind it would never show.
TEST_F(ActionQueue, AGroupWithoutItsArrivalFinishesInTheNextFrame) {
    AvCharGroupEvent(ATTACKER, 9, 0);
    AvCharDamage(VICTIM, ATTACKER, -0.2f, 0, 0);
    EXPECT_TRUE(Numbers().empty());
    Step(0.01f);
    Step(0.01f);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -20 });
    EXPECT_EQ(m_attacker->GetParkedCount(), 0u);
    EXPECT_EQ(CharActionSequenceCount(), 0u);
}

// A flight must not be negative, not a number or as long as 61 s, and the target's coordinates
// must be finite. These are refused before anything is queued. A bad model is different: it leaves
// the flight valid, so the launch is kept.
TEST_F(ActionQueue, LaunchesOfBadFlightsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        AgentPoint at;
        float flight;
    } cases[] = {
        { { 1, 1, 0, 0 }, -1 },
        { { 1, 1, 0, 0 }, nan },
        { { 1, 1, 0, 0 }, 61 },
        { { nan, 1, 0, 0 }, 1 },
        { { 1, std::numeric_limits<float>::infinity(), 0, 0 }, 1 },
    };
    for (const auto & c : cases) {
        CLogCapture log;
        AvCharLaunchAt(ATTACKER, c.at, c.flight, 1, 1);
        EXPECT_TRUE(log.Contains("AvCharLaunchAt: agent 5, a flight of")) << c.flight;
        EXPECT_EQ(m_attacker->GetActionCount(), 0u);
    }
    // A launch whose model is missing, or whose effect no path can name,
    // still arrives.
    AvCharAwaitHit(ATTACKER);
    // The waits hold these launches back, and with no attack there is no hit to release them.
    AvCharLaunchAt(ATTACKER, { 200, 100, 0, 0 }, 0.2f, 0, 3);
    AvCharLaunchAt(ATTACKER, { 200, 100, 0, 0 }, 0.2f, 0xffffffff, 3);
    Step(0.01f);
    AvCharStopAttack(ATTACKER);
    // The wait can only end by its time limit, so the clock goes a tenth of a second past it. The
    // 0.3 s after that cover the flight of 0.2 s.
    Step(CHAR_ACTION_WAIT_LIMIT + 0.1f);
    Step(0.3f);
    EXPECT_EQ(m_attacker->GetTriggerCount(CHAR_TRIGGER_GROUP), 0u);
    EXPECT_EQ(CharActionSequenceCount(), 0u);
}

} // namespace

namespace {

// An effect shows the model file of its row in the effect table: the
// special clients' variant where the row has one, else the main file.
TEST_F(ActionQueue, AnEffectShowsItsRowsModelForTheClientsKind) {
    CharWorldCreate();
    // The expected files are read from the effect table itself, so the rows stay right if the
    // table changes. Effect 2 on a special client is the row that falls back to the main file.
    const struct {
        bool special;
        uint32_t effect;
        FileId file;
    } cases[] = {
        { false, 1, ConstEffectGetData(1).fileId },
        { true, 1, ConstEffectGetData(1).specialFileId },
        { true, 2, ConstEffectGetData(2).fileId },
    };
    // Row 1 must really have a second file that differs from the first. Without that the test
    // could not tell the two kinds of client apart.
    ASSERT_NE(cases[1].file, 0u);
    ASSERT_NE(cases[1].file, cases[0].file);
    for (const auto & c : cases) {
        SCOPED_TRACE(c.special);
        SCOPED_TRACE(c.effect);
        MissionDoubleSetSpecialClient(c.special);
        ModelFileStoreAt(c.file, {});
        // The double counts preloads over its whole life, so the count before the case is the
        // base. Both ways to show the effect, at a point and on a character, must add exactly one
        // each.
        const unsigned before = ModelDoublePreloads(ModelFileName(c.file));
        AvEffectAt(c.effect, 300, 300, 0, 0, 0);
        CharWorldUpdate();
        EXPECT_EQ(ModelDoublePreloads(ModelFileName(c.file)), before + 1);
        AvCharEffect(VICTIM, ATTACKER, c.effect);
        Step(0.01f);
        EXPECT_EQ(ModelDoublePreloads(ModelFileName(c.file)), before + 2);
    }
    MissionDoubleSetSpecialClient(false);
}

// The world character owns effects at a point: after an attack's wait for
// its hit one shows at the hit, a free one in the world's next frame; a
// world group event holds the global order until it plays.
TEST_F(ActionQueue, EffectsAtAPointShowAtTheHitOfTheAttackTheyFollow) {
    CharWorldCreate();
    const uint32_t effect = 2;
    const FileId file = ConstEffectGetData(effect).fileId;
    ModelFileStoreAt(file, {});
    // A model whose file does not come stays pending, and the pending count then shows the moment
    // at which the effect was asked for.
    ModelDoubleSetMissing(ModelFileName(file), true);
    const struct {
        bool bound;
        float shownBy;
    } cases[] = { { true, 0.5f }, { false, 0 } };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.bound);
        AvEffectShutdown();
        if (c.bound) {
            AvCharAttack(ATTACKER, VICTIM, 0);
            AvCharAwaitHit(ATTACKER);
        }
        AvEffectAt(effect, 300, 300, 0, 1000, 3);
        Step(0.01f);
        // The effect belongs to the world character, which Step leaves out, so each step here is
        // followed by its update.
        CharWorldUpdate();
        if (c.shownBy > 0) {
            EXPECT_EQ(AvEffectPendingCount(), 0u);
            Step(c.shownBy - 0.02f);
            CharWorldUpdate();
            EXPECT_EQ(AvEffectPendingCount(), 0u);
            Step(0.02f);
            CharWorldUpdate();
        }
        EXPECT_EQ(AvEffectPendingCount(), 1u);
        Step(1);
    }
    ModelDoubleSetMissing(ModelFileName(file), false);
    CLogCapture log;
    // A point that is not a number is refused in the call itself. The unknown effect below is
    // accepted and refused only when its turn comes, which is why its log line needs a world
    // update first.
    AvEffectAt(effect, std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0);
    EXPECT_TRUE(log.Contains("AvEffectAt: effect"));
    // An effect the table gives no model is refused when it shows.
    AvEffectAt(0xffffffff, 1, 1, 0, 0, 0);
    CharWorldUpdate();
    EXPECT_TRUE(log.Contains("Effect 4294967295 has no model"));
    // A world group event: a barrier behind it waits for its frame.
    unsigned calls = 0;
    // Agent 0 stands for the world character, so this event goes into its queue and holds the
    // barrier behind it.
    AvCharGroupEvent(0, 5, 0);
    AvCharBarrier(CountCall, &calls);
    EXPECT_EQ(calls, 0u);
    CharWorldUpdate();
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(CharActionSequenceCount(), 0u);
    ModelDoubleSetMissing(ModelFileName(file), false);
    CharWorldDestroy();
}

} // namespace

namespace {

// The party marker shows in its turn; a newer one supersedes those still
// waiting, and 0 clears at once, even while older ones wait for a hit.
TEST_F(ActionQueue, AZeroPartyMarkerClearsAtOnceEvenWhileOlderOnesWait) {
    // Collects the markers posted for the victim, in order and without clearing them, so repeated
    // or missing posts would both show up.
    auto markers = [] {
        std::vector<uint32_t> out;
        for (const Posted & p : PostedMsgs())
            if (p.msgId == UI_MSG_AGENT_PARTY_MARKER && p.value == (int32_t)VICTIM)
                out.push_back(p.extra);
        return out;
    };
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharAwaitHit(ATTACKER);
    AvCharSetPartyMarker(VICTIM, 3);
    Step(0.01f);
    EXPECT_EQ(AvGetPartyMarker(VICTIM), 0u);
    EXPECT_TRUE(markers().empty());
    AvCharSetPartyMarker(VICTIM, 0);
    // No frame ran since the call: the clearing message is posted inside it and does not wait
    // behind marker 3.
    EXPECT_EQ(markers(), std::vector<uint32_t>{ 0 });
    // The blow lands: the cleared marker stays clear.
    Step(0.5f);
    // Marker 3 was still queued when the clearing came. Its turn comes at this hit, and it must
    // neither set the marker nor post a message.
    EXPECT_EQ(AvGetPartyMarker(VICTIM), 0u);
    EXPECT_EQ(markers(), std::vector<uint32_t>{ 0 });
    // Free markers: the newer wins.
    AvCharSetPartyMarker(VICTIM, 4);
    AvCharSetPartyMarker(VICTIM, 5);
    Step(0.01f);
    EXPECT_EQ(AvGetPartyMarker(VICTIM), 5u);
    // Marker 4 never shows, as 5 replaced it before a frame ran. The list holds just the clearing
    // and the final value.
    EXPECT_EQ(markers(), (std::vector<uint32_t>{ 0, 5 }));
    EXPECT_EQ(m_victim->GetEffectCount(), 0u);
    // Without a view: logged, and read as none.
    CLogCapture log;
    AvCharSetPartyMarker(40, 2);
    EXPECT_TRUE(log.Contains("AvCharSetPartyMarker: agent 40 has no character view"));
    EXPECT_EQ(AvGetPartyMarker(40), 0u);
}

// The shake and the allegiance are queued for the victim behind the attacker's wait, so the old
// allegiance 1 can still be read until the hit.
TEST_F(ActionQueue, ShakesLevelsAndAllegiancesShowInTheirTurn) {
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharAwaitHit(ATTACKER);
    AvCharShake(VICTIM);
    AvCharSetAllegiance(VICTIM, 3);
    Step(0.01f);
    const Posted shake = { UI_MSG_AGENT_SHAKE, (int32_t)VICTIM };
    EXPECT_EQ(std::count(PostedMsgs().begin(), PostedMsgs().end(), shake), 0);
    EXPECT_EQ(AvGetAllegiance(VICTIM), 1u);
    Step(0.5f);
    EXPECT_EQ(std::count(PostedMsgs().begin(), PostedMsgs().end(), shake), 1);
    EXPECT_EQ(AvGetAllegiance(VICTIM), 3u);
    // The level is stored at once, its model shown in its turn.
    ModelDoubleSetMissing(ModelFileName(CHAR_LEVEL_UP_EFFECT), true);
    AvEffectShutdown();
    AvCharLevelUp(VICTIM, 12);
    // Read before a frame has run, so the level was stored by the call, while the pending count of
    // 0 shows that its model still waits for its turn.
    EXPECT_EQ(AvGetLevel(VICTIM), 12u);
    EXPECT_EQ(AvEffectPendingCount(), 0u);
    Step(0.01f);
    EXPECT_EQ(AvEffectPendingCount(), 1u);
    ModelDoubleSetMissing(ModelFileName(CHAR_LEVEL_UP_EFFECT), false);
    CLogCapture log;
    AvCharSetAllegiance(VICTIM, 7);
    AvCharKnockDown(VICTIM, 0);
    AvCharKnockDown(VICTIM, std::numeric_limits<float>::quiet_NaN());
    AvCharKnockDown(VICTIM, 61);
    EXPECT_TRUE(log.Contains("Agent 6: allegiance 7 refused"));
    EXPECT_TRUE(log.Contains("Agent 6: knock-down of 0 s refused"));
    EXPECT_TRUE(log.Contains("Agent 6: knock-down of 61 s refused"));
    // Refused calls must not leave an entry in the victim's list of effects, which is limited in
    // size.
    EXPECT_EQ(m_victim->GetEffectCount(), 0u);
}

// Knocked down, a character takes blows without reacting and rises when
// the time is up; a second knock-down keeps it down.
TEST_F(ActionQueue, AKnockedDownCharacterRisesWhenItsTimeIsUp) {
    // The first knock-down lasts from 0.01 to 2.01. The second one, queued at 0.62, lasts 3 s from
    // its own frame at 0.63 and so moves the end to 3.63.
    AvCharKnockDown(VICTIM, 2);
    Step(0.01f);
    EXPECT_TRUE(m_victim->GetVisual() & CHAR_VISUAL_KNOCKED_DOWN);
    EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_RISE);
    // The blow lands: its hit shows, no reaction plays.
    AttackWithDamage(-0.1f);
    Step(0.01f);
    Step(0.6f);
    EXPECT_EQ(m_victim->GetHitReactions(), 1u);
    // The hit was counted but the animation is still the one of the knock-down, so the blow did
    // not interrupt it.
    EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_RISE);
    // Down again before the first one ends: down past its end.
    AvCharKnockDown(VICTIM, 3);
    Step(0.01f);
    // At 2.13 the first time is over and the second is not. The step after it reaches 4.13, past
    // both.
    Step(1.5f);
    EXPECT_TRUE(m_victim->GetVisual() & CHAR_VISUAL_KNOCKED_DOWN);
    Step(2);
    EXPECT_FALSE(m_victim->GetVisual() & CHAR_VISUAL_KNOCKED_DOWN);
}

} // namespace

namespace {

// A heal bound to a skill's hit: stored at once, its number (in points,
// heal mode) and model at the hit; a loss flashes the character; a
// view-only change is stored and shows no number.
TEST_F(ActionQueue, StatisticChangesShowTheirNumberInTheirTurn) {
    // Starts at half health, so that the heal of 0.25 has room and is not cut off at full.
    CharVisSetStatCurrent(VICTIM, AV_CHAR_STAT_HEALTH, 0.5f);
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharSkillAwaitHit(ATTACKER);
    AvCharStatChange(VICTIM, ATTACKER, AV_CHAR_STAT_HEALTH, 0.25f, 0, 0);
    CharStatInfo health;
    AvGetHealth(VICTIM, &health);
    EXPECT_FLOAT_EQ(health.fraction, 0.75f);
    Step(0.01f);
    EXPECT_TRUE(Numbers().empty());
    Step(0.5f);
    // A gain is posted as a positive number, 0.25 of 100 being 25, and unlike a loss it sets no
    // hurt flag.
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ 25 });
    EXPECT_FALSE(m_victim->TestCharFlags(CHAR_FLAG_HURT));
    PostedMsgs().clear();
    AvCharStatChange(VICTIM, ATTACKER, AV_CHAR_STAT_HEALTH, -0.1f, 0, 0);
    Step(0.01f);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -10 });
    EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_HURT));
    EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_ALERT));
    PostedMsgs().clear();
    // This change still moves the stored health but posts no number, and neither does the energy
    // change after it, although that one has no view-only flag.
    AvCharStatChange(VICTIM, ATTACKER, AV_CHAR_STAT_HEALTH, -0.1f, 0, CHAR_STAT_CHANGE_VIEW_ONLY);
    AvCharStatChange(VICTIM, ATTACKER, AV_CHAR_STAT_ENERGY, 0.5f, 0, 0);
    Step(0.01f);
    EXPECT_TRUE(Numbers().empty());
    AvGetHealth(VICTIM, &health);
    // The sum of all four health changes: 0.5 + 0.25 - 0.1 - 0.1 = 0.55. The view-only loss is
    // part of it.
    EXPECT_FLOAT_EQ(health.fraction, 0.55f);
    EXPECT_EQ(m_victim->GetEffectCount(), 0u);
}

} // namespace

namespace {

// A hit's result shows at the blow: its model toward the attacker (for a
// hit), both on alert; the texts by result.
TEST_F(ActionQueue, AHitsResultShowsAtTheBlow) {
    // With the file held back the model stays pending, so its moment can be counted.
    ModelDoubleSetMissing(ModelFileName(CHAR_HIT_RESULT_EFFECT), true);
    for (uint32_t result : { 0u, 2u }) {
        SCOPED_TRACE(result);
        AvEffectShutdown();
        AvCharAttack(ATTACKER, VICTIM, 0);
        AvCharAwaitHit(ATTACKER);
        AvCharHitResult(VICTIM, ATTACKER, result);
        Step(0.01f);
        EXPECT_EQ(AvEffectPendingCount(), 0u);
        Step(0.5f);
        // Only result 0 brings a model; result 2 still puts both characters on alert.
        EXPECT_EQ(AvEffectPendingCount(), result == 0 ? 1u : 0u);
        EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_ALERT));
        EXPECT_TRUE(m_attacker->TestCharFlags(CHAR_FLAG_ALERT));
        Step(1);
    }
    ModelDoubleSetMissing(ModelFileName(CHAR_HIT_RESULT_EFFECT), false);
    // An effect's model aimed at the attacker waits for the blow too.
    const uint32_t effect = 3;
    const FileId file = ConstEffectGetData(effect).fileId;
    ModelFileStoreAt(file, {});
    ModelDoubleSetMissing(ModelFileName(file), true);
    // Clears the effects of the loop above, so that the one pending at the end can only be the
    // effect tested here.
    AvEffectShutdown();
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharAwaitHit(ATTACKER);
    AvCharEffect(VICTIM, ATTACKER, effect);
    Step(0.01f);
    EXPECT_EQ(AvEffectPendingCount(), 0u);
    Step(0.5f);
    EXPECT_EQ(AvEffectPendingCount(), 1u);
    ModelDoubleSetMissing(ModelFileName(file), false);
    // A number floats in its turn too.
    PostedMsgs().clear();
    AvCharAttack(ATTACKER, VICTIM, 0);
    AvCharAwaitHit(ATTACKER);
    AvCharNumber(VICTIM, 77);
    Step(0.01f);
    EXPECT_TRUE(Numbers().empty());
    Step(0.5f);
    // The number goes out as it was given, 77, and is not scaled by the victim's maximum as a
    // damage fraction is.
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ 77 });
    // Results 0 to 5 have their texts, and a larger one gets the text of 5, so an unknown result
    // still finds one.
    const uint32_t texts[][2] = { { 0, 471 }, { 1, 473 }, { 2, 475 }, { 3, 476 }, { 4, 478 }, { 5, 480 }, { 0xffffffff, 480 } };
    for (const auto & t : texts)
        EXPECT_EQ(CharHitResultText(t[0]), t[1]) << t[0];
}

} // namespace

// Fight records from the server's side of a game connection reach the
// action queue: the damage number shows at the blow's hit, a killing blow
// plays no reaction, and records that cannot be taken are refused without
// ending the connection.
#include "zq/agentview/avcharact.h"

#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avrecordtest.h"

#include "zq/agentview/av.h"
#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"
#include "zq/agentview/aveffect.h"
#include "zq/agentview/avghost.h"
#include "zq/agentview/avproj.h"
#include "zq/agentview/avtrigger.h"
#include "zq/mission/cli/missioncli.h"

#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charappear.h"
#include "zq/char/cli/charfight.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charquest.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charvendor.h"

#include "base/rtl/exe/filetestutil.h"
#include "base/rtl/math.h"
#include "net/msg/msg.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace avtest;
using IAgentView::CCharData;

namespace {

constexpr AgentId ATTACKER = 5;
constexpr AgentId VICTIM = 6;

const MsgConnNotify s_notify = { [] (MsgConn *, void *) {}, [] (MsgConn *, void *, unsigned) {} };

constexpr uint32_t OWN_PLAYER = 1;

class FightRecords : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        MissionDoubleReset();
        CharCliAgentRemoveAll();
        AvTriggerClockReset();
        AvTriggerUpdate(1);
        // The attacker is this client's own character: its blows show.
        MissionDoubleSet(MISSION_MAPS, OWN_PLAYER, 0);
        for (AgentId id : { ATTACKER, VICTIM }) {
            AgentDouble(id).point = { 100.0f + 10 * id, 100, 0, 0 };
            CharViewCreate(id, 7, 1, id == ATTACKER ? OWN_PLAYER : 0);
        }
        m_attacker = CharViewFind(ATTACKER);
        m_victim = CharViewFind(VICTIM);
        CharVisSetStatMax(VICTIM, AV_CHAR_STAT_HEALTH, 200, false);
        CharFightInstall();
        // The client's connection and the server's, mirrored, keys in place.
        m_client = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_CLIENT, MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
        m_server = MsgConnCreate(MSG_PROTOCOL_GAME, MSG_ROLE_SERVER, MSG_CONN_MIRRORED | MSG_CONN_FLUSH_EXPLICIT, s_notify, nullptr);
        MsgMemPair(m_client, m_server);
        MsgMemDeliver(m_server);
        MsgMemDeliver(m_client);
        ASSERT_TRUE(MsgConnIsEstablished(m_client));
        Step(0.01f);
        PostedMsgs().clear();
    }
    void TearDown () override {
        MsgConnClose(m_client);
        MsgConnClose(m_server);
        CharFightUninstall();
        CharActionsShutdown();
        AvGhostClearAll();
        AvEffectShutdown();
        AgentView::TearDown();
        CharVisShutdown();
        CharCliAgentRemoveAll();
    }
    // The server sends the records; the client parses them.
    void Send (const std::vector<std::vector<uint32_t>> & records) {
        for (const std::vector<uint32_t> & r : records)
            MsgConnSend(m_server, (unsigned)(r.size() * 4), r.data());
        MsgConnFlush(m_server);
        MsgMemDeliver(m_client);
        EXPECT_FALSE(MsgConnIsEnded(m_client));
    }
    static void Step (float seconds) {
        AvTriggerUpdate(seconds);
        for (AgentId id : { ATTACKER, VICTIM })
            if (CCharData * view = CharViewFind(id))
                view->Update(seconds);
    }
    static std::vector<int32_t> Numbers () {
        std::vector<int32_t> out;
        for (const Posted & p : PostedMsgs())
            if (p.msgId == UI_MSG_AGENT_FLOAT_VALUE)
                out.push_back((int32_t)p.extra);
        return out;
    }
    MsgConn * m_client = nullptr;
    MsgConn * m_server = nullptr;
    CCharData * m_attacker = nullptr;
    CCharData * m_victim = nullptr;
};

TEST_F(FightRecords, ABlowsDamageShowsAtItsHitAndAKillingBlowPlaysNoReaction) {
    // One attack a second: the hit half a second after the swing plays.
    Send({
        { CHAR_MSG_FIGHT_ATTACK_SPEED, ATTACKER, MathFloatBits(1), MathFloatBits(1) },
        { CHAR_MSG_FIGHT_ATTACK, ATTACKER, VICTIM, 0 },
        { CHAR_MSG_FIGHT_AWAIT, ATTACKER, CHAR_FIGHT_AWAIT_HIT },
        { CHAR_MSG_FIGHT_DAMAGE, VICTIM, ATTACKER, MathFloatBits(-0.25f), 0, CHAR_FIGHT_DAMAGE_CRITICAL },
        { CHAR_MSG_FIGHT_ATTACK, ATTACKER, VICTIM, 0 },
        { CHAR_MSG_FIGHT_AWAIT, ATTACKER, CHAR_FIGHT_AWAIT_HIT },
        { CHAR_MSG_FIGHT_DAMAGE, VICTIM, ATTACKER, MathFloatBits(-0.75f), 0, CHAR_FIGHT_DAMAGE_NO_REACTION },
    });
    // The stored health moves as the records come, the numbers wait.
    CharStatInfo health;
    AvGetHealth(VICTIM, &health);
    EXPECT_FLOAT_EQ(health.fraction, 0);
    Step(0.01f);
    Step(0.3f);
    EXPECT_TRUE(Numbers().empty());
    EXPECT_EQ(m_attacker->GetActionCount(), 2u);
    // The first blow lands: its number in points, critical, and the
    // victim's reaction.
    Step(0.21f);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -50 });
    EXPECT_EQ(m_victim->GetHitReactions(), 1u);
    EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_HIT);
    EXPECT_TRUE(m_victim->GetLastHitFlags() & CHAR_DAMAGE_CRITICAL);
    // The killing blow: its number and its hit, no reaction.
    Step(1);
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{ -50, -150 }));
    EXPECT_EQ(m_victim->GetHitReactions(), 2u);
    EXPECT_TRUE(m_victim->GetLastHitFlags() & CHAR_DAMAGE_NO_REACTION);
    EXPECT_EQ(m_attacker->GetActionCount(), 0u);
    EXPECT_EQ(CharActionSequenceCount(), 0u);
}

TEST_F(FightRecords, ADeathAfterTheBlowMakesItAKillingBlow) {
    // Seen coming (drawn), the blow reacts at its pre-hit: the death bound
    // to it marks it as killing.
    m_attacker->SetFlag(AV_FLAG_DRAWN, true);
    Send({
        { CHAR_MSG_FIGHT_ATTACK_SPEED, ATTACKER, MathFloatBits(1), MathFloatBits(1) },
        { CHAR_MSG_FIGHT_ATTACK, ATTACKER, VICTIM, 0 },
        { CHAR_MSG_FIGHT_AWAIT, ATTACKER, CHAR_FIGHT_AWAIT_HIT },
        { CHAR_MSG_FIGHT_DAMAGE, VICTIM, ATTACKER, MathFloatBits(-1), 0, 0 },
        { CHAR_MSG_FIGHT_STATUS, VICTIM, CHAR_STATUS_DEAD },
        { CHAR_MSG_FIGHT_HIT_RESULT, VICTIM, ATTACKER, 0 },
    });
    Step(0.01f);
    EXPECT_FALSE(m_victim->TestCharFlags(CHAR_FLAG_DEAD));
    Step(0.5f);
    Step(0.01f);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -200 });
    EXPECT_TRUE(m_victim->TestCharFlags(CHAR_FLAG_DEAD));
    EXPECT_EQ(m_victim->GetActionAnimation(), CHAR_ANIM_DEATH);
    EXPECT_EQ(m_victim->GetHitReactions(), 1u);
    EXPECT_TRUE(m_victim->GetLastHitFlags() & CHAR_DAMAGE_NO_REACTION);
    // A knock-down from the wire lays a character down.
    Send({ { CHAR_MSG_FIGHT_KNOCK_DOWN, ATTACKER, MathFloatBits(1) } });
    Step(0.01f);
    EXPECT_TRUE(m_attacker->GetVisual() & CHAR_VISUAL_KNOCKED_DOWN);
}

TEST_F(FightRecords, AProjectilesDamageShowsAtItsArrival) {
    TestModel arrow;
    arrow.sequences = { { 1, 1 } };
    const FileId arrowFile = ModelFileStoreId(arrow);
    Send({
        { CHAR_MSG_FIGHT_ATTACK_SPEED, ATTACKER, MathFloatBits(1), MathFloatBits(1) },
        { CHAR_MSG_FIGHT_ATTACK, ATTACKER, VICTIM, 0 },
        { CHAR_MSG_FIGHT_LAUNCH, ATTACKER, MathFloatBits(700), MathFloatBits(100), 0, MathFloatBits(1), arrowFile, 4 },
        { CHAR_MSG_FIGHT_GROUP, ATTACKER, 4, 0 },
        { CHAR_MSG_FIGHT_DAMAGE, VICTIM, ATTACKER, MathFloatBits(-0.5f), 0, 0 },
    });
    Step(0.01f);
    Step(0.5f);
    EXPECT_EQ(AvProjectileActiveCount(), 1u);
    EXPECT_TRUE(Numbers().empty());
    Step(0.98f);
    EXPECT_TRUE(Numbers().empty());
    Step(0.03f);
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ -100 });
    AvProjectileClear();
}

TEST_F(FightRecords, CastsSkillAttacksAndTheirEndsReachTheQueue) {
    Send({ { CHAR_MSG_FIGHT_SKILL_ATTACK, ATTACKER, VICTIM, 1 } });
    Step(0.01f);
    const Posted used = { UI_MSG_AGENT_SKILL_USED, (int32_t)ATTACKER, 1 };
    EXPECT_EQ(std::count(PostedMsgs().begin(), PostedMsgs().end(), used), 1);
    Send({
        { CHAR_MSG_FIGHT_CAST_TIME, ATTACKER, MathFloatBits(2) },
        { CHAR_MSG_FIGHT_CAST, ATTACKER, VICTIM, 300 },
    });
    Step(0.01f);
    EXPECT_TRUE(m_attacker->GetVisual() & CHAR_VISUAL_CAST);
    Send({ { CHAR_MSG_FIGHT_SKILL_END, ATTACKER, CHAR_FIGHT_SKILL_INTERRUPT } });
    Step(0.01f);
    EXPECT_FALSE(m_attacker->GetVisual() & CHAR_VISUAL_CAST);
    EXPECT_EQ(m_attacker->GetActionCount(), 0u);
}

// The level makes a character known (the HUD's bars show it then); the
// stat records set the maximum and the fraction its bars read, and a later
// one moves them again.
TEST_F(FightRecords, ALevelAndStatsSetWhatTheBarsRead) {
    constexpr AgentId NEWCOMER = 9;
    EXPECT_FALSE(AvIsCharKnown(NEWCOMER));
    Send({ { CHAR_MSG_FIGHT_LEVEL, NEWCOMER, 20 },
        { CHAR_MSG_FIGHT_STAT, NEWCOMER, CHAR_FIGHT_STAT_ENERGY, 29, MathFloatBits(1), MathFloatBits(0) },
        { CHAR_MSG_FIGHT_STAT, NEWCOMER, CHAR_FIGHT_STAT_HEALTH, 480, MathFloatBits(0.75f), MathFloatBits(0) } });
    EXPECT_TRUE(AvIsCharKnown(NEWCOMER));
    EXPECT_EQ(AvGetLevel(NEWCOMER), 20u);
    CharStatInfo energy, health;
    AvGetEnergy(NEWCOMER, &energy);
    AvGetHealth(NEWCOMER, &health);
    EXPECT_EQ(energy.maximum, 29u);
    EXPECT_FLOAT_EQ(energy.fraction, 1);
    EXPECT_EQ(health.maximum, 480u);
    EXPECT_FLOAT_EQ(health.fraction, 0.75f);
    Send({ { CHAR_MSG_FIGHT_STAT, NEWCOMER, CHAR_FIGHT_STAT_HEALTH, 500, MathFloatBits(0.25f), MathFloatBits(0) } });
    AvGetHealth(NEWCOMER, &health);
    EXPECT_EQ(health.maximum, 500u);
    EXPECT_FLOAT_EQ(health.fraction, 0.25f);
    // A record out of range changes nothing and keeps the connection.
    CLogCapture log;
    Send({ { CHAR_MSG_FIGHT_STAT, NEWCOMER, CHAR_FIGHT_STAT_HEALTH, 500, MathFloatBits(2), MathFloatBits(0) } });
    EXPECT_TRUE(log.Contains("fraction out of range"));
    AvGetHealth(NEWCOMER, &health);
    EXPECT_FLOAT_EQ(health.fraction, 0.25f);
}

TEST_F(FightRecords, RecordsTheViewsCannotTakeAreLoggedAndTheConnectionStays) {
    const struct {
        std::vector<uint32_t> record;
        const char * line;
    } cases[] = {
        // Refused by the client's checks.
        { { CHAR_MSG_FIGHT_ATTACK, 0, VICTIM, 0 }, "agent out of range" },
        { { CHAR_MSG_FIGHT_DAMAGE, VICTIM, ATTACKER, MathFloatBits(-0.5f), 0, 0x20000 }, "unknown flags" },
        // Taken by the client, refused by the views.
        { { CHAR_MSG_FIGHT_ATTACK, 40, VICTIM, 0 }, "AvCharAttack: agent 40 has no character view" },
        { { CHAR_MSG_FIGHT_DAMAGE, VICTIM, ATTACKER, MathFloatBits(0.5f), 0, 0 }, "Agent 6: damage 0.5 counts as 0" },
    };
    for (const auto & c : cases) {
        CLogCapture log;
        Send({ c.record });
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
    }
    Step(0.01f);
    EXPECT_EQ(m_attacker->GetActionCount(), 0u);
    CharStatInfo health;
    AvGetHealth(VICTIM, &health);
    EXPECT_FLOAT_EQ(health.fraction, 1);
    // The positive damage showed as the 0 it counted for.
    EXPECT_EQ(Numbers(), std::vector<int32_t>{ 0 });
}

} // namespace

// The music driver: the danger it weighs around the camera, the battle
// music it starts and ends on the sound engine's music state, the music
// scripts' callback and the notes it keeps for them.
#include "zq/agentview/avmusic.h"

#include "zq/agentview/avchar.h"
#include "zq/agentview/avcharview.h"

#include "zq/agentview/test/avmissiondouble.h"
#include "zq/agentview/test/avrecordtest.h"

#include "zq/agentview/av.h"

#include "zq/mission/cli/missioncli.h"

#include "engine/sound/snd.h"

using namespace avtest;
using IAgentView::CCharData;

namespace {

constexpr uint32_t PLAYER = 3;

class Music : public AgentView {
protected:
    void SetUp () override {
        AgentView::SetUp();
        MissionDoubleReset();
        CharCliAgentRemoveAll();
        MissionDoubleSet(MISSION_MAP_GAME, 0, 0);
        PartyDoubleAdd(0, PLAYER);
        SndSetMusicState(MUSIC_STATE_NORMAL, 0);
        for (uint32_t key : { MUSIC_KEY_COMBAT, MUSIC_KEY_STRONG_ENEMY, MUSIC_KEY_HIGH_DANGER })
            SndSetKeyValue(key, -1);
        MusicInit();
    }
    void TearDown () override {
        MusicShutdown();
        AgentView::TearDown();
        CharVisShutdown();
        CharCliAgentRemoveAll();
        SndSetMusicState(MUSIC_STATE_NORMAL, 0);
    }
    // The own party's player, on alert when asked.
    CCharData * Ally (AgentId agent, uint8_t level, float x = 0) {
        AgentDouble(agent).point = { x, 0, 0, 0 };
        CharVisSetLevel(agent, level);
        CCharData * record = CharViewCreate(agent, 7, 1, PLAYER);
        EXPECT_TRUE(record && record->TestCharFlags(CHAR_FLAG_PARTY_SIDE));
        return record;
    }
    CCharData * Enemy (AgentId agent, uint8_t level, float x) {
        AgentDouble(agent).point = { x, 0, 0, 0 };
        CharVisSetLevel(agent, level);
        return CharViewCreate(agent, 7, CHAR_ALLEGIANCE_ENEMY, 0);
    }
    static void Run (float seconds, float step = 0.25f) {
        for (float t = 0; t < seconds; t += step)
            MusicUpdate(step);
    }
};

TEST_F(Music, DangerWeighsNearbyEnemiesAgainstTheParty) {
    const struct {
        uint8_t partyLevel; // 0: no party
        uint8_t enemyLevel;
        float distance;
        float danger;
    } cases[] = {
        { 10, 20, 600, 2 },
        { 10, 20, 1200, 2 },
        // Past 1200 a third, in whole numbers; past 2400 nothing.
        { 10, 20, 1800, 0.6f },
        { 10, 20, 2400, 0.6f },
        { 10, 20, 2401, 0 },
        // A party below 2 counts as 1.
        { 0, 7, 1800, 2 },
        { 1, 7, 100, 7 },
        { 2, 7, 100, 3.5f },
    };
    for (const auto & c : cases) {
        if (c.partyLevel)
            Ally(1, c.partyLevel);
        Enemy(2, c.enemyLevel, c.distance);
        // The scan runs once the second is over.
        MusicUpdate(1);
        EXPECT_EQ(MusicGetDanger(), 0);
        MusicUpdate(0.01f);
        EXPECT_NEAR(MusicGetDanger(), c.danger, 1e-5) << (unsigned)c.partyLevel << " " << (unsigned)c.enemyLevel << " " << c.distance;
        MusicShutdown();
        for (AgentId agent : { 1u, 2u })
            if (AvAgent * record = ManagerFindAgent(agent))
                ManagerDestroyAgent(record);
        CharVisShutdown();
        MusicInit();
    }
}

TEST_F(Music, BattleMusicStartsOnAlertAndEndsThirtySecondsAfter) {
    CCharData * ally = Ally(1, 10);
    Enemy(2, 20, 500);
    // Alert alone does not start it: the combat timer starts at 30.
    ally->SetAlert(true);
    Run(3);
    EXPECT_FALSE(MusicInCombat());
    EXPECT_EQ(SndGetMusicState(), MUSIC_STATE_NORMAL);
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_COMBAT), 0);

    // Hurt: battle.
    MusicResetCombatTimer();
    MusicUpdate(0.25f);
    EXPECT_TRUE(MusicInCombat());
    EXPECT_EQ(SndGetMusicState(), MUSIC_STATE_BATTLE);
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_COMBAT), 1);
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_STRONG_ENEMY), 0);
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_HIGH_DANGER), 0);

    // The danger stays high: it lasts while the alert does.
    Run(40);
    EXPECT_TRUE(MusicInCombat());
    ally->SetAlert(false);
    MusicResetCombatTimer();
    Run(29.5f);
    EXPECT_TRUE(MusicInCombat());
    Run(1);
    EXPECT_FALSE(MusicInCombat());
    EXPECT_EQ(SndGetMusicState(), MUSIC_STATE_NORMAL);
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_COMBAT), 0);
    // Danger 2 was above 1.5 when it ended.
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_HIGH_DANGER), 1);
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_STRONG_ENEMY), 0);
}

TEST_F(Music, BattleEndsEarlyWhenTheDangerGoes) {
    CCharData * ally = Ally(1, 10);
    CCharData * enemy = Enemy(2, 20, 500);
    ally->SetAlert(true);
    MusicResetCombatTimer();
    Run(1.5f);
    ASSERT_TRUE(MusicInCombat());
    ManagerDestroyAgent(enemy);
    // The next scan finds none; five seconds of combat are kept.
    Run(2);
    EXPECT_EQ(MusicGetDanger(), 0);
    EXPECT_TRUE(MusicInCombat());
    Run(2);
    EXPECT_FALSE(MusicInCombat());
    EXPECT_EQ(SndGetKeyValue(MUSIC_KEY_HIGH_DANGER), 0);
}

TEST_F(Music, NoBattleInAnOutpost) {
    MissionDoubleSet(MISSION_MAP_OUTPOST, 0, 0);
    CCharData * ally = Ally(1, 10);
    Enemy(2, 20, 100);
    ally->SetAlert(true);
    for (int i = 0; i < 20; ++i) {
        MusicResetCombatTimer();
        Run(1);
        EXPECT_EQ(MusicGetDanger(), 0);
        EXPECT_FALSE(MusicInCombat());
    }
    EXPECT_EQ(SndGetMusicState(), MUSIC_STATE_NORMAL);
}

TEST_F(Music, TheScriptsCallbackEndsTheBattleOnlyWithoutDanger) {
    CCharData * ally = Ally(1, 10);
    CCharData * enemy = Enemy(2, 20, 500);
    ally->SetAlert(true);
    MusicResetCombatTimer();
    Run(1.5f);
    ASSERT_TRUE(MusicInCombat());
    SndInvokeCallback(MUSIC_CALLBACK_KEY);
    EXPECT_TRUE(MusicInCombat());
    ManagerDestroyAgent(enemy);
    Run(1.5f);
    ASSERT_TRUE(MusicInCombat());
    SndInvokeCallback(MUSIC_CALLBACK_KEY);
    EXPECT_FALSE(MusicInCombat());
    EXPECT_EQ(SndGetMusicState(), MUSIC_STATE_NORMAL);
    // Gone with the driver.
    MusicShutdown();
    SndSetMusicState(MUSIC_STATE_BATTLE, 0);
    SndInvokeCallback(MUSIC_CALLBACK_KEY);
    EXPECT_EQ(SndGetMusicState(), MUSIC_STATE_BATTLE);
    MusicInit();
}

TEST_F(Music, MusicCodesPastTheTableDoNothing) {
    AvMusicSetState(22);
    EXPECT_EQ(SndGetMusicState(), 22);
    AvMusicSetState(1);
    EXPECT_EQ(SndGetMusicState(), 1);
    AvMusicSetState(23);
    AvMusicSetState(0xffffffff);
    EXPECT_EQ(SndGetMusicState(), 1);
}

TEST_F(Music, NotesAreKeptForTheScriptsStatesBoundedAndForgotten) {
    constexpr uint32_t KIND_0 = 0x363540b9, KIND_2 = 0x31939cbb, KIND_2_ALSO = 0x43394f1d;
    // Not in states 1 and 3.
    MusicNoteEvent(1, { 0, 0, 0 }, KIND_0);
    EXPECT_EQ(MusicNoteCount(), 0u);
    SndSetMusicState(1, 0);
    // Four of a kind, one per agent, within 1800 units, of the seven keys.
    for (AgentId agent = 1; agent <= 6; ++agent)
        MusicNoteEvent(agent, { 100, 0, 0 }, KIND_0);
    MusicNoteEvent(1, { 100, 0, 0 }, KIND_0);
    EXPECT_EQ(MusicNoteCount(), 4u);
    MusicNoteEvent(7, { 1801, 0, 0 }, KIND_2);
    MusicNoteEvent(7, { 0, 0, 0 }, 0x12345678);
    MusicNoteEvent(0, { 0, 0, 0 }, KIND_2);
    EXPECT_EQ(MusicNoteCount(), 4u);
    MusicNoteEvent(7, { 0, 0, 0 }, KIND_2);
    MusicNoteEvent(7, { 0, 0, 0 }, KIND_2_ALSO);
    EXPECT_EQ(MusicNoteCount(), 5u);
    MusicForgetAgent(2);
    EXPECT_EQ(MusicNoteCount(), 4u);
    // A character's view that goes takes its notes along.
    AgentDouble(3).point = { 0, 0, 0, 0 };
    ASSERT_NE(CharViewCreate(3, 7, 1, 0), nullptr);
    AvDestroyChar(3);
    EXPECT_EQ(MusicNoteCount(), 3u);
    MusicNoteEvent(2, { 100, 0, 0 }, KIND_0);
    // 28 at most.
    for (const uint32_t key : { KIND_0, 0x303bdcaau, KIND_2, 0x36b83630u, 0x31d95054u, 0xbd7c136bu, 0x9d210d0eu })
        for (AgentId agent = 10; agent < 20; ++agent)
            MusicNoteEvent(agent, { 0, 0, 0 }, key);
    EXPECT_EQ(MusicNoteCount(), 28u);
    // Twelve seconds of the note clock.
    Run(11.5f);
    EXPECT_EQ(MusicNoteCount(), 28u);
    Run(0.75f);
    EXPECT_EQ(MusicNoteCount(), 0u);

    // Another state drops them while a kind from 2 on holds one.
    MusicNoteEvent(1, { 0, 0, 0 }, KIND_0);
    SndSetMusicState(MUSIC_STATE_NORMAL, 0);
    MusicUpdate(0.25f);
    EXPECT_EQ(MusicNoteCount(), 1u);
    SndSetMusicState(3, 0);
    MusicNoteEvent(1, { 0, 0, 0 }, KIND_2);
    SndSetMusicState(MUSIC_STATE_NORMAL, 0);
    MusicUpdate(0.25f);
    EXPECT_EQ(MusicNoteCount(), 0u);
}

} // namespace

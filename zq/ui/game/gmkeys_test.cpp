// The game view's hero skill keys, pet commander keys and the release of
// the held item: which hero a key names, what it asks of the character
// client, and keys naming a hero or pet the player lacks.
#include "zq/ui/game/gm.h"
#include "zq/ui/game/gmcommander.h"
#include "zq/ui/game/gmcoreaction.h"
#include "zq/ui/game/gmlocal.h"
#include "zq/ui/game/test/gmavdouble.h"
#include "zq/ui/uitest.h"

#include "zq/agentview/av.h"
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/mission/cli/missionlocal.h"

#include <vector>

namespace {

uint32_t FindSkill (bool needsTarget) {
    for (uint32_t id = 1; id < SKILLS; ++id)
        if ((ConstSkillGetData(id).TargetKind() != 0) == needsTarget)
            return id;
    return 0;
}

constexpr uint32_t PET_COMMANDER_TOGGLE = 0x100001af;

class HeroKeys : public uitest::RootInterface {
protected:
    static constexpr unsigned ME = 10, FOE = 30, HERO_A = 40, HERO_B = 41, PET = 50, HERO_PET = 51;
    static constexpr unsigned HERO_A_ID = 5, HERO_B_ID = 9;
    uint32_t m_plain = 0, m_targeted = 0;
    FrameId m_listener = 0;

    static std::vector<uint32_t> & Heard () {
        static std::vector<uint32_t> s_heard;
        return s_heard;
    }
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == PET_COMMANDER_TOGGLE) {
            Heard().push_back(*static_cast<const uint32_t *>(msg));
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    void SetUp () override {
        uitest::RootInterface::SetUp();
        m_plain = FindSkill(false);
        m_targeted = FindSkill(true);
        Heard().clear();
        In([&] {
            const float p[3] = { 0, 0, 0 };
            for (unsigned a : { ME, FOE, HERO_A, HERO_B, PET, HERO_PET })
                GmTestAgentSet(a, p, 100);
            CharCliAgentSetControlled(ME);
            ASSERT_TRUE(CharCliHeroSet({ HERO_A_ID, HERO_A, 0, 0 }));
            ASSERT_TRUE(CharCliHeroSet({ HERO_B_ID, HERO_B, 0, 0 }));
            const uint32_t bar[] = { m_plain, m_targeted, 0, 0, 0, 0, 0, 0 };
            ASSERT_TRUE(CharCliSkillBarSet(HERO_A, 8, bar));
            ASSERT_TRUE(CharCliSkillBarSet(HERO_B, 8, bar));
            // Hero B takes commander slot 0 as the player's hero number
            // 1; hero A slot 1 as number 0.
            GmHeroCommanderAdd(HERO_B_ID)->rosterIndex = 1;
            GmHeroCommanderAdd(HERO_A_ID)->rosterIndex = 0;
            MissionCliContext()->mapKind = MISSION_MAP_GAME;
            m_listener = FrameCreate(UiGetRootFrame(), 0, 399, Listen, nullptr, nullptr);
            FrameSubscribe(m_listener, PET_COMMANDER_TOGGLE);
        });
    }
    void TearDown () override {
        In([&] {
            FrameDestroy(m_listener);
            GmHeroCommanderRemove(HERO_A_ID);
            GmHeroCommanderRemove(HERO_B_ID);
            GmViewSetNoInteract(false);
            AvSetTarget(0);
            GmTestAgentClear();
            CharCliPetRemoveAll();
            CharCliBuildReset();
            CharCliHeroRemoveAll();
            CharCliAgentSetControlled(0);
            MissionCliContext()->mapKind = 0;
        });
        uitest::RootInterface::TearDown();
    }
    static CharBarRequest LastRequest () {
        CharBarRequest r;
        CharCliGetLastBarRequest(&r);
        return r;
    }
};

TEST_F(HeroKeys, AHeroSkillKeyUsesTheSlotOfTheHeroOfThatNumber) {
    ASSERT_NE(m_plain, 0u);
    ASSERT_NE(m_targeted, 0u);
    In([&] {
        AvSetTarget(FOE);
        struct Case {
            uint32_t key;
            std::vector<uint32_t> request; // the last request's words after it
        };
        // Hero number 0's keys start at 229, number 1's at 237.
        const Case cases[] = {
            { 229, { CHAR_MSG_HERO_SKILL_USE, HERO_A, m_plain, 0, 0 } }, // no target taken
            { 230, { CHAR_MSG_HERO_SKILL_USE, HERO_A, m_targeted, 0, FOE } },
            { 238, { CHAR_MSG_HERO_SKILL_USE, HERO_B, m_targeted, 0, FOE } },
        };
        for (const Case & k : cases) {
            const unsigned before = LastRequest().count;
            EXPECT_TRUE(GmViewCommandKey(0, k.key, 0)) << k.key;
            const CharBarRequest r = LastRequest();
            EXPECT_EQ(r.count, before + 1) << k.key;
            EXPECT_EQ(std::vector<uint32_t>(r.words, r.words + 5), k.request) << k.key;
        }
        // Held no-interact toggles the hero's use of the skill.
        GmViewSetNoInteract(true);
        EXPECT_TRUE(GmViewCommandKey(0, 237, 0));
        EXPECT_EQ(LastRequest().words[0], CHAR_MSG_HERO_SKILL_TOGGLE);
        EXPECT_EQ(LastRequest().words[1], HERO_B);
        GmViewSetNoInteract(false);

        // Nothing for an empty slot, outside a game map, or a hero number
        // without a commander or whose hero the player lacks.
        const unsigned before = LastRequest().count;
        EXPECT_TRUE(GmViewCommandKey(0, 231, 0)); // slot 2 is empty
        MissionCliContext()->mapKind = MISSION_MAP_OUTPOST;
        EXPECT_TRUE(GmViewCommandKey(0, 229, 0));
        MissionCliContext()->mapKind = MISSION_MAP_GAME;
        EXPECT_TRUE(GmViewCommandKey(0, 245, 0)); // number 2: no commander
        CharCliHeroRemoveAll();
        EXPECT_TRUE(GmViewCommandKey(0, 229, 0)); // hero A is gone
        EXPECT_EQ(LastRequest().count, before);
    });
}

TEST_F(HeroKeys, PetCommanderKeysNameThePetOfThePlayerOrOfACommandersHero) {
    In([] {
        // Without pets nothing is asked.
        EXPECT_TRUE(GmViewCommandKey(0, 223, 0));
        EXPECT_TRUE(GmViewCommandKey(0, 224, 0));
        EXPECT_TRUE(Heard().empty());
        ASSERT_TRUE(CharCliPetSet(PET, ME, L"Own", 0, 0));
        ASSERT_TRUE(CharCliPetSet(HERO_PET, HERO_A, L"Hero's", 0, 0));
        EXPECT_TRUE(GmViewCommandKey(0, 223, 0));
        EXPECT_TRUE(GmViewCommandKey(0, 224, 0)); // slot 0: hero B has no pet
        EXPECT_TRUE(GmViewCommandKey(0, 225, 0)); // slot 1: hero A's pet
        EXPECT_TRUE(GmViewCommandKey(0, 226, 0)); // slot 2: no hero
        EXPECT_EQ(Heard(), (std::vector<uint32_t>{ PET, HERO_PET }));
    });
}

} // namespace

// The skill lists' open groups per commanded character.
#include "zq/ui/game/controls/skilllist.h"
#include "zq/ui/uitest.h"

#include "base/rtl/exe/filetestutil.h"
#include "zq/char/cli/charcli.h"
#include "zq/mission/cli/missioncli.h"
#include "zq/party/cli/partycli.h"

#include <vector>

namespace {

constexpr unsigned OWN = 1;
constexpr unsigned HERO = 20;

std::vector<SkillListMsgGroupOpen> s_posts;

int32_t ListenerProc (const FrameMsgHdr & hdr, void * msg, void * result) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSubscribe(hdr.frameId, UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED);
    if (hdr.msgId == UI_MSG_SKILL_LIST_GROUP_OPEN_CHANGED) {
        s_posts.push_back(*static_cast<const SkillListMsgGroupOpen *>(msg));
        return 0;
    }
    return FrameDefProc(hdr, msg, result);
}

class SkillListContextTest : public uitest::Interface {
protected:
    void SetUp () override {
        uitest::Interface::SetUp();
        s_posts.clear();
        In([] {
            SkillListContextReset();
            CharCliAgentSetControlled(OWN);
            CharCliHeroSet({ 2, HERO, 0, 0 });
            FrameCreate(UiGetGameFrame(), 0, 40, ListenerProc, nullptr, nullptr);
        });
    }
    void TearDown () override {
        In([] {
            SkillListContextReset();
            CharCliAttribRemoveAll();
            CharCliAgentSetControlled(0);
        });
        uitest::Interface::TearDown();
    }
    static void Points (unsigned agent, unsigned attribute, uint32_t rank) {
        ASSERT_TRUE(CharCliAttribSetRecord(agent, { attribute, rank, (int32_t)rank, 0, -1 }));
    }
};

TEST_F(SkillListContextTest, AFreshContextClosesOnlyTheAttributeGroups) {
    In([] {
        struct Case {
            unsigned prefType, sortMethod;
            uint32_t code;
            bool open;
        };
        const Case cases[] = {
            { 1, 0, 0, false },
            { 1, 0, 50, false }, // attribute groups
            { 1, 0, 51, true },
            { 1, 0, 52 + 3, true }, // neither, a title
            { 1, 1, 3, true },
            { 0, 0, 3, true },
            { 4, 7, 0x20005, true },
            { GM_CTL_SKILL_LIST_PREF_TYPES, 0, 3, true },
        };
        for (const Case & c : cases) {
            SCOPED_TRACE(testing::Message() << c.prefType << "/" << c.sortMethod << "/" << c.code);
            EXPECT_EQ(SkillListContextIsGroupOpen(OWN, c.prefType, c.sortMethod, c.code), c.open);
            EXPECT_EQ(SkillListContextIsGroupOpen(HERO, c.prefType, c.sortMethod, c.code), c.open);
        }
        // Agent 0 is always open.
        EXPECT_TRUE(SkillListContextIsGroupOpen(0, 1, 0, 3));
        EXPECT_EQ(SkillListContextCount(0), 0u);
    });
}

TEST_F(SkillListContextTest, TogglesPostAndStayPerCharacter) {
    In([] {
        SkillListContextToggleGroup(OWN, 1, 0, 3);
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        EXPECT_FALSE(SkillListContextIsGroupOpen(HERO, 1, 0, 3)); // the hero's own
        SkillListContextToggleGroup(OWN, 1, 0, 3);
        EXPECT_FALSE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        // Twice: a record equal to the default, and two posts.
        EXPECT_EQ(SkillListContextCount(0), 1u);
        ASSERT_EQ(s_posts.size(), 2u);
        EXPECT_EQ(s_posts[0].open, 1u);
        EXPECT_EQ(s_posts[1].open, 0u);
        EXPECT_EQ(s_posts[1].agent, OWN);
        EXPECT_EQ(s_posts[1].groupCode, 3u);
        // The hero's user is hero index + 1.
        SkillListContextToggleGroup(HERO, 0, 2, 0x10002);
        EXPECT_EQ(SkillListContextCount(3), 1u);
        EXPECT_FALSE(SkillListContextIsGroupOpen(HERO, 0, 2, 0x10002));
        // Pref type 5 is never recorded.
        s_posts.clear();
        SkillListContextToggleGroup(OWN, GM_CTL_SKILL_LIST_PREF_TYPES, 0, 9);
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, GM_CTL_SKILL_LIST_PREF_TYPES, 0, 9));
        EXPECT_TRUE(s_posts.empty());
        // Setting the default without a record records nothing.
        SkillListContextSetGroupOpen(0, 0, 0, 77, true, OWN);
        EXPECT_EQ(SkillListContextCount(0), 1u);
        EXPECT_TRUE(s_posts.empty());
    });
}

TEST_F(SkillListContextTest, AttributeGroupsFollowThePointsSpent) {
    In([] {
        Points(OWN, 3, 5);
        SkillListContextSyncAttribute(OWN, 3);
        ASSERT_EQ(s_posts.size(), 1u);
        EXPECT_EQ(s_posts[0].open, 1u);
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        // Still non-zero: nothing.
        Points(OWN, 3, 7);
        SkillListContextSyncAttribute(OWN, 3);
        EXPECT_EQ(s_posts.size(), 1u);
        // A hand-closed group stays closed until the points change sides.
        SkillListContextToggleGroup(OWN, 1, 0, 3);
        SkillListContextSyncAgent(OWN);
        EXPECT_FALSE(SkillListContextIsGroupOpen(OWN, 1, 0, 3));
        s_posts.clear();
        Points(OWN, 3, 0);
        SkillListContextToggleGroup(OWN, 1, 0, 3); // open by hand again
        s_posts.clear();
        SkillListContextSyncAttribute(OWN, 3);
        ASSERT_EQ(s_posts.size(), 1u);
        EXPECT_EQ(s_posts[0].open, 0u);
        // Every character the player commands, at once.
        s_posts.clear();
        Points(HERO, 8, 2);
        Points(OWN, 4, 1);
        SkillListContextSyncAll();
        EXPECT_EQ(s_posts.size(), 2u);
        EXPECT_TRUE(SkillListContextIsGroupOpen(HERO, 1, 0, 8));
        EXPECT_TRUE(SkillListContextIsGroupOpen(OWN, 1, 0, 4));
    });
}

TEST_F(SkillListContextTest, UnknownAgentsAndAttributesPastTheTable) {
    In([] {
        // The party may name an agent before its hero record arrives.
        EXPECT_TRUE(SkillListContextIsGroupOpen(99, 1, 0, 3));
        SkillListContextToggleGroup(99, 1, 0, 3);
        SkillListContextSyncAgent(99);
        EXPECT_TRUE(s_posts.empty());
        CLogCapture log;
        SkillListContextSyncAttribute(OWN, 51);
        SkillListContextSyncAttribute(OWN, 0xFFFFFFFF);
        EXPECT_TRUE(log.Contains("ignored"));
        EXPECT_TRUE(s_posts.empty());
        // A party record of this player's hero syncs it; another's does not.
        Points(HERO, 9, 3);
        PartyHero other = { HERO, MissionCliGetPlayerId() + 1, 1, 0, 0, 0 };
        uintptr_t record[2] = { 0, reinterpret_cast<uintptr_t>(&other) };
        SkillListContextSyncPartyAgent(record);
        EXPECT_TRUE(s_posts.empty());
        PartyHero own = { HERO, MissionCliGetPlayerId(), 1, 0, 0, 0 };
        record[1] = reinterpret_cast<uintptr_t>(&own);
        SkillListContextSyncPartyAgent(record);
        EXPECT_EQ(s_posts.size(), 1u);
        SkillListContextSyncPartyAgent(nullptr);
    });
}

} // namespace

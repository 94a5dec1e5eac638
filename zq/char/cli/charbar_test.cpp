// The skill bar's hot-key state and its broadcasts, the bar changes the
// player makes, buffs by id, counters and morale.
#include "zq/char/cli/charbuff.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charskill.h"
#include "zq/const/const.h"

#include "engine/frame/frlocal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets up an eight-key skill bar for one agent and checks the hot-key, buff, counter and
// owned-skill calls by reading back and by their broadcasts. A listening frame stores each
// subscribed message as a vector of its id and its leading words, or the buff id for a removal, so
// tests can compare contents as well as order. The state under test is global and is reset in
// teardown, since slots and buffs left over would reach the next test.
class CharBar : public ::testing::Test {
protected:
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        FrameId listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        // Subscribes to the whole run of ids between the two, so it depends on their numbering
        // staying contiguous.
        for (uint32_t id = UI_MSG_SKILL_ADRENALINE_CHANGED; id <= UI_MSG_SKILL_BAR_CHANGED; ++id)
            FrameSubscribe(listener, id);
        FrameSubscribe(listener, UI_MSG_BUFF_ADDED);
        FrameSubscribe(listener, UI_MSG_BUFF_REMOVED);
        Heard().clear();
        // Skill 10 is on hot keys 0 and 2, which makes them copies 0 and 1; 0 is an empty hot key.
        const uint32_t bar[] = { 10, 11, 10, 0, 0, 0, 0, 12 };
        // Runs after the list was cleared. ActivePendingAndRecharge compares the whole list, so a
        // subscribed message sent from here would make it fail.
        ASSERT_TRUE(CharCliSkillBarSet(AGENT, 8, bar));
    }
    void TearDown () override {
        CharCliBarStateReset();
        CharCliBuildReset();
        CharCliBuffReset();
        CharCliCountersReset();
        CharCliSkillOwnedReset();
        FrameDestroy(m_root);
        IFrameResetForTest();
    }
    static std::vector<std::vector<uint32_t>> & Heard () {
        static std::vector<std::vector<uint32_t>> s_heard;
        return s_heard;
    }
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        // Must come before the general branch: here the pointer is the buff id itself, and reading
        // through it would access address 900.
        if (hdr.msgId == UI_MSG_BUFF_REMOVED) {
            Heard().push_back({ hdr.msgId, (uint32_t)(uintptr_t)msg });
            return 0;
        }
        if (hdr.msgId >= FRAME_MSG_INTERFACE) {
            const auto * w = static_cast<const uint32_t *>(msg);
            // Reads four words whatever the id, so a subscribed message must be at least that
            // long. The fourth word of a recharge message is the raw bits of a float.
            Heard().push_back({ hdr.msgId, w[0], w[1], w[2], w[3] });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    static std::pair<uint32_t, uint32_t> HotKey (unsigned hotKey) {
        uint32_t skill, copy;
        CharCliSkillGetHotKeyState(AGENT, hotKey, &skill, &copy);
        return { skill, copy };
    }
    static constexpr unsigned AGENT = 7;
    FrameId m_root = 0;
};

TEST_F(CharBar, CopiesMoveWithTheirSkills) {
    EXPECT_EQ(HotKey(0), std::make_pair(10u, 0u));
    EXPECT_EQ(HotKey(2), std::make_pair(10u, 1u));
    // The bit is set on hot key 2 so that the swap has state to carry; it must turn up on 5 and be
    // gone from 2.
    ASSERT_TRUE(CharCliSkillSetHotKeyDisabled(AGENT, 2, true));
    ASSERT_TRUE(CharCliSkillSwapHotKeys(AGENT, 2, 5)); // a move to an empty hot key
    EXPECT_EQ(HotKey(5), std::make_pair(10u, 1u));
    EXPECT_EQ(HotKey(2), std::make_pair(0u, 0u));
    EXPECT_TRUE(CharCliSkillIsHotKeyDisabled(AGENT, 5));
    EXPECT_FALSE(CharCliSkillIsHotKeyDisabled(AGENT, 2));
    ASSERT_TRUE(CharCliSkillSetHotKey(AGENT, 5, 30, 2));
    EXPECT_EQ(HotKey(5), std::make_pair(30u, 2u));
    EXPECT_FALSE(CharCliSkillIsHotKeyDisabled(AGENT, 5)); // a new skill is enabled
    EXPECT_EQ(Heard().back()[0], UI_MSG_SKILL_BAR_CHANGED);
    // Bad requests change nothing.
    EXPECT_FALSE(CharCliSkillSetHotKey(AGENT, 8, 30, 0));
    // SKILLS is the first id past the valid ones.
    EXPECT_FALSE(CharCliSkillSetHotKey(AGENT, 1, SKILLS, 0));
    EXPECT_FALSE(CharCliSkillSetHotKey(99, 1, 30, 0)); // no bar
    // Swapping a hot key with itself is refused, as is the out-of-range 9 below.
    EXPECT_FALSE(CharCliSkillSwapHotKeys(AGENT, 1, 1));
    EXPECT_FALSE(CharCliSkillSwapHotKeys(AGENT, 1, 9));
}

TEST_F(CharBar, ActivePendingAndRecharge) {
    // With none active before, this sends one message; the next call sends two, old off and then
    // new on.
    ASSERT_TRUE(CharCliSkillSetActiveHotKey(AGENT, 1));
    ASSERT_TRUE(CharCliSkillSetActiveHotKey(AGENT, 2));
    const std::vector<std::vector<uint32_t>> active = {
        { UI_MSG_SKILL_ACTIVE, AGENT, 11, 0, 1 },
        { UI_MSG_SKILL_ACTIVE, AGENT, 11, 0, 0 },
        { UI_MSG_SKILL_ACTIVE, AGENT, 10, 1, 1 },
    };
    EXPECT_EQ(Heard(), active);
    EXPECT_TRUE(CharCliSkillIsActiveHotKey(AGENT, 2));
    EXPECT_FALSE(CharCliSkillIsActiveHotKey(AGENT, 1));

    // Pending uses are by skill and copy: copy 1 of skill 10 is hot key 2.
    ASSERT_TRUE(CharCliSkillSetPending(AGENT, 10, 1, true));
    EXPECT_TRUE(CharCliSkillIsPending(AGENT, 2));
    EXPECT_FALSE(CharCliSkillIsPending(AGENT, 0));
    ASSERT_TRUE(CharCliSkillSetPending(AGENT, 10, 1, false));
    EXPECT_FALSE(CharCliSkillIsPending(AGENT, 2));
    // The list is empty again at this point, so exactly CHAR_SKILL_PENDING_MAX uses fit and the
    // next, skill 500, is refused. The skills need not be on the bar.
    for (uint32_t s = 1; s <= CHAR_SKILL_PENDING_MAX; ++s)
        ASSERT_TRUE(CharCliSkillSetPending(AGENT, s, 0, true));
    EXPECT_FALSE(CharCliSkillSetPending(AGENT, 500, 0, true)); // bounded

    ASSERT_TRUE(CharCliSkillSetRecharge(AGENT, 7, CHAR_SKILL_RECHARGE_NEVER, 0));
    EXPECT_EQ(CharCliSkillGetRechargeRemaining(AGENT, 7), CHAR_SKILL_RECHARGE_NEVER);
    ASSERT_TRUE(CharCliSkillSetRecharge(AGENT, 7, 60000, 60));
    // The clock runs on between the two calls, so the test allows up to ten seconds to have
    // passed.
    const uint32_t left = CharCliSkillGetRechargeRemaining(AGENT, 7);
    EXPECT_GT(left, 50000u);
    EXPECT_LE(left, 60000u);
    // A recharge of 0 ms ends the running one at once.
    ASSERT_TRUE(CharCliSkillSetRecharge(AGENT, 7, 0, 60));
    EXPECT_EQ(CharCliSkillGetRechargeRemaining(AGENT, 7), 0u);
    EXPECT_FALSE(CharCliSkillSetRecharge(AGENT, 8, 100, 1));
}

TEST_F(CharBar, BuffsAreKeptByTheirId) {
    const CharBuff buff = { 44, 900, 3, 20, 10.0f, 1000 };
    ASSERT_TRUE(CharCliBuffAdd(AGENT, buff));
    // Same buffId with another source: the entry is replaced, so the walk finds source 21 and then
    // ends.
    ASSERT_TRUE(CharCliBuffAdd(AGENT, { 44, 900, 3, 21, 5.0f, 2000 })); // announced again
    unsigned cursor = 0;
    const CharBuff * b = CharCliBuffTargetEnum(AGENT, &cursor);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sourceAgentId, 21u);
    EXPECT_EQ(CharCliBuffTargetEnum(AGENT, &cursor), nullptr);
    EXPECT_TRUE(CharCliBuffRemove(900));
    EXPECT_FALSE(CharCliBuffRemove(900));
    EXPECT_FALSE(CharCliBuffAdd(AGENT, { 44, 0, 3, 21, 5.0f, 2000 })); // no id
    // The repeated removal and the buff without an id broadcast nothing, so the first removal is
    // still the last message heard.
    EXPECT_EQ(Heard().back(), (std::vector<uint32_t>{ UI_MSG_BUFF_REMOVED, 900 }));
}

TEST_F(CharBar, CountersMoraleAndOwnedCopies) {
    // Nothing was set for the agent yet, so this is the neutral value.
    EXPECT_EQ(CharCliGetMorale(AGENT), 100u);
    ASSERT_TRUE(CharCliSetMorale(AGENT, 95));
    ASSERT_TRUE(CharCliSetAgentCounter(AGENT, 4));
    EXPECT_EQ(CharCliGetMorale(AGENT), 95u);
    EXPECT_EQ(CharCliGetAgentCounter(AGENT), 4u);
    EXPECT_EQ(CharCliGetAgentCounter(AGENT + 1), 0u);
    EXPECT_EQ(CharCliSkillGetOwnedCopies(12), 0u);
    ASSERT_TRUE(CharCliSkillSetOwnedCopies(12, 2));
    EXPECT_EQ(CharCliSkillGetOwnedCopies(12), 2u);
    EXPECT_FALSE(CharCliSkillSetOwnedCopies(SKILLS, 1));
    // An id beyond the table reads as 0 copies and is not an error.
    EXPECT_EQ(CharCliSkillGetOwnedCopies(SKILLS + 5), 0u);
}

} // namespace

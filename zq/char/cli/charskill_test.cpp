// Skill targets and use, attribute and title records, equipment requests
// without a connection.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charequip.h"
#include "zq/char/cli/charhero.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"

#include "engine/frame/frlocal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises the character client's setters, getters and senders on a frame tree built for each
// test, without a game connection. SetUp makes agent 7 the controlled character and subscribes one
// listener to the attribute and title broadcasts. Listen turns each of those into a row of plain
// words in the shared Heard list, which the tests compare with the rows they expect. The client's
// state lives outside the fixture, so TearDown has to empty what a test filled.
class CharSkill : public ::testing::Test {
protected:
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        FrameId listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        FrameSubscribe(listener, UI_MSG_ATTRIB_CHANGED);
        FrameSubscribe(listener, UI_MSG_CHAR_TITLE_CHANGED);
        // Heard() is a function static that outlives the fixture; rows left by an earlier test
        // would shift the indices and sizes checked here.
        Heard().clear();
        CharCliAgentSetControlled(7);
    }
    void TearDown () override {
        CharCliAttribRemoveAll();
        CharCliTitleRemoveAll();
        CharCliBuildReset();
        CharCliAgentRemoveAll();
        CharCliControlledSetFlags(0);
        CharCliAgentSetControlled(0);
        FrameDestroy(m_root);
        IFrameResetForTest();
    }
    static std::vector<std::vector<uint32_t>> & Heard () {
        static std::vector<std::vector<uint32_t>> s_heard;
        return s_heard;
    }
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == UI_MSG_ATTRIB_CHANGED) {
            const auto * m = static_cast<const UiMsgAttribChanged *>(msg);
            // The values are copied out instead of keeping msg, so a row can be compared as a
            // whole; the signed level is cast to fit the row.
            Heard().push_back({ hdr.msgId, m->agentId, m->attrib->attribute, (uint32_t)m->attrib->level });
            return 0;
        }
        if (hdr.msgId == UI_MSG_CHAR_TITLE_CHANGED) {
            // This broadcast carries the title id as the pointer value itself, so msg must not be
            // dereferenced: title 40 arrives as the pointer 40.
            Heard().push_back({ hdr.msgId, (uint32_t)(uintptr_t)msg });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    FrameId m_root = 0;
};

// Agent 20 is set up as an ally and 30 as an enemy, while 40 gets no allegiance and so counts as
// neutral. Kind 0 refuses even the user, and kind 5 takes the neutral agent but not agent 0, which
// is no agent.
TEST_F(CharSkill, TargetKinds) {
    ASSERT_TRUE(CharCliAgentSetAllegiance(20, 1));
    ASSERT_TRUE(CharCliAgentSetAllegiance(30, 3));
    struct Case {
        unsigned kind, agent;
        bool can;
    };
    static const Case s_cases[] = {
        { 0, 7, false },
        { 1, 7, true },
        { 1, 20, false },
        { 2, 7, true },
        { 2, 20, true },
        { 2, 30, false },
        { 2, 40, false }, // neutral
        { 3, 30, true },
        { 3, 20, false },
        { 3, 7, false },
        { 5, 40, true },
        { 5, 0, false },
    };
    for (const Case & c : s_cases)
        EXPECT_EQ(CharCliSkillCanTarget(c.kind, c.agent), c.can) << c.kind << " " << c.agent;
}

TEST_F(CharSkill, UseNeedsAnAbleCharacterASkillAndAConnection) {
    const uint32_t bar[] = { 0, 33 };
    ASSERT_TRUE(CharCliSkillBarSet(7, 2, bar));
    // Agent 8 gets the same bar, so its refusal below comes from not being the controlled
    // character and not from an empty hot key.
    ASSERT_TRUE(CharCliSkillBarSet(8, 2, bar));
    EXPECT_EQ(CharCliSkillUseOn(7, 0, 0, false), CHAR_SKILL_USE_EMPTY);
    // Getting as far as the missing connection shows that the checks of the hot key and of the
    // character passed.
    EXPECT_EQ(CharCliSkillUseOn(7, 1, 9, true), CHAR_SKILL_USE_NO_CONNECTION);
    EXPECT_EQ(CharCliSkillUseOn(8, 1, 9, false), CHAR_SKILL_USE_CANNOT_ACT);
    CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
    // Hot key and target are those that reached the connection check above; only the flag differs,
    // so a blocked character is refused before the connection matters.
    EXPECT_EQ(CharCliSkillUseOn(7, 1, 9, false), CHAR_SKILL_USE_CANNOT_ACT);
}

TEST_F(CharSkill, AttributeRecordsAreBoundedAndBroadcast) {
    // An attribute never set still reads as a record that names the attribute asked for, with
    // level 0 and cost -1.
    const CharAttrib none = CharCliAttribGet(7, 3);
    EXPECT_EQ(none.attribute, 3u);
    EXPECT_EQ(none.level, 0);
    EXPECT_EQ(none.cost, -1);
    EXPECT_TRUE(CharCliAttribSetRecord(7, { 3, 8, 11, 2, 5 }));
    EXPECT_EQ(CharCliAttribGet(7, 3).level, 11);
    EXPECT_EQ(CharCliAttribGet(7, 4).level, 0);
    EXPECT_EQ(CharCliAttribGet(8, 3).level, 0);
    EXPECT_FALSE(CharCliAttribSetRecord(7, { CHAR_ATTRIBS, 1, 1, 0, 0 }));
    EXPECT_EQ(CharCliAttribGet(7, CHAR_ATTRIBS).level, 0);
    // Agent 7 already holds one of the CHAR_ATTRIB_AGENTS_MAX places, so one fewer fills the table
    // and the next new agent is refused.
    for (unsigned a = 0; a < CHAR_ATTRIB_AGENTS_MAX - 1; ++a)
        EXPECT_TRUE(CharCliAttribSetRecord(100 + a, { 0, 1, 1, 0, 0 }));
    EXPECT_FALSE(CharCliAttribSetRecord(200, { 0, 1, 1, 0, 0 }));
    ASSERT_GE(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0], (std::vector<uint32_t>{ UI_MSG_ATTRIB_CHANGED, 7, 3, 11 }));
    // One row for agent 7 and CHAR_ATTRIB_AGENTS_MAX - 1 from the loop: the refused sets broadcast
    // nothing.
    EXPECT_EQ(Heard().size(), CHAR_ATTRIB_AGENTS_MAX);
}

TEST_F(CharSkill, TitleRecordsEnumerateInIndexOrder) {
    // Index 5 is set before index 1 so that the enumeration's order can't be mistaken for the
    // order of insertion.
    EXPECT_TRUE(CharCliTitleSet(5, { 40, 2, 100 }));
    EXPECT_TRUE(CharCliTitleSet(1, { 12, 3, 50 }));
    EXPECT_FALSE(CharCliTitleSet(CHAR_TITLE_RECORDS_MAX, { 1, 0, 1 }));
    EXPECT_FALSE(CharCliTitleSet(2, { 1, CHAR_TITLE_RECORDS_MAX, 1 }));
    EXPECT_TRUE(CharCliTitleSetProgress(2, { 0, 30 }));
    EXPECT_FALSE(CharCliTitleSetProgress(CHAR_TITLE_RECORDS_MAX, { 0, 30 }));
    std::vector<int> order;
    unsigned cursor = 0;
    for (int i; (i = CharCliTitleEnum(&cursor)) >= 0;)
        order.push_back(i);
    EXPECT_EQ(order, (std::vector<int>{ 1, 5 }));
    EXPECT_EQ(CharCliTitleGet(5)->id, 40u);
    // Index 2 was given only a progress record; title and progress indices are separate, so no
    // title is found there.
    EXPECT_EQ(CharCliTitleGet(2), nullptr);
    EXPECT_EQ(CharCliTitleGetProgress(2).points, 30u);
    EXPECT_EQ(CharCliTitleGetProgress(CHAR_TITLE_RECORDS_MAX).points, 0u);
    // The third row comes from the progress set: record 2 belongs to title 40 (index 5), so that
    // title is announced again, while title 12 uses record 3 and stays quiet.
    const std::vector<std::vector<uint32_t>> heard = { { UI_MSG_CHAR_TITLE_CHANGED, 40 }, { UI_MSG_CHAR_TITLE_CHANGED, 12 }, { UI_MSG_CHAR_TITLE_CHANGED, 40 } };
    EXPECT_EQ(Heard(), heard);
}

TEST_F(CharSkill, EquipRequestsNeedAConnectionAndASlot) {
    EXPECT_FALSE(CharCliEquipItem(5));
    EXPECT_FALSE(CharCliHeroEquipItem(8, 5));
    EXPECT_FALSE(CharCliUnequipItem(2, 4, 1));
    EXPECT_FALSE(CharCliUnequipItem(CHAR_EQUIP_SLOTS, 4, 1));
    EXPECT_FALSE(CharCliHeroUnequipItem(8, CHAR_EQUIP_SLOTS, 4, 1));
    // Asked for all the same: the last one is kept.
    CharEquipRequest last;
    CharCliGetLastEquipRequest(&last);
    EXPECT_EQ(last.code, CHAR_MSG_UNEQUIP_ITEM);
    // Slot 2 is still the one kept, so the two later requests with a slot past the end were
    // refused before being recorded.
    EXPECT_EQ(last.words[0], 2u);
}

TEST_F(CharSkill, HeroInventoriesByHeroId) {
    EXPECT_TRUE(CharCliHeroSetInventory(CHAR_HERO_ID_LAST, 77));
    EXPECT_EQ(CharCliHeroGetInventory(CHAR_HERO_ID_LAST), 77u);
    EXPECT_FALSE(CharCliHeroSetInventory(0, 5));
    EXPECT_FALSE(CharCliHeroSetInventory(CHAR_HERO_ID_LAST + 1, 5));
    EXPECT_EQ(CharCliHeroGetInventory(CHAR_HERO_ID_LAST + 1), 0u);
    // TearDown doesn't touch hero inventories, so the test puts 0 back itself.
    EXPECT_TRUE(CharCliHeroSetInventory(CHAR_HERO_ID_LAST, 0));
}

} // namespace

// The quest table: its bounds, the requests it refuses, the active quest
// it keeps and the mission log.
#include "zq/char/cli/charcli.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class CharQuestTable : public ::testing::Test {
protected:
    void SetUp () override { CharCliQuestReset(); }
    void TearDown () override { CharCliQuestReset(); }
};

TEST_F(CharQuestTable, IdsAndTheTableKeepTheirBounds) {
    EXPECT_FALSE(CharCliQuestStore(CHAR_QUEST_ID_LIMIT, L"", L"", 0));
    EXPECT_FALSE(CharCliQuestStore(0xFFFFFFFF, L"", L"", 0));
    for (uint32_t id = 0; id < CHAR_QUESTS_MAX; ++id)
        ASSERT_TRUE(CharCliQuestStore(CHAR_QUESTS_MAX - id, L"", L"", 0));
    EXPECT_FALSE(CharCliQuestStore(CHAR_QUESTS_MAX + 5, L"", L"", 0));
    // A known quest is replaced, and the table runs by id.
    EXPECT_TRUE(CharCliQuestStore(3, L"ab", L"cd", CHAR_QUEST_FLAG_GUIDE | CHAR_QUEST_FLAG_DETAILS));
    unsigned cursor = 0;
    EXPECT_EQ(CharCliQuestEnum(&cursor), 1u);
    EXPECT_EQ(CharCliQuestEnum(&cursor), 2u);
    CharQuest q;
    ASSERT_TRUE(CharCliQuestGet(3, &q));
    EXPECT_EQ(std::wstring(q.name), L"cd");
    // The details flag is the table's own: no details were stored.
    EXPECT_EQ(q.flags, CHAR_QUEST_FLAG_GUIDE);
    CharQuestDetails d;
    EXPECT_FALSE(CharCliQuestGetDetails(3, &d));
    // Texts of one character read as empty; a long one is cut.
    const std::wstring longName(CHAR_QUEST_NAME_CHARS + 50, L'x');
    ASSERT_TRUE(CharCliQuestStore(4, L"g", longName.c_str(), 0));
    ASSERT_TRUE(CharCliQuestGet(4, &q));
    EXPECT_EQ(std::wstring(q.groupText), L"");
    EXPECT_EQ(std::wcslen(q.name), CHAR_QUEST_NAME_CHARS - 1);
}

TEST_F(CharQuestTable, RequestsForQuestsTheTableLacksAreRefused) {
    CharQuestRequest before;
    CharCliGetLastQuestRequest(&before);
    EXPECT_FALSE(CharCliQuestAbandon(7));
    EXPECT_FALSE(CharCliQuestRequestDetails(7));
    EXPECT_FALSE(CharCliQuestSetActive(7u));
    EXPECT_FALSE(CharCliQuestStoreDetails(7, L"", L"", L"", 0));
    EXPECT_FALSE(CharCliQuestStoreMarker(7, 1, 2));
    EXPECT_FALSE(CharCliQuestMakeActive(7));
    CharQuestRequest after;
    CharCliGetLastQuestRequest(&after);
    EXPECT_EQ(after.count, before.count);
    uint32_t id;
    float pos[2];
    EXPECT_FALSE(CharCliQuestGetActive(&id, pos));
}

TEST_F(CharQuestTable, TheActiveQuestTakesItsPositionAndMission) {
    ASSERT_TRUE(CharCliQuestStore(5, L"", L"", 0));
    CharCliQuestSetActive(5u);
    CharQuestRequest r;
    CharCliGetLastQuestRequest(&r);
    EXPECT_EQ(r.code, CHAR_MSG_QUEST_SET_ACTIVE);
    EXPECT_EQ(r.noPosition, 1u);
    uint32_t id = 0, mission = 0;
    float pos[2];
    ASSERT_TRUE(CharCliQuestGetActive(&id, pos, &mission));
    EXPECT_EQ(id, 5u);
    EXPECT_TRUE(std::isinf(pos[0]) && std::isinf(pos[1]));
    EXPECT_EQ(mission, CHAR_QUEST_MISSION_NONE);
    // A marker moves the active quest's target; details name its mission
    // (one past the missions names none).
    ASSERT_TRUE(CharCliQuestStoreMarker(5, 10, 20));
    ASSERT_TRUE(CharCliQuestStoreDetails(5, L"dd", L"oo", L"", 12));
    ASSERT_TRUE(CharCliQuestGetActive(&id, pos, &mission));
    EXPECT_EQ(pos[0], 10);
    EXPECT_EQ(mission, 12u);
    ASSERT_TRUE(CharCliQuestStoreDetails(5, L"dd", L"oo", L"", 5000));
    CharCliQuestGetActive(&id, pos, &mission);
    EXPECT_EQ(mission, CHAR_QUEST_MISSION_NONE);
    CharCliQuestSetActive(5u);
    CharCliGetLastQuestRequest(&r);
    EXPECT_EQ(r.noPosition, 0u);
    // Removing the active quest clears it.
    CharCliQuestRemove(5);
    EXPECT_FALSE(CharCliQuestGetActive(&id, pos, &mission));
    EXPECT_EQ(mission, CHAR_QUEST_MISSION_NONE);
}

TEST_F(CharQuestTable, TheServersRemovalReachesTheTable) {
    ASSERT_TRUE(CharCliQuestStore(9, L"", L"", 0));
    const uint32_t record[] = { CHAR_MSG_QUEST_REMOVED, 9 };
    CharCliOnQuestRemoved(nullptr, nullptr, record, sizeof(record));
    CharQuest q;
    EXPECT_FALSE(CharCliQuestGet(9, &q));
    // A short record names no quest.
    ASSERT_TRUE(CharCliQuestStore(0, L"", L"", 0));
    CharCliOnQuestRemoved(nullptr, nullptr, record, 4);
    EXPECT_FALSE(CharCliQuestGet(0, &q));
}

TEST_F(CharQuestTable, TheMissionLogRunsByIdAndRefusesEmptyTexts) {
    EXPECT_TRUE(CharCliQuestLogAdd(8, L"late", CHAR_QUEST_LOG_FLAG_BULLET));
    EXPECT_TRUE(CharCliQuestLogAdd(2, L"early", 0xff));
    EXPECT_FALSE(CharCliQuestLogAdd(2, L"again", 0));
    EXPECT_FALSE(CharCliQuestLogAdd(3, L"", 0));
    EXPECT_FALSE(CharCliQuestLogComplete(3));
    EXPECT_FALSE(CharCliQuestLogSetText(8, L"x"));
    unsigned cursor = 0;
    EXPECT_EQ(CharCliQuestEnumLog(&cursor), 2u);
    EXPECT_EQ(CharCliQuestEnumLog(&cursor), 8u);
    EXPECT_EQ(CharCliQuestEnumLog(&cursor), CHAR_QUEST_NONE);
    CharQuestLog e;
    ASSERT_TRUE(CharCliQuestGetLog(2, &e));
    EXPECT_EQ(e.flags, CHAR_QUEST_LOG_FLAG_BULLET | CHAR_QUEST_LOG_FLAG_COMPLETED);
    ASSERT_TRUE(CharCliQuestLogComplete(8));
    ASSERT_TRUE(CharCliQuestGetLog(8, &e));
    EXPECT_TRUE(e.flags & CHAR_QUEST_LOG_FLAG_COMPLETED);
    for (uint32_t id = 100; id < 100 + CHAR_QUEST_LOG_MAX; ++id)
        CharCliQuestLogAdd(id, L"entry", 0);
    cursor = 0;
    unsigned n = 0;
    while (CharCliQuestEnumLog(&cursor) != CHAR_QUEST_NONE)
        ++n;
    EXPECT_EQ(n, CHAR_QUEST_LOG_MAX);
}

} // namespace

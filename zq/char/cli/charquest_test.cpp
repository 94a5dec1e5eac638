// The quest table: its bounds, the requests it refuses, the active quest
// it keeps and the mission log.
#include "zq/char/cli/charquest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the client's quest state in two ways: the first tests call the CharCliQuest functions
// directly, the later ones build raw server records and pass them to CharCliOnQuestMessage. Both
// then read the result back through the getters and enumerations. The table, the log and the
// active quest are shared by the whole process, so the fixture empties them before and after each
// test. No test sets up a game connection: requests are judged by the record
// CharCliGetLastQuestRequest returns, which is kept whether or not a connection took them.
class CharQuestTable : public ::testing::Test {
protected:
    void SetUp () override { CharCliQuestReset(); }
    void TearDown () override { CharCliQuestReset(); }
};

// The quests are stored from 256 down to 1, so the enumeration below can start at 1 and 2 only if
// the table orders by id and not by arrival.
TEST_F(CharQuestTable, IdsAndTheTableKeepTheirBounds) {
    EXPECT_FALSE(CharCliQuestStore(CHAR_QUEST_ID_LIMIT, L"", L"", 0));
    EXPECT_FALSE(CharCliQuestStore(0xFFFFFFFF, L"", L"", 0));
    for (uint32_t id = 0; id < CHAR_QUESTS_MAX; ++id)
        ASSERT_TRUE(CharCliQuestStore(CHAR_QUESTS_MAX - id, L"", L"", 0));
    // The table now holds its 256 quests, so the new id 261 finds no room. Id 3 is stored after
    // this and succeeds, because replacing a known quest needs no new place.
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
    // The name of 306 characters keeps 255, which leaves the last of its 256 places for the end.
    EXPECT_EQ(std::wcslen(q.name), CHAR_QUEST_NAME_CHARS - 1);
}

TEST_F(CharQuestTable, RequestsForQuestsTheTableLacksAreRefused) {
    // The count is compared with a snapshot and not with zero, so the test holds whatever requests
    // earlier tests made.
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
    // A request for an unknown quest is refused before it is recorded, so the count stays as it
    // was.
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
    // Quest 5 has no marker yet, so the request says 1, without a position, and the target below
    // reads as infinity on both axes.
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
    // The quest stays active with a mission number out of range; that number reads as
    // CHAR_QUEST_MISSION_NONE in place of the 12 stored before.
    CharCliQuestGetActive(&id, pos, &mission);
    EXPECT_EQ(mission, CHAR_QUEST_MISSION_NONE);
    // Choosing the same quest again, now that it has a marker, turns noPosition from 1 to 0.
    CharCliQuestSetActive(5u);
    CharCliGetLastQuestRequest(&r);
    EXPECT_EQ(r.noPosition, 0u);
    // Removing the active quest clears it.
    CharCliQuestRemove(5);
    EXPECT_FALSE(CharCliQuestGetActive(&id, pos, &mission));
    // The mission is written even when the call returns false, so a caller finds
    // CHAR_QUEST_MISSION_NONE there and not the value it passed in.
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
    // Four bytes hold the code alone. The id that did not arrive is taken as 0, so quest 0, stored
    // just above, is the one that goes.
    CharCliOnQuestRemoved(nullptr, nullptr, record, 4);
    EXPECT_FALSE(CharCliQuestGet(0, &q));
}

TEST_F(CharQuestTable, TheMissionLogRunsByIdAndRefusesEmptyTexts) {
    EXPECT_TRUE(CharCliQuestLogAdd(8, L"late", CHAR_QUEST_LOG_FLAG_BULLET));
    // Of 0xff the log keeps the two flags it knows, 0x01 and 0x02, so this entry counts as
    // completed from the start.
    EXPECT_TRUE(CharCliQuestLogAdd(2, L"early", 0xff));
    // A known entry id is refused here, unlike a known quest id, which replaces the quest; a new
    // text goes through CharCliQuestLogSetText.
    EXPECT_FALSE(CharCliQuestLogAdd(2, L"again", 0));
    EXPECT_FALSE(CharCliQuestLogAdd(3, L"", 0));
    EXPECT_FALSE(CharCliQuestLogComplete(3));
    // One character reads as an empty text, so entry 8 exists and is still refused.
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
    // Entries 2 and 8 already take two of the 128 places, so 126 of these 128 get in and the last
    // two are refused.
    for (uint32_t id = 100; id < 100 + CHAR_QUEST_LOG_MAX; ++id)
        CharCliQuestLogAdd(id, L"entry", 0);
    cursor = 0;
    unsigned n = 0;
    while (CharCliQuestEnumLog(&cursor) != CHAR_QUEST_NONE)
        ++n;
    EXPECT_EQ(n, CHAR_QUEST_LOG_MAX);
}

} // namespace

namespace {

// A received record: the code, its words, then each text in a slot of
// chars characters.
struct Wire {
    std::vector<uint8_t> bytes;
    // Appends the four bytes in the machine's own order and returns the record itself, so calls
    // can be chained in wire order.
    Wire & Word (uint32_t w) {
        const auto * b = reinterpret_cast<const uint8_t *>(&w);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    // Carries the float's bit pattern unchanged, which lets a test send a NaN.
    Wire & Float (float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return Word(w);
    }
    // Fills the slot with zeros first, so a shorter text is ended by the padding. A text as long
    // as the slot leaves no end, and a longer one is cut to it.
    Wire & Text (const std::wstring & text, unsigned chars) {
        std::vector<wchar_t> slot(chars, 0);
        std::copy_n(text.begin(), std::min<size_t>(text.size(), chars), slot.begin());
        const auto * b = reinterpret_cast<const uint8_t *>(slot.data());
        bytes.insert(bytes.end(), b, b + chars * sizeof(wchar_t));
        return *this;
    }
    void Deliver () const { CharCliOnQuestMessage(nullptr, nullptr, bytes.data(), (unsigned)bytes.size()); }
};

// The chain returns a reference to a temporary; returning Wire by value copies it before the
// temporary goes.
Wire Store (uint32_t id, uint32_t flags, const std::wstring & group, const std::wstring & name) {
    return Wire{}.Word(CHAR_MSG_QUEST_STORE).Word(id).Word(flags).Text(group, CHAR_QUEST_NAME_CHARS).Text(name, CHAR_QUEST_NAME_CHARS);
}

TEST_F(CharQuestTable, TheServersMessagesFillTheTable) {
    Store(7, CHAR_QUEST_FLAG_GUIDE, L"grp", L"Seven").Deliver();
    CharQuest q;
    ASSERT_TRUE(CharCliQuestGet(7, &q));
    EXPECT_EQ(std::wstring(q.groupText), L"grp");
    EXPECT_EQ(std::wstring(q.name), L"Seven");
    EXPECT_EQ(q.flags, CHAR_QUEST_FLAG_GUIDE);
    // Details, then a marker and the server's choice of the active quest.
    Wire{}.Word(CHAR_MSG_QUEST_DETAILS).Word(7).Word(42).Text(L"desc", CHAR_QUEST_WIRE_TEXT_CHARS).Text(L"objs", CHAR_QUEST_WIRE_TEXT_CHARS).Text(L"from", CHAR_QUEST_NAME_CHARS).Deliver();
    CharQuestDetails d;
    ASSERT_TRUE(CharCliQuestGetDetails(7, &d));
    EXPECT_EQ(std::wstring(d.description), L"desc");
    EXPECT_EQ(std::wstring(d.objectives), L"objs");
    EXPECT_EQ(std::wstring(d.origin), L"from");
    EXPECT_EQ(d.locationMission, 42u);
    Wire{}.Word(CHAR_MSG_QUEST_MARKER).Word(7).Float(10.5f).Float(-3).Deliver();
    Wire{}.Word(CHAR_MSG_QUEST_ACTIVE).Word(7).Deliver();
    uint32_t id = 0, mission = 0;
    float pos[2] = {};
    ASSERT_TRUE(CharCliQuestGetActive(&id, pos, &mission));
    EXPECT_EQ(id, 7u);
    EXPECT_FLOAT_EQ(pos[0], 10.5f);
    // The marker arrived before the quest was made active, so its position must have been kept
    // with the quest.
    EXPECT_FLOAT_EQ(pos[1], -3);
    EXPECT_EQ(mission, 42u);
    // The mission log: an entry, its completion, its new text.
    Wire{}.Word(CHAR_MSG_QUEST_LOG_ADD).Word(3).Word(CHAR_QUEST_LOG_FLAG_BULLET).Text(L"task", CHAR_QUEST_WIRE_TEXT_CHARS).Deliver();
    Wire{}.Word(CHAR_MSG_QUEST_LOG_COMPLETE).Word(3).Deliver();
    Wire{}.Word(CHAR_MSG_QUEST_LOG_TEXT).Word(3).Text(L"done", CHAR_QUEST_WIRE_TEXT_CHARS).Deliver();
    CharQuestLog entry;
    ASSERT_TRUE(CharCliQuestGetLog(3, &entry));
    EXPECT_EQ(std::wstring(entry.text), L"done");
    EXPECT_EQ(entry.flags, CHAR_QUEST_LOG_FLAG_BULLET | CHAR_QUEST_LOG_FLAG_COMPLETED);
}

TEST_F(CharQuestTable, BadServerRecordsAreRefusedAndTheTableKept) {
    Store(7, 0, L"grp", L"Seven").Deliver();
    struct Case {
        const char * what;
        Wire wire;
    };
    // The cases run one after another on the same table, with quest 7 as the one good quest, so a
    // record wrongly accepted shows in the checks after the loop.
    const Case cases[] = {
        { "an id past the bound", Store(CHAR_QUEST_ID_LIMIT, 0, L"g", L"n") },
        { "details of a quest the table lacks", Wire{}.Word(CHAR_MSG_QUEST_DETAILS).Word(8).Word(1).Text(L"d", 4).Text(L"o", 4).Text(L"f", 4) },
        { "a marker at no point", Wire{}.Word(CHAR_MSG_QUEST_MARKER).Word(7).Float(std::nanf("")).Float(0) },
        { "an active quest the table lacks", Wire{}.Word(CHAR_MSG_QUEST_ACTIVE).Word(8) },
        { "a log entry without a text", Wire{}.Word(CHAR_MSG_QUEST_LOG_ADD).Word(4).Word(0) },
        { "less than a code", Wire{} },
    };
    for (const Case & c : cases)
        c.wire.Deliver();
    unsigned cursor = 0;
    EXPECT_EQ(CharCliQuestEnum(&cursor), 7u) << "refused records add nothing";
    EXPECT_EQ(CharCliQuestEnum(&cursor), CHAR_QUEST_NONE);
    CharQuest q;
    ASSERT_TRUE(CharCliQuestGet(7, &q));
    // The NaN marker named a quest that exists, so the missing flag shows that its position was
    // the reason for the refusal.
    EXPECT_FALSE(q.flags & CHAR_QUEST_FLAG_MARKER);
    uint32_t id = 0, mission = 0;
    float pos[2] = {};
    EXPECT_FALSE(CharCliQuestGetActive(&id, pos, &mission));
    cursor = 0;
    EXPECT_EQ(CharCliQuestEnumLog(&cursor), CHAR_QUEST_NONE);
    // A name that fills its slot without an end is cut inside it.
    Store(9, 0, L"g", std::wstring(CHAR_QUEST_NAME_CHARS, L'x')).Deliver();
    ASSERT_TRUE(CharCliQuestGet(9, &q));
    // 256 characters arrive without an end and 255 are kept.
    EXPECT_EQ(std::wstring(q.name).size(), CHAR_QUEST_NAME_CHARS - 1);
}

} // namespace

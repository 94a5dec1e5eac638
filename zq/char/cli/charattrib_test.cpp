// Attribute ranks bought and given back, their order and points; title
// states; the level ranges and the account's display record.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charattrib.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/chartitle.h"
#include "zq/const/const.h"

#include "engine/frame/frlocal.h"
#include "engine/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the client's attribute, title, level and account calls against a small frame tree and
// checks both what they return and what they broadcast. A listening child frame of the root
// appends the ids of subscribed interface messages to one shared list, so a test clears the list,
// makes its calls and compares the ids in order. The tested state lives outside the fixture and
// outlasts a test, which is why teardown resets it piece by piece before the frames go.
class CharAttribState : public ::testing::Test {
protected:
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        // The listener must exist before the subscriptions below, and the root before the
        // listener.
        FrameId listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        for (uint32_t id : { UI_MSG_ATTRIB_CHANGED, UI_MSG_ATTRIB_REMOVED, UI_MSG_ATTRIB_POINTS_CHANGED, UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED, UI_MSG_ACCOUNT_NAME_DATA_SET, UI_MSG_ACCOUNT_NAME_CHANGED, UI_MSG_ACCOUNT_COUNTERS_CHANGED, UI_MSG_FACTION_MAX_CHANGED + 1 })
            FrameSubscribe(listener, id);
        // The list is a function static and still holds what an earlier test heard.
        Heard().clear();
        CharCliAgentSetControlled(7);
    }
    // The resets run while the frame tree still stands, so what they may broadcast has somewhere
    // to go; the root is destroyed after them.
    void TearDown () override {
        CharCliAttribRemoveAll();
        CharCliTitleRemoveAll();
        CharCliBuildReset();
        CharCliAcctNameDataReset();
        for (unsigned f = 0; f < CHAR_FACTIONS; ++f)
            CharCliSetFactionMax(f, 0);
        CharCliAgentSetControlled(0);
        FrameDestroy(m_root);
        IFrameResetForTest();
    }
    // Static because Listen is a plain callback without a fixture to reach.
    static std::vector<uint32_t> & Heard () {
        static std::vector<uint32_t> s_heard;
        return s_heard;
    }
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        // Ids below FRAME_MSG_INTERFACE are the frame's own traffic; recording them would upset
        // the exact comparisons.
        if (hdr.msgId >= FRAME_MSG_INTERFACE)
            Heard().push_back(hdr.msgId);
        return FrameDefProc(hdr, msg, result);
    }
    FrameId m_root = 0;
};

TEST_F(CharAttribState, RaisesAndLowersWithinThePoints) {
    // One step on attribute 3: the record and points before it, the direction, whether it is
    // accepted, and both afterwards.
    struct Case {
        CharAttrib record;
        uint32_t points;
        bool raise;
        bool done;
        CharAttrib after;
        uint32_t pointsAfter;
    };
    // Raising pays the record's cost, its last number: 10 points less 3 leave 7, and that 3
    // becomes the new refund. Lowering gives back the refund: 1 and 2 make 3, and that 2 becomes
    // the new cost. The level moves by one with the rank. A refused step leaves record and points
    // as they were.
    const Case cases[] = {
        { { 3, 4, 5, 2, 3 }, 10, true, true, { 3, 5, 6, 3, -1 }, 7 },
        { { 3, 4, 5, 2, 3 }, 2, true, false, { 3, 4, 5, 2, 3 }, 2 }, // too few points
        { { 3, 12, 12, 9, -1 }, 50, true, false, { 3, 12, 12, 9, -1 }, 50 }, // no next rank
        { { 3, 4, 5, 2, 3 }, 1, false, true, { 3, 3, 4, 0, 2 }, 3 },
        { { 3, 0, 1, 0, 1 }, 1, false, false, { 3, 0, 1, 0, 1 }, 1 }, // rank 0
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << c.record.baseRank << (c.raise ? " up" : " down"));
        ASSERT_TRUE(CharCliAttribSetRecord(7, c.record));
        ASSERT_TRUE(CharCliAttribSetPoints(7, c.points, 60));
        // Drops the request of the case before, which the enumeration below would otherwise find.
        CharCliBuildReset();
        // Setting the record and the points is heard too, so the list is cleared just before the
        // step itself.
        Heard().clear();
        EXPECT_EQ(c.raise ? CharCliAttribIncrease(7, 3) : CharCliAttribDecrease(7, 3), c.done);
        const CharAttrib a = CharCliAttribGet(7, 3);
        EXPECT_EQ(a.baseRank, c.after.baseRank);
        EXPECT_EQ(a.level, c.after.level);
        EXPECT_EQ(a.refund, c.after.refund);
        EXPECT_EQ(a.cost, c.after.cost);
        EXPECT_EQ(CharCliAttribGetPointsAvail(7), c.pointsAfter);
        unsigned cursor = 0;
        CharBuildRequest r;
        // A request waits exactly when the step was accepted; a refused one must leave nothing to
        // send.
        EXPECT_EQ(CharCliBuildRequestEnum(&cursor, &r), c.done);
        if (c.done) {
            EXPECT_EQ(r.kind, CHAR_REQUEST_ATTRIBUTES);
            EXPECT_EQ(r.count, c.after.baseRank ? 1u : 0u);
            // The record is told before the points, and the comparison holds that order.
            EXPECT_EQ(Heard(), (std::vector<uint32_t>{ UI_MSG_ATTRIB_CHANGED, UI_MSG_ATTRIB_POINTS_CHANGED }));
        } else {
            EXPECT_TRUE(Heard().empty());
        }
    }
    EXPECT_FALSE(CharCliAttribIncrease(7, 9)); // no record
    EXPECT_FALSE(CharCliAttribDecrease(7, CHAR_ATTRIBS));
}

TEST_F(CharAttribState, WalksRecordsInOrderAndRemovesThem) {
    // Set out of order on purpose: the walk must give 2, 17, 40, by attribute and not by time of
    // setting.
    for (uint32_t attribute : { 17u, 2u, 40u })
        ASSERT_TRUE(CharCliAttribSetRecord(9, { attribute, 1, 1, 1, 2 }));
    std::vector<uint32_t> seen;
    unsigned cursor = 0;
    while (const CharAttrib * a = CharCliAttribGetState(9, &cursor))
        seen.push_back(a->attribute);
    EXPECT_EQ(seen, (std::vector<uint32_t>{ 2, 17, 40 }));
    Heard().clear();
    EXPECT_TRUE(CharCliAttribRemove(9, 17));
    // Removing 17 again, or 60, which was never set, returns false and broadcasts nothing, so one
    // message is expected for three calls.
    EXPECT_FALSE(CharCliAttribRemove(9, 17));
    EXPECT_FALSE(CharCliAttribRemove(9, 60));
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{ UI_MSG_ATTRIB_REMOVED }));
    // The cursor holds the place of the last walk and must go back to 0 for a new one.
    cursor = 0;
    unsigned count = 0;
    while (CharCliAttribGetState(9, &cursor))
        ++count;
    EXPECT_EQ(count, 2u);
    cursor = 0;
    EXPECT_EQ(CharCliAttribGetState(10, &cursor), nullptr);
    // Only the word that changed is told.
    Heard().clear();
    // The first call changes both words and is told twice; the second changes the total from 30 to
    // 31 alone and is told once, three messages in all.
    ASSERT_TRUE(CharCliAttribSetPoints(9, 5, 30));
    ASSERT_TRUE(CharCliAttribSetPoints(9, 5, 31));
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{ UI_MSG_ATTRIB_POINTS_CHANGED, UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED, UI_MSG_ATTRIB_POINTS_TOTAL_CHANGED }));
}

TEST_F(CharAttribState, TitleStatesNeedARecordAndCodedTexts) {
    const std::wstring format = TextEncode(500);
    EXPECT_FALSE(CharCliTitleSetState(3, { 2, 10, 3, 50, 1, format.c_str(), nullptr })); // no record
    ASSERT_TRUE(CharCliTitleSet(3, { 21, 3, 100 }));
    // With a record in place the state is still refused, now for a progress format that is not
    // coded text.
    EXPECT_FALSE(CharCliTitleSetState(3, { 2, 10, 3, 50, 1, L"plain", nullptr }));
    const std::wstring longText(CHAR_TITLE_TEXT_CHARS, L'x');
    EXPECT_FALSE(CharCliTitleSetState(3, { 2, 10, 3, 50, 1, nullptr, longText.c_str() }));
    // The refused calls left no trace: the next tier still reads -1, not 50.
    EXPECT_EQ(CharCliTitleGetState(3).nextTierPoints, -1);
    ASSERT_TRUE(CharCliTitleSetState(3, { 2, 10, 3, 50, 1, format.c_str(), nullptr }));
    EXPECT_EQ(std::wstring(CharCliTitleGetProgressFormat(3)), format);
    // The description was passed as null and reads back as an empty string.
    EXPECT_EQ(std::wstring(CharCliTitleGetDescription(3)), L"");
    EXPECT_EQ(CharCliTitleGetState(3).nextTierPoints, 50);
    EXPECT_EQ(CharCliTitleFindById(21), 3);
    EXPECT_EQ(CharCliTitleFindById(22), -1);
    // With the no-rank flag the points are split into tenths: 1234 gives 123 and 4, as arguments 1
    // and 2 of the text. Without it 1234 goes in whole.
    EXPECT_EQ(std::wstring(CharCliFormatTitlePoints(CHAR_TITLE_PROGRESS_NO_RANK, 1234)), std::wstring(TextEncodeFormat(33145, 1, 123, 2, 4, 0)));
    EXPECT_EQ(std::wstring(CharCliFormatTitlePoints(0, 1234)), std::wstring(TextEncodeFormat(4, 1, 1234, 0)));
}

TEST_F(CharAttribState, LevelRangesHoldTheExperience) {
    struct Case {
        uint32_t experience;
        uint32_t start;
        uint32_t term;
    };
    // A range includes its start and excludes its term: 1999 still lies in 0 to 2000, while 2000
    // opens 2000 to 4600. For the last row the start is checked just for not exceeding the
    // experience.
    const Case cases[] = {
        { 0, 0, 2000 },
        { 1999, 0, 2000 },
        { 2000, 2000, 4600 },
        { 0xfffffff0, 0, CHAR_LEVEL_TERM_TOP },
    };
    for (const Case & c : cases) {
        uint32_t start, term;
        CharCliGetLevelRange(c.experience, &start, &term);
        EXPECT_LE(start, c.experience);
        if (c.term != CHAR_LEVEL_TERM_TOP) {
            EXPECT_EQ(start, c.start) << c.experience;
            EXPECT_EQ(term, c.term) << c.experience;
        } else {
            EXPECT_EQ(term, CHAR_LEVEL_TERM_TOP);
        }
    }
}

TEST_F(CharAttribState, AccountRecordAndCaps) {
    // The negative last counter shows that the sign survives storing.
    const int32_t counters[CHAR_ACCOUNT_COUNTERS] = { 1, 2, 3, 4, 5, -6 };
    EXPECT_EQ(CharCliGetAcctNameData(), nullptr);
    // Counters alone cannot create the record; a name must have been set first.
    EXPECT_FALSE(CharCliSetAcctCounters(counters));
    EXPECT_FALSE(CharCliSetAcctNameData(L"not coded", counters));
    const std::wstring name = TextEncodeFormat(8, 7, L"Sky", 0);
    ASSERT_TRUE(CharCliSetAcctNameData(name.c_str(), counters));
    // An empty name is accepted although it is not coded text, and replaces the name held.
    ASSERT_TRUE(CharCliSetAcctNameData(L"", counters));
    ASSERT_TRUE(CharCliSetAcctCounters(counters));
    EXPECT_EQ(std::wstring(CharCliGetAcctNameData()->name), L"");
    EXPECT_EQ(CharCliGetAcctNameData()->counters[5], -6);
    EXPECT_TRUE(CharCliSetFactionMax(1, 5000));
    EXPECT_TRUE(CharCliSetFactionMax(1, 5000)); // unchanged: not told
    EXPECT_FALSE(CharCliSetFactionMax(CHAR_FACTIONS, 1));
    EXPECT_EQ(CharCliGetFactionMax1(), 5000u);
    // The refused calls and the repeated cap add nothing. The cap of faction 1 is heard under the
    // base id plus 1.
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{ UI_MSG_ACCOUNT_NAME_DATA_SET, UI_MSG_ACCOUNT_NAME_CHANGED, UI_MSG_ACCOUNT_COUNTERS_CHANGED, UI_MSG_FACTION_MAX_CHANGED + 1 }));
}

} // namespace

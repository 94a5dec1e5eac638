// Title tiers' names by form and rank; players' display records.
#include "zq/char/cli/charplayer.h"
#include "zq/char/cli/chartitle.h"

#include "engine/text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CharPlayer : public ::testing::Test {
protected:
    void TearDown () override {
        CharCliTitleTierRemoveAll();
        CharCliPlayerRemoveAllRecords();
    }
    // Titles are coded texts: these carry their words as literals.
    static std::wstring Coded (const wchar_t plain[]) { return TextEncodeFormat(1, 7, plain, 0); }
    static std::wstring Title (unsigned tier, unsigned form, bool withRank) {
        const wchar_t * text = CharCliGetTitle(tier, form, withRank);
        return text ? text : L"(null)";
    }
};

TEST_F(CharPlayer, ATiersNameFallsBackToFormZeroAndToThePlainText) {
    const std::wstring m = Coded(L"m"), f = Coded(L"f"), m2 = Coded(L"m2"), f2 = Coded(L"f2"), one = Coded(L"one"), plain = Coded(L"plain"), ranked = Coded(L"ranked");
    // Tier 3 has every text; tier 4 only form 0's plain one; tier 5 a
    // ranked text but no rank.
    ASSERT_TRUE(CharCliTitleTierSet(3, { 0x1, 2, { m.c_str(), f.c_str() }, { m2.c_str(), f2.c_str() } }));
    ASSERT_TRUE(CharCliTitleTierSet(4, { 0, 1, { one.c_str(), nullptr }, { nullptr, L"" } }));
    ASSERT_TRUE(CharCliTitleTierSet(5, { 0, 0, { plain.c_str(), L"" }, { ranked.c_str(), nullptr } }));
    struct Case {
        unsigned tier, form;
        bool withRank;
        std::wstring text;
    };
    const Case cases[] = {
        { 3, 0, false, m },
        { 3, 1, false, f },
        { 3, 1, true, f2 },
        { 3, 9, true, m2 }, // a form past the last
        { 4, 1, false, one },
        { 4, 1, true, one },
        { 5, 0, true, plain }, // no rank number
        { 6, 0, false, L"(null)" }, // never set
        { 0, 0, false, L"(null)" },
        { CHAR_TITLE_TIERS_MAX, 0, false, L"(null)" },
    };
    for (const Case & c : cases)
        EXPECT_EQ(Title(c.tier, c.form, c.withRank), c.text) << c.tier << " " << c.form << " " << c.withRank;
    CharTitleTier record;
    ASSERT_TRUE(CharCliTitleTierGet(3, &record));
    EXPECT_EQ(record.flags, 0x1u);
    EXPECT_EQ(record.rank, 2u);
    EXPECT_EQ(std::wstring(record.rankedName[1]), f2);
    EXPECT_FALSE(CharCliTitleTierGet(6, &record));
}

TEST_F(CharPlayer, TiersOutOfRangeOrWithOverlongOrPlainTextsAreRefusedWhole) {
    const std::wstring a = Coded(L"a");
    const std::wstring longText = Coded(std::wstring(CHAR_TITLE_NAME_CHARS, L'x').c_str());
    EXPECT_FALSE(CharCliTitleTierSet(0, { 0, 0, { a.c_str(), nullptr }, {} }));
    EXPECT_FALSE(CharCliTitleTierSet(CHAR_TITLE_TIERS_MAX, { 0, 0, { a.c_str(), nullptr }, {} }));
    EXPECT_FALSE(CharCliTitleTierSet(7, { 0, 1, { a.c_str(), nullptr }, { nullptr, longText.c_str() } }));
    EXPECT_FALSE(CharCliTitleTierSet(7, { 0, 1, { a.c_str(), L"plain" }, {} }));
    EXPECT_EQ(CharCliGetTitle(7, 0, false), nullptr);
    ASSERT_TRUE(CharCliTitleTierSet(7, { 0, 0, { a.c_str(), nullptr }, {} }));
    EXPECT_EQ(Title(7, 0, false), a);
}

TEST_F(CharPlayer, PlayerRecordsAreReplacedRemovedAndBounded) {
    EXPECT_FALSE(CharCliPlayerSetRecord({ 0, 1, 1 }));
    ASSERT_TRUE(CharCliPlayerSetRecord({ 9, 0x1, 3 }));
    ASSERT_TRUE(CharCliPlayerSetRecord({ 9, 0x0, 4 }));
    EXPECT_EQ(CharCliPlayerGetAux(9), 4u);
    EXPECT_EQ(CharCliPlayerGetRecord(9)->appearance, 0u);
    EXPECT_EQ(CharCliPlayerGetAux(10), 0u);
    EXPECT_EQ(CharCliPlayerGetRecord(0), nullptr);
    for (unsigned p = 100; p < 100 + CHAR_PLAYER_RECORDS_MAX - 1; ++p)
        ASSERT_TRUE(CharCliPlayerSetRecord({ p, 0, p }));
    EXPECT_FALSE(CharCliPlayerSetRecord({ 1, 0, 1 }));
    EXPECT_TRUE(CharCliPlayerSetRecord({ 9, 0, 5 })); // a known one still changes
    CharCliPlayerRemoveRecord(100);
    EXPECT_EQ(CharCliPlayerGetRecord(100), nullptr);
    EXPECT_EQ(CharCliPlayerGetAux(101), 101u);
    EXPECT_TRUE(CharCliPlayerSetRecord({ 1, 0, 1 }));
}

TEST_F(CharPlayer, ALinkedRecordNeedsThePlayersRecord) {
    EXPECT_FALSE(CharCliPlayerSetLinkedData(3, { 3, 4 }));
    EXPECT_EQ(CharCliPlayerGetLinkedData(3), nullptr);
    ASSERT_TRUE(CharCliPlayerSetRecord({ 3, 0, 0 }));
    ASSERT_TRUE(CharCliPlayerSetRecord({ 4, 0, 0 }));
    EXPECT_EQ(CharCliPlayerGetLinkedData(3), nullptr);
    ASSERT_TRUE(CharCliPlayerSetLinkedData(4, { 4, 2 }));
    // The record moved into a removed one's place keeps its linked record.
    CharCliPlayerRemoveRecord(3);
    ASSERT_NE(CharCliPlayerGetLinkedData(4), nullptr);
    EXPECT_EQ(CharCliPlayerGetLinkedData(4)->kind, 2u);
    // A record made again starts without one.
    CharCliPlayerRemoveRecord(4);
    ASSERT_TRUE(CharCliPlayerSetRecord({ 4, 0, 0 }));
    EXPECT_EQ(CharCliPlayerGetLinkedData(4), nullptr);
    CharCliPlayerRemoveAllRecords();
}

} // namespace

namespace {

TEST(CharPlayers, AgentsAndNamesUntilTheReset) {
    CharCliReset();
    EXPECT_TRUE(CharCliPlayerAdd(7, 70, L"Seven"));
    EXPECT_TRUE(CharCliPlayerAdd(8, 0, L""));
    // A name past the bound is refused whole, the player keeps its own.
    EXPECT_FALSE(CharCliPlayerAdd(7, 71, L"A name longer than nineteen"));
    EXPECT_EQ(CharCliPlayerGetAgent(7), 70u);
    EXPECT_STREQ(CharCliPlayerGetName(7), L"Seven");
    EXPECT_TRUE(CharCliPlayerAdd(7, 71, L"Nineteen characters"));
    EXPECT_EQ(CharCliPlayerGetAgent(7), 71u);
    EXPECT_EQ(CharCliAgentGetPlayer(71), 7u);
    EXPECT_EQ(CharCliAgentGetPlayer(70), 0u);
    EXPECT_EQ(CharCliPlayerGetAgent(8), 0u);
    EXPECT_EQ(CharCliPlayerGetName(8), nullptr);
    EXPECT_EQ(CharCliPlayerGetAgent(9), 0u);
    EXPECT_EQ(CharCliPlayerFindByName(L"Nineteen characters"), 7u);
    EXPECT_EQ(CharCliPlayerFindByName(L"Nineteen"), 0u);
    EXPECT_EQ(CharCliPlayerFindByName(L""), 0u) << "the nameless player is not found by an empty name";
    EXPECT_STREQ(CharCliPlayerGetName(7), L"Nineteen characters");
    EXPECT_EQ(CharCliPlayerGetName(9), nullptr);
    // The display record and the agent share the entry.
    ASSERT_TRUE(CharCliPlayerSetRecord({ 7, 0x1234, 0 }));
    EXPECT_EQ(CharCliPlayerGetAgent(7), 71u);
    EXPECT_EQ(CharCliPlayerGetRecord(7)->appearance, 0x1234u);
    for (unsigned id = 100; id < 100 + CHAR_PLAYERS_MAX - 2; ++id)
        EXPECT_TRUE(CharCliPlayerAdd(id, id, L"P"));
    EXPECT_FALSE(CharCliPlayerAdd(1, 1, L"Full"));
    // A removal keeps the others' agents beside their records.
    CharCliPlayerRemoveRecord(8);
    EXPECT_EQ(CharCliPlayerGetAgent(7), 71u);
    EXPECT_EQ(CharCliPlayerGetAgent(100 + CHAR_PLAYERS_MAX - 3), 100 + CHAR_PLAYERS_MAX - 3);
    CharCliReset();
    EXPECT_EQ(CharCliPlayerGetAgent(7), 0u);
    EXPECT_EQ(CharCliPlayerGetRecord(7), nullptr);
}

// A name read stays its player's: a removal clears the removed player's
// row and moves no other player into it.
TEST(CharPlayers, ANameReadStaysItsPlayersWhenAnotherLeaves) {
    CharCliReset();
    ASSERT_TRUE(CharCliPlayerAdd(1, 10, L"First"));
    ASSERT_TRUE(CharCliPlayerAdd(2, 20, L"Second"));
    ASSERT_TRUE(CharCliPlayerAdd(3, 30, L"Third"));
    const wchar_t * first = CharCliPlayerGetName(1);
    const wchar_t * second = CharCliPlayerGetName(2);
    ASSERT_TRUE(first && second);
    CharCliPlayerRemoveRecord(1);
    EXPECT_STREQ(first, L"");
    EXPECT_STREQ(second, L"Second");
    EXPECT_EQ(CharCliPlayerGetName(1), nullptr);
    EXPECT_EQ(CharCliAgentGetPlayer(10), 0u);
    EXPECT_STREQ(CharCliPlayerGetName(3), L"Third");
    EXPECT_EQ(CharCliPlayerFindByName(L"Third"), 3u);
    // A new player takes a row never used; a cleared row is used again
    // only when no other is left.
    ASSERT_TRUE(CharCliPlayerAdd(4, 40, L"Fourth"));
    EXPECT_STREQ(first, L"");
    for (unsigned id = 100; id < 100 + CHAR_PLAYERS_MAX - 4; ++id)
        ASSERT_TRUE(CharCliPlayerAdd(id, id, L"P"));
    EXPECT_TRUE(CharCliPlayerAdd(5, 50, L"Fifth"));
    EXPECT_STREQ(CharCliPlayerGetName(5), L"Fifth");
    EXPECT_FALSE(CharCliPlayerAdd(6, 60, L"Sixth"));
    CharCliReset();
}

} // namespace

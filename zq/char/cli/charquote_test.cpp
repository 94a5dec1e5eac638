// The traders' quotes without a game connection: the requests refused,
// and the price lists, quotes and trader services as the interface hears
// them.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charbuild.h"
#include "zq/char/cli/charskill.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charvendor.h"
#include "zq/char/cli/charvote.h"

#include "engine/frame/frlocal.h"

#include <gtest/gtest.h>

#include <string>

#include <cstring>
#include <vector>

namespace {

// Feeds hand-built server records and requests into the vendor, skill, stat and profession code
// and checks what comes out, with no game connection. SetUp builds a frame tree whose one listener
// subscribes to six broadcasts, and Listen flattens each into a row of 32-bit words in Heard. A
// test then calls a CharCliOn handler as the network would and compares the whole list, so a
// missing, extra or reordered broadcast fails. The refusal test reads request counters instead,
// because nothing can be sent. The character state outlives a test, so tests put back what they
// change. The plain tests at the end call price, level and vote functions without the fixture.
class CharQuote : public ::testing::Test {
protected:
    void SetUp () override {
        IFrameResetForTest();
        FrameSetScreenSize(800, 600);
        m_root = IFrameRootCreate();
        const FrameId listener = FrameCreate(m_root, 0, 1, Listen, nullptr, nullptr);
        FrameSubscribe(listener, UI_MSG_VENDOR_PRICE_LIST);
        FrameSubscribe(listener, UI_MSG_VENDOR_QUOTE);
        FrameSubscribe(listener, UI_MSG_VENDOR_SERVICE);
        FrameSubscribe(listener, UI_MSG_SKILL_INVENTORY_CHANGED);
        FrameSubscribe(listener, UI_MSG_CHAR_STAT_CHANGED);
        FrameSubscribe(listener, UI_MSG_AGENT_PROFESSIONS_CHANGED);
        // The list is static and still holds the previous test's rows, so it has to be emptied
        // before a test compares it whole.
        Heard().clear();
        // Agent 7 is the controlled character for each fixture test; the profession records below
        // name the same agent.
        CharCliAgentSetControlled(7);
    }
    void TearDown () override {
        CharCliAgentSetControlled(0);
        FrameDestroy(m_root);
        IFrameResetForTest();
    }
    // Each broadcast as its words: the message, then its record (a price
    // list's items and prices after its kind and count).
    static std::vector<std::vector<uint32_t>> & Heard () {
        // Listen is a static callback with no fixture pointer, so its rows go to a function-local
        // static rather than a member.
        static std::vector<std::vector<uint32_t>> s_heard;
        return s_heard;
    }
    static int32_t Listen (const FrameMsgHdr & hdr, void * msg, void * result) {
        if (hdr.msgId == UI_MSG_VENDOR_PRICE_LIST) {
            const auto * m = static_cast<const UiMsgVendorPriceList *>(msg);
            // Items and prices are interleaved, so two items 40 and 41 at 0 and 99 end the row as
            // 40, 0, 41, 99.
            std::vector<uint32_t> w = { hdr.msgId, m->kind, m->count };
            for (unsigned i = 0; i < m->count; ++i) {
                w.push_back(m->itemIds[i]);
                w.push_back(m->prices[i]);
            }
            Heard().push_back(w);
            return 0;
        }
        if (hdr.msgId == UI_MSG_VENDOR_QUOTE) {
            const auto * m = static_cast<const UiMsgVendorQuote *>(msg);
            Heard().push_back({ hdr.msgId, m->itemId, m->price });
            return 0;
        }
        if (hdr.msgId == UI_MSG_VENDOR_SERVICE) {
            const auto * m = static_cast<const UiMsgVendorService *>(msg);
            uint32_t word4;
            // The field is read by its bits, because a trader's service carries an integer class
            // in it; a numeric conversion would change the word.
            std::memcpy(&word4, &m->factor, 4);
            Heard().push_back({ hdr.msgId, m->kind, m->value, word4, m->count, m->itemIds ? 1u : 0u });
            // Only a skill offer is read through its list, as count pairs of skill id and flag.
            // For a trader the count is a quantity such as 1000 with a null list, so reading it
            // for other kinds would go through that null pointer.
            if (m->kind == CHAR_TRANSACTION_LEARN_SKILL)
                Heard().back().insert(Heard().back().end(), m->itemIds, m->itemIds + 2 * m->count);
            return 0;
        }
        if (hdr.msgId == UI_MSG_SKILL_INVENTORY_CHANGED) {
            const auto * m = static_cast<const UiMsgSkillInventory *>(msg);
            Heard().push_back({ hdr.msgId, m->skillId, m->copies });
            return 0;
        }
        if (hdr.msgId == UI_MSG_CHAR_STAT_CHANGED) {
            // This message's pointer is the stat's index itself and must not be dereferenced. The
            // value is fetched during the broadcast, which also shows that the stat is stored
            // before listeners are told.
            Heard().push_back({ hdr.msgId, (uint32_t) reinterpret_cast<uintptr_t>(msg), CharCliGetStat((unsigned)reinterpret_cast<uintptr_t>(msg)) });
            return 0;
        }
        if (hdr.msgId == UI_MSG_AGENT_PROFESSIONS_CHANGED) {
            const auto * m = static_cast<const UiMsgAgentProfessions *>(msg);
            Heard().push_back({ hdr.msgId, m->agentId, m->primary, m->secondary });
            return 0;
        }
        return FrameDefProc(hdr, msg, result);
    }
    FrameId m_root = 0;
};

TEST_F(CharQuote, RequestsOutOfBoundsAreRefused) {
    // One element more than the limit; elements after the first are 0.
    const uint32_t items[CHAR_MAX_TRANSACT_ITEM_COUNT + 1] = { 5 };
    struct Case {
        const char * what;
        uint32_t kind;
        unsigned given, received;
        const uint32_t * items;
        // Whether the request is expected to raise the request counter, which separates a refusal
        // from a valid request that merely could not be sent.
        bool recorded;
    };
    const Case cases[] = {
        { "a buyer's kind", CHAR_TRANSACTION_BUY, 0, 1, items, false },
        { "kind past the table", 40, 1, 0, items, false },
        { "17 items given", CHAR_TRANSACTION_TRADE_SELL, 17, 0, items, false },
        { "17 items received", CHAR_TRANSACTION_TRADE_BUY, 0, 17, items, false },
        { "items without their ids", CHAR_TRANSACTION_TRADE_SELL, 2, 0, nullptr, false },
        { "16 estimates", CHAR_TRANSACTION_TRADE_SELL, 16, 0, items, true },
    };
    for (const Case & c : cases) {
        CharVendorQuoteRequest before;
        // The return value is false for each row, so the counter before and after the call is the
        // only sign of which check stopped it. The 16 and 17 item rows bracket the limit: 16 raise
        // the counter by one, 17 leave it alone.
        CharCliGetLastQuoteRequest(&before);
        // No game connection: nothing is sent in any case.
        EXPECT_FALSE(CharCliVendorRequestQuote(c.kind, true, 0, c.given, c.items, 0, c.received, c.items)) << c.what;
        CharVendorQuoteRequest after;
        CharCliGetLastQuoteRequest(&after);
        EXPECT_EQ(after.count, before.count + (c.recorded ? 1 : 0)) << c.what;
    }
    // Two different refusals: first a kind that has no quote to cancel while agent 7 is
    // controlled, then a trader's kind with no controlled agent. Neither may count as a drop.
    const unsigned drops = CharCliGetQuoteDrops();
    EXPECT_FALSE(CharCliVendorCancelQuote(CHAR_TRANSACTION_SELL));
    EXPECT_EQ(CharCliGetQuoteDrops(), drops);
    CharCliAgentSetControlled(0);
    EXPECT_FALSE(CharCliVendorCancelQuote(CHAR_TRANSACTION_TRADE_BUY));
    EXPECT_EQ(CharCliGetQuoteDrops(), drops);
}

TEST_F(CharQuote, TheServersAnswersReachTheInterface) {
    CharMsgVendorPriceList list = {};
    list.code = CHAR_MSG_VENDOR_PRICE_LIST;
    list.kind = CHAR_TRANSACTION_TRADE_SELL;
    list.count = list.priceCount = 2;
    list.itemIds[0] = 40;
    list.itemIds[1] = 41;
    list.prices[0] = 0;
    list.prices[1] = 99;
    CharCliOnVendorPriceList(nullptr, nullptr, &list, sizeof(list));
    // Lists of unequal length, or longer than a message holds, never reach
    // it.
    list.priceCount = 1;
    CharCliOnVendorPriceList(nullptr, nullptr, &list, sizeof(list));
    // Both counts are raised together so the lengths agree and only the upper bound can refuse the
    // list.
    list.count = list.priceCount = CHAR_VENDOR_PRICE_LIST_MAX + 1;
    CharCliOnVendorPriceList(nullptr, nullptr, &list, sizeof(list));
    const uint32_t quote[] = { CHAR_MSG_VENDOR_QUOTE, 40, 75 };
    CharCliOnVendorQuote(nullptr, nullptr, quote, sizeof(quote));
    // A trader's class and quantity: words 4 and 5, no item list, however
    // large the quantity.
    CharMsgVendorService service = {};
    service.code = CHAR_MSG_VENDOR_SERVICE;
    service.kind = CHAR_TRANSACTION_TRADE_SELL;
    const uint32_t traderClass = 257;
    std::memcpy(&service.factor, &traderClass, 4);
    // The record's own count stays 0. The 1000 placed in value is expected in the broadcast's
    // count word, and its value word is expected as 0.
    service.value = 1000;
    CharCliOnVendorService(nullptr, nullptr, &service, sizeof(service));
    const std::vector<std::vector<uint32_t>> expected = {
        { UI_MSG_VENDOR_PRICE_LIST, CHAR_TRANSACTION_TRADE_SELL, 2, 40, 0, 41, 99 },
        { UI_MSG_VENDOR_QUOTE, 40, 75 },
        { UI_MSG_VENDOR_SERVICE, CHAR_TRANSACTION_TRADE_SELL, 0, 257, 1000, 0 },
    };
    // Comparing the whole list also proves that the two bad price lists added no row between the
    // good list and the quote.
    EXPECT_EQ(Heard(), expected);
}

// A skill trainer's offer and what the server says it changed; records out
// of range or cut short change nothing.
TEST_F(CharQuote, ASkillTrainersOfferAndItsAnswers) {
    CharMsgVendorService service = {};
    service.code = CHAR_MSG_VENDOR_SERVICE;
    service.kind = CHAR_TRANSACTION_LEARN_SKILL;
    // This 5 is not passed on for a skill offer: the expected row has 0 in the value word.
    service.value = 5;
    service.count = 3;
    service.itemIds[0] = 120;
    // The flag travels inside the id word and is split off for the interface: this entry is heard
    // as the pair 121, 1, while the plain 120 is heard as 120, 0.
    service.itemIds[1] = 121 | CHAR_VENDOR_SKILL_FLAG;
    // The offer passes this id through unfiltered, although the inventory handler below already
    // refuses 3433.
    service.itemIds[2] = 5000;
    CharCliOnVendorService(nullptr, nullptr, &service, sizeof(service));
    const uint32_t learnt[] = { CHAR_MSG_SKILL_INVENTORY, 120, 1 };
    const uint32_t pastTable[] = { CHAR_MSG_SKILL_INVENTORY, 3433, 1 };
    const uint32_t stat[] = { CHAR_MSG_STAT, CHAR_STAT_SKILL_POINTS, 4 };
    const uint32_t badStat[] = { CHAR_MSG_STAT, CHAR_STATS, 4 };
    const uint32_t professions[] = { CHAR_MSG_AGENT_PROFESSIONS, 7, 2, 5 };
    const uint32_t badProfessions[] = { CHAR_MSG_AGENT_PROFESSIONS, 7, 12, 5 };
    CharCliOnSkillInventory(nullptr, nullptr, learnt, sizeof(learnt));
    CharCliOnSkillInventory(nullptr, nullptr, learnt, sizeof(learnt)); // no change
    CharCliOnSkillInventory(nullptr, nullptr, pastTable, sizeof(pastTable));
    // Only the code's 4 bytes are declared, so the 120 and 1 that follow in the array must not be
    // used.
    CharCliOnSkillInventory(nullptr, nullptr, learnt, 4); // skill 0
    CharCliOnStat(nullptr, nullptr, stat, sizeof(stat));
    CharCliOnStat(nullptr, nullptr, badStat, sizeof(badStat));
    CharCliOnAgentProfessions(nullptr, nullptr, professions, sizeof(professions));
    CharCliOnAgentProfessions(nullptr, nullptr, badProfessions, sizeof(badProfessions));
    const std::vector<std::vector<uint32_t>> expected = {
        { UI_MSG_VENDOR_SERVICE, CHAR_TRANSACTION_LEARN_SKILL, 0, 0, 3, 1, 120, 0, 121, 1, 5000, 0 },
        { UI_MSG_SKILL_INVENTORY_CHANGED, 120, 1 },
        { UI_MSG_CHAR_STAT_CHANGED, CHAR_STAT_SKILL_POINTS, 4 },
        { UI_MSG_AGENT_PROFESSIONS_CHANGED, 7, 2, 5 },
    };
    EXPECT_EQ(Heard(), expected);
    // Skill 120 became known through its inventory record; 121 was merely offered, and an offer
    // teaches nothing.
    EXPECT_NE(CharCliSkillIsKnown(120), 0u);
    EXPECT_EQ(CharCliSkillIsKnown(121), 0u);
    // These resets run even after a failed check, since EXPECT does not leave the test, and they
    // come after the comparison so that their own broadcasts cannot disturb it.
    CharCliSkillOwnedReset();
    CharCliSetStat(CHAR_STAT_SKILL_POINTS, 0);
    CharCliAgentSetProfessions(7, 0, 0);
}

} // namespace

namespace {

TEST(CharSkillPrice, ThePriceRisesWithThePointsSpent) {
    struct Case {
        uint32_t earned, unspent, price;
    };
    // Unspent above earned (corrupt stats) counts as nothing spent.
    const Case cases[] = { { 30, 5, 1000 }, { 4, 4, 50 }, { 5, 4, 60 }, { 26, 6, 1000 }, { 25, 6, 900 }, { 0, 0, 50 }, { 3, 9, 50 }, { 0xffffffffu, 0, 1000 } };
    for (const Case & c : cases) {
        // The price index takes no argument and works from these two stats, so both must be in
        // place before each check.
        ASSERT_TRUE(CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, c.earned));
        ASSERT_TRUE(CharCliSetStat(CHAR_STAT_SKILL_POINTS, c.unspent));
        // The points spent are earned less unspent: 5 and 4 give 1 spent and 60, 25 and 6 give 19
        // and 900, 26 and 6 give 20 and 1000. From 20 spent on, the rows stay at 1000.
        EXPECT_EQ(CharCliGetSkillPrice(CharCliGetSkillPriceIndex()), c.price) << c.earned << " " << c.unspent;
    }
    CharCliSetStat(CHAR_STAT_SKILL_POINTS_EARNED, 0);
    CharCliSetStat(CHAR_STAT_SKILL_POINTS, 0);
}

// Each total lies in its level's range; past the last start the range is
// open at the top.
TEST(CharLevels, ARangeHoldsItsExperience) {
    struct Case {
        uint32_t experience, start, term;
    };
    // The rows sit on both sides of a boundary, since a range includes its start but not its end:
    // 1999 is still in 0 to 2000, while 2000 opens the next range.
    const Case cases[] = {
        { 0, 0, 2000 },
        { 1999, 0, 2000 },
        { 2000, 2000, 4600 },
        { 140599, 127800, 140600 },
        { 140600, 140600, CHAR_LEVEL_TERM_TOP },
        { 0xffffffffu, 140600, CHAR_LEVEL_TERM_TOP },
    };
    for (const Case & c : cases) {
        // No row expects a start of 1, so a call that left its outputs unwritten would fail.
        uint32_t start = 1, term = 1;
        CharCliGetLevelRange(c.experience, &start, &term);
        EXPECT_EQ(start, c.start) << c.experience;
        EXPECT_EQ(term, c.term) << c.experience;
    }
}

// A vote's name is cut to 31 characters; no vote goes out without a
// connection or for a reason outside the table.
TEST(CharVote, TheRecordAndItsRefusals) {
    CharMsgVote m;
    CharCliMakeVote(L"0123456789012345678901234567890123456789", 2, &m);
    EXPECT_EQ(m.code, CHAR_MSG_VOTE);
    EXPECT_EQ(std::wstring(m.name), std::wstring(L"0123456789012345678901234567890"));
    EXPECT_EQ(m.reason, 2u);
    // The record is reused on purpose: the short name must end at its own terminator, with nothing
    // of the long one showing.
    CharCliMakeVote(L"Ann", 5, &m);
    EXPECT_EQ(std::wstring(m.name), L"Ann");
    // The first call fails on its reason, just past the table; the second has a valid reason and
    // fails for want of a connection.
    EXPECT_FALSE(CharCliSendVote(L"Ann", CHAR_VOTES));
    EXPECT_FALSE(CharCliSendVote(L"Ann", 1));
}

} // namespace

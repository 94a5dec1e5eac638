// The vendor channel's sender without a game connection: what it refuses,
// and the form it picks for the transactions it would send.
#include "zq/char/cli/charagent.h"
#include "zq/char/cli/charstat.h"
#include "zq/char/cli/charvendor.h"
#include "zq/item/cli/itemcli.h"

#include <gtest/gtest.h>

namespace {

// Runs the transaction sender without a game connection, where each call returns false, so the
// tests judge it by the recorded request and its running count. The fixture sets up controlled
// character 7 and item 500 with a stack of 12, and clears both afterwards. The last request and
// the stats are statics that outlive a test, so counts are compared with one read beforehand.
class CharVendor : public testing::Test {
protected:
    void SetUp () override {
        CharCliAgentSetControlled(7);
        ItemData data = {};
        ASSERT_TRUE(ItemCliSetData(500, data));
        ASSERT_TRUE(ItemCliSetPlace(500, { 70, 0, 0, ITEM_EQUIP_SLOTS, 12 }));
    }
    void TearDown () override {
        ItemCliRemoveAllBags();
        ItemCliRemoveAllData();
        CharCliControlledSetFlags(0);
        CharCliAgentSetControlled(0);
    }
    static CharVendorRequest Last () {
        CharVendorRequest r;
        CharCliGetLastVendorRequest(&r);
        return r;
    }
};

TEST_F(CharVendor, TheFormFollowsTheQuantities) {
    const uint32_t item = 500;
    struct Case {
        const char * what;
        const uint32_t * given;
        const uint32_t * received;
        uint32_t code;
        uint32_t quantityGiven, quantityReceived;
    };
    // The cases keep pointers to these, so they must be named variables that live through the
    // loop.
    const uint32_t whole = 12, part = 5, three = 3;
    const Case cases[] = {
        { "the whole stack given: short", &whole, nullptr, CHAR_MSG_VENDOR_TRANSACT, 1, 1 },
        { "part of a stack: long", &part, nullptr, CHAR_MSG_VENDOR_TRANSACT_QUANTITIES, 5, 1 },
        { "quantities received: long", nullptr, &three, CHAR_MSG_VENDOR_TRANSACT_QUANTITIES, 1, 3 },
        { "no quantities: short", nullptr, nullptr, CHAR_MSG_VENDOR_TRANSACT, 1, 1 },
    };
    for (const Case & c : cases) {
        // Read anew for each case, since each one adds a request.
        const unsigned count = Last().count;
        // No game connection: nothing leaves, but the request is kept.
        EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_SELL, 0, 1, &item, c.given, 48, 1, &item, c.received)) << c.what;
        const CharVendorRequest r = Last();
        // One more request shows that the call passed the checks and stopped only at the missing
        // connection.
        EXPECT_EQ(r.count, count + 1) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.quantitiesGiven[0], c.quantityGiven) << c.what;
        EXPECT_EQ(r.quantitiesReceived[0], c.quantityReceived) << c.what;
        EXPECT_EQ(r.goldReceived, 48u) << c.what;
    }
}

TEST_F(CharVendor, OutOfBoundsRequestsAreRefused) {
    uint32_t items[CHAR_MAX_TRANSACT_ITEM_COUNT + 1] = {};
    const uint32_t zero = 0, big = 256;
    // The result alone cannot tell a refusal from a missing connection; the unchanged count at the
    // end does.
    const unsigned count = Last().count;
    // CHAR_TRANSACTION_KINDS is the first kind past the table.
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_KINDS, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 0, CHAR_MAX_TRANSACT_ITEM_COUNT + 1, items, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 0, 0, nullptr, nullptr, 0, CHAR_MAX_TRANSACT_ITEM_COUNT + 1, items, nullptr));
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 0, 1, nullptr, nullptr, 0, 0, nullptr, nullptr));
    // 0 and 256 lie just outside the 1 to 255 a quantity may have.
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 0, 0, nullptr, nullptr, 0, 1, items, &zero));
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 0, 0, nullptr, nullptr, 0, 1, items, &big));
    // A blocked character's request is dropped; none without a character.
    CharCliControlledSetFlags(CHAR_RECORD_FLAG_BLOCKED);
    // The kind is valid and empty sides are allowed, so only the blocked flag can stop this
    // request.
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 10, 0, nullptr, nullptr, 0, 0, nullptr, nullptr));
    // The flag is cleared so that the next refusal comes from the missing character alone.
    CharCliControlledSetFlags(0);
    CharCliAgentSetControlled(0);
    EXPECT_FALSE(CharCliVendorTransact(CHAR_TRANSACTION_BUY, 10, 0, nullptr, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(Last().count, count);
}

TEST_F(CharVendor, StatsAreBounded) {
    EXPECT_TRUE(CharCliSetStat(CHAR_STAT_SKILL_POINTS, 9));
    EXPECT_EQ(CharCliGetStat(CHAR_STAT_SKILL_POINTS), 9u);
    // CHAR_STATS is the first index past the table: writing it is refused and reading it gives 0.
    EXPECT_FALSE(CharCliSetStat(CHAR_STATS, 1));
    EXPECT_EQ(CharCliGetStat(CHAR_STATS), 0u);
    // Puts the stat back to 0, since TearDown does not reset stats.
    EXPECT_TRUE(CharCliSetStat(CHAR_STAT_SKILL_POINTS, 0));
}

} // namespace
